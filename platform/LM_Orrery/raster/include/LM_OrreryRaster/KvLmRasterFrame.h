// KvLmRasterFrame: the colour, depth and pick buffers a frame is drawn into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/// Packs red, green, blue and alpha into the frame's pixel format: the bytes R, G, B, A in
/// memory order (R in the low byte).
constexpr uint32_t kvLmRasterRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

/// A frame of width x height pixels, row 0 at the top: RGBA8 colour, a float depth in [0, 1]
/// (0 nearest) and, when enabled, two 32-bit pick words per pixel (the primitive's pick id and
/// its sub-item index, 0 and 0 where nothing with a pick id was drawn).
class KvLmRasterFrame {
public:
    KvLmRasterFrame() = default;
    KvLmRasterFrame(int width, int height, bool withPick = false) {
        resize(width, height, withPick);
    }

    /// Resizes the buffers (contents undefined until clear). Negative sizes count as 0.
    void resize(int width, int height, bool withPick = false);
    /// Fills the colour buffer with rgba, the depth buffer with 1 and the pick buffers with 0.
    void clear(uint32_t rgba);
    /// Fills the depth buffer with 1 and the pick buffers with 0, keeping the colours.
    void clearDepth();

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool hasPick() const { return !m_pickId.empty(); }

    uint32_t* color() { return m_color.data(); }
    const uint32_t* color() const { return m_color.data(); }
    float* depth() { return m_depth.data(); }
    const float* depth() const { return m_depth.data(); }
    uint32_t* pickId() { return m_pickId.data(); }
    const uint32_t* pickId() const { return m_pickId.data(); }
    uint32_t* pickSub() { return m_pickSub.data(); }
    const uint32_t* pickSub() const { return m_pickSub.data(); }

    /// The colour at (x, y); 0 outside the frame.
    uint32_t pixel(int x, int y) const {
        return (x < 0 || y < 0 || x >= m_width || y >= m_height) ? 0u
                                                                 : m_color[size_t(y) * m_width + x];
    }
    /// The depth at (x, y); 1 outside the frame.
    float depthAt(int x, int y) const {
        return (x < 0 || y < 0 || x >= m_width || y >= m_height) ? 1.0f
                                                                 : m_depth[size_t(y) * m_width + x];
    }

    /// Whether the rasteriser leaves its owners here when it finishes (KvLmRasterStyle::owner):
    /// per pixel the owner of the face it shows (0: none) and that face's depth without its
    /// biases. Empty when the frame had faces of fewer than two owners.
    void keepOwners(bool on) { m_keepOwners = on; }
    bool keepsOwners() const { return m_keepOwners; }
    void setOwners(std::vector<uint32_t> owners, std::vector<float> depths) {
        m_owners = std::move(owners);
        m_ownerDepth = std::move(depths);
    }
    bool hasOwners() const { return !m_owners.empty(); }
    /// The owner at (x, y) and its face's depth; 0 and 1 outside the frame or without owners.
    uint32_t ownerAt(int x, int y, float& depth) const {
        const bool in = hasOwners() && x >= 0 && y >= 0 && x < m_width && y < m_height;
        depth = in ? m_ownerDepth[size_t(y) * m_width + x] : 1.0f;
        return in ? m_owners[size_t(y) * m_width + x] : 0u;
    }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_color;
    std::vector<float> m_depth;
    std::vector<uint32_t> m_pickId;
    std::vector<uint32_t> m_pickSub;
    bool m_keepOwners = false;
    std::vector<uint32_t> m_owners;
    std::vector<float> m_ownerDepth;
};
