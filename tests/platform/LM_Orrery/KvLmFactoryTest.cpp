// The factory's import road for formats that have no importer here.
#include <LM_Orrery/LM_Orrery.h>

#include <BK_Root/KvRxDynamicLinker.h>

#include <gtest/gtest.h>

namespace {

TEST(LmFactoryTest, FormatsWithoutImporterAnswer67) {
    KvLmFactoryId f = kvLmInitialize();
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
        int32_t result = -1;
        KvLmDatabaseId id = f.importFile(params, &result);
        EXPECT_TRUE(id.isNull());
        EXPECT_EQ(result, KvLmResult::kNoImportModule);
    }
    EXPECT_EQ(KvLmFactoryId::importModuleName(u"XYZ"), KvString(u"PointCloud2Orrery"));
    if (kvrxDynamicLinker()->findModuleFile(u"PointCloud2Orrery").isEmpty()) {
        KvLmPointCloudImportParams params;
        params.setFilePath(u"/nonexistent/scan.pts");
        int32_t result = -1;
        EXPECT_TRUE(f.importFile(params, &result).isNull());
        EXPECT_EQ(result, KvLmResult::kNoImportModule);
    }
    EXPECT_FALSE(kvLmGetResultCodeDescription(67).isEmpty());
    kvLmUninitialize();
}

} // namespace
