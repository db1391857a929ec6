// lmtool's commands: info and convert agree, the demonstration scene renders and exports, bad
// command lines answer 2 with the usage, failures answer 1 naming the file.
#include "../../support/CapturedStream.h"
#include "LmTestUtil.h"

#include "LmToolCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace LmTest;

// An empty part is found in every text, so a table row with "" as its expected piece asks nothing
// of that output.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Any non-zero result becomes the word "failed", which no expected piece in the tables matches, so
// a failure shows up as a text difference.
std::string infoText(const std::string& path) {
    CapturedStream out;
    const int rc = LmTool::info(path, out.file());
    return rc == 0 ? out.text() : std::string("failed");
}

// info and convert are called directly here, not through run, so the test itself keeps the toolkit
// initialized around all the calls.
TEST(LmToolTest, InfoOfAFileAndOfItsConversionAgree) {
    kvLmInitialize();
    const std::string stl = tempPath("cube.stl");
    // A unit cube has 6 faces of 2 triangles each, which gives the 12 and the extents from 0 to 1
    // expected below.
    writeFile(stl, binaryStl(cubeTriangles(), 12));
    struct Case {
        const char* name;
        std::string path;
        const char* expect;
    };
    const Case cases[] = {{"cube stl", stl, "triangles: 12\nextents: (0, 0, 0) - (1, 1, 1)\n"},
                          {"multi-group obj", dataPath("pass-groups.obj"), "entities: 3\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lsf = tempPath("converted.lsf");
        ASSERT_EQ(LmTool::convert(c.path, lsf, stderr), 0);
        // The expected piece is checked first because two failed calls would both say "failed" and
        // agree. After that the two listings must match in full, not just in the piece.
        const std::string original = infoText(c.path);
        EXPECT_NE(original.find(c.expect), std::string::npos) << original;
        EXPECT_EQ(infoText(lsf), original);
        std::remove(lsf.c_str());
    }
    EXPECT_EQ(LmTool::convert(dataPath("fail-nan.obj"), tempPath("x.lsf"), stderr), 1);
    std::remove(stl.c_str());
    kvLmUninitialize();
}

TEST(LmToolTest, TheDemonstrationSceneRendersToPngAndExportsToPdf) {
    const std::string lsf = tempPath("demo.lsf"), png = tempPath("demo.png"),
                      pdf = tempPath("demo.pdf");
    // Both streams serve every run of this test. The info text therefore follows whatever demo
    // printed, and the check of err at the end covers all the steps at once.
    CapturedStream out, err;
    ASSERT_EQ(LmTool::run({"demo", lsf}, out.file(), err.file()), 0) << err.text();
    ASSERT_EQ(LmTool::run({"info", lsf}, out.file(), err.file()), 0) << err.text();
    const std::string info = out.text();
    for (const char* line : {"entities: 7\n", "  Box: 3\n", "points: 4000\n", "devices: 1\n",
                             "  view: View_1 (active), models: Model\n"})
        EXPECT_TRUE(contains(info, line)) << line << " in\n" << info;

    ASSERT_EQ(
        LmTool::run({"render", lsf, png, "--size", "64x48", "--mode", "2"}, out.file(), err.file()),
        0)
        << err.text();
    const std::vector<uint8_t> picture = readFile(png);
    // The size is read from bytes 16 to 23: 8 bytes of signature, 4 of chunk length and 4 of chunk
    // type come before the width and height. A shorter file must stop the test before those bytes
    // are indexed.
    ASSERT_GE(picture.size(), 24u);
    // Byte 0 of a PNG signature is not a letter; the name stands in bytes 1 to 3.
    EXPECT_EQ(std::string(picture.begin() + 1, picture.begin() + 4), "PNG");
    // PNG stores its numbers with the highest byte first: 00 00 00 40 at offset 16 reads as 64.
    // The casts keep the shifts in unsigned 32 bits, as a byte would otherwise be promoted to a
    // signed int.
    auto be32 = [&](size_t at) {
        return uint32_t(picture[at]) << 24 | uint32_t(picture[at + 1]) << 16 |
               uint32_t(picture[at + 2]) << 8 | picture[at + 3];
    };
    EXPECT_EQ(be32(16), 64u) << "width";
    EXPECT_EQ(be32(20), 48u) << "height";

    ASSERT_EQ(LmTool::run({"pdf", lsf, pdf, "--mode", "6"}, out.file(), err.file()), 0)
        << err.text();
    // Writes to the same path as the run before it, so the header check below looks at the picture
    // without a mode option.
    ASSERT_EQ(LmTool::run({"pdf", lsf, pdf}, out.file(), err.file()), 0) << err.text();
    const std::vector<uint8_t> document = readFile(pdf);
    ASSERT_GE(document.size(), 5u);
    EXPECT_EQ(std::string(document.begin(), document.begin() + 5), "%PDF-");
    // A run that succeeds but prints a warning fails here.
    EXPECT_TRUE(err.text().empty()) << err.text();
    for (const std::string& f : {lsf, png, pdf})
        std::remove(f.c_str());
}

TEST(LmToolTest, BadCommandLinesAnswer2AndSayWhy) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    // None of these files is created by the test. A missing file would answer 1, so the 2 shows
    // that the arguments are checked before any file is read. The size rows cover a zero side,
    // characters after the height and a side that is too large; --size is an option of render and
    // not of pdf.
    const Case cases[] = {
        {"nothing", {}, "usage: lmtool info FILE"},
        {"unknown command", {"draw", "a.lsf"}, "usage:"},
        {"info without a file", {"info"}, "usage:"},
        {"convert with one file", {"convert", "a.stl"}, "usage:"},
        {"zero size", {"render", "a.lsf", "a.png", "--size", "0x10"}, "bad size 0x10"},
        {"size with a tail", {"render", "a.lsf", "a.png", "--size", "10x10px"}, "bad size"},
        {"size too large", {"render", "a.lsf", "a.png", "--size", "16385x10"}, "bad size"},
        {"mode out of range", {"render", "a.lsf", "a.png", "--mode", "7"}, "bad render mode 7"},
        {"mode not a number", {"render", "a.lsf", "a.png", "--mode", "x"}, "bad render mode"},
        {"unknown option", {"render", "a.lsf", "a.png", "--colour"}, "usage:"},
        {"pdf mode out of range", {"pdf", "a.lsf", "a.pdf", "--mode", "9"}, "bad render mode 9"},
        {"pdf option unknown", {"pdf", "a.lsf", "a.pdf", "--size", "10x10"}, "usage:"},
        {"a separator without its character", {"info", "a.xyz", "--separator"}, "--separator C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out, err;
        EXPECT_EQ(LmTool::run(c.args, out.file(), err.file()), 2);
        EXPECT_TRUE(contains(err.text(), c.says)) << err.text();
        // The usage and the reason belong on the error stream; standard output stays empty, so a
        // script reading it gets nothing to misread.
        EXPECT_TRUE(out.text().empty());
    }
}

TEST(LmToolTest, FailuresAnswer1NamingTheFile) {
    const std::string missing = tempPath("missing.stl");
    const std::string bad = dataPath("fail-nan.obj");
    const std::string outFile = tempPath("never.lsf");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string names;
    };
    // Here the command lines are well formed and the work fails, hence 1 instead of 2. Each
    // message must start with the path of the input at fault, not that of the output. The last row
    // also fixes the words after the path, since the format is what is refused there.
    const Case cases[] = {
        {"info of a missing file", {"info", missing}, missing},
        {"convert of a corrupt file", {"convert", bad, outFile}, bad},
        {"render of a missing file", {"render", missing, tempPath("never.png")}, missing},
        {"pdf of a missing file", {"pdf", missing, tempPath("never.pdf")}, missing},
        {"unknown format", {"info", tempPath("a.qqq")}, tempPath("a.qqq") + ": No import module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out, err;
        EXPECT_EQ(LmTool::run(c.args, out.file(), err.file()), 1);
        EXPECT_TRUE(contains(err.text(), "lmtool: " + c.names)) << err.text();
    }
    // Only the convert row is given outFile, so this looks at what that one failure left behind.
    EXPECT_TRUE(readFile(outFile).empty()) << "a failed conversion writes nothing";
}

TEST(LmToolTest, WarningsOfAnImportArePrintedAndAFileWithoutAPointFails) {
    std::vector<float> two = cubeTriangles();
    // A triangle takes 3 corners of 3 floats, so 18 floats are 2 triangles.
    two.resize(18);
    const std::string stl = tempPath("miscounted.stl"), xyz = tempPath("one-bad-line.xyz"),
                      empty = tempPath("no-point.xyz"), blank = tempPath("no-point.pts");
    // The count field says 7 while the data holds 2. In a binary STL that field follows the
    // 80-byte header, which is the "byte 80" of the warning; the 2 comes from the file's size.
    writeFile(stl, binaryStl(two, 7));
    // The last line has a coordinate that is not finite: it is dropped with a warning and the
    // other two points are kept.
    const std::string points = "1 2 3\n4 5 6\n7 8 nan\n";
    writeFile(xyz, std::vector<uint8_t>(points.begin(), points.end()));
    writeFile(empty, {});
    writeFile(blank, {'\n', ' ', '\n'});
    struct Case {
        const char* name;
        std::string path;
        int code;
        std::string err; // the whole of it
        const char* out;
    };
    // A repaired or shortened import still answers 0 and prints its listing after the warning; an
    // import without a point answers 1. The path appears twice in the point file messages, once
    // from the tool and once from the import's own text.
    const Case cases[] = {
        {"a binary STL that says 7 triangles and holds 2", stl, 0,
         "lmtool: " + stl +
             ": warning: STL: 7 triangles announced at byte 80, the file's size holds 2: 2 "
             "read\n",
         "triangles: 2\n"},
        {"a point file with one bad line", xyz, 0,
         "lmtool: " + xyz + ": warning: File \"" + xyz +
             "\": line 3 is not a point (a coordinate is not finite or lies outside the float "
             "range) and was left out.\n",
         "points: 2\n"},
        {"an empty point file", empty, 1,
         "lmtool: " + empty + ": File \"" + empty + "\" holds no point.\n", ""},
        {"a point file of blank lines", blank, 1,
         "lmtool: " + blank + ": File \"" + blank + "\" holds no point.\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out, err;
        EXPECT_EQ(LmTool::run({"info", c.path}, out.file(), err.file()), c.code);
        // Compared for equality, so a second warning or a missing line end fails too.
        EXPECT_EQ(err.text(), c.err);
        EXPECT_TRUE(contains(out.text(), c.out)) << out.text();
    }
    for (const std::string& path : {stl, xyz, empty, blank})
        std::remove(path.c_str());
}

} // namespace

namespace {

TEST(LmToolTest, AnXyzFileIsReadWithTheSeparatorTheImportFormPicksOrTheOneGiven) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        int code;
        const char* out; // a piece of the output
    };
    // Rows without options leave the separator to be found from the text. The "#" line must not
    // count as a point. The byte-order mark is a literal of its own because a hex escape takes in
    // every hex digit that follows: written together, the 1 would become part of the last escape.
    // The last row gives a separator the file lacks, and the run fails instead of falling back to
    // the right one.
    const Case cases[] = {
        {"blanks", "1 2 3\n4\t5  6\n", {}, 0, "    last: (4, 5, 6)"},
        {"commas", "1,2,3\n4,5,6\n", {}, 0, "    last: (4, 5, 6)"},
        {"commas and blanks", "1, 2, 3\n4, 5, 6\n", {}, 0, "    last: (4, 5, 6)"},
        {"semicolons with colours",
         "# x;y;z;r;g;b\n1;2;3;255;0;0\n4;5;6;0;0;255\n",
         {},
         0,
         "    first: (1, 2, 3) colour 255 0 0\n    last: (4, 5, 6) colour 0 0 255"},
        {"commas after a byte-order mark",
         "\xEF\xBB\xBF"
         "1,2,3\n4,5,6\n",
         {},
         0,
         "    first: (1, 2, 3)"},
        {"a separator given", "1;2;3\n4;5;6\n", {"--separator", ";"}, 0, "    last: (4, 5, 6)"},
        {"a separator given that the file does not use",
         "1;2;3\n4;5;6\n",
         {"--separator", ","},
         1,
         ""},
    };
    kvLmInitialize();
    const std::string path = tempPath("separated.xyz");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        // The options go after the path here; the run below the loop puts them before it.
        std::vector<std::string> args = {"info", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CapturedStream out, err;
        EXPECT_EQ(LmTool::run(args, out.file(), err.file()), c.code) << err.text();
        EXPECT_TRUE(contains(out.text(), c.out)) << out.text();
        // Two points in every row that succeeds: neither a heading line nor a byte-order mark adds
        // or costs one. The failing row has no count to check.
        if (c.code == 0)
            EXPECT_TRUE(contains(out.text(), "points: 2\n")) << out.text();
    }
    // The option may stand anywhere after the command.
    CapturedStream out, err;
    // The file still holds the text of the table's last row, "1;2;3" and "4;5;6", which is why ";"
    // fits. A new last row with another separator would break this run.
    EXPECT_EQ(LmTool::run({"info", "--separator", ";", path}, out.file(), err.file()), 0)
        << err.text();
    std::remove(path.c_str());
    kvLmUninitialize();
}

