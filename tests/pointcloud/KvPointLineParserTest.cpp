// Line rules of .pts and .xyz point lines.
#include "KvPointLineParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace PointCloud2Orrery;

namespace {

// The top byte is 0 here while the tests expect 0xFF there, so they also check that the parser
// makes the default colour opaque: 0x00102030 must come back as 0xFF102030. The three colour bytes
// differ, so red and blue swapped by mistake would show.
constexpr uint32_t kDefault = 0x00102030; // r 0x30, g 0x20, b 0x10

// Builds a new parser and a new record for each call, so no case can depend on the line parsed
// before it. The tests with random lines keep one parser for many lines instead.
KvParsedLine parse(const KvPointLineRules& rules, const std::string& text) {
    KvPointLineParser parser(rules);
    KvParsedLine out;
    parser.parse(text.data(), text.data() + text.size(), out);
    return out;
}

// Packs red into the lowest byte and sets the top byte to 0xFF: rgb(10, 20, 30) is 0xFF1E140A. The
// shifts bind tighter than the ors, so no brackets are needed. Arguments are not masked and must
// stay within 0-255; a red of 256 would spill into green.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16 | 0xFF000000u;
}

// Rows fill the members by position, so a new member has to go at the end with a default value, as
// notes does, or all rows must change. A row that leaves notes out expects no note at all.
struct PtsCase {
    const char* name;
    std::string line;
    KvLineKind kind;
    // A short line keeps the coordinates it did have: "1 2" expects 1, 2 and 0. A refused line
    // expects three zeros even where its first fields are good, as in "1 2 3x".
    double x, y, z;
    float intensity;
    // The full packed value. A point without a usable colour and a blank line expect the opaque
    // default, while short and refused lines expect plain 0.
    uint32_t color;
    // Empty fields count too: a blank after the last number opens one more field, so "1 2 3 " has
    // four. Leading blanks add none, and a line of blanks only has 0.
    int fields;
    /// KvLineNote bits: what the line held that was not kept as written.
    uint8_t notes = 0;
};

