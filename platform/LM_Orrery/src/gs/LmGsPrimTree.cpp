// The box tree over a geometry's primitives.
#include "LmGsPrimTree.h"

#include <algorithm>
#include <cfloat>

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
    std::vector<float> centre(3 * size_t(count));
    for (uint32_t p : m_order)
        for (int k = 0; k < 3; ++k) {
            float s = 0;
            for (size_t c = 0; c < a; ++c)
                s += pos[3 * size_t(idx[a * p + c]) + k];
            centre[3 * size_t(p) + k] = s / float(arity);
        }
    m_nodes.reserve(2 * (n / kLeafSize) + 1);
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
        for (uint32_t i = j.first; i < j.first + j.count; ++i)
            for (size_t c = 0; c < a; ++c)
                for (int k = 0; k < 3; ++k) {
                    const float v = pos[3 * size_t(idx[a * m_order[i] + c]) + k];
                    nd.lo[k] = std::min(nd.lo[k], v), nd.hi[k] = std::max(nd.hi[k], v);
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
        std::nth_element(m_order.begin() + j.first, m_order.begin() + j.first + half,
                         m_order.begin() + j.first + j.count, [&](uint32_t x, uint32_t y) {
                             return centre[3 * size_t(x) + axis] < centre[3 * size_t(y) + axis];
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
}

} // namespace LmGs
