// Every explicit attribute on an instantiable class that has it: a sample of its kind written by
// name reads back by name and by id as the same value, and a second sample written by id reads
// back the same way.
#include "JoineryAccessTestSupport.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/Aggr.h>
#include <sdai/ValueTypes.h>

#include <bit>
#include <cstring>
#include <string>

namespace {

using namespace JoineryTest;
namespace SI = KvIfc4x2::SchemaIndex;

template <class T>
bool is(const KvRxValue& v) {
    return &v.type() == &KvRxValueType::Desc<T>::value();
}
std::string typeName(const KvRxValue& v) {
    return v.type().name().toUtf8();
}

// The first instantiable class whose schema chain holds entity `declaring`.
int holderOf(int declaring) {
    for (int e = 0; e < SI::kEntityCount; ++e) {
        if (SI::kEntityRows[e].abstract)
            continue;
        for (int s = e; s >= 0; s = SI::kEntityRows[s].supertype)
            if (s == declaring)
                return e;
    }
    return -1;
}
int declaringEntity(int attribute) {
    for (int e = 0; e < SI::kEntityCount; ++e) {
        const SI::EntityRow& row = SI::kEntityRows[e];
        if (attribute >= row.firstAttribute && attribute < row.firstAttribute + row.attributeCount)
            return e;
    }
    return -1;
}

const KvDAI::Aggr* aggregateOf(const KvRxValue& v) {
    return *static_cast<const KvDAI::Aggr* const*>(v.valuePtr());
}

// A value of the attribute's kind, chosen by the value type of its read (`round` 0 or 1 gives
// two different samples). `size` is the member count an aggregate then has.
KvRxValue sampleFor(const KvRxValue& read, int round, const KvDAIObjectId& id, int& size) {
    size = -1;
    const std::string name = typeName(read);
    if (is<const char*>(read))
        return KvRxValue(KvAnsiString(round ? "2O2Fr$t4X7Zf8NOew3FLOH" : "1a0Dg3tSv8qA9bX4YfRm_C"));
    if (is<KvAnsiString>(read))
        return KvRxValue(KvAnsiString(round ? "en" : "de"));
    if (is<double>(read))
        return KvRxValue(round ? 4.25 : 2.5);
    if (is<int32_t>(read))
        return KvRxValue(int32_t(round ? 9 : 7));
    if (is<KvDAI::Boolean>(read))
        return KvRxValue(KvDAI::Boolean(round ? 0 : 1));
    if (is<KvDAI::Logical>(read))
        return KvRxValue(KvDAI::Logical(round ? 0 : 2));
    if (is<KvDAIObjectId>(read))
        return KvRxValue(round ? KvDAIObjectId() : id);
    if (read.type().enumeration())
        return KvRxValue(int32_t(round ? 0 : 1));
    if (name.starts_with("KvIfc4x2::") && name.ends_with("*"))
        return read; // the select pointer converts to the select
    if (is<KvDAI::List<double>*>(read) || is<KvDAI::Array<double>*>(read)) {
        size = 2 - round;
        return round ? KvRxValue(KvArray<double>{0.5}) : KvRxValue(KvArray<double>{1.5, 2.5});
    }
    if (is<KvDAI::List<int>*>(read) || is<KvDAI::Set<int>*>(read)) {
        size = round ? 4 : 3;
        return round ? KvRxValue(KvArray<int>{1, 2, 3, 4}) : KvRxValue(KvArray<int>{3, 4, 5});
    }
    if (is<KvDAI::List<KvAnsiString>*>(read)) {
        size = 1 + round;
        return round ? KvRxValue(KvArray<KvAnsiString>{KvAnsiString("a"), KvAnsiString("b")})
                     : KvRxValue(KvArray<KvAnsiString>{KvAnsiString("c")});
    }
    if (is<KvDAI::List<KvDAIObjectId>*>(read) || is<KvDAI::Set<KvDAIObjectId>*>(read)) {
        size = 1 - round;
        return round ? KvRxValue(KvArray<KvDAIObjectId>()) : KvRxValue(KvArray<KvDAIObjectId>{id});
    }
    if (is<KvDAI::List2d<KvDAI::List<double>>*>(read)) {
        size = 2 - round;
        return round ? KvRxValue(KvArray<KvArray<double>>{{1.0}})
                     : KvRxValue(KvArray<KvArray<double>>{{1.0, 2.0}, {3.0, 4.0}});
    }
    if (is<KvDAI::List2d<KvDAI::List<int>>*>(read)) {
        size = 1 + round;
        return round ? KvRxValue(KvArray<KvArray<int>>{{1, 2, 3}, {2, 3, 4}})
                     : KvRxValue(KvArray<KvArray<int>>{{1, 2, 3}});
    }
    if (is<KvDAI::List2d<KvDAI::List<KvDAIObjectId>>*>(read)) {
        size = 1;
        return KvRxValue(KvArray<KvArray<KvDAIObjectId>>{{id}});
    }
    if (name.starts_with("KvDAI::List<KvIfc4x2::") || name.starts_with("KvDAI::Set<KvIfc4x2::")) {
        size = 0; // selects of any member: an empty array makes the aggregate empty, not nil
        return KvRxValue(KvArray<KvRxValue>());
    }
    return KvRxValue();
}

// The value written reads back: same content for the simple kinds (REAL by bits), the aggregate
// with the members given.
void expectHolds(const KvRxValue& got, const KvRxValue& written, int size) {
    if (const KvAnsiString* text = written.getPtr<KvAnsiString>()) {
        if (const char* const* chars = got.getPtr<const char*>())
            EXPECT_STREQ(*chars, text->c_str());
        else
            EXPECT_TRUE(got == written);
    } else if (const double* d = written.getPtr<double>()) {
        ASSERT_TRUE(is<double>(got));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*got.getPtr<double>()),
                  std::bit_cast<std::uint64_t>(*d));
    } else if (got.type().enumeration()) {
        int32_t item = -1;
        std::memcpy(&item, got.valuePtr(), sizeof item);
        EXPECT_EQ(item, *written.getPtr<int32_t>());
    } else if (size >= 0) {
        const KvDAI::Aggr* aggr = aggregateOf(got);
        ASSERT_NE(aggr, nullptr);
        EXPECT_FALSE(aggr->isNil());
        EXPECT_EQ(aggr->getMemberCount(), size);
    } else if (&written.type() == &got.type() && !typeName(got).ends_with("*")) {
        EXPECT_TRUE(got == written);
    }
}

