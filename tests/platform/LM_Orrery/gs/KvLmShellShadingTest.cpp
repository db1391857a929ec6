// Smooth shading of shells: a file's normals as given, creases kept where a file gives none,
// curved surfaces smooth; and the same frames whatever number of threads prepared them.
#include "../LmTestUtil.h"
#include "GsFixture.h"

#include <LM_Orrery/KvLmImportParams.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

// The toolkit's own switch for the threads its importers and shell caches use.
namespace LmImport {
void setImportThreadLimit(unsigned threads);
}

namespace {

constexpr int kShadedFrame = 200;

// The unit cube's corners and its faces (outward, counter-clockwise), with each face's normal.
const double kShadedCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
const int kShadedFace[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                               {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
const int kShadedFaceNormal[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0},
                                     {1, 0, 0},  {0, 1, 0}, {-1, 0, 0}};

std::string cubeObj(bool normals) {
    std::string s;
    for (const auto& c : kShadedCorner)
        s += "v " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) +
             "\n";
    if (normals)
        for (const auto& n : kShadedFaceNormal)
            s += "vn " + std::to_string(n[0]) + " " + std::to_string(n[1]) + " " +
                 std::to_string(n[2]) + "\n";
    for (int f = 0; f < 6; ++f) {
        s += "f";
        for (int k = 0; k < 4; ++k)
            s += " " + std::to_string(kShadedFace[f][k] + 1) +
                 (normals ? "//" + std::to_string(f + 1) : std::string());
        s += "\n";
    }
    return s;
}

void writeText(const std::string& path, const std::string& text) {
    LmTest::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The imported scene's device set up at kShadedFrame x kShadedFrame, its view in render mode 4
// looking at the cube's corner (1, 0, 1) side: the faces +x, -y and +z show.
struct Shown {
    KvLmDatabaseId db;
    KvLmGsDeviceId device;
    KvLmGsViewId view;
};
Shown showCorner(const KvLmDatabaseId& db) {
    Shown s{db, {}, {}};
    KvLmDatabasePtr d = db.openObject(1);
    s.device = d->getDevicesIterator().current();
    KvLmGsDevicePtr dev = s.device.openObject(1);
    EXPECT_EQ(dev->setupWindow(0, KvLmGsRect{0, kShadedFrame, kShadedFrame, 0}, 0), 0);
    dev->setBackgroundColor(0x00FFFFFF);
    s.view = dev->getActiveView();
    KvLmGsViewPtr v = s.view.openObject(1);
    v->setView(KvGePoint3d(6.5, -5.5, 6.5), KvGePoint3d(0.5, 0.5, 0.5), KvGeVector3d(0, 0, 1), 2.6,
               2.6, 0);
    v->setRenderMode(4);
    return s;
}

// The colours of a grid of points inside face f (away from its sides), as drawn.
std::vector<uint32_t> faceSamples(const Shown& s, const KvLmGsImage& img, int f) {
    std::vector<uint32_t> out;
    const double* a = kShadedCorner[kShadedFace[f][0]];
    const double* b = kShadedCorner[kShadedFace[f][1]];
    const double* d = kShadedCorner[kShadedFace[f][3]];
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 6; ++j) {
            const double u = 0.2 + 0.1 * i, w = 0.2 + 0.1 * j;
            KvGePoint3d p(a[0] + u * (b[0] - a[0]) + w * (d[0] - a[0]),
                          a[1] + u * (b[1] - a[1]) + w * (d[1] - a[1]),
                          a[2] + u * (b[2] - a[2]) + w * (d[2] - a[2]));
            double x = 0, y = 0, depth = 0;
            EXPECT_TRUE(KvLmGsRenderer::worldToDevice(s.view, p, x, y, depth));
            out.push_back(img.pixel(int(x), int(y)));
        }
    return out;
}

int channel(uint32_t p, int c) {
    return int((p >> (8 * c)) & 0xFF);
}

int spread(const std::vector<uint32_t>& px) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (uint32_t p : px)
            lo = std::min(lo, channel(p, c)), hi = std::max(hi, channel(p, c));
        worst = std::max(worst, hi - lo);
    }
    return worst;
}

