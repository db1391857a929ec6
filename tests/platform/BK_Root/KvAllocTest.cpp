// The allocator's failure injection and the new-handler rule.
#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvArray.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {
TEST(AllocTest, CountsAndInjectedFailures) {
    KvAllocTest::reset();
    void* a = kvrxAlloc(16);
    ASSERT_NE(a, nullptr);
    KvAllocTest::failNextAllocations(2);
    EXPECT_EQ(kvrxAlloc(16), nullptr);
    EXPECT_EQ(kvrxAlloc(16), nullptr);
    void* b = kvrxAlloc(16);
    EXPECT_NE(b, nullptr);
    kvrxFree(a);
    kvrxFree(b);
    kvrxFree(nullptr);
    EXPECT_EQ(KvAllocTest::allocCalls(), 4);
    EXPECT_EQ(KvAllocTest::freeCalls(), 2);
    KvAllocTest::failAfter(1);
    void* c = kvrxAlloc(8);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(kvrxAlloc(8), nullptr);
    kvrxFree(c);
    KvAllocTest::reset();
}

// Each thread counts its own calls; the counts of a thread that ended stay in the sums, and a
// reset starts every count again from zero.
TEST(AllocTest, CountsCallsOfEveryThreadAlsoOnceItEnded) {
    KvAllocTest::reset();
    constexpr int kThreads = 3;
    constexpr int kBlocks = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            std::vector<void*> blocks;
            for (int i = 0; i < kBlocks; ++i)
                blocks.push_back(kvrxAlloc(24));
            for (void* block : blocks)
                kvrxFree(block);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(KvAllocTest::allocCalls(), kThreads * kBlocks);
    EXPECT_EQ(KvAllocTest::freeCalls(), kThreads * kBlocks);
    void* kept = kvrxAlloc(8);
    EXPECT_EQ(KvAllocTest::allocCalls(), kThreads * kBlocks + 1);
    KvAllocTest::reset();
    EXPECT_EQ(KvAllocTest::allocCalls(), 0);
    kvrxFree(kept);
    EXPECT_EQ(KvAllocTest::freeCalls(), 1);
    // A failure asked for on this thread takes the next allocation of another one.
    KvAllocTest::failNextAllocations(1);
    void* other = &other;
    std::thread([&] { other = kvrxAlloc(8); }).join();
    EXPECT_EQ(other, nullptr);
    KvAllocTest::reset();
}

TEST(AllocTest, NewHandlerRule) {
    KvAllocTest::reset();
    KvAllocTest::failNextAllocations(1);
    try {
        kvrxAllocOrNewHandler(32);
        FAIL() << "expected std::bad_alloc";
    } catch (const std::bad_alloc& e) {
        EXPECT_EQ(std::string(e.what()), "bad allocation");
    }
    static int s_calls = 0;
    s_calls = 0;
    std::new_handler previous = std::set_new_handler([] { ++s_calls; });
    KvAllocTest::failNextAllocations(5);
    EXPECT_EQ(kvrxAllocOrNewHandler(32), nullptr);
    std::set_new_handler(previous);
    EXPECT_EQ(s_calls, 1);                   // called once, never in a loop
    EXPECT_EQ(KvAllocTest::allocCalls(), 2); // asked once per call
    KvAllocTest::reset();
}

