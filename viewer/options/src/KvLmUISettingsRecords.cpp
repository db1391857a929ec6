// Defaults, store and device operations of the settings records.
#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>

namespace {
// Bits of "settings/general/flag".
enum GeneralFlag : int {
    kMultithreadedOpen = 1 << 0,
    kIsolateHides = 1 << 1,
    kPartialOpen = 1 << 2,
    kUseAnimation = 1 << 3,
    kEnableGrid = 1 << 4,
    kEnableWcs = 1 << 5,
    kEnableFps = 1 << 6,
    kPartialIndexes = 1 << 7,
    kEnableViewCube = 1 << 8,
    kUseGpuForSelection = 1 << 9,
};
// Bits of "settings/general/deviceflag".
enum DeviceFlag : int {
    kDoubleBuffer = 1 << 0,
    kSoftwareHlr = 1 << 1,
    kUseVisualStyles = 1 << 2,
    kUseOverlayBuffers = 1 << 3,
    kUseSceneGraph = 1 << 4,
    kOption37Low = 1 << 5,
    kOption37High = 1 << 6,
};
// Bits of "settings/performanceflag".
enum PerformanceFlag : int {
    kBlocksCache = 1 << 0,
    kEnableMultithread = 1 << 1,
    kDiscardBackFaces = 1 << 2,
    kUseTtfCache = 1 << 3,
    kUseCompositeMetafiles = 1 << 4,
    kGeometryShaderUsage = 1 << 5,
    kFixedFrameRate = 1 << 6,
};

QString keyFor(const QString& key, const QString& suffix) {
    return suffix.isEmpty() ? key : key + QLatin1Char('/') + suffix;
}
bool bit(int flags, int b) {
    return (flags & b) != 0;
}
int setBit(bool on, int b) {
    return on ? b : 0;
}

template <class T>
void setIfDiffers(KvLmGsDevice* device, int32_t option, T value) {
    if constexpr (std::is_same_v<T, bool>) {
        if (device->getOptionBool(option) != value)
            device->setOptionBool(option, value);
    } else {
        if (device->getOptionInt(option) != static_cast<int32_t>(value))
            device->setOptionInt(option, static_cast<int32_t>(value));
    }
}
} // namespace

void initGeneralParams(GeneralParams& p) {
    p.multithreadedOpen = true;
    p.isolateHides = true;
    p.selectability = QStringLiteral("Default");
    p.partialIndexes = true;
    p.partialOpen = true;
    p.useAnimation = true;
    p.zoomStep = 2.0;
    p.enableGrid = false;
    p.enableWcs = true;
    p.enableFps = true;
    p.enableViewCube = true;
    p.useGpuForSelection = false;
    p.option37Low = true;
    p.option37High = true;
    p.device = 0;
    p.doubleBuffer = true;
    p.softwareHlr = true;
    p.useVisualStyles = true;
    p.useOverlayBuffers = true;
    p.useSceneGraph = false;
    p.modelHub = false;
    p.propertiesType = 1;
    p.renderMode = 0;
}

void initPerformanceParams(PerformanceParams& p) {
    p.blocksCache = true;
    p.enableMultithread = false;
    p.discardBackFaces = false;
    p.useTtfCache = false;
    p.maxRegenThreads = 4;
    p.useCompositeMetafiles = false;
    p.geometryShaderUsage = true;
    p.fixedFrameRate = false;
    p.fixedFrameRateValue = 15.0;
    p.modelHub = false;
}

void initGridParams(GridParams& p) {
    p.enabled = false;
    p.origin = KvGePoint3d();
    p.firstPoint = KvGePoint3d();
    p.secondPoint = KvGePoint3d();
    p.firstCount = 10;
    p.secondCount = 10;
    p.gridKind = 0;
    p.gridStep = 0.0;
    p.majorColor = KvLmColorDef(128, 128, 128);
    p.minorColor = KvLmColorDef(200, 200, 200);
    p.flags = 0;
    p.minArea = 0.0;
    p.minorEnabled = false;
    p.xDivisions = 5;
    p.yDivisions = 5;
}

int deviceKindOfName(const QString& name) {
    if (name == QLatin1String("OpenGLES2"))
        return 0;
    if (name == QLatin1String("DirectX"))
        return 3;
    if (name == QLatin1String("GDI"))
        return 4;
    return 1;
}

