// The scene walk shared by drawing, picking and PDF export: models, entities, inserts and the
// attributes every geometry inherits; each kind is drawn by its entry of the kind table.
#include "LmGsScene.h"

#include "LmGsWalker.h"

#include "../LmClosure.h"
#include "../LmImportThreads.h"
#include "LmScene.h"

#include <LM_OrreryRaster/KvLmRasterThreadPool.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmModel.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace LmGs {

namespace {

// Walks the models of a view down to their geometries and hands a sink what to draw, with colour,
// width, opacity, matrix and pick index worked out. Walker goes from runSome through entity to
// geometry; a Frame copied on the way down carries the inherited values, so siblings do not affect
// one another, and inserts recurse into entity. The kind table's handler takes over from there,
// and emit turns a tessellation into a lines or mesh call. ViewWalk makes the same walk in slices,
// and walkRuns splits it into parallel runs with their own filters and pick lists.
uint32_t aciColor(int32_t index, uint32_t fallback) {
    // Packed with alpha in the top byte and red in the lowest, as in resolve: entry 1, 0xFF0000FF,
    // is opaque red. A zero entry means that the index has no fixed colour.
    static const uint32_t kTable[10] = {0,           0xFF0000FFu, 0xFF00FFFFu, 0xFF00FF00u,
                                        0xFFFFFF00u, 0xFFFF0000u, 0xFFFF00FFu, 0,
                                        0xFF808080u, 0xFFC0C0C0u};
    // Index 7 meets a zero entry and so reaches the caller's fallback below; 0, negative indices
    // and those from 10 up end as grey.
    if (index >= 1 && index <= 9 && kTable[index])
        return kTable[index];
    return index == 7 ? fallback : 0xFF808080u;
}

} // namespace

namespace {

// Ground shadows: only OpenGLES2 devices draw them, and a visual style in use must allow them
// (its option 24).
bool groundShadowsDrawn(const KvLmGsViewPtr& view) {
    KvLmGsDevicePtr device = view->getDevice().openObject();
    if (device.isNull() || device->getDeviceKind() != KvLmGsDeviceKind::kOpenGLES2)
        return false;
    const KvLmVisualStyleId styleId = view->getVisualStyle();
    // With device option 12 off the style is not consulted and shadows are drawn as if there were
    // none. drawingMode makes the same test before it lets a style decide.
    if (!device->getOptionBool(12) || styleId.isNull())
        return true;
    KvLmVisualStylePtr style = styleId.openObject();
    return style.isNull() || style->getOption(24) != 0.0;
}

} // namespace

void Walker::run() {
    WalkCursor cursor;
    // Without a goOn function the walk cannot be interrupted, so the result needs no check.
    runSome(cursor, nullptr);
}

// Returns true when the view is finished and false when goOn stopped it; the cursor then holds the
// model, its frame and the next entity, so a further call with the same cursor continues there.
bool Walker::runSome(WalkCursor& c, const std::function<bool()>& goOn) {
    KvLmGsViewPtr& view = m_walk.view;
    for (; c.model < view->numModels(); ++c.model, c.inModel = false) {
        if (!c.inModel) {
            KvLmModelId mid = view->modelAt(c.model);
            // Each `continue` in this block still runs the loop's increment, which also clears
            // inModel, so a skipped model is never taken for an opened one.
            if (!m_walk.onlyModel.isNull() && mid != m_walk.onlyModel)
                continue;
            c.open = mid.openObject();
            if (c.open.isNull())
                continue;
            if (c.open->getGroundShadow()) {
                // A negative value means not yet asked: the device and style are looked up at the
                // first ground shadow model and the answer is kept in the cursor.
                if (c.shadows < 0)
                    c.shadows = groundShadowsDrawn(view) ? 1 : 0;
                // Shadow models are left out whenever pick records are being collected.
                if (m_walk.picks || c.shadows == 0)
                    continue;
            }
            Frame f;
            f.matrix = c.open->getModelingMatrix();
            f.byBlockColor = m_walk.defaultColor;
            f.sectionable = c.open->getSectionable();
            f.model = mid;
            f.selectability = c.open->getSelectability();
            c.frame = std::move(f);
            c.entities.clear();
            // With a filter, a model missing from it is skipped altogether, and the listed
            // entities are taken in the filter's order instead of the model's.
            if (m_walk.entityFilter) {
                auto only = m_walk.entityFilter->find(mid.serial());
                if (only == m_walk.entityFilter->end())
                    continue;
                for (uint64_t serial : only->second)
                    c.entities.push_back(KvLmEntityId::fromSerial(serial));
            } else {
                c.entities = c.open->getEntitiesIterator().ids();
            }
            c.next = 0;
            c.inModel = true;
        }
        while (c.next < c.entities.size()) {
            // The position moves on before the entity is drawn, so a walk stopped below resumes
            // with the following entity and draws none twice.
            const KvLmEntityId eid = c.entities[c.next++];
            if (c.open->isEntityShown(eid))
                entity(eid, c.frame);
            // goOn is asked after every 16th entity of a model, not between the parts of a large
            // insert; a model of 10 entities never asks it.
            if (goOn && c.next % 16 == 0 && !goOn())
                return false;
        }
    }
    return true;
}

