// Scene building helpers: new databases, entities, devices and views, and extents.
#include "LmScene.h"

#include "LmConv.h"
#include "LmImportThreads.h"

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmIds.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace LmScene {

using LmStore::Kind;
namespace K = LmStore;

// The background of the devices imports make (white, the viewer's default).
constexpr uint32_t kImportBackground = 0xFFFFFFu;

bool giveBuiltInStyleOptions(Node* style) {
    if (!style)
        return false;
    namespace O = KvLmVisualStyleOption;
    std::vector<double> options;
    if (style->name == KvString(u"X-Ray"))
        options = {O::kFaces, 2, O::kSmoothLighting, 1, O::kFaceOpacity, 0.5,
                   O::kEdges, 0, O::kWireframe,      0};
    else if (style->name == KvString(u"Sketchy"))
        options = {O::kFaces, 0, O::kSmoothLighting, 0, O::kEdges, 1, O::kWireframe, 1};
    else if (style->name == KvString(u"Conceptual"))
        options = {O::kFaces, 2, O::kSmoothLighting, 0, O::kFaceOpacity, 1,
                   O::kEdges, 1, O::kWireframe,      0};
    else
        return false;
    if (!style->get<std::vector<double>>(K::kVsOptions))
        style->props.set(K::kVsOptions, std::move(options));
    return true;
}

LmStore::NodePtr newDatabase() {
    LmStore::NodePtr db = LmStore::makeNode(Kind::kDatabase, 0, KvString());
    db->setInt(K::kNextHandle, 1);
    for (const char16_t* name : {u"Default", u"Stipple"}) {
        Node* h = append(db.get(), Kind::kHighlightStyle, 0, name);
        h->setBool(K::kBuiltIn, true);
    }
    for (const char16_t* name : {u"2dWireframe", u"Wireframe", u"Hidden", u"Shaded", u"Conceptual",
                                 u"Realistic", u"X-Ray", u"Sketchy"}) {
        Node* v = append(db.get(), Kind::kVisualStyle, 0, name);
        v->setBool(K::kBuiltIn, true);
        giveBuiltInStyleOptions(v);
    }
    return db;
}

uint64_t nextHandle(Node* db) {
    if (!db)
        return 0;
    const int64_t h = db->getInt(K::kNextHandle, 1);
    db->setInt(K::kNextHandle, h + 1);
    return uint64_t(h);
}

Node* append(Node* parent, Kind kind, int32_t subKind, const KvString& name) {
    return LmStore::adopt(parent, LmStore::makeNode(kind, subKind, name));
}

Node* findChild(const Node* parent, Kind kind, const KvString& name) {
    if (!parent)
        return nullptr;
    for (const LmStore::NodePtr& c : parent->children)
        if (c->kind == kind && c->name == name)
            return c.get();
    return nullptr;
}

Node* appendEntity(Node* owner, int32_t type, const KvString& name) {
    LmStore::NodePtr e = LmStore::makeNode(Kind::kEntity, type, name);
    e->setInt(K::kHandle, int64_t(nextHandle(owner->database())));
    return LmStore::adopt(owner, std::move(e));
}

namespace {
/// A new view shows the model (when there is one), zoomed to its extents.
void showModelIn(Node* view, const Node* model) {
    if (!model)
        return;
    view->setRefs(K::kModels, {model->serial});
    KvGeExtents3d ext;
    if (containerExtents(model, ext))
        zoomViewToExtents(view, ext);
}
} // namespace

Node* addDeviceAndView(Node* db, Node* model, const KvString& deviceName,
                       const KvString& viewName) {
    bool first = true;
    for (const LmStore::NodePtr& c : db->children)
        if (c->kind == Kind::kDevice)
            first = false;
    Node* dev = append(db, Kind::kDevice, 0, deviceName);
    // A device an import makes has no background of its own to keep: it shows white.
    LmConv::Conv<uint32_t>::set(*dev, K::kBackgroundColor, kImportBackground);
    Node* view = append(dev, Kind::kView, 0, viewName);
    dev->setRefs(K::kAddedViews, {view->serial});
    dev->setRef(K::kActiveView, view->serial);
    if (first || !db->getRef(K::kActiveDevice))
        db->setRef(K::kActiveDevice, dev->serial);
    showModelIn(view, model);
    return dev;
}

void ensureDeviceWithActiveView(Node* db) {
    for (const LmStore::NodePtr& c : db->children)
        if (c->kind == Kind::kDevice && c->child(c->getRef(K::kActiveView)))
            return;
    Node* model = nullptr;
    for (const LmStore::NodePtr& c : db->children)
        if (c->kind == Kind::kModel) {
            model = c.get();
            break;
        }
    // A device without an active view gets one; otherwise a new device is made.
    for (const LmStore::NodePtr& c : db->children)
        if (c->kind == Kind::kDevice) {
            Node* view = append(c.get(), Kind::kView, 0, u"View");
            auto added = c->getRefs(K::kAddedViews);
            added.push_back(view->serial);
            c->setRefs(K::kAddedViews, added);
            c->setRef(K::kActiveView, view->serial);
            showModelIn(view, model);
            return;
        }
    addDeviceAndView(db, model, u"Device", u"View");
}

namespace {

void addPoints(const Node* g, uint16_t key, KvGeExtents3d& ext) {
    if (auto f = g->get<K::Float3>(key)) {
        const size_t n = f->count();
        if (!n)
            return;
        float lo[3] = {f->xyz[0], f->xyz[1], f->xyz[2]};
        float hi[3] = {lo[0], lo[1], lo[2]};
        const float* p = f->xyz.data();
        // The points [from, to) into lo and hi. A bound changes only for a value beyond it, so
        // slices that all start from the first point, joined in order the same way, give the
        // bounds of one pass bit for bit (-0 and +0, NaN and all).
        // The bounds are kept in locals: through the pointers, which may alias the points for
        // all the compiler knows, every step would store and reload them.
        auto scan = [p](size_t from, size_t to, float* lo, float* hi) {
            float l0 = lo[0], l1 = lo[1], l2 = lo[2], h0 = hi[0], h1 = hi[1], h2 = hi[2];
            for (size_t i = from; i < to; ++i) {
                const float* q = p + 3 * i;
                l0 = std::min(l0, q[0]), h0 = std::max(h0, q[0]);
                l1 = std::min(l1, q[1]), h1 = std::max(h1, q[1]);
                l2 = std::min(l2, q[2]), h2 = std::max(h2, q[2]);
            }
            lo[0] = l0, lo[1] = l1, lo[2] = l2, hi[0] = h0, hi[1] = h1, hi[2] = h2;
        };
        constexpr size_t kSlice = size_t(1) << 18;
        // The threads (a system call) only for a list large enough to share.
        const unsigned threads = n < 4 * kSlice ? 1 : LmImport::importThreads();
        if (threads < 2) {
            scan(1, n, lo, hi);
        } else {
            const size_t slices = (n + kSlice - 1) / kSlice;
            std::vector<std::array<float, 6>> bounds(slices);
            LmImport::runTasks(slices, threads, [&](size_t s, unsigned) {
                std::array<float, 6>& b = bounds[s];
                std::copy(lo, lo + 3, b.begin());
                std::copy(hi, hi + 3, b.begin() + 3);
                scan(std::max<size_t>(1, s * kSlice), std::min(n, (s + 1) * kSlice), b.data(),
                     b.data() + 3);
            });
            for (const std::array<float, 6>& b : bounds)
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], b[size_t(k)]);
                    hi[k] = std::max(hi[k], b[size_t(k) + 3]);
                }
        }
        ext.addPoint({f->base[0] + lo[0], f->base[1] + lo[1], f->base[2] + lo[2]});
        ext.addPoint({f->base[0] + hi[0], f->base[1] + hi[1], f->base[2] + hi[2]});
    } else if (auto d = g->get<std::vector<double>>(key)) {
        for (size_t i = 0; i + 2 < d->size(); i += 3)
            ext.addPoint({(*d)[i], (*d)[i + 1], (*d)[i + 2]});
    }
}

