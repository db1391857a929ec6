// Integer: the member of an INTEGER attribute, a 64-bit value and whether it is set.
#pragma once

#include <sdai/sdaiExport.h>

#include <cstdint>

namespace KvDAI {

/// An EXPRESS INTEGER as a physical file gives it: any 64-bit value, and a flag for unset (no
/// value stands for unset). The 32-bit getters read it through toInt32.
class Integer {
public:
    /// The 32-bit getters' unset value.
    static constexpr int32_t kUnset32 = 0x7FFFFFFF;

    /// Unset.
    constexpr Integer() = default;
    constexpr Integer(int64_t value)
        : m_value(value)
        , m_set(true) {}

    constexpr bool isSet() const { return m_set; }
    /// The value; 0 when unset.
    constexpr int64_t value() const { return m_value; }
    /// True when unset or within -2147483648 to 2147483647.
    constexpr bool fitsInt32() const {
        return !m_set || (m_value >= INT32_MIN && m_value <= INT32_MAX);
    }
    /// The value for a 32-bit getter: kUnset32 when unset; a value outside 32 bits throws
    /// DaiException 410 "Value invalid" at `location`.
    int32_t toInt32(const char* location) const {
        if (!m_set)
            return kUnset32;
        if (m_value < INT32_MIN || m_value > INT32_MAX) [[unlikely]]
            throwOutside32(location, m_value);
        return int32_t(m_value);
    }
    constexpr void unset() {
        m_value = 0;
        m_set = false;
    }
    friend constexpr bool operator==(const Integer& a, const Integer& b) {
        return a.m_set == b.m_set && a.m_value == b.m_value;
    }

    [[noreturn]] SDAI_EXPORT static void throwOutside32(const char* location, int64_t value);

private:
    int64_t m_value = 0;
    bool m_set = false;
};

} // namespace KvDAI
