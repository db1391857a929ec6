// Write conversions of the late-bound writes: simple kinds (same type, convertible, refused),
// enumerations, the GlobalId, truth values, selects, every aggregate route with its atomicity and
// LIST OF LIST.
#include "JoineryAccessTestSupport.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <KvIfc4x2/KvIfc4x2ValueTypes.h>
#include <sdai/ValueTypes.h>

#include <cmath>
#include <string>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;

class JoineryLateBoundWrite : public InModel {};

TEST_F(JoineryLateBoundWrite, SimpleKindsTakeTheirTypeAndWhatConvertsToIt) {
    auto circle = add<IfcCircleProfileDef>();
    auto knots = add<IfcBSplineCurveWithKnots>();
    auto actor = add<IfcActorRole>();
    auto wall = add<IfcWall>();
    struct Case {
        const char* what;
        KvDAI::ApplicationInstance* instance;
        const char* name;
        KvRxValue value;
        bool stored;
        KvRxValue readBack; // empty: unchanged from before
    };
    circle->setRadius(1.0);
    knots->setDegree(2);
    actor->setUserDefinedRole(KvAnsiString("kept"));
    const Case cases[] = {
        {"REAL from double", circle.get(), "radius", KvRxValue(2.5), true, KvRxValue(2.5)},
        {"REAL from int", circle.get(), "radius", KvRxValue(int32_t(3)), true, KvRxValue(3.0)},
        {"REAL from text", circle.get(), "radius", KvRxValue("4"), false, KvRxValue()},
        {"REAL from nothing", circle.get(), "radius", KvRxValue(), false, KvRxValue()},
        {"INTEGER from int", knots.get(), "degree", KvRxValue(int32_t(3)), true,
         KvRxValue(int32_t(3))},
        {"INTEGER from exact double", knots.get(), "degree", KvRxValue(5.0), true,
         KvRxValue(int32_t(5))},
        {"INTEGER from 5.5", knots.get(), "degree", KvRxValue(5.5), false, KvRxValue()},
        {"STRING from KvAnsiString", actor.get(), "userdefinedrole", KvRxValue(KvAnsiString("")),
         true, KvRxValue("")},
        {"STRING from const char*", actor.get(), "userdefinedrole", KvRxValue("chars"), true,
         KvRxValue("chars")},
        {"STRING from wide", actor.get(), "userdefinedrole", KvRxValue(KvString(u"wide")), true,
         KvRxValue("wide")},
        {"STRING from an enumeration's text", actor.get(), "userdefinedrole",
         KvRxValue(IfcWallTypeEnum(kIfcWallTypeEnum_SHEAR)), true, KvRxValue("SHEAR")},
        {"STRING from double", actor.get(), "userdefinedrole", KvRxValue(1.5), true,
         KvRxValue("1.5")},
        {"STRING from an id", actor.get(), "userdefinedrole", KvRxValue(KvDAIObjectId()), false,
         KvRxValue()},
        {"reference from id", wall.get(), "ownerhistory", KvRxValue(idOf(circle.get())), true,
         KvRxValue(idOf(circle.get()))},
        {"reference from int", wall.get(), "ownerhistory", KvRxValue(int32_t(1)), false,
         KvRxValue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KvRxValue before = c.instance->getAttr(c.name);
        const std::string beforeText = before.toString().toUtf8();
        EXPECT_EQ(c.instance->putAttr(c.name, c.value), c.stored);
        const KvRxValue after = c.instance->getAttr(c.name);
        if (c.readBack.isEmpty())
            EXPECT_EQ(after.toString().toUtf8(), beforeText) << "the member keeps its value";
        else
            EXPECT_TRUE(after == c.readBack) << after.toString().toUtf8();
    }
    // An unset value is a value like any other.
    EXPECT_TRUE(circle->putAttr("radius", KvRxValue(std::nan(""))));
    EXPECT_TRUE(std::isnan(circle->getRadius()));
}

TEST_F(JoineryLateBoundWrite, TruthValuesTakeOnlyTheirStates) {
    auto style = add<IfcCurveStyle>();
    auto curve = add<IfcBSplineCurveWithKnots>();
    for (int32_t v : {0, 1, 2, 3, -1, 7}) {
        SCOPED_TRACE(v);
        style->setModelOrDraughting(KvDAI::Boolean(1));
        curve->setSelfIntersect(KvDAI::Logical(1));
        EXPECT_EQ(style->putAttr("modelordraughting", KvRxValue(KvDAI::Boolean(v))),
                  v <= 2 && v >= 0);
        EXPECT_EQ(style->getModelOrDraughting().value(), v <= 2 && v >= 0 ? v : 1);
        EXPECT_EQ(curve->putAttr("selfintersect", KvRxValue(KvDAI::Logical(v))), v <= 3 && v >= 0);
        EXPECT_EQ(curve->getSelfIntersect().value(), v <= 3 && v >= 0 ? v : 1);
    }
}

TEST_F(JoineryLateBoundWrite, EnumerationsRefuseWhatNamesNoItem) {
    auto request = add<IfcActionRequest>(); // predefinedtype: IfcActionRequestTypeEnum, n = 7
    struct Case {
        const char* what;
        KvRxValue value;
        bool stored;
        int32_t item;
    };
    const Case cases[] = {
        {"lower-case text", KvRxValue("post"), true, 3},
        {"string", KvRxValue(KvAnsiString("Verbal")), true, 4},
        {"unknown text", KvRxValue("LETTER"), false, 1},
        {"1000", KvRxValue(int32_t(1000)), false, 1},
        {"n", KvRxValue(int32_t(7)), true, 7},
        {"-1", KvRxValue(int32_t(-1)), false, 1},
        {"2^32-1", KvRxValue(uint32_t(0xFFFFFFFFu)), false, 1},
        {"own type", KvRxValue(IfcActionRequestTypeEnum(kIfcActionRequestTypeEnum_EMAIL)), true, 0},
        {"another enumeration", KvRxValue(IfcWallTypeEnum(kIfcWallTypeEnum_SHEAR)), false, 1},
        {"double", KvRxValue(3.0), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        request->setPredefinedType(IfcActionRequestTypeEnum(kIfcActionRequestTypeEnum_FAX));
        EXPECT_EQ(request->putAttr(KvIfc::kPredefinedType, c.value), c.stored);
        EXPECT_EQ(request->getPredefinedType().value(), c.item);
    }
}

TEST_F(JoineryLateBoundWrite, GlobalIdTakesAtMost22Characters) {
    auto wall = add<IfcWall>();
    const std::string id22 = "0123456789abcdefghijAB";
    EXPECT_TRUE(wall->putAttr("globalid", KvRxValue(KvAnsiString(id22.c_str()))));
    EXPECT_EQ(std::string(*wall->getAttr("globalid").getPtr<const char*>()), id22);
    EXPECT_FALSE(wall->putAttr("globalid", KvRxValue(KvAnsiString((id22 + "C").c_str()))));
    EXPECT_FALSE(wall->putAttr(KvIfc::kGlobalId, KvRxValue((id22 + "CDEF").c_str())));
    EXPECT_EQ(std::string(wall->getGlobalId().c_str()), id22) << "unchanged";
    EXPECT_TRUE(wall->putAttr("globalid", KvRxValue("short")));
    const char* stored = *wall->getAttr("globalid").getPtr<const char*>();
    EXPECT_STREQ(stored, "short");
    EXPECT_EQ(stored[22], '\0');
    EXPECT_EQ(stored, wall->m_GlobalId.c_str()) << "the read points at the member";
    EXPECT_FALSE(wall->putAttr("globalid", KvRxValue(3.0)));
}

TEST_F(JoineryLateBoundWrite, Selects) {
    auto single = add<IfcPropertySingleValue>();
    auto actor = add<IfcActor>();
    auto person = add<IfcPerson>();
    auto wall = add<IfcWall>();

    IfcValue label;
    label.setString(KvAnsiString("label")); // the first string member of IfcValue
    EXPECT_TRUE(single->putAttr("nominalvalue", KvRxValue(label)));
    const KvRxValue read = single->getAttr("nominalvalue");
    ASSERT_NE(read.getPtr<IfcValue*>(), nullptr);
    EXPECT_TRUE(**read.getPtr<IfcValue*>() == label);

    auto other = add<IfcPropertySingleValue>();
    EXPECT_TRUE(other->putAttr(KvIfc::kNominalValue, read)) << "a select read back writes back";
    EXPECT_TRUE(*other->getAttr("nominalvalue").getPtr<IfcValue*>() != *read.getPtr<IfcValue*>());
    EXPECT_TRUE(other->m_NominalValue == single->m_NominalValue);

    EXPECT_TRUE(actor->putAttr("theactor", KvRxValue(idOf(person.get())))) << "setHandle";
    EXPECT_EQ(actor->m_TheActor.getHandle(), idOf(person.get()));
    EXPECT_FALSE(actor->putAttr("theactor", KvRxValue(idOf(wall.get()))))
        << "an instance no alternative fits";
    EXPECT_EQ(actor->m_TheActor.getHandle(), idOf(person.get())) << "unchanged";
    EXPECT_FALSE(single->putAttr("nominalvalue", KvRxValue(2.5))) << "a plain REAL names no member";
    EXPECT_TRUE(single->m_NominalValue == label);
    IfcActorSelect actorSelect;
    actorSelect.setHandle(idOf(person.get()));
    EXPECT_FALSE(single->putAttr("nominalvalue", KvRxValue(actorSelect))) << "another select";
    EXPECT_TRUE(actor->putAttr("theactor", KvRxValue(IfcActorSelect()))) << "an unset select";
    EXPECT_FALSE(actor->m_TheActor.exists());
}

TEST_F(JoineryLateBoundWrite, AggregateRoutesLeaveTheMemberAsItWasOnFailure) {
    auto polyline = add<IfcPolyline>();
    auto a = add<IfcCartesianPoint>();
    auto b = add<IfcCartesianPoint>();
    const KvDAIObjectId ia = idOf(a.get()), ib = idOf(b.get());
    const KvArray<KvDAIObjectId> kept{ib};
    auto points = [&] { return KvDAI::aggregateMembers<KvDAIObjectId>(&polyline->m_Points); };
    struct Case {
        const char* what;
        KvRxValue value;
        bool stored;
        KvArray<KvDAIObjectId> members;
    };
    auto donor = add<IfcPolyline>();
    donor->setPoints(KvArray<KvDAIObjectId>{ia, ia});
    KvDAI::List<KvDAIObjectId>* donorPoints = &donor->m_Points;
    KvDAI::Aggr* nilAggr = &add<IfcPolyline>()->m_Points;
    KvDAI::Aggr* nullAggr = nullptr;
    const Case cases[] = {
        {"array of ids", KvRxValue(KvArray<KvDAIObjectId>{ia, ib, ia}), true, {ia, ib, ia}},
        {"empty array", KvRxValue(KvArray<KvDAIObjectId>()), true, {}},
        {"values", KvRxValue(KvArray<KvRxValue>{KvRxValue(ib), KvRxValue(ia)}), true, {ib, ia}},
        {"values, the second refused",
         KvRxValue(KvArray<KvRxValue>{KvRxValue(ia), KvRxValue(2.5), KvRxValue(ia)}), false, kept},
        {"own aggregate pointer", KvRxValue(donorPoints), true, {ia, ia}},
        {"Aggr* to a nil aggregate",
         KvRxValue(KvRxValueType::Desc<KvDAI::Aggr*>::value(), &nilAggr), false, kept},
        {"null Aggr*", KvRxValue(KvRxValueType::Desc<KvDAI::Aggr*>::value(), &nullAggr), false,
         kept},
        {"array of doubles", KvRxValue(KvArray<double>{1.0}), false, kept},
        {"a single id", KvRxValue(ia), false, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        polyline->setPoints(kept);
        EXPECT_EQ(polyline->putAttr("points", c.value), c.stored);
        EXPECT_TRUE(points() == c.members);
    }

    // A SET keeps one of each id, in id order.
    auto group = add<IfcRelAggregates>();
    EXPECT_TRUE(group->putAttr("relatedobjects", KvRxValue(KvArray<KvDAIObjectId>{ib, ia, ib})));
    EXPECT_TRUE(KvDAI::aggregateMembers<KvDAIObjectId>(&group->m_RelatedObjects) ==
                (KvArray<KvDAIObjectId>{ia, ib}));

    // ARRAY [1:2]: three values throw 1000 and leave the member as it was, nil included.
    auto layer = add<IfcMaterialLayerWithOffsets>();
    EXPECT_THROW(layer->putAttr("offsetvalues", KvRxValue(KvArray<double>{1.0, 2.0, 3.0})),
                 KvDAI::DaiException);
    EXPECT_TRUE(layer->m_OffsetValues.isNil());
    EXPECT_TRUE(layer->putAttr("offsetvalues", KvRxValue(KvArray<double>{1.0, 2.0})));
    EXPECT_THROW(layer->putAttr("offsetvalues", KvRxValue(KvArray<double>{1.0, 2.0, 3.0})),
                 KvDAI::DaiException);
    EXPECT_EQ(layer->m_OffsetValues.getMemberCount(), 2);

    // Aggregates of selects: the select route and its empty-array refusal.
    auto document = add<IfcDocumentInformation>();
    auto person = add<IfcPerson>();
    EXPECT_FALSE(document->putAttr("editors", KvRxValue(KvArray<KvDAIObjectId>())));
    EXPECT_TRUE(document->m_Editors.isNil());
    EXPECT_TRUE(
        document->putAttr("editors", KvRxValue(KvArray<KvDAIObjectId>{idOf(person.get())})));
    EXPECT_EQ(document->m_Editors.getMemberCount(), 1);
    EXPECT_FALSE(document->putAttr("editors", KvRxValue(KvArray<KvDAIObjectId>{ia})))
        << "a point fits no actor";
    EXPECT_EQ(document->m_Editors.getMemberCount(), 1);
    EXPECT_TRUE(document->putAttr("editors", KvRxValue(KvArray<KvRxValue>())));
    EXPECT_EQ(document->m_Editors.getMemberCount(), 0);
    EXPECT_FALSE(document->m_Editors.isNil());
}

TEST_F(JoineryLateBoundWrite, ListsOfLists) {
    auto points = add<IfcCartesianPointList2D>();
    auto rows = [&] {
        KvArray<KvArray<double>> out;
        points->getCoordList(out);
        return out;
    };
    EXPECT_TRUE(points->putAttr("coordlist", KvRxValue(KvArray<KvArray<double>>{{1, 2}, {3, 4}})));
    EXPECT_TRUE(rows() == (KvArray<KvArray<double>>{{1, 2}, {3, 4}}));
    EXPECT_TRUE(points->putAttr("coordlist", KvRxValue(KvArray<KvArray<double>>())));
    EXPECT_EQ(points->m_CoordList.getMemberCount(), 0);
    EXPECT_FALSE(points->m_CoordList.isNil());

    // A List2d value (here another instance's member, by pointer and by value) is copied.
    auto donor = add<IfcCartesianPointList2D>();
    donor->setCoordList(KvArray<KvArray<double>>{{5, 6}});
    KvDAI::List2d<KvDAI::List<double>>* donorList = &donor->m_CoordList;
    EXPECT_TRUE(points->putAttr("coordlist", KvRxValue(donorList)));
    EXPECT_TRUE(rows() == (KvArray<KvArray<double>>{{5, 6}}));
    donor->setCoordList(KvArray<KvArray<double>>{{7, 8}});
    EXPECT_TRUE(rows() == (KvArray<KvArray<double>>{{5, 6}})) << "rows are copies";

    // A nil List2d makes the member nil.
    KvDAI::List2d<KvDAI::List<double>> nil;
    EXPECT_TRUE(points->putAttr(
        "coordlist",
        KvRxValue(KvRxValueType::Desc<KvDAI::List2d<KvDAI::List<double>>>::value(), &nil)));
    EXPECT_TRUE(points->m_CoordList.isNil());

    // Rows of another element type are refused and change nothing.
    points->setCoordList(KvArray<KvArray<double>>{{1, 1}});
    EXPECT_FALSE(points->putAttr("coordlist", KvRxValue(KvArray<KvArray<int>>{{1, 2}})));
    EXPECT_FALSE(points->putAttr("coordlist", KvRxValue(KvArray<double>{1, 2})));
    EXPECT_TRUE(rows() == (KvArray<KvArray<double>>{{1, 1}}));
}

} // namespace
