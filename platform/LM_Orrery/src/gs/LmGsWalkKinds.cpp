// What the scene walk does with each geometry kind: one function per kind, reached through a
// table indexed by the kind.
#include "../LmConv.h"
#include "LmGsGrid.h"
#include "LmGsSnap.h"
#include "LmGsText.h"
#include "LmGsWalker.h"

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmModel.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace LmGs {

namespace {

// Triangles from the point c (added last) to each edge of the closed outline of the first `n`
// points; unlit, as filled outlines are.
void fillFromCentre(Tess& t, const V3& c, uint32_t n) {
    const uint32_t centre = t.add(c.x, c.y, c.z);
    for (uint32_t i = 0; i < n; ++i)
        t.tri(centre, i, (i + 1) % n, 0);
    t.lit = false;
}

// RGBA per vertex from RGB colours; unset ones take the fallback.
void vertexColorsInto(Tess& t, const std::vector<KvLmRGBColorDef>& vc, uint32_t fallback) {
    t.vertexColors.resize(vc.size());
    for (size_t i = 0; i < vc.size(); ++i) {
        uint8_t r = 0, g = 0, b = 0;
        t.vertexColors[i] = vc[i].getColor(r, g, b)
                                ? (0xFF000000u | r | uint32_t(g) << 8 | uint32_t(b) << 16)
                                : fallback;
    }
}

// Points handed over relative to the first, so that floats keep their precision far from the
// origin.
void pointsInto(Walker& walker, const Item& it, const std::vector<KvGePoint3d>& pts,
                const uint32_t* colors, float size) {
    if (pts.empty())
        return;
    const KvGePoint3d b = pts[0];
    std::vector<float> pos(pts.size() * 3);
    for (size_t i = 0; i < pts.size(); ++i) {
        pos[3 * i] = float(pts[i].x - b.x);
        pos[3 * i + 1] = float(pts[i].y - b.y);
        pos[3 * i + 2] = float(pts[i].z - b.z);
    }
    walker.sink().points(it.attr, translatedBy(it.matrix, b.x, b.y, b.z), pos.data(),
                         uint32_t(pts.size()), colors, size);
}

// A plain stored shell from its cache (its points, triangles, normals and edges); false when the
// shell needs the general road (colours, hidden faces, vertex display).
bool fastShell(Walker& walker, const Item& it, const KvLmShellDataPtr& d) {
    if (d->hasFaceColors() || d->hasVertexColors() || d->hasFaceVisibilities() ||
        d->getShowOnlyVertices())
        return false;
    bool showVertices = false;
    int32_t size = 0;
    d->getShowVertices(showVertices, size);
    if (showVertices)
        return false;
    const LmStore::Node* n = LmStore::findNode(it.gid.serial(), LmStore::Kind::kGeometry);
    const LmStore::Float3* f = n ? n->get<LmStore::Float3>(LmStore::kPoints) : nullptr;
    const std::vector<int32_t>* fl = n ? n->get<std::vector<int32_t>>(LmStore::kFaces) : nullptr;
    if (!f || !fl || f->count() == 0 || f->count() > 0x3FFFFFFFu)
        return false;
    const Walk& walk = walker.walk();
    // A sink that draws all edges alike gets each once (the faces' outlines give most twice).
    const bool once = it.edges && walker.sink().edgesOnce(it.attr);
    Attr lit = it.attr;
    lit.lit = !d->getDisableLighting();
    const bool smooth = it.faces && walker.sink().smoothShading(lit);
    // A sink that draws the edges from the triangles' sides may take every side of a face list
    // of triangles: a first frame then needs no list of each edge once (made when the scene
    // was prepared, and used then).
    MeshView everySide;
    everySide.everySide = true;
    const bool mayTakeEverySide =
        once && !walk.simplify && walker.sink().drawsEdgeSides(lit, everySide);
    std::shared_ptr<ShellCache> c =
        shellCache(it.gid.serial(), n, *f, *fl, it.edges && !walk.simplify && !once,
                   once && !walk.simplify && !mayTakeEverySide, smooth && !walk.simplify);
    // Quick frames draw big shells simplified (made ahead of them when the scene was prepared).
    const ShellLod* lod = walk.simplify && c->triangleCount >= ShellCache::kSimplifyFrom
                              ? c->simplified(*n, it.edges)
                              : nullptr;
    MeshView v;
    if (lod) {
        v.pos = lod->pos.data();
        v.vertexCount = uint32_t(lod->pos.size() / 3);
        if (it.faces) {
            v.tris = lod->tris.data();
            v.triangleCount = uint32_t(lod->tris.size() / 3);
            v.triFace = lod->triFace.data();
            v.normals = smooth ? lod->normals.data() : nullptr;
        }
        if (it.edges) {
            v.edges = lod->edges.data();
            v.edgeCount = uint32_t(lod->edges.size() / 2);
        }
    } else {
        const bool sidesOfAll = mayTakeEverySide && c->triangleList && !c->edgesOnceMade();
        c->addEdges(*fl, it.edges && !once, once && !sidesOfAll);
        if (smooth)
            c->shade(*n);
        // Smooth shading draws the points and triangles it split at creases (the stored points
        // first, so edges and picks name stored vertices in either).
        const BigArray<float>& pos = smooth ? c->shadedPoints() : c->pos;
        const BigArray<uint32_t>& tris = smooth ? c->shadedTriangles() : c->storedTriangles();
        v.pos = pos.data();
        v.vertexCount = smooth ? uint32_t(pos.size() / 3) : c->storedVertices;
        if (it.faces) {
            v.tris = tris.data();
            v.triangleCount = uint32_t(tris.size() / 3);
            v.triFace = c->faceOfTriangles();
            v.normals = smooth ? c->normals.data() : nullptr;
            v.closedSolid = walker.sink().needsClosedness() && c->isClosed(*f);
        }
        if (it.edges && sidesOfAll) {
            v.sideTris = tris.data();
            v.sideTriCount = uint32_t(tris.size() / 3);
            v.everySide = true;
        } else if (it.edges) {
            const BigArray<uint32_t>& edges = once ? c->edgesOnce : c->edges;
            v.edges = edges.data();
            v.edgeCount = uint32_t(edges.size() / 2);
            if (once && c->ownedSides.size() == tris.size() / 3) {
                v.sideTris = tris.data();
                v.sideTriCount = uint32_t(c->ownedSides.size());
                v.ownedSides = c->ownedSides.data();
                v.looseEdges = c->looseEdges.data();
                v.looseEdgeCount = uint32_t(c->looseEdges.size() / 2);
            }
        }
        if (walker.sink().wantsTrees() && c->triangleCount >= ShellCache::kTreeFrom) {
            if (it.faces)
                v.triTree = &c->triangleTree(*f);
            if (it.edges)
                v.edgeTree = &c->edgeTree(*f);
        }
    }
    v.keepAlive = c;
    const KvGeMatrix3d mm = translatedBy(it.matrix, f->base[0], f->base[1], f->base[2]);
    if (!it.faces) {
        // Edges with their tree go as a mesh of edges alone, so the sink can cut them.
        if ((v.edgeCount || v.everySide) && !v.edgeTree && (v.ownedSides || v.everySide) &&
            walker.sink().edgeSides(lit, mm, v))
            return true;
        if (v.everySide) {
            // (Not taken after all: every side as a line, which draws what each once draws.)
            std::vector<uint32_t> sides(6 * size_t(v.sideTriCount));
            for (size_t t = 0; t < v.sideTriCount; ++t)
                for (size_t k = 0; k < 3; ++k) {
                    sides[6 * t + 2 * k] = v.sideTris[3 * t + k];
                    sides[6 * t + 2 * k + 1] = v.sideTris[3 * t + (k + 1) % 3];
                }
            walker.sink().lines(lit, mm, v.pos, v.vertexCount, sides.data(), v.sideTriCount * 3);
            return true;
        }
        if (v.edgeCount && v.edgeTree)
            walker.sink().mesh(lit, mm, v);
        else if (v.edgeCount)
            walker.sink().keptLines(lit, mm, v.pos, v.vertexCount, v.edges, v.edgeCount,
                                    v.keepAlive);
        return true;
    }
    walker.sink().mesh(lit, mm, v);
    return true;
}

// A sub-entity geometry: an entity of its own inside the holder, under its matrix (the geometry
// and the nested entity are one object with one matrix).
void walkSubEntity(Walker& walker, Item& it) {
    const Frame& f = it.frame;
    KvLmEntityPtr sub = it.gid.openAsSubEntity();
    if (sub.isNull() || f.geometries.size() > 32)
        return;
    Frame inner = f;
    inner.geometries.push_back(it.gid);
    inner.matrix = times(f.matrix, sub->getModelingMatrix());
    uint32_t c;
    if (walker.resolve(sub->getColor(), it.layer, f.byBlockColor, c))
        inner.byBlockColor = c;
    inner.opacity = Walker::opacityAfter(sub->getTransparency(), f.opacity);
    inner.lineWidth = Walker::widthOf(sub->getLineWeight(), f.lineWidth);
    if (!sub->getVisibility().isVisible())
        return;
    walker.geometries(sub, inner, it.layer);
}

// A block reference inside an entity: the block's entities under the geometry's matrix.
void walkSubInsert(Walker& walker, Item& it) {
    const Frame& f = it.frame;
    KvLmInsertDataPtr ins = it.gid.openAsInsert();
    KvLmBlockPtr block = ins.isNull() ? KvLmBlockPtr() : ins->getBlock().openObject();
    if (block.isNull())
        return;
    Frame inner = f;
    inner.geometries.push_back(it.gid);
    inner.matrix = times(f.matrix, it.g->getModelingMatrix());
    KvLmEntityIterator iter = block->getEntitiesIterator();
    for (; !iter.done(); iter.step())
        walker.entity(iter.current(), inner);
}

// How what a kind tessellated goes to the sink.
enum class Drawn {
    kNothing,     ///< the kind drew what it draws itself, or there is nothing to draw
    kLines,       ///< its edges as lines
    kFaces,       ///< as faces
    kAsSinkDraws, ///< as faces when the sink draws faces, else its edges as lines
};

using Id = KvLmGeometryDataId;

// The item's data opened by `Open`: an opener of the geometry's id, or a function of the item.
template <auto Open>
auto openData(const Item& it) {
    if constexpr (std::is_member_function_pointer_v<decltype(Open)>)
        return (it.gid.*Open)(nullptr);
    else
        return Open(it);
}

// The handler of a kind drawn from its data: opens it with `Open` and, when it is there, has
// `Draw` draw it or tessellate it into t, which goes to the sink as Draw says.
template <auto Open, auto Draw>
void drawKind(Walker& walker, Item& it) {
    const auto d = openData<Open>(it);
    if (d.isNull())
        return;
    Tess t;
    const Drawn drawn = Draw(walker, it, d, t);
    if (drawn != Drawn::kNothing)
        walker.emit(it, t, drawn == Drawn::kLines || (drawn == Drawn::kAsSinkDraws && !it.faces));
}

// A geometry's points as tessellation points.
std::vector<V3> pointsOf(const std::vector<KvGePoint3d>& points) {
    std::vector<V3> out;
    for (const auto& q : points)
        out.push_back(V3(q));
    return out;
}

// The closed outline of the points, filled from the point c when the geometry is filled.
Drawn closedOutline(const Item& it, Tess& t, const std::vector<V3>& pts, const V3& c) {
    polylineInto(t, pts, true);
    if (!it.g->getFilled())
        return Drawn::kLines;
    fillFromCentre(t, c, uint32_t(pts.size()));
    return Drawn::kFaces;
}

Drawn drawPolyline(Walker& walker, const Item& it, const KvLmPolylineDataPtr& d, Tess& t) {
    const std::vector<V3> pts = pointsOf(d->getPoints());
    if (pts.size() == 1) {
        float p[3] = {0, 0, 0};
        KvGeMatrix3d mm = translatedBy(it.matrix, pts[0].x, pts[0].y, pts[0].z);
        walker.sink().points(it.attr, mm, p, 1, nullptr, std::max(it.attr.lineWidth, 3.0f));
        return Drawn::kNothing;
    }
    polylineInto(t, pts, false);
    return Drawn::kLines;
}

Drawn drawPolygon(Walker&, const Item& it, const KvLmPolygonDataPtr& d, Tess& t) {
    const std::vector<V3> pts = pointsOf(d->getPoints());
    polylineInto(t, pts, true);
    if (!it.g->getFilled() || pts.size() < 3)
        return Drawn::kLines;
    fanInto(t, 0, uint32_t(pts.size()), 0);
    t.lit = false;
    return Drawn::kFaces;
}

Drawn drawCircle(Walker&, const Item& it, const KvLmCircleDataPtr& d, Tess& t) {
    V3 u, v;
    basis(V3(d->getNormal()), u, v);
    double r = d->getRadius();
    V3 c0(d->getCenter());
    std::vector<V3> pts = arcPoints(c0, u * r, v * r, 0, 2 * kPi);
    pts.pop_back();
    return closedOutline(it, t, pts, c0);
}

// Arcs and wedges of circles, read through the arc's interface.
KvLmCircleArcDataPtr openCircleArc(const Item& it) {
    return it.kind == KvLmGeometryType::kCircularArc
               ? it.gid.openAsCircleArc()
               : KvLmCircleArcDataPtr(it.gid.openAsCircleWedge());
}

Drawn drawCircleArc(Walker&, const Item& it, const KvLmCircleArcDataPtr& d, Tess& t) {
    V3 c0, u, v;
    double r, sweep;
    V3 s(d->getStart()), mid(d->getMiddle()), en(d->getEnd());
    if (!circleThrough(s, mid, en, c0, u, v, r, sweep)) {
        polylineInto(t, {s, mid, en}, false);
        return Drawn::kLines;
    }
    std::vector<V3> pts = arcPoints(c0, u * r, v * r, 0, sweep);
    if (it.kind != KvLmGeometryType::kCircleWedge) {
        polylineInto(t, pts, false);
        return Drawn::kLines;
    }
    pts.push_back(c0);
    polylineInto(t, pts, true);
    if (!it.g->getFilled())
        return Drawn::kLines;
    const uint32_t centre = uint32_t(pts.size() - 1);
    for (uint32_t i = 0; i + 1 < centre; ++i)
        t.tri(centre, i, i + 1, 0);
    t.lit = false;
    return Drawn::kFaces;
}

// Ellipses and elliptic arcs, read through the ellipse's interface.
KvLmEllipseDataPtr openEllipse(const Item& it) {
    return it.kind == KvLmGeometryType::kEllipse ? it.gid.openAsEllipse()
                                                 : KvLmEllipseDataPtr(it.gid.openAsEllipticArc());
}

Drawn drawEllipse(Walker&, const Item& it, const KvLmEllipseDataPtr& d, Tess& t) {
    V3 c0(d->getCenter());
    V3 u = V3(d->getMajorPoint()) - c0, v = V3(d->getMinorPoint()) - c0;
    double a0 = 0, a1 = 2 * kPi;
    if (it.kind == KvLmGeometryType::kEllipticArc) {
        KvLmEllipticArcDataPtr arc = it.gid.openAsEllipticArc();
        a0 = arc->getStartParam();
        a1 = arc->getEndParam();
        if (a1 < a0)
            a1 += 2 * kPi;
    }
    std::vector<V3> pts = arcPoints(c0, u, v, a0, a1);
    if (it.kind == KvLmGeometryType::kEllipse) {
        pts.pop_back();
        return closedOutline(it, t, pts, c0);
    }
    polylineInto(t, pts, false);
    return Drawn::kLines;
}

// A text that does not rotate with the scene: its baseline and up direction are the screen's,
// and its position is the point the alignment mode names (0-14: "Left", "Center", "Right",
// "Aligned", "Middle", "Fit", then top, middle and bottom rows of left, centre and right).
void faceTheScreen(TextRun& run, const KvGeMatrix3d& eyeToWorld, const KvGeMatrix3d& toWorld,
                   int32_t alignment) {
    const KvGeMatrix3d toLocal = toWorld.inverse();
    auto localDir = [&](int column) {
        const auto& e = eyeToWorld.entry;
        V3 w(e[0][column], e[1][column], e[2][column]);
        const auto& l = toLocal.entry;
        return V3(l[0][0] * w.x + l[0][1] * w.y + l[0][2] * w.z,
                  l[1][0] * w.x + l[1][1] * w.y + l[1][2] * w.z,
                  l[2][0] * w.x + l[2][1] * w.y + l[2][2] * w.z)
            .unit();
    };
    const V3 x = localDir(0), y = localDir(1);
    if (x.len() == 0 || y.len() == 0)
        return;
    double width = run.height * 0.6 * double(run.text.size()) * run.widthFactor;
    if (textAvailable() && !run.text.empty()) {
        const TextMask mask = textMask(run.text, run.typeface, run.bold, run.italic);
        if (mask.texture)
            width = mask.width * run.height * run.widthFactor;
    }
    double across = 0, up = 0;
    switch (alignment) {
    case 1:
    case 4:
    case 7:
    case 10:
    case 13:
        across = 0.5;
        break;
    case 2:
    case 8:
    case 11:
    case 14:
        across = 1.0;
        break;
    default:
        break;
    }
    switch (alignment) {
    case 4:
    case 9:
    case 10:
    case 11:
        up = 0.5;
        break;
    case 6:
    case 7:
    case 8:
        up = 1.0;
        break;
    default:
        break;
    }
    const V3 o = V3(run.origin[0], run.origin[1], run.origin[2]) - x * (width * across) -
                 y * (run.height * up);
    run.origin[0] = o.x, run.origin[1] = o.y, run.origin[2] = o.z;
    run.xDir[0] = x.x, run.xDir[1] = x.y, run.xDir[2] = x.z;
    run.yDir[0] = y.x, run.yDir[1] = y.y, run.yDir[2] = y.z;
}

Drawn drawText(Walker& walker, const Item& it, const KvLmTextDataPtr& d, Tess&) {
    TextRun run;
    const KvString s = d->getString();
    run.text.assign(s.c_str(), s.length());
    V3 n(d->getNormal());
    V3 u, v;
    if (n.len() == 0)
        n = V3(0, 0, 1);
    n = n.unit();
    // The baseline follows the world x axis projected into the text plane.
    u = (V3(1, 0, 0) - n * n.x).unit();
    if (u.len() == 0)
        basis(n, u, v);
    v = n.cross(u);
    double rot = d->getRotation();
    V3 x = u * std::cos(rot) + v * std::sin(rot);
    V3 y = n.cross(x);
    V3 o(d->getPosition());
    run.origin[0] = o.x, run.origin[1] = o.y, run.origin[2] = o.z;
    run.xDir[0] = x.x, run.xDir[1] = x.y, run.xDir[2] = x.z;
    run.yDir[0] = y.x, run.yDir[1] = y.y, run.yDir[2] = y.z;
    run.height = d->getSize() > 0 ? d->getSize() : 1.0;
    run.widthFactor = d->getWidthFactor() > 0 ? d->getWidthFactor() : 1.0;
    KvLmTextStyleId sid = d->getTextStyleDef().getTextStyle();
    if (sid.isNull())
        sid = it.entity->getTextStyle().getTextStyle();
    int32_t alignment = d->getAlignmentMode();
    if (KvLmTextStylePtr style = sid.openObject(); !style.isNull()) {
        KvLmTextFont font = style->getFont();
        run.typeface.assign(font.m_typeface.c_str(), font.m_typeface.length());
        run.bold = font.m_bold;
        run.italic = font.m_italic;
        if (d->getWidthFactor() <= 0 && style->getWidthFactor() > 0)
            run.widthFactor = style->getWidthFactor();
        if (alignment == 0)
            alignment = style->getAlignmentMode();
    }
    if (d->getNonRotatable() && walker.walk().view)
        faceTheScreen(run, walker.walk().view->eyeToWorldMatrix(), it.matrix, alignment);
    walker.sink().text(it.attr, it.matrix, run);
    return Drawn::kNothing;
}

Drawn drawShell(Walker& walker, const Item& it, const KvLmShellDataPtr& d, Tess& t) {
    if (fastShell(walker, it, d))
        return Drawn::kNothing;
    std::vector<KvGePoint3d> verts = d->getVertices();
    std::vector<int32_t> fl = d->getFaceList();
    std::vector<KvLmVisibilityDef> fv;
    const bool hasFv = d->hasFaceVisibilities();
    if (hasFv)
        fv = d->getFaceVisibilities(0, d->numFaces());
    bool onlyVertices = d->getShowOnlyVertices();
    if (onlyVertices)
        faceListInto(t, verts, {}, false, false, nullptr);
    else
        faceListInto(t, verts, fl, it.faces, it.edges, hasFv ? &fv : nullptr);
    t.lit = !d->getDisableLighting();
    if (d->hasVertexNormals() && !t.tris.empty()) {
        // The file's normals, as they are.
        const std::vector<KvGeVector3d> vn = d->getVertexNormals(0, d->numVertices());
        if (vn.size() == verts.size()) {
            t.normals.resize(3 * vn.size());
            for (size_t i = 0; i < vn.size(); ++i) {
                t.normals[3 * i] = float(vn[i].x);
                t.normals[3 * i + 1] = float(vn[i].y);
                t.normals[3 * i + 2] = float(vn[i].z);
            }
        }
    }
    if (d->hasFaceColors() && !t.triFace.empty()) {
        std::vector<KvLmColorDef> fc = d->getFaceColors(0, d->numFaces());
        t.triColors.resize(t.triFace.size());
        for (size_t i = 0; i < t.triFace.size(); ++i) {
            uint32_t col = it.attr.color;
            if (t.triFace[i] < fc.size())
                walker.resolve(fc[t.triFace[i]], it.layer, it.attr.color, col);
            t.triColors[i] = col;
        }
    }
    if (d->hasVertexColors()) {
        std::vector<KvLmRGBColorDef> vc = d->getVertexColors(0, d->numVertices());
        if (vc.size() == verts.size())
            vertexColorsInto(t, vc, it.attr.color);
    }
    bool showVerts = false;
    int32_t vsize = 0;
    d->getShowVertices(showVerts, vsize);
    if (onlyVertices || showVerts) {
        pointsInto(walker, it, verts, nullptr, float(std::max(vsize, 3)));
        if (onlyVertices)
            return Drawn::kNothing;
    }
    return Drawn::kAsSinkDraws;
}

Drawn drawMesh(Walker&, const Item& it, const KvLmMeshDataPtr& d, Tess& t) {
    int32_t rows = d->numRows(), cols = d->numColumns();
    std::vector<KvGePoint3d> verts = d->getVertices();
    if (rows < 1 || cols < 1 || size_t(rows) * size_t(cols) != verts.size())
        return Drawn::kNothing;
    for (const auto& q : verts)
        t.add(q);
    uint32_t face = 0;
    for (int32_t r = 0; r + 1 < rows; ++r) {
        for (int32_t cc = 0; cc + 1 < cols; ++cc, ++face) {
            uint32_t k = uint32_t(r * cols + cc);
            if (it.faces) {
                t.tri(k, k + 1, k + cols + 1, face);
                t.tri(k, k + cols + 1, k + cols, face);
            }
        }
    }
    if (it.edges) {
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t cc = 0; cc < cols; ++cc) {
                uint32_t k = uint32_t(r * cols + cc);
                if (cc + 1 < cols)
                    t.edge(k, k + 1);
                if (r + 1 < rows)
                    t.edge(k, k + cols);
            }
        }
    }
    t.lit = !d->getDisableLighting();
    return Drawn::kAsSinkDraws;
}