ViewWalk::ViewWalk(Walk& walk, Sink& sink)
    : m_walker(std::make_unique<Walker>(walk, sink))
    , m_cursor(std::make_unique<WalkCursor>()) {}

ViewWalk::~ViewWalk() = default;

// True means there is nothing left to walk, which a null view reports at once. After false, call
// again to go on from the kept cursor.
bool ViewWalk::step(const std::function<bool()>& goOn) {
    if (m_walker->walk().view.isNull())
        return true;
    return m_walker->runSome(*m_cursor, goOn);
}

// No layer, or one that cannot be opened, counts as shown; a layer hidden in this view wins over
// the layer's own visibility.
bool Walker::layerShown(const KvLmLayerDef& def) {
    KvLmLayerId lid = def.getLayer();
    if (lid.isNull())
        return true;
    if (m_walk.view->isLayerHidden(lid))
        return false;
    KvLmLayerPtr layer = lid.openObject();
    return layer.isNull() || layer->isVisible();
}

// Tries a direct colour, an index, the block's colour and then the layer's. `out` is written only
// when the result is true, which lets callers keep a value of their own or try the next source.
bool Walker::resolve(const KvLmColorDef& c, const KvLmLayerDef& layerDef, uint32_t byBlock,
                     uint32_t& out) {
    uint8_t r, g, b;
    if (c.getColor(r, g, b)) {
        // Red goes into the lowest byte: r 255, g 128, b 0 gives 0xFF0080FF.
        out = 0xFF000000u | r | uint32_t(g) << 8 | uint32_t(b) << 16;
        return true;
    }
    if (c.getType() == KvLmColorDef::kIndexed) {
        out = aciColor(c.getIndex(), m_walk.defaultColor);
        return true;
    }
    if (c.isInheritedByBlock()) {
        out = byBlock;
        return true;
    }
    if (c.isInheritedByLayer()) {
        KvLmLayerPtr layer = layerDef.getLayer().openObject();
        if (!layer.isNull() && layer->getColor().getColor(r, g, b)) {
            out = 0xFF000000u | r | uint32_t(g) << 8 | uint32_t(b) << 16;
            return true;
        }
    }
    return false;
}

float Walker::widthOf(const KvLmLineWeightDef& lw, float fallback) {
    if (lw.getType() == KvLmLineWeightDef::kDefault || lw.getValue() == 0)
        return fallback;
    // A value of 100 gives 3.78 and so 4 pixels; 11 would round to 0 and is raised to 1.
    double v = lw.getValue();
    // Small values are pixels; larger ones hundredths of a millimetre at 96 dpi.
    return float(v <= 10 ? v : std::max(1.0, std::round(v * 96.0 / 2540.0)));
}

// Opacities multiply on the way down: a transparency of 0.5 under a parent opacity of 0.5 leaves
// 0.25. A default transparency inherits the parent's opacity unchanged.
float Walker::opacityAfter(const KvLmTransparencyDef& tr, float opacity) {
    if (tr.getType() == KvLmTransparencyDef::kDefault)
        return opacity;
    return opacity * float(1.0 - std::clamp(tr.getValue(), 0.0, 1.0));
}

// An entity that names no views belongs to all of them.
bool Walker::tiedHere(const KvLmEntityPtr& e) {
    std::vector<KvLmGsViewId> views = e->getViews();
    return views.empty() || std::find(views.begin(), views.end(), m_walk.viewId) != views.end();
}

