// The viewer's settings store (organisation "Kestrel Group", application "Kestrel Viewer") and
// the table of every key it holds.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <QMetaType>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

/// The form a setting's value has in the store.
enum class KvSettingType : uint8_t {
    kBool,
    kInt, ///< a whole number (a packed set of flags among them)
    kDouble,
    kString,
    kStringList,
    kIntList, ///< QList<int>
    kColor,   ///< QColor
    kRect,    ///< QRect
    kRecord,  ///< a record of a registered stored type (QVariant user type)
};

/// The rows of the store's table, one name each, in the table's order: every read and write
/// of a setting names its row.
enum class KvSetting : uint16_t {
    kDefaultDir,
    kDefaultFilter,
    kDefaultSaveDir,
    kExportPath,
    kPerformanceflag,
    kPerformancefps,
    kSplitterValues,
    kFilesRecent,
    kAppearanceAntialiasing,
    kAppearanceAntialiasing2d,
    kAppearanceAntialiasing2dlevel,
    kAppearanceAntialiasing2dlevelext,
    kAppearanceAntialiasing3dFor2d,
    kAppearanceAntialiasingquality,
    kAppearanceBgcolor,
    kAppearanceHighlightColor,
    kAppearanceHighlightSubentity,
    kAppearanceHighlightTransparency,
    kAppearanceHighlightType,
    kAppearanceMarkupColor,
    kAppearanceMarkupWeight,
    kAppearanceShadowmapsizeoverride,
    kAppearanceShadowparameters,
    kAppearanceShadowsoftnessoverride,
    kAppearanceShadowvsm,
    kAppearanceSsaoblurradius,
    kAppearanceSsaoenable,
    kAppearanceSsaoloops,
    kAppearanceSsaopower2,
    kAppearanceSsaoradius,
    kAppearanceTransparencyMode,
    kCollisionDlgCalcdist,
    kCollisionDlgLevel,
    kCollisionDlgTolerance,
    kCollisionDlgType,
    kCollisionsOpacityA,
    kCollisionsOpacityB,
    kCommonLastpage,
    kCuttingplaneFillingenabled,
    kCuttingplaneFillingpatternenabled,
    kCuttingplaneFillingpatternrgbacolor,
    kCuttingplaneFillingpatternstyle,
    kCuttingplaneRgbacolor,
    kDonshowdlgsCuttingPlaneFill,
    kDonshowdlgsCuttingPlaneFillGeometryCheck,
    kExportPdfBackground,
    kExportPdfDevice,
    kExportPdfIspublish,
    kExportPdfZoomToExtents,
    kGeneralDevice,
    kGeneralFlag,
    kGeneralFlagDevice,
    kGeneralPropertiestype,
    kGeneralSelectability,
    kGeneralZoomstep,
    kGridFirstcnt,
    kGridFirstpointx,
    kGridFirstpointy,
    kGridFirstpointz,
    kGridFlag,
    kGridMajorcolor,
    kGridMinarea,
    kGridMinorcolor,
    kGridOriginx,
    kGridOriginy,
    kGridOriginz,
    kGridSecondcnt,
    kGridSecondpointx,
    kGridSecondpointy,
    kGridSecondpointz,
    kGridXdivide,
    kGridYdivide,
    kHighlightParameters,
    kImportBimBgColor,
    kImportBimDcrect,
    kImportBimFlag,
    kImportBimOther,
    kImportBimThreads,
    kImportBimUsemtforviewsimport,
    kImportDgnDcrect,
    kImportDgnFlag,
    kImportDgnOther,
    kImportDtkBrepfacetres,
    kImportDtkFlag,
    kImportDtkOther,
    kImportDwfBgColor,
    kImportDwfDcrect,
    kImportDwfFlag,
    kImportDwfOther,
    kImportDwgBgColor,
    kImportDwgDcrect,
    kImportDwgFacetres,
    kImportDwgFlag,
    kImportDwgOther,
    kImportDwgThreads,
    kImportIfcBgcolor,
    kImportIfcDefaultColor,
    kImportIfcDeviation,
    kImportIfcDontshow,
    kImportIfcFlag,
    kImportIfcIsLogOn,
    kImportIfcMaxpercircle,
    kImportIfcMinpercircle,
    kImportIfcModelerType,
    kImportIfcNeedCollectMhbProp,
    kImportIfcOther,
    kImportIfcThreadscount,
    kImportIfcUsecustombg,
    kImportIfcUsemultithreading,
    kImportNwBgColor,
    kImportNwDcrect,
    kImportNwDefaultNwColor,
    kImportNwDontshow,
    kImportNwFlag,
    kImportNwOther,
    kImportObjDefaultColor,
    kImportObjFlag,
    kImportObjOther,
    kImportPrcBrepfacetres,
    kImportPrcDcrect,
    kImportPrcFlag,
    kImportPrcOther,
    kImportRcsDefaultColor,
    kImportRcsFlag,
    kImportRcsOther,
    kImportRcsPointsize,
    kImportStlDefaultColor,
    kImportStlFlag,
    kImportStlOther,
    kImportUpcDefaultColor,
    kImportUpcFlag,
    kImportUpcOther,
    kImportUpcPointsize,
    kRotationRotationSettings,
    kSelectionOptCollideDragger,
    kSelectionOptCollideDraggerRes,
    kSelectionOptSelDragger,
    kSnapOptSnapColor,
    kSnapOptSnapSize,
    kCount,
};

