#include <LM_Vh/KvLmVhCommitInfo.h>
#include <LM_Vh/KvLmVhDigest.h>

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

TEST(KvLmVhDigestTest, Sha1MatchesTheStandardVectors) {
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        EXPECT_EQ(kvLmVhSha1(c.input).hex(), c.digest);
    }
}

TEST(KvLmVhDigestTest, HexTextsAndBytewiseOrder) {
    auto a = KvLmVhDigest::fromHex("00000000000000000000000000000000000000ff");
    auto b = KvLmVhDigest::fromHex("0100000000000000000000000000000000000000");
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b);
    EXPECT_EQ(KvLmVhDigest::fromHex("A9993E364706816ABA3E25717850C26C9CD0D89D")->hex(),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    for (const char* bad : {"", "abc", "g9993e364706816aba3e25717850c26c9cd0d89d",
                            "a9993e364706816aba3e25717850c26c9cd0d89d0"})
        EXPECT_FALSE(KvLmVhDigest::fromHex(bad)) << bad;
    EXPECT_TRUE(KvLmVhDigest().isNull());
}

TEST(KvLmVhDigestTest, HandleMapsDecodeOnlyWhenWellFormed) {
    KvLmVhTree tree = {{KvDbHandle(1), kvLmVhSha1("a")}, {KvDbHandle(0x2A), kvLmVhSha1("b")}};
    const std::string blob = kvLmVhEncodeTree(tree);
    EXPECT_EQ(kvLmVhDecodeTree(blob), tree);

    KvLmVhTree unordered = {tree[1], tree[0]};
    struct Case {
        const char* name;
        std::string blob;
    } cases[] = {
        {"empty", ""},
        {"bad magic", "XXXX" + blob.substr(4)},
        {"cut short", blob.substr(0, blob.size() - 1)},
        {"count too large", blob.substr(0, 4) + std::string("\x03\0\0\0", 4) + blob.substr(8)},
        {"handles not ascending", kvLmVhEncodeTree(unordered)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(kvLmVhDecodeTree(c.blob), KvError);
    }
    EXPECT_THROW(kvLmVhDecodeParents(std::string(21, 'x')), KvError);
    EXPECT_EQ(kvLmVhDecodeParents(std::string(40, 'x')).size(), 2u);
}
