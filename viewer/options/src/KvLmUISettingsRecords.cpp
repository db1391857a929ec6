// Defaults, store and device operations of the settings records.
#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <BK_Ge/KvGeContext.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGeometry.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {
// Bits of "settings/general/flag".
enum GeneralFlag : uint32_t {
    kCreateLsf = 1u << 0,
    kMtOpen = 1u << 1,
    kIsolateHidePerSession = 1u << 2,
    kUseAnimation = 1u << 3,
    kEnableWcs = 1u << 4,
    kEnableGrid = 1u << 5,
    kEnableFps = 1u << 6,
    kPartialIndexes = 1u << 7,
    kPartialOpen = 1u << 8,
    kUseGpuForSelection = 1u << 9,
    kEnableViewCube = 1u << 10,
};
// Bits of "settings/general/flag_device"; bit 1 is written 0.
enum DeviceFlag : uint32_t {
    kDoubleBufferEnabled = 1u << 0,
    kEnableSoftwareHLR = 1u << 2,
    kUseVisualStyles = 1u << 3,
    kUseOverlayBuffers = 1u << 4,
    kUseSceneGraph = 1u << 5,
    kBlockCacheInSceneGraph = 1u << 6,
    kTtfCacheInSceneGraph = 1u << 7,
};
// Bits of "settings/performanceflag"; bits 16-31 hold the thread count.
enum PerformanceFlag : uint32_t {
    kBlocksCache = 1u << 0,
    kEnableMultithread = 1u << 1,
    kDiscardBackFaces = 1u << 2,
    kUseTTFCache = 1u << 3,
    kUseCompositeMetafiles = 1u << 4,
    kGeometryShaderUsage = 1u << 5,
    kFixedFrameRate = 1u << 6,
};
// Bits of "settings/grid/flag"; bits 8-15 hold the cross size.
enum GridFlag : uint32_t {
    kQuadratic = 1u << 0,
    kRadial = 1u << 1,
    kLines = 1u << 2,
    kCrosses = 1u << 3,
    kAutoRegen = 1u << 4,
    kMinorGrid = 1u << 5,
};

const QString kGeneral = QStringLiteral("settings/general/");
const QString kAppearance = QStringLiteral("settings/appearance/");
const QString kGrid = QStringLiteral("settings/grid/");

QString suffixed(const QString& key, const QString& fmt) {
    return fmt.isEmpty() ? key : key + QLatin1Char('/') + fmt;
}
uint32_t bitIf(bool on, uint32_t b) {
    return on ? b : 0u;
}
bool has(uint32_t flags, uint32_t b) {
    return (flags & b) != 0;
}

// Doubles on a device are equal within 1e-10.
bool sameDouble(double a, double b) {
    return std::abs(a - b) <= 1e-10;
}

void setBoolIfDiffers(const KvLmGsDevicePtr& d, int32_t option, bool value) {
    if (d.checked()->getOptionBool(option) != value)
        d.checked()->setOptionBool(option, value);
}
void setIntIfDiffers(const KvLmGsDevicePtr& d, int32_t option, int32_t value) {
    if (d.checked()->getOptionInt(option) != value)
        d.checked()->setOptionInt(option, value);
}

QColor storedColor(const QVariant& v) {
    if (v.userType() == QMetaType::QColor)
        return v.value<QColor>();
    if (v.canConvert<QColor>())
        return v.value<QColor>();
    return QColor();
}
KvLmColorDef colorDefOf(const QColor& c) {
    // An invalid colour's components read as 0: black.
    const int r = c.isValid() ? c.red() : 0, g = c.isValid() ? c.green() : 0;
    const int b = c.isValid() ? c.blue() : 0;
    return KvLmColorDef(uint8_t(r), uint8_t(g), uint8_t(b));
}
QColor qColorOf(const KvLmColorDef& c) {
    uint8_t r = 0, g = 0, b = 0;
    c.getColor(r, g, b);
    return QColor(r, g, b, 255);
}
} // namespace

// ---- general ----------------------------------------------------------------------------------

