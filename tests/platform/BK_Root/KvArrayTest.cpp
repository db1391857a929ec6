// KvArray: copy-on-write sharing, bounds, growth failure.
#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvArray.h>

#include <gtest/gtest.h>

#include <utility>

namespace {
// Checks KvArray as a value whose copies share one buffer until one of them is changed. The tests
// go from plain ints to string elements and nested arrays, then to refused indexes, a failed
// allocation and resizing. Errors arrive as exceptions: KvError_InvalidIndex for a bad index, and
// a KvError with eOutOfMemory when growth gets no memory.
TEST(ArrayTest, CopiesShareUntilOneChanges) {
    KvArray<int> a;
    for (int i = 0; i < 10; ++i)
        a.append(i);
    KvArray<int> b = a;
    EXPECT_TRUE(a.isShared());
    EXPECT_EQ(std::as_const(a).asArrayPtr(), std::as_const(b).asArrayPtr());
    b[0] = 100; // b gets its own buffer
    EXPECT_FALSE(a.isShared());
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(b[0], 100);
    // The const reference picks the const operator[]. The non-const one cannot tell a read from a
    // write, so a[5] would end the sharing with c.
    const KvArray<int>& constA = a;
    KvArray<int> c = a;
    EXPECT_EQ(constA[5], 5); // reading does not unshare
    EXPECT_TRUE(c.isShared());
}

TEST(ArrayTest, NonTrivialElementsAndNesting) {
    KvArray<KvAnsiString> names;
    names.append(KvAnsiString("wall"));
    names.append(names[0]); // appending an element of itself
    names.insertAt(0, KvAnsiString("slab"));
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0].str(), "slab");
    EXPECT_EQ(names[2].str(), "wall");
    // The names are slab, wall, wall here, so one wall is left for contains() to find.
    names.removeAt(1);
    EXPECT_EQ(names.size(), 2);
    EXPECT_TRUE(names.contains(KvAnsiString("wall")));

    KvArray<KvArray<double>> rows;
    rows.append(KvArray<double>{1.0, 2.0});
    KvArray<KvArray<double>> copy = rows;
    // Sharing ends at two levels: copy[0] separates the outer buffer, then append() separates the
    // inner one, so rows[0] keeps its two numbers.
    copy[0].append(3.0);
    EXPECT_EQ(rows[0].size(), 2);
    EXPECT_EQ(copy[0].size(), 3);
}

TEST(ArrayTest, BadIndexesThrowInvalidIndex) {
    KvArray<int> a{1, 2, 3};
    const struct {
        const char* name;
        int index;
    } cases[] = {{"negative", -1}, {"one past the end", 3}, {"far", 1 << 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(a[c.index], KvError_InvalidIndex);
        EXPECT_THROW(a.removeAt(c.index), KvError_InvalidIndex);
    }
    EXPECT_THROW(a.insertAt(4, 0), KvError_InvalidIndex);
    KvArray<int> empty;
    EXPECT_THROW(empty.last(), KvError_InvalidIndex);
}

TEST(ArrayTest, GrowthWithoutMemoryRaises9AndKeepsContents) {
    KvArray<int> a{1, 2, 3};
    // With room for exactly the three elements, the next append must allocate and so meets the
    // planned failure.
    a.setPhysicalLength(3);
    KvAllocTest::reset();
    KvAllocTest::failNextAllocations(1);
    try {
        a.append(4);
        FAIL() << "expected KvError 9";
    } catch (const KvError& e) {
        EXPECT_EQ(e.code(), eOutOfMemory);
    }
    KvAllocTest::reset();
    // A failed append must leave size and elements as they were, and the array must still be able
    // to grow.
    EXPECT_EQ(a.size(), 3);
    EXPECT_EQ(a[2], 3);
    a.append(4);
    EXPECT_EQ(a.size(), 4);
}

TEST(ArrayTest, ResizeAndClear) {
    KvArray<KvAnsiString> a;
    a.resize(3, KvAnsiString("x"));
    EXPECT_EQ(a.size(), 3);
    EXPECT_EQ(a[2].str(), "x");
    a.resize(1);
    EXPECT_EQ(a.size(), 1);
    a.clear();
    EXPECT_TRUE(a.isEmpty());
}
} // namespace
