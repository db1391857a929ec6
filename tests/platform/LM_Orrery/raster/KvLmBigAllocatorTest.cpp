// Big blocks made of given mappings: the next block takes a given mapping's pages (what was
// written there is still there, so no page was made anew), the smallest that holds it or the
// biggest grown; a mapping too small, too big for what is kept or kept too long is not used,
// and a block the system cannot give still fails.
#include <LM_OrreryRaster/KvLmBigAllocator.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include <sys/mman.h>

namespace {

constexpr size_t kMB = size_t(1) << 20;

// A mapping of the system with `tag` written at the start of every page of its first
// `written` bytes (address space only until written with `noReserve`, as an arena's).
uint8_t* mapped(size_t bytes, size_t written, uint8_t tag, bool noReserve = false) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | (noReserve ? MAP_NORESERVE : 0), -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < written; i += 4096)
        b[i] = tag;
    return b;
}

// Whether every page of [p, p + bytes) starts with `tag`.
bool tagged(const uint8_t* p, size_t bytes, uint8_t tag) {
    for (size_t i = 0; i < bytes; i += 4096)
        if (p[i] != tag)
            return false;
    return true;
}

// Lets what earlier tests gave run out.
void forgetGiven() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

class KvLmBigAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kvLmBigKeepsGiven())
            GTEST_SKIP() << "builds with a sanitizer take every block from operator new";
        forgetGiven();
    }
};

TEST_F(KvLmBigAllocatorTest, BlocksAreMadeOfAGivenMappingThenOfItsRest) {
    // 2 MB aligned, so that the whole mapping is kept.
    uint8_t* raw = mapped(64 * kMB, 64 * kMB, 0);
    uint8_t* given = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 2 * kMB - 1) &
                                                ~uintptr_t(2 * kMB - 1));
    const size_t size = 40 * kMB;
    for (size_t i = 0; i < size; i += 4096)
        given[i] = 7;
    kvLmBigGive(given, size);
    if (given > raw)
        munmap(raw, size_t(given - raw));
    munmap(given + size, size_t(raw + 64 * kMB - (given + size)));

    auto* first = static_cast<uint8_t*>(kvLmBigAllocate(10 * kMB));
    EXPECT_EQ(first, given);
    EXPECT_TRUE(tagged(first, 10 * kMB, 7));
    // The rest (30 MB) is kept for the next: the smallest block that holds a request.
    auto* second = static_cast<uint8_t*>(kvLmBigAllocate(9 * kMB + 1));
    EXPECT_EQ(second, given + 10 * kMB);
    EXPECT_TRUE(tagged(second, 9 * kMB, 7));
    std::memset(second, 1, 9 * kMB + 1);
    kvLmBigFree(first, 10 * kMB);
    kvLmBigFree(second, 9 * kMB + 1);
    // Nothing of it is kept after a second.
    forgetGiven();
    auto* fresh = static_cast<uint8_t*>(kvLmBigAllocate(12 * kMB));
    EXPECT_TRUE(tagged(fresh, 12 * kMB, 0));
    kvLmBigFree(fresh, 12 * kMB);
}

TEST_F(KvLmBigAllocatorTest, ABlockBiggerThanWhatIsKeptGrowsTheBiggestWithItsPages) {
    uint8_t* small = mapped(10 * kMB, 10 * kMB, 3);
    uint8_t* big = mapped(20 * kMB, 20 * kMB, 5);
    kvLmBigGive(small, 10 * kMB);
    kvLmBigGive(big, 20 * kMB);
    const size_t size = 50 * kMB;
    auto* grown = static_cast<uint8_t*>(kvLmBigAllocate(size));
    // The biggest kept mapping's pages start it (less what fell outside its whole 2 MB runs),
    // the rest is new: zeros, and all of it can be written.
    size_t kept = 0;
    while (kept < size && grown[kept] == 5)
        kept += 4096;
    EXPECT_GE(kept, 16 * kMB);
    EXPECT_LE(kept, 20 * kMB);
    EXPECT_TRUE(tagged(grown + 20 * kMB, size - 20 * kMB, 0));
    std::memset(grown, 9, size);
    // The smaller one is still kept, and serves a block it holds.
    auto* next = static_cast<uint8_t*>(kvLmBigAllocate(8 * kMB));
    EXPECT_TRUE(tagged(next, 8 * kMB, 3));
    kvLmBigFree(grown, size);
    kvLmBigFree(next, 8 * kMB);
}

// A block the system cannot give fails when it is asked for, as without kept mappings (a kept
// mapping grown without the system's check would fail only when written), and what is kept
// stays.
TEST_F(KvLmBigAllocatorTest, ABlockTheSystemCannotGiveFailsAtOnceAndLeavesWhatIsKept) {
    if (std::FILE* f = std::fopen("/proc/sys/vm/overcommit_memory", "r")) {
        int mode = 0;
        const bool read = std::fscanf(f, "%d", &mode) == 1;
        std::fclose(f);
        if (read && mode == 1)
            GTEST_SKIP() << "the system gives any mapping (overcommit_memory 1)";
    }
    uint8_t* given = mapped(16 * kMB, 16 * kMB, 13, true);
    kvLmBigGive(given, 16 * kMB);
    EXPECT_THROW(kvLmBigAllocate(size_t(1) << 46), std::bad_alloc);
    auto* block = static_cast<uint8_t*>(kvLmBigAllocate(8 * kMB));
    EXPECT_TRUE(tagged(block, 8 * kMB, 13));
    kvLmBigFree(block, 8 * kMB);
}

TEST_F(KvLmBigAllocatorTest, SmallOrTooBigMappingsAreNotKept) {
    struct Case {
        const char* name;
        size_t bytes, written;
    };
    const Case cases[] = {
        {"below a big block", 6 * kMB, 6 * kMB},
        // More than may be kept in all (only its first pages written).
        {"over the limit", (size_t(1) << 30) + 64 * kMB, 16 * kMB},
    };
    for (const Case& c : cases) {
        uint8_t* given = mapped(c.bytes, c.written, 11);
        kvLmBigGive(given, c.bytes);
        auto* block = static_cast<uint8_t*>(kvLmBigAllocate(kKvLmBigBlock));
        EXPECT_TRUE(tagged(block, kKvLmBigBlock, 0)) << c.name;
        kvLmBigFree(block, kKvLmBigBlock);
    }
}

} // namespace
