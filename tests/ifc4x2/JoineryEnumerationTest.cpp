// Enumerations: every item of all 217 converts to its text and back; clamping; runtime values.
#include "KvIfc4x2TestTables.h"

#include <BK_Root/KvRxValue.h>
#include <KvIfc4x2/KvIfc4x2Enums.h>

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>

namespace {

namespace TT = KvIfc4x2::TestTables;
using KvIfc4x2::IfcActionRequestTypeEnum;

std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(c));
    return text;
}

// Each row of the table carries an enumeration's texts and its conversion functions. Items are
// numbered 0 to count - 1, and count itself stands for unset, so the checks after the inner loop
// use it as the result of every failed conversion.
TEST(JoineryEnumerations, EveryItemConvertsToItsTextAndBack) {
    int items = 0;
    for (const TT::EnumerationRow& e : TT::kEnumerations) {
        SCOPED_TRACE(e.name);
        for (int32_t i = 0; i < e.count; ++i, ++items) {
            // Asserted rather than expected, so that a null text ends the test before it is used
            // as a string.
            ASSERT_NE(e.toString(i), nullptr);
            EXPECT_STREQ(e.toString(i), e.items[i]);
            EXPECT_EQ(e.toValue(e.items[i]), i);
            // The lookup ignores case: the lower-case form of a text must give the same number as
            // the text itself.
            EXPECT_EQ(e.toValue(lower(e.items[i]).c_str()), i);
            EXPECT_EQ(e.construct(i), i);
        }
        // The unset value is one past the last item and has no text, just like a number below
        // zero.
        EXPECT_EQ(e.toString(e.count), nullptr);
        EXPECT_EQ(e.toString(-1), nullptr);
        EXPECT_EQ(e.toValue(""), e.count);
        // The match is on the whole text. Neither enclosing full stops nor a trailing blank is
        // stripped, so both give count.
        EXPECT_EQ(e.toValue((std::string(".") + e.items[0] + ".").c_str()), e.count);
        EXPECT_EQ(e.toValue((std::string(e.items[0]) + " ").c_str()), e.count);
        // Construction from a number clamps instead of failing: with 7 items, 8 and INT_MAX both
        // become 7.
        EXPECT_EQ(e.construct(e.count + 1), e.count);
        EXPECT_EQ(e.construct(INT_MAX), e.count);
        EXPECT_EQ(e.construct(-1), e.count) << "a negative value is no item: unset";
    }
    // The fixed total makes a lost row or item fail here, which the loops alone would not notice.
    EXPECT_EQ(items, 1744);
}

TEST(JoineryEnumerations, ValuesTextsAndUnset) {
    IfcActionRequestTypeEnum unset;
    // This enumeration has the items 0 to 6, so a default-constructed object holds 7.
    EXPECT_EQ(unset.value(), 7);
    EXPECT_EQ(unset.exists(), 0);
    EXPECT_EQ(unset.toString(), KvAnsiString());
    // NOTDEFINED is an ordinary item with a text, so exists() is 1; it must not be confused with
    // unset.
    IfcActionRequestTypeEnum last(KvIfc4x2::kIfcActionRequestTypeEnum_NOTDEFINED);
    EXPECT_EQ(last.toString(), KvAnsiString("NOTDEFINED"));
    EXPECT_EQ(last.exists(), 1);
    IfcActionRequestTypeEnum negative(KvIfc4x2::IfcActionRequestTypeEnum_(-1));
    EXPECT_EQ(negative.exists(), 0);
    negative = KvIfc4x2::IfcActionRequestTypeEnum_(-5);
    EXPECT_EQ(negative.value(), 7);
    // An item's number has meaning only within its own enumeration: the same text is 9 here and 53
    // in the next line.
    EXPECT_EQ(KvIfc4x2::IfcConstructionMaterialResourceTypeEnum::toValue("NOTDEFINED"), 9);
    EXPECT_EQ(KvIfc4x2::IfcDerivedUnitEnum::toValue("NOTDEFINED"), 53);
    EXPECT_EQ(KvIfc4x2::IfcNullStyle::toValue("null"), 0);
}

// Unlike construction, fromRxValue doesn't clamp: it returns false and leaves the target alone.
TEST(JoineryEnumerations, FromRuntimeValues) {
    struct Case {
        const char* name;
        KvRxValue value;
        // The target starts with before and must end with stored, so the two are equal in every
        // refused case.
        int32_t before;
        bool result;
        int32_t stored;
    };
    const Case cases[] = {
        {"int item", KvRxValue(int32_t(3)), 0, true, 3},
        {"int unset", KvRxValue(int32_t(7)), 0, true, 7},
        // Numbers outside 0..n are refused and store nothing.
        {"int above", KvRxValue(int32_t(100)), 0, false, 0},
        {"int 1000", KvRxValue(int32_t(1000)), 4, false, 4},
        {"int negative", KvRxValue(int32_t(-1)), 0, false, 0},
        {"unsigned item", KvRxValue(uint32_t(6)), 0, true, 6},
        {"unsigned unset", KvRxValue(uint32_t(7)), 0, true, 7},
        {"unsigned above", KvRxValue(uint32_t(8)), 1, false, 1},
        {"unsigned largest", KvRxValue(uint32_t(0xFFFFFFFFu)), 0, false, 0},
        {"text lower case", KvRxValue("email"), 3, true, 0},
        {"text", KvRxValue("USERDEFINED"), 0, true, 5},
        // A text that names no item is refused and keeps the item.
        {"text with stops", KvRxValue(".EMAIL."), 3, false, 3},
        {"text with a blank", KvRxValue("POST "), 3, false, 3},
        {"empty text", KvRxValue(""), 3, false, 3},
        {"unknown string", KvRxValue(KvAnsiString("LETTER")), 2, false, 2},
        {"string mixed case", KvRxValue(KvAnsiString("UserDefined")), 0, true, 5},
        {"real refused", KvRxValue(3.0), 2, false, 2},
        {"wide string refused", KvRxValue(KvString(u"EMAIL")), 2, false, 2},
        {"64-bit refused", KvRxValue(int64_t(3)), 2, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each case keeps one result from leaking into the next. A nonzero start
        // such as 3 shows that a refused text neither resets the target to item 0 nor makes it
        // unset.
        IfcActionRequestTypeEnum target{KvIfc4x2::IfcActionRequestTypeEnum_(c.before)};
        EXPECT_EQ(IfcActionRequestTypeEnum::fromRxValue(c.value, target), c.result);
        EXPECT_EQ(target.value(), c.stored);
    }
}

} // namespace
