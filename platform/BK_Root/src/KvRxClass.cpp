// Runtime classes and the platform class dictionary.
#include "KvRxClassImpl.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <unordered_map>
#include <unordered_set>

namespace {
constexpr uint32_t kNoId = 0xFFFFFFFFu;
std::atomic<void (*)(const KvString&)> s_removeObserver{nullptr};

// The class dictionary: entries in entering order, several ids under one key allowed (value
// types of one name); a key answers with its latest entry. Guarded by the registry lock.
class ClassDictionary : public KvRxDictionary {
public:
    explicit ClassDictionary(std::recursive_mutex& lock)
        : m_lock(lock) {}

    // Registry side.
    uint32_t add(const KvString& key, KvRxClass* cls) {
        const uint32_t id = m_nextId;
        m_byId.emplace(id, Entry{key, cls});
        try {
            m_byKey[key].push_back(id);
            m_idOf.emplace(cls, id);
        } catch (...) {
            eraseId(id);
            throw;
        }
        ++m_nextId;
        return id;
    }
    uint32_t latest(const KvString& key) const {
        auto it = m_byKey.find(key);
        return it == m_byKey.end() ? kNoId : it->second.back();
    }
    KvRxClass* classAt(uint32_t id) const {
        auto it = m_byId.find(id);
        return it == m_byId.end() ? nullptr : it->second.cls;
    }
    KvRxClass* eraseId(uint32_t id) noexcept {
        auto it = m_byId.find(id);
        if (it == m_byId.end())
            return nullptr;
        KvRxClass* cls = it->second.cls;
        auto keyIt = m_byKey.find(it->second.key);
        if (keyIt != m_byKey.end()) {
            std::vector<uint32_t>& ids = keyIt->second;
            for (size_t i = ids.size(); i-- > 0;) {
                if (ids[i] == id) {
                    ids.erase(ids.begin() + long(i));
                    break;
                }
            }
            if (ids.empty())
                m_byKey.erase(keyIt);
        }
        auto idIt = m_idOf.find(cls);
        if (idIt != m_idOf.end() && idIt->second == id)
            m_idOf.erase(idIt);
        m_byId.erase(it);
        return cls;
    }
    void eraseClass(const KvRxClass* cls) noexcept {
        auto it = m_idOf.find(cls);
        if (it != m_idOf.end())
            eraseId(it->second);
    }

    // KvRxDictionary.
    void reserve(uint32_t) override {}
    KvRxObjectPtr getAt(const KvString& key) const override {
        std::lock_guard guard(m_lock);
        return KvRxObjectPtr(classAt(latest(key)));
    }
    KvRxObjectPtr getAt(uint32_t id) const override {
        std::lock_guard guard(m_lock);
        return KvRxObjectPtr(classAt(id));
    }
    KvRxObjectPtr putAt(const KvString& key, KvRxObject* pValue, uint32_t* pId) override {
        KvRxClass* cls = asClass(pValue);
        std::lock_guard guard(m_lock);
        uint32_t id = latest(key);
        KvRxObjectPtr previous;
        if (id == kNoId)
            id = add(key, cls);
        else
            previous = replace(id, cls);
        if (pId)
            *pId = id;
        return previous;
    }
    KvRxObjectPtr putAt(uint32_t id, KvRxObject* pValue) override {
        KvRxClass* cls = asClass(pValue);
        std::lock_guard guard(m_lock);
        if (!classAt(id))
            throw KvError_InvalidIndex();
        return replace(id, cls);
    }
    bool resetKey(uint32_t id, const KvString& newKey) override {
        std::lock_guard guard(m_lock);
        auto it = m_byId.find(id);
        if (it == m_byId.end() || m_byKey.count(newKey))
            return false;
        KvRxClass* cls = it->second.cls;
        eraseId(id);
        m_byId.emplace(id, Entry{newKey, cls});
        m_byKey[newKey].push_back(id);
        m_idOf.emplace(cls, id);
        return true;
    }
    KvRxObjectPtr remove(const KvString& key) noexcept override {
        std::lock_guard guard(m_lock);
        if (auto observer = s_removeObserver.load())
            observer(key);
        return KvRxObjectPtr(eraseId(latest(key)));
    }
    KvRxObjectPtr remove(uint32_t id) noexcept override {
        std::lock_guard guard(m_lock);
        return KvRxObjectPtr(eraseId(id));
    }
    bool has(const KvString& key) const override {
        std::lock_guard guard(m_lock);
        return m_byKey.count(key) != 0;
    }
    bool has(uint32_t id) const override {
        std::lock_guard guard(m_lock);
        return m_byId.count(id) != 0;
    }
    uint32_t idAt(const KvString& key) const override {
        std::lock_guard guard(m_lock);
        return latest(key);
    }
    KvString keyAt(uint32_t id) const override {
        std::lock_guard guard(m_lock);
        auto it = m_byId.find(id);
        return it == m_byId.end() ? KvString() : it->second.key;
    }
    uint32_t numEntries() const override {
        std::lock_guard guard(m_lock);
        return uint32_t(m_byId.size());
    }
    KvRxDictionaryIteratorPtr newIterator() const override;
    bool isCaseSensitive() const override { return true; }

