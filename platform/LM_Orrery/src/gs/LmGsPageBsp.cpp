// bspBackToFront: a BSP tree of planar polygons built without recursion (a tree as deep as the
// polygons are many stays off the stack), walked from back to front as seen from the eye.
#include "LmGsPageBsp.h"

#include <cmath>
#include <utility>

namespace LmGs {

namespace {

struct Plane {
    double n[3] = {0, 0, 0};
    double d = 0;
    double at(const double p[3]) const { return n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + d; }
};

// The polygon's plane (Newell's normal, of unit length); false when it has no area.
bool planeOf(const BspPolygon& poly, Plane& out) {
    double n[3] = {0, 0, 0}, c[3] = {0, 0, 0};
    const size_t k = poly.corners.size();
    for (size_t i = 0; i < k; ++i) {
        const double* p = poly.corners[i].eye;
        const double* q = poly.corners[(i + 1) % k].eye;
        n[0] += (p[1] - q[1]) * (p[2] + q[2]);
        n[1] += (p[2] - q[2]) * (p[0] + q[0]);
        n[2] += (p[0] - q[0]) * (p[1] + q[1]);
        c[0] += p[0], c[1] += p[1], c[2] += p[2];
    }
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0) || !std::isfinite(len) || k < 3)
        return false;
    for (int j = 0; j < 3; ++j)
        out.n[j] = n[j] / len;
    out.d = -(out.n[0] * c[0] + out.n[1] * c[1] + out.n[2] * c[2]) / double(k);
    return true;
}

enum Side { kOn = 0, kFront = 1, kBack = 2, kBoth = 3 };

Side sideOf(const BspPolygon& poly, const Plane& pl, double tol) {
    int side = kOn;
    for (const BspCorner& c : poly.corners) {
        const double d = pl.at(c.eye);
        if (d > tol)
            side |= kFront;
        else if (d < -tol)
            side |= kBack;
    }
    return Side(side);
}

BspCorner mixCorner(const BspCorner& a, const BspCorner& b, double t) {
    BspCorner c;
    for (int j = 0; j < 3; ++j) {
        c.eye[j] = a.eye[j] + (b.eye[j] - a.eye[j]) * t;
        c.world[j] = a.world[j] + (b.world[j] - a.world[j]) * t;
    }
    return c;
}

// The parts of a straddling polygon in front of and behind the plane.
void split(const BspPolygon& poly, const Plane& pl, double tol, BspPolygon& front,
           BspPolygon& back) {
    front.tag = back.tag = poly.tag;
    const size_t k = poly.corners.size();
    for (size_t i = 0; i < k; ++i) {
        const BspCorner& p = poly.corners[i];
        const BspCorner& q = poly.corners[(i + 1) % k];
        const double dp = pl.at(p.eye), dq = pl.at(q.eye);
        const int sp = dp > tol ? 1 : dp < -tol ? -1 : 0;
        const int sq = dq > tol ? 1 : dq < -tol ? -1 : 0;
        if (sp >= 0)
            front.corners.push_back(p);
        if (sp <= 0)
            back.corners.push_back(p);
        if (sp * sq < 0) {
            const BspCorner c = mixCorner(p, q, dp / (dp - dq));
            front.corners.push_back(c);
            back.corners.push_back(c);
        }
    }
}

struct BspNode {
    Plane plane;
    bool hasPlane = false;
    std::vector<uint32_t> on; // in the polygons' order
    int32_t front = -1, back = -1;
};

// The splitter of a list: among a few candidates with a plane, the one that splits fewest of a
// sample of the list; -1 when no polygon of the list has a plane.
int32_t chooseSplitter(const std::vector<BspPolygon>& pool, const std::vector<uint32_t>& list,
                       double tol, Plane& plane) {
    constexpr size_t kCandidates = 5, kSample = 32;
    int32_t best = -1;
    size_t bestSplits = SIZE_MAX, tried = 0;
    const size_t step = list.size() > kSample ? list.size() / kSample : 1;
    for (size_t i = 0; i < list.size() && tried < kCandidates; ++i) {
        Plane pl;
        if (!planeOf(pool[list[i]], pl))
            continue;
        ++tried;
        size_t splits = 0;
        if (list.size() > 16)
            for (size_t j = 0; j < list.size(); j += step)
                splits += sideOf(pool[list[j]], pl, tol) == kBoth;
        if (splits < bestSplits) {
            best = int32_t(i), bestSplits = splits, plane = pl;
            if (splits == 0)
                break;
        }
    }
    return best;
}

} // namespace

