// KvGiShellToolkitImpl: counts, orientation checks and repairs, crease edges, triangulation.
#include "KvGiShellToolkitImpl.h"

#include "KvGiFaceTriangulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Topology = KvGiShellTopology;

// Starts inverted, with lo at plus and hi at minus infinity, so the first add() sets both corners
// and an empty box holds no finite point.
struct Box {
    double lo[3] = {std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[3] = {-std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity()};
    void add(const KvGePoint3d& p) {
        const double c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
    }
    bool contains(const double c[3]) const {
        for (int i = 0; i < 3; ++i)
            if (c[i] < lo[i] || c[i] > hi[i])
                return false;
        return true;
    }
    double diagonal() const {
        double d = 0.0;
        for (int i = 0; i < 3; ++i)
            d += (hi[i] - lo[i]) * (hi[i] - lo[i]);
        return std::sqrt(d);
    }
};

/// Walks the runs of a face list: `visit(offset, count, indicesInRange)` per run with a count of
/// 0 or more; holes are stepped over. Returns where the runs end (the list size, or the start
/// of a run that does not fit).
template <class Visit>
size_t walkRuns(const KvGiArray<int32_t>& list, int64_t numVertices, Visit visit) {
    size_t at = 0;
    while (at < list.size()) {
        const int64_t count = list[at];
        const int64_t run = count < 0 ? -count : count;
        // Keeps at + run inside the list: with {3, 0, 1, 2, 4, 0} the run at 4 asks for four
        // indices but only 6 - 4 - 1 = 1 remains, so the walk ends and returns 4. The 64-bit count
        // matters because the most negative int32_t cannot be negated in 32 bits.
        if (uint64_t(run) > list.size() - at - 1)
            return at;
        if (count >= 0) {
            bool inRange = true;
            for (int64_t k = 0; k < count && inRange; ++k) {
                const int32_t v = list[at + 1 + size_t(k)];
                inRange = v >= 0 && v < numVertices;
            }
            visit(at, count, inRange);
        }
        at += size_t(run) + 1;
    }
    return at;
}

/// A generic direction: rays along it meet edges and vertices with probability zero.
constexpr double kRay[3] = {0.5411961001461969, 0.6553679015048467, 0.5269155087298584};

/// Whether the ray from `origin` along kRay crosses the face.
bool rayCrosses(const Topology& t, uint32_t f, const Topology::Normal& n, const double origin[3]) {
    // The length and sign of n appear in both dist and denom and cancel in s, so n need not be a
    // unit vector and the face's winding has no effect here.
    const double denom = n.x * kRay[0] + n.y * kRay[1] + n.z * kRay[2];
    if (denom == 0.0 || !std::isfinite(denom))
        return false;
    const KvGePoint3d& p0 = t.point(f, 0);
    const double dist =
        n.x * (p0.x - origin[0]) + n.y * (p0.y - origin[1]) + n.z * (p0.z - origin[2]);
    const double s = dist / denom;
    if (!(s > 0.0))
        return false;
    const double hit[3] = {origin[0] + s * kRay[0], origin[1] + s * kRay[1],
                           origin[2] + s * kRay[2]};
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const int drop = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
    const int iu = (drop + 1) % 3, iv = (drop + 2) % 3;
    const double u = hit[iu], v = hit[iv];
    bool in = false;
    const uint32_t count = t.faces()[f].count;
    for (uint32_t k = 0, j = count - 1; k < count; j = k++) {
        const KvGePoint3d& a = t.point(f, k);
        const KvGePoint3d& b = t.point(f, j);
        const double ac[3] = {a.x, a.y, a.z}, bc[3] = {b.x, b.y, b.z};
        // Even-odd test: each edge that straddles v and lies beyond u toggles the answer. An end
        // exactly at v counts as below, so an outline passing through a corner there is counted
        // once, and the straddle test rules out a division by zero. For the edge (4, 0) to (4, 4)
        // and v = 1, a hit at u = 3 toggles and one at u = 5 does not.
        if ((ac[iv] > v) != (bc[iv] > v) &&
            u < (bc[iu] - ac[iu]) * (v - ac[iv]) / (bc[iv] - ac[iv]) + ac[iu])
            in = !in;
    }
    return in;
}

/// Parts with a volume, found by the boxes that hold a point: a uniform grid over the boxes;
/// boxes that span many cells are always tried.
class PartGrid {
public:
    // Keeps a reference to the boxes, which are indexed by part number and have to outlive the
    // grid.
    PartGrid(const std::vector<Box>& boxes, const std::vector<uint32_t>& parts)
        : m_boxes(boxes) {
        for (uint32_t p : parts)
            for (int i = 0; i < 3; ++i) {
                m_all.lo[i] = std::min(m_all.lo[i], boxes[p].lo[i]);
                m_all.hi[i] = std::max(m_all.hi[i], boxes[p].hi[i]);
            }
        m_k = std::max<int64_t>(1, int64_t(std::cbrt(double(parts.size()))));
        m_cells.resize(size_t(m_k * m_k * m_k));
        for (uint32_t p : parts) {
            int64_t lo[3], hi[3], span = 1;
            for (int i = 0; i < 3; ++i) {
                lo[i] = cell(boxes[p].lo[i], i);
                hi[i] = cell(boxes[p].hi[i], i);
                span *= hi[i] - lo[i] + 1;
            }
            // A box is entered in every cell it touches, so this caps the entries at 64 per part.
            // With four cells or fewer per axis no box goes over it, since 4 * 4 * 4 = 64.
            if (span > 64) {
                m_big.push_back(p);
                continue;
            }
            for (int64_t x = lo[0]; x <= hi[0]; ++x)
                for (int64_t y = lo[1]; y <= hi[1]; ++y)
                    for (int64_t z = lo[2]; z <= hi[2]; ++z)
                        m_cells[size_t((x * m_k + y) * m_k + z)].push_back(p);
        }
    }
    // Visits a holding part once, because it is either in m_big or in cells and the point falls in
    // a single cell. cell() does not decrease along an axis, so a box that holds the point was
    // entered in that cell.
    template <class Visit>
    void forEachHolding(const double point[3], Visit visit) const {
        for (uint32_t p : m_big)
            if (m_boxes[p].contains(point))
                visit(p);
        if (!m_all.contains(point))
            return;
        const int64_t x = cell(point[0], 0), y = cell(point[1], 1), z = cell(point[2], 2);
        for (uint32_t p : m_cells[size_t((x * m_k + y) * m_k + z)])
            if (m_boxes[p].contains(point))
                visit(p);
    }

private:
    int64_t cell(double c, int axis) const {
        const double width = m_all.hi[axis] - m_all.lo[axis];
        if (!(width > 0.0))
            return 0;
        // The top border computes to m_k and is pulled back into the last cell: with m_k = 3 and a
        // width of 9, an offset of 9 gives 3, then 2. Clamping while still a double keeps the
        // conversion to int64_t in range.
        const double at = std::floor((c - m_all.lo[axis]) / width * double(m_k));
        return std::clamp<int64_t>(int64_t(std::clamp(at, 0.0, double(m_k))), 0, m_k - 1);
    }