// Inside a bulk scope, on pages already made, every entry still counts each call once and still
// gives way to an injected failure: null from kvrxAlloc and kvrxAllocParts, std::bad_alloc from
// the two that throw without a new handler.
TEST(AllocTest, BulkBlocksCountAndFailLikeAnyOther) {
    if (!KvAllocTest::bulkEnabled())
        GTEST_SKIP() << "bulk areas are off in this build";
    struct Entry {
        const char* name;
        void* (*allocate)(size_t);
        int parts; // the kvrxFree calls that give a block back
        bool throws;
    };
    const Entry entries[] = {
        {"kvrxAlloc", [](size_t n) { return kvrxAlloc(n); }, 1, false},
        {"kvrxAllocOrThrow", [](size_t n) { return kvrxAllocOrThrow(n); }, 1, true},
        {"kvrxAllocOrNewHandler", [](size_t n) { return kvrxAllocOrNewHandler(n); }, 1, true},
        {"kvrxAllocParts", [](size_t n) { return kvrxAllocParts(n, 2); }, 2, false},
    };
    const int64_t before = KvAllocTest::bulkAreas();
    std::vector<void*> frees;
    {
        KvAllocBulkScope scope;
        frees.push_back(kvrxAlloc(16)); // the scope's area and its first pages
        ASSERT_TRUE(KvAllocTest::isBulkBlock(frees.back()));
        for (const Entry& entry : entries) {
            SCOPED_TRACE(entry.name);
            KvAllocTest::reset();
            auto* a = static_cast<char*>(entry.allocate(48));
            auto* b = static_cast<char*>(entry.allocate(48));
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(KvAllocTest::isBulkBlock(a));
            EXPECT_EQ(b - a, 48);
            EXPECT_EQ(KvAllocTest::allocCalls(), 2);
            KvAllocTest::failNextAllocations(1);
            bool failed = false;
            try {
                failed = entry.allocate(48) == nullptr;
            } catch (const std::bad_alloc&) {
                failed = entry.throws;
            }
            EXPECT_TRUE(failed);
            EXPECT_EQ(KvAllocTest::allocCalls(), 3);
            auto* c = static_cast<char*>(entry.allocate(48));
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(KvAllocTest::allocCalls(), 4);
            for (char* block : {a, b, c})
                for (int part = 0; part < entry.parts; ++part)
                    frees.push_back(block + 8 * part);
        }
    }
    for (void* block : frees)
        kvrxFree(block);
    EXPECT_EQ(KvAllocTest::bulkAreas(), before);
    KvAllocTest::reset();
}

// Blocks of a bulk scope: small ones come from areas, large ones and those outside a scope from
// the heap; every block keeps its own bytes; an area goes back once the scope left it and its
// last block is freed, whichever thread frees it.
TEST(AllocTest, BulkScopeBlocks) {
    if (!KvAllocTest::bulkEnabled())
        GTEST_SKIP() << "bulk areas are off in this build";
    KvAllocTest::reset();
    const int64_t before = KvAllocTest::bulkAreas();
    void* outside = kvrxAlloc(64);
    EXPECT_FALSE(KvAllocTest::isBulkBlock(outside));

    struct Block {
        unsigned char* p;
        size_t size;
    };
    std::vector<Block> blocks;
    void* large = nullptr;
    {
        KvAllocBulkScope scope;
        {
            KvAllocBulkScope nested; // the outer scope still counts after this one ends
        }
        large = kvrxAlloc(64 * 1024);
        EXPECT_FALSE(KvAllocTest::isBulkBlock(large));
        // Sizes 0..2048 in turn, enough to fill several areas.
        for (int i = 0; i < 20000; ++i) {
            const size_t size = size_t(i * 37) % 2049;
            auto* p = static_cast<unsigned char*>(kvrxAlloc(size));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(KvAllocTest::isBulkBlock(p)) << "size " << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            std::memset(p, i & 0xFF, size);
            blocks.push_back({p, size});
        }
        EXPECT_GT(KvAllocTest::bulkAreas(), before + 1);
        KvAllocTest::failNextAllocations(1); // injected failures still apply
        EXPECT_EQ(kvrxAlloc(16), nullptr);
    }
    void* after = kvrxAlloc(64);
    EXPECT_FALSE(KvAllocTest::isBulkBlock(after));
    kvrxFree(after);
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t k = 0; k < blocks[i].size; ++k)
            ASSERT_EQ(blocks[i].p[k], i & 0xFF) << "block " << i << " byte " << k;

    // A bulk block grown by realloc keeps its bytes and leaves the area.
    Block& grown = blocks[101];
    ASSERT_EQ(grown.size, size_t(101 * 37) % 2049);
    auto* moved = static_cast<unsigned char*>(kvrxRealloc(grown.p, 100000));
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(KvAllocTest::isBulkBlock(moved));
    for (size_t k = 0; k < grown.size; ++k)
        ASSERT_EQ(moved[k], 101 & 0xFF);
    grown.p = moved;

    // Half freed here, half on another thread: every area goes back.
    std::vector<Block> half(blocks.begin() + blocks.size() / 2, blocks.end());
    blocks.resize(blocks.size() / 2);
    for (const Block& b : blocks)
        kvrxFree(b.p);
    EXPECT_GT(KvAllocTest::bulkAreas(), before);
    std::thread([&half] {
        for (const Block& b : half)
            kvrxFree(b.p);
    }).join();
    EXPECT_EQ(KvAllocTest::bulkAreas(), before);
    kvrxFree(large);
    kvrxFree(outside);
    KvAllocTest::reset();
}