/// One key of the store. The path is "group/key"; a key ending in "/*" is kept per format
/// ("flag_device/Dwg") and read without one too. The default is what a first start reads, as
/// the store's text; empty when the reader makes it (a record's own defaults).
struct KvSettingKey {
    KvSetting id;
    const char* group;
    const char* key;
    KvSettingType type;
    const char* defaultValue;
};

/// Every key the viewer stores, one row each, in the order of KvSetting.
VIEWERSHELLBASE_EXPORT std::span<const KvSettingKey> kvViewerSettingKeys();
/// The row of a setting (KvSetting::kCount, which names no row, gives the first).
VIEWERSHELLBASE_EXPORT const KvSettingKey& kvSettingRow(KvSetting setting);
/// The path a setting is stored under: "group/key", followed by "/" and `format` for a key
/// kept per format when `format` is given.
VIEWERSHELLBASE_EXPORT QString kvSettingPath(KvSetting setting, const QString& format = {});
/// The default of a row in its form (bool, qlonglong, double, QString, QStringList, QColor);
/// invalid for a row without one.
VIEWERSHELLBASE_EXPORT QVariant kvSettingDefault(KvSetting setting);
/// The row of a path as the store names it ("settings/general/flag"), or null.
VIEWERSHELLBASE_EXPORT const KvSettingKey* kvViewerSettingOf(const QString& path);
/// Whether a value has the form of the row's type.
VIEWERSHELLBASE_EXPORT bool kvSettingFits(const KvSettingKey& row, const QVariant& value);

/// The store, read and written by the rows of the table. A write in another form than its
/// row's, a first-start value that differs from the row's default, or a path in no row (by the
/// path functions) is kept in kvViewerSettingsFaults(), and read or written all the same, so a
/// stored file never loses what it holds.
class VIEWERSHELLBASE_EXPORT KvViewerSettingsStore {
public:
    KvViewerSettingsStore();
    ~KvViewerSettingsStore();
    KvViewerSettingsStore(const KvViewerSettingsStore&) = delete;
    KvViewerSettingsStore& operator=(const KvViewerSettingsStore&) = delete;

    /// The stored value, or the row's default when there is none. `format` names the format of
    /// a key kept per format.
    QVariant value(KvSetting setting, const QString& format = {}) const;
    /// The stored value, or `absent` when there is none: for a row whose default the reader
    /// makes (a record's, a fresh parameter object's).
    QVariant valueOr(KvSetting setting, const QVariant& absent, const QString& format = {}) const;
    bool contains(KvSetting setting, const QString& format = {}) const;
    void setValue(KvSetting setting, const QVariant& value, const QString& format = {});
    void remove(KvSetting setting, const QString& format = {});
    /// Removes every key of the row's group.
    void removeGroupOf(KvSetting setting);

    /// By the path as the file holds it, for the checks of the stored file: the value, or
    /// `absent` when there is none.
    QVariant valueAtPath(const QString& path, const QVariant& absent = QVariant()) const;
    bool containsPath(const QString& path) const;
    void setValueAtPath(const QString& path, const QVariant& value);
    void removePath(const QString& path);
    /// Every path the store holds.
    QStringList allKeys() const;
    /// Removes every key.
    void clear();

private:
    std::unique_ptr<QSettings> m_settings;
};

/// A fresh handle on the settings store; every read or write opens one. The stored user types
/// of the store's own (QList<int>) are registered before the first one opens.
VIEWERSHELLBASE_EXPORT std::unique_ptr<KvViewerSettingsStore> openViewerSettings();

/// The paths read or written since the start (or the last clear) that are in no row of the
/// table, the writes whose value is not of their row's form ("path: type") and the reads with
/// another first-start value than the row's default.
VIEWERSHELLBASE_EXPORT QStringList kvViewerSettingsFaults();
/// The rows read or written since the start (or the last clear).
VIEWERSHELLBASE_EXPORT std::vector<const KvSettingKey*> kvViewerSettingsUsedRows();
/// Forgets the faults and the rows used.
VIEWERSHELLBASE_EXPORT void kvClearViewerSettingsFaults();

/// Registers `T` under `name` as a meta type with its stream operators, so that the store can
/// write and read it; the meta type id. Each call registers again: callers keep the id.
template <class T>
int registerStoredType(const char* name) {
    const int id = qRegisterMetaType<T>(name);
    qRegisterMetaTypeStreamOperators<T>(name);
    return id;
}

/// A stored value as `T`, registered as the meta type `id`: the value itself or its conversion;
/// nothing when it is neither.
template <class T>
std::optional<T> storedValueAs(QVariant value, int id) {
    if (value.userType() == id || (value.isValid() && value.convert(id)))
        return value.value<T>();
    return std::nullopt;
}