void Walker::entity(const KvLmEntityId& eid, const Frame& parent) {
    int32_t type = eid.getType();
    if (type != KvLmEntityId::kEntity && type != KvLmEntityId::kInsert)
        return; // lights and cameras draw nothing
    // The chain of entities in the frame doubles as the recursion depth, so each nested level must
    // add itself to it.
    if (parent.entities.size() >= LmScene::kMaxInsertDepth)
        return; // inserts nested this deep close a cycle
    KvLmEntityPtr e = eid.openObject();
    if (e.isNull() || !e->getVisibility().isVisible() || !tiedHere(e))
        return;
    if (e->getTargetDisplayMode() == 2 && !rendering())
        return;
    KvLmLayerDef layer = e->getLayer();
    // Returning here also drops everything inside an insert, since its contents are reached only
    // through it.
    if (!layerShown(layer))
        return;
    Frame f = parent;
    // The chain runs from the model's own entity down to this one; highlights and pick records
    // compare and copy it in that order.
    f.entities.push_back(eid);
    f.geometries.clear();
    f.matrix = times(parent.matrix, e->getModelingMatrix());
    uint32_t c;
    // If the colour cannot be resolved, the block colour copied from the parent stays in force.
    if (resolve(e->getColor(), layer, parent.byBlockColor, c))
        f.byBlockColor = c;
    f.sectionable = parent.sectionable && e->getSectionable();
    f.sectionFilled = parent.sectionFilled && e->getSectionFilled();
    f.opacity = opacityAfter(e->getTransparency(), parent.opacity);
    f.lineWidth = widthOf(e->getLineWeight(), parent.lineWidth);
    if (type == KvLmEntityId::kInsert) {
        KvLmInsertPtr ins = eid.openObjectAsInsert();
        if (ins.isNull())
            return;
        // The block transform applies only to the contents. The insert's own geometries below use
        // `f`, which does not have it.
        Frame inner = f;
        inner.matrix = f.matrix * ins->getBlockTransform();
        KvLmEntityIterator it = ins->getSubEntitiesIterator();
        for (; !it.done(); it.step())
            entity(it.current(), inner);
        // An insert may also carry geometry of its own.
    }
    geometries(e, f, layer);
}

void Walker::geometries(const KvLmEntityPtr& e, const Frame& f, const KvLmLayerDef& entityLayer) {
    KvLmGeometryIterator it = e->getGeometriesIterator();
    for (; !it.done(); it.step())
        geometry(it.current(), e, f, entityLayer);
}

// Finds the highlight records that cover this geometry. A record matches when its path is a
// leading part of the geometry's own chain, so a highlighted insert also lights up everything
// nested in it.
void Walker::matchHighlight(const Frame& f, const KvLmGeometryDataId& gid, Attr& a) {
    for (const HighlightRecord& h : m_walk.highlights) {
        if (f.entities.empty() || h.entity != f.entities.front())
            continue;
        const KvLmSubItemPath& p = h.path;
        const auto& pe = p.entities();
        if (pe.size() > f.entities.size() || !std::equal(pe.begin(), pe.end(), f.entities.begin()))
            continue;
        if (!p.geometries().empty()) {
            // A path that goes on into geometries must name the exact entity chain, or no entities
            // at all; a mere prefix would reach geometries of deeper entities.
            if (pe.size() != f.entities.size() && !pe.empty())
                continue;
            std::vector<KvLmGeometryDataId> chain = f.geometries;
            chain.push_back(gid);
            const auto& pg = p.geometries();
            if (pg.size() > chain.size() || !std::equal(pg.begin(), pg.end(), chain.begin()))
                continue;
            // The path ends in a part of this very geometry, such as some of its edges. Indices of
            // several such records add up, and the search goes on because a later record may
            // highlight the whole.
            if (!p.subGeometry().isNull() && pg.size() == chain.size()) {
                if (!a.highlighted) {
                    a.highlightStyle = h.styleIndex;
                    a.highlightKind = p.subGeometry().getKind();
                    a.highlightIndices.insert(a.highlightIndices.end(),
                                              p.subGeometry().getIndices().begin(),
                                              p.subGeometry().getIndices().end());
                }
                continue;
            }
        }
        // A match of the whole geometry replaces part indices gathered so far and ends the search.
        a.highlighted = true;
        a.highlightStyle = h.styleIndex;
        a.highlightKind = 0;
        a.highlightIndices.clear();
        return;
    }
}

// Appends a pick record and returns its position counted from 1, so that 0 can mean not pickable:
// the first record gets index 1 and sits at picks[0].
uint32_t Walker::pickIndexFor(const Frame& f, const KvLmGeometryDataId& gid, int32_t kind,
                              const KindEntry& entry) {
    if (!m_walk.picks)
        return 0;
    PickRecord r;
    r.model = f.model;
    r.entities = f.entities;
    r.geometries.reserve(f.geometries.size() + 1);
    r.geometries.assign(f.geometries.begin(), f.geometries.end());
    r.geometries.push_back(gid);
    r.geometryKind = kind;
    r.selectability = f.selectability;
    if (entry.selectable)
        entry.selectable(gid, r.facesSelectable, r.edgesSelectable);
    m_walk.picks->push_back(std::move(r));
    // Taken after the push, so the size is the new record's index counted from 1.
    return uint32_t(m_walk.picks->size());
}

