// kvNumberFromChars against strtod and strtof: a number too small for its type reads as zero of
// its sign, one too large stays refused, every other reads as std::from_chars reads it.
#include <BK_Root/KvNumberText.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What the C library makes of the text: its value, or nothing where it overflows.
template <class T>
bool libraryValue(const std::string& text, T& value) {
    errno = 0;
    if constexpr (sizeof(T) == sizeof(float))
        value = std::strtof(text.c_str(), nullptr);
    else
        value = std::strtod(text.c_str(), nullptr);
    return !std::isinf(value);
}

template <class T>
void expectAsLibrary(const std::string& text) {
    SCOPED_TRACE(text.size() > 40 ? text.substr(0, 40) + "..." : text);
    T expected = 0;
    const bool finite = libraryValue(text, expected);
    T got = T(7);
    const std::from_chars_result r = kvNumberFromChars(text.data(), text.data() + text.size(), got);
    if (!finite) {
        EXPECT_EQ(r.ec, std::errc::result_out_of_range);
        return;
    }
    ASSERT_EQ(r.ec, std::errc());
    EXPECT_EQ(r.ptr, text.data() + text.size());
    // Below the smallest denormal strtod gives zero too; the sign is kept either way.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(std::signbit(got), std::signbit(expected));
}

TEST(KvNumberText, TooSmallReadsAsZeroOfItsSignTooLargeStaysRefused) {
    const std::string manyZeros = "0." + std::string(400, '0') + "1";
    const std::string manyDigits = "1" + std::string(400, '0');
    const char* const texts[] = {
        "0",
        "1.5",
        "-2.25e3",
        "1e-40",
        "1e-46",
        "-1e-50",
        "1e-320",
        "-1e-400",
        "1e-400",
        "1e39",
        "-1e39",
        "1e400",
        "-1e400",
        "123.456e-330",
        "0.0e-999",
        "1e-99999999999999999999",
        "9e+99999999999999999999",
        "12345678e-334",
        "0.000001e-320",
        "100e-327",
    };
    for (const char* t : texts) {
        expectAsLibrary<float>(t);
        expectAsLibrary<double>(t);
    }
    for (const std::string& t : {manyZeros, "-" + manyZeros, manyDigits, "-" + manyDigits}) {
        expectAsLibrary<float>(t);
        expectAsLibrary<double>(t);
    }
}

TEST(KvNumberText, WhatIsNoNumberStaysRefused) {
    for (const char* t : {"", "-", "e5", "x1"}) {
        SCOPED_TRACE(t);
        double v = 0;
        EXPECT_EQ(kvNumberFromChars(t, t + std::strlen(t), v).ec, std::errc::invalid_argument);
    }
}

} // namespace
