// KvTimeStamp: a point in time, milliseconds since 1970-01-01 00:00 UTC.
#pragma once

#include <BK_Root/BK_RootExport.h>

#include <BK_Root/KvString.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

class BK_ROOT_EXPORT KvTimeStamp {
public:
    /// Initial values: kInitZero is the epoch, kInitLocalTime and kInitUniversalTime now.
    enum InitialValue { kInitZero = 0, kInitLocalTime = 1, kInitUniversalTime = 2, kInitNone = 3 };

    KvTimeStamp() = default;
    explicit KvTimeStamp(InitialValue init);
    static KvTimeStamp fromMilliseconds(int64_t ms);

    /// The first and the last millisecond of the years 1 to 9999 (UTC): the dates a stamp
    /// formats, parses and that stored files may carry.
    static constexpr int64_t kFirstMs = -62135596800000; // 0001-01-01T00:00:00.000Z
    static constexpr int64_t kLastMs = 253402300799999;  // 9999-12-31T23:59:59.999Z

    /// The packed value: milliseconds since the epoch.
    int64_t packedValue() const { return m_ms; }
    /// Whether the stamp lies in the years 1 to 9999.
    bool inYearRange() const { return m_ms >= kFirstMs && m_ms <= kLastMs; }
    /// The time formatted by the C library's strftime in UTC ("%m/%d/%Y %X" and the like); the
    /// empty text outside the years 1 to 9999.
    KvString strftime(const char16_t* format) const;
    /// Parses "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS[.fff]]" with "Z" or "+HH:MM"/"-HH:MM"
    /// (no zone means UTC); nothing for any other text, an impossible date or one outside the
    /// years 1 to 9999.
    static std::optional<KvTimeStamp> fromIso8601(std::string_view text);

    friend auto operator<=>(const KvTimeStamp&, const KvTimeStamp&) = default;
    friend bool operator==(const KvTimeStamp&, const KvTimeStamp&) = default;

private:
    int64_t m_ms = 0;
};
