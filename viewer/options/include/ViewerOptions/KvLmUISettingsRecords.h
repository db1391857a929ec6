// The settings records of the Options pages: general, performance and grid, and the store and
// device operations of all four records (appearance included).
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerShellBase/AppearanceParams.h>

#include <BK_Ge/KvGePoint3d.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <QString>

#include <cstdint>

/// The General page's record. Stored under "settings/general/"; `perFormatVectorization` and
/// `renderMode` are never stored.
struct GeneralParams {
    bool mtOpen;
    bool isolateHidePerSession;
    /// "Default", "Geometries", "Faces", "Edges" or "Vertices".
    QString selectability;
    bool createLsf;
    bool partialIndexes;
    bool partialOpen;
    bool useAnimation;
    double zoomStep;
    bool enableGrid;
    bool enableWcs;
    bool enableFps;
    bool enableViewCube;
    bool useGpuForSelection;
    /// Bits 0 and 1 of device option 37.
    bool blockCacheInSceneGraph;
    bool ttfCacheInSceneGraph;
    /// 0 "OpenGLES2", 1 "OpenGL", 3 "DirectX", 4 "GDI".
    int32_t device;
    bool doubleBufferEnabled;
    bool enableSoftwareHLR;
    bool useVisualStyles;
    bool useOverlayBuffers;
    bool useSceneGraph;
    /// True while the import forms carry the selectability and scene-graph rows.
    bool perFormatVectorization;
    /// 0 "Orrery and native", 1 "MHB node".
    int32_t propertiesType;
    /// The render mode a new view starts in.
    int32_t renderMode;
};

/// The Performance page's record. Stored under "settings/performanceflag" and
/// "settings/performancefps"; `perFormatVectorization` is never stored.
struct PerformanceParams {
    bool blocksCache;
    bool enableMultithread;
    bool discardBackFaces;
    bool useTTFCache;
    int16_t maxRegenThreads;
    bool useCompositeMetafiles;
    bool geometryShaderUsage;
    bool fixedFrameRate;
    /// As stored; fixedFrameRateFps() gives the rate a view may use.
    double fps;
    bool perFormatVectorization;
};

/// The Grid page's record. Stored under "settings/grid/"; `gridStep` is never stored.
struct GridParams {
    bool autoRegen;
    /// 0 quadratic, 1 radial.
    int32_t gridType;
    /// 0 lines, 1 crosses.
    int32_t gridStyle;
    uint8_t crossSize;
    double minCellArea;
    KvGePoint3d origin;
    KvGePoint3d firstPoint;
    KvGePoint3d secondPoint;
    int32_t firstCount;
    int32_t secondCount;
    KvLmColorDef majorColor;
    KvLmColorDef minorColor;
    bool minorGrid;
    int32_t xDivide;
    int32_t yDivide;
    /// The step the scene toolkit chose for a grid whose axis points are both at the origin.
    double gridStep;
};

/// Every field its default.
VIEWEROPTIONS_EXPORT void initGeneralParams(GeneralParams& params);
VIEWEROPTIONS_EXPORT void copyGeneralParams(GeneralParams& target, const GeneralParams& source);
/// The name of a device code: 0 "OpenGLES2", 3 "DirectX", 4 "GDI", any other "OpenGL".
VIEWEROPTIONS_EXPORT QString generalDeviceName(int32_t device);
/// The code of a device name ("OpenGLES2" 0, "OpenGL" 1, "DirectX" 3, "GDI" 4), `otherwise` for
/// any other text.
VIEWEROPTIONS_EXPORT int32_t generalDeviceCode(const QString& name, int32_t otherwise);
/// True when the two records differ in a stored field.
VIEWEROPTIONS_EXPORT bool generalStoredFieldsDiffer(const GeneralParams& a, const GeneralParams& b);

VIEWEROPTIONS_EXPORT PerformanceParams& initPerformanceParams(PerformanceParams& params);
/// Every stored field its default; `perFormatVectorization` stays.
VIEWEROPTIONS_EXPORT void resetPerformanceParams(PerformanceParams& params);
VIEWEROPTIONS_EXPORT bool performanceStoredFieldsDiffer(const PerformanceParams& a,
                                                        const PerformanceParams& b);
/// The frame rate a view navigates with: `fps` clamped to 1..45, 15 for a value that is no
/// number.
VIEWEROPTIONS_EXPORT double fixedFrameRateFps(const PerformanceParams& params);

VIEWEROPTIONS_EXPORT GridParams& initGridParams(GridParams& params);
VIEWEROPTIONS_EXPORT GridParams& copyGridParams(GridParams& target, const GridParams& source);
VIEWEROPTIONS_EXPORT void destroyGridParams(GridParams& params);

