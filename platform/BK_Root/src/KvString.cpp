// KvString: edits, searches, conversions and typed formatting.
#include <BK_Root/KvString.h>

#include <BK_Root/KvAnsiString.h>

#include <algorithm>
#include <cstdio>

const KvString KvString::kEmpty;

namespace {
char16_t upperOf(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 0x20);
    return c;
}
char16_t lowerOf(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    return c;
}
bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
} // namespace

KvFormatArg::KvFormatArg(const KvString& v)
    : m_kind(kWide)
    , m_w(v.c_str()) {}
KvFormatArg::KvFormatArg(const KvAnsiString& v)
    : m_kind(kNarrow)
    , m_n(v.c_str()) {}

long long KvFormatArg::asSigned() const {
    switch (m_kind) {
    case kSigned:
        return m_i;
    case kUnsigned:
        return static_cast<long long>(m_u);
    case kDouble:
        return static_cast<long long>(m_d);
    default:
        return 0;
    }
}
unsigned long long KvFormatArg::asUnsigned() const {
    switch (m_kind) {
    case kSigned:
        return static_cast<unsigned long long>(m_i);
    case kUnsigned:
        return m_u;
    case kDouble:
        return static_cast<unsigned long long>(m_d);
    case kPointer:
        return reinterpret_cast<uintptr_t>(m_p);
    default:
        return 0;
    }
}
double KvFormatArg::asDouble() const {
    switch (m_kind) {
    case kSigned:
        return static_cast<double>(m_i);
    case kUnsigned:
        return static_cast<double>(m_u);
    case kDouble:
        return m_d;
    default:
        return 0.0;
    }
}
std::u16string KvFormatArg::asText() const {
    switch (m_kind) {
    case kWide:
        return m_w;
    case kNarrow:
        return KvUtf::utf8ToUtf16(m_n);
    case kSigned:
        return KvUtf::utf8ToUtf16(std::to_string(m_i));
    case kUnsigned:
        return KvUtf::utf8ToUtf16(std::to_string(m_u));
    case kDouble:
        return KvUtf::utf8ToUtf16(std::to_string(m_d));
    default:
        return u"";
    }
}

KvString::KvString(const char16_t* text) {
    if (text)
        m_text = text;
}
KvString::KvString(const char16_t* text, size_t length) {
    if (text)
        m_text.assign(text, std::find(text, text + length, u'\0'));
}
KvString::KvString(const char* text, KvCodePageId codePage) {
    if (text)
        m_text = KvUtf::decode(text, codePage);
}
KvString::KvString(const char* text, size_t length, KvCodePageId codePage) {
    if (text)
        m_text = KvUtf::decode(std::string_view(text, length), codePage);
}
KvString::KvString(const KvAnsiString& text)
    : m_text(KvUtf::decode(text.view(), text.codepage())) {}
KvString::KvString(char16_t ch, int32_t count)
    : m_text(count > 0 ? size_t(count) : 0, ch) {}

KvString KvString::fromUtf8(std::string_view utf8) {
    return KvString(KvUtf::utf8ToUtf16(utf8));
}
std::string KvString::toUtf8() const {
    return KvUtf::utf16ToUtf8(m_text);
}
KvAnsiString KvString::toAnsi(KvCodePageId codePage) const {
    return KvAnsiString(KvUtf::encode(m_text, codePage), codePage);
}

int32_t KvString::find(char16_t ch, int32_t start) const {
    if (start < 0 || size_t(start) > m_text.size())
        return -1;
    const size_t at = m_text.find(ch, size_t(start));
    return at == std::u16string::npos ? -1 : int32_t(at);
}
int32_t KvString::find(const KvString& sub, int32_t start) const {
    if (start < 0 || size_t(start) > m_text.size())
        return -1;
    const size_t at = m_text.find(sub.m_text, size_t(start));
    return at == std::u16string::npos ? -1 : int32_t(at);
}
int32_t KvString::reverseFind(char16_t ch) const {
    const size_t at = m_text.rfind(ch);
    return at == std::u16string::npos ? -1 : int32_t(at);
}
int32_t KvString::findLast(const KvString& sub) const {
    const size_t at = m_text.rfind(sub.m_text);
    return at == std::u16string::npos ? -1 : int32_t(at);
}
int32_t KvString::findOneOf(const KvString& chars) const {
    const size_t at = m_text.find_first_of(chars.m_text);
    return at == std::u16string::npos ? -1 : int32_t(at);
}

