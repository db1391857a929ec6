// Tests of PDF export: a readable file, errors that leave nothing behind, and pages that show
// what the view shows (rasterised by pdftoppm and compared with the view's frame).
#include "GsFixture.h"

#include "../../../support/StalledPipeFile.h"
#include "gs/LmGsPdfSink.h"

#include <LM_Orrery/KvLmPdfExporter.h>

#include <BK_Ge/KvGePlane.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using KvLmPdfExporterTest = GsFixture;

namespace {

// A frame's pixel (0xAABBGGRR) as red, green and blue.
struct Rgb {
    int r = 0, g = 0, b = 0;
};
Rgb frameRgb(uint32_t p) {
    return {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
}
Rgb pageRgb(QRgb p) {
    return {qRed(p), qGreen(p), qBlue(p)};
}

// Something is drawn here: not the white background.
bool covered(const Rgb& c) {
    return std::max({255 - c.r, 255 - c.g, 255 - c.b}) > 12;
}
// The cap: its red fill or its blue hatch.
bool capColour(const Rgb& c) {
    return (c.r > 150 && c.g < 80 && c.b < 80) || (c.r < 80 && c.g < 80 && c.b > 150);
}

// A picture both ways: the view's frame and the rasterised page, one pixel per device pixel.
struct Pictures {
    KvLmGsImage frame;
    QImage page;
    Rgb frameAt(int x, int y) const { return frameRgb(frame.pixel(x, y)); }
    Rgb pageAt(int x, int y) const { return pageRgb(page.pixel(x, y)); }
};

// Where the masks of `test` on both pictures differ, leaving out the pixels next to an edge of
// the frame's mask (where the two rasterisers may round either way); and the frame's count.
struct MaskDiff {
    int frameCount = 0, differing = 0;
};
MaskDiff compareMasks(const Pictures& p, bool (*test)(const Rgb&)) {
    MaskDiff d;
    const int w = p.frame.width(), h = p.frame.height();
    auto in = [&](int x, int y) { return test(p.frameAt(x, y)); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool f = in(x, y);
            d.frameCount += f;
            bool border = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    border = border || (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h &&
                                        in(x + dx, y + dy) != f);
            if (!border && f != test(p.pageAt(x, y)))
                ++d.differing;
        }
    }
    return d;
}

} // namespace

// Paper of the device's size in points (so one page point is one device pixel), the view's frames
// not smoothed; exports and rasterises the page at 72 dpi.
class PdfPageTest : public GsFixture {
protected:
    void SetUp() override {
        GsFixture::SetUp();
        device.openObject(1)->setOptionBool(28, false);
    }

    bool pictures(bool zoomToExtents, Pictures& out) {
        if (!pageOfDevice(db, m_dir.path(), zoomToExtents, kSize, out.page))
            return false;
        out.frame = render();
        return true;
    }

    /// The view looks at the origin from `from`, z up, a field of `field` square.
    void lookFrom(const KvGePoint3d& from, double field, int32_t mode) {
        KvLmGsViewPtr v = view.openObject(1);
        v->setView(from, KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, 1), field, field, 0);
        v->setRenderMode(mode);
    }

    /// The pixel a world point is drawn at.
    void pixelOf(const KvGePoint3d& p, int& x, int& y) {
        double dx = 0, dy = 0, depth = 0;
        ASSERT_TRUE(KvLmGsRenderer::worldToDevice(view, p, dx, dy, depth));
        x = int(std::floor(dx)), y = int(std::floor(dy));
    }

    /// A sibling view over the main one showing a translucent rectangle in the plane z = h over
    /// -s..s in x and y, as the viewer shows its cutting planes.
    void addPlaneRectangle(double h, double s) {
        KvLmDatabasePtr d = db.openObject(1);
        KvLmModelId rects = d->createModel(u"$Rectangles");
        KvLmGsDevicePtr dev = device.openObject(1);
        KvLmGsViewId sibling = dev->createView(u"$Sectioning", false);
        KvLmGsViewPtr s2 = sibling.openObject(1);
        s2->addModel(rects);
        s2->setRenderMode(4);
        dev->addView(sibling);
        view.openObject(1)->addSiblingView(sibling);
        KvLmEntityPtr e = rects.openObject(1)->appendEntity(u"$Plane").openObject(1);
        e->setColor(KvLmColorDef(175, 175, 175));
        e->setTransparency(KvLmTransparencyDef(0.8));
        const KvGePoint3d c[5] = {{-s, -s, h}, {s, -s, h}, {s, s, h}, {-s, s, h}, {-s, -s, h}};
        const int32_t faces[5] = {4, 0, 1, 2, 3};
        e->appendShell(4, c, 5, faces).openAsShell()->setDisableLighting(true);
        e->appendPolyline(5, c);
    }

    QTemporaryDir m_dir;
};

