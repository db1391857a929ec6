// kvpages, kind "props": the demo object's rows as the native properties panel builds them,
// edits typed into rows with the accessor's calls, a row's dialog, and an instance of a physical
// file through the accessor over its runtime properties.
#include "../../viewer/support/ViewerTestApp.h"

#include "KvPagesRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A PagesRun with its output also split into lines, so that tests can compare whole rows and their
// order.
struct PropsRun {
    int rc = 0;
    std::string out, err;
    std::vector<std::string> lines;
};

PropsRun propsRun(const std::vector<std::string>& args) {
    const PagesRun run = kvpages(args);
    PropsRun r;
    r.rc = run.rc;
    r.out = run.out;
    r.err = run.err;
    size_t at = 0;
    // Lines are stored without their newline: "a\\nb\\n" gives "a" and "b". Text after the last
    // newline would be in `out` but not in `lines`.
    for (size_t nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
        r.lines.push_back(r.out.substr(at, nl - at));
    return r;
}

// Compares whole lines, so a row whose state or value differs in its last column does not match.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

/// The line of the row captioned `caption` (indentation ignored), empty when none.
std::string rowLine(const std::vector<std::string>& lines, const std::string& caption) {
    // The first matching row wins. When a run prints its rows again after an edit, this returns
    // the row as it stood before the edit.
    for (const std::string& l : lines) {
        if (l.rfind("row\t", 0) != 0)
            continue;
        // 4 is the length of "row\\t"; the spaces skipped after it are the row's nesting depth.
        size_t start = 4;
        while (start < l.size() && l[start] == ' ')
            ++start;
        // The tab is part of the comparison, so "Start" cannot match "Start X".
        if (l.compare(start, caption.size() + 1, caption + "\t") == 0)
            return l;
    }
    return std::string();
}

// Every prompt the tool does not answer itself is answered and recorded.
class KvPagesProps : public ::testing::Test {
protected:
    // As a fixture member it is in place before the test body starts and stays until the body has
    // ended.
    RecordingPrompts m_prompts;
};

TEST_F(KvPagesProps, TheDemoObjectsRowsAsTheNativePanelBuildsThem) {
    const PropsRun r = propsRun({"--demo", "props"});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The whole output is compared, order included. Nested rows are indented by two spaces a
    // level. Handle is 2^63 + 1 and Count 2^64 - 1, both too large for a signed 64-bit integer, so
    // a signed conversion on the way would show here.
    const std::vector<std::string> expected = {
        "object\tdemo",
        "row\tGeneral\t-\t\tread-only",
        "row\t  Color\tCmEntityColor\tRed\tread-only",
        "row\t  Transparency\tKvCmTransparency\tBy alpha 0.501961\tread-only",
        "row\t  Thickness\tLineEdit\t1.23457\tread-only",
        "row\t  Linetype scale\tLineEdit\t2\tread-only",
        "row\t  Handle\tLineEdit\t9223372036854775809\tread-only",
        "row\t  Count\tLineEdit\t18446744073709551615\tread-only",
        "row\t  Planar\tCheckBox\tchecked\tread-only",
        "row\t  Method\tEnum\tLine\tread-only",
        "row\tGeometry\t-\t\tread-only",
        "row\t  Start X\tLineEdit\t1\teditable",
        "row\t  Start Y\tLineEdit\t2\teditable",
        "row\t  Start Z\tLineEdit\t3\teditable",
        "row\t  End X\tLineEdit\t4\teditable",
        "row\t  End Y\tLineEdit\t5\teditable",
        "row\t  End Z\tLineEdit\t6\teditable",
        "row\t  Vertices\tCollectionProperty\t...\tread-only",
        "row\t  Transform\tGeMatrix3d\t...\tread-only",
        "row\t  Bounds\tGeExtents3d\t\tread-only",
        "row\t    Min point/X\tLineEdit\t0\tread-only",
        "row\t    Min point/Y\tLineEdit\t0\tread-only",
        "row\t    Min point/Z\tLineEdit\t0\tread-only",
        "row\t    Max point/X\tLineEdit\t10\tread-only",
        "row\t    Max point/Y\tLineEdit\t20\tread-only",
        "row\t    Max point/Z\tLineEdit\t30\tread-only",
    };
    EXPECT_EQ(r.lines, expected) << r.out;
    EXPECT_EQ(r.out.find("Secret"), std::string::npos) << "the two-quote category has no row";
}

TEST_F(KvPagesProps, EditableTopLevelRowsAndASetPrintTheCallsAndTheRefreshedRows) {
    // The three edits share one run and are applied in the order given; the checks below tell them
    // apart by the "set" line printed before each one's calls.
    const PropsRun r = propsRun({"--demo", "props", "--editable", "--set", "Start X=7", "--set",
                                 "Thickness=abc", "--set", "Handle=18446744073709551615"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(rowLine(r.lines, "Thickness"), "row\t  Thickness\tLineEdit\t1.23457\teditable");
    std::vector<std::string> afterX;
    // True only between the "set" line of Start X and the next "set" line, so the calls of the
    // other edits are not collected.
    bool in = false;
    for (const std::string& l : r.lines)
        if (l == "set\tStart X\t7")
            in = true;
        else if (l.rfind("set\t", 0) == 0)
            in = false;
        else if (in && l.rfind("call\t", 0) == 0)
            afterX.push_back(l);
    // The edit writes the single coordinate through its path and then reads the whole point back,
    // in that order.
    EXPECT_EQ(afterX, (std::vector<std::string>{"call\tsetValue\tStartPoint/X\t7",
                                                "call\tgetValue\tStartPoint"}));
    EXPECT_TRUE(has(r.lines, "row\t  Start X\tLineEdit\t7\teditable"));
    // Invalid text commits nothing: no call between the Thickness set and the next one.
    size_t at = 0;
    while (at < r.lines.size() && r.lines[at] != "set\tThickness\tabc")
        ++at;
    // Fails if the set line was not found, and keeps the index at + 1 below inside the vector.
    ASSERT_LT(at + 1, r.lines.size());
    EXPECT_EQ(r.lines[at + 1].rfind("call\t", 0), std::string::npos);
    // The largest unsigned 64-bit value has to reach the accessor and come back in the refreshed
    // row with every digit intact.
    EXPECT_TRUE(has(r.lines, "call\tsetValue\tHandle\t18446744073709551615"));
    EXPECT_TRUE(has(r.lines, "row\t  Handle\tLineEdit\t18446744073709551615\teditable"));
}

TEST_F(KvPagesProps, ReadOnlyRowsRefuseASet) {
    // The same row accepts input in the test above; without --editable it stays read-only, and the
    // edit ends the run with 1 and a message.
    const PropsRun r = propsRun({"--demo", "props", "--set", "Thickness=2"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    // A caption that matches no row gives the same exit code, so only the message tells the two
    // failures apart.
    const PropsRun none = propsRun({"--demo", "props", "--set", "Nothing=2"});
    EXPECT_EQ(none.rc, 1);
    EXPECT_NE(none.err.find("no row Nothing"), std::string::npos) << none.err;
}

TEST_F(KvPagesProps, OpenPrintsTheDialogOfTheRowsButton) {
    const PropsRun v = propsRun({"--demo", "props", "--open", "Vertices"});
    ASSERT_EQ(v.rc, 0) << v.err;
    EXPECT_TRUE(has(v.lines, "dialog\tVertices"));
    // Entries are numbered from zero, so #[0] and #[2] together show that the list has at least
    // three.
    EXPECT_TRUE(has(v.lines, "row\tValue #[0]\t-\t\tread-only"));
    EXPECT_TRUE(has(v.lines, "row\tValue #[2]\t-\t\tread-only"));
    EXPECT_TRUE(has(v.lines, "row\t  X: \tQLineEdit\t1\tread-only"));
    // The dialog has its own title, "Matrix", not the row's caption. Each "table" line is one
    // matrix row, with the translation in the last column: 10 in the first row.
    const PropsRun m = propsRun({"--demo", "props", "--open", "Transform"});
    ASSERT_EQ(m.rc, 0) << m.err;
    EXPECT_TRUE(has(m.lines, "dialog\tMatrix"));
    EXPECT_TRUE(has(m.lines, "table\t1\t0\t0\t10"));
    EXPECT_TRUE(has(m.lines, "table\t0\t0\t2\t0"));
}

TEST_F(KvPagesProps, UsageErrors) {
    EXPECT_EQ(propsRun({"--demo"}).rc, 2);
    EXPECT_EQ(propsRun({"--demo", "props", "--bogus"}).rc, 2);
    EXPECT_EQ(propsRun({"--ifc", "x.ifc", "props"}).rc, 2) << "an instance is needed";
}

TEST_F(KvPagesProps, AnInstanceOfAPhysicalFileThroughItsRuntimeProperties) {
    const std::string file = std::string(KESTREL_TEST_DATA_DIR) + "/ifc4x2/attributes.ifc";
    const PropsRun r = propsRun(
        {"--ifc", file, "props", "--instance", "#12", "--editable", "--set", "Radius=3.25"});
    ASSERT_EQ(r.rc, 0) << r.err;
    // Guards the uses of lines[0] and lines.back() below.
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0], "object\t#12 IfcCircle");
    EXPECT_TRUE(has(r.lines, "call\tsetValue\tRadius\t3.25")) << r.out;
    // rowLine returns the first Radius row, printed before the edit, so it still shows 2.5; the
    // new value is looked for in the last line.
    EXPECT_NE(rowLine(r.lines, "Radius").find("\t2.5\teditable"), std::string::npos) << r.out;
    // Cutting the line at the caption drops "row\\t" and the indentation, so the check does not
    // depend on how deep the row is nested.
    EXPECT_EQ(r.lines.back().substr(r.lines.back().find("Radius")),
              "Radius\tLineEdit\t3.25\teditable")
        << "the refreshed rows end with the written radius";
    const PropsRun missing = propsRun({"--ifc", file, "props", "--instance", "#999"});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_NE(missing.err.find("no instance #999"), std::string::npos) << missing.err;
}

} // namespace
