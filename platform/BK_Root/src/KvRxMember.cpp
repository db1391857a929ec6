// Runtime members, properties, attributes, enumeration tags, and the member-building driver with
// its per-class caches.
#include <BK_Root/KvRxMember.h>

#include "KvRxClassImpl.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxAttributes.h>
#include <BK_Root/KvRxEnumType.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvRxValue.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

KV_RX_DEFINE_MEMBERS(KvRxAttribute, KvRxObject, u"KvRxAttribute")
KV_RX_DEFINE_MEMBERS(KvRxMember, KvRxObject, u"KvRxMember")
KV_RX_DEFINE_MEMBERS(KvRxPropertyBase, KvRxMember, u"KvRxPropertyBase")
KV_RX_DEFINE_MEMBERS(KvRxProperty, KvRxPropertyBase, u"KvRxProperty")
KV_RX_DEFINE_MEMBERS(KvRxCollectionProperty, KvRxPropertyBase, u"KvRxCollectionProperty")
KV_RX_DEFINE_MEMBERS(KvRxIndexedProperty, KvRxCollectionProperty, u"KvRxIndexedProperty")
KV_RX_DEFINE_MEMBERS(KvRxValueIterator, KvRxObject, u"KvRxValueIterator")
KV_RX_DEFINE_MEMBERS(KvRxEnumTag, KvRxMember, u"KvRxEnumTag")
KV_RX_DEFINE_MEMBERS(KvRxUiPlacementAttribute, KvRxAttribute, u"KvRxUiPlacementAttribute")
KV_RX_DEFINE_MEMBERS(KvRxDescriptionAttribute, KvRxAttribute, u"KvRxDescriptionAttribute")
KV_RX_DEFINE_MEMBERS(KvRxCOMAttribute, KvRxAttribute, u"KvRxCOMAttribute")
KV_RX_DEFINE_MEMBERS(KvRxLocalizedNameAttribute, KvRxAttribute, u"KvRxLocalizedNameAttribute")

// -- attributes ---------------------------------------------------------------------------------
KvRxAttribute::~KvRxAttribute() = default;

KvResult KvRxAttributeCollection::add(const KvRxAttribute* attribute) {
    if (!attribute)
        return eInvalidInput;
    m_attributes.append(KvSmartPtr<KvRxAttribute>(attribute));
    return eOk;
}

KvRxUiPlacementAttribute::KvRxUiPlacementAttribute(const KvString& category, unsigned weight)
    : m_category(category)
    , m_weight(float(weight)) {}
KvSmartPtr<KvRxAttribute> KvRxUiPlacementAttribute::createObject(const KvString& category,
                                                                 unsigned weight) {
    return KvRxObjectImpl<KvRxUiPlacementAttribute, KvRxAttribute>::newObject(category, weight);
}
KvString KvRxUiPlacementAttribute::getCategory(const KvRxMember*) const {
    return m_category;
}
float KvRxUiPlacementAttribute::getWeight(const KvRxMember*) const {
    return m_weight;
}

KvRxDescriptionAttribute::KvRxDescriptionAttribute(const KvString& description,
                                                   unsigned resourceModule, unsigned resourceId)
    : m_description(description)
    , m_resourceModule(resourceModule)
    , m_resourceId(resourceId) {}
KvSmartPtr<KvRxAttribute> KvRxDescriptionAttribute::createObject(const KvString& description,
                                                                 unsigned resourceModule,
                                                                 unsigned resourceId) {
    return KvRxObjectImpl<KvRxDescriptionAttribute, KvRxAttribute>::newObject(
        description, resourceModule, resourceId);
}
KvString KvRxDescriptionAttribute::getDescription(const KvRxMember*) const {
    return m_description;
}

KvRxCOMAttribute::KvRxCOMAttribute(const KvString& name)
    : m_name(name) {}
KvSmartPtr<KvRxAttribute> KvRxCOMAttribute::createObject(const KvString& name) {
    return KvRxObjectImpl<KvRxCOMAttribute, KvRxAttribute>::newObject(name);
}

