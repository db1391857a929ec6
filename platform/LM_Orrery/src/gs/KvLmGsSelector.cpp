// KvLmGsSelector and KvLmGsHighlighter: picking in a view and the view's highlighted items.
#include <LM_Orrery/KvLmGsSelector.h>

#include "../LmImportThreads.h"
#include "../LmSceneBounds.h"
#include "LmGsDraw.h"
#include "LmGsPick.h"
#include "LmGsState.h"
#include "LmGsWalker.h"

#include <LM_OrreryRaster/KvLmBigAllocator.h>
#include <LM_OrreryRaster/KvLmRasterFrame.h>
#include <LM_OrreryRaster/KvLmRasterThreadPool.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>

using namespace LmGs;

namespace {

// The item a pick record gives at a level, with the part under a point pick.
KvLmSelectionItem itemOf(const PickRecord& r, int32_t level, uint32_t sub, bool hasSub) {
    KvLmSelectionItem item;
    item.m_entity = r.entities.front();
    const KvLmSelectabilityDef& sel = r.selectability;
    if (level >= 2 && !sel.getDefault() && !sel.getGeometries())
        level = 1;
    if (level == 0)
        return item;
    if (level == 1) {
        if (r.entities.size() > 1)
            item.m_path = KvLmSubItemPath(r.entities, {});
        return item;
    }
    KvLmSubGeometryId part;
    if (level == 3 && hasSub) {
        int32_t kind = (sub & kEdgeFlag)     ? KvLmSubGeometryId::kEdges
                       : (sub & kVertexFlag) ? KvLmSubGeometryId::kVertices
                                             : KvLmSubGeometryId::kFaces;
        uint32_t drawn = sub & ~(kEdgeFlag | kVertexFlag);
        // A cloud drawn in part names its points by their place in the part.
        if (kind == KvLmSubGeometryId::kVertices && drawn < r.pointIndex.size())
            drawn = r.pointIndex[drawn];
        // So does a big shell drawn in part its edges.
        if (kind == KvLmSubGeometryId::kEdges && drawn < r.edgeIndex.size())
            drawn = r.edgeIndex[drawn];
        int32_t index = int32_t(drawn);
        bool allowed = kind == KvLmSubGeometryId::kFaces
                           ? (sel.getDefault() || sel.getFaces()) && r.facesSelectable
                       : kind == KvLmSubGeometryId::kEdges
                           ? (sel.getDefault() || sel.getEdges()) && r.edgesSelectable
                           : sel.getDefault() || sel.getVertices();
        if (allowed)
            part = KvLmSubGeometryId(kind, {index});
    }
    item.m_path = KvLmSubItemPath(r.entities, r.geometries, part);
    return item;
}

// The rectangle tests geometry as projected (no line widths or point sizes): a pixel of slack
// for rounding is enough.
constexpr double kReachMargin = 1.0;

std::atomic<bool> s_wholeShortcut{true};

// Whether the node holds a value of its own for any part of a per-part attribute (keys base to
// base + 4): without one every part reads the attribute's default.
bool hasPartValue(const LmStore::Node& n, uint16_t base) {
    const auto& items = n.props.items();
    auto at = std::lower_bound(items.begin(), items.end(), base,
                               [](const auto& item, uint16_t k) { return item.first < k; });
    return at != items.end() && at->first < uint16_t(base + 5);
}

// Visibility, layer and transparency at their defaults: nothing of the node's own hides it.
bool plainAttributes(const LmStore::Node& n) {
    return !hasPartValue(n, LmStore::kVisibility) && !hasPartValue(n, LmStore::kLayer) &&
           !hasPartValue(n, LmStore::kTransparency);
}

// A shell the walk draws from its stored points, all of them, with nothing that hides it.
bool plainShell(const LmStore::Node& g) {
    using namespace LmStore;
    if (g.subKind != KvLmGeometryType::kShell || !plainAttributes(g))
        return false;
    for (uint16_t key : {kFaceColors, kVertexColors, kFaceVisibilities, kVertexNormals,
                         kShowOnlyVertices, kShowVertices})
        if (g.props.find(key))
            return false;
    const Float3* f = g.get<Float3>(kPoints);
    return f && f->count() > 0 && f->count() <= 0x3FFFFFFFu && g.get<std::vector<int32_t>>(kFaces);
}

// A plain top-level entity of plain shells (none of its own visibility, layer, transparency,
// visual style or views): the walk gives each of its shells one record and projects every
// point of it, as long as the view's style leaves faces drawn.
bool plainEntity(const LmStore::Node& e) {
    if (e.kind != LmStore::Kind::kEntity || e.subKind != KvLmEntityId::kEntity ||
        !plainAttributes(e) || e.props.find(LmStore::kVisualStyle) || e.props.find(LmStore::kViews))
        return false;
    for (const LmStore::NodePtr& c : e.children)
        if (c->kind == LmStore::Kind::kGeometry && !plainShell(*c))
            return false;
    return true;
}

// Per model, for each entity entitiesNear keeps: its node when it is plain and its extents lie
// inside the rectangle itself, else null; and the serials of such an entity's geometries, read
// while its node is at hand (entity k's are geoms[first[k]] up to geoms[first[k + 1]]).
struct WholeModel {
    std::vector<const LmStore::Node*> nodes;
    std::vector<size_t> first{0};
    std::vector<uint64_t> geoms;
};
using WholeNodes = std::unordered_map<uint64_t, WholeModel>;

// Whether the box (under m, to clip) projects inside the rectangle (view pixels) with room for
// rounding: every corner in front of the eye and over half a pixel in from each side, more
// when the products lose more than a millionth of a pixel's worth of their digits.
bool boxInsideRect(const KvGeMatrix3d& m, const Camera& cam, const double* lo, const double* hi,
                   double x0, double y0, double x1, double y1) {
    constexpr double kRoom = 0.5, kLoss = 1e-12;
    const auto& e = m.entry;
    for (int c = 0; c < 8; ++c) {
        const double p[3] = {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1],
                             (c & 4) ? hi[2] : lo[2]};
        double q[4], size[4];
        for (int r = 0; r < 4; ++r) {
            q[r] = e[r][0] * p[0] + e[r][1] * p[1] + e[r][2] * p[2] + e[r][3];
            size[r] = std::fabs(e[r][0] * p[0]) + std::fabs(e[r][1] * p[1]) +
                      std::fabs(e[r][2] * p[2]) + std::fabs(e[r][3]);
        }
        if (!(q[3] > kLoss * size[3]))
            return false;
        const double nx = q[0] / q[3], ny = q[1] / q[3];
        const double roomX = kRoom + kLoss * (size[0] + std::fabs(nx) * size[3]) / q[3] * cam.width;
        const double roomY =
            kRoom + kLoss * (size[1] + std::fabs(ny) * size[3]) / q[3] * cam.height;
        const double px = (nx * 0.5 + 0.5) * cam.width, py = (0.5 - ny * 0.5) * cam.height;
        if (!(px >= x0 + roomX && px <= x1 - roomX && py >= y0 + roomY && py <= y1 - roomY))
            return false;
    }
    return true;
}

