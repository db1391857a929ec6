// KvLmRasterFrame: the colour, depth and pick buffers a frame is drawn into.
#include <LM_OrreryRaster/KvLmRasterFrame.h>

#include <algorithm>

// Sizes the per-pixel buffers as row-major arrays of one shared length and refills them between
// frames; pick arrays left empty make their fills do nothing.
void KvLmRasterFrame::resize(int width, int height, bool withPick) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // Widened before multiplying, since 65536 x 65536 would overflow an int.
    size_t n = size_t(m_width) * size_t(m_height);
    m_color.resize(n);
    m_depth.resize(n);
    // Without picking the size is 0, which is how hasPick() tells.
    m_pickId.assign(withPick ? n : 0, 0u);
    m_pickSub.assign(withPick ? n : 0, 0u);
}

void KvLmRasterFrame::clear(uint32_t rgba) {
    std::fill(m_color.begin(), m_color.end(), rgba);
    std::fill(m_depth.begin(), m_depth.end(), 1.0f);
    std::fill(m_pickId.begin(), m_pickId.end(), 0u);
    std::fill(m_pickSub.begin(), m_pickSub.end(), 0u);
}

void KvLmRasterFrame::clearDepth() {
    std::fill(m_depth.begin(), m_depth.end(), 1.0f);
    std::fill(m_pickId.begin(), m_pickId.end(), 0u);
    std::fill(m_pickSub.begin(), m_pickSub.end(), 0u);
}
