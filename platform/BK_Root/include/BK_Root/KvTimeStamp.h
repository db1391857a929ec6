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

    /// The packed value: milliseconds since the epoch.
    int64_t packedValue() const { return m_ms; }
    /// The time formatted by the C library's strftime in UTC ("%m/%d/%Y %X" and the like).
    KvString strftime(const char16_t* format) const;
    /// Parses "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS[.fff]]" with "Z" or "+HH:MM"/"-HH:MM"
    /// (no zone means UTC); nothing for any other text or an impossible date.
    static std::optional<KvTimeStamp> fromIso8601(std::string_view text);

    friend auto operator<=>(const KvTimeStamp&, const KvTimeStamp&) = default;
    friend bool operator==(const KvTimeStamp&, const KvTimeStamp&) = default;

private:
    int64_t m_ms = 0;
};