Drawn drawColoredShape(Walker&, const Item& it, const KvLmColoredShapeDataPtr& d, Tess& t) {
    std::vector<KvGePoint3d> verts = d->getVertices();
    faceListInto(t, verts, d->getFaceList(), it.faces, it.edges, nullptr);
    std::vector<KvLmRGBColorDef> vc = d->getVertexColors();
    if (vc.size() == verts.size())
        vertexColorsInto(t, vc, it.attr.color);
    t.lit = false;
    return Drawn::kAsSinkDraws;
}

Drawn drawSphere(Walker&, const Item&, const KvLmSphereDataPtr& d, Tess& t) {
    KvGeVector3d axis, meridian;
    d->getBasis(axis, meridian);
    sphereInto(t, V3(d->getCenter()), d->getRadius(), V3(axis), V3(meridian), 0);
    return Drawn::kAsSinkDraws;
}

Drawn drawCylinder(Walker&, const Item&, const KvLmCylinderDataPtr& d, Tess& t) {
    revolutionInto(t, pointsOf(d->getPoints()), d->getRadii(), d->getCaps(), 0);
    return Drawn::kAsSinkDraws;
}

Drawn drawBox(Walker&, const Item&, const KvLmBoxDataPtr& d, Tess& t) {
    boxInto(t, V3(d->getCenter()), d->getLength(), d->getWidth(), d->getHeight(),
            V3(d->getBaseNormal()), V3(d->getLengthDirection()));
    return Drawn::kAsSinkDraws;
}