namespace {

// The dash and space lengths of the database linetype a geometry draws with (its own, else its
// entity's), scaled by the linetype scales; empty for a continuous line.
std::vector<double> dashPattern(const Item& item) {
    KvLmLinetypeId id = item.g->getLinetype().getLinetype();
    if (id.isNull() && item.entity)
        id = item.entity->getLinetype().getLinetype();
    KvLmLinetypePtr lt = id.isNull() ? KvLmLinetypePtr() : id.openObject();
    if (lt.isNull())
        return {};
    // A scale that is zero, negative or not finite counts as 1, so it cannot wipe out or blow up
    // the pattern.
    auto usable = [](double v) { return std::isfinite(v) && v > 0 ? v : 1.0; };
    double scale = usable(item.g->getLinetypeScale());
    if (item.entity)
        scale *= usable(item.entity->getLinetypeScale());
    std::vector<double> out; // even indices dashes, odd spaces
    for (const KvLmLinetypeElement& e : lt->getElements()) {
        const double len = std::fabs(e.size()) * scale;
        const bool space = e.getType() == KvLmLinetypeElementType::kSpace;
        // Elements without length are left out, and the neighbours of the same sort then merge:
        // dash 2, space 1, dash 0, space 1 becomes {2, 2}.
        if (!(len > 0) || !std::isfinite(len))
            continue;
        if (space) {
            // A pattern that starts with a space gets an empty dash in front, which keeps dashes
            // at even indices.
            if (out.empty())
                out.push_back(0.0);
            if (out.size() % 2 == 1)
                out.push_back(len);
            else
                out.back() += len;
        } else if (out.size() % 2 == 0) {
            out.push_back(len);
        } else {
            out.back() += len;
        }
    }
    // Dashes without any space make a continuous line.
    if (out.size() < 2)
        return {};
    // An odd count would swap dashes and spaces when the pattern wraps. Dash 3, space 1, dash 2
    // becomes {3, 1, 2, 0}, and the two dashes join across the end.
    if (out.size() % 2 == 1)
        out.push_back(0.0);
    return out;
}

// Cuts the edges into the dashes of the pattern, which runs on along edges that join.
void dashEdges(Tess& t, const std::vector<double>& pattern) {
    double period = 0;
    for (double v : pattern)
        period += v;
    // Returns before the edges are taken out, so they stay whole.
    if (!(period > 0))
        return;
    std::vector<uint32_t> edges;
    // The old edges are read from here while the dashes are written into t.edges.
    std::swap(edges, t.edges);
    size_t phase = 0;
    double left = pattern[0];
    uint32_t last = UINT32_MAX;
    for (size_t i = 0; i + 1 < edges.size(); i += 2) {
        const uint32_t a = edges[i], b = edges[i + 1];
        // The pattern restarts unless this edge begins at the index where the last one ended. With
        // {2, 1} and an edge of length 4, the dash begun at 3 has 1 left, which the next joined
        // edge draws first.
        if (a != last)
            phase = 0, left = pattern[0];
        last = b;
        // The end points are copied out first, because adding dash points below changes the
        // tessellation.
        const V3 p(t.p[3 * a], t.p[3 * a + 1], t.p[3 * a + 2]);
        const V3 q(t.p[3 * b], t.p[3 * b + 1], t.p[3 * b + 2]);
        const double length = (q - p).len();
        // Too many dashes for the edge: draw it whole.
        if (!(length > 0) || length / period > 10000) {
            t.edge(a, b);
            continue;
        }
        double at = 0;
        while (at < length) {
            const double step = std::min(left, length - at);
            // Only even entries draw, and entries of length 0 add no edge.
            if (phase % 2 == 0 && step > 0) {
                const V3 from = p + (q - p) * (at / length);
                const V3 to = p + (q - p) * ((at + step) / length);
                const uint32_t s = t.add(from.x, from.y, from.z);
                const uint32_t e = t.add(to.x, to.y, to.z);
                t.edge(s, e);
            }
            at += step;
            left -= step;
            // Subtraction can leave a tiny rest in place of zero; treating it as used up avoids a
            // sliver of a dash. An entry of length 0 is passed here too, without moving along the
            // edge.
            if (left <= 1e-12 * period) {
                phase = (phase + 1) % pattern.size();
                left = pattern[phase];
            }
        }
    }
}

// A 64-bit digest of a run of words.
uint64_t digest(const void* data, size_t bytes, uint64_t h) {
    // The caller's `h` is the starting state, so several arrays can be chained into one digest by
    // passing the last result on.
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        // Copied rather than cast, since the data need not be aligned for 8-byte reads.
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < bytes; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// Whether the triangles of a geometry close a surface, judged once while its triangles and
// points stay as they are (a digest of both: not every change of a geometry counts as one of its
// revisions): the general road tessellates it every frame, and a digest costs far less than the
// judgement's sorts.
bool closedSurfaceOf(const KvLmGeometryDataId& gid, const float* pos, uint32_t n, const Tess& t) {
    if (t.tris.empty())
        return false; // nothing to judge (faces not asked for), nothing kept
    uint64_t key = digest(t.tris.data(), t.tris.size() * sizeof(uint32_t), 0xCBF29CE484222325ull);
    key = digest(pos, size_t(n) * 3 * sizeof(float), key);
    static std::mutex s_mutex;
    static std::unordered_map<uint64_t, uint64_t> s_closed; // serial -> key, low bit the answer
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        const auto it = s_closed.find(gid.serial());
        // The lowest bit of the stored value holds the answer, so both sides are compared with it
        // set. A key ending in 4 is stored ending in 5 when closed and in 4 when open.
        if (it != s_closed.end() && (it->second | 1) == (key | 1))
            return it->second & 1;
    }
    // Judged without the lock so that other threads need not wait. Two threads may judge the same
    // geometry at once; for the same data they store the same answer.
    const bool closed = LmClosure::closedSurface(
        pos, n, LmClosure::trianglesSides(t.tris.data(), t.tris.size() / 3));
    std::lock_guard<std::mutex> lock(s_mutex);
    // Bounds the table by emptying it; a geometry dropped this way is merely judged again.
    if (s_closed.size() >= 65536)
        s_closed.clear();
    s_closed[gid.serial()] = (key | 1) ^ (closed ? 0 : 1);
    return closed;
}

} // namespace

