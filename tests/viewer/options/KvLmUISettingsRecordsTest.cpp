// Settings records: the stored keys and their absent values, and applying only what differs to
// a device.
#include "../../support/LmDatabaseFixture.h"
#include "../support/ViewerTestApp.h"
#include "OptionsTestRecords.h"

#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <QColor>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace {

// Opens the store anew for this one write. Tests plant raw values here, bypassing the record
// writers, and the read functions later find them through their own handle, so the store itself is
// the only state the two sides share.
void put(const char* key, const QVariant& value) {
    openViewerSettings()->setValueAtPath(QString::fromLatin1(key), value);
}
QVariant stored(const char* key) {
    return openViewerSettings()->valueAtPath(QString::fromLatin1(key));
}
// Presence is asked separately from the value, so a test can tell an absent key from one that
// holds 0, false or an empty text.
bool storedHas(const char* key) {
    return openViewerSettings()->containsPath(QString::fromLatin1(key));
}

// Compares the grid fields that reach the store and leaves out gridStep, which is not stored.
// Doubles are compared exactly, so a value that lost digits on its way through the store counts as
// different. A new stored grid field has to be added here, or the grid tests will not notice when
// it is lost.
bool sameGrid(const GridParams& a, const GridParams& b) {
    return a.autoRegen == b.autoRegen && a.gridType == b.gridType && a.gridStyle == b.gridStyle &&
           a.crossSize == b.crossSize && a.minCellArea == b.minCellArea && a.origin == b.origin &&
           a.firstPoint == b.firstPoint && a.secondPoint == b.secondPoint &&
           a.firstCount == b.firstCount && a.secondCount == b.secondCount &&
           a.majorColor == b.majorColor && a.minorColor == b.minorColor &&
           a.minorGrid == b.minorGrid && a.xDivide == b.xDivide && a.yDivide == b.yDivide;
}

class RecordsTest : public ::testing::Test {
protected:
    // Being a fixture member, this exists before the test body runs and goes away after it, so
    // each test starts without the keys written by another one. Its path is also where the binary
    // store test places its file.
    ScopedSettingsDir m_dir;
};

TEST_F(RecordsTest, EmptyStoreGivesTheAbsentValues) {
    // Four General fields read otherwise than initGeneralParams gives them.
    GeneralParams g = general();
    // The empty format selects the keys without a suffix. The last argument matters only for an
    // absent device flag: false gives 221 and true gives 253, which is 221 plus bit 5 (32), the
    // useSceneGraph bit.
    readGeneralSettings(g, QString(), false);
    GeneralParams expected = general();
    expected.partialIndexes = false;
    expected.partialOpen = false;
    expected.selectability = QStringLiteral("Geometries");
    expected.useSceneGraph = false;
    EXPECT_FALSE(generalStoredFieldsDiffer(g, expected));
    // Guards the comparison above: it must be able to report a difference, or the expectation
    // before it would pass for whatever was read. The two records differ at least in
    // partialIndexes and partialOpen.
    EXPECT_TRUE(generalStoredFieldsDiffer(g, general()));
    EXPECT_FALSE(g.createLsf);
    EXPECT_EQ(g.device, 0);
    EXPECT_EQ(g.propertiesType, 1);
    readGeneralSettings(g, QStringLiteral("Dwg"), true);
    EXPECT_TRUE(g.useSceneGraph) << "bit 5 of 253";

    PerformanceParams p = performance();
    // Values unlike the defaults are set first, so the read has to overwrite them. A read that
    // left fields alone when their keys are absent would keep 99 and 1 and fail here.
    p.fps = 99.0;
    p.maxRegenThreads = 1;
    readPerformanceSettings(p, QString());
    EXPECT_FALSE(performanceStoredFieldsDiffer(p, performance()));
    EXPECT_EQ(p.fps, 15.0);

    AppearanceParams a = appearance();
    a.backgroundColor = 0;
    readAppearanceSettings(a);
    EXPECT_EQ(a, appearance());

    GridParams r = grid();
    readGridSettings(r);
    GridParams expectedGrid = grid();
    // The absent grid values are not the defaults of the record: without a stored flag the cross
    // size reads as 0, while the default record has 2.
    expectedGrid.crossSize = 0;
    expectedGrid.minCellArea = 0.001;
    EXPECT_TRUE(sameGrid(r, expectedGrid));
    EXPECT_FALSE(openViewerSettings()->allKeys().size()) << "reading writes nothing";
}

