// Tests of selection sets: membership, paths and held indices.
#include <LM_Orrery/KvLmSelectionSet.h>

#include <gtest/gtest.h>

#include <algorithm>

// These tests drive a selection set through its public calls and check that each way of asking
// about membership agrees with the items held. An item pairs an entity with a path, and the path
// may be empty, name a geometry, or name indices of one kind within it. The first test covers
// paths and iteration, the next two cover lookups after many removals, and the last covers the
// options a set is created from. Each test builds its own set, but the calls within one build on
// each other, so their order matters.
TEST(KvLmSelectionSetTest, MembershipByEntityPathAndGeometry) {
    KvLmSelectionOptions o;
    o.setMode(0);
    o.setLevel(3);
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject(o);
    EXPECT_EQ(set->getMode(), 0);
    EXPECT_EQ(set->getLevel(), 3);
    const KvLmEntityId e = KvLmEntityId::fromSerial(10);
    const KvLmGeometryDataId g = KvLmGeometryDataId::fromSerial(11);
    // The path narrows the item to indices 2 and 5 of kind 1 within geometry g, so queries for
    // another kind or for the whole entity must not match it.
    KvLmSubItemPath faces({e}, {g}, KvLmSubGeometryId(1, {2, 5}));
    EXPECT_TRUE(set->append(e, faces));
    EXPECT_FALSE(set->append(e, faces)); // the same item once
    EXPECT_FALSE(set->append(KvLmEntityId()));
    EXPECT_TRUE(set->isMember(e));
    EXPECT_TRUE(set->isMember(e, faces));
    EXPECT_FALSE(set->isMember(e, KvLmSubItemPath()));
    EXPECT_TRUE(set->isMember(g));
    EXPECT_EQ(set->heldIndices(g, 1, {1, 2, 5, 7}), (std::vector<int32_t>{2, 5}));
    EXPECT_TRUE(set->heldIndices(g, 2, {2}).empty());
    // A path that stops at the geometry counts as a second item beside the indexed one, and from
    // here an index of kind 2 is held too.
    EXPECT_TRUE(set->append(e, KvLmSubItemPath({e}, {g})));
    EXPECT_EQ(set->heldIndices(g, 2, {2}), (std::vector<int32_t>{2})); // whole geometry held
    KvLmSelectionSetIterator it = set->getIterator();
    ASSERT_FALSE(it.done());
    EXPECT_EQ(it.getEntity(), e);
    EXPECT_EQ(it.getIndices(1), (std::vector<int32_t>{2, 5}));
    // Two steps pass the two items. A finished iterator must still answer getEntity, with a null
    // id.
    it.step();
    it.step();
    EXPECT_TRUE(it.done());
    EXPECT_TRUE(it.getEntity().isNull());
    EXPECT_EQ(set->remove(e), 2u);
    EXPECT_TRUE(set->isEmpty());
}

TEST(KvLmSelectionSetTest, MembershipFollowsEveryRemovalOfABigSet) {
    // Many entities, two items each (whole entity and one geometry): membership by entity must
    // follow each kind of removal.
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
    auto entity = [](uint64_t i) { return KvLmEntityId::fromSerial(1000 + i); };
    auto path = [&](uint64_t i) {
        return KvLmSubItemPath({entity(i)}, {KvLmGeometryDataId::fromSerial(50000 + i)});
    };
    // Entity serials run from 1000 to 20999 and geometry serials start at 50000, so the two ranges
    // never overlap.
    constexpr uint64_t kCount = 20000;
    for (uint64_t i = 0; i < kCount; ++i) {
        ASSERT_TRUE(set->append(entity(i)));
        ASSERT_TRUE(set->append(entity(i), path(i)));
    }
    EXPECT_EQ(set->numItems(), 2 * kCount);
    EXPECT_FALSE(set->append(entity(7), path(7)));
    EXPECT_TRUE(set->remove(entity(1), path(1)));
    EXPECT_TRUE(set->isMember(entity(1))) << "its whole-entity item stays";
    EXPECT_FALSE(set->remove(entity(1), path(1)));
    EXPECT_TRUE(set->remove(entity(1), KvLmSubItemPath()));
    EXPECT_FALSE(set->isMember(entity(1)));
    EXPECT_EQ(set->remove(entity(2)), 2u);
    EXPECT_FALSE(set->isMember(entity(2)));
    EXPECT_FALSE(set->isMember(entity(2), path(2)));
    // The path belongs to entity 3, so a removal that matched on the path alone would wrongly
    // succeed here.
    EXPECT_FALSE(set->remove(entity(kCount + 1), path(3))) << "not held";
    EXPECT_TRUE(set->isMember(entity(3), path(3)));
    EXPECT_TRUE(set->append(entity(2), path(2)));
    EXPECT_TRUE(set->isMember(entity(2)));
    // Two single removals and one of two items take away 4, and the append gives 1 back: 40000 - 3
    // = 39997.
    EXPECT_EQ(set->numItems(), 2 * kCount - 3);
    set->clear();
    EXPECT_FALSE(set->isMember(entity(3)));
    EXPECT_TRUE(set->append(entity(3)));
}

