// The toolkit's Qt module: loaded only for text, pictures and PDF; a clear error naming it when
// it cannot be loaded.
#include "LmTestUtil.h"
#include "LmTopView.h"

#include <LM_Orrery/KvLmGsImage.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmOffscreenGui.h>
#include <LM_Orrery/KvLmPdfExporter.h>

#include <BK_Root/KvMessageSink.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

using namespace LmTest;

// Whether the process has Qt's GUI library mapped.
bool qtLoaded() {
    // Linux lists every file mapped into the process here. The name without its ending also
    // matches libQt5Gui.so.5, whoever loaded it, the module or a test's own dlopen.
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str().find("libQt5Gui") != std::string::npos;
}

// mkdtemp writes the final name over the X's, so the template must be a writable array. A failure
// gives an empty string, which the callers check; they also remove the folder.
std::string newFolder() {
    char tmpl[] = "/tmp/lmqt-XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    return d ? std::string(d) : std::string();
}

// What the process writes to standard error while `body` runs.
template <class Body>
std::string stderrOf(Body body) {
    // Text still buffered from before belongs to the old standard error, so it is flushed before
    // the descriptor is switched.
    std::fflush(stderr);
    char name[] = "/tmp/lmqt-err-XXXXXX";
    const int fd = ::mkstemp(name);
    // A second descriptor for the real standard error, needed to put it back after `body`.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    body();
    // Flushed while the descriptor still points at the file; later, this text would go to the real
    // standard error and be missing from the result.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fd);
    // Opened anew by name, so reading starts at the beginning; the file is unlinked only
    // afterwards.
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    ::unlink(name);
    return text.str();
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// A database with one device showing a box from above.
KvLmDatabaseId boxScene(KvLmGsDeviceId* device = nullptr) {
    // The caller has to remove the returned database through the factory. `device` may be null
    // when only the database is wanted.
    KvLmDatabaseId db = kvLmGetFactory().createDatabase();
    KvLmDatabasePtr d = db.openObject(1);
    KvLmModelId model = d->createModel(u"Model");
    const KvLmGsDeviceId deviceId = d->createDevice(u"Window_1");
    if (device)
        *device = deviceId;
    KvLmGsDevicePtr dev = deviceId.openObject(1);
    dev->setupWindow(0, KvLmGsRect{0, 64, 64, 0}, 0);
    addTopView(dev, model, 4.0, 4.0);
    KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Box").openObject(1);
    e->appendBox(KvGePoint3d(0, 0, 0), 2, 2, 2, KvGeVector3d(0, 0, 1), KvGeVector3d(1, 0, 0));
    return db;
}

// The module path names the real module's folder, so Qt staying out shows that nothing asked for
// it, not that it could not be found. This test stands first because the later ones bring Qt into
// the process, where it would be found by qtLoaded().
TEST(LmQtModuleTest, ReadingAndDrawingWithoutTextLoadNoQt) {
    ::setenv("KESTREL_MODULE_PATH", LM_QT_MODULE_DIR, 1);
    const std::string stl = tempPath("lmqt-cube.stl");
    writeFile(stl, binaryStl(cubeTriangles(), 12));
    // Starts at -1 so that a result of 0 can only come from the import.
    int32_t result = -1;
    KvLmDatabaseId id = import(stl, KvLmStlImportParams(), &result);
    ASSERT_EQ(result, 0);
    EXPECT_FALSE(id.isNull());
    KvLmGsDeviceId device;
    KvLmDatabaseId scene = boxScene(&device);
    KvLmGsImage img;
    EXPECT_EQ(KvLmGsRenderer::renderDevice(device, 32, 32, img), 0);
    // Asked after both the import and the drawing, so it covers the two together.
    EXPECT_FALSE(qtLoaded());
    kvLmGetFactory().removeDatabase(scene);
    kvLmGetFactory().removeDatabase(id);
    ::unlink(stl.c_str());
}

TEST(LmQtModuleTest, TextWithoutTheModuleIsToldToTheHostsSinkNotPrinted) {
    // Qt's GUI library in the process (as in the viewer) and no module to draw text with: the
    // frame goes without its text, and the host's sink is told why, once.
    const std::string empty = newFolder();
    ASSERT_FALSE(empty.empty());
    ::setenv("KESTREL_MODULE_PATH", empty.c_str(), 1);
    // The handle is not closed, so the library stays mapped for the tests that follow in this
    // process.
    void* gui = ::dlopen("libQt5Gui.so.5", RTLD_LAZY | RTLD_GLOBAL);
    ASSERT_NE(gui, nullptr) << ::dlerror();
    KvLmGsDeviceId device;
    KvLmDatabaseId scene = boxScene(&device);
    KvLmModelId model = scene.openObject(1)->getModelsIterator().current();
    model.openObject(1)->appendEntity(u"Label").openObject(1)->appendText(
        KvGePoint3d(0, 0, 2), u"Bolt", 0.5, KvLmTextStyleId());
    // The sink's lambda fills this by reference, so it is declared outside the block that holds
    // the sink.
    std::vector<std::string> told;
    std::string printed;
    {
        const KvMessageSinkScope scope([&](KvMessageLevel level, const KvString& text) {
            EXPECT_EQ(level, KvMessageLevel::kWarning);
            told.push_back(text.toUtf8());
        });
        printed = stderrOf([&] {
            // Two frames, because one could not show whether the warning is repeated: a warning
            // for each would make `told` 2 long.
            for (int frame = 0; frame < 2; ++frame) {
                KvLmGsImage img;
                EXPECT_EQ(KvLmGsRenderer::renderDevice(device, 32, 32, img), 0);
            }
        });
    }
    ASSERT_EQ(told.size(), 1u);
    // rfind from position 0 can match only at the start, so this asks whether the message begins
    // with these words.
    EXPECT_EQ(told[0].rfind("Text is not drawn: ", 0), 0u) << told[0];
    EXPECT_NE(told[0].find("Module \"LM_OrreryQt\""), std::string::npos) << told[0];
    EXPECT_EQ(printed, "");
    kvLmGetFactory().removeDatabase(scene);
    ::unsetenv("KESTREL_MODULE_PATH");
    std::filesystem::remove_all(empty);
}

TEST(LmQtModuleTest, PicturesPdfAndFontsNeedTheModule) {
    const std::string empty = newFolder(), bogus = newFolder(), out = newFolder();
    ASSERT_FALSE(empty.empty() || bogus.empty() || out.empty());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything tries to load it.
    std::ofstream(bogus + "/LM_OrreryQt.qpx") << "not a shared object";
    struct Case {
        const char* name;
        // A colon-separated list of folders. The last case puts the empty folder first, so the
        // search has to go on to the second.
        std::string modulePath;
        bool loads;
        const char* why; // part of the error
    };
    // The failing cases first: once loaded, the module stays.
    const Case cases[] = {
        {"module in no folder", empty, false, "was not found"},
        {"no module path", "", false, "was not found"},
        {"a file that is no module", bogus, false, "could not be loaded"},
        {"module on the module path", empty + ":" + LM_QT_MODULE_DIR, true, ""},
    };
    KvLmDatabaseId scene = boxScene();
    // Width and height differ so that a mix-up of the two would show in the PNG header.
    KvLmGsImage picture(8, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("KESTREL_MODULE_PATH", c.modulePath.c_str(), 1);
        // Each case writes under its own name, so the checks for absent files cannot be upset by
        // another case's output.
        const std::string png = out + "/" + c.name + ".png";
        const std::string pdf = out + "/" + c.name + ".pdf";
        const int32_t pngResult = picture.savePng(KvString::fromUtf8(png));
        // Fetched before the PDF export, which may set a detail of its own.
        const std::string pngDetail = kvLmGetLastResultDetail().toUtf8();
        KvLmPdfExportParams params;
        params.setFilePath(KvString::fromUtf8(pdf));
        const int32_t pdfResult = KvLmPdfExporter::exportDatabase(scene, params);
        const std::string pdfDetail = kvLmGetLastResultDetail().toUtf8();
        KvLmOffscreenGui gui;
        const std::string guiError = gui.error().toUtf8();
        if (c.loads) {
            EXPECT_EQ(pngResult, KvLmResult::kOk);
            const std::vector<uint8_t> bytes = readFile(png);
            // The PNG signature, then the IHDR chunk with the picture's width and height.
            ASSERT_GE(bytes.size(), 24u);
            // Byte 0 of the signature is not a letter, so "PNG" is at 1 to 3. The signature takes
            // 8 bytes and the chunk length 4, which puts "IHDR" at 12.
            EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
            EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
            // Width fills bytes 16 to 19 and height 20 to 23, highest byte first, so small values
            // such as 8 and 4 sit in the last byte of each.
            EXPECT_EQ(bytes[19], 8);
            EXPECT_EQ(bytes[23], 4);
            EXPECT_EQ(pdfResult, KvLmResult::kOk);
            const std::vector<uint8_t> doc = readFile(pdf);
            ASSERT_GE(doc.size(), 5u);
            EXPECT_EQ(std::string(doc.begin(), doc.begin() + 5), "%PDF-");
            EXPECT_TRUE(gui.ok()) << guiError;
            EXPECT_TRUE(qtLoaded());
        } else {
            // The code is the same whatever kept the module from loading; only the detail text
            // tells the causes apart.
            EXPECT_EQ(pngResult, KvLmResult::kWriteError);
            EXPECT_EQ(pdfResult, KvLmResult::kWriteError);
            for (const std::string& text : {pngDetail, pdfDetail, guiError}) {
                EXPECT_NE(text.find("Module \"LM_OrreryQt\""), std::string::npos) << text;
                EXPECT_NE(text.find(c.why), std::string::npos) << text;
            }
            EXPECT_FALSE(gui.ok());
            EXPECT_FALSE(exists(png));
            EXPECT_FALSE(exists(pdf));
            // Nor may a failed export leave a partly written file beside the target.
            EXPECT_FALSE(exists(pdf + ".part"));
        }
    }
    kvLmGetFactory().removeDatabase(scene);
    ::unsetenv("KESTREL_MODULE_PATH");
    for (const std::string& folder : {empty, bogus, out})
        std::filesystem::remove_all(folder);
}

} // namespace
