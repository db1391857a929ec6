// Aggregates: nil and empty, bounds, index errors, sets, arrays, nested lists, sharing.
#include <sdai/Aggr.h>
#include <sdai/Model.h>
#include <sdai/ValueTypes.h>

#include "TestInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>

using namespace KvDAI;

namespace {

template <class F>
DaiException daiThrown(F&& f) {
    try {
        f();
    } catch (const DaiException& e) {
        return e;
    }
    ADD_FAILURE() << "no DaiException";
    return DaiException(0, "", "");
}

TEST(AggrTest, NilMembersShareOneDefaultAndOwnNothing) {
    List<int> a, b;
    EXPECT_TRUE(a.isNil());
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.aggrInstance(), b.aggrInstance()) << "one shared nil instance per member type";
    EXPECT_NE(a.aggrInstance(), List<double>().aggrInstance());
    EXPECT_NE((SetBounded<int, 1, -1>().aggrInstance()), (SetBounded<int, 0, -1>().aggrInstance()));
    a.createEmpty();
    EXPECT_FALSE(a.isNil()) << "empty but set";
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.isNil()) << "filling one leaves the other nil";
    a.clear();
    EXPECT_TRUE(a.isNil()) << "clear returns to nil, not to empty";
    EXPECT_EQ(a.aggrInstance(), b.aggrInstance());
}

TEST(AggrTest, BoundsAndKindsPerClass) {
    struct Case {
        const char* name;
        Aggr aggr;
        AggrType kind;
        int32_t lower, upper;
    };
    Case cases[] = {
        {"list", List<int>(), kListAggr, 0, 0},
        {"set", Set<KvDAIObjectId>(), kSetAggr, 0, -1},
        {"set [1:?]", SetBounded<KvDAIObjectId, 1, -1>(), kSetAggr, 1, -1},
        {"set [1:5]", SetBounded<double, 1, 5>(), kSetAggr, 1, 5},
        {"array [1:2]", ArrayBounded<double, 1, 2>(), kArrayAggr, 1, 2},
        {"list of list", List2d<List<int>>(), kListAggr, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.aggr.createEmpty();
        EXPECT_FALSE(c.aggr.isNil());
        EXPECT_EQ(c.aggr.aggrType(), c.kind);
        EXPECT_EQ(c.aggr.getLowerBound(), c.lower);
        EXPECT_EQ(c.aggr.getUpperBound(), c.upper);
    }
}

// isNilOf answers for a nil aggregate of the asked member type and one of the asked kinds only;
// an aggregate with an instance of its own is not nil, even when empty.
TEST(AggrTest, NilOfAKindAndMemberType) {
    const uint32_t list = 1u << kListAggr, set = 1u << kSetAggr, array = 1u << kArrayAggr;
    List<int> ints;
    SetBounded<KvDAIObjectId, 1, -1> refs;
    ArrayBounded<double, 1, 3> reals;
    List<KvDAIObjectId> owned;
    owned.createEmpty();
    const struct {
        const Aggr* aggr;
        const char* type;
        uint32_t kinds;
        bool nil;
    } cases[] = {
        {&ints, typeid(int).name(), list, true},
        {&ints, typeid(int).name(), set | array, false},
        {&ints, typeid(double).name(), list, false},
        {&refs, typeid(KvDAIObjectId).name(), set | (1u << kBagAggr), true},
        {&refs, typeid(KvDAIObjectId).name(), list, false},
        {&reals, typeid(double).name(), array, true},
        {&reals, typeid(int).name(), array, false},
        {&owned, typeid(KvDAIObjectId).name(), list, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.aggr->aggrInstance()->isNilOf(c.type, c.kinds), c.nil)
            << c.type << " kinds " << c.kinds;
    // A text equal to the type's name (another library's copy) answers as the name does.
    const std::string copy = typeid(int).name();
    EXPECT_TRUE(ints.aggrInstance()->isNilOf(copy.c_str(), list));
}

TEST(AggrTest, ListAssignKeepsOrderAndSharesBufferCopyOnWrite) {
    List<int> list;
    list.createEmpty();
    KvArray<int> values{3, 1, 3};
    list.instance<int>()->assign(values);
    EXPECT_TRUE(values.isShared()) << "the list shares the caller's buffer";
    values[0] = 99; // the caller's change copies first
    const KvArray<int>& members = list.instance<int>()->getArray();
    ASSERT_EQ(members.size(), 3);
    EXPECT_EQ(members[0], 3);
    EXPECT_EQ(members[1], 1);
    EXPECT_EQ(members[2], 3);
    EXPECT_EQ(list.getUpperBound(), 3) << "a list reports its count as upper bound";

    KvArray<int> out;
    out = list.instance<int>()->getArray();
    out.append(7);
    EXPECT_EQ(list.getMemberCount(), 3) << "changing a copy never reaches the aggregate";
}

TEST(AggrTest, SetAssignSortsAndDropsRepeatsWithoutTouchingTheArray) {
    KvSmartPtr<Model> model = Model::createObject();
    const KvDAIObjectId a = model->appendEntityInstance(TestInstance::make());
    const KvDAIObjectId b = model->appendEntityInstance(TestInstance::make());
    SetBounded<KvDAIObjectId, 1, -1> set;
    set.createEmpty();
    KvArray<KvDAIObjectId> given{b, a, b, KvDAIObjectId(), KvDAIObjectId()};
    set.instance<KvDAIObjectId>()->assign(given);
    const KvArray<KvDAIObjectId>& m = set.instance<KvDAIObjectId>()->getArray();
    ASSERT_EQ(m.size(), 3);
    EXPECT_TRUE(m[0].isNull()) << "null ids kept once, first in the order";
    EXPECT_EQ(m[1], a);
    EXPECT_EQ(m[2], b);
    EXPECT_EQ(given.size(), 5);
    EXPECT_EQ(given[0], b) << "the caller's array keeps its order";
}

TEST(AggrTest, SetAddRefusesRepeatsAndMembersBeyondTheUpperBound) {
    SetBounded<int, 1, 2> set;
    set.createEmpty();
    auto* inst = unorderedInstanceOf<int>(set);
    EXPECT_TRUE(inst->add(5));
    EXPECT_FALSE(inst->add(5)) << "an equal member is refused";
    EXPECT_TRUE(inst->add(1));
    EXPECT_FALSE(inst->add(3)) << "the upper bound 2 is reached";
    ASSERT_EQ(set.getMemberCount(), 2);
    EXPECT_EQ(inst->getArray()[0], 1) << "members kept in order";
    Set<int> open;
    open.createEmpty();
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(unorderedInstanceOf<int>(open)->add(50 - i));
    EXPECT_EQ(open.getMemberCount(), 50) << "-1 never refuses";
}

TEST(AggrTest, RealSetsOrderNanLastAndTreatNansAsEqual) {
    Set<double> set;
    set.createEmpty();
    const double nan = std::nan("");
    set.instance<double>()->assign(KvArray<double>{2.0, nan, -1.0, nan, 2.0});
    const KvArray<double>& m = set.instance<double>()->getArray();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0], -1.0);
    EXPECT_EQ(m[1], 2.0);
    EXPECT_TRUE(std::isnan(m[2]));
}