TEST(LmToolTest, TreePrintsTheImportTreeAndItsSceneStream) {
    kvLmInitialize();
    const std::vector<uint8_t> golden = readFile(dataPath("pass-groups.tree.txt"));
    const std::string expected(golden.begin(), golden.end());
    // Without this a golden file that is absent or empty would turn the comparisons below into a
    // check for empty output.
    ASSERT_FALSE(expected.empty());
    CapturedStream out;
    ASSERT_EQ(LmTool::tree(dataPath("pass-groups.obj"), out.file(), stderr), 0);
    EXPECT_EQ(out.text(), expected);

    // Without --tree a conversion holds none; a point-free scene stream says so.
    const std::string lsf = tempPath("no-tree.lsf");
    ASSERT_EQ(LmTool::convert(dataPath("pass-groups.obj"), lsf, stderr), 0);
    CapturedStream none;
    // A stream without a tree is a valid answer, not a failure, so the result is 0 and the text
    // says it.
    EXPECT_EQ(LmTool::tree(lsf, none.file(), stderr), 0);
    EXPECT_EQ(none.text(), "no tree\n");
    std::remove(lsf.c_str());

    // With --tree the scene stream keeps the tree: the same lines come back from it.
    const std::string withTree = tempPath("tree.lsf");
    // The last argument asks convert to keep the tree; the call above leaves it out.
    ASSERT_EQ(LmTool::convert(dataPath("pass-groups.obj"), withTree, stderr, true), 0);
    CapturedStream again;
    EXPECT_EQ(LmTool::tree(withTree, again.file(), stderr), 0);
    // Compared with the same golden text as the direct import, so the stream may neither lose nor
    // reorder a line of the tree.
    EXPECT_EQ(again.text(), expected);
    std::remove(withTree.c_str());

    CapturedStream err, nothing;
    // An import that fails must answer 1 and name the file, unlike the file without a tree above.
    EXPECT_EQ(LmTool::tree(dataPath("fail-nan.obj"), nothing.file(), err.file()), 1);
    EXPECT_TRUE(contains(err.text(), "fail-nan.obj")) << err.text();
    kvLmUninitialize();
}

} // namespace

