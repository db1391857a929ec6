// The enumeration template: clamping, texts and the text lookup.
#include <sdai/KvEnum.h>

#include <gtest/gtest.h>

#include <climits>

namespace TestSchema {
// The items run from 0 to 6. kNotDefined is an ordinary item with a text of its own; the unset
// state is the next number, 7, which has no enumerator.
enum ActionRequestType_ { kEmail, kFax, kPhone, kPost, kVerbal, kUserDefined, kNotDefined };
// Must stay one past the last item: the tests show that this value both stands for unset and is
// what larger values are clamped to, so a new item means raising it and extending kTexts.
constexpr int32_t kvEnumUpperBound(ActionRequestType_) noexcept {
    return 7;
}

// As the generated enumeration classes do: bind the table on construction and lookup.
class ActionRequestType : public KvDAI::KvEnum<ActionRequestType_> {
public:
    ActionRequestType() = default;
    ActionRequestType(ActionRequestType_ v)
        : KvEnum(v) {
        // The table pointer belongs to the class, not to an object, so the first construction or
        // lookup binds it and later ones skip the call. The default constructor above does not
        // bind it.
        if (!m_enumTextValues)
            initConverterStrings(kTexts);
    }
    static ActionRequestType_ toValue(const char* text) {
        if (!m_enumTextValues)
            initConverterStrings(kTexts);
        return ActionRequestType_(StringToValue(text));
    }
    using KvEnum::getUpperBound;
    // A text's index is its item's value, so the order must follow the enumeration: "USERDEFINED"
    // stands at 5.
    static constexpr const char* kTexts[] = {"EMAIL",  "FAX",         "PHONE",      "POST",
                                             "VERBAL", "USERDEFINED", "NOTDEFINED", ""};
};
} // namespace TestSchema

namespace {
using TestSchema::ActionRequestType;
using TestSchema::ActionRequestType_;

TEST(KvEnumTest, ConstructionClampsAboveTheBoundOnly) {
    struct Case {
        const char* name;
        int32_t given, stored;
        int exists;
    };
    // The check is one-sided: 8 and INT_MAX become 7 and no longer exist, while -1 is stored as
    // given and still counts as existing.
    const Case cases[] = {
        {"first item", 0, 0, 1},          {"last item", 6, 6, 1},
        {"the bound is unset", 7, 7, 0},  {"above the bound", 8, 7, 0},
        {"largest value", INT_MAX, 7, 0}, {"negative kept", -1, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionRequestType e{ActionRequestType_(c.given)};
        EXPECT_EQ(e.value(), c.stored);
        EXPECT_EQ(e.exists(), c.exists);
        ActionRequestType assigned;
        assigned = ActionRequestType_(c.given);
        EXPECT_EQ(assigned.value(), c.stored) << "operator= clamps the same way";
    }
    ActionRequestType unset;
    EXPECT_EQ(unset.value(), 7);
    ActionRequestType set{TestSchema::kFax};
    set.nullify();
    EXPECT_EQ(set.exists(), 0);
    EXPECT_EQ(static_cast<unsigned long>(ActionRequestType{TestSchema::kPost}), 3ul);
    EXPECT_TRUE(ActionRequestType{TestSchema::kFax} == TestSchema::kFax);
    EXPECT_TRUE(ActionRequestType{TestSchema::kFax} < ActionRequestType{TestSchema::kPhone});
}

TEST(KvEnumTest, TextLookupIgnoresCaseAndNeedsTheWholeText) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // The dots around an item in a physical file are no part of its text, so ".EMAIL." finds
    // nothing and gives 7. "notdefined" finds item 6, which is not the unset value.
    const Case cases[] = {{"EMAIL", 0},   {"email", 0},       {"eMaIl", 0},
                          {".EMAIL.", 7}, {"EMAIL ", 7},      {"", 7},
                          {"EMAI", 7},    {"USERDEFINED", 5}, {"notdefined", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(int32_t(ActionRequestType::toValue(c.text)), c.value);
    }
    EXPECT_EQ(KvDAI::kvEnumStringToValue(nullptr, 7, "EMAIL"), 7) << "no table: unset";
    EXPECT_EQ(KvDAI::kvEnumStringToValue(ActionRequestType::kTexts, 7, nullptr), 7);
}

TEST(KvEnumTest, ValueToStringOnlyForItems) {
    // The object is here for its constructor, which binds the shared table that the static calls
    // below read, so this test does not depend on another having run first.
    ActionRequestType bind{TestSchema::kEmail};
    EXPECT_STREQ(ActionRequestType::ValueToString(6), "NOTDEFINED");
    EXPECT_EQ(ActionRequestType::ValueToString(7), nullptr);
    EXPECT_EQ(ActionRequestType::ValueToString(-1), nullptr);
    EXPECT_TRUE(ActionRequestType::IsConverterStringsValid());
    EXPECT_FALSE(ActionRequestType::isValid(7));
}

} // namespace
