#include <BK_DbRoot/KvDbHandle.h>

namespace {
template <class Ch>
std::optional<KvDbHandle> parseHex(std::basic_string_view<Ch> text) {
    if (text.empty() || text.size() > 16)
        return std::nullopt;
    uint64_t v = 0;
    for (Ch c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = int(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = int(c - 'a') + 10;
        else if (c >= 'A' && c <= 'F')
            d = int(c - 'A') + 10;
        else
            return std::nullopt;
        v = (v << 4) | uint64_t(d);
    }
    return KvDbHandle(v);
}
} // namespace

KvString KvDbHandle::ascii() const {
    static const char16_t digits[] = u"0123456789ABCDEF";
    char16_t buf[16];
    int n = 0;
    uint64_t v = m_value;
    do {
        buf[15 - n++] = digits[v & 0xF];
        v >>= 4;
    } while (v);
    return KvString(buf + 16 - n, size_t(n));
}

std::optional<KvDbHandle> KvDbHandle::fromAscii(std::u16string_view text) {
    return parseHex(text);
}

std::optional<KvDbHandle> KvDbHandle::fromAscii(std::string_view text) {
    return parseHex(text);
}
