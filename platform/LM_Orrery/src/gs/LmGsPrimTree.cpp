// The box tree over a geometry's primitives.
#include "LmGsPrimTree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace LmGs {

void PrimTree::build(const float* pos, uint32_t vertexCount, const uint32_t* idx, uint32_t count,
                     int arity) {
    m_nodes.clear();
    m_order.clear();
    if (!pos || !idx || arity < 1)
        return;
    const size_t a = size_t(arity);
    m_order.reserve(count);
    for (uint32_t p = 0; p < count; ++p) {
        bool ok = true;
        for (size_t c = 0; c < a && ok; ++c)
            ok = idx[a * p + c] < vertexCount;
        if (ok)
            m_order.push_back(p);
    }
    const uint32_t n = uint32_t(m_order.size());
    if (n == 0)
        return;
    // Each primitive's box and centre, once, kept with it while the build reorders them: the
    // splits and the nodes' boxes read them in order.
    struct Item {
        float lo[3], hi[3], centre[3];
        uint32_t prim;
    };
    std::vector<Item> items(n);
    for (uint32_t i = 0; i < n; ++i) {
        Item& it = items[i];
        const uint32_t p = m_order[i];
        it.prim = p;
        for (int k = 0; k < 3; ++k) {
            float lo = FLT_MAX, hi = -FLT_MAX;
            for (size_t c = 0; c < a; ++c) {
                const float v = pos[3 * size_t(idx[a * p + c]) + k];
                lo = std::min(lo, v), hi = std::max(hi, v);
            }
            it.lo[k] = lo, it.hi[k] = hi;
            it.centre[k] = 0.5f * (lo + hi);
        }
    }
    // Leaves hold at least half of kLeafSize primitives: fewer than 2n / (kLeafSize / 2) nodes.
    m_nodes.reserve(2 * (n / (kLeafSize / 2)) + 1);
    m_nodes.push_back({});
    struct Job {
        uint32_t node, first, count;
    };
    std::vector<Job> jobs{{0, 0, n}};
    while (!jobs.empty()) {
        const Job j = jobs.back();
        jobs.pop_back();
        Node nd;
        for (int k = 0; k < 3; ++k)
            nd.lo[k] = FLT_MAX, nd.hi[k] = -FLT_MAX;
        for (uint32_t i = j.first; i < j.first + j.count; ++i) {
            const Item& b = items[i];
            for (int k = 0; k < 3; ++k)
                nd.lo[k] = std::min(nd.lo[k], b.lo[k]), nd.hi[k] = std::max(nd.hi[k], b.hi[k]);
        }
        if (j.count <= kLeafSize) {
            nd.first = j.first, nd.count = j.count;
            m_nodes[j.node] = nd;
            continue;
        }
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (nd.hi[k] - nd.lo[k] > nd.hi[axis] - nd.lo[axis])
                axis = k;
        const uint32_t half = j.count / 2;
        std::nth_element(items.begin() + j.first, items.begin() + j.first + half,
                         items.begin() + j.first + j.count, [axis](const Item& x, const Item& y) {
                             return x.centre[axis] < y.centre[axis];
                         });
        const uint32_t left = uint32_t(m_nodes.size());
        nd.first = left;
        nd.count = 0;
        m_nodes[j.node] = nd;
        m_nodes.push_back({});
        m_nodes.push_back({});
        jobs.push_back({left, j.first, half});
        jobs.push_back({left + 1, j.first + half, j.count - half});
    }
    for (uint32_t i = 0; i < n; ++i)
        m_order[i] = items[i].prim;
}

void PrimTree::buildOverBoxes(const std::vector<double>& boxes) {
    const uint32_t count = uint32_t(boxes.size() / 6);
    std::vector<float> corners(6 * size_t(count));
    std::vector<uint32_t> pairs(2 * size_t(count));
    for (size_t i = 0; i < 6 * size_t(count); ++i) {
        const double v = boxes[i];
        const double pad = 1e-6 * std::fabs(v) + 1e-30;
        corners[i] = float(i % 6 < 3 ? v - pad : v + pad);
    }
    for (uint32_t i = 0; i < 2 * count; ++i)
        pairs[i] = i;
    build(corners.data(), 2 * count, pairs.data(), count, 2);
}

bool clipRangeOf(const KvGeMatrix3d& m, const PrimTree::Node& nd, double& x0, double& x1,
                 double& y0, double& y1) {
    const double lo[3] = {nd.lo[0], nd.lo[1], nd.lo[2]}, hi[3] = {nd.hi[0], nd.hi[1], nd.hi[2]};
    return clipRangeOf(m, lo, hi, 1e-12, x0, x1, y0, y1);
}

bool clipRangeOf(const KvGeMatrix3d& m, const double lo[3], const double hi[3], double minW,
                 double& x0, double& x1, double& y0, double& y1) {
    const auto& e = m.entry;
    x0 = y0 = 1e300, x1 = y1 = -1e300;
    for (int c = 0; c < 8; ++c) {
        const double p[3] = {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1],
                             (c & 4) ? hi[2] : lo[2]};
        const double w = e[3][0] * p[0] + e[3][1] * p[1] + e[3][2] * p[2] + e[3][3];
        if (!(w > minW))
            return false;
        const double x = (e[0][0] * p[0] + e[0][1] * p[1] + e[0][2] * p[2] + e[0][3]) / w;
        const double y = (e[1][0] * p[0] + e[1][1] * p[1] + e[1][2] * p[2] + e[1][3]) / w;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    return true;
}

} // namespace LmGs
