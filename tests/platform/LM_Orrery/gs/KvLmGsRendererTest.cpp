// Tests of drawing devices and views: coverage, clipping, visibility, highlight, modes, errors.
#include "GsFixture.h"

#include <LM_Orrery/KvLmGsSelector.h>
#include <LM_Orrery/KvLmPdfExportParams.h>

#include <BK_Ge/KvGePlane.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
bool isWhite(uint32_t p) {
    return (p & 0xFFFFFF) == 0xFFFFFF;
}
} // namespace

using KvLmGsRendererTest = GsFixture;

TEST_F(KvLmGsRendererTest, RedBoxOnWhiteCoversExpectedPixels) {
    // 2 x 2 units of the 4 x 4 field: pixels 25..74 in both directions.
    addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    KvLmGsImage img = render();
    EXPECT_EQ(count(img, isRed), 50 * 50);
    EXPECT_TRUE(isRed(img.pixel(25, 25)));
    EXPECT_TRUE(isRed(img.pixel(74, 74)));
    EXPECT_TRUE(isWhite(img.pixel(24, 50)));
    EXPECT_TRUE(isWhite(img.pixel(75, 50)));
    EXPECT_TRUE(isWhite(img.pixel(5, 5)));
}

TEST_F(KvLmGsRendererTest, FramesAreDeterministic) {
    addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    addBox(0.7, 0.3, 1.5, 1, 1, 1, 0, 128, 255);
    KvLmGsViewPtr v = view.openObject(1);
    v->setView(KvGePoint3d(5, -6, 7), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, 1), 6, 6, 1);
    KvLmGsImage a = render(157), b = render(157);
    ASSERT_EQ(a.width(), b.width());
    EXPECT_TRUE(std::equal(a.bits(), a.bits() + 157 * 157, b.bits()));
    EXPECT_GT(157 * 157 - count(a, isWhite), 1000);
}

TEST_F(KvLmGsRendererTest, CuttingPlaneRemovesHalfButNotOfUnsectionableModels) {
    KvLmEntityId e = addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    KvLmGsViewPtr v = view.openObject(1);
    v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0), KvGeVector3d(1, 0, 0)));
    KvLmGsImage img = render();
    EXPECT_EQ(count(img, isRed), 25 * 50);
    EXPECT_TRUE(isRed(img.pixel(60, 50))); // x > 0 is kept
    EXPECT_TRUE(isWhite(img.pixel(40, 50)));

    model.openObject(1)->setSectionable(false);
    EXPECT_EQ(count(render(), isRed), 50 * 50);
    model.openObject(1)->setSectionable(true);
    e.openObject(1)->setSectionable(false);
    EXPECT_EQ(count(render(), isRed), 50 * 50);
}

