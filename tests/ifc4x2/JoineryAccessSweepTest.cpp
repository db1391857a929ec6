// Every accessor over the generated rows: a fresh instance reads its kind's unset value, a sample
// value set through the setter reads back equal, and the guards refuse with each accessor's own
// location text (inherited accessors name the declaring class).
#include "JoineryAccessProbe.h"
#include "JoineryAccessTestSupport.h"
#include "KvIfc4x2AccessRows.h"

#include <sdai/Aggr.h>

#include <bit>
#include <cctype>
#include <cstring>
#include <string>

namespace {

using namespace JoineryTest;
namespace SI = KvIfc4x2::SchemaIndex;
namespace TT = KvIfc4x2::TestTables;
using TT::AccessKind;

// REALs are compared by bit pattern because the unset value is a NaN, which == would call unequal
// to itself.
std::uint64_t bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// Builds the text a guard reports, from the declaring class and not the class of the instance. For
// the creation date of an owner history, the verb get gives
// KvIfc4x2::IfcOwnerHistory::getCreationDate.
std::string location(const TT::AccessRow& row, const char* verb) {
    return std::string("KvIfc4x2::") + SI::kEntityRows[row.entity].name + "::" + verb +
           row.attribute;
}

// True for the kinds whose getter fills an array of the caller's instead of returning a value.
bool isAggregate(AccessKind kind) {
    return kind == AccessKind::kAggregate || kind == AccessKind::kNested ||
           kind == AccessKind::kInverseAggregate;
}

// The tests run each accessor against models in different modes: undefined refuses reads with 190
// and writes with 180, and readOnly allows reads but refuses writes with 180. The holder model
// owns the instances that references point to. The checks work on probes, so one loop covers every
// kind of attribute.
class JoineryAccessSweep : public Loaded {
protected:
    void SetUp() override {
        // The order matters: a joins the model before b, so its id sorts first, and sample counts
        // on that for its ascending id list.
        a = appendTo(holder.get(), createAt(entityIndex("IfcWall")));
        b = appendTo(holder.get(), createAt(entityIndex("IfcWall")));
    }

    // Arrays that an aggregate getter must leave alone while the aggregate is nil.
    TT::Probe untouched() const {
        // Every array gets a marker that differs from the sample. Two calls give equal probes, so
        // expectUnset can compare against a new one.
        TT::Probe p;
        p.integers = {-99};
        p.reals = {-99.5};
        p.texts = {KvAnsiString("kept")};
        p.ids = {idOf(b.get())};
        p.discriminators = {0};
        p.integerRows = {KvArray<int>{-99}};
        p.realRows = {KvArray<double>{-99.5}};
        p.idRows = {KvArray<KvDAIObjectId>{idOf(b.get())}};
        return p;
    }

    // One value of every shape; aggregate samples are ascending and distinct, so a SET keeps
    // them as given (sorting and repeats are the aggregate tests' concern).
    TT::Probe sample() const {
        TT::Probe p;
        p.text = KvAnsiString("Kestrel \xC3\xA9");
        p.guid = KvIfcGUID("2O2Fr$t4X7Zf8NOew3FLOH");
        p.real = -2.5;
        // For an enumeration or a select this picks the item or alternative at index 1, so it is
        // never the unset value of a class with two or more of them.
        p.integer = 1; // also: item 1, TRUE, the second alternative
        p.id = idOf(a.get());
        p.integers = {1, 2};
        p.reals = {1.5, 2.5};
        p.texts = {KvAnsiString("a"), KvAnsiString("b")};
        p.ids = {idOf(a.get()), idOf(b.get())};
        p.discriminators = {1};
        // The rows differ in length, so a getter that mixed up the row boundaries would not pass.
        p.integerRows = {KvArray<int>{1, 2, 3}, KvArray<int>{4}};
        p.realRows = {KvArray<double>{1.5}, KvArray<double>{2.5, 3.5, 4.5}};
        // The second row runs from b to a, and nested rows are compared in the order given.
        p.idRows = {KvArray<KvDAIObjectId>{idOf(a.get())},
                    KvArray<KvDAIObjectId>{idOf(b.get()), idOf(a.get())}};
        return p;
    }

    // The one-level members of an element kind in `p` equal those in `q` (REALs by bits).
    void expectSameMembers(TT::ElementKind element, const TT::Probe& p, const TT::Probe& q) {
        switch (element) {
        case TT::ElementKind::kInteger:
            EXPECT_EQ(p.integers, q.integers);
            break;
        case TT::ElementKind::kReal:
            // The sizes are asserted before indexing. A failed assertion leaves just this helper,
            // and the calling test goes on.
            ASSERT_EQ(p.reals.size(), q.reals.size());
            for (int i = 0; i < p.reals.size(); ++i)
                EXPECT_EQ(bits(p.reals[i]), bits(q.reals[i]));
            break;
        case TT::ElementKind::kString:
            EXPECT_EQ(p.texts, q.texts);
            break;
        case TT::ElementKind::kReference:
            EXPECT_EQ(p.ids, q.ids);
            break;
        // Select members are compared by discriminator alone, since that is all the probe carries
        // for them.
        default:
            EXPECT_EQ(p.discriminators, q.discriminators);
        }
    }

