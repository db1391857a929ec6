// Tests of picking: point, window and crossing picks at each level on three boxes.
#include "GsFixture.h"

#include "gs/LmGsPick.h"

#include <LM_Orrery/KvLmGsSelector.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Three boxes seen from above: A (front, x -1.5..-0.5), B behind A overlapping it
// (x -1..0.5), C on its own (x 1..1.8). Pixels: 25 per unit, x = 50 + 25 * wx, y = 50 - 25 * wy.
class KvLmGsSelectorTest : public GsFixture {
protected:
    void SetUp() override {
        GsFixture::SetUp();
        a = addBox(-1.0, 0, 1.0, 1.0, 1.0, 1.0, 255, 0, 0);
        b = addBox(-0.25, 0, 0, 1.5, 1.0, 1.0, 0, 255, 0);
        c = addBox(1.4, 0, 0, 0.8, 0.8, 0.8, 0, 0, 255);
    }
    KvLmSelectionSetPtr pick(std::initializer_list<KvGePoint2d> pts, int32_t mode, int32_t level) {
        KvLmSelectionOptions o;
        o.setMode(mode);
        o.setLevel(level);
        o.setPickBoxSize(3);
        std::vector<KvGePoint2d> v(pts);
        return KvLmGsSelector::select(view, int32_t(v.size()), v.data(), o);
    }
    static std::vector<KvLmEntityId> entities(const KvLmSelectionSetPtr& s) {
        std::vector<KvLmEntityId> out;
        for (const KvLmSelectionItem& i : s->items())
            out.push_back(i.m_entity);
        return out;
    }
    KvLmEntityId a, b, c;
};

TEST_F(KvLmGsSelectorTest, PointPickFindsTheFrontItemAtEachLevel) {
    // (-0.75, 0) lies in A and in B; A is in front.
    for (int32_t level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        KvLmSelectionSetPtr s = pick({{31.25, 50}}, 5, level);
        ASSERT_FALSE(s.isNull());
        ASSERT_EQ(s->numItems(), 1u);
        const KvLmSelectionItem& item = s->items()[0];
        EXPECT_EQ(item.m_entity, a);
        EXPECT_EQ(s->getLevel(), level);
        if (level < 2) {
            EXPECT_TRUE(item.m_path.isEmpty());
        } else {
            ASSERT_EQ(item.m_path.entities().size(), 1u);
            EXPECT_EQ(item.m_path.entities()[0], a);
            ASSERT_EQ(item.m_path.geometries().size(), 1u);
            EXPECT_EQ(item.m_path.geometry().getType(), KvLmGeometryType::kBox);
        }
        if (level == 3) {
            EXPECT_EQ(item.m_path.subGeometry().getKind(), KvLmSubGeometryId::kFaces);
            EXPECT_EQ(item.m_path.subGeometry().getIndices().size(), 1u);
        } else {
            EXPECT_TRUE(item.m_path.subGeometry().isNull());
        }
    }
    // B where A does not cover it, empty space gives an empty set.
    EXPECT_EQ(entities(pick({{55, 50}}, 5, 0)), std::vector<KvLmEntityId>{b});
    KvLmSelectionSetPtr none = pick({{50, 5}}, 5, 0);
    ASSERT_FALSE(none.isNull());
    EXPECT_TRUE(none->isEmpty());
}

TEST_F(KvLmGsSelectorTest, WindowTakesContainedAndCrossingTouchedItems) {
    // A frame around A (x -1.6..-0.4) that also cuts into B.
    const KvGePoint2d p0{10, 30}, p1{40, 70};
    for (int32_t level : {0, 2}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(entities(pick({p0, p1}, 0, level)), std::vector<KvLmEntityId>{a});
        std::vector<KvLmEntityId> crossing = entities(pick({p1, p0}, 1, level));
        EXPECT_EQ(crossing, (std::vector<KvLmEntityId>{a, b}));
    }
    // A frame round everything takes all three; a frame in empty space none.
    EXPECT_EQ(entities(pick({{1, 1}, {99, 99}}, 0, 0)).size(), 3u);
    EXPECT_TRUE(pick({{1, 1}, {10, 10}}, 1, 0)->isEmpty());
    // A crossing frame inside one face of C still touches it.
    EXPECT_EQ(entities(pick({{83, 48}, {86, 52}}, 1, 0)), std::vector<KvLmEntityId>{c});
}

