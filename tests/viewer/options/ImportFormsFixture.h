// Test support for the import options forms: a temporary store, answering prompts, the store's
// contents before and after an action, and widgets found by their text.
#pragma once

#include "../support/ViewerTestApp.h"
#include "../support/WidgetLookup.h"

#include <ViewerOptions/KvLmUIImportForms.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSettings>
#include <QVariant>

#include <gtest/gtest.h>

using StoreSnapshot = QMap<QString, QVariant>;

inline StoreSnapshot storeSnapshot() {
    StoreSnapshot out;
    const auto settings = openViewerSettings();
    for (const QString& key : settings->allKeys())
        out.insert(key, settings->valueAtPath(key));
    return out;
}

/// The keys whose value is new or changed, and the removed ones.
inline QStringList changedKeys(const StoreSnapshot& before, const StoreSnapshot& after) {
    QStringList out;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            out << it.key();
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            out << it.key();
    out.sort();
    return out;
}

/// Only the keys of the import option groups.
inline QStringList importKeys(const QStringList& keys) {
    QStringList out;
    for (const QString& k : keys)
        if (k.startsWith(QLatin1String("settings/import_params/")))
            out << k.mid(int(qstrlen("settings/import_params/")));
    return out;
}

inline QCheckBox* checkBox(QWidget* root, const char* text) {
    return byText<QCheckBox>(root, QString::fromUtf8(text));
}

inline void pressOk(KvLmUIImportParameters& form) {
    form.buttonBox()->button(QDialogButtonBox::Ok)->click();
}

inline void pressReset(KvLmUIImportParameters& form) {
    form.buttonBox()->button(QDialogButtonBox::Reset)->click();
}

inline QVariant stored(const QString& key) {
    return openViewerSettings()->valueAtPath(key);
}

inline void store(const QString& key, const QVariant& value) {
    openViewerSettings()->setValueAtPath(key, value);
}

class ImportFormsTest : public ::testing::Test {
protected:
    ScopedSettingsDir m_dir;
    RecordingPrompts m_prompts;
};