class ShellShading : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApp();
        kvLmInitialize();
    }
    void TearDown() override {
        for (const KvLmDatabaseId& id : m_made)
            kvLmGetFactory().removeDatabase(id);
        LmImport::setImportThreadLimit(0);
        kvLmUninitialize();
        for (const char* name : {"shading-normals.obj", "shading-plain.obj", "shading-box.stl",
                                 "prepare-terrace.stl", "prepare-shells.lsf", "shaded-first.stl"})
            std::remove(LmTest::tempPath(name).c_str());
    }
    KvLmDatabaseId imported(const std::string& path, const KvLmBaseImportParams& params) {
        int32_t result = -1;
        KvLmDatabaseId id = LmTest::import(path, params, &result);
        EXPECT_EQ(result, 0) << path;
        m_made.push_back(id);
        return id;
    }
    std::vector<KvLmDatabaseId> m_made;
};

TEST_F(ShellShading, EachFaceOfABoxIsOneColourWhateverTheFileGives) {
    writeText(LmTest::tempPath("shading-normals.obj"), cubeObj(true));
    writeText(LmTest::tempPath("shading-plain.obj"), cubeObj(false));
    LmTest::writeFile(LmTest::tempPath("shading-box.stl"),
                      LmTest::binaryStl(LmTest::cubeTriangles(), 12));
    struct Case {
        const char* name;
        std::string file;
        bool obj;
        // When set, the file's cube is hidden and drawn instead as a shell of its corners and
        // this many points more at its centre that no face uses.
        int unusedPoints = 0;
    };
    const Case cases[] = {
        {"OBJ with each face's normal at its corners", LmTest::tempPath("shading-normals.obj"),
         true},
        {"OBJ without normals (creases kept)", LmTest::tempPath("shading-plain.obj"), true},
        {"binary STL, vertices welded (creases kept)", LmTest::tempPath("shading-box.stl"), false},
        {"a shell of many more points than corners (creases kept)",
         LmTest::tempPath("shading-plain.obj"), true, 400000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmObjImportParams obj;
        KvLmStlImportParams stl;
        const KvLmDatabaseId id =
            imported(c.file, c.obj ? static_cast<const KvLmBaseImportParams&>(obj) : stl);
        if (c.unusedPoints) {
            KvLmModelPtr m = id.openObject(1)->getModelsIterator().current().openObject(1);
            m->getEntitiesIterator().current().openObject(1)->setVisibility(
                KvLmVisibilityDef(false));
            std::vector<KvGePoint3d> v;
            for (const auto& p : kShadedCorner)
                v.emplace_back(p[0], p[1], p[2]);
            v.resize(v.size() + size_t(c.unusedPoints), KvGePoint3d(0.5, 0.5, 0.5));
            std::vector<int32_t> f;
            for (const auto& q : kShadedFace)
                f.insert(f.end(), {3, q[0], q[1], q[2], 3, q[0], q[2], q[3]});
            KvLmEntityPtr e = m->appendEntity(u"Points").openObject(1);
            e->setColor(KvLmColorDef(200, 120, 60));
            e->appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data());
        }
        const Shown s = showCorner(id);
        KvLmGsImage img;
        ASSERT_EQ(KvLmGsRenderer::renderDevice(s.device, kShadedFrame, kShadedFrame, img), 0);
        std::vector<uint32_t> means;
        for (int f : {1, 2, 3}) { // +z, -y, +x
            SCOPED_TRACE(f);
            const std::vector<uint32_t> px = faceSamples(s, img, f);
            // A flat face under a directional light is one colour: no cushion of averaged
            // corner normals.
            EXPECT_LE(spread(px), 2);
            means.push_back(px[px.size() / 2]);
        }
        // Lit: the three faces turn differently to the light and differ from one another.
        for (size_t i = 0; i < means.size(); ++i)
            for (size_t j = i + 1; j < means.size(); ++j) {
                int d = 0;
                for (int ch = 0; ch < 3; ++ch)
                    d = std::max(d, std::abs(channel(means[i], ch) - channel(means[j], ch)));
                EXPECT_GT(d, 6) << i << " " << j;
            }
    }
}