// The read by name and the read by id give the same value: the same type and content.
void expectSame(const KvRxValue& byName, const KvRxValue& byId) {
    ASSERT_EQ(&byName.type(), &byId.type()) << typeName(byName) << " / " << typeName(byId);
    if (const double* d = byName.getPtr<double>())
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*d),
                  std::bit_cast<std::uint64_t>(*byId.getPtr<double>()));
    else
        EXPECT_TRUE(byName == byId);
}

class JoineryLateBoundSweep : public Loaded {};

TEST_F(JoineryLateBoundSweep, EveryExplicitAttributeRoundTripsByNameAndById) {
    KvSmartPtr<KvDAI::Model> model = modelIn();
    const KvDAIObjectId other = idOf(appendTo(model.get(), createAt(entityIndex("IfcWall"))).get());
    int checked = 0;
    for (int k = 0; k < SI::kAttributeCount; ++k) {
        const SI::AttributeRow& attribute = SI::kAttributeRows[k];
        const int holder = holderOf(declaringEntity(k));
        ASSERT_GE(holder, 0) << attribute.name;
        SCOPED_TRACE(std::string(SI::kEntityRows[holder].name) + "." + attribute.name);
        KvRxObjectPtr object = appendTo(model.get(), createAt(holder));
        KvSmartPtr<KvIfc::KvIfcEntity> instance(object.get());
        const auto id = KvIfc::KvIfcAttribute(attribute.attributeId);

        const KvRxValue unset = instance->getAttr(attribute.key);
        ASSERT_FALSE(unset.isEmpty());
        expectSame(unset, instance->getAttr(id));
        for (int round = 0; round < 2; ++round) {
            int size = -1;
            const KvRxValue sample = sampleFor(unset, round, other, size);
            ASSERT_FALSE(sample.isEmpty()) << "no sample for " << typeName(unset);
            const bool stored =
                round ? instance->putAttr(id, sample) : instance->putAttr(attribute.key, sample);
            ASSERT_TRUE(stored) << typeName(sample) << " into " << typeName(unset);
            const KvRxValue byName = instance->getAttr(attribute.key);
            const KvRxValue byId = instance->getAttr(id);
            expectSame(byName, byId);
            EXPECT_EQ(&byName.type(), &unset.type()) << "the form follows the kind";
            expectHolds(byName, sample, size);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 1554);
}

} // namespace