namespace {
// A wavy grid of 2 n^2 triangles, whose page holds megabytes; its entity.
KvLmEntityPtr addGrid(const KvLmModelId& model, int n, bool unlit = false) {
    KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Grid").openObject(1);
    std::vector<KvGePoint3d> v;
    std::vector<int32_t> f;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.emplace_back(i * 0.01, j * 0.01, 0.02 * std::sin(i * 0.1) * std::cos(j * 0.07));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            f.insert(f.end(), {3, a, a + 1, a + n + 2, 3, a, a + n + 2, a + n + 1});
        }
    e->appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data())
        .openAsShell()
        ->setDisableLighting(unlit);
    return e;
}
} // namespace

TEST_F(KvLmPdfExporterTest, WritesAPdfWithTheModel) {
    addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    KvLmPdfExportParams p;
    p.setFilePath(toKv(path));
    p.deviceNames().append(u"Window_1");
    p.paperSizes().append(100.0);
    p.paperSizes().append(100.0);
    ASSERT_EQ(KvLmPdfExporter::exportDatabase(db, p), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GT(bytes.size(), 500);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));

    KvLmPdfExportParams copy = p; // copies share the arrays
    EXPECT_EQ(copy.getDeviceNames().size(), 1);
    EXPECT_EQ(copy.getPaperSizes()[1], 100.0);
}

TEST_F(KvLmPdfExporterTest, ErrorsAreReportedAndLeaveNoFile) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString path;
        const char16_t* device;
        double paper;
        int32_t expected;
    };
    const Case cases[] = {
        {"empty path", QString(), nullptr, 210, 5},
        {"unknown device", dir.filePath(QStringLiteral("a.pdf")), u"NoSuchDevice", 210, 6},
        {"bad paper", dir.filePath(QStringLiteral("b.pdf")), nullptr, -1, 5},
        {"missing folder", dir.filePath(QStringLiteral("no/such/c.pdf")), nullptr, 210, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmPdfExportParams p;
        p.setFilePath(toKv(c.path));
        if (c.device)
            p.deviceNames().append(KvString(c.device));
        p.paperSizes().append(c.paper);
        p.paperSizes().append(297.0);
        EXPECT_EQ(KvLmPdfExporter::exportDatabase(db, p), c.expected);
        if (!c.path.isEmpty())
            EXPECT_FALSE(QFile::exists(c.path));
    }
    KvLmPdfExportParams p;
    p.setFilePath(toKv(dir.filePath(QStringLiteral("gone.pdf"))));
    EXPECT_EQ(KvLmPdfExporter::exportDatabase(KvLmDatabaseId(), p), 12);
}

TEST_F(KvLmPdfExporterTest, AStoppedExportEndsWithAbortedAndKeepsTheFileThatWasThere) {
    // A mesh big enough that its page takes a while: the cancel flag set before the export, or
    // while its file is being written, ends it with 76; the file that was there stays as it
    // was and nothing half-written is left.
    addGrid(model, 400);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.pdf"));
    for (bool whileWriting : {false, true}) {
        SCOPED_TRACE(whileWriting ? "while the file is written" : "before the export");
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("old");
        }
        std::atomic<bool> stop{!whileWriting};
        KvLmPdfExportParams p;
        p.setFilePath(toKv(path));
        p.setCancelFlag(&stop);
        std::thread stopper([&] {
            if (!whileWriting)
                return;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!QFile::exists(path + QStringLiteral(".part")) &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stop = true;
        });
        const int32_t result = KvLmPdfExporter::exportDatabase(db, p);
        stopper.join();
        EXPECT_EQ(result, KvLmResult::kAborted);
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old"));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    }
}

