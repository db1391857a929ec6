// The host's entity-type and attribute-id enumerations (generated from the schema's fact tables).
#pragma once

#include <cstdint>

namespace KvIfc {
/// Entity type ids (32-bit; 1..1077, 816 named values). Any 32-bit value is accepted.
enum KvIfcEntityType : int32_t;
/// Attribute ids (32-bit). Any 32-bit value is accepted.
enum KvIfcAttribute : int32_t;
} // namespace KvIfc

#if __has_include(<Trestle/KvIfcEntityType.h>)
#include <Trestle/KvIfcEntityType.h>
#endif
#if __has_include(<Trestle/KvIfcAttribute.h>)
#include <Trestle/KvIfcAttribute.h>
#endif
