// Memory streams: writing, reading back, moves and their errors.
#include <BK_Root/KvError.h>
#include <BK_Root/KvMemoryStream.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Runs memory streams through writing, seeking, copying and truncating, then through reads and
// moves that must fail. codeOf() turns a thrown KvError into its code and gives 0 when nothing is
// thrown, so a failure can be compared in one line. The tests depend on the stream position left
// by the step before.
int32_t codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const KvError& e) {
        return e.code();
    }
    return 0;
}

TEST(MemoryStreamTest, WriteRewindReadAndCopy) {
    KvSmartPtr<KvMemoryStream> s = KvMemoryStream::createNew(2048);
    EXPECT_EQ(s->numRefs(), 1);
    std::string text(5000, 'k');
    s->putBytes(text.data(), text.size());
    s->putByte('!');
    EXPECT_EQ(s->totalLength(), 5001);
    s->rewind();
    EXPECT_EQ(s->getByte(), 'k');
    // The length is 5001, so one back from the end is 5000, the offset of the '!'.
    EXPECT_EQ(s->moveFilePointer(-1, kSeekFromEnd), 5000);
    EXPECT_EQ(s->getByte(), '!');
    EXPECT_TRUE(s->atEndOfFile());

    KvSmartPtr<KvMemoryStream> dst = KvMemoryStream::createNew();
    // The end offset is exclusive: bytes 10 to 19 are copied, ten in all.
    s->copyDataTo(dst.get(), 10, 20);
    EXPECT_EQ(dst->totalLength(), 10);
    EXPECT_EQ(codeOf([&] { s->copyDataTo(nullptr, 0, 1); }), eNullObjectPointer);

    // truncate() cuts at the current position, so the move decides the new length.
    s->moveFilePointer(100, kSeekFromStart);
    s->truncate();
    EXPECT_EQ(s->totalLength(), 100);
}

TEST(MemoryStreamTest, ReadsPastTheEndAndBadMovesFail) {
    const char block[] = "abc";
    // The length 3 leaves out the closing zero of the literal.
    KvSmartPtr<KvFlatMemStream> s = KvFlatMemStream::createNew(block, 3);
    char out[4] = {};
    s->getBytes(out, 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(codeOf([&] { s->getByte(); }), eUnexpectedEof);
    s->rewind();
    EXPECT_EQ(codeOf([&] { s->getBytes(out, 4); }), eUnexpectedEof);
    EXPECT_EQ(s->currentPosition(), 0); // a failed read does not move
    EXPECT_EQ(codeOf([&] { s->moveFilePointer(-1, kSeekFromStart); }), eFileInternalErr);
    // Adding INT64_MAX to the end at 3 would overflow 64 bits, so the move must be refused.
    EXPECT_EQ(codeOf([&] { s->moveFilePointer(INT64_MAX, kSeekFromEnd); }), eFileInternalErr);
    EXPECT_EQ(s->moveFilePointer(100), 100); // past the end is allowed, then reads fail
    EXPECT_TRUE(s->atEndOfFile());
    EXPECT_EQ(codeOf([&] { s->getBytes(out, 1); }), eUnexpectedEof);
    EXPECT_EQ(codeOf([&] { s->putByte(1); }), eNotImplementedYet); // read-only
}
} // namespace
