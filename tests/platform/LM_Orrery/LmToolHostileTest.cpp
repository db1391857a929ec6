// lmtool info and render of hostile files, run as the program: each ends with exit code 1 and
// one line naming the file and the problem, never a signal; a material library that cannot be
// read only warns.
#include "LmBoltScene.h"
#include "LmStreamCodec.h"
#include "LmTestUtil.h"

#include "LmStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using namespace LmTest;
namespace C = LmStreamCodec;
namespace K = LmStore;

// When popen fails, status stays -1, which WIFEXITED does not take for a normal exit, so the
// callers' first check fails.
struct ToolRun {
    int status = -1;
    std::string output;
};

// The program with stdout and stderr together; `status` as waitpid gives it.
ToolRun lmtool(const std::string& args) {
    ToolRun run;
    // The shell splits args, so callers must put paths in single quotes themselves. Merging stderr
    // into stdout lets the tests count the lines of both at once.
    const std::string command = std::string("'") + LMTOOL_PATH + "' " + args + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return run;
    std::array<char, 4096> buf;
    size_t n;
    // Reads to the end before pclose, so output longer than the buffer is kept whole and the
    // program is not cut off while still writing.
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        run.output.append(buf.data(), n);
    run.status = ::pclose(p);
    return run;
}

void writeText(const std::string& path, const std::string& text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A scene written through the writer, then changed in its object tree with checksums redone.
void writePatchedScene(const std::string& path, const std::function<void(C::Node&)>& patch) {
    // Takes the scene through a plain file: write, decode, patch the tree, encode, write to path.
    // The ASSERT macros return from this helper only, which is why it has to be void and why the
    // test body goes on after a failure here.
    KvLmDatabaseId id = kvLmGetFactory().createDatabase();
    KvLmDatabasePtr db = id.openObject(1);
    const LmBoltScene scene = appendBoltScene(db);
    scene.model.openObject(1)->appendInsert(u"bolt", scene.block);
    const std::string plain = path + ".plain";
    ASSERT_EQ(db->writeFile(KvString::fromUtf8(plain)), 0);
    // The open pointer is let go before the database it belongs to is removed.
    db = nullptr;
    kvLmGetFactory().removeDatabase(id);
    std::optional<C::Stream> s = C::decode(readFile(plain));
    std::remove(plain.c_str());
    ASSERT_TRUE(s);
    // Sections other than the tree go back with their payload unchanged, so the patch is the one
    // difference in content from a good file.
    for (C::Section& sec : s->sections) {
        if (sec.tag != C::kTree)
            continue;
        std::optional<C::Node> root = C::decodeTree(sec.payload);
        ASSERT_TRUE(root);
        patch(*root);
        sec.payload = C::encodeTree(*root);
    }
    writeFile(path, C::encode(*s));
}

TEST(LmToolHostileTest, EveryHostileFileEndsWithOneLineAndExitCodeOne) {
    if (std::string(LMTOOL_PATH).empty())
        GTEST_SKIP() << "lmtool is not built";
    kvLmInitialize();
    const std::string dir = tempPath("hostile");
    // Leftovers must go first, since mkfifo fails on a path that already exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/sub");
    {
        // A block holding an insert of itself: the writer lets a caller build it.
        KvLmDatabaseId id = kvLmGetFactory().createDatabase();
        KvLmBlockId loop = id.openObject(1)->createBlock(u"Loop");
        loop.openObject(1)->appendInsert(u"again", loop);
        // Inserting the loop block in a model makes the cycle reachable from something that is
        // measured and drawn.
        id.openObject(1)->createModel(u"Model", 0, true).openObject(1)->appendInsert(u"l", loop);
        ASSERT_EQ(id.openObject()->writeFile(KvString::fromUtf8(dir + "/self.lsf")), 0);
        kvLmGetFactory().removeDatabase(id);
    }
    // Blocks each inserting the next twice (`levels` deep), the last holding a line.
    auto writeFanOut = [](const std::string& path, int levels) {
        KvLmDatabaseId id = kvLmGetFactory().createDatabase();
        KvLmDatabasePtr db = id.openObject(1);
        const KvLmBlockId top = appendFanOutBlocks(*db, levels, 2);
        db->createModel(u"Model", 0, true).openObject(1)->appendInsert(u"top", top);
        ASSERT_EQ(db->writeFile(KvString::fromUtf8(path)), 0);
        db = nullptr;
        kvLmGetFactory().removeDatabase(id);
    };
    // One insert of the top block reaches 2^29 = 536,870,912 lines although the file holds only 30
    // small blocks, so the reader has to refuse by counting and not by file size.
    writeFanOut(dir + "/doubling.lsf", 30);
    // The same shape with 4 levels reaches 2^3 = 8 lines and has to be accepted further down.
    writeFanOut(dir + "/fanout.lsf", 4);
    writePatchedScene(dir + "/faces.lsf", [](C::Node& root) {
        C::Node* shell = root.find(uint8_t(K::Kind::kGeometry), KvLmGeometryType::kShell);
        // INT32_MIN stands where the face's vertex count belongs, followed by three indices. Its
        // negation does not fit in an int32_t, so a plain sign flip would overflow.
        shell->prop(K::kFaces)->value = C::list(std::vector<int32_t>{INT32_MIN, 0, 1, 2});
    });
    writePatchedScene(dir + "/nan.lsf", [](C::Node& root) {
        // The first point's x (after the base point and the count).
        C::Node* shell = root.find(uint8_t(K::Kind::kGeometry), KvLmGeometryType::kShell);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // The base point takes 24 bytes and the count 8, so x starts at byte 32. The points are
        // floats, hence the 4 bytes copied.
        std::memcpy(shell->prop(K::kPoints)->value.data() + 24 + 8, &nan, 4);
    });
    // Nothing ever writes to these pipes, so a plain blocking open for reading would hang the
    // test. The tool has to look at the file type first, whichever extension it is given.
    ASSERT_EQ(::mkfifo((dir + "/fifo.stl").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir + "/fifo.obj").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir + "/fifo.lsf").c_str(), 0600), 0);
    std::filesystem::create_directories(dir + "/folder.stl");
    writeText(dir + "/garbage.xyz", "<html>\n<body>no points</body>\n</html>\n");
    writeText(dir + "/words.pts", "three\nsome words here\n");
    // The first line starts with a word and the second with a number too large for a double.
    writeText(dir + "/abc.xyz", "abc 1 2\n1e999 2 3\n");
    struct Case {
        const char* file;
        const char* says; // a piece of the line
    };
    const Case failing[] = {
        {"self.lsf", "insert themselves"},
        {"doubling.lsf", "too many times"},
        {"faces.lsf", "count"},
        {"nan.lsf", "finite"},
        {"fifo.stl", "regular file"},
        {"fifo.obj", "regular"},
        {"fifo.lsf", "regular"},
        {"folder.stl", "folder"},
        {"garbage.xyz", "line"},
        {"words.pts", "line"},
        {"abc.xyz", "line"},
    };
    const std::string png = dir + "/out.png";
    for (const Case& c : failing) {
        for (const std::string command : {"info", "render"}) {
            SCOPED_TRACE(command + " " + c.file);
            const std::string path = dir + "/" + c.file;
            const ToolRun run =
                lmtool(command + " '" + path + "'" + (command == "render" ? " '" + png + "'" : ""));
            // A shell that stays in between reports a killed program as an exit code above 128
            // instead of a signal; the check for code 1 catches that case.
            ASSERT_TRUE(WIFEXITED(run.status)) << "signal " << WTERMSIG(run.status);
            EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
            // Exactly one newline: a second message fails the test, and so does a line without its
            // end.
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
            EXPECT_NE(run.output.find(path), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        }
    }
    // A legitimate repeated block reads and draws.
    for (const std::string command : {"info", "render"}) {
        SCOPED_TRACE(command + " fanout.lsf");
        const ToolRun run = lmtool(command + " '" + dir + "/fanout.lsf'" +
                                   (command == "render" ? " '" + png + "'" : ""));
        ASSERT_TRUE(WIFEXITED(run.status)) << "signal " << WTERMSIG(run.status);
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    }
    // Material libraries that cannot be read lose the colours only.
    for (const char* lib : {".", "..", "sub", "fifo.obj", "\"\""}) {
        SCOPED_TRACE(lib);
        const std::string obj = dir + "/mtl.obj";
        // The quoted pair stands for a missing name and leaves mtllib with nothing after it. The
        // other names are folders or a pipe in dir, and the face uses a material that none of them
        // defines.
        writeText(obj, std::string("mtllib ") + (std::string(lib) == "\"\"" ? "" : lib) +
                           "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
        const ToolRun run = lmtool("info '" + obj + "'");
        ASSERT_TRUE(WIFEXITED(run.status)) << "signal " << WTERMSIG(run.status);
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        // The single face must survive the lost library; extra warning lines are allowed here.
        EXPECT_NE(run.output.find("triangles: 1"), std::string::npos) << run.output;
    }
    std::filesystem::remove_all(dir);
    kvLmUninitialize();
}

} // namespace
