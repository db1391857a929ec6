// The select base: value kinds, ownership, ordering and instance handles.
#include <sdai/Model.h>
#include <sdai/Schema.h>
#include <sdai/Select.h>
#include <sdai/ValueTypes.h>

#include "TestInstance.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace KvDAI;

namespace {

// A select of five alternatives, as the generated classes build them: two entities, a label, a
// real and an index list. N = 5 is unset, 6 pending.
class TestSelect : public Select {
public:
    // The order of the enumerators decides how typed values sort: the label, 2, comes before the
    // real, 3, whatever the values are.
    enum eTestSelect : int32_t {
        kPerson,
        kOrganization,
        kLabel,
        kReal,
        kArcIndex,
        kUnset,
        kPending
    };
    TestSelect() = default;
    // The base copies the kind and the value. The discriminator lives in this class and has to be
    // copied beside them, or the copy would hold a value under kUnset.
    TestSelect(const TestSelect& o)
        : Select(o)
        , m_d(o.m_d) {}
    TestSelect& operator=(const TestSelect& o) {
        // The base goes first and the discriminator second, so whatever the base assignment does
        // to m_d through unset() is overwritten.
        Select::operator=(o);
        m_d = o.m_d;
        return *this;
    }
    int32_t _d() const override { return m_d; }
    void setLabel(const KvAnsiString& v) {
        // The kind is overwritten before setString runs, so the base store cannot learn from
        // m_valueKind what the slot held until then. The leak test below drives this order.
        m_valueKind = kSelectString;
        m_d = kLabel;
        setString(v);
    }
    void setReal(double v) {
        m_valueKind = kSelectDouble;
        m_d = kReal;
        setDouble(v);
    }
    void setArcIndex(const KvArray<int>& v) {
        m_valueKind = kSelectAggr;
        m_value.aggr = new Aggr(List<int64_t>::defaultInstance()); // as generated code writes it
        m_d = kArcIndex;
        // The numbers go into the aggregate just placed in the slot, so the aggregate has to be
        // there first: its type decides which arrays the slot accepts.
        setInt32Array(v);
    }
    void chooseArcIndexByName() {
        // nullify() calls unset(), which puts m_d back to kUnset. It has to run before the three
        // assignments, or the chosen alternative would be lost again.
        nullify();
        m_valueKind = kSelectAggr;
        m_value.aggr = new Aggr(List<int64_t>::defaultInstance());
        m_d = kArcIndex;
    }
    int32_t m_d = kUnset;

protected:
    // Finds the alternative from the type of the instance. On false m_d is left as it was, which
    // lets an unresolved handle stay pending.
    bool setHandleD(const KvDAIObjectId& id) override {
        KvSmartPtr<ApplicationInstance> inst = id.openObject();
        // A null id and the id of a removed instance both open to nothing, so there is no type to
        // choose by.
        if (!inst)
            return false;
        if (inst->isKindOf("IfcPerson"))
            m_d = kPerson;
        else if (inst->isKindOf("IfcOrganization"))
            m_d = kOrganization;
        else
            return false;
        return true;
    }
    void setHandleOnLoad(const KvDAIObjectId& id) override {
        Select::setHandleOnLoad(id);
        // Set after the base call so that pending is the final state. The instance is not opened
        // here; resolvePendingHandle() finds the alternative later.
        m_d = kPending;
    }
    void unset() override { m_d = kUnset; }
};

class SelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        schema = Schema::createObject();
        KvDAI::Entity* dummy = nullptr;
        // The smart pointer returned here dies with the statement. The plain pointers therefore
        // count on the schema passed in to keep the entities alive, and must not be used after it.
        person = Entity::createObject(schema.get(), "IfcPerson", true, dummy, nullptr).get();
        organization =
            Entity::createObject(schema.get(), "IfcOrganization", true, dummy, nullptr).get();
        other = Entity::createObject(schema.get(), "IfcWall", true, dummy, nullptr).get();
        model = Model::createObject(schema, kSdaiReadWrite);
    }
    KvDAIObjectId add(Entity* type) {
        return model->appendEntityInstance(TestInstance::make(type));
    }

    KvSmartPtr<Schema> schema;
    Entity* person = nullptr;
    Entity* organization = nullptr;
    Entity* other = nullptr;
    // Declared last, so destroyed first: the fixture lets go of the model before the schema whose
    // entities its instances point to.
    KvSmartPtr<Model> model;
};

