// The platform dictionary: keyed and indexed access, replacement, removal and iteration.
#include "TestObjects.h"

#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvVariant.h>

#include <gtest/gtest.h>

namespace {
// One dictionary goes through insertion, lookup, replacement, removal and iteration, and each step
// builds on the entries the step before it left. Comparing raw pointers shows that lookups return
// the very objects that were stored.
TEST(RxDictionaryTest, PutGetReplaceRemoveIterate) {
    KvRxDictionaryPtr dict = kvrxCreateRxDictionary();
    KvRxVariantPtr one = KvRxVariant::createObject(KvVariant::fromUInt32(1));
    KvRxVariantPtr two = KvRxVariant::createObject(KvVariant::fromBool(true));
    // Starts at a value the first entry cannot get, so the check for 0 proves that putAt wrote the
    // id.
    uint32_t id = 99;
    EXPECT_TRUE(dict->putAt(u"ColorRed", one.get(), &id).isNull());
    EXPECT_EQ(id, 0u);
    dict->putAt(u"Transform", two.get());
    EXPECT_EQ(dict->numEntries(), 2u);
    EXPECT_EQ(dict->getAt(u"ColorRed").get(), one.get());
    EXPECT_EQ(dict->getAt(1u).get(), two.get());
    EXPECT_TRUE(dict->getAt(u"colorred").isNull()); // case-sensitive
    EXPECT_EQ(dict->idAt(u"Transform"), 1u);
    EXPECT_EQ(dict->keyAt(1), KvString(u"Transform"));

    KvRxObjectPtr previous = dict->putAt(u"ColorRed", two.get());
    EXPECT_EQ(previous.get(), one.get());
    // The returned pointer holds a reference to the old value, which would upset the count checked
    // at the end.
    previous = nullptr;
    EXPECT_EQ(dict->numEntries(), 2u);

    EXPECT_EQ(dict->remove(u"ColorRed").get(), two.get());
    EXPECT_FALSE(dict->has(u"ColorRed"));
    EXPECT_EQ(dict->numEntries(), 1u);
    EXPECT_THROW(dict->putAt(7u, one.get()), KvError_InvalidIndex);

    int seen = 0;
    for (KvRxDictionaryIteratorPtr it = dict->newIterator(); !it->done(); it->next()) {
        EXPECT_EQ(it->getKey(), KvString(u"Transform"));
        // The remaining entry keeps id 1 although entry 0 is gone, so removal does not renumber.
        EXPECT_EQ(it->id(), 1u);
        ++seen;
    }
    EXPECT_EQ(seen, 1);
    dict = nullptr;
    EXPECT_EQ(one->numRefs(), 1);
    EXPECT_EQ(two->numRefs(), 1);
}
} // namespace
