// UTF-8 / UTF-16 conversion with byte escapes, and the code-page table.
#include <BK_Root/KvCodePage.h>
#include <BK_Root/KvString.h>

namespace {
// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined bytes, which map to U+0080+n.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Expects a code point that is not a surrogate and not above U+10FFFF; nothing here tests it.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

KvCodePageId kvCodePageIdFromWindows(uint32_t windowsCodePage) {
    switch (windowsCodePage) {
    case 874:
        return CP_ANSI_874;
    case 932:
        return CP_ANSI_932;
    case 936:
        return CP_ANSI_936;
    case 949:
        return CP_ANSI_949;
    case 950:
        return CP_ANSI_950;
    case 1200:
        return CP_ANSI_1200;
    case 1250:
        return CP_ANSI_1250;
    case 1251:
        return CP_ANSI_1251;
    case 1252:
        return CP_ANSI_1252;
    case 1253:
        return CP_ANSI_1253;
    case 1254:
        return CP_ANSI_1254;
    case 1255:
        return CP_ANSI_1255;
    case 1256:
        return CP_ANSI_1256;
    case 1257:
        return CP_ANSI_1257;
    default:
        // A number without an entry gives CP_UNDEFINED rather than an error.
        return CP_UNDEFINED;
    }
}

bool kvCodePageIsUtf8(KvCodePageId id) {
    // Only CP_ANSI_1252 has a byte table here, so decode and encode treat text under any other id
    // as UTF-8.
    return id != CP_ANSI_1252;
}

namespace KvUtf {

// Never fails: a byte that is not part of a well-formed sequence becomes the lone low surrogate
// 0xDC00 + byte, which utf16ToUtf8 turns back into that byte. Byte FF becomes U+DCFF and then FF
// again, so any input survives the round trip.
std::u16string utf8ToUtf16(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        size_t len = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        // Continuation bytes, C0, C1 and F5 to FF match no branch and leave len at 0, which marks
        // them as malformed.
        if (b >= 0xC2 && b <= 0xDF)
            len = 2, cp = b & 0x1F, minimum = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            len = 3, cp = b & 0x0F, minimum = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            len = 4, cp = b & 0x07, minimum = 0x10000;
        // The length test must come before the loop, which would otherwise read past the end on a
        // sequence cut short.
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        // Overlong forms, surrogates and values past U+10FFFF are not well formed.
        if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out += static_cast<char16_t>(0xDC00 + b);
            // Steps over one byte only, so a good character after a broken lead byte is kept: E2
            // 41 gives U+DCE2 and then "A".
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves F600, which splits into D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = in[i];
        // Pairs are tested before the escapes, because the second half of a real pair can lie in
        // the escape range: D800 DC80 is U+10080, not an escaped byte 80.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            appendUtf8(out, cp);
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            // A lone unit in this range is an escaped byte and goes out raw, so the result need
            // not be valid UTF-8.
            out += static_cast<char>(c - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Other lone surrogates stand for no byte and are replaced, which can't be undone.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::u16string decode(std::string_view text, KvCodePageId codePage) {
    if (kvCodePageIsUtf8(codePage))
        return utf8ToUtf16(text);
    // Bytes outside 80 to 9F equal their code points, and so do the five undefined ones: 80 gives
    // U+20AC, 81 gives U+0081.
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char b : text)
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80])
            out += kCp1252High[b - 0x80];
        else
            out += static_cast<char16_t>(b);
    return out;
}

std::string encode(std::u16string_view text, KvCodePageId codePage) {
    if (kvCodePageIsUtf8(codePage))
        return utf16ToUtf8(text);
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // U+0080 to U+009F are left out of the direct copy, because most of those bytes mean
        // another character: U+0080 copied as it is would read back as U+20AC.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        // Stays "?" when no entry matches. The loop works on UTF-16 units, so a character stored
        // as a surrogate pair gives two question marks.
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            const char16_t target = kCp1252High[k] ? kCp1252High[k] : char16_t(0x80 + k);
            if (target == c) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

} // namespace KvUtf
