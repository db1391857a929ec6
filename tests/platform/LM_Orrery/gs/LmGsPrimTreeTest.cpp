// The box tree over triangles and segments: the same tree on any number of threads as a plain
// one-thread median split written here, every kept primitive once, and boxes that hold what
// lies under them.
#include "gs/LmGsPrimTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <random>
#include <string>
#include <vector>

namespace {

using LmGs::PrimTree;

struct Box {
    float lo[3], hi[3];
};

// `idx` points at the first of `arity` vertex numbers, 2 for a segment and 3 for a triangle. Each
// must be below the vertex count, as `pos` is read here without a check.
Box primBox(const std::vector<float>& pos, const uint32_t* idx, int arity) {
    Box b;
    for (int k = 0; k < 3; ++k) {
        // The box starts inside out, so the first corner sets both ends: corners at 3 and -1 end
        // as lo -1, hi 3.
        b.lo[k] = FLT_MAX, b.hi[k] = -FLT_MAX;
        for (int c = 0; c < arity; ++c) {
            const float v = pos[3 * size_t(idx[c]) + k];
            b.lo[k] = std::min(b.lo[k], v), b.hi[k] = std::max(b.hi[k], v);
        }
    }
    return b;
}

// The reference: the primitives with all corners among the vertices, in their order; a node
// holds the box of its primitives, is a leaf of at most kLeafSize of them, or splits them at
// the median of their box centres along its box's longest side (the first half the lower).
struct RefNode {
    Box box;
    bool leaf = false;
    // Numbers of primitives in the caller's index list, in the order the splits left them;
    // expectSame compares them place by place.
    std::vector<uint32_t> prims; // leaves
    // Places in the node vector rather than pointers, since the vector grows while the tree is
    // built. They stay -1 in a leaf.
    int left = -1, right = -1;
};

struct RefItem {
    Box box;
    float centre[3];
    uint32_t prim;
};

// Builds the subtree over items[first, first + count), reordering that range in place, and returns
// the place of its top node. A node is appended before its children, so the root of the whole tree
// is at 0.
int refBuild(std::vector<RefItem>& items, size_t first, size_t count, std::vector<RefNode>& out) {
    RefNode nd;
    for (int k = 0; k < 3; ++k)
        nd.box.lo[k] = FLT_MAX, nd.box.hi[k] = -FLT_MAX;
    for (size_t i = first; i < first + count; ++i)
        for (int k = 0; k < 3; ++k) {
            nd.box.lo[k] = std::min(nd.box.lo[k], items[i].box.lo[k]);
            nd.box.hi[k] = std::max(nd.box.hi[k], items[i].box.hi[k]);
        }
    // The place is kept, not a reference: the calls below append to `out` and may move its nodes.
    const int at = int(out.size());
    out.push_back(nd);
    if (count <= PrimTree::kLeafSize) {
        out[size_t(at)].leaf = true;
        for (size_t i = first; i < first + count; ++i)
            out[size_t(at)].prims.push_back(items[i].prim);
        return at;
    }
    int axis = 0;
    // Only a strictly longer side wins, so a tie keeps the lower axis: sides 2, 5, 5 split along
    // axis 1.
    for (int k = 1; k < 3; ++k)
        if (nd.box.hi[k] - nd.box.lo[k] > nd.box.hi[axis] - nd.box.lo[axis])
            axis = k;
    // An odd count gives the extra item to the right: 5 splits into 2 and 3.
    const size_t half = count / 2;
    // This only partitions: items with equal centres have no order of their own and land where the
    // algorithm leaves them. Leaves are compared entry by entry, so the tree under test has to
    // arrive at the same arrangement for ties too.
    std::nth_element(
        items.begin() + long(first), items.begin() + long(first + half),
        items.begin() + long(first + count),
        [axis](const RefItem& x, const RefItem& y) { return x.centre[axis] < y.centre[axis]; });
    // The whole left subtree is appended before the right child, so unlike in PrimTree the two
    // children need not be neighbours.
    const int l = refBuild(items, first, half, out);
    const int r = refBuild(items, first + half, count - half, out);
    out[size_t(at)].left = l;
    out[size_t(at)].right = r;
    return at;
}

std::vector<RefNode> reference(const std::vector<float>& pos, const std::vector<uint32_t>& idx,
                               int arity) {
    const uint32_t nv = uint32_t(pos.size() / 3);
    std::vector<RefItem> items;
    for (size_t p = 0; p * size_t(arity) < idx.size(); ++p) {
        const uint32_t* c = idx.data() + size_t(arity) * p;
        // A primitive with a corner outside the vertices is left out, but `p` still counts it, so
        // the later ones keep their numbers from the index list.
        if (std::any_of(c, c + arity, [&](uint32_t i) { return i >= nv; }))
            continue;
        RefItem it;
        it.box = primBox(pos, c, arity);
        for (int k = 0; k < 3; ++k)
            it.centre[k] = 0.5f * (it.box.lo[k] + it.box.hi[k]);
        it.prim = uint32_t(p);
        items.push_back(it);
    }
    std::vector<RefNode> out;
    if (!items.empty())
        refBuild(items, 0, items.size(), out);
    return out;
}

// The tree against the reference node by node, from the roots down.
void expectSame(const PrimTree& tree, const std::vector<RefNode>& ref, uint32_t node, int refNode,
                const std::string& what) {
    const PrimTree::Node& nd = tree.nodes()[node];
    const RefNode& r = ref[size_t(refNode)];
    // Exact equality is fair for floats here: a box's ends are picked from the input by min and
    // max, without rounding, so the order of merging does not change them.
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(nd.lo[k], r.box.lo[k]) << what << " node " << node;
        ASSERT_EQ(nd.hi[k], r.box.hi[k]) << what << " node " << node;
    }
    // A count of 0 marks an inner node, whose `first` is then its left child; in a leaf `first` is
    // a place in order(). A failed ASSERT leaves only this call, so the caller still goes on to
    // the other subtree.
    ASSERT_EQ(nd.count > 0, r.leaf) << what << " node " << node;
    if (r.leaf) {
        ASSERT_EQ(nd.count, r.prims.size()) << what;
        for (uint32_t i = 0; i < nd.count; ++i)
            ASSERT_EQ(tree.order()[nd.first + i], r.prims[i]) << what << " node " << node;
        return;
    }
    // The right child is read at first + 1, so that place must exist before going down.
    ASSERT_LT(nd.first + 1, tree.nodes().size()) << what;
    expectSame(tree, ref, nd.first, r.left, what);
    expectSame(tree, ref, nd.first + 1, r.right, what);
}

