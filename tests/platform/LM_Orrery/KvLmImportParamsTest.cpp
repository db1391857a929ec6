// Import parameters: what is set is read back, also through copies and clones.
#include <LM_Orrery/LM_Orrery.h>

#include <gtest/gtest.h>

namespace {

// Sets values on point cloud, IFC and DWG parameter objects and reads them back, after checking
// two defaults of the point cloud kind. A copy and its clone are checked in place of the source.
TEST(LmImportParamsTest, GettersReturnTheLastValueSet) {
    KvLmPointCloudImportParams p;
    EXPECT_TRUE(p.getImportAsRcsPointCloud());
    EXPECT_EQ(p.getPointSize(), 1);
    p.setImportAsRcsPointCloud(false);
    p.setPointSize(4);
    p.setSeparator(u";");
    p.setXYZIndexes(2, 1, 0);
    p.setDefaultColor(0x00102030);
    KvLmPointCloudImportParams copy = p;
    // Set after the copy was made: the copy must still report 4, which shows that it holds its own
    // value.
    p.setPointSize(9);
    EXPECT_FALSE(copy.getImportAsRcsPointCloud());
    EXPECT_EQ(copy.getPointSize(), 4);
    EXPECT_EQ(copy.getSeparator(), KvString(u";"));
    EXPECT_EQ(copy.getXYZIndexes(), (KvArray<int32_t>{2, 1, 0}));
    EXPECT_EQ(copy.getDefaultColor(), 0x00102030u);
    // The clone comes back through the base pointer yet reports the point cloud format, and the
    // caller deletes it.
    KvLmBaseImportParams* base = copy.clone();
    EXPECT_EQ(base->format(), KvLmImportFormat::kPointCloud);
    delete base;

    KvLmIfcImportParams ifc;
    ifc.setDeviation(0.25);
    ifc.setThreadsCount(8);
    EXPECT_EQ(ifc.getDeviation(), 0.25);
    EXPECT_EQ(ifc.getThreadsCount(), 8);
    KvLmDwgImportParams dwg;
    dwg.setBackground(0xffffff);
    dwg.setDCRect({0, 640, 0, 480});
    EXPECT_EQ(dwg.getBackground(), 0xffffffu);
    EXPECT_EQ(dwg.getDCRect(), (KvLmDCRect{0, 640, 0, 480}));
}

} // namespace
