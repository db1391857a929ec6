// Text forms of physical files: reals, strings and their escapes.
#include <sdai/KvSpfFilers.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace KvDAI {
namespace KvSpfText {

namespace {

// Upper-case digits, shared by appendHex and the warning text in decodeString; hexValue takes
// lower-case digits as well, so reading is laxer than writing.
const char kHex[] = "0123456789ABCDEF";

// The characters 0xA0-0xFF of ISO 8859-2 to -9, the alphabets of \PB\ to \PI\ (\PA\,
// ISO 8859-1, is the code itself); 0 where the part names no character.
constexpr uint16_t kIso8859High[8][96] = {
    // ISO 8859-2 (\PB\)
    {
        0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E,
        0x0164, 0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E,
        0x015B, 0x02C7, 0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154,
        0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB,
        0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6,
        0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1,
        0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B,
        0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
        0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
    },
    // ISO 8859-3 (\PC\)
    {
        0x00A0, 0x0126, 0x02D8, 0x00A3, 0x00A4, 0x0000, 0x0124, 0x00A7, 0x00A8, 0x0130, 0x015E,
        0x011E, 0x0134, 0x00AD, 0x0000, 0x017B, 0x00B0, 0x0127, 0x00B2, 0x00B3, 0x00B4, 0x00B5,
        0x0125, 0x00B7, 0x00B8, 0x0131, 0x015F, 0x011F, 0x0135, 0x00BD, 0x0000, 0x017C, 0x00C0,
        0x00C1, 0x00C2, 0x0000, 0x00C4, 0x010A, 0x0108, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB,
        0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0000, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x0120, 0x00D6,
        0x00D7, 0x011C, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x016C, 0x015C, 0x00DF, 0x00E0, 0x00E1,
        0x00E2, 0x0000, 0x00E4, 0x010B, 0x0109, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC,
        0x00ED, 0x00EE, 0x00EF, 0x0000, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x0121, 0x00F6, 0x00F7,
        0x011D, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x016D, 0x015D, 0x02D9,
    },
    // ISO 8859-4 (\PD\)
    {
        0x00A0, 0x0104, 0x0138, 0x0156, 0x00A4, 0x0128, 0x013B, 0x00A7, 0x00A8, 0x0160, 0x0112,
        0x0122, 0x0166, 0x00AD, 0x017D, 0x00AF, 0x00B0, 0x0105, 0x02DB, 0x0157, 0x00B4, 0x0129,
        0x013C, 0x02C7, 0x00B8, 0x0161, 0x0113, 0x0123, 0x0167, 0x014A, 0x017E, 0x014B, 0x0100,
        0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x012E, 0x010C, 0x00C9, 0x0118, 0x00CB,
        0x0116, 0x00CD, 0x00CE, 0x012A, 0x0110, 0x0145, 0x014C, 0x0136, 0x00D4, 0x00D5, 0x00D6,
        0x00D7, 0x00D8, 0x0172, 0x00DA, 0x00DB, 0x00DC, 0x0168, 0x016A, 0x00DF, 0x0101, 0x00E1,
        0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x012F, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x0117,
        0x00ED, 0x00EE, 0x012B, 0x0111, 0x0146, 0x014D, 0x0137, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
        0x00F8, 0x0173, 0x00FA, 0x00FB, 0x00FC, 0x0169, 0x016B, 0x02D9,
    },
    // ISO 8859-5 (\PE\)
    {
        0x00A0, 0x0401, 0x0402, 0x0403, 0x0404, 0x0405, 0x0406, 0x0407, 0x0408, 0x0409, 0x040A,
        0x040B, 0x040C, 0x00AD, 0x040E, 0x040F, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415,
        0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420,
        0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B,
        0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
        0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441,
        0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C,
        0x044D, 0x044E, 0x044F, 0x2116, 0x0451, 0x0452, 0x0453, 0x0454, 0x0455, 0x0456, 0x0457,
        0x0458, 0x0459, 0x045A, 0x045B, 0x045C, 0x00A7, 0x045E, 0x045F,
    },
    // ISO 8859-6 (\PF\)
    {
        0x00A0, 0x0000, 0x0000, 0x0000, 0x00A4, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
        0x0000, 0x060C, 0x00AD, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x061B, 0x0000, 0x0000, 0x0000, 0x061F, 0x0000,
        0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B,
        0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636,
        0x0637, 0x0638, 0x0639, 0x063A, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0640, 0x0641,
        0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x0649, 0x064A, 0x064B, 0x064C,
        0x064D, 0x064E, 0x064F, 0x0650, 0x0651, 0x0652, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    },
    // ISO 8859-7 (\PG\)
    {
        0x00A0, 0x2018, 0x2019, 0x00A3, 0x20AC, 0x20AF, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x037A,
        0x00AB, 0x00AC, 0x00AD, 0x0000, 0x2015, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x0385,
        0x0386, 0x00B7, 0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F, 0x0390,
        0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398, 0x0399, 0x039A, 0x039B,
        0x039C, 0x039D, 0x039E, 0x039F, 0x03A0, 0x03A1, 0x0000, 0x03A3, 0x03A4, 0x03A5, 0x03A6,
        0x03A7, 0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF, 0x03B0, 0x03B1,
        0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC,
        0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7,
        0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0x0000,
    },
    // ISO 8859-8 (\PH\)
    {
        0x00A0, 0x0000, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00D7,
        0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5,
        0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00F7, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x0000, 0x0000,
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x2017, 0x05D0, 0x05D1,
        0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7, 0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC,
        0x05DD, 0x05DE, 0x05DF, 0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,
        0x05E8, 0x05E9, 0x05EA, 0x0000, 0x0000, 0x200E, 0x200F, 0x0000,
    },
    // ISO 8859-9 (\PI\)
    {
        0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA,
        0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5,
        0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
        0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB,
        0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6,
        0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF, 0x00E0, 0x00E1,
        0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC,
        0x00ED, 0x00EE, 0x00EF, 0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
        0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,
    },
};

// Appends a code point in one to four bytes, for example U+00E9 as C3 A9 and U+20AC as E2 82 AC.
// Nothing is checked here: surrogates and values above U+10FFFF would be encoded as they stand, so
// decodeString rejects, pairs or converts them before it calls.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// One UTF-8 sequence at s (n bytes left): its code point and length, or length 0 when the
// bytes are not valid UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
int decodeUtf8(const unsigned char* s, size_t n, uint32_t& cp) {
    // Reads the first byte unconditionally, so n must be at least 1; the loops in appendString
    // guarantee that.
    const unsigned char c = s[0];
    int len;
    // The smallest code point that needs this length. Anything below it is an overlong form: C0 80
    // yields 0, which is under 0x80 and is refused at the end.
    uint32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        // A continuation byte (0x80-0xBF) or a byte from 0xF8 up cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    if (size_t(len) > n)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // The bit pattern alone does not make a character: ED A0 80 is well formed but gives U+D800, a
    // surrogate. cp is already overwritten on such a failure, so a caller must go by the returned
    // length.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Writes exactly `digits` digits, the highest first and padded with zeros: 0x3A9 with 4 digits
// gives 03A9. Bits above that width are dropped, so the caller chooses a width that holds the
// value.
void appendHex(std::string& out, uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i)
        out += kHex[(value >> (4 * i)) & 0xF];
}

// The value of a hexadecimal digit of either case, or -1, which readHex takes as the end of the
// attempt.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads exactly `digits` digits from offset `at`; eight of them just fill the 32 bits. Too few
// characters left is a plain failure, so callers need no length check of their own. After a bad
// digit, value holds the part read so far and must not be used.
bool readHex(std::string_view raw, size_t at, int digits, uint32_t& value) {
    if (at + size_t(digits) > raw.size())
        return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int h = hexValue(raw[at + size_t(i)]);
        if (h < 0)
            return false;
        value = (value << 4) | uint32_t(h);
    }
    return true;
}

} // namespace