Drawn drawNurbs(Walker&, const Item&, const KvLmNurbsDataPtr& d, Tess& t) {
    polylineInto(t,
                 nurbsPoints(d->getDegree(), d->getControlPoints(), d->getWeights(), d->getKnots(),
                             d->getStartParam(), d->getEndParam()),
                 false);
    return Drawn::kLines;
}

Drawn drawInfiniteLine(Walker& walker, const Item&, const KvLmInfiniteLineDataPtr& d, Tess& t) {
    V3 p0(d->getFirstPoint()), p1(d->getSecondPoint());
    V3 dir = (p1 - p0).unit();
    if (dir.len() == 0)
        return Drawn::kNothing;
    double far = walker.walk().sceneSize * 100.0;
    V3 s = d->getLineType() == 1 ? p0 - dir * far : p0;
    polylineInto(t, {s, p0 + dir * far}, false);
    return Drawn::kLines;
}

// A grid's major lines into `major`; its minor lines go to the sink first, in their colour.
Drawn drawGrid(Walker& walker, const Item& it, const KvLmGridDataPtr& d, Tess& major) {
    GridShape g;
    g.origin = V3(d->getOrigin());
    // With an axis point at the origin the grid draws with the step it chose.
    KvGeVector3d first, second;
    d->getAxes(first, second);
    g.first = V3(first);
    g.second = V3(second);
    g.type = d->getGridType();
    g.style = d->getGridStyle();
    g.crossSize = d->getCrossSize();
    KvLmColorDef minorColor;
    d->getMinor(g.minor, minorColor, g.xDivide, g.yDivide);
    // A count of 0 covers the scene and what the view shows with cells of the grid's step.
    double reach = walker.walk().sceneSize;
    if (const KvLmGsViewPtr& view = walker.walk().view) {
        const KvLmViewCamera cam = view->getCamera();
        reach = std::max(reach, (cam.m_target - d->getOrigin()).length() +
                                    0.5 * std::hypot(cam.m_fieldWidth, cam.m_fieldHeight));
    }
    auto cover = [&](int32_t count, double step) {
        if (count != 0)
            return count;
        const double n = step > 0.0 ? std::ceil(reach / step) : 1.0;
        return int32_t(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, double(kMaxGridCount)));
    };
    g.firstCount = cover(d->getFirstCount(), g.first.len());
    // The spokes of a radial grid are counted as they are.
    g.secondCount = g.type == 1 ? d->getSecondCount() : cover(d->getSecondCount(), g.second.len());
    // Cells smaller than the minimum cell area (square pixels, at least one pixel a side) are
    // not drawn one by one.
    KvLmGsRect rect;
    const KvLmGsViewPtr& view = walker.walk().view;
    KvLmGsDevicePtr device = view ? view->getDevice().openObject(0) : KvLmGsDevicePtr();
    if (device && device->getDeviceRect(rect) && rect.m_right != rect.m_left) {
        const double pixel = view->getCamera().m_fieldWidth / std::abs(rect.m_right - rect.m_left);
        const double side = std::max(std::sqrt(std::max(d->getMinCellArea(), 0.0)), 1.0);
        if (std::isfinite(pixel) && pixel > 0.0)
            g.minSpacing = pixel * side;
    }
    Tess minor;
    gridInto(g, major, minor);
    uint8_t r = 0, gr = 0, b = 0;
    if (!minor.edges.empty() && minorColor.getColor(r, gr, b)) {
        Item minorItem = it;
        minorItem.attr.color = 0xFF000000u | r | uint32_t(gr) << 8 | uint32_t(b) << 16;
        walker.emit(minorItem, minor, true);
    }
    return Drawn::kLines;
}