TEST(KvPointLineParserTest, PtsLines) {
    const uint32_t def = kDefault | 0xFF000000u;
    // The columns are x, y, z, intensity, red, green, blue. Colour needs seven fields and comes
    // from the fifth to the seventh, not from the last three: "1 2 3 0.5 1 2 3 9 9" gives rgb(1,
    // 2, 3) and a note for the rest. With five or six fields the intensity is still read. The
    // value 1e39 fits a double but not a float, so it refuses the line as a coordinate, yet gives
    // infinity and a note as an intensity. Notes combine: 1000 is clamped to 255 and 0.5 rounded
    // to 1 in the same line.
    const PtsCase cases[] = {
        {"three fields", "1 2 3", KvLineKind::kPoint, 1, 2, 3, 0, def, 3},
        {"four fields: intensity", "1 2 3 0.25", KvLineKind::kPoint, 1, 2, 3, 0.25f, def, 4},
        {"six fields: too few for a colour", "1 2 3 4 5 6", KvLineKind::kPoint, 1, 2, 3, 4, def, 6,
         kFewColorFields},
        {"five fields: too few for a colour", "1 2 3 4 5", KvLineKind::kPoint, 1, 2, 3, 4, def, 5,
         kFewColorFields},
        {"seven fields: colour", "1 2 3 0.5 255 128 0", KvLineKind::kPoint, 1, 2, 3, 0.5f,
         rgb(255, 128, 0), 7},
        {"later fields are noted", "1 2 3 0.5 1 2 3 9 9", KvLineKind::kPoint, 1, 2, 3, 0.5f,
         rgb(1, 2, 3), 9, kExtraFields},
        {"decimal commas", "1,5 2,5 3,5", KvLineKind::kPoint, 1.5, 2.5, 3.5, 0, def, 3},
        {"runs of blanks are one separator", "1  2 \t 3", KvLineKind::kPoint, 1, 2, 3, 0, def, 3},
        {"leading blanks skipped", "   1 2 3", KvLineKind::kPoint, 1, 2, 3, 0, def, 3},
        {"tabs", "1\t2\t3\t7", KvLineKind::kPoint, 1, 2, 3, 7, def, 4},
        {"trailing blank: empty intensity", "1 2 3 ", KvLineKind::kPoint, 1, 2, 3, 0, def, 4},
        {"colours outside 0-255 are clamped", "0 0 0 0 300 -1 256", KvLineKind::kPoint, 0, 0, 0, 0,
         rgb(255, 0, 255), 7, kColorClamped},
        {"a colour over 255 of digits only is clamped", "0 0 0 0 300 2 3", KvLineKind::kPoint, 0, 0,
         0, 0, rgb(255, 2, 3), 7, kColorClamped},
        {"colours beyond a double are clamped", "0 0 0 0 99999999999999999999 1e999 -1e999",
         KvLineKind::kPoint, 0, 0, 0, 0, rgb(255, 255, 0), 7, kColorClamped},
        {"colours that are no whole numbers are rounded", "0 0 0 0 254.6 1e2 0.4",
         KvLineKind::kPoint, 0, 0, 0, 0, rgb(255, 100, 0), 7, kColorRounded},
        {"a colour that is no number gives the default colour", "0 0 0 0 nan 1 x",
         KvLineKind::kPoint, 0, 0, 0, 0, def, 7, kColorNotNumber},
        {"clamped and rounded at once", "0 0 0 0 1000 0.5 7", KvLineKind::kPoint, 0, 0, 0, 0,
         rgb(255, 1, 7), 7, kColorClamped | kColorRounded},
        {"intensity takes no comma: read up to it, noted", "0 0 0 0,5", KvLineKind::kPoint, 0, 0, 0,
         0, def, 4, kIntensityNotNumber},
        {"an intensity that is no number reads 0, noted", "1 2 3 abc", KvLineKind::kPoint, 1, 2, 3,
         0, def, 4, kIntensityNotNumber},
        {"an intensity beyond a float, noted", "1 2 3 1e39 1 2 3", KvLineKind::kPoint, 1, 2, 3,
         std::numeric_limits<float>::infinity(), rgb(1, 2, 3), 7, kIntensityNotNumber},
        {"plus sign and exponent", "+1e2 -2.5E-1 .5", KvLineKind::kPoint, 100, -0.25, 0.5, 0, def,
         3},
        {"a coordinate that is not a number refuses the line", "a 2 b", KvLineKind::kRefused, 0, 0,
         0, 0, 0, 3},
        {"characters after the number", "1 2 3x", KvLineKind::kRefused, 0, 0, 0, 0, 0, 3},
        {"beyond the float range", "1 2 1e39", KvLineKind::kRefused, 0, 0, 0, 0, 0, 3},
        {"not finite", "1 inf 3", KvLineKind::kRefused, 0, 0, 0, 0, 0, 3},
        {"beyond a double", "1 2 -1e999", KvLineKind::kRefused, 0, 0, 0, 0, 0, 3},
        {"blanks after the number", "1 2 3\t", KvLineKind::kPoint, 1, 2, 3, 0, def, 4},
        {"two fields", "1 2", KvLineKind::kShort, 1, 2, 0, 0, 0, 2},
        {"one field", "7", KvLineKind::kShort, 7, 0, 0, 0, 0, 1},
        {"only blanks is blank", " \t ", KvLineKind::kBlank, 0, 0, 0, 0, def, 0},
        {"empty is blank", "", KvLineKind::kBlank, 0, 0, 0, 0, def, 0},
    };
    for (const PtsCase& c : cases) {
        // Puts the row's name into each failure message. The checks below are EXPECTs, so one bad
        // row does not hide the results of the later ones.
        SCOPED_TRACE(c.name);
        const KvParsedLine p = parse(KvPointLineRules::forPts(kDefault), c.line);
        EXPECT_EQ(p.kind, c.kind);
        // A reason for refusal must be present exactly when the kind is kRefused; short and blank
        // lines carry none.
        EXPECT_EQ(p.refusal != KvRefusal::kNone, c.kind == KvLineKind::kRefused);
        EXPECT_EQ(p.fields, c.fields);
        // This comparison allows a few units in the last place. Bit-exact results are checked by
        // the tests with random input further down.
        EXPECT_DOUBLE_EQ(p.x, c.x);
        EXPECT_DOUBLE_EQ(p.y, c.y);
        EXPECT_DOUBLE_EQ(p.z, c.z);
        EXPECT_FLOAT_EQ(p.intensity, c.intensity);
        EXPECT_EQ(p.color, c.color);
        // Widened to int because uint8_t is a character type, which would be printed as a
        // character in a failure message.
        EXPECT_EQ(int(p.notes), int(c.notes));
    }
}

