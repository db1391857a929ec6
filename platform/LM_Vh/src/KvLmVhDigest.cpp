/*
 * Converts 20-byte SHA-1 digests to and from hexadecimal text and raw bytes, and computes them
 * with Nettle. Both parsers return nothing on malformed input instead of throwing, so a caller
 * must test the result or have checked the length before.
 */
#include <LM_Vh/KvLmVhDigest.h>

#include <nettle/sha1.h>

bool KvLmVhDigest::isNull() const {
    for (uint8_t b : bytes)
        if (b)
            return false;
    return true;
}

std::string KvLmVhDigest::hex() const {
    static const char digits[] = "0123456789abcdef";
    std::string s(40, '0');
    for (size_t i = 0; i < 20; ++i) {
        // The high half of the byte comes first, so 0x3F is written as "3f"; fromHex joins the
        // halves in the same order.
        s[2 * i] = digits[bytes[i] >> 4];
        s[2 * i + 1] = digits[bytes[i] & 0xF];
    }
    return s;
}

std::optional<KvLmVhDigest> KvLmVhDigest::fromHex(std::string_view text) {
    if (text.size() != 40)
        return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        // A negative value marks a character that is no digit, since 0 is itself valid.
        return -1;
    };
    KvLmVhDigest d;
    for (size_t i = 0; i < 20; ++i) {
        int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        d.bytes[i] = uint8_t(hi << 4 | lo);
    }
    return d;
}

std::optional<KvLmVhDigest> KvLmVhDigest::fromBytes(std::string_view bytes) {
    if (bytes.size() != 20)
        return std::nullopt;
    KvLmVhDigest d;
    for (size_t i = 0; i < 20; ++i)
        d.bytes[i] = uint8_t(bytes[i]);
    return d;
}

KvLmVhDigest kvLmVhSha1(std::string_view bytes) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    KvLmVhDigest d;
    sha1_digest(&ctx, SHA1_DIGEST_SIZE, d.bytes.data());
    return d;
}
