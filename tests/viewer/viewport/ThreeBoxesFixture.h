// A painted top view of the three-box OBJ as the viewer opens it (red x 0..1, green 3..4, blue
// 6..7, each 1 x 1 x 1), with counts of each box's colour in the view's last frame.
#pragma once

#include "../../support/ImportOrCode.h"
#include "../support/FramePixels.h"
#include "ViewportFixture.h"

#include <LM_Orrery/KvLmGsImage.h>
#include <LM_Orrery/KvLmImportParams.h>

#include <QRect>
#include <QTest>

#include <algorithm>
#include <array>
#include <functional>

class ThreeBoxesFixture : public ViewportFixture {
protected:
    using Hue = FramePixels::Hue;
    static constexpr Hue kRed = FramePixels::kRed, kGreen = FramePixels::kGreen,
                         kBlue = FramePixels::kBlue;

    void SetUp() override {
        ViewDatabaseFixture::SetUp();
        kvLmGetFactory().removeDatabase(m_db);
        KvLmObjImportParams params;
        params.setFilePath(toKv(viewerTestData(QStringLiteral("pass-three-boxes.obj"))));
        int32_t result = -1;
        m_db = importOrCode(params, &result);
        ASSERT_EQ(result, 0);
        KvLmDatabasePtr db = m_db.openObject(0);
        ASSERT_TRUE(db);
        m_device = db->getDevicesIterator().current();
        KvLmGsViewPtr view = m_device.openObject(0)->getActiveView().openObject(0);
        ASSERT_TRUE(view && view->numModels() > 0);
        m_model = view->modelAt(0);
        m_boxes = m_model.openObject(0)->getEntitiesIterator().ids();
        ASSERT_EQ(m_boxes.size(), 3u);
    }

    static KvString toKv(const QString& s) {
        return KvString(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
    }

    /// The view of the imported device, flat shaded, looking down on the boxes.
    KvLmUIBaseView& makeBoxesView(int width = 640, int height = 320) {
        m_general.enableFps = false;
        makeView(width, height, m_device, toKv(QStringLiteral("/models/pass-three-boxes.obj")));
        activeView()->setRenderMode(3);
        lookDown();
        return *m_view;
    }
    /// The top view of the boxes, the camera at rest.
    void lookDown() {
        m_view->setStandardView(0, false);
        pumpAnimation();
        m_view->zoomExtents(KvGePoint3d(-1, -2, 0), KvGePoint3d(8, 3, 1));
        pumpAnimation();
        m_view->repaintNow();
    }

    KvLmUISelectDragger& dragger() const { return *m_view->selectDragger(); }
    /// The last frame after a synchronous paint.
    KvLmGsImage frame() {
        m_view->repaintNow();
        return FramePixels::lastFrame(m_view->deviceId());
    }
    static bool isHue(uint32_t rgb, Hue hue) { return FramePixels::isHue(rgb, hue); }
    static int count(const KvLmGsImage& image, Hue hue, const QRect& r = QRect()) {
        return FramePixels::count(image, hue, r);
    }
    static int countIf(const KvLmGsImage& image, const QRect& r,
                       const std::function<bool(uint32_t)>& pred) {
        return FramePixels::countIf(image, r, pred);
    }
    /// The device-pixel rectangle of a world box's top (z = 1) seen from above.
    QRect topRect(double x0, double y0, double x1, double y1) const {
        const QPointF a = pixelOf(KvGePoint3d(x0, y0, 1.0)), b = pixelOf(KvGePoint3d(x1, y1, 1.0));
        return QRectF(a, b).normalized().toAlignedRect();
    }
    /// Box i's top, `inset` pixels inside its edges.
    QRect boxRect(int i, int inset = 2) const {
        const double x = 3.0 * i;
        return topRect(x, 0, x + 1, 1).adjusted(inset, inset, -inset, -inset);
    }
    /// Widget point of a world point on the tops.
    QPoint at(double x, double y, double z = 1.0) const {
        const QPointF p = pixelOf(KvGePoint3d(x, y, z));
        return widgetPoint(p.x(), p.y());
    }
    /// The coloured pixels of each box's top.
    std::array<int, 3> boxPixels() {
        const KvLmGsImage image = frame();
        return {count(image, kRed, boxRect(0)), count(image, kGreen, boxRect(1)),
                count(image, kBlue, boxRect(2))};
    }
    /// A click as the window system delivers it.
    void click(const QPoint& p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::mousePress(m_view.get(), Qt::LeftButton, m, p);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, m, p);
    }
    void rightClick(const QPoint& p) {
        QTest::mousePress(m_view.get(), Qt::RightButton, Qt::NoModifier, p);
        QTest::mouseRelease(m_view.get(), Qt::RightButton, Qt::NoModifier, p);
    }

    KvLmGsDeviceId m_device;
    std::vector<KvLmEntityId> m_boxes;
};