namespace {

// A scene stream of a row of n unit boxes 0.9 apart (each overlaps the next), named Box0 ...,
// the last one unnamed, and a second model with two boxes 0.5 apart.
std::string boxRow(int n) {
    KvLmDatabaseId id = kvLmGetFactory().createDatabase();
    {
        // The inner block ends the life of the pointers opened for writing before the database is
        // saved and removed.
        KvLmDatabasePtr db = id.openObject(1);
        KvLmModelPtr m = db->createModel(u"Row").openObject(1);
        for (int i = 0; i < n; ++i) {
            // For n = 5 this names Box0 to Box3 and leaves the fifth box, at 3.6, with an empty
            // name.
            const KvString name =
                i + 1 < n ? KvString::fromUtf8("Box" + std::to_string(i)) : KvString();
            m->appendEntity(name).openObject(1)->appendBox(
                KvGePoint3d(0.9 * i, 0, 0), 1, 1, 1, KvGeVector3d(0, 0, 1), KvGeVector3d(1, 0, 0));
        }
        // These boxes start at 100, far from the row. With sides of 1 and a step of 1.5 the gap
        // between them is 0.5: they never touch, but a clearance search can find them.
        KvLmModelPtr apart = db->createModel(u"Apart").openObject(1);
        for (int i = 0; i < 2; ++i)
            apart->appendEntity(KvString::fromUtf8("Far" + std::to_string(i)))
                .openObject(1)
                ->appendBox(KvGePoint3d(100 + 1.5 * i, 0, 0), 1, 1, 1, KvGeVector3d(0, 0, 1),
                            KvGeVector3d(1, 0, 0));
    }
    const std::string path = tempPath("box-row.lsf");
    // A failed save is recorded but does not stop the helper, so the database is still removed.
    // The caller must delete the file at the returned path.
    EXPECT_EQ(id.openObject()->writeFile(KvString::fromUtf8(path)), 0);
    kvLmGetFactory().removeDatabase(id);
    return path;
}

// The pair lines of a run (the time line checked and left out).
std::string pairLines(const std::vector<std::string>& args, int* rc = nullptr) {
    CapturedStream out, err;
    const int r = LmTool::run(args, out.file(), err.file());
    if (rc)
        *rc = r;
    std::string text = out.text();
    // Searches from the end because the time line is the last one; its value differs from run to
    // run and can't be compared. Everything from "time" on is cut off, which leaves the pair lines
    // with their line ends.
    const size_t time = text.rfind("time\t");
    if (r == 0) {
        EXPECT_NE(time, std::string::npos);
        EXPECT_EQ(text.back(), '\n');
        text.erase(time);
    }
    return r == 0 ? text : "rc " + std::to_string(r) + ": " + err.text();
}

TEST(LmToolTest, CollidePrintsEveryPairOfEveryModel) {
    kvLmInitialize();
    const std::string file = boxRow(5);
    // The toolkit is shut down before the tool runs, so the tool can work only from the saved
    // file.
    kvLmUninitialize();
    // The last column is -1 when --distance is not given. The fourth pair, Box3 with the unnamed
    // box, is left out because its text holds a handle; for that reason only the start of the
    // output is compared.
    const std::string row = "pair\tBox0\tBox1\t-1\npair\tBox1\tBox2\t-1\npair\tBox2\tBox3\t-1\n";
    EXPECT_EQ(pairLines({"collide", file}).substr(0, row.size()), row);
    // The unnamed box is named by its handle; geometry level names the geometry's index.
    const std::string all = pairLines({"collide", file, "--level", "geometry", "--distance"});
    // Boxes 0.9 apart with sides of 1 overlap by 0.1, so their distance is 0. The "/0" is the
    // index of the one geometry in each entity.
    EXPECT_TRUE(contains(all, "pair\tBox0/0\tBox1/0\t0\n")) << all;
    EXPECT_TRUE(contains(all, "pair\tBox3/0\t#")) << all;
    // A gap of 0.5 is no collision, so the second model adds no pair here.
    EXPECT_FALSE(contains(all, "Far")) << all;
    // The tolerance of 0.6 lies between the two gaps in the file: Far0 and Far1 are 0.5 apart and
    // are reported, while Box0 and Box2 start 1.8 apart, leave 0.8 free and are not.
    const std::string clear =
        pairLines({"collide", file, "--type", "clearance", "--tolerance", "0.6", "--distance"});
    EXPECT_TRUE(contains(clear, "pair\tFar0\tFar1\t0.5\n")) << clear;
    EXPECT_FALSE(contains(clear, "pair\tBox0\tBox2\t")) << "0.8 apart: " << clear;

    // Bad options, and a file that cannot be read.
    int rc = 0;
    // Only the status matters for the two bad options: a tolerance that is no number and a level
    // that is not known both answer 2.
    pairLines({"collide", file, "--tolerance", "x"}, &rc);
    EXPECT_EQ(rc, 2);
    pairLines({"collide", file, "--level", "nested"}, &rc);
    EXPECT_EQ(rc, 2);
    // A good command line with an unreadable file answers 1, and the returned text then carries
    // the error message that is searched for the name.
    const std::string missing = pairLines({"collide", tempPath("missing.lsf")}, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(contains(missing, "missing.lsf")) << missing;
    std::remove(file.c_str());
}

} // namespace
