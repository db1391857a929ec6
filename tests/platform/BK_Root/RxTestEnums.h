// Enumeration classes of the runtime-property tests, shaped like the schema module's: one 32-bit
// item index, n for unset, a text table; with their value types.
#pragma once

#include <BK_Root/KvRxEnumType.h>
#include <BK_Root/KvRxValue.h>

#include <cstdint>

namespace RxTest {

/// Items RED, GREEN, LIGHT_BLUE; 3 is unset.
struct Colour {
    int32_t value = 3;
    static const char* text(int32_t index);
};
/// Items ROUND, SQUARE; 2 is unset.
struct Shape {
    int32_t value = 2;
    static const char* text(int32_t index);
};
/// Items ONE; 1 is unset.
struct Single {
    int32_t value = 1;
    static const char* text(int32_t index);
};

template <class T, int32_t N>
struct EnumTraits {
    static int32_t count() { return N; }
    static const char* text(int32_t index) { return T::text(index); }
    static KvAnsiString memberText(const T& v) {
        const char* t = T::text(v.value);
        return t ? KvAnsiString(t) : KvAnsiString();
    }
    static bool convertToRecord(const KvRxValueType&, int32_t, KvRxValue&) { return false; }
};

} // namespace RxTest

template <>
struct KvRxEnumTraits<RxTest::Colour> : RxTest::EnumTraits<RxTest::Colour, 3> {};
template <>
struct KvRxEnumTraits<RxTest::Shape> : RxTest::EnumTraits<RxTest::Shape, 2> {};
template <>
struct KvRxEnumTraits<RxTest::Single> : RxTest::EnumTraits<RxTest::Single, 1> {};

// Named "RxTest::Colour", "RxTest::Shape", "RxTest::Single"; defined in RxValueTypeTest.cpp.
KV_RX_DECLARE_VALUE_TYPE(RxTest::Colour, )
KV_RX_DECLARE_VALUE_TYPE(RxTest::Shape, )
KV_RX_DECLARE_VALUE_TYPE(RxTest::Single, )