// A box of view pixels (y down).
struct PixelBox {
    double x0, x1, y0, y1;
};

// Which entities of one model can reach a rectangle of view pixels, from the model's bounds.
class ModelReach {
public:
    // The rectangle x0, y0 .. x1, y1 (grown by kReachMargin); the model's coordinates to clip.
    ModelReach(const LmStore::Node& model, const Camera& cam, double x0, double y0, double x1,
               double y1)
        : m_cam(cam)
        , m_m(cam.worldToClip)
        , m_x0(x0)
        , m_y0(y0)
        , m_x1(x1)
        , m_y1(y1) {
        if (model.props.find(LmStore::kModelingMatrix))
            m_m = m_m * model.getMatrix(LmStore::kModelingMatrix);
        // The rows' lengths bound how far a sphere of model units reaches, the model's scale
        // included.
        const auto& e = m_m.entry;
        auto rowLength = [&](int r) { return std::hypot(e[r][0], e[r][1], e[r][2]); };
        m_lx = rowLength(0), m_ly = rowLength(1), m_lw = rowLength(3);
    }

    /// Per entity of the bounds, from the tree's boxes: 0 out of reach, 1 to be tested, 2
    /// reaching (unbounded ones always do).
    std::vector<uint8_t> treeStates(const LmScene::ModelBounds& bounds) const {
        std::vector<uint8_t> state(bounds.entities.size(), 0);
        for (uint32_t i : bounds.unbounded)
            state[i] = 2;
        const std::vector<LmGs::PrimTree::Node>& nodes = bounds.tree.nodes();
        const std::vector<uint32_t>& order = bounds.tree.order();
        if (nodes.empty())
            return state;
        // Node and whether its box is known to lie inside.
        std::pair<uint32_t, bool> stack[128];
        int top = 0;
        stack[top++] = {0, false};
        while (top > 0) {
            const auto [index, known] = stack[--top];
            const LmGs::PrimTree::Node& nd = nodes[index];
            const int r = known ? 2 : boxReach(nd);
            if (r == 0)
                continue;
            if (nd.count > 0) {
                for (uint32_t k = nd.first; k < nd.first + nd.count; ++k)
                    state[bounds.bounded[order[k]]] = uint8_t(r);
            } else if (top < 126) {
                stack[top++] = {nd.first, r == 2};
                stack[top++] = {nd.first + 1, r == 2};
            }
        }
        return state;
    }

    /// Whether an entity to be tested may reach the rectangle: its sphere, then its extents.
    bool reaches(const LmScene::EntityBound& b) const {
        if (b.always)
            return true;
        const auto& e = m_m.entry;
        const double* c = b.centre;
        const double r = b.radius;
        const double cx = e[0][0] * c[0] + e[0][1] * c[1] + e[0][2] * c[2] + e[0][3];
        const double cy = e[1][0] * c[0] + e[1][1] * c[1] + e[1][2] * c[2] + e[1][3];
        const double cw = e[3][0] * c[0] + e[3][1] * c[1] + e[3][2] * c[2] + e[3][3];
        // Over the sphere x and w vary by at most r times their rows' lengths.
        const double wmin = cw - r * m_lw;
        if (!(wmin > 1e-12))
            return true; // reaches the eye: no bound
        const double wmax = cw + r * m_lw;
        auto range = [&](double v, double l, double& lo, double& hi) {
            const double a = v - r * l, z = v + r * l;
            lo = std::min({a / wmin, a / wmax, z / wmin, z / wmax});
            hi = std::max({a / wmin, a / wmax, z / wmin, z / wmax});
        };
        double nx0, nx1, ny0, ny1;
        range(cx, m_lx, nx0, nx1);
        range(cy, m_ly, ny0, ny1);
        if (!meets(pixelsOf(nx0, nx1, ny0, ny1)))
            return false;
        // The sphere reaches the rectangle: the box it is about may not. (A corner behind the
        // eye: no bound.)
        return !clipRangeOf(m_m, b.lo, b.hi, 1e-12, nx0, nx1, ny0, ny1) ||
               meets(pixelsOf(nx0, nx1, ny0, ny1));
    }

