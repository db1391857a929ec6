// A plan view of three closed boxes side by side (the third inside a block reference) and one
// open shell above them, with Ctrl-aware clicks and the highlight records of the active view.
#pragma once

#include "ViewportFixture.h"

#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGsSelector.h>

#include <QSignalSpy>
#include <QTest>

#include <array>
#include <functional>

class SelectionFixture : public ShadedSceneFixture {
protected:
    void buildScene(const KvLmDatabasePtr& db, const KvLmModelPtr& model) override {
        for (int i = 0; i < 2; ++i) {
            m_boxes[i] = model->appendEntity(KvString::format(u"box%d", i));
            m_shells[i] = appendBoxShell(m_boxes[i].openObject(1), KvGePoint3d(2.0 * i, 0, 0),
                                         KvGePoint3d(2.0 * i + 1, 1, 1));
        }
        m_block = db->createBlock(u"BoxBlock");
        m_inner = m_block.openObject(1)->appendEntity(u"box2");
        m_shells[2] =
            appendBoxShell(m_inner.openObject(1), KvGePoint3d(0, 0, 0), KvGePoint3d(1, 1, 1));
        m_boxes[2] = model->appendInsert(u"box2ref", m_block);
        m_boxes[2].openObjectAsInsert(1)->setPosition(KvGePoint3d(4, 0, 0));
        m_open = model->appendEntity(u"open");
        m_openShell =
            appendBoxShell(m_open.openObject(1), KvGePoint3d(0, 3, 0), KvGePoint3d(5, 4, 1), true);
    }

    /// A painted top view of the box lo..hi (the scene's by default).
    KvLmUIBaseView& makeView(int width = 500, int height = 400,
                             const KvGePoint3d& lo = KvGePoint3d(-2, -2, 0),
                             const KvGePoint3d& hi = KvGePoint3d(7, 6, 1)) {
        KvLmUIDatabaseInfo info;
        info.setFileName(u"/models/boxes.obj");
        paintView(info, KvLmGsDeviceId(), width, height);
        m_view->setStandardView(0, false);
        m_view->zoomExtents(lo, hi);
        m_view->repaintNow();
        return *m_view;
    }
    KvLmUISelectDragger& dragger() const { return *m_view->selectDragger(); }
    KvLmGsViewId activeViewId() const { return m_view->activeViewId(); }

    /// Widget point of a world point of the active view.
    QPoint at(double x, double y, double z = 1.0) const {
        double px = 0, py = 0, depth = 0;
        KvLmGsRenderer::worldToDevice(activeViewId(), KvGePoint3d(x, y, z), px, py, depth);
        const double r = m_view->devicePixelRatioF() > 1.0 ? m_view->devicePixelRatioF() : 1.0;
        return QPoint(int(std::lround(px / r)), int(std::lround(py / r)));
    }
    /// Widget point of the centre of box i's top.
    QPoint boxTop(int i) const { return at(2.0 * i + 0.5, 0.5); }
    /// A click as the window system delivers it (the modifiers become the application's).
    void click(const QPoint& p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::mousePress(m_view.get(), Qt::LeftButton, m, p);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, m, p);
    }
    /// From no selection at `level`, `first` and `second`; the arguments of the last selectSg
    /// (`single`) or selectMultipleSg (none when there was none).
    QList<QVariant> selectTwice(int level, bool single, const std::function<void()>& first,
                                const std::function<void()>& second) {
        key(Qt::Key_Escape);
        KvLmGsHighlighter::clear(activeViewId());
        dragger().setSelectLevel(level);
        QSignalSpy one(&dragger(), &KvLmUISelectDragger::selectSg);
        QSignalSpy many(&dragger(), &KvLmUISelectDragger::selectMultipleSg);
        first();
        second();
        const QSignalSpy& spy = single ? one : many;
        return spy.isEmpty() ? QList<QVariant>() : spy.last();
    }
    void hover(const QPoint& p) { moveTo(p); }
    /// Makes `m` the application's modifiers (a right click whose menu chooses nothing).
    void holdModifiers(Qt::KeyboardModifiers m) {
        QTest::mousePress(m_view.get(), Qt::RightButton, m, QPoint(1, 1));
        QTest::mouseRelease(m_view.get(), Qt::RightButton, m, QPoint(1, 1));
    }
    void moveHeld(const QPoint& p) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(m_view->mapToGlobal(p)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view.get(), &e);
    }
    void moveTo(const QPoint& p) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(m_view->mapToGlobal(p)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view.get(), &e);
    }
    void rightClick(const QPoint& p) {
        QTest::mousePress(m_view.get(), Qt::RightButton, Qt::NoModifier, p);
        QTest::mouseRelease(m_view.get(), Qt::RightButton, Qt::NoModifier, p);
    }
    void key(int k) { QTest::keyClick(m_view.get(), Qt::Key(k)); }
    bool lit(const KvLmEntityId& e, const KvLmSubItemPath& p = KvLmSubItemPath()) const {
        return KvLmGsHighlighter::isHighlighted(activeViewId(), e, p);
    }
    uint32_t litCount() const { return KvLmGsHighlighter::numHighlighted(activeViewId()); }

    std::array<KvLmEntityId, 3> m_boxes;
    std::array<KvLmGeometryDataId, 3> m_shells;
    KvLmBlockId m_block;
    KvLmEntityId m_inner;
    KvLmEntityId m_open;
    KvLmGeometryDataId m_openShell;
};
