// KvAnsiString: conversions and ASCII case edits.
#include <BK_Root/KvAnsiString.h>

#include <BK_Root/KvString.h>

#include <algorithm>

KvAnsiString::KvAnsiString(const char* text, size_t length, KvCodePageId codePage)
    : m_codePage(codePage) {
    if (text)
        m_text.assign(text, length);
}
KvAnsiString::KvAnsiString(const KvString& text, KvCodePageId codePage)
    : m_text(KvUtf::encode(text.view(), codePage))
    , m_codePage(codePage) {}

KvString KvAnsiString::toKvString() const {
    return KvString(*this);
}

KvAnsiString& KvAnsiString::makeLower() {
    for (auto& c : m_text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return *this;
}
KvAnsiString& KvAnsiString::makeUpper() {
    for (auto& c : m_text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return *this;
}
int32_t KvAnsiString::find(char ch, int32_t start) const {
    if (start < 0 || size_t(start) > m_text.size())
        return -1;
    const size_t at = m_text.find(ch, size_t(start));
    return at == std::string::npos ? -1 : int32_t(at);
}
int32_t KvAnsiString::find(const char* sub, int32_t start) const {
    if (!sub || start < 0 || size_t(start) > m_text.size())
        return -1;
    const size_t at = m_text.find(sub, size_t(start));
    return at == std::string::npos ? -1 : int32_t(at);
}
KvAnsiString KvAnsiString::mid(int32_t first, int32_t count) const {
    if (first < 0)
        first = 0;
    if (size_t(first) >= m_text.size())
        return KvAnsiString(std::string(), m_codePage);
    return KvAnsiString(m_text.substr(size_t(first), count < 0 ? std::string::npos : size_t(count)),
                        m_codePage);
}
int KvAnsiString::iCompare(const KvAnsiString& other) const {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    const size_t n = std::min(m_text.size(), other.m_text.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char a = static_cast<unsigned char>(lower(m_text[i]));
        const unsigned char b = static_cast<unsigned char>(lower(other.m_text[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (m_text.size() == other.m_text.size())
        return 0;
    return m_text.size() < other.m_text.size() ? -1 : 1;
}
