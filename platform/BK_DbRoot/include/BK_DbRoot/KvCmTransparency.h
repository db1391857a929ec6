// KvCmTransparency: the 32-bit transparency word of a drawing entity.
#pragma once

#include <BK_DbRoot/BK_DbRootExport.h>

#include <cstdint>

/// Method in the high byte (0 by layer, 1 by block, 2 by alpha, 3 the error value), alpha in the
/// low byte; the alpha counts only for the method by alpha.
class BK_DBROOT_EXPORT KvCmTransparency {
public:
    enum Method : uint8_t { kByLayer = 0, kByBlock = 1, kByAlpha = 2, kErrorValue = 3 };
    KvCmTransparency() = default;
    explicit KvCmTransparency(uint32_t value)
        : m_value(value) {}
    /// By alpha with that alpha.
    static KvCmTransparency byAlpha(uint8_t alpha) {
        return KvCmTransparency(uint32_t(kByAlpha) << 24 | alpha);
    }
    static KvCmTransparency ofMethod(uint8_t method, uint8_t alpha = 0) {
        return KvCmTransparency(uint32_t(method) << 24 | alpha);
    }
    uint32_t serializeOut() const { return m_value; }
    /// The high byte; may lie outside the four methods for a value read from elsewhere.
    uint8_t method() const { return uint8_t(m_value >> 24); }
    uint8_t alpha() const { return uint8_t(m_value); }
    bool isByAlpha() const { return method() == kByAlpha; }

    friend bool operator==(const KvCmTransparency&, const KvCmTransparency&) = default;

private:
    uint32_t m_value = 0;
};