TEST_F(SelectTest, EachValueKindIsStoredAndReadBack) {
    TestSelect s;
    EXPECT_EQ(s.exists(), 0);
    struct Case {
        const char* name;
        std::function<void(Select&)> store;
        int32_t kind;
    };
    const Case cases[] = {
        {"integer", [](Select& x) { x.setInt32(-4); }, 2},
        {"real", [](Select& x) { x.setDouble(2.5); }, 6},
        {"boolean", [](Select& x) { x.setBoolean(Boolean(Boolean::kTrue)); }, 7},
        {"logical", [](Select& x) { x.setLogical(Logical(Logical::kUnknown)); }, 8},
        {"string", [](Select& x) { x.setString(KvAnsiString("abc")); }, 12},
        {"enum", [](Select& x) { x.setEnum(4); }, 15},
        {"aggregate",
         [](Select& x) {
             // The case before leaves an enum value in the slot, so the array store cannot count
             // on finding an aggregate there.
             x.setInt32Array(KvArray<int>{1, 2});
         },
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one select, so each store after the first also replaces a value of
        // another kind.
        c.store(s);
        EXPECT_EQ(s.valueKind(), c.kind);
        EXPECT_EQ(s.exists(), 1);
    }
    int i = 0;
    double d = 0;
    KvAnsiString text;
    unsigned long e = 0;
    Aggr* aggr = nullptr;
    s.setInt32(-4);
    EXPECT_TRUE(s.getInt32(i));
    EXPECT_EQ(i, -4);
    EXPECT_FALSE(s.getDouble(d)) << "another kind is not read";
    // The byte 0xFF never occurs in UTF-8, so a store that decoded or converted the text would not
    // give it back unchanged.
    s.setString(KvAnsiString("\xFF"));
    EXPECT_TRUE(s.getString(text));
    EXPECT_EQ(text, "\xFF");
    s.setEnum(4);
    EXPECT_TRUE(s.getEnum(e));
    EXPECT_EQ(e, 4u);
    s.setDoubleArray(KvArray<double>{1.5});
    ASSERT_TRUE(s.getAggr(aggr));
    EXPECT_EQ(aggr->getMemberCount(), 1);
    s.nullify();
    EXPECT_EQ(s.exists(), 0);
    EXPECT_EQ(s.m_d, TestSelect::kUnset) << "nullify reaches the unset hook";
}

TEST_F(SelectTest, GeneratedStyleWritesNeverLeakTheOldValue) {
    // Run under AddressSanitizer: every path below must free what it replaces.
    TestSelect s;
    s.setLabel(KvAnsiString("a"));
    s.setArcIndex(KvArray<int>{1, 2, 3});
    // getAggr hands out a plain pointer that nobody here deletes. It is fetched again after the
    // select has changed, and not used across a store.
    Aggr* aggr = nullptr;
    ASSERT_TRUE(s.getAggr(aggr));
    EXPECT_EQ(aggr->getMemberCount(), 3);
    s.setReal(1.0);
    EXPECT_EQ(s.valueKind(), 6);
    s.chooseArcIndexByName();
    s.setLabel(KvAnsiString("kind and slot overwritten before the store"));
    s.chooseArcIndexByName();
    // The second call replaces an aggregate that has no members yet, which has to be freed like a
    // filled one.
    s.chooseArcIndexByName();
    // The select counts as having a value although its aggregate is still nil: the choice of the
    // alternative is enough.
    EXPECT_EQ(s.exists(), 1);
    TestSelect copy(s);
    s.setLabel(KvAnsiString("b"));
    ASSERT_TRUE(copy.getAggr(aggr));
    EXPECT_TRUE(aggr->isNil()) << "the copy owns its own nil aggregate";
}

TEST_F(SelectTest, CopyAndSelfAssignmentKeepValueAndDiscriminator) {
    TestSelect s;
    s.setLabel(KvAnsiString("text"));
    // An assignment that freed its own value before copying from the other side would lose the
    // text here.
    s = s;
    KvAnsiString text;
    EXPECT_TRUE(s.getString(text));
    EXPECT_EQ(text, "text");
    TestSelect t;
    t = s;
    // Changing the source after the assignment shows that the target has its own text and does not
    // share it.
    s.setLabel(KvAnsiString("changed"));
    EXPECT_TRUE(t.getString(text));
    EXPECT_EQ(text, "text");
    EXPECT_EQ(t.m_d, TestSelect::kLabel);
}

TEST_F(SelectTest, SetHandleTakesTheAlternativeFromTheInstance) {
    TestSelect s;
    EXPECT_TRUE(s.setHandle(add(organization)));
    EXPECT_EQ(s.m_d, TestSelect::kOrganization);
    EXPECT_EQ(s.valueKind(), 13);
    // The select gets a value first, so the refused handle below has something to clear.
    s.setLabel(KvAnsiString("x"));
    EXPECT_FALSE(s.setHandle(add(other))) << "no alternative takes a wall";
    EXPECT_EQ(s.exists(), 0) << "empty rather than a stale alternative";
    EXPECT_EQ(s.m_d, TestSelect::kUnset);
    EXPECT_FALSE(s.setHandle(KvDAIObjectId()));
    EXPECT_EQ(s.exists(), 0);
}

TEST_F(SelectTest, PendingHandlesResolveOnceTheyCanBeOpened) {
    const KvDAIObjectId id = add(person);
    TestSelect s;
    // Loading leaves the person unopened: the id is stored and the discriminator reads kPending.
    s.loadHandle(id);
    EXPECT_EQ(s.m_d, TestSelect::kPending);
    EXPECT_EQ(s.exists(), 1) << "a pending handle counts as a value";
    EXPECT_EQ(s.getHandle(), id);
    TestSelect copy(s);
    EXPECT_EQ(copy.m_d, TestSelect::kPending) << "copying does not resolve";
    s.resolvePendingHandle();
    EXPECT_EQ(s.m_d, TestSelect::kPerson);

    model->removeEntityInstance(id);
    // The copy is still pending and its instance is now gone, so setHandleD() returns false.
    // Unlike setHandle(), resolving then keeps the id and the pending state.
    copy.resolvePendingHandle();
    EXPECT_EQ(copy.m_d, TestSelect::kPending) << "an id that opens nothing stays pending";
}

TEST_F(SelectTest, OrderIsStrictAndComparesHandlesByIdOnly) {
    const KvDAIObjectId p1 = add(person);
    const KvDAIObjectId p2 = add(person);
    TestSelect unset, pending, resolved, later, label, real1, real2;
    // pending and resolved hold the same id under different discriminators, kPending and kPerson.
    // Comparing the discriminators of handles would make them unequal and move a member of a
    // sorted set once it resolves.
    pending.loadHandle(p1);
    resolved.setHandle(p1);
    later.setHandle(p2);
    label.setLabel(KvAnsiString("a"));
    real1.setReal(1.0);
    real2.setReal(2.0);
    EXPECT_TRUE(pending == resolved) << "resolving a handle cannot reorder a set";
    // The whole order is: unset, then handles by id, then typed values by discriminator and,
    // within one discriminator, by value.
    EXPECT_TRUE(unset < pending);
    EXPECT_TRUE(resolved < later);
    EXPECT_TRUE(later < label) << "ids before typed values";
    EXPECT_TRUE(label < real1) << "typed values by discriminator first";
    EXPECT_TRUE(real1 < real2);
    EXPECT_FALSE(real2 < real1);
    EXPECT_FALSE(real1 < real1);

    SetBounded<TestSelect, 1, -1> set;
    set.createEmpty();
    // Five values go in with real2 twice. The set drops the repeat and sorts the rest to unset,
    // label, 1.0, 2.0.
    set.instance<TestSelect>()->assign(KvArray<TestSelect>{real2, label, real1, real2, unset});
    const KvArray<TestSelect>& m = set.instance<TestSelect>()->getArray();
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0].exists(), 0);
    EXPECT_EQ(m[1].m_d, TestSelect::kLabel) << "each discriminator moves with its value";
    double d = 0;
    EXPECT_TRUE(m[3].getDouble(d));
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(m[3].m_d, TestSelect::kReal);
}