TEST_F(KvLmGsRendererTest, SectionFillShowsTheCutInside) {
    addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    KvLmGsViewPtr v = view.openObject(1);
    // A plane facing away from the camera cuts off the top face: the inside shows.
    v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, -1)));
    v->setSectionFill(true, 0xFF00FF00); // green
    KvLmGsImage img = render();
    uint32_t c = img.pixel(50, 50);
    EXPECT_EQ(c & 0xFFFFFF, 0x00FF00u);
    v->setSectionFill(false, 0xFF00FF00);
    img = render();
    EXPECT_NE(img.pixel(50, 50) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(KvLmGsRendererTest, HiddenInvisibleAndIsolatedEntitiesDisappear) {
    struct Case {
        const char* name;
        void (*apply)(const KvLmModelId& m, const KvLmEntityId& e, const KvLmEntityId& other);
    };
    const Case cases[] = {
        {"invisible",
         [](const KvLmModelId&, const KvLmEntityId& e, const KvLmEntityId&) {
             e.openObject(1)->setVisibility(KvLmVisibilityDef(false));
         }},
        {"hidden", [](const KvLmModelId& m, const KvLmEntityId& e,
                      const KvLmEntityId&) { m.openObject(1)->hide({e}, true); }},
        {"other isolated", [](const KvLmModelId& m, const KvLmEntityId&,
                              const KvLmEntityId& o) { m.openObject(1)->isolate({o}, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmModelPtr m = model.openObject(1);
        m->removeAllEntities();
        m->unisolate(true);
        KvLmEntityId e = addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
        KvLmEntityId other = addBox(1.5, 1.5, 0, 0.5, 0.5, 0.5, 0, 0, 255);
        EXPECT_EQ(count(render(), isRed), 50 * 50);
        c.apply(model, e, other);
        EXPECT_EQ(count(render(), isRed), 0);
    }
}

TEST_F(KvLmGsRendererTest, HighlightChangesTheColourAndUnhighlightRestoresIt) {
    KvLmEntityId e = addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    const uint32_t before = render().pixel(50, 50);
    ASSERT_EQ(KvLmGsHighlighter::highlight(view, e), 0);
    EXPECT_TRUE(KvLmGsHighlighter::isHighlighted(view, e));
    const uint32_t lit = render().pixel(50, 50);
    EXPECT_NE(lit, before);
    EXPECT_FALSE(isRed(lit));
    KvLmGsHighlighter::unhighlight(view, e);
    EXPECT_EQ(render().pixel(50, 50), before);
    EXPECT_EQ(KvLmGsHighlighter::numHighlighted(view), 0u);
}

TEST_F(KvLmGsRendererTest, RenderModesDrawFacesOrEdges) {
    addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    struct Case {
        const char* name;
        int32_t mode;
        bool filled;
    };
    const Case cases[] = {{"2D wireframe", 0, false},     {"wireframe", 1, false},
                          {"hidden line", 2, false},      {"flat", 3, true},
                          {"gouraud", 4, true},           {"flat with edges", 5, true},
                          {"gouraud with edges", 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.openObject(1)->setRenderMode(c.mode);
        KvLmGsImage img = render();
        EXPECT_EQ(isRed(img.pixel(50, 50)), c.filled);
        // The outline is drawn in every mode.
        EXPECT_FALSE(isWhite(img.pixel(25, 50)));
    }
}

TEST_F(KvLmGsRendererTest, SharedEdgesDrawAsEachFacesOutline) {
    // A grid of 3 x 3 quads whose inner edges two faces share, against the same quads with
    // vertices of their own (in another model): each face's outline, opaque or blended, draws
    // the same in the edge modes.
    auto corner = [](int i, int j) {
        return KvGePoint3d(-1.5 + i, -1.3 + 0.9 * j, 0.1 * i - 0.05 * j);
    };
    std::vector<KvGePoint3d> grid, loose;
    std::vector<int32_t> shared, own;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            grid.push_back(corner(i, j));
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int32_t v = 4 * j + i, w = int32_t(loose.size());
            shared.insert(shared.end(), {4, v, v + 1, v + 5, v + 4});
            own.insert(own.end(), {4, w, w + 1, w + 2, w + 3});
            loose.insert(loose.end(),
                         {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)});
        }
    }
    const KvLmModelId apart = db.openObject(1)->createModel(u"Apart");
    auto add = [](const KvLmModelId& in, const std::vector<KvGePoint3d>& pts,
                  const std::vector<int32_t>& fl) {
        KvLmEntityPtr e = in.openObject(1)->appendEntity(u"Grid").openObject(1);
        e->appendShell(int32_t(pts.size()), pts.data(), int32_t(fl.size()), fl.data());
        e->setColor(KvLmColorDef(0, 0, 200));
        return e;
    };
    KvLmEntityPtr one = add(model, grid, shared), other = add(apart, loose, own);
    KvLmGsViewPtr v = view.openObject(1);
    for (double transparency : {0.0, 0.5}) {
        one->setTransparency(KvLmTransparencyDef(transparency));
        other->setTransparency(KvLmTransparencyDef(transparency));
        for (int32_t mode : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " transparency " << transparency);
            v->setRenderMode(mode);
            const KvLmGsImage withShared = render();
            v->removeModel(model);
            v->addModel(apart);
            const KvLmGsImage withOwn = render();
            v->removeModel(apart);
            v->addModel(model);
            int drawn = 0, differ = 0;
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    drawn += !isWhite(withShared.pixel(x, y));
                    differ += withShared.pixel(x, y) != withOwn.pixel(x, y);
                }
            }
            EXPECT_GT(drawn, 200);
            EXPECT_EQ(differ, 0);
        }
    }
}