// An area the scope still carves from stays, even with all its blocks freed; the scope's end
// gives it back.
TEST(AllocTest, BulkAreaHeldWhileTheScopeLives) {
    if (!KvAllocTest::bulkEnabled())
        GTEST_SKIP() << "bulk areas are off in this build";
    const int64_t before = KvAllocTest::bulkAreas();
    {
        KvAllocBulkScope scope;
        void* a = kvrxAlloc(32);
        kvrxFree(a);
        EXPECT_EQ(KvAllocTest::bulkAreas(), before + 1);
        void* b = kvrxAlloc(32); // from the same area
        EXPECT_TRUE(KvAllocTest::isBulkBlock(b));
        kvrxFree(b);
    }
    EXPECT_EQ(KvAllocTest::bulkAreas(), before);
}

// The first block carved from an area has the pages after it made with it, not a fault each
// when they are first written.
TEST(AllocTest, BulkAreaPagesMadeAheadOfTheCarving) {
    if (!KvAllocTest::bulkEnabled())
        GTEST_SKIP() << "bulk areas are off in this build";
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    KvAllocBulkScope scope;
    void* block = kvrxAlloc(16);
    ASSERT_TRUE(KvAllocTest::isBulkBlock(block));
    const uintptr_t first = uintptr_t(block) & ~uintptr_t(page - 1);
    const size_t pages = (size_t(64) << 10) / page;
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(first), pages * page, resident.data()), 0);
    for (size_t i = 0; i < pages; ++i)
        EXPECT_TRUE(resident[i] & 1) << "page " << i << " after the block's";
    kvrxFree(block);
}

// A released area serves the next scope: its blocks are carved again from its start.
TEST(AllocTest, BulkAreasAreKeptForTheNextScope) {
    if (!KvAllocTest::bulkEnabled())
        GTEST_SKIP() << "bulk areas are off in this build";
    const uintptr_t areaMask = ~uintptr_t((1 << 21) - 1);
    uintptr_t first = 0;
    {
        KvAllocBulkScope scope;
        void* a = kvrxAlloc(48);
        first = uintptr_t(a);
        std::memset(a, 0x5A, 48);
        kvrxFree(a);
    }
    KvAllocBulkScope scope;
    void* b = kvrxAlloc(48);
    EXPECT_EQ(uintptr_t(b) & areaMask, first & areaMask);
    EXPECT_EQ(uintptr_t(b), first);
    void* outside = std::malloc(64); // the heap never hands out memory of a kept area
    EXPECT_FALSE(KvAllocTest::isBulkBlock(outside));
    std::free(outside);
    kvrxFree(b);
}
// Blocks of 1 MB and more are mappings of their own: aligned, every byte usable, grown by
// realloc with their bytes, given back by kvrxFree; injected failures still apply.
TEST(AllocTest, LargeBlocksAreMappingsOfTheirOwn) {
    if (!KvAllocTest::bulkEnabled())
        GTEST_SKIP() << "large blocks come from the heap in this build";
    KvAllocTest::reset();
    void* small = kvrxAlloc((1 << 20) - 1);
    EXPECT_FALSE(KvAllocTest::isLargeBlock(small));
    kvrxFree(small);
    const size_t size = (3 << 20) + 5;
    auto* p = static_cast<unsigned char*>(kvrxAlloc(size));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(KvAllocTest::isLargeBlock(p));
    EXPECT_FALSE(KvAllocTest::isBulkBlock(p));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(i * 7);
    EXPECT_EQ(kvrxRealloc(p, 1000), p) << "a large block shrinks in place";
    auto* grown = static_cast<unsigned char*>(kvrxRealloc(p, size * 3));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(KvAllocTest::isLargeBlock(grown));
    for (size_t i = 0; i < size; ++i)
        ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 7)) << i;
    KvAllocTest::failNextAllocations(1);
    EXPECT_EQ(kvrxRealloc(grown, size * 10), nullptr);
    EXPECT_TRUE(KvAllocTest::isLargeBlock(grown)) << "a failed realloc leaves the block";
    kvrxFree(grown);
    EXPECT_FALSE(KvAllocTest::isLargeBlock(grown));
    KvAllocTest::failNextAllocations(1);
    EXPECT_EQ(kvrxAlloc(size), nullptr);
    {
        KvArray<int> many;
        many.resize(1 << 19, 3); // through a scope or not, a large buffer is a mapping
        EXPECT_TRUE(KvAllocTest::isLargeBlock(many.begin() - 4));
        EXPECT_EQ(many[(1 << 19) - 1], 3);
    }
    KvAllocTest::reset();
}