struct Case {
    const char* name;
    uint32_t prims;
    int arity;
    bool clustered; // many primitives at one place: equal centres
    bool badIndices;
};

TEST(LmGsPrimTreeTest, SameTreeOnAnyThreadsAsAOneThreadMedianSplit) {
    const Case cases[] = {
        {"empty", 0, 3, false, false},
        {"one triangle", 1, 3, false, false},
        {"a leaf", 4, 3, false, false},
        {"one split", 5, 2, false, false},
        {"a thousand segments", 1000, 2, false, true},
        {"many triangles", 150000, 3, false, true},
        {"many at one place", 120000, 3, true, false},
        {"many segments", 90001, 2, true, true},
    };
    for (const Case& c : cases) {
        // The seed depends on the case alone, so every run of a case builds the same mesh.
        std::mt19937 rng(c.prims * 7 + uint32_t(c.arity));
        std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
        const uint32_t nv = std::max<uint32_t>(3, c.prims / 2 + 3);
        std::vector<float> pos(3 * size_t(nv));
        // In a clustered case three of four vertices get x = y = 5 and only z is random. A
        // triangle has all its corners among them about 27 times in 64, so very many centres tie
        // in x and y.
        for (size_t i = 0; i < pos.size(); ++i)
            pos[i] = c.clustered && i % 3 != 2 && (i / 3) % 4 != 0 ? 5.0f : coord(rng);
        std::uniform_int_distribution<uint32_t> vertex(0, nv - 1);
        std::vector<uint32_t> idx(size_t(c.prims) * size_t(c.arity));
        for (uint32_t& i : idx)
            i = vertex(rng);
        // The second corner of primitives 3, 100, 197 and so on is moved past the last vertex. Of
        // the thousand segments that spoils 11, so 989 are kept.
        if (c.badIndices)
            for (size_t p = 3; p < c.prims; p += 97)
                idx[size_t(c.arity) * p + 1] = nv + uint32_t(p);
        // Built once per case, so all thread counts are held to one and the same result.
        const std::vector<RefNode> ref = reference(pos, idx, c.arity);
        for (unsigned threads : {1u, 2u, 4u, 7u}) {
            const std::string what =
                std::string(c.name) + ", " + std::to_string(threads) + " threads";
            PrimTree tree;
            tree.build(pos.data(), nv, idx.data(), c.prims, c.arity, threads);
            ASSERT_EQ(tree.empty(), ref.empty()) << what;
            // With nothing kept there is no root, and node 0 could not be read.
            if (ref.empty())
                continue;
            // expectSame sees only nodes reached from the root; equal sizes rule out stray ones
            // besides.
            EXPECT_EQ(tree.nodes().size(), ref.size()) << what;
            expectSame(tree, ref, 0, 0, what);
            // Every kept primitive once; a leaf's box holds its primitives' boxes.
            std::vector<uint32_t> seen(tree.order());
            // Sorting puts a primitive listed twice next to itself, where adjacent_find sees it.
            std::sort(seen.begin(), seen.end());
            EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end()) << what;
            size_t kept = 0;
            // Counted from the indices again, without the reference, so a mistake in its filter
            // would show here.
            for (uint32_t p = 0; p < c.prims; ++p) {
                const uint32_t* q = idx.data() + size_t(c.arity) * p;
                kept += std::all_of(q, q + c.arity, [&](uint32_t i) { return i < nv; });
            }
            EXPECT_EQ(seen.size(), kept) << what;
            for (const PrimTree::Node& nd : tree.nodes())
                for (uint32_t i = nd.first; nd.count > 0 && i < nd.first + nd.count; ++i) {
                    // The box is worked out from the positions again, so this check does not lean
                    // on the reference's boxes.
                    const Box b =
                        primBox(pos, idx.data() + size_t(c.arity) * tree.order()[i], c.arity);
                    for (int k = 0; k < 3; ++k)
                        ASSERT_TRUE(nd.lo[k] <= b.lo[k] && b.hi[k] <= nd.hi[k]) << what;
                }
        }
    }
}

} // namespace
