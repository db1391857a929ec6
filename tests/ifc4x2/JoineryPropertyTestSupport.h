// Helpers of the attribute property tests: classes by name, member lists built on demand, and
// instances of the classes the property rows name.
#pragma once

#include "JoineryAccessTestSupport.h"

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxMember.h>
#include <KvIfc4x2/KvIfc4x2PropertyRegistry.h>
#include <KvIfc4x2PropertyRows.h>

#include <string>

namespace JoineryTest {

namespace PR = KvIfc4x2::PropertyRows;

/// The registered runtime class of entity `name` ("IfcWall"), or null.
inline KvRxClass* entityClass(const std::string& name) {
    return kvrxFindClass(KvString(("KvIfc4x2::" + name).c_str(), CP_UTF8_46));
}

/// The members one run of the class's member constructor adds (nothing cached).
inline KvRxMemberArray buildMembersOf(const std::string& name) {
    return KvRxMemberTest::runMemberConstructor(entityClass(name));
}

/// The member named `attribute` of the own members of `entity`, built once per test process.
inline KvSmartPtr<KvRxMember> ownMember(const std::string& entity, const char* attribute) {
    const KvRxMemberArray members = kvrxOwnMembers(entityClass(entity));
    const KvString wanted(attribute, CP_UTF8_46);
    for (const KvSmartPtr<KvRxMember>& m : members)
        if (m->name() == wanted)
            return m;
    return KvSmartPtr<KvRxMember>();
}

/// The member as a value property (null for collection members).
inline const KvRxProperty* asProperty(const KvSmartPtr<KvRxMember>& member) {
    return dynamic_cast<const KvRxProperty*>(member.get());
}

/// A new instance of entity `name` (an instantiable class), in `model` when one is given.
inline KvRxObjectPtr instanceOf(const std::string& name, KvDAI::Model* model = nullptr) {
    std::string key = name;
    for (char& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    KvSmartPtr<KvDAI::ApplicationInstance> instance = factory()->createEntityInstance(key.c_str());
    KvRxObjectPtr object(instance.get());
    if (model && object)
        appendTo(model, object);
    return object;
}

/// The row of property class `propertyClass`, or null.
inline const PR::Row* rowOf(const std::string& propertyClass) {
    for (const PR::Row& row : PR::kRows)
        if (propertyClass == row.propertyClass)
            return &row;
    return nullptr;
}

} // namespace JoineryTest
