// The filer: its properties, names, and the scene objects of imports and appends.
#include "KvLmOrreryPointCloudFiler.h"
#include "../support/ImportOrCode.h"
#include "../support/KeptWarnings.h"
#include "KvPointCloudNames.h"
#include "PointCloudTestSupport.h"

#include <LM_Orrery/LM_Orrery.h>

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvVariant.h>

#include <gtest/gtest.h>

#include <atomic>

#include <cstdio>
#include <cstring>

using namespace PointCloud2Orrery;
using namespace PointCloudTest;

namespace {

// Wraps a value in an object, because the property dictionary stores and returns objects.
KvRxObjectPtr variant(const KvVariant& v) {
    return KvRxObjectPtr(KvRxVariant::createObject(v));
}

KvVariant valueOf(const KvRxObjectPtr& p) {
    return KvSmartPtr<KvRxVariant>(p)->variant();
}

template <class T>
const T* addressIn(const KvRxObjectPtr& p) {
    // Some properties travel as an address held in a 64-bit integer. Nothing checks T against what
    // lies there, so the caller has to name the property's real type.
    return reinterpret_cast<const T*>(static_cast<intptr_t>(valueOf(p).getInt64()));
}

KvRxObjectPtr addressVariant(const void* p) {
    // The object behind the address has to live at least until the call that receives it returns.
    // A null pointer becomes 0, the null address used further down.
    return variant(KvVariant::fromInt64(int64_t(reinterpret_cast<intptr_t>(p))));
}

TEST(KvLmOrreryPointCloudFilerTest, PropertyDefaultsAndOrder) {
    KvLmOrreryPointCloudFiler filer;
    KvRxDictionaryPtr props = filer.filerProperties();
    ASSERT_TRUE(props);
    EXPECT_EQ(props->numEntries(), 9u);
    // The position in this list is the property's id, so the order is part of the interface:
    // callers may use a number in place of a name.
    const char16_t* names[] = {u"DefaultColor",
                               u"PointSize",
                               u"AppendTransform",
                               u"ImportAsRcsPointCloud",
                               u"UseSpatialTreeForSelection",
                               u"Separator",
                               u"XYZIndexes",
                               u"RGBIndexes",
                               u"SkipLinesCount"};
    uint32_t i = 0;
    for (KvRxDictionaryIteratorPtr it = props->newIterator(); !it->done(); it->next(), ++i) {
        ASSERT_LT(i, 9u);
        EXPECT_EQ(it->getKey(), names[i]);
        EXPECT_EQ(it->id(), i);
        EXPECT_EQ(props->idAt(names[i]), i);
        EXPECT_TRUE(it->object());
    }
    // The loop would also pass if the iterator stopped early; this makes sure that it reached all
    // nine entries.
    EXPECT_EQ(i, 9u);
    // The colour is read as four separate bytes. 191 is 0xBF, so points without a colour show up
    // as 0xBFBFBF in the scene tests below.
    const uint8_t* color = addressIn<uint8_t>(props->getAt(u"DefaultColor"));
    EXPECT_EQ(color[0], 191);
    EXPECT_EQ(color[1], 191);
    EXPECT_EQ(color[2], 191);
    EXPECT_EQ(color[3], 0);
    EXPECT_EQ(valueOf(props->getAt(u"PointSize")).getUInt8(), 1);
    EXPECT_TRUE(valueOf(props->getAt(u"ImportAsRcsPointCloud")).getBool());
    EXPECT_FALSE(valueOf(props->getAt(u"UseSpatialTreeForSelection")).getBool());
    EXPECT_TRUE(*addressIn<KvGeMatrix3d>(props->getAt(u"AppendTransform")) ==
                KvGeMatrix3d::kIdentity);
    // The separator starts out empty. That differs from a null address, which sets it to one
    // space, as the next test shows.
    EXPECT_TRUE(addressIn<KvString>(props->getAt(u"Separator"))->isEmpty());
    EXPECT_TRUE(addressIn<KvArray<int32_t>>(props->getAt(u"XYZIndexes"))->isEmpty());
    EXPECT_TRUE(addressIn<KvArray<int32_t>>(props->getAt(u"RGBIndexes"))->isEmpty());
    EXPECT_EQ(valueOf(props->getAt(u"SkipLinesCount")).getUInt32(), 0u);
}

TEST(KvLmOrreryPointCloudFilerTest, PutReturnsThePreviousValue) {
    KvLmOrreryPointCloudFiler filer;
    KvRxDictionaryPtr props = filer.filerProperties();
    KvRxObjectPtr previous = props->putAt(u"PointSize", variant(KvVariant::fromUInt8(3)).get());
    // The old value comes back as an object of its own: it still reads 1 after the property has
    // become 3.
    EXPECT_EQ(valueOf(previous).getUInt8(), 1);
    EXPECT_EQ(valueOf(props->getAt(u"PointSize")).getUInt8(), 3);
    EXPECT_EQ(filer.properties().m_pointSize, 3);

    const KvString sep(u";");
    const KvArray<int32_t> xyz{2, 1, 0};
    // The lowest byte is 0x11. The word has to come back unchanged, with no bytes swapped on the
    // way.
    const uint32_t color = 0x00332211;
    KvGeMatrix3d m = KvGeMatrix3d::translation(KvGeVector3d(1, 2, 3));
    props->putAt(u"Separator", addressVariant(&sep).get());
    props->putAt(u"XYZIndexes", addressVariant(&xyz).get());
    props->putAt(u"DefaultColor", addressVariant(&color).get());
    props->putAt(u"AppendTransform", addressVariant(&m).get());
    props->putAt(u"SkipLinesCount", variant(KvVariant::fromUInt32(4)).get());
    EXPECT_EQ(filer.properties().m_separator, u";");
    EXPECT_TRUE(filer.properties().m_xyzIndexes == xyz);
    EXPECT_EQ(filer.properties().defaultColorWord(), 0x00332211u);
    EXPECT_TRUE(filer.properties().m_appendTransform == m);
    EXPECT_EQ(filer.properties().m_skipLinesCount, 4u);

    // A null address sets the identity and one space, and leaves the others as they are.
    for (const char16_t* name :
         {u"DefaultColor", u"AppendTransform", u"Separator", u"XYZIndexes", u"RGBIndexes"}) {
        SCOPED_TRACE(KvString(name).toUtf8());
        props->putAt(name, addressVariant(nullptr).get());
    }
    EXPECT_EQ(filer.properties().m_separator, u" ");
    EXPECT_TRUE(filer.properties().m_xyzIndexes == xyz);
    EXPECT_EQ(filer.properties().defaultColorWord(), 0x00332211u);
    EXPECT_TRUE(filer.properties().m_appendTransform == KvGeMatrix3d::kIdentity);
}

TEST(KvLmOrreryPointCloudFilerTest, RefusedKeysAndValues) {
    KvLmOrreryPointCloudFiler filer;
    KvRxDictionaryPtr props = filer.filerProperties();
    // Gives the error code, or -1 when nothing is thrown. No expected code is -1, so a call that
    // wrongly succeeds fails its check.
    auto code = [](auto&& fn) {
        try {
            fn();
        } catch (const KvError& e) {
            return int(e.code());
        }
        return -1;
    };
    KvRxObjectPtr v = variant(KvVariant::fromUInt8(2));
    // The ids run from 0 to 8, so 9 is the first one past the end. Bad ids and unknown names give
    // the same code.
    EXPECT_EQ(code([&] { props->putAt(9u, v.get()); }), 5);
    EXPECT_EQ(code([&] { props->putAt(u"NoSuchProperty", v.get()); }), 5);
    EXPECT_EQ(code([&] { props->getAt(9u); }), 5);
    // Names are compared with regard to case: pointsize does not find PointSize.
    EXPECT_EQ(code([&] { props->getAt(u"pointsize"); }), 5);
    // The set of properties is fixed: removing one or renaming its key is refused with another
    // code, even for an entry that exists.
    EXPECT_EQ(code([&] { props->remove(u"PointSize"); }), 4);
    EXPECT_EQ(code([&] { props->remove(0u); }), 4);
    EXPECT_EQ(code([&] { props->resetKey(0u, u"X"); }), 4);
    // The dictionary is a valid object but not a variant. The refusal has to come before the
    // property changes, so the size is still the default 1 afterwards.
    EXPECT_THROW(props->putAt(u"PointSize", props.get()), KvError_NotThatKindOfClass);
    EXPECT_EQ(filer.properties().m_pointSize, 1);
}

TEST(KvLmOrreryPointCloudFilerTest, FilersKeepTheirOwnValues) {
    KvLmOrreryPointCloudFiler a, b;
    a.filerProperties()->putAt(u"PointSize", variant(KvVariant::fromUInt8(7)).get());
    EXPECT_EQ(a.properties().m_pointSize, 7);
    EXPECT_EQ(b.properties().m_pointSize, 1);
    // The descriptions are shared by the filers while the values are not: both calls give the same
    // table.
    EXPECT_EQ(KvLmOrreryPointCloudFilerProperties::descriptorTable().get(),
              KvLmOrreryPointCloudFilerProperties::descriptorTable().get());
}

TEST(KvLmOrreryPointCloudFilerTest, Names) {
    struct Case {
        const char* name;
        const char16_t* path;
        // The extension's text is cut where it first occurs in the name, and the dots that remain
        // become underscores. So my.pts_scan.pts loses its first .pts, becomes my_scan.pts and
        // ends as my_scan_pts.
        const char16_t* base;
        // Here the last extension is replaced, so x.ptsy.pts gives x.ptsy.rcs. A leading dot does
        // not start an extension: .pts becomes .pts.rcs. For a source that is itself an rcs file,
        // in either case of letters, the name is empty.
        const char16_t* rcs;
    } cases[] = {
        {"folder and dotted name", u"C:/data/scan.part2.pts", u"scan_part2",
         u"C:/data/scan.part2.rcs"},
        {"the extension's text first met earlier", u"my.pts_scan.pts", u"my_scan_pts",
         u"my.pts_scan.rcs"},
        {"the extension's text inside a word", u"x.ptsy.pts", u"xy_pts", u"x.ptsy.rcs"},
        {"the extension twice", u"/d/a.pts.pts", u"a_pts", u"/d/a.pts.rcs"},
        {"backslashes", u"C:\\d\\a.b\\scan.xyz", u"scan", u"C:\\d\\a.b\\scan.rcs"},
        {"no extension", u"/data/scan", u"scan", u"/data/scan.rcs"},
        {"dot in a folder only", u"/data.v2/scan", u"scan", u"/data.v2/scan.rcs"},
        {"a name that is its extension", u"/data/.pts", u"", u"/data/.pts.rcs"},
        {"a dot at the end", u"/data/scan.", u"scan", u"/data/scan.rcs"},
        {"short extension", u"a.x", u"a", u"a.rcs"},
        {"the source is an rcs file", u"/data/scan.rcs", u"scan", u""},
        {"upper-case rcs", u"/data/scan.RCS", u"scan", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kvMakeBaseName(c.path), c.base);
        EXPECT_EQ(kvMakeRcsFileName(c.path), c.rcs);
    }
}

class KvLmOrreryPointCloudFilerSceneTest : public ::testing::Test {
protected:
    void SetUp() override { kvLmInitialize(); }
    void TearDown() override {
        // The databases go before the toolkit is shut down, since removing them needs its factory.
        for (const KvLmDatabaseId& id : m_databases)
            kvLmGetFactory().removeDatabase(id);
        kvLmUninitialize();
    }
    // Returns the id it is given, so it can be wrapped around the call that makes a database.
    // TearDown then removes the database even when an ASSERT ends the test early.
    KvLmDatabaseId keep(const KvLmDatabaseId& id) {
        m_databases.push_back(id);
        return id;
    }
    static std::vector<KvString> modelNames(const KvLmDatabaseId& id) {
        std::vector<KvString> names;
        KvLmDatabasePtr db = id.openObject();
        for (KvLmModelIterator it = db->getModelsIterator(); !it.done(); it.step())
            names.push_back(it.current().openObject()->getName());
        return names;
    }
    static std::string saveName(const KvLmDatabaseId& id) {
        KvLmDatabasePtr db = id.openObject();
        KvLmUserDataPtr ud = db->getUserData(db->registerApp(u"Import to Orrery - name for save"));
        const KvLmByteUserData* bytes = KvLmByteUserData::cast(ud.get());
        // Missing user data, data of another type and empty data all read as this text, which no
        // file name in these tests produces.
        if (!bytes || bytes->length() == 0)
            return "<none>";
        // The last byte has to be zero because the text below is read up to the first zero.
        EXPECT_EQ(bytes->data()[bytes->length() - 1], 0) << "no terminating zero";
        return std::string(reinterpret_cast<const char*>(bytes->data()));
    }
    // Looks just at the first geometry of the first entity, which is enough for a model holding
    // one cloud. A model without an entity or geometry gives a null pointer, so callers check
    // before using it.
    static KvLmPointCloudDataPtr cloudOf(const KvLmModelId& model) {
        KvLmModelPtr m = model.openObject();
        KvLmEntityIterator e = m->getEntitiesIterator();
        if (e.done())
            return KvLmPointCloudDataPtr();
        KvLmGeometryIterator g = e.current().openObject()->getGeometriesIterator();
        if (g.done())
            return KvLmPointCloudDataPtr();
        return KvLmPointCloudDataPtr(
            KvSmartPtr<KvLmPointCloudData>(g.current().openObject().get()));
    }

