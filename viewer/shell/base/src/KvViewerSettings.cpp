// The viewer's settings store and the table of its keys.
#include <ViewerShellBase/KvViewerSettings.h>

#include <QColor>
#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QRect>

#include <iterator>
#include <set>

namespace {

using T = KvSettingType;
using S = KvSetting;

// Every key of the store: group, key, the form of its value, what a first start reads (empty:
// the reader's record gives it). The names and forms are those of the files earlier versions
// wrote: a row is never renamed or given another form.
constexpr KvSettingKey kKeys[] = {
    {S::kDefaultDir, "", "default_dir", T::kString, ""},
    {S::kDefaultFilter, "", "default_filter", T::kString, ""},
    {S::kDefaultSaveDir, "", "default_save_dir", T::kString, ""},
    {S::kExportPath, "settings", "export_path", T::kString, ""},
    {S::kPerformanceflag, "settings", "performanceflag/*", T::kInt, "-1"},
    {S::kPerformancefps, "settings", "performancefps", T::kDouble, ""},
    {S::kSplitterValues, "settings", "splitter_values", T::kIntList, ""},
    {S::kFilesRecent, "settings/files", "recent", T::kStringList, ""},
    {S::kAppearanceAntialiasing, "settings/appearance", "antialiasing", T::kBool, "true"},
    {S::kAppearanceAntialiasing2d, "settings/appearance", "antialiasing2d", T::kBool, "false"},
    {S::kAppearanceAntialiasing2dlevel, "settings/appearance", "antialiasing2dlevel", T::kDouble,
     "2"},
    {S::kAppearanceAntialiasing2dlevelext, "settings/appearance", "antialiasing2dlevelext",
     T::kDouble, "0.25"},
    {S::kAppearanceAntialiasing3dFor2d, "settings/appearance", "antialiasing3dFor2d", T::kBool,
     "false"},
    {S::kAppearanceAntialiasingquality, "settings/appearance", "antialiasingquality", T::kInt, "4"},
    {S::kAppearanceBgcolor, "settings/appearance", "bgcolor", T::kInt, "16777215"},
    {S::kAppearanceHighlightColor, "settings/appearance", "highlight/color", T::kInt, "2147541760"},
    {S::kAppearanceHighlightSubentity, "settings/appearance", "highlight/subentity", T::kBool,
     "true"},
    {S::kAppearanceHighlightTransparency, "settings/appearance", "highlight/transparency",
     T::kDouble, "0.5"},
    {S::kAppearanceHighlightType, "settings/appearance", "highlight/type", T::kInt, "1"},
    {S::kAppearanceMarkupColor, "settings/appearance", "markup/color", T::kInt, "255"},
    {S::kAppearanceMarkupWeight, "settings/appearance", "markup/weight", T::kInt, "3"},
    {S::kAppearanceShadowmapsizeoverride, "settings/appearance", "shadowmapsizeoverride", T::kInt,
     "0"},
    {S::kAppearanceShadowparameters, "settings/appearance", "shadowparameters", T::kInt, "31"},
    {S::kAppearanceShadowsoftnessoverride, "settings/appearance", "shadowsoftnessoverride", T::kInt,
     "3"},
    {S::kAppearanceShadowvsm, "settings/appearance", "shadowvsm", T::kDouble, "0.25"},
    {S::kAppearanceSsaoblurradius, "settings/appearance", "ssaoblurradius", T::kInt, "6"},
    {S::kAppearanceSsaoenable, "settings/appearance", "ssaoenable", T::kBool, "false"},
    {S::kAppearanceSsaoloops, "settings/appearance", "ssaoloops", T::kInt, "32"},
    {S::kAppearanceSsaopower2, "settings/appearance", "ssaopower_2", T::kDouble, "2"},
    {S::kAppearanceSsaoradius, "settings/appearance", "ssaoradius", T::kDouble, "1"},
    {S::kAppearanceTransparencyMode, "settings/appearance", "transparency/mode", T::kInt, "3"},
    {S::kCollisionDlgCalcdist, "settings/collision_dlg", "calcdist", T::kBool, "false"},
    {S::kCollisionDlgLevel, "settings/collision_dlg", "level", T::kInt, "0"},
    {S::kCollisionDlgTolerance, "settings/collision_dlg", "tolerance", T::kDouble, "0"},
    {S::kCollisionDlgType, "settings/collision_dlg", "type", T::kInt, "0"},
    {S::kCollisionsOpacityA, "settings/collisions", "opacity_a", T::kInt, "100"},
    {S::kCollisionsOpacityB, "settings/collisions", "opacity_b", T::kInt, "100"},
    {S::kCommonLastpage, "settings/common_params", "lastpage", T::kInt, "0"},
    {S::kCuttingplaneFillingenabled, "settings/cuttingplane", "fillingenabled", T::kBool, "true"},
    {S::kCuttingplaneFillingpatternenabled, "settings/cuttingplane", "fillingpatternenabled",
     T::kBool, "true"},
    {S::kCuttingplaneFillingpatternrgbacolor, "settings/cuttingplane", "fillingpatternrgbacolor",
     T::kInt, "16711680"},
    {S::kCuttingplaneFillingpatternstyle, "settings/cuttingplane", "fillingpatternstyle", T::kInt,
     "1"},
    {S::kCuttingplaneRgbacolor, "settings/cuttingplane", "rgbacolor", T::kInt, "4278190335"},
    {S::kDonshowdlgsCuttingPlaneFill, "settings/donshowdlgs", "CuttingPlaneFill", T::kInt, "0"},
    {S::kDonshowdlgsCuttingPlaneFillGeometryCheck, "settings/donshowdlgs",
     "CuttingPlaneFillGeometryCheck", T::kInt, "0"},
    {S::kExportPdfBackground, "settings/export_params/pdf", "background", T::kInt, ""},
    {S::kExportPdfDevice, "settings/export_params/pdf", "device", T::kInt, "1"},
    {S::kExportPdfIspublish, "settings/export_params/pdf", "ispublish", T::kBool, "false"},
    {S::kExportPdfZoomToExtents, "settings/export_params/pdf", "zoom_to_extents", T::kBool, "true"},
    {S::kGeneralDevice, "settings/general", "device", T::kString, "OpenGLES2"},
    {S::kGeneralFlag, "settings/general", "flag", T::kInt, "1118"},
    {S::kGeneralFlagDevice, "settings/general", "flag_device/*", T::kInt, ""},
    {S::kGeneralPropertiestype, "settings/general", "propertiestype", T::kInt, "1"},
    {S::kGeneralSelectability, "settings/general", "selectability/*", T::kString, "Geometries"},
    {S::kGeneralZoomstep, "settings/general", "zoomstep", T::kDouble, "2"},
    {S::kGridFirstcnt, "settings/grid", "firstcnt", T::kInt, "0"},
    {S::kGridFirstpointx, "settings/grid", "firstpointx", T::kDouble, "0"},
    {S::kGridFirstpointy, "settings/grid", "firstpointy", T::kDouble, "0"},
    {S::kGridFirstpointz, "settings/grid", "firstpointz", T::kDouble, "0"},
    {S::kGridFlag, "settings/grid", "flag", T::kInt, "165"},
    {S::kGridMajorcolor, "settings/grid", "majorcolor", T::kColor, "#c2c2ff"},
    {S::kGridMinarea, "settings/grid", "minarea", T::kDouble, "0.001"},
    {S::kGridMinorcolor, "settings/grid", "minorcolor", T::kColor, "#e6e6ff"},
    {S::kGridOriginx, "settings/grid", "originx", T::kDouble, "0"},
    {S::kGridOriginy, "settings/grid", "originy", T::kDouble, "0"},
    {S::kGridOriginz, "settings/grid", "originz", T::kDouble, "0"},
    {S::kGridSecondcnt, "settings/grid", "secondcnt", T::kInt, "0"},
    {S::kGridSecondpointx, "settings/grid", "secondpointx", T::kDouble, "0"},
    {S::kGridSecondpointy, "settings/grid", "secondpointy", T::kDouble, "0"},
    {S::kGridSecondpointz, "settings/grid", "secondpointz", T::kDouble, "0"},
    {S::kGridXdivide, "settings/grid", "xdivide", T::kInt, "2"},
    {S::kGridYdivide, "settings/grid", "ydivide", T::kInt, "2"},
    {S::kHighlightParameters, "settings/highlight", "parameters", T::kRecord, ""},
    {S::kImportBimBgColor, "settings/import_params/bim", "bg_color", T::kInt, "0"},
    {S::kImportBimDcrect, "settings/import_params/bim", "dcrect", T::kRecord, ""},
    {S::kImportBimFlag, "settings/import_params/bim", "flag", T::kInt, ""},
    {S::kImportBimOther, "settings/import_params/bim", "other", T::kInt, ""},
    {S::kImportBimThreads, "settings/import_params/bim", "threads", T::kInt, "4"},
    {S::kImportBimUsemtforviewsimport, "settings/import_params/bim", "usemtforviewsimport",
     T::kBool, "false"},
    {S::kImportDgnDcrect, "settings/import_params/dgn", "dcrect", T::kRecord, ""},
    {S::kImportDgnFlag, "settings/import_params/dgn", "flag", T::kInt, ""},
    {S::kImportDgnOther, "settings/import_params/dgn", "other", T::kInt, ""},
    {S::kImportDtkBrepfacetres, "settings/import_params/dtk", "brepfacetres", T::kDouble, "1"},
    {S::kImportDtkFlag, "settings/import_params/dtk", "flag", T::kInt, ""},
    {S::kImportDtkOther, "settings/import_params/dtk", "other", T::kInt, ""},
    {S::kImportDwfBgColor, "settings/import_params/dwf", "bg_color", T::kInt, "0"},
    {S::kImportDwfDcrect, "settings/import_params/dwf", "dcrect", T::kRecord, ""},
    {S::kImportDwfFlag, "settings/import_params/dwf", "flag", T::kInt, ""},
    {S::kImportDwfOther, "settings/import_params/dwf", "other", T::kInt, ""},
    {S::kImportDwgBgColor, "settings/import_params/dwg", "bg_color", T::kInt, "0"},
    {S::kImportDwgDcrect, "settings/import_params/dwg", "dcrect", T::kRecord, ""},
    {S::kImportDwgFacetres, "settings/import_params/dwg", "facetres", T::kDouble, "1"},
    {S::kImportDwgFlag, "settings/import_params/dwg", "flag", T::kInt, ""},
    {S::kImportDwgOther, "settings/import_params/dwg", "other", T::kInt, ""},
    {S::kImportDwgThreads, "settings/import_params/dwg", "threads", T::kInt, "4"},
    {S::kImportIfcBgcolor, "settings/import_params/ifc", "bgcolor", T::kInt, ""},
    {S::kImportIfcDefaultColor, "settings/import_params/ifc", "default_color", T::kInt, ""},
    {S::kImportIfcDeviation, "settings/import_params/ifc", "deviation", T::kDouble, "0.5"},
    {S::kImportIfcDontshow, "settings/import_params/ifc", "dontshow", T::kBool, ""},
    {S::kImportIfcFlag, "settings/import_params/ifc", "flag", T::kInt, ""},
    {S::kImportIfcIsLogOn, "settings/import_params/ifc", "is_log_on", T::kBool, "false"},
    {S::kImportIfcMaxpercircle, "settings/import_params/ifc", "maxpercircle", T::kInt, "128"},
    {S::kImportIfcMinpercircle, "settings/import_params/ifc", "minpercircle", T::kInt, "16"},
    {S::kImportIfcModelerType, "settings/import_params/ifc", "modeler_type", T::kInt, ""},
    {S::kImportIfcNeedCollectMhbProp, "settings/import_params/ifc", "need_collect_mhb_prop",
     T::kBool, "false"},
    {S::kImportIfcOther, "settings/import_params/ifc", "other", T::kInt, ""},
    {S::kImportIfcThreadscount, "settings/import_params/ifc", "threadscount", T::kInt, "4"},
    {S::kImportIfcUsecustombg, "settings/import_params/ifc", "usecustombg", T::kBool, "false"},
    {S::kImportIfcUsemultithreading, "settings/import_params/ifc", "usemultithreading", T::kBool,
     "false"},
    {S::kImportNwBgColor, "settings/import_params/nw", "bg_color", T::kInt, "0"},
    {S::kImportNwDcrect, "settings/import_params/nw", "dcrect", T::kRecord, ""},
    {S::kImportNwDefaultNwColor, "settings/import_params/nw", "default_nw_color", T::kInt,
     "12566463"},
    {S::kImportNwDontshow, "settings/import_params/nw", "dontshow", T::kBool, "false"},
    {S::kImportNwFlag, "settings/import_params/nw", "flag", T::kInt, ""},
    {S::kImportNwOther, "settings/import_params/nw", "other", T::kInt, ""},
    {S::kImportObjDefaultColor, "settings/import_params/obj", "default_color", T::kInt, "12566463"},
    {S::kImportObjFlag, "settings/import_params/obj", "flag", T::kInt, ""},
    {S::kImportObjOther, "settings/import_params/obj", "other", T::kInt, ""},
    {S::kImportPrcBrepfacetres, "settings/import_params/prc", "brepfacetres", T::kDouble, "1"},
    {S::kImportPrcDcrect, "settings/import_params/prc", "dcrect", T::kRecord, ""},
    {S::kImportPrcFlag, "settings/import_params/prc", "flag", T::kInt, ""},
    {S::kImportPrcOther, "settings/import_params/prc", "other", T::kInt, ""},
    {S::kImportRcsDefaultColor, "settings/import_params/rcs", "default_color", T::kInt, "12566463"},
    {S::kImportRcsFlag, "settings/import_params/rcs", "flag", T::kInt, ""},
    {S::kImportRcsOther, "settings/import_params/rcs", "other", T::kInt, ""},
    {S::kImportRcsPointsize, "settings/import_params/rcs", "pointsize", T::kInt, "1"},
    {S::kImportStlDefaultColor, "settings/import_params/stl", "default_color", T::kInt, "12566463"},
    {S::kImportStlFlag, "settings/import_params/stl", "flag", T::kInt, ""},
    {S::kImportStlOther, "settings/import_params/stl", "other", T::kInt, ""},
    {S::kImportUpcDefaultColor, "settings/import_params/upc", "default_color", T::kInt, "12566463"},
    {S::kImportUpcFlag, "settings/import_params/upc", "flag", T::kInt, ""},
    {S::kImportUpcOther, "settings/import_params/upc", "other", T::kInt, ""},
    {S::kImportUpcPointsize, "settings/import_params/upc", "pointsize", T::kInt, "1"},
    {S::kRotationRotationSettings, "settings/rotation", "rotationSettings", T::kRecord, ""},
    {S::kSelectionOptCollideDragger, "settings/selection_opt", "collide_dragger", T::kRecord, ""},
    {S::kSelectionOptCollideDraggerRes, "settings/selection_opt", "collide_dragger_res", T::kRecord,
     ""},
    {S::kSelectionOptSelDragger, "settings/selection_opt", "sel_dragger", T::kRecord, ""},
    {S::kSnapOptSnapColor, "settings/snap_opt", "snap_color", T::kInt, ""},
    {S::kSnapOptSnapSize, "settings/snap_opt", "snap_size", T::kInt, ""},
};

// Each row sits at the index of its name.
constexpr bool rowsInOrder() {
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (size_t(kKeys[i].id) != i)
            return false;
    return std::size(kKeys) == size_t(KvSetting::kCount);
}
static_assert(rowsInOrder(), "a row of the settings table out of the order of KvSetting");

QMutex s_faultsMutex;
QStringList s_faults;
std::set<const KvSettingKey*> s_seen;

void fault(const QString& text) {
    QMutexLocker lock(&s_faultsMutex);
    if (!s_faults.contains(text))
        s_faults << text;
}

void seen(const KvSettingKey* row) {
    QMutexLocker lock(&s_faultsMutex);
    s_seen.insert(row);
}

// The row of a path, noted as used; a path in no row is a fault.
const KvSettingKey* rowOf(const QString& path) {
    const KvSettingKey* row = kvViewerSettingOf(path);
    if (row)
        seen(row);
    else
        fault(path);
    return row;
}

// Whether the row's key is kept per format ("flag_device/*").
bool perFormat(const KvSettingKey& row) {
    return QLatin1String(row.key).endsWith(QLatin1String("/*"));
}

// Whether `path` is the row's: its group's segments, then its key (a key ending in "/*" also
// stands for itself and for itself followed by one more segment).
bool matches(const KvSettingKey& row, const QString& path) {
    const QString pattern =
        *row.group ? QLatin1String(row.group) + QLatin1Char('/') + QLatin1String(row.key)
                   : QLatin1String(row.key);
    QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList got = path.split(QLatin1Char('/'));
    if (want.size() > 1 && want.back() == QLatin1String("*") && got.size() == want.size() - 1)
        want.removeLast();
    if (want.size() != got.size())
        return false;
    for (int i = 0; i < want.size(); ++i)
        if (want[i] != QLatin1String("*") && want[i] != got[i])
            return false;
    return true;
}

// The path of a row, noted as used; a format on a key not kept per format is a fault (and
// dropped).
QString pathOf(KvSetting setting, const QString& format) {
    const KvSettingKey& row = kvSettingRow(setting);
    seen(&row);
    if (!format.isEmpty() && !perFormat(row))
        fault(kvSettingPath(setting) + QStringLiteral(": a format ") + format);
    return kvSettingPath(setting, format);
}

} // namespace

