// The property layer publishes no members and creates no value types yet, so its start and stop
// services find nothing to do.
#include "KvIfc4x2ModuleServices.h"

namespace KvIfc4x2 {

void registerMemberConstructors() {}

void deleteRegisteredMembers() {}

void uninitEnumValueTypes() {}

void uninitSelectValueTypes() {}

} // namespace KvIfc4x2