TEST(AggrTest, TypedAccessThrows380ForNilAndOtherMemberTypes) {
    struct Case {
        const char* name;
        bool createEmpty;
    };
    for (const Case c : {Case{"nil", false}, Case{"other member type", true}}) {
        SCOPED_TRACE(c.name);
        List<double> list;
        if (c.createEmpty)
            list.createEmpty();
        const DaiException e = daiThrown([&] { list.instance<int>(); });
        EXPECT_EQ(e.daiCode(), 380u);
        EXPECT_EQ(e.code(), KvResult(380));
        EXPECT_EQ(e.text(), "Aggregate instance does not exist.");
        EXPECT_EQ(e.location(), "KvDAI::Aggr::instance");
    }
    Set<int> set;
    set.createEmpty();
    EXPECT_EQ(daiThrown([&] { orderedInstanceOf<int>(set); }).daiCode(), 380u)
        << "a set is no ordered instance";
}

TEST(AggrTest, OrderedIndexChecksGive470WithTheTypeInTheLocation) {
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* location;
    };
    List<int> ints;
    ints.createEmpty();
    List<double> doubles;
    doubles.createEmpty();
    List<KvDAIObjectId> ids;
    ids.createEmpty();
    List<KvAnsiString> texts;
    texts.createEmpty();
    List2d<List<int>> rows;
    rows.createEmpty();
    ArrayBounded<double, 1, 2> array;
    array.createEmpty();
    const std::string prefix = "KvDAI::AggrOrdered::AggrOrderedInstance<";
    Case cases[] = {
        {"int put beyond count", [&] { orderedInstanceOf<int>(ints)->putByIndex(1, 5); }, "int"},
        {"double negative", [&] { orderedInstanceOf<double>(doubles)->putByIndex(-1, 1.0); },
         "double"},
        {"id read of empty", [&] { orderedInstanceOf<KvDAIObjectId>(ids)->getByIndex(0); },
         "class KvDAIObjectId"},
        {"text put beyond count",
         [&] { orderedInstanceOf<KvAnsiString>(texts)->putByIndex(2, KvAnsiString("x")); },
         "class KvAnsiString"},
        {"row beyond count", [&] { rows.createAggrInstanceByIndex(1); }, "class KvDAI::Aggr *"},
        {"array below lower", [&] { orderedInstanceOf<double>(array)->putByIndex(0, 1.0); },
         "double"},
        {"array above upper", [&] { orderedInstanceOf<double>(array)->putByIndex(3, 1.0); },
         "double"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DaiException e = daiThrown(c.action);
        EXPECT_EQ(e.daiCode(), 470u);
        EXPECT_EQ(e.text(), "Index invalid ") << "with its trailing blank";
        EXPECT_EQ(e.location().str(), prefix + c.location + ">::indexCheck");
    }
}