std::span<const KvSettingKey> kvViewerSettingKeys() {
    return kKeys;
}

const KvSettingKey& kvSettingRow(KvSetting setting) {
    return kKeys[size_t(setting) < std::size(kKeys) ? size_t(setting) : 0];
}

QString kvSettingPath(KvSetting setting, const QString& format) {
    const KvSettingKey& row = kvSettingRow(setting);
    QString key = QLatin1String(row.key);
    if (perFormat(row)) {
        key.chop(2);
        if (!format.isEmpty())
            key += QLatin1Char('/') + format;
    }
    return *row.group ? QLatin1String(row.group) + QLatin1Char('/') + key : key;
}

QVariant kvSettingDefault(KvSetting setting) {
    const KvSettingKey& row = kvSettingRow(setting);
    if (!*row.defaultValue)
        return QVariant();
    const QString text = QLatin1String(row.defaultValue);
    switch (row.type) {
    case T::kBool:
        return text == QLatin1String("true");
    case T::kInt:
        return text.toLongLong();
    case T::kDouble:
        return text.toDouble();
    case T::kString:
        return text;
    case T::kStringList:
        return QStringList{text};
    case T::kColor:
        return QColor(text);
    case T::kIntList:
    case T::kRect:
    case T::kRecord:
        break;
    }
    return QVariant();
}