KvRxLocalizedNameAttribute::KvRxLocalizedNameAttribute(const KvString& localizedName)
    : m_localizedName(localizedName) {}
KvSmartPtr<KvRxAttribute> KvRxLocalizedNameAttribute::createObject(const KvString& localizedName) {
    return KvRxObjectImpl<KvRxLocalizedNameAttribute, KvRxAttribute>::newObject(localizedName);
}
KvString KvRxLocalizedNameAttribute::getLocalizedName(const KvRxMember*) const {
    return m_localizedName;
}

// -- members and properties ---------------------------------------------------------------------
KvRxMember::KvRxMember() = default;
KvRxMember::~KvRxMember() = default;

void KvRxMember::init(const KvString& name, const KvRxValueType* type, const KvRxObject* owner) {
    if (m_initialized)
        throw KvError(eNotApplicable);
    m_name = name;
    m_type = type;
    m_owner = owner;
    m_initialized = true;
}
KvString KvRxMember::subLocalName() const {
    return m_name;
}
KvRxMemberArray KvRxMember::subChildren() const {
    return KvRxMemberArray();
}
KvRxMemberArray KvRxMember::subChildrenEx(const KvRxObject*) const {
    return subChildren();
}

bool KvRxPropertyBase::isReadOnly() const {
    return false;
}
KvResult KvRxProperty::subReadValue(const KvRxObject*, KvRxValue&) const {
    return eNotApplicable;
}
KvResult KvRxProperty::subWriteValue(KvRxObject*, const KvRxValue&) const {
    return eNotApplicable;
}
KvSmartPtr<KvRxValueIterator> KvRxCollectionProperty::subIterateValues(const KvRxObject*) const {
    return KvSmartPtr<KvRxValueIterator>();
}
KvResult KvRxCollectionProperty::subCountValues(const KvRxObject*, int&) const {
    return eNotApplicable;
}
KvResult KvRxIndexedProperty::subReadValueAt(const KvRxObject*, int, KvRxValue&) const {
    return eNotApplicable;
}
KvResult KvRxIndexedProperty::subWriteValueAt(KvRxObject*, int, const KvRxValue&) const {
    return eNotApplicable;
}

void KvRxMemberCollectionBuilder::add(KvRxMember* member) {
    if (member)
        m_members.append(KvSmartPtr<KvRxMember>(member));
}

// -- enumeration tags ---------------------------------------------------------------------------
namespace {
std::atomic<KvRxEnumTagTest::CreateObserver> s_tagObserver{nullptr};
} // namespace

KvRxEnumTag::KvRxEnumTag(const KvRxValue& value)
    : m_value(value) {}

KvSmartPtr<KvRxEnumTag> KvRxEnumTag::createObject(const char16_t* name, const KvRxValue& value,
                                                  const KvRxObject* owner) {
    const KvString tagName(name ? name : u"");
    if (KvRxEnumTagTest::CreateObserver observer = s_tagObserver.load())
        observer(tagName);
    KvSmartPtr<KvRxEnumTag> tag = KvRxObjectImpl<KvRxEnumTag>::newObject(value);
    tag->init(tagName, &value.type(), owner);
    return tag;
}

KvRxEnumTagList::KvRxEnumTagList() = default;
KvRxEnumTagList::~KvRxEnumTagList() = default;

uint32_t KvRxEnumTagList::count() const {
    return uint32_t(m_tags.size());
}
const KvRxEnumTag& KvRxEnumTagList::getAt(uint32_t index) const {
    if (index >= count())
        throw KvError_InvalidIndex();
    return *m_tags[int32_t(index)];
}

