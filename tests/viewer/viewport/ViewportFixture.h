// A painted view of a 3 x 3 grid of unit cubes, with helpers that send it synthetic mouse,
// wheel and key events and map between device pixels and world points.
#pragma once

#include "../support/ViewerTestApp.h"

#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUISelectDragger.h>

#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/AppearanceParams.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <memory>

/// A closed box shell of 8 vertices and 6 quads (`open`: without its top).
inline KvLmGeometryDataId appendBoxShell(const KvLmEntityPtr& e, const KvGePoint3d& lo,
                                         const KvGePoint3d& hi, bool open = false) {
    const KvGePoint3d v[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                              {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                              {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int32_t faces[] = {4, 0, 3, 2, 1, 4, 0, 1, 5, 4, 4, 1, 2, 6, 5,
                             4, 2, 3, 7, 6, 4, 3, 0, 4, 7, 4, 4, 5, 6, 7};
    const int32_t length = open ? 25 : 30;
    return e->appendShell(8, v, length, faces);
}

/// Default settings records, a temporary settings store, recording prompts and a database
/// with an empty model "Model".
class ViewDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        initPerformanceParams(m_performance);
        initGridParams(m_grid);
        initAppearanceParams(m_appearance);
        initGeneralParams(m_general);
        m_db = kvLmGetFactory().createDatabase();
        m_model = m_db.openObject(1)->createModel(u"Model", 0);
    }
    void TearDown() override {
        m_view.reset();
        kvLmGetFactory().removeDatabase(m_db);
    }

    /// A new view widget of the model on the device (a new one when null), not painted yet.
    std::unique_ptr<KvLmUIBaseView> newView(const KvLmUIDatabaseInfo& info,
                                            const KvLmGsDeviceId& device = KvLmGsDeviceId()) {
        return std::make_unique<KvLmUIBaseView>(info, m_model, device, m_performance, m_grid,
                                                m_appearance, m_general,
                                                KvString(u"Kestrel Viewer"), nullptr);
    }
    /// m_view: a new view of `width` x `height` device-independent pixels, painted once.
    KvLmUIBaseView& paintView(const KvLmUIDatabaseInfo& info, const KvLmGsDeviceId& device,
                              int width, int height) {
        m_view = newView(info, device);
        m_view->resize(width, height);
        m_view->setPaintBlocked(false);
        m_view->repaintNow();
        return *m_view;
    }

    ScopedSettingsDir m_settings;
    RecordingPrompts m_prompts;
    PerformanceParams m_performance;
    GridParams m_grid;
    AppearanceParams m_appearance;
    GeneralParams m_general;
    KvLmDatabaseId m_db;
    KvLmModelId m_model;
    std::unique_ptr<KvLmUIBaseView> m_view;
};

/// A ViewDatabaseFixture in render mode 4 whose scene `buildScene` fills in.
class ShadedSceneFixture : public ViewDatabaseFixture {
protected:
    void SetUp() override {
        ViewDatabaseFixture::SetUp();
        m_general.renderMode = 4;
        buildScene(m_db.openObject(1), m_model.openObject(1));
    }
    /// Adds the fixture's entities to the database and its model "Model".
    virtual void buildScene(const KvLmDatabasePtr& db, const KvLmModelPtr& model) = 0;
};

class ViewportFixture : public ShadedSceneFixture {
protected:
    void buildScene(const KvLmDatabasePtr&, const KvLmModelPtr& model) override {
        for (int i = 0; i < 9; ++i) {
            KvLmEntityPtr e = model->appendEntity(KvString::format(u"cube%d", i)).openObject(1);
            e->appendBox(KvGePoint3d(2.0 * (i % 3), 2.0 * (i / 3), 0.0), 1.0, 1.0, 1.0,
                         KvGeVector3d::kZAxis, KvGeVector3d::kXAxis);
        }
    }

    /// A view of the database, painted once (device, first view, select dragger).
    KvLmUIBaseView& makeView(int width = 400, int height = 300,
                             const KvLmGsDeviceId& device = KvLmGsDeviceId(),
                             const KvString& file = KvString(u"/models/cubes.stl")) {
        KvLmUIDatabaseInfo info;
        info.setFileName(file);
        return paintView(info, device, width, height);
    }
    /// A device of the database with one view of the model, its background colour set.
    KvLmGsDeviceId oneViewDevice(const KvString& name, uint32_t background) {
        const KvLmGsDeviceId device = m_db.openObject(1)->createDevice(name);
        KvLmGsDevicePtr d = device.openObject(1);
        d->setBackgroundColor(background);
        const KvLmGsViewId v = d->createView(name + u" view");
        d->addView(v);
        v.openObject(1)->addModel(m_model);
        return device;
    }
    /// A device of the database with two views side by side and the left one active: the left
    /// one over the left half showing the model, the right one over the right half up to
    /// `rightTop` (a fraction of the height) showing `rightFirst` (when given), then the model.
    struct TwoViews {
        KvLmGsDeviceId device;
        KvLmGsViewId left, right;
    };
    TwoViews twoViews(double rightTop = 1.0, const KvLmModelId& rightFirst = KvLmModelId()) {
        TwoViews t;
        t.device = m_db.openObject(1)->createDevice(u"Two views");
        KvLmGsDevicePtr d = t.device.openObject(1);
        t.left = d->createView(u"Left");
        t.right = d->createView(u"Right");
        d->addView(t.left);
        d->addView(t.right);
        d->setActiveView(t.left);
        KvLmGsViewPtr l = t.left.openObject(1), r = t.right.openObject(1);
        l->setViewport(KvGePoint2d(0, 0), KvGePoint2d(0.5, 1));
        r->setViewport(KvGePoint2d(0.5, 0), KvGePoint2d(1, rightTop));
        l->addModel(m_model);
        if (!rightFirst.isNull())
            r->addModel(rightFirst);
        r->addModel(m_model);
        return t;
    }
    KvLmGsViewPtr activeView() const { return m_view->openActiveView(); }
    KvLmViewCamera camera() const { return activeView()->getCamera(); }

    /// Widget position of a device pixel.
    QPoint widgetPoint(double x, double y) const {
        const double r = m_view->devicePixelRatioF();
        return QPoint(int(std::lround(x / r)), int(std::lround(y / r)));
    }
    /// Device pixel of a widget position (the ratio applies above 1).
    QPointF devicePx(const QPoint& p) const {
        const double r = m_view->devicePixelRatioF();
        return r > 1.0 ? QPointF(p) * r : QPointF(p);
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, const QPoint& pos,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent e(type, QPointF(pos), QPointF(m_view->mapToGlobal(pos)), button, buttons,
                      modifiers);
        QCoreApplication::sendEvent(m_view.get(), &e);
    }
    void press(Qt::MouseButton b, const QPoint& p, Qt::KeyboardModifiers m = Qt::NoModifier,
               Qt::MouseButtons held = Qt::NoButton) {
        mouse(QEvent::MouseButtonPress, b, p, held | b, m);
    }
    void move(const QPoint& p, Qt::MouseButtons held = Qt::NoButton,
              Qt::KeyboardModifiers m = Qt::NoModifier) {
        mouse(QEvent::MouseMove, Qt::NoButton, p, held, m);
    }
    void release(Qt::MouseButton b, const QPoint& p, Qt::MouseButtons stillHeld = Qt::NoButton) {
        mouse(QEvent::MouseButtonRelease, b, p, stillHeld);
    }
    void drag(Qt::MouseButton b, const QPoint& from, const QPoint& to,
              Qt::KeyboardModifiers m = Qt::NoModifier, int steps = 4) {
        press(b, from, m);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps, b, m);
        release(b, to);
    }
    void wheel(const QPoint& pos, int delta, Qt::Orientation orientation = Qt::Vertical) {
        const QPoint angle = orientation == Qt::Vertical ? QPoint(0, delta) : QPoint(delta, 0);
        QWheelEvent e(QPointF(pos), QPointF(m_view->mapToGlobal(pos)), QPoint(), angle,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_view.get(), &e);
    }
    void key(int k, const QString& text = QString()) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(m_view.get(), &e);
    }
    /// Paints until the view plays no animation (at most `limit` paints); the paints made.
    int pumpAnimation(int limit = 100) {
        int paints = 0;
        while (m_view->currentAnimation() && paints < limit) {
            m_view->repaintNow();
            ++paints;
        }
        return paints;
    }
    /// The world point under a device pixel, on the plane through the target.
    KvGePoint3d worldAt(double x, double y) const {
        KvGePoint3d p;
        KvLmGsRenderer::deviceToWorld(m_view->activeViewId(), x, y, p);
        return p;
    }
    /// The device pixel of a world point.
    QPointF pixelOf(const KvGePoint3d& world) const {
        double x = 0, y = 0, depth = 0;
        KvLmGsRenderer::worldToDevice(m_view->activeViewId(), world, x, y, depth);
        return QPointF(x, y);
    }
    /// The extents of cube i of the grid, and of the whole grid.
    KvGeExtents3d cube(int i) const {
        KvGeExtents3d e;
        m_model.openObject(0)->getEntitiesIterator().ids()[size_t(i)].openObject(0)->getExtents(e);
        return e;
    }
    KvGeExtents3d grid() const {
        KvGeExtents3d e;
        m_model.openObject(0)->getExtents(e);
        return e;
    }
    KvLmDragger* active() const { return m_view->activeDragger().get(); }
    KvLmDragger* select() const { return m_view->selectDragger(); }
    uint32_t draggerEntities() const {
        return m_view->draggersModelId().openObject(0)->numEntities();
    }
};

/// Cameras equal within `tol` in every part.
inline void expectSameCamera(const KvLmViewCamera& a, const KvLmViewCamera& b, double tol) {
    EXPECT_NEAR(a.m_position.x, b.m_position.x, tol);
    EXPECT_NEAR(a.m_position.y, b.m_position.y, tol);
    EXPECT_NEAR(a.m_position.z, b.m_position.z, tol);
    EXPECT_NEAR(a.m_target.x, b.m_target.x, tol);
    EXPECT_NEAR(a.m_target.y, b.m_target.y, tol);
    EXPECT_NEAR(a.m_target.z, b.m_target.z, tol);
    EXPECT_NEAR(a.m_up.x, b.m_up.x, tol);
    EXPECT_NEAR(a.m_up.y, b.m_up.y, tol);
    EXPECT_NEAR(a.m_up.z, b.m_up.z, tol);
    EXPECT_NEAR(a.m_fieldWidth, b.m_fieldWidth, tol);
    EXPECT_NEAR(a.m_fieldHeight, b.m_fieldHeight, tol);
}