    const KvGeMatrix3d& toClip() const { return m_m; }

private:
    // A box of the tree: 0 when all its corners project outside the rectangle (it holds no
    // entity that can reach it), 2 when they all project well inside it (it holds only entities
    // that do: their spheres' boxes are in it, and their extents in those), else 1 (looked into).
    int boxReach(const LmGs::PrimTree::Node& nd) const {
        constexpr double kInside = 0.5;
        double nx0, nx1, ny0, ny1;
        if (!LmGs::clipRangeOf(m_m, nd, nx0, nx1, ny0, ny1))
            return 1;
        const PixelBox p = pixelsOf(nx0, nx1, ny0, ny1);
        if (!meets(p))
            return 0;
        return p.x0 >= m_x0 + kInside && p.x1 <= m_x1 - kInside && p.y0 >= m_y0 + kInside &&
                       p.y1 <= m_y1 - kInside
                   ? 2
                   : 1;
    }
    // A range of clip x and y (divided by w) in view pixels.
    PixelBox pixelsOf(double nx0, double nx1, double ny0, double ny1) const {
        return {(nx0 * 0.5 + 0.5) * m_cam.width, (nx1 * 0.5 + 0.5) * m_cam.width,
                (0.5 - ny1 * 0.5) * m_cam.height, (0.5 - ny0 * 0.5) * m_cam.height};
    }
    bool meets(const PixelBox& p) const {
        return p.x1 >= m_x0 && p.x0 <= m_x1 && p.y1 >= m_y0 && p.y0 <= m_y1;
    }

    const Camera& m_cam;
    KvGeMatrix3d m_m;
    double m_lx = 0, m_ly = 0, m_lw = 0;
    double m_x0, m_y0, m_x1, m_y1;
};

// The tested entities of one model that reach the rectangle, kept in model order; with
// `whole`, also which of them are plain and lie inside the rectangle itself, with the serials
// of their geometries. Many are tested in chunks on the raster threads.
class ReachTest {
public:
    static constexpr size_t kChunk = 4096;

    // `state`: ModelReach::treeStates.
    ReachTest(const ModelReach& reach, const LmStore::Node& model,
              const LmScene::ModelBounds& bounds, std::vector<uint8_t> state, const Camera& cam,
              const double* rect, bool whole)
        : m_reach(reach)
        , m_bounds(bounds)
        , m_state(std::move(state))
        , m_candidates(candidatesOf(m_state))
        , m_cam(cam)
        , m_rect(rect)
        , m_whole(whole)
        , m_chunks((m_candidates.size() + kChunk - 1) / kChunk)
        , m_keep(m_candidates.size(), 0)
        , m_inside(whole ? m_candidates.size() : 0, nullptr)
        , m_chunkGeoms(whole ? m_chunks : 0)
        , m_geomCount(whole ? m_candidates.size() : 0, 0) {
        // The entity nodes in the order the bounds list them (made from the same children),
        // when many are candidates; else each is looked up.
        if (whole && m_candidates.size() > bounds.entities.size() / 8) {
            m_nodesOf.reserve(bounds.entities.size());
            for (const LmStore::NodePtr& c : model.children)
                if (c->kind == LmStore::Kind::kEntity)
                    m_nodesOf.push_back(c.get());
        }
    }

    void run() {
        auto test = [this](uint32_t chunk) { testChunk(chunk); };
        if (m_chunks > 1)
            KvLmRasterThreadPool::shared().parallelFor(uint32_t(m_chunks), test);
        else if (m_chunks == 1)
            test(0);
    }

    /// The serials of the entities kept, and (when asked) what `whole` holds of them.
    void collect(std::vector<uint64_t>& kept, WholeModel* whole) const {
        kept.reserve(m_candidates.size());
        const uint64_t* geoms = nullptr;
        for (size_t i = 0; i < m_candidates.size(); ++i) {
            if (whole && i % kChunk == 0)
                geoms = m_chunkGeoms[i / kChunk].data();
            if (!m_keep[i])
                continue;
            kept.push_back(m_bounds.entities[m_candidates[i]].serial);
            if (whole) {
                whole->nodes.push_back(m_inside[i]);
                whole->geoms.insert(whole->geoms.end(), geoms, geoms + m_geomCount[i]);
                whole->first.push_back(whole->geoms.size());
                geoms += m_geomCount[i];
            }
        }
    }

private:
    static std::vector<uint32_t> candidatesOf(const std::vector<uint8_t>& state) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < state.size(); ++i)
            if (state[i])
                out.push_back(i);
        return out;
    }
    void testChunk(uint32_t chunk) {
        const size_t end = std::min(m_candidates.size(), (chunk + 1) * kChunk);
        for (size_t i = chunk * kChunk; i < end; ++i) {
            const uint32_t c = m_candidates[i];
            const LmScene::EntityBound& b = m_bounds.entities[c];
            m_keep[i] = m_state[c] == 2 || m_reach.reaches(b);
            if (m_whole && m_keep[i] && !b.always &&
                boxInsideRect(m_reach.toClip(), m_cam, b.lo, b.hi, m_rect[0], m_rect[1], m_rect[2],
                              m_rect[3]))
                if (const LmStore::Node* e = nodeAt(c); e && plainEntity(*e)) {
                    m_inside[i] = e;
                    for (const LmStore::NodePtr& g : e->children)
                        if (g->kind == LmStore::Kind::kGeometry) {
                            m_chunkGeoms[chunk].push_back(g->serial);
                            ++m_geomCount[i];
                        }
                }
        }
    }
    const LmStore::Node* nodeAt(uint32_t c) const {
        const uint64_t serial = m_bounds.entities[c].serial;
        if (c < m_nodesOf.size())
            return m_nodesOf[c]->serial == serial ? m_nodesOf[c] : nullptr;
        return LmStore::findNode(serial, LmStore::Kind::kEntity);
    }

    const ModelReach& m_reach;
    const LmScene::ModelBounds& m_bounds;
    const std::vector<uint8_t> m_state;
    const std::vector<uint32_t> m_candidates;
    const Camera& m_cam;
    const double* m_rect;
    const bool m_whole;
    const size_t m_chunks;
    std::vector<const LmStore::Node*> m_nodesOf;
    std::vector<uint8_t> m_keep;
    std::vector<const LmStore::Node*> m_inside;
    // The geometries of the entities inside, per chunk in candidate order, and their counts.
    std::vector<std::vector<uint64_t>> m_chunkGeoms;
    std::vector<uint32_t> m_geomCount;
};

