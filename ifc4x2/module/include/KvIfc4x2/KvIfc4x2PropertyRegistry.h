// The module's registry of runtime attribute properties, as tests and tools inspect it.
#pragma once

#include <BK_Root/KvRxMember.h>
#include <Joinery/JoineryExport.h>

#include <cstdint>

namespace KvIfc4x2::PropertyRegistry {

/// Number of property objects the member constructors made and the registry still holds.
JOINERY_EXPORT int32_t count();
/// The property at `index` (creation order), or null outside 0..count()-1.
JOINERY_EXPORT const KvRxMember* at(int32_t index);

} // namespace KvIfc4x2::PropertyRegistry
