// KvResultMessages: the built-in texts of the platform's result codes.
#pragma once

#include <cstdint>

namespace KvResultMessages {
/// Number of rows: codes 0 to 897.
constexpr int32_t kCount = 898;
/// The text of the code, or null for a code without a row.
const char16_t* text(int32_t code);
} // namespace KvResultMessages