TEST(KvLmSelectionSetTest, MembershipOfItemsAppendedApartAndRemovedBetween) {
    // Items of three entities appended out of turn, then removals before, inside and after
    // their places: after every step membership is what the items say.
    auto entity = [](uint64_t i) { return KvLmEntityId::fromSerial(100 + i); };
    auto path = [&](uint64_t e, uint64_t g) {
        // Serial 0 stands for the empty path, so one number can describe either kind of item.
        return g ? KvLmSubItemPath({entity(e)}, {KvLmGeometryDataId::fromSerial(g)})
                 : KvLmSubItemPath();
    };
    struct Step {
        bool append;
        uint64_t e, g; // g 0: the whole entity; for a removal all of the entity
    };
    // The eighth step repeats a held item and must be refused. Items 11 and 1 are removed and
    // later appended again, and the removal {false, 0, 0} must drop all three items entity 0 holds
    // by then.
    const Step steps[] = {{true, 0, 0},   {true, 1, 11}, {true, 0, 1},  {true, 2, 21},
                          {true, 1, 12},  {true, 0, 2},  {true, 2, 22}, {true, 0, 1},
                          {false, 1, 11}, {true, 1, 11}, {false, 0, 1}, {false, 2, 0},
                          {true, 0, 1},   {false, 0, 0}, {true, 2, 21}, {false, 1, 12}};
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << st.append << " " << st.e << " " << st.g);
        // The reference is read again after the step, so it has to follow the set's live list,
        // while held must be worked out before the step changes it.
        const auto& items = set->items();
        const bool held =
            std::find(items.begin(), items.end(),
                      KvLmSelectionItem{entity(st.e), path(st.e, st.g)}) != items.end();
        if (st.append)
            EXPECT_EQ(set->append(entity(st.e), path(st.e, st.g)), !held);
        else if (st.g)
            EXPECT_EQ(set->remove(entity(st.e), path(st.e, st.g)), held);
        else
            set->remove(entity(st.e));
        for (uint64_t e = 0; e < 3; ++e) {
            bool any = false;
            // For entity 1 this tries 0, 1, 2, 11 and 12: every geometry the steps give it, which
            // makes any complete, and some it never holds.
            for (uint64_t g : {uint64_t(0), uint64_t(1), uint64_t(2), 10 * e + 1, 10 * e + 2}) {
                const KvLmSelectionItem item{entity(e), path(e, g)};
                const bool in = std::find(items.begin(), items.end(), item) != items.end();
                EXPECT_EQ(set->isMember(entity(e), path(e, g)), in) << e << " " << g;
                any = any || in;
            }
            EXPECT_EQ(set->isMember(entity(e)), any) << e;
        }
    }
}

TEST(KvLmSelectionSetTest, OptionsKeepValidValues) {
    KvLmSelectionOptions o;
    EXPECT_EQ(o.getMode(), 5);
    EXPECT_EQ(o.getLevel(), 0);
    // An out-of-range value leaves the earlier one in place, whereas the first test shows level 3
    // and mode 0 being accepted.
    o.setLevel(7);
    EXPECT_EQ(o.getLevel(), 0);
    o.setMode(3);
    EXPECT_EQ(o.getMode(), 5);
    o.setPickBoxSize(-4);
    EXPECT_EQ(o.getPickBoxSize(), 1);
}