// Per model of the view (or the one model), the top-level entities whose bounding sphere may
// project into the rectangle (view pixels), in model order; entities without a usable bound are
// always taken. With `whole`, also which of them are plain and lie inside the rectangle.
std::unordered_map<uint64_t, std::vector<uint64_t>>
entitiesNear(const KvLmGsViewPtr& view, const KvLmModelId& onlyModel, const Camera& cam, double x0,
             double y0, double x1, double y1, WholeNodes* whole = nullptr) {
    std::unordered_map<uint64_t, std::vector<uint64_t>> out;
    const double rect[4] = {x0, y0, x1, y1};
    x0 -= kReachMargin, y0 -= kReachMargin, x1 += kReachMargin, y1 += kReachMargin;
    for (int32_t i = 0; i < view->numModels(); ++i) {
        const KvLmModelId mid = view->modelAt(i);
        if (!onlyModel.isNull() && mid != onlyModel)
            continue;
        const LmStore::Node* node = LmStore::findNode(mid.serial(), LmStore::Kind::kModel);
        if (!node)
            continue;
        const std::shared_ptr<const LmScene::ModelBounds> bounds = LmScene::modelBounds(node);
        const ModelReach reach(*node, cam, x0, y0, x1, y1);
        std::vector<uint64_t>& kept = out[mid.serial()];
        ReachTest test(reach, *node, *bounds, reach.treeStates(*bounds), cam, rect,
                       whole != nullptr);
        test.run();
        test.collect(kept, whole ? &(*whole)[mid.serial()] : nullptr);
    }
    return out;
}

// The entities of a frame pick's reach that it takes whole without the walk: plain ones whose
// extents lie inside the frame (every point they draw inside it) and that the model shows.
struct TakenWhole {
    /// Per model, parallel to its reach list: taken whole.
    std::unordered_map<uint64_t, std::vector<uint8_t>> taken;
    /// The reach the walk keeps.
    std::unordered_map<uint64_t, std::vector<uint64_t>> rest;
    size_t count = 0;
    /// Whether the walk would give their shells records (the view's style draws faces).
    bool drawn = true;
};

TakenWhole takeWhole(const KvLmGsViewPtr& view, const KvLmModelId& onlyModel,
                     const std::unordered_map<uint64_t, std::vector<uint64_t>>& reach,
                     const WholeNodes& whole) {
    TakenWhole out;
    std::vector<uint64_t> models;
    for (int32_t i = 0; i < view->numModels(); ++i) {
        const KvLmModelId mid = view->modelAt(i);
        if (!onlyModel.isNull() && mid != onlyModel)
            continue;
        // A model the view holds twice is walked twice: the walk takes it all.
        if (std::find(models.begin(), models.end(), mid.serial()) != models.end())
            return TakenWhole();
        models.push_back(mid.serial());
    }
    out.drawn = !(1.0f * StyleFaceOptions::of(view->getVisualStyle()).opacityFactor() <= 0.0f);
    for (uint64_t serial : models) {
        auto r = reach.find(serial);
        auto w = whole.find(serial);
        if (r == reach.end())
            continue;
        const KvLmModelId mid = KvLmModelId::fromSerial(serial);
        KvLmModelPtr model = mid.openObject();
        const LmStore::Node* node = LmStore::findNode(serial, LmStore::Kind::kModel);
        // The walk leaves out ground shadow models when picking.
        if (w == whole.end() || model.isNull() || !node || model->getGroundShadow()) {
            out.rest[serial] = r->second;
            continue;
        }
        const std::vector<uint64_t>& serials = r->second;
        const std::vector<const LmStore::Node*>& nodes = w->second.nodes;
        const bool allShown =
            !node->props.find(LmStore::kHidden) && !node->props.find(LmStore::kHiddenSession) &&
            !node->props.find(LmStore::kIsolated) && !node->props.find(LmStore::kIsolatedSession);
        std::vector<uint8_t>& taken = out.taken[serial];
        taken.assign(serials.size(), 0);
        // With hidden or isolated lists each is asked (in chunks on the raster threads).
        constexpr size_t kChunk = 4096;
        auto test = [&](uint32_t chunk) {
            const size_t end = std::min(serials.size(), (chunk + 1) * kChunk);
            for (size_t k = chunk * kChunk; k < end && k < nodes.size(); ++k)
                taken[k] = nodes[k] &&
                           (allShown || model->isEntityShown(KvLmEntityId::fromSerial(serials[k])));
        };
        const size_t chunks = (serials.size() + kChunk - 1) / kChunk;
        if (chunks > 1 && !allShown)
            KvLmRasterThreadPool::shared().parallelFor(uint32_t(chunks), test);
        else
            for (size_t c = 0; c < chunks; ++c)
                test(uint32_t(c));
        std::vector<uint64_t>& rest = out.rest[serial];
        for (size_t k = 0; k < serials.size(); ++k)
            if (taken[k])
                ++out.count;
            else
                rest.push_back(serials[k]);
    }
    return out;
}

