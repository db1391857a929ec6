// Tests of cutting planes the renderer refuses, the hatch over section fills, entities taken out
// of section filling and the risk and topology tests of the geometry check.
#include "../LmTestUtil.h"
#include "GsFixture.h"

#include <LM_Orrery/KvLmUserData.h>

#include <BK_Ge/KvGePlane.h>
#include <BK_Root/KvMemoryStream.h>

#include <limits>
#include <string>

namespace {

// The cube -1..1 on every axis: its corners (bit 0 x, bit 1 y, bit 2 z) and its faces, each
// wound anticlockwise seen from outside, with its outward normal.
const KvGePoint3d kCorner[8] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
const int32_t kSide[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
const KvGeVector3d kSideNormal[6] = {{0, 0, -1}, {0, 0, 1},  {0, -1, 0},
                                     {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};

// The cube as a shell's vertices and face list: its eight corners shared by the faces, or each
// face with four corners of its own (as files that give normals or texture coordinates per
// face corner have them).
void cubeShell(bool ownCorners, std::vector<KvGePoint3d>& verts, std::vector<int32_t>& faces) {
    verts.clear();
    faces.clear();
    if (!ownCorners)
        verts.assign(kCorner, kCorner + 8);
    for (const auto& side : kSide) {
        faces.push_back(4);
        for (int32_t c : side) {
            if (ownCorners) {
                faces.push_back(int32_t(verts.size()));
                verts.push_back(kCorner[c]);
            } else {
                faces.push_back(c);
            }
        }
    }
}

// The cube as an OBJ file: without normals ("f v"), with a normal per face on shared corners
// ("f v//vn") or with corners of its own per face and their normals.
std::string cubeObj(int normals) {
    std::string out = "o cube\n";
    std::vector<KvGePoint3d> verts;
    std::vector<int32_t> faces;
    cubeShell(normals == 2, verts, faces);
    for (const KvGePoint3d& v : verts)
        out += "v " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) +
               "\n";
    for (const KvGeVector3d& n : kSideNormal)
        if (normals)
            out += "vn " + std::to_string(n.x) + " " + std::to_string(n.y) + " " +
                   std::to_string(n.z) + "\n";
    for (int f = 0; f < 6; ++f) {
        out += "f";
        for (int k = 0; k < 4; ++k) {
            out += " " + std::to_string(faces[size_t(5 * f + 1 + k)] + 1);
            if (normals)
                out += "//" + std::to_string(f + 1);
        }
        out += "\n";
    }
    return out;
}

// What a cut shows of the cap: pixels of the fill colour (red) and of the hatch (blue).
struct CapPixels {
    int fill = 0, hatch = 0, other = 0;
};

bool isRedPixel(uint32_t p) {
    return (p & 0xFF) > 150 && ((p >> 8) & 0xFF) < 80 && ((p >> 16) & 0xFF) < 80;
}

// The view looks down z at the square -2..2 x -2..2 (100 x 100 pixels); the plane keeps z <= 0,
// so the cap of a cube -1..1 is the square -1..1: 50 x 50 pixels.
CapPixels cutFromAbove(const KvLmGsDeviceId& device, const KvLmGsViewId& view) {
    KvLmGsViewPtr v = view.openObject(1);
    v->setView(KvGePoint3d(0, 0, 10), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), 4.0, 4.0, 0);
    v->setRenderMode(4);
    v->removeAllCuttingPlanes();
    v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, -1)));
    v->setSectionFill(true, 0xFF0000FF);
    v->setSectionFillPattern(true, 4, 0x00FF0000); // horizontal bars, blue
    KvLmGsImage img;
    EXPECT_EQ(KvLmGsRenderer::renderDevice(device, 100, 100, img), 0);
    CapPixels out;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const uint32_t p = img.pixel(x, y);
            if (isRedPixel(p))
                ++out.fill;
            else if (isBlue(p))
                ++out.hatch;
            else if ((p & 0xFFFFFF) != 0xFFFFFF)
                ++out.other;
        }
    }
    return out;
}

