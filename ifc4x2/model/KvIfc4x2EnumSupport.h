// Shared bodies of the enumeration classes: clamping, text tables, text lookup and the
// conversion from runtime values. Each generated member passes its class's table and count.
#pragma once

#include <BK_Root/KvAnsiString.h>

#include <atomic>
#include <cstdint>

class KvRxValue;
class KvRxValueType;

namespace KvIfc4x2 {

using EnumTextSlot = std::atomic<const char* const*>;

/// The stored form of a value: n for anything above n and for negative values (no item).
inline std::int32_t enumClamp(std::int32_t value, std::int32_t count) {
    return (value > count || value < 0) ? count : value;
}

/// Binds the class's table to its slot when the slot is still empty.
void enumBind(EnumTextSlot& slot, const char* const* table);
/// The item text of `value` as a new string; empty for a value without one.
KvAnsiString enumText(EnumTextSlot& slot, const char* const* table, std::int32_t count,
                      std::int32_t value);
/// The item text of `value` in the static table; null for a value without one.
const char* enumTextPointer(EnumTextSlot& slot, const char* const* table, std::int32_t count,
                            std::int32_t value);
/// The value of an item text (compared after upper-casing, whole text); n when none matches.
std::int32_t enumValueOf(EnumTextSlot& slot, const char* const* table, std::int32_t count,
                         const char* text);
/// Stores a runtime value of type uint32_t, int32_t, const char*, KvAnsiString or the
/// enumeration's own value type (`ownType`, asked for only when the value is none of the others)
/// into `target`: a number 0..n (n is the explicit unset) or a known item text (upper-cased);
/// false, with `target` unchanged, for any other type, a text that names no item, a negative
/// number or one above n.
bool enumFromRxValue(const KvRxValue& value, EnumTextSlot& slot, const char* const* table,
                     std::int32_t count, const KvRxValueType& (*ownType)(), std::int32_t& target);

} // namespace KvIfc4x2