// A shell of many vertices and triangles is tested in runs on several threads: a frame finds
// what lies in its last runs (the big triangle and its corners come last), and a window refuses
// the shell for one corner outside it.
TEST_F(KvLmGsSelectorTest, FramesOnAShellOfManyTrianglesSeeAllOfIt) {
    KvLmEntityId e = model.openObject(1)->appendEntity(u"Many");
    std::vector<KvGePoint3d> pts;
    std::vector<int32_t> faces;
    // 70,000 small triangles of their own corners in x, y -1.8..-1.0 (pixels 5..25, 75..95),
    // then one big triangle over the right-hand half of the view.
    for (int j = 0; j < 250; ++j)
        for (int i = 0; i < 280; ++i) {
            const double x = -1.8 + 0.8 * i / 280.0, y = -1.8 + 0.8 * j / 250.0;
            const int32_t first = int32_t(pts.size());
            pts.insert(pts.end(), {{x, y, 2}, {x + 0.002, y, 2}, {x, y + 0.002, 2}});
            faces.insert(faces.end(), {3, first, first + 1, first + 2});
        }
    const int32_t big = int32_t(pts.size());
    pts.insert(pts.end(), {{0.9, -1.9, 2}, {1.9, -1.9, 2}, {1.9, 1.9, 2}});
    faces.insert(faces.end(), {3, big, big + 1, big + 2});
    e.openObject(1)->appendShell(int32_t(pts.size()), pts.data(), int32_t(faces.size()),
                                 faces.data());
    struct Case {
        const char* name;
        KvGePoint2d p0, p1;
        int32_t mode;
        bool taken;
    };
    const Case cases[] = {
        {"crossing inside the big triangle, no corner in it", {88, 83}, {92, 87}, 1, true},
        {"crossing in empty space", {60, 80}, {64, 84}, 1, false},
        {"crossing round corners of the last small triangles", {23, 73}, {26, 76}, 1, true},
        {"window round the small triangles only", {2, 70}, {30, 99}, 0, false},
        {"window round all but the big triangle's top corner", {2, 4}, {99, 99}, 0, false},
        {"window round all of it", {2, 1}, {99, 99}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<KvLmEntityId> found = entities(pick({c.p0, c.p1}, c.mode, 0));
        EXPECT_EQ(std::count(found.begin(), found.end(), e), c.taken ? 1 : 0);
    }
}

// An entity with one shell inside a frame and one across its edge: a window takes the entity
// only at the geometry level and then only the shell inside; a crossing takes it at every level.
TEST_F(KvLmGsSelectorTest, AWindowTakesAnEntityOnlyWithAllOfIt) {
    KvLmEntityId e = model.openObject(1)->appendEntity(u"Two");
    // x -1..-0.8 and 0..0.4 at y 1.2..1.6: pixels 25..30 and 50..60, rows 10..20.
    const KvGePoint3d in[4] = {{-1, 1.2, 0}, {-0.8, 1.2, 0}, {-0.8, 1.6, 0}, {-1, 1.6, 0}};
    const KvGePoint3d across[4] = {{0, 1.2, 0}, {0.4, 1.2, 0}, {0.4, 1.6, 0}, {0, 1.6, 0}};
    const int32_t quad[5] = {4, 0, 1, 2, 3};
    const KvLmGeometryDataId inside = e.openObject(1)->appendShell(4, in, 5, quad);
    e.openObject(1)->appendShell(4, across, 5, quad);
    const KvGePoint2d p0{20, 8}, p1{55, 22};
    struct Case {
        int32_t mode, level;
        size_t items;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {1, 0, 1}, {1, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.mode << ", " << c.level);
        KvLmSelectionSetPtr s = pick({p0, p1}, c.mode, c.level);
        ASSERT_EQ(s->numItems(), c.items);
        for (const KvLmSelectionItem& item : s->items())
            EXPECT_EQ(item.m_entity, e);
        if (c.mode == 0 && c.items)
            EXPECT_EQ(s->items()[0].m_path.geometry(), inside);
    }
}

TEST_F(KvLmGsSelectorTest, RestrictionsAndBadInput) {
    KvLmDatabasePtr d = db.openObject(1);
    KvLmModelId other = d->createModel(u"Other");
    view.openObject(1)->addModel(other);
    KvLmEntityId front = addBox(-0.75, 0, 3, 0.4, 0.4, 0.4, 9, 9, 9, other);
    EXPECT_EQ(entities(pick({{31.25, 50}}, 5, 0)), std::vector<KvLmEntityId>{front});
    KvLmSelectionOptions o;
    KvGePoint2d pt{31.25, 50};
    EXPECT_EQ(entities(KvLmGsSelector::select(view, 1, &pt, o, model)),
              std::vector<KvLmEntityId>{a});
    // A hidden entity is not picked.
    model.openObject(1)->hide({a}, true);
    EXPECT_EQ(entities(KvLmGsSelector::select(view, 1, &pt, o, model)),
              std::vector<KvLmEntityId>{b});
    // Non-geometry selectability makes level 2 fall back to entities.
    KvLmSelectabilityDef sel;
    sel.setFaces(true);
    model.openObject(1)->setSelectability(sel);
    o.setLevel(2);
    KvLmSelectionSetPtr s = KvLmGsSelector::select(view, 1, &pt, o, model);
    ASSERT_EQ(s->numItems(), 1u);
    EXPECT_TRUE(s->items()[0].m_path.geometries().empty());

    EXPECT_TRUE(KvLmGsSelector::select(view, 3, &pt, o).isNull());
    EXPECT_TRUE(KvLmGsSelector::select(view, 1, nullptr, o).isNull());
    KvGePoint2d nan{std::nan(""), 1};
    EXPECT_TRUE(KvLmGsSelector::select(view, 1, &nan, o).isNull());
    EXPECT_TRUE(KvLmGsSelector::select(KvLmGsViewId(), 1, &pt, o).isNull());
}

TEST_F(KvLmGsSelectorTest, NestedLevelGivesThePathIntoInserts) {
    KvLmDatabasePtr d = db.openObject(1);
    KvLmBlockId block = d->createBlock(u"Block");
    KvLmEntityId inner = block.openObject(1)->appendEntity(u"Inner");
    inner.openObject(1)->appendBox(KvGePoint3d(0, 0, 0), 0.5, 0.5, 0.5, KvGeVector3d(0, 0, 1),
                                   KvGeVector3d(1, 0, 0));
    KvLmEntityId insert = model.openObject(1)->appendInsert(u"Insert", block);
    KvLmInsertPtr ins = insert.openObjectAsInsert(1);
    ASSERT_FALSE(ins.isNull());
    ins->setPosition(KvGePoint3d(0, 1.5, 5)); // in front of everything, at pixel (50, 12.5)
    struct Case {
        int32_t level;
        size_t pathEntities;
        size_t pathGeometries;
    };
    const Case cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        KvLmSelectionSetPtr s = pick({{50, 12.5}}, 5, c.level);
        ASSERT_EQ(s->numItems(), 1u);
        const KvLmSelectionItem& item = s->items()[0];
        EXPECT_EQ(item.m_entity, insert);
        EXPECT_EQ(item.m_path.entities().size(), c.pathEntities);
        EXPECT_EQ(item.m_path.geometries().size(), c.pathGeometries);
        if (c.pathEntities == 2)
            EXPECT_EQ(item.m_path.entities()[1], inner);
    }
}

