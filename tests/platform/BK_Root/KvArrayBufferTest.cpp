// KvArray as the property system uses it: one pointer wide, the shared empty buffer, elements
// destroyed last to first, range erase.
#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvArray.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
// Checks KvArray by what can be observed from outside: buffer addresses, allocation counts and the
// order in which element destructors run. Tracked adds its id to s_destroyed when it dies, and
// oneToFive() returns an array of ids 1 to 5 with that log emptied. The log is shared by the tests
// here, so it has to be emptied, directly or by another oneToFive(), before a new sequence is
// compared.
std::vector<int> s_destroyed;

struct Tracked {
    int id = 0;
    Tracked() = default;
    explicit Tracked(int i)
        : id(i) {}
    Tracked(const Tracked&) = default;
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() {
        // Id 0 marks a default-made element, which leaves no entry.
        if (id)
            s_destroyed.push_back(id);
    }
    friend bool operator==(const Tracked& a, const Tracked& b) { return a.id == b.id; }
};

KvArray<Tracked> oneToFive() {
    KvArray<Tracked> a;
    for (int i = 1; i <= 5; ++i)
        a.append(Tracked(i));
    // The temporaries given to append() have logged their ids by now; without this they would
    // precede the destructions under test.
    s_destroyed.clear();
    return a;
}

TEST(ArrayBufferTest, EmptyArraysShareOneBufferThatIsNeverFreed) {
    KvAllocTest::reset();
    KvArray<int> a;
    KvArray<int> b = a;
    KvArray<int> c(std::move(b));
    EXPECT_TRUE(a.usesEmptyBuffer() && b.usesEmptyBuffer() && c.usesEmptyBuffer());
    EXPECT_EQ(std::as_const(a).asArrayPtr(), std::as_const(c).asArrayPtr());
    // Standing on the common empty buffer does not count as sharing, though c has the same
    // address.
    EXPECT_FALSE(a.isShared());
    EXPECT_EQ(KvAllocTest::allocCalls(), 0);
    a.append(1); // the first append gives the array a buffer of its own
    EXPECT_FALSE(a.usesEmptyBuffer());
    EXPECT_TRUE(c.usesEmptyBuffer() && c.isEmpty());
    a.clear();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_THROW(a.last(), KvError_InvalidIndex);
    KvAllocTest::reset();
}

TEST(ArrayBufferTest, ElementsAreDestroyedLastToFirst) {
    { KvArray<Tracked> a = oneToFive(); }
    EXPECT_EQ(s_destroyed, (std::vector<int>{5, 4, 3, 2, 1}));
    KvArray<Tracked> b = oneToFive();
    b.resize(2);
    EXPECT_EQ(s_destroyed, (std::vector<int>{5, 4, 3}));
}

TEST(ArrayBufferTest, RangeErase) {
    KvArray<Tracked> a = oneToFive();
    const KvArray<Tracked> shared = a;
    // The end is exclusive: offsets 1 and 2, ids 2 and 3, go, and the result points at id 4.
    auto next = a.erase(a.begin() + 1, a.begin() + 3);
    EXPECT_EQ(next->id, 4);
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[0].id, 1);
    EXPECT_EQ(a[1].id, 4);
    EXPECT_EQ(a[2].id, 5);
    EXPECT_EQ(shared.size(), 5) << "the other copy keeps its elements";
    s_destroyed.clear();
    a.erase(a.begin(), a.end());
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(s_destroyed, (std::vector<int>{5, 4, 1}));
    EXPECT_THROW(a.removeRange(0, 1), KvError_InvalidIndex);
    KvArray<Tracked> b = oneToFive();
    EXPECT_THROW(b.removeRange(3, 2), KvError_InvalidIndex);
    EXPECT_THROW(b.removeRange(-1, 2), KvError_InvalidIndex);
    // The second argument is an exclusive end, so 2, 2 is an empty range and removes nothing,
    // while 3, 2 above runs backwards and throws.
    b.removeRange(2, 2);
    EXPECT_EQ(b.size(), 5);
}
} // namespace
