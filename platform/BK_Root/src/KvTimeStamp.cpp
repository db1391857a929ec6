/*
 * Holds a moment as a signed count of milliseconds from the 1970 epoch, in UTC, and moves it
 * between the system clock, ISO 8601 text and formatted text. Parsing checks the fields, turns the
 * civil date into a day count, adds the time of day and takes off the zone offset. Parsing and
 * formatting both refuse a moment outside the year range.
 */
#include <BK_Root/KvTimeStamp.h>

#include <chrono>
#include <cstdio>
#include <ctime>

KvTimeStamp::KvTimeStamp(InitialValue init) {
    if (init == kInitLocalTime || init == kInitUniversalTime)
        m_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
}

KvTimeStamp KvTimeStamp::fromMilliseconds(int64_t ms) {
    KvTimeStamp t;
    t.m_ms = ms;
    return t;
}

// Gives an empty string for a moment out of range, and also when the formatted text does not fit
// in the buffer, as std::strftime then returns 0. Milliseconds are not shown: -1 ms becomes second
// -1, 23:59:59 on 1969-12-31.
KvString KvTimeStamp::strftime(const char16_t* format) const {
    if (!inYearRange())
        return KvString();
    // Whole seconds rounded down: the milliseconds before the epoch belong to the second before.
    const int64_t secs = m_ms / 1000 - (m_ms % 1000 < 0 ? 1 : 0);
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!gmtime_r(&tt, &tm))
        return KvString();
    std::string fmt = KvString(format).toUtf8();
    char buf[256];
    size_t n = std::strftime(buf, sizeof buf, fmt.c_str(), &tm);
    return KvString::fromUtf8(std::string_view(buf, n));
}

namespace {
// Checks the length before it reads, so callers need no bounds test of their own for these
// characters. Signs and spaces fail; on failure out may hold a partial number.
bool digits(std::string_view s, size_t pos, size_t count, int& out) {
    if (pos + count > s.size())
        return false;
    out = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so the leap day falls at the end. 1970-01-01 becomes year 1969
    // with era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The month must be 1 to 12, as it indexes the table; fromIso8601 tests it first.
int daysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}
} // namespace

std::optional<KvTimeStamp> KvTimeStamp::fromIso8601(std::string_view s) {
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) ||
        s[7] != '-' || !digits(s, 8, 2, d))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo))
        return std::nullopt;
    size_t p = 10;
    int64_t offsetMinutes = 0;
    if (p < s.size()) {
        if (s[p] != 'T' && s[p] != ' ')
            return std::nullopt;
        if (!digits(s, p + 1, 2, h) || p + 3 >= s.size() || s[p + 3] != ':' ||
            !digits(s, p + 4, 2, mi))
            return std::nullopt;
        p += 6;
        if (p < s.size() && s[p] == ':') {
            if (!digits(s, p + 1, 2, sec))
                return std::nullopt;
            p += 3;
            if (p < s.size() && s[p] == '.') {
                size_t q = p + 1;
                int scale = 100;
                while (q < s.size() && s[q] >= '0' && s[q] <= '9') {
                    ms += (s[q] - '0') * scale;
                    // The scale reaches 0 after three digits, so further ones are read but
                    // dropped: ".1239" gives 123 ms.
                    scale /= 10;
                    ++q;
                }
                if (q == p + 1)
                    return std::nullopt;
                p = q;
            }
        }
        // Second 60 is let through for leap seconds and runs into the next minute.
        if (h > 23 || mi > 59 || sec > 60)
            return std::nullopt;
        if (p < s.size()) {
            if (s[p] == 'Z' && p + 1 == s.size()) {
                p = s.size();
            } else if ((s[p] == '+' || s[p] == '-') && p + 6 == s.size() && s[p + 3] == ':') {
                int oh, om;
                if (!digits(s, p + 1, 2, oh) || !digits(s, p + 4, 2, om) || oh > 23 || om > 59)
                    return std::nullopt;
                offsetMinutes = (s[p] == '+' ? 1 : -1) * (oh * 60 + om);
                p = s.size();
            } else {
                return std::nullopt;
            }
        }
    }
    if (p != s.size())
        return std::nullopt;
    // Local time is ahead of UTC for a positive offset, hence the subtraction: 01:00+02:00 is
    // 23:00 UTC the day before. Text without an offset counts as UTC.
    int64_t secs = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec - offsetMinutes * 60;
    const KvTimeStamp t = fromMilliseconds(secs * 1000 + ms);
    if (!t.inYearRange())
        return std::nullopt;
    return t;
}