    const std::vector<Box>& m_boxes;
    Box m_all;
    int64_t m_k = 1;
    std::vector<std::vector<uint32_t>> m_cells;
    std::vector<uint32_t> m_big;
};

} // namespace

KvGiShellToolkit::Tolerance& KvGiShellToolkitImpl::tolerance() {
    return m_tolerance;
}

void KvGiShellToolkitImpl::changed() {
    m_topology[0].reset();
    m_topology[1].reset();
}

const KvGiShellTopology& KvGiShellToolkitImpl::topology(bool merge) const {
    auto& slot = m_topology[merge ? 1 : 0];
    double& tol = m_topologyTol[merge ? 1 : 0];
    // tolerance() hands out a mutable reference, so a new equalPoint arrives without notice and is
    // found here by comparison. The unwelded analysis does not use it and stays. A rebuild
    // destroys the previous object, so do not hold a returned reference across one.
    if (!slot || (merge && tol != m_tolerance.equalPoint)) {
        slot = std::make_unique<KvGiShellTopology>(m_vertices, m_faceList, merge,
                                                   m_tolerance.equalPoint);
        tol = m_tolerance.equalPoint;
    }
    return *slot;
}

// A null pointer or a count of zero or less stands for an empty array. Replacing stores the face
// list as it comes, incomplete tail included, while appending copies only the runs that fit.
void KvGiShellToolkitImpl::setShellData(int32_t numVertices, const KvGePoint3d* vertices,
                                        int32_t faceListSize, const int32_t* faceList,
                                        bool append) {
    changed();
    const size_t nv = vertices && numVertices > 0 ? size_t(numVertices) : 0;
    const size_t nf = faceList && faceListSize > 0 ? size_t(faceListSize) : 0;
    if (!append) {
        m_vertices.assign(vertices, vertices + nv);
        m_faceList.assign(faceList, faceList + nf);
        return;
    }
    // The runs held end where they stop parsing; the added shell's runs follow, its indices
    // moved past the vertices held (an index outside its own shell stays outside every one).
    const int64_t base = int64_t(m_vertices.size());
    // An incomplete tail has to go first, or its count would swallow the first entries of the
    // appended shell.
    m_faceList.resize(walkRuns(m_faceList, base, [](size_t, int64_t, bool) {}));
    size_t at = 0;
    while (at < nf) {
        const int64_t count = faceList[at];
        const int64_t run = count < 0 ? -count : count;
        if (uint64_t(run) > nf - at - 1)
            break;
        m_faceList.push_back(faceList[at]);
        for (int64_t k = 0; k < run; ++k) {
            const int64_t v = faceList[at + 1 + size_t(k)];
            // With 8 vertices held, index 2 of the added shell becomes 10. An index outside the
            // added shell, or past INT32_MAX once moved, becomes -1, and the analysis does not
            // take a run containing it as a face.
            m_faceList.push_back(
                v >= 0 && v < int64_t(nv) && base + v <= INT32_MAX ? int32_t(base + v) : -1);
        }
        at += size_t(run) + 1;
    }
    m_vertices.insert(m_vertices.end(), vertices, vertices + nv);
}