TEST_F(KvLmGsSelectorTest, SubGeometryOfShellsNamesTheFace) {
    KvLmModelPtr m = model.openObject(1);
    m->removeAllEntities();
    KvLmEntityId e = m->appendEntity(u"Shell");
    // Two quads side by side over x -1..0 and 0..1, y -1..1, at z 0.
    const KvGePoint3d v[6] = {{-1, -1, 0}, {0, -1, 0}, {1, -1, 0},
                              {-1, 1, 0},  {0, 1, 0},  {1, 1, 0}};
    const int32_t faces[10] = {4, 0, 1, 4, 3, 4, 1, 2, 5, 4};
    ASSERT_FALSE(e.openObject(1)->appendShell(6, v, 10, faces).isNull());
    KvLmSelectionSetPtr s = pick({{70, 50}}, 5, 3);
    ASSERT_EQ(s->numItems(), 1u);
    const KvLmSubGeometryId& sub = s->items()[0].m_path.subGeometry();
    EXPECT_EQ(sub.getKind(), KvLmSubGeometryId::kFaces);
    ASSERT_EQ(sub.getIndices().size(), 1u);
    EXPECT_EQ(sub.getIndices()[0], 1);
    EXPECT_EQ(pick({{30, 50}}, 5, 3)->items()[0].m_path.subGeometry().getIndices()[0], 0);
    // In wireframe the middle edge (face 0's second edge) is what a pick on it finds.
    view.openObject(1)->setRenderMode(1);
    KvLmSelectionSetPtr edge = pick({{50, 50}}, 5, 3);
    ASSERT_EQ(edge->numItems(), 1u);
    EXPECT_EQ(edge->items()[0].m_path.subGeometry().getKind(), KvLmSubGeometryId::kEdges);
    // Faces not selectable: the item stays at the geometry.
    view.openObject(1)->setRenderMode(4);
    KvLmGeometryIterator it = e.openObject()->getGeometriesIterator();
    it.current().openAsShell()->setFacesSelectable(false);
    EXPECT_TRUE(pick({{70, 50}}, 5, 3)->items()[0].m_path.subGeometry().isNull());
}

TEST_F(KvLmGsSelectorTest, SmallFramesFindWhatReachesThemAlsoAfterChanges) {
    // A small frame in empty space right of C (x 1.96..1.99 at the top edge): a long thin box
    // reaching in from far away, a text whose glyphs run in from its left and a box that moves
    // in later. Bounds keep the far entities out of the walk but never lose one of these.
    const KvGePoint2d f0{99, 5}, f1{99.8, 8};
    EXPECT_TRUE(pick({f0, f1}, 1, 0)->isEmpty());
    KvLmEntityId bar = addBox(0, 1.75, 0, 3.8, 0.1, 0.1, 1, 2, 3); // x -1.9..1.9
    EXPECT_TRUE(pick({f0, f1}, 1, 0)->isEmpty()) << "it ends just short";
    bar.openObject(1)->setModelingMatrix(KvGeMatrix3d::translation(KvGeVector3d(0.5, 0, 0)));
    EXPECT_EQ(entities(pick({f0, f1}, 1, 0)), std::vector<KvLmEntityId>{bar});
    KvLmEntityId text = model.openObject(1)->appendEntity(u"Label");
    text.openObject(1)->appendText(KvGePoint3d(1.0, 1.65, 0), u"a much longer label here", 0.1,
                                   KvLmTextStyleId());
    std::vector<KvLmEntityId> found = entities(pick({f0, f1}, 1, 0));
    EXPECT_EQ(found, (std::vector<KvLmEntityId>{bar, text}));
    // Many entities far away change nothing and are not walked.
    for (int i = 0; i < 500; ++i)
        addBox(-1.8 + 0.002 * i, -1.8, 0, 0.001, 0.001, 0.001, 5, 5, 5);
    EXPECT_EQ(entities(pick({f0, f1}, 1, 0)), found);
    EXPECT_EQ(entities(pick({{1, 92}, {99, 99}}, 1, 0)).size(), 500u);
}

