// Property variants: type codes, getString and arrays.
#include <RxModelHub/KvRxPropertyVariant.h>

#include <gtest/gtest.h>

namespace {

TEST(KvRxPropertyVariant, TypeCodesAndStrings) {
    struct Case {
        const char* name;
        KvRxPropertyVariant value;
        int32_t code;
        KvString text;
    } cases[] = {
        {"empty", KvRxPropertyVariant(), 0, u""},
        {"wide", KvRxPropertyVariant(KvString(u"W\u00e4nde")), 1, u"W\u00e4nde"},
        {"bool", KvRxPropertyVariant(true), 2, u""},
        {"int8", KvRxPropertyVariant(int8_t(-1)), 3, u""},
        {"int16", KvRxPropertyVariant(int16_t(-2)), 4, u""},
        {"int32", KvRxPropertyVariant(int32_t(7)), 5, u""},
        {"int64", KvRxPropertyVariant(int64_t(1) << 40), 6, u""},
        {"double", KvRxPropertyVariant(2.5), 7, u""},
        {"narrow utf-8", KvRxPropertyVariant(KvAnsiString("T\xc3\xbcr")), 8, u"T\u00fcr"},
        {"point", KvRxPropertyVariant::ofCode(11, {1, 2, 3}), 11, u""},
        {"transparency", KvRxPropertyVariant::ofCode(15, {0.5}), 15, u""},
        {"no such code", KvRxPropertyVariant::ofCode(9, {1}), 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.type(), c.code);
        EXPECT_EQ(c.value.getString(), c.text);
        EXPECT_FALSE(c.value.isArray());
    }
    EXPECT_EQ(KvRxPropertyVariant(int8_t(-1)).getInt64(), -1);
    EXPECT_EQ(KvRxPropertyVariant(int64_t(1) << 40).getInt64(), int64_t(1) << 40);
    EXPECT_DOUBLE_EQ(KvRxPropertyVariant(int32_t(3)).getDouble(), 3.0);
}

TEST(KvRxPropertyVariant, ArraysKeepOnlyElementsOfTheirCode) {
    KvRxPropertyVariant a = KvRxPropertyVariant::arrayOf(
        7, {KvRxPropertyVariant(1.0), KvRxPropertyVariant(int32_t(2)), KvRxPropertyVariant(3.0)});
    EXPECT_EQ(a.type(), 135);
    EXPECT_TRUE(a.isArray());
    ASSERT_EQ(a.getArray().size(), 2u);
    EXPECT_DOUBLE_EQ(a.getArray()[1].getDouble(), 3.0);
    EXPECT_EQ(KvRxPropertyVariant::arrayOf(7, {}).type(), 135); // empty arrays stay arrays
    EXPECT_EQ(KvRxPropertyVariant::arrayOf(0, {}).type(), 0);
    EXPECT_EQ(a.getString(), KvString());
}

} // namespace