void addBall(KvGeExtents3d& ext, const KvGePoint3d& c, double r) {
    r = std::fabs(r);
    ext.addPoint({c.x - r, c.y - r, c.z - r});
    ext.addPoint({c.x + r, c.y + r, c.z + r});
}

// The blocks one walk has measured, forgotten when the outermost insert is done: a block
// inserted many times over (a file of few bytes can nest thousands of millions of inserts) is
// measured once, and the depth stops cycles.
struct InsertWalk {
    size_t depth = 0;
    std::unordered_map<const Node*, KvGeExtents3d> blocks;
};
thread_local InsertWalk t_walk;

bool blockExtents(const Node* b, KvGeExtents3d& out) {
    if (auto it = t_walk.blocks.find(b); it != t_walk.blocks.end()) {
        out = it->second;
        return out.isValidExtents();
    }
    if (t_walk.depth >= kMaxInsertDepth)
        return false;
    struct Level {
        Level() { ++t_walk.depth; }
        ~Level() {
            if (--t_walk.depth == 0)
                t_walk.blocks.clear();
        }
    } level;
    const bool ok = containerExtents(b, out);
    t_walk.blocks[b] = out;
    return ok;
}
/// Adds the extents of a node's children of one kind, as `of` finds them.
template <class Of>
void addChildExtents(const Node* n, Kind kind, Of of, KvGeExtents3d& ext) {
    for (const LmStore::NodePtr& c : n->children) {
        KvGeExtents3d e;
        if (c->kind == kind && of(c.get(), e))
            ext.addExt(e);
    }
}