QString deviceNameOfKind(int kind) {
    switch (kind) {
    case 0:
        return QStringLiteral("OpenGLES2");
    case 3:
        return QStringLiteral("DirectX");
    case 4:
        return QStringLiteral("GDI");
    default:
        return QStringLiteral("OpenGL");
    }
}

void readGeneralSettings(GeneralParams& p, const QString& suffix, int) {
    const auto s = openViewerSettings();
    const QString g = QStringLiteral("settings/general/");
    if (s->contains(g + QStringLiteral("flag"))) {
        const int f = s->value(g + QStringLiteral("flag")).toInt();
        p.multithreadedOpen = bit(f, kMultithreadedOpen);
        p.isolateHides = bit(f, kIsolateHides);
        p.partialOpen = bit(f, kPartialOpen);
        p.useAnimation = bit(f, kUseAnimation);
        p.enableGrid = bit(f, kEnableGrid);
        p.enableWcs = bit(f, kEnableWcs);
        p.enableFps = bit(f, kEnableFps);
        p.partialIndexes = bit(f, kPartialIndexes);
        p.enableViewCube = bit(f, kEnableViewCube);
        p.useGpuForSelection = bit(f, kUseGpuForSelection);
    }
    const QString deviceFlagKey = keyFor(g + QStringLiteral("deviceflag"), suffix);
    if (s->contains(deviceFlagKey)) {
        const int f = s->value(deviceFlagKey).toInt();
        p.doubleBuffer = bit(f, kDoubleBuffer);
        p.softwareHlr = bit(f, kSoftwareHlr);
        p.useVisualStyles = bit(f, kUseVisualStyles);
        p.useOverlayBuffers = bit(f, kUseOverlayBuffers);
        p.useSceneGraph = bit(f, kUseSceneGraph);
        p.option37Low = bit(f, kOption37Low);
        p.option37High = bit(f, kOption37High);
    }
    const QString deviceKey = keyFor(g + QStringLiteral("device"), suffix);
    if (s->contains(deviceKey))
        p.device = deviceKindOfName(s->value(deviceKey).toString());
    const QString selKey = keyFor(g + QStringLiteral("selectability"), suffix);
    if (s->contains(selKey))
        p.selectability = s->value(selKey, QStringLiteral("Geometries")).toString();
    if (s->contains(g + QStringLiteral("zoomstep")))
        p.zoomStep = s->value(g + QStringLiteral("zoomstep")).toDouble();
    if (s->contains(g + QStringLiteral("rendermode")))
        p.renderMode = s->value(g + QStringLiteral("rendermode")).toInt();
    if (s->contains(g + QStringLiteral("propertiestype")))
        p.propertiesType = s->value(g + QStringLiteral("propertiestype")).toInt();
}

void writeGeneralSettings(const GeneralParams& p, const QString& formatName) {
    const auto s = openViewerSettings();
    const QString g = QStringLiteral("settings/general/");
    s->setValue(g + QStringLiteral("flag"),
                setBit(p.multithreadedOpen, kMultithreadedOpen) |
                    setBit(p.isolateHides, kIsolateHides) | setBit(p.partialOpen, kPartialOpen) |
                    setBit(p.useAnimation, kUseAnimation) | setBit(p.enableGrid, kEnableGrid) |
                    setBit(p.enableWcs, kEnableWcs) | setBit(p.enableFps, kEnableFps) |
                    setBit(p.partialIndexes, kPartialIndexes) |
                    setBit(p.enableViewCube, kEnableViewCube) |
                    setBit(p.useGpuForSelection, kUseGpuForSelection));
    s->setValue(keyFor(g + QStringLiteral("deviceflag"), formatName),
                setBit(p.doubleBuffer, kDoubleBuffer) | setBit(p.softwareHlr, kSoftwareHlr) |
                    setBit(p.useVisualStyles, kUseVisualStyles) |
                    setBit(p.useOverlayBuffers, kUseOverlayBuffers) |
                    setBit(p.useSceneGraph, kUseSceneGraph) | setBit(p.option37Low, kOption37Low) |
                    setBit(p.option37High, kOption37High));
    s->setValue(keyFor(g + QStringLiteral("device"), formatName), deviceNameOfKind(p.device));
    s->setValue(keyFor(g + QStringLiteral("selectability"), formatName), p.selectability);
    s->setValue(g + QStringLiteral("zoomstep"), p.zoomStep);
    s->setValue(g + QStringLiteral("rendermode"), p.renderMode);
    s->setValue(g + QStringLiteral("propertiestype"), p.propertiesType);
}

