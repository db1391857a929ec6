// The GUID value: unset default, bounded copies, value type.
#include <Trestle/KvIfcGUID.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(KvIfcGUIDTest, DefaultIsTheUnsetText) {
    KvIfcGUID guid;
    EXPECT_TRUE(guid.isUnset());
    EXPECT_STREQ(static_cast<const char*>(guid), "\xFF");
    guid = KvAnsiString("0YvctVUKr0kugbFTf53O9L");
    EXPECT_FALSE(guid.isUnset());
    guid = KvAnsiString("\xFF");
    EXPECT_TRUE(guid.isUnset()) << "unsetting stores the one-byte text and reads back as it";
}

TEST(KvIfcGUIDTest, CopiesAreBoundedToTwentyTwoCharactersAndANul) {
    struct Case {
        const char* name;
        std::string text;
        std::string stored;
    };
    const Case cases[] = {
        {"exact", "0YvctVUKr0kugbFTf53O9L", "0YvctVUKr0kugbFTf53O9L"},
        {"longer", "0YvctVUKr0kugbFTf53O9LXXXX", "0YvctVUKr0kugbFTf53O9L"},
        {"shorter", "abc", "abc"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvIfcGUID guid;
        guid = KvAnsiString(c.text);
        EXPECT_EQ(std::string(guid.c_str()), c.stored);
        EXPECT_EQ(guid.c_str()[22], '\0') << "byte 22 is always NUL";
        EXPECT_EQ(guid.toString().str(), c.stored);
        KvIfcGUID copy = guid;
        EXPECT_TRUE(copy == guid);
    }
    KvIfcGUID fromNull(static_cast<const char*>(nullptr));
    EXPECT_STREQ(fromNull.c_str(), "");
}

TEST(KvIfcGUIDTest, WritableBufferAndRuntimeValue) {
    KvIfcGUID guid;
    char* buffer = guid;
    std::strcpy(buffer, "3vB2YO$MX4xv5uCqZZG05x");
    EXPECT_FALSE(guid.isUnset());
    const KvRxValue value(guid);
    EXPECT_EQ(value.type().name(), KvString(u"KvIfcGUID"));
    const KvIfcGUID* back = value.getPtr<KvIfcGUID>();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(*back == guid);
    EXPECT_EQ(value.toString(), KvString(u"3vB2YO$MX4xv5uCqZZG05x"));
}

} // namespace