const KvSettingKey* kvViewerSettingOf(const QString& path) {
    for (const KvSettingKey& row : kKeys)
        if (matches(row, path))
            return &row;
    return nullptr;
}

bool kvSettingFits(const KvSettingKey& row, const QVariant& v) {
    const int t = v.userType();
    switch (row.type) {
    case T::kBool:
        return t == QMetaType::Bool;
    case T::kInt:
        return t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::LongLong ||
               t == QMetaType::ULongLong;
    case T::kDouble:
        return t == QMetaType::Double || t == QMetaType::Float;
    case T::kString:
        return t == QMetaType::QString;
    case T::kStringList:
        return t == QMetaType::QStringList;
    case T::kIntList:
        return t == qMetaTypeId<QList<int>>();
    case T::kColor:
        return t == QMetaType::QColor;
    case T::kRect:
        return t == QMetaType::QRect;
    case T::kRecord:
        return t >= QMetaType::User;
    }
    return false;
}

KvViewerSettingsStore::KvViewerSettingsStore()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Kestrel Group"),
                                             QStringLiteral("Kestrel Viewer"))) {}

KvViewerSettingsStore::~KvViewerSettingsStore() = default;

QVariant KvViewerSettingsStore::value(KvSetting setting, const QString& format) const {
    return m_settings->value(pathOf(setting, format), kvSettingDefault(setting));
}

