// Runtime classes and the platform class dictionary.
#include <BK_Root/KvRxClass.h>

#include <BK_Root/KvError.h>

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct KvRxClass::Impl {
    KvString name;
    KvRxClass* parent = nullptr;
    KvPseudoConstructorType pseudoConstructor = nullptr;
    int dwgVersion = 0, maintenanceVersion = 0, proxyFlags = 0, customFlags = 0;
    KvString dxfName, appName;
    ClassRegistrationCallback callback = nullptr;
    KvRxMemberCollectionConstructorPtr memberConstructor = nullptr;
    void* memberData = nullptr;
    mutable std::mutex extensionsLock;
    std::map<const KvRxClass*, KvRxObjectPtr> extensions;
    // Lets getX skip the lock on the common path of a class without extensions.
    std::atomic<size_t> extensionCount{0};
    mutable std::atomic<int64_t> getXCalls{0};
    std::atomic<int32_t> refs{1};
};

struct KvRxClassAccess {
    static KvRxClass* make(KvRxClass::Impl* impl) { return new KvRxClass(impl); }
    static void reparent(KvRxClass* cls, KvRxClass* parent) { cls->m_impl->parent = parent; }
};

namespace {
struct Registry {
    std::recursive_mutex lock;
    std::unordered_map<KvString, KvRxClass*> byName;
    std::unordered_set<const KvRxClass*> registered;
    std::function<void(const KvRxClassTest::NewClassCall&)> newObserver;
    std::function<void(const KvRxClass*)> deleteObserver;
};

// Never destroyed: classes may be looked up while other libraries' statics go away.
Registry& registry() {
    static Registry* s_registry = new Registry;
    return *s_registry;
}

KvRxClass* registerClass(const KvRxClassTest::NewClassCall& call) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    if (reg.byName.count(call.name))
        throw KvError(eAlreadyRegistered);
    auto* impl = new KvRxClass::Impl;
    impl->name = call.name;
    impl->parent = call.parent;
    impl->pseudoConstructor = call.pseudoConstructor;
    impl->dwgVersion = call.dwgVersion;
    impl->maintenanceVersion = call.maintenanceVersion;
    impl->proxyFlags = call.proxyFlags;
    impl->dxfName = call.dxfName;
    impl->appName = call.appName;
    impl->callback = call.callback;
    impl->customFlags = call.customFlags;
    impl->memberConstructor = call.memberConstructor;
    impl->memberData = call.userData;
    KvRxClass* cls = KvRxClassAccess::make(impl);
    reg.byName.emplace(call.name, cls);
    reg.registered.insert(cls);
    return cls;
}
} // namespace

KvRxClass::KvRxClass(Impl* impl)
    : m_impl(impl) {}
KvRxClass::~KvRxClass() {
    delete m_impl;
}

KvRxClass* KvRxClass::desc() {
    static KvRxClass* s_desc = kvrxBuiltinClass(u"KvRxClass", KvRxObject::desc());
    return s_desc;
}
KvRxClass* KvRxClass::isA() const {
    return KvRxClass::desc();
}
KvRxObject* KvRxClass::queryX(const KvRxClass* pClass) const {
    return kvrxQueryX(this, pClass);
}
void KvRxClass::addRef() {
    m_impl->refs.fetch_add(1);
}
void KvRxClass::release() {
    m_impl->refs.fetch_sub(1);
}
int32_t KvRxClass::numRefs() const {
    return m_impl->refs.load();
}

KvRxObjectPtr KvRxClass::create() const {
    return m_impl->pseudoConstructor ? m_impl->pseudoConstructor() : KvRxObjectPtr();
}

const KvString& KvRxClass::name() const {
    return m_impl->name;
}
KvRxClass* KvRxClass::myParent() const {
    return m_impl->parent;
}
bool KvRxClass::isDerivedFrom(const KvRxClass* pClass) const {
    if (!pClass)
        return false;
    for (const KvRxClass* c = this; c; c = c->m_impl->parent)
        if (c == pClass)
            return true;
    return false;
}
const KvString& KvRxClass::appName() const {
    return m_impl->appName;
}
const KvString& KvRxClass::dxfName() const {
    return m_impl->dxfName;
}
int KvRxClass::proxyFlags() const {
    return m_impl->proxyFlags;
}
int KvRxClass::customFlags() const {
    return m_impl->customFlags;
}
KvPseudoConstructorType KvRxClass::constructor() const {
    return m_impl->pseudoConstructor;
}
KvPseudoConstructorType KvRxClass::setConstructor(KvPseudoConstructorType pseudoConstructor) {
    KvPseudoConstructorType previous = m_impl->pseudoConstructor;
    m_impl->pseudoConstructor = pseudoConstructor;
    return previous;
}
ClassRegistrationCallback KvRxClass::registrationCallback() const {
    return m_impl->callback;
}
KvRxMemberCollectionConstructorPtr KvRxClass::memberConstructor() const {
    return m_impl->memberConstructor;
}
void* KvRxClass::memberConstructorData() const {
    return m_impl->memberData;
}
void KvRxClass::setMemberConstructor(KvRxMemberCollectionConstructorPtr builder, void* userData) {
    m_impl->memberConstructor = builder;
    m_impl->memberData = userData;
}

