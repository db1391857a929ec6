// Start and stop services of the module's property layer, called by the module class.
#pragma once

namespace KvIfc4x2 {

/// One member builder per entity class that publishes runtime properties.
void registerMemberConstructors();
/// Deletes every property member the builders made.
void deleteRegisteredMembers();
/// Removes the runtime value types of the enumerations that were created.
void uninitEnumValueTypes();
/// Removes the runtime value types of the selects and aggregates that were created.
void uninitSelectValueTypes();

} // namespace KvIfc4x2
