// The allocator's failure injection and the new-handler rule.
#include <BK_Alloc/KvAlloc.h>

#include <gtest/gtest.h>

#include <new>
#include <string>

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
} // namespace
