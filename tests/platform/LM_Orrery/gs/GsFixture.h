// A small scene for the rendering, picking and export tests: boxes seen from above.
#pragma once

#include "../LmTopView.h"

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>

#include <LM_Orrery/KvLmPdfExporter.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

/// Pixel tests on 0xAABBGGRR frame pixels: clearly green, clearly blue.
inline bool isGreen(uint32_t p) {
    return (p & 0xFF) < 80 && ((p >> 8) & 0xFF) > 150 && ((p >> 16) & 0xFF) < 80;
}
inline bool isBlue(uint32_t p) {
    return (p & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && ((p >> 16) & 0xFF) > 150;
}

/// Appends to e a closed UV sphere about the origin of radius r: `rings` rings of `segments`
/// corners, the first and last in one point each (so that the triangles at the poles have no
/// area, or a side of none), two triangles a cell.
inline void appendUvSphere(const KvLmEntityPtr& e, int rings, int segments, double r) {
    std::vector<KvGePoint3d> v;
    for (int i = 0; i <= rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const double th = M_PI * i / rings, ph = 2 * M_PI * j / segments;
            v.emplace_back(r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph),
                           r * std::cos(th));
        }
    }
    std::vector<int32_t> faces;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const int a = i * segments + j, b = i * segments + (j + 1) % segments;
            const int c = a + segments, d = b + segments;
            faces.insert(faces.end(), {3, a, c, b, 3, b, c, d});
        }
    }
    e->appendShell(int32_t(v.size()), v.data(), int32_t(faces.size()), faces.data());
}

/// Qt text as platform text.
inline KvString toKv(const QString& s) {
    return KvString(reinterpret_cast<const char16_t*>(s.utf16()));
}

/// The device "Window_1" of `db` exported on a page of `size` x `size` points (zoomed to the
/// extents or not) into the folder, rasterised by pdftoppm at 72 dpi: one page pixel per device
/// pixel. False, with nothing made, without pdftoppm.
inline bool pageOfDevice(const KvLmDatabaseId& db, const QString& folder, bool zoomToExtents,
                         int size, QImage& page) {
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        return false;
    const QString pdf = QDir(folder).filePath(QStringLiteral("page.pdf"));
    KvLmPdfExportParams p;
    p.setFilePath(KvString(reinterpret_cast<const char16_t*>(pdf.utf16())));
    p.setZoomToExtents(zoomToExtents);
    p.deviceNames().append(u"Window_1");
    p.paperSizes().append(size * 25.4 / 72);
    p.paperSizes().append(size * 25.4 / 72);
    EXPECT_EQ(KvLmPdfExporter::exportDatabase(db, p), 0);
    const QString png = QDir(folder).filePath(QStringLiteral("page"));
    EXPECT_EQ(QProcess::execute(pdftoppm,
                                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                 QStringLiteral("-singlefile"), pdf, png}),
              0);
    page = QImage(png + QStringLiteral(".png"));
    EXPECT_EQ(page.width(), size);
    EXPECT_EQ(page.height(), size);
    return !page.isNull() && page.width() == size && page.height() == size;
}

/// One Qt GUI object for the whole test program (fonts need it).
inline void ensureGuiApp() {
    static int argc = 1;
    static char arg0[] = "LM_OrreryGsTests";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

/// A database with one model, one device (100 x 100 pixels) and one view looking down the z
/// axis at the square -2..2 x -2..2 on a white background. Boxes are added by the tests.
class GsFixture : public ::testing::Test {
protected:
    static constexpr int kSize = 100;

    void SetUp() override {
        ensureGuiApp();
        factory = kvLmInitialize();
        db = factory.createDatabase();
        KvLmDatabasePtr d = db.openObject(1);
        ASSERT_FALSE(d.isNull());
        model = d->createModel(u"Model");
        device = d->createDevice(u"Window_1");
        KvLmGsDevicePtr dev = device.openObject(1);
        ASSERT_FALSE(dev.isNull());
        ASSERT_EQ(dev->setupWindow(0, KvLmGsRect{0, kSize, kSize, 0}, 0), 0);
        dev->setBackgroundColor(0x00FFFFFF);
        view = LmTest::addTopView(dev, model, 4.0, 4.0);
    }
    void TearDown() override {
        factory.removeDatabase(db);
        kvLmUninitialize();
    }

    /// A box entity centred at (x, y, z) with sides (sx, sy, sz) and an RGB colour.
    KvLmEntityId addBox(double x, double y, double z, double sx, double sy, double sz, uint8_t r,
                        uint8_t g, uint8_t b, const KvLmModelId& in = KvLmModelId()) {
        KvLmModelPtr m = (in.isNull() ? model : in).openObject(1);
        KvLmEntityId e = m->appendEntity(u"Box");
        KvLmEntityPtr ent = e.openObject(1);
        ent->appendBox(KvGePoint3d(x, y, z), sx, sy, sz, KvGeVector3d(0, 0, 1),
                       KvGeVector3d(1, 0, 0));
        ent->setColor(KvLmColorDef(r, g, b));
        return e;
    }

    KvLmGsImage render(int32_t size = kSize) {
        KvLmGsImage img;
        EXPECT_EQ(KvLmGsRenderer::renderDevice(device, size, size, img), 0);
        return img;
    }

    static bool isRed(uint32_t p) {
        return (p & 0xFF) > 150 && ((p >> 8) & 0xFF) < 80 && ((p >> 16) & 0xFF) < 80;
    }
    static int count(const KvLmGsImage& img, bool (*pred)(uint32_t)) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += pred(img.pixel(x, y));
        return n;
    }

    KvLmFactoryId factory;
    KvLmDatabaseId db;
    KvLmModelId model;
    KvLmGsDeviceId device;
    KvLmGsViewId view;
};