TEST_F(KvLmGsRendererTest, ShellEdgesDrawAsOnTheGeneralRoad) {
    // A plain shell's edges are drawn from its triangles' sides; the same shell with visibility
    // flags (all visible) goes the general road, which draws every face's outline. Quads (whose
    // diagonals are no edges), a face with a hole (whose outline is no triangle's side), a face
    // with a repeated corner and a lone triangle, in the modes that draw edges.
    auto corner = [](int i, int j) {
        return KvGePoint3d(-1.5 + i, -1.3 + 0.9 * j, 0.2 * i * i - 0.1 * j);
    };
    std::vector<KvGePoint3d> pts;
    std::vector<int32_t> fl;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            pts.push_back(corner(i, j));
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int32_t v = 4 * j + i;
            if (i == 1 && j == 1)
                continue;
            fl.insert(fl.end(), {4, v, v + 1, v + 5, v + 4});
        }
    }
    // The middle cell with a hole, a face with a repeated corner, a triangle apart.
    const int32_t h = int32_t(pts.size());
    for (const KvGePoint3d& p :
         {KvGePoint3d(-0.2, -0.2, 0.3), KvGePoint3d(0.2, -0.2, 0.3), KvGePoint3d(0.2, 0.2, 0.3),
          KvGePoint3d(-0.2, 0.2, 0.3), KvGePoint3d(1.6, 1.4, 0.5), KvGePoint3d(1.9, 1.8, 0.4)})
        pts.push_back(p);
    fl.insert(fl.end(), {4, 5, 6, 10, 9, -4, h, h + 1, h + 2, h + 3});
    fl.insert(fl.end(), {4, 15, 15, h + 4, 11});
    fl.insert(fl.end(), {3, h + 4, h + 5, 14});
    const int32_t faces = 11;
    const KvLmModelId flagged = db.openObject(1)->createModel(u"Flagged");
    auto add = [&](const KvLmModelId& in, bool flags) {
        KvLmEntityPtr e = in.openObject(1)->appendEntity(u"Grid").openObject(1);
        e->appendShell(int32_t(pts.size()), pts.data(), int32_t(fl.size()), fl.data());
        e->setColor(KvLmColorDef(0, 0, 200));
        if (flags) {
            std::vector<int32_t> all(faces);
            for (int32_t f = 0; f < faces; ++f)
                all[size_t(f)] = f;
            KvLmShellDataPtr s = e->getGeometriesIterator().current().openAsShell();
            EXPECT_EQ(s->setFaceVisibilities(
                          all, std::vector<KvLmVisibilityDef>(faces, KvLmVisibilityDef(true))),
                      0);
        }
    };
    add(model, false);
    add(flagged, true);
    KvLmGsViewPtr v = view.openObject(1);
    v->setView(KvGePoint3d(3, -4, 5), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, 1), 5, 5, 1);
    for (int32_t mode : {0, 1, 2, 5, 6}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        v->setRenderMode(mode);
        const KvLmGsImage sides = render(151);
        v->removeModel(model);
        v->addModel(flagged);
        const KvLmGsImage general = render(151);
        v->removeModel(flagged);
        v->addModel(model);
        int drawn = 0, differ = 0;
        for (int y = 0; y < 151; ++y) {
            for (int x = 0; x < 151; ++x) {
                drawn += !isWhite(sides.pixel(x, y));
                differ += sides.pixel(x, y) != general.pixel(x, y);
            }
        }
        EXPECT_GT(drawn, 300);
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(KvLmGsRendererTest, CurvesTextAndPointCloudDraw) {
    KvLmModelPtr m = model.openObject(1);
    KvLmEntityPtr e = m->appendEntity(u"Things").openObject(1);
    e->setColor(KvLmColorDef(0, 0, 0));
    const KvGePoint3d line[2] = {{-1.5, -1.5, 0}, {1.5, -1.5, 0}};
    e->appendPolyline(2, line);
    e->appendCircle(KvGePoint3d(0, 0, 0), 1.0, KvGeVector3d(0, 0, 1));
    e->appendText(KvGePoint3d(-1.5, 1.2, 0), u"Kestrel", 0.4, KvLmTextStyleId());
    const KvGePoint3d pts[3] = {{1.8, 1.8, 0}, {-1.8, 1.8, 0}, {1.8, -1.8, 0}};
    e->appendPointCloud(3, pts);
    KvLmGsImage img = render();
    if (const char* out = std::getenv("KESTREL_GS_DUMP"))
        img.savePng(KvString(reinterpret_cast<const char16_t*>(QString::fromUtf8(out).utf16())));
    EXPECT_FALSE(isWhite(img.pixel(50, 87))); // polyline at y = -1.5
    EXPECT_FALSE(isWhite(img.pixel(50, 25))); // circle top
    EXPECT_TRUE(isWhite(img.pixel(50, 50)));  // circle not filled
    EXPECT_FALSE(isWhite(img.pixel(95, 5)));  // a point
    int text = 0;
    for (int y = 10; y < 21; ++y)
        for (int x = 12; x < 60; ++x)
            text += !isWhite(img.pixel(x, y));
    EXPECT_GT(text, 20);
}

TEST_F(KvLmGsRendererTest, DeviceUpdateKeepsTheFrameAndErrorsAreReported) {
    addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    KvLmGsDevicePtr dev = device.openObject(1);
    dev->update(true);
    KvLmGsImage frame;
    ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, frame));
    EXPECT_EQ(frame.width(), kSize);
    EXPECT_EQ(count(frame, isRed), 50 * 50);
    EXPECT_FALSE(KvLmGsRenderer::wasPresented(device)); // offscreen: nothing to present to

    KvLmGsImage img;
    EXPECT_EQ(KvLmGsRenderer::renderDevice(device, 0, 10, img), 5);
    EXPECT_EQ(KvLmGsRenderer::renderDevice(device, 10, 99999, img), 5);
    EXPECT_EQ(KvLmGsRenderer::renderDevice(KvLmGsDeviceId(), 10, 10, img), 12);

    QTemporaryDir dir;
    KvLmGsImage shot = render();
    QString png = dir.filePath(QStringLiteral("shot.png"));
    EXPECT_EQ(shot.savePng(KvString(reinterpret_cast<const char16_t*>(png.utf16()))), 0);
    QString bad = dir.filePath(QStringLiteral("missing/dir/shot.png"));
    EXPECT_EQ(shot.savePng(KvString(reinterpret_cast<const char16_t*>(bad.utf16()))), 50);

    dev->releaseGraphics();
    EXPECT_FALSE(KvLmGsRenderer::getLastFrame(device, frame));
    factory.removeDatabase(db);
    EXPECT_EQ(KvLmGsRenderer::renderDevice(device, 10, 10, img), 12);
}

