// KvString: the platform's UTF-16 string.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvCodePage.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class KvAnsiString;
class KvString;

/// One argument of KvString::format. Built implicitly from numbers and strings, so a format call
/// never reads a vararg list of unknown type.
class BK_ROOT_EXPORT KvFormatArg {
public:
    enum Kind { kSigned, kUnsigned, kDouble, kWide, kNarrow, kPointer };
    KvFormatArg(int v)
        : m_kind(kSigned)
        , m_i(v) {}
    KvFormatArg(long v)
        : m_kind(kSigned)
        , m_i(v) {}
    KvFormatArg(long long v)
        : m_kind(kSigned)
        , m_i(v) {}
    KvFormatArg(unsigned v)
        : m_kind(kUnsigned)
        , m_u(v) {}
    KvFormatArg(unsigned long v)
        : m_kind(kUnsigned)
        , m_u(v) {}
    KvFormatArg(unsigned long long v)
        : m_kind(kUnsigned)
        , m_u(v) {}
    KvFormatArg(double v)
        : m_kind(kDouble)
        , m_d(v) {}
    KvFormatArg(const char16_t* v)
        : m_kind(kWide)
        , m_w(v ? v : u"(null)") {}
    KvFormatArg(const KvString& v);
    KvFormatArg(const char* v)
        : m_kind(kNarrow)
        , m_n(v ? v : "(null)") {}
    KvFormatArg(const std::string& v)
        : m_kind(kNarrow)
        , m_n(v.c_str()) {}
    KvFormatArg(const KvAnsiString& v);
    KvFormatArg(const void* v)
        : m_kind(kPointer)
        , m_p(v) {}

    Kind kind() const { return m_kind; }
    long long asSigned() const;
    unsigned long long asUnsigned() const;
    double asDouble() const;
    std::u16string asText() const;
    const void* asPointer() const { return m_kind == kPointer ? m_p : nullptr; }

private:
    Kind m_kind;
    union {
        long long m_i;
        unsigned long long m_u;
        double m_d;
        const char16_t* m_w;
        const char* m_n;
        const void* m_p;
    };
};

/// A UTF-16 string. Conversions to and from 8-bit text go through a code-page id; UTF-8 text
/// round-trips losslessly, invalid bytes included (they map to U+DC80..U+DCFF and back).
class BK_ROOT_EXPORT KvString {
public:
    /// The shared empty string.
    static const KvString kEmpty;

    KvString() = default;
    /// From a NUL-terminated UTF-16 buffer; stops at the first 0. Null gives the empty string.
    KvString(const char16_t* text);
    KvString(const char16_t* text, size_t length);
    KvString(std::u16string text)
        : m_text(std::move(text)) {}
    KvString(std::u16string_view text)
        : m_text(text) {}
    /// From 8-bit text in the given code page. Null gives the empty string.
    KvString(const char* text, KvCodePageId codePage);
    KvString(const char* text, size_t length, KvCodePageId codePage);
    /// From an 8-bit string, in that string's code page.
    explicit KvString(const KvAnsiString& text);
    KvString(char16_t ch, int32_t count);

    /// From UTF-8 text (code page 46).
    static KvString fromUtf8(std::string_view utf8);
    /// Typed printf-style formatting: %d %i %u %x %X %o %c %s %ls %S %hs %g %f %e %p and %%, with
    /// flags, width and precision. %s takes wide or 8-bit text alike. Missing arguments print
    /// nothing; surplus ones are ignored.
    template <class... Args>
    static KvString format(const char16_t* fmt, const Args&... args) {
        const KvFormatArg list[] = {KvFormatArg(args)..., KvFormatArg(0)};
        return formatList(fmt, list, sizeof...(Args));
    }
    static KvString formatList(const char16_t* fmt, const KvFormatArg* args, size_t count);

    const char16_t* c_str() const { return m_text.c_str(); }
    const std::u16string& str() const { return m_text; }
    std::u16string_view view() const { return m_text; }
    int32_t getLength() const { return static_cast<int32_t>(m_text.size()); }
    int32_t length() const { return getLength(); }
    bool isEmpty() const { return m_text.empty(); }
    char16_t getAt(int32_t index) const { return m_text.at(static_cast<size_t>(index)); }
    char16_t operator[](int32_t index) const { return getAt(index); }
    void setAt(int32_t index, char16_t ch) { m_text.at(static_cast<size_t>(index)) = ch; }
    void empty() { m_text.clear(); }