// A block of parts: only inside a scope, up to 64 KB; each part goes back by one kvrxFree of an
// address inside the block, in any order and on any thread, and the area goes back with the last.
TEST(AllocTest, PartsOfOneBlockGoBackOneByOne) {
    if (!KvAllocTest::bulkEnabled())
        GTEST_SKIP() << "bulk areas are off in this build";
    EXPECT_EQ(kvrxAllocParts(256, 4), nullptr) << "outside a scope";
    const int64_t before = KvAllocTest::bulkAreas();
    unsigned char* parts = nullptr;
    unsigned char* wide = nullptr;
    {
        KvAllocBulkScope scope;
        EXPECT_EQ(kvrxAllocParts((64 << 10) + 1, 1), nullptr);
        EXPECT_EQ(kvrxAllocParts(64, 0), nullptr);
        parts = static_cast<unsigned char*>(kvrxAllocParts(3000, 3));
        ASSERT_NE(parts, nullptr);
        EXPECT_TRUE(KvAllocTest::isBulkBlock(parts));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(parts) % 16, 0u);
        std::memset(parts, 0x11, 3000);
        wide = static_cast<unsigned char*>(kvrxAllocParts(64 << 10, 1)); // one part, 64 KB
        ASSERT_NE(wide, nullptr);
        std::memset(wide, 0x22, 64 << 10);
        EXPECT_EQ(parts[2999], 0x11) << "the blocks do not overlap";
        KvAllocTest::failNextAllocations(1);
        EXPECT_EQ(kvrxAllocParts(64, 2), nullptr) << "injected failures apply";
    }
    kvrxFree(parts + 2000);
    kvrxFree(wide);
    kvrxFree(parts);
    EXPECT_GT(KvAllocTest::bulkAreas(), before) << "one part is still out";
    std::thread([parts] { kvrxFree(parts + 1000); }).join();
    EXPECT_EQ(KvAllocTest::bulkAreas(), before);
}
// Huge pages are asked for only while the system has free 2 MB blocks: the free blocks of each
// order from 9 (2 MB) on count 1, 2, 4, ... of them, in every zone, and nothing else does.
TEST(AllocTest, FreeHugeBlocksAreCountedFromEveryZoneAndOrder) {
    struct Case {
        const char* name;
        const char* text;
        int64_t blocks;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"no zone", "nothing here\n", 0},
        {"one zone",
         "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1"
         "      1      3 \n",
         1 + 3 * 2},
        {"three zones",
         "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1"
         "      1      3 \n"
         "Node 0, zone    DMA32    145    151    150    123    109     87     73     53     48"
         "     79    611 \n"
         "Node 0, zone   Normal  11391  33031  57118  57170  32401  15655   6349   2276    813"
         "     78     10 \n",
         (1 + 3 * 2) + (79 + 611 * 2) + (78 + 10 * 2)},
        {"orders up to 8 only", "Node 0, zone   Normal  5 4 3 2 1 9 9 9 9\n", 0},
        {"an order 11", "Node 1, zone Normal 0 0 0 0 0 0 0 0 0 2 0 5\n", 2 + 5 * 4},
        {"no line feed at the end", "Node 0, zone Normal 0 0 0 0 0 0 0 0 0 7", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvAllocTest::hugeBlocksIn(c.text), c.blocks) << c.name;
}
} // namespace