    struct Entry {
        KvString key;
        KvRxClass* cls;
    };
    std::vector<std::pair<uint32_t, Entry>> snapshot() const {
        std::lock_guard guard(m_lock);
        return {m_byId.begin(), m_byId.end()};
    }

private:
    static KvRxClass* asClass(KvRxObject* pValue) {
        if (!pValue)
            throw KvError(eNullObjectPointer);
        KvRxObjectPtr answer(pValue->queryX(KvRxClass::desc()), kKvRxObjAttach);
        if (!answer)
            throw KvError_NotThatKindOfClass(pValue->isA(), KvRxClass::desc());
        return static_cast<KvRxClass*>(answer.get());
    }
    KvRxObjectPtr replace(uint32_t id, KvRxClass* cls) {
        Entry& entry = m_byId.at(id);
        KvRxObjectPtr previous(entry.cls);
        m_idOf.emplace(cls, id);
        auto old = m_idOf.find(entry.cls);
        if (old != m_idOf.end() && old->second == id && entry.cls != cls)
            m_idOf.erase(old);
        entry.cls = cls;
        return previous;
    }

    std::recursive_mutex& m_lock;
    std::map<uint32_t, Entry> m_byId;
    std::unordered_map<KvString, std::vector<uint32_t>> m_byKey;
    std::unordered_map<const KvRxClass*, uint32_t> m_idOf;
    uint32_t m_nextId = 0;
};

// Walks a snapshot of the class dictionary taken when the iterator was made.
class ClassDictionaryIterator : public KvRxDictionaryIterator {
public:
    explicit ClassDictionaryIterator(std::vector<std::pair<uint32_t, ClassDictionary::Entry>> rows)
        : m_rows(std::move(rows)) {}
    bool done() const override { return m_at >= m_rows.size(); }
    bool next() override {
        if (done())
            return false;
        ++m_at;
        return !done();
    }
    uint32_t id() const override { return done() ? kNoId : m_rows[m_at].first; }
    KvString getKey() const override { return done() ? KvString() : m_rows[m_at].second.key; }
    KvRxObjectPtr object() const override {
        return done() ? KvRxObjectPtr() : KvRxObjectPtr(m_rows[m_at].second.cls);
    }

private:
    std::vector<std::pair<uint32_t, ClassDictionary::Entry>> m_rows;
    size_t m_at = 0;
};

KvRxDictionaryIteratorPtr ClassDictionary::newIterator() const {
    return KvRxObjectImpl<ClassDictionaryIterator, KvRxDictionaryIterator>::createObject(
        snapshot());
}

struct Registry {
    std::recursive_mutex lock;
    KvRxStaticObject<ClassDictionary> dictionary{lock};
    std::unordered_set<const KvRxClass*> registered;
    std::unordered_set<KvRxClass*> live;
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
    if (reg.dictionary.latest(call.name) != kNoId)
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
    try {
        reg.dictionary.add(call.name, cls);
        reg.registered.insert(cls);
        reg.live.insert(cls);
    } catch (...) {
        reg.dictionary.eraseClass(cls);
        reg.registered.erase(cls);
        delete cls;
        throw;
    }
    return cls;
}
} // namespace