TEST_F(PdfPageTest, ACutSceneIsCutCappedAndHatchedAsTheViewShowsIt) {
    addBox(0, 0, 0, 2, 2, 2, 0, 200, 0);
    addBox(-1.7, 0.6, -0.4, 1.2, 1.2, 1.2, 220, 200, 0);
    lookFrom(KvGePoint3d(6, -8, 7), 5.5, 4);
    KvLmGsViewPtr v = view.openObject(1);
    // Two cut faces towards the viewer, one away from it and a slanted one across the second
    // box.
    const struct {
        KvGePoint3d origin;
        KvGeVector3d normal;
    } planes[4] = {{{0.5, 0, 0}, {-1, 0, 0}},
                   {{0, 0, 0.4}, {0, 0, -1}},
                   {{0, 0.8, 0}, {0, -1, 0}},
                   {{-1.7, 0.6, 0}, {1, -1, -1}}};
    for (const auto& p : planes)
        ASSERT_EQ(v->addCuttingPlane(KvGePlane(p.origin, p.normal)), 0);
    v->setSectionFill(true, 0xFF0000FF);         // red
    v->setSectionFillPattern(true, 2, 0xFF0000); // blue crosshatch
    addPlaneRectangle(0.5, 2.2);
    Pictures p;
    if (!pictures(false, p))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    struct Case {
        const char* name;
        bool (*test)(const Rgb&);
        int least; // pixels the frame has at least
    };
    const Case cases[] = {{"drawn at all", covered, 3000}, {"the caps", capColour, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MaskDiff d = compareMasks(p, c.test);
        EXPECT_GE(d.frameCount, c.least);
        EXPECT_LE(d.differing, d.frameCount / 50);
    }
    // The same hatch over the caps: as many blue pixels within a bar or two.
    int frameBlue = 0, pageBlue = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            auto blue = [](const Rgb& c) { return c.r < 80 && c.g < 80 && c.b > 150; };
            frameBlue += blue(p.frameAt(x, y));
            pageBlue += blue(p.pageAt(x, y));
        }
    }
    EXPECT_GT(frameBlue, 40);
    EXPECT_NEAR(pageBlue, frameBlue, 20 + frameBlue / 5);
}