// The cap is the cut square, filled and hatched: one row in eight of its 50 is blue.
void expectWholeCap(const CapPixels& c) {
    EXPECT_NEAR(c.fill + c.hatch, 2500, 200); // the square's outline may go either way
    EXPECT_NEAR(c.hatch, 50 * 50 / 8, 60);    // within one bar
    EXPECT_LE(c.other, 200);                  // only the cut walls' top edges
}

} // namespace

using KvLmSectionFillTest = GsFixture;

TEST_F(KvLmSectionFillTest, PlanesTheRendererCannotApplyAreRefusedAndNothingIsStored) {
    KvLmGsViewPtr v = view.openObject(1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        KvGePoint3d origin;
        KvGeVector3d normal;
    };
    const Case bad[] = {
        {"zero normal", {0, 0, 0}, {0, 0, 0}},
        {"not-a-number normal", {0, 0, 0}, {nan, 0, 1}},
        {"infinite normal", {0, 0, 0}, {inf, 0, 0}},
        {"infinite origin", {inf, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(v->addCuttingPlane(KvGePlane(c.origin, c.normal)), 0);
        EXPECT_EQ(v->numCuttingPlanes(), 0);
    }
    for (int i = 0; i < KvLmGsView::kMaxCuttingPlanes; ++i)
        ASSERT_EQ(v->addCuttingPlane(KvGePlane(KvGePoint3d(i, 0, 0), KvGeVector3d(1, 0, 0))), 0);
    // A seventh would be stored and not cut: refused.
    EXPECT_NE(v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0))), 0);
    EXPECT_EQ(v->numCuttingPlanes(), KvLmGsView::kMaxCuttingPlanes);
    // A replacement by a plane that cannot be applied keeps the old plane.
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(v->replaceCuttingPlane(2, KvGePlane(c.origin, c.normal)), 0);
        KvGePlane kept;
        ASSERT_EQ(v->getCuttingPlane(2, kept), 0);
        EXPECT_EQ(kept.origin(), KvGePoint3d(2, 0, 0));
    }
}

TEST_F(KvLmSectionFillTest, HatchIsDrawnOverTheFillInThePatternColour) {
    addBox(0, 0, 0, 2, 2, 2, 0, 200, 0);
    KvLmGsViewPtr v = view.openObject(1);
    // Keeps z <= 0: from above the inside of the lower half shows.
    v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, -1)));
    v->setSectionFill(true, 0xFF0000FF); // red
    struct Case {
        const char* name;
        bool on;
        int32_t style;
        bool hatch; // blue pixels expected
        bool fill;  // red pixels expected
    };
    const Case cases[] = {
        {"pattern off", false, 4, false, true},
        {"horizontal bars", true, 4, true, true},
        {"crosshatch", true, 2, true, true},
        {"square dots", true, 7, true, true},
        {"solid covers the fill", true, 0, true, false},
        {"unknown style", true, 42, false, true},
        {"no style", true, -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v->setSectionFillPattern(c.on, c.style, 0x00FF0000); // blue, alpha 0 as the viewer sets it
        KvLmGsImage img = render();
        EXPECT_EQ(count(img, isBlue) > 0, c.hatch);
        EXPECT_EQ(count(img, isRed) > 0, c.fill);
        EXPECT_EQ(count(img, isGreen), 0); // the cut face is the fill, not the box
    }
    // The bars run along rows: one blue row in eight over the filled square.
    v->setSectionFillPattern(true, 4, 0x00FF0000);
    KvLmGsImage img = render();
    int blueRows = 0;
    for (int y = 30; y < 70; ++y)
        blueRows += isBlue(img.pixel(50, y));
    EXPECT_EQ(blueRows, 5);
}

