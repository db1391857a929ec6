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

/// One key of the store. The path is "group/key"; a group segment "*" stands for any one
/// segment (an import family, a file format), and a key ending in "/*" is kept per format
/// ("flag_device/Dwg"). The default is what a first start reads, as the store's text; empty
/// when the reader makes it (a record's own defaults).
struct KvSettingKey {
    const char* group;
    const char* key;
    KvSettingType type;
    const char* defaultValue;
};

/// Every key the viewer stores, one row each.
VIEWERSHELLBASE_EXPORT std::span<const KvSettingKey> kvViewerSettingKeys();
/// The row of a path as the store names it ("settings/general/flag"), or null.
VIEWERSHELLBASE_EXPORT const KvSettingKey* kvViewerSettingOf(const QString& path);
/// Whether a value has the form of the row's type.
VIEWERSHELLBASE_EXPORT bool kvSettingFits(const KvSettingKey& row, const QVariant& value);

/// The store, read and written through the table: a path in no row, or a value written in
/// another form than its row's, is kept in kvViewerSettingsFaults() (and read or written all
/// the same, so a stored file never loses what it holds).
class VIEWERSHELLBASE_EXPORT KvViewerSettingsStore {
public:
    KvViewerSettingsStore();
    ~KvViewerSettingsStore();
    KvViewerSettingsStore(const KvViewerSettingsStore&) = delete;
    KvViewerSettingsStore& operator=(const KvViewerSettingsStore&) = delete;

    /// The stored value, or `absent` when there is none.
    QVariant value(const QString& path, const QVariant& absent = QVariant()) const;
    bool contains(const QString& path) const;
    void setValue(const QString& path, const QVariant& value);
    void remove(const QString& path);
    /// Removes every key of a group.
    void removeGroup(const QString& group);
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
/// table, and the writes whose value is not of their row's form ("path: type").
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