QVariant KvViewerSettingsStore::valueOr(KvSetting setting, const QVariant& absent,
                                        const QString& format) const {
    const QString path = pathOf(setting, format);
    const KvSettingKey& row = kvSettingRow(setting);
    if (*row.defaultValue && absent.isValid() &&
        absent.toString() != QLatin1String(row.defaultValue))
        fault(path + QStringLiteral(": read with the default ") + absent.toString());
    return m_settings->value(path, absent);
}

bool KvViewerSettingsStore::contains(KvSetting setting, const QString& format) const {
    return m_settings->contains(pathOf(setting, format));
}

void KvViewerSettingsStore::setValue(KvSetting setting, const QVariant& value,
                                     const QString& format) {
    const QString path = pathOf(setting, format);
    if (!kvSettingFits(kvSettingRow(setting), value))
        fault(path + QStringLiteral(": ") +
              QLatin1String(value.typeName() ? value.typeName() : "none"));
    m_settings->setValue(path, value);
}

void KvViewerSettingsStore::remove(KvSetting setting, const QString& format) {
    m_settings->remove(pathOf(setting, format));
}

void KvViewerSettingsStore::removeGroupOf(KvSetting setting) {
    const KvSettingKey& row = kvSettingRow(setting);
    seen(&row);
    m_settings->beginGroup(QLatin1String(row.group));
    m_settings->remove(QString());
    m_settings->endGroup();
}