uint32_t KvGiShellToolkitImpl::numSharpEdges(bool merge) const {
    return topology(merge).numSharpEdges();
}

uint32_t KvGiShellToolkitImpl::numSingularEdges(bool merge) const {
    return topology(merge).numSingularEdges();
}

void KvGiShellToolkitImpl::getSharpEdges(std::vector<EdgeRef>& edges, bool merge) const {
    edges.clear();
    const Topology& t = topology(merge);
    for (uint32_t f = 0; f < t.faces().size(); ++f)
        for (uint32_t e = 0; e < t.faces()[f].count; ++e)
            if (t.link(t.firstHalfEdge(f) + e) == Topology::kSharp)
                edges.push_back(EdgeRef{t.faces()[f].offset, e});
}

// The callback judges only the first face of each connected part; the others follow from whether
// they run with or against it. computeParts() has to come before the seeds, part numbers and flip
// flags are read.
void KvGiShellToolkitImpl::getWrongOrientedFaces(const KvGiShellFaceOrientationCallback& callback,
                                                 std::vector<uint32_t>& faceOffsets,
                                                 bool merge) const {
    faceOffsets.clear();
    const Topology& t = topology(merge);
    t.computeParts();
    std::vector<uint8_t> seedRight(t.partSeeds().size());
    for (size_t p = 0; p < seedRight.size(); ++p)
        seedRight[p] = callback.isFaceOrientedCorrectly(*this, t.faces()[t.partSeeds()[p]].offset);
    // A face is wrong when it is flipped against a right seed (true == true) or agrees with a
    // wrong one (false == false). The other two combinations are right and are left out.
    for (uint32_t f = 0; f < t.faces().size(); ++f)
        if (t.flipped(f) == (seedRight[t.partOf(f)] != 0))
            faceOffsets.push_back(t.faces()[f].offset);
}

bool KvGiShellToolkitImpl::isOrientationConsistent(
    const KvGiShellFaceOrientationCallback& callback) const {
    std::vector<uint32_t> wrong;
    getWrongOrientedFaces(callback, wrong, true);
    return wrong.empty();
}