TEST_F(ShellShading, AUvSphereStaysSmooth) {
    // A UV sphere without normals, lit from one side with no ambient share: its brightness
    // follows the surface's turn with no step between neighbouring pixels, as drawn with its
    // exact normals (the directions from its centre). Drawn flat, its facets' steps show (the
    // measure tells the two apart).
    struct Case {
        const char* name;
        bool exactNormals;
        int mode;
        bool steps;
    };
    const Case cases[] = {{"no normals, smooth shading", false, 4, false},
                          {"exact normals, smooth shading", true, 4, false},
                          {"no normals, flat shading", false, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvLmDatabaseId db = kvLmGetFactory().createDatabase();
        m_made.push_back(db);
        KvLmDatabasePtr d = db.openObject(1);
        const KvLmModelId model = d->createModel(u"Model");
        KvLmGsDevicePtr dev = d->createDevice(u"Window_1").openObject(1);
        ASSERT_EQ(dev->setupWindow(0, KvLmGsRect{0, kShadedFrame, kShadedFrame, 0}, 0), 0);
        dev->setBackgroundColor(0x00FFFFFF);
        const KvLmGsViewId view = LmTest::addTopView(dev, model, 2.4, 2.4);
        KvLmGsViewPtr v = view.openObject(1);
        // From the side: the poles, where the sphere's corners meet in one point each, lie on
        // the outline.
        v->setView(KvGePoint3d(10, 0, 0), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, 1), 2.4, 2.4, 0);
        v->setRenderMode(c.mode);
        KvLmDefaultLighting light;
        light.m_type = 3;
        light.m_direction = KvGeVector3d(-0.4, 1.0, -0.2);
        light.m_ambient = KvLmColorDef(0, 0, 0);
        light.m_intensity = 1.3;
        v->setDefaultLighting(light);
        v = nullptr;
        KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Sphere").openObject(1);
        appendUvSphere(e, 16, 32, 1.0);
        if (c.exactNormals) {
            KvLmShellDataPtr shell = e->getGeometriesIterator().current().openAsShell();
            const std::vector<KvGePoint3d> pts = shell->getVertices();
            std::vector<int32_t> which(pts.size());
            std::vector<KvGeVector3d> n(pts.size());
            for (size_t i = 0; i < pts.size(); ++i) {
                which[i] = int32_t(i);
                n[i] = KvGeVector3d(pts[i].x, pts[i].y, pts[i].z);
            }
            ASSERT_EQ(shell->setVertexNormals(which, n), 0);
        }
        KvLmGsImage img;
        ASSERT_EQ(KvLmGsRenderer::renderView(view, kShadedFrame, kShadedFrame, img), 0);
        // The largest step between neighbouring pixels well inside the outline (radius 1 of a
        // view 2.4 wide).
        auto inside = [](int x, int y) {
            const double dx = x + 0.5 - kShadedFrame / 2.0, dy = y + 0.5 - kShadedFrame / 2.0;
            return std::hypot(dx, dy) < 0.85 * kShadedFrame / 2.4;
        };
        int step = 0, covered = 0;
        for (int y = 0; y + 1 < kShadedFrame; ++y)
            for (int x = 0; x + 1 < kShadedFrame; ++x) {
                if (!inside(x, y) || !inside(x + 1, y + 1))
                    continue;
                ++covered;
                for (int ch = 0; ch < 3; ++ch) {
                    const int p = channel(img.pixel(x, y), ch);
                    step = std::max({step, std::abs(p - channel(img.pixel(x + 1, y), ch)),
                                     std::abs(p - channel(img.pixel(x, y + 1), ch))});
                }
            }
        EXPECT_GT(covered, 10000);
        if (c.steps)
            EXPECT_GE(step, 8);
        else
            EXPECT_LE(step, 5);
    }
}

// A binary STL of a height field over n x n cells: terraces (creases along their steps) on a
// wave (curved between them), so that shading both splits corners and smooths across edges.
std::vector<float> terraceTriangles(int n) {
    auto z = [n](int i, int j) {
        const double x = double(i) / n, y = double(j) / n;
        return float(0.05 * std::floor(6 * x) + 0.03 * std::sin(9 * y) * std::cos(7 * x));
    };
    auto at = [&](int i, int j, std::vector<float>& out) {
        out.insert(out.end(), {float(i) / n, float(j) / n, z(i, j)});
    };
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            at(i, j, out), at(i + 1, j, out), at(i + 1, j + 1, out);
            at(i, j, out), at(i + 1, j + 1, out), at(i, j + 1, out);
        }
    return out;
}