    // What `p` holds for the row's shape equals what `q` holds.
    void expectSame(const TT::AccessRow& row, const TT::Probe& p, const TT::Probe& q) {
        switch (row.kind) {
        case AccessKind::kString:
            EXPECT_EQ(p.text.str(), q.text.str());
            break;
        case AccessKind::kGlobalId:
            // All bytes are compared, the terminator included, and not just the text before the
            // first zero.
            EXPECT_EQ(0, std::memcmp(p.guid.c_str(), q.guid.c_str(), sizeof(KvIfcGUID)));
            break;
        case AccessKind::kReal:
            EXPECT_EQ(bits(p.real), bits(q.real));
            break;
        case AccessKind::kReference:
        case AccessKind::kInverseSingle:
            EXPECT_EQ(p.id, q.id);
            break;
        case AccessKind::kAggregate:
        case AccessKind::kInverseAggregate:
            expectSameMembers(row.element, p, q);
            break;
        // Nested attributes come with integer, REAL or reference members, matching the three row
        // arrays of the probe.
        case AccessKind::kNested:
            if (row.element == TT::ElementKind::kInteger)
                EXPECT_EQ(p.integerRows, q.integerRows);
            else if (row.element == TT::ElementKind::kReal)
                EXPECT_EQ(p.realRows, q.realRows);
            else
                EXPECT_EQ(p.idRows, q.idRows);
            break;
        default: // INTEGER, enumeration, select, BOOLEAN, LOGICAL
            EXPECT_EQ(p.integer, q.integer);
        }
    }

    void expectUnset(const TT::AccessRow& row, const TT::Probe& p) {
        switch (row.kind) {
        case AccessKind::kString:
            EXPECT_EQ(p.text.str(), "\xFF");
            break;
        case AccessKind::kGlobalId:
            EXPECT_TRUE(p.guid.isUnset());
            break;
        case AccessKind::kReal:
            // This is the exact pattern of the unset NaN; a test for any NaN would let a changed
            // payload through.
            EXPECT_EQ(bits(p.real), 0x7FF0000000000001ull);
            break;
        case AccessKind::kInteger:
            EXPECT_EQ(p.integer, 2147483647);
            break;
        case AccessKind::kEnumeration:
        case AccessKind::kSelect:
            // The unset value depends on how many items or alternatives the class has, so the row
            // supplies it: 5 for IfcStateEnum and 3 for IfcActorSelect.
            EXPECT_EQ(p.integer, row.unset);
            break;
        case AccessKind::kBoolean:
            // BOOLEAN uses 0 and 1, which leaves 2 for unset; LOGICAL needs 2 for unknown, so its
            // unset value is 3.
            EXPECT_EQ(p.integer, 2);
            break;
        case AccessKind::kLogical:
            EXPECT_EQ(p.integer, 3);
            break;
        case AccessKind::kReference:
        case AccessKind::kInverseSingle:
            EXPECT_TRUE(p.id.isNull());
            break;
        default: // nil aggregates leave the caller's array as it was
            expectSame(row, p, untouched());
        }
    }