// Sends one tessellation to the sink, as lines when asked or when it has no triangles, else as a
// mesh. It may add points, edges and colours to `t`, so `t` is not to be reused as the original
// tessellation.
void Walker::emit(const Item& item, Tess& t, bool asLines) {
    // Has to come before the points are counted, because dashing adds points. Edges drawn along
    // with faces are not dashed.
    if ((asLines || t.tris.empty()) && !t.edges.empty()) {
        const std::vector<double> pattern = dashPattern(item);
        if (!pattern.empty())
            dashEdges(t, pattern);
    }
    const uint32_t n = t.count();
    if (n == 0)
        return;
    // Positions are sent as floats relative to the first point. At 5,000,000 a float steps by 0.5,
    // so 5,000,000.25 would lose its fraction; as an offset it survives, and the double matrix
    // carries the large part.
    double base[3] = {t.p[0], t.p[1], t.p[2]};
    std::vector<float> pos(size_t(n) * 3);
    for (uint32_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            double v = t.p[3 * i + k];
            // A coordinate that is not finite becomes offset 0.
            pos[3 * i + k] = float(std::isfinite(v) ? v - base[k] : 0.0);
        }
    }
    const KvGeMatrix3d mm = translatedBy(item.matrix, base[0], base[1], base[2]);
    if (asLines || t.tris.empty()) {
        if (!t.edges.empty()) {
            m_sink.lines(item.attr, mm, pos.data(), n, t.edges.data(),
                         uint32_t(t.edges.size() / 2));
        }
        return;
    }
    MeshView v;
    // Shading keeps creases: corners split off at them get copies of their points.
    BigArray<float> normals(t.normals.begin(), t.normals.end());
    BigArray<uint32_t> split;
    // Normals that come with the tessellation are used only when there is one for each point;
    // otherwise they are dropped and may be computed here.
    if (normals.size() != 3 * size_t(n)) {
        normals.clear();
        // The shading looks points up by these indices, so one out of range leaves the mesh
        // without computed normals.
        const bool inRange =
            std::all_of(t.tris.begin(), t.tris.end(), [n](uint32_t i) { return i < n; });
        Attr shaded = item.attr;
        shaded.lit = item.attr.lit && t.lit;
        if (shaded.lit && m_sink.smoothShading(shaded) && inRange) {
            CreaseShading s = creaseShading(pos.data(), n, t.tris.data(), t.tris.size() / 3,
                                            LmImport::importThreads());
            if (!s.sources.empty()) {
                // Copies go behind the original points, so indices below `n` keep their meaning
                // for the edges, which are not renumbered.
                pos.reserve(pos.size() + 3 * s.sources.size());
                for (uint32_t from : s.sources)
                    for (size_t k = 0; k < 3; ++k)
                        pos.push_back(pos[3 * size_t(from) + k]);
                // Colours must grow with the points, or the size test below would drop them.
                if (t.vertexColors.size() == n)
                    for (uint32_t from : s.sources)
                        t.vertexColors.push_back(t.vertexColors[from]);
                normals = std::move(s.normals);
                split = std::move(s.tris);
            }
        }
    }
    const uint32_t drawn = uint32_t(pos.size() / 3);
    v.pos = pos.data();
    v.vertexCount = drawn;
    v.normals = normals.empty() ? nullptr : normals.data();
    v.tris = split.empty() ? t.tris.data() : split.data();
    v.triangleCount = uint32_t(t.tris.size() / 3);
    // Face numbers and colours are passed on only when their count fits exactly; a partial array
    // would be read past its end.
    v.triFace = t.triFace.size() == v.triangleCount ? t.triFace.data() : nullptr;
    v.triColors = t.triColors.size() == v.triangleCount ? t.triColors.data() : nullptr;
    v.vertexColors = t.vertexColors.size() == drawn ? t.vertexColors.data() : nullptr;
    // A style without edges drops those the tessellation made anyway, and the isolines with them.
    const bool noEdges = t.edges.empty() || (item.styleNoEdges && !t.tris.empty());
    v.edges = noEdges ? nullptr : t.edges.data();
    v.edgeCount = noEdges ? 0 : uint32_t(t.edges.size() / 2);
    if (!noEdges && !t.isolines.empty()) {
        v.isolines = t.isolines.data();
        v.isolineCount = uint32_t(t.isolines.size() / 2);
    }
    // A solid is closed whatever its vertices carry beside their positions (vertices split for
    // normals, colours or texture coordinates): the section cap needs only the positions.
    v.closedSolid =
        t.closed || (m_sink.needsClosedness() && closedSurfaceOf(item.gid, pos.data(), n, t));
    Attr lit = item.attr;
    lit.lit = item.attr.lit && t.lit;
    m_sink.mesh(lit, mm, v);
}