/// Fill a record from the store. Every key has its own absent value; a value that does not
/// convert reads as 0, false or black. With a format name the per-format keys ("/" + name) are
/// read, and an absent one gives the absent value, never the global key's.
VIEWEROPTIONS_EXPORT void readGeneralSettings(GeneralParams& params, const QString& fmt,
                                              bool importDefaults);
VIEWEROPTIONS_EXPORT void readPerformanceSettings(PerformanceParams& params, const QString& fmt);
VIEWEROPTIONS_EXPORT void readAppearanceSettings(AppearanceParams& params);
VIEWEROPTIONS_EXPORT void readGridSettings(GridParams& params);
/// The stored fields as a first start reads them (from a store without keys); the fields that
/// are never stored keep their values. The Options pages' Reset gives these.
VIEWEROPTIONS_EXPORT void firstStartGeneralParams(GeneralParams& params);
VIEWEROPTIONS_EXPORT void firstStartPerformanceParams(PerformanceParams& params);
VIEWEROPTIONS_EXPORT void firstStartAppearanceParams(AppearanceParams& params);
VIEWEROPTIONS_EXPORT void firstStartGridParams(GridParams& params);
/// Store every key of a record.
VIEWEROPTIONS_EXPORT void writeGeneralSettings(const GeneralParams& params, const QString& fmt);
VIEWEROPTIONS_EXPORT void writePerformanceSettings(const PerformanceParams& params,
                                                   const QString& fmt);
VIEWEROPTIONS_EXPORT void writeAppearanceSettings(const AppearanceParams& params);
VIEWEROPTIONS_EXPORT void writeGridSettings(const GridParams& params);

/// Device option numbers the records and the view use.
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
constexpr int32_t kHighlightType = 14;
constexpr int32_t kHighlightColor = 15;
constexpr int32_t kUseSceneGraph = 16;
constexpr int32_t kUseCompositeMetafiles = 17;
constexpr int32_t kGeometryShaderUsage = 18;
constexpr int32_t kTransparencyMode = 20;
/// Pauses the scene graph (the view's stopSceneGraph and startSceneGraph).
constexpr int32_t kSceneGraphPaused = 21;
constexpr int32_t kAntialiasing2dLevel = 22;
constexpr int32_t kAntialiasing2dLevelExt = 23;
constexpr int32_t kShadowParameters = 24;
constexpr int32_t kShadowVsm = 25;
constexpr int32_t kShadowSoftnessOverride = 26;
constexpr int32_t kShadowMapSizeOverride = 27;
constexpr int32_t kAntialiasing = 28;
constexpr int32_t kAntialiasingQuality = 29;
constexpr int32_t kAntialiasing3dFor2d = 30;
constexpr int32_t kAmbientOcclusion = 31;
constexpr int32_t kAmbientOcclusionLoops = 32;
constexpr int32_t kAmbientOcclusionRadius = 33;
constexpr int32_t kAmbientOcclusionPower = 34;
constexpr int32_t kAmbientOcclusionBlurRadius = 35;
constexpr int32_t kGpuHoverSelection = 36;
constexpr int32_t kOption37 = 37;
} // namespace KvLmDeviceOption

/// Device options the view rebuilds its device for when they change: 0, 4, 12, 13, 16 and 37,
/// or another device kind. True when the device differs from the record in any of them.
VIEWEROPTIONS_EXPORT bool generalDeviceDiffers(const GeneralParams& params,
                                               const KvLmGsDevicePtr& device);

/// Each writes the record's options that differ from the device's values, reading each first.
/// An empty device raises the toolkit's null-interface error (12); options written before stay.
VIEWEROPTIONS_EXPORT void applyGeneralToDevice(const GeneralParams& params, KvLmGsDevicePtr device);
VIEWEROPTIONS_EXPORT void applyPerformanceToDevice(const PerformanceParams& params,
                                                   KvLmGsDevicePtr device);
/// True when an option that needs the device's geometry regenerated changed.
VIEWEROPTIONS_EXPORT bool applyAppearanceToDevice(const AppearanceParams& params,
                                                  KvLmGsDevicePtr device);

/// Appends the record's grid geometry (origin, axis points, counts, type) to the entity.
VIEWEROPTIONS_EXPORT void appendGridGeometry(const GridParams& params, KvLmEntityPtr entity);
/// The entity's colour from the major colour, its automatic regeneration from `autoRegen`.
VIEWEROPTIONS_EXPORT void applyGridToEntity(const GridParams& params, KvLmEntityPtr entity);
/// Main parameters, style, cross size, minimum cell area x 1000 and the minor grid.
VIEWEROPTIONS_EXPORT void applyGridToGridData(const GridParams& params, KvLmGridDataPtr grid);
