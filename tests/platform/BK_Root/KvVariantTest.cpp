// Variants: the value of each kind read back, other kinds read as zero.
#include <BK_Root/KvVariant.h>

#include <gtest/gtest.h>

namespace {
TEST(VariantTest, EachKindReadsBackOthersReadAsZero) {
    EXPECT_EQ(KvVariant::fromUInt8(200).getUInt8(), 200);
    EXPECT_EQ(KvVariant::fromInt64(-5).getInt64(), -5);
    EXPECT_EQ(KvVariant::fromUInt8(1).getUInt32(), 0u); // another kind reads as zero
    EXPECT_EQ(KvVariant::fromString(u"a").getString(), KvString(u"a"));
    EXPECT_EQ(KvVariant().varType(), KvVariant::kVoid);
}
} // namespace