TEST_F(RecordsTest, WriteThenReadReturnsTheRecord) {
    // The second pass runs on the store left by the first. The suffixed keys are new then, while
    // the unsuffixed ones are written again with the same values.
    for (const QString& fmt : {QString(), QStringLiteral("Dwg")}) {
        SCOPED_TRACE(fmt.toStdString());
        GeneralParams g = general();
        g.mtOpen = false;
        g.createLsf = true;
        g.selectability = QStringLiteral("Edges");
        g.zoomStep = 7.5;
        g.enableGrid = true;
        g.useGpuForSelection = true;
        g.ttfCacheInSceneGraph = false;
        g.device = 4;
        g.enableSoftwareHLR = false;
        g.useSceneGraph = true;
        g.propertiesType = 0;
        writeGeneralSettings(g, fmt);
        // Starts from the defaults and not from g, so each changed field can only have come from
        // the store.
        GeneralParams back = general();
        readGeneralSettings(back, fmt, false);
        EXPECT_FALSE(generalStoredFieldsDiffer(back, g));

        PerformanceParams p = performance();
        p.enableMultithread = true;
        p.useTTFCache = true;
        // A negative count checks the sign of the upper half of the flag. With the switches set
        // here the low half is 1 + 2 + 8 + 32 + 64 = 107, so the stored number is -3 * 65536 + 107
        // = -196501, and reading must give -3 again and not 65533.
        p.maxRegenThreads = -3;
        p.fixedFrameRate = true;
        p.fps = 30.0;
        writePerformanceSettings(p, fmt);
        PerformanceParams pb = performance();
        readPerformanceSettings(pb, fmt);
        EXPECT_FALSE(performanceStoredFieldsDiffer(pb, p));
    }

    AppearanceParams a = appearance();
    a.backgroundColor = 0x102030;
    a.markupColor = 0x00FF00;
    a.markupWeight = 99;
    a.transparencyMode = 1;
    a.antialiasing2d = true;
    a.antialiasing2dLevel = 12.34;
    a.antialiasingQuality = 5;
    a.shadowParameters = 0x15;
    a.shadowSoftnessOverride = 0;
    a.shadowMapSizeOverride = 4096;
    a.ssaoEnable = true;
    a.ssaoLoops = 128;
    a.ssaoBlurRadius = 16;
    writeAppearanceSettings(a);
    AppearanceParams ab = appearance();
    readAppearanceSettings(ab);
    EXPECT_EQ(ab, a);
    // The highlight colour still has its default, whose top bit is set. Read as a 64-bit number it
    // must stay 0x8000E300; a detour through a signed 32-bit value would fill the upper half with
    // ones.
    EXPECT_EQ(stored("settings/appearance/highlight/color").toULongLong(), 0x8000E300ull)
        << "zero-extended";

    struct Case {
        const char* name;
        int32_t type, style;
        uint8_t crossSize;
        // The grid flag as a signed 16-bit number: bit 0 quadratic, bit 1 radial, bit 2 lines, bit
        // 3 crosses, bit 4 automatic regeneration, bit 5 minor grid, and the cross size in the
        // high byte.
        int storedFlag;
    };
    // Size 2 with bits 0, 2 and 5 gives 0x0225. Size 99 is 0x63, and bits 1, 3 and 5 give 0x2A.
    // Size 200 is 0xC8, which sets the sign bit: 0xC829 is 51241 unsigned and is stored as 51241 -
    // 65536 = -14295, yet must read back as 200.
    const Case cases[] = {
        {"quadratic lines", 0, 0, 2, 0x0225},
        {"radial crosses 99", 1, 1, 99, 0x632A},
        {"crosses 200 stored negative", 0, 1, 200, int(int16_t(0xC829))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridParams r = grid();
        r.gridType = c.type;
        r.gridStyle = c.style;
        r.crossSize = c.crossSize;
        // Keeps bit 4 clear, which the expected flags above rely on. The minor grid stays at its
        // default of on, which is where their 0x20 comes from.
        r.autoRegen = false;
        r.minCellArea = 0.25;
        r.origin = KvGePoint3d(1, -2, 3);
        r.firstPoint = KvGePoint3d(4, 5, 6);
        r.secondPoint = KvGePoint3d(7, 8, 9.5);
        r.firstCount = -999;
        r.secondCount = 999;
        r.majorColor = KvLmColorDef(1, 2, 3);
        r.xDivide = 10;
        // Set only to show that it gets lost: the record read back keeps the 0 it started with.
        r.gridStep = 4.0;
        writeGridSettings(r);
        EXPECT_EQ(stored("settings/grid/flag").toInt(), c.storedFlag);
        GridParams back = grid();
        readGridSettings(back);
        EXPECT_TRUE(sameGrid(back, r));
        EXPECT_EQ(back.gridStep, 0.0) << "the step is never stored";
    }
    EXPECT_FALSE(storedHas("settings/grid/step"));
}

TEST_F(RecordsTest, StoredBitValues) {
    writePerformanceSettings(performance(), QString());
    // The upper half holds maxRegenThreads (4), and the low half is 0x21: bit 0 for blocksCache
    // and bit 5 for geometryShaderUsage.
    EXPECT_EQ(stored("settings/performanceflag").toLongLong(), 0x40021);
    EXPECT_EQ(stored("settings/performancefps").toDouble(), 15.0);

    GeneralParams all = general();
    // Turns on all the switches of both flag words. Eleven of them fill bits 0 to 10 of the
    // general flag; the other seven fill bit 0 and bits 2 to 7 of the device flag, which leaves
    // the gap at bit 1.
    for (bool* b :
         {&all.mtOpen, &all.isolateHidePerSession, &all.createLsf, &all.partialIndexes,
          &all.partialOpen, &all.useAnimation, &all.enableGrid, &all.enableWcs, &all.enableFps,
          &all.enableViewCube, &all.useGpuForSelection, &all.blockCacheInSceneGraph,
          &all.ttfCacheInSceneGraph, &all.doubleBufferEnabled, &all.enableSoftwareHLR,
          &all.useVisualStyles, &all.useOverlayBuffers, &all.useSceneGraph})
        *b = true;
    // The device is stored as a name, and kinds 1 and 2 share the name OpenGL. Writing 2 therefore
    // reads back as 1, so this kind does not survive a round trip.
    all.device = 2;
    writeGeneralSettings(all, QString());
    EXPECT_EQ(stored("settings/general/flag").toUInt(), 0x7FFu) << "bits 11-15 are 0";
    EXPECT_EQ(stored("settings/general/flag_device").toUInt(), 0xFDu) << "bit 1 is 0";
    EXPECT_EQ(stored("settings/general/device").toString(), QStringLiteral("OpenGL"));
    EXPECT_FALSE(storedHas("settings/general/rendermode"));
    EXPECT_FALSE(storedHas("settings/general/deviceflag"));
    GeneralParams back = general();
    readGeneralSettings(back, QString(), false);
    EXPECT_EQ(back.device, 1);

    // Bits written by another version above bit 10 are ignored.
    put("settings/general/flag", 0xF800u | (1u << 5));
    readGeneralSettings(back, QString(), false);
    EXPECT_TRUE(back.enableGrid);
    EXPECT_FALSE(back.mtOpen);
}

TEST_F(RecordsTest, PerFormatKeysStandAlone) {
    // Three sources with different answers: a global 0, a value of 1 for the exact suffix, and no
    // key at all for the lower-case one. Whatever the read returns shows which source it used.
    put("settings/general/flag_device", 0);
    put("settings/general/selectability", QStringLiteral("Faces"));
    put("settings/general/flag_device/Dwg", 1);
    put("settings/performanceflag", 0);
    GeneralParams g = general();
    readGeneralSettings(g, QStringLiteral("dwg"), false);
    EXPECT_TRUE(g.enableSoftwareHLR && g.useVisualStyles && g.ttfCacheInSceneGraph)
        << "the lower-case key is absent: 221, not the global 0 nor Dwg's 1";
    EXPECT_FALSE(g.useSceneGraph);
    // The global text Faces is not a fallback for a format without a key of its own; the absent
    // value is used instead.
    EXPECT_EQ(g.selectability, QStringLiteral("Geometries"));
    readGeneralSettings(g, QStringLiteral("Dwg"), false);
    // The stored 1 has only bit 0 set, which is doubleBufferEnabled; the other device switches
    // read as off and are not filled in from 221.
    EXPECT_TRUE(g.doubleBufferEnabled);
    EXPECT_FALSE(g.enableSoftwareHLR);

    PerformanceParams p = performance();
    readPerformanceSettings(p, QStringLiteral("Stl"));
    // The global flag is 0 here, so falling back to it would have cleared this switch.
    EXPECT_TRUE(p.blocksCache) << "absent suffixed flag: the defaults";
    p.fps = 33.0;
    writePerformanceSettings(p, QStringLiteral("Stl"));
    EXPECT_TRUE(storedHas("settings/performanceflag/Stl"));
    EXPECT_FALSE(storedHas("settings/performancefps/Stl"));
    EXPECT_EQ(stored("settings/performancefps").toDouble(), 33.0) << "the fps is never suffixed";
    EXPECT_EQ(stored("settings/performanceflag").toInt(), 0) << "the global flag stays";
}

TEST_F(RecordsTest, ValuesThatDoNotConvert) {
    // A key that is present but holds no number is not the same as an absent key: it converts to
    // 0, so the switches turn off instead of taking their absent values.
    put("settings/general/flag", QStringLiteral("many"));
    put("settings/general/zoomstep", QStringLiteral("fast"));
    put("settings/performanceflag", QStringLiteral("x"));
    put("settings/performancefps", QStringLiteral("slow"));
    put("settings/appearance/bgcolor", QStringLiteral("blue"));
    // Too large for the 8-bit weight. The value is cut and not clamped: 300 - 256 = 44.
    put("settings/appearance/markup/weight", 300);
    // The same cut at 16 bits: 65543 keeps only its low half, 7.
    put("settings/appearance/shadowparameters", 65536 + 7);
    put("settings/grid/flag", QStringLiteral("abc"));
    put("settings/grid/firstcnt", QStringLiteral("ten"));
    put("settings/grid/majorcolor", QStringLiteral("no colour"));
    put("settings/grid/minorcolor", QStringLiteral("#00ff00"));

    GeneralParams g = general();
    readGeneralSettings(g, QString(), false);
    EXPECT_FALSE(g.mtOpen || g.useAnimation || g.enableWcs || g.enableViewCube);
    EXPECT_EQ(g.zoomStep, 0.0);
    PerformanceParams p = performance();
    readPerformanceSettings(p, QString());
    EXPECT_FALSE(p.blocksCache || p.geometryShaderUsage);
    // Thread count and switches share one number, so a text that does not convert clears the count
    // too, where an absent key would give 4.
    EXPECT_EQ(p.maxRegenThreads, 0);
    EXPECT_EQ(p.fps, 0.0);
    EXPECT_EQ(fixedFrameRateFps(p), 1.0) << "a view never navigates at 0 frames per second";
    AppearanceParams a = appearance();
    readAppearanceSettings(a);
    EXPECT_EQ(a.backgroundColor, 0u);
    EXPECT_EQ(a.markupWeight, 300 & 0xFF);
    EXPECT_EQ(a.shadowParameters, 7);
    GridParams r = grid();
    readGridSettings(r);
    // With flag 0 neither type bit is set. The result shows that quadratic needs bit 0 to be set,
    // and likewise lines need bit 2; otherwise the grid is radial with crosses.
    EXPECT_EQ(r.gridType, 1) << "bits 0 and 1 clear: radial";
    EXPECT_EQ(r.gridStyle, 1) << "bits 2 and 3 clear: crosses";
    EXPECT_EQ(r.firstCount, 0);
    // A text that names no colour gives black and not the default major colour.
    EXPECT_EQ(r.majorColor, KvLmColorDef(0, 0, 0));
    EXPECT_EQ(r.minorColor, KvLmColorDef(0, 255, 0));

    // Proper numbers over the same keys: a stored 0 is a valid value with all switches off, and
    // the rate is read independently of it.
    put("settings/performanceflag", 0);
    put("settings/performancefps", 30.0);
    readPerformanceSettings(p, QString());
    EXPECT_FALSE(p.blocksCache || p.enableMultithread || p.geometryShaderUsage);
    EXPECT_EQ(p.fps, 30.0);
}

// The record and the store keep the rate as given; the limits apply only when it is used. Results
// lie between 1 and 45, and a value that is not a number gives 15, since no comparison with a
// limit could place it.
TEST(FixedFrameRate, RateIsClampedWhereItIsUsed) {
    struct Case {
        const char* name;
        double stored, used;
    };
    const Case cases[] = {
        {"zero", 0.0, 1.0},      {"negative", -5.0, 1.0},           {"in range", 20.0, 20.0},
        {"above", 1000.0, 45.0}, {"no number", std::nan(""), 15.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerformanceParams p = performance();
        p.fps = c.stored;
        EXPECT_EQ(fixedFrameRateFps(p), c.used);
    }
}

// A device of a fresh database, its option set calls counted.
class DeviceTest : public LmDatabaseFixture {
protected:
    // Gives each test a device of its own in the database handed in by the fixture. The handle is
    // kept as a member, so the tests and the counting helpers below look at the same device.
    void fill(const KvLmDatabasePtr& db) override {
        m_device = db->createDevice(u"D").openObject(1);
    }
    void TearDown() override {
        // The device handle is let go before the base class tears down, so that it does not
        // outlive the database it came from.
        m_device = nullptr;
        LmDatabaseFixture::TearDown();
    }
    // The options set since `before`.
    std::set<int32_t> setSince(const std::vector<int64_t>& before) const {
        std::set<int32_t> out;
        for (int32_t o = 0; o <= KvLmGsDevice::kMaxDeviceOption; ++o)
            if (m_device->getOptionSetCount(o) != before[size_t(o)])
                out.insert(o);
        return out;
    }
    // One entry per option number, from 0 up to and including the largest, so an option number is
    // also its index in the vector.
    std::vector<int64_t> setCounts() const {
        std::vector<int64_t> v;
        for (int32_t o = 0; o <= KvLmGsDevice::kMaxDeviceOption; ++o)
            v.push_back(m_device->getOptionSetCount(o));
        return v;
    }

    KvLmGsDevicePtr m_device;
};

TEST_F(DeviceTest, MatchingDeviceGetsNoSetCall) {
    GeneralParams g = general();
    PerformanceParams p = performance();
    AppearanceParams a = appearance();
    // The first round brings the fresh device into line with the records. Only after that can the
    // second round below be expected to make no set call at all.
    applyGeneralToDevice(g, m_device);
    applyPerformanceToDevice(p, m_device);
    applyAppearanceToDevice(a, m_device);
    EXPECT_EQ(m_device->getOptionInt(KvLmDeviceOption::kOption37), 3);
    // Read through the 16-bit getter; the 4 is the default thread count, the same number that
    // fills the upper half of the stored performance flag.
    EXPECT_EQ(m_device->getOptionInt16(KvLmDeviceOption::kMaxRegenThreads), 4);
    EXPECT_EQ(m_device->getOptionDouble(KvLmDeviceOption::kAntialiasing2dLevelExt), 0.25);
    EXPECT_FALSE(generalDeviceDiffers(g, m_device));
    // The device total is taken here, after the first round and the reads, so a single needless
    // set call in the second round changes it.
    const int64_t sets = m_device->getCounters().m_optionSets;
    applyGeneralToDevice(g, m_device);
    applyPerformanceToDevice(p, m_device);
    EXPECT_FALSE(applyAppearanceToDevice(a, m_device));
    EXPECT_EQ(m_device->getCounters().m_optionSets, sets);

    // Each rebuild option alone makes the device differ.
    struct Case {
        const char* name;
        std::function<void(GeneralParams&)> change;
    };
    // The numbers used as names are those of the device options. Each case alters one field of a
    // copy of g, so a difference can be traced to that option alone.
    const Case cases[] = {
        {"device kind", [](GeneralParams& r) { r.device = 1; }},
        {"0", [](GeneralParams& r) { r.doubleBufferEnabled = false; }},
        {"4", [](GeneralParams& r) { r.enableSoftwareHLR = false; }},
        {"12", [](GeneralParams& r) { r.useVisualStyles = false; }},
        {"13", [](GeneralParams& r) { r.useOverlayBuffers = false; }},
        {"16", [](GeneralParams& r) { r.useSceneGraph = true; }},
        {"37", [](GeneralParams& r) { r.blockCacheInSceneGraph = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneralParams r = g;
        c.change(r);
        EXPECT_TRUE(generalDeviceDiffers(r, m_device));
    }
    // Grid and zoom settings belong to no option that is compared here, so changing them must not
    // make the device count as different.
    GeneralParams other = g;
    other.enableGrid = true;
    other.zoomStep = 9.0;
    EXPECT_FALSE(generalDeviceDiffers(other, m_device));
}

TEST_F(DeviceTest, GeometryShaderLevelStaysWhileWanted) {
    struct Case {
        const char* name;
        bool wanted;
        int32_t before, after;
    };
    // Wanted is a plain yes or no, but the device holds a level. Only level 0 is raised, to 3; a
    // level of 1 or 2 already counts as on and is left alone. Not wanted always ends at 0.
    const Case cases[] = {
        {"off to on", true, 0, 3},  {"level 1 stays", true, 1, 1}, {"level 2 stays", true, 2, 2},
        {"on to off", false, 2, 0}, {"off stays", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the device at the starting level directly, so no case depends on what the one
        // before it left behind.
        m_device->setOptionInt(KvLmDeviceOption::kGeometryShaderUsage, c.before);
        PerformanceParams p = performance();
        p.geometryShaderUsage = c.wanted;
        applyPerformanceToDevice(p, m_device);
        EXPECT_EQ(m_device->getOptionInt(KvLmDeviceOption::kGeometryShaderUsage), c.after);
    }
}

TEST_F(DeviceTest, AppearanceStepsAndTheirResults) {
    using namespace KvLmDeviceOption;
    struct Case {
        const char* name;
        std::function<void(AppearanceParams&)> change;
        // Exactly these options must be set, no more and no fewer. An empty set means that the
        // change must cause no set call.
        std::set<int32_t> options;
        // The expected return value: whether the applied change asks for a regeneration. Highlight
        // and transparency changes do not; changes to anti-aliasing, shadows and ambient occlusion
        // in the cases below do.
        bool regen;
    };
    // Three cases stand out. With highlight type 0 a changed colour is not passed on. The 2d
    // property sets no option yet asks for a regeneration. A level that is off by 1e-12 lies
    // within the tolerance of 1e-10 and counts as equal.
    const Case cases[] = {
        {"highlight type",
         [](AppearanceParams& r) { r.highlightType = 2; },
         {kHighlightType},
         false},
        {"highlight colour",
         [](AppearanceParams& r) { r.highlightColor = 0x40112233; },
         {kHighlightColor},
         false},
        {"type 0 leaves the colour",
         [](AppearanceParams& r) {
             r.highlightType = 0;
             r.highlightColor = 1;
         },
         {kHighlightType},
         false},
        {"sub-entity",
         [](AppearanceParams& r) { r.highlightSubEntities = false; },
         {kSubEntityHighlight},
         false},
        {"transparency mode",
         [](AppearanceParams& r) { r.transparencyMode = 0; },
         {kTransparencyMode},
         false},
        {"3d for 2d",
         [](AppearanceParams& r) { r.antialiasing3dFor2d = true; },
         {kAntialiasing3dFor2d},
         true},
        {"2d property", [](AppearanceParams& r) { r.antialiasing2d = true; }, {}, true},
        {"2d level",
         [](AppearanceParams& r) { r.antialiasing2dLevel = 3.0; },
         {kAntialiasing2dLevel},
         true},
        {"2d level within 1e-10",
         [](AppearanceParams& r) { r.antialiasing2dLevel += 1e-12; },
         {},
         false},
        {"2d multiplier",
         [](AppearanceParams& r) { r.antialiasing2dLevelExt = 1.0; },
         {kAntialiasing2dLevelExt},
         true},
        {"anti-aliasing off",
         [](AppearanceParams& r) { r.antialiasing = false; },
         {kAntialiasing},
         true},
        {"quality",
         [](AppearanceParams& r) { r.antialiasingQuality = 2; },
         {kAntialiasingQuality},
         true},
        {"shadows", [](AppearanceParams& r) { r.shadowParameters = 1; }, {kShadowParameters}, true},
        {"vsm", [](AppearanceParams& r) { r.shadowVsm = 0.5; }, {kShadowVsm}, true},
        {"softness",
         [](AppearanceParams& r) { r.shadowSoftnessOverride = 1; },
         {kShadowSoftnessOverride},
         true},
        {"map size",
         [](AppearanceParams& r) { r.shadowMapSizeOverride = 64; },
         {kShadowMapSizeOverride},
         true},
        {"ssao", [](AppearanceParams& r) { r.ssaoEnable = true; }, {kAmbientOcclusion}, true},
        {"ssao loops",
         [](AppearanceParams& r) { r.ssaoLoops = 8; },
         {kAmbientOcclusionLoops},
         true},
        {"ssao radius",
         [](AppearanceParams& r) { r.ssaoRadius = 2.0; },
         {kAmbientOcclusionRadius},
         true},
        {"ssao power",
         [](AppearanceParams& r) { r.ssaoPower = 3.0; },
         {kAmbientOcclusionPower},
         true},
        {"ssao blur",
         [](AppearanceParams& r) { r.ssaoBlurRadius = 0; },
         {kAmbientOcclusionBlurRadius},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns the device to the defaults before each case. This has to happen before the
        // counts are taken, or the set calls of the reset would be mixed with those of the case.
        applyAppearanceToDevice(appearance(), m_device);
        AppearanceParams r = appearance();
        c.change(r);
        const auto before = setCounts();
        EXPECT_EQ(applyAppearanceToDevice(r, m_device), c.regen);
        EXPECT_EQ(setSince(before), c.options);
    }

    // Anti-aliasing on alone asks for no regeneration.
    AppearanceParams off = appearance();
    // The reverse of the case above: turning anti-aliasing off asks for a regeneration, while
    // turning it on again sets the option and returns false. The device must be switched off
    // first, or the second call would find nothing to do.
    off.antialiasing = false;
    applyAppearanceToDevice(off, m_device);
    EXPECT_FALSE(applyAppearanceToDevice(appearance(), m_device));
    EXPECT_TRUE(m_device->getOptionBool(kAntialiasing));
}

TEST_F(DeviceTest, FailedReadsSkipTheLaterSteps) {
    using namespace KvLmDeviceOption;
    // Makes the options of this range unsupported, so that reading them fails. The steps before
    // them still run on a fresh device, which differs from the defaults in the four options
    // expected below.
    for (int32_t o = kAntialiasing2dLevel; o <= kAmbientOcclusionBlurRadius; ++o)
        m_device->setOptionSupported(o, false);
    AppearanceParams a = appearance();
    const auto before = setCounts();
    // The sequence ends without throwing, and false tells the caller that no regeneration is
    // needed, since the steps that could ask for one were not reached.
    EXPECT_FALSE(applyAppearanceToDevice(a, m_device));
    const std::set<int32_t> early = {kHighlightType, kHighlightColor, kSubEntityHighlight,
                                     kTransparencyMode};
    EXPECT_EQ(setSince(before), early) << "30 matches (false); 22 to 35 untouched";
    // Starts at 0 so that only the getter can make it non-zero. Passing this pointer is how a
    // caller learns of a failed read.
    int32_t result = 0;
    m_device->getOptionDouble(kShadowVsm, &result);
    EXPECT_NE(result, 0);
    // One past the largest number is reported in the same way as a known option that is
    // unsupported. The result still holds the earlier error at this point, so it is the call
    // itself that must leave it non-zero.
    m_device->getOptionBool(KvLmGsDevice::kMaxDeviceOption + 1, &result);
    EXPECT_NE(result, 0) << "an unknown option";
}

TEST_F(DeviceTest, EmptyHandlesRaiseTheNullInterfaceError) {
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Each call gets a default-constructed handle, which is null. The records are valid, so the
    // handle is the only thing that can raise the error.
    const Case cases[] = {
        {"general", [] { applyGeneralToDevice(general(), KvLmGsDevicePtr()); }},
        {"performance", [] { applyPerformanceToDevice(performance(), KvLmGsDevicePtr()); }},
        {"appearance", [] { applyAppearanceToDevice(appearance(), KvLmGsDevicePtr()); }},
        {"append grid", [] { appendGridGeometry(grid(), KvLmEntityPtr()); }},
        {"grid entity", [] { applyGridToEntity(grid(), KvLmEntityPtr()); }},
        {"grid data", [] { applyGridToGridData(grid(), KvLmGridDataPtr()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only when the call returned normally, which would mean that the null handle
            // was silently accepted.
            ADD_FAILURE() << "no error";
        } catch (const KvLmError& e) {
            // The same code is expected from all six functions, so callers can treat an empty
            // handle alike wherever it turns up.
            EXPECT_EQ(e.code(), 12);
        }
    }
}

TEST_F(DeviceTest, GridOperationsReachTheGeometry) {
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmModelPtr model = db->createModel(u"$grid").openObject(1);
    KvLmEntityPtr e = model->appendEntity(u"GRID").openObject(1);
    GridParams r = grid();
    r.gridType = 1;
    r.firstCount = 3;
    r.secondCount = 4;
    r.minCellArea = 0.005;
    r.crossSize = 200;
    r.gridStyle = 1;
    r.autoRegen = false;
    r.minorGrid = false;
    r.xDivide = 7;
    // Set to the opposite of the record, so the false read further down proves that
    // applyGridToEntity wrote it.
    e->setAutoRegen(true);
    // Has to come first: it creates the grid geometry that the iterator below finds.
    // applyGridToEntity handles what belongs to the entity, such as its colour and automatic
    // regeneration.
    appendGridGeometry(r, e);
    applyGridToEntity(r, e);
    EXPECT_FALSE(e->getAutoRegen());
    // The entity takes the major colour of the record, which is still the default here; the minor
    // colour goes to the grid data and is checked at the end.
    EXPECT_EQ(e->getColor(), KvLmColorDef(194, 194, 255));
    KvLmGridDataPtr data = e->getGeometriesIterator().current().openAsGrid();
    // Stops the test here if the first geometry is not a grid, since the calls below go through
    // this handle.
    ASSERT_FALSE(data.isNull());
    applyGridToGridData(r, data);
    // The record and the geometry use different scales: 0.005 in the record becomes 5 in the grid
    // data, a factor of 1000.
    EXPECT_DOUBLE_EQ(data->getMinCellArea(), 5.0);
    // 200 does not fit a signed byte, so this also shows that the size reaches the geometry
    // without turning negative.
    EXPECT_EQ(data->getCrossSize(), 200);
    EXPECT_EQ(data->getGridStyle(), 1);
    EXPECT_EQ(data->getGridType(), 1);
    EXPECT_EQ(data->getSecondCount(), 4);
    // Starts as true, against the expected false, so the getter must really write it. Colour and
    // divisions are handed over even when the minor grid is off, which keeps them for when it is
    // turned on again.
    bool on = true;
    KvLmColorDef c;
    int32_t x = 0, y = 0;
    data->getMinor(on, c, x, y);
    EXPECT_FALSE(on);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(c, KvLmColorDef(230, 230, 255));
}

TEST_F(RecordsTest, BinaryStoreReadsAsEmpty) {
    // Another program's binary file where the INI store belongs.
    QDir().mkpath(m_dir.path() + QStringLiteral("/Kestrel Group"));
    QFile file(m_dir.path() + QStringLiteral("/Kestrel Group/Kestrel Viewer.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes;
    // A fixed pattern, so each run sees the same file. As 151 is odd, the values go through all
    // 256 bytes before repeating: it starts 7, 158, 53, and over 4096 steps each byte, zero
    // included, occurs 16 times.
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 151 + 7) & 0xFF));
    file.write(bytes);
    // Closing writes out what is still buffered, so the reads below meet the complete file.
    file.close();
    GeneralParams g = general();
    readGeneralSettings(g, QString(), false);
    // Both switches read as off when a present value does not convert, so true shows that the keys
    // count as absent.
    EXPECT_TRUE(g.mtOpen && g.enableWcs) << "the absent values";
    PerformanceParams p = performance();
    readPerformanceSettings(p, QString());
    EXPECT_EQ(p.maxRegenThreads, 4);
    AppearanceParams a = appearance();
    readAppearanceSettings(a);
    EXPECT_EQ(a, appearance());
    GridParams r = grid();
    readGridSettings(r);
    // The value for an absent key, as with an empty store.
    EXPECT_EQ(r.minCellArea, 0.001);
}

// One stored field of a record: a change of the field from its default, the one key it must
// reach and the text stored there, and the same change read back.
template <class Record>
struct KeyCase {
    // The full path including any format suffix, since it is compared as a whole with the keys
    // found in the store.
    const char* key;
    // Must really alter the record; a change that sets the default again is rejected by roundTrip.
    std::function<void(Record&)> change;
    // The stored value after conversion to text, so a bool is given as true or false and a whole
    // double without decimals, such as 4.
    const char* storedText;
};

// Writes the default record, then the changed one: exactly `key` differs, holding the text; a
// record read back from the store equals the changed one.
template <class Record>
void roundTrip(const KeyCase<Record>& c, const Record& defaults,
               const std::function<void(const Record&)>& write,
               const std::function<void(Record&)>& read,
               const std::function<bool(const Record&, const Record&)>& same) {
    SCOPED_TRACE(c.key);
    // A store of its own for each case, so nothing written by the previous case or by the
    // surrounding test can appear among the keys.
    ScopedSettingsDir dir;
    // Writing the defaults first creates the keys. Without this step each key would be new after
    // the second write, and the one that changed could not be singled out.
    write(defaults);
    const auto settings = openViewerSettings();
    // The old values are copied as text before the second write, so they do not depend on what the
    // open handle returns later.
    QMap<QString, QString> before;
    for (const QString& k : settings->allKeys())
        before.insert(k, settings->valueAtPath(k).toString());
    Record changed = defaults;
    c.change(changed);
    // Without a real change the rest would prove nothing. A failure leaves only this function, so
    // the loop in the calling test goes on with its next case.
    ASSERT_FALSE(same(changed, defaults)) << "the change leaves the record as it was";
    write(changed);
    const auto after = openViewerSettings();
    QStringList differing;
    for (const QString& k : after->allKeys())
        if (!before.contains(k) || before.value(k) != after->valueAtPath(k).toString())
            differing << k;
    // Compares the whole list: a field that reaches no key gives an empty list, and one that also
    // disturbs another key gives two entries.
    EXPECT_EQ(differing, QStringList{QString::fromLatin1(c.key)});
    EXPECT_EQ(after->valueAtPath(QString::fromLatin1(c.key)).toString().toStdString(),
              std::string(c.storedText));
    // Starts from the defaults, so the changed field must come from the store; a read function
    // that forgot it would leave the default and fail.
    Record back = defaults;
    read(back);
    EXPECT_TRUE(same(back, changed));
}

TEST_F(RecordsTest, EveryGeneralFieldRoundTripsUnderItsKey) {
    // The defaults store "flag" 1502 and "flag_device" 221; each case flips one field.
    using R = GeneralParams;
    // 1502 has bits 1 to 4, 6 to 8 and 10 set, so a case subtracts the weight of a bit that is on
    // or adds that of one that is off: mtOpen is bit 1, 1502 - 2 = 1500, and enableGrid is bit 5,
    // 1502 + 32 = 1534. Only the device flag and the selectability carry the format suffix.
    const KeyCase<R> cases[] = {
        {"settings/general/flag", [](R& r) { r.createLsf = true; }, "1503"},
        {"settings/general/flag", [](R& r) { r.mtOpen = false; }, "1500"},
        {"settings/general/flag", [](R& r) { r.isolateHidePerSession = false; }, "1498"},
        {"settings/general/flag", [](R& r) { r.useAnimation = false; }, "1494"},
        {"settings/general/flag", [](R& r) { r.enableWcs = false; }, "1486"},
        {"settings/general/flag", [](R& r) { r.enableGrid = true; }, "1534"},
        {"settings/general/flag", [](R& r) { r.enableFps = false; }, "1438"},
        {"settings/general/flag", [](R& r) { r.partialIndexes = false; }, "1374"},
        {"settings/general/flag", [](R& r) { r.partialOpen = false; }, "1246"},
        {"settings/general/flag", [](R& r) { r.useGpuForSelection = true; }, "2014"},
        {"settings/general/flag", [](R& r) { r.enableViewCube = false; }, "478"},
        {"settings/general/flag_device/Dwg", [](R& r) { r.doubleBufferEnabled = false; }, "220"},
        {"settings/general/flag_device/Dwg", [](R& r) { r.enableSoftwareHLR = false; }, "217"},
        {"settings/general/flag_device/Dwg", [](R& r) { r.useVisualStyles = false; }, "213"},
        {"settings/general/flag_device/Dwg", [](R& r) { r.useOverlayBuffers = false; }, "205"},
        {"settings/general/flag_device/Dwg", [](R& r) { r.useSceneGraph = true; }, "253"},
        {"settings/general/flag_device/Dwg", [](R& r) { r.blockCacheInSceneGraph = false; }, "157"},
        {"settings/general/flag_device/Dwg", [](R& r) { r.ttfCacheInSceneGraph = false; }, "93"},
        {"settings/general/selectability/Dwg", [](R& r) { r.selectability = "Edges"; }, "Edges"},
        {"settings/general/propertiestype", [](R& r) { r.propertiesType = 0; }, "0"},
        {"settings/general/zoomstep", [](R& r) { r.zoomStep = 7.25; }, "7.25"},
        {"settings/general/device", [](R& r) { r.device = 3; }, "DirectX"},
    };
    // The record type is given explicitly because it cannot be deduced from lambdas; once it is
    // fixed, they convert to the std::function parameters.
    for (const auto& c : cases)
        roundTrip<R>(
            c, general(), [](const R& r) { writeGeneralSettings(r, QStringLiteral("Dwg")); },
            [](R& r) { readGeneralSettings(r, QStringLiteral("Dwg"), false); },
            [](const R& a, const R& b) { return !generalStoredFieldsDiffer(a, b); });
}

TEST_F(RecordsTest, EveryPerformanceFieldRoundTripsUnderItsKey) {
    // The defaults store "performanceflag" 0x40021 = 262177.
    using R = PerformanceParams;
    // The thread count is multiplied by 65536 and added to the low bits, which are 33 by default:
    // 9 gives 589824 + 33 = 589857, and -2 gives -131072 + 33 = -131039. The frame rate keeps its
    // plain key even though a format is passed.
    const KeyCase<R> cases[] = {
        {"settings/performanceflag/Bim", [](R& r) { r.blocksCache = false; }, "262176"},
        {"settings/performanceflag/Bim", [](R& r) { r.enableMultithread = true; }, "262179"},
        {"settings/performanceflag/Bim", [](R& r) { r.discardBackFaces = true; }, "262181"},
        {"settings/performanceflag/Bim", [](R& r) { r.useTTFCache = true; }, "262185"},
        {"settings/performanceflag/Bim", [](R& r) { r.useCompositeMetafiles = true; }, "262193"},
        {"settings/performanceflag/Bim", [](R& r) { r.geometryShaderUsage = false; }, "262145"},
        {"settings/performanceflag/Bim", [](R& r) { r.fixedFrameRate = true; }, "262241"},
        {"settings/performanceflag/Bim", [](R& r) { r.maxRegenThreads = 9; }, "589857"},
        {"settings/performanceflag/Bim", [](R& r) { r.maxRegenThreads = -2; }, "-131039"},
        {"settings/performancefps", [](R& r) { r.fps = 30.5; }, "30.5"},
    };
    for (const auto& c : cases)
        roundTrip<R>(
            c, performance(),
            [](const R& r) { writePerformanceSettings(r, QStringLiteral("Bim")); },
            [](R& r) { readPerformanceSettings(r, QStringLiteral("Bim")); },
            [](const R& a, const R& b) { return !performanceStoredFieldsDiffer(a, b); });
}

TEST_F(RecordsTest, EveryAppearanceFieldRoundTripsUnderItsKey) {
    using R = AppearanceParams;
    // Colours are stored as unsigned decimal numbers: 0x123456 becomes 1193046, and 0xFF0000FF
    // stays positive as 4278190335 although its top bit is set.
    const KeyCase<R> cases[] = {
        {"settings/appearance/bgcolor", [](R& r) { r.backgroundColor = 0x123456; }, "1193046"},
        {"settings/appearance/markup/color", [](R& r) { r.markupColor = 0xFF00; }, "65280"},
        {"settings/appearance/markup/weight", [](R& r) { r.markupWeight = 250; }, "250"},
        {"settings/appearance/highlight/type", [](R& r) { r.highlightType = 0; }, "0"},
        {"settings/appearance/highlight/color", [](R& r) { r.highlightColor = 0xFF0000FFu; },
         "4278190335"},
        {"settings/appearance/highlight/transparency",
         [](R& r) { r.highlightTransparency = 0.125; }, "0.125"},
        {"settings/appearance/highlight/subentity", [](R& r) { r.highlightSubEntities = false; },
         "false"},
        {"settings/appearance/transparency/mode", [](R& r) { r.transparencyMode = 2; }, "2"},
        {"settings/appearance/antialiasing3dFor2d", [](R& r) { r.antialiasing3dFor2d = true; },
         "true"},
        {"settings/appearance/antialiasing2d", [](R& r) { r.antialiasing2d = true; }, "true"},
        {"settings/appearance/antialiasing2dlevel", [](R& r) { r.antialiasing2dLevel = 3.5; },
         "3.5"},
        {"settings/appearance/antialiasing2dlevelext",
         [](R& r) { r.antialiasing2dLevelExt = 1.75; }, "1.75"},
        {"settings/appearance/antialiasing", [](R& r) { r.antialiasing = false; }, "false"},
        {"settings/appearance/antialiasingquality", [](R& r) { r.antialiasingQuality = 5; }, "5"},
        {"settings/appearance/shadowparameters", [](R& r) { r.shadowParameters = 0x15; }, "21"},
        {"settings/appearance/shadowvsm", [](R& r) { r.shadowVsm = 0.5; }, "0.5"},
        {"settings/appearance/shadowsoftnessoverride", [](R& r) { r.shadowSoftnessOverride = 1; },
         "1"},
        {"settings/appearance/shadowmapsizeoverride", [](R& r) { r.shadowMapSizeOverride = 2048; },
         "2048"},
        {"settings/appearance/ssaoenable", [](R& r) { r.ssaoEnable = true; }, "true"},
        {"settings/appearance/ssaoloops", [](R& r) { r.ssaoLoops = 100; }, "100"},
        {"settings/appearance/ssaoradius", [](R& r) { r.ssaoRadius = 4.5; }, "4.5"},
        {"settings/appearance/ssaopower_2", [](R& r) { r.ssaoPower = 9.5; }, "9.5"},
        {"settings/appearance/ssaoblurradius", [](R& r) { r.ssaoBlurRadius = 16; }, "16"},
    };
    for (const auto& c : cases)
        roundTrip<R>(
            c, appearance(), [](const R& r) { writeAppearanceSettings(r); },
            [](R& r) { readAppearanceSettings(r); }, [](const R& a, const R& b) { return a == b; });
}

TEST_F(RecordsTest, EveryGridFieldRoundTripsUnderItsKey) {
    // The defaults store "flag" 0x225 = 549.
    using R = GridParams;
    // 549 is 512 + 32 + 4 + 1: cross size 2 in the high byte, minor grid, lines, quadratic.
    // Changing type or style swaps one bit for its neighbour, so radial gives 549 - 1 + 2 = 550.
    // Size 200 gives 0xC825 = 51237, stored as 51237 - 65536 = -14299. Grid colours are stored as
    // #rrggbb text, unlike those of the appearance record.
    const KeyCase<R> cases[] = {
        {"settings/grid/flag", [](R& r) { r.gridType = 1; }, "550"},
        {"settings/grid/flag", [](R& r) { r.gridStyle = 1; }, "553"},
        {"settings/grid/flag", [](R& r) { r.autoRegen = true; }, "565"},
        {"settings/grid/flag", [](R& r) { r.minorGrid = false; }, "517"},
        {"settings/grid/flag", [](R& r) { r.crossSize = 99; }, "25381"},
        {"settings/grid/flag", [](R& r) { r.crossSize = 200; }, "-14299"},
        {"settings/grid/minarea", [](R& r) { r.minCellArea = 0.25; }, "0.25"},
        {"settings/grid/originx", [](R& r) { r.origin.x = 1.5; }, "1.5"},
        {"settings/grid/originy", [](R& r) { r.origin.y = 2.5; }, "2.5"},
        {"settings/grid/originz", [](R& r) { r.origin.z = -3.5; }, "-3.5"},
        {"settings/grid/firstpointx", [](R& r) { r.firstPoint.x = 4; }, "4"},
        {"settings/grid/firstpointy", [](R& r) { r.firstPoint.y = 5; }, "5"},
        {"settings/grid/firstpointz", [](R& r) { r.firstPoint.z = 6; }, "6"},
        {"settings/grid/secondpointx", [](R& r) { r.secondPoint.x = 7; }, "7"},
        {"settings/grid/secondpointy", [](R& r) { r.secondPoint.y = 8; }, "8"},
        {"settings/grid/secondpointz", [](R& r) { r.secondPoint.z = 9; }, "9"},
        {"settings/grid/firstcnt", [](R& r) { r.firstCount = -12; }, "-12"},
        {"settings/grid/secondcnt", [](R& r) { r.secondCount = 34; }, "34"},
        {"settings/grid/xdivide", [](R& r) { r.xDivide = 5; }, "5"},
        {"settings/grid/ydivide", [](R& r) { r.yDivide = 6; }, "6"},
        {"settings/grid/majorcolor", [](R& r) { r.majorColor = KvLmColorDef(1, 2, 3); }, "#010203"},
        {"settings/grid/minorcolor", [](R& r) { r.minorColor = KvLmColorDef(4, 5, 6); }, "#040506"},
    };
    for (const auto& c : cases)
        roundTrip<R>(
            c, grid(), [](const R& r) { writeGridSettings(r); }, [](R& r) { readGridSettings(r); },
            sameGrid);
}

} // namespace