TEST_F(KvLmSectionFillTest, EntityTakenOutOfFillingIsCutButNotFilled) {
    KvLmEntityId box = addBox(0, 0, 0, 2, 2, 2, 0, 200, 0);
    KvLmGsViewPtr v = view.openObject(1);
    v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, -1)));
    v->setSectionFill(true, 0xFF0000FF);
    v->setSectionFillPattern(true, 4, 0x00FF0000);
    box.openObject(1)->setSectionFilled(false);
    KvLmGsImage img = render();
    EXPECT_EQ(count(img, isRed), 0);
    EXPECT_EQ(count(img, isBlue), 0);
    EXPECT_GT(count(img, isGreen), 0); // the open inside shows the box
    // Still cut: with the plane keeping x >= 0 only the right half is drawn.
    v->removeAllCuttingPlanes();
    v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0), KvGeVector3d(1, 0, 0)));
    img = render();
    int left = 0, right = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            (x < kSize / 2 ? left : right) += isGreen(img.pixel(x, y));
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 0);
}

TEST_F(KvLmSectionFillTest, RiskAndTopologyTestsByGeometry) {
    KvLmModelPtr m = model.openObject(1);
    const KvGePoint3d quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const int32_t oneFace[5] = {4, 0, 1, 2, 3};
    // A tetrahedron: every edge shared by two faces.
    const KvGePoint3d tet[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int32_t tetFaces[16] = {3, 0, 2, 1, 3, 0, 1, 3, 3, 1, 2, 3, 3, 0, 3, 2};
    // The same with one face given twice: its edges are used three times.
    const int32_t tetExtra[20] = {3, 0, 2, 1, 3, 0, 1, 3, 3, 1, 2, 3, 3, 0, 3, 2, 3, 0, 2, 1};
    struct Case {
        const char* name;
        void (*build)(KvLmEntity&, const KvGePoint3d*, const int32_t*, const KvGePoint3d*,
                      const int32_t*, const int32_t*);
        bool risk;
        bool closed;
    };
    const Case cases[] = {
        {"nothing", [](KvLmEntity&, auto, auto, auto, auto, auto) {}, false, true},
        {"polyline only",
         [](KvLmEntity& e, const KvGePoint3d* q, auto, auto, auto, auto) {
             e.appendPolyline(4, q);
         },
         false, true},
        {"box",
         [](KvLmEntity& e, auto, auto, auto, auto, auto) {
             e.appendBox(KvGePoint3d(0, 0, 0), 1, 1, 1, KvGeVector3d::kZAxis, KvGeVector3d::kXAxis);
         },
         false, true}, // a box primitive is closed by construction
        {"closed tetrahedron",
         [](KvLmEntity& e, auto, auto, const KvGePoint3d* t, const int32_t* f, auto) {
             e.appendShell(4, t, 16, f);
         },
         true, true},
        {"open quad",
         [](KvLmEntity& e, const KvGePoint3d* q, const int32_t* f, auto, auto, auto) {
             e.appendShell(4, q, 5, f);
         },
         true, false},
        {"face given twice",
         [](KvLmEntity& e, auto, auto, const KvGePoint3d* t, auto, const int32_t* x) {
             e.appendShell(4, t, 20, x);
         },
         true, false},
        {"mesh",
         [](KvLmEntity& e, const KvGePoint3d* q, auto, auto, auto, auto) { e.appendMesh(2, 2, q); },
         true, false},
        {"cube with corners per face",
         [](KvLmEntity& e, auto, auto, auto, auto, auto) {
             std::vector<KvGePoint3d> v;
             std::vector<int32_t> f;
             cubeShell(true, v, f);
             e.appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data());
         },
         true, true},
        {"cube with corners per face, a face missing",
         [](KvLmEntity& e, auto, auto, auto, auto, auto) {
             std::vector<KvGePoint3d> v;
             std::vector<int32_t> f;
             cubeShell(true, v, f);
             e.appendShell(int32_t(v.size()), v.data(), int32_t(f.size()) - 5, f.data());
         },
         true, false},
        {"cube with corners per face, a face turned over",
         [](KvLmEntity& e, auto, auto, auto, auto, auto) {
             std::vector<KvGePoint3d> v;
             std::vector<int32_t> f;
             cubeShell(true, v, f);
             std::swap(f[2], f[4]); // the first face: 0 3 2 1
             e.appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data());
         },
         true, false},
        {"open quad in a sub-entity beside a box",
         [](KvLmEntity& e, const KvGePoint3d* q, const int32_t* f, auto, auto, auto) {
             e.appendBox(KvGePoint3d(0, 0, 0), 1, 1, 1, KvGeVector3d::kZAxis, KvGeVector3d::kXAxis);
             e.appendSubEntity(u"part").openAsSubEntity(1)->appendShell(4, q, 5, f);
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmEntityId id = m->appendEntity(KvString::fromUtf8(c.name));
        KvLmEntityPtr e = id.openObject(1);
        c.build(*e, quad, oneFace, tet, tetFaces, tetExtra);
        EXPECT_EQ(e->hasSectionFillingRisk(), c.risk);
        EXPECT_EQ(e->passesTopologyTest(), c.closed);
    }
}

TEST_F(KvLmSectionFillTest, TakenOutOfFillingSurvivesTheSceneStream) {
    KvLmEntityId out = addBox(0, 0, 0, 2, 2, 2, 0, 200, 0);
    KvLmEntityId in = addBox(3, 0, 0, 1, 1, 1, 0, 200, 0);
    out.openObject(1)->setSectionFilled(false);
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    ASSERT_EQ(db.openObject()->writeStream(mem.get()), 0);
    mem->rewind();
    int32_t result = -1;
    KvLmDatabaseId back = kvLmGetFactory().readStream(mem.get(), true, false, &result);
    ASSERT_EQ(result, 0);
    KvLmModelPtr m = back.openObject()->findModel(u"Model").openObject();
    ASSERT_TRUE(m);
    std::vector<bool> filled;
    for (KvLmEntityIterator it = m->getEntitiesIterator(); !it.done(); it.step())
        filled.push_back(it.current().openObject()->getSectionFilled());
    EXPECT_EQ(filled, (std::vector<bool>{false, true}));
    (void)in;
    kvLmGetFactory().removeDatabase(back);
}

TEST_F(KvLmSectionFillTest, CapOfAClosedShellWhateverItsVerticesCarry) {
    struct Case {
        const char* name;
        bool ownCorners;
        void (*extra)(KvLmShellData&);
    };
    const Case cases[] = {
        {"shared corners", false, [](KvLmShellData&) {}},
        {"shared corners with normals", false,
         [](KvLmShellData& d) {
             std::vector<int32_t> idx(8);
             std::vector<KvGeVector3d> n(8);
             for (int32_t i = 0; i < 8; ++i)
                 idx[size_t(i)] = i, n[size_t(i)] = kCorner[i].asVector().normal();
             d.setVertexNormals(idx, n);
         }},
        {"shared corners with colours", false,
         [](KvLmShellData& d) {
             d.setVertexColors({0, 7}, {{0, 200, 0}, {0, 180, 0}});
         }},
        {"shared corners with face colours", false,
         [](KvLmShellData& d) { d.setFaceColors({1}, {KvLmColorDef(0, 200, 0)}); }},
        {"shared corners with texture coordinates", false,
         [](KvLmShellData& d) {
             d.setVertexMappingCoords({0, 1}, {{0, 0, 0}, {1, 0, 0}});
         }},
        {"corners per face", true, [](KvLmShellData&) {}},
        {"corners per face with normals", true,
         [](KvLmShellData& d) {
             std::vector<int32_t> idx(24);
             std::vector<KvGeVector3d> n(24);
             for (int32_t i = 0; i < 24; ++i)
                 idx[size_t(i)] = i, n[size_t(i)] = kSideNormal[i / 4];
             d.setVertexNormals(idx, n);
         }},
        {"corners per face with colours", true,
         [](KvLmShellData& d) {
             d.setVertexColors({0, 23}, {{0, 200, 0}, {0, 180, 0}});
         }},
    };
    CapPixels reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmModelPtr m = model.openObject(1);
        KvLmEntityId id = m->appendEntity(u"Cube");
        KvLmEntityPtr e = id.openObject(1);
        e->setColor(KvLmColorDef(0, 200, 0));
        std::vector<KvGePoint3d> verts;
        std::vector<int32_t> faces;
        cubeShell(c.ownCorners, verts, faces);
        KvLmShellDataPtr shell =
            e->appendShell(int32_t(verts.size()), verts.data(), int32_t(faces.size()), faces.data())
                .openAsShell();
        ASSERT_TRUE(shell);
        c.extra(*shell);
        const CapPixels cap = cutFromAbove(device, view);
        expectWholeCap(cap);
        if (&c == &cases[0]) {
            reference = cap;
        } else {
            // The same hatch over the same square: within one bar of the plain shell's.
            EXPECT_NEAR(cap.fill, reference.fill, 50);
            EXPECT_NEAR(cap.hatch, reference.hatch, 50);
        }
        m->removeEntity(id);
    }
}