namespace KvRxClassRegistry {
void forEachLiveClass(const std::function<void(KvRxClass*)>& fn) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    for (KvRxClass* cls : reg.live)
        fn(cls);
}
void enterValueType(KvRxClass* type) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.dictionary.add(type->name(), type);
    try {
        reg.live.insert(type);
    } catch (...) {
        reg.dictionary.eraseClass(type);
        throw;
    }
}
void leaveValueType(KvRxClass* type) noexcept {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.dictionary.eraseClass(type);
    reg.live.erase(type);
    for (KvRxClass* other : reg.live)
        if (other->myParent() == type)
            KvRxClassAccess::reparent(other, nullptr);
}
} // namespace KvRxClassRegistry

KvRxClass::KvRxClass(Impl* impl)
    : m_impl(impl) {}
KvRxClass::KvRxClass(const KvString& name, KvRxClass* pParentClass,
                     KvRxMemberCollectionConstructorPtr memberConstructor, void* userData)
    : m_impl(new Impl) {
    m_impl->name = name;
    m_impl->parent = pParentClass;
    m_impl->memberConstructor = memberConstructor;
    m_impl->memberData = userData;
}
namespace {
// The extensions all classes hold, so that a query can know that none answers for a class.
std::atomic<int64_t> s_allExtensions{0};

// Sets a class's count after its extensions changed (under its lock).
void countExtensions(KvRxClass::Impl& impl) {
    const size_t now = impl.extensions.size();
    s_allExtensions.fetch_add(int64_t(now) - int64_t(impl.extensionCount.load()),
                              std::memory_order_acq_rel);
    impl.extensionCount.store(now, std::memory_order_release);
}
} // namespace

KvRxClass::~KvRxClass() {
    s_allExtensions.fetch_sub(int64_t(m_impl->extensionCount.load()), std::memory_order_acq_rel);
    delete m_impl;
}

bool KvRxClass::anyExtensions() {
    return s_allExtensions.load(std::memory_order_acquire) != 0;
}

KV_RX_DEFINE_MEMBERS(KvRxClass, KvRxObject, u"KvRxClass")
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
namespace {
std::atomic<bool> s_constructorReplaced{false};
} // namespace
bool KvRxClass::anyConstructorReplaced() {
    return s_constructorReplaced.load(std::memory_order_acquire);
}
KvPseudoConstructorType KvRxClass::setConstructor(KvPseudoConstructorType pseudoConstructor) {
    s_constructorReplaced.store(true, std::memory_order_release);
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
    kvrxSetMemberConstructor(this, builder, userData);
}

KvRxObjectPtr KvRxClass::getX(const KvRxClass* pProtocolClass) const {
    m_impl->getXCalls.add();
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
    countExtensions(*m_impl);
    return previous;
}
KvRxObjectPtr KvRxClass::delX(const KvRxClass* pProtocolClass) {
    std::lock_guard guard(m_impl->extensionsLock);
    auto it = m_impl->extensions.find(pProtocolClass);
    if (it == m_impl->extensions.end())
        return KvRxObjectPtr();
    KvRxObjectPtr previous = std::move(it->second);
    m_impl->extensions.erase(it);
    countExtensions(*m_impl);
    return previous;
}
int64_t KvRxClass::getXCallCount() const {
    return m_impl->getXCalls.value();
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
    reg.live.erase(pClass);
    reg.dictionary.eraseClass(pClass);
    // Children still alive keep working as roots rather than point at a deleted class.
    for (KvRxClass* other : reg.live)
        if (other->myParent() == pClass)
            KvRxClassAccess::reparent(other, nullptr);
    delete pClass;
}

KvRxClass* kvrxFindClass(const KvString& name) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    return reg.dictionary.classAt(reg.dictionary.latest(name));
}

int32_t kvrxRegisteredClassCount() {
    return int32_t(registry().dictionary.numEntries());
}

KvSmartPtr<KvRxDictionary> kvrxClassDictionary() {
    return KvSmartPtr<KvRxDictionary>(&registry().dictionary);
}

KvRxClass* kvrxBuiltinClass(const char16_t* name, KvRxClass* pParentClass,
                            KvPseudoConstructorType pseudoConstructor) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    if (KvRxClass* known = reg.dictionary.classAt(reg.dictionary.latest(KvString(name))))
        return known;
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
void setDictionaryRemoveObserver(void (*observer)(const KvString& key)) {
    s_removeObserver.store(observer);
}
} // namespace KvRxClassTest
