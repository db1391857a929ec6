// Aggregate getters and setters: LIST order and repeats, SET order without repeats, ARRAY length,
// nil against empty, copy-on-write sharing with the caller, and LIST OF LIST rows.
#include "JoineryAccessTestSupport.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;

using Ids = KvArray<KvDAIObjectId>;

// Every test creates its instances in the fixture's `model`, which accepts writes; the last test
// brings a read-only model of its own.
class JoineryAccessAggregates : public InModel {};

TEST_F(JoineryAccessAggregates, ListsKeepOrderAndRepeatsSetsSortAndDropThem) {
    auto organization = IfcOrganization::createObject(model.get());
    auto r1 = IfcActorRole::createObject(model.get());
    auto r2 = IfcActorRole::createObject(model.get());
    // `a` was created before `b`, so {b, a, b} is both out of order and repeated. The same input
    // then tells the two kinds apart: the list gives back b, a, b and the set gives a, b.
    const KvDAIObjectId a = r1->ownObjectId(), b = r2->ownObjectId();
    organization->setRoles(Ids{b, a, b});
    Ids out;
    organization->getRoles(out);
    EXPECT_EQ(out, (Ids{b, a, b}));

    auto aggregates = IfcRelAggregates::createObject(model.get());
    // Sorting and dropping repeats must happen on a copy. An attribute that shared this buffer and
    // sorted it in place would reorder the caller's array too.
    const Ids given{b, a, b};
    aggregates->setRelatedObjects(given);
    aggregates->getRelatedObjects(out);
    EXPECT_EQ(out, (Ids{a, b})) << "ascending by creation, once each";
    EXPECT_EQ(given, (Ids{b, a, b})) << "the caller's array is not changed";

    auto pattern = IfcRecurrencePattern::createObject(model.get());
    // A set of plain integers is ordered by value: 5, 1, 5, 3 is stored as 1, 3, 5.
    const KvArray<int> days{5, 1, 5, 3};
    pattern->setDayComponent(days);
    KvArray<int> read;
    pattern->getDayComponent(read);
    EXPECT_EQ(read, (KvArray<int>{1, 3, 5}));
    EXPECT_EQ(days, (KvArray<int>{5, 1, 5, 3}));

    auto list = IfcPropertyListValue::createObject(model.get());
    IfcValue x, y;
    x.setIfcLabel(KvAnsiString("x"));
    y.setIfcInteger(2);
    // The members mix a label and an integer, and the label stands twice. A list of selects
    // neither groups them by kind nor drops the second x.
    list->setListValues(KvArray<IfcValue>{x, y, x});
    KvArray<IfcValue> values;
    list->getListValues(values);
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0], x);
    EXPECT_EQ(values[1], y);
    EXPECT_EQ(values[2], x);
}

TEST_F(JoineryAccessAggregates, SchemaBoundsOfListsAndSetsAreNotEnforced) {
    auto site = IfcSite::createObject(model.get());
    // The schema asks for three or four numbers in this angle. Two and five are tried, one below
    // and one above that range, and both come back unchanged.
    for (const KvArray<int>& angle : {KvArray<int>{50, 10}, KvArray<int>{50, 10, 5, 100, 7}}) {
        site->setRefLatitude(angle);
        KvArray<int> out;
        site->getRefLatitude(out);
        EXPECT_EQ(out, angle);
    }
    auto trimmed = IfcTrimmedCurve::createObject(model.get());
    KvArray<IfcTrimmingSelect> trims;
    // Given as 3, 1, 2 so that the order of arrival differs from the sorted order; the first
    // member read back must then be 1.
    for (double p : {3.0, 1.0, 2.0}) {
        IfcTrimmingSelect t;
        t.setIfcParameterValue(p);
        trims.append(t);
    }
    trimmed->setTrim1(trims);
    KvArray<IfcTrimmingSelect> out;
    trimmed->getTrim1(out);
    ASSERT_EQ(out.size(), 3) << "SET [1:2] keeps three";
    // Starts at a value that is not among the trims, so a read that left it untouched could not
    // pass for 1.0.
    double first = 0;
    EXPECT_TRUE(out[0].getDouble(first));
    EXPECT_EQ(first, 1.0) << "in the order of selects";
}

TEST_F(JoineryAccessAggregates, NilLeavesTheCallersArrayEmptyReplacesIt) {
    auto organization = IfcOrganization::createObject(model.get());
    auto role = IfcActorRole::createObject(model.get());
    // The array starts with one id so that "left alone" and "emptied" look different. With an
    // empty array at the start both reads below would give the same result.
    Ids out{role->ownObjectId()};
    organization->getRoles(out);
    EXPECT_EQ(out.size(), 1) << "nil: the array is left as it was";
    // Setting an empty array is not the same as never setting it: the attribute stops being nil,
    // and the getter now overwrites what the caller passed. Code that reuses one array for several
    // objects must clear it itself, or a nil attribute leaves the previous object's members in it.
    organization->setRoles(Ids());
    organization->getRoles(out);
    EXPECT_TRUE(out.isEmpty()) << "set and empty";
    EXPECT_FALSE(organization->m_Roles.isNil());
}

TEST_F(JoineryAccessAggregates, CallerAndAttributeNeverSeeEachOthersLaterChanges) {
    auto point = IfcCartesianPoint::createObject(model.get());
    KvArray<double> given{1.0, 2.0, 3.0};
    point->setCoordinates(given);
    // Writing to the caller's array after the set must detach it from the attribute, which keeps
    // 1.0 as its first value.
    given[0] = 9.0;
    KvArray<double> read;
    point->getCoordinates(read);
    EXPECT_EQ(read, (KvArray<double>{1.0, 2.0, 3.0}));
    EXPECT_TRUE(read.isShared()) << "the getter copies no element";
    // The array read still shares its buffer with the attribute here, so this append has to detach
    // first. The fresh read below shows that the attribute still has three members.
    read.append(4.0);
    KvArray<double> again;
    point->getCoordinates(again);
    EXPECT_EQ(again, (KvArray<double>{1.0, 2.0, 3.0}));
    point->setCoordinates(KvArray<double>{5.0});
    EXPECT_EQ(again, (KvArray<double>{1.0, 2.0, 3.0})) << "an array read earlier keeps its members";
}

