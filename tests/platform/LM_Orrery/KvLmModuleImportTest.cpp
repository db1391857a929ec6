// Imports through an import module loaded by name (the test module stands for Nw2Orrery).
#include "LmTestUtil.h"

#include <BK_Root/KvRxDynamicLinker.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace LmTest;

// The file name in the path picks what the import does: house.nwd succeeds, the fail files end
// with kBadGeometry, the throw files raise KvError_CantOpenFile and slow.nwd lasts long enough to
// be cancelled. The point-cloud test is apart, as it reads a real scan.
class LmModuleImportTest : public ToolkitTest {
protected:
    // Runs once before the first test of the suite, so the directory is set before an import here
    // looks for a module. The last argument makes setenv replace a value that the environment
    // already has.
    static void SetUpTestSuite() { ::setenv("KESTREL_MODULE_PATH", LM_TEST_MODULE_DIR, 1); }
};

TEST_F(LmModuleImportTest, ModuleImportGetsPropertiesAndLeavesADevice) {
    KvLmNwImportParams params;
    params.setFilePath(u"/data/house.nwd");
    params.setObjectNaming(false);
    params.setViewsImportThreads(8);
    KvLmSimpleFilerTimeProfiling profiling;
    params.setProfiling(&profiling);
    // Starts at -1 so that a 0 afterwards must have been written by the import.
    int32_t result = -1;
    KvLmDatabaseId id = importOrCode(params, &result);
    ASSERT_EQ(result, 0) << kvLmGetResultCodeDescription(result).toUtf8();
    ASSERT_FALSE(id.isNull());
    KvLmDatabasePtr db = id.openObject();
    const KvLmByteUserData* got =
        KvLmByteUserData::cast(db->getUserData(db->findRegApp(u"received")).get());
    ASSERT_NE(got, nullptr);
    // The length is passed because user data is raw bytes and need not end in a null.
    const std::string names(reinterpret_cast<const char*>(got->data()), got->length());
    // The semicolon belongs to the search: it ends a name in the list, so a longer name that
    // merely begins with ObjectNaming does not match.
    EXPECT_NE(names.find("ObjectNaming;"), std::string::npos);
    EXPECT_NE(names.find("ViewsImportThreads;"), std::string::npos);
    // The import wrote through the pointer given to setProfiling, so the object has to outlive the
    // call.
    EXPECT_EQ(profiling.getImportTime(), 1);
    // The module made no device: the toolkit adds one with an active view on the model.
    KvLmGsDevicePtr dev = db->getDevicesIterator().current().openObject();
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->getActiveView().openObject()->modelAt(0), db->findModel(u"tested"));
    EXPECT_EQ(db->getFilePath(), KvString(u"/data/house.nwd"));
}