QVariant KvViewerSettingsStore::valueAtPath(const QString& path, const QVariant& absent) const {
    rowOf(path);
    return m_settings->value(path, absent);
}

void KvViewerSettingsStore::setValueAtPath(const QString& path, const QVariant& value) {
    const KvSettingKey* row = rowOf(path);
    if (row && !kvSettingFits(*row, value))
        fault(path + QStringLiteral(": ") +
              QLatin1String(value.typeName() ? value.typeName() : "none"));
    m_settings->setValue(path, value);
}

bool KvViewerSettingsStore::containsPath(const QString& path) const {
    rowOf(path);
    return m_settings->contains(path);
}

void KvViewerSettingsStore::removePath(const QString& path) {
    rowOf(path);
    m_settings->remove(path);
}

QStringList KvViewerSettingsStore::allKeys() const {
    return m_settings->allKeys();
}

void KvViewerSettingsStore::clear() {
    m_settings->clear();
}

std::unique_ptr<KvViewerSettingsStore> openViewerSettings() {
    // The store decodes every value of a group when the first of them is read: a user type
    // that is not registered yet by then is lost for the whole run ("settings/splitter_values").
    static const int registered = registerStoredType<QList<int>>("QList<int>");
    (void)registered;
    return std::make_unique<KvViewerSettingsStore>();
}

QStringList kvViewerSettingsFaults() {
    QMutexLocker lock(&s_faultsMutex);
    return s_faults;
}

void kvClearViewerSettingsFaults() {
    QMutexLocker lock(&s_faultsMutex);
    s_faults.clear();
    s_seen.clear();
}

std::vector<const KvSettingKey*> kvViewerSettingsUsedRows() {
    QMutexLocker lock(&s_faultsMutex);
    return std::vector<const KvSettingKey*>(s_seen.begin(), s_seen.end());
}