// A shell of n x n square faces of side `step` from (x0, y0) at height z; face r * n + c is
// the square of column c and row r.
KvLmEntityId addGridShell(const KvLmModelId& model, int n, double x0, double y0, double step,
                          double z) {
    std::vector<KvGePoint3d> v;
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
            v.emplace_back(x0 + step * c, y0 + step * r, z);
    std::vector<int32_t> faces;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int32_t a = r * (n + 1) + c;
            faces.insert(faces.end(), {4, a, a + 1, a + n + 2, a + n + 1});
        }
    KvLmEntityId e = model.openObject(1)->appendEntity(u"Grid");
    e.openObject(1)->appendShell(int32_t(v.size()), v.data(), int32_t(faces.size()), faces.data());
    return e;
}

TEST_F(KvLmGsSelectorTest, BigShellsPickTheFaceUnderThePointerAfterEveryChange) {
    // 40 x 40 faces of 0.1 over the whole view (3,200 triangles, picked through a tree) and a
    // 20 x 20 grid of 0.05 in front of its lower left quarter (x, y -2..-1 at z 1).
    KvLmModelPtr m = model.openObject(1);
    m->removeAllEntities();
    const KvLmEntityId back = addGridShell(model, 40, -2, -2, 0.1, 0);
    const KvLmEntityId front = addGridShell(model, 20, -2, -2, 0.05, 1);
    struct Case {
        double wx, wy;       // world point
        KvLmEntityId entity; // expected
        int face;
    };
    auto faceAt = [](double wx, double wy, double x0, double y0, double step, int n) {
        return int(std::floor((wy - y0) / step)) * n + int(std::floor((wx - x0) / step));
    };
    auto check = [&](const std::vector<Case>& cases, double shiftX) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.wx << ", " << c.wy);
            KvLmSelectionOptions o;
            o.setLevel(3);
            o.setPickBoxSize(1);
            const KvGePoint2d p{50 + 25 * (c.wx + shiftX), 50 - 25 * c.wy};
            KvLmSelectionSetPtr s = KvLmGsSelector::select(view, 1, &p, o);
            ASSERT_EQ(s->numItems(), 1u);
            EXPECT_EQ(s->items()[0].m_entity, c.entity);
            const KvLmSubGeometryId& sub = s->items()[0].m_path.subGeometry();
            EXPECT_EQ(sub.getKind(), KvLmSubGeometryId::kFaces);
            ASSERT_EQ(sub.getIndices().size(), 1u);
            EXPECT_EQ(sub.getIndices()[0], c.face);
        }
    };
    const std::vector<Case> cases = {
        {-1.97, -1.97, front, 0},
        {-1.03, -1.12, front, faceAt(-1.03, -1.12, -2, -2, 0.05, 20)},
        {-0.93, -1.12, back, faceAt(-0.93, -1.12, -2, -2, 0.1, 40)},
        {0.05, 0.05, back, faceAt(0.05, 0.05, -2, -2, 0.1, 40)},
        {1.95, 1.95, back, 40 * 40 - 1},
        {1.23, -1.77, back, faceAt(1.23, -1.77, -2, -2, 0.1, 40)},
    };
    check(cases, 0);
    // Moved by the entities' matrices: the same faces under the moved points.
    for (const KvLmEntityId& e : {back, front})
        e.openObject(1)->setModelingMatrix(KvGeMatrix3d::translation(KvGeVector3d(0.5, 0, 0)));
    check({cases[1], cases[2], cases[3]}, 0.5);
    for (const KvLmEntityId& e : {back, front})
        e.openObject(1)->setModelingMatrix(KvGeMatrix3d::kIdentity);
    // The front grid's points edited to lie behind the back one: it is no longer in front.
    KvLmGeometryIterator it = front.openObject()->getGeometriesIterator();
    KvLmShellDataPtr shell = it.current().openAsShell();
    std::vector<KvGePoint3d> pts = shell->getVertices();
    std::vector<int32_t> indices;
    for (KvGePoint3d& q : pts) {
        q.z = -1;
        indices.push_back(int32_t(indices.size()));
    }
    ASSERT_EQ(shell->setVertices(indices, pts), 0);
    check({{-1.03, -1.12, back, faceAt(-1.03, -1.12, -2, -2, 0.1, 40)}}, 0);
}

