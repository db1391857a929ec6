// KvDbHandle: the 64-bit handle of a drawing database object.
#pragma once

#include <BK_DbRoot/BK_DbRootExport.h>

#include <BK_Root/KvString.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

class BK_DBROOT_EXPORT KvDbHandle {
public:
    KvDbHandle() = default;
    KvDbHandle(uint64_t value)
        : m_value(value) {}

    uint64_t value() const { return m_value; }
    bool isNull() const { return m_value == 0; }
    /// Upper-case hexadecimal without leading zeros ("0" for the null handle).
    KvString ascii() const;
    /// The handle of a hexadecimal text (either case, 1 to 16 digits); nothing otherwise.
    static std::optional<KvDbHandle> fromAscii(std::u16string_view text);
    static std::optional<KvDbHandle> fromAscii(std::string_view text);

    friend auto operator<=>(const KvDbHandle&, const KvDbHandle&) = default;
    friend bool operator==(const KvDbHandle&, const KvDbHandle&) = default;

private:
    uint64_t m_value = 0;
};