void initGeneralParams(GeneralParams& p) {
    p.mtOpen = true;
    p.isolateHidePerSession = true;
    p.selectability = QStringLiteral("Default");
    p.createLsf = false;
    p.partialIndexes = true;
    p.partialOpen = true;
    p.useAnimation = true;
    p.zoomStep = 2.0;
    p.enableGrid = false;
    p.enableWcs = true;
    p.enableFps = true;
    p.enableViewCube = true;
    p.useGpuForSelection = false;
    p.blockCacheInSceneGraph = true;
    p.ttfCacheInSceneGraph = true;
    p.device = 0;
    p.doubleBufferEnabled = true;
    p.enableSoftwareHLR = true;
    p.useVisualStyles = true;
    p.useOverlayBuffers = true;
    p.useSceneGraph = false;
    p.perFormatVectorization = false;
    p.propertiesType = 1;
    p.renderMode = 0;
}

void copyGeneralParams(GeneralParams& target, const GeneralParams& source) {
    target = source;
}

QString generalDeviceName(int32_t device) {
    switch (device) {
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

bool generalStoredFieldsDiffer(const GeneralParams& a, const GeneralParams& b) {
    auto stored = [](const GeneralParams& p) {
        return std::make_tuple(
            p.mtOpen, p.isolateHidePerSession, p.selectability, p.createLsf, p.partialIndexes,
            p.partialOpen, p.useAnimation, p.zoomStep, p.enableGrid, p.enableWcs, p.enableFps,
            p.enableViewCube, p.useGpuForSelection, p.blockCacheInSceneGraph,
            p.ttfCacheInSceneGraph, p.device, p.doubleBufferEnabled, p.enableSoftwareHLR,
            p.useVisualStyles, p.useOverlayBuffers, p.useSceneGraph, p.propertiesType);
    };
    return stored(a) != stored(b);
}

void readGeneralSettings(GeneralParams& p, const QString& fmt, bool importDefaults) {
    const auto s = openViewerSettings();
    const uint32_t flag = s->value(kGeneral + QStringLiteral("flag"), 1118u).toUInt();
    const uint32_t deviceFlag = s->value(suffixed(kGeneral + QStringLiteral("flag_device"), fmt),
                                         importDefaults ? 253u : 221u)
                                    .toUInt();
    p.mtOpen = has(flag, kMtOpen);
    p.isolateHidePerSession = has(flag, kIsolateHidePerSession);
    p.selectability = s->value(suffixed(kGeneral + QStringLiteral("selectability"), fmt),
                               QStringLiteral("Geometries"))
                          .toString();
    p.createLsf = has(flag, kCreateLsf);
    p.propertiesType = s->value(kGeneral + QStringLiteral("propertiestype"), 1).toInt();
    p.partialIndexes = has(flag, kPartialIndexes);
    p.partialOpen = has(flag, kPartialOpen);
    p.useAnimation = has(flag, kUseAnimation);
    p.useGpuForSelection = has(flag, kUseGpuForSelection);
    p.zoomStep = s->value(kGeneral + QStringLiteral("zoomstep"), 2.0).toDouble();
    p.enableWcs = has(flag, kEnableWcs);
    p.enableGrid = has(flag, kEnableGrid);
    p.enableFps = has(flag, kEnableFps);
    p.enableViewCube = has(flag, kEnableViewCube);
    const QString device =
        s->value(kGeneral + QStringLiteral("device"), QStringLiteral("OpenGLES2")).toString();
    if (device == QLatin1String("OpenGLES2"))
        p.device = 0;
    else if (device == QLatin1String("DirectX"))
        p.device = 3;
    else if (device == QLatin1String("GDI"))
        p.device = 4;
    else
        p.device = 1;
    p.doubleBufferEnabled = has(deviceFlag, kDoubleBufferEnabled);
    p.enableSoftwareHLR = has(deviceFlag, kEnableSoftwareHLR);
    p.useVisualStyles = has(deviceFlag, kUseVisualStyles);
    p.useOverlayBuffers = has(deviceFlag, kUseOverlayBuffers);
    p.useSceneGraph = has(deviceFlag, kUseSceneGraph);
    p.blockCacheInSceneGraph = has(deviceFlag, kBlockCacheInSceneGraph);
    p.ttfCacheInSceneGraph = has(deviceFlag, kTtfCacheInSceneGraph);
}

void writeGeneralSettings(const GeneralParams& p, const QString& fmt) {
    const auto s = openViewerSettings();
    const uint16_t deviceFlag = uint16_t(bitIf(p.doubleBufferEnabled, kDoubleBufferEnabled) |
                                         bitIf(p.enableSoftwareHLR, kEnableSoftwareHLR) |
                                         bitIf(p.useVisualStyles, kUseVisualStyles) |
                                         bitIf(p.useOverlayBuffers, kUseOverlayBuffers) |
                                         bitIf(p.useSceneGraph, kUseSceneGraph) |
                                         bitIf(p.blockCacheInSceneGraph, kBlockCacheInSceneGraph) |
                                         bitIf(p.ttfCacheInSceneGraph, kTtfCacheInSceneGraph));
    const uint16_t flag =
        uint16_t(bitIf(p.createLsf, kCreateLsf) | bitIf(p.mtOpen, kMtOpen) |
                 bitIf(p.isolateHidePerSession, kIsolateHidePerSession) |
                 bitIf(p.useAnimation, kUseAnimation) | bitIf(p.enableWcs, kEnableWcs) |
                 bitIf(p.enableGrid, kEnableGrid) | bitIf(p.enableFps, kEnableFps) |
                 bitIf(p.partialIndexes, kPartialIndexes) | bitIf(p.partialOpen, kPartialOpen) |
                 bitIf(p.useGpuForSelection, kUseGpuForSelection) |
                 bitIf(p.enableViewCube, kEnableViewCube));
    s->setValue(suffixed(kGeneral + QStringLiteral("selectability"), fmt), p.selectability);
    s->setValue(kGeneral + QStringLiteral("propertiestype"), p.propertiesType);
    s->setValue(kGeneral + QStringLiteral("device"), generalDeviceName(p.device));
    s->setValue(suffixed(kGeneral + QStringLiteral("flag_device"), fmt), uint32_t(deviceFlag));
    s->setValue(kGeneral + QStringLiteral("flag"), uint32_t(flag));
    s->setValue(kGeneral + QStringLiteral("zoomstep"), p.zoomStep);
}

bool generalDeviceDiffers(const GeneralParams& p, const KvLmGsDevicePtr& d) {
    namespace O = KvLmDeviceOption;
    return d.checked()->getDeviceKind() != p.device ||
           d.checked()->getOptionBool(O::kDoubleBuffer) != p.doubleBufferEnabled ||
           d.checked()->getOptionBool(O::kSoftwareHlr) != p.enableSoftwareHLR ||
           d.checked()->getOptionBool(O::kUseVisualStyles) != p.useVisualStyles ||
           d.checked()->getOptionBool(O::kUseOverlayBuffers) != p.useOverlayBuffers ||
           d.checked()->getOptionBool(O::kUseSceneGraph) != p.useSceneGraph ||
           d.checked()->getOptionInt(O::kOption37) !=
               int32_t(p.blockCacheInSceneGraph) + 2 * int32_t(p.ttfCacheInSceneGraph);
}

void applyGeneralToDevice(const GeneralParams& p, KvLmGsDevicePtr d) {
    namespace O = KvLmDeviceOption;
    setBoolIfDiffers(d, O::kDoubleBuffer, p.doubleBufferEnabled);
    setBoolIfDiffers(d, O::kSoftwareHlr, p.enableSoftwareHLR);
    setBoolIfDiffers(d, O::kUseVisualStyles, p.useVisualStyles);
    setBoolIfDiffers(d, O::kUseOverlayBuffers, p.useOverlayBuffers);
    setBoolIfDiffers(d, O::kUseSceneGraph, p.useSceneGraph);
    setIntIfDiffers(d, O::kOption37,
                    int32_t(p.blockCacheInSceneGraph) + 2 * int32_t(p.ttfCacheInSceneGraph));
}

// ---- performance ------------------------------------------------------------------------------

PerformanceParams& initPerformanceParams(PerformanceParams& p) {
    resetPerformanceParams(p);
    p.perFormatVectorization = false;
    return p;
}

void resetPerformanceParams(PerformanceParams& p) {
    p.blocksCache = true;
    p.enableMultithread = false;
    p.discardBackFaces = false;
    p.useTTFCache = false;
    p.maxRegenThreads = 4;
    p.useCompositeMetafiles = false;
    p.geometryShaderUsage = true;
    p.fixedFrameRate = false;
    p.fps = 15.0;
}

bool performanceStoredFieldsDiffer(const PerformanceParams& a, const PerformanceParams& b) {
    auto stored = [](const PerformanceParams& p) {
        return std::make_tuple(p.blocksCache, p.enableMultithread, p.discardBackFaces,
                               p.useTTFCache, p.maxRegenThreads, p.useCompositeMetafiles,
                               p.geometryShaderUsage, p.fixedFrameRate);
    };
    // A stored fps that is no number still equals itself.
    const bool sameFps = a.fps == b.fps || (std::isnan(a.fps) && std::isnan(b.fps));
    return stored(a) != stored(b) || !sameFps;
}

double fixedFrameRateFps(const PerformanceParams& p) {
    if (std::isnan(p.fps))
        return 15.0;
    return std::clamp(p.fps, 1.0, 45.0);
}

void readPerformanceSettings(PerformanceParams& p, const QString& fmt) {
    const auto s = openViewerSettings();
    const qint64 stored =
        s->value(suffixed(QStringLiteral("settings/performanceflag"), fmt), qint64(-1))
            .toLongLong();
    const int32_t flag = int32_t(uint32_t(uint64_t(stored)));
    if (flag == -1) {
        const bool perFormat = p.perFormatVectorization;
        resetPerformanceParams(p);
        p.perFormatVectorization = perFormat;
    } else {
        const uint32_t f = uint32_t(flag);
        p.blocksCache = has(f, kBlocksCache);
        p.enableMultithread = has(f, kEnableMultithread);
        p.discardBackFaces = has(f, kDiscardBackFaces);
        p.useTTFCache = has(f, kUseTTFCache);
        p.useCompositeMetafiles = has(f, kUseCompositeMetafiles);
        p.geometryShaderUsage = has(f, kGeometryShaderUsage);
        p.fixedFrameRate = has(f, kFixedFrameRate);
        p.maxRegenThreads = int16_t(flag >> 16);
    }
    p.fps = s->value(QStringLiteral("settings/performancefps"), p.fps).toDouble();
}

void writePerformanceSettings(const PerformanceParams& p, const QString& fmt) {
    const auto s = openViewerSettings();
    const uint32_t f =
        uint32_t(uint16_t(p.maxRegenThreads)) << 16 | bitIf(p.blocksCache, kBlocksCache) |
        bitIf(p.enableMultithread, kEnableMultithread) |
        bitIf(p.discardBackFaces, kDiscardBackFaces) | bitIf(p.useTTFCache, kUseTTFCache) |
        bitIf(p.useCompositeMetafiles, kUseCompositeMetafiles) |
        bitIf(p.geometryShaderUsage, kGeometryShaderUsage) |
        bitIf(p.fixedFrameRate, kFixedFrameRate);
    s->setValue(suffixed(QStringLiteral("settings/performanceflag"), fmt), qint64(int32_t(f)));
    s->setValue(QStringLiteral("settings/performancefps"), p.fps);
}

void applyPerformanceToDevice(const PerformanceParams& p, KvLmGsDevicePtr d) {
    namespace O = KvLmDeviceOption;
    setBoolIfDiffers(d, O::kBlocksCache, p.blocksCache);
    setBoolIfDiffers(d, O::kEnableMultithread, p.enableMultithread);
    setBoolIfDiffers(d, O::kDiscardBackFaces, p.discardBackFaces);
    setBoolIfDiffers(d, O::kUseTtfCache, p.useTTFCache);
    if (d.checked()->getOptionInt16(O::kMaxRegenThreads) != p.maxRegenThreads)
        d.checked()->setOptionInt16(O::kMaxRegenThreads, p.maxRegenThreads);
    setBoolIfDiffers(d, O::kUseCompositeMetafiles, p.useCompositeMetafiles);
    // Any non-zero shader level stays while shaders are wanted.
    const int32_t shaders = d.checked()->getOptionInt(O::kGeometryShaderUsage);
    if (p.geometryShaderUsage && shaders == 0)
        d.checked()->setOptionInt(O::kGeometryShaderUsage, 3);
    else if (!p.geometryShaderUsage && shaders != 0)
        d.checked()->setOptionInt(O::kGeometryShaderUsage, 0);
}

// ---- appearance -------------------------------------------------------------------------------

void readAppearanceSettings(AppearanceParams& p) {
    const auto s = openViewerSettings();
    auto v = [&](const char* key, const QVariant& absent) {
        return s->value(kAppearance + QLatin1String(key), absent);
    };
    p.backgroundColor = uint32_t(v("bgcolor", qulonglong(0xFFFFFF)).toULongLong());
    p.markupColor = uint32_t(v("markup/color", qulonglong(255)).toULongLong());
    p.markupWeight = uint8_t(v("markup/weight", 3).toUInt());
    p.highlightType = v("highlight/type", 1).toInt();
    p.highlightTransparency = v("highlight/transparency", 0.5).toDouble();
    p.highlightColor = uint32_t(v("highlight/color", qulonglong(0x8000E300u)).toULongLong());
    p.highlightSubEntities = v("highlight/subentity", true).toBool();
    p.transparencyMode = v("transparency/mode", 3).toInt();
    p.antialiasing3dFor2d = v("antialiasing3dFor2d", false).toBool();
    p.antialiasing2d = v("antialiasing2d", false).toBool();
    p.antialiasing2dLevel = v("antialiasing2dlevel", 2.0).toDouble();
    p.antialiasing2dLevelExt = v("antialiasing2dlevelext", 0.25).toDouble();
    p.antialiasing = v("antialiasing", true).toBool();
    p.antialiasingQuality = uint32_t(v("antialiasingquality", 4).toInt());
    p.shadowParameters = uint16_t(v("shadowparameters", 31).toInt());
    p.shadowVsm = v("shadowvsm", 0.25).toDouble();
    p.shadowSoftnessOverride = uint16_t(v("shadowsoftnessoverride", 3).toInt());
    p.shadowMapSizeOverride = uint16_t(v("shadowmapsizeoverride", 0).toInt());
    p.ssaoEnable = v("ssaoenable", false).toBool();
    p.ssaoLoops = uint32_t(v("ssaoloops", 32).toInt());
    p.ssaoRadius = v("ssaoradius", 1.0).toDouble();
    p.ssaoPower = v("ssaopower_2", 2.0).toDouble();
    p.ssaoBlurRadius = uint32_t(v("ssaoblurradius", 6).toInt());
}

void writeAppearanceSettings(const AppearanceParams& p) {
    const auto s = openViewerSettings();
    auto w = [&](const char* key, const QVariant& value) {
        s->setValue(kAppearance + QLatin1String(key), value);
    };
    w("bgcolor", qulonglong(p.backgroundColor));
    w("markup/color", qulonglong(p.markupColor));
    w("markup/weight", int(p.markupWeight));
    w("highlight/type", p.highlightType);
    w("highlight/color", qulonglong(p.highlightColor));
    w("highlight/transparency", p.highlightTransparency);
    w("highlight/subentity", p.highlightSubEntities);
    w("transparency/mode", p.transparencyMode);
    w("antialiasing3dFor2d", p.antialiasing3dFor2d);
    w("antialiasing2d", p.antialiasing2d);
    w("antialiasing2dlevel", p.antialiasing2dLevel);
    w("antialiasing2dlevelext", p.antialiasing2dLevelExt);
    w("antialiasing", p.antialiasing);
    w("antialiasingquality", qulonglong(p.antialiasingQuality));
    w("shadowparameters", int(p.shadowParameters));
    w("shadowvsm", p.shadowVsm);
    w("shadowsoftnessoverride", int(p.shadowSoftnessOverride));
    w("shadowmapsizeoverride", int(p.shadowMapSizeOverride));
    w("ssaoenable", p.ssaoEnable);
    w("ssaoloops", qulonglong(p.ssaoLoops));
    w("ssaoradius", p.ssaoRadius);
    w("ssaopower_2", p.ssaoPower);
    w("ssaoblurradius", qulonglong(p.ssaoBlurRadius));
}

bool applyAppearanceToDevice(const AppearanceParams& p, KvLmGsDevicePtr d) {
    namespace O = KvLmDeviceOption;
    bool regen = false;
    // Steps whose read need not succeed and that never ask for a regeneration.
    setIntIfDiffers(d, O::kHighlightType, p.highlightType);
    if (p.highlightType != 0)
        setIntIfDiffers(d, O::kHighlightColor, int32_t(p.highlightColor));
    setBoolIfDiffers(d, O::kSubEntityHighlight, p.highlightSubEntities);
    setIntIfDiffers(d, O::kTransparencyMode, p.transparencyMode);
    if (d.checked()->getOptionBool(O::kAntialiasing3dFor2d) != p.antialiasing3dFor2d) {
        d.checked()->setOptionBool(O::kAntialiasing3dFor2d, p.antialiasing3dFor2d);
        regen = true;
    }
    if (d.checked()->getAntiAliasing2d(false) != p.antialiasing2d) {
        d.checked()->setAntiAliasing2d(p.antialiasing2d);
        regen = true;
    }
    // The rest are skipped when the device cannot read them.
    auto boolStep = [&](int32_t option, bool value, bool regenOnOn) {
        int32_t result = 0;
        const bool current = d.checked()->getOptionBool(option, &result);
        if (result != 0 || current == value)
            return;
        d.checked()->setOptionBool(option, value);
        if (!value || regenOnOn)
            regen = true;
    };
    auto intStep = [&](int32_t option, int32_t value) {
        int32_t result = 0;
        const int32_t current = d.checked()->getOptionInt(option, &result);
        if (result != 0 || current == value)
            return;
        d.checked()->setOptionInt(option, value);
        regen = true;
    };
    auto doubleStep = [&](int32_t option, double value) {
        int32_t result = 0;
        const double current = d.checked()->getOptionDouble(option, &result);
        if (result != 0 || sameDouble(current, value))
            return;
        d.checked()->setOptionDouble(option, value);
        regen = true;
    };
    doubleStep(O::kAntialiasing2dLevel, p.antialiasing2dLevel);
    doubleStep(O::kAntialiasing2dLevelExt, p.antialiasing2dLevelExt);
    boolStep(O::kAntialiasing, p.antialiasing, false);
    intStep(O::kAntialiasingQuality, int32_t(p.antialiasingQuality));
    intStep(O::kShadowParameters, int32_t(p.shadowParameters));
    doubleStep(O::kShadowVsm, p.shadowVsm);
    intStep(O::kShadowSoftnessOverride, int32_t(p.shadowSoftnessOverride));
    intStep(O::kShadowMapSizeOverride, int32_t(p.shadowMapSizeOverride));
    boolStep(O::kAmbientOcclusion, p.ssaoEnable, true);
    intStep(O::kAmbientOcclusionLoops, int32_t(p.ssaoLoops));
    doubleStep(O::kAmbientOcclusionRadius, p.ssaoRadius);
    doubleStep(O::kAmbientOcclusionPower, p.ssaoPower);
    intStep(O::kAmbientOcclusionBlurRadius, int32_t(p.ssaoBlurRadius));
    return regen;
}

// ---- grid -------------------------------------------------------------------------------------

GridParams& initGridParams(GridParams& p) {
    p.autoRegen = false;
    p.gridType = 0;
    p.gridStyle = 0;
    p.crossSize = 2;
    p.minCellArea = 0.0001;
    p.origin = KvGePoint3d();
    p.firstPoint = KvGePoint3d();
    p.secondPoint = KvGePoint3d();
    p.firstCount = 0;
    p.secondCount = 0;
    p.majorColor = KvLmColorDef(194, 194, 255);
    p.minorColor = KvLmColorDef(230, 230, 255);
    p.minorGrid = true;
    p.xDivide = 2;
    p.yDivide = 2;
    p.gridStep = 0.0;
    return p;
}

GridParams& copyGridParams(GridParams& target, const GridParams& source) {
    target = source;
    return target;
}

void destroyGridParams(GridParams& p) {
    p.majorColor = KvLmColorDef();
    p.minorColor = KvLmColorDef();
}

void readGridSettings(GridParams& p) {
    const auto s = openViewerSettings();
    auto v = [&](const char* key, const QVariant& absent) {
        return s->value(kGrid + QLatin1String(key), absent);
    };
    const uint32_t flag = uint32_t(v("flag", 165).toInt()) & 0xFFFFu;
    p.gridType = has(flag, kQuadratic) ? 0 : 1;
    p.gridStyle = has(flag, kLines) ? 0 : 1;
    p.autoRegen = has(flag, kAutoRegen);
    p.minorGrid = has(flag, kMinorGrid);
    p.crossSize = uint8_t(flag >> 8);
    p.minCellArea = v("minarea", 0.001).toDouble();
    auto point = [&](const char* prefix, KvGePoint3d& q) {
        const QByteArray k(prefix);
        q.z = v((k + "z").constData(), 0.0).toDouble();
        q.y = v((k + "y").constData(), 0.0).toDouble();
        q.x = v((k + "x").constData(), 0.0).toDouble();
    };
    point("origin", p.origin);
    point("firstpoint", p.firstPoint);
    point("secondpoint", p.secondPoint);
    p.firstCount = int32_t(v("firstcnt", qint64(0)).toLongLong());
    p.secondCount = int32_t(v("secondcnt", qint64(0)).toLongLong());
    p.xDivide = int32_t(v("xdivide", qint64(2)).toLongLong());
    p.yDivide = int32_t(v("ydivide", qint64(2)).toLongLong());
    p.majorColor = colorDefOf(storedColor(v("majorcolor", QColor(194, 194, 255))));
    p.minorColor = colorDefOf(storedColor(v("minorcolor", QColor(230, 230, 255))));
}

void writeGridSettings(const GridParams& p) {
    const auto s = openViewerSettings();
    auto w = [&](const char* key, const QVariant& value) {
        s->setValue(kGrid + QLatin1String(key), value);
    };
    const uint16_t flag =
        uint16_t(bitIf(p.gridType == 0, kQuadratic) | bitIf(p.gridType == 1, kRadial) |
                 bitIf(p.gridStyle == 0, kLines) | bitIf(p.gridStyle == 1, kCrosses) |
                 bitIf(p.autoRegen, kAutoRegen) | bitIf(p.minorGrid, kMinorGrid) |
                 uint32_t(p.crossSize) << 8);
    w("flag", int(int16_t(flag)));
    w("minarea", p.minCellArea);
    w("originx", p.origin.x);
    w("originy", p.origin.y);
    w("originz", p.origin.z);
    w("firstpointx", p.firstPoint.x);
    w("firstpointy", p.firstPoint.y);
    w("firstpointz", p.firstPoint.z);
    w("secondpointx", p.secondPoint.x);
    w("secondpointy", p.secondPoint.y);
    w("secondpointz", p.secondPoint.z);
    w("firstcnt", qint64(p.firstCount));
    w("secondcnt", qint64(p.secondCount));
    w("xdivide", qint64(p.xDivide));
    w("ydivide", qint64(p.yDivide));
    w("majorcolor", qColorOf(p.majorColor));
    w("minorcolor", qColorOf(p.minorColor));
}

void appendGridGeometry(const GridParams& p, KvLmEntityPtr entity) {
    entity.checked()->appendGrid(p.origin, p.firstPoint, p.secondPoint, p.firstCount, p.secondCount,
                                 p.gridType);
}

void applyGridToEntity(const GridParams& p, KvLmEntityPtr entity) {
    entity.checked()->setColor(p.majorColor, KvLm::kAll);
    entity.checked()->setAutoRegen(p.autoRegen);
}

void applyGridToGridData(const GridParams& p, KvLmGridDataPtr grid) {
    grid.checked()->setParameters(p.origin, p.firstPoint, p.secondPoint, p.firstCount,
                                  p.secondCount, p.gridType);
    grid.checked()->setGridStyle(p.gridStyle);
    grid.checked()->setCrossSize(p.crossSize);
    grid.checked()->setMinCellArea(p.minCellArea * 1000.0);
    grid.checked()->setMinor(p.minorGrid, p.minorColor, p.xDivide, p.yDivide);
}
