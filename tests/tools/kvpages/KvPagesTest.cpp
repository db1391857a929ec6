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
    QTemporaryDir m_dir;
    ScopedSettingsDir m_settings;
};

TEST_F(KvPagesTest, RasterImagesAsDeclaredEvenWhenTheBytesDoNotFit) {
    const struct {
        const char* what;
        std::vector<std::string> options;
        const char* format;
        const char* storage;
        bool preview;
    } cases[] = {
        {"fits",
         {"--size", "2x2", "--format", "0", "--storage", "1", "--bytes", "16"},
         "RGB",
         "Binary",
         true},
        {"short",
         {"--size", "2x2", "--format", "0", "--storage", "1", "--bytes", "15"},
         "RGB",
         "Binary",
         false},
        {"bgr16",
         {"--size", "3x1", "--format", "4", "--storage", "1", "--bytes", "8"},
         "BGR_16",
         "Binary",
         true},
        {"unknown format",
         {"--size", "2x2", "--format", "9", "--storage", "1", "--bytes", "64"},
         "",
         "Binary",
         false},
        {"unknown storage",
         {"--size", "2x2", "--format", "0", "--storage", "7", "--bytes", "64"},
         "",
         "",
         false},
        {"palette of 257",
         {"--size", "2x2", "--format", "0", "--storage", "2", "--bytes", "8", "--palette", "771"},
         "RGB",
         "PaletteBased",
         true},
        {"palette of none",
         {"--size", "2x2", "--format", "0", "--storage", "2", "--bytes", "8", "--palette", "0"},
         "RGB",
         "PaletteBased",
         true},
        {"huge size",
         {"--size", "100000x100000", "--format", "0", "--storage", "1", "--bytes", "4"},
         "RGB",
         "Binary",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("raster.lsf");
        std::vector<std::string> args = {"raster", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(lmtool(args), 0);
        const PagesRun r = kvpages({file, "raster"});
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_TRUE(has(r.out, "page\traster\tRaster\n")) << r.out;
        EXPECT_TRUE(has(r.out, std::string("Type:\tedit\t") + c.storage + "\tro\t-\n")) << r.out;
        if (*c.format)
            EXPECT_TRUE(has(r.out, std::string("Format:\tedit\t") + c.format + "\t")) << r.out;
        EXPECT_EQ(has(r.out, "\timage\t"), c.preview) << r.out;
    }
}

TEST_F(KvPagesTest, EveryKindOfTheDemonstrationScene) {
    const std::string file = path("demo.lsf");
    ASSERT_EQ(lmtool({"demo", file}), 0);
    const PagesRun all = kvpages({file});
    ASSERT_EQ(all.rc, 0) << all.err;
    for (const char* line :
         {"page\tdatabase\t", "page\tdevice\tWindow_1\n", "page\tview\tView_1\n",
          "page\tmodel\tModel\n", "page\tfolder\tLayers\n", "page\tselection\tSelection\n",
          "  Load:\tedit\t", "  Type:\tedit\tModel file\tro\t-\n",
          "Mode:\tcombo\tGouraudShaded\tro\t-\n"})
        EXPECT_TRUE(has(all.out, line)) << line;
    const PagesRun editable = kvpages({file, "view", "--editable"});
    EXPECT_TRUE(has(editable.out, "Mode:\tcombo\tGouraudShaded\trw\t-\n")) << editable.out;
    EXPECT_TRUE(has(editable.out, "Need save in file:\tcheck\tchecked\tro\t-\n"));
}

TEST_F(KvPagesTest, BadCommandLinesAndMissingFiles) {
    EXPECT_EQ(kvpages({}).rc, 2);
    EXPECT_EQ(kvpages({path("x.lsf"), "nothing"}).rc, 2);
    const PagesRun missing = kvpages({path("missing.lsf")});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(has(missing.err, "missing.lsf")) << missing.err;
    EXPECT_EQ(lmtool({"raster", path("r.lsf"), "--size", "2x2"}), 2);
    EXPECT_EQ(lmtool({"raster", path("r.lsf"), "--size", "2by2", "--format", "0", "--storage", "1",
                      "--bytes", "4"}),
              2);
}

} // namespace
