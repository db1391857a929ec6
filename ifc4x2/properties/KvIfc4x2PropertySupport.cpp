// Creation of attribute properties, the member constructor over a class's member table, and the
// module's registry of every property made.
#include "KvIfc4x2PropertySupport.h"

#include <BK_Root/KvError.h>
#include <KvIfc4x2/KvIfc4x2PropertyRegistry.h>

namespace KvIfc4x2 {

// Properties are built from constant rows, through the row's own factory or through createMember,
// and each is stored here before the collection builder sees it. The array's smart pointers hold a
// reference to every stored member, and PropertyRegistry reads the same array by creation index.
KvArray<KvSmartPtr<KvRxMember>> g_registeredMembers;

KvSmartPtr<KvRxMember> createMember(const MemberRow& row, const KvRxObject* owner) {
    KvSmartPtr<KvRxObject> made(row.make(), kKvRxObjAttach);
    // queryX hands back a reference of its own, which the attach flag takes over without adding
    // another. `made` keeps the object alive until the cast is checked, because the error still
    // reads its class.
    KvSmartPtr<KvRxMember> member(static_cast<KvRxMember*>(made->queryX(KvRxMember::desc())),
                                  kKvRxObjAttach);
    if (!member)
        throw KvError_NotThatKindOfClass(made->isA(), KvRxMember::desc());
    made = nullptr;
    member->init(KvString(row.name), &row.type(), owner);
    if (row.category && KvString::kEmpty.compare(row.category) != 0) {
        KvSmartPtr<KvRxAttribute> placement =
            KvRxUiPlacementAttribute::createObject(KvString(row.category, CP_UTF8_46), 1);
        member->attributes().add(placement.get());
    }
    return member;
}

void buildMembers(KvRxMemberCollectionBuilder& builder, const MemberRow* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const KvRxObject* owner = builder.owner();
        KvSmartPtr<KvRxMember> member =
            rows[i].factory ? rows[i].factory(owner) : createMember(rows[i], owner);
        g_registeredMembers.append(member);
        member = nullptr;
        // The builder gets the raw pointer of the stored element, after the local reference is
        // dropped and the array's remains.
        builder.add(g_registeredMembers.last().get());
    }
}

} // namespace KvIfc4x2

namespace KvIfc4x2::PropertyRegistry {

int32_t count() {
    return g_registeredMembers.length();
}

const KvRxMember* at(int32_t index) {
    // With three members, indices 0 to 2 answer; -1 and 3 give null.
    if (index < 0 || index >= g_registeredMembers.length())
        return nullptr;
    return g_registeredMembers.at(index).get();
}

} // namespace KvIfc4x2::PropertyRegistry
