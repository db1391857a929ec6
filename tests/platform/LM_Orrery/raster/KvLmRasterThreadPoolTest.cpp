// Tests of the rasteriser's thread pool.
#include <LM_OrreryRaster/KvLmRasterThreadPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

TEST(KvLmRasterThreadPoolTest, EveryIndexRunsExactlyOnceOverManyLoops) {
    for (unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        KvLmRasterThreadPool pool(threads);
        EXPECT_EQ(pool.threadCount(), threads);
        for (uint32_t count : {0u, 1u, 7u, 1000u}) {
            for (int round = 0; round < 50; ++round) {
                std::vector<std::atomic<int>> hits(count);
                pool.parallelFor(count, [&](uint32_t i) { hits[i].fetch_add(1); });
                for (uint32_t i = 0; i < count; ++i)
                    ASSERT_EQ(hits[i].load(), 1) << "index " << i << " count " << count;
            }
        }
    }
}

TEST(KvLmRasterThreadPoolTest, NoIndexRunsOutsideItsLoop) {
    // Loops too short for every worker to wake: a worker that wakes late must not run a loop
    // that has returned, nor run one twice.
    KvLmRasterThreadPool pool(8);
    std::atomic<int> open{-1};
    std::atomic<int> stray{0};
    for (int round = 0; round < 5000; ++round) {
        std::atomic<int> runs{0};
        open.store(round);
        pool.parallelFor(2, [&](uint32_t) {
            if (open.load() != round)
                stray.fetch_add(1);
            runs.fetch_add(1);
        });
        open.store(-1);
        ASSERT_EQ(runs.load(), 2) << "round " << round;
    }
    EXPECT_EQ(stray.load(), 0);
}

TEST(KvLmRasterThreadPoolTest, AnExceptionOfAnyIndexReachesTheCallerAndTheLoopEnds) {
    // Every index throws, so that workers throw too (one escaping a worker would end the
    // process); the caller gets one exception, and the pool runs the next loop.
    KvLmRasterThreadPool pool(8);
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> ran{0};
        EXPECT_THROW(pool.parallelFor(1000,
                                      [&](uint32_t) {
                                          ran.fetch_add(1);
                                          throw std::bad_alloc();
                                      }),
                     std::bad_alloc);
        EXPECT_GE(ran.load(), 1);
        EXPECT_LE(ran.load(), int(pool.threadCount())) << "indices begun after the first throw";
        std::atomic<int> next{0};
        pool.parallelFor(100, [&](uint32_t) { next.fetch_add(1); });
        EXPECT_EQ(next.load(), 100);
    }
}

namespace {
// The address space the process has reserved, in MB (VmSize).
double reservedMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stod(line.substr(7)) / 1024.0;
    return 0;
}
} // namespace

TEST(KvLmRasterThreadPoolTest, ThreadsThatAllAllocateReserveLittleAddressSpaceEach) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator and stacks are its own";
#else
    // 64 threads each allocating at once, as a pool on a machine of 64 CPUs does: a stack of
    // the default size (8 MB) and a heap arena (64 MB reserved) each would be 4.5 GB; the
    // stacks and the few arenas the heap keeps stay far below 512 MB.
    constexpr unsigned kThreads = 64;
    const double before = reservedMegabytes();
    KvLmRasterThreadPool pool(kThreads);
    ASSERT_EQ(pool.threadCount(), kThreads);
    std::atomic<unsigned> arrived{0};
    double during = 0;
    pool.parallelFor(kThreads, [&](uint32_t i) {
        std::vector<char> block(1000 + i);
        block[0] = char(i);
        arrived.fetch_add(1);
        // Every thread holds its block until all have one (each index on a thread of its own).
        const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived.load() < kThreads && std::chrono::steady_clock::now() < give)
            std::this_thread::yield();
        if (i == 0)
            during = reservedMegabytes();
        while (arrived.load() < 2 * kThreads && std::chrono::steady_clock::now() < give) {
            if (i == 0)
                arrived.fetch_add(kThreads);
            std::this_thread::yield();
        }
    });
    EXPECT_GE(arrived.load(), 2 * kThreads);
    EXPECT_LT(during - before, 512.0)
        << "reserved " << during - before << " MB for " << kThreads << " threads";
#endif
}
