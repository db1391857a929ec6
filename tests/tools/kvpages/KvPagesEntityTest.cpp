// kvpages' entity and geometry kinds over a two-group OBJ: the entity page of a group, the shell
// page of its shell, a face, an edge and a vertex of it, rebuilds and bad selections.
#include "../../viewer/support/ViewerTestApp.h"

#include "KvPagesRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Two groups: Floor (two triangles), Roof (two triangles and a quad).
constexpr CubeObj kTwoGroups{"model.obj",
                             "g Floor\nf 1 2 3\nf 1 3 4\ng Roof\nf 5 6 7\nf 5 7 8\nf 4 3 7 8\n"};
using KvPagesEntityTest = KvPagesWithFile<kTwoGroups>;

TEST_F(KvPagesEntityTest, TheEntityPageOfAGroupAndTheShellPageOfItsShell) {
    const PagesRun entity = kvpagesPage({m_file, "entity", "--entity", "Roof"}, "entity\tRoof");
    // Naming a kind limits the output to one page, although the file has two groups.
    EXPECT_EQ(count(entity.out, "page\t"), 1);
    EXPECT_GT(count(entity.out, "\n"), 5) << entity.out;
    const PagesRun shell = kvpagesPage({m_file, "geometry", "--entity", "Roof", "--geometry", "1"},
                                       "geometry\tRoof:1");
    // Roof has two triangles and a quad, so 3 faces. They use vertices 5, 6, 7, 8, 4 and 3, so the
    // shell counts 6 vertices and not the 8 in the file.
    EXPECT_EQ(count(shell.out, "Number of faces:\tedit\t3\tro\t-\n"), 1) << shell.out;
    EXPECT_EQ(count(shell.out, "Number of vertices:\tedit\t6\tro\t-\n"), 1) << shell.out;
    // "@" selects by position, counting from one: Floor is the first group in the file.
    const PagesRun first = kvpagesPage({m_file, "entity", "--entity", "@1"}, "entity\tFloor");
}

TEST_F(KvPagesEntityTest, FacesEdgesAndVerticesAndRepeatedRebuilds) {
    // Face indices count from zero, so 2 is Roof's quad, which gives the 4 vertices checked below.
    // With no --geometry the page is headed with item 1, as in Roof:1:2.
    const PagesRun face =
        kvpages({m_file, "face", "--entity", "Roof", "--index", "2", "--repeat", "2"});
    ASSERT_EQ(face.rc, 0) << face.err;
    EXPECT_EQ(count(face.out, "page\tface\tRoof:1:2\n"), 2) << face.out;
    // Searching from 1 skips the header at position 0 and finds the second page. The two halves
    // must then be identical, so a rebuild may neither add nor lose a row.
    const size_t second = face.out.find("page\t", 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(face.out.substr(0, second), face.out.substr(second)) << face.out;
    EXPECT_EQ(count(face.out, "  Number of vertices:\tedit\t4\tro\t-\n"), 2) << face.out;
    // An index past the faces: the title only.
    const PagesRun past = kvpages({m_file, "face", "--entity", "Roof", "--index", "99"});
    ASSERT_EQ(past.rc, 0) << past.err;
    EXPECT_EQ(past.out, "page\tface\tRoof:1:99\nFace info\tnone\t\tro\t-\n");
    for (const char* kind : {"edge", "vertex"}) {
        const PagesRun r =
            kvpages({m_file, kind, "--entity", "Roof", "--index", "0", "--editable"});
        ASSERT_EQ(r.rc, 0) << kind << r.err;
        EXPECT_EQ(r.out.rfind(std::string("page\t") + kind + "\tRoof:1:0\n", 0), 0u) << r.out;
    }
}

// Exit code 1 stands for a well-formed command whose selection is not in the file, and 2 for a
// command line that cannot be used.
TEST_F(KvPagesEntityTest, SelectionsThatNameNothing) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{m_file, "entity", "--entity", "Attic"},
                                               {m_file, "entity", "--entity", "@9"},
                                               {m_file, "entity", "--entity", "#0"},
                                               {m_file, "geometry", "--geometry", "4"}}) {
        // Each list in this group has four entries, so args[3] is there and names the failing
        // selection. Output must stay empty: no header may be printed before the selection is
        // resolved.
        const PagesRun r = kvpages(args);
        EXPECT_EQ(r.rc, 1) << args[3];
        EXPECT_FALSE(r.err.empty()) << args[3];
        EXPECT_EQ(r.out, "") << args[3];
    }
    // A negative index, a repeat count of zero, an option without its value and a value that is no
    // number. The third list has only three entries, so the message uses back() here.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{m_file, "face", "--index", "-1"},
                                               {m_file, "entity", "--repeat", "0"},
                                               {m_file, "geometry", "--geometry"},
                                               {m_file, "geometry", "--geometry", "one"}})
        EXPECT_EQ(kvpages(args).rc, 2) << args.back();
}

} // namespace
