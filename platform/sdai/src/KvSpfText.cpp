// Text forms of physical files: reals, strings and their escapes.
#include <sdai/KvSpfFilers.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace KvDAI {
namespace KvSpfText {

namespace {

const char kHex[] = "0123456789ABCDEF";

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
    const unsigned char c = s[0];
    int len;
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
        return 0;
    }
    if (size_t(len) > n)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void appendHex(std::string& out, uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i)
        out += kHex[(value >> (4 * i)) & 0xF];
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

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

void appendInteger(std::string& out, int64_t value) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    // Digits of the magnitude as unsigned, so INT64_MIN needs no special case.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = '-';
    out.append(p, size_t(end - p));
}

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The plain form of a value that is m / 10^k for an integer m of at most 15 digits, with the
// fewest fraction digits k that read back to the same bits: the shortest digits, as to_chars
// gives them. Both m and 10^k are exact doubles, so the division that checks a candidate is
// correctly rounded, and a value with a form of k digits is found at k (|m| < 2^50, so the
// product v * 10^k lies within 0.25 of m). False when there is no such form.
bool appendShortPlain(std::string& out, double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-5 && magnitude < 1e15))
        return false;
    for (int k = 0; k < 16; ++k) {
        const double scaled = magnitude * kPowersOfTen[k];
        if (scaled >= 1e15)
            return false;
        const double m = double(int64_t(scaled + 0.5)); // exact: scaled < 2^50
        if (m / kPowersOfTen[k] != magnitude)
            continue;
        char text[24];
        char* end = text + sizeof text;
        char* p = end;
        uint64_t digits = uint64_t(m);
        for (int i = 0; i < k; ++i) {
            *--p = char('0' + digits % 10);
            digits /= 10;
        }
        *--p = '.';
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

bool appendReal(std::string& out, double value) {
    if (std::isnan(value) || std::isinf(value))
        return false;
    if (value == 0) {
        out += std::signbit(value) ? "-0." : "0.";
        return true;
    }
    if (appendShortPlain(out, value))
        return true;
    char buf[40];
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
    while (p < end && *p != 'e') {
        if (*p != '.')
            digits[n++] = *p;
        ++p;
    }
    int exponent = 0;
    if (p < end)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    while (n > 1 && digits[n - 1] == '0')
        --n;
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-5 && magnitude < 1e16) {
        if (exponent >= 0) {
            for (int i = 0; i <= exponent; ++i)
                *t++ = i < n ? digits[i] : '0';
            *t++ = '.';
            for (int i = exponent + 1; i < n; ++i)
                *t++ = digits[i];
        } else {
            *t++ = '0';
            *t++ = '.';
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
    std::memcpy(t, digits + 1, size_t(n - 1));
    t += n - 1;
    *t++ = 'E';
    if (exponent < 0) {
        *t++ = '-';
        exponent = -exponent;
    }
    if (exponent < 10)
        *t++ = '0';
    t = std::to_chars(t, text + sizeof text, exponent).ptr;
    out.append(text, size_t(t - text));
    return true;
}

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
        if (open)
            out += "\\X0\\";
    }
    out += '\'';
}

bool isBinaryText(std::string_view digits) {
    if (digits.empty() || digits[0] < '0' || digits[0] > '3')
        return false;
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool decodeString(std::string_view raw, std::string& out, std::string& message,
                  std::string& warning) {
    out.clear();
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
            appendUtf8(out, uint32_t(static_cast<unsigned char>(raw[i + 3])) | 0x80u);
            i += 4;
            continue;
        }
        if (i + 3 < n && raw[i + 1] == 'P' && raw[i + 3] == '\\') {
            const char alphabet = raw[i + 2];
            if (alphabet < 'A' || alphabet > 'I') {
                message = "bad escape \\P" + std::string(1, alphabet) + "\\";
                return false;
            }
            if (alphabet != 'A')
                warning = "alphabet \\P" + std::string(1, alphabet) + "\\ is read as ISO 8859-1";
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
            uint32_t high = 0;
            for (;;) {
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
                if (high) {
                    if (v < 0xDC00 || v > 0xDFFF) {
                        message = "bad escape: lone high surrogate";
                        return false;
                    }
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