// Appends the decimal form, made from the last digit back to the front of the buffer. The longest
// result, a sign and 19 digits, fits in its 24 bytes.
void appendInteger(std::string& out, int64_t value) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    // Digits of the magnitude as unsigned, so INT64_MIN needs no special case.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    // The body runs once even for 0, which gives "0" and not an empty text.
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = '-';
    out.append(p, size_t(end - p));
}

namespace {

// Indexed by the number of fraction digits k in appendShortPlain, whose loop bound of 16 must
// match the length of this table.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The plain form of a value that is m / 10^k for an integer m of at most 15 digits, with the
// fewest fraction digits k that read back to the same bits: the shortest digits, as to_chars
// gives them. Both m and 10^k are exact doubles, so the division that checks a candidate is
// correctly rounded, and a value with a form of k digits is found at k (|m| < 2^50, so the
// product v * 10^k lies within 0.25 of m). False when there is no such form.
bool appendShortPlain(std::string& out, double value) {
    const double magnitude = std::fabs(value);
    // Zero and values outside the range go back to appendReal, which has its own forms for them.
    // Written as a negation, the test also turns away NaN.
    if (!(magnitude >= 1e-5 && magnitude < 1e15))
        return false;
    // Counting k upwards makes the first match the one with the fewest fraction digits. For 2.5, k
    // = 0 tries 3 and fails, then k = 1 tries 25, and 25 / 10 gives 2.5 again.
    for (int k = 0; k < 16; ++k) {
        const double scaled = magnitude * kPowersOfTen[k];
        // A larger k only makes the product larger, so the search ends here; appendReal then takes
        // the digits from to_chars.
        if (scaled >= 1e15)
            return false;
        // Adding 0.5 and truncating rounds to the nearest integer, which works because scaled is
        // positive.
        const double m = double(int64_t(scaled + 0.5)); // exact: scaled < 2^50
        // The product above may itself have been rounded, so being near an integer proves nothing.
        // The division repeats what a reader of the text would compute, and the result must be the
        // very same double.
        if (m / kPowersOfTen[k] != magnitude)
            continue;
        char text[24];
        char* end = text + sizeof text;
        char* p = end;
        uint64_t digits = uint64_t(m);
        // The text is made from right to left: k fraction digits, the point, then the integer
        // part. With k = 5 and m = 1 this gives 00001 after the point, the leading zeros coming
        // from digits having run down to 0.
        for (int i = 0; i < k; ++i) {
            *--p = char('0' + digits % 10);
            digits /= 10;
        }
        *--p = '.';
        // Runs at least once, so a value below 1 gets its "0" before the point, as in "0.1".
        do {
            *--p = char('0' + digits % 10);
            digits /= 10;
        } while (digits);
        if (value < 0)
            *--p = '-';
        out.append(p, size_t(end - p));
        return true;
    }
    return false;
}

} // namespace