TEST_F(JoineryAccessAggregates, ARefusedArrayLeavesTheAttributeAsItWas) {
    auto layer = IfcMaterialLayerWithOffsets::createObject(model.get());
    // The length is checked before anything is stored, and the error names that check in the array
    // instance instead of the entity's setter.
    const char* where = "KvDAI::Array<double>::ArrayInstance::checkArrayBeforeSet";
    // The attribute is an ARRAY [1:2], so three values are one too many and are refused with 1000.
    // One value, as set further down, is accepted and is not padded to two.
    expectDai([&] { layer->setOffsetValues(KvArray<double>{1, 2, 3}); }, 1000, where);
    EXPECT_TRUE(layer->m_OffsetValues.isNil()) << "nil stays nil";
    layer->setOffsetValues(KvArray<double>{0.5});
    KvArray<double> out;
    layer->getOffsetValues(out);
    EXPECT_EQ(out, (KvArray<double>{0.5})) << "shorter is stored as is";
    layer->setOffsetValues(KvArray<double>{1.5, 2.5});
    expectDai([&] { layer->setOffsetValues(KvArray<double>{1, 2, 3}); }, 1000, where);
    layer->getOffsetValues(out);
    EXPECT_EQ(out, (KvArray<double>{1.5, 2.5})) << "the old values remain";
    // The attribute counts its members from the schema's lower bound 1, while KvArray counts from
    // 0. Neither the refused set nor the earlier replacements shift that bound.
    EXPECT_EQ(layer->m_OffsetValues.getLowerBound(), 1);
}

TEST_F(JoineryAccessAggregates, NestedListsHoldExactlyTheRowsGiven) {
    using Rows = KvArray<KvArray<double>>;
    auto points = IfcCartesianPointList3D::createObject(model.get());
    // A row that no set below writes, so a getter that touched the array for a nil attribute would
    // show.
    Rows out{KvArray<double>{-1}};
    points->getCoordList(out);
    EXPECT_EQ(out, (Rows{KvArray<double>{-1}})) << "nil: left as it was";

    // Rows of two, none and four members: each row keeps its own length, and the empty one stays
    // as a row between its neighbours.
    const Rows ragged{KvArray<double>{1, 2}, KvArray<double>{}, KvArray<double>{3, 4, 5, 6}};
    points->setCoordList(ragged);
    points->getCoordList(out);
    EXPECT_EQ(out, ragged);
    // `out` already holds the three rows; a getter that appended instead of replacing would give
    // six.
    points->getCoordList(out);
    EXPECT_EQ(out, ragged) << "reading twice gives the rows once";

    points->setCoordList(Rows{KvArray<double>{7, 8, 9}});
    points->getCoordList(out);
    EXPECT_EQ(out, (Rows{KvArray<double>{7, 8, 9}})) << "fewer rows leave no stale ones";
    // Counted on the attribute itself, so rows left over from the earlier three would show even if
    // the getter hid them.
    EXPECT_EQ(points->m_CoordList.getMemberCount(), 1);

    points->setCoordList(Rows());
    points->getCoordList(out);
    EXPECT_TRUE(out.isEmpty()) << "set with no rows";

    auto faces = IfcTriangulatedFaceSet::createObject(model.get());
    // Neither 0 nor -1 is a valid index into a point list that counts from 1, and the second row
    // is no triangle. Users of the indices must check them themselves.
    const KvArray<KvArray<int>> indices{KvArray<int>{0, -1, 2}, KvArray<int>{1, 2}};
    faces->setCoordIndex(indices);
    KvArray<KvArray<int>> read;
    faces->getCoordIndex(read);
    EXPECT_EQ(read, indices) << "values are not checked";

    auto surface = IfcBSplineSurfaceWithKnots::createObject(model.get());
    auto wall = IfcWall::createObject(model.get());
    // The null id comes first and must keep its cell. Were it skipped, the wall would move to
    // another place in the control grid.
    const KvArray<Ids> grid{Ids{KvDAIObjectId(), wall->ownObjectId()}};
    surface->setControlPointsList(grid);
    KvArray<Ids> cells;
    surface->getControlPointsList(cells);
    EXPECT_EQ(cells, grid);
}

TEST_F(JoineryAccessAggregates, RefusedWritesCreateNoAggregate) {
    // Creating instances in a read-only model works; only the setters are refused, with 180.
    KvSmartPtr<KvDAI::Model> readOnly = modelIn(KvDAI::kSdaiReadOnly);
    auto points = IfcCartesianPointList2D::createObject(readOnly.get());
    auto site = IfcSite::createObject(readOnly.get());
    expectDai(
        [&] {
            points->setCoordList(KvArray<KvArray<double>>{KvArray<double>{1, 2}});
        },
        180, "KvIfc4x2::IfcCartesianPointList2D::setCoordList");
    expectDai(
        [&] {
            site->setRefLatitude(KvArray<int>{1, 2, 3});
        },
        180, "KvIfc4x2::IfcSite::setRefLatitude");
    // Still nil, not empty: the guard ran before the setter made an outer list or any row.
    EXPECT_TRUE(points->m_CoordList.isNil());
    EXPECT_TRUE(site->m_RefLatitude.isNil());
}

} // namespace