bool bspBackToFront(std::vector<BspPolygon>&& polygons, bool perspective, double tolerance,
                    size_t maxPieces, std::vector<BspPolygon>& out,
                    const std::atomic<bool>* cancel) {
    const auto stopped = [&] { return cancel && cancel->load(std::memory_order_relaxed); };
    std::vector<BspPolygon> pool = std::move(polygons);
    std::vector<BspNode> nodes;
    struct Job {
        std::vector<uint32_t> list;
        int32_t parent = -1;
        bool front = false;
    };
    std::vector<Job> jobs(1);
    for (uint32_t i = 0; i < pool.size(); ++i)
        jobs[0].list.push_back(i);
    int32_t root = -1;
    size_t work = 0;
    while (!jobs.empty()) {
        Job job = std::move(jobs.back());
        jobs.pop_back();
        if (job.list.empty())
            continue;
        work += job.list.size();
        if (work > (size_t(1) << 16)) {
            work = 0;
            if (stopped())
                return false;
        }
        const int32_t index = int32_t(nodes.size());
        nodes.emplace_back();
        (job.parent < 0 ? root
         : job.front    ? nodes[job.parent].front
                        : nodes[job.parent].back) = index;
        Plane pl;
        if (chooseSplitter(pool, job.list, tolerance, pl) < 0) {
            // None has an area: nothing to order them by.
            nodes[index].on = std::move(job.list);
            continue;
        }
        nodes[index].plane = pl;
        nodes[index].hasPlane = true;
        Job front{{}, index, true}, back{{}, index, false};
        std::vector<uint32_t> on;
        for (const uint32_t p : job.list) {
            switch (sideOf(pool[p], pl, tolerance)) {
            case kOn:
                on.push_back(p);
                break;
            case kFront:
                front.list.push_back(p);
                break;
            case kBack:
                back.list.push_back(p);
                break;
            case kBoth: {
                if (pool.size() + 2 > maxPieces)
                    return false;
                BspPolygon f, b;
                split(pool[p], pl, tolerance, f, b);
                if (f.corners.size() >= 3) {
                    front.list.push_back(uint32_t(pool.size()));
                    pool.push_back(std::move(f));
                }
                if (b.corners.size() >= 3) {
                    back.list.push_back(uint32_t(pool.size()));
                    pool.push_back(std::move(b));
                }
                break;
            }
            }
        }
        nodes[index].on = std::move(on);
        jobs.push_back(std::move(front));
        jobs.push_back(std::move(back));
    }
    if (pool.size() > maxPieces)
        return false;
    // Back to front: at each node, the side away from the eye first, then the node's own
    // polygons, then the side of the eye.
    struct Visit {
        int32_t node;
        bool expanded;
    };
    std::vector<Visit> stack;
    if (root >= 0)
        stack.push_back({root, false});
    out.clear();
    while (!stack.empty()) {
        const Visit v = stack.back();
        stack.pop_back();
        BspNode& n = nodes[v.node];
        if (v.expanded || !n.hasPlane) {
            for (const uint32_t p : n.on)
                out.push_back(std::move(pool[p]));
            continue;
        }
        const bool eyeInFront = perspective ? n.plane.d > 0 : n.plane.n[2] > 0;
        const int32_t nearSide = eyeInFront ? n.front : n.back;
        const int32_t farSide = eyeInFront ? n.back : n.front;
        // Pushed in reverse: far side, then this node, then the near side.
        if (nearSide >= 0)
            stack.push_back({nearSide, false});
        stack.push_back({v.node, true});
        if (farSide >= 0)
            stack.push_back({farSide, false});
    }
    return true;
}

} // namespace LmGs