// Only a line holding one unsigned whole number is a count, and blanks around it do not matter. A
// number too large for 64 bits is still a count, held at UINT64_MAX instead of wrapping. For all
// other lines the count must stay 0.
TEST(KvPointLineParserTest, PtsCountLines) {
    struct Case {
        const char* name;
        const char* line;
        bool isCount;
        uint64_t count;
    } cases[] = {
        {"whole number", "1200", true, 1200},
        {"with blanks around", "  42  ", true, 42},
        {"decimal is not a count", "12.5", false, 0},
        {"negative is not a count", "-5", false, 0},
        {"huge saturates", "99999999999999999999999", true, UINT64_MAX},
        {"two numbers", "3 4", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvParsedLine p = parse(KvPointLineRules::forPts(0), c.line);
        EXPECT_EQ(p.isCount, c.isCount);
        EXPECT_EQ(p.count, c.count);
    }
}

struct XyzCase {
    const char* name;
    // An empty string does not mean "no separator": it makes any run of blanks and tabs one
    // separator. With u" " each single space separates, so "4  5 6" has an empty second field and
    // is refused.
    const char16_t* separator;
    // Column indexes count from 0. An empty xyz means the first three fields, an empty rgb the
    // last three. An rgb list of two entries is treated like an empty one.
    KvArray<int32_t> xyz, rgb;
    std::string line;
    KvLineKind kind;
    double x, y, z;
    uint32_t color;
    uint8_t notes = 0;
};

constexpr uint32_t kOpaqueDefault = kDefault | 0xFF000000u;

// Traced rows: "1,5,2,5,3,5" split at commas has six fields, so the point is 1, 5, 2 and the
// colour 5, 3, 5; with semicolons the same commas would be decimal ones. The rgb indexes {3, 5, 4}
// on "0 0 0 1 2 3 9" pick 1, 3 and 2. An index past the end of the line costs only that colour
// part, which becomes 0 with a note, but an xyz index past the end refuses the line. Negative
// indexes give kBadIndex. Fewer than three fields are refused here, where .pts lines are kShort.
const XyzCase kXyzCases[] = {
    {"comma", u",", {}, {}, "1,2,3", KvLineKind::kPoint, 1, 2, 3, kOpaqueDefault},
    {"semicolon with colour",
     u";",
     {},
     {},
     "1;2;3;10;20;30",
     KvLineKind::kPoint,
     1,
     2,
     3,
     rgb(10, 20, 30)},
    {"tab", u"\t", {}, {}, "1.5\t-2\t3e1", KvLineKind::kPoint, 1.5, -2, 30, kOpaqueDefault},
    {"space", u" ", {}, {}, "4 5 6", KvLineKind::kPoint, 4, 5, 6, kOpaqueDefault},
    {"single space keeps empty fields: an empty coordinate refuses the line",
     u" ",
     {},
     {},
     "4  5 6",
     KvLineKind::kRefused,
     0,
     0,
     0,
     0},
    {"words refuse the line", u" ", {}, {}, "abc def ghi", KvLineKind::kRefused, 0, 0, 0, 0},
    {"empty separator: runs of blanks and tabs",
     u"",
     {},
     {},
     " 4 \t 5  6 ",
     KvLineKind::kPoint,
     4,
     5,
     6,
     kOpaqueDefault},
    {"multi-character separator skipped whole",
     u", ",
     {},
     {},
     "1, 2, 3",
     KvLineKind::kPoint,
     1,
     2,
     3,
     kOpaqueDefault},
    {"blanks after a comma", u",", {}, {}, "1, 2, 3", KvLineKind::kPoint, 1, 2, 3, kOpaqueDefault},
    {"colour from the last three",
     u",",
     {},
     {},
     "1,5,2,5,3,5",
     KvLineKind::kPoint,
     1,
     5,
     2,
     rgb(5, 3, 5)},
    {"xyz indexes swap x and z",
     u" ",
     {2, 1, 0},
     {},
     "1 2 3",
     KvLineKind::kPoint,
     3,
     2,
     1,
     kOpaqueDefault},
    {"rgb indexes",
     u" ",
     {},
     {3, 5, 4},
     "0 0 0 1 2 3 9",
     KvLineKind::kPoint,
     0,
     0,
     0,
     rgb(1, 3, 2)},
    {"rgb index beyond the line is 0",
     u" ",
     {},
     {3, 4, 9},
     "0 0 0 1 2 3",
     KvLineKind::kPoint,
     0,
     0,
     0,
     rgb(1, 2, 0),
     kColorColumnBeyond},
    {"rgb indexes on a line too short for a colour",
     u" ",
     {},
     {3, 4, 5},
     "1 2 3 4",
     KvLineKind::kPoint,
     1,
     2,
     3,
     kOpaqueDefault,
     kFewColorFields},
    {"four fields: too few for a colour",
     u",",
     {},
     {},
     "1,2,3,4",
     KvLineKind::kPoint,
     1,
     2,
     3,
     kOpaqueDefault,
     kFewColorFields},
    {"runs of blanks: four fields",
     u"",
     {},
     {},
     "1 2 3 4",
     KvLineKind::kPoint,
     1,
     2,
     3,
     kOpaqueDefault,
     kFewColorFields},
    {"seven fields: the one between coordinates and colour is noted",
     u" ",
     {},
     {},
     "1 2 3 9 10 20 30",
     KvLineKind::kPoint,
     1,
     2,
     3,
     rgb(10, 20, 30),
     kExtraFields},
    {"chosen columns leave the others unnoted",
     u" ",
     {0, 1, 2},
     {},
     "1 2 3 9 10 20 30",
     KvLineKind::kPoint,
     1,
     2,
     3,
     rgb(10, 20, 30)},
    {"colours clamped",
     u",",
     {},
     {},
     "1,2,3,256,-5,7",
     KvLineKind::kPoint,
     1,
     2,
     3,
     rgb(255, 0, 7),
     kColorClamped},
    {"runs of blanks: a colour over 255",
     u"",
     {},
     {},
     "1 2 3 300 0 0",
     KvLineKind::kPoint,
     1,
     2,
     3,
     rgb(255, 0, 0),
     kColorClamped},
    {"text as a colour gives the default colour",
     u" ",
     {},
     {},
     "1 2 3 red 0 0",
     KvLineKind::kPoint,
     1,
     2,
     3,
     kOpaqueDefault,
     kColorNotNumber},
    {"two rgb indexes use the last three",
     u" ",
     {},
     {0, 1},
     "0 0 0 7 8 9",
     KvLineKind::kPoint,
     0,
     0,
     0,
     rgb(7, 8, 9)},
    {"xyz index beyond the line refuses it",
     u" ",
     {0, 1, 7},
     {},
     "1 2 3 4",
     KvLineKind::kRefused,
     0,
     0,
     0,
     0},
    {"negative xyz index", u" ", {0, -1, 2}, {}, "1 2 3", KvLineKind::kBadIndex, 0, 0, 0, 0},
    {"negative rgb index", u" ", {}, {0, -1, 2}, "1 2 3 4 5 6", KvLineKind::kBadIndex, 0, 0, 0, 0},
    {"fewer than three fields", u",", {}, {}, "1,2", KvLineKind::kRefused, 0, 0, 0, 0},
    {"decimal commas with semicolons",
     u";",
     {},
     {},
     "1,5;2,5;3,5",
     KvLineKind::kPoint,
     1.5,
     2.5,
     3.5,
     kOpaqueDefault},
    {"empty line", u",", {}, {}, "", KvLineKind::kBlank, 0, 0, 0, kOpaqueDefault},
};

TEST(KvPointLineParserTest, XyzLines) {
    for (const XyzCase& c : kXyzCases) {
        SCOPED_TRACE(c.name);
        const KvParsedLine p =
            parse(KvPointLineRules::forXyz(c.separator, c.xyz, c.rgb, kDefault), c.line);
        EXPECT_EQ(p.kind, c.kind);
        // kBadIndex lies in the column choice and not in the line's text, so those rows must come
        // back without a refusal reason.
        EXPECT_EQ(p.refusal != KvRefusal::kNone, c.kind == KvLineKind::kRefused);
        EXPECT_DOUBLE_EQ(p.x, c.x);
        EXPECT_DOUBLE_EQ(p.y, c.y);
        EXPECT_DOUBLE_EQ(p.z, c.z);
        EXPECT_EQ(p.color, c.color);
        EXPECT_EQ(int(p.notes), int(c.notes));
    }
}

TEST(KvPointLineParserTest, FieldConversions) {
    KvPointLineParser parser(KvPointLineRules::forPts(0));
    // Returns -1 when the field is refused, so -1 cannot serve as an expected value in the checks
    // that use it.
    auto coord = [&](const char* s) {
        double v = -1.0;
        return parser.coordinate(s, s + std::strlen(s), v) == KvRefusal::kNone ? v : -1.0;
    };
    // A coordinate takes a comma as its decimal point. An intensity does not: "0,5" in the table
    // below stops at the comma and reads 0.
    EXPECT_DOUBLE_EQ(coord("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(coord("\t 2"), 2.0);
    EXPECT_DOUBLE_EQ(coord("1e-999"), 0.0); // too small for a double reads 0
    // Intensities: the number the field begins with (0 when none), noted unless the field is
    // that number alone.
    const float inf = std::numeric_limits<float>::infinity();
    // The two overflows differ: 1e39 is a valid double that turns into infinity as a float, while
    // 1e999 is no double at all and reads 0. Both are noted. Too small a number also reads 0 but
    // gets no note, and neither does an empty field.
    const struct {
        const char* name;
        const char* text;
        float value;
        uint8_t notes;
    } intensities[] = {
        {"a decimal", "0.25", 0.25f, 0},
        {"white space around", " \t7 ", 7.0f, 0},
        {"an exponent", "1e2", 100.0f, 0},
        {"a plus sign", "+2", 2.0f, 0},
        {"too small for a float reads 0", "1e-60", 0.0f, 0},
        {"empty: nothing to keep", "", 0.0f, 0},
        {"letters", "x", 0.0f, kIntensityNotNumber},
        {"a number then letters", " 0.5x", 0.5f, kIntensityNotNumber},
        {"a decimal comma", "0,5", 0.0f, kIntensityNotNumber},
        {"a sign alone", "-", 0.0f, kIntensityNotNumber},
        {"beyond a float", "1e39", inf, kIntensityNotNumber},
        {"beyond a double", "1e999", 0.0f, kIntensityNotNumber},
        {"infinity", "-inf", -inf, kIntensityNotNumber},
    };
    for (const auto& c : intensities) {
        SCOPED_TRACE(c.name);
        // Starts at 0 for each row, so a bit left by the previous row cannot reach the check.
        uint8_t notes = 0;
        EXPECT_FLOAT_EQ(KvPointLineParser::intensity(c.text, c.text + std::strlen(c.text), notes),
                        c.value);
        EXPECT_EQ(int(notes), int(c.notes));
    }
    {
        uint8_t notes = 0;
        EXPECT_TRUE(std::isnan(KvPointLineParser::intensity("nan", "nan" + 3, notes)));
        EXPECT_EQ(int(notes), int(kIntensityNotNumber));
    }
    // Colour values: kept when whole numbers in 0-255, otherwise clamped, rounded or (no
    // number) 0, each with its note.
    const struct {
        const char* name;
        const char* text;
        // The range is tested before rounding: 255.9 is above 255 and counts as clamped, not
        // rounded. Minus zero and 1e-999 are whole numbers in range as far as the notes go. Unlike
        // an intensity, a colour keeps nothing of a number with letters behind it, so "12abc"
        // gives 0 and not 12.
        uint32_t byte;
        uint8_t notes;
    } colors[] = {
        {"digits", "200", 200, 0},
        {"blanks around and leading zeros", " 007 ", 7, 0},
        {"a plus sign", "+7", 7, 0},
        {"an exponent that gives a whole number", "1e2", 100, 0},
        {"minus zero", "-0", 0, 0},
        {"300 is clamped", "300", 255, kColorClamped},
        {"256 is clamped", "256", 255, kColorClamped},
        {"-1 is clamped", "-1", 0, kColorClamped},
        {"1e3 is clamped", "1e3", 255, kColorClamped},
        {"255.9 is clamped", "255.9", 255, kColorClamped},
        {"twenty digits are clamped", "99999999999999999999", 255, kColorClamped},
        {"beyond a double", "-1e999", 0, kColorClamped},
        {"a half is rounded up", "0.5", 1, kColorRounded},
        {"too small for a double is 0", "1e-999", 0, 0},
        {"digits then letters", "12abc", 0, kColorNotNumber},
        {"nan", "nan", 0, kColorNotNumber},
        {"inf", "inf", 0, kColorNotNumber},
        {"empty", "", 0, kColorNotNumber},
        {"a sign alone", "-", 0, kColorNotNumber},
    };
    for (const auto& c : colors) {
        SCOPED_TRACE(c.name);
        uint8_t notes = 0;
        // The 0 for a field that is no number holds for this function alone. When a whole line is
        // parsed, one such field replaces the entire colour with the default, as the rows with
        // "nan 1 x" and "red 0 0" expect.
        EXPECT_EQ(KvPointLineParser::colorByte(c.text, c.text + std::strlen(c.text), notes),
                  c.byte);
        EXPECT_EQ(int(notes), int(c.notes));
    }
}

TEST(KvPointLineParserTest, DecimalsReadAsFromCharsReadsThem) {
    // Coordinates and intensities of every length of digits, around the limits of the exact
    // short way (19 digits, 2^53, 22 decimals) and beyond them, with signs, leading zeros,
    // commas and what may follow: each must be the double (or float) from_chars makes.
    KvPointLineParser parser(KvPointLineRules::forPts(0));
    // The fixed seed gives the same strings on every run, so a failure can be repeated.
    std::mt19937_64 rng(5);
    // The draws below use % 10 for this array and % 8 for the next one; these numbers must change
    // along with the arrays.
    const char* tails[] = {"", " ", "\t", "x", "e3", "E-2", ".", ",", ".5", " 1"};
    const char* heads[] = {"", "-", "+", "+-", " ", "0", "00", "-0"};
    for (int i = 0; i < 200000; ++i) {
        std::string s = heads[rng() % 8];
        // Gives 0 to 20 digits before the point and -2 to 23 after it, which passes both the
        // 19-digit and the 22-decimal limit. A negative count means no point at all, and 0 means a
        // point with nothing behind it.
        const int whole = int(rng() % 21), decimals = int(rng() % 26) - 2;
        for (int k = 0; k < whole; ++k)
            s += char('0' + rng() % 10);
        if (decimals >= 0) {
            s += rng() % 4 ? '.' : ',';
            for (int k = 0; k < decimals; ++k)
                s += char('0' + rng() % 10);
        }
        // Only every fifth string gets a tail, so most strings end in their digits and are
        // accepted, which is where the values get compared.
        if (i % 5 == 0)
            s += tails[rng() % 10];
        // Replaces the text after the random draws are done, so the strings that follow stay the
        // same. 2^53 + 1 lies halfway between two doubles and must become 9007199254740992; the
        // second string is nearest to that same double.
        if (i == 0)
            s = "9007199254740993"; // 2^53 + 1: rounds to even
        else if (i == 1)
            s = "9007199254740992.5";
        SCOPED_TRACE(s);

        // The reference: toDouble's rules spelt out over from_chars.
        std::string text = s;
        // All commas are changed, not just the first. "1,5," becomes "1.5.", where from_chars
        // stops at the second point and the leftover refuses the field.
        for (char& c : text)
            if (c == ',')
                c = '.';
        const char* p = text.c_str();
        const char* end = p + text.size();
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        // from_chars skips no white space and takes no plus sign, so both are removed by hand. A
        // minus may still follow: "+-5" reads as -5 for a coordinate.
        if (p < end && *p == '+')
            ++p;
        double want = 0.0;
        const auto r = std::from_chars(p, end, want);
        // A range error cannot occur here, since the strings hold too few digits and no exponents
        // beyond e3 and E-2. That matters because from_chars also fails on numbers too small for a
        // double, which the parser reads as 0; FieldConversions covers that rule.
        bool ok = r.ec == std::errc() && r.ptr != p;
        for (const char* q = r.ptr; ok && q < end; ++q)
            ok = *q == ' ' || *q == '\t';
        // A starting value that no code here reads unless the field was accepted; if the parser
        // accepted a field without storing a number, it would show up in the comparison.
        double got = -7.0;
        const KvRefusal why = parser.coordinate(s.data(), s.data() + s.size(), got);
        ASSERT_EQ(why == KvRefusal::kNone, ok);
        // Compares bits, not values, so a difference in the last place fails, and so does 0 in
        // place of -0, which == would let through.
        if (ok)
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " " << want;

        // Works on the string as drawn, commas included, because an intensity ends at a comma.
        // Skipping spaces alone is enough: a tab occurs only as a tail, so no digits ever follow
        // it.
        const char* ip = s.c_str();
        const char* iend = ip + s.size();
        while (ip < iend && *ip == ' ')
            ++ip;
        // Here a plus before a minus is left in place, so from_chars finds no number and "+-5"
        // reads 0. This differs from the coordinate rule above.
        if (ip < iend && *ip == '+' && ip + 1 < iend && ip[1] != '-')
            ++ip;
        double iv = 0.0;
        const auto ir = std::from_chars(ip, iend, iv);
        const float wantIntensity = ir.ec == std::errc() ? float(iv) : 0.0f;
        // Noted unless the field is white space alone or one finite number with blanks after it.
        bool wholeIntensity = ir.ec == std::errc() && std::isfinite(float(iv));
        for (const char* q = ir.ptr; wholeIntensity && q < iend; ++q)
            wholeIntensity = *q == ' ' || *q == '\t';
        uint8_t intensityNotes = 0;
        const float gotIntensity =
            KvPointLineParser::intensity(s.data(), s.data() + s.size(), intensityNotes);
        ASSERT_EQ(std::memcmp(&gotIntensity, &wantIntensity, sizeof gotIntensity), 0)
            << gotIntensity << " " << wantIntensity;
        // True for an empty string as well, so an empty field expects no note. The cast is needed
        // because isspace is undefined for negative char values.
        const bool blankOnly =
            std::all_of(s.begin(), s.end(), [](char c) { return std::isspace((unsigned char)c); });
        ASSERT_EQ(intensityNotes != 0, !blankOnly && !wholeIntensity) << s;
    }
}

// A line near the usual form: fields of every kind, in every count, with every separator.
std::string usualLikeLine(std::mt19937_64& rng) {
    // The odd fields include a sign alone, numbers beyond 2^53 and a vertical tab, which isspace
    // accepts but which is neither blank nor tab. The empty string puts two separators side by
    // side, or makes the whole line empty when it is the only field.
    const char* fields[] = {"1002.677533",
                            "-0.000774",
                            "0",
                            "-0",
                            "7",
                            "255",
                            "300",
                            "1,5",
                            "2.",
                            ".5",
                            "+3",
                            "-",
                            "1e3",
                            "12abc",
                            "9007199254740993",
                            "12345678901234567890",
                            "0.1234567890123456789012",
                            "4294967296",
                            "-5",
                            "3\v",
                            "",
                            "x"};
    // A single space is listed three times to make it the most frequent. Where lines are split at
    // blanks, a comma or semicolon joins its neighbours into one field.
    const char* separators[] = {" ", " ", " ", "  ", "\t", " \t", ",", ";"};
    std::string line;
    const int n = 1 + int(rng() % 9);
    for (int k = 0; k < n; ++k) {
        if (k > 0)
            line += separators[rng() % 8];
        // Mostly plain numbers (whole ones for colours, mostly within 0-255), so that many
        // lines are of the usual form.
        if (k >= 3 && rng() % 2)
            line += std::to_string(rng() % 4 ? rng() % 256 : rng() % 1000);
        else if (rng() % 4)
            line +=
                std::to_string(int(rng() % 2000) - 1000) + "." + std::to_string(rng() % 1000000);
        else
            line += fields[rng() % (sizeof fields / sizeof *fields)];
    }
    if (rng() % 16 == 0)
        line += rng() % 2 ? " " : "\t";
    return line;
}

// Coordinates and intensity are compared as bits, so 0 and -0 count as different. A failed ASSERT
// leaves only this function, so callers must check HasFatalFailure themselves to stop.
void expectSameRecord(const KvParsedLine& a, const KvParsedLine& b) {
    ASSERT_EQ(int(a.kind), int(b.kind));
    ASSERT_EQ(int(a.refusal), int(b.refusal));
    ASSERT_EQ(a.fields, b.fields);
    ASSERT_EQ(a.isCount, b.isCount);
    ASSERT_EQ(a.count, b.count);
    ASSERT_EQ(a.atEnd, b.atEnd);
    ASSERT_EQ(a.color, b.color);
    ASSERT_EQ(int(a.notes), int(b.notes));
    ASSERT_EQ(std::memcmp(&a.x, &b.x, sizeof a.x), 0) << a.x << " " << b.x;
    ASSERT_EQ(std::memcmp(&a.y, &b.y, sizeof a.y), 0) << a.y << " " << b.y;
    ASSERT_EQ(std::memcmp(&a.z, &b.z, sizeof a.z), 0) << a.z << " " << b.z;
    ASSERT_EQ(std::memcmp(&a.intensity, &b.intensity, sizeof a.intensity), 0);
}

TEST(KvPointLineParserTest, UsualLinesReadAsTheGeneralRulesReadThem) {
    // The usual lines take a one-pass path; a leading blank changes nothing a line says but
    // sends it down the general path, so every line must read alike with and without one.
    // Fields of every kind near the usual form, in every count, with every separator.
    const KvPointLineRules rules[] = {
        KvPointLineRules::forPts(kDefault),
        KvPointLineRules::forXyz(KvString(), KvArray<int32_t>(), KvArray<int32_t>(), kDefault)};
    std::mt19937_64 rng(36);
    for (const KvPointLineRules& r : rules) {
        KvPointLineParser plain(r), general(r);
        size_t plainPoints = 0;
        for (int i = 0; i < 100000; ++i) {
            const std::string line = usualLikeLine(rng);
            SCOPED_TRACE(line);
            KvParsedLine a, b;
            // Set before parsing and alike in both records, so that the two calls start from the
            // same state; it alternates so that both values are tried.
            a.atEnd = b.atEnd = i % 2 == 0;
            const std::string padded = " " + line;
            plain.parse(line.data(), line.data() + line.size(), a);
            general.parse(padded.data(), padded.data() + padded.size(), b);
            expectSameRecord(a, b);
            if (HasFatalFailure())
                return;
            // Counts points to show that the comparison did not run on blank or refused lines
            // alone.
            plainPoints += a.kind == KvLineKind::kPoint;
        }
        // Both paths were taken many times.
        EXPECT_GT(plainPoints, 10000u);
    }
}

TEST(KvPointLineParserTest, LinesReadToTheirLfAsTheyReadAlone) {
    // A line read up to its LF, with the next line's bytes behind it, gives the record of the
    // line alone and ends at the LF; it is refused, with the record untouched, or read whole.
    const KvPointLineRules rules[] = {
        KvPointLineRules::forPts(kDefault),
        KvPointLineRules::forXyz(KvString(), KvArray<int32_t>(), KvArray<int32_t>(), kDefault),
        KvPointLineRules::forXyz(u",", KvArray<int32_t>(), KvArray<int32_t>(), kDefault)};
    // What may follow a line: a line with digits (a reader that runs past the LF takes them as
    // more fields or digits), a blank one, nothing (the last line without a line end).
    const char* tails[] = {"\n7 8 9 1 2 3 4", "\n12345678", "\n\n", "\n", ""};
    std::mt19937_64 rng(37);
    for (size_t r = 0; r < 3; ++r) {
        // One parser reads with the following bytes in reach, the other gets the line cut off
        // exactly and supplies the expected record.
        KvPointLineParser toLf(rules[r]), alone(rules[r]);
        size_t read = 0;
        for (int i = 0; i < 50000; ++i) {
            // The first eight lines are fixed, three and seven plain numbers in turn, so these two
            // forms are present whatever the random lines hold.
            const std::string line =
                i < 8 ? std::string(i % 2 ? "1 2 3" : "1 2 3 4 5 6 7") : usualLikeLine(rng);
            const std::string bytes = line + tails[rng() % 5];
            SCOPED_TRACE(bytes);
            KvParsedLine a, b;
            a.atEnd = b.atEnd = i % 2 == 0;
            alone.parse(line.data(), line.data() + line.size(), b);
            // A marker that works both ways: after a null return it must still be there, and after
            // a line that was read it must be overwritten, since x is then compared bit for bit
            // with the other record.
            a.x = -1.0;
            const char* end = toLf.parseToLf(bytes.data(), bytes.data() + bytes.size(), a);
            // Null means the line was not taken, which is a valid answer for any line, so the loop
            // goes on without comparing records.
            if (!end) {
                ASSERT_EQ(a.x, -1.0); // untouched
                ASSERT_EQ(int(a.kind), int(KvLineKind::kBlank));
                continue;
            }
            // The returned pointer is at the LF itself, not behind it. With the empty tail there
            // is no LF, and it must equal the end of the bytes.
            ASSERT_EQ(end, bytes.data() + line.size());
            expectSameRecord(a, b);
            if (HasFatalFailure())
                return;
            // Without this count the test would also pass if parseToLf turned down every line.
            ++read;
        }
        // Lines of the usual form are read in one pass (the rules with a separator never are;
        // a line with part of a colour or a value over 255 is not of the usual form).
        if (r < 2)
            EXPECT_GT(read, 1000u);
        else
            EXPECT_EQ(read, 0u);
    }
}

} // namespace