TEST_F(LmModuleImportTest, FailuresOfTheModuleLeaveNoDatabase) {
    struct Case {
        const char* name;
        const char16_t* path;
        int32_t result;
        bool throws;
    };
    const Case cases[] = {{"failing result", u"/data/fail.nwd", KvLmResult::kBadGeometry, false},
                          {"exception", u"/data/throw.nwd", -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so a database left behind by one failure is not charged to the
        // next.
        const size_t before = databaseCount();
        KvLmNwImportParams params;
        params.setFilePath(c.path);
        int32_t result = -1;
        if (c.throws)
            EXPECT_THROW(importOrCode(params, &result), KvError_CantOpenFile);
        else
            EXPECT_TRUE(importOrCode(params, &result).isNull());
        // The two ways to fail differ here: a failing result is written over the -1, while an
        // exception leaves the -1 in place.
        EXPECT_EQ(result, c.result) << "an exception leaves it as it was";
        EXPECT_EQ(databaseCount(), before);
    }
}

TEST_F(LmModuleImportTest, AppendGoesToTheModule) {
    KvLmBaseAppendParams params;
    // An append needs a database that exists already. The same params serve all three appends
    // below, with just the path changed.
    params.setDatabase(kvLmGetFactory().createDatabase());
    params.setFilePath(u"/data/more.nwc");
    int32_t result = -1;
    KvLmModelId model = kvLmGetFactory().appendFile(params, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(model.openObject()->getName(), KvString(u"appended"));

    // A failed append takes its model back: the database is as it was.
    params.setFilePath(u"/data/fail.nwc");
    EXPECT_TRUE(kvLmGetFactory().appendFile(params, &result).isNull());
    EXPECT_EQ(result, KvLmResult::kBadGeometry);
    // The one model is "appended" from the first call; a leftover of the failed append would make
    // it 2.
    EXPECT_EQ(params.getDatabase().openObject()->getModelsIterator().count(), 1u);
    // So does one whose module throws; the exception reaches the caller as it was.
    params.setFilePath(u"/data/throw.nwc");
    // The failed append left kBadGeometry here. Without the reset the check for an untouched
    // result could not tell -1 from a stale code.
    result = -1;
    EXPECT_THROW(kvLmGetFactory().appendFile(params, &result), KvError_CantOpenFile);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(params.getDatabase().openObject()->getModelsIterator().count(), 1u);
}

TEST_F(LmModuleImportTest, PointCloudAppendsGetTheirOptionsAndTransform) {
    // This test needs the real point-cloud module, which a build may leave out, so it skips
    // instead of failing.
    if (kvrxDynamicLinker()->findModuleFile(u"PointCloud2Orrery").isEmpty())
        GTEST_SKIP() << "PointCloud2Orrery is not built";
    const KvString path =
        KvString::fromUtf8(std::string(KESTREL_TEST_DATA_DIR) + "/pointcloud/pass-scan.pts");
    KvLmBaseAppendParams params;
    params.setDatabase(kvLmGetFactory().createDatabase());
    params.setFilePath(path);
    int32_t result = -1;
    // Runs before a transform or option is set, which makes this model the reference for the
    // defaults: identity matrix and point size 1.
    const KvLmModelId first = kvLmGetFactory().appendFile(params, &result);
    ASSERT_EQ(result, 0) << kvLmGetResultCodeDescription(result).toUtf8();
    // The second append is placed by its transform and takes the point-cloud options by name.
    const KvGeMatrix3d shift = KvGeMatrix3d::translation(KvGeVector3d(10, -2, 0.5));
    params.setAppendTransform(shift);
    params.setParamInt(u"PointSize", 3);
    const KvLmModelId second = kvLmGetFactory().appendFile(params, &result);
    ASSERT_EQ(result, 0) << kvLmGetResultCodeDescription(result).toUtf8();
    KvLmModelPtr m0 = first.openObject(), m1 = second.openObject();
    ASSERT_TRUE(m0 && m1);
    // Both appends read the same file. The running number after the file's base name keeps the two
    // model names apart.
    EXPECT_EQ(m0->getName(), KvString(u"pass-scan_Model0"));
    EXPECT_EQ(m1->getName(), KvString(u"pass-scan_Model1"));
    EXPECT_TRUE(m0->getModelingMatrix() == KvGeMatrix3d::kIdentity);
    EXPECT_TRUE(m1->getModelingMatrix() == shift);
    // Gives the point size of the first geometry of the first entity, or -1 when there is no
    // entity or no point cloud, a value that neither expected size can match.
    auto pointSize = [](const KvLmModelPtr& m) {
        KvLmEntityIterator e = m->getEntitiesIterator();
        if (e.done())
            return -1;
        KvLmGeometryIterator g = e.current().openObject()->getGeometriesIterator();
        KvLmPointCloudDataPtr cloud(
            KvSmartPtr<KvLmPointCloudData>(g.done() ? nullptr : g.current().openObject().get()));
        return cloud ? int(cloud->getPointSize()) : -1;
    };
    // The first model keeps size 1 although the params were changed to 3 later, so an option acts
    // on the appends made after it is set.
    EXPECT_EQ(pointSize(m0), 1);
    EXPECT_EQ(pointSize(m1), 3);
}

TEST_F(LmModuleImportTest, TheCancelFlagReachesTheModule) {
    // Atomic because the stopper thread writes it while the import reads it. It is declared before
    // the thread that refers to it and must outlive the import, which holds its address.
    std::atomic<bool> cancel{false};
    KvLmNwImportParams params;
    params.setFilePath(u"/data/slow.nwd");
    params.setCancelFlag(&cancel);
    std::thread stopper([&] {
        // The delay lets the import get under way first, so the flag is raised during the work and
        // not before it. The import of slow.nwd has to last longer than these 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    const size_t before = databaseCount();
    int32_t result = -1;
    KvLmDatabaseId id = importOrCode(params, &result);
    // Joined before the checks, since destroying a std::thread that is still joinable ends the
    // program.
    stopper.join();
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(result, KvLmResult::kAborted);
    EXPECT_EQ(databaseCount(), before);
    EXPECT_FALSE(kvLmImportCancelled()); // only while the import runs
}

} // namespace