// Clouds of both kinds, read through the cloud's interface.
KvLmPointCloudDataPtr openPointCloud(const Item& it) {
    KvLmPointCloudDataPtr d = it.gid.openAsPointCloud();
    if (d.isNull())
        d = KvLmPointCloudDataPtr(it.gid.openAsRcsPointCloud());
    return d;
}

// A stored cloud's floats, drawn as they are relative to their base point (with its cells for a
// sink that cuts big clouds to what it needs).
void drawStoredCloud(Walker& walker, const Item& it, const LmStore::Node& n,
                     const KvLmPointCloudDataPtr& d) {
    const LmStore::Float3* f = n.get<LmStore::Float3>(LmStore::kPoints);
    if (!f || f->count() == 0 || f->count() > 0x3FFFFFFFu)
        return;
    const std::vector<int32_t>* c = n.get<std::vector<int32_t>>(LmStore::kPointColors);
    const bool colors = c && c->size() == f->count();
    const KvGeMatrix3d m = translatedBy(it.matrix, f->base[0], f->base[1], f->base[2]);
    const uint32_t* rgba = colors ? reinterpret_cast<const uint32_t*>(c->data()) : nullptr;
    const float size = float(std::max(d->getPointSize(), 1));
    if (walker.sink().wantsTrees() && f->count() >= CloudCells::kFrom) {
        const std::shared_ptr<const CloudCells> cells = cloudCells(n, *f);
        walker.sink().cloud(it.attr, m, it.matrix, f->xyz.data(), uint32_t(f->count()), rgba, size,
                            *cells);
    } else {
        walker.sink().points(it.attr, m, f->xyz.data(), uint32_t(f->count()), rgba, size);
    }
}