// A small pick box cuts a big shell to the edges that reach it; the picked edge keeps the
// index it has in the shell's list, the one a pick box over the whole view (drawn whole) names.
TEST_F(KvLmGsSelectorTest, AnEdgePickOnABigShellNamesTheEdgeAWholeFramePickNames) {
    KvLmModelPtr m = model.openObject(1);
    m->removeAllEntities();
    const KvLmEntityId grid = addGridShell(model, 40, -2, -2, 0.1, 0);
    view.openObject(1)->setRenderMode(1);
    auto edgeAt = [&](const KvGePoint2d& p, int box) {
        KvLmSelectionOptions o;
        o.setLevel(3);
        o.setPickBoxSize(box);
        KvLmSelectionSetPtr s = KvLmGsSelector::select(view, 1, &p, o);
        EXPECT_EQ(s->numItems(), 1u);
        if (s->numItems() != 1)
            return -1;
        EXPECT_EQ(s->items()[0].m_entity, grid);
        const KvLmSubGeometryId& sub = s->items()[0].m_path.subGeometry();
        EXPECT_EQ(sub.getKind(), KvLmSubGeometryId::kEdges);
        return sub.getIndices().size() == 1 ? sub.getIndices()[0] : -1;
    };
    // Points halfway along edges of vertical and horizontal grid lines (x = -2 + 0.1 i: pixel
    // 2.5 i, pixel centres on the lines of odd i), with the edge's two places in the list of
    // every face's edges (face f's k-th edge is 4 f + k: bottom, right, top, left).
    struct Case {
        KvGePoint2d p;
        int either, other;
    };
    for (const Case& c : std::vector<Case>{{{37.5, 41.3}, 3737, 3743},
                                           {{62.5, 66.3}, 2177, 2183},
                                           {{12.5, 16.3}, 5297, 5303},
                                           {{87.5, 91.3}, 617, 623},
                                           {{58.8, 62.5}, 2334, 2492},
                                           {{21.3, 12.5}, 5474, 5632}}) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        const int whole = edgeAt(c.p, 201);
        EXPECT_TRUE(whole == c.either || whole == c.other) << whole;
        EXPECT_EQ(edgeAt(c.p, 3), whole);
    }
}

TEST_F(KvLmGsSelectorTest, EntitiesOfATurnedScaledModelArePickedWhereTheyAreDrawn) {
    // 4 x 4 squares of 2.5 at a pitch of 3, in a model turned by 30 degrees, scaled by 0.2 and
    // moved: drawn as squares of 0.5 (12.5 pixels) at a pitch of 15 pixels.
    KvLmModelId other = db.openObject(1)->createModel(u"Turned");
    view.openObject(1)->removeModel(model);
    view.openObject(1)->addModel(other);
    std::vector<std::vector<KvLmEntityId>> cells(4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            cells[i].push_back(addGridShell(other, 1, 3.0 * i - 1.25, 3.0 * j - 1.25, 2.5, 0));
    const KvGeMatrix3d m = KvGeMatrix3d::translation(KvGeVector3d(-0.4, -1.2, 0)) *
                           KvGeMatrix3d::rotation(M_PI / 6, KvGeVector3d::kZAxis) *
                           KvGeMatrix3d::scaling(0.2);
    other.openObject(1)->setModelingMatrix(m);
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {3, 3}, {3, 0}, {1, 2}}) {
        SCOPED_TRACE(testing::Message() << i << ", " << j);
        const KvGePoint3d c = KvGePoint3d(3.0 * i, 3.0 * j, 0).transformBy(m);
        const double px = 50 + 25 * c.x, py = 50 - 25 * c.y;
        EXPECT_EQ(entities(pick({{px, py}}, 5, 0)), std::vector<KvLmEntityId>{cells[i][j]});
        // A small frame inside the square, 3 pixels right of and below its centre.
        EXPECT_EQ(entities(pick({{px + 3.2, py + 3.2}, {px + 2.8, py + 2.8}}, 1, 0)),
                  std::vector<KvLmEntityId>{cells[i][j]});
    }
}

// The fixed-frame-rate mode draws big clouds thinned; a pick sees every point all the same.
TEST_F(KvLmGsSelectorTest, APickInTheFixedFrameRateModeSeesEveryCloudPoint) {
    std::vector<KvGePoint3d> points(1000001, KvGePoint3d(500, 500, 0));
    points[1] = KvGePoint3d(-1.8, 1.8, 0); // pixel (5, 5), nothing else there
    const KvLmEntityId cloud = model.openObject(1)->appendEntity(u"Cloud");
    cloud.openObject(1)->appendPointCloud(int32_t(points.size()), points.data());
    view.openObject(0)->beginFixedFrameRate(30.0);
    ASSERT_TRUE(view.openObject(0)->isFixedFrameRateMode());
    KvLmSelectionSetPtr s = pick({{5, 5}}, 5, 2);
    view.openObject(0)->endFixedFrameRate();
    ASSERT_EQ(s->numItems(), 1u);
    EXPECT_EQ(s->items()[0].m_entity, cloud);
    EXPECT_EQ(s->items()[0].geometry().getType(), KvLmGeometryType::kPointCloud);
}

// A big cloud is drawn into a pick box only where its cells reach it; a pick at level 3 still
// names the stored point under the box.
TEST_F(KvLmGsSelectorTest, APointPickOnABigCloudNamesTheStoredPoint) {
    view.openObject(1)->removeModel(model);
    KvLmModelId other = db.openObject(1)->createModel(u"Cloud");
    view.openObject(1)->addModel(other);
    // 70,000 points far outside the view first, then a grid of 15 x 15 points 0.2 apart (five
    // pixels) about the view's centre.
    std::vector<KvGePoint3d> points(70000, KvGePoint3d(500, 500, 0));
    for (int j = 0; j < 15; ++j)
        for (int i = 0; i < 15; ++i)
            points.emplace_back(-1.4 + 0.2 * i, -1.4 + 0.2 * j, 0);
    const KvLmEntityId cloud = other.openObject(1)->appendEntity(u"Cloud");
    cloud.openObject(1)->appendPointCloud(int32_t(points.size()), points.data());
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {14, 14}, {7, 3}, {2, 11}}) {
        SCOPED_TRACE(testing::Message() << i << ", " << j);
        const double px = 50 + 25 * (-1.4 + 0.2 * i), py = 50 - 25 * (-1.4 + 0.2 * j);
        KvLmSelectionSetPtr s = pick({{px, py}}, 5, 3);
        ASSERT_EQ(s->numItems(), 1u);
        EXPECT_EQ(s->items()[0].m_entity, cloud);
        const KvLmSubGeometryId part = s->items()[0].m_path.subGeometry();
        EXPECT_EQ(part.getKind(), KvLmSubGeometryId::kVertices);
        EXPECT_EQ(part.getIndices(), std::vector<int32_t>{70000 + 15 * j + i});
    }
    // Between the points nothing is hit.
    EXPECT_TRUE(pick({{50 + 25 * -1.3, 50 - 25 * -1.3}}, 5, 3)->isEmpty());
}