void KvGiShellToolkitImpl::makeOrientationConsistent(
    const KvGiShellFaceOrientationCallback& callback, bool merge) {
    std::vector<uint32_t> wrong;
    getWrongOrientedFaces(callback, wrong, merge);
    flipFaces(wrong);
}

// Sums a signed volume and a box for each part, decides from them whether the part's first face is
// right, then derives every other face from that verdict. The verdict combines the sign of the
// volume with how many other solid parts enclose the part.
void KvGiShellToolkitImpl::getWrongOrientedFacesByRays(std::vector<uint32_t>& faceOffsets,
                                                       bool merge) const {
    faceOffsets.clear();
    const Topology& t = topology(merge);
    t.computeParts();
    const auto& faces = t.faces();
    const size_t numParts = t.partSeeds().size();
    // The volume of each part oriented like its first face, about that face's first corner.
    std::vector<double> volume(numParts, 0.0);
    std::vector<Box> boxes(numParts);
    for (uint32_t f = 0; f < faces.size(); ++f) {
        const uint32_t part = t.partOf(f);
        // Measuring from a corner of the part itself keeps the products small, and so more
        // accurate, when the shell lies far from the coordinate origin.
        const KvGePoint3d& r = t.point(t.partSeeds()[part], 0);
        const KvGePoint3d& p0 = t.point(f, 0);
        const double ax = p0.x - r.x, ay = p0.y - r.y, az = p0.z - r.z;
        double v = 0.0;
        for (uint32_t k = 0; k < faces[f].count; ++k)
            boxes[part].add(t.point(f, k));
        for (uint32_t k = 1; k + 1 < faces[f].count; ++k) {
            const KvGePoint3d& p1 = t.point(f, k);
            const KvGePoint3d& p2 = t.point(f, k + 1);
            const double bx = p1.x - r.x, by = p1.y - r.y, bz = p1.z - r.z;
            const double cx = p2.x - r.x, cy = p2.y - r.y, cz = p2.z - r.z;
            // Each fan triangle adds the triple product a . (b x c), six times the signed volume
            // of its tetrahedron with r. The factor is left in, so a closed unit cube sums to 6 or
            // -6.
            v += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
        }
        volume[part] += t.flipped(f) ? -v : v;
    }
    // Parts without a volume (flat, or too thin to tell) keep their first face as right.
    std::vector<uint32_t> solid;
    for (uint32_t p = 0; p < numParts; ++p) {
        const double d = boxes[p].diagonal();
        // The cubed diagonal gives the bound the units of a volume, so it scales with the part: a
        // unit cube has d * d * d near 5.2 and needs a sum above about 5.2e-12.
        if (std::isfinite(volume[p]) && std::fabs(volume[p]) > 1e-12 * d * d * d && d > 0.0)
            solid.push_back(p);
    }
    std::vector<uint8_t> seedRight(numParts, 1);
    // A single solid part bounds the solid from outside (no other part can hold it).
    if (solid.size() == 1)
        seedRight[solid[0]] = volume[solid[0]] > 0.0 ? 1 : 0;
    if (solid.size() > 1) {
        // Faces of each part, for the rays.
        std::vector<uint32_t> start(numParts + 1, 0), byPart(faces.size());
        // Counting sort by part. Counts go one slot up, so after the sums part p owns byPart from
        // start[p] up to, but not including, start[p + 1]. Parts of 2 and 3 faces turn {0, 2, 3}
        // into {0, 2, 5}.
        for (uint32_t f = 0; f < faces.size(); ++f)
            ++start[t.partOf(f) + 1];
        for (size_t p = 1; p <= numParts; ++p)
            start[p] += start[p - 1];
        {
            std::vector<uint32_t> fill(start.begin(), start.end() - 1);
            for (uint32_t f = 0; f < faces.size(); ++f)
                byPart[fill[t.partOf(f)]++] = f;
        }
        std::vector<Topology::Normal> normals(faces.size());
        std::vector<uint8_t> normalDone(faces.size(), 0);
        const PartGrid grid(boxes, solid);
        for (uint32_t p : solid) {
            // The depth of the part: how many other solid parts hold the centre of its first
            // face (an odd number of crossings along a ray).
            const uint32_t seed = t.partSeeds()[p];
            double centre[3] = {0.0, 0.0, 0.0};
            for (uint32_t k = 0; k < faces[seed].count; ++k) {
                const KvGePoint3d& q = t.point(seed, k);
                centre[0] += q.x;
                centre[1] += q.y;
                centre[2] += q.z;
            }
            for (double& c : centre)
                c /= double(faces[seed].count);
            // Only the parity matters. For a cube with a hollow inside, the outer part has depth 0
            // and needs a positive volume, while the wall of the hollow has depth 1 and needs a
            // negative one.
            int depth = 0;
            // The box test only narrows the candidates; the rays decide. The part is not tested
            // against itself, since the centre comes from its own face.
            grid.forEachHolding(centre, [&](uint32_t other) {
                if (other == p)
                    return;
                bool odd = false;
                for (uint32_t i = start[other]; i < start[other + 1]; ++i) {
                    const uint32_t f = byPart[i];
                    if (!normalDone[f]) {
                        normals[f] = t.normalOf(f, m_tolerance.equalVector);
                        normalDone[f] = 1;
                    }
                    if (normals[f].valid && rayCrosses(t, f, normals[f], centre))
                        odd = !odd;
                }
                depth += odd ? 1 : 0;
            });
            // Outside boundaries enclose a positive volume, cavities a negative one.
            seedRight[p] = (volume[p] > 0.0) == (depth % 2 == 0) ? 1 : 0;
        }
    }
    for (uint32_t f = 0; f < faces.size(); ++f)
        if (t.flipped(f) == (seedRight[t.partOf(f)] != 0))
            faceOffsets.push_back(faces[f].offset);
}