// Pictures go to PNG in runs of rows compressed on several threads: Qt's reader finds every
// pixel as it was, with an alpha channel only where a pixel is not opaque.
TEST_F(KvLmGsRendererTest, PngFilesHoldEveryPixelAsDrawn) {
    struct Case {
        const char* name;
        int width, height;
        bool opaque;
    };
    const Case cases[] = {{"one pixel", 1, 1, true},
                          {"a frame of many runs", 1280, 800, true},
                          {"translucent, several runs", 531, 997, false},
                          {"tall and narrow, a run per few rows", 3, 40000, true},
                          {"wide and short", 9000, 2, false}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmGsImage img(c.width, c.height);
        uint32_t seed = 12345;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Flat runs (as frames have them) between noise.
                seed = seed * 1664525u + 1013904223u;
                const uint32_t rgb = (x / 7 + y / 5) % 3 ? 0xC0C0C0u : seed >> 8;
                const uint32_t a = c.opaque ? 0xFFu : (seed >> 3) & 0xFFu;
                img.bits()[size_t(y) * c.width + x] = rgb | a << 24;
            }
        const QString png = dir.filePath(QStringLiteral("p.png"));
        ASSERT_EQ(img.savePng(KvString(reinterpret_cast<const char16_t*>(png.utf16()))), 0);
        QImage read(png);
        ASSERT_FALSE(read.isNull());
        ASSERT_EQ(read.width(), c.width);
        ASSERT_EQ(read.height(), c.height);
        EXPECT_EQ(read.hasAlphaChannel(), !c.opaque);
        read = read.convertToFormat(QImage::Format_RGBA8888);
        size_t wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(read.constScanLine(y));
            for (int x = 0; x < c.width; ++x)
                wrong += row[x] != img.pixel(x, y);
        }
        EXPECT_EQ(wrong, 0u);
    }
    // A device that takes no bytes: the picture is not written, and that is told.
    EXPECT_EQ(KvLmGsImage(64, 64).savePng(KvString(u"/dev/full")), KvLmResult::kWriteError);
}

TEST_F(KvLmGsRendererTest, ViewDeviceAndDatabaseMembersReachTheRenderer) {
    KvLmEntityId e = addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    KvLmGsViewPtr v = view.openObject(1);
    KvGePoint2d pt{50, 50};
    KvLmSelectionSetPtr s = v->select(1, &pt, KvLmSelectionOptions());
    ASSERT_FALSE(s.isNull());
    ASSERT_EQ(s->numItems(), 1u);
    EXPECT_EQ(s->items()[0].m_entity, e);
    EXPECT_EQ(v->highlight(e), 0);
    EXPECT_TRUE(v->isHighlighted(e));
    EXPECT_EQ(v->unhighlight(e), 0);
    EXPECT_FALSE(v->isHighlighted(e));
    v->beginFixedFrameRate(15.0);
    EXPECT_TRUE(v->isFixedFrameRateMode());
    v->endFixedFrameRate();
    EXPECT_FALSE(v->isFixedFrameRateMode());
    KvLmGsImage img;
    EXPECT_EQ(device.openObject()->renderToImage(kSize, kSize, img), 0);
    EXPECT_EQ(count(img, isRed), 50 * 50);
    KvLmPdfExportParams p;
    EXPECT_EQ(db.openObject()->exportPdf(p), 5); // no file name
}

TEST_F(KvLmGsRendererTest, DeviceOptionsAndTransparency) {
    addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    // Anti-aliasing blends the edge pixels of a box that ends mid-pixel.
    view.openObject(1)->setView(KvGePoint3d(0.02, 0.02, 10), KvGePoint3d(0.02, 0.02, 0),
                                KvGeVector3d(0, 1, 0), 4.0, 4.0, 0);
    KvLmGsDevicePtr dev = device.openObject(1);
    auto mixed = [&](const KvLmGsImage& img) {
        int n = 0;
        for (int x = 0; x < kSize; ++x) {
            uint32_t p = img.pixel(x, 50);
            n += !isRed(p) && !isWhite(p);
        }
        return n;
    };
    EXPECT_EQ(mixed(render()), 0);
    dev->setOptionBool(28, true);
    EXPECT_GT(mixed(render()), 0);
    dev->setOptionBool(28, false);
    // Half transparent red over white is pink: the back and the front face each blend half.
    KvLmModelPtr m = model.openObject(1);
    m->getFirstEntity().openObject(1)->setTransparency(KvLmTransparencyDef(0.5));
    uint32_t p = render().pixel(50, 50);
    EXPECT_GT((p >> 8) & 0xFF, 40u);
    EXPECT_LT((p >> 8) & 0xFF, 100u);
    EXPECT_GT(p & 0xFF, 200u);
}

TEST_F(KvLmGsRendererTest, SectionFillOfClosedShellsOnly) {
    // A closed cube shell (quads facing out) and the same with its top face missing.
    const KvGePoint3d v[8] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    const int32_t closed[30] = {4, 0, 2, 3, 1, 4, 4, 5, 7, 6, 4, 0, 1, 5, 4,
                                4, 2, 6, 7, 3, 4, 0, 4, 6, 2, 4, 1, 3, 7, 5};
    struct Case {
        const char* name;
        int32_t faceListLength;
        bool filled;
    };
    const Case cases[] = {{"closed", 30, true}, {"open", 25, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmModelPtr m = model.openObject(1);
        m->removeAllEntities();
        KvLmEntityPtr e = m->appendEntity(u"Shell").openObject(1);
        // The open one lacks the side x = 1 (the last face), so the plane's cut shows inside.
        ASSERT_FALSE(e->appendShell(8, v, c.faceListLength, closed).isNull());
        e->setColor(KvLmColorDef(255, 0, 0));
        KvLmGsViewPtr view1 = view.openObject(1);
        view1->removeAllCuttingPlanes();
        view1->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, -1)));
        view1->setSectionFill(true, 0xFF00FF00);
        uint32_t p = render().pixel(50, 50);
        EXPECT_EQ((p & 0xFFFFFF) == 0x00FF00u, c.filled);
    }
}

