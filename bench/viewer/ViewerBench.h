// What the viewer's benchmark programs share: the run around their benchmarks, prompts that close
// every dialog at once, and a settings store of their own.
#pragma once

#include "../BenchTempDir.h"

#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <vector>

/// Modal runs return at once (after the hook, when one is set): benchmarks time building, not
/// waiting. Every notice answers Ok.
class BenchClosingPrompts : public KvLmUIPrompts {
public:
    int execDialog(QDialog& d) override {
        if (onDialog)
            onDialog(d);
        return QDialog::Rejected;
    }
    QMessageBox::StandardButton showMessage(const Message&) override { return QMessageBox::Ok; }
    std::function<void(QDialog&)> onDialog;
};

/// A new database of the scene toolkit, its id kept in `id`, open for writing.
inline KvLmDatabasePtr benchNewDatabase(KvLmDatabaseId& id) {
    id = kvLmGetFactory().createDatabase();
    return id.openObject(1);
}

/// A new model "Model" of the database (its id kept in `model`) holding `count` entities "e0",
/// "e1", ... (their ids appended to `entities` when given); the model, open for writing.
inline KvLmModelPtr benchAddNumberedModel(const KvLmDatabasePtr& db, KvLmModelId& model, int count,
                                          std::vector<KvLmEntityId>* entities = nullptr) {
    model = db->createModel(u"Model");
    KvLmModelPtr m = model.openObject(1);
    for (int i = 0; i < count; ++i) {
        const KvLmEntityId e = m->appendEntity(KvString::format(u"e%d", i));
        if (entities)
            entities->push_back(e);
    }
    return m;
}

/// A new device `deviceName` of the database (its id kept in `device`) holding one view
/// `viewName` of `model`; the view's id.
inline KvLmGsViewId benchAddDeviceView(const KvLmDatabasePtr& db, const KvLmModelId& model,
                                       KvLmGsDeviceId& device,
                                       const char16_t* deviceName = u"Device",
                                       const char16_t* viewName = u"View") {
    device = db->createDevice(deviceName);
    KvLmGsDevicePtr dev = device.openObject(1);
    const KvLmGsViewId view = dev->createView(viewName);
    dev->addView(view);
    view.openObject(1)->addModel(model);
    return view;
}

/// What surrounds the benchmarks of one program.
struct BenchRun {
    /// The scene toolkit is initialised before the benchmarks and shut down after them.
    bool toolkit = true;
    /// Installed for the benchmarks, when set.
    KvLmUIPrompts* prompts = nullptr;
    /// Runs before the benchmarks (a scene built once, outside every timing).
    std::function<void()> prepare{};
    /// Runs after them, before the toolkit is shut down (scenes released).
    std::function<void()> release{};
    /// runOffscreenBenchmarks points the settings store at the scratch folder first.
    bool scratchSettings = false;
};

inline void benchUseScratchSettings();

/// Runs the benchmarks the command line names, inside what `run` asks for (under the program's
/// own application object); the program's exit code.
inline int runBenchmarks(int& argc, char** argv, const BenchRun& run = {}) {
    if (run.toolkit)
        kvLmInitialize();
    if (run.prompts)
        KvLmUIPrompts::install(run.prompts);
    if (run.prepare)
        run.prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (run.release)
        run.release();
    if (run.prompts)
        KvLmUIPrompts::install(nullptr);
    if (run.toolkit)
        kvLmUninitialize();
    return 0;
}

/// Points the settings store at the program's scratch folder, so that a run reads and writes no
/// user's settings.
inline void benchUseScratchSettings() {
    QStandardPaths::setTestModeEnabled(true);
    const QString dir = QString::fromStdString(benchTempDir());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
}

/// Runs the benchmarks as runBenchmarks does, under an application object on the offscreen
/// platform.
inline int runOffscreenBenchmarks(int argc, char** argv, const BenchRun& run = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (run.scratchSettings)
        benchUseScratchSettings();
    return runBenchmarks(argc, argv, run);
}
