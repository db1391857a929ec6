// Start and stop services of the module's property layer. The layer publishes no members yet;
// the value types of the enumerations, selects and aggregates of selects are removed at stop.
#include "KvIfc4x2ModuleServices.h"

#include <KvIfc4x2/KvIfc4x2ValueTypes.h>

namespace KvIfc4x2 {

void registerMemberConstructors() {}

void deleteRegisteredMembers() {}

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
