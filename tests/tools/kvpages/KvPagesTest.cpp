// kvpages prints the pages of a file's objects; lmtool raster makes the raster images whose
// buffers do not fit what they declare.
#include "../../viewer/support/ViewerTestApp.h"

#include "KvPagesRun.h"
#include "LmToolCommands.h"

#include <LM_Orrery/LM_Orrery.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Standard output passes through, while error text goes to a temporary file that disappears on
// closing, so expected failures leave no messages in the test log. Callers get only the exit code.
int lmtool(const std::vector<std::string>& args) {
    std::FILE* err = std::tmpfile();
    const int rc = LmTool::run(args, stdout, err);
    std::fclose(err);
    return rc;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class KvPagesTest : public ::testing::Test {
protected:
    std::string path(const char* name) const {
        return m_dir.filePath(QString::fromLatin1(name)).toStdString();
    }
    // The folder and the files in it are deleted when the fixture is destroyed, after each test.
    QTemporaryDir m_dir;
    ScopedSettingsDir m_settings;
};

TEST_F(KvPagesTest, RasterImagesAsDeclaredEvenWhenTheBytesDoNotFit) {
    // Two RGB pixels take 6 bytes, and 15 bytes would hold two such rows, yet 15 counts as short
    // and 16 fits: rows are padded to 8. A palette of 771 bytes is 257 entries of 3. The huge size
    // is 10^10 pixels, more than 32 bits can count, against 4 bytes of data.
    const struct {
        const char* what;
        const char *size, *format, *storage, *bytes;
        const char* palette; ///< nullptr: no --palette
        const char* formatShown;
        const char* storageShown;
        bool preview;
    } cases[] = {
        {"fits", "2x2", "0", "1", "16", nullptr, "RGB", "Binary", true},
        {"short", "2x2", "0", "1", "15", nullptr, "RGB", "Binary", false},
        {"bgr16", "3x1", "4", "1", "8", nullptr, "BGR_16", "Binary", true},
        {"unknown format", "2x2", "9", "1", "64", nullptr, "", "Binary", false},
        {"unknown storage", "2x2", "0", "7", "64", nullptr, "", "", false},
        {"palette of 257", "2x2", "0", "2", "8", "771", "RGB", "PaletteBased", true},
        {"palette of none", "2x2", "0", "2", "8", "0", "RGB", "PaletteBased", true},
        {"huge size", "100000x100000", "0", "1", "4", nullptr, "RGB", "Binary", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file name; each turn writes the image again before kvpages reads it.
        const std::string file = path("raster.lsf");
        std::vector<std::string> args = {"raster", file,        "--size",  c.size,    "--format",
                                         c.format, "--storage", c.storage, "--bytes", c.bytes};
        // A null palette leaves the option out, while "0" passes it with a length of zero, which
        // is a case of its own.
        if (c.palette)
            args.insert(args.end(), {"--palette", c.palette});
        ASSERT_EQ(lmtool(args), 0);
        const PagesRun r = kvpages({file, "raster"});
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_TRUE(has(r.out, "page\traster\tRaster\n")) << r.out;
        EXPECT_TRUE(has(r.out, std::string("Type:\tedit\t") + c.storageShown + "\tro\t-\n"))
            << r.out;
        // An empty expected format skips this check. An empty storage is still checked above, as a
        // Type row with no value.
        if (*c.formatShown)
            EXPECT_TRUE(has(r.out, std::string("Format:\tedit\t") + c.formatShown + "\t")) << r.out;
        // Comparing two booleans checks both directions: a preview must appear where the bytes
        // suffice and must be absent where they do not.
        EXPECT_EQ(has(r.out, "\timage\t"), c.preview) << r.out;
    }
}

TEST_F(KvPagesTest, EveryKindOfTheDemonstrationScene) {
    const std::string file = path("demo.lsf");
    ASSERT_EQ(lmtool({"demo", file}), 0);
    // With no kind named, a single run prints pages of many kinds, from the database down to the
    // selection.
    const PagesRun all = kvpages({file});
    ASSERT_EQ(all.rc, 0) << all.err;
    for (const char* line :
         {"page\tdatabase\t", "page\tdevice\tWindow_1\n", "page\tview\tView_1\n",
          "page\tmodel\tModel\n", "page\tfolder\tLayers\n", "page\tselection\tSelection\n",
          "  Load:\tedit\t", "  Type:\tedit\tModel file\tro\t-\n",
          "Mode:\tcombo\tGouraudShaded\tro\t-\n"})
        EXPECT_TRUE(has(all.out, line)) << line;
    // --editable changes Mode from ro to rw but does not open every row: "Need save in file" stays
    // read-only.
    const PagesRun editable = kvpages({file, "view", "--editable"});
    EXPECT_TRUE(has(editable.out, "Mode:\tcombo\tGouraudShaded\trw\t-\n")) << editable.out;
    EXPECT_TRUE(has(editable.out, "Need save in file:\tcheck\tchecked\tro\t-\n"));
}

TEST_F(KvPagesTest, BadCommandLinesAndMissingFiles) {
    EXPECT_EQ(kvpages({}).rc, 2);
    EXPECT_EQ(kvpages({path("x.lsf"), "nothing"}).rc, 2);
    // A missing file is a failed run, code 1, and the message names it; the two calls above fail
    // on their arguments, code 2.
    const PagesRun missing = kvpages({path("missing.lsf")});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(has(missing.err, "missing.lsf")) << missing.err;
    // First --format, --storage and --bytes are absent; then all are given, but the size is not
    // written as width, "x" and height.
    EXPECT_EQ(lmtool({"raster", path("r.lsf"), "--size", "2x2"}), 2);
    EXPECT_EQ(lmtool({"raster", path("r.lsf"), "--size", "2by2", "--format", "0", "--storage", "1",
                      "--bytes", "4"}),
              2);
}

} // namespace