// Fills in what the sink needs to know about one geometry and returns false when it is not to be
// drawn in this pass. It must run before the handler, which relies on the item's matrix and its
// faces and edges flags.
bool Walker::attributes(Item& item, const KindEntry& entry) {
    const Frame& f = item.frame;
    Attr& a = item.attr;
    a.geometryKind = item.kind;
    uint32_t c = f.byBlockColor;
    // The geometry's own colour comes first, then the entity's colour for this part, then the
    // block colour.
    if (!resolve(item.g->getColor(), item.layer, f.byBlockColor, c)) {
        if (!resolve(item.entity->getColor(entry.part), item.layer, f.byBlockColor, c))
            c = f.byBlockColor;
    }
    a.color = c;
    a.opacity = opacityAfter(item.g->getTransparency(), f.opacity);
    // The face options of the entity's own visual style over the view's.
    bool styleEdges = true;
    if (entry.part == KvLm::kFaces) {
        // The view's style is read once per walker, at the first face geometry, and serves as the
        // base for entities with a style of their own.
        if (!m_viewStyleKnown) {
            m_viewStyle = StyleFaceOptions::of(m_walk.view->getVisualStyle());
            m_viewStyleKnown = true;
        }
        const KvLmVisualStyleId own = item.entity->getVisualStyle();
        const StyleFaceOptions o =
            own.isNull() ? m_viewStyle : StyleFaceOptions::of(own).over(m_viewStyle);
        namespace O = KvLmVisualStyleOption;
        // A single face colour replaces the resolved one only when it fits in 24 bits, which also
        // keeps the conversion from double in range.
        if (o.hasColorMode && o.colorMode == O::kFaceColorModeSingle && o.hasColor &&
            o.color >= 0 && o.color <= double(0xFFFFFF))
            a.color = 0xFF000000u | (uint32_t(o.color) & 0xFFFFFFu);
        a.opacity *= o.opacityFactor();
        styleEdges = !o.hasEdges || o.edges != 0.0;
    }
    // Comes before the pick record is made, so a geometry that is invisible or belongs to the
    // other pass leaves no record.
    if (a.opacity <= 0.0f || !m_sink.wants(a.opacity < 1.0f))
        return false;
    a.lineWidth = widthOf(item.g->getLineWeight(), f.lineWidth);
    a.sectionable = f.sectionable;
    a.sectionFilled = f.sectionFilled;
    matchHighlight(f, item.gid, a);
    a.pickIndex = pickIndexFor(f, item.gid, item.kind, entry);
    item.matrix = times(f.matrix, item.g->getModelingMatrix());
    item.faces = m_sink.needsFaces();
    // When the sink wants no faces, edges are all that is left to draw, so neither the sink's
    // answer nor the style can turn them off.
    item.edges = (m_sink.needsEdges() && styleEdges) || !item.faces;
    item.styleNoEdges = !styleEdges && item.faces;
    return true;
}

