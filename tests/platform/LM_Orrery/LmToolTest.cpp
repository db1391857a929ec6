// lmtool info and convert: a cube STL, a multi-group OBJ and their scene streams agree.
#include "LmTestUtil.h"

#include "LmToolCommands.h"

#include <gtest/gtest.h>

namespace {

using namespace LmTest;

// Runs info within the test process. The file is closed before it is read back so that buffered
// text is on disk, and a nonzero code becomes the text "failed".
std::string infoText(const std::string& path) {
    const std::string out = tempPath("info.txt");
    FILE* f = std::fopen(out.c_str(), "w");
    const int rc = LmTool::info(path, f);
    std::fclose(f);
    const std::vector<uint8_t> bytes = readFile(out);
    std::remove(out.c_str());
    return rc == 0 ? std::string(bytes.begin(), bytes.end()) : std::string("failed");
}

TEST(LmToolTest, InfoOfAFileAndOfItsConversionAgree) {
    kvLmInitialize();
    const std::string stl = tempPath("cube.stl");
    // The announced count matches the 12 triangles given, so the file has 84 + 12 * 50 = 684
    // bytes.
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
        const std::string original = infoText(c.path);
        // Also rules out that both calls return "failed", which the comparison below would accept
        // as equal.
        EXPECT_NE(original.find(c.expect), std::string::npos) << original;
        EXPECT_EQ(infoText(lsf), original);
        std::remove(lsf.c_str());
    }
    // An input that cannot be imported must give code 1 from convert.
    EXPECT_EQ(LmTool::convert(dataPath("fail-nan.obj"), tempPath("x.lsf"), stderr), 1);
    std::remove(stl.c_str());
    kvLmUninitialize();
}

} // namespace