TEST_F(KvLmGsRendererTest, ViewMatricesMapWorldPointsToTheirPixels) {
    // A box off the centre of the 4 x 4 field: a stretched field would put it elsewhere.
    const KvGePoint3d centre(1.2, 0.6, 0);
    addBox(centre.x, centre.y, centre.z, 0.6, 0.6, 0.6, 255, 0, 0);
    struct Case {
        const char* name;
        int32_t width, height;
        double viewportLeft; ///< the view's relative viewport starts here
        int32_t projection;
        double pixelsPerUnit; ///< of the widened field
    };
    const Case cases[] = {{"wide", 160, 80, 0.0, 0, 20.0},
                          {"tall", 80, 160, 0.0, 0, 20.0},
                          {"square", 100, 100, 0.0, 0, 25.0},
                          {"wide perspective", 160, 80, 0.0, 1, 20.0},
                          {"right half of a wide device", 240, 80, 0.5, 0, 20.0}};
    KvLmGsDevicePtr dev = device.openObject(1);
    KvLmGsViewPtr v = view.openObject(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dev->resize(KvLmGsRect{0, c.width, c.height, 0});
        v->setViewport(KvGePoint2d(c.viewportLeft, 0), KvGePoint2d(1, 1));
        v->setView(KvGePoint3d(0, 0, 10), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), 4.0, 4.0,
                   c.projection);
        KvLmGsImage img;
        ASSERT_EQ(KvLmGsRenderer::renderDevice(device, c.width, c.height, img), 0);
        KvGePoint3d p = centre;
        p.transformBy(v->worldToDeviceMatrix());
        KvGePoint3d q = centre;
        q.transformBy(v->screenMatrix() * v->projectionMatrix() * v->viewingMatrix());
        EXPECT_NEAR(q.x, p.x, 1e-9);
        EXPECT_NEAR(q.y, p.y, 1e-9);
        const int px = int(std::floor(p.x)), py = int(std::floor(p.y));
        ASSERT_TRUE(px >= 0 && px < c.width && py >= 0 && py < c.height) << p.x << ", " << p.y;
        EXPECT_TRUE(isRed(img.pixel(px, py))) << p.x << ", " << p.y;
        double x = 0, y = 0, depth = 0;
        ASSERT_TRUE(KvLmGsRenderer::worldToDevice(view, centre, x, y, depth));
        EXPECT_NEAR(x, p.x, 1e-6);
        EXPECT_NEAR(y, p.y, 1e-6);
        // A corner of the box's top face lands 0.3 units away in pixels per unit.
        KvGePoint3d corner(centre.x + 0.3, centre.y + 0.3, 0);
        corner.transformBy(v->worldToDeviceMatrix());
        EXPECT_NEAR(corner.x - p.x, 0.3 * c.pixelsPerUnit, 1e-6);
        EXPECT_NEAR(p.y - corner.y, 0.3 * c.pixelsPerUnit, 1e-6);
        EXPECT_NEAR(v->pixelsPerUnit(centre), c.pixelsPerUnit, 1e-9);
    }
}

TEST_F(KvLmGsRendererTest, SupersamplingKeepsThinPointsAndLines) {
    // One-pixel points in a grid and a one-pixel line, black on white.
    KvLmModelPtr m = model.openObject(1);
    KvLmEntityPtr e = m->appendEntity(u"Thin").openObject(1);
    e->setColor(KvLmColorDef(0, 0, 0));
    std::vector<KvGePoint3d> pts;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            // Pixel centres 10.5, 20.5, ... at 25 pixels per unit.
            pts.emplace_back((10.5 + 10 * i) / 25.0 - 2.0, 2.0 - (10.5 + 10 * j) / 25.0, 0);
        }
    }
    e->appendPointCloud(int32_t(pts.size()), pts.data());
    const KvGePoint3d line[2] = {{-1.9, -1.5 - 0.5 / 25, 0}, {1.9, -1.5 - 0.5 / 25, 0}};
    e->appendPolyline(2, line);
    // Darkness summed over the pixels around each point, and over the line's rows.
    auto darkness = [](const KvLmGsImage& img, int x0, int y0, int x1, int y1) {
        double d = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                d += 255.0 - double(img.pixel(x, y) & 0xFF);
        return d;
    };
    KvLmGsDevicePtr dev = device.openObject(1);
    struct Sample {
        double point = 0, darkest = 0, line = 0;
    };
    auto measure = [&](bool antiAliasing) {
        dev->setOptionBool(28, antiAliasing);
        const KvLmGsImage img = render();
        Sample s;
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                const int x = 10 + 10 * i, y = 10 + 10 * j;
                s.point += darkness(img, x - 1, y - 1, x + 1, y + 1);
                s.darkest = std::max(s.darkest, darkness(img, x, y, x, y));
            }
        }
        s.line = darkness(img, 20, 85, 79, 89);
        return s;
    };
    const Sample plain = measure(false), smooth = measure(true);
    dev->setOptionBool(28, false);
    // Without supersampling every point is one black pixel, the line one black row.
    EXPECT_DOUBLE_EQ(plain.point, 25 * 255.0);
    EXPECT_DOUBLE_EQ(plain.line, 60 * 255.0);
    // With it they cover the same screen area: no faint quarter-intensity dots.
    EXPECT_GT(smooth.point, 0.75 * plain.point);
    EXPECT_LT(smooth.point, 1.5 * plain.point);
    EXPECT_GT(smooth.darkest, 0.75 * 255.0);
    EXPECT_GT(smooth.line, 0.75 * plain.line);
    EXPECT_LT(smooth.line, 1.5 * plain.line);
}