TEST(AggrTest, ListPutAtCountAppendsAndArrayFillsFromItsLowerIndex) {
    List<int> list;
    list.createEmpty();
    auto* inst = orderedInstanceOf<int>(list);
    for (int i = 0; i < 3; ++i)
        inst->putByIndex(i, 10 * i);
    inst->putByIndex(1, 7);
    EXPECT_EQ(list.getMemberCount(), 3);
    EXPECT_EQ(inst->getByIndex(1), 7);

    ArrayBounded<double, 1, 2> array;
    array.createEmpty();
    orderedInstanceOf<double>(array)->putByIndex(2, 4.5);
    ASSERT_EQ(array.getMemberCount(), 2);
    EXPECT_TRUE(std::isnan(orderedInstanceOf<double>(array)->getByIndex(1)))
        << "a position not given holds the unset REAL";
    EXPECT_EQ(orderedInstanceOf<double>(array)->getByIndex(2), 4.5);
}

TEST(AggrTest, ArrayAssignRefusesALongerArrayWith1000AndKeepsItsMembers) {
    ArrayBounded<double, 1, 2> array;
    array.createEmpty();
    array.instance<double>()->assign(KvArray<double>{1.0});
    EXPECT_EQ(array.getMemberCount(), 1) << "a shorter array is stored as is";
    const DaiException e = daiThrown([&] {
        array.instance<double>()->assign(KvArray<double>{1.0, 2.0, 3.0});
    });
    EXPECT_EQ(e.daiCode(), 1000u);
    EXPECT_EQ(e.text(), "Underlying system error");
    EXPECT_EQ(e.location(), "KvDAI::Array<double>::ArrayInstance::checkArrayBeforeSet");
    EXPECT_EQ(array.getMemberCount(), 1);
}

TEST(AggrTest, NestedListRowsAreCreatedByIndexOwnedAndReplaced) {
    List2d<List<double>> rows;
    EXPECT_EQ(rows.createAggrInstanceByIndex(0), nullptr) << "nil: nothing happens";
    EXPECT_TRUE(rows.isNil());
    rows.createEmpty();
    Aggr* first = rows.createAggrInstanceByIndex(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isNil()) << "a new row is empty, not nil";
    orderedInstanceOf<double>(*first)->putByIndex(0, 1.5);
    Aggr* second = rows.createAggrInstanceByIndex(1);
    orderedInstanceOf<double>(*second)->putByIndex(0, 2.5);
    EXPECT_EQ(rows.getMemberCount(), 2);
    Aggr* replaced = rows.createAggrInstanceByIndex(0);
    EXPECT_EQ(replaced->getMemberCount(), 0) << "the row that was there is replaced";
    List2d<List<double>> copy(rows);
    Aggr* copiedRow = orderedInstanceOf<Aggr*>(copy)->getByIndex(1);
    EXPECT_NE(copiedRow, second) << "copies own their rows";
    EXPECT_EQ(orderedInstanceOf<double>(*copiedRow)->getByIndex(0), 2.5);
    rows.clear();
    EXPECT_TRUE(rows.isNil());
    EXPECT_EQ(copy.getMemberCount(), 2);
}

TEST(AggrTest, CopiesAreDeepAndNilStaysNil) {
    List<KvAnsiString> a;
    List<KvAnsiString> nilCopy(a);
    EXPECT_TRUE(nilCopy.isNil());
    a.createEmpty();
    a.instance<KvAnsiString>()->assign(KvArray<KvAnsiString>{KvAnsiString("x")});
    Aggr b(a);
    b.instance<KvAnsiString>()->m_array.append(KvAnsiString("y"));
    EXPECT_EQ(a.getMemberCount(), 1);
    EXPECT_EQ(b.getMemberCount(), 2);
    b = b;
    EXPECT_EQ(b.getMemberCount(), 2) << "self-assignment keeps the members";
    b = nilCopy;
    EXPECT_TRUE(b.isNil());
}

TEST(AggrTest, IteratorWalksMembersAsRuntimeValues) {
    KvSmartPtr<Model> model = Model::createObject();
    const KvDAIObjectId a = model->appendEntityInstance(TestInstance::make());
    Set<KvDAIObjectId> set;
    set.createEmpty();
    unorderedInstanceOf<KvDAIObjectId>(set)->add(a);
    KvSharedPtr<Iterator> it = set.createIterator();
    it->beginning();
    ASSERT_TRUE(it->next());
    const KvRxValue member = it->getCurrentMember();
    const KvDAIObjectId* got = member.getPtr<KvDAIObjectId>();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, a);
    EXPECT_FALSE(it->next());
    EXPECT_TRUE(it->getCurrentMember().isEmpty());
}

} // namespace
