// Settings records: defaults, the store and applying only what differs to a device.
#include "../support/ViewerTestApp.h"

#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>

#include <gtest/gtest.h>

TEST(SettingsRecords, EmptyStoreKeepsEveryDefault) {
    ScopedSettingsDir dir;
    AppearanceParams a, defaults;
    initAppearanceParams(a);
    initAppearanceParams(defaults);
    readAppearanceSettings(a);
    EXPECT_EQ(a, defaults);
    GeneralParams g;
    initGeneralParams(g);
    readGeneralSettings(g, QStringLiteral("Stl"));
    EXPECT_EQ(g.selectability, QStringLiteral("Default"));
    EXPECT_EQ(g.device, 0);
    PerformanceParams p;
    initPerformanceParams(p);
    readPerformanceSettings(p, QString());
    EXPECT_TRUE(p.blocksCache);
    EXPECT_EQ(p.fixedFrameRateValue, 15.0);
}

TEST(SettingsRecords, WriteThenReadAndPerFormatKeys) {
    ScopedSettingsDir dir;
    AppearanceParams a;
    initAppearanceParams(a);
    a.backgroundColor = 0x102030;
    a.shadowMapSizeOverride = 512;
    writeAppearanceSettings(a);
    AppearanceParams b;
    initAppearanceParams(b);
    readAppearanceSettings(b);
    EXPECT_EQ(b, a);
    EXPECT_EQ(openViewerSettings()->value("settings/appearance/bgcolor").toUInt(), 0x102030u);

    GeneralParams g;
    initGeneralParams(g);
    g.device = 3;
    writeGeneralSettings(g, QStringLiteral("Bim"));
    GeneralParams plain;
    initGeneralParams(plain);
    readGeneralSettings(plain, QString());
    EXPECT_EQ(plain.device, 0) << "the Bim copy is not the general one";
    readGeneralSettings(plain, QStringLiteral("Bim"));
    EXPECT_EQ(plain.device, 3);
    EXPECT_EQ(deviceKindOfName(QStringLiteral("Vulkan")), 1);
}

TEST(SettingsRecords, ApplyWritesOnlyWhatDiffers) {
    kvLmInitialize();
    const KvLmDatabaseId dbId = kvLmGetFactory().createDatabase();
    {
        KvLmDatabasePtr db = dbId.openObject(1);
        KvLmGsDevicePtr device = db->createDevice(u"D").openObject(1);
        PerformanceParams p;
        initPerformanceParams(p);
        applyPerformanceToDevice(p, device.get());
        EXPECT_EQ(device->getOptionInt(KvLmDeviceOption::kGeometryShaderUsage), 3);
        EXPECT_EQ(device->getOptionInt(KvLmDeviceOption::kMaxRegenThreads), 4);
        GeneralParams g;
        initGeneralParams(g);
        g.option37High = false;
        applyGeneralToDevice(g, device.get());
        EXPECT_EQ(device->getOptionInt(KvLmDeviceOption::kOption37), 1);
        AppearanceParams a;
        initAppearanceParams(a);
        a.ssaoEnable = !device->getOptionBool(KvLmDeviceOption::kAmbientOcclusion);
        EXPECT_TRUE(applyAppearanceToDevice(a, device.get()));
        struct Option {
            const char* name;
            int32_t option;
            int32_t value;
        };
        const Option ints[] = {
            {"highlight type", KvLmDeviceOption::kHighlightType, 1},
            {"highlight colour", KvLmDeviceOption::kHighlightColor, int32_t(0x8000e300)},
            {"transparency mode", KvLmDeviceOption::kTransparencyMode, 3},
            {"antialiasing quality", KvLmDeviceOption::kAntialiasingQuality, 4},
            {"shadow parameters", KvLmDeviceOption::kShadowParameters, 31},
        };
        for (const Option& o : ints) {
            SCOPED_TRACE(o.name);
            EXPECT_EQ(device->getOptionInt(o.option), o.value);
        }
        EXPECT_TRUE(device->getOptionBool(KvLmDeviceOption::kSubEntityHighlight));
        EXPECT_TRUE(device->getOptionBool(KvLmDeviceOption::kAntialiasing));
        EXPECT_EQ(device->getOptionBool(KvLmDeviceOption::kAmbientOcclusion), a.ssaoEnable);
        EXPECT_FALSE(applyAppearanceToDevice(a, device.get())) << "nothing differs the second time";

        // Without highlighting the colour stays as it was; the type alone is a change.
        a.highlightType = 0;
        a.highlightColor = 0x00123456;
        EXPECT_TRUE(applyAppearanceToDevice(a, device.get()));
        EXPECT_EQ(device->getOptionInt(KvLmDeviceOption::kHighlightType), 0);
        EXPECT_EQ(device->getOptionInt(KvLmDeviceOption::kHighlightColor), int32_t(0x8000e300));
    }
    kvLmGetFactory().removeDatabase(dbId);
    kvLmUninitialize();
}