void KvRxEnumTagList::make(const KvRxValueType& type, const KvRxEnumFunctions& functions) {
    // "Ns::Class" gives the tag names "Ns::kClass_<item>".
    const std::u16string& typeName = type.name().str();
    const size_t split = typeName.rfind(u"::");
    std::u16string prefix = split == std::u16string::npos
                                ? u"k" + typeName
                                : typeName.substr(0, split + 2) + u"k" + typeName.substr(split + 2);
    prefix += u'_';
    const int32_t n = functions.count();
    m_tags.reserve(n);
    std::u16string name;
    for (int32_t i = 0; i < n; ++i) {
        const KvRxValue number(i);
        const KvRxValue item(type, number);
        const char* itemText = functions.text(i);
        name = prefix;
        name += KvString(itemText ? itemText : "", CP_UTF8_45).str();
        m_tags.append(KvRxEnumTag::createObject(name.c_str(), item, &type));
    }
}

KvRxValue KvRxEnumTagList::unsetValue(const KvRxValueType& type,
                                      const KvRxEnumFunctions& functions) {
    const int32_t unset = functions.count();
    return KvRxValue(type, &unset);
}

KvString KvRxEnumTagList::text(const void* instance, const KvRxEnumFunctions& functions) {
    if (!instance)
        throw KvError(u"Empty enum value instance");
    return KvString(functions.memberText(instance));
}

bool KvRxEnumTagList::equal(const void* a, const void* b) {
    if (!a || !b)
        return a == b;
    int32_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
}

bool KvRxEnumTagList::convert(const KvRxValueType& type, const KvRxValueType& target,
                              const KvRxValue& source, KvRxValue& result,
                              const KvRxEnumFunctions& functions) {
    if (&source.type() != &type)
        return false;
    int32_t index;
    std::memcpy(&index, source.valuePtr(), sizeof index);
    if (&target == &KvRxValueType::Desc<KvAnsiString>::value()) {
        result = KvRxValue(functions.memberText(source.valuePtr()));
        return true;
    }
    if (&target == &KvRxValueType::Desc<const char*>::value()) {
        result = KvRxValue(functions.text(index));
        return true;
    }
    if (functions.convertToRecord(target, index, result))
        return true;
    if (&target == &KvRxValueType::Desc<uint32_t>::value()) {
        result = KvRxValue(uint32_t(index));
        return true;
    }
    return false;
}

namespace KvRxEnumTagTest {
void setCreateObserver(CreateObserver observer) {
    s_tagObserver.store(observer);
}
} // namespace KvRxEnumTagTest

// -- the member-building driver -----------------------------------------------------------------
namespace {
// Guards every member cache. Member constructors run under it (they may ask for other classes'
// members and for value types), so it is taken before the registry lock, never after.
std::recursive_mutex& memberLock() {
    static auto* s_lock = new std::recursive_mutex;
    return *s_lock;
}
// At least the number of classes whose full member list is built (under the member lock).
int64_t& allListsBuilt() {
    static int64_t s_built = 0;
    return s_built;
}
std::function<void(const KvRxClass*, KvRxMemberCollectionConstructorPtr, void*)>&
registrationObserver() {
    static auto* s_observer =
        new std::function<void(const KvRxClass*, KvRxMemberCollectionConstructorPtr, void*)>;
    return *s_observer;
}
std::atomic<int64_t> s_deleteMemberCalls{0};

void removeEvery(KvRxMemberArray& members, const KvRxMember* member) {
    for (int32_t i = members.size(); i-- > 0;)
        if (std::as_const(members)[i].get() == member)
            members.removeAt(i);
}

KvRxMemberArray runConstructor(const KvRxClass* cls) {
    KvRxClass::Impl* impl = KvRxClassAccess::impl(cls);
    KvRxMemberCollectionBuilder builder(cls);
    if (impl->memberConstructor)
        impl->memberConstructor(builder, impl->memberData);
    return builder.members();
}
} // namespace