void readPerformanceSettings(PerformanceParams& p, const QString& suffix) {
    const auto s = openViewerSettings();
    const int f = s->value(keyFor(QStringLiteral("settings/performanceflag"), suffix), -1).toInt();
    if (f != -1) {
        p.blocksCache = bit(f, kBlocksCache);
        p.enableMultithread = bit(f, kEnableMultithread);
        p.discardBackFaces = bit(f, kDiscardBackFaces);
        p.useTtfCache = bit(f, kUseTtfCache);
        p.useCompositeMetafiles = bit(f, kUseCompositeMetafiles);
        p.geometryShaderUsage = bit(f, kGeometryShaderUsage);
        p.fixedFrameRate = bit(f, kFixedFrameRate);
        p.maxRegenThreads = static_cast<uint16_t>((f >> 16) & 0xffff);
        const QString fpsKey = keyFor(QStringLiteral("settings/performancefps"), suffix);
        if (s->contains(fpsKey))
            p.fixedFrameRateValue = s->value(fpsKey).toDouble();
    }
}

void writePerformanceSettings(const PerformanceParams& p, const QString& formatName) {
    const auto s = openViewerSettings();
    const int f =
        setBit(p.blocksCache, kBlocksCache) | setBit(p.enableMultithread, kEnableMultithread) |
        setBit(p.discardBackFaces, kDiscardBackFaces) | setBit(p.useTtfCache, kUseTtfCache) |
        setBit(p.useCompositeMetafiles, kUseCompositeMetafiles) |
        setBit(p.geometryShaderUsage, kGeometryShaderUsage) |
        setBit(p.fixedFrameRate, kFixedFrameRate) | int(p.maxRegenThreads) << 16;
    s->setValue(keyFor(QStringLiteral("settings/performanceflag"), formatName), f);
    s->setValue(keyFor(QStringLiteral("settings/performancefps"), formatName),
                p.fixedFrameRateValue);
}

void readAppearanceSettings(AppearanceParams& p) {
    const auto s = openViewerSettings();
    const QString a = QStringLiteral("settings/appearance/");
    auto read = [&](const char* key, auto& field) {
        const QString k = a + QLatin1String(key);
        if (!s->contains(k))
            return;
        using T = std::remove_reference_t<decltype(field)>;
        const QVariant v = s->value(k);
        if constexpr (std::is_same_v<T, bool>)
            field = v.toBool();
        else if constexpr (std::is_same_v<T, double>)
            field = v.toDouble();
        else if constexpr (std::is_unsigned_v<T>)
            field = static_cast<T>(v.toUInt());
        else
            field = static_cast<T>(v.toInt());
    };
    read("bgcolor", p.backgroundColor);
    read("markup/color", p.markupColor);
    read("markup/weight", p.markupWeight);
    read("highlight/type", p.highlightType);
    read("highlight/color", p.highlightColor);
    read("highlight/transparency", p.highlightTransparency);
    read("highlight/subentity", p.highlightSubEntities);
    read("transparency/mode", p.transparencyMode);
    read("antialiasing3dFor2d", p.antialiasing3dFor2d);
    read("antialiasing2d", p.antialiasing2d);
    read("antialiasing2dlevel", p.antialiasing2dLevel);
    read("antialiasing2dlevelext", p.antialiasing2dLevelExt);
    read("antialiasing", p.antialiasing);
    read("antialiasingquality", p.antialiasingQuality);
    read("shadowparameters", p.shadowParameters);
    read("shadowvsm", p.shadowVsm);
    read("shadowsoftnessoverride", p.shadowSoftnessOverride);
    read("shadowmapsizeoverride", p.shadowMapSizeOverride);
    read("ssaoenable", p.ssaoEnable);
    read("ssaoloops", p.ssaoLoops);
    read("ssaoradius", p.ssaoRadius);
    read("ssaopower_2", p.ssaoPower);
    read("ssaoblurradius", p.ssaoBlurRadius);
}

