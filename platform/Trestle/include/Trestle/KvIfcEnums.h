// The host's entity-type and attribute-id enumerations (generated from the schema's fact tables).
// Both are 32-bit and take any 32-bit value, named or not.
#pragma once

#include <Trestle/KvIfcAttribute.h>
#include <Trestle/KvIfcEntityType.h>