    /// UTF-8 form (lossless for text that came from 8-bit form).
    std::string toUtf8() const;
    /// 8-bit form in the given code page.
    KvAnsiString toAnsi(KvCodePageId codePage = CP_UTF8_45) const;

    // Searching: indexes are code units; -1 when not found.
    int32_t find(char16_t ch, int32_t start = 0) const;
    int32_t find(const KvString& sub, int32_t start = 0) const;
    int32_t reverseFind(char16_t ch) const;
    int32_t findLast(const KvString& sub) const;
    int32_t findOneOf(const KvString& chars) const;

    // Pieces.
    KvString mid(int32_t first, int32_t count = -1) const;
    KvString left(int32_t count) const;
    KvString right(int32_t count) const;
    KvString spanExcluding(const KvString& chars) const;

    // In-place edits; each returns *this unless it returns a count.
    /// Replaces every occurrence of `from` by `to`; returns the number of replacements.
    int32_t replace(const KvString& from, const KvString& to);
    int32_t replace(char16_t from, char16_t to);
    /// Removes every occurrence of `ch`; returns the number removed.
    int32_t remove(char16_t ch);
    /// Removes the first occurrence of `sub`; returns true when there was one.
    bool removeFirst(const KvString& sub);
    KvString& insert(int32_t index, const KvString& text);
    KvString& deleteChars(int32_t index, int32_t count = 1);
    KvString& makeUpper();
    KvString& makeLower();
    KvString& trimLeft();
    KvString& trimRight();
    KvString& trim() { return trimLeft().trimRight(); }

    // Comparison: code-unit order; iCompare ignores ASCII and Latin-1 letter case.
    int compare(const KvString& other) const { return m_text.compare(other.m_text); }
    /// Compared with an 8-bit text in UTF-8 (null counts as empty).
    int compare(const char* text) const;
    int iCompare(const KvString& other) const;

    KvString& operator+=(const KvString& other) {
        m_text += other.m_text;
        return *this;
    }
    KvString& operator+=(char16_t ch) {
        m_text += ch;
        return *this;
    }
    friend KvString operator+(const KvString& a, const KvString& b) {
        return KvString(a.m_text + b.m_text);
    }
    friend KvString operator+(const KvString& a, const char16_t* b) { return a + KvString(b); }
    friend KvString operator+(const char16_t* a, const KvString& b) { return KvString(a) + b; }
    friend bool operator==(const KvString& a, const KvString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const KvString& a, const char16_t* b) { return a == KvString(b); }
    friend bool operator<(const KvString& a, const KvString& b) { return a.m_text < b.m_text; }
    friend bool operator>(const KvString& a, const KvString& b) { return b < a; }
    friend bool operator<=(const KvString& a, const KvString& b) { return !(b < a); }
    friend bool operator>=(const KvString& a, const KvString& b) { return !(a < b); }

private:
    std::u16string m_text;
};

template <>
struct std::hash<KvString> {
    size_t operator()(const KvString& s) const noexcept {
        return std::hash<std::u16string>()(s.str());
    }
};

namespace KvUtf {
/// UTF-8 to UTF-16; every byte that is not part of a well-formed sequence becomes U+DC00+byte.
BK_ROOT_EXPORT std::u16string utf8ToUtf16(std::string_view utf8);
/// UTF-16 to UTF-8; U+DC80..U+DCFF alone become the byte they stand for; other lone surrogates
/// become U+FFFD.
BK_ROOT_EXPORT std::string utf16ToUtf8(std::u16string_view utf16);
/// 8-bit text in a code page to UTF-16.
BK_ROOT_EXPORT std::u16string decode(std::string_view text, KvCodePageId codePage);
/// UTF-16 to 8-bit text in a code page (characters the code page lacks become '?').
BK_ROOT_EXPORT std::string encode(std::u16string_view text, KvCodePageId codePage);
} // namespace KvUtf
