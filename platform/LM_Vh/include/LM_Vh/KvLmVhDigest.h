// KvLmVhDigest: the 20-byte SHA-1 digest that names a revision or a stored record.
#pragma once

#include <LM_Vh/LM_VhExport.h>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct LM_VH_EXPORT KvLmVhDigest {
    std::array<uint8_t, 20> bytes{};

    bool isNull() const;
    /// 40 lower-case hexadecimal digits.
    std::string hex() const;
    /// The digest of 40 hexadecimal digits (either case); nothing otherwise.
    static std::optional<KvLmVhDigest> fromHex(std::string_view text);
    /// The digest of exactly 20 bytes; nothing otherwise.
    static std::optional<KvLmVhDigest> fromBytes(std::string_view bytes);
    std::string_view view() const {
        return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    /// Ordered bytewise.
    friend auto operator<=>(const KvLmVhDigest&, const KvLmVhDigest&) = default;
    friend bool operator==(const KvLmVhDigest&, const KvLmVhDigest&) = default;
};

/// SHA-1 of the bytes.
LM_VH_EXPORT KvLmVhDigest kvLmVhSha1(std::string_view bytes);