// Projects everything drawn and decides per pick record whether it lies inside the frame and
// whether it touches it.
class FrameSink : public Sink {
public:
    FrameSink(const Camera& cam, double x0, double y0, double x1, double y1)
        : m_cam(cam)
        , m_x0(x0)
        , m_y0(y0)
        , m_x1(x1)
        , m_y1(y1) {}

    bool needsFaces() const override { return true; }
    bool needsEdges() const override { return false; }

    void mesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) override {
        project(a, m, v.pos, v.vertexCount);
        if (touched[a.pickIndex] || v.vertexCount == 0)
            return;
        auto touches = [&](uint32_t t) {
            const uint32_t* i = v.tris + 3 * size_t(t);
            return m_ok[i[0]] && m_ok[i[1]] && m_ok[i[2]] && triangleTouches(i[0], i[1], i[2]);
        };
        const uint32_t nt = v.triangleCount;
        const size_t runs = (size_t(nt) + kRun - 1) / kRun;
        if (runs <= 1) {
            for (uint32_t t = 0; t < nt && !touched[a.pickIndex]; ++t)
                if (touches(t))
                    touched[a.pickIndex] = 1;
            return;
        }
        // A big mesh in runs on the import threads, until one finds a triangle that touches.
        std::atomic<bool> found{false};
        LmImport::runTasks(runs, LmImport::importThreads(), [&](size_t r, unsigned) {
            const uint32_t end = uint32_t(std::min<size_t>(nt, (r + 1) * kRun));
            for (uint32_t t = uint32_t(r * kRun); t < end; ++t) {
                if ((t & 4095) == 0 && found.load(std::memory_order_relaxed))
                    return;
                if (touches(t)) {
                    found.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        });
        if (found.load())
            touched[a.pickIndex] = 1;
    }
    void lines(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
               const uint32_t* idx, uint32_t segs) override {
        project(a, m, pos, n);
        for (uint32_t s = 0; s < segs && !touched[a.pickIndex]; ++s) {
            uint32_t p = idx[2 * s], q = idx[2 * s + 1];
            if (p < n && q < n && m_ok[p] && m_ok[q] && segmentTouches(p, q))
                touched[a.pickIndex] = 1;
        }
    }
    void points(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n, const uint32_t*,
                float) override {
        project(a, m, pos, n);
    }
    void text(const Attr& a, const KvGeMatrix3d& m, const TextRun& run) override {
        float box[12];
        double w = run.height * 0.6 * std::max<size_t>(run.text.size(), 1) * run.widthFactor;
        const double c[4][2] = {{0, 0}, {w, 0}, {w, run.height}, {0, run.height}};
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < 3; ++j) {
                box[3 * k + j] =
                    float(run.origin[j] + run.xDir[j] * c[k][0] + run.yDir[j] * c[k][1]);
            }
        }
        lines(a, m, box, 4, kQuadOutline, 4);
    }
    void image(const Attr& a, const KvGeMatrix3d& m, const ImageQuad& q) override {
        float quad[12];
        q.corners(quad);
        lines(a, m, quad, 4, kQuadOutline, 4);
    }

    /// Per pick record (1-based): all of it inside, some of it touching, some of it projected.
    std::vector<uint8_t> inside, touched, any;

private:
    void project(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n) {
        if (a.pickIndex >= inside.size()) {
            inside.resize(a.pickIndex + 1, 1);
            touched.resize(a.pickIndex + 1, 0);
            any.resize(a.pickIndex + 1, 0);
        }
        const KvGeMatrix3d full = m_cam.worldToClip * m;
        // Every vertex's entries are written below (the arrays are not cleared first).
        m_px.resize(n);
        m_py.resize(n);
        m_ok.resize(n);
        // What a run of vertices saw: one behind the eye or outside the frame, one projected,
        // one inside the frame.
        struct Seen {
            bool out = false, ok = false, in = false;
        };
        auto run = [&](size_t b, size_t e, Seen& seen) {
            for (size_t i = b; i < e; ++i) {
                double p[3] = {pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]};
                double c[4];
                applyHomogeneous(full, p, c);
                if (!(c[3] > 0)) {
                    m_ok[i] = 0;
                    seen.out = true;
                    continue;
                }
                double x = (c[0] / c[3] * 0.5 + 0.5) * m_cam.width;
                double y = (0.5 - c[1] / c[3] * 0.5) * m_cam.height;
                m_px[i] = x;
                m_py[i] = y;
                m_ok[i] = 1;
                seen.ok = true;
                if (x >= m_x0 && x <= m_x1 && y >= m_y0 && y <= m_y1)
                    seen.in = true;
                else
                    seen.out = true;
            }
        };
        Seen all;
        const size_t runs = (size_t(n) + kRun - 1) / kRun;
        if (runs <= 1) {
            run(0, n, all);
        } else {
            std::vector<Seen> seen(runs);
            LmImport::runTasks(runs, LmImport::importThreads(), [&](size_t r, unsigned) {
                run(r * kRun, std::min<size_t>(n, (r + 1) * kRun), seen[r]);
            });
            for (const Seen& s : seen) {
                all.out |= s.out;
                all.ok |= s.ok;
                all.in |= s.in;
            }
        }
        const uint32_t rec = a.pickIndex;
        if (all.out)
            inside[rec] = 0;
        if (all.ok)
            any[rec] = 1;
        if (all.in)
            touched[rec] = 1;
    }
    bool segmentTouches(uint32_t p, uint32_t q) const {
        // Liang-Barsky against the frame.
        double x0 = m_px[p], y0 = m_py[p], dx = m_px[q] - x0, dy = m_py[q] - y0;
        double t0 = 0, t1 = 1;
        const double pp[4] = {-dx, dx, -dy, dy};
        const double qq[4] = {x0 - m_x0, m_x1 - x0, y0 - m_y0, m_y1 - y0};
        for (int i = 0; i < 4; ++i) {
            if (pp[i] == 0) {
                if (qq[i] < 0)
                    return false;
            } else {
                double t = qq[i] / pp[i];
                if (pp[i] < 0)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
                if (t0 > t1)
                    return false;
            }
        }
        return true;
    }
    bool triangleTouches(uint32_t a, uint32_t b, uint32_t c) const {
        if (segmentTouches(a, b) || segmentTouches(b, c) || segmentTouches(c, a))
            return true;
        // The frame may lie inside the triangle: test its centre.
        double px = (m_x0 + m_x1) / 2, py = (m_y0 + m_y1) / 2;
        auto side = [&](uint32_t i, uint32_t j) {
            return (m_px[j] - m_px[i]) * (py - m_py[i]) - (m_py[j] - m_py[i]) * (px - m_px[i]);
        };
        double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    }

    // Vertices and triangles of a big mesh go in runs of this many.
    static constexpr size_t kRun = size_t(1) << 16;

    const Camera& m_cam;
    double m_x0, m_y0, m_x1, m_y1;
    std::vector<double, KvLmBigAllocator<double>> m_px, m_py;
    std::vector<uint8_t, KvLmBigAllocator<uint8_t>> m_ok;
};