StyleFaceOptions StyleFaceOptions::of(const KvLmVisualStyleId& id) {
    StyleFaceOptions o;
    KvLmVisualStylePtr vs = id.isNull() ? KvLmVisualStylePtr() : id.openObject();
    if (vs.isNull())
        return o;
    namespace O = KvLmVisualStyleOption;
    // An option the style does not have keeps the default value with its flag off, so absence can
    // be told from a value of 0.
    auto read = [&](int32_t code, bool& has, double& value) {
        has = vs->hasOption(code);
        if (has)
            value = vs->getOption(code);
    };
    read(O::kFaceColorMode, o.hasColorMode, o.colorMode);
    read(O::kFaceColor, o.hasColor, o.color);
    read(O::kFaceModifiers, o.hasModifiers, o.modifiers);
    read(O::kFaceOpacity, o.hasOpacity, o.opacity);
    read(O::kEdgeModel, o.hasEdges, o.edges);
    return o;
}

float StyleFaceOptions::opacityFactor() const {
    namespace O = KvLmVisualStyleOption;
    // The modifier bits can switch the opacity off, but a style without them lets it count.
    const bool opacityOn = !hasModifiers || (int64_t(modifiers) & O::kOpacityModifier);
    // Only values from 0 up to but not including 1 take effect: 0.3 gives 0.3, while 1.5, a
    // negative number or NaN gives 1, which leaves the geometry's own opacity alone.
    return opacityOn && hasOpacity && std::isfinite(opacity) && opacity >= 0.0 && opacity < 1.0
               ? float(opacity)
               : 1.0f;
}

// Merges option by option, not style by style: an entity's style may set the colour mode while the
// colour still comes from the view's style.
StyleFaceOptions StyleFaceOptions::over(const StyleFaceOptions& under) const {
    StyleFaceOptions o = under;
    auto take = [](bool has, double value, bool& outHas, double& out) {
        if (has) {
            outHas = true;
            out = value;
        }
    };
    take(hasColorMode, colorMode, o.hasColorMode, o.colorMode);
    take(hasColor, color, o.hasColor, o.color);
    take(hasModifiers, modifiers, o.hasModifiers, o.modifiers);
    take(hasOpacity, opacity, o.hasOpacity, o.opacity);
    take(hasEdges, edges, o.hasEdges, o.edges);
    return o;
}

// Opens one geometry, settles its layer and passes it to its kind's handler.
void Walker::geometry(const KvLmGeometryDataId& gid, const KvLmEntityPtr& e, const Frame& f,
                      const KvLmLayerDef& entityLayer) {
    const int32_t kind = gid.getType();
    KvLmGeometryDataPtr g = gid.openObject(nullptr);
    if (g.isNull() || !g->getVisibility().isVisible())
        return;
    KvLmLayerDef gl = g->getLayer();
    // A default layer means the entity's, which entity() has already tested, so only a layer of
    // the geometry's own is checked here.
    if (gl.getType() != KvLmLayerDef::kDefault && !layerShown(gl))
        return;
    const KvLmLayerDef& layer = gl.getType() != KvLmLayerDef::kDefault ? gl : entityLayer;
    const KindEntry& entry = kindEntry(kind);
    Item item{gid, kind, g, e, f, layer, Attr(), KvGeMatrix3d()};
    // Nesting kinds get the bare item with the inherited frame, without attributes, pass test or
    // pick record. Their handler is called unchecked, so a table entry marked nesting must have
    // one.
    if (entry.nesting) {
        entry.handler(*this, item);
        return;
    }
    if (!attributes(item, entry) || !entry.handler)
        return;
    entry.handler(*this, item);
}

