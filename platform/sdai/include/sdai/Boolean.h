// Boolean and Logical: the SDAI truth values.
#pragma once

#include <cstdint>

namespace KvDAI {

/// A BOOLEAN: 0 false, 1 true, 2 unset. One 32-bit value, stored and compared directly; any
/// 32-bit value is kept as given.
class Boolean {
public:
    static constexpr int32_t kFalse = 0;
    static constexpr int32_t kTrue = 1;
    static constexpr int32_t kUnset = 2;

    /// The unset value.
    constexpr Boolean()
        : m_value(kUnset) {}
    constexpr Boolean(int32_t value)
        : m_value(value) {}
    constexpr int32_t value() const { return m_value; }
    constexpr bool isUnset() const { return m_value == kUnset; }
    friend constexpr bool operator==(Boolean a, Boolean b) { return a.m_value == b.m_value; }
    friend constexpr bool operator<(Boolean a, Boolean b) { return a.m_value < b.m_value; }

    int32_t m_value;
};

/// A LOGICAL: 0 false, 1 true, 2 unknown, 3 unset. One 32-bit value, stored and compared
/// directly.
class Logical {
public:
    static constexpr int32_t kFalse = 0;
    static constexpr int32_t kTrue = 1;
    static constexpr int32_t kUnknown = 2;
    static constexpr int32_t kUnset = 3;

    /// The unset value.
    constexpr Logical()
        : m_value(kUnset) {}
    constexpr Logical(int32_t value)
        : m_value(value) {}
    constexpr int32_t value() const { return m_value; }
    constexpr bool isUnset() const { return m_value == kUnset; }
    friend constexpr bool operator==(Logical a, Logical b) { return a.m_value == b.m_value; }
    friend constexpr bool operator<(Logical a, Logical b) { return a.m_value < b.m_value; }

    int32_t m_value;
};

static_assert(sizeof(Boolean) == 4 && sizeof(Logical) == 4, "one 32-bit value each");

} // namespace KvDAI
