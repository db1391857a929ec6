// Read and write file buffers: mapping, gathering, bounds and errors.
#include <ViewerShellBase/KvRdFileBuf.h>
#include <ViewerShellBase/KvWrFileBuf.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvMemoryStream.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
// Tests a read buffer that maps files into memory and a write buffer that gathers small writes
// into blocks. The tests go through the buffers' own calls, then look at the file by separate
// means, with stat or a standard stream, to see what has really reached it. Expected failures are
// turned into error codes by codeOf(), so that one line can check each. Every test works in a
// temporary folder of its own.
class FileBufTest : public ::testing::Test {
protected:
    KvString path(const char* name) const {
        return KvString::fromUtf8((m_dir.path() + "/" + name).toStdString());
    }
    void writeFile(const char* name, const std::string& bytes) const {
        // Binary mode keeps the bytes as given, so sizes and offsets in the tests are exact.
        std::ofstream out((m_dir.path() + "/" + name).toStdString(), std::ios::binary);
        out << bytes;
    }
    // Asks the file system, not the buffer, so bytes still pending in a write buffer are not
    // counted. Gives -1 when the file cannot be examined.
    int64_t sizeOnDisk(const char* name) const {
        struct stat st;
        if (::stat((m_dir.path() + "/" + name).toStdString().c_str(), &st) != 0)
            return -1;
        return st.st_size;
    }
    std::string readFile(const char* name) const {
        std::ifstream in((m_dir.path() + "/" + name).toStdString(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QTemporaryDir m_dir;
};

// Runs f and returns the code of the KvError it throws, or -1 when it throws nothing. Exceptions
// of other types pass through and fail the test.
template <class F>
int32_t codeOf(F&& f) {
    try {
        f();
    } catch (const KvError& e) {
        return e.code();
    }
    return -1;
}

constexpr uint32_t kRead = KvFile::kFileRead;
constexpr uint32_t kWrite = KvFile::kFileWrite;

TEST_F(FileBufTest, OpenErrorsNameTheFile) {
    auto rd = KvRdFileBuf::createObject();
    EXPECT_EQ(codeOf([&] { rd->openBuffer(KvString(), 0x40, kRead, KvFile::kOpenExisting); }),
              eNoFileName);
    // Written out instead of using codeOf(), because the file name is only reachable through the
    // derived exception type.
    try {
        rd->openBuffer(path("missing.bin"), 0x40, kRead, KvFile::kOpenExisting);
        FAIL() << "a missing file opened";
    } catch (const KvError_FileNotFound& e) {
        EXPECT_EQ(e.fileName(), path("missing.bin"));
    }
    // A read buffer refuses the write bit; a write buffer refuses the bare read bit.
    writeFile("a.bin", "abc");
    EXPECT_EQ(codeOf([&] { rd->openBuffer(path("a.bin"), 0x40, kWrite, KvFile::kOpenExisting); }),
              eCantOpenFile);
    auto wr = KvWrFileBuf::createObject();
    EXPECT_EQ(codeOf([&] { wr->openBuffer(path("a.bin"), 0x40, kRead, KvFile::kOpenExisting); }),
              eCantOpenFile);
    // The access is right this time; the unknown disposition 9 is what gets refused.
    EXPECT_EQ(codeOf([&] { wr->openBuffer(path("a.bin"), 0x40, kWrite, 9); }), eCantOpenFile);
    // Failed opens must leave the buffer closed.
    EXPECT_FALSE(wr->isOpen());
}

TEST_F(FileBufTest, MappedReadsCheckBoundsWithoutOverflow) {
    writeFile("data.bin", "0123456789");
    auto rd = KvRdFileBuf::createObject();
    rd->openBuffer(path("data.bin"), 0x20, kRead, KvFile::kOpenExisting);
    ASSERT_TRUE(rd->isMapped());
    EXPECT_EQ(rd->totalLength(), 10);
    EXPECT_EQ(rd->getByte(), '0');
    char buf[4] = {};
    // Starts at position 1, after the single byte above, and ends at 4.
    rd->getBytes(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "123");
    EXPECT_EQ(rd->currentPosition(), 4);
    // A count that would wrap position + count around is refused, not read.
    EXPECT_EQ(codeOf([&] { rd->getBytes(buf, UINT64_MAX - 1); }), eUnexpectedEof);
    EXPECT_EQ(rd->currentPosition(), 4);
    // Six bytes are left, so seven are refused. buf holds only four, so the check has to come
    // before any byte is copied.
    EXPECT_EQ(codeOf([&] { rd->getBytes(buf, 7); }), eUnexpectedEof);
    // Moved 100 bytes past the end: at end, and reading raises 46.
    EXPECT_EQ(rd->moveFilePointer(100, kSeekFromEnd), 110);
    EXPECT_TRUE(rd->atEndOfFile());
    EXPECT_EQ(codeOf([&] { rd->getByte(); }), eUnexpectedEof);
    EXPECT_EQ(codeOf([&] { rd->getBytes(buf, 1); }), eUnexpectedEof);
    // 110 - 200 would be -90, before the start of the file.
    EXPECT_EQ(codeOf([&] { rd->moveFilePointer(-200, kSeekFromCurrent); }), eFileInternalErr);
    // 110 + INT64_MAX does not fit in 64 signed bits, so the move is refused as well.
    EXPECT_EQ(codeOf([&] { rd->moveFilePointer(INT64_MAX, kSeekFromCurrent); }), eFileInternalErr);
    // An unknown origin raises nothing and returns the position unchanged; 110 also shows that the
    // two refused moves had no effect.
    EXPECT_EQ(rd->moveFilePointer(3, static_cast<KvSeekType>(7)), 110) << "unknown origin";
    // Never writes.
    EXPECT_EQ(codeOf([&] { rd->putByte(1); }), eFileWriteError);
    EXPECT_EQ(codeOf([&] { rd->truncate(); }), eFileWriteError);
    EXPECT_EQ(readFile("data.bin"), "0123456789");
}

TEST_F(FileBufTest, CopyDataToFromMapAndHandle) {
    writeFile("data.bin", "0123456789");
    auto rd = KvRdFileBuf::createObject();
    rd->openBuffer(path("data.bin"), 0x40, kRead, KvFile::kOpenExisting);
    auto mem = KvMemoryStream::createNew();
    // The range is half open: from 2 up to but not including 5 gives the three bytes 234.
    rd->copyDataTo(mem.get(), 2, 5);
    EXPECT_EQ(std::string(mem->bytes().begin(), mem->bytes().end()), "234");
    EXPECT_EQ(rd->currentPosition(), 0) << "a mapped copy does not move";
    // The missing target is reported even though the range is empty.
    EXPECT_EQ(codeOf([&] { rd->copyDataTo(nullptr, 0, 0); }), eNullObjectPointer);
    // The end may be at most the length, 10.
    EXPECT_EQ(codeOf([&] { rd->copyDataTo(mem.get(), 0, 11); }), eUnexpectedEof);
    rd->copyDataTo(mem.get(), 5, 5); // nothing
    // Still the three bytes of the first copy: neither the refused range nor the empty one added
    // anything.
    EXPECT_EQ(mem->bytes().size(), 3u);

    // Through the handle (disposition 5 never maps): the position ends at `to`.
    auto viaHandle = KvRdFileBuf::createObject();
    viaHandle->openBuffer(path("data.bin"), 0x40, kRead, KvFile::kOpenAlways);
    ASSERT_TRUE(viaHandle->isMapped());
    viaHandle->closeBuffer();
    writeFile("empty.bin", "");
    // The same object is opened again after closeBuffer(), now on a file with no bytes.
    viaHandle->openBuffer(path("empty.bin"), 0x40, kRead, KvFile::kOpenExisting);
    EXPECT_FALSE(viaHandle->isMapped()) << "an empty file cannot be mapped";
    EXPECT_EQ(codeOf([&] { viaHandle->getByte(); }), eUnexpectedEof);
    viaHandle->closeBuffer();
    EXPECT_FALSE(viaHandle->isOpen());
    // Closing also forgets the file name.
    EXPECT_TRUE(viaHandle->fileName().isEmpty());
}

TEST_F(FileBufTest, WriteBufferGathersUpTo8192Bytes) {
    auto wr = KvWrFileBuf::createObject();
    wr->openBuffer(path("out.bin"), 0x40, kWrite, KvFile::kCreateAlways);
    for (int i = 0; i < 5; ++i)
        wr->putByte(static_cast<uint8_t>('a' + i));
    // Position and length include the pending bytes, so both say 5 while the file on disk is still
    // empty.
    EXPECT_EQ(wr->currentPosition(), 5);
    EXPECT_EQ(wr->totalLength(), 5);
    EXPECT_EQ(sizeOnDisk("out.bin"), 0) << "nothing reached the file yet";
    // Brings the total to exactly 8192, which fills the block without overflowing it.
    for (int i = 5; i < 8192; ++i)
        wr->putByte('x');
    EXPECT_EQ(sizeOnDisk("out.bin"), 0) << "8192 pending bytes make no system write";
    wr->putByte('y');
    EXPECT_EQ(sizeOnDisk("out.bin"), 8192) << "the 8193rd byte writes the block first";
    EXPECT_EQ(wr->pendingCount(), 1u);
    // Closing writes the one byte left over, for 8193 in all.
    wr->closeBuffer();
    const std::string bytes = readFile("out.bin");
    ASSERT_EQ(bytes.size(), 8193u);
    EXPECT_EQ(bytes.substr(0, 5), "abcde");
    EXPECT_EQ(bytes.back(), 'y');
}

TEST_F(FileBufTest, LargeWriteBypassesTheBlockInOrder) {
    auto wr = KvWrFileBuf::createObject();
    // The read bit is needed as well, for the getByte() further down.
    wr->openBuffer(path("out.bin"), 0x40, kRead | kWrite, KvFile::kCreateAlways);
    wr->putBytes("0123456789", 10);
    std::vector<uint8_t> big(10000, 'z');
    // 10000 bytes exceed the block, so the 10 pending ones are written first and the large piece
    // goes straight to the file: 10010 on disk, none pending.
    wr->putBytes(big.data(), big.size());
    EXPECT_EQ(wr->pendingCount(), 0u);
    EXPECT_EQ(sizeOnDisk("out.bin"), 10010);
    // A small write that overflows the block writes the pending bytes first.
    wr->putBytes(big.data(), 8000);
    wr->putBytes("ab", 2);
    wr->putBytes(big.data(), 500);
    EXPECT_EQ(wr->pendingCount(), 500u) << "8002 pending + 500 overflows: the 8002 went first";
    // Moving writes the pending bytes; reading back sees everything.
    EXPECT_EQ(wr->moveFilePointer(0, kSeekFromStart), 0);
    EXPECT_EQ(wr->getByte(), '0');
    wr->closeBuffer();
    const std::string bytes = readFile("out.bin");
    ASSERT_EQ(bytes.size(), 10010u + 8000u + 2u + 500u);
    EXPECT_EQ(bytes.substr(0, 10), "0123456789");
    // 10 + 10000 + 8000 = 18010 is where "ab" must start if the order of the writes was kept.
    EXPECT_EQ(bytes.substr(18010, 2), "ab");
}

TEST_F(FileBufTest, ReleaseClosesAndWritesPending) {
    {
        // No closeBuffer() here: the end of the block drops the last reference, and that alone
        // must write the five pending bytes.
        auto wr = KvWrFileBuf::createObject();
        wr->openBuffer(path("rel.bin"), 0x40, kWrite, KvFile::kCreateNew);
        wr->putBytes("hello", 5);
    }
    EXPECT_EQ(readFile("rel.bin"), "hello");
    auto again = KvWrFileBuf::createObject();
    // Any error code will do; -1 would mean that the open succeeded.
    EXPECT_NE(codeOf([&] { again->openBuffer(path("rel.bin"), 0x40, kWrite, KvFile::kCreateNew); }),
              -1)
        << "create-new refuses an existing file";
}

} // namespace
