// Variants: the value of each kind read back, other kinds read as zero.
#include <BK_Root/KvVariant.h>

#include <gtest/gtest.h>

namespace {
// Variants of seven kinds are read through the getter of each kind, and only the matching getter
// returns the value. The others give zero, false or an empty string without converting, so an
// int32 of -7 reads as 0 even through getInt64. Setters change the kind along with the value.
TEST(VariantTest, EachKindReadsBackOthersReadAsZero) {
    using V = KvVariant;
    // The numbers are too large for narrower kinds, such as 4000000000 above the int32 limit of
    // 2147483647, so a value cut short would show.
    const struct Case {
        const char* name;
        KvVariant v;
        KvVariant::Type type;
    } cases[] = {
        {"bool", V::fromBool(true), V::kBool},
        {"uint8", V::fromUInt8(200), V::kUInt8},
        {"int32", V::fromInt32(-7), V::kInt32},
        {"uint32", V::fromUInt32(4000000000u), V::kUInt32},
        {"int64", V::fromInt64(-5000000000LL), V::kInt64},
        {"double", V::fromDouble(2.5), V::kDouble},
        {"string", V::fromString(u"a"), V::kString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.v.varType(), c.type);
        // The expectation follows from the row's kind, so seven rows and seven getters give 49
        // checks.
        EXPECT_EQ(c.v.getBool(), c.type == V::kBool);
        EXPECT_EQ(c.v.getUInt8(), c.type == V::kUInt8 ? 200 : 0);
        EXPECT_EQ(c.v.getInt32(), c.type == V::kInt32 ? -7 : 0);
        EXPECT_EQ(c.v.getUInt32(), c.type == V::kUInt32 ? 4000000000u : 0u);
        EXPECT_EQ(c.v.getInt64(), c.type == V::kInt64 ? -5000000000LL : 0);
        EXPECT_EQ(c.v.getDouble(), c.type == V::kDouble ? 2.5 : 0.0);
        EXPECT_EQ(c.v.getString(), c.type == V::kString ? KvString(u"a") : KvString());
    }
    EXPECT_EQ(KvVariant().varType(), KvVariant::kVoid);
    EXPECT_EQ(KvVariant().getInt64(), 0);
}

TEST(VariantTest, ASetterReplacesTheKindAndTheValue) {
    KvVariant v = KvVariant::fromString(u"x");
    v.setInt32(3);
    EXPECT_EQ(v.varType(), KvVariant::kInt32);
    EXPECT_EQ(v.getInt32(), 3);
    // The old text must not survive behind the new kind.
    EXPECT_EQ(v.getString(), KvString());
    v.setDouble(-0.5);
    EXPECT_EQ(v.getDouble(), -0.5);
    EXPECT_EQ(v.getInt32(), 0);
    v.setString(u"y");
    EXPECT_EQ(v.getString(), KvString(u"y"));
    EXPECT_EQ(v.getDouble(), 0.0);
}
} // namespace