bool KvGiShellToolkitImpl::isOrientationCorrect() const {
    std::vector<uint32_t> wrong;
    getWrongOrientedFacesByRays(wrong, true);
    return wrong.empty();
}

void KvGiShellToolkitImpl::repairOrientationByRays(bool merge) {
    std::vector<uint32_t> wrong;
    getWrongOrientedFacesByRays(wrong, merge);
    flipFaces(wrong);
}

// Reverses in place, so {4, 0, 1, 2, 3} becomes {4, 0, 3, 2, 1}. Run lengths do not change, which
// keeps the remaining offsets valid. Each offset has to appear once, as the callers here supply
// them, because a second reversal would undo the first.
void KvGiShellToolkitImpl::flipFaces(const std::vector<uint32_t>& faceOffsets) {
    if (faceOffsets.empty())
        return;
    for (uint32_t offset : faceOffsets) {
        if (offset >= m_faceList.size())
            continue;
        const int64_t n = m_faceList[offset];
        if (n < 3 || uint64_t(n) > m_faceList.size() - offset - 1)
            continue;
        // The first corner stays; the others run backwards.
        std::reverse(m_faceList.begin() + offset + 2, m_faceList.begin() + offset + 1 + n);
    }
    changed();
}

// The angle is in radians and is measured between face normals, so coplanar faces give 0. Each
// crease adds two entries in a row, one per face. Sharp and singular edges are passed over, having
// no single neighbour to compare with.
void KvGiShellToolkitImpl::getCreaseEdges(std::vector<EdgeRef>& edges, double angle) const {
    edges.clear();
    const Topology& t = topology(true);
    const auto& faces = t.faces();
    std::vector<Topology::Normal> normals(faces.size());
    for (uint32_t f = 0; f < faces.size(); ++f)
        normals[f] = t.normalOf(f, m_tolerance.equalVector);
    for (uint32_t f = 0; f < faces.size(); ++f) {
        if (!normals[f].valid)
            continue;
        for (uint32_t e = 0; e < faces[f].count; ++e) {
            const uint32_t link = t.link(t.firstHalfEdge(f) + e);
            if (!Topology::paired(link))
                continue;
            // A paired link holds the neighbour's face number above bit 0; bit 0 is set when both
            // faces run the edge in the same direction.
            const uint32_t g = link >> 1;
            if (g <= f || !normals[g].valid)
                continue; // seen from the first face only
            const Topology::Normal& a = normals[f];
            const Topology::Normal& b = normals[g];
            double cosine = (a.x * b.x + a.y * b.y + a.z * b.z) /
                            (std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z) *
                             std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z));
            // In a flat sheet with one face reversed the normals give -1; negated, that is 1, an
            // angle of 0, so the reversal does not show up as a crease.
            if (link & 1)
                cosine = -cosine; // the neighbour runs the other way round
            // Rounding can push the cosine of nearly parallel normals slightly past 1, where
            // acos() would return NaN.
            const double between = std::acos(std::clamp(cosine, -1.0, 1.0));
            if (!(between > angle))
                continue;
            edges.push_back(EdgeRef{faces[f].offset, e});
            edges.push_back(EdgeRef{faces[g].offset, t.pairedEdge(f, e)});
        }
    }
}