Drawn drawPointCloud(Walker& walker, const Item& it, const KvLmPointCloudDataPtr& d, Tess&) {
    if (const LmStore::Node* n = LmStore::findNode(it.gid.serial(), LmStore::Kind::kGeometry)) {
        drawStoredCloud(walker, it, *n, d);
        return Drawn::kNothing;
    }
    std::vector<KvGePoint3d> pts = d->getPoints();
    std::vector<uint32_t> colors;
    if (d->hasColors()) {
        colors = d->getColors(0, int32_t(pts.size()));
        for (uint32_t& col : colors)
            col |= 0xFF000000u;
    }
    pointsInto(walker, it, pts, colors.size() == pts.size() ? colors.data() : nullptr,
               float(std::max(d->getPointSize(), 1)));
    return Drawn::kNothing;
}

// The picture of a raster image as RGBA rows from the top, into the quad; none for a format or
// size it does not take.
void picturePixels(const KvLmRasterImagePtr& img, ImageQuad& q) {
    KvGeVector2d size = img->getSize();
    int w = int(size.x), h = int(size.y);
    std::vector<uint8_t> px = img->getPixelData();
    int fmt = img->getPixelFormat();
    int bpp = (fmt == 1 || fmt == 3) ? 4 : (fmt == 4 ? 2 : 3);
    size_t stride = (size_t(w) * bpp + 3) & ~size_t(3);
    if (!(w > 0 && h > 0 && w <= 16384 && h <= 16384 && fmt != 4 &&
          px.size() >= stride * size_t(h)))
        return;
    q.width = w;
    q.height = h;
    q.pixels = std::make_shared<std::vector<uint32_t>>(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up unless inverted.
        int src = img->isInverted() ? y : h - 1 - y;
        const uint8_t* row = px.data() + stride * size_t(src);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + size_t(x) * bpp;
            uint8_t r = p[0], gg = p[1], b = p[2];
            if (fmt == 2 || fmt == 3)
                std::swap(r, b);
            uint8_t al = bpp == 4 ? p[3] : 255;
            (*q.pixels)[size_t(y) * w + x] =
                r | uint32_t(gg) << 8 | uint32_t(b) << 16 | uint32_t(al) << 24;
        }
    }
}