// Frames over thousands of entities walk them in runs on several threads: what they take is
// what the frame holds or touches, in model order, hidden entities left out.
TEST_F(KvLmGsSelectorTest, FramesOverThousandsOfEntitiesTakeThemInModelOrder) {
    model.openObject(1)->removeAllEntities();
    // 50 x 50 squares of 0.04 at a pitch of 0.08: cell (i, j) covers pixels 2i..2i+1 across and
    // 99-2j..100-2j down.
    std::vector<KvLmEntityId> cells;
    for (int j = 0; j < 50; ++j)
        for (int i = 0; i < 50; ++i)
            cells.push_back(addGridShell(model, 1, -2 + 0.08 * i, -2 + 0.08 * j, 0.04, 0));
    auto at = [&](int i, int j) { return cells[size_t(j * 50 + i)]; };
    at(15, 25).openObject(1)->setVisibility(KvLmVisibilityDef(false));
    model.openObject(1)->hide({at(12, 30)}, false);
    struct Case {
        int mode, level, i0, i1; // cells i0..i1 across, rows 5..44
    };
    for (const Case& c : std::vector<Case>{{0, 0, 6, 44}, {1, 0, 5, 45}, {1, 2, 5, 45}}) {
        SCOPED_TRACE(testing::Message() << c.mode << ", " << c.level);
        std::vector<KvLmEntityId> expected;
        for (int j = 5; j <= 44; ++j)
            for (int i = c.i0; i <= c.i1; ++i)
                if (!(i == 15 && j == 25) && !(i == 12 && j == 30))
                    expected.push_back(at(i, j));
        const KvGePoint2d p0{10.5, 10.5}, p1{90.5, 90.5};
        KvLmSelectionSetPtr s =
            c.mode == 0 ? pick({p0, p1}, 0, c.level) : pick({p1, p0}, 1, c.level);
        EXPECT_EQ(entities(s), expected);
    }
}

// A closed cube shell of side `side` from (x, y, z).
KvLmGeometryDataId appendCube(const KvLmEntityPtr& e, double x, double y, double z, double side) {
    KvGePoint3d v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = KvGePoint3d(x + ((i & 1) ? side : 0), y + ((i & 2) ? side : 0),
                           z + ((i & 4) ? side : 0));
    const int32_t f[30] = {4, 0, 2, 3, 1, 4, 4, 5, 7, 6, 4, 0, 1, 5, 4,
                           4, 2, 6, 7, 3, 4, 0, 4, 6, 2, 4, 1, 3, 7, 5};
    return e->appendShell(8, v, 30, f);
}

// A cube entity in a model or block.
template <class Container>
KvLmEntityId addCube(const Container& in, double x, double y, double z, double side) {
    KvLmEntityId e = in.openObject(1)->appendEntity(u"Cube");
    appendCube(e.openObject(1), x, y, z, side);
    return e;
}

// The items of a set written out by serial: entity, path entities, path geometries, part.
std::vector<std::string> written(const KvLmSelectionSetPtr& s) {
    std::vector<std::string> out;
    if (s.isNull())
        return {"null"};
    for (const KvLmSelectionItem& i : s->items()) {
        std::string w = std::to_string(i.m_entity.serial()) + " |";
        for (const KvLmEntityId& e : i.m_path.entities())
            w += " " + std::to_string(e.serial());
        w += " |";
        for (const KvLmGeometryDataId& g : i.m_path.geometries())
            w += " " + std::to_string(g.serial());
        w += " | " + std::to_string(i.m_path.subGeometry().getKind());
        out.push_back(w);
    }
    return out;
}

// What the states of FramesTakingEntitiesWholeGiveWhatTheWalkGives change in its scene.
struct WholeScene {
    std::vector<KvLmEntityId> cells;
    KvLmEntityId two, insert;
    KvLmVisualStyleId clear;
    KvLmModelId turned;
};