// Reads the face list directly, without building the analysis. The condition has to match the one
// in triangulate(), which relies on a zero here to return early and keep the cached analysis.
uint32_t KvGiShellToolkitImpl::numFacesToTriangulate() const {
    uint32_t n = 0;
    walkRuns(m_faceList, int64_t(m_vertices.size()),
             [&](size_t, int64_t count, bool inRange) { n += count > 3 && inRange ? 1 : 0; });
    return n;
}

void KvGiShellToolkitImpl::triangulate() {
    if (numFacesToTriangulate() == 0)
        return;
    KvGiArray<int32_t> out;
    out.reserve(m_faceList.size() * 2);
    std::vector<KvGePoint3d> corners;
    std::vector<uint32_t> triangles;
    size_t copied = 0; // runs not split (and holes) are copied as they stand
    walkRuns(m_faceList, int64_t(m_vertices.size()), [&](size_t at, int64_t count, bool inRange) {
        if (count <= 3 || !inRange)
            return;
        // Copies what lies between the last split face and this one, then moves the mark past this
        // face, so its original run is left out of the new list.
        out.insert(out.end(), m_faceList.begin() + copied, m_faceList.begin() + at);
        copied = at + size_t(count) + 1;
        const int32_t* ids = m_faceList.data() + at + 1;
        corners.resize(size_t(count));
        double nx = 0.0, ny = 0.0, nz = 0.0;
        bool finite = true;
        for (int64_t k = 0; k < count; ++k) {
            corners[size_t(k)] = m_vertices[size_t(ids[k])];
            finite = finite && std::isfinite(corners[size_t(k)].x) &&
                     std::isfinite(corners[size_t(k)].y) && std::isfinite(corners[size_t(k)].z);
        }
        // Newell's sum over the outline, which also suits concave faces. Its length is twice the
        // enclosed area, so a unit square gives 2, and that figure is what is compared with
        // equalVector.
        for (int64_t k = 0; k < count; ++k) {
            const KvGePoint3d& a = corners[size_t(k)];
            const KvGePoint3d& b = corners[size_t((k + 1) % count)];
            nx += (a.y - b.y) * (a.z + b.z);
            ny += (a.z - b.z) * (a.x + b.x);
            nz += (a.x - b.x) * (a.y + b.y);
        }
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        triangles.clear();
        // A corner that is not finite or a normal that is too short leads to a plain fan. The
        // corner numbers that come back are mapped to vertices through ids: for a unit square, {4,
        // 0, 1, 2, 3} becomes {3, 3, 0, 1, 3, 3, 1, 2}.
        KvGiFaceTriangulator::triangulate(corners, nx, ny, nz,
                                          finite && length > m_tolerance.equalVector, triangles);
        for (size_t k = 0; k + 2 < triangles.size(); k += 3) {
            out.push_back(3);
            out.push_back(ids[triangles[k]]);
            out.push_back(ids[triangles[k + 1]]);
            out.push_back(ids[triangles[k + 2]]);
        }
    });
    out.insert(out.end(), m_faceList.begin() + copied, m_faceList.end());
    m_faceList = std::move(out);
    // Splitting shifts the runs that follow, so face offsets and edge references obtained earlier
    // no longer apply.
    changed();
}
