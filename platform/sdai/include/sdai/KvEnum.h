// KvEnum<T>: the base of the schema's enumeration classes.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <sdai/sdaiExport.h>

#include <atomic>
#include <cstdint>

namespace KvDAI {

/// The text lookup shared by every enumeration: the text upper-cased, then compared whole with
/// table[0..n-1] in order; n when nothing matches (also for a null text or table).
SDAI_EXPORT int32_t kvEnumStringToValue(const char* const* table, int32_t n, const char* text);

/// Holds one item of the plain enumeration T, or the unset value n (the item count).
///
/// n comes from a function found by argument-dependent lookup in T's namespace:
///     constexpr int32_t kvEnumUpperBound(T) noexcept; // returns n
/// The text table (n texts, then one empty text) is bound by the derived class through
/// initConverterStrings; the pointer is atomic, so first uses on several threads are safe.
template <class T>
class KvEnum {
public:
    /// The unset value n.
    KvEnum()
        : m_value(getUpperBound()) {}
    /// The item, clamped: above n (signed) becomes n; negative values are kept.
    KvEnum(T value)
        : m_value(clamp(int32_t(value))) {}
    KvEnum& operator=(T value) {
        m_value = clamp(int32_t(value));
        return *this;
    }

    T get() const { return T(m_value); }
    operator T() const { return T(m_value); }
    explicit operator unsigned long() const { return static_cast<unsigned long>(m_value); }
    /// The stored 32-bit value.
    int32_t value() const { return m_value; }

    friend bool operator==(const KvEnum& a, const KvEnum& b) { return a.m_value == b.m_value; }
    friend bool operator!=(const KvEnum& a, const KvEnum& b) { return a.m_value != b.m_value; }
    friend bool operator==(const KvEnum& a, T b) { return a.m_value == int32_t(b); }
    friend bool operator!=(const KvEnum& a, T b) { return a.m_value != int32_t(b); }
    friend bool operator<(const KvEnum& a, const KvEnum& b) { return a.m_value < b.m_value; }

    /// 1 when a value other than n is held, else 0.
    int exists() const { return m_value != getUpperBound() ? 1 : 0; }
    /// Back to n.
    void nullify() { m_value = getUpperBound(); }

    /// The text of a value, or null for anything outside 0..n-1 or before a table is bound.
    static const char* ValueToString(int32_t value) {
        const char* const* table = m_enumTextValues.load(std::memory_order_acquire);
        return (table && value >= 0 && value < getUpperBound()) ? table[value] : nullptr;
    }
    static bool IsConverterStringsValid() {
        return m_enumTextValues.load(std::memory_order_acquire) != nullptr;
    }
    static bool isValid(int32_t value) { return value >= 0 && value < getUpperBound(); }

protected:
    static constexpr int32_t getUpperBound() { return kvEnumUpperBound(T()); }
    /// Binds the text table (n texts followed by an empty one).
    static void initConverterStrings(const char* const* table) {
        m_enumTextValues.store(table, std::memory_order_release);
    }
    /// The value of a text by the table lookup (case-insensitive, whole text), n on a miss.
    static int StringToValue(const char* text) {
        return kvEnumStringToValue(m_enumTextValues.load(std::memory_order_acquire),
                                   getUpperBound(), text);
    }
    static int32_t clamp(int32_t v) { return v > getUpperBound() ? getUpperBound() : v; }

    /// The text table, null until bound.
    static inline std::atomic<const char* const*> m_enumTextValues{nullptr};

    int32_t m_value;
};

} // namespace KvDAI