// Cubes of 0.15 at a pitch of 0.38 over the view, shells turned and scaled, a sub-entity with a
// shell beside a shell of its own, an insert of a block that inserts another (each with
// transforms), a line, an arc bulging far beyond its three points and a text.
void addWholeSceneShapes(const KvLmDatabasePtr& d, const KvLmModelId& model, WholeScene& w) {
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i)
            w.cells.push_back(addCube(model, -1.9 + 0.38 * i, -1.9 + 0.38 * j, -0.5, 0.15));
    w.two = addCube(model, 0.2, 0.2, 0.5, 0.3);
    appendCube(w.two.openObject(1), 0.6, 0.1, 0.5, 0.2);
    w.two.openObject(1)->setModelingMatrix(KvGeMatrix3d::rotation(0.5, KvGeVector3d(0, 0, 1)) *
                                           KvGeMatrix3d::scaling(0.8, KvGePoint3d(0.4, 0.3, 0)));
    KvLmEntityId holder = addCube(model, -0.7, 0.9, 0.4, 0.2);
    appendCube(holder.openObject(1)->appendSubEntity(u"Part").openAsSubEntity(1), -0.4, 0.9, 0.4,
               0.2);
    KvLmBlockId inner = d->createBlock(u"Inner");
    addCube(inner, 0, 0, 0, 0.25);
    KvLmBlockId outer = d->createBlock(u"Outer");
    KvLmEntityId nested = outer.openObject(1)->appendInsert(u"Nested", inner);
    nested.openObjectAsInsert(1)->setPosition(KvGePoint3d(0.4, 0, 0));
    addCube(outer, 0, 0.4, 0, 0.2);
    w.insert = model.openObject(1)->appendInsert(u"Insert", outer);
    KvLmInsertPtr ins = w.insert.openObjectAsInsert(1);
    ins->setPosition(KvGePoint3d(0.9, -1.2, 0.6));
    ins->setBlockTransform(KvGeMatrix3d::rotation(0.3, KvGeVector3d(0, 0, 1)));
    const KvGePoint3d line[2] = {{-1.2, -0.3, 0.7}, {-0.6, -0.1, 0.7}};
    model.openObject(1)->appendEntity(u"Line").openObject(1)->appendPolyline(2, line);
    model.openObject(1)->appendEntity(u"Arc").openObject(1)->appendCircularArc(
        KvGePoint3d(0.5, 1.2, 0.7), KvGePoint3d(0.35, 1.56, 0.7), KvGePoint3d(0.14, 1.05, 0.7));
    model.openObject(1)->appendEntity(u"Text").openObject(1)->appendText(
        KvGePoint3d(-1.7, 1.3, 0.7), u"label", 0.15, KvLmTextStyleId());
}

// Cells on layers (one the view hides, one switched off, one shown; one on a shell only);
// invisible, explicitly visible, with an invisible shell, transparent, half transparent, bound
// to another view or to this one, with a style that draws no faces, hidden; shells drawn
// another way (with face colours, with vertices shown, without faces); and a second model,
// turned and moved.
void addWholeSceneLooks(const KvLmDatabasePtr& d, const KvLmGsViewPtr& v, const KvLmModelId& model,
                        const KvLmGsDeviceId& device, const KvLmGsViewId& view, WholeScene& w) {
    const std::vector<KvLmEntityId>& cells = w.cells;
    KvLmLayerId hiddenLayer = d->createLayer(u"Hidden"), offLayer = d->createLayer(u"Off"),
                shownLayer = d->createLayer(u"Shown");
    v->hideLayer(hiddenLayer);
    offLayer.openObject(1)->setVisible(false);
    cells[11].openObject(1)->setLayer(KvLmLayerDef(hiddenLayer));
    cells[12].openObject(1)->setLayer(KvLmLayerDef(offLayer));
    cells[13].openObject(1)->setLayer(KvLmLayerDef(shownLayer));
    cells[14].openObject()->getGeometriesIterator().current().openObject(nullptr)->setLayer(
        KvLmLayerDef(hiddenLayer));
    cells[21].openObject(1)->setVisibility(KvLmVisibilityDef(false));
    cells[22].openObject(1)->setVisibility(KvLmVisibilityDef(true));
    cells[23].openObject()->getGeometriesIterator().current().openObject(nullptr)->setVisibility(
        KvLmVisibilityDef(false));
    cells[24].openObject(1)->setTransparency(KvLmTransparencyDef(1.0));
    cells[25].openObject(1)->setTransparency(KvLmTransparencyDef(0.5));
    KvLmGsViewId otherView = device.openObject(1)->createView(u"Other");
    cells[26].openObject(1)->setViews({otherView});
    cells[27].openObject(1)->setViews({view});
    w.clear = d->createVisualStyle(u"Clear", KvString());
    w.clear.openObject(1)->setOption(KvLmVisualStyleOption::kFaceOpacity, 0.0);
    cells[28].openObject(1)->setVisualStyle(w.clear);
    model.openObject(1)->hide({cells[31]}, false);
    {
        KvLmShellDataPtr sh =
            cells[32].openObject()->getGeometriesIterator().current().openAsShell();
        sh->setFaceColors({0}, {KvLmColorDef(1, 2, 3)});
        cells[33].openObject()->getGeometriesIterator().current().openAsShell()->setShowVertices(
            true, 4);
        const KvGePoint3d pts[3] = {{1.0, -0.4, 0.2}, {1.2, -0.3, 0.2}, {1.1, -0.2, 0.2}};
        model.openObject(1)->appendEntity(u"Points").openObject(1)->appendShell(3, pts, 0, nullptr);
    }
    w.turned = d->createModel(u"Turned");
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            addCube(w.turned, 0.3 * i, 0.3 * j, 0, 0.2);
    w.turned.openObject(1)->setModelingMatrix(
        KvGeMatrix3d::translation(KvGeVector3d(-1.5, -1.6, 1.5)) *
        KvGeMatrix3d::rotation(0.35, KvGeVector3d(1, 0.2, 0)));
    v->addModel(w.turned);
}