// The front-most pixel of a pick frame of box x box pixels that names one of `records` pick
// records, ties going to the one nearest the centre; -1 for none.
int frontPixel(const KvLmRasterFrame& frame, int box, size_t records) {
    int best = -1;
    float bestZ = 2.0f;
    double bestD = 1e30;
    for (int y = 0; y < box; ++y) {
        for (int x = 0; x < box; ++x) {
            size_t i = size_t(y) * box + x;
            uint32_t id = frame.pickId()[i];
            if (id == 0 || id > records)
                continue;
            float z = frame.depth()[i];
            double d = std::hypot(x + 0.5 - box / 2.0, y + 0.5 - box / 2.0);
            if (z < bestZ - 1e-7f || (std::fabs(z - bestZ) <= 1e-7f && d < bestD)) {
                best = int(i);
                bestZ = z;
                bestD = d;
            }
        }
    }
    return best;
}

// A point pick at (px, py), view pixels: the pick box around it drawn with pick ids (only the
// entities whose bounds reach it), and the item of its front-most pixel appended to the set.
void pickAtPoint(const KvLmSelectionSetPtr& set, const KvLmGsViewPtr& view,
                 const KvLmGsDevicePtr& device, int vw, int vh, double px, double py,
                 const KvLmSelectionOptions& options, const KvLmModelId& model) {
    std::vector<PickRecord> records;
    const int box = std::max(1, options.getPickBoxSize());
    int x0 = int(std::floor(px)) - box / 2, y0 = int(std::floor(py)) - box / 2;
    DrawRequest req(view, device, vw, vh);
    req.pick = true;
    req.onlyModel = model;
    req.picks = &records;
    req.regionX = x0;
    req.regionY = y0;
    req.regionWidth = box;
    req.regionHeight = box;
    const Camera cam = cameraOf(view, vw, vh);
    const std::unordered_map<uint64_t, std::vector<uint64_t>> reach =
        entitiesNear(view, model, cam, x0, y0, x0 + box, y0 + box);
    req.entityFilter = &reach;
    KvLmRasterFrame frame(box, box, true);
    frame.clear(0);
    drawView(req, frame);
    const int best = frontPixel(frame, box, records.size());
    if (best >= 0) {
        const PickRecord& r = records[frame.pickId()[best] - 1];
        const int32_t level = options.getLevel();
        set->append(itemOf(r, level, frame.pickSub()[best], true).m_entity,
                    itemOf(r, level, frame.pickSub()[best], true).m_path);
    }
}

// What the walk of a frame selection found: its pick records and, per record (1-based),
// whether all of it lies inside the frame, some of it touches it and some of it was projected.
struct FrameHits {
    std::vector<PickRecord> records;
    std::vector<uint8_t> inside{1}, touched{0}, any{0};
    /// The runs the walk took (FrameSink per run on the raster threads when more than one).
    size_t runs = 1;
    /// The records the sinks saw; those past them projected nothing: none of them is hit.
    size_t seen() const { return std::min(records.size(), inside.empty() ? 0 : inside.size() - 1); }
};