TEST_F(KvLmGsRendererTest, SupersamplingKeepsDecorationsAndBorderInPlace) {
    KvLmGsDevicePtr dev = device.openObject(1);
    KvLmGsViewPtr v = view.openObject(1);
    KvLmGsRenderer::setViewDecorations(view, true, true);
    v->setBorderVisible(true);
    v->setBorderColor(KvLmColorDef(0, 0, 255));
    auto nonWhite = [](const KvLmGsImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += !isWhite(img.pixel(x, y));
        return n;
    };
    const KvLmGsImage plain = render();
    dev->setOptionBool(28, true);
    const KvLmGsImage smooth = render();
    dev->setOptionBool(28, false);
    // The cube's centre (where the hit test looks) is drawn in both; the border stays solid.
    const int cx = kSize - KvLmGsRenderer::kViewCubeMargin, cy = KvLmGsRenderer::kViewCubeMargin;
    EXPECT_FALSE(isWhite(plain.pixel(cx, cy)));
    EXPECT_FALSE(isWhite(smooth.pixel(cx, cy)));
    EXPECT_GE(KvLmGsRenderer::viewCubeFaceAt(view, cx, cy), 0);
    KvLmGsRenderer::setViewDecorations(view, false, false);
    EXPECT_EQ(smooth.pixel(kSize / 2, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(smooth.pixel(0, kSize / 2) & 0xFFFFFF, 0xFF0000u);
    const int a = nonWhite(plain), b = nonWhite(smooth);
    EXPECT_GT(b, a * 9 / 10);
    EXPECT_LT(b, a * 13 / 10);
}

TEST_F(KvLmGsRendererTest, AGridWithoutAxisPointsDrawsWithTheStepItChose) {
    addBox(1, 1, 0, 0.2, 0.2, 0.2, 200, 0, 0); // the models reach 1.1 from the origin
    KvLmDatabasePtr d = db.openObject(1);
    const KvLmModelId gridModel = d->createModel(u"$Grid");
    KvLmEntityPtr e = gridModel.openObject(1)->appendEntity(u"GRID").openObject(1);
    e->setColor(KvLmColorDef(0, 0, 0));
    const KvGePoint3d origin(0, 0, 0);
    const KvLmGeometryDataId grid = e->appendGrid(origin, origin, origin, 2, 2, 0);
    KvLmGsViewPtr(view.openObject(1))->addModel(gridModel);
    EXPECT_DOUBLE_EQ(grid.openAsGrid()->getStep(), 1.0);
    KvLmGsImage img = render();
    // Lines at x = -1 and x = 0 (pixel columns 25 and 50), none half way between.
    EXPECT_FALSE(isWhite(img.pixel(25, 40)));
    EXPECT_FALSE(isWhite(img.pixel(50, 40)));
    EXPECT_TRUE(isWhite(img.pixel(37, 40)));
    EXPECT_FALSE(isWhite(img.pixel(40, 25))) << "a line along x at y = 1";
}

// A text that does not rotate faces the screen and stands where its alignment mode says: with
// "BottomCenter" (13) centred over its position, whatever way the camera's up vector points.
TEST_F(KvLmGsRendererTest, NonRotatableTextFacesTheScreenAtItsAlignmentPoint) {
    KvLmDatabasePtr d = db.openObject(1);
    const KvLmTextStyleId style = d->createTextStyle(u"Label");
    style.openObject(1)->setAlignmentMode(13);
    KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Label").openObject(1);
    e->setColor(KvLmColorDef(0, 0, 0));
    const KvLmGeometryDataId text = e->appendText(KvGePoint3d(0, 0, 0), u"MMMM", 0.4, style);
    text.openAsText()->setNonRotatable(true);
    for (const KvGeVector3d up : {KvGeVector3d(0, 1, 0), KvGeVector3d(1, 0, 0)}) {
        SCOPED_TRACE(up.x);
        view.openObject(1)->setView(KvGePoint3d(0, 0, 10), KvGePoint3d(0, 0, 0), up, 4.0, 4.0, 0);
        const KvLmGsImage img = render();
        int x0 = kSize, x1 = -1, y0 = kSize, y1 = -1;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (!isWhite(img.pixel(x, y)))
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
                    y1 = std::max(y1, y);
        ASSERT_GE(x1, 0) << "the text shows";
        EXPECT_GT(x1 - x0, 2 * (y1 - y0)) << "a line of text along the screen's x";
        EXPECT_NEAR((x0 + x1) / 2.0, 50.0, 3.0) << "centred on its position";
        EXPECT_LE(y1, 52) << "standing on its position";
        EXPECT_GE(y1, 45);
    }
}

// A nested entity and the geometry that holds it are one object: its matrix moves what it holds
// once.
TEST_F(KvLmGsRendererTest, ANestedEntityIsMovedByItsMatrixOnce) {
    KvLmEntityPtr holder = model.openObject(1)->appendEntity(u"Holder").openObject(1);
    const KvLmGeometryDataId sub = holder->appendSubEntity(u"Nested");
    KvLmEntityPtr nested = sub.openAsSubEntity(1);
    nested->setModelingMatrix(KvGeMatrix3d::translation({1, 0, 0}));
    nested->appendBox(KvGePoint3d(0, 0, 0), 0.5, 0.5, 0.5, KvGeVector3d(0, 0, 1),
                      KvGeVector3d(1, 0, 0));
    nested->setColor(KvLmColorDef(255, 0, 0));
    const KvLmGsImage img = render();
    EXPECT_TRUE(isRed(img.pixel(75, 50))) << "at x = 1";
    EXPECT_FALSE(isRed(img.pixel(50, 50)));
    EXPECT_FALSE(isRed(img.pixel(97, 50))) << "not at x = 2";
}

TEST_F(KvLmGsRendererTest, GridsDrawTheirTypeStyleAndMinorGrid) {
    auto isBlack = [](uint32_t p) { return (p & 0xFFFFFF) == 0; };
    auto isGreen = [](uint32_t p) { return (p & 0xFFFFFF) == 0x00FF00; };
    // One of the columns x0..x1 of row y holds a pixel the predicate accepts.
    auto anyIn = [](const KvLmGsImage& img, int x0, int x1, int y, auto pred) {
        for (int x = x0; x <= x1; ++x)
            if (pred(img.pixel(x, y)))
                return true;
        return false;
    };
    struct Case {
        const char* name;
        int32_t type, style, first, second;
        uint8_t crossSize;
        bool minor;
        int32_t divide;
    };
    const Case cases[] = {
        {"lines", 0, 0, 1, 1, 0, false, 1},           {"minor halves", 0, 0, 1, 1, 0, true, 2},
        {"crosses", 0, 1, 1, 1, 20, false, 1},        {"radial", 1, 0, 1, 4, 0, false, 1},
        {"negative count", 0, 0, -1, 1, 0, false, 1}, {"extreme", 0, 0, 999, 999, 0, true, 10},
    };
    KvLmDatabasePtr d = db.openObject(1);
    const KvLmModelId gridModel = d->createModel(u"$Grid");
    KvLmGsViewPtr(view.openObject(1))->addModel(gridModel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmModelPtr m = gridModel.openObject(1);
        m->removeAllEntities();
        KvLmEntityPtr e = m->appendEntity(u"GRID").openObject(1);
        e->setColor(KvLmColorDef(0, 0, 0));
        const KvLmGeometryDataId id =
            e->appendGrid(KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(0, 1, 0), c.first,
                          c.second, c.type);
        KvLmGridDataPtr g = id.openAsGrid();
        g->setGridStyle(c.style);
        g->setCrossSize(c.crossSize);
        g->setMinor(c.minor, KvLmColorDef(0, 255, 0), c.divide, c.divide);
        const KvLmGsImage img = render();
        const std::string name = c.name;
        if (name == "negative count") {
            EXPECT_EQ(count(img, isWhite), 100 * 100);
            continue;
        }
        if (name == "extreme") {
            EXPECT_GT(100 * 100 - count(img, isWhite), 100 * 100 / 2) << "drawn, not dropped";
            continue;
        }
        // (1, 0) is at pixel (75, 50); (1, 0.6) at (75, 35); (0.5, 0.4) at (62.5, 40).
        EXPECT_EQ(anyIn(img, 73, 77, 50, isBlack), true);
        EXPECT_EQ(anyIn(img, 74, 76, 35, isBlack), c.style == 0 && c.type == 0)
            << "lines pass (1, 0.6); a cross of arm 0.2 and a ring do not";
        EXPECT_EQ(anyIn(img, 61, 64, 40, isGreen), c.minor);
        EXPECT_FALSE(anyIn(img, 85, 99, 80, isBlack)) << "nothing past the counts";
        if (c.type == 1) {
            EXPECT_TRUE(anyIn(img, 65, 70, 32, isBlack)) << "the ring at 45 degrees";
            EXPECT_TRUE(anyIn(img, 48, 52, 40, isBlack)) << "the spoke along y";
        }
    }
}

namespace {

// A height field over x in -w .. w and y in -h .. h, cols x rows cells, two triangles each.
void appendHeightField(const KvLmEntityPtr& e, int cols, int rows, double w, double h) {
    std::vector<KvGePoint3d> v;
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= cols; ++j) {
            const double x = -w + 2 * w * j / cols, y = -h + 2 * h * i / rows;
            v.emplace_back(x, y, 0.3 * std::sin(3 * x) * std::cos(2 * y));
        }
    }
    std::vector<int32_t> faces;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            const int a = i * (cols + 1) + j, b = a + 1, c = a + cols + 1, d = c + 1;
            faces.insert(faces.end(), {3, a, b, d, 3, a, d, c});
        }
    }
    e->appendShell(int32_t(v.size()), v.data(), int32_t(faces.size()), faces.data());
}

} // namespace

