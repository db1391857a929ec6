// Shell test support: the toolkit and system services for the whole binary, and a fixture
// with a fresh settings store, answering prompts and one main window.
#pragma once

#include "../support/ViewerTestApp.h"

#include <ViewerShell/KestrelViewerMainWindow.h>

#include <LM_Orrery/KvLmFactory.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <ostream>

/// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Builds the window (after the settings the test wrote).
    KestrelViewerMainWindow& window();
    /// Waits until the window has no running or waiting task.
    bool waitIdle(int timeoutMs = 30000);
    /// Number of live scene databases.
    static size_t databaseCount();
    /// The texts of all message boxes shown so far.
    QStringList messageTexts() const;
    /// Success when no message box has been shown; else a failure listing their texts.
    ::testing::AssertionResult noMessages() const;
    QString data(const char* name) const { return viewerTestData(QString::fromLatin1(name)); }
    /// A binary STL with `triangles` triangles in the temporary folder.
    QString writeLargeStl(int triangles);
    /// A scene stream `name` in the temporary folder: a box model shown by `devices` devices
    /// (each with one active view); with `markups` also a markups model holding one markup
    /// (an entity with a sub-entity polyline).
    QString writeScene(const QString& name, int devices = 1, bool markups = false);
    /// Opens the file and waits until it is loaded; the active view, or null.
    KvLmUIBaseView* openAndWait(const QString& path);

    std::unique_ptr<ScopedSettingsDir> m_settings;
    std::unique_ptr<RecordingPrompts> m_prompts;
    std::unique_ptr<KestrelViewerMainWindow> m_window;
    QTemporaryDir m_tmp;
};
