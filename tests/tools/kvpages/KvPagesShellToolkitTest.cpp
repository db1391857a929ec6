// kvpages' kind "shelltoolkit" over an OBJ cube with its top face flipped: the dialog's rows in
// both forms, a repair accepted and saved, the dump's parts, and bad options.
#include "../../viewer/support/ViewerTestApp.h"

#include "KvPagesRun.h"
#include "LmToolCommands.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

bool hasLine(const std::string& text, const std::string& line) {
    // The newline put in front lets the first line match as well. Only whole lines match: a button
    // row ending in "-" is not found where the output continues with "\\tdisabled", and the checks
    // for enabled buttons rely on that.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The cube with its top face flipped.
constexpr CubeObj kFlippedCube{
    "cube.obj", "g Cube\nf 1 4 3 2\nf 1 2 6 5\nf 3 4 8 7\nf 1 5 8 4\nf 2 3 7 6\nf 5 8 7 6\n"};
using KvPagesShellToolkitTest = KvPagesWithFile<kFlippedCube>;

TEST_F(KvPagesShellToolkitTest, RowsOfBothFormsAndARepairSaved) {
    const PagesRun entity =
        kvpagesPage({m_file, "shelltoolkit", "--entity", "Cube"}, "shelltoolkit\tCube");
    // Without --geometry the dialog covers the whole entity: it reports the wrong orientation, but
    // its repair and triangulate buttons are disabled. The 6 on the button equals the cube's six
    // quads.
    for (const char* line : {"Sharp edges: 0\tnone\t\tro\t-", "Singular edges: 0\tnone\t\tro\t-",
                             "Faces orientation:\tedit\tIncorrect\tro\t-",
                             "Fix faces orientation:\tbutton\tRepair\trw\t-\tdisabled",
                             "Triangulate faces:\tbutton\tTriangulate( 6 )\trw\t-\tdisabled",
                             "Crease angle:\tedit\t89\trw\t-", "Dump\tbutton\tDump\trw\t-"})
        EXPECT_TRUE(hasLine(entity.out, line)) << line << "\n" << entity.out;

    const std::string saved = path("repaired.lsf");
    const PagesRun repair = kvpages({m_file, "shelltoolkit", "--entity", "Cube", "--geometry", "1",
                                     "--repair", "--accept", "--save", saved});
    ASSERT_EQ(repair.rc, 0) << repair.err;
    // With one shell selected the same button is enabled; this row belongs to the dialog before
    // the press.
    EXPECT_TRUE(hasLine(repair.out, "Fix faces orientation:\tbutton\tRepair\trw\t-")) << repair.out;
    EXPECT_TRUE(hasLine(repair.out, "press\tFix faces orientation:")) << repair.out;
    // After the repair the open dialog shows "Unknown" and offers no second repair. The result is
    // therefore confirmed by opening the saved file in a new run.
    EXPECT_TRUE(hasLine(repair.out, "Faces orientation:\tedit\tUnknown\tro\t-")) << repair.out;
    EXPECT_TRUE(hasLine(repair.out, "Fix faces orientation:\tbutton\tUnavailable\trw\t-\tdisabled"))
        << repair.out;
    EXPECT_TRUE(hasLine(repair.out, "saved\t" + saved)) << repair.out;
    const PagesRun again = kvpages({saved, "shelltoolkit", "--entity", "Cube", "--geometry", "1"});
    ASSERT_EQ(again.rc, 0) << again.err;
    EXPECT_TRUE(hasLine(again.out, "Faces orientation:\tedit\tCorrect\tro\t-")) << again.out;

    // Without --accept the repair is cancelled: the saved scene keeps the flipped face.
    const std::string cancelled = path("cancelled.lsf");
    // A cancelled repair is no failure: the run returns 0 and the scene is still saved, which the
    // next check needs.
    ASSERT_EQ(kvpages({m_file, "shelltoolkit", "--entity", "Cube", "--geometry", "1", "--repair",
                       "--save", cancelled})
                  .rc,
              0);
    EXPECT_TRUE(hasLine(kvpages({cancelled, "shelltoolkit", "--entity", "Cube"}).out,
                        "Faces orientation:\tedit\tIncorrect\tro\t-"));
}

TEST_F(KvPagesShellToolkitTest, DumpPartsPerOptions) {
    // `options` are added to a common dump command; `lines` is the complete dump expected, in
    // order.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> lines;
    };
    // Face lines carry their count in the second number: 1 + 5 for the six quads, 2 + 10 once each
    // quad is split in two. The crease lines appear only with --crease, and --bad-only leaves out
    // the correct faces. Both crease runs list 12 edges, the cube's own; the diagonals from
    // triangulating lie in flat faces and add none.
    const Case cases[] = {
        {"defaults",
         {},
         {"dump\tSharpEdges\t0\t0", "dump\tGrayEdges\t0\t0", "dump\tSharpFaces\t0\t0",
          "dump\tIncorrectOrientedFaces\t0\t1", "dump\tCorrectOrientedFaces\t0\t5"}},
        {"bad only with creases",
         {"--bad-only", "--crease", "45.5"},
         {"dump\tSharpEdges\t0\t0", "dump\tGrayEdges\t0\t0", "dump\tSharpFaces\t0\t0",
          "dump\tIncorrectOrientedFaces\t0\t1", "dump\tCreaseEdges\t12\t0",
          "dump\tGrayCreaseEdges\t0\t0"}},
        {"triangulated first",
         {"--triangulate", "--crease", "89"},
         {"dump\tSharpEdges\t0\t0", "dump\tGrayEdges\t0\t0", "dump\tSharpFaces\t0\t0",
          "dump\tIncorrectOrientedFaces\t0\t2", "dump\tCorrectOrientedFaces\t0\t10",
          "dump\tCreaseEdges\t12\t0", "dump\tGrayCreaseEdges\t48\t0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {m_file, "shelltoolkit", "--entity", "Cube", "--geometry",
                                         "1",    "--dump"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const PagesRun r = kvpages(args);
        ASSERT_EQ(r.rc, 0) << r.err;
        std::string dump;
        for (const std::string& line : c.lines)
            dump += line + "\n";
        const size_t at = r.out.find("press\tDump\n");
        ASSERT_NE(at, std::string::npos) << r.out;
        // 11 is the length of "press\\tDump\\n". Everything after it is compared, so an extra line
        // in the dump fails as much as a missing one.
        EXPECT_EQ(r.out.substr(at + 11), dump);
    }
    // A crease angle that is no number: said, and nothing dumped.
    const PagesRun bad =
        kvpages({m_file, "shelltoolkit", "--entity", "Cube", "--dump", "--crease", "steep"});
    // Unreadable crease text is answered with a message in the output and exit code 0, whereas
    // --crease with no text at all is a usage error, tested below.
    ASSERT_EQ(bad.rc, 0) << bad.err;
    EXPECT_NE(bad.out.find("message\tThe crease angle \"steep\" is not a number of degrees"),
              std::string::npos)
        << bad.out;
    EXPECT_EQ(bad.out.find("dump\t"), std::string::npos) << bad.out;
}

TEST_F(KvPagesShellToolkitTest, BadSelectionsAndOptions) {
    // `args` leaves out the file, which the loop puts in front; `err` is a part of the expected
    // error text.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int rc;
        const char* err;
    };
    // lmtool's demonstration scene: boxes, a sphere, a polyline, a text, no shell.
    const std::string demo = path("demo.lsf");
    ASSERT_EQ(LmTool::run({"demo", demo}, stdout, stderr), 0);
    const Case cases[] = {
        {"no such entity", {"shelltoolkit", "--entity", "Roof"}, 1, "no entity Roof"},
        {"geometry past the last",
         {"shelltoolkit", "--entity", "Cube", "--geometry", "3"},
         1,
         "no shell as geometry item 3"},
        {"crease without its text", {"shelltoolkit", "--crease"}, 2, "--crease needs a value"},
        {"save without its file", {"shelltoolkit", "--save"}, 2, "--save needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {m_file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const PagesRun r = kvpages(args);
        EXPECT_EQ(r.rc, c.rc) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // The entity exists here, but its first geometry item is not a shell. This gives the same
    // error as an item number past the last.
    const PagesRun polyline =
        kvpages({demo, "shelltoolkit", "--entity", "Polyline", "--geometry", "1"});
    EXPECT_EQ(polyline.rc, 1);
    EXPECT_NE(polyline.err.find("no shell as geometry item 1"), std::string::npos) << polyline.err;
    // An entity without shells: a dialog over no data, its dump empty.
    const PagesRun wire = kvpages({demo, "shelltoolkit", "--entity", "Polyline", "--dump"});
    ASSERT_EQ(wire.rc, 0) << wire.err;
    EXPECT_TRUE(hasLine(wire.out, "Sharp edges: 0\tnone\t\tro\t-")) << wire.out;
    // Without --geometry the polyline is accepted, and the dump still prints its lines, with zero
    // counts.
    EXPECT_TRUE(hasLine(wire.out, "dump\tCorrectOrientedFaces\t0\t0")) << wire.out;
}

} // namespace