TEST_F(KvLmGsRendererTest, ClosedSurfacesShowNoBackgroundWithinTheirOutline) {
    // Smooth surfaces of small to tiny triangles (fans of slivers at the sphere's poles, the
    // nearer one in the middle of the view), seen whole from above in flat and Gouraud shading
    // at frame sizes small to large: no pixel of the background may show 2 pixels or more
    // within the outline, a disc (the polygon of the sphere's equator) or a rectangle.
    struct Case {
        const char* name;
        int rings; // a UV sphere of radius 1.8, else a height field of 1.7 x 1.2 of 300 x 200
    };
    const Case cases[] = {{"sphere of 24 rings", 24},
                          {"sphere of 160 rings", 160},
                          {"sphere of 450 rings", 450},
                          {"height field", 0}};
    const int sizes[][2] = {{97, 89}, {640, 480}, {1601, 1203}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const KvLmModelPtr m = model.openObject(1);
            m->removeAllEntities();
            KvLmEntityPtr e = m->appendEntity(u"Surface").openObject(1);
            e->setColor(KvLmColorDef(200, 60, 40));
            if (c.rings)
                appendUvSphere(e, c.rings, 2 * c.rings, 1.8);
            else
                appendHeightField(e, 300, 200, 1.7, 1.2);
        }
        for (int mode : {3, 4}) {
            view.openObject(1)->setRenderMode(mode);
            for (const auto& size : sizes) {
                SCOPED_TRACE(std::to_string(mode) + " at " + std::to_string(size[0]) + " x " +
                             std::to_string(size[1]));
                KvLmGsImage img;
                ASSERT_EQ(KvLmGsRenderer::renderDevice(device, size[0], size[1], img), 0);
                // The 4 x 4 field fits the frame: pixels per unit, about the frame's centre.
                const double s = std::min(size[0], size[1]) / 4.0;
                const double inner = c.rings ? 1.8 * s * std::cos(M_PI / (2 * c.rings)) - 2 : 0;
                size_t background = 0, within = 0;
                for (int y = 0; y < size[1]; ++y) {
                    for (int x = 0; x < size[0]; ++x) {
                        const double dx = x + 0.5 - size[0] / 2.0, dy = y + 0.5 - size[1] / 2.0;
                        const bool in =
                            c.rings ? std::hypot(dx, dy) < inner
                                    : std::fabs(dx) < 1.7 * s - 2 && std::fabs(dy) < 1.2 * s - 2;
                        within += in;
                        background += in && isWhite(img.pixel(x, y));
                    }
                }
                EXPECT_GT(within, size_t(size[0]) * size[1] / 4);
                EXPECT_EQ(background, 0u);
            }
        }
    }
}

