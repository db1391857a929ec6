// A database with one model and a painted view of it, for the viewer's benchmarks in a view.
#pragma once

#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmModel.h>

#include <memory>

/// The settings records a view is made from, each at its defaults.
struct BenchViewRecords {
    PerformanceParams performance;
    GridParams grid;
    AppearanceParams appearance;
    GeneralParams general;

    BenchViewRecords() {
        initPerformanceParams(performance);
        initGridParams(grid);
        initAppearanceParams(appearance);
        initGeneralParams(general);
    }
    /// The records of a painted benchmark view: shaded (render mode 4), no frame rate shown.
    static BenchViewRecords shaded() {
        BenchViewRecords r;
        r.general.renderMode = 4;
        r.general.enableFps = false;
        return r;
    }
};

/// A view of a model on a device (a new one when null) under the records.
inline std::unique_ptr<KvLmUIBaseView> benchMakeView(const KvLmModelId& model,
                                                     const KvLmGsDeviceId& device,
                                                     const BenchViewRecords& r,
                                                     const KvString& appName) {
    KvLmUIDatabaseInfo info;
    return std::make_unique<KvLmUIBaseView>(info, model, device, r.performance, r.grid,
                                            r.appearance, r.general, appName, nullptr);
}

/// A database of its own with one model (or the first model of a database given to it, which it
/// then owns) and, once made, a painted view of it.
struct BenchViewScene {
    static constexpr int kWidth = 1280, kHeight = 800;
    KvLmDatabaseId db;
    KvLmModelId model;
    std::unique_ptr<KvLmUIBaseView> view;

    BenchViewScene() {
        db = kvLmGetFactory().createDatabase();
        model = db.openObject(1)->createModel(u"Model", 0);
    }
    explicit BenchViewScene(const KvLmDatabaseId& imported)
        : db(imported) {
        model = db.openObject(0)->getModelsIterator().current();
    }
    ~BenchViewScene() {
        view.reset();
        kvLmGetFactory().removeDatabase(db);
    }
    BenchViewScene(const BenchViewScene&) = delete;
    BenchViewScene& operator=(const BenchViewScene&) = delete;

    /// A new entity of the model, open for writing.
    KvLmEntityPtr entity(const KvString& name) {
        return model.openObject(1)->appendEntity(name).openObject(1);
    }
    /// Makes the view at kWidth x kHeight and paints it once.
    void paintView(const BenchViewRecords& records = BenchViewRecords::shaded()) {
        view = benchMakeView(model, KvLmGsDeviceId(), records, KvString(u"Bench"));
        view->resize(kWidth, kHeight);
        view->setPaintBlocked(false);
        view->repaintNow();
    }
};
