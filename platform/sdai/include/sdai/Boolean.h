// Boolean and Logical: the SDAI truth values.
#pragma once

#include <cstdint>

namespace KvDAI {

/// One 32-bit truth value of class T, whose unset value is Unset: 0 false, 1 true. Stored and
/// compared directly; any 32-bit value is kept as given.
template <class T, int32_t Unset>
class TruthValue {
public:
    static constexpr int32_t kFalse = 0;
    static constexpr int32_t kTrue = 1;
    static constexpr int32_t kUnset = Unset;

    /// The unset value.
    constexpr TruthValue()
        : m_value(kUnset) {}
    constexpr TruthValue(int32_t value)
        : m_value(value) {}
    constexpr int32_t value() const { return m_value; }
    constexpr bool isUnset() const { return m_value == kUnset; }
    friend constexpr bool operator==(T a, T b) { return a.m_value == b.m_value; }
    friend constexpr bool operator<(T a, T b) { return a.m_value < b.m_value; }

    int32_t m_value;
};

/// A BOOLEAN: 0 false, 1 true, 2 unset.
class Boolean : public TruthValue<Boolean, 2> {
public:
    using TruthValue::TruthValue;
};

/// A LOGICAL: 0 false, 1 true, 2 unknown, 3 unset.
class Logical : public TruthValue<Logical, 3> {
public:
    static constexpr int32_t kUnknown = 2;

    using TruthValue::TruthValue;
};

static_assert(sizeof(Boolean) == 4 && sizeof(Logical) == 4, "one 32-bit value each");

} // namespace KvDAI
