// What each kind of setter stores and its getter returns: REAL bits, strings, the GlobalId,
// enumerations, references by id and by instance, selects.
#include "JoineryAccessTestSupport.h"

#include <BK_Root/KvError.h>
#include <KvIfc4x2/KvIfc4x2Entities.h>

#include <bit>
#include <cstring>
#include <string>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;

class JoineryAccessKinds : public InModel {};

// The comparison is by bit pattern because a NaN is unequal to itself and negative zero equals
// zero under ==. The first pattern has its quiet bit clear, so arithmetic on it could turn it into
// 0x7FF8000000000001. The negative radius shows that the setter tests no range.
TEST_F(JoineryAccessKinds, RealsKeepEveryBit) {
    struct Case {
        const char* name;
        std::uint64_t bits;
    } cases[] = {
        {"the unset NaN", 0x7FF0000000000001ull},
        {"a quiet NaN with a payload", 0x7FF8000000000123ull},
        {"a negative signalling NaN", 0xFFF0000000000042ull},
        {"negative zero", 0x8000000000000000ull},
        {"infinity", 0x7FF0000000000000ull},
        {"negative infinity", 0xFFF0000000000000ull},
        {"a negative radius", std::bit_cast<std::uint64_t>(-1.0)},
        {"a subnormal", 0x0000000000000001ull},
    };
    auto circle = IfcCircleProfileDef::createObject(model.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        circle->setRadius(std::bit_cast<double>(c.bits));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(circle->getRadius()), c.bits);
    }
    auto count = IfcQuantityCount::createObject(model.get());
    // The int 3 is widened to a double on the way in and comes back as 3.0.
    count->setCountValue(3);
    EXPECT_EQ(count->getCountValue(), 3.0) << "a NUMBER is a REAL";
}

// Just the one-byte text 0xFF means unset, so the empty text and a longer text that starts with
// 0xFF must survive as values. Two literals are split because a hex escape takes in every hex
// digit that follows: the a after \xFF and the e after \x9F would otherwise join the escape.
TEST_F(JoineryAccessKinds, StringsAreStoredWhole) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"the unset text", "\xFF"},
        {"the empty text, a set value", ""},
        {"0xFF followed by more, a set value", "\xFF"
                                               "a"},
        {"300 characters in an IfcLabel", std::string(300, 'x')},
        {"UTF-8", "Au\xC3\x9F"
                  "enwand"},
    };
    auto wall = IfcWall::createObject(model.get());
    // The raster code is a second kind of attribute that passes through KvAnsiString, so it runs
    // through the same cases.
    auto texture = IfcBlobTexture::createObject(model.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wall->setName(KvAnsiString(c.text));
        EXPECT_EQ(wall->getName().str(), c.text);
        texture->setRasterCode(KvAnsiString(c.text));
        EXPECT_EQ(texture->getRasterCode().str(), c.text);
    }
    // Taken after the loop, this copy holds the last case, cases[4]; the next setName must not
    // reach it.
    const KvAnsiString before = wall->getName();
    wall->setName(KvAnsiString("later"));
    EXPECT_EQ(before.str(), cases[4].text) << "a returned copy is the caller's";
}

