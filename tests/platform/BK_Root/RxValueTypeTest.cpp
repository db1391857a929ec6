// Value types: identity, payload storage, assignment, enumeration tags and conversions, and the
// once-only build of a value type under concurrency and failure.
#include "RxTestEnums.h"

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvRxValueTypeCache.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <latch>
#include <new>
#include <thread>
#include <vector>

namespace RxTest {
const char* Colour::text(int32_t index) {
    static const char* const kTexts[] = {"RED", "GREEN", "LIGHT_BLUE", ""};
    return index >= 0 && index < 3 ? kTexts[index] : nullptr;
}
const char* Shape::text(int32_t index) {
    static const char* const kTexts[] = {"ROUND", "SQUARE", ""};
    return index >= 0 && index < 2 ? kTexts[index] : nullptr;
}
const char* Single::text(int32_t index) {
    return index == 0 ? "ONE" : nullptr;
}
} // namespace RxTest

#define RX_TEST_ENUM_VALUE_TYPE(T)                                                                 \
    const KvRxValueType& KvRxValueType::Desc<RxTest::T>::value() {                                 \
        return kvrxValueTypeOf<RxTest::T, KvRxEnumWithUnderlyingType<RxTest::T>>(u"RxTest::" #T);  \
    }                                                                                              \
    void KvRxValueType::Desc<RxTest::T>::del() {                                                   \
        kvrxRemoveValueType<RxTest::T>(u"RxTest::" #T);                                            \
    }
RX_TEST_ENUM_VALUE_TYPE(Colour)
RX_TEST_ENUM_VALUE_TYPE(Shape)
RX_TEST_ENUM_VALUE_TYPE(Single)

namespace {
using RxTest::Colour;
using RxTest::Shape;
using RxTest::Single;

const KvRxValueType& colourType() {
    return KvRxValueType::Desc<Colour>::value();
}

int entriesNamed(const KvString& name) {
    int n = 0;
    for (auto it = kvrxClassDictionary()->newIterator(); !it->done(); it->next())
        n += it->getKey() == name;
    return n;
}

std::vector<KvString> tagNames(const KvRxValueType& type) {
    std::vector<KvString> names;
    const IKvRxEnumeration* e = type.enumeration();
    for (uint32_t i = 0; e && i < e->count(); ++i)
        names.push_back(e->getAt(i).name());
    return names;
}

// Tag observers of the build tests; they act on the tag names they are told to.
std::atomic<int> s_tagsMade{0};
std::atomic<const char16_t*> s_throwAt{nullptr};
std::atomic<bool> s_holdShape{false};
std::atomic<bool> s_shapeHeld{false};
const KvRxValueType* s_reentered = nullptr;

void countTags(const KvString&) {
    ++s_tagsMade;
}
void throwAtTag(const KvString& name) {
    ++s_tagsMade;
    if (const char16_t* at = s_throwAt.load(); at && name == at)
        throw KvError(eOutOfMemory);
}
void slowTags(const KvString&) {
    ++s_tagsMade;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
void holdShapeBuild(const KvString& name) {
    if (name.find(KvString(u"Shape")) < 0)
        return;
    s_shapeHeld = true;
    while (s_holdShape.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
void reenterColour(const KvString&) {
    ++s_tagsMade;
    s_reentered = &colourType();
}

struct TagObserverGuard {
    explicit TagObserverGuard(KvRxEnumTagTest::CreateObserver observer) {
        s_tagsMade = 0;
        KvRxEnumTagTest::setCreateObserver(observer);
    }
    ~TagObserverGuard() { KvRxEnumTagTest::setCreateObserver(nullptr); }
};

class RxEnumTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        KvRxValueType::Desc<Colour>::del();
        KvRxValueType::Desc<Shape>::del();
        KvRxValueType::Desc<Single>::del();
    }
    void TearDown() override { SetUp(); }
};

// -- identity and payloads ----------------------------------------------------------------------
template <class T>
class NamedLike : public KvRxValueTypePOD<T> {
public:
    explicit NamedLike(const char16_t* name)
        : KvRxValueTypePOD<T>(name, sizeof(T)) {}
};

TEST(RxValueTypeTest, IdentityIsTheAddressOfTheDescriptorNotItsName) {
    const KvRxValueType& builtin = KvRxValueType::Desc<int32_t>::value();
    EXPECT_EQ(&KvRxValue(int32_t(5)).type(), &builtin);
    EXPECT_EQ(&KvRxValueType::Desc<int>::value(), &builtin) << "int is int32_t";
    auto* twin = new NamedLike<int32_t>(u"int32_t"); // same name and size, another object
    const KvRxValue five(5);
    const KvRxValue retyped(*twin, five);
    EXPECT_EQ(retyped.type().name(), builtin.name());
    EXPECT_EQ(retyped.getPtr<int32_t>(), nullptr);
    EXPECT_FALSE(retyped == five);
    EXPECT_EQ(*static_cast<const int32_t*>(retyped.valuePtr()), 5);
    EXPECT_EQ(kvrxFindClass(u"int32_t"), twin) << "the latest entry under a shared name";
    delete twin;
    EXPECT_EQ(kvrxFindClass(u"int32_t"), &builtin) << "a deleted type leaves the dictionary";
    EXPECT_EQ(builtin.isA(), KvRxValueType::desc());
    EXPECT_TRUE(builtin.isKindOf(KvRxClass::desc()));
}

// A payload that counts its copies and destructions and can be told to throw when copied.
template <size_t Bytes, bool NothrowMove>
struct Counted {
    static inline int copies = 0, constructed = 0, destroyed = 0;
    static inline bool throwOnCopy = false;
    unsigned char bytes[Bytes] = {};
    Counted() { ++constructed; }
    Counted(const Counted& o) {
        if (throwOnCopy)
            throw KvError(eOutOfMemory);
        ++copies;
        ++constructed;
        std::memcpy(bytes, o.bytes, Bytes);
    }
    Counted(Counted&& o) noexcept(NothrowMove) {
        ++constructed;
        std::memcpy(bytes, o.bytes, Bytes);
    }
    Counted& operator=(const Counted&) = default;
    ~Counted() { ++destroyed; }
    friend bool operator==(const Counted& a, const Counted& b) {
        return std::memcmp(a.bytes, b.bytes, Bytes) == 0;
    }
};
template <class P>
struct CountedType : KvRxNonBlittableType<P> {
    CountedType()
        : KvRxNonBlittableType<P>(u"RxTest::Counted", sizeof(P)) {}
};

template <class P>
void expectOneCopyAndOneDestructionPerValue(bool inlineExpected) {
    CountedType<P> type;
    P payload;
    payload.bytes[0] = 7;
    P::copies = P::constructed = P::destroyed = 0;
    const KvRxValue empty; // the platform's own types are built once and kept: not counted below
    KvAllocTest::reset();
    {
        KvRxValue a(type, &payload);
        EXPECT_EQ(P::copies, 1);
        const int64_t allocs = KvAllocTest::allocCalls();
        KvRxValue b(a);
        EXPECT_EQ(P::copies, 2);
        EXPECT_EQ(KvAllocTest::allocCalls() - allocs, inlineExpected ? 0 : 1);
        KvRxValue c(std::move(b));
        EXPECT_TRUE(b.isEmpty());
        EXPECT_EQ(P::copies, 2) << "a move copies nothing";
        EXPECT_TRUE(a == c);
        a.swap(c);
        EXPECT_EQ(static_cast<const P*>(a.valuePtr())->bytes[0], 7);
    }
    EXPECT_EQ(P::copies, 2);
    EXPECT_EQ(P::destroyed, P::constructed) << "every payload destroyed once";
    EXPECT_EQ(KvAllocTest::allocCalls(), KvAllocTest::freeCalls()) << "every block returned";
    KvAllocTest::reset();
}

TEST(RxValueTypeTest, InlineAndHeapPayloadsCopyAndDestroyOnce) {
    SCOPED_TRACE("inline: 16 bytes that move without throwing");
    expectOneCopyAndOneDestructionPerValue<Counted<16, true>>(true);
    SCOPED_TRACE("heap: 40 bytes");
    expectOneCopyAndOneDestructionPerValue<Counted<40, true>>(false);
    SCOPED_TRACE("heap: small, but its move may throw");
    expectOneCopyAndOneDestructionPerValue<Counted<8, false>>(false);

    KvAllocTest::reset();
    const KvRxValue number(2.5);
    const KvArray<int> array{1, 2, 3};
    const KvRxValue shared(array);
    const int64_t before = KvAllocTest::allocCalls();
    KvRxValue numberCopy(number);
    KvRxValue arrayCopy(shared);
    EXPECT_EQ(KvAllocTest::allocCalls(), before) << "inline payloads copy without allocating";
    EXPECT_EQ(shared.getPtr<KvArray<int>>()->asArrayPtr(), array.asArrayPtr()) << "shared buffer";
}

TEST(RxValueTypeTest, AssignmentKeepsTheOldValueWhenTheCopyThrows) {
    using P = Counted<40, true>;
    CountedType<P> type;
    P payload;
    const KvRxValue source(type, &payload);
    for (KvRxValue target : {KvRxValue(int32_t(5)), KvRxValue(KvString(u"kept")), KvRxValue()}) {
        const KvRxValue before(target);
        P::throwOnCopy = true;
        EXPECT_THROW(target = source, KvError);
        P::throwOnCopy = false;
        EXPECT_TRUE(target == before);
    }
    KvRxValue target(int32_t(5));
    target = source;
    EXPECT_EQ(&target.type(), &type);
}

TEST(RxValueTypeTest, RetypeTakesTheBytesOfAPlainValueOnly) {
    const KvRxValue four(int32_t(4));
    const KvRxValue asUnsigned(KvRxValueType::Desc<uint32_t>::value(), four);
    EXPECT_EQ(*asUnsigned.getPtr<uint32_t>(), 4u);
    const KvRxValue widened(KvRxValueType::Desc<int64_t>::value(), four);
    EXPECT_EQ(*widened.getPtr<int64_t>(), 4) << "the rest is zero-filled";
    EXPECT_THROW((void)KvRxValue(KvRxValueType::Desc<KvString>::value(), four), KvError);
    const KvRxValue same(KvRxValueType::Desc<KvString>::value(), KvRxValue(KvString(u"s")));
    EXPECT_EQ(*same.getPtr<KvString>(), KvString(u"s"));
}

TEST(RxValueTypeTest, PlatformConversions) {
    const KvRxValueType& ansi = KvRxValueType::Desc<KvAnsiString>::value();
    const KvRxValueType& wide = KvRxValueType::Desc<KvString>::value();
    const KvRxValueType& i32 = KvRxValueType::Desc<int32_t>::value();
    const KvRxValueType& dbl = KvRxValueType::Desc<double>::value();
    struct Case {
        const char* name;
        KvRxValue source;
        const KvRxValueType* target;
        bool converts;
        KvRxValue expected;
    };
    const Case cases[] = {
        {"int to text", KvRxValue(int32_t(-12)), &wide, true, KvRxValue(KvString(u"-12"))},
        {"double to text", KvRxValue(2.5), &ansi, true, KvRxValue(KvAnsiString("2.5"))},
        {"bool to text", KvRxValue(true), &wide, true, KvRxValue(KvString(u"true"))},
        {"integral double to int", KvRxValue(3.0), &i32, true, KvRxValue(int32_t(3))},
        {"fractional double to int", KvRxValue(3.5), &i32, false, KvRxValue()},
        {"int to double", KvRxValue(int32_t(7)), &dbl, true, KvRxValue(7.0)},
        {"large unsigned to int", KvRxValue(uint32_t(0x80000000u)), &i32, false, KvRxValue()},
        {"64-bit in range to int", KvRxValue(int64_t(-5)), &i32, true, KvRxValue(int32_t(-5))},
        {"wide to narrow", KvRxValue(KvString(u"\u00e9")), &ansi, true,
         KvRxValue(KvAnsiString("\xC3\xA9"))},
        {"narrow to wide", KvRxValue(KvAnsiString("ab")), &wide, true, KvRxValue(KvString(u"ab"))},
        {"text pointer to narrow", KvRxValue("ab"), &ansi, true, KvRxValue(KvAnsiString("ab"))},
        {"text to number", KvRxValue(KvString(u"3")), &i32, false, KvRxValue()},
        {"empty to number", KvRxValue(), &i32, false, KvRxValue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvRxValue result(int32_t(99));
        EXPECT_EQ(c.source.convertTo(*c.target, result), c.converts);
        EXPECT_TRUE(result == (c.converts ? c.expected : KvRxValue(int32_t(99))));
    }
}

// -- enumeration value types --------------------------------------------------------------------
TEST_F(RxEnumTypeTest, TagsInItemOrderHoldingTheirIndexInTheOwnType) {
    const KvRxValueType& type = colourType();
    EXPECT_EQ(&type, &colourType());
    EXPECT_EQ(type.name(), KvString(u"RxTest::Colour"));
    EXPECT_EQ(type.size(), 4u);
    EXPECT_EQ(type.nonBlittable(), nullptr);
    const IKvRxEnumeration* e = type.enumeration();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(tagNames(type),
              (std::vector<KvString>{u"RxTest::kColour_RED", u"RxTest::kColour_GREEN",
                                     u"RxTest::kColour_LIGHT_BLUE"}));
    for (uint32_t i = 0; i < e->count(); ++i) {
        const KvRxEnumTag& tag = e->getAt(i);
        EXPECT_EQ(&tag.value().type(), &type);
        EXPECT_EQ(*static_cast<const int32_t*>(tag.value().valuePtr()), int32_t(i));
        EXPECT_EQ(tag.owner(), &type);
        EXPECT_EQ(tag.value().getEnumTag(), &tag);
    }
    EXPECT_THROW(e->getAt(3), KvError_InvalidIndex);
    EXPECT_THROW(e->getAt(uint32_t(-1)), KvError_InvalidIndex);

    const KvRxValue unset = type.defaultValue();
    EXPECT_EQ(&unset.type(), &type);
    EXPECT_EQ(*static_cast<const int32_t*>(unset.valuePtr()), 3);
    EXPECT_EQ(unset.getEnumTag(), nullptr) << "no tag for the unset value";
    EXPECT_EQ(unset.toString(), KvString());
    EXPECT_EQ(e->getAt(2).value().toString(), KvString(u"LIGHT_BLUE"));
    EXPECT_TRUE(e->getAt(1).value() == KvRxValue(type, KvRxValue(int32_t(1))));
    EXPECT_FALSE(e->getAt(1).value() == e->getAt(0).value());
    try {
        type.toString(nullptr);
        FAIL() << "expected KvError";
    } catch (const KvError& error) {
        EXPECT_EQ(error.description(), KvString(u"Empty enum value instance"));
    }
    EXPECT_EQ(tagNames(KvRxValueType::Desc<Single>::value()),
              std::vector<KvString>{u"RxTest::kSingle_ONE"});
}

TEST_F(RxEnumTypeTest, ConversionTable) {
    const KvRxValueType& type = colourType();
    const KvRxValue green(type, KvRxValue(int32_t(1)));
    const KvRxValue unset = type.defaultValue();
    const KvRxValue foreign(KvRxValueType::Desc<Shape>::value(), KvRxValue(int32_t(1)));
    const KvRxValue marker(int32_t(-7));
    struct Case {
        const char* name;
        const KvRxValue* source;
        const KvRxValueType* target;
        bool converts;
        KvRxValue expected;
    };
    const Case cases[] = {
        {"narrow string", &green, &KvRxValueType::Desc<KvAnsiString>::value(), true,
         KvRxValue(KvAnsiString("GREEN"))},
        {"text pointer", &green, &KvRxValueType::Desc<const char*>::value(), true,
         KvRxValue(Colour::text(1))},
        {"unsigned", &green, &KvRxValueType::Desc<uint32_t>::value(), true, KvRxValue(1u)},
        {"int refused", &green, &KvRxValueType::Desc<int32_t>::value(), false, marker},
        {"wide string refused", &green, &KvRxValueType::Desc<KvString>::value(), false, marker},
        {"double refused", &green, &KvRxValueType::Desc<double>::value(), false, marker},
        {"unset narrow string", &unset, &KvRxValueType::Desc<KvAnsiString>::value(), true,
         KvRxValue(KvAnsiString())},
        {"unset text pointer", &unset, &KvRxValueType::Desc<const char*>::value(), true,
         KvRxValue(static_cast<const char*>(nullptr))},
        {"unset unsigned", &unset, &KvRxValueType::Desc<uint32_t>::value(), true, KvRxValue(3u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvRxValue result = marker;
        EXPECT_EQ(type.toValueType(*c.target, *c.source, result), c.converts);
        EXPECT_TRUE(result == c.expected);
        EXPECT_EQ(c.source->convertTo(*c.target, result), c.converts);
    }
    KvRxValue result = marker;
    EXPECT_FALSE(type.toValueType(KvRxValueType::Desc<KvAnsiString>::value(), foreign, result))
        << "a source of another enumeration";
    EXPECT_FALSE(type.fromValueType(KvRxValue(int32_t(1)), result)) << "nothing converts in";
    EXPECT_TRUE(result == marker);
    EXPECT_TRUE(type.underlyingTypeName(green.valuePtr()).isEmpty());
}

// -- the once-only build ------------------------------------------------------------------------
TEST_F(RxEnumTypeTest, ConcurrentFirstRequestsGetOneCompleteObject) {
    TagObserverGuard observer(&slowTags);
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::future<std::pair<const KvRxValueType*, uint32_t>>> results;
    for (int i = 0; i < kThreads; ++i) {
        results.push_back(std::async(
            std::launch::async,
            [&start] {
                start.arrive_and_wait();
                const KvRxValueType& type = colourType();
                return std::make_pair(&type, type.enumeration()->count());
            }));
    }
    const KvRxValueType* first = nullptr;
    for (auto& r : results) {
        const auto [type, count] = r.get();
        EXPECT_EQ(count, 3u) << "no thread sees fewer tags";
        first = first ? first : type;
        EXPECT_EQ(type, first);
    }
    EXPECT_EQ(s_tagsMade.load(), 3) << "one build";
    EXPECT_EQ(entriesNamed(u"RxTest::Colour"), 1);
}

TEST_F(RxEnumTypeTest, AHeldBuildBlocksNeitherOtherTypesNorAPublishedOne) {
    const KvRxValueType& colour = colourType();
    KvRxEnumTagTest::setCreateObserver(&holdShapeBuild);
    s_holdShape = true;
    s_shapeHeld = false;
    auto shape =
        std::async(std::launch::async, [] { return &KvRxValueType::Desc<Shape>::value(); });
    while (!s_shapeHeld.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto others = std::async(std::launch::async, [] {
        return std::make_pair(&colourType(), &KvRxValueType::Desc<Single>::value());
    });
    const bool finished = others.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    s_holdShape = false;
    ASSERT_TRUE(finished) << "a build of one type kept others waiting";
    EXPECT_EQ(others.get().first, &colour);
    EXPECT_EQ(shape.get()->enumeration()->count(), 2u);
    KvRxEnumTagTest::setCreateObserver(nullptr);
}

TEST_F(RxEnumTypeTest, AFailedBuildLeavesNothingAndTheNextIsComplete) {
    for (const char16_t* at : {u"RxTest::kColour_RED", u"RxTest::kColour_LIGHT_BLUE"}) {
        SCOPED_TRACE(KvString(at).toUtf8());
        {
            TagObserverGuard observer(&throwAtTag);
            s_throwAt = at;
            EXPECT_THROW(colourType(), KvError);
            s_throwAt = nullptr;
        }
        EXPECT_EQ(KvRxValueTypeSlot<Colour>::s_type, nullptr);
        EXPECT_FALSE(KvRxValueTypeSlot<Colour>::s_done.load());
        EXPECT_EQ(entriesNamed(u"RxTest::Colour"), 0);
        auto other = std::async(std::launch::async, [] { return colourType().enumeration(); });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "the lock is free";
        EXPECT_EQ(tagNames(colourType()).size(), 3u);
        KvRxValueType::Desc<Colour>::del();
    }
}

TEST_F(RxEnumTypeTest, OutOfMemoryWithAndWithoutANewHandler) {
    KvAllocTest::reset();
    KvAllocTest::failNextAllocations(1);
    EXPECT_THROW(colourType(), std::bad_alloc);
    EXPECT_EQ(KvRxValueTypeSlot<Colour>::s_type, nullptr);
    KvAllocTest::reset();

    static int s_handlerCalls = 0;
    s_handlerCalls = 0;
    std::new_handler previous = std::set_new_handler([] {
        ++s_handlerCalls;
        KvAllocTest::reset(); // memory is available again
    });
    KvAllocTest::failNextAllocations(1);
    const KvRxValueType& type = colourType();
    std::set_new_handler(previous);
    EXPECT_EQ(s_handlerCalls, 1);
    EXPECT_EQ(type.enumeration()->count(), 3u);
    KvAllocTest::reset();
}

TEST_F(RxEnumTypeTest, ReentryDuringTheBuildGetsTheTypeUnderConstruction) {
    s_reentered = nullptr;
    TagObserverGuard observer(&reenterColour);
    const KvRxValueType& type = colourType();
    EXPECT_EQ(s_reentered, &type);
    EXPECT_EQ(s_tagsMade.load(), 3) << "no second build";
    EXPECT_EQ(type.enumeration()->count(), 3u);
}

TEST_F(RxEnumTypeTest, RemovalIsRepeatableAndARebuildHasTheSameContent) {
    KvRxValueType::Desc<Colour>::del(); // never built: nothing happens
    TagObserverGuard observer(&countTags);
    const std::vector<KvString> names = tagNames(colourType());
    EXPECT_EQ(entriesNamed(u"RxTest::Colour"), 1);
    KvRxValueType::Desc<Colour>::del();
    KvRxValueType::Desc<Colour>::del();
    EXPECT_EQ(entriesNamed(u"RxTest::Colour"), 0);
    EXPECT_EQ(KvRxValueTypeSlot<Colour>::s_type, nullptr);
    EXPECT_EQ(tagNames(colourType()), names);
    EXPECT_EQ(s_tagsMade.load(), 6) << "a second, new build";
    EXPECT_EQ(entriesNamed(u"RxTest::Colour"), 1);
}
} // namespace