void writeAppearanceSettings(const AppearanceParams& p) {
    const auto s = openViewerSettings();
    const QString a = QStringLiteral("settings/appearance/");
    auto w = [&](const char* key, const QVariant& v) { s->setValue(a + QLatin1String(key), v); };
    w("bgcolor", p.backgroundColor);
    w("markup/color", p.markupColor);
    w("markup/weight", p.markupWeight);
    w("highlight/type", p.highlightType);
    w("highlight/color", p.highlightColor);
    w("highlight/transparency", p.highlightTransparency);
    w("highlight/subentity", p.highlightSubEntities);
    w("transparency/mode", p.transparencyMode);
    w("antialiasing3dFor2d", p.antialiasing3dFor2d);
    w("antialiasing2d", p.antialiasing2d);
    w("antialiasing2dlevel", p.antialiasing2dLevel);
    w("antialiasing2dlevelext", p.antialiasing2dLevelExt);
    w("antialiasing", p.antialiasing);
    w("antialiasingquality", p.antialiasingQuality);
    w("shadowparameters", p.shadowParameters);
    w("shadowvsm", p.shadowVsm);
    w("shadowsoftnessoverride", p.shadowSoftnessOverride);
    w("shadowmapsizeoverride", p.shadowMapSizeOverride);
    w("ssaoenable", p.ssaoEnable);
    w("ssaoloops", p.ssaoLoops);
    w("ssaoradius", p.ssaoRadius);
    w("ssaopower_2", p.ssaoPower);
    w("ssaoblurradius", p.ssaoBlurRadius);
}

void readGridSettings(GridParams& p) {
    const auto s = openViewerSettings();
    const QString g = QStringLiteral("settings/grid/");
    if (s->contains(g + QStringLiteral("enabled")))
        p.enabled = s->value(g + QStringLiteral("enabled")).toBool();
    if (s->contains(g + QStringLiteral("firstcount")))
        p.firstCount = s->value(g + QStringLiteral("firstcount")).toInt();
    if (s->contains(g + QStringLiteral("secondcount")))
        p.secondCount = s->value(g + QStringLiteral("secondcount")).toInt();
    if (s->contains(g + QStringLiteral("kind")))
        p.gridKind = s->value(g + QStringLiteral("kind")).toInt();
    if (s->contains(g + QStringLiteral("majorcolor")))
        p.majorColor =
            KvLmColorDef::fromPacked(s->value(g + QStringLiteral("majorcolor")).toUInt());
    if (s->contains(g + QStringLiteral("minorcolor")))
        p.minorColor =
            KvLmColorDef::fromPacked(s->value(g + QStringLiteral("minorcolor")).toUInt());
    if (s->contains(g + QStringLiteral("flags")))
        p.flags = s->value(g + QStringLiteral("flags")).toInt();
    if (s->contains(g + QStringLiteral("minarea")))
        p.minArea = s->value(g + QStringLiteral("minarea")).toDouble();
    if (s->contains(g + QStringLiteral("minorenabled")))
        p.minorEnabled = s->value(g + QStringLiteral("minorenabled")).toBool();
    if (s->contains(g + QStringLiteral("xdivisions")))
        p.xDivisions = s->value(g + QStringLiteral("xdivisions")).toInt();
    if (s->contains(g + QStringLiteral("ydivisions")))
        p.yDivisions = s->value(g + QStringLiteral("ydivisions")).toInt();
}

void writeGridSettings(const GridParams& p) {
    const auto s = openViewerSettings();
    const QString g = QStringLiteral("settings/grid/");
    s->setValue(g + QStringLiteral("enabled"), p.enabled);
    s->setValue(g + QStringLiteral("firstcount"), p.firstCount);
    s->setValue(g + QStringLiteral("secondcount"), p.secondCount);
    s->setValue(g + QStringLiteral("kind"), p.gridKind);
    s->setValue(g + QStringLiteral("majorcolor"), p.majorColor.packed());
    s->setValue(g + QStringLiteral("minorcolor"), p.minorColor.packed());
    s->setValue(g + QStringLiteral("flags"), p.flags);
    s->setValue(g + QStringLiteral("minarea"), p.minArea);
    s->setValue(g + QStringLiteral("minorenabled"), p.minorEnabled);
    s->setValue(g + QStringLiteral("xdivisions"), p.xDivisions);
    s->setValue(g + QStringLiteral("ydivisions"), p.yDivisions);
}