TEST_F(PdfPageTest, HiddenEdgesOfAShadedViewWithEdgesAreLeftOut) {
    addBox(0, 0, 0, 2, 2, 2, 0, 200, 0);
    lookFrom(KvGePoint3d(10, -10, 10), 4.5, 6); // shaded with edges
    Pictures p;
    if (!pictures(false, p))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const MaskDiff d = compareMasks(p, covered);
    EXPECT_GE(d.frameCount, 2000);
    EXPECT_LE(d.differing, d.frameCount / 100);
    // The far corner (-1, 1, -1) is hidden; the middle of each edge from it lies behind the
    // middle of a front face, whose colour it must have on the page.
    struct Case {
        const char* name;
        KvGePoint3d hiddenMiddle, sameFace;
    };
    const Case cases[] = {
        {"edge along x behind the face x = 1", {0, 1, -1}, {1, 0.4, -0.4}},
        {"edge along y behind the face y = -1", {-1, 0, -1}, {0.4, -1, -0.4}},
        {"edge along z behind the top", {-1, 1, 0}, {-0.4, 0.4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int hx, hy, fx, fy;
        pixelOf(c.hiddenMiddle, hx, hy);
        pixelOf(c.sameFace, fx, fy);
        const Rgb hidden = p.pageAt(hx, hy), face = p.pageAt(fx, fy);
        EXPECT_NEAR(hidden.g, face.g, 3) << "the hidden edge shows through";
        EXPECT_NEAR(hidden.r, face.r, 3);
        EXPECT_NEAR(hidden.b, face.b, 3);
    }
    // A visible edge is drawn, darker than the top beside it.
    int ex, ey, fx, fy;
    pixelOf(KvGePoint3d(1, 0, 1), ex, ey);
    pixelOf(KvGePoint3d(0.6, 0, 1), fx, fy);
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, p.pageAt(ex + dx, ey + dy).g);
    EXPECT_LT(darkest, p.pageAt(fx, fy).g - 30);
}

TEST_F(PdfPageTest, APlanesRectangleKeepsItsPlaceWhenThePageZoomsToTheExtents) {
    addBox(0, 0, 0, 2, 2, 2, 0, 200, 0);
    // Seen from above with the field the page's zoom gives the model (its extents and 5% more),
    // so the page and the view agree; the rectangle is wider than the model.
    KvLmGsViewPtr v = view.openObject(1);
    KvGeExtents3d ext;
    ASSERT_EQ(v->getModelsExtents(ext), 0);
    const KvGePoint3d mid = ext.center();
    const double half = std::max(ext.maxPoint().x - mid.x, ext.maxPoint().y - mid.y);
    v->setView(mid + KvGeVector3d(0, 0, 10), mid, KvGeVector3d(0, 1, 0), 2.1 * half, 2.1 * half, 0);
    v->setRenderMode(4);
    ASSERT_EQ(v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0.5), KvGeVector3d(0, 0, -1))), 0);
    addPlaneRectangle(0.5, 1.5 * half);
    Pictures p;
    if (!pictures(true, p))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const MaskDiff d = compareMasks(p, covered);
    EXPECT_GE(d.frameCount, 9000); // the rectangle covers the page
    EXPECT_LE(d.differing, d.frameCount / 100);
    // The rectangle reaches off the page on every side.
    for (const auto& [x, y] : {std::pair(1, 50), std::pair(98, 50), std::pair(50, 1)})
        EXPECT_TRUE(covered(p.pageAt(x, y))) << x << ", " << y;
}

