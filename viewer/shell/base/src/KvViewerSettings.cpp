// The viewer's settings store and the table of its keys.
#include <ViewerShellBase/KvViewerSettings.h>

#include <QColor>
#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QRect>

#include <set>

namespace {

using T = KvSettingType;

// Every key of the store: group, key, the form of its value, what a first start reads (empty:
// the reader's record gives it). The names and forms are those of the files earlier versions
// wrote: a row is never renamed or given another form.
const KvSettingKey kKeys[] = {
    {"", "default_dir", T::kString, ""},
    {"", "default_filter", T::kString, ""},
    {"", "default_save_dir", T::kString, ""},
    {"settings", "export_path", T::kString, ""},
    {"settings", "performanceflag/*", T::kInt, "-1"},
    {"settings", "performancefps", T::kDouble, ""},
    {"settings", "splitter_values", T::kIntList, ""},
    {"settings/files", "recent", T::kStringList, ""},
    {"settings/appearance", "antialiasing", T::kBool, "true"},
    {"settings/appearance", "antialiasing2d", T::kBool, "false"},
    {"settings/appearance", "antialiasing2dlevel", T::kDouble, "2"},
    {"settings/appearance", "antialiasing2dlevelext", T::kDouble, "0.25"},
    {"settings/appearance", "antialiasing3dFor2d", T::kBool, "false"},
    {"settings/appearance", "antialiasingquality", T::kInt, "4"},
    {"settings/appearance", "bgcolor", T::kInt, "16777215"},
    {"settings/appearance", "highlight/color", T::kInt, "2147541760"},
    {"settings/appearance", "highlight/subentity", T::kBool, "true"},
    {"settings/appearance", "highlight/transparency", T::kDouble, "0.5"},
    {"settings/appearance", "highlight/type", T::kInt, "1"},
    {"settings/appearance", "markup/color", T::kInt, "255"},
    {"settings/appearance", "markup/weight", T::kInt, "3"},
    {"settings/appearance", "shadowmapsizeoverride", T::kInt, "0"},
    {"settings/appearance", "shadowparameters", T::kInt, "31"},
    {"settings/appearance", "shadowsoftnessoverride", T::kInt, "3"},
    {"settings/appearance", "shadowvsm", T::kDouble, "0.25"},
    {"settings/appearance", "ssaoblurradius", T::kInt, "6"},
    {"settings/appearance", "ssaoenable", T::kBool, "false"},
    {"settings/appearance", "ssaoloops", T::kInt, "32"},
    {"settings/appearance", "ssaopower_2", T::kDouble, "2"},
    {"settings/appearance", "ssaoradius", T::kDouble, "1"},
    {"settings/appearance", "transparency/mode", T::kInt, "3"},
    {"settings/collision_dlg", "calcdist", T::kBool, "false"},
    {"settings/collision_dlg", "level", T::kInt, "0"},
    {"settings/collision_dlg", "tolerance", T::kDouble, "0"},
    {"settings/collision_dlg", "type", T::kInt, "0"},
    {"settings/collisions", "opacity_a", T::kInt, "100"},
    {"settings/collisions", "opacity_b", T::kInt, "100"},
    {"settings/common_params", "lastpage", T::kInt, "0"},
    {"settings/cuttingplane", "fillingenabled", T::kBool, "true"},
    {"settings/cuttingplane", "fillingpatternenabled", T::kBool, "true"},
    {"settings/cuttingplane", "fillingpatternrgbacolor", T::kInt, "16711680"},
    {"settings/cuttingplane", "fillingpatternstyle", T::kInt, "1"},
    {"settings/cuttingplane", "rgbacolor", T::kInt, "4278190335"},
    {"settings/donshowdlgs", "CuttingPlaneFill", T::kInt, "0"},
    {"settings/donshowdlgs", "CuttingPlaneFillGeometryCheck", T::kInt, "0"},
    {"settings/export_params/pdf", "background", T::kInt, ""},
    {"settings/export_params/pdf", "device", T::kInt, "1"},
    {"settings/export_params/pdf", "ispublish", T::kBool, "false"},
    {"settings/export_params/pdf", "zoom_to_extents", T::kBool, "true"},
    {"settings/general", "device", T::kString, "OpenGLES2"},
    {"settings/general", "flag", T::kInt, "1118"},
    {"settings/general", "flag_device/*", T::kInt, ""},
    {"settings/general", "propertiestype", T::kInt, "1"},
    {"settings/general", "selectability/*", T::kString, "Geometries"},
    {"settings/general", "zoomstep", T::kDouble, "2"},
    {"settings/grid", "firstcnt", T::kInt, "0"},
    {"settings/grid", "firstpointx", T::kDouble, "0"},
    {"settings/grid", "firstpointy", T::kDouble, "0"},
    {"settings/grid", "firstpointz", T::kDouble, "0"},
    {"settings/grid", "flag", T::kInt, "165"},
    {"settings/grid", "majorcolor", T::kColor, "#c2c2ff"},
    {"settings/grid", "minarea", T::kDouble, "0.001"},
    {"settings/grid", "minorcolor", T::kColor, "#e6e6ff"},
    {"settings/grid", "originx", T::kDouble, "0"},
    {"settings/grid", "originy", T::kDouble, "0"},
    {"settings/grid", "originz", T::kDouble, "0"},
    {"settings/grid", "secondcnt", T::kInt, "0"},
    {"settings/grid", "secondpointx", T::kDouble, "0"},
    {"settings/grid", "secondpointy", T::kDouble, "0"},
    {"settings/grid", "secondpointz", T::kDouble, "0"},
    {"settings/grid", "xdivide", T::kInt, "2"},
    {"settings/grid", "ydivide", T::kInt, "2"},
    {"settings/highlight", "parameters", T::kRecord, ""},
    {"settings/import_params/bim", "bg_color", T::kInt, "0"},
    {"settings/import_params/bim", "dcrect", T::kRecord, ""},
    {"settings/import_params/bim", "flag", T::kInt, ""},
    {"settings/import_params/bim", "other", T::kInt, ""},
    {"settings/import_params/bim", "threads", T::kInt, "4"},
    {"settings/import_params/bim", "usemtforviewsimport", T::kBool, "false"},
    {"settings/import_params/dgn", "dcrect", T::kRecord, ""},
    {"settings/import_params/dgn", "flag", T::kInt, ""},
    {"settings/import_params/dgn", "other", T::kInt, ""},
    {"settings/import_params/dtk", "brepfacetres", T::kDouble, "1"},
    {"settings/import_params/dtk", "flag", T::kInt, ""},
    {"settings/import_params/dtk", "other", T::kInt, ""},
    {"settings/import_params/dwf", "bg_color", T::kInt, "0"},
    {"settings/import_params/dwf", "dcrect", T::kRecord, ""},
    {"settings/import_params/dwf", "flag", T::kInt, ""},
    {"settings/import_params/dwf", "other", T::kInt, ""},
    {"settings/import_params/dwg", "bg_color", T::kInt, "0"},
    {"settings/import_params/dwg", "dcrect", T::kRecord, ""},
    {"settings/import_params/dwg", "facetres", T::kDouble, "1"},
    {"settings/import_params/dwg", "flag", T::kInt, ""},
    {"settings/import_params/dwg", "other", T::kInt, ""},
    {"settings/import_params/dwg", "threads", T::kInt, "4"},
    {"settings/import_params/ifc", "bgcolor", T::kInt, ""},
    {"settings/import_params/ifc", "default_color", T::kInt, ""},
    {"settings/import_params/ifc", "deviation", T::kDouble, "0.5"},
    {"settings/import_params/ifc", "dontshow", T::kBool, ""},
    {"settings/import_params/ifc", "flag", T::kInt, ""},
    {"settings/import_params/ifc", "is_log_on", T::kBool, "false"},
    {"settings/import_params/ifc", "maxpercircle", T::kInt, "128"},
    {"settings/import_params/ifc", "minpercircle", T::kInt, "16"},
    {"settings/import_params/ifc", "modeler_type", T::kInt, ""},
    {"settings/import_params/ifc", "need_collect_mhb_prop", T::kBool, "false"},
    {"settings/import_params/ifc", "other", T::kInt, ""},
    {"settings/import_params/ifc", "threadscount", T::kInt, "4"},
    {"settings/import_params/ifc", "usecustombg", T::kBool, "false"},
    {"settings/import_params/ifc", "usemultithreading", T::kBool, "false"},
    {"settings/import_params/nw", "bg_color", T::kInt, "0"},
    {"settings/import_params/nw", "dcrect", T::kRecord, ""},
    {"settings/import_params/nw", "default_nw_color", T::kInt, "12566463"},
    {"settings/import_params/nw", "dontshow", T::kBool, "false"},
    {"settings/import_params/nw", "flag", T::kInt, ""},
    {"settings/import_params/nw", "other", T::kInt, ""},
    {"settings/import_params/obj", "default_color", T::kInt, "12566463"},
    {"settings/import_params/obj", "flag", T::kInt, ""},
    {"settings/import_params/obj", "other", T::kInt, ""},
    {"settings/import_params/prc", "brepfacetres", T::kDouble, "1"},
    {"settings/import_params/prc", "dcrect", T::kRecord, ""},
    {"settings/import_params/prc", "flag", T::kInt, ""},
    {"settings/import_params/prc", "other", T::kInt, ""},
    {"settings/import_params/rcs", "default_color", T::kInt, "12566463"},
    {"settings/import_params/rcs", "flag", T::kInt, ""},
    {"settings/import_params/rcs", "other", T::kInt, ""},
    {"settings/import_params/rcs", "pointsize", T::kInt, "1"},
    {"settings/import_params/stl", "default_color", T::kInt, "12566463"},
    {"settings/import_params/stl", "flag", T::kInt, ""},
    {"settings/import_params/stl", "other", T::kInt, ""},
    {"settings/import_params/upc", "default_color", T::kInt, "12566463"},
    {"settings/import_params/upc", "flag", T::kInt, ""},
    {"settings/import_params/upc", "other", T::kInt, ""},
    {"settings/import_params/upc", "pointsize", T::kInt, "1"},
    {"settings/rotation", "rotationSettings", T::kRecord, ""},
    {"settings/selection_opt", "collide_dragger", T::kRecord, ""},
    {"settings/selection_opt", "collide_dragger_res", T::kRecord, ""},
    {"settings/selection_opt", "sel_dragger", T::kRecord, ""},
    {"settings/snap_opt", "snap_color", T::kInt, ""},
    {"settings/snap_opt", "snap_size", T::kInt, ""},
};

QMutex s_faultsMutex;
QStringList s_faults;
std::set<const KvSettingKey*> s_seen;

// The row of a path, noted as used; a path in no row is a fault.
const KvSettingKey* rowOf(const QString& path) {
    const KvSettingKey* row = kvViewerSettingOf(path);
    QMutexLocker lock(&s_faultsMutex);
    if (row)
        s_seen.insert(row);
    else if (!s_faults.contains(path))
        s_faults << path;
    return row;
}

void fault(const QString& text) {
    QMutexLocker lock(&s_faultsMutex);
    if (!s_faults.contains(text))
        s_faults << text;
}

// Whether `path` is the row's: its group's segments (a "*" matches any one), then its key (a
// key ending in "/*" also stands for itself and for itself followed by one more segment).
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

} // namespace

