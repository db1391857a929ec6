// The columns of .xyz files as the import form previews them: the separator it picks for the
// command-line tools, the lines it passes over, the header and the roles.
#include "LmTestUtil.h"

#include <LM_Orrery/KvLmXyzColumns.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace LmTest;

// Every copy ends in a newline, the last one too, so a title or comment line can be put in front
// by plain concatenation; n of 0 gives an empty text.
std::string lines(const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += line + "\n";
    return out;
}

TEST(KvLmXyzColumnsTest, ThePickedSeparatorGivesThreeAssignedColumnsFirst) {
    struct Case {
        const char* name;
        std::string text;
        char separator;
    };
    // The blank is also the expected answer where there is nothing to judge by, as for "a b c" and
    // the empty file. In "1.5, 2.5, 3.5" a blank would give three fields as well, but two of them
    // would keep a comma at their end.
    const Case cases[] = {
        {"blanks", lines("1.5 2.5 3.5", 3), ' '},
        {"tabs and runs of blanks", lines("1.5\t 2.5  3.5", 3), ' '},
        {"commas", lines("1.5,2.5,3.5", 3), ','},
        {"commas and blanks", lines("1.5, 2.5, 3.5", 3), ','},
        {"semicolons with colours", lines("1;2;3;255;0;0", 3), ';'},
        {"a title line first", "x;y;z\n" + lines("1;2;3", 3), ';'},
        {"comment lines of # and //", "# x,y,z\n// made by hand\n" + lines("1,2,3", 3), ','},
        {"a byte-order mark", "\xEF\xBB\xBF" + lines("1,2,3", 3), ','},
        {"CR LF", "1,2,3\r\n4,5,6\r\n", ','},
        {"two numbers a separator: the first with the most", lines("1,2;3", 3), ','},
        {"no numbers", lines("a b c", 3), ' '},
        {"an empty file", "", ' '},
    };
    const std::string path = tempPath("columns.xyz");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        // A failed expectation does not leave the loop, so the remaining cases still run and the
        // file is removed after them.
        EXPECT_EQ(KvLmXyzColumns::detectSeparator(KvString::fromUtf8(path)), c.separator);
    }
    std::remove(path.c_str());
    // This path is not written here: a file that cannot be opened is expected to give the same
    // blank as an empty one.
    EXPECT_EQ(KvLmXyzColumns::detectSeparator(KvString::fromUtf8(tempPath("missing.xyz"))), ' ');
}

TEST(KvLmXyzColumnsTest, AScanShowsTheFieldsHeaderAndMarks) {
    const std::string text = "\xEF\xBB\xBF  // X Y Z R G B \n# note\n\n1 2 3 10 20 300\n"
                             "4 5.5 6 11 21 31\n";
    // The reader below captures this position by reference, so each call goes on where the last
    // one stopped and returns 0 once the text is used up.
    size_t at = 0;
    const KvLmXyzColumns::ReadBytes read = [&](char* buffer, int64_t n) {
        const size_t got = std::min(size_t(n), text.size() - at);
        std::memcpy(buffer, text.data() + at, got);
        at += got;
        return int64_t(got);
    };
    const KvLmXyzColumns::Scan s =
        KvLmXyzColumns::scan(read, int64_t(text.size()), ' ', '.', KvLmXyzColumns::plainNumber, 1);
    // The byte-order mark, the blanks before the slashes and the one at the line's end are gone,
    // and the later "# note" does not replace this header.
    EXPECT_EQ(s.header, " X Y Z R G B"); // (the blank after the slashes stays, as the form has it)
    // Of the five lines, the two comments and the empty one do not count.
    EXPECT_EQ(s.dataLines, 2);
    // This has to stop the test on failure, since the next line indexes the second row.
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[1], (std::vector<std::string>{"4", "5.5", "6", "11", "21", "31"}));
    using C = KvLmXyzColumns;
    const uint8_t all = C::kNumeric | C::kInteger | C::kByte;
    // A column keeps a mark only if both rows bear it: 5.5 leaves the second column just numeric,
    // and 300 costs the last one its byte mark although 31 would fit.
    EXPECT_EQ(s.marks,
              (std::vector<uint8_t>{all, C::kNumeric, all, all, all, C::kNumeric | C::kInteger}));
    // The header names the roles.
    std::vector<int32_t> states(6, C::kNumericColumn), roles(6, C::kNumber);
    std::string header = s.header;
    C::assignRoles(s.marks, s.width, ' ', header, states, roles);
    // The last column becomes blue by its name in the header, even without the byte mark.
    EXPECT_EQ(roles, (std::vector<int32_t>{C::kX, C::kY, C::kZ, C::kRed, C::kGreen, C::kBlue}));
    EXPECT_EQ(C::assignedColumns(s, ' '), 6);
}

} // namespace
