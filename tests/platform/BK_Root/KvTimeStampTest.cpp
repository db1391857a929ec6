// KvTimeStamp: the years 1 to 9999, formatting around the epoch and the ISO-8601 texts.
#include <BK_Root/KvTimeStamp.h>

#include <gtest/gtest.h>

#include <climits>

namespace {

std::string format(int64_t ms) {
    return KvTimeStamp::fromMilliseconds(ms).strftime(u"%Y-%m-%d %H:%M:%S").toUtf8();
}

TEST(KvTimeStampTest, DatesFormatInTheYearsOneToNineThousandNineHundredNinetyNineOnly) {
    // The texts are the proleptic Gregorian calendar's (the range ends by day counts: 719162 days
    // from 0001-01-01 to the epoch, 2932897 from it to 10000-01-01).
    struct Case {
        const char* name;
        int64_t ms;
        const char* text; // empty: outside the range
    };
    const Case cases[] = {
        {"the epoch", 0, "1970-01-01 00:00:00"},
        {"a millisecond before it", -1, "1969-12-31 23:59:59"},
        {"a second and a millisecond before it", -1001, "1969-12-31 23:59:58"},
        {"the first millisecond", -719162LL * 86400000, "1-01-01 00:00:00"}, // %Y: no padding
        {"before it", -719162LL * 86400000 - 1, ""},
        {"the last millisecond", 2932897LL * 86400000 - 1, "9999-12-31 23:59:59"},
        {"after it", 2932897LL * 86400000, ""},
        {"the smallest stamp", INT64_MIN, ""},
        {"the largest stamp", INT64_MAX, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format(c.ms), c.text);
        EXPECT_EQ(KvTimeStamp::fromMilliseconds(c.ms).inYearRange(), *c.text != '\0');
    }
    EXPECT_EQ(KvTimeStamp::kFirstMs, -719162LL * 86400000);
    EXPECT_EQ(KvTimeStamp::kLastMs, 2932897LL * 86400000 - 1);
}

TEST(KvTimeStampTest, IsoTextsOutsideTheYearRangeAreNoDates) {
    struct Case {
        const char* text;
        bool date;
    };
    const Case cases[] = {
        {"0001-01-01", true},
        {"0000-12-31", false},
        {"0001-01-01T00:30+01:00", false}, // the year 0 in UTC
        {"9999-12-31T23:59:59.999Z", true},
        {"9999-12-31T23:30-01:00", false}, // the year 10000 in UTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<KvTimeStamp> t = KvTimeStamp::fromIso8601(c.text);
        EXPECT_EQ(t.has_value(), c.date);
        if (t)
            EXPECT_TRUE(t->inYearRange());
    }
    EXPECT_EQ(KvTimeStamp::fromIso8601("2024-02-29T12:00:00Z")->packedValue(), 1709208000000);
}

} // namespace