// Appends a real that reads back to the same double, with a decimal point in each form: "5.",
// "0.1", "1.E20", "1.5E-07". NaN and the infinities have no form here: the result is then false
// and out is unchanged.
bool appendReal(std::string& out, double value) {
    if (std::isnan(value) || std::isinf(value))
        return false;
    // Zero lies below the range of the plain forms and would otherwise come out as "0.E00". The
    // sign bit is tested because -0.0 compares equal to 0.
    if (value == 0) {
        out += std::signbit(value) ? "-0." : "0.";
        return true;
    }
    // The quick path for values with few digits. What goes on from here has too many digits for
    // it, like 0.30000000000000004, or lies outside its range.
    if (appendShortPlain(out, value))
        return true;
    char buf[40];
    // Without a precision, to_chars gives the fewest digits that read back to the same double, at
    // most 17, so buf, digits and text are all large enough.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    // buf holds [-]d[.ddd]e±XX; the text is made in `text` and appended once.
    const char* p = buf;
    const char* end = r.ptr;
    char text[48];
    char* t = text;
    if (*p == '-') {
        *t++ = '-';
        ++p;
    }
    char digits[24];
    int n = 0;
    // Collects the significant digits without the point; their place is then given by exponent
    // alone, the power of ten of the first digit.
    while (p < end && *p != 'e') {
        if (*p != '.')
            digits[n++] = *p;
        ++p;
    }
    int exponent = 0;
    // Skips the "e" and a plus sign, since from_chars accepts a minus but not a plus.
    if (p < end)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    while (n > 1 && digits[n - 1] == '0')
        --n;
    const double magnitude = std::fabs(value);
    // The plain form reaches up to 1e16 here, one decade further than in appendShortPlain.
    if (magnitude >= 1e-5 && magnitude < 1e16) {
        if (exponent >= 0) {
            // The integer part has exponent + 1 digits, filled up with zeros when there are fewer:
            // 2e15 has the one digit 2 and gets 15 zeros. The digits left over follow the point.
            for (int i = 0; i <= exponent; ++i)
                *t++ = i < n ? digits[i] : '0';
            *t++ = '.';
            for (int i = exponent + 1; i < n; ++i)
                *t++ = digits[i];
        } else {
            *t++ = '0';
            *t++ = '.';
            // The first digit stands at place -exponent after the point, so one zero fewer goes
            // before it: exponent -3 gives "0.00" and then the digits.
            for (int i = 0; i < -exponent - 1; ++i)
                *t++ = '0';
            std::memcpy(t, digits, size_t(n));
            t += n;
        }
        out.append(text, size_t(t - text));
        return true;
    }
    *t++ = digits[0];
    *t++ = '.';
    // With a single digit this copies nothing and the point stands directly before the "E", as in
    // "1.E20".
    std::memcpy(t, digits + 1, size_t(n - 1));
    t += n - 1;
    *t++ = 'E';
    // A negative exponent gets its sign here and is then written as a positive number; a positive
    // one gets no plus sign.
    if (exponent < 0) {
        *t++ = '-';
        exponent = -exponent;
    }
    // Pads the exponent to at least two digits: E-07, but E20 and E-308.
    if (exponent < 10)
        *t++ = '0';
    t = std::to_chars(t, text + sizeof text, exponent).ptr;
    out.append(text, size_t(t - text));
    return true;
}