bool applyAppearanceToDevice(const AppearanceParams& p, KvLmGsDevice* d) {
    if (!d)
        return false;
    bool changed = false;
    auto setInt = [&](int32_t option, int32_t value) {
        if (d->getOptionInt(option) != value) {
            d->setOptionInt(option, value);
            changed = true;
        }
    };
    auto setBool = [&](int32_t option, bool value) {
        if (d->getOptionBool(option) != value) {
            d->setOptionBool(option, value);
            changed = true;
        }
    };
    setInt(KvLmDeviceOption::kHighlightType, p.highlightType);
    if (p.highlightType != 0)
        setInt(KvLmDeviceOption::kHighlightColor, static_cast<int32_t>(p.highlightColor));
    setBool(KvLmDeviceOption::kSubEntityHighlight, p.highlightSubEntities);
    setInt(KvLmDeviceOption::kTransparencyMode, p.transparencyMode);
    setBool(KvLmDeviceOption::kAntialiasing, p.antialiasing);
    setInt(KvLmDeviceOption::kAntialiasingQuality, p.antialiasingQuality);
    setInt(KvLmDeviceOption::kShadowParameters, p.shadowParameters);
    setBool(KvLmDeviceOption::kAmbientOcclusion, p.ssaoEnable);
    return changed;
}

void applyGeneralToDevice(const GeneralParams& p, KvLmGsDevice* d) {
    if (!d)
        return;
    setIfDiffers(d, KvLmDeviceOption::kDoubleBuffer, p.doubleBuffer);
    setIfDiffers(d, KvLmDeviceOption::kSoftwareHlr, p.softwareHlr);
    setIfDiffers(d, KvLmDeviceOption::kUseVisualStyles, p.useVisualStyles);
    setIfDiffers(d, KvLmDeviceOption::kUseOverlayBuffers, p.useOverlayBuffers);
    setIfDiffers(d, KvLmDeviceOption::kUseSceneGraph, p.useSceneGraph);
    setIfDiffers(d, KvLmDeviceOption::kOption37,
                 int32_t(p.option37Low) + 2 * int32_t(p.option37High));
}

void applyPerformanceToDevice(const PerformanceParams& p, KvLmGsDevice* d) {
    if (!d)
        return;
    setIfDiffers(d, KvLmDeviceOption::kBlocksCache, p.blocksCache);
    setIfDiffers(d, KvLmDeviceOption::kEnableMultithread, p.enableMultithread);
    setIfDiffers(d, KvLmDeviceOption::kDiscardBackFaces, p.discardBackFaces);
    setIfDiffers(d, KvLmDeviceOption::kUseTtfCache, p.useTtfCache);
    setIfDiffers(d, KvLmDeviceOption::kMaxRegenThreads, int32_t(p.maxRegenThreads));
    setIfDiffers(d, KvLmDeviceOption::kUseCompositeMetafiles, p.useCompositeMetafiles);
    setIfDiffers(d, KvLmDeviceOption::kGeometryShaderUsage, int32_t(p.geometryShaderUsage ? 3 : 0));
}

void appendGridGeometry(const GridParams& p, KvLmEntity* entity) {
    if (entity)
        entity->appendGrid(p.origin, p.firstPoint, p.secondPoint, p.firstCount, p.secondCount,
                           p.gridKind);
}

void applyGridToEntity(const GridParams& p, KvLmEntity* entity) {
    if (!entity)
        return;
    entity->setColor(p.majorColor);
    entity->setAutoRegen(p.enabled);
}

void applyGridToGridData(const GridParams& p, KvLmGridData* grid) {
    if (!grid)
        return;
    grid->setOrigin(p.origin);
    grid->setFirstPoint(p.firstPoint);
    grid->setSecondPoint(p.secondPoint);
    grid->setFirstCount(p.firstCount);
    grid->setSecondCount(p.secondCount);
    grid->setGridType(p.gridKind);
    grid->setFlags(p.flags);
    grid->setMinCellArea(p.minArea * 1000.0);
    grid->setMinor(p.minorEnabled, p.minorColor, p.xDivisions, p.yDivisions);
}
