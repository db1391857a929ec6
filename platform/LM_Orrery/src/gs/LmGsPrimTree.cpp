// The box tree over a geometry's primitives.
#include "LmGsPrimTree.h"

#include "../LmImportCommon.h"
#include "../LmImportThreads.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>

namespace LmGs {

namespace {

// A primitive's box and centre, kept with it while the build reorders them: the splits and
// the nodes' boxes read them in order.
struct PrimItem {
    float lo[3], hi[3], centre[3];
    uint32_t prim;
};

// The box of items [first, first + count) into nd; a leaf when they are few enough, else split
// at the median of the longest side's centres (the items reordered so): answers the left half's
// size, 0 for a leaf.
uint32_t splitNode(PrimItem* items, uint32_t first, uint32_t count, PrimTree::Node& nd) {
    for (int k = 0; k < 3; ++k)
        nd.lo[k] = FLT_MAX, nd.hi[k] = -FLT_MAX;
    for (uint32_t i = first; i < first + count; ++i) {
        const PrimItem& b = items[i];
        for (int k = 0; k < 3; ++k)
            nd.lo[k] = std::min(nd.lo[k], b.lo[k]), nd.hi[k] = std::max(nd.hi[k], b.hi[k]);
    }
    if (count <= PrimTree::kLeafSize) {
        nd.first = first, nd.count = count;
        return 0;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (nd.hi[k] - nd.lo[k] > nd.hi[axis] - nd.lo[axis])
            axis = k;
    const uint32_t half = count / 2;
    std::nth_element(
        items + first, items + first + half, items + first + count,
        [axis](const PrimItem& x, const PrimItem& y) { return x.centre[axis] < y.centre[axis]; });
    nd.count = 0;
    return half;
}

struct Job {
    uint32_t node, first, count;
};

// Nodes of a tree over `count` items: a leaf, or a node over two trees of half of them.
uint32_t nodeCount(uint32_t count, std::map<uint32_t, uint32_t>& known) {
    if (count <= PrimTree::kLeafSize)
        return 1;
    if (const auto it = known.find(count); it != known.end())
        return it->second;
    const uint32_t n = 1 + nodeCount(count / 2, known) + nodeCount(count - count / 2, known);
    known.emplace(count, n);
    return n;
}

// The subtree of items [first, first + count) on one thread: its root at nodes[root], the
// others from nodes[offset] on, children after their parent.
void buildSubtree(PrimItem* items, uint32_t first, uint32_t count, PrimTree::Node* nodes,
                  uint32_t root, uint32_t offset) {
    uint32_t next = offset;
    std::vector<Job> jobs{{root, first, count}};
    while (!jobs.empty()) {
        const Job j = jobs.back();
        jobs.pop_back();
        PrimTree::Node nd;
        const uint32_t half = splitNode(items, j.first, j.count, nd);
        if (half > 0) {
            nd.first = next;
            next += 2;
            jobs.push_back({nd.first, j.first, half});
            jobs.push_back({nd.first + 1, j.first + half, j.count - half});
        }
        nodes[j.node] = nd;
    }
}

} // namespace

void PrimTree::build(const float* pos, uint32_t vertexCount, const uint32_t* idx, uint32_t count,
                     int arity, unsigned threads) {
    m_nodes.clear();
    m_order.clear();
    if (!pos || !idx || arity < 1)
        return;
    // Small trees are built on the caller alone: waking the threads would cost more.
    if (threads == 0)
        threads = count < 32768 ? 1 : LmImport::importThreads();
    const size_t a = size_t(arity);
    // The primitives whose vertices all exist, in their order, with their boxes.
    constexpr size_t kRun = 65536;
    const size_t runs = (size_t(count) + kRun - 1) / kRun;
    std::vector<uint32_t> kept(runs + 1, 0);
    auto valid = [&](uint32_t p) {
        for (size_t c = 0; c < a; ++c)
            if (idx[a * p + c] >= vertexCount)
                return false;
        return true;
    };
    LmImport::runTasks(runs, threads, [&](size_t r, unsigned) {
        const uint32_t end = uint32_t(std::min<size_t>(count, (r + 1) * kRun));
        uint32_t n = 0;
        for (uint32_t p = uint32_t(r * kRun); p < end; ++p)
            n += valid(p);
        kept[r + 1] = n;
    });
    for (size_t r = 0; r < runs; ++r)
        kept[r + 1] += kept[r];
    const uint32_t n = kept[runs];
    if (n == 0)
        return;
    // Items are written once by the threads, their pages made resident on them first.
    const std::unique_ptr<PrimItem[]> items(new PrimItem[n]);
    LmImport::makeResidentOnThreads(items.get(), size_t(n) * sizeof(PrimItem));
    LmImport::runTasks(runs, threads, [&](size_t r, unsigned) {
        const uint32_t end = uint32_t(std::min<size_t>(count, (r + 1) * kRun));
        uint32_t at = kept[r];
        for (uint32_t p = uint32_t(r * kRun); p < end; ++p) {
            if (!valid(p))
                continue;
            PrimItem& it = items[at++];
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
    });
    // Each node splits its items in halves: the tree's shape, and each subtree's share of the
    // nodes, follows from their number. The top levels are split a level at a time, the nodes
    // of a level side by side; below, each thread builds whole subtrees into ranges of their
    // own. Every range is split as a build on one thread splits it, and which nodes are
    // subtrees does not depend on the threads: nor does the tree, nodes' order included.
    std::map<uint32_t, uint32_t> known;
    LmImport::resizeLarge(m_nodes, nodeCount(n, known));
    const uint32_t subtreeFrom = std::max<uint32_t>(4096, n / 32);
    std::vector<Job> level{{0, 0, n}}, subtrees;
    uint32_t next = 1;
    while (!level.empty()) {
        std::vector<Node> nodes(level.size());
        std::vector<uint32_t> halves(level.size());
        LmImport::runTasks(level.size(), threads, [&](size_t i, unsigned) {
            halves[i] = splitNode(items.get(), level[i].first, level[i].count, nodes[i]);
        });
        std::vector<Job> below;
        for (size_t i = 0; i < level.size(); ++i) {
            const Job& j = level[i];
            Node nd = nodes[i];
            if (halves[i] > 0) {
                nd.first = next;
                next += 2;
                for (const Job& child :
                     {Job{nd.first, j.first, halves[i]},
                      Job{nd.first + 1, j.first + halves[i], j.count - halves[i]}})
                    (child.count >= subtreeFrom ? below : subtrees).push_back(child);
            }
            m_nodes[j.node] = nd;
        }
        level = std::move(below);
    }
    std::vector<uint32_t> offsets(subtrees.size() + 1, next);
    for (size_t i = 0; i < subtrees.size(); ++i)
        offsets[i + 1] = offsets[i] + nodeCount(subtrees[i].count, known) - 1;
    LmImport::runTasks(subtrees.size(), threads, [&](size_t i, unsigned) {
        buildSubtree(items.get(), subtrees[i].first, subtrees[i].count, m_nodes.data(),
                     subtrees[i].node, offsets[i]);
    });
    LmImport::resizeLarge(m_order, n);
    LmImport::runTasks(runs, threads, [&](size_t r, unsigned) {
        const uint32_t end = uint32_t(std::min<size_t>(n, (r + 1) * kRun));
        for (uint32_t i = uint32_t(r * kRun); i < end; ++i)
            m_order[i] = items[i].prim;
    });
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
