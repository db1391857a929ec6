// Every explicit attribute on an instantiable class that has it: a sample of its kind written by
// name reads back by name and by id as the same value, and a second sample written by id reads
// back the same way.
#include "JoineryAccessTestSupport.h"
#include "JoineryLateBoundSamples.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/Aggr.h>
#include <sdai/ValueTypes.h>

#include <bit>
#include <cstring>
#include <string>

namespace {

using namespace JoineryTest;
namespace SI = KvIfc4x2::SchemaIndex;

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
    const int checked = forEachHeldAttribute([&](const SI::AttributeRow& attribute, int holder) {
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
    });
    EXPECT_EQ(checked, 1554);
}

} // namespace
