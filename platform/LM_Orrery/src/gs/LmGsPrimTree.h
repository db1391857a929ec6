// A bounding volume tree over the triangles or segments of one geometry, in its own coordinates.
#pragma once

#include <BK_Ge/KvGeMatrix3d.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <cstdint>
#include <vector>

namespace LmGs {

/// Median-split box tree over primitives given as tuples of vertex indices (3 for triangles,
/// 2 for segments). Node 0 is the root; an inner node's children are `first` and `first + 1`.
class LM_ORRERY_EXPORT PrimTree {
public:
    struct Node {
        float lo[3], hi[3];
        uint32_t first = 0, count = 0; ///< leaf when count > 0: order()[first, first + count)
    };

    /// Builds the tree of `count` primitives of `arity` indices each into `pos` (xyz floats of
    /// `vertexCount` vertices); primitives naming a vertex outside it are left out. Runs on up
    /// to `threads` threads (0: the importers' number, one for small trees); the tree is the
    /// same whatever their number.
    void build(const float* pos, uint32_t vertexCount, const uint32_t* idx, uint32_t count,
               int arity, unsigned threads = 0);

    /// Builds the tree of `count` boxes given as 6 doubles each (lo x, y, z, hi x, y, z); the
    /// float boxes are widened so that rounding never makes them smaller.
    void buildOverBoxes(const std::vector<double>& boxes);

    bool empty() const { return m_nodes.empty(); }
    const std::vector<Node>& nodes() const { return m_nodes; }
    /// Primitive indices in leaf order.
    const std::vector<uint32_t>& order() const { return m_order; }
    const Node& root() const { return m_nodes.front(); }

    /// Calls `leaf(primitive)` for each primitive of the leaves whose nodes `reach(node)`
    /// accepts (inner nodes first); stops and answers true as soon as `leaf` does.
    template <class Reach, class Leaf>
    bool visit(Reach&& reach, Leaf&& leaf) const {
        if (m_nodes.empty())
            return false;
        uint32_t stack[128];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& nd = m_nodes[stack[--top]];
            if (!reach(nd))
                continue;
            if (nd.count > 0) {
                for (uint32_t i = nd.first; i < nd.first + nd.count; ++i)
                    if (leaf(m_order[i]))
                        return true;
            } else if (top < 126) {
                stack[top++] = nd.first;
                stack[top++] = nd.first + 1;
            }
        }
        return false;
    }

    /// The primitives of the leaves whose boxes meet lo..hi, as `visit` gives them.
    template <class Leaf>
    bool visitBox(const double lo[3], const double hi[3], Leaf&& leaf) const {
        return visit(
            [&](const Node& nd) {
                for (int k = 0; k < 3; ++k)
                    if (nd.lo[k] > hi[k] || nd.hi[k] < lo[k])
                        return false;
                return true;
            },
            leaf);
    }

    /// Primitives per leaf at most.
    static constexpr uint32_t kLeafSize = 4;

private:
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_order;
};

/// The ranges of x / w and y / w over the corners of a node's box under `m` (the box's
/// coordinates to clip); false when a corner lies behind the eye (w not positive).
bool clipRangeOf(const KvGeMatrix3d& m, const PrimTree::Node& nd, double& x0, double& x1,
                 double& y0, double& y1);
/// The same over the corners of the box lo .. hi; false when a corner has w <= minW.
bool clipRangeOf(const KvGeMatrix3d& m, const double lo[3], const double hi[3], double minW,
                 double& x0, double& x1, double& y0, double& y1);

} // namespace LmGs