TEST_F(SelectTest, ArrayStoresCopyIntoTheAggregateInTheSlot) {
    TestSelect s;
    KvArray<int> values{4, 5};
    s.setArcIndex(values);
    // The caller's array is changed after the store; the 4 read back below shows that the
    // aggregate holds a copy.
    values[0] = 0;
    Aggr* aggr = nullptr;
    ASSERT_TRUE(s.getAggr(aggr));
    // The ints were stored as int64_t, the member type of the list that setArcIndex() put in the
    // slot, and have to be read back as that type.
    EXPECT_EQ(aggr->instance<int64_t>()->getArray()[0], 4);
    EXPECT_FALSE(s.setDoubleArray(KvArray<double>{1.0})) << "the slot holds a list of int";
    EXPECT_EQ(aggr->getMemberCount(), 2);
}

} // namespace

namespace {

TEST_F(SelectTest, RuntimeValueConversionsRoundTrip) {
    const KvDAIObjectId p = add(person);
    struct Case {
        const char* name;
        KvRxValue value;
        // The C++ type inside the value decides the kind: an int32_t becomes 2 and a uint32_t
        // becomes 15, so the casts in the table matter.
        int32_t kind;
    };
    const Case cases[] = {
        {"id", KvRxValue(p), 13},
        {"integer", KvRxValue(int32_t(5)), 2},
        {"real", KvRxValue(1.25), 6},
        {"text", KvRxValue(KvAnsiString("abc")), 12},
        {"boolean", KvRxValue(Boolean(Boolean::kFalse)), 7},
        {"logical", KvRxValue(Logical(Logical::kUnknown)), 8},
        {"enum item", KvRxValue(uint32_t(3)), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSelect s;
        ASSERT_TRUE(_subFromValueType(c.value, &s));
        EXPECT_EQ(s.valueKind(), c.kind);
        const KvRxValue back = _subToValueType(&s);
        EXPECT_TRUE(back == c.value);
    }
    TestSelect source;
    source.setLabel(KvAnsiString("carried"));
    // The block carries the address of the source select, which therefore has to outlive the
    // conversion below.
    AttributeDataBlock block{&source};
    TestSelect target;
    EXPECT_TRUE(_subFromValueType(KvRxValue(block), &target));
    KvAnsiString text;
    EXPECT_TRUE(target.getString(text));
    EXPECT_EQ(text, "carried");
    // The target still holds the text here. The refused handle empties it, which is why converting
    // it back gives an empty value on the next line.
    EXPECT_FALSE(_subFromValueType(KvRxValue(add(other)), &target)) << "no alternative";
    EXPECT_TRUE(_subToValueType(&target).isEmpty());
    EXPECT_EQ(objectIdFromValue(KvRxValue(p)), p);
    EXPECT_TRUE(objectIdFromValue(KvRxValue(1.0)).isNull());
    EXPECT_EQ(KvRxValue(p).toString(),
              KvString::fromUtf8("#" + std::to_string(p.stub()->instanceNumber())));
    EXPECT_EQ(KvRxValueType::Desc<List<double>*>::value().name(), KvString(u"KvDAI::List<double>"));
}

} // namespace
