// KvAnsiString: the platform's 8-bit string with a code-page id.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvCodePage.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class KvString;

/// An 8-bit string that knows its code page (UTF-8 unless told otherwise). Bytes are kept as
/// given: the one-byte text "\xFF" stays exactly that.
class BK_ROOT_EXPORT KvAnsiString {
public:
    KvAnsiString() = default;
    /// From a NUL-terminated 8-bit buffer; null gives the empty string.
    KvAnsiString(const char* text, KvCodePageId codePage = CP_UTF8_46)
        : m_text(text ? text : "")
        , m_codePage(codePage) {}
    KvAnsiString(const char* text, size_t length, KvCodePageId codePage = CP_UTF8_46);
    KvAnsiString(std::string text, KvCodePageId codePage = CP_UTF8_46)
        : m_text(std::move(text))
        , m_codePage(codePage) {}
    /// From a wide string, converted to the given code page.
    KvAnsiString(const KvString& text, KvCodePageId codePage = CP_UTF8_45);

    /// Replaces the text by `text` in `codePage`, reusing the buffer this string has.
    [[gnu::always_inline]] void assign(std::string_view text, KvCodePageId codePage = CP_UTF8_46) {
        // Appending to the emptied buffer takes fewer steps than assign(), which allows for a
        // text within the buffer itself.
        const std::less_equal<const char*> notAfter;
        if (notAfter(m_text.data(), text.data()) &&
            notAfter(text.data(), m_text.data() + m_text.size())) {
            m_text.assign(text.data(), text.size());
        } else {
            m_text.clear();
            m_text.append(text.data(), text.size());
        }
        m_codePage = codePage;
    }

    const char* c_str() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    std::string_view view() const { return m_text; }
    int32_t getLength() const { return static_cast<int32_t>(m_text.size()); }
    int32_t length() const { return getLength(); }
    bool isEmpty() const { return m_text.empty(); }
    char getAt(int32_t index) const { return m_text.at(static_cast<size_t>(index)); }
    char operator[](int32_t index) const { return getAt(index); }
    void setAt(int32_t index, char ch) { m_text.at(static_cast<size_t>(index)) = ch; }
    void empty() { m_text.clear(); }
    KvCodePageId codepage() const { return m_codePage; }
    void setCodepage(KvCodePageId codePage) { m_codePage = codePage; }

    /// The text as UTF-16, converted from this string's code page.
    KvString toKvString() const;

    /// ASCII letters only; other bytes stay as they are.
    KvAnsiString& makeLower();
    KvAnsiString& makeUpper();
    int32_t find(char ch, int32_t start = 0) const;
    int32_t find(const char* sub, int32_t start = 0) const;
    KvAnsiString mid(int32_t first, int32_t count = -1) const;
    int iCompare(const KvAnsiString& other) const;

    KvAnsiString& operator+=(const KvAnsiString& other) {
        m_text += other.m_text;
        return *this;
    }
    KvAnsiString& operator+=(char ch) {
        m_text += ch;
        return *this;
    }
    friend KvAnsiString operator+(const KvAnsiString& a, const KvAnsiString& b) {
        return KvAnsiString(a.m_text + b.m_text, a.m_codePage);
    }
    friend bool operator==(const KvAnsiString& a, const KvAnsiString& b) {
        return a.m_text == b.m_text;
    }
    friend bool operator==(const KvAnsiString& a, const char* b) {
        return b ? a.m_text == b : a.m_text.empty();
    }
    friend bool operator<(const KvAnsiString& a, const KvAnsiString& b) {
        return a.m_text < b.m_text;
    }

private:
    std::string m_text;
    KvCodePageId m_codePage = CP_UTF8_46;
};

template <>
struct std::hash<KvAnsiString> {
    size_t operator()(const KvAnsiString& s) const noexcept {
        return std::hash<std::string>()(s.str());
    }
};
