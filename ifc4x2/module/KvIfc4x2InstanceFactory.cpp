// The instance factory: names to entity classes through the generated table by length.
#include <KvIfc4x2/KvIfc4x2InstanceFactory.h>

#include "KvIfc4x2ClassTable.h"
#include "KvIfc4x2EntitySupport.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Entity.h>
#include <sdai/KvKnownClasses.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <typeinfo>

KvRxClass* KvIfc4x2InstanceFactory::g_pDesc = nullptr;

KvIfc4x2InstanceFactory::~KvIfc4x2InstanceFactory() = default;

KvRxClass* KvIfc4x2InstanceFactory::desc() {
    return g_pDesc;
}

KvRxClass* KvIfc4x2InstanceFactory::isA() const {
    return g_pDesc;
}

void KvIfc4x2InstanceFactory::rxInit() {
    rxInit(nullptr);
}

void KvIfc4x2InstanceFactory::rxInit(ClassRegistrationCallback callback) {
    if (g_pDesc)
        throw KvError(eAlreadyRegistered);
    g_pDesc = newKvRxClass(KvString(u"KvIfc4x2InstanceFactory"), KvDAI::InstanceFactory::desc(),
                           &pseudoConstructor, 0, 0, 0, KvString::kEmpty, KvString::kEmpty,
                           callback, 0, nullptr, nullptr);
}

void KvIfc4x2InstanceFactory::rxUninit() {
    if (!g_pDesc)
        throw KvError(eNotInitializedYet);
    deleteKvRxClass(g_pDesc);
    g_pDesc = nullptr;
}

KvRxObjectPtr KvIfc4x2InstanceFactory::pseudoConstructor() {
    KvSmartPtr<KvIfc4x2InstanceFactory> factory =
        KvRxObjectImpl<KvIfc4x2InstanceFactory>::createObject();
    return KvRxObjectPtr(factory.detach(), kKvRxObjAttach);
}

KvSmartPtr<KvIfc4x2InstanceFactory> KvIfc4x2InstanceFactory::createObject() {
    return KvSmartPtr<KvIfc4x2InstanceFactory>(
        static_cast<KvIfc4x2InstanceFactory*>(KvIfc4x2::createThroughClass(g_pDesc)),
        kKvRxObjAttach);
}

KvSmartPtr<KvIfc4x2InstanceFactory> KvIfc4x2InstanceFactory::cast(const KvRxObject* pObject) {
    return KvSmartPtr<KvIfc4x2InstanceFactory>(
        static_cast<KvIfc4x2InstanceFactory*>(KvIfc4x2::castToClass(pObject, g_pDesc)),
        kKvRxObjAttach);
}

KvRxObject* KvIfc4x2InstanceFactory::queryX(const KvRxClass* pClass) const {
    KvRxObject* answer;
    if (KvIfc4x2::queryOwnClass(this, g_pDesc, pClass, answer))
        return answer;
    return KvDAI::InstanceFactory::queryX(pClass);
}

KvSmartPtr<KvDAI::ApplicationInstance>
KvIfc4x2InstanceFactory::createEntityInstance(const KvDAI::Entity* entity) {
    if (!entity)
        return KvSmartPtr<KvDAI::ApplicationInstance>();
    // Definitions carry the standard's spelling ("IfcWall"); the table is lower case.
    KvAnsiString key = entity->name();
    key.makeLower();
    return createEntityInstance(key.c_str());
}

