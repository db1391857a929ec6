// Tests of the rasteriser's thread pool.
#include <LM_OrreryRaster/KvLmRasterThreadPool.h>

#include <gtest/gtest.h>

#include <atomic>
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
