// Tests of cutting planes the renderer refuses, the hatch over section fills, entities taken out
// of section filling and the risk and topology tests of the geometry check.
#include "GsFixture.h"

#include <LM_Orrery/KvLmUserData.h>

#include <BK_Ge/KvGePlane.h>
#include <BK_Root/KvMemoryStream.h>

#include <limits>

namespace {} // namespace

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
