// KvIfcGUID: the GlobalId value of IfcRoot.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvRxValue.h>
#include <Trestle/TrestleExport.h>

#include <cstring>

/// 23 plain bytes: up to 22 characters and a NUL, copied whole. Byte 22 is always NUL: every
/// assignment copies at most 22 bytes. The default is the unset text, the single byte 0xFF.
class KvIfcGUID {
public:
    static constexpr int kLength = 22;

    /// The unset text "\xFF".
    KvIfcGUID() { assign("\xFF", 1); }
    /// At most 22 bytes of the text (null gives the empty text).
    explicit KvIfcGUID(const char* text) { assign(text, text ? std::strlen(text) : 0); }
    explicit KvIfcGUID(const KvAnsiString& text) { assign(text.c_str(), size_t(text.length())); }
    KvIfcGUID& operator=(const KvAnsiString& text) {
        assign(text.c_str(), size_t(text.length()));
        return *this;
    }
    KvIfcGUID& operator=(const char* text) {
        assign(text, text ? std::strlen(text) : 0);
        return *this;
    }

    /// The text, NUL-terminated within the 23 bytes.
    operator const char*() const { return m_text; }
    /// The writable 23-byte buffer (the filer reads into it); at most 22 characters and a NUL.
    operator char*() { return m_text; }
    const char* c_str() const { return m_text; }
    char* data() { return m_text; }
    /// True for the unset text (the single byte 0xFF).
    bool isUnset() const { return m_text[0] == '\xFF' && m_text[1] == '\0'; }
    /// The text up to the first NUL within the 22 bytes.
    KvAnsiString toString() const { return KvAnsiString(m_text, ::strnlen(m_text, kLength)); }

    friend bool operator==(const KvIfcGUID& a, const KvIfcGUID& b) {
        return std::strncmp(a.m_text, b.m_text, kLength) == 0;
    }

private:
    void assign(const char* text, size_t length) {
        if (length > size_t(kLength))
            length = kLength;
        std::memset(m_text, 0, sizeof m_text);
        if (text && length)
            std::memcpy(m_text, text, length);
    }
    char m_text[kLength + 1];
};
static_assert(sizeof(KvIfcGUID) == 23, "22 characters and a NUL");

KV_RX_DECLARE_VALUE_TYPE(KvIfcGUID, TRESTLE_EXPORT)