TEST_F(ShellShading, PreparationOnManyThreadsGivesTheFrameOfOne) {
    const std::vector<float> terrace = terraceTriangles(300);
    const std::string stl = LmTest::tempPath("prepare-terrace.stl");
    LmTest::writeFile(stl, LmTest::binaryStl(terrace, uint32_t(terrace.size() / 9)));
    // A scene stream of several shells: the terrace twice more, side by side, and a box.
    const std::string lsf = LmTest::tempPath("prepare-shells.lsf");
    {
        LmImport::setImportThreadLimit(1);
        const KvLmDatabaseId id = imported(stl, KvLmStlImportParams());
        KvLmDatabasePtr d = id.openObject(1);
        KvLmModelPtr m = d->getModelsIterator().current().openObject(1);
        for (int k = 1; k <= 2; ++k) {
            KvLmEntityPtr e = m->appendEntity(u"More").openObject(1);
            std::vector<KvGePoint3d> v;
            std::vector<int32_t> f;
            for (size_t i = 0; i < terrace.size(); i += 3) {
                v.emplace_back(terrace[i] + 1.1 * k, terrace[i + 1], terrace[i + 2]);
                if (v.size() % 3 == 0)
                    f.insert(f.end(), {3, int32_t(v.size() - 3), int32_t(v.size() - 2),
                                       int32_t(v.size() - 1)});
            }
            e->appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data());
        }
        m->appendEntity(u"Box").openObject(1)->appendBox(
            KvGePoint3d(0.5, -1, 0), 1, 1, 1, KvGeVector3d(0, 0, 1), KvGeVector3d(1, 0, 0));
        ASSERT_EQ(d->writeFile(KvString::fromUtf8(lsf)), 0);
    }
    struct Case {
        const char* name;
        std::function<KvLmDatabaseId()> make;
    };
    const Case cases[] = {
        {"a mesh", [&] { return imported(stl, KvLmStlImportParams()); }},
        {"a scene stream with several shells",
         [&] {
             int32_t result = -1;
             KvLmDatabaseId id =
                 kvLmGetFactory().readFile(KvString::fromUtf8(lsf), true, false, &result);
             EXPECT_EQ(result, 0);
             m_made.push_back(id);
             return id;
         }},
        {"a point cloud",
         [&] {
             const KvLmDatabaseId id = imported(stl, KvLmStlImportParams());
             KvLmDatabasePtr d = id.openObject(1);
             std::vector<KvGePoint3d> pts;
             std::vector<uint32_t> colors;
             for (size_t i = 0; i < terrace.size(); i += 9) {
                 pts.emplace_back(terrace[i], terrace[i + 1], terrace[i + 2] + 0.2);
                 colors.push_back(uint32_t(i * 2654435761u) & 0xFFFFFF);
             }
             d->getModelsIterator()
                 .current()
                 .openObject(1)
                 ->appendEntity(u"Cloud")
                 .openObject(1)
                 ->appendPointCloud(int32_t(pts.size()), pts.data(), colors.data());
             return id;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KvLmGsImage> first;
        for (unsigned threads : {1u, 8u}) {
            SCOPED_TRACE(threads);
            LmImport::setImportThreadLimit(threads);
            const KvLmDatabaseId id = c.make();
            ASSERT_EQ(KvLmGsRenderer::prepareDatabase(id), 0);
            const Shown s = showCorner(id);
            KvLmGsViewPtr v = s.view.openObject(1);
            v->setView(KvGePoint3d(4, -3, 3), KvGePoint3d(1.2, 0.3, 0), KvGeVector3d(0, 0, 1), 3.5,
                       3.5, 0);
            v = nullptr;
            for (int mode : {4, 6, 0}) {
                SCOPED_TRACE(mode);
                s.view.openObject(1)->setRenderMode(mode);
                KvLmGsImage img;
                ASSERT_EQ(KvLmGsRenderer::renderDevice(s.device, kShadedFrame, kShadedFrame, img),
                          0);
                if (threads == 1) {
                    first.push_back(img);
                    continue;
                }
                const KvLmGsImage& one = first[first.size() - 3 +
                                               size_t(mode == 4   ? 0
                                                      : mode == 6 ? 1
                                                                  : 2)];
                int differing = 0;
                for (int y = 0; y < kShadedFrame; ++y)
                    for (int x = 0; x < kShadedFrame; ++x)
                        differing += img.pixel(x, y) != one.pixel(x, y);
                EXPECT_EQ(differing, 0);
            }
        }
    }
}

// Exit or a closed tab stops a load while its big shell is being prepared: the preparation
// stops part-way (long before it would end) and keeps nothing half made, so the frames show the
// shell as a scene nobody prepared shows it, wherever it stopped.
TEST_F(ShellShading, APreparationStoppedPartWayStopsSoonAndKeepsNothingHalfMade) {
    const std::vector<float> terrace = terraceTriangles(700);
    const std::string stl = LmTest::tempPath("stopped-terrace.stl");
    LmTest::writeFile(stl, LmTest::binaryStl(terrace, uint32_t(terrace.size() / 9)));
    auto frames = [&](const KvLmDatabaseId& id) {
        const Shown s = showCorner(id);
        s.view.openObject(1)->setView(KvGePoint3d(4, -3, 3), KvGePoint3d(0.5, 0.4, 0),
                                      KvGeVector3d(0, 0, 1), 1.2, 1.2, 0);
        std::vector<KvLmGsImage> out;
        for (int mode : {4, 6, 0}) {
            s.view.openObject(1)->setRenderMode(mode);
            out.emplace_back();
            EXPECT_EQ(
                KvLmGsRenderer::renderDevice(s.device, kShadedFrame, kShadedFrame, out.back()), 0);
        }
        return out;
    };
    const std::vector<KvLmGsImage> unprepared = frames(imported(stl, KvLmStlImportParams()));
    using Clock = std::chrono::steady_clock;
    const KvLmDatabaseId whole = imported(stl, KvLmStlImportParams());
    const Clock::time_point t0 = Clock::now();
    ASSERT_EQ(KvLmGsRenderer::prepareDatabase(whole), 0);
    const auto wholeTime = Clock::now() - t0;
    for (int delayUs : {0, 300, 2000, 10000}) {
        SCOPED_TRACE(delayUs);
        const KvLmDatabaseId id = imported(stl, KvLmStlImportParams());
        std::atomic<bool> cancel{false};
        const Clock::time_point start = Clock::now();
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            cancel = true;
        });
        EXPECT_EQ(KvLmGsRenderer::prepareDatabase(id, &cancel), 0);
        const auto taken = Clock::now() - start;
        stopper.join();
        if (delayUs <= 2000)
            EXPECT_LT(taken, wholeTime / 2) << "the preparation went on after the stop";
        const std::vector<KvLmGsImage> shown = frames(id);
        ASSERT_EQ(shown.size(), unprepared.size());
        for (size_t f = 0; f < shown.size(); ++f) {
            int differing = 0;
            for (int y = 0; y < kShadedFrame; ++y)
                for (int x = 0; x < kShadedFrame; ++x)
                    differing += shown[f].pixel(x, y) != unprepared[f].pixel(x, y);
            EXPECT_EQ(differing, 0) << "frame " << f;
        }
    }
}

