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