// Gives the render mode in force: the view's own, unless its visual style is usable and says
// something about faces. A null view gives 0.
int drawingMode(const KvLmGsViewPtr& view) {
    if (view.isNull())
        return 0;
    const int mode = view->getRenderMode();
    const KvLmVisualStyleId styleId = view->getVisualStyle();
    if (styleId.isNull())
        return mode;
    KvLmGsDevicePtr device = view->getDevice().openObject();
    KvLmVisualStylePtr style = styleId.openObject();
    if (device.isNull() || style.isNull() || !device->getOptionBool(12))
        return mode;
    namespace O = KvLmVisualStyleOption;
    // A style that says nothing about faces leaves the drawing to the render mode.
    if (!style->hasOption(O::kFaces) && !style->hasOption(O::kWireframe))
        return mode;
    // Wireframe wins over the shading options, and switching faces off has the same effect.
    if (style->getOption(O::kWireframe) != 0.0 || style->getOption(O::kFaces) == 0.0)
        return KvLmRenderMode::kWireframe;
    const bool smooth = style->getOption(O::kSmoothLighting) != 0.0;
    const bool edges = style->getOption(O::kEdges) != 0.0;
    // For example, faces on, smooth lighting off and edges on gives flat shading with wireframe.
    if (smooth)
        return edges ? KvLmRenderMode::kGouraudShadedWithWireframe : KvLmRenderMode::kGouraudShaded;
    return edges ? KvLmRenderMode::kFlatShadedWithWireframe : KvLmRenderMode::kFlatShaded;
}

void walkView(Walk& walk, Sink& sink) {
    if (walk.view.isNull())
        return;
    Walker(walk, sink).run();
}

// Lists the filtered entities as pairs of model and entity serial, for cutting into runs. An empty
// list can also mean that there is no filter or that a model appears twice; given to walkRuns it
// draws nothing, so the caller has to walk the view whole in those cases.
EntityList entitiesOf(const Walk& walk) {
    EntityList out;
    if (walk.view.isNull() || !walk.entityFilter)
        return out;
    std::vector<uint64_t> seen;
    for (int32_t i = 0; i < walk.view->numModels(); ++i) {
        const KvLmModelId mid = walk.view->modelAt(i);
        if (!walk.onlyModel.isNull() && mid != walk.onlyModel)
            continue;
        // A model the view holds twice is walked twice: no runs then.
        if (std::find(seen.begin(), seen.end(), mid.serial()) != seen.end())
            return {};
        seen.push_back(mid.serial());
        auto only = walk.entityFilter->find(mid.serial());
        if (only == walk.entityFilter->end())
            continue;
        // Pairs follow the walk's own order, so consecutive runs put one after another give the
        // order of a single walk.
        for (uint64_t serial : only->second)
            out.emplace_back(mid.serial(), serial);
    }
    return out;
}

size_t walkRunCount(size_t count) {
    // Small walks are not worth the threads' start.
    constexpr size_t kPerRun = 512;
    const size_t threads = KvLmRasterThreadPool::shared().threadCount();
    // 300 entities make 1 run and 2000 make 3; the upper bound is four runs for each thread of the
    // pool.
    return std::clamp<size_t>(count / kPerRun, 1, 4 * threads);
}

// Draws the entities in `runs` parallel walks, each with its own sink and pick list. Pick indices
// start at 1 in every run, so they are to be looked up in that run's entry of `records`.
void walkRuns(const Walk& base, const EntityList& entities, size_t runs,
              const std::function<Sink&(size_t)>& sinkOf,
              std::vector<std::vector<PickRecord>>& records) {
    runs = std::max<size_t>(runs, 1);
    // The callers' sinks may hold references to the runs' record lists: keep them in place.
    records.resize(runs);
    for (std::vector<PickRecord>& r : records)
        r.clear();
    std::vector<std::unordered_map<uint64_t, std::vector<uint64_t>>> filters(runs);
    for (size_t r = 0; r < runs; ++r) {
        // Neighbouring runs share their boundary, so no entity is lost or drawn twice: 10 entities
        // in 3 runs give 0 to 3, 3 to 6 and 6 to 10, the ends not included.
        const size_t first = entities.size() * r / runs, last = entities.size() * (r + 1) / runs;
        for (size_t i = first; i < last; ++i)
            filters[r][entities[i].first].push_back(entities[i].second);
    }
    // The body refers to locals of this function, so it relies on parallelFor returning only when
    // the runs are done. `sinkOf` is called inside the runs and must allow calls from several
    // threads at once.
    KvLmRasterThreadPool::shared().parallelFor(uint32_t(runs), [&](uint32_t r) {
        // Each run changes its own copy of the walk, so the pointers set below do not collide.
        Walk walk = base;
        walk.picks = &records[r];
        walk.entityFilter = &filters[r];
        walkView(walk, sinkOf(r));
    });
}

} // namespace LmGs