TEST_F(KvLmSectionFillTest, CapOfObjCubesWithAndWithoutNormals) {
    struct Case {
        const char* name;
        int normals;
    };
    const Case cases[] = {{"f v", 0}, {"f v//vn", 1}, {"f v//vn, corners per face", 2}};
    CapPixels reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = LmTest::tempPath("cube.obj");
        const std::string text = cubeObj(c.normals);
        LmTest::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
        int32_t result = -1;
        KvLmDatabaseId obj = LmTest::import(path, KvLmObjImportParams(), &result);
        std::remove(path.c_str());
        ASSERT_EQ(result, 0);
        KvLmGsDeviceId dev = obj.openObject()->getDevicesIterator().current();
        const CapPixels cap = cutFromAbove(dev, dev.openObject()->getActiveView());
        expectWholeCap(cap);
        if (&c == &cases[0]) {
            reference = cap;
        } else {
            EXPECT_NEAR(cap.fill, reference.fill, 50);
            EXPECT_NEAR(cap.hatch, reference.hatch, 50);
        }
        kvLmGetFactory().removeDatabase(obj);
    }
}

TEST_F(KvLmSectionFillTest, CapFollowsChangesOfAShellWithNormals) {
    KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Cube").openObject(1);
    e->setColor(KvLmColorDef(0, 200, 0));
    std::vector<KvGePoint3d> verts;
    std::vector<int32_t> faces;
    cubeShell(true, verts, faces);
    KvLmShellDataPtr shell =
        e->appendShell(int32_t(verts.size()), verts.data(), int32_t(faces.size()), faces.data())
            .openAsShell();
    std::vector<int32_t> idx(24);
    std::vector<KvGeVector3d> n(24);
    for (int32_t i = 0; i < 24; ++i)
        idx[size_t(i)] = i, n[size_t(i)] = kSideNormal[i / 4];
    shell->setVertexNormals(idx, n);
    KvLmGsViewPtr v = view.openObject(1);
    // First drawn without faces, then shaded: the cap comes once there are faces.
    v->setRenderMode(1);
    v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, -1)));
    v->setSectionFill(true, 0xFF0000FF);
    render();
    expectWholeCap(cutFromAbove(device, view));
    // A wall hidden: the box is open, its floor shows inside as it is.
    shell->setFaceVisibilities({2}, {KvLmVisibilityDef(false)});
    const CapPixels open = cutFromAbove(device, view);
    EXPECT_EQ(open.fill + open.hatch, 0);
    EXPECT_GT(open.other, 2000);
}