/// Adds the extents of the block an insert refers to by `key`, when there is one.
void addBlockExtents(const Node* insert, uint16_t key, KvGeExtents3d& ext,
                     const KvGeMatrix3d* placement = nullptr) {
    if (const Node* b = LmStore::findNode(insert->getRef(key), Kind::kBlock)) {
        KvGeExtents3d e;
        if (blockExtents(b, e)) {
            if (placement)
                e.transformBy(*placement);
            ext.addExt(e);
        }
    }
}

/// Gives out extents under the node's modelling matrix (when it has one); whether they are valid.
bool placedExtents(const Node* n, KvGeExtents3d ext, KvGeExtents3d& out) {
    if (ext.isValidExtents() && n->props.find(K::kModelingMatrix))
        ext.transformBy(n->getMatrix(K::kModelingMatrix));
    out = ext;
    return ext.isValidExtents();
}
} // namespace

bool geometryExtents(const Node* g, KvGeExtents3d& out) {
    if (g->extentsValid) {
        out = g->extents;
        return out.isValidExtents();
    }
    KvGeExtents3d ext;
    using namespace KvLmGeometryType;
    switch (g->subKind) {
    case kPolyline:
    case kPolygon:
    case kShell:
    case kMesh:
    case kPointCloud:
    case kRcsPointCloud:
    case kColoredShape:
    case kNurbs:
    case kProgressiveMesh:
        addPoints(g, K::kPoints, ext);
        break;
    case kCylinder: {
        auto pts = LmConv::getPoints(*g, K::kPoints);
        auto radii = g->get<std::vector<double>>(K::kRadii);
        for (size_t i = 0; i < pts.size(); ++i)
            addBall(ext, pts[i],
                    radii && !radii->empty() ? (*radii)[std::min(i, radii->size() - 1)] : 0.0);
        break;
    }
    case kCircle:
    case kSphere:
        addBall(ext, g->getPoint(K::kCenter), g->getDouble(K::kRadius));
        break;
    case kCircleWedge:
    case kCircularArc: {
        for (uint16_t k : {K::kStart, K::kMiddle, K::kEnd})
            ext.addPoint(g->getPoint(k));
        break;
    }
    case kEllipse:
    case kEllipticArc: {
        const KvGePoint3d c = g->getPoint(K::kCenter);
        const KvGeVector3d a = g->getPoint(K::kMajor) - c, b = g->getPoint(K::kMinor) - c;
        for (int sa : {-1, 1})
            for (int sb : {-1, 1})
                ext.addPoint(c + a * double(sa) + b * double(sb));
        break;
    }
    case kText:
        ext.addPoint(g->getPoint(K::kPosition));
        break;
    case kBox: {
        const KvGePoint3d c = g->getPoint(K::kCenter);
        const double h = 0.5 * std::sqrt(std::pow(g->getDouble(K::kLength), 2) +
                                         std::pow(g->getDouble(K::kWidth), 2) +
                                         std::pow(g->getDouble(K::kHeight), 2));
        addBall(ext, c, h);
        break;
    }
    case kGrid:
    case kInfiniteLine:
        for (uint16_t k : {K::kOrigin, K::kFirstPoint, K::kSecondPoint})
            if (g->props.find(k))
                ext.addPoint(g->getPoint(k));
        break;
    case kRasterImage: {
        const KvGePoint3d o = g->getPoint(K::kOrigin);
        ext.addPoint(o);
        ext.addPoint(o + g->getVector(K::kUVector) + g->getVector(K::kVVector));
        break;
    }
    case kSubEntity:
        addChildExtents(g, Kind::kGeometry, geometryExtents, ext);
        break;
    case kSubInsert:
        addBlockExtents(g, K::kInsertBlock, ext);
        break;
    default:
        break;
    }
    const bool valid = placedExtents(g, ext, out);
    // A block's content may change behind an insert: only own data is cached.
    g->extents = out;
    g->extentsValid = g->subKind != kSubInsert;
    return valid;
}