// The cap of a box cut at z = h, seen from the south-east: its square, in device pixels.
TEST_F(PdfPageTest, TheCapOfACutSolidHidesTheEdgesBehindIt) {
    addBox(0, 0, 0, 2, 2, 2, 0, 200, 0);
    const double h = 0.4;
    KvLmGsViewPtr v = view.openObject(1);
    ASSERT_EQ(v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, h), KvGeVector3d(0, 0, -1))), 0);
    v->setSectionFill(true, 0xFF0000FF); // red
    auto green = [](const Rgb& c) { return c.g > c.r + 40 && c.g > c.b + 40; };
    // The edges: pure green over the hidden-line mode's white faces; in the shaded mode the
    // view's darker colour and the page's 45%, which the lit face y = -1 does not have.
    auto edgeOverWhite = [](const Rgb& c) { return c.r < 40 && c.b < 40 && c.g > 150; };
    auto darkGreen = [](const Rgb& c) { return c.r < 40 && c.b < 40 && c.g >= 60 && c.g <= 100; };
    const struct Mode {
        const char* name;
        int32_t mode;
        std::function<bool(const Rgb&)> edge;
    } modes[] = {{"shaded with edges", 6, darkGreen}, {"hidden line", 2, edgeOverWhite}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        lookFrom(KvGePoint3d(10, -10, 10), 4.5, m.mode);
        Pictures p;
        if (!pictures(false, p))
            GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
        // The far vertical edge and the far bottom edges lie behind the cap: the pixels two and
        // a half pixels or more inside its outline show nothing of the box.
        std::vector<std::pair<double, double>> quad;
        for (const auto& [x, y] :
             {std::pair(1, -1), std::pair(1, 1), std::pair(-1, 1), std::pair(-1, -1)}) {
            double dx = 0, dy = 0, depth = 0;
            ASSERT_TRUE(KvLmGsRenderer::worldToDevice(view, KvGePoint3d(x, y, h), dx, dy, depth));
            quad.emplace_back(dx, dy);
        }
        auto inside = [&](double px, double py, double inset) {
            int side = 0;
            for (size_t i = 0; i < quad.size(); ++i) {
                const auto& [ax, ay] = quad[i];
                const auto& [bx, by] = quad[(i + 1) % quad.size()];
                const double dist =
                    ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / std::hypot(bx - ax, by - ay);
                const int s = dist > inset ? 1 : dist < -inset ? -1 : 0;
                if (s == 0 || (side != 0 && s != side))
                    return false;
                side = s;
            }
            return true;
        };
        const struct Picture {
            const char* name;
            std::function<Rgb(int, int)> at;
        } pictures[] = {{"the view", [&](int x, int y) { return p.frameAt(x, y); }},
                        {"the page", [&](int x, int y) { return p.pageAt(x, y); }}};
        for (const Picture& c : pictures) {
            SCOPED_TRACE(c.name);
            int cap = 0, box = 0;
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    if (inside(x + 0.5, y + 0.5, 2.5)) {
                        ++cap;
                        box += green(c.at(x, y));
                    }
                }
            }
            EXPECT_GT(cap, 600);
            EXPECT_EQ(box, 0) << "of " << cap << " pixels inside the cap";
            // The edges in front stay, up to the cut.
            const struct {
                KvGePoint3d onEdge, onFace;
            } edges[] = {{{-1, -1, -0.3}, {-0.7, -1, -0.3}},
                         {{-1, -1, h - 0.15}, {-0.7, -1, h - 0.15}},
                         {{0, -1, -1}, {0, -1, -0.7}}};
            for (const auto& e : edges) {
                SCOPED_TRACE(testing::Message()
                             << e.onEdge.x << ", " << e.onEdge.y << ", " << e.onEdge.z);
                int ex, ey, fx, fy;
                pixelOf(e.onEdge, ex, ey);
                pixelOf(e.onFace, fx, fy);
                bool drawn = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        drawn = drawn || m.edge(c.at(ex + dx, ey + dy));
                EXPECT_TRUE(drawn);
                EXPECT_FALSE(m.edge(c.at(fx, fy)));
            }
        }
    }
}

