// Runtime values: descriptors per type, payload storage and extraction.
#include <BK_Root/KvRxValue.h>

#include <gtest/gtest.h>

namespace {
// The tests show that a value carries a type descriptor along with its payload, and that
// rxvalue_cast gives a pointer to the payload only for exactly that type and null otherwise.
// Changing the type is a separate step: convertTo fills another value and reports whether it
// could.
TEST(RxValueTest, EmptyValueIsVoid) {
    KvRxValue v;
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(&v.type(), &KvRxValueType::Desc<void>::value());
    EXPECT_EQ(v.valuePtr(), nullptr);
    EXPECT_EQ(rxvalue_cast<int32_t>(&v), nullptr);
}

TEST(RxValueTest, PayloadsOfEachKind) {
    KvRxValue i(42);
    KvRxValue d(2.5);
    KvRxValue text("abc");
    KvRxValue ansi(KvAnsiString("\xFF"));
    KvRxValue wide(KvString(u"w"));
    KvRxValue u32(uint32_t(0xFFFFFFFFu));
    EXPECT_EQ(*rxvalue_cast<int32_t>(&i), 42);
    EXPECT_EQ(*rxvalue_cast<double>(&d), 2.5);
    EXPECT_STREQ(*rxvalue_cast<const char*>(&text), "abc");
    EXPECT_EQ(rxvalue_cast<KvAnsiString>(&ansi)->str(), "\xFF");
    EXPECT_EQ(*rxvalue_cast<KvString>(&wide), KvString(u"w"));
    EXPECT_EQ(*rxvalue_cast<uint32_t>(&u32), 0xFFFFFFFFu);
    // The payload has the same size as an int32_t, but the descriptors differ, and that alone
    // decides.
    EXPECT_EQ(rxvalue_cast<int32_t>(&u32), nullptr); // another type
    double out = 0;
    // Extraction does not convert numbers either: an int is refused for a double.
    EXPECT_FALSE(i.get(out));
    EXPECT_TRUE(d.get(out));
    EXPECT_EQ(out, 2.5);
}

TEST(RxValueTest, CopyMoveAndEquality) {
    KvRxValue a(KvAnsiString("text"));
    KvRxValue b = a;
    EXPECT_TRUE(a == b);
    KvRxValue c = std::move(b);
    // A moved-from value is void again, not merely unspecified.
    EXPECT_TRUE(b.isEmpty());
    EXPECT_TRUE(a == c);
    // Assignment replaces the type as well as the payload, so a string is now compared with an
    // int.
    c = KvRxValue(1);
    EXPECT_FALSE(a == c);
    a = c;
    EXPECT_TRUE(a == c);
    KvRxValue converted;
    EXPECT_TRUE(a.convertTo(a.type(), converted));
    EXPECT_TRUE(a.convertTo(KvRxValueType::Desc<KvString>::value(), converted));
    EXPECT_EQ(*converted.getPtr<KvString>(), KvString(u"1"));
    EXPECT_FALSE(a.convertTo(KvRxValueType::Desc<KvArray<int>>::value(), converted));
    EXPECT_EQ(*converted.getPtr<KvString>(), KvString(u"1")) << "a refusal leaves the result";
}
} // namespace