// Appends the text as a quoted string of printable ASCII. Apostrophes and backslashes are doubled,
// and the other characters become escapes that decodeString understands. The text is taken as
// UTF-8, but bytes that are not valid UTF-8 do not make it fail.
void appendString(std::string& out, std::string_view text) {
    out += '\'';
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c >= 0x20 && c <= 0x7E) {
            if (c == '\'' || c == '\\')
                out += char(c);
            out += char(c);
            ++i;
            continue;
        }
        // A run of characters outside the plain range: \X\hh each up to U+00FF and for a byte
        // that is not UTF-8 (ISO 8859-1, as a reader takes it), \X2\ for the rest of the BMP,
        // \X4\ beyond; never a surrogate.
        int open = 0; // the digits of the \X2\ or \X4\ run written, 0 when none is open
        while (i < n && !(s[i] >= 0x20 && s[i] <= 0x7E)) {
            uint32_t cp = 0;
            int len = decodeUtf8(s + i, n - i, cp);
            if (len == 0) {
                // decodeUtf8 may have left a partial value in cp, so it is set anew from the one
                // byte; the bytes after it are then tried on their own.
                cp = s[i];
                len = 1;
            }
            const int digits = cp < 0x100 ? 2 : cp > 0xFFFF ? 8 : 4;
            if (digits != open && open) {
                out += "\\X0\\";
                open = 0;
            }
            if (digits == 2) {
                out += "\\X\\";
            } else if (!open) {
                out += digits == 4 ? "\\X2\\" : "\\X4\\";
                open = digits;
            }
            appendHex(out, cp, digits);
            i += size_t(len);
        }
        // A plain character or the end of the text follows, and without the closing mark a reader
        // would take it for more hexadecimal digits.
        if (open)
            out += "\\X0\\";
    }
    out += '\'';
}