TEST_F(JoineryAccessKinds, GlobalIdsAreBoundedAt22Characters) {
    auto wall = IfcWall::createObject(model.get());
    EXPECT_TRUE(wall->getGlobalId().isUnset());
    KvIfcGUID full;
    // The fill also overwrites the place of the terminator at index 22, so the setter has to put
    // the zero back itself.
    std::memset(full.data(), 'A', sizeof(KvIfcGUID)); // 23 bytes, no zero among them
    wall->setGlobalId(full);
    // The member is inspected directly, which shows that the bound is applied when storing and not
    // just when reading.
    EXPECT_EQ(wall->m_GlobalId.c_str()[22], '\0');
    const KvIfcGUID read = wall->getGlobalId();
    EXPECT_EQ(std::strlen(read.c_str()), 22u);
    EXPECT_EQ(read.toString().str(), std::string(22, 'A'));

    // A member whose last byte was overwritten (as a reader writing into the buffer could) still
    // reads bounded.
    wall->m_GlobalId.data()[22] = 'B';
    // The getter bounds what it returns as well; without that, strlen would run past the 23 bytes
    // of the copy.
    EXPECT_EQ(std::strlen(wall->getGlobalId().c_str()), 22u);

    wall->setGlobalId(KvIfcGUID("2O2Fr$t4X7Zf8NOew3FLOH"));
    EXPECT_EQ(wall->getGlobalId().toString().str(), "2O2Fr$t4X7Zf8NOew3FLOH");
    // A default-constructed id is the unset value, so storing it takes the attribute back to its
    // first state.
    wall->setGlobalId(KvIfcGUID());
    EXPECT_TRUE(wall->getGlobalId().isUnset());
}