// Walks the view's entities that `walk` filters into frame sinks, into `hits` (the walk's
// records): many entities in runs on the raster threads, joined in walk order.
void walkFrame(Walk& walk, const Camera& cam, const double* rect, FrameHits& hits) {
    walk.picks = &hits.records;
    const EntityList entities = entitiesOf(walk);
    hits.runs = walkRunCount(entities.size());
    if (hits.runs <= 1) {
        FrameSink sink(cam, rect[0], rect[1], rect[2], rect[3]);
        walkView(walk, sink);
        hits.inside = std::move(sink.inside);
        hits.touched = std::move(sink.touched);
        hits.any = std::move(sink.any);
        return;
    }
    std::vector<std::unique_ptr<FrameSink>> sinks;
    for (size_t r = 0; r < hits.runs; ++r)
        sinks.push_back(std::make_unique<FrameSink>(cam, rect[0], rect[1], rect[2], rect[3]));
    std::vector<std::vector<PickRecord>> parts;
    walkRuns(
        walk, entities, hits.runs, [&](size_t r) -> Sink& { return *sinks[r]; }, parts);
    size_t total = 0;
    for (const std::vector<PickRecord>& part : parts)
        total += part.size();
    hits.records.reserve(total);
    hits.inside.reserve(total + 1);
    hits.touched.reserve(total + 1);
    hits.any.reserve(total + 1);
    for (size_t r = 0; r < hits.runs; ++r) {
        const FrameSink& s = *sinks[r];
        for (size_t i = 1; i <= parts[r].size(); ++i) {
            // Records past the last one the sink saw projected nothing.
            const bool seen = i < s.inside.size();
            hits.inside.push_back(seen ? s.inside[i] : 1);
            hits.touched.push_back(seen ? s.touched[i] : 0);
            hits.any.push_back(seen ? s.any[i] : 0);
        }
        std::move(parts[r].begin(), parts[r].end(), std::back_inserter(hits.records));
    }
}

// Takes what a frame selection hits into the set: a record's item when the record is hit
// (crossing: some of it touches the frame; window: all of it is inside), at the entity level or
// the geometry level at the most. A window at the entity levels takes an entity only when all
// of it is inside.
class FrameTake {
public:
    FrameTake(const KvLmSelectionSetPtr& set, const FrameHits& hits, bool crossing, int32_t level)
        : m_set(set)
        , m_hits(hits)
        , m_crossing(crossing)
        , m_level(std::min(level, 2))
        , m_n(hits.seen()) {
        if (crossing || level >= 2)
            return;
        for (size_t i = 0; i < m_n; ++i) {
            const uint32_t rec = uint32_t(i + 1);
            if (hits.any[rec] && !hits.inside[rec])
                m_partly.insert(hits.records[i].entities.front().serial());
        }
    }

    /// Every record, in walk order.
    void records() {
        for (size_t i = 0; i < m_n; ++i)
            record(i);
    }

    /// In walk order: the records, with the entities taken whole where the walk would have met
    /// them; each of their shells is one hit record.
    void inWalkOrder(const KvLmGsViewPtr& view, const KvLmModelId& model,
                     const std::unordered_map<uint64_t, std::vector<uint64_t>>& reach,
                     const TakenWhole& taken, const WholeNodes& whole) {
        const std::vector<PickRecord>& records = m_hits.records;
        size_t next = 0;
        PickRecord wholeRecord;
        for (int32_t i = 0; i < view->numModels(); ++i) {
            const KvLmModelId mid = view->modelAt(i);
            if (!model.isNull() && mid != model)
                continue;
            auto t = taken.taken.find(mid.serial());
            if (t == taken.taken.end()) {
                while (next < records.size() && records[next].model == mid)
                    record(next++);
                continue;
            }
            KvLmModelPtr m = mid.openObject();
            wholeRecord.model = mid;
            wholeRecord.selectability = m.isNull() ? KvLmSelectabilityDef() : m->getSelectability();
            const std::vector<uint64_t>& serials = reach.at(mid.serial());
            for (size_t k = 0; k < serials.size(); ++k) {
                if (!t->second[k]) {
                    while (next < records.size() && records[next].model == mid &&
                           !records[next].entities.empty() &&
                           records[next].entities.front().serial() == serials[k])
                        record(next++);
                    continue;
                }
                if (!taken.drawn)
                    continue;
                const WholeModel& w = whole.at(mid.serial());
                wholeRecord.entities.assign(1, KvLmEntityId::fromSerial(serials[k]));
                for (size_t g = w.first[k]; g < w.first[k + 1]; ++g) {
                    wholeRecord.geometries.assign(1, KvLmGeometryDataId::fromSerial(w.geoms[g]));
                    item(itemOf(wholeRecord, m_level, 0, false));
                }
            }
        }
        while (next < records.size())
            record(next++);
    }

private:
    void record(size_t i) {
        const uint32_t rec = uint32_t(i + 1);
        if (i < m_n &&
            (m_crossing ? (m_hits.touched[rec] != 0) : (m_hits.any[rec] && m_hits.inside[rec])))
            item(itemOf(m_hits.records[i], m_level, 0, false));
    }
    // Records of one entity mostly give the same item one after another: the set holds it.
    void item(const KvLmSelectionItem& item) {
        if (!(item == m_last) && !m_partly.count(item.m_entity.serial())) {
            m_set->append(item.m_entity, item.m_path);
            m_last = item;
        }
    }

    const KvLmSelectionSetPtr& m_set;
    const FrameHits& m_hits;
    const bool m_crossing;
    const int32_t m_level;
    const size_t m_n;
    std::unordered_set<uint64_t> m_partly;
    KvLmSelectionItem m_last;
};

// Many records made on the raster threads are freed there too, not one by one here.
void freeOnRasterThreads(std::vector<PickRecord>& records) {
    constexpr size_t kChunk = 4096;
    KvLmRasterThreadPool::shared().parallelFor(
        uint32_t((records.size() + kChunk - 1) / kChunk), [&](uint32_t c) {
            const size_t end = std::min(records.size(), (c + 1) * kChunk);
            for (size_t i = c * kChunk; i < end; ++i)
                records[i] = PickRecord();
        });
}