    // The directory lives as long as the fixture, and TearDown runs before members are destroyed,
    // so the databases are removed first.
    TempDir m_dir;
    std::vector<KvLmDatabaseId> m_databases;
};

TEST_F(KvLmOrreryPointCloudFilerSceneTest, ImportBuildsTheScene) {
    // The first line of a pts file is the count, and a point line holds x, y, z, intensity and the
    // three colour values. The third point has coordinates alone and so gets the default colour.
    const std::string path =
        m_dir.write("scan.part2.pts", "3\n1 2 3 0.5 255 0 0\n4 5 6 0.5 0 255 0\n7 8 9\n");
    for (bool rcs : {true, false}) {
        SCOPED_TRACE(rcs ? "rcs" : "plain");
        KvLmOrreryPointCloudFiler filer;
        filer.properties().m_importAsRcsPointCloud = rcs;
        filer.properties().m_pointSize = 4;
        filer.properties().m_useSpatialTreeForSelection = true;
        KvLmSimpleFilerTimeProfiling times;
        // Starting from -1 shows up an import that returns without setting the result.
        int32_t result = -1;
        const KvLmDatabaseId id =
            keep(filer.importDatabase(KvString::fromUtf8(path), &times, &result));
        ASSERT_EQ(result, 0);
        EXPECT_EQ(modelNames(id), std::vector<KvString>{u"scan_part2"});
        EXPECT_EQ(saveName(id), "scan_part2");
        KvLmDatabasePtr db = id.openObject();
        KvLmModelIterator models = db->getModelsIterator();
        KvLmPointCloudDataPtr cloud = cloudOf(models.current());
        ASSERT_TRUE(cloud);
        EXPECT_EQ(cloud->numPoints(), 3);
        EXPECT_EQ(cloud->getPointSize(), 4);
        EXPECT_EQ(cloud->getSpatialTreeFlag(), !rcs); // no effect on an RCS point cloud
        // Red sits in the lowest byte: 255 0 0 reads as 0x0000FF and 0 255 0 as 0x00FF00. The
        // third entry is the default colour, 191 in each part.
        EXPECT_EQ(cloud->getColors(0, 3), (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0xBFBFBF}));
        EXPECT_EQ(cloud->getPoints(2, 1).at(0), KvGePoint3d(7, 8, 9));
        if (rcs) {
            KvSmartPtr<KvLmRcsPointCloudData> r(cloud.get());
            // The backing file takes the place and name of the source with the extension replaced.
            // The dot inside the name stays, although the model name has an underscore there.
            EXPECT_EQ(r->getRcsFileName(), KvString::fromUtf8(m_dir.path("scan.part2.rcs")));
        }
        KvLmGsDeviceIterator devices = db->getDevicesIterator();
        ASSERT_FALSE(devices.done());
        KvLmGsDevicePtr device = devices.current().openObject();
        EXPECT_EQ(device->getName(), u"Device");
        KvLmGsViewPtr view = device->getActiveView().openObject();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->getName(), u"View");
        EXPECT_TRUE(view->hasModel(models.current()));
        EXPECT_EQ(view->getRenderMode(), 1);
        EXPECT_GE(times.getLoadingTime(), 0);
        EXPECT_GE(times.getImportTime(), times.getApiTime());
    }
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, LargeCloudsKeepEveryPointInOrder) {
    // Clouds large enough for the lists' pages to be made resident ahead of the reader: one
    // whose estimate is about right, and one whose first lines are longer, so that the
    // estimate falls short by a third and the lists grow (and move) while they fill.
    for (bool shortEstimate : {false, true}) {
        SCOPED_TRACE(shortEstimate ? "estimate far short" : "estimate right");
        const int count = 1200000;
        std::string text;
        text.reserve(size_t(count) * 24);
        char line[96];
        for (int i = 0; i < count; ++i) {
            const int n =
                shortEstimate && i < 40
                    ? std::snprintf(line, sizeof line, "%d %d.5 %d %33s\n", i, i % 1000, -i, "")
                    : std::snprintf(line, sizeof line, "%d %d.5 %d %d %d %d\n", i, i % 1000, -i,
                                    i % 256, (i / 256) % 256, 7);
            text.append(line, size_t(n));
        }
        const std::string path = m_dir.write(shortEstimate ? "long.xyz" : "large.xyz", text);
        KvLmOrreryPointCloudFiler filer;
        int32_t result = -1;
        const KvLmDatabaseId id =
            keep(filer.importDatabase(KvString::fromUtf8(path), nullptr, &result));
        ASSERT_EQ(result, 0);
        KvLmPointCloudDataPtr cloud = cloudOf(id.openObject()->getModelsIterator().current());
        ASSERT_TRUE(cloud);
        ASSERT_EQ(cloud->numPoints(), count);
        const std::vector<KvGePoint3d> points = cloud->getPoints(0, count);
        const std::vector<uint32_t> colors = cloud->getColors(0, count);
        ASSERT_EQ(points.size(), size_t(count));
        ASSERT_EQ(colors.size(), size_t(count));
        // ASSERT stops at the first wrong point, where EXPECT could report more than a million.
        for (int i = 0; i < count; ++i) {
            // The comparison can be exact: whole numbers up to 1199999 and the halves up to 999.5
            // are represented without rounding even in a float.
            const KvGePoint3d want(i, i % 1000 + 0.5, -i);
            ASSERT_EQ(points[size_t(i)], want) << i;
            // Point 300, for example, has red 300 % 256 = 44, green 300 / 256 = 1 and blue 7,
            // which packs to 0x07012C. A point out of place would therefore show in its colour
            // too.
            const uint32_t color =
                shortEstimate && i < 40
                    ? 0xBFBFBFu
                    : uint32_t(i % 256) | uint32_t((i / 256) % 256) << 8 | 7u << 16;
            ASSERT_EQ(colors[size_t(i)], color) << i;
        }
    }
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, AppendTwiceWithATransform) {
    const std::string path = m_dir.write("scan.xyz", "1 2 3\n4 5 6\n");
    const KvLmDatabaseId db = keep(kvLmGetFactory().createDatabase());
    KvLmOrreryPointCloudFiler first;
    int32_t result = -1;
    const KvLmModelId m0 = first.appendModel(db, KvString::fromUtf8(path), nullptr, &result);
    ASSERT_EQ(result, 0);
    KvLmOrreryPointCloudFiler second;
    const KvGeMatrix3d shift = KvGeMatrix3d::translation(KvGeVector3d(10, 0, 0));
    // The transform is set on the second filer alone, so the first model must keep the identity:
    // an append moves its own model and none that was there before.
    second.properties().m_appendTransform = shift;
    const KvLmModelId m1 = second.appendModel(db, KvString::fromUtf8(path), nullptr, &result);
    ASSERT_EQ(result, 0);
    // Both appends read the same file, so the names differ just in the number at the end.
    EXPECT_EQ(modelNames(db), (std::vector<KvString>{u"scan_Model0", u"scan_Model1"}));
    EXPECT_TRUE(m0.openObject()->getModelingMatrix() == KvGeMatrix3d::kIdentity);
    EXPECT_TRUE(m1.openObject()->getModelingMatrix() == shift);
    // The save name is the base name without the model number, and the second append has not
    // changed it.
    EXPECT_EQ(saveName(db), "scan");
    // The first append made "Device" and "View"; the second was added to that view.
    KvLmGsDeviceIterator devices = db.openObject()->getDevicesIterator();
    ASSERT_EQ(devices.count(), 1u);
    KvLmGsViewPtr view = devices.current().openObject()->getActiveView().openObject();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->hasModel(m0));
    EXPECT_TRUE(view->hasModel(m1));
    EXPECT_EQ(cloudOf(m1)->numPoints(), 2);
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, AppendSkipsTakenModelNames) {
    const std::string path = m_dir.write("scan.pts", "1\n1 2 3\n");
    const KvLmDatabaseId db = keep(kvLmGetFactory().createDatabase());
    // The name the first append would use is taken beforehand, so the numbering has to look at the
    // names in the database and move on to 1.
    db.openObject(1)->createModel(u"scan_Model0");
    KvLmOrreryPointCloudFiler filer;
    // The times and the result are optional: both may be null.
    const KvLmModelId m = filer.appendModel(db, KvString::fromUtf8(path), nullptr, nullptr);
    EXPECT_EQ(m.openObject()->getName(), u"scan_Model1");
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, DevicesAndTransformsOfAppendAndImport) {
    const std::string path = m_dir.write("scan.pts", "1\n1 2 3\n");
    const KvGeMatrix3d shift = KvGeMatrix3d::translation(KvGeVector3d(0, 5, 0));
    // A device without an active view: the new model goes to no view, no device is added.
    const KvLmDatabaseId db = keep(kvLmGetFactory().createDatabase());
    db.openObject(1)->createDevice(u"Existing");
    KvLmOrreryPointCloudFiler filer;
    // The same filer serves the append and the import below, so the import sees this transform and
    // still has to leave its model at the identity.
    filer.properties().m_appendTransform = shift;
    const KvLmModelId m = filer.appendModel(db, KvString::fromUtf8(path), nullptr, nullptr);
    EXPECT_EQ(db.openObject()->getDevicesIterator().count(), 1u);
    EXPECT_TRUE(m.openObject()->getModelingMatrix() == shift);
    // An import never applies AppendTransform.
    const KvLmDatabaseId imported =
        keep(filer.importDatabase(KvString::fromUtf8(path), nullptr, nullptr));
    KvLmModelPtr model = imported.openObject()->getModelsIterator().current().openObject();
    EXPECT_TRUE(model->getModelingMatrix() == KvGeMatrix3d::kIdentity);
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, FailuresLoseNothing) {
    KvLmOrreryPointCloudFiler filer;
    int32_t result = -1;
    // A file that cannot be opened is reported by an exception, not through the result.
    EXPECT_THROW(
        filer.importDatabase(KvString::fromUtf8(m_dir.path("missing.pts")), nullptr, &result),
        KvError_CantOpenFile);
    // An RCS backing file may never be the source itself.
    const std::string rcsPath = m_dir.write("scan.rcs", "1\n1 2 3\n");
    // Importing as an RCS cloud is the default, and the backing file's name is empty for a source
    // that is already an rcs file. The import then has to fail with a result code before anything
    // is written over the source.
    keep(filer.importDatabase(KvString::fromUtf8(rcsPath), nullptr, &result));
    EXPECT_NE(result, 0);
    EXPECT_EQ(m_dir.write("check", ""), m_dir.path("check"));
    std::FILE* f = std::fopen(rcsPath.c_str(), "rb");
    // The buffer is larger than the 8 bytes of the file and filled with zeros, so the text read
    // into it ends with a zero for the comparison below.
    char buf[16] = {};
    ASSERT_TRUE(f);
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 8u);
    std::fclose(f);
    EXPECT_STREQ(buf, "1\n1 2 3\n");
    // A bad point line raises KvError_InvalidIndex through the append.
    const std::string bad = m_dir.write("bad.pts", "2\n1 2 3\n4\n");
    EXPECT_THROW(filer.importDatabase(KvString::fromUtf8(bad), nullptr, &result),
                 KvError_InvalidIndex);
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, FilesWithoutAnyPointFailNamingTheFirstBadLine) {
    std::string random(4096, '\0');
    // A fixed start value gives the same bytes in each run. The product overflows on purpose:
    // unsigned arithmetic wraps around by definition.
    uint32_t x = 12345;
    for (char& c : random)
        c = char((x = x * 1103515245u + 12345u) >> 16);
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        const char* line;
    };
    const Case cases[] = {
        {"random bytes as xyz", "random.xyz", random, "line "},
        {"HTML as xyz", "page.xyz", "<html>\n<body>three words here</body>\n</html>\n", "line 1 "},
        {"words as xyz", "words.xyz", "one two three\nfour five six\n", "line 1 "},
        {"words after a blank line", "late.xyz", "\n\nabc def ghi\n", "line 3 "},
        {"coordinates beyond the float range", "huge.xyz", "1 2 1e39\n1e999 0 0\n", "line 1 "},
        {"pts without a count", "nocount.pts", "<html>\n1 2 3\n", "line 1 "},
        {"pts of words", "words.pts", "2\nabc def ghi\nx y z\n", "line 2 "},
        {"pts of no points and a word", "zeroword.pts", "0\nabc\n", "line 2 "},
        {"empty xyz", "empty.xyz", "", "holds no point."},
        {"blank lines as xyz", "blank.xyz", " \n\t\n\n", "holds no point."},
        {"empty pts", "empty.pts", "", "holds no point."},
        {"blank lines as pts", "blank.pts", "\n \n", "holds no point."},
        {"a count of none", "none.pts", "0\n", "holds no point."},
        {"a count and no lines", "promise.pts", "5\n", "holds no point."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.write(c.file, c.bytes);
        for (bool append : {false, true}) {
            SCOPED_TRACE(append ? "append" : "import");
            // Counted before the target database is made, so an append has to end with one more
            // than this and an import with the same number.
            const size_t before = kvLmGetFactory().getDatabasesIterator().count();
            KvLmDatabaseId target;
            std::vector<KvString> modelsBefore;
            if (append) {
                target = keep(kvLmGetFactory().createDatabase());
                // The list is taken before the append, so that a model left half made by the
                // failure would show as a difference.
                modelsBefore = modelNames(target);
            }
            try {
                int32_t result = -1;
                if (append) {
                    KvLmBaseAppendParams params;
                    params.setFilePath(KvString::fromUtf8(path));
                    params.setDatabase(target);
                    kvLmGetFactory().appendFile(params, &result);
                } else {
                    KvLmPointCloudImportParams params;
                    params.setFilePath(KvString::fromUtf8(path));
                    importOrCode(params, &result);
                }
                // Reached just when nothing was thrown: an import that returns quietly with an
                // empty cloud is a failure here, whatever its result says.
                ADD_FAILURE() << "no error, result " << result;
            } catch (const KvError& e) {
                const std::string text = e.what();
                // The message has to name the file as well as the line, so that a user with many
                // files can find the bad one.
                EXPECT_NE(text.find(c.file), std::string::npos) << text;
                EXPECT_NE(text.find(c.line), std::string::npos) << text;
            }
            // append counts as 1 or 0 here and stands for the target made above; the failed call
            // itself must not leave a database behind.
            EXPECT_EQ(kvLmGetFactory().getDatabasesIterator().count(), before + append);
            if (append)
                EXPECT_EQ(modelNames(target), modelsBefore);
        }
    }
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, DroppedLinesAndShortCountsAreWarnedOf) {
    struct Case {
        const char* name;
        const char* file;
        // The field layout depends on the extension: in an xyz the colour follows the coordinates
        // directly, while a pts has the intensity between them. So 0 0 0 300 0 0 in an xyz and 0 0
        // 0 1 300 0 0 in a pts both have a red of 300.
        const char* bytes;
        // The points left in the cloud. A bad coordinate costs the point, while a bad colour or
        // intensity costs just that value.
        int points;
        std::vector<const char*> says; // one piece of each warning, in order
    };
    const Case cases[] = {
        {"a coordinate too large",
         "large.xyz",
         "1 2 3\n4 5 6\n1e999 0 0\n7 8 9\n",
         3,
         {"line 3 is not a point (a coordinate is not finite"}},
        {"nan, hexadecimal and text",
         "mixed.xyz",
         "1 2 3\nnan 1 2\n0x10 1 2\nabc 1 2\n4 5 6\n",
         2,
         {"3 lines are not points and were left out, the first line 2"}},
        {"a bad point inside a block",
         "bad.pts",
         "3\n1 2 3\n1e999 1 1\n4 5 6\n",
         2,
         {"line 3 is not a point"}},
        {"a count the file ends short of",
         "short.pts",
         "5\n1 2 3\n4 5 6\n",
         2,
         {"the point count at line 1 promises 5 points, the file ends after 2 lines"}},
        {"a later block short",
         "later.pts",
         "1\n1 2 3\n\n4\n4 5 6",
         2,
         {"the point count at line 4 promises 4 points, the file ends after 1 line."}},
        {"more points than the count",
         "over.pts",
         "2\n1 2 3\n4 5 6\n7 8 9\n\n1 1 1\n",
         2,
         {"line 4 holds no point count where one was due: the reading ended there, 2 lines not "
          "read"}},
        {"a point too far from the first for a float",
         "far.xyz",
         "-3e38 0 0\n3e38 0 0\n1 1 1\n",
         2,
         {"1 of 3 points left out, the first point 1: a coordinate is not finite, or too far"}},
        {"a bad line and a short count",
         "both.pts",
         "4\n1 2 3\nabc 1 1\n",
         1,
         {"line 3 is not a point", "promises 4 points, the file ends after 2 lines"}},
        {"colours clamped, rounded and not numbers",
         "colours.pts",
         "3\n0 0 0 1 300 0 0\n1 0 0 1 0.5 0 0\n2 0 0 1 x 0 0\n",
         3,
         {"line 2: a colour value lies outside 0-255 and was clamped.",
          "line 3: a colour value is not a whole number and was rounded.",
          "line 4: a colour value is not a number: the point has the default colour."}},
        {"too few fields for a colour and more than are read",
         "fields.xyz",
         "0 0 0 1\n1 1 1 1 2 3 4\n",
         2,
         {"line 1 has too few fields for a colour: the point has the default colour.",
          "line 2 has more fields than are read: the others were left out."}},
        {"several lines of one kind: the count and the first",
         "many.xyz",
         "0 0 0 300 0 0\n1 1 1 1 2 3\n2 2 2 -4 0 0\n",
         3,
         {"2 lines have colour values outside 0-255, which were clamped, the first line 1."}},
        {"part of a colour in a pts",
         "part.pts",
         "2\n0 0 0 1 2 3 4\n1 1 1 1 2 3\n",
         2,
         {"line 3 has too few fields for a colour"}},
        {"an intensity that is not a number",
         "intensity.pts",
         "2\n0 0 0 x\n1 1 1 0.5\n",
         2,
         {"line 2: the intensity is not a finite number: it reads as the number its field begins "
          "with (0 when none)."}},
        {"intensities that are not numbers: the count and the first",
         "intensities.pts",
         "3\n0 0 0 0.5\n1 1 1 nan\n2 2 2 1,5\n",
         3,
         {"2 lines have intensities that are not finite numbers: each reads as the number its "
          "field begins with (0 when none), the first line 3."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.write(c.file, c.bytes);
        for (bool append : {false, true}) {
            // With abort set, the first warning has to end the run: one warning is kept, the
            // result is kAborted and nothing new stays in the factory or the target.
            for (bool abort : {false, true}) {
                SCOPED_TRACE(std::string(append ? "append" : "import") + (abort ? ", abort" : ""));
                // Started again for each run, since the number of warnings checked below is that
                // of this run alone.
                KeptWarnings::start(abort);
                const size_t before = kvLmGetFactory().getDatabasesIterator().count();
                KvLmDatabaseId db;
                std::vector<KvString> modelsBefore;
                int32_t result = -1;
                KvLmModelId model;
                if (append) {
                    db = keep(kvLmGetFactory().createDatabase());
                    modelsBefore = modelNames(db);
                    KvLmBaseAppendParams params;
                    params.setFilePath(KvString::fromUtf8(path));
                    params.setDatabase(db);
                    params.setFeedbackForWarningCallback(KeptWarnings::keep);
                    model = kvLmGetFactory().appendFile(params, &result);
                } else {
                    KvLmPointCloudImportParams params;
                    params.setFilePath(KvString::fromUtf8(path));
                    params.setImportAsRcsPointCloud(false);
                    params.setFeedbackForWarningCallback(KeptWarnings::keep);
                    db = importOrCode(params, &result);
                    // An aborted import gives a null id, and there is no database to keep or to
                    // open.
                    if (!db.isNull())
                        model = keep(db).openObject()->getModelsIterator().current();
                }
                const std::vector<std::string>& warnings = KeptWarnings::texts();
                // ASSERT and not EXPECT, because the loop below uses the same index for the
                // expected pieces and would run past their end with more warnings than expected.
                ASSERT_EQ(warnings.size(), abort ? 1u : c.says.size());
                for (size_t w = 0; w < warnings.size(); ++w)
                    EXPECT_NE(warnings[w].find(c.says[w]), std::string::npos) << warnings[w];
                if (abort) {
                    EXPECT_EQ(result, KvLmResult::kAborted);
                    EXPECT_EQ(kvLmGetFactory().getDatabasesIterator().count(), before + append);
                    if (append)
                        EXPECT_EQ(modelNames(db), modelsBefore);
                    // An aborted run has no cloud to look at, so the checks on the model are
                    // passed over.
                    continue;
                }
                EXPECT_EQ(result, KvLmResult::kSuccessWithWarnings);
                ASSERT_FALSE(model.isNull());
                KvLmPointCloudDataPtr cloud = cloudOf(model);
                ASSERT_TRUE(cloud);
                EXPECT_EQ(cloud->numPoints(), c.points);
            }
        }
    }
    KeptWarnings::stop();
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, AByteOrderMarkCommentsAndBlankLinesReadAsThePlainFile) {
    // Each file beside one without the mark, comments and blank lines: the same points with
    // their colours, and no warning.
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::string plain;
    };
    // The UTF-8 form of the byte-order mark. It stands apart from the texts because a hexadecimal
    // escape takes in all the hexadecimal digits after it: written in one literal, the 1 of the
    // first coordinate would become part of the last escape.
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"an xyz with a byte-order mark", "bom.xyz", bom + "1 2 3\n4 5 6 10 20 30\n",
         "1 2 3\n4 5 6 10 20 30\n"},
        {"a pts with a byte-order mark", "bom.pts", bom + "2\n1 2 3\n4 5 6 0.5 10 20 30\n",
         "2\n1 2 3\n4 5 6 0.5 10 20 30\n"},
        {"an xyz with comments and blank lines", "notes.xyz",
         "# scanner 7\n1 2 3\n\n  # a note\n   \n4 5 6\n#\n", "1 2 3\n4 5 6\n"},
        {"a pts with comments before its count and among its points", "notes.pts",
         bom + "# scan\n\n# points\n2\n# first\n1 2 3\n\n4 5 6\n", "2\n1 2 3\n4 5 6\n"},
        {"a pts with comments where a block's count is due", "blocks.pts",
         "1\n1 2 3\n# next\n1\n4 5 6\n", "1\n1 2 3\n1\n4 5 6\n"},
    };
    // Imports a file and turns the cloud into text, one line a point with its colour, so two
    // clouds can be compared as strings and a difference can be read in the failure message.
    auto points = [&](const std::string& path, std::vector<std::string>& warnings) {
        KeptWarnings::start(false);
        KvLmPointCloudImportParams params;
        params.setFilePath(KvString::fromUtf8(path));
        params.setImportAsRcsPointCloud(false);
        params.setFeedbackForWarningCallback(KeptWarnings::keep);
        int32_t result = -1;
        const KvLmDatabaseId db = importOrCode(params, &result);
        warnings = KeptWarnings::texts();
        std::string out;
        // A refused file gives a text without a line break, which the check below uses to tell it
        // from a cloud.
        if (db.isNull())
            return "refused " + std::to_string(result);
        keep(db);
        KvLmPointCloudDataPtr cloud = cloudOf(db.openObject()->getModelsIterator().current());
        const std::vector<KvGePoint3d> p = cloud->getPoints(0, cloud->numPoints());
        const std::vector<uint32_t> c = cloud->getColors(0, cloud->numPoints());
        for (size_t i = 0; i < p.size(); ++i)
            out += std::to_string(p[i].x) + " " + std::to_string(p[i].y) + " " +
                   std::to_string(p[i].z) + " " + std::to_string(i < c.size() ? c[i] : 0) + "\n";
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings, plainWarnings;
        const std::string got = points(m_dir.write(c.file, c.text), warnings);
        // The prefix goes in front so that the extension, and with it the way the file is read,
        // stays the same, while the two files do not overwrite each other.
        const std::string want =
            points(m_dir.write(std::string("plain-") + c.file, c.plain), plainWarnings);
        EXPECT_EQ(got, want);
        // If both files were refused with the same code, their texts would be equal and the check
        // above would pass. A line break proves that at least one point was read.
        EXPECT_NE(got.find('\n'), std::string::npos) << got;
        // The text after the check is evaluated just when the check fails, that is, when there is
        // a first warning to show.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        EXPECT_TRUE(plainWarnings.empty());
    }
    KeptWarnings::stop();
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, ACancelledImportLeavesNothing) {
    std::string lines;
    for (int i = 0; i < 70000; ++i)
        lines += std::to_string(i) + " 1 2\n";
    // The flag is already set when the import starts, so the outcome does not depend on timing.
    // The parameters hold its address, so it has to live until the import returns.
    std::atomic<bool> cancel{true};
    KvLmPointCloudImportParams params;
    params.setFilePath(KvString::fromUtf8(m_dir.write("long.xyz", lines)));
    params.setCancelFlag(&cancel);
    const size_t before = kvLmGetFactory().getDatabasesIterator().count();
    int32_t result = -1;
    // The cancelled import answers with a null id and kAborted, and the number of databases is the
    // same as before: nothing read so far is kept.
    EXPECT_TRUE(importOrCode(params, &result).isNull());
    EXPECT_EQ(result, KvLmResult::kAborted);
    EXPECT_EQ(kvLmGetFactory().getDatabasesIterator().count(), before);
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, ToolkitLoadsTheModuleByName) {
    // The first line is a heading, which SkipLinesCount takes away before it could count as a bad
    // line. The second point has no colour and gets the default set below.
    const std::string path = m_dir.write("cloud.xyz", "x;y;z\n1;2;3;10;20;30\n4;5;6\n");
    KvLmPointCloudImportParams params;
    params.setFilePath(KvString::fromUtf8(path));
    params.setSeparator(u";");
    params.setSkipLinesCount(1);
    params.setImportAsRcsPointCloud(false);
    params.setDefaultColor(0x00010203);
    int32_t result = -1;
    const KvLmDatabaseId id = keep(importOrCode(params, &result));
    ASSERT_EQ(result, 0) << kvLmGetResultCodeDescription(result).toUtf8();
    KvLmPointCloudDataPtr cloud = cloudOf(id.openObject()->getModelsIterator().current());
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->numPoints(), 2);
    // The colour 10, 20, 30 is 0x0A, 0x14, 0x1E with red in the lowest byte, hence 0x1E140A. The
    // other entry is the default colour as it was given.
    EXPECT_EQ(cloud->getColors(0, 2), (std::vector<uint32_t>{0x1E140A, 0x010203}));
    EXPECT_EQ(saveName(id), "cloud");
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, AllocationFailuresAreNeverSuccess) {
    // Through the toolkit, so the module's own allocations (which go through the platform
    // allocator) fail one after the other.
    const std::string path = m_dir.write("alloc.pts", "3\n1 2 3\n4 5 6\n7 8 9\n");
    KvLmPointCloudImportParams params;
    params.setFilePath(KvString::fromUtf8(path));
    int successes = 0, failures = 0;
    // Each round moves the failure further along, so that it strikes another step of the import.
    // The bound has to stay above what a whole import needs: if even the last rounds failed, no
    // success would be counted and the check at the end would say so.
    for (int32_t k = 0; k < 400; ++k) {
        SCOPED_TRACE(k);
        KvAllocTest::reset();
        KvAllocTest::failAfter(k);
        int32_t result = -1;
        KvLmDatabaseId id;
        try {
            // Both kinds of exception are proper ways to fail and leave the id null. Anything else
            // gets out of the loop and fails the test.
            id = importOrCode(params, &result);
        } catch (const std::bad_alloc&) {
        } catch (const KvError&) {
        }
        // The failures are switched off before anything else runs; otherwise the checks and the
        // bookkeeping below could be hit by them.
        KvAllocTest::reset();
        // Either sign is enough for a failure: no database, or a result other than 0. What remains
        // claims success and has to prove it with a cloud of all 3 points.
        if (id.isNull() || result != 0) {
            ++failures;
            continue;
        }
        keep(id);
        ++successes;
        KvLmPointCloudDataPtr cloud = cloudOf(id.openObject()->getModelsIterator().current());
        ASSERT_TRUE(cloud) << "success without a point cloud";
        EXPECT_EQ(cloud->numPoints(), 3) << "success with lost points";
    }
    // Both counts have to be above zero. Without a failure the allocator was never reached, and
    // without a success the whole cloud was never checked.
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, FixturesPassOrFailByName) {
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
        const std::string name = entry.path().filename().string();
        // rfind with the position 0 asks whether the name starts with the prefix. Other files in
        // the directory are passed over, so notes may lie beside the fixtures.
        if (name.rfind("pass-", 0) != 0 && name.rfind("fail-", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        ++seen;
        KvLmPointCloudImportParams params;
        params.setFilePath(KvString::fromUtf8(entry.path().string()));
        int32_t result = -1;
        bool threw = false;
        KvLmDatabaseId id;
        try {
            id = importOrCode(params, &result);
        } catch (const std::exception&) {
            threw = true;
        }
        if (!id.isNull())
            keep(id);
        // An exception, a result other than 0 and a null id all count as a failure, so a fixture's
        // name does not have to say which of them to expect.
        const bool failed = threw || result != 0 || id.isNull();
        EXPECT_EQ(failed, name.rfind("fail-", 0) == 0);
    }
    // Keeps the test from passing on a directory that has lost its fixtures, where the loop would
    // check nothing.
    EXPECT_GE(seen, 4u);
}

TEST_F(KvLmOrreryPointCloudFilerSceneTest, ALoadedCloudFillsItsView) {
    // The view set-up zooms with an empty box, which means the view's own scene: the camera
    // frames the cloud instead of the unit field around the origin.
    std::string text;
    // A grid of 11 by 11 points, x from 100 to 200 and y from 200 to 300. It lies well away from
    // the origin, so a camera left at its starting place could not pass.
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            text += std::to_string(100 + i * 10) + " " + std::to_string(200 + j * 10) + " 0\n";
    const std::string path = m_dir.write("square.xyz", text);
    KvLmOrreryPointCloudFiler filer;
    filer.properties().m_importAsRcsPointCloud = false;
    int32_t result = -1;
    const KvLmDatabaseId id =
        keep(filer.importDatabase(KvString::fromUtf8(path), nullptr, &result));
    ASSERT_EQ(result, 0);
    KvLmDatabasePtr db = id.openObject();
    KvLmGsViewPtr view =
        db->getDevicesIterator().current().openObject()->getActiveView().openObject();
    ASSERT_TRUE(view);
    const KvLmViewCamera c = view->getCamera();
    // The middle of the grid: (100 + 200) / 2 = 150 and (200 + 300) / 2 = 250.
    EXPECT_NEAR(c.m_target.x, 150, 1e-6);
    EXPECT_NEAR(c.m_target.y, 250, 1e-6);
    // The grid is 100 wide and high, so the smaller side of the field must be at least 100 to show
    // it all. The upper bound leaves room for a margin and for the shape of the view, but not for
    // a cloud lost in a far larger field.
    EXPECT_GE(std::min(c.m_fieldWidth, c.m_fieldHeight), 100.0);
    EXPECT_LE(std::max(c.m_fieldWidth, c.m_fieldHeight), 300.0);
}

} // namespace