// IfcStateEnum has five items, 0 to 4, and the item count 5 stands for unset. Values outside the
// items, such as 7 and -1, end up as 5 too, so a stored value lies between 0 and 5.
TEST_F(JoineryAccessKinds, EnumerationsStoreWhatTheValueHolds) {
    auto history = IfcOwnerHistory::createObject(model.get());
    struct Case {
        const char* name;
        IfcStateEnum value;
        std::int32_t stored;
    } cases[] = {
        {"the last item", IfcStateEnum(kIfcStateEnum_READONLYLOCKED), 4},
        {"the first item", IfcStateEnum(kIfcStateEnum_READWRITE), 0},
        {"a default value unsets", IfcStateEnum(), 5},
        {"a value above the items is unset", IfcStateEnum(IfcStateEnum_(7)), 5},
        {"a negative value is unset", IfcStateEnum(IfcStateEnum_(-1)), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history->setState(c.value);
        EXPECT_EQ(history->getState().value(), c.stored);
        EXPECT_EQ(history->getState().exists(), c.stored != 5 ? 1 : 0);
    }
    // Two enumeration members of one instance are set in turn, and the first must keep its value
    // when the second is stored.
    history->setChangeAction(IfcChangeActionEnum(kIfcChangeActionEnum_ADDED));
    history->setState(IfcStateEnum(kIfcStateEnum_LOCKED));
    EXPECT_EQ(history->getChangeAction().value(), int32_t(kIfcChangeActionEnum_ADDED));

    auto path = IfcRelConnectsPathElements::createObject(model.get());
    path->setRelatingConnectionType(IfcConnectionTypeEnum(kIfcConnectionTypeEnum_ATEND));
    // Just the relating side was set, so the related side, of the same enumeration class, must
    // still be unset.
    EXPECT_EQ(path->getRelatedConnectionType().exists(), 0) << "two members of one class";
    auto unit = IfcSIUnit::createObject(model.get());
    unit->setUnitType(IfcUnitEnum(kIfcUnitEnum_LENGTHUNIT));
    unit->setName(IfcSIUnitName(kIfcSIUnitName_METRE));
    EXPECT_EQ(unit->getUnitType().value(), int32_t(kIfcUnitEnum_LENGTHUNIT));
    // The unset value follows the number of items, so it differs by class: the prefixes are items
    // 0 to 15 and unset is 16, where IfcStateEnum has 5.
    EXPECT_EQ(unit->getPrefix().value(), 16) << "unset prefix";
}

TEST_F(JoineryAccessKinds, ReferenceIdsAreStoredAsGiven) {
    auto assigns = IfcRelAssignsToActor::createObject(model.get());
    auto role = IfcActorRole::createObject(model.get());
    auto wall = IfcWall::createObject(model.get());
    auto gone = IfcActorRole::createObject(model.get());
    // The id is taken while the instance is still in the model; removal then leaves an id that is
    // not null but refers to an erased instance.
    const KvDAIObjectId goneId = gone->ownObjectId();
    ASSERT_TRUE(model->removeEntityInstance(goneId));

    assigns->setActingRole(role->ownObjectId());
    // getActingRole returns the stored id as it is, while ActingRole goes on to open the instance.
    // The cases below depend on that difference.
    EXPECT_EQ(assigns->getActingRole(), role->ownObjectId());
    // Both pointers are brought to the common base class, so the comparison is one of object
    // identity.
    EXPECT_EQ(static_cast<KvRxObject*>(assigns->ActingRole().get()),
              static_cast<KvRxObject*>(role.get()));

    assigns->setActingRole(goneId);
    EXPECT_EQ(assigns->getActingRole(), goneId) << "an erased instance's id is kept";
    EXPECT_TRUE(assigns->getActingRole().isErased());

    // A wall is no actor role. The id is stored all the same, and the mismatch shows when
    // ActingRole opens the instance as its declared type.
    assigns->setActingRole(wall->ownObjectId());
    EXPECT_EQ(assigns->getActingRole(), wall->ownObjectId()) << "no type test on store";
    EXPECT_THROW(assigns->ActingRole(), KvError_NotThatKindOfClass);

    // A null id unsets the reference, and ActingRole then gives an empty pointer where the wrong
    // type made it throw.
    assigns->setActingRole(KvDAIObjectId());
    EXPECT_TRUE(assigns->getActingRole().isNull());
    EXPECT_FALSE(assigns->ActingRole());

    auto placement = IfcLocalPlacement::createObject(model.get());
    // Nothing tests for cycles: a placement can be stored as relative to itself, so a walk up the
    // chain cannot count on reaching an end.
    placement->setPlacementRelTo(placement->ownObjectId());
    EXPECT_EQ(placement->getPlacementRelTo(), placement->ownObjectId()) << "self-typed, id only";
}

// The pointer setter stores the id of the instance it is given, so it accepts what has an id, in
// this model or another, and fails for an instance that belongs to no model.
TEST_F(JoineryAccessKinds, ReferencesByInstance) {
    auto assigns = IfcRelAssignsToActor::createObject(model.get());
    auto role = IfcActorRole::createObject(model.get());
    KvSmartPtr<KvDAI::Model> other = modelIn();
    auto elsewhere = IfcActorRole::createObject(other.get());
    auto loose = IfcActorRole::createObject(); // in no model

    assigns->setActingRole(role.get());
    EXPECT_EQ(assigns->getActingRole(), role->ownObjectId());
    assigns->setActingRole(elsewhere.get());
    EXPECT_EQ(assigns->getActingRole(), elsewhere->ownObjectId()) << "another model's instance";

    try {
        assigns->setActingRole(loose.get());
        ADD_FAILURE() << "an instance in no model has no id to store";
    } catch (const KvDAI::DaiException&) {
        // A DaiException is what the access guards throw. It has its own handler ahead of the
        // general one, so that a refusal by a guard is not taken for the expected error.
        ADD_FAILURE() << "not an access error";
    } catch (const KvError& e) {
        EXPECT_NE(e.description().toUtf8().find("belongs to no model"), std::string::npos)
            << e.description().toUtf8();
    }
    // The setter fails before it writes, so the reference stored by the call before is still
    // there.
    EXPECT_EQ(assigns->getActingRole(), elsewhere->ownObjectId()) << "nothing stored";

    // The cast picks the instance-pointer overload rather than the one that takes an id.
    assigns->setActingRole(static_cast<IfcActorRole*>(nullptr));
    EXPECT_TRUE(assigns->getActingRole().isNull()) << "a null pointer unsets";

    auto sub = IfcGeometricRepresentationSubContext::createObject(model.get());
    sub->setParentContext(sub.get());
    EXPECT_EQ(sub->getParentContext(), sub->ownObjectId()) << "a supertype parameter takes this";

    // Points stand under the host base: their ancestors' pointer setters cannot take them, the
    // id setters can.
    auto vertex = IfcVertexPoint::createObject(model.get());
    auto point = IfcCartesianPoint::createObject(model.get());
    vertex->setVertexGeometry(point->ownObjectId());
    EXPECT_EQ(vertex->getVertexGeometry(), point->ownObjectId());
}

// IfcActorSelect has three alternatives, numbered 0 to 2. A discriminator of 3 means unset, and 4
// means that an id is held whose alternative is not yet known. The setter must carry both the
// discriminator and the id.
TEST_F(JoineryAccessKinds, SelectsCopyValueAndDiscriminator) {
    auto actor = IfcActor::createObject(model.get());
    auto person = IfcPerson::createObject(model.get());
    // The getter returns a reference to the member itself, so later stores are seen through live
    // without another call.
    const IfcActorSelect& live = actor->getTheActor();
    EXPECT_EQ(live._d(), 3) << "unset";

    IfcActorSelect chosen;
    chosen.setIfcPerson(person.get());
    actor->setTheActor(chosen);
    EXPECT_EQ(live._d(), int32_t(IfcActorSelect::kIfcPerson)) << "the reference shows the store";
    EXPECT_EQ(live.getHandle(), person->ownObjectId());
    EXPECT_EQ(&actor->getTheActor(), &live);

    // The argument is the very member being written, so a setter that cleared it before copying
    // would lose the person.
    actor->setTheActor(actor->getTheActor());
    EXPECT_EQ(live.getHandle(), person->ownObjectId()) << "self-assignment keeps the value";

    IfcActorSelect pending;
    // loadHandle sets an id without naming an alternative. The setter keeps that state and does
    // not look the instance up to settle it.
    pending.loadHandle(person->ownObjectId());
    actor->setTheActor(pending);
    EXPECT_EQ(live._d(), 4) << "an unresolved id is kept as N+1";
    EXPECT_EQ(live.getHandle(), person->ownObjectId());

    // The member holds an unresolved id here, so this also shows that a default select clears that
    // state and not just a resolved one.
    actor->setTheActor(IfcActorSelect());
    EXPECT_EQ(live._d(), 3);
    EXPECT_EQ(live.exists(), 0) << "an unset argument unsets";

    auto approval = IfcApproval::createObject(model.get());
    // Both approval attributes use IfcActorSelect; storing one must leave the other at its unset
    // 3.
    approval->setGivingApproval(chosen);
    EXPECT_EQ(approval->getRequestingApproval()._d(), 3) << "two members of one select class";
}

// LOGICAL has the values 0 to 2 with 2 for unknown, so its unset value is 3. Neither truth values
// nor integers are checked against a range when stored.
TEST_F(JoineryAccessKinds, TruthValuesAndIntegersAreStoredAsGiven) {
    auto curve = IfcBSplineCurveWithKnots::createObject(model.get());
    EXPECT_EQ(curve->getSelfIntersect().value(), 3) << "inherited LOGICAL, unset";
    curve->setSelfIntersect(KvDAI::Logical(KvDAI::Logical::kUnknown));
    EXPECT_EQ(curve->getSelfIntersect().value(), 2);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    // A negative degree is stored like any other number.
    curve->setDegree(-2147483647 - 1);
    EXPECT_EQ(curve->getDegree(), -2147483647 - 1);
    auto poly = IfcIndexedPolyCurve::createObject(model.get());
    // Unlike an enumeration, which turns a value outside its items into unset, a Boolean keeps the
    // 7 it was built with.
    poly->setSelfIntersect(KvDAI::Boolean(7));
    EXPECT_EQ(poly->getSelfIntersect().value(), 7) << "BOOLEAN here, any 32-bit value kept";
    auto exponents = IfcDimensionalExponents::createObject(model.get());
    exponents->setLengthExponent(-3);
    EXPECT_EQ(exponents->getLengthExponent(), -3);
    auto history = IfcOwnerHistory::createObject(model.get());
    history->setCreationDate(1700000000);
    EXPECT_EQ(history->getCreationDate(), 1700000000) << "IfcTimeStamp is an int";
    auto style = IfcFillAreaStyle::createObject(model.get());
    style->setModelorDraughting(KvDAI::Boolean(KvDAI::Boolean::kTrue));
    EXPECT_EQ(style->getModelorDraughting().value(), 1);
}

// An INTEGER member keeps 64 bits (EXPRESS sets INTEGER no bound) and a flag for unset; its
// 32-bit getter gives every value that fits, 2147483647 included, and fails for one that does
// not (DaiException 410, the getter named), neither wrapping it nor calling it unset.
TEST_F(JoineryAccessKinds, IntegerGettersGiveWhatFitsAndFailForTheRest) {
    auto history = IfcOwnerHistory::createObject(model.get());
    // The unset value of the getter is also a legal value, so the getter alone cannot tell the two
    // apart; isSet can, as the next lines show.
    EXPECT_EQ(history->getCreationDate(), 2147483647) << "unset: the getters' unset value";
    EXPECT_FALSE(history->m_CreationDate.isSet());
    history->setCreationDate(2147483647);
    EXPECT_TRUE(history->m_CreationDate.isSet()) << "2147483647 is a value";
    EXPECT_EQ(history->getCreationDate(), 2147483647);
    const int64_t millis = 1700000000000; // a millisecond IfcTimeStamp
    // The typed setter takes an int, so a 64-bit value has to come in through the late-bound
    // putAttr, which uses the lower-case attribute name.
    ASSERT_TRUE(history->putAttr("creationdate", KvRxValue(millis)));
    EXPECT_EQ(history->m_CreationDate.value(), millis);
    try {
        (void)history->getCreationDate();
        ADD_FAILURE() << "a value outside 32 bits was returned";
    } catch (const KvDAI::DaiException& e) {
        EXPECT_EQ(e.daiCode(), 410u);
        EXPECT_EQ(e.location().str(), "KvIfc4x2::IfcOwnerHistory::getCreationDate");
        // The message must carry the value that did not fit, so that a caller can report it.
        EXPECT_NE(e.text().str().find("1700000000000"), std::string::npos) << e.text().str();
    }
    const KvRxValue late = history->getAttr("creationdate");
    // getPtr gives null when the value holds another type, so this is asserted before the pointer
    // is read.
    ASSERT_NE(late.getPtr<int64_t>(), nullptr) << "the late-bound read gives all 64 bits";
    EXPECT_EQ(*late.getPtr<int64_t>(), millis);
    // INT32_MIN is the lowest value that fits. It must be returned, not refused or taken for
    // unset.
    ASSERT_TRUE(history->putAttr("creationdate", KvRxValue(int64_t(INT32_MIN))));
    EXPECT_EQ(history->getCreationDate(), INT32_MIN);
    EXPECT_TRUE(history->testAttr("creationdate"));
    history->unsetAttr("creationdate");
    EXPECT_FALSE(history->testAttr("creationdate"));
}

// INTEGER aggregate members keep 64 bits too: the 32-bit getters of a LIST, a SET and a LIST OF
// LIST give every member that fits (2147483647 included) and fail with 410 for that call when
// one does not, leaving the caller's array as it was; other calls go on; the setters widen.
TEST_F(JoineryAccessKinds, IntegerListGettersGiveWhatFitsAndFailForTheRest) {
    // 2 to the power 40 is 1099511627776, far above the largest 32-bit value, 2147483647.
    const int64_t wide = int64_t(1) << 40;
    // Runs a getter that must fail and checks the code, the accessor named as the location and the
    // offending member in the text. A call that returns is a failure too.
    auto expect410 = [](auto call, const char* location, const char* value) {
        try {
            call();
            ADD_FAILURE() << location << ": a member outside 32 bits was returned";
        } catch (const KvDAI::DaiException& e) {
            EXPECT_EQ(e.daiCode(), 410u);
            EXPECT_EQ(e.location().str(), location);
            EXPECT_NE(e.text().str().find(value), std::string::npos) << e.text().str();
        }
    };
    auto face = IfcIndexedPolygonalFace::createObject(model.get());
    // The list holds both ends of the 32-bit range, so a getter with a bound off by one would fail
    // here.
    face->setCoordIndex(KvArray<int>{1, 2147483647, INT32_MIN});
    KvArray<int> members;
    face->getCoordIndex(members);
    EXPECT_EQ(members, (KvArray<int>{1, 2147483647, INT32_MIN}));
    EXPECT_EQ(face->m_CoordIndex.instance<int64_t>()->getArray(),
              (KvArray<int64_t>{1, 2147483647, INT32_MIN}));
    // The wide member stands between two that fit. A getter that filled the caller's array while
    // converting would have written the 1 before it failed.
    const KvArray<int64_t> wideMembers{1, wide, 3};
    ASSERT_TRUE(face->putAttr(
        "coordindex", KvRxValue(KvRxValueType::Desc<KvArray<int64_t>>::value(), &wideMembers)));
    // The array is given a known content, 7, so that any change made by the failing call would
    // show.
    members = KvArray<int>{7};
    expect410([&] { face->getCoordIndex(members); },
              "KvIfc4x2::IfcIndexedPolygonalFace::getCoordIndex", "1099511627776");
    EXPECT_EQ(members, (KvArray<int>{7})) << "the failed call leaves the array as it was";
    const KvRxValue late = face->getAttr("coordindex");
    KvRxValue converted;
    // The late-bound value is converted to an array of 64-bit integers before its pointer is read,
    // and getPtr is called for exactly that type.
    ASSERT_TRUE(late.convertTo(KvRxValueType::Desc<KvArray<int64_t>>::value(), converted));
    EXPECT_EQ(*converted.getPtr<KvArray<int64_t>>(), (KvArray<int64_t>{1, wide, 3}))
        << "the late-bound read gives all 64 bits";

    auto pattern = IfcRecurrencePattern::createObject(model.get());
    pattern->setDayComponent(KvArray<int>{15, 1});
    pattern->getDayComponent(members);
    EXPECT_EQ(members, (KvArray<int>{1, 15})) << "a SET is sorted";
    // This writes to the member's own 64-bit aggregate and so goes round the int setter. The
    // negative value tests the lower bound, where the face tested the upper one.
    pattern->m_DayComponent.instance<int64_t>()->assign(KvArray<int64_t>{1, -wide});
    expect410([&] { pattern->getDayComponent(members); },
              "KvIfc4x2::IfcRecurrencePattern::getDayComponent", "-1099511627776");
    // The failure belongs to the stored value and not to the instance: once the wide list is
    // replaced, the same getter works again.
    face->setCoordIndex(KvArray<int>{4, 5, 6});
    face->getCoordIndex(members);
    EXPECT_EQ(members, (KvArray<int>{4, 5, 6})) << "another call goes on";

    auto mesh = IfcTriangulatedFaceSet::createObject(model.get());
    mesh->setCoordIndex(KvArray<KvArray<int>>{{1, 2, 3}, {2147483647, 2, 1}});
    KvArray<KvArray<int>> rows;
    mesh->getCoordIndex(rows);
    EXPECT_EQ(rows, (KvArray<KvArray<int>>{{1, 2, 3}, {2147483647, 2, 1}}));
    // The first row fits and the second starts with the wide value, so the getter meets it after
    // one good row.
    const KvArray<KvArray<int64_t>> wideRows{{1, 2, 3}, {INT64_MAX, 2, 1}};
    ASSERT_TRUE(mesh->putAttr(
        "coordindex",
        KvRxValue(KvRxValueType::Desc<KvArray<KvArray<int64_t>>>::value(), &wideRows)));
    expect410([&] { mesh->getCoordIndex(rows); }, "KvIfc4x2::IfcTriangulatedFaceSet::getCoordIndex",
              "9223372036854775807");
    // rows still holds what the earlier good read gave, including 2147483647 in the place where
    // the stored value no longer fits.
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][0], 2147483647) << "the failed call leaves the rows as they were";
}

} // namespace