// A big cloud's frame reads the cloud's own points: it is drawn off the GUI thread all the same,
// and a write into the scene while it is drawn first stops it (the points it reads stay until
// it has let go of them).
TEST_F(KvLmGsRendererTest, ABigCloudIsDrawnOffTheGuiThreadAndAWriteStopsItsFrameFirst) {
    KvLmModelPtr m = model.openObject(1);
    const KvLmEntityId id = m->appendEntity(u"Cloud");
    KvLmEntityPtr e = id.openObject(1);
    e->setColor(KvLmColorDef(0, 0, 200));
    std::vector<KvGePoint3d> pts;
    const int n = 1100; // 1.21 million points
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            pts.emplace_back(-1.5 + 3.0 * i / n, -1.5 + 3.0 * j / n, 0);
    e->appendPointCloud(int32_t(pts.size()), pts.data());
    pts = {};
    KvLmGsDevicePtr dev = device.openObject(1);
    dev->setShowFrameRate(false);
    auto blue = [&] {
        KvLmGsImage shown;
        EXPECT_TRUE(KvLmGsRenderer::getLastFrame(device, shown));
        return count(shown, isBlue);
    };
    dev->update(true);
    EXPECT_EQ(KvLmGsRenderer::framesInFlight(device), 1) << "drawn on the frame thread";
    EXPECT_GT(blue(), 2000);
    // Frames in the making while the cloud goes: each is stopped before the points go.
    for (int round = 0; round < 3; ++round) {
        dev->update(true);
        EXPECT_EQ(KvLmGsRenderer::framesInFlight(device), 1);
        if (round == 2)
            m->removeEntity(id);
        QCoreApplication::processEvents();
    }
    dev->update(true);
    EXPECT_EQ(blue(), 0);
}