TEST_F(KvLmPdfExporterTest, AnExportStoppedWhileItsPageEndsReturnsAtOnceAndLeavesThatStepToEnd) {
    // Qt's writer compresses the page when it ends, a step that cannot be stopped: here it
    // cannot end at all while its temporary file, a pipe, is not read. Stopped then, the
    // export returns 76 without waiting for it, the temporary file gone and the old file kept;
    // the step ends by itself once it can, and renames nothing. The grid's edges, a page of
    // megabytes (faces this many would be a picture).
    addGrid(model, 400);
    view.openObject(1)->setRenderMode(1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
    }
    StalledPipeFile part((path + QStringLiteral(".part")).toStdString());
    ASSERT_TRUE(part.ok());
    std::atomic<bool> stop{false};
    KvLmPdfExportParams p;
    p.setFilePath(toKv(path));
    p.setCancelFlag(&stop);
    std::atomic<int32_t> result{-1};
    std::thread exporter([&] { result = KvLmPdfExporter::exportDatabase(db, p); });
    // The page's data flows only when the page ends (the file's start is a few hundred bytes).
    const bool ending = part.waitForBytes(4096, 60000);
    stop = true;
    const auto waited = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (result.load() == -1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return result.load() != -1;
    }();
    const int left = KvLmPdfExporter::unfinishedWritings();
    const bool partGone = !QFile::exists(path + QStringLiteral(".part"));
    EXPECT_TRUE(part.drain(60000)) << "the step ended once its file was read";
    exporter.join();
    EXPECT_TRUE(ending);
    EXPECT_TRUE(waited) << "the export waited for the page's end";
    EXPECT_EQ(result.load(), KvLmResult::kAborted);
    EXPECT_TRUE(partGone);
    EXPECT_EQ(left, 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (KvLmPdfExporter::unfinishedWritings() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(KvLmPdfExporter::unfinishedWritings(), 0);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

namespace {

// Twelve colours well apart.
KvLmColorDef facePalette(int i) {
    static const uint8_t c[12][3] = {{230, 30, 30},  {30, 170, 30},  {30, 60, 230},
                                     {230, 200, 20}, {200, 30, 200}, {20, 200, 200},
                                     {250, 130, 20}, {120, 60, 20},  {130, 130, 250},
                                     {20, 90, 60},   {160, 0, 60},   {90, 90, 90}};
    return KvLmColorDef(c[i % 12][0], c[i % 12][1], c[i % 12][2]);
}

// A shell of quads (four corner indices each), every face in a colour of its own from `first`
// on, unlit: a face on top that should be hidden shows in a wrong colour.
void addColouredShell(const KvLmModelId& model, const std::vector<KvGePoint3d>& v,
                      const std::vector<std::array<int, 4>>& quads, int first) {
    KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Solid").openObject(1);
    std::vector<int32_t> f;
    for (const auto& q : quads)
        f.insert(f.end(), {4, q[0], q[1], q[2], q[3]});
    KvLmShellDataPtr sh =
        e->appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data()).openAsShell();
    std::vector<int32_t> indices;
    std::vector<KvLmColorDef> colours;
    for (size_t i = 0; i < quads.size(); ++i) {
        indices.push_back(int32_t(i));
        colours.push_back(facePalette(first + int(i)));
    }
    sh->setFaceColors(indices, colours);
    sh->setDisableLighting(true);
}

// A box from lo to hi, its six faces outwards.
void addColouredBox(const KvLmModelId& model, const KvGePoint3d& lo, const KvGePoint3d& hi,
                    int first) {
    std::vector<KvGePoint3d> v;
    for (int i = 0; i < 8; ++i)
        v.emplace_back((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    addColouredShell(
        model, v,
        {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}},
        first);
}

// A hexagonal tube about the z axis from z0 to z1 without caps (its inside seen from above).
void addHexTube(const KvLmModelId& model, double r, double z0, double z1, int first) {
    std::vector<KvGePoint3d> v;
    for (int k = 0; k < 6; ++k) {
        const double a = k * M_PI / 3;
        v.emplace_back(r * std::cos(a), r * std::sin(a), z0);
        v.emplace_back(r * std::cos(a), r * std::sin(a), z1);
    }
    std::vector<std::array<int, 4>> quads;
    for (int k = 0; k < 6; ++k) {
        const int a = 2 * k, b = 2 * ((k + 1) % 6);
        quads.push_back({a, b, b + 1, a + 1});
    }
    addColouredShell(model, v, quads, first);
}

// Pixels inside a face of the frame (its 3 x 3 neighbourhood of one colour) whose page colour
// differs from it, and the number of such pixels.
struct ColourDiff {
    int inside = 0, differing = 0;
};
ColourDiff compareColours(const Pictures& p) {
    ColourDiff d;
    const int w = p.frame.width(), h = p.frame.height();
    for (int y = 1; y + 1 < h; ++y) {
        for (int x = 1; x + 1 < w; ++x) {
            const uint32_t c = p.frame.pixel(x, y) & 0xFFFFFFu;
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    uniform = uniform && (p.frame.pixel(x + dx, y + dy) & 0xFFFFFFu) == c;
            if (!uniform || c == 0xFFFFFFu)
                continue;
            ++d.inside;
            const Rgb f = p.frameAt(x, y), g = p.pageAt(x, y);
            if (std::max({std::abs(f.r - g.r), std::abs(f.g - g.g), std::abs(f.b - g.b)}) > 12)
                ++d.differing;
        }
    }
    return d;
}

} // namespace

// Faces that overlap in depth, which no order of whole faces paints right (plates that cross,
// boxes that pass into each other, the inside of a tube seen through its open end, in parallel
// and perspective projection): the page shows the faces the view shows, pixel by pixel; also
// when the faces are too many for vectors and the page shows them as a picture.
TEST_F(PdfPageTest, ThePageShowsTheFacesTheViewShows) {
    struct Case {
        const char* name;
        void (*scene)(const KvLmModelId&);
        KvGePoint3d from, target;
        double field;
        int32_t projection; // 0 parallel, 1 perspective
        int32_t mode;
    };
    const Case cases[] = {
        {"crossing plates, parallel",
         [](const KvLmModelId& m) {
             addColouredShell(m, {{-1.8, -1, -0.6}, {1.8, -1, 0.6}, {1.8, 1, 0.6}, {-1.8, 1, -0.6}},
                              {{{0, 1, 2, 3}}}, 0);
             addColouredShell(m, {{-1.8, -1, 0.6}, {1.8, -1, -0.6}, {1.8, 1, -0.6}, {-1.8, 1, 0.6}},
                              {{{0, 1, 2, 3}}}, 1);
         },
         {3, -8, 6},
         {0, 0, 0},
         4.4,
         0,
         3},
        {"boxes passing into each other, perspective",
         [](const KvLmModelId& m) {
             addColouredBox(m, {-1.2, -0.8, -0.6}, {0.6, 0.8, 0.6}, 0);
             addColouredBox(m, {-0.2, -0.3, -1.0}, {1.4, 0.3, 1.1}, 6);
         },
         {5, -6, 4},
         {0, 0, 0},
         4.4,
         1,
         4},
        {"an open hexagonal tube, perspective",
         [](const KvLmModelId& m) { addHexTube(m, 1.3, -1, 1, 0); },
         {2, -3, 6},
         {0, 0, 0},
         4.4,
         1,
         3},
        {"a grid too big for vectors crossed by a box, parallel",
         [](const KvLmModelId& m) {
             addGrid(m, 180, true)->setColor(KvLmColorDef(30, 170, 30));
             addColouredBox(m, {0.5, 0.5, -0.3}, {1.3, 1.3, 0.3}, 2);
         },
         {3.9, -7.1, 6},
         {0.9, 0.9, 0},
         2.2,
         0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.scene(model);
        KvLmGsViewPtr v = view.openObject(1);
        v->setView(c.from, c.target, KvGeVector3d(0, 0, 1), c.field, c.field, c.projection);
        v->setRenderMode(c.mode);
        Pictures p;
        if (!pictures(false, p))
            GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
        const ColourDiff d = compareColours(p);
        EXPECT_GE(d.inside, 1500);
        EXPECT_LE(d.differing, d.inside / 100);
    }
}

// A page that cannot hold what the view shows fails the export with its reason and writes no
// page (the file that was there kept); faces past what vectors hold are the page's picture,
// so a shaded page of the same scene holds it whole.
TEST_F(PdfPageTest, APageThatCannotHoldTheViewFailsAndFacesTooManyForVectorsArePictured) {
    addGrid(model, 40); // 3,200 triangles, 3,280 edges
    KvLmGsViewPtr v = view.openObject(1);
    v->setView(KvGePoint3d(0.2, 0.2, 10), KvGePoint3d(0.2, 0.2, 0), KvGeVector3d(0, 1, 0), 0.5, 0.5,
               0);
    struct Restore {
        size_t was = LmGs::pagePrimitiveLimit().load();
        ~Restore() { LmGs::pagePrimitiveLimit() = was; }
    } restore;
    LmGs::pagePrimitiveLimit() = 1000;
    const QString pdf = m_dir.filePath(QStringLiteral("kept.pdf"));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
    }
    KvLmPdfExportParams p;
    p.setFilePath(toKv(pdf));
    p.setZoomToExtents(false);
    v->setRenderMode(1); // the edges: a shape each
    EXPECT_EQ(KvLmPdfExporter::exportDatabase(db, p), KvLmResult::kWriteError);
    EXPECT_NE(kvLmGetLastResultDetail().toUtf8().find("cannot hold"), std::string::npos);
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    kept.close();
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));

    // Shaded, the faces' pieces pass the limit too: they are the page's picture, all of them.
    v->setRenderMode(3);
    Pictures pics;
    if (!pictures(false, pics))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const MaskDiff d = compareMasks(pics, covered);
    EXPECT_GE(d.frameCount, 5000);
    EXPECT_LE(d.differing, d.frameCount / 100);
}