void kvrxSetMemberConstructor(KvRxClass* pClass, KvRxMemberCollectionConstructorPtr constructor,
                              void* userData) {
    if (!pClass)
        throw KvError(eNullObjectPointer);
    std::lock_guard guard(memberLock());
    if (registrationObserver())
        registrationObserver()(pClass, constructor, userData);
    KvRxClass::Impl* impl = KvRxClassAccess::impl(pClass);
    impl->memberConstructor = constructor;
    impl->memberData = userData;
    if (impl->ownMembersBuilt) {
        impl->ownMembers = KvRxMemberArray();
        impl->ownMembersBuilt = false;
    }
    // Every class that lists this class's members lists them again on its next query (none
    // does before the first list is built: a module registering its classes walks none).
    if (allListsBuilt() == 0)
        return;
    KvRxClassRegistry::forEachLiveClass([pClass](KvRxClass* cls) {
        KvRxClass::Impl* other = KvRxClassAccess::impl(cls);
        if (other->allMembersBuilt && cls->isDerivedFrom(pClass)) {
            other->allMembers = KvRxMemberArray();
            other->allMembersBuilt = false;
            --allListsBuilt();
        }
    });
}

namespace {
// Marks a cache as being built for the time of a scope: a query made from inside the build (a
// member constructor asking for its own class) gets an empty answer and caches nothing.
struct Building {
    explicit Building(bool& flag)
        : flag(flag) {
        flag = true;
    }
    ~Building() { flag = false; }
    bool& flag;
};

// The members a cache holds, built by `build` on the first query.
template <class Build>
KvRxMemberArray cached(KvRxMemberArray& cache, bool& built, bool& building, Build build) {
    if (!built) {
        if (building)
            return KvRxMemberArray();
        KvRxMemberArray made;
        {
            Building scope(building);
            made = build();
        }
        cache = std::move(made);
        built = true;
    }
    return cache;
}
} // namespace

KvRxMemberArray kvrxOwnMembers(const KvRxClass* pClass) {
    if (!pClass)
        return KvRxMemberArray();
    std::lock_guard guard(memberLock());
    KvRxClass::Impl* impl = KvRxClassAccess::impl(pClass);
    return cached(impl->ownMembers, impl->ownMembersBuilt, impl->ownMembersBuilding,
                  [&] { return runConstructor(pClass); });
}

KvRxMemberArray kvrxMembers(const KvRxClass* pClass) {
    if (!pClass)
        return KvRxMemberArray();
    std::lock_guard guard(memberLock());
    KvRxClass::Impl* impl = KvRxClassAccess::impl(pClass);
    if (!impl->allMembersBuilt && !impl->allMembersBuilding)
        ++allListsBuilt(); // about to be built (counted once; a class deleted keeps its count)
    return cached(impl->allMembers, impl->allMembersBuilt, impl->allMembersBuilding, [&] {
        KvRxMemberArray all = kvrxMembers(pClass->myParent());
        const KvRxMemberArray own = kvrxOwnMembers(pClass);
        if (all.isEmpty())
            all = own;
        else
            all.append(own);
        return all;
    });
}

void KvRxMember::deleteMember(const KvRxMember* member) {
    s_deleteMemberCalls.fetch_add(1, std::memory_order_relaxed);
    if (!member)
        return;
    std::lock_guard guard(memberLock());
    KvRxClassRegistry::forEachLiveClass([member](KvRxClass* cls) {
        KvRxClass::Impl* impl = KvRxClassAccess::impl(cls);
        if (impl->ownMembersBuilt)
            removeEvery(impl->ownMembers, member);
        if (impl->allMembersBuilt)
            removeEvery(impl->allMembers, member);
    });
}

namespace KvRxMemberTest {
void setRegistrationObserver(
    std::function<void(const KvRxClass*, KvRxMemberCollectionConstructorPtr, void*)> observer) {
    std::lock_guard guard(memberLock());
    registrationObserver() = std::move(observer);
}
KvRxMemberArray runMemberConstructor(const KvRxClass* pClass) {
    if (!pClass)
        return KvRxMemberArray();
    std::lock_guard guard(memberLock());
    return runConstructor(pClass);
}
int64_t deleteMemberCalls() {
    return s_deleteMemberCalls.load();
}
} // namespace KvRxMemberTest
