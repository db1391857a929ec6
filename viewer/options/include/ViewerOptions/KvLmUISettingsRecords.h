// The settings records of the Options pages: general, performance and grid, and the store and
// device operations of all four records (appearance included).
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerShellBase/AppearanceParams.h>

#include <BK_Ge/KvGePoint3d.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <QString>

#include <cstdint>

class KvLmEntity;
class KvLmGridData;

/// The General page's record.
struct GeneralParams {
    bool multithreadedOpen;
    bool isolateHides;
    QString selectability;
    bool partialIndexes;
    bool partialOpen;
    bool useAnimation;
    double zoomStep;
    bool enableGrid;
    bool enableWcs;
    bool enableFps;
    bool enableViewCube;
    bool useGpuForSelection;
    bool option37Low;
    bool option37High;
    /// 0 "OpenGLES2", 3 "DirectX", 4 "GDI", 1 any other device name.
    int device;
    bool doubleBuffer;
    bool softwareHlr;
    bool useVisualStyles;
    bool useOverlayBuffers;
    bool useSceneGraph;
    bool modelHub;
    int propertiesType;
    int renderMode;
};

/// The Performance page's record.
struct PerformanceParams {
    bool blocksCache;
    bool enableMultithread;
    bool discardBackFaces;
    bool useTtfCache;
    uint16_t maxRegenThreads;
    bool useCompositeMetafiles;
    bool geometryShaderUsage;
    bool fixedFrameRate;
    double fixedFrameRateValue;
    bool modelHub;
};

/// The Grid page's record.
struct GridParams {
    bool enabled;
    KvGePoint3d origin;
    KvGePoint3d firstPoint;
    KvGePoint3d secondPoint;
    int32_t firstCount;
    int32_t secondCount;
    int32_t gridKind;
    /// The distance between grid lines; 0 lets the grid choose it from the scene (see
    /// KvLmGridData::getStep).
    double gridStep;
    KvLmColorDef majorColor;
    KvLmColorDef minorColor;
    int32_t flags;
    /// The smallest cell area drawn, in thousandths of the grid's unit area.
    double minArea;
    bool minorEnabled;
    int32_t xDivisions;
    int32_t yDivisions;
};

VIEWEROPTIONS_EXPORT void initGeneralParams(GeneralParams& params);
VIEWEROPTIONS_EXPORT void initPerformanceParams(PerformanceParams& params);
VIEWEROPTIONS_EXPORT void initGridParams(GridParams& params);

/// The device kind of a stored device name.
VIEWEROPTIONS_EXPORT int deviceKindOfName(const QString& name);
VIEWEROPTIONS_EXPORT QString deviceNameOfKind(int kind);

/// Fill a record from the store ("settings/general/", "settings/performanceflag",
/// "settings/performancefps", "settings/appearance/", "settings/grid/"); a missing key keeps
/// the record's value. With a format suffix the per-format keys ("/" + suffix) are read.
VIEWEROPTIONS_EXPORT void readGeneralSettings(GeneralParams& params, const QString& suffix,
                                              int unused = 0);
VIEWEROPTIONS_EXPORT void readPerformanceSettings(PerformanceParams& params, const QString& suffix);
VIEWEROPTIONS_EXPORT void readAppearanceSettings(AppearanceParams& params);
VIEWEROPTIONS_EXPORT void readGridSettings(GridParams& params);
/// Store a record under its keys.
VIEWEROPTIONS_EXPORT void writeGeneralSettings(const GeneralParams& params,
                                               const QString& formatName);
VIEWEROPTIONS_EXPORT void writePerformanceSettings(const PerformanceParams& params,
                                                   const QString& formatName);
VIEWEROPTIONS_EXPORT void writeAppearanceSettings(const AppearanceParams& params);
VIEWEROPTIONS_EXPORT void writeGridSettings(const GridParams& params);

/// Appends to the entity a grid geometry from the record's origin, axis points, counts and kind.
VIEWEROPTIONS_EXPORT void appendGridGeometry(const GridParams& params, KvLmEntity* entity);
/// The entity's colour from the major colour and its auto-regeneration switch from `enabled`.
VIEWEROPTIONS_EXPORT void applyGridToEntity(const GridParams& params, KvLmEntity* entity);
/// Origin, axis points, counts, kind, flags, minimum area x 1000 and the minor grid.
VIEWEROPTIONS_EXPORT void applyGridToGridData(const GridParams& params, KvLmGridData* grid);

/// Device option numbers the records write.
namespace KvLmDeviceOption {
constexpr int32_t kDoubleBuffer = 0;
constexpr int32_t kBlocksCache = 1;
constexpr int32_t kEnableMultithread = 2;
constexpr int32_t kMaxRegenThreads = 3;
constexpr int32_t kSoftwareHlr = 4;
constexpr int32_t kDiscardBackFaces = 5;
constexpr int32_t kUseTtfCache = 6;
constexpr int32_t kSubEntityHighlight = 7;
constexpr int32_t kUseVisualStyles = 12;
constexpr int32_t kUseOverlayBuffers = 13;
constexpr int32_t kUseSceneGraph = 16;
constexpr int32_t kUseCompositeMetafiles = 17;
constexpr int32_t kGeometryShaderUsage = 18;
constexpr int32_t kHighlightType = 20;
constexpr int32_t kHighlightColor = 23;
/// Pauses the scene graph (the view's stopSceneGraph and startSceneGraph).
constexpr int32_t kSceneGraphPaused = 21;
constexpr int32_t kTransparencyMode = 22;
constexpr int32_t kAntialiasing = 28;
constexpr int32_t kAntialiasingQuality = 24;
constexpr int32_t kShadowParameters = 25;
constexpr int32_t kAmbientOcclusion = 26;
constexpr int32_t kGpuHoverSelection = 36;
constexpr int32_t kOption37 = 37;
} // namespace KvLmDeviceOption

/// Write the record's device options that differ from the device's values.
/// applyAppearanceToDevice: true when the device must be invalidated.
VIEWEROPTIONS_EXPORT bool applyAppearanceToDevice(const AppearanceParams& params,
                                                  KvLmGsDevice* device);
VIEWEROPTIONS_EXPORT void applyGeneralToDevice(const GeneralParams& params, KvLmGsDevice* device);
VIEWEROPTIONS_EXPORT void applyPerformanceToDevice(const PerformanceParams& params,
                                                   KvLmGsDevice* device);