// Checks the characters between the quotes of a binary: upper-case hexadecimal, the first from 0
// to 3. "0" alone passes, while an empty text, "4A" and "0a" do not.
bool isBinaryText(std::string_view digits) {
    if (digits.empty() || digits[0] < '0' || digits[0] > '3')
        return false;
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// For callers that have no use for the lost flag; a replaced character still shows in the warning.
bool decodeString(std::string_view raw, std::string& out, std::string& message,
                  std::string& warning) {
    bool lost = false;
    return decodeString(raw, out, message, warning, lost);
}

// Turns the raw text between the quotes into UTF-8. On false, message names the bad escape and out
// holds what came before it. A warning goes with a true result; when several characters have to be
// replaced, the last one's text stands. Message and warning are not cleared here, unlike out and
// lost.
bool decodeString(std::string_view raw, std::string& out, std::string& message,
                  std::string& warning, bool& lost) {
    lost = false;
    // The alphabet of the \S\ escapes: 0 for ISO 8859-1 (at the start of every string), 1 to
    // 8 for ISO 8859-2 to -9, as the last \P.\ directive chose.
    int page = 0;
    out.clear();
    // Enough for the whole result, as no escape is shorter than the UTF-8 it stands for.
    out.reserve(raw.size());
    size_t i = 0;
    const size_t n = raw.size();
    while (i < n) {
        const char c = raw[i];
        if (c == '\'') { // a doubled apostrophe (the lexer allows no other)
            out += '\'';
            i += 2;
            continue;
        }
        // Other bytes are copied as they are, including those above 0x7E that a file holds without
        // escapes.
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && raw[i + 1] == '\\') {
            out += '\\';
            i += 2;
            continue;
        }
        if (i + 2 < n && raw[i + 1] == 'S' && raw[i + 2] == '\\') {
            if (i + 3 >= n) {
                message = "bad escape \\S\\ at the end of a string";
                return false;
            }
            // The escape names a character by its code less 0x80, so the high bit is set again:
            // "i" (0x69) becomes 0xE9, which is U+00E9 in the first alphabet.
            const uint32_t code = uint32_t(static_cast<unsigned char>(raw[i + 3])) | 0x80u;
            uint32_t cp = code;
            // The table starts at 0xA0 and has no row for page 0, hence both conditions. After
            // \PB\, "!" (0x21) becomes 0xA1, entry 1 of the first row, U+0104. Codes below 0xA0
            // stay as they are.
            if (page > 0 && code >= 0xA0) {
                cp = kIso8859High[page - 1][code - 0xA0];
                if (cp == 0) {
                    // The part has no character there: U+FFFD stands for it, a change.
                    char hex[3] = {kHex[code >> 4], kHex[code & 0xF], 0};
                    warning = "\\S\\" + std::string(1, raw[i + 3]) + " (0x" + hex +
                              ") names no character of ISO 8859-" + std::to_string(page + 1) +
                              ", read as U+FFFD";
                    lost = true;
                    cp = 0xFFFD;
                }
            }
            appendUtf8(out, cp);
            i += 4;
            continue;
        }
        if (i + 3 < n && raw[i + 1] == 'P' && raw[i + 3] == '\\') {
            const char alphabet = raw[i + 2];
            if (alphabet < 'A' || alphabet > 'I') {
                message = "bad escape \\P" + std::string(1, alphabet) + "\\";
                return false;
            }
            page = alphabet - 'A';
            i += 4;
            continue;
        }
        if (i + 2 < n && raw[i + 1] == 'X' && raw[i + 2] == '\\') {
            uint32_t v = 0;
            if (!readHex(raw, i + 3, 2, v)) {
                message = "bad escape \\X\\";
                return false;
            }
            appendUtf8(out, v);
            i += 5;
            continue;
        }
        if (i + 3 < n && raw[i + 1] == 'X' && (raw[i + 2] == '2' || raw[i + 2] == '4') &&
            raw[i + 3] == '\\') {
            const int digits = raw[i + 2] == '2' ? 4 : 8;
            size_t j = i + 4;
            // A high surrogate waiting for its other half, or 0; the two halves are separate
            // groups of four digits.
            uint32_t high = 0;
            for (;;) {
                // The closing mark is looked for before each group. At the end of the text it is
                // not found and readHex fails, so a run that is never closed is reported as a bad
                // escape.
                if (raw.substr(j, 4) == "\\X0\\") {
                    j += 4;
                    break;
                }
                uint32_t v = 0;
                if (!readHex(raw, j, digits, v)) {
                    message = digits == 4 ? "bad escape \\X2\\" : "bad escape \\X4\\";
                    return false;
                }
                j += size_t(digits);
                // Tested before the other cases, so that a value in 0xDC80-0xDCFF after a high
                // surrogate completes the pair and is not taken for a single byte.
                if (high) {
                    if (v < 0xDC00 || v > 0xDFFF) {
                        message = "bad escape: lone high surrogate";
                        return false;
                    }
                    // For example D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
                    appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (v - 0xDC00));
                    high = 0;
                } else if (digits == 4 && v >= 0xD800 && v <= 0xDBFF) {
                    high = v;
                } else if (v >= 0xDC80 && v <= 0xDCFF) {
                    out += char(v - 0xDC00); // a byte that was not UTF-8
                } else if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) {
                    message = "bad escape: invalid character";
                    return false;
                } else {
                    appendUtf8(out, v);
                }
            }
            // The run was closed between the two halves of a pair.
            if (high) {
                message = "bad escape: lone high surrogate";
                return false;
            }
            i = j;
            continue;
        }
        message = "bad escape \\" + std::string(raw.substr(i + 1, 1));
        return false;
    }
    return true;
}

} // namespace KvSpfText
} // namespace KvDAI
