/*
 * Checks the SHA-1 digests and the byte forms built on them: handle maps, parent lists and change
 * lists. Known inputs are compared with known digests, and encoded values are decoded again and
 * compared with what went in. The damaged forms are cut from a good encoding by byte offset, so a
 * change to a layout means that the offsets here must change too. The encoders write entries in
 * the order they are given; it is the decoders that refuse a wrong order, which lets the tests use
 * the encoders to make bad input.
 */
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
        // Cut to 20 characters, or a failure would print the million letters of the last case.
        SCOPED_TRACE(c.input.substr(0, 20));
        EXPECT_EQ(kvLmVhSha1(c.input).hex(), c.digest);
    }
}

TEST(KvLmVhDigestTest, HexTextsAndBytewiseOrder) {
    // The first byte decides: 00 comes before 01, although a ends in ff. A comparison that began
    // at the last byte would turn the order round.
    auto a = KvLmVhDigest::fromHex("00000000000000000000000000000000000000ff");
    auto b = KvLmVhDigest::fromHex("0100000000000000000000000000000000000000");
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b);
    // Capital digits are accepted, but hex() gives small ones, so texts should be compared only
    // after a pass through the digest.
    EXPECT_EQ(KvLmVhDigest::fromHex("A9993E364706816ABA3E25717850C26C9CD0D89D")->hex(),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Refused are no digits, too few, a letter that is no hex digit, and 41 digits where 40 are
    // needed.
    for (const char* bad : {"", "abc", "g9993e364706816aba3e25717850c26c9cd0d89d",
                            "a9993e364706816aba3e25717850c26c9cd0d89d0"})
        EXPECT_FALSE(KvLmVhDigest::fromHex(bad)) << bad;
    EXPECT_TRUE(KvLmVhDigest().isNull());
}

TEST(KvLmVhDigestTest, HandleMapsDecodeOnlyWhenWellFormed) {
    KvLmVhTree tree = {{KvDbHandle(1), kvLmVhSha1("a")}, {KvDbHandle(0x2A), kvLmVhSha1("b")}};
    const std::string blob = kvLmVhEncodeTree(tree);
    EXPECT_EQ(kvLmVhDecodeTree(blob), tree);

    // The encoder does not sort, so swapping the two entries gives a well-sized map that is wrong
    // only in its order.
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
    // A parent list is digests of 20 bytes end to end: 21 bytes leave one over, 40 make two
    // parents.
    EXPECT_THROW(kvLmVhDecodeParents(std::string(21, 'x')), KvError);
    EXPECT_EQ(kvLmVhDecodeParents(std::string(40, 'x')).size(), 2u);
}

TEST(KvLmVhDigestTest, ChangeListsAreTheirBytesAndDecodeOnlyWhenWellFormed) {
    const KvLmVhChangeList changes = {{KvDbHandle(0x102), uint8_t(1)},
                                      {KvDbHandle(0x2A00000000), uint8_t(3)}};
    // "KVD1", the count, then each handle in 8 bytes and its kind in one, low bytes first.
    const std::string bytes("KVD1\x02\0\0\0"
                            "\x02\x01\0\0\0\0\0\0\x01"
                            "\0\0\0\0\x2A\0\0\0\x03",
                            26);
    EXPECT_EQ(kvLmVhEncodeChanges(changes), bytes);
    EXPECT_EQ(kvLmVhDecodeChanges(bytes), changes);
    EXPECT_EQ(kvLmVhEncodeChanges({}), std::string("KVD1\0\0\0\0", 8));
    EXPECT_TRUE(kvLmVhDecodeChanges(std::string("KVD1\0\0\0\0", 8)).empty());

    // The header takes 8 bytes and an entry 9, so the entries start at 8 and 17, and their kinds
    // stand at 16 and 25.
    std::string unknownKind = bytes, unordered = bytes, twice = bytes;
    unknownKind[25] = '\x04';
    // Byte 12 is the fifth of the first handle, worth 2^32. With 0x30 there the handle passes the
    // second one, 0x2A_0000_0000.
    unordered[12] = '\x30';            // the first handle 0x30_0000_0102, after the second
    twice.replace(17, 8, bytes, 8, 8); // the second handle equal to the first
    struct Case {
        const char* name;
        std::string blob;
        const char* message;
    } cases[] = {
        {"bad magic", "KVT1" + bytes.substr(4), "the change list has no valid header"},
        {"cut short", bytes.substr(0, 25), "the change list's length does not match its count"},
        {"unknown kind", unknownKind, "the change list holds an unknown kind of change"},
        {"unordered", unordered, "the change list's handles are not in ascending order"},
        {"a handle twice", twice, "the change list's handles are not in ascending order"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Caught by hand instead of with EXPECT_THROW, because the text must show which check
        // refused the list.
        try {
            kvLmVhDecodeChanges(c.blob);
            ADD_FAILURE() << "decoded";
        } catch (const KvError& e) {
            EXPECT_EQ(e.description().toUtf8(), c.message);
        }
    }
    // Equal handles break the ascending order as well, so the one check also keeps a handle from
    // appearing twice in a map.
    KvLmVhTree tree = {{KvDbHandle(7), kvLmVhSha1("a")}, {KvDbHandle(7), kvLmVhSha1("b")}};
    try {
        kvLmVhDecodeTree(kvLmVhEncodeTree(tree));
        ADD_FAILURE() << "decoded";
    } catch (const KvError& e) {
        EXPECT_EQ(e.description().toUtf8(), "the handle map's handles are not in ascending order");
    }
}