// A frame of a window or crossing pick, corner to corner (view pixels).
struct PickFrame {
    KvGePoint2d p0, p1;
};

// The frames' picks at modes 0, 1 and 5 and levels 0 to 3 (and of the model `turned` alone at
// level 2), with the shortcut and without: the same items; `compared` counts the picks and
// `found` the items.
void compareWithTheWalk(const KvLmGsViewId& view, const KvLmModelId& turned, const char* state,
                        const std::vector<PickFrame>& frames, size_t& compared, size_t& found) {
    for (const PickFrame& f : frames)
        for (int32_t mode : {0, 1, 5})
            for (int32_t level = 0; level <= 3; ++level)
                for (const KvLmModelId& only : {KvLmModelId(), turned}) {
                    if (!only.isNull() && level != 2)
                        continue;
                    SCOPED_TRACE(testing::Message()
                                 << state << ": frame " << f.p0.x << "," << f.p0.y << " " << f.p1.x
                                 << "," << f.p1.y << " mode " << mode << " level " << level
                                 << (only.isNull() ? "" : " one model"));
                    KvLmSelectionOptions o;
                    o.setMode(mode);
                    o.setLevel(level);
                    const KvGePoint2d pts[2] = {f.p0, f.p1};
                    LmGs::setWholeEntityShortcut(false);
                    const std::vector<std::string> walked =
                        written(KvLmGsSelector::select(view, 2, pts, o, only));
                    LmGs::setWholeEntityShortcut(true);
                    EXPECT_EQ(written(KvLmGsSelector::select(view, 2, pts, o, only)), walked);
                    ++compared;
                    found += walked.size();
                }
}

// Window and crossing picks take plain entities lying inside the frame without walking them:
// what they give is what walking every entity gives, over a table of scenes (nested inserts
// with transforms, sub-entities, turned and scaled entities and models, hidden and invisible
// layers, invisible, hidden, isolated, transparent and view-bound entities, styles, entities
// partly inside, lines, arcs and text, a perspective eye inside the scene) and of frames (empty,
// degenerate, reversed, beyond the view) at every mode and level.
TEST_F(KvLmGsSelectorTest, FramesTakingEntitiesWholeGiveWhatTheWalkGives) {
    KvLmDatabasePtr d = db.openObject(1);
    KvLmGsViewPtr v = view.openObject(1);
    WholeScene w;
    addWholeSceneShapes(d, model, w);
    addWholeSceneLooks(d, v, model, device, view, w);
    const std::vector<PickFrame> frames = {
        {{1, 1}, {99, 99}},           {{-60, -40}, {170, 150}}, {{80, 75}, {20, 22}},
        {{23.3, 17.7}, {71.9, 83.1}}, {{10, 49.5}, {90, 50.5}}, {{30, 10}, {30, 90}},
        {{50, 50}, {50, 50}},         {{2, 96}, {6, 99}},       {{120, 10}, {160, 40}},
    };
    size_t compared = 0, found = 0;
    struct State {
        const char* name;
        std::function<void()> apply;
    };
    KvLmVisualStyleId half = d->createVisualStyle(u"Half", KvString());
    half.openObject(1)->setOption(KvLmVisualStyleOption::kFaceOpacity, 0.5);
    const State states[] = {
        {"as built", [] {}},
        {"isolated",
         [&] {
             model.openObject(1)->isolate({w.cells[40], w.cells[41], w.insert, w.two, a}, false);
         }},
        {"unisolated, view style at half opacity",
         [&] {
             model.openObject(1)->unisolate(false);
             v->setVisualStyle(half);
         }},
        {"view style drawing no faces", [&] { v->setVisualStyle(w.clear); }},
        {"geometries not selectable",
         [&] {
             v->setVisualStyle(KvLmVisualStyleId());
             KvLmSelectabilityDef sel;
             sel.setFaces(true);
             model.openObject(1)->setSelectability(sel);
         }},
        {"perspective eye inside the scene",
         [&] {
             model.openObject(1)->setSelectability(KvLmSelectabilityDef());
             v->setView(KvGePoint3d(0.1, -0.3, 0.3), KvGePoint3d(0.3, 0.4, -0.5),
                        KvGeVector3d(0, 0, 1), 1.0, 1.0, 1);
         }},
        {"the model twice in the view",
         [&] {
             v->setView(KvGePoint3d(0, 0, 10), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), 4.0,
                        4.0, 0);
             v->addModel(model);
         }},
    };
    for (const State& st : states) {
        st.apply();
        compareWithTheWalk(view, w.turned, st.name, frames, compared, found);
    }
    // Thousands of entities: tested and walked in chunks on several threads.
    v->removeModel(model);
    KvLmModelId dense = d->createModel(u"Dense");
    for (int j = 0; j < 72; ++j)
        for (int i = 0; i < 72; ++i)
            addCube(dense, -1.95 + 0.054 * i, -1.95 + 0.054 * j, 0, 0.02);
    v->addModel(dense);
    compareWithTheWalk(view, w.turned, "thousands of entities", {frames[0], frames[3], frames[4]},
                       compared, found);
    EXPECT_GT(found, compared) << "the frames find things";
}

} // namespace
