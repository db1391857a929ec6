// Start and stop services of the module's property layer: the member constructors of the entity
// classes that declare attributes, the retirement of every property they made, and the removal
// of the value types of the enumerations, selects and aggregates of selects.
#include "KvIfc4x2ModuleServices.h"

#include "KvIfc4x2PropertySupport.h"

#include <KvIfc4x2/KvIfc4x2ValueTypes.h>

namespace KvIfc4x2 {

void registerMemberConstructors() {
    for (int i = 0; i < kMemberConstructorCount; ++i)
        kvrxSetMemberConstructor(kMemberConstructors[i].desc(), kMemberConstructors[i].make,
                                 nullptr);
}

// deleteMember first to last, then the registry's references go, last to first.
void deleteRegisteredMembers() {
    if (g_registeredMembers.length() == 0)
        return;
    for (int32_t i = 0; i < g_registeredMembers.length(); ++i)
        KvRxMember::deleteMember(g_registeredMembers[i].get());
    g_registeredMembers.erase(g_registeredMembers.begin(), g_registeredMembers.end());
}

// The removals take no lock and throw nothing: each takes its type's entry out of the class
// dictionary and deletes the type, or does nothing when the type was never built.
void uninitEnumValueTypes() {
    for (int i = 0; i < kEnumValueTypeCount; ++i)
        kValueTypes[i].del();
}

void uninitSelectValueTypes() {
    for (int i = kEnumValueTypeCount; i < kValueTypeCount; ++i)
        kValueTypes[i].del();
}

} // namespace KvIfc4x2