Drawn drawRasterImage(Walker& walker, const Item& it, const KvLmRasterImageDataPtr& d, Tess&) {
    ImageQuad q;
    KvGePoint3d o;
    KvGeVector3d u, v;
    d->getOrientation(o, u, v);
    q.origin[0] = o.x, q.origin[1] = o.y, q.origin[2] = o.z;
    q.u[0] = u.x, q.u[1] = u.y, q.u[2] = u.z;
    q.v[0] = v.x, q.v[1] = v.y, q.v[2] = v.z;
    if (KvLmRasterImagePtr img = d->getImage().openObject(); !img.isNull())
        picturePixels(img, q);
    walker.sink().image(it.attr, it.matrix, q);
    return Drawn::kNothing;
}

void shellSelectable(const KvLmGeometryDataId& gid, bool& faces, bool& edges) {
    // Read from the stored shell (what its getters read) without opening it: picks ask this of
    // every shell they walk.
    const LmStore::Node* n =
        LmStore::findNode(gid.serial(), LmStore::Kind::kGeometry, KvLmGeometryType::kShell);
    if (n) {
        faces = LmConv::Conv<bool>::get(*n, LmStore::kFacesSelectable, true);
        edges = LmConv::Conv<bool>::get(*n, LmStore::kEdgesSelectable, true);
    }
}