KvString KvString::mid(int32_t first, int32_t count) const {
    if (first < 0)
        first = 0;
    if (size_t(first) >= m_text.size())
        return KvString();
    return KvString(m_text.substr(size_t(first), count < 0 ? std::u16string::npos : size_t(count)));
}
KvString KvString::left(int32_t count) const {
    return count <= 0 ? KvString() : mid(0, count);
}
KvString KvString::right(int32_t count) const {
    if (count <= 0)
        return KvString();
    if (size_t(count) >= m_text.size())
        return *this;
    return KvString(m_text.substr(m_text.size() - size_t(count)));
}
KvString KvString::spanExcluding(const KvString& chars) const {
    const int32_t at = findOneOf(chars);
    return at < 0 ? *this : left(at);
}

int32_t KvString::replace(const KvString& from, const KvString& to) {
    if (from.isEmpty())
        return 0;
    int32_t count = 0;
    std::u16string out;
    size_t pos = 0;
    for (;;) {
        const size_t at = m_text.find(from.m_text, pos);
        if (at == std::u16string::npos)
            break;
        out.append(m_text, pos, at - pos);
        out += to.m_text;
        pos = at + from.m_text.size();
        ++count;
    }
    if (count) {
        out.append(m_text, pos, std::u16string::npos);
        m_text.swap(out);
    }
    return count;
}
int32_t KvString::replace(char16_t from, char16_t to) {
    int32_t count = 0;
    for (auto& c : m_text) {
        if (c == from) {
            c = to;
            ++count;
        }
    }
    return count;
}
int32_t KvString::remove(char16_t ch) {
    const size_t before = m_text.size();
    std::erase(m_text, ch);
    return int32_t(before - m_text.size());
}
bool KvString::removeFirst(const KvString& sub) {
    if (sub.isEmpty())
        return false;
    const size_t at = m_text.find(sub.m_text);
    if (at == std::u16string::npos)
        return false;
    m_text.erase(at, sub.m_text.size());
    return true;
}
KvString& KvString::insert(int32_t index, const KvString& text) {
    const size_t at = std::clamp<size_t>(index < 0 ? 0 : size_t(index), 0, m_text.size());
    m_text.insert(at, text.m_text);
    return *this;
}
KvString& KvString::deleteChars(int32_t index, int32_t count) {
    if (index >= 0 && size_t(index) < m_text.size() && count > 0)
        m_text.erase(size_t(index), size_t(count));
    return *this;
}
KvString& KvString::makeUpper() {
    for (auto& c : m_text)
        c = upperOf(c);
    return *this;
}
KvString& KvString::makeLower() {
    for (auto& c : m_text)
        c = lowerOf(c);
    return *this;
}
KvString& KvString::trimLeft() {
    size_t n = 0;
    while (n < m_text.size() && isBlank(m_text[n]))
        ++n;
    m_text.erase(0, n);
    return *this;
}
KvString& KvString::trimRight() {
    while (!m_text.empty() && isBlank(m_text.back()))
        m_text.pop_back();
    return *this;
}
int KvString::iCompare(const KvString& other) const {
    const size_t n = std::min(m_text.size(), other.m_text.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t a = lowerOf(m_text[i]);
        const char16_t b = lowerOf(other.m_text[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (m_text.size() == other.m_text.size())
        return 0;
    return m_text.size() < other.m_text.size() ? -1 : 1;
}

namespace {

/// One directive "%[flags][width][.precision][length]conv" of a format.
struct Directive {
    /// "%", the flags, the width and the precision as snprintf reads them (a `*` replaced by its
    /// argument); the length modifier is left out, the argument's own type decides.
    std::string prefix = "%";
    /// The conversion character, 0 when the format ends first.
    char16_t conv = 0;
    /// Where the conversion character stands in the format.
    const char16_t* end = nullptr;
};

bool isLengthModifier(char16_t c) {
    return std::u16string_view(u"lhLIzjt").find(c) != std::u16string_view::npos;
}

/// Reads the directive that follows a '%' at q[-1]; a `*` width or precision takes the next
/// argument (0 when there is none).
Directive readDirective(const char16_t* q, const KvFormatArg* args, size_t count, size_t& next) {
    Directive d;
    while (*q && std::u16string_view(u"-+ #0").find(*q) != std::u16string_view::npos)
        d.prefix += char(*q++);
    auto takeNumber = [&]() {
        if (*q == u'*') {
            d.prefix += std::to_string(next < count ? args[next++].asSigned() : 0);
            ++q;
            return;
        }
        while (*q >= u'0' && *q <= u'9')
            d.prefix += char(*q++);
    };
    takeNumber();
    if (*q == u'.') {
        d.prefix += '.';
        ++q;
        takeNumber();
    }
    while (*q && isLengthModifier(*q))
        if (*q++ == u'I') // I, I32, I64
            while (*q >= u'0' && *q <= u'9')
                ++q;
    d.conv = *q;
    d.end = q;
    return d;
}

/// Appends what snprintf makes of one value, which is of the type its conversion expects.
template <class T>
void appendPrinted(std::u16string& out, const std::string& conversion, T value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, conversion.c_str(), value);
    out += KvUtf::utf8ToUtf16(buf);
}

/// Appends text under the width and precision of a directive's prefix, both counted in
/// characters; a '-' flag or a negative width aligns it left.
void appendText(std::u16string& out, const std::string& prefix, std::u16string text) {
    int width = 0, precision = -1;
    bool leftAlign = prefix.find('-') != std::string::npos;
    std::sscanf(prefix.c_str() + 1, "%*[-+ #0]%d", &width);
    if (width == 0)
        std::sscanf(prefix.c_str() + 1, "%d", &width);
    const size_t dot = prefix.find('.');
    if (dot != std::string::npos)
        precision = std::atoi(prefix.c_str() + dot + 1);
    if (precision >= 0 && text.size() > size_t(precision))
        text.resize(size_t(precision));
    if (width < 0)
        width = -width, leftAlign = true;
    const size_t pad = size_t(width) > text.size() ? size_t(width) - text.size() : 0;
    if (!leftAlign)
        out.append(pad, u' ');
    out += text;
    if (leftAlign)
        out.append(pad, u' ');
}

/// Appends one argument as a directive asks; false for an unknown conversion, which prints
/// nothing here.
bool appendArgument(std::u16string& out, const Directive& d, const KvFormatArg& arg) {
    switch (d.conv) {
    case u'd':
    case u'i':
        appendPrinted(out, d.prefix + "lld", arg.asSigned());
        return true;
    case u'u':
    case u'x':
    case u'X':
    case u'o':
        appendPrinted(out, d.prefix + "ll" + char(d.conv), arg.asUnsigned());
        return true;
    case u'f':
    case u'F':
    case u'g':
    case u'G':
    case u'e':
    case u'E':
    case u'a':
    case u'A':
        appendPrinted(out, d.prefix + char(d.conv), arg.asDouble());
        return true;
    case u'c':
        out += static_cast<char16_t>(arg.asUnsigned());
        return true;
    case u'p':
        appendPrinted(out, "%p", arg.asPointer());
        return true;
    case u's':
    case u'S':
        appendText(out, d.prefix, arg.asText());
        return true;
    default:
        return false;
    }
}

} // namespace

KvString KvString::formatList(const char16_t* fmt, const KvFormatArg* args, size_t count) {
    std::u16string out;
    if (!fmt)
        return KvString();
    size_t next = 0;
    for (const char16_t* p = fmt; *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        if (p[1] == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        // snprintf only ever sees a conversion of the type of the value it gets.
        const Directive d = readDirective(p + 1, args, count, next);
        if (!d.conv)
            break;
        p = d.end;
        const KvFormatArg* arg = next < count ? &args[next++] : nullptr;
        if (!arg)
            continue;
        if (!appendArgument(out, d, *arg)) {
            // An unknown conversion is copied as written; its argument is not used.
            out += u'%';
            out += d.conv;
            --next;
        }
    }
    return KvString(std::move(out));
}

int KvString::compare(const char* text) const {
    return m_text.compare(KvUtf::utf8ToUtf16(text ? text : ""));
}