KvRxObjectPtr KvRxClass::getX(const KvRxClass* pProtocolClass) const {
    m_impl->getXCalls.fetch_add(1, std::memory_order_relaxed);
    if (m_impl->extensionCount.load(std::memory_order_acquire) == 0)
        return KvRxObjectPtr();
    std::lock_guard guard(m_impl->extensionsLock);
    auto it = m_impl->extensions.find(pProtocolClass);
    return it == m_impl->extensions.end() ? KvRxObjectPtr() : it->second;
}
KvRxObjectPtr KvRxClass::addX(const KvRxClass* pProtocolClass, KvRxObject* pExtension) {
    std::lock_guard guard(m_impl->extensionsLock);
    KvRxObjectPtr& slot = m_impl->extensions[pProtocolClass];
    KvRxObjectPtr previous = std::move(slot);
    slot = pExtension;
    if (!pExtension)
        m_impl->extensions.erase(pProtocolClass);
    m_impl->extensionCount.store(m_impl->extensions.size(), std::memory_order_release);
    return previous;
}
KvRxObjectPtr KvRxClass::delX(const KvRxClass* pProtocolClass) {
    std::lock_guard guard(m_impl->extensionsLock);
    auto it = m_impl->extensions.find(pProtocolClass);
    if (it == m_impl->extensions.end())
        return KvRxObjectPtr();
    KvRxObjectPtr previous = std::move(it->second);
    m_impl->extensions.erase(it);
    m_impl->extensionCount.store(m_impl->extensions.size(), std::memory_order_release);
    return previous;
}
int64_t KvRxClass::getXCallCount() const {
    return m_impl->getXCalls.load();
}

KvRxClass* newKvRxClass(const KvString& name, KvRxClass* pParentClass,
                        KvPseudoConstructorType pseudoConstructor, int dwgVersion,
                        int maintenanceVersion, int proxyFlags, const KvString& dxfName,
                        const KvString& appName, ClassRegistrationCallback callback,
                        int customFlags, KvRxMemberCollectionConstructorPtr memberConstructor,
                        void* userData) {
    const KvRxClassTest::NewClassCall call{
        name,    pParentClass, pseudoConstructor, dwgVersion,  maintenanceVersion, proxyFlags,
        dxfName, appName,      callback,          customFlags, memberConstructor,  userData};
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    if (reg.newObserver)
        reg.newObserver(call);
    return registerClass(call);
}

void deleteKvRxClass(KvRxClass* pClass) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    if (!pClass || !reg.registered.count(pClass))
        throw KvError(eNotInitializedYet);
    if (reg.deleteObserver)
        reg.deleteObserver(pClass);
    reg.registered.erase(pClass);
    reg.byName.erase(pClass->name());
    // Children still registered keep working as roots rather than point at a deleted class.
    for (auto& entry : reg.byName) {
        if (entry.second->myParent() == pClass)
            KvRxClassAccess::reparent(entry.second, nullptr);
    }
    delete pClass;
}

KvRxClass* kvrxFindClass(const KvString& name) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    auto it = reg.byName.find(name);
    return it == reg.byName.end() ? nullptr : it->second;
}

int32_t kvrxRegisteredClassCount() {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    return int32_t(reg.byName.size());
}

KvRxClass* kvrxBuiltinClass(const char16_t* name, KvRxClass* pParentClass,
                            KvPseudoConstructorType pseudoConstructor) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    auto it = reg.byName.find(KvString(name));
    if (it != reg.byName.end())
        return it->second;
    KvRxClassTest::NewClassCall call{};
    call.name = KvString(name);
    call.parent = pParentClass;
    call.pseudoConstructor = pseudoConstructor;
    return registerClass(call);
}

KvRxObject* kvrxQueryX(const KvRxObject* pObject, const KvRxClass* pAsked) {
    if (!pObject || !pAsked)
        return nullptr;
    KvRxObject* self = const_cast<KvRxObject*>(pObject);
    const KvRxClass* cls = pObject->isA();
    if (cls && cls->isDerivedFrom(pAsked)) {
        self->addRef();
        return self;
    }
    for (const KvRxClass* c = cls; c; c = c->myParent()) {
        KvRxObjectPtr extension = c->getX(pAsked);
        if (extension)
            return extension.detach();
    }
    return nullptr;
}

namespace KvRxClassTest {
void setNewClassObserver(std::function<void(const NewClassCall&)> observer) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.newObserver = std::move(observer);
}
void setDeleteClassObserver(std::function<void(const KvRxClass*)> observer) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.deleteObserver = std::move(observer);
}
} // namespace KvRxClassTest