TEST_F(ShellShading, AFirstFrameWithoutPreparationShowsThePreparedEdges) {
    // A frame of a scene nobody prepared draws the edges of a face list of triangles as every
    // side of its triangles (those two triangles share twice); a prepared scene has each edge
    // once. Both must give the same pixels, in every mode that shows edges, with and without
    // anti-aliasing (edges two pixels wide), for a mesh of triangles and for faces of four
    // corners (whose fan diagonals are no edges).
    const std::vector<float> terrace = terraceTriangles(120);
    const std::string stl = LmTest::tempPath("sides-terrace.stl");
    LmTest::writeFile(stl, LmTest::binaryStl(terrace, uint32_t(terrace.size() / 9)));
    const std::string obj = LmTest::tempPath("sides-cube.obj");
    writeText(obj, cubeObj(false));
    struct Case {
        const char* name;
        std::string path;
        bool stlFile;
    };
    const Case cases[] = {{"a mesh of triangles", stl, true},
                          {"faces of four corners", obj, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frames = [&](bool prepare) {
            const KvLmDatabaseId id = c.stlFile ? imported(c.path, KvLmStlImportParams())
                                                : imported(c.path, KvLmObjImportParams());
            if (prepare)
                EXPECT_EQ(KvLmGsRenderer::prepareDatabase(id), 0);
            const Shown s = showCorner(id);
            s.view.openObject(1)->setView(KvGePoint3d(4, -3, 3), KvGePoint3d(0.5, 0.4, 0),
                                          KvGeVector3d(0, 0, 1), 1.6, 1.6, 0);
            std::vector<KvLmGsImage> out;
            for (bool antiAlias : {false, true}) {
                s.device.openObject(1)->setOptionBool(28, antiAlias);
                // Each mode with edges, then the same without them (none: the background).
                for (int mode : {0, 2, 5, 6, 3, 4}) {
                    s.view.openObject(1)->setRenderMode(mode);
                    out.emplace_back();
                    EXPECT_EQ(KvLmGsRenderer::renderDevice(s.device, kShadedFrame, kShadedFrame,
                                                           out.back()),
                              0);
                }
            }
            return out;
        };
        const std::vector<KvLmGsImage> first = frames(false), prepared = frames(true);
        ASSERT_EQ(first.size(), prepared.size());
        for (size_t f = 0; f < first.size(); ++f) {
            SCOPED_TRACE(f);
            int differing = 0, edges = 0;
            const size_t set = f / 6, mode = f % 6;
            for (int y = 0; y < kShadedFrame; ++y)
                for (int x = 0; x < kShadedFrame; ++x) {
                    const uint32_t p = prepared[f].pixel(x, y);
                    differing += first[f].pixel(x, y) != p;
                    // Edge pixels: those the mode without edges shows otherwise.
                    if (mode < 2)
                        edges += (p & 0xFFFFFF) != 0xFFFFFF;
                    else if (mode < 4)
                        edges += p != prepared[6 * set + mode + 2].pixel(x, y);
                }
            EXPECT_EQ(differing, 0);
            if (mode < 4)
                EXPECT_GT(edges, 200);
        }
    }
}

TEST_F(ShellShading, AShellShadedFirstDrawsEveryModeAsOneNeverShaded) {
    // The first shaded frame of a shell with creases splits vertices in the triangles its cache
    // holds; the frames of every other mode, and a shaded one again, must show what they show
    // for a shell that was never shaded. The big mesh's copied points go in room made with the
    // cache.
    struct Case {
        const char* name;
        int cells;
    };
    const Case cases[] = {{"a small mesh", 120}, {"a big mesh", 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> terrace = terraceTriangles(c.cells);
        const std::string stl = LmTest::tempPath("shaded-first.stl");
        LmTest::writeFile(stl, LmTest::binaryStl(terrace, uint32_t(terrace.size() / 9)));
        auto frames = [&](bool shadedFirst) {
            const KvLmDatabaseId id = imported(stl, KvLmStlImportParams());
            const Shown s = showCorner(id);
            s.view.openObject(1)->setView(KvGePoint3d(4, -3, 3), KvGePoint3d(0.5, 0.4, 0),
                                          KvGeVector3d(0, 0, 1), 1.6, 1.6, 0);
            std::vector<KvLmGsImage> out;
            std::vector<int> modes = {0, 2, 3, 5, 6, 4};
            if (shadedFirst)
                modes.insert(modes.begin(), 4);
            for (int mode : modes) {
                s.view.openObject(1)->setRenderMode(mode);
                out.emplace_back();
                EXPECT_EQ(
                    KvLmGsRenderer::renderDevice(s.device, kShadedFrame, kShadedFrame, out.back()),
                    0);
            }
            if (shadedFirst)
                out.erase(out.begin());
            kvLmGetFactory().removeDatabase(id);
            m_made.pop_back();
            return out;
        };
        const std::vector<KvLmGsImage> never = frames(false), first = frames(true);
        ASSERT_EQ(first.size(), never.size());
        for (size_t f = 0; f < first.size(); ++f) {
            SCOPED_TRACE(f);
            int differing = 0, drawn = 0;
            for (int y = 0; y < kShadedFrame; ++y)
                for (int x = 0; x < kShadedFrame; ++x) {
                    differing += first[f].pixel(x, y) != never[f].pixel(x, y);
                    drawn += (never[f].pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
                }
            EXPECT_EQ(differing, 0);
            EXPECT_GT(drawn, 1000);
        }
    }
}

} // namespace