bool entityExtents(const Node* e, KvGeExtents3d& out) {
    KvGeExtents3d ext;
    addChildExtents(e, Kind::kGeometry, geometryExtents, ext);
    if (e->subKind == KvLmEntityId::kInsert) {
        const KvGeMatrix3d m = KvGeMatrix3d::translation(e->getPoint(K::kPosition).asVector());
        addBlockExtents(e, K::kBlock, ext, &m);
    }
    return placedExtents(e, ext, out);
}

bool containerExtents(const Node* c, KvGeExtents3d& out) {
    KvGeExtents3d ext;
    addChildExtents(c, Kind::kEntity, entityExtents, ext);
    return placedExtents(c, ext, out);
}

bool zoomViewToExtents(Node* view, const KvGeExtents3d& ext) {
    if (!ext.isValidExtents())
        return false;
    KvGePoint3d pos = view->getPoint(K::kPosition, {0, 0, 1});
    KvGePoint3d tgt = view->getPoint(K::kTarget, {0, 0, 0});
    KvGeVector3d dir = tgt - pos;
    if (dir.isZeroLength())
        dir = {0, 0, -1};
    dir.normalize();
    const KvGePoint3d c = ext.center();
    double size = ext.diagonal().length();
    if (!(size > 0.0))
        size = 1.0;
    const double fw = view->getDouble(K::kFieldWidth, 1.0),
                 fh = view->getDouble(K::kFieldHeight, 1.0);
    const double aspect = fh > 0.0 ? fw / fh : 1.0;
    const KvGePoint3d position = c - dir * size;
    const double width = aspect >= 1.0 ? size * aspect : size,
                 height = aspect >= 1.0 ? size : size / aspect;
    // A box near the ends of the number range overflows its centre, diagonal or field.
    const double values[] = {c.x, c.y, c.z, position.x, position.y, position.z, width, height};
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    view->setPoint(K::kTarget, c);
    view->setPoint(K::kPosition, position);
    view->setDouble(K::kFieldHeight, height);
    view->setDouble(K::kFieldWidth, width);
    return true;
}

double automaticGridStep(const Node* db, int32_t count) {
    if (!db)
        return 0.0;
    KvGeExtents3d all;
    for (const LmStore::NodePtr& c : db->children) {
        if (c->kind != Kind::kModel || c->name.left(1) == KvString(u"$"))
            continue;
        KvGeExtents3d e;
        if (containerExtents(c.get(), e))
            all.addExt(e);
    }
    if (!all.isValidExtents())
        return 0.0;
    // The lines run from the origin, so they must reach the far side of the models.
    double reach = 0.0;
    for (const KvGePoint3d& p : {all.minPoint(), all.maxPoint()})
        reach = std::max({reach, std::abs(p.x), std::abs(p.y)});
    // A grid without a count of its own covers that reach with about ten cells.
    const double raw = reach / (count > 0 ? count : 10);
    if (!(raw > 0.0) || !std::isfinite(raw))
        return 0.0;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= raw * (1.0 - 1e-9))
            return m * decade;
    return 10.0 * decade;
}

void regenerate(Node* n) {
    if (!n)
        return;
    n->extentsValid = false;
    ++n->revision;
    for (LmStore::NodePtr& c : n->children)
        regenerate(c.get());
}

void regenerateModels(Node* db, const std::vector<uint64_t>& models) {
    if (!db)
        return;
    for (LmStore::NodePtr& c : db->children)
        if (c->kind == Kind::kBlock ||
            (c->kind == Kind::kModel &&
             std::find(models.begin(), models.end(), c->serial) != models.end()))
            regenerate(c.get());
    db->extentsValid = false;
}

} // namespace LmScene