    KvSmartPtr<KvDAI::Model> holder = modelIn();
    KvSmartPtr<KvDAI::Model> undefined = modelIn(KvDAI::kSdaiAccessUndefined);
    KvSmartPtr<KvDAI::Model> readOnly = modelIn(KvDAI::kSdaiReadOnly);
    // Two walls in holder whose ids serve as reference values and as the markers in untouched.
    KvRxObjectPtr a, b;
};

TEST_F(JoineryAccessSweep, EveryExplicitAttributeReadsUnsetStoresAndGuards) {
    // The accessor rows and the schema's attribute rows run in parallel, so equal counts come
    // first, and the name check in the loop then confirms each pair.
    ASSERT_EQ(TT::kExplicitAccessorCount, SI::kAttributeCount);
    ASSERT_EQ(TT::kExplicitAccessorCount, 1554);
    int pointerSetters = 0;
    for (int k = 0; k < TT::kExplicitAccessorCount; ++k) {
        const TT::AccessRow& row = TT::kAccessors[k];
        SCOPED_TRACE(location(row, "get") + " on " + SI::kEntityRows[row.instantiable].name);
        ASSERT_STREQ(row.attribute, SI::kAttributeRows[k].name);

        // The declaring class may be abstract, so the row names a class that can be created. The
        // instance is in no model, and its accessors work without a mode to check.
        KvRxObjectPtr fresh = createAt(row.instantiable);
        ASSERT_TRUE(fresh);
        TT::Probe read = untouched();
        row.get(fresh.get(), read);
        expectUnset(row, read);

        const TT::Probe value = sample();
        row.set(fresh.get(), value);
        // The probe starts out empty, so what compares equal to the sample must have come from the
        // getter.
        TT::Probe back;
        row.get(fresh.get(), back);
        expectSame(row, back, value);

        if (row.setInstance) {
            ++pointerSetters;
            // The target has to be in a model, because the pointer setter stores its id and an
            // instance in no model has none to give.
            KvRxObjectPtr target = appendTo(holder.get(), createAt(row.target));
            row.setInstance(fresh.get(), target.get());
            row.get(fresh.get(), back);
            EXPECT_EQ(back.id, idOf(target.get()));
            row.setInstance(fresh.get(), nullptr);
            row.get(fresh.get(), back);
            EXPECT_TRUE(back.id.isNull()) << "a null pointer unsets";
        }

        KvRxObjectPtr inUndefined = appendTo(undefined.get(), createAt(row.instantiable));
        expectDai([&] { row.get(inUndefined.get(), read); }, 190, location(row, "get"));
        expectDai([&] { row.set(inUndefined.get(), value); }, 180, location(row, "set"));
        // A null pointer is accepted where writing is allowed, so this exception can come just
        // from the mode of the model.
        if (row.setInstance)
            expectDai([&] { row.setInstance(inUndefined.get(), nullptr); }, 180,
                      location(row, "set"));

        KvRxObjectPtr inReadOnly = appendTo(readOnly.get(), createAt(row.instantiable));
        TT::Probe unset = untouched();
        row.get(inReadOnly.get(), unset);
        expectUnset(row, unset);
        expectDai([&] { row.set(inReadOnly.get(), value); }, 180, location(row, "set"));
        // The second read shows that the refused set stored nothing.
        row.get(inReadOnly.get(), unset);
        expectUnset(row, unset);
    }
    // The branch above skips rows without a pointer setter in silence, so the total is what
    // reveals one that was lost from the table.
    EXPECT_EQ(pointerSetters, 239);
}

TEST_F(JoineryAccessSweep, EveryInverseGetterReadsItsStorageAndGuards) {
    ASSERT_EQ(TT::kAccessorCount - TT::kExplicitAccessorCount, 160 + 4);
    // The inverse rows follow the explicit ones in the table, so the loop starts where the other
    // test stops.
    for (int j = TT::kExplicitAccessorCount; j < TT::kAccessorCount; ++j) {
        const TT::AccessRow& row = TT::kAccessors[j];
        SCOPED_TRACE(location(row, "getInv"));
        EXPECT_TRUE(row.kind == AccessKind::kInverseSingle || isAggregate(row.kind));
        EXPECT_EQ(row.set, nullptr);

        KvRxObjectPtr fresh = createAt(row.instantiable);
        TT::Probe read = untouched();
        row.get(fresh.get(), read);
        expectUnset(row, read);

        // The schema dictionary gives the instance a key of the getter's lower-case name, in the
        // getter's form; what is stored there comes back.
        KvSmartPtr<KvDAI::ApplicationInstance> instance(fresh.get());
        // Tested before the lookup below, so the block is known to come from the getter's own
        // read.
        EXPECT_TRUE(instance->dynamicAttributes().hasBlock()) << "the key was found";
        std::string key = row.attribute;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : key)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        void* place = instance->getDynamicAttributeByName(key.c_str());
        ASSERT_TRUE(place);
        // The type behind the untyped place depends on the kind: a single id is assigned directly,
        // while an aggregate needs its container first.
        if (row.kind == AccessKind::kInverseSingle) {
            *static_cast<KvDAIObjectId*>(place) = idOf(a.get());
            row.get(fresh.get(), read);
            EXPECT_EQ(read.id, idOf(a.get()));
        } else {
            auto* aggr = static_cast<KvDAI::Aggr*>(place);
            // The aggregate is still nil here and has no set to add to until it is made empty.
            aggr->createEmpty();
            KvDAI::unorderedInstanceOf<KvDAIObjectId>(*aggr)->add(idOf(a.get()));
            row.get(fresh.get(), read);
            // read held the marker b before this call and holds just a afterwards, so the getter
            // replaces the array and does not append to it.
            EXPECT_EQ(read.ids, KvArray<KvDAIObjectId>{idOf(a.get())});
        }

        KvRxObjectPtr inUndefined = appendTo(undefined.get(), createAt(row.instantiable));
        expectDai([&] { row.get(inUndefined.get(), read); }, 190, location(row, "getInv"));
    }
}

} // namespace