std::span<const KvSettingKey> kvViewerSettingKeys() {
    return kKeys;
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

QVariant KvViewerSettingsStore::value(const QString& path, const QVariant& absent) const {
    const KvSettingKey* row = rowOf(path);
    if (row && *row->defaultValue && absent.isValid() &&
        absent.toString() != QLatin1String(row->defaultValue))
        fault(path + QStringLiteral(": read with the default ") + absent.toString());
    return m_settings->value(path, absent);
}

void KvViewerSettingsStore::setValue(const QString& path, const QVariant& value) {
    const KvSettingKey* row = rowOf(path);
    if (row && !kvSettingFits(*row, value))
        fault(path + QStringLiteral(": ") +
              QLatin1String(value.typeName() ? value.typeName() : "none"));
    m_settings->setValue(path, value);
}

bool KvViewerSettingsStore::contains(const QString& path) const {
    rowOf(path);
    return m_settings->contains(path);
}

void KvViewerSettingsStore::remove(const QString& path) {
    rowOf(path);
    m_settings->remove(path);
}

QStringList KvViewerSettingsStore::allKeys() const {
    return m_settings->allKeys();
}

void KvViewerSettingsStore::clear() {
    m_settings->clear();
}

void KvViewerSettingsStore::removeGroup(const QString& group) {
    m_settings->beginGroup(group);
    m_settings->remove(QString());
    m_settings->endGroup();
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