namespace {
// The entry of a name: a branch on its length, then a binary search of that length's entries by
// the last eight bytes of the name, and the whole name compared with each entry of equal bytes
// (no hashing, no allocation, no lock). Names are unique, so the entry found is the first.
const KvIfc4x2::FactoryEntry* entryNamed(const char* name, size_t length) {
    const KvIfc4x2::FactoryGroup& group = KvIfc4x2::kFactoryByLength[length];
    const std::uint64_t word = KvIfc4x2::nameWord(name, length);
    const std::uint64_t* end = group.words + group.count;
    for (const std::uint64_t* w = std::lower_bound(group.words, end, word); w < end && *w == word;
         ++w) {
        const KvIfc4x2::FactoryEntry& entry = group.entries[w - group.words];
        if (std::memcmp(entry.key, name, length) == 0)
            return &entry;
    }
    return nullptr;
}

// Whether `cls` is among the classes known to answer their query with the instance itself;
// `add` puts it among them. Every class of the module has a place of its own (the classes
// interleave in a read).
bool selfAnswering(const std::type_info* cls, bool add) {
    static KvDAI::KvKnownClasses<4096, 32> s_known;
    if (s_known.has(cls))
        return true;
    if (!add)
        return false;
    s_known.add(cls);
    return s_known.has(cls);
}

// Whether instances of the entry's class come straight from its own creation function: set
// once its query for ApplicationInstance answered with an instance that function made itself.
std::atomic<bool> s_direct[KvIfc4x2::kEntityClassCount];

// A new instance of the entry's class. While the class still creates through its own function,
// that function's instances answered for ApplicationInstance themselves and no class holds an
// extension (which could answer instead), the instance is made by that function at once; a read
// makes millions of instances (so the makers have it inlined).
[[gnu::always_inline]] inline KvSmartPtr<KvDAI::ApplicationInstance>
createFrom(const KvIfc4x2::FactoryEntry& entry) {
    KvSmartPtr<KvDAI::ApplicationInstance> result;
    const KvRxClass* desc = *entry.descSlot;
    std::atomic<bool>& direct = s_direct[entry.row];
    const bool own =
        desc && (!KvRxClass::anyConstructorReplaced() || desc->constructor() == entry.construct);
    if (own && direct.load(std::memory_order_relaxed) && !KvRxClass::anyExtensions()) {
        result.attach(static_cast<KvDAI::ApplicationInstance*>(entry.construct().detach()));
        return result;
    }
    KvRxObjectPtr created(KvIfc4x2::createThroughClass(desc), kKvRxObjAttach);
    if (!created)
        return result;
    // A class whose query answered with the instance itself answers so again while no class
    // holds an extension.
    const std::type_info* cls = &typeid(*created);
    if (selfAnswering(cls, false) && !KvRxClass::anyExtensions()) {
        if (own)
            direct.store(true, std::memory_order_relaxed);
        result.attach(static_cast<KvDAI::ApplicationInstance*>(created.detach()));
        return result;
    }
    KvRxObject* instance = created->queryX(KvDAI::ApplicationInstance::desc());
    if (!instance)
        throw KvError_NotThatKindOfClass(created->isA(), KvDAI::ApplicationInstance::desc());
    if (instance == created.get() && !KvRxClass::anyExtensions()) {
        selfAnswering(cls, true);
        if (own)
            direct.store(true, std::memory_order_relaxed);
    }
    result.attach(static_cast<KvDAI::ApplicationInstance*>(instance));
    return result;
}

KvSmartPtr<KvDAI::ApplicationInstance> makeFrom(const void* entry) {
    return createFrom(*static_cast<const KvIfc4x2::FactoryEntry*>(entry));
}

const KvIfc4x2::FactoryEntry* entryNamed(const char* name) {
    if (!name)
        return nullptr;
    const size_t length = std::strlen(name);
    if (length > size_t(KvIfc4x2::kFactoryMaxLength))
        return nullptr;
    return entryNamed(name, length);
}
} // namespace

KvSmartPtr<KvDAI::ApplicationInstance>
KvIfc4x2InstanceFactory::createEntityInstance(const char* name) {
    const KvIfc4x2::FactoryEntry* entry = entryNamed(name);
    return entry ? createFrom(*entry) : KvSmartPtr<KvDAI::ApplicationInstance>();
}

KvDAI::EntityMaker KvIfc4x2InstanceFactory::entityMaker(const char* name) {
    // A class derived from this one may make its instances otherwise: it has no makers.
    if (typeid(*this) != typeid(KvRxObjectImpl<KvIfc4x2InstanceFactory>))
        return KvDAI::EntityMaker();
    const KvIfc4x2::FactoryEntry* entry = entryNamed(name);
    return entry ? KvDAI::EntityMaker{&makeFrom, entry} : KvDAI::EntityMaker();
}