// A window or crossing selection of the rectangle x0, y0 .. x1, y1 (view pixels) into the set.
void selectInFrame(const KvLmSelectionSetPtr& set, const KvLmGsViewPtr& view,
                   const KvLmGsViewId& viewId, int vw, int vh, const double* rect,
                   const KvLmSelectionOptions& options, const KvLmModelId& model) {
    const bool crossing = options.getMode() == KvLmSelectionOptions::kCrossing;
    Camera cam = cameraOf(view, vw, vh);
    // Only entities whose bounds can reach the rectangle are walked, and of those not the plain
    // ones that lie inside it.
    const bool shortcut = s_wholeShortcut.load(std::memory_order_relaxed);
    WholeNodes whole;
    const std::unordered_map<uint64_t, std::vector<uint64_t>> reach = entitiesNear(
        view, model, cam, rect[0], rect[1], rect[2], rect[3], shortcut ? &whole : nullptr);
    const TakenWhole taken = shortcut ? takeWhole(view, model, reach, whole) : TakenWhole();
    Walk walk;
    walk.view = view;
    walk.viewId = viewId;
    walk.onlyModel = model;
    walk.sceneSize = sceneSizeOf(view);
    walk.entityFilter = taken.count ? &taken.rest : &reach;
    FrameHits hits;
    walkFrame(walk, cam, rect, hits);
    FrameTake take(set, hits, crossing, options.getLevel());
    if (!taken.count)
        take.records();
    else
        take.inWalkOrder(view, model, reach, taken, whole);
    if (hits.runs > 1)
        freeOnRasterThreads(hits.records);
}

} // namespace

void LmGs::drawRegionDepth(const KvLmGsViewPtr& view, const KvLmGsDevicePtr& device, int vw, int vh,
                           int x0, int y0, int w, int h, KvLmRasterFrame& frame) {
    std::vector<PickRecord> records;
    DrawRequest req(view, device, vw, vh);
    req.pick = true;
    req.picks = &records;
    req.regionX = x0;
    req.regionY = y0;
    req.regionWidth = w;
    req.regionHeight = h;
    const Camera cam = cameraOf(view, vw, vh);
    const std::unordered_map<uint64_t, std::vector<uint64_t>> reach =
        entitiesNear(view, KvLmModelId(), cam, x0, y0, x0 + w, y0 + h);
    req.entityFilter = &reach;
    frame.resize(w, h, true);
    frame.clear(0);
    drawView(req, frame);
}

void LmGs::setWholeEntityShortcut(bool on) {
    s_wholeShortcut.store(on, std::memory_order_relaxed);
}

KvLmSelectionSetPtr KvLmGsSelector::select(const KvLmGsViewId& viewId, int32_t numPoints,
                                           const KvGePoint2d* points,
                                           const KvLmSelectionOptions& options,
                                           const KvLmModelId& model) {
    KvLmGsViewPtr view = viewId.openObject();
    if (view.isNull() || !points || (numPoints != 1 && numPoints != 2))
        return KvLmSelectionSetPtr();
    for (int32_t i = 0; i < numPoints; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return KvLmSelectionSetPtr();
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject(options);
    KvLmGsRect rect = view->getDeviceRect();
    int vx = std::min(rect.m_left, rect.m_right), vy = std::min(rect.m_top, rect.m_bottom);
    int vw = std::abs(rect.m_right - rect.m_left), vh = std::abs(rect.m_bottom - rect.m_top);
    if (vw <= 0 || vh <= 0)
        return set;
    KvLmGsDevicePtr device = view->getDevice().openObject();
    if (numPoints == 1) {
        pickAtPoint(set, view, device, vw, vh, points[0].x - vx, points[0].y - vy, options, model);
        return set;
    }
    // Window or crossing.
    const double frame[4] = {
        std::min(points[0].x, points[1].x) - vx, std::min(points[0].y, points[1].y) - vy,
        std::max(points[0].x, points[1].x) - vx, std::max(points[0].y, points[1].y) - vy};
    selectInFrame(set, view, viewId, vw, vh, frame, options, model);
    return set;
}

int32_t KvLmGsHighlighter::highlight(const KvLmGsViewId& view, const KvLmEntityId& entity,
                                     const KvLmSubItemPath& path, bool on, int32_t styleIndex) {
    if (view.openObject().isNull())
        return KvLmResult::kNullInterface;
    if (entity.isNull())
        return KvLmResult::kInvalidInput;
    auto same = [&](const HighlightRecord& h) { return h.entity == entity && h.path == path; };
    withState([&](State& st) {
        ViewState& vs = st.view(view.serial());
        if (on) {
            auto it = std::find_if(vs.highlights.begin(), vs.highlights.end(), same);
            if (it == vs.highlights.end())
                vs.highlights.push_back(HighlightRecord{entity, path, styleIndex});
            else
                it->styleIndex = styleIndex;
        } else if (path.isEmpty()) {
            std::erase_if(vs.highlights,
                          [&](const HighlightRecord& h) { return h.entity == entity; });
        } else {
            std::erase_if(vs.highlights, same);
        }
    });
    return KvLmResult::kOk;
}

bool KvLmGsHighlighter::isHighlighted(const KvLmGsViewId& view, const KvLmEntityId& entity,
                                      const KvLmSubItemPath& path) {
    return withViewState(
        view.serial(),
        [&](const ViewState* vs) {
            return vs && std::any_of(
                             vs->highlights.begin(), vs->highlights.end(),
                             [&](const HighlightRecord& h) {
                                 return h.entity == entity && h.path == path;
                             });
        });
}

uint32_t KvLmGsHighlighter::numHighlighted(const KvLmGsViewId& view) {
    return withViewState(
        view.serial(),
        [](const ViewState* vs) { return vs ? uint32_t(vs->highlights.size()) : 0; });
}

void KvLmGsHighlighter::clear(const KvLmGsViewId& view) {
    withViewState(
        view.serial(),
        [](ViewState* vs) {
            if (vs)
                vs->highlights.clear();
        });
}
