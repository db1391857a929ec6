// The collision core: disjoint, touching, overlapping and contained objects at each level,
// through model and insert transforms, and results that stay pairwise aligned.
#include "GsFixture.h"

#include <LM_Orrery/KvLmCollision.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <cmath>
#include <functional>

namespace {

// Appends an axis-aligned cube with its low corner at (x0, y0, z0) and returns the id of the new
// geometry, which the level 2 expectations put in their paths.
KvLmGeometryDataId boxShell(const KvLmEntityPtr& e, double x0, double y0, double z0, double size,
                            bool open = false) {
    const double x1 = x0 + size, y1 = y0 + size, z1 = z0 + size;
    const KvGePoint3d v[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                              {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // Each face is a vertex count followed by that many indices into v, so six faces of four take
    // 30 numbers. The winding faces outward: 0, 3, 2, 1 runs clockwise seen from above, so the
    // bottom face points down.
    const int32_t faces[] = {4, 0, 3, 2, 1, 4, 0, 1, 5, 4, 4, 1, 2, 6, 5,
                             4, 2, 3, 7, 6, 4, 3, 0, 4, 7, 4, 4, 5, 6, 7};
    // Passing 25 cuts off the last five numbers, the face 4, 5, 6, 7 at z1. An open box therefore
    // lacks its top, and the top face must stay last in the list.
    return e->appendShell(8, v, open ? 25 : 30, faces);
}

// The scene model holds A at 0 to 1, Big at 10 to 20 and Open at 30 to 40 on each axis, plus Ref,
// whose inserted unit box spans x 50 to 51. They stand far enough apart that a unit mover meets at
// most one of them.
class CollisionTest : public GsFixture {
protected:
    void SetUp() override {
        GsFixture::SetUp();
        KvLmDatabasePtr d = db.openObject(1);
        KvLmModelPtr m = model.openObject(1);
        a = m->appendEntity(u"A");
        shellA = boxShell(a.openObject(1), 0, 0, 0, 1);
        big = m->appendEntity(u"Big");
        boxShell(big.openObject(1), 10, 10, 10, 10);
        open = m->appendEntity(u"Open");
        boxShell(open.openObject(1), 30, 30, 30, 10, true);
        block = d->createBlock(u"B");
        inner = block.openObject(1)->appendEntity(u"Inner");
        shellInner = boxShell(inner.openObject(1), 0, 0, 0, 1);
        ref = m->appendInsert(u"Ref", block);
        ref.openObjectAsInsert(1)->setPosition(KvGePoint3d(50, 0, 0));
        // The mover lives in a model of its own, so place() can shift it by the modeling matrix
        // without disturbing the scene.
        moving = d->createModel(u"Moving");
        mover = moving.openObject(1)->appendEntity(u"Mover");
        boxShell(mover.openObject(1), 0, 0, 0, 1);
        view.openObject(1)->addModel(moving);
    }
    // Sets the whole matrix instead of adding to it. The mover's box starts at its model's origin,
    // so (x, y, z) is where its low corner lands, whatever the earlier placement was.
    void place(double x, double y, double z) {
        moving.openObject(1)->setModelingMatrix(KvGeMatrix3d::translation(KvGeVector3d(x, y, z)));
    }
    // Collides the mover with the scene model and returns the scene side of the pairs. The mover's
    // side is checked here and handed out through whoOut on request.
    std::vector<KvLmSelectionItem> hits(int level, KvLmCollidedResultPtr* whoOut = nullptr) {
        KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
        set->append(mover);
        KvLmCollidedResultPtr who = KvLmCollidedResult::createObject(level);
        // Starts at -1 so that a call that never writes the status fails the check for 0.
        int32_t status = -1;
        KvLmCollidedResultPtr with =
            view.openObject(0)->collisionDetection(set, model, who, level, true, 1e-10, &status);
        EXPECT_EQ(status, 0);
        if (!with)
            return {};
        EXPECT_EQ(who->numItems(), with->numItems());
        for (const KvLmSelectionItem& w : who->items())
            EXPECT_EQ(w.m_entity, mover);
        if (whoOut)
            *whoOut = who;
        return with->items();
    }

    KvLmEntityId a, big, open, inner, ref, mover;
    KvLmGeometryDataId shellA, shellInner;
    KvLmBlockId block;
    KvLmModelId moving;
};

TEST_F(CollisionTest, PlacementsAtEachLevel) {
    struct Case {
        const char* name;
        double x, y, z;
        // Picks the expected object. Open has no number here: its wall case carries 0 and gets its
        // expectation by name further down.
        int which; // 0 none, 1 A, 2 Big, 3 Ref
    };
    // All placements are low corners of the unit mover. At x = 1 it shares the plane x = 1 with A,
    // which counts as a hit, while 1.001 leaves a gap far above the 1e-10 tolerance. At 14 it lies
    // wholly within Big without crossing a face.
    const std::vector<Case> cases = {
        {"disjoint", 3, 0, 0, 0},
        {"touching a face", 1, 0, 0, 1},
        {"touching an edge", 1, 1, 0, 1},
        {"overlapping", 0.5, 0.2, 0.1, 1},
        {"just apart", 1.001, 0, 0, 0},
        {"inside a closed box", 14, 14, 14, 2},
        {"inside an open shell", 34, 34, 34, 0},
        {"through an open shell's wall", 29.5, 34, 34, 0},
        {"touching an inserted box", 51, 0, 0, 3},
    };
    for (const Case& c : cases) {
        for (int level = 0; level <= 2; ++level) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            place(c.x, c.y, c.z);
            const std::vector<KvLmSelectionItem> got = hits(level);
            std::vector<KvLmSelectionItem> want;
            // Only level 2 names the geometry. For an entity directly in the model, levels 0 and 1
            // both give an empty path; the insert below differs, as level 1 already leads to the
            // entity inside the block.
            if (c.which == 1)
                want = {{a, level == 2 ? KvLmSubItemPath({a}, {shellA}) : KvLmSubItemPath()}};
            else if (c.which == 2)
                want = {{big, {}}};
            else if (c.which == 3)
                want = {{ref, level == 0   ? KvLmSubItemPath()
                              : level == 1 ? KvLmSubItemPath({ref, inner}, {})
                                           : KvLmSubItemPath({ref, inner}, {shellInner})}};
            // SetUp keeps no geometry id for Big, so its only shell is fetched from the entity.
            if (c.which == 2 && level == 2)
                want[0].m_path =
                    KvLmSubItemPath({big}, {big.openObject(0)->getGeometriesIterator().current()});
            // Matched by the case's text, so renaming the case would leave an empty expectation.
            // The mover spans x 29.5 to 30.5 and cuts the wall at x = 30.
            if (std::string(c.name) == "through an open shell's wall")
                want = {{open,
                         level == 2
                             ? KvLmSubItemPath(
                                   {open}, {open.openObject(0)->getGeometriesIterator().current()})
                             : KvLmSubItemPath()}};
            EXPECT_EQ(got, want);
        }
    }
}

TEST_F(CollisionTest, ModelTransformsAndHiddenObjects) {
    // The scene model moved: its objects are met where they are drawn.
    model.openObject(1)->setModelingMatrix(KvGeMatrix3d::translation(KvGeVector3d(100, 0, 0)));
    place(100.5, 0, 0);
    EXPECT_EQ(hits(0), (std::vector<KvLmSelectionItem>{{a, {}}}));
    // A's place before the move. A hit here would mean that the model's matrix was ignored.
    place(0.5, 0, 0);
    EXPECT_TRUE(hits(0).empty());
    // A hidden object meets nothing.
    place(100.5, 0, 0);
    model.openObject(1)->hide({a}, true);
    EXPECT_TRUE(hits(0).empty());
}

TEST_F(CollisionTest, ManyEntitiesOfATurnedScaledModelAreMetWhereTheyStand) {
    // 20 x 20 boxes of 1 at a pitch of 3 in a model turned by 30 degrees, doubled and moved.
    KvLmModelId gridModel = db.openObject(1)->createModel(u"Grid");
    view.openObject(1)->addModel(gridModel);
    KvLmModelPtr g = gridModel.openObject(1);
    std::vector<std::vector<KvLmEntityId>> boxes(20);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            boxes[i].push_back(g->appendEntity(u"Cell"));
            boxShell(boxes[i].back().openObject(1), 3.0 * i, 3.0 * j, 0, 1);
        }
    const KvGeMatrix3d m = KvGeMatrix3d::translation(KvGeVector3d(5, -7, 2)) *
                           KvGeMatrix3d::rotation(M_PI / 6, KvGeVector3d::kZAxis) *
                           KvGeMatrix3d::scaling(2.0);
    g->setModelingMatrix(m);
    // Two opposite corners of the grid, and two cells with unequal indices, which would expose
    // swapped axes.
    for (const auto& [i, j] :
         std::vector<std::pair<int, int>>{{0, 0}, {19, 19}, {7, 12}, {13, 2}}) {
        SCOPED_TRACE(testing::Message() << i << ", " << j);
        const KvGePoint3d centre = KvGePoint3d(3.0 * i + 0.5, 3.0 * j + 0.5, 0.5).transformBy(m);
        // Centres the unit mover on the cell. The cell is 2 wide after scaling, so the mover fits
        // inside it even though the cell is turned, and neighbours 6 away stay clear. The hit thus
        // rests on containment, not on crossing faces.
        place(centre.x - 0.5, centre.y - 0.5, centre.z - 0.5);
        KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
        set->append(mover);
        KvLmCollidedResultPtr who = KvLmCollidedResult::createObject(0);
        KvLmCollidedResultPtr with =
            view.openObject(0)->collisionDetection(set, gridModel, who, 0, true, 1e-10);
        ASSERT_TRUE(with);
        EXPECT_EQ(with->items(), (std::vector<KvLmSelectionItem>{{boxes[i][j], {}}}));
    }
}

TEST_F(CollisionTest, ResultsStayAlignedWhenItemsGo) {
    // The mover overlaps A and, through a second entity, the inserted box.
    KvLmEntityId second = moving.openObject(1)->appendEntity(u"Second");
    // The model's shift applies to this box too: 50.5 + 0.5 puts it at x 51 to 52, against Ref's
    // face at x = 51.
    boxShell(second.openObject(1), 50.5, 0, 0, 1);
    place(0.5, 0, 0);
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
    set->append(mover);
    set->append(second);
    KvLmCollidedResultPtr who = KvLmCollidedResult::createObject(0);
    int32_t status = -1;
    KvLmCollidedResultPtr with =
        view.openObject(0)->collisionDetection(set, model, who, 0, true, 1e-10, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(with->numItems(), 2u);
    EXPECT_EQ(who->items()[0].m_entity, mover);
    EXPECT_EQ(with->items()[0].m_entity, a);
    EXPECT_EQ(who->items()[1].m_entity, second);
    EXPECT_EQ(with->items()[1].m_entity, ref);
    EXPECT_EQ(with->remove(a), 1u);
    ASSERT_EQ(who->numItems(), 1u) << "the pair goes from both sides";
    EXPECT_EQ(who->items()[0].m_entity, second);
    EXPECT_EQ(with->items()[0].m_entity, ref);
    // The same removal from the other side: taking the item out of who must empty with as well.
    EXPECT_TRUE(who->remove(second, KvLmSubItemPath()));
    EXPECT_TRUE(with->isEmpty());
    // Bad calls report a status and fill nothing.
    status = 0;
    EXPECT_FALSE(view.openObject(0)->collisionDetection(KvLmSelectionSetPtr(), model, who, 0, true,
                                                        1e-10, &status));
    EXPECT_EQ(status, 5);
}

TEST_F(CollisionTest, SetOperationsAreThinWrappers) {
    // A and a box overlapping it in the scene model: one pair within the model.
    KvLmEntityId b = model.openObject(1)->appendEntity(u"B");
    boxShell(b.openObject(1), 0.5, 0.5, 0.5, 1);
    KvLmCollisionOptions options;
    KvLmCollidedResultPtr first, second;
    ASSERT_EQ(KvLmCollisionDetector::collideAll(view, model, options, first, second), 0);
    ASSERT_EQ(first->numItems(), 1u);
    EXPECT_EQ(first->items()[0].m_entity, a);
    EXPECT_EQ(second->items()[0].m_entity, b);
    // Nearness counts with type 1 and a distance.
    place(1.5, 0, 0);
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
    set->append(mover);
    ASSERT_EQ(KvLmCollisionDetector::collideSetWithModel(view, set, model, options, first, second),
              0);
    EXPECT_EQ(second->numItems(), 1u) << "touching B only";
    // A's face at x = 1 is now exactly 2.0 away, so a distance equal to the tolerance counts. B is
    // nearer but is not in the scene set.
    place(3, 0, 0);
    options.setType(1);
    options.setTolerance(2.0);
    KvLmSelectionSetPtr scene = KvLmSelectionSet::createObject();
    scene->append(a);
    ASSERT_EQ(KvLmCollisionDetector::collideSets(view, set, scene, options, first, second), 0);
    EXPECT_EQ(second->numItems(), 1u);
}

// A model of thousands of boxes is walked in runs on several threads: the pairs are those of
// the boxes that were moved onto their right-hand neighbours, in model order, at each level.
TEST_F(CollisionTest, AllWithinABigModelGivesEveryPairInModelOrder) {
    KvLmModelId gridModel = db.openObject(1)->createModel(u"Grid");
    view.openObject(1)->addModel(gridModel);
    KvLmModelPtr g = gridModel.openObject(1);
    const int n = 46; // 2,116 boxes of 1 at a pitch of 2
    // Each moved box needs a right-hand neighbour, so i must stay below n - 1; 44 is the largest
    // that works.
    const std::vector<std::pair<int, int>> moved = {{0, 0}, {3, 7}, {44, 20}, {10, 45}, {30, 30}};
    std::vector<KvLmEntityId> boxes;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const bool shifted =
                std::find(moved.begin(), moved.end(), std::make_pair(i, j)) != moved.end();
            boxes.push_back(g->appendEntity(u"Cell"));
            // A shift of 1.5 makes box i span 2i + 1.5 to 2i + 2.5, overlapping the neighbour that
            // starts at 2i + 2 by 0.5. Unmoved boxes keep a gap of 1.
            boxShell(boxes.back().openObject(1), 2.0 * i + (shifted ? 1.5 : 0.0), 2.0 * j, 0, 1);
        }
    // Built by scanning the grid in the order of appending, because the moved list is not in that
    // order: (10, 45) stands before (30, 30) but comes later in the model.
    std::vector<std::pair<KvLmEntityId, KvLmEntityId>> expected;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (std::find(moved.begin(), moved.end(), std::make_pair(i, j)) != moved.end())
                expected.emplace_back(boxes[size_t(j * n + i)], boxes[size_t(j * n + i + 1)]);
    for (int32_t level : {0, 2}) {
        SCOPED_TRACE(level);
        KvLmCollisionOptions options;
        options.setLevel(level);
        KvLmCollidedResultPtr first, second;
        ASSERT_EQ(KvLmCollisionDetector::collideAll(view, gridModel, options, first, second), 0);
        ASSERT_EQ(first->numItems(), second->numItems());
        std::vector<std::pair<KvLmEntityId, KvLmEntityId>> got;
        for (uint32_t k = 0; k < first->numItems(); ++k) {
            got.emplace_back(first->items()[k].m_entity, second->items()[k].m_entity);
            EXPECT_EQ(first->items()[k].m_path.geometries().size(), level == 2 ? 1u : 0u);
        }
        EXPECT_EQ(got, expected);
    }
}

} // namespace