void meshSelectable(const KvLmGeometryDataId& gid, bool& faces, bool& edges) {
    if (KvLmMeshDataPtr me = gid.openAsMesh(); !me.isNull()) {
        faces = me->getFacesSelectable();
        edges = me->getEdgesSelectable();
    }
}

namespace T = KvLmGeometryType;

struct KindRow {
    int32_t kind;
    KindEntry entry;
};

// One row per geometry kind, in kind order. Breps and progressive meshes draw nothing yet.
constexpr KindRow kKinds[] = {
    {T::kUndefinied, {}},
    {T::kPolyline, {drawKind<&Id::openAsPolyline, drawPolyline>, KvLm::kPolylines}},
    {T::kCircle, {drawKind<&Id::openAsCircle, drawCircle>, KvLm::kPolylines}},
    {T::kCircleWedge, {drawKind<openCircleArc, drawCircleArc>, KvLm::kPolylines}},
    {T::kCircularArc, {drawKind<openCircleArc, drawCircleArc>, KvLm::kPolylines}},
    {T::kEllipse, {drawKind<openEllipse, drawEllipse>, KvLm::kPolylines}},
    {T::kEllipticArc, {drawKind<openEllipse, drawEllipse>, KvLm::kPolylines}},
    {T::kPolygon, {drawKind<&Id::openAsPolygon, drawPolygon>, KvLm::kPolylines}},
    {T::kText, {drawKind<&Id::openAsText, drawText>, KvLm::kText}},
    {T::kShell, {drawKind<&Id::openAsShell, drawShell>, KvLm::kFaces, false, shellSelectable}},
    {T::kSphere, {drawKind<&Id::openAsSphere, drawSphere>, KvLm::kFaces}},
    {T::kCylinder, {drawKind<&Id::openAsCylinder, drawCylinder>, KvLm::kFaces}},
    {T::kSubInsert, {walkSubInsert, KvLm::kPolylines, true}},
    {T::kSubEntity, {walkSubEntity, KvLm::kPolylines, true}},
    {T::kNurbs, {drawKind<&Id::openAsNurbs, drawNurbs>, KvLm::kPolylines}},
    {T::kRasterImage, {drawKind<&Id::openAsRasterImage, drawRasterImage>, KvLm::kPolylines}},
    {T::kInfiniteLine, {drawKind<&Id::openAsInfiniteLine, drawInfiniteLine>, KvLm::kPolylines}},
    {T::kMesh, {drawKind<&Id::openAsMesh, drawMesh>, KvLm::kFaces, false, meshSelectable}},
    {T::kPointCloud, {drawKind<openPointCloud, drawPointCloud>, KvLm::kVertices}},
    {T::kGrid, {drawKind<&Id::openAsGrid, drawGrid>, KvLm::kPolylines}},
    {T::kColoredShape, {drawKind<&Id::openAsColoredShape, drawColoredShape>, KvLm::kFaces}},
    {T::kBox, {drawKind<&Id::openAsBox, drawBox>, KvLm::kFaces}},
    {T::kBrep, {nullptr, KvLm::kPolylines}},
    {T::kRcsPointCloud, {drawKind<openPointCloud, drawPointCloud>, KvLm::kVertices}},
    {T::kProgressiveMesh, {nullptr, KvLm::kPolylines}},
};

constexpr bool rowsInKindOrder() {
    int32_t i = 0;
    for (const KindRow& row : kKinds)
        if (row.kind != i++)
            return false;
    return i == T::kCount;
}
static_assert(rowsInKindOrder(), "the kind table has one row per geometry kind, in kind order");

} // namespace

const KindEntry& kindEntry(int32_t kind) {
    static constexpr KindEntry s_none;
    return kind >= 0 && kind < T::kCount ? kKinds[kind].entry : s_none;
}

} // namespace LmGs
