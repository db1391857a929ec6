// The factory's import road: formats without an importer, and how an import answers.
#include "LmTestUtil.h"

#include <LM_Orrery/LM_Orrery.h>

#include <BK_Root/KvRxDynamicLinker.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives imports through the factory, first with paths that no importer serves and then with a
// table of good and bad files. Each test brackets its work with kvLmInitialize and
// kvLmUninitialize. The first test reads the outcome as a code through importOrCode, while the
// second calls importFile directly, which returns a result for success or warnings and throws
// KvLmError for a failure.
TEST(LmFactoryTest, FormatsWithoutImporterAnswer67) {
    kvLmInitialize();
    struct Case {
        const char* name;
        const char16_t* path;
    };
    for (const Case& c :
         {Case{"rcs without module", u"/nonexistent/scan.rcs"}, Case{"dwg", u"/nonexistent/a.dwg"},
          Case{"unknown suffix", u"/nonexistent/a.qqq"}}) {
        SCOPED_TRACE(c.name);
        KvLmPointCloudImportParams params;
        params.setFilePath(c.path);
        // -1 differs from the code expected below, so a result that was never written shows up.
        int32_t result = -1;
        KvLmDatabaseId id = importOrCode(params, &result);
        EXPECT_TRUE(id.isNull());
        EXPECT_EQ(result, KvLmResult::kNoImportModule);
    }
    EXPECT_EQ(KvLmFactoryId::importModuleName(u"XYZ"), KvString(u"PointCloud2Orrery"));
    // Runs only where the linker finds no file for the point cloud module; with the module present
    // a .pts path may get another answer.
    if (kvrxDynamicLinker()->findModuleFile(u"PointCloud2Orrery").isEmpty()) {
        KvLmPointCloudImportParams params;
        params.setFilePath(u"/nonexistent/scan.pts");
        int32_t result = -1;
        EXPECT_TRUE(importOrCode(params, &result).isNull());
        EXPECT_EQ(result, KvLmResult::kNoImportModule);
    }
    EXPECT_FALSE(kvLmGetResultCodeDescription(67).isEmpty());
    kvLmUninitialize();
}

TEST(LmFactoryTest, AnImportAnswersWithItsResultOrThrowsItsError) {
    const KvLmFactoryId f = kvLmInitialize();
    struct Case {
        const char* name;
        std::string path;
        bool fails;
        int32_t code;       // the result, or the code of the error
        const char* detail; // the error's detail
    };
    const Case cases[] = {
        {"no import module", "/nonexistent/plan.dwg", true, KvLmResult::kNoImportModule, ""},
        {"no file", "/nonexistent/part.stl", true, KvLmResult::kCantOpenFile, "no such file"},
        {"a bad file", LmTest::dataPath("fail-nan-ascii.stl"), true, KvLmResult::kBadGeometry,
         "at line 5"},
        {"a clean file", LmTest::dataPath("pass-cube-ascii.stl"), false, KvLmResult::kOk, ""},
        {"a file read with a warning", LmTest::dataPath("pass-missing-mtl.obj"), false,
         KvLmResult::kSuccessWithWarnings, ""},
    };
    // A failed read leaves its detail on the thread; an import neither reads nor changes it.
    EXPECT_TRUE(f.readFile(u"/nonexistent/scene.lsf").isNull());
    const KvString readDetail = kvLmGetLastResultDetail();
    ASSERT_FALSE(readDetail.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the import so that both outcomes meet one check below: a success removes
        // its database again, and a failure must have left none.
        const size_t databases = f.getDatabasesIterator().ids().size();
        KvLmBaseImportParams params;
        params.setFilePath(KvString::fromUtf8(c.path));
        try {
            const KvLmImportResult imported = f.importFile(params);
            // Reached only if importFile returned, so a case marked as failing is reported here
            // when no exception came.
            EXPECT_FALSE(c.fails);
            EXPECT_EQ(imported.code, c.code);
            KvLmDatabasePtr db = imported.id.openObject(0);
            ASSERT_TRUE(db);
            EXPECT_FALSE(
                db->getDevicesIterator().current().openObject(0)->getActiveView().isNull());
            f.removeDatabase(imported.id);
        } catch (const KvError& e) {
            EXPECT_TRUE(c.fails) << e.what();
            EXPECT_EQ(int32_t(e.code()), c.code);
            const auto* toolkit = dynamic_cast<const KvLmError*>(&e);
            ASSERT_NE(toolkit, nullptr);
            const std::string detail = toolkit->detail().toUtf8();
            EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
            // The code's text, then where and why.
            const std::string text = kvLmGetResultCodeDescription(c.code).toUtf8();
            EXPECT_EQ(e.description().toUtf8(), detail.empty() ? text : text + ": " + detail);
        }
        EXPECT_EQ(f.getDatabasesIterator().ids().size(), databases);
        EXPECT_EQ(kvLmGetLastResultDetail(), readDetail);
    }
    kvLmUninitialize();
}

} // namespace
