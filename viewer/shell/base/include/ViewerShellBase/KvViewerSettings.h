// The viewer's settings store: organisation "Kestrel Group", application "Kestrel Viewer".
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <QMetaType>
#include <QSettings>

#include <memory>
#include <optional>

/// A fresh handle on the settings store; every read or write opens one. The stored user types
/// of the store's own (QList<int>) are registered before the first one opens.
VIEWERSHELLBASE_EXPORT std::unique_ptr<QSettings> openViewerSettings();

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
