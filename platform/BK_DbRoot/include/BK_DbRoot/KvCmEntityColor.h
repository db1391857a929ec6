// KvCmEntityColor: the 32-bit colour word of a drawing entity.
#pragma once

#include <BK_DbRoot/BK_DbRootExport.h>

#include <cstdint>

/// Method in bits 24-31 (0xC0 by layer, 0xC1 by block, 0xC2 by colour, 0xC3 by a palette index,
/// 0xC8 none), red in bits 16-23, green 8-15, blue 0-7; an index colour keeps its index in the
/// low 16 bits.
class BK_DBROOT_EXPORT KvCmEntityColor {
public:
    enum Method : uint8_t {
        kByLayer = 0xC0,
        kByBlock = 0xC1,
        kByColor = 0xC2,
        kByACI = 0xC3,
        kNone = 0xC8
    };
    KvCmEntityColor() = default;
    explicit KvCmEntityColor(uint32_t value)
        : m_value(value) {}
    uint32_t color() const { return m_value; }
    Method colorMethod() const { return Method(m_value >> 24); }
    void setColorMethod(Method m) { m_value = (m_value & 0xFFFFFF) | uint32_t(m) << 24; }
    void setColorIndex(uint16_t index) { m_value = (m_value & 0xFFFF0000u) | index; }
    uint16_t colorIndex() const { return uint16_t(m_value); }
    void setRGB(uint8_t r, uint8_t g, uint8_t b) {
        m_value = uint32_t(kByColor) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    uint8_t red() const { return uint8_t(m_value >> 16); }
    uint8_t green() const { return uint8_t(m_value >> 8); }
    uint8_t blue() const { return uint8_t(m_value); }

    friend bool operator==(const KvCmEntityColor&, const KvCmEntityColor&) = default;

private:
    uint32_t m_value = uint32_t(kByLayer) << 24;
};
