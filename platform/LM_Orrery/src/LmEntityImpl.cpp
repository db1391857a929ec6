// Interfaces of models, blocks, entities, inserts, lights and cameras.
#include "LmClosure.h"
#include "LmConv.h"
#include "LmImportCommon.h"
#include "LmObjectImpl.h"
#include "LmOpen.h"
#include "LmScene.h"
#include "LmSceneBounds.h"
#include "LmTally.h"
#include "gs/LmGsTessellate.h"

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmModel.h>

#include <algorithm>
#include <cmath>

namespace LmImpl {

namespace K = LmStore;
using namespace KvLmGeometryType;

// Maps a bit mask to the index of its lowest set bit among 2, 4, 8, 16 and 32, giving 0 to 4. With
// parts = 12 the test against 2 fails and the one against 4 succeeds, so the answer is 1 and bit 8
// is not looked at. Bit 0 is not tested, so 0 and 1 both give -1, which a caller must handle
// before using the result as an index.
int partIndex(int32_t parts) {
    for (int i = 0; i < 5; ++i)
        if (parts & (2 << i))
            return i;
    return -1;
}

namespace {

// How often a point-cloud append looks at the import's cancel flag.
constexpr uint64_t kReadsPerCancelCheck = 1u << 16;

// One NaN or infinite coordinate is enough to fail the point.
bool finite(const KvGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The keys and defaults of the two shadow switches, shared by getShadows and setShadows so that
// both use the same pair. Values are matched to the fields by position: cast first, receive
// second. An entity with neither stored casts and receives.
auto shadows() {
    return std::tuple{PropField<bool>{K::kCastShadows, true},
                      PropField<bool>{K::kReceiveShadows, true}};
}

/// Models and blocks.
template <class I>
class ContainerImpl : public ObjectImpl<I> {
public:
    using ObjectImpl<I>::ObjectImpl;
    using ObjectImpl<I>::node;
    // Lists only direct children of kind kEntity. Entities inside a block that an insert refers to
    // belong to that block and are not reached from here.
    KvLmEntityIterator getEntitiesIterator() const override {
        return childIds<KvLmEntityId>(node(), Kind::kEntity);
    }
    // Walks the children in stored order and skips other kinds, so the first child need not be the
    // answer. Gives a null id when the container is gone or holds no entity.
    KvLmEntityId getFirstEntity() const override {
        if (Node* n = node())
            for (const LmStore::NodePtr& c : n->children)
                if (c->kind == Kind::kEntity)
                    return KvLmEntityId::fromSerial(c->serial);
        return KvLmEntityId();
    }
    // Counted afresh on each call by adding the comparison's 0 or 1 for each child; no total is
    // kept that appends and removals would have to maintain. A container that is gone counts 0.
    uint32_t numEntities() const override {
        uint32_t count = 0;
        if (Node* n = node())
            for (const LmStore::NodePtr& c : n->children)
                count += c->kind == Kind::kEntity;
        return count;
    }
    // The type passed to add() ends up as the node's subKind, which getType reports and openEntity
    // uses to choose the implementation class. The four append methods differ mainly in that
    // value.
    KvLmEntityId appendEntity(const KvString& name) override {
        return add(KvLmEntityId::kEntity, name);
    }
    // The insert is created first and then looked up by its new serial to receive the block
    // reference. If the container is gone, add() returns a null id, the lookup finds nothing and
    // that null id is returned. The block is kept as a serial, not as a pointer, so
    // getSubEntitiesIterator has to look it up each time.
    KvLmEntityId appendInsert(const KvString& name, const KvLmBlockId& block) override {
        KvLmEntityId id = add(KvLmEntityId::kInsert, name);
        if (Node* e = LmStore::findNode(id.serial(), Kind::kEntity))
            e->setRef(K::kBlock, block.serial());
        return id;
    }
    KvLmEntityId appendLight(const KvString& name) override {
        return add(KvLmEntityId::kLight, name);
    }
    KvLmEntityId appendCamera(const KvString& name) override {
        return add(KvLmEntityId::kCamera, name);
    }
    // Goes by serial through the shared child removal, as removeGeometry does for entities.
    int32_t removeEntity(const KvLmEntityId& id) override {
        return this->removeChildNode(id.serial());
    }
    // Restricted to entity children, so a child of another kind stays in the container.
    void removeAllEntities() override { this->removeChildNodes(Kind::kEntity); }
    // Models and blocks take different routes to their bounds, chosen by the node's kind.
    // kNotFound means the container exists but no bounds were found, while kNullInterface means
    // the container itself is gone; callers should not read the first as a lost object.
    int32_t getExtents(KvGeExtents3d& extents) const override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        const bool found = n->kind == Kind::kModel ? LmScene::modelExtents(n, extents)
                                                   : LmScene::containerExtents(n, extents);
        return found ? KvLmResult::kOk : KvLmResult::kNotFound;
    }
    KvLmSelectabilityDef getSelectability() const override {
        return this->template prop<KvLmSelectabilityDef>(K::kSelectability);
    }
    // The unnamed flag has no effect here. The write is noted before the value is stored, under
    // the method's own name.
    int32_t setSelectability(const KvLmSelectabilityDef& v, bool) override {
        KvLmWriteCounters::note(this->m_serial, "setSelectability");
        return this->template setSwitchProp<KvLmSelectabilityDef>(K::kSelectability, v);
    }
    KvLmGeometryStatistic getGeometryStatistic() const override {
        return LmTally::geometryStatistic(node());
    }

private:
    // Common end of the append methods. Serial 0 stands for the null id, so a container that is
    // gone gives a null id and nothing is created.
    KvLmEntityId add(int32_t type, const KvString& name) {
        Node* n = node();
        return KvLmEntityId::fromSerial(n ? LmScene::appendEntity(n, type, name)->serial : 0);
    }
};

// Adds the model's own properties and its visibility lists to the container. Visibility rests on
// four entity lists: hidden and isolated, each in a stored and a per-session scope. The writers go
// through setList, which keeps an empty list as an absent key, and isEntityShown combines the
// four.
class ModelImpl : public ContainerImpl<KvLmModel> {
public:
    using ContainerImpl::ContainerImpl;
    KvLmModelId getId() const override { return KvLmModelId::fromSerial(m_serial); }
    int32_t getModelType() const override { return prop<int32_t>(K::kModelType, 0); }
    // LM_PROP pairs a getter and a setter over one key; its last argument is what the getter
    // answers while nothing is stored.
    LM_PROP(bool, getSectionable, setSectionable, K::kSectionable, true)
    bool getBlocksSelection() const override { return prop<bool>(K::kBlocksSelection, false); }
    // Written out by hand next to its getter because it stores through setSwitchProp, as
    // setSelectability does, and not through setProp.
    int32_t setBlocksSelection(const bool& v) override {
        KvLmWriteCounters::note(m_serial, "setBlocksSelection");
        return setSwitchProp<bool>(K::kBlocksSelection, v);
    }
    LM_PROP(bool, getGroundShadow, setGroundShadow, K::kGroundShadow, false)
    KvGeMatrix3d getModelingMatrix() const override {
        return prop<KvGeMatrix3d>(K::kModelingMatrix);
    }
    // Replaces the stored matrix instead of combining with it; the unnamed integer is ignored. An
    // entity's transformBy shows how a combined matrix is built by the caller.
    int32_t setModelingMatrix(const KvGeMatrix3d& m, int32_t) override {
        KvLmWriteCounters::note(m_serial, "setModelingMatrix");
        return setProp<KvGeMatrix3d>(K::kModelingMatrix, m);
    }
    LM_PROP(uint64_t, getIdentityValue, setIdentityValue, K::kIdentityValue, 0)

    void isolate(const std::vector<KvLmEntityId>& entities, bool perSession) override {
        // Replaces the scope's isolation list, unlike hide(), which adds to its list. An empty
        // vector therefore ends the isolation in that scope, since setList then erases the key.
        setList(perSession ? K::kIsolatedSession : K::kIsolated, entities);
    }
    // Merges into the scope's list, so earlier hidden entities stay hidden. An id already present
    // is not added again, and this also catches duplicates within the argument: hiding {B, B, C}
    // over {A, B} stores {A, B, C}.
    void hide(const std::vector<KvLmEntityId>& entities, bool perSession) override {
        const uint16_t key = perSession ? K::kHiddenSession : K::kHidden;
        std::vector<KvLmEntityId> all = prop<std::vector<KvLmEntityId>>(key);
        for (const KvLmEntityId& e : entities)
            if (std::find(all.begin(), all.end(), e) == all.end())
                all.push_back(e);
        setList(key, all);
    }
    // With `all` set the scope's list is dropped and `entities` is not read. Otherwise the named
    // ids are taken out and ids that were not hidden are passed over. Only one scope is touched:
    // an entity hidden in both remains hidden until it is unhidden in each.
    void unhide(const std::vector<KvLmEntityId>& entities, bool all, bool perSession) override {
        const uint16_t key = perSession ? K::kHiddenSession : K::kHidden;
        if (all) {
            setList(key, {});
            return;
        }
        std::vector<KvLmEntityId> list = prop<std::vector<KvLmEntityId>>(key);
        // Order of the remaining ids is kept. Removing the last one leaves an empty list, which
        // setList turns into an erased key.
        std::erase_if(list, [&](const KvLmEntityId& e) {
            return std::find(entities.begin(), entities.end(), e) != entities.end();
        });
        setList(key, list);
    }
    // Ends the isolation and shows what was hidden in the same scope: everything again.
    void unisolate(bool perSession) override {
        setList(perSession ? K::kIsolatedSession : K::kIsolated, {});
        setList(perSession ? K::kHiddenSession : K::kHidden, {});
    }
    // Decides from the model's four lists alone; the entity's own visibility property is not
    // consulted. Being hidden in either scope wins over being isolated, which is why the hidden
    // lists are checked first.
    bool isEntityShown(const KvLmEntityId& id) const override {
        for (uint16_t key : {K::kHidden, K::kHiddenSession}) {
            auto l = prop<std::vector<KvLmEntityId>>(key);
            if (std::find(l.begin(), l.end(), id) != l.end())
                return false;
        }
        // An empty isolation list sets no restriction; a filled one must contain the entity. Both
        // scopes apply together: with {A, B} isolated in one and {B, C} in the other, only B
        // passes, because A is missing from the second list and C from the first.
        for (uint16_t key : {K::kIsolated, K::kIsolatedSession}) {
            auto l = prop<std::vector<KvLmEntityId>>(key);
            if (!l.empty() && std::find(l.begin(), l.end(), id) == l.end())
                return false;
        }
        return true;
    }
    // True when either scope holds an isolation list. Hidden entities alone do not count as
    // isolation.
    bool isIsolated() const override {
        return !prop<std::vector<KvLmEntityId>>(K::kIsolated).empty() ||
               !prop<std::vector<KvLmEntityId>>(K::kIsolatedSession).empty();
    }
    // Returns one raw list, not the combined answer: an entity missing from the hidden list may
    // still be out of view because of an isolation. Use isEntityShown for the outcome.
    std::vector<KvLmEntityId> visibilityList(bool isolated, bool perSession) const override {
        const uint16_t key = isolated ? (perSession ? K::kIsolatedSession : K::kIsolated)
                                      : (perSession ? K::kHiddenSession : K::kHidden);
        return prop<std::vector<KvLmEntityId>>(key);
    }

private:
    // Keeps the rule that an empty list is never written through here: the key is erased, so
    // "nothing hidden" has a single form in the properties. Does nothing when the model is gone.
    void setList(uint16_t key, const std::vector<KvLmEntityId>& v) {
        if (Node* n = node()) {
            if (v.empty())
                n->props.erase(key);
            else
                LmConv::Conv<std::vector<KvLmEntityId>>::set(*n, key, v);
        }
    }
};

// A block has the container's behaviour and adds only its id type. Its extents take the
// containerExtents branch because its node is not of kind kModel.
class BlockImpl : public ContainerImpl<KvLmBlock> {
public:
    using ContainerImpl::ContainerImpl;
    KvLmBlockId getId() const override { return KvLmBlockId::fromSerial(m_serial); }
};

/// Entities, and sub-entity geometries seen as entities.
template <class I>
class EntityImplT : public AttributedImpl<I> {
public:
    using AttributedImpl<I>::AttributedImpl;
    using AttributedImpl<I>::node;

    // Wraps the serial as an entity id even when the node is a geometry, since a sub-entity is
    // opened through this same class.
    KvLmEntityId getId() const override { return KvLmEntityId::fromSerial(this->m_serial); }
    // subKind means an entity type only on entity nodes. On a geometry node it holds a geometry
    // kind, so that case answers plain kEntity; returning the number as it is would mix two
    // separate enumerations.
    int32_t getType() const override {
        Node* n = node();
        if (!n)
            return KvLmEntityId::kUndefined;
        return n->kind == Kind::kEntity ? n->subKind : int32_t(KvLmEntityId::kEntity);
    }
    // Looks at the direct parent only. An entity inside a block, or a sub-entity whose parent is
    // another entity, gets a null id, and so does a node without a parent. For a child of a
    // container, at most one of getOwnerModel and getOwnerBlock is non-null.
    KvLmModelId getOwnerModel() const override {
        Node* n = node();
        return KvLmModelId::fromSerial(
            n && n->parent && n->parent->kind == Kind::kModel ? n->parent->serial : 0);
    }
    KvLmBlockId getOwnerBlock() const override {
        Node* n = node();
        return KvLmBlockId::fromSerial(
            n && n->parent && n->parent->kind == Kind::kBlock ? n->parent->serial : 0);
    }
    // Read-only here, with 0 when none is stored; the native handle below is a separate value
    // under its own key.
    uint64_t getHandle() const override { return this->template prop<uint64_t>(K::kHandle, 0); }
    LM_PROP(int64_t, getNativeHandle, setNativeHandle, K::kNativeHandle, 0)
    LM_PROP(KvLmTextStyleDef, getTextStyle, setTextStyle, K::kTextStyle, KvLmTextStyleDef())
    LM_PROP(KvLmSelectabilityDef, getSelectability, setSelectability, K::kSelectability,
            KvLmSelectabilityDef())
    LM_PROP(bool, getSectionable, setSectionable, K::kSectionable, true)
    LM_PROP(bool, getAutoRegen, setAutoRegen, K::kAutoRegen, false)
    void refresh() override {
        // Recomputes the spacing of the entity's grids that use an automatic step. Only direct
        // geometry children are visited, so grids inside sub-entities are not updated by this
        // call.
        Node* n = node();
        if (!n)
            return;
        for (LmStore::NodePtr& g : n->children) {
            if (g->kind != Kind::kGeometry || g->subKind != KvLmGeometryType::kGrid)
                continue;
            // A grid is automatic when one of its axis points coincides with its origin, since
            // that axis then has no length to take a step from. An axis point that was never
            // stored falls back to a unit point; for an origin at (0,0,0) such a grid has length 1
            // on both axes and is left alone.
            const KvGePoint3d o = g->getPoint(K::kOrigin);
            if ((g->getPoint(K::kFirstPoint, KvGePoint3d(1, 0, 0)) - o).isZeroLength() ||
                (g->getPoint(K::kSecondPoint, KvGePoint3d(0, 1, 0)) - o).isZeroLength()) {
                // The first count, 10 when not stored, enters the step, so changing the count
                // changes the result of the next refresh.
                const double step = LmScene::automaticGridStep(
                    n->database(), int32_t(g->getInt(K::kFirstCount, 10)));
                // Written only when the value differs, so an unchanged grid keeps its cached
                // extents. The -1.0 fallback makes a grid without a stored step differ from a
                // positive step and take the first one. When the step does change, the extents
                // must be invalidated because the old ones belong to the old spacing.
                if (g->getDouble(K::kGridStep, -1.0) != step) {
                    g->setDouble(K::kGridStep, step);
                    g->invalidateExtents();
                }
            }
        }
    }
    LM_PROP(KvLmVisualStyleId, getVisualStyle, setVisualStyle, K::kVisualStyle, KvLmVisualStyleId())
    LM_PROP(std::vector<KvLmGsViewId>, getViews, setViews, K::kViews, std::vector<KvLmGsViewId>())
    bool getShowNormals() const override { return this->template prop<bool>(K::kShowNormals); }
    // The values are matched by position to the fields of shownNormals(), so their order must
    // follow that table.
    void setShowNormals(bool show, double length, const KvLmRGBColorDef& color) override {
        this->setProps("setShowNormals", shownNormals(), show, length, color);
    }
    bool getShowSharpEdges() const override {
        return this->template prop<bool>(K::kShowSharpEdges);
    }
    // Like setShowNormals, but over shownSharpEdges(), with a line weight in place of the length.
    void setShowSharpEdges(bool show, uint8_t weight, const KvLmRGBColorDef& color) override {
        this->setProps("setShowSharpEdges", shownSharpEdges(), show, weight, color);
    }
    void getShadows(bool& cast, bool& receive) const override {
        this->getProps(shadows(), cast, receive);
    }
    void setShadows(bool cast, bool receive) override {
        this->setProps("setShadows", shadows(), cast, receive);
    }

    KvLmGeometryIterator getGeometriesIterator() const override {
        return childIds<KvLmGeometryDataId>(node(), Kind::kGeometry);
    }
    // The counting is done by the recursive count(); this method only adds the answer 0 for an
    // entity that is gone.
    uint32_t numGeometries(bool nested, bool visibleOnly) const override {
        Node* n = node();
        return n ? count(n, nested, visibleOnly) : 0;
    }
    int32_t removeGeometry(const KvLmGeometryDataId& id) override {
        return this->removeChildNode(id.serial());
    }
    // Leaves children of other kinds in place, as the kind filter of removeChildNodes is given
    // kGeometry.
    void removeAllGeometries() override { this->removeChildNodes(Kind::kGeometry); }
    // Serves entity nodes and geometry nodes seen as entities, which have separate extents
    // functions. The unnamed integer is ignored. As with containers, kNotFound means no bounds and
    // kNullInterface means no object.
    int32_t getExtents(KvGeExtents3d& ext, int32_t) const override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        bool ok;
        if (n->kind == Kind::kEntity) {
            ok = LmScene::entityExtents(n, ext);
        } else {
            // Clearing the flag marks the bounds kept on the geometry node as stale before they
            // are asked for.
            n->extentsValid = false;
            ok = LmScene::geometryExtents(n, ext);
        }
        return ok ? KvLmResult::kOk : KvLmResult::kNotFound;
    }

    // One point is enough to be accepted; points() rejects an empty list, a null pointer and
    // non-finite coordinates.
    KvLmGeometryDataId appendPolyline(int32_t n, const KvGePoint3d* p) override {
        return points(kPolyline, n, p, 1);
    }
    KvLmGeometryDataId appendPolygon(int32_t n, const KvGePoint3d* p) override {
        return points(kPolygon, n, p, 1);
    }
    // `f` is a flat list: a count followed by that many vertex indices, then the next face. {4, 0,
    // 1, 2, 3} is one quad. closedFaces reads it the same way and takes a negative count by its
    // absolute value, as for a hole.
    KvLmGeometryDataId appendShell(int32_t nv, const KvGePoint3d* v, int32_t fl,
                                   const int32_t* f) override {
        return id(faced(kShell, nv, v, fl, f));
    }
    KvLmGeometryDataId appendMesh(int32_t rows, int32_t cols, const KvGePoint3d* v) override {
        // The product is taken in 64 bits and compared first, because finitePoints is then given
        // `rows * cols` in 32 bits. For 65536 by 65536 the product is 4294967296, above INT32_MAX,
        // and || stops before the narrow multiplication is evaluated.
        if (rows < 1 || cols < 1 || !v || int64_t(rows) * cols > INT32_MAX ||
            !LmStore::finitePoints(v, rows * cols))
            return KvLmGeometryDataId();
        // Vertices are stored row by row, so the one at row r and column c has index r * cols + c;
        // closedFaces depends on this layout.
        return made(kMesh, [&](Node& g) {
            K::Float3 pts;
            pts.assign(v, size_t(rows) * cols);
            g.props.set(K::kPoints, std::move(pts));
            g.setInt(K::kRows, rows);
            g.setInt(K::kColumns, cols);
        });
    }
    // Checked like a shell, with optional colours on top. When `c` is given it must hold nv
    // entries, one per vertex.
    KvLmGeometryDataId appendColoredShape(int32_t nv, const KvGePoint3d* v, int32_t fl,
                                          const int32_t* f, const KvLmRGBColorDef* c) override {
        Node* g = faced(kColoredShape, nv, v, fl, f);
        // faced() returning non-null also proves that nv is not negative, which the conversion to
        // a vector size relies on. Without colours the key stays absent and no default colours are
        // written.
        if (g && c) {
            std::vector<int32_t> colors(static_cast<size_t>(nv));
            for (int32_t i = 0; i < nv; ++i)
                colors[size_t(i)] = int32_t(c[i].packed());
            g->props.set(K::kVertexColors, std::move(colors));
        }
        return id(g);
    }
    KvLmGeometryDataId appendCircle(const KvGePoint3d& c, double r,
                                    const KvGeVector3d& normal) override {
        // Checked before made(), so a rejected circle leaves no half-filled node on the entity.
        if (!finite(c) || !std::isfinite(r))
            return KvLmGeometryDataId();
        return made(kCircle, [&](Node& g) {
            g.setPoint(K::kCenter, c);
            g.setDouble(K::kRadius, r);
            g.setVector(K::kNormal, normal);
        });
    }
    KvLmGeometryDataId appendCircleWedge(const KvGePoint3d& s, const KvGePoint3d& m,
                                         const KvGePoint3d& e) override {
        return threePoints(kCircleWedge, s, m, e);
    }
    KvLmGeometryDataId appendCircularArc(const KvGePoint3d& s, const KvGePoint3d& m,
                                         const KvGePoint3d& e) override {
        return threePoints(kCircularArc, s, m, e);
    }
    // `a` and `b` are stored as points, next to the centre, and not as axis vectors.
    KvLmGeometryDataId appendEllipse(const KvGePoint3d& c, const KvGePoint3d& a,
                                     const KvGePoint3d& b) override {
        return made(
            kEllipse,
            [&](Node& g) {
                g.setPoint(K::kCenter, c), g.setPoint(K::kMajor, a), g.setPoint(K::kMinor, b);
            });
    }
    KvLmGeometryDataId appendEllipticArc(const KvGePoint3d& c, const KvGePoint3d& a,
                                         const KvGePoint3d& b, double s, double e) override {
        return made(
            kEllipticArc,
            [&](Node& g) {
                g.setPoint(K::kCenter, c), g.setPoint(K::kMajor, a), g.setPoint(K::kMinor, b);
                g.setDouble(K::kStartParam, s), g.setDouble(K::kEndParam, e);
            });
    }
    KvLmGeometryDataId appendText(const KvGePoint3d& pos, const KvString& text, double size,
                                  const KvLmTextStyleId& style, bool nonRotatable) override {
        return made(
            kText,
            [&](Node& g) {
                g.setPoint(K::kPosition, pos);
                g.setString(K::kText, text);
                g.setDouble(K::kSize, size);
                // The style is stored packed into one integer. A null style leaves the key absent,
                // which keeps "no style of its own" distinct from a stored one.
                if (!style.isNull())
                    g.setInt(K::kTextStyle, int64_t(KvLmTextStyleDef(style).packed()));
                g.setBool(K::kNonRotatable, nonRotatable);
            });
    }
    KvLmGeometryDataId appendSphere(const KvGePoint3d& c, double r, const KvGeVector3d& axis,
                                    const KvGeVector3d& meridian, int32_t div) override {
        return made(
            kSphere,
            [&](Node& g) {
                g.setPoint(K::kCenter, c), g.setDouble(K::kRadius, r);
                g.setVector(K::kAxis, axis), g.setVector(K::kPrimeMeridian, meridian);
                g.setInt(K::kDivisions, div);
            });
    }
    KvLmGeometryDataId appendCylinder(int32_t n, const KvGePoint3d* p, int32_t nr,
                                      const double* radii, int32_t caps, int32_t div) override {
        // Null arrays are accepted only together with a zero count. The number of radii is not
        // tied to the number of points here; both are stored as given.
        if (n < 0 || nr < 0 || (n && !p) || (nr && !radii))
            return KvLmGeometryDataId();
        return made(kCylinder, [&](Node& g) {
            LmConv::setPoints(g, K::kPoints, p, size_t(n));
            g.props.set(K::kRadii, std::vector<double>(radii, radii + nr));
            g.setInt(K::kCaps, caps), g.setInt(K::kDivisions, div);
        });
    }
    // Unlike appendCylinder, which stores its path and radii, this one computes the surface at
    // once and stores an ordinary shell. The returned id is of kind kShell, and the profile, caps
    // and divisions cannot be read back from it.
    KvLmGeometryDataId appendShellOfRevolution(int32_t n, const KvGePoint3d* p, int32_t nr,
                                               const double* radii, int32_t caps,
                                               int32_t div) override {
        // Needs two points to have an axis and at least one radius; each radius must be finite and
        // not negative. The null checks come before the arrays are read.
        if (n < 2 || nr < 1 || !p || !radii || !LmStore::finitePoints(p, n) ||
            !std::all_of(radii, radii + nr, [](double r) { return std::isfinite(r) && r >= 0; }))
            return KvLmGeometryDataId();
        std::vector<LmGs::V3> pts(p, p + n);
        std::vector<KvGePoint3d> vertices;
        std::vector<int32_t> faces;
        // Only the two low bits of `caps` are passed on, so caps = 7 acts as 3. A failed
        // tessellation returns here, before any node exists.
        if (!LmGs::revolutionShell(pts, std::vector<double>(radii, radii + nr), caps & 3, div,
                                   vertices, faces))
            return KvLmGeometryDataId();
        // Going through appendShell puts the generated vertices and face list under the same
        // checks as a caller's own.
        return appendShell(int32_t(vertices.size()), vertices.data(), int32_t(faces.size()),
                           faces.data());
    }
    // The trailing integer parameter has no effect; size, base normal and length direction are
    // stored as given.
    KvLmGeometryDataId appendBox(const KvGePoint3d& c, double l, double w, double h,
                                 const KvGeVector3d& base, const KvGeVector3d& dir,
                                 int32_t) override {
        return made(
            kBox,
            [&](Node& g) {
                g.setPoint(K::kCenter, c), g.setDouble(K::kLength, l), g.setDouble(K::kWidth, w);
                g.setDouble(K::kHeight, h), g.setVector(K::kBaseNormal, base);
                g.setVector(K::kLengthDirection, dir);
            });
    }
    KvLmGeometryDataId appendInfiniteLine(const KvGePoint3d& a, const KvGePoint3d& b,
                                          int32_t type) override {
        return made(
            kInfiniteLine,
            [&](Node& g) {
                g.setPoint(K::kFirstPoint, a), g.setPoint(K::kSecondPoint, b);
                g.setInt(K::kLineType, type);
            });
    }
    // Points and counts are stored as given and no step is computed here. When `a` or `b` equals
    // the origin, the step is filled in by refresh().
    KvLmGeometryDataId appendGrid(const KvGePoint3d& o, const KvGePoint3d& a, const KvGePoint3d& b,
                                  int32_t na, int32_t nb, int32_t type) override {
        return made(
            kGrid,
            [&](Node& g) {
                g.setPoint(K::kOrigin, o), g.setPoint(K::kFirstPoint, a),
                    g.setPoint(K::kSecondPoint, b);
                g.setInt(K::kFirstCount, na), g.setInt(K::kSecondCount, nb),
                    g.setInt(K::kGridType, type);
            });
    }
    KvLmGeometryDataId appendNurbs(int32_t degree, int32_t n, const KvGePoint3d* p, const double* w,
                                   int32_t nk, const double* k) override {
        // A curve of n control points needs n + degree + 1 knots: a cubic with 4 points takes
        // exactly 8, and 7 or 9 are refused. This also guarantees that the reads of k[degree] and
        // k[n] below stay inside the array.
        if (degree < 1 || n < 1 || !p || nk != n + degree + 1 || !k)
            return KvLmGeometryDataId();
        return made(kNurbs, [&](Node& g) {
            g.setInt(K::kDegree, degree);
            LmConv::setPoints(g, K::kPoints, p, size_t(n));
            // Null weights leave the key absent, which marks a curve without weights of its own.
            // If given, there must be one for each control point.
            if (w)
                g.props.set(K::kWeights, std::vector<double>(w, w + n));
            g.props.set(K::kKnots, std::vector<double>(k, k + nk));
            // The usable parameter range runs from knot `degree` to knot `n`. For a cubic with 4
            // points and knots 0,0,0,0,1,1,1,1 these are k[3] = 0 and k[4] = 1.
            g.setDouble(K::kStartParam, k[degree]);
            g.setDouble(K::kEndParam, k[n]);
        });
    }
    KvLmGeometryDataId appendRasterImage(const KvLmRasterImageId& image, const KvGePoint3d& o,
                                         const KvGeVector3d& u, const KvGeVector3d& v) override {
        return made(
            kRasterImage,
            [&](Node& g) {
                g.setRef(K::kImage, image.serial());
                g.setPoint(K::kOrigin, o), g.setVector(K::kUVector, u), g.setVector(K::kVVector, v);
            });
    }
    // Holds only the block's serial; nothing of the block is copied into the entity.
    KvLmGeometryDataId appendInsertGeometry(const KvLmBlockId& block) override {
        return made(
            kSubInsert, [&](Node& g) { g.setRef(K::kInsertBlock, block.serial()); });
    }
    // Calls append directly because geom(), behind made(), passes an empty name. The new node is a
    // geometry that can hold geometries itself, which is why count, holdsFaces and closedFaces
    // recurse into children.
    KvLmGeometryDataId appendSubEntity(const KvString& name) override {
        Node* n = node();
        if (!n)
            return KvLmGeometryDataId();
        return id(LmScene::append(n, Kind::kGeometry, kSubEntity, name));
    }
    KvLmGeometryDataId appendBrep(double facetRes) override {
        return made(
            kBrep, [&](Node& g) { g.setDouble(K::kFacetResolution, facetRes); });
    }
    KvLmGeometryDataId appendProgressiveMesh(int32_t nv, const KvGePoint3d* v, int32_t fl,
                                             const int32_t* f, uint32_t lods) override {
        Node* g = faced(kProgressiveMesh, nv, v, fl, f);
        if (!g)
            return KvLmGeometryDataId();
        // The level in use starts equal to the number of levels. Both are set after faced() has
        // succeeded, so a refused mesh has neither.
        g->setInt(K::kNumLODs, int64_t(lods));
        g->setInt(K::kLOD, int64_t(lods));
        return id(g);
    }
    KvLmGeometryDataId appendPointCloud(int32_t n, const KvGePoint3d* p, const uint32_t* colors,
                                        const KvGeVector3d* normals) override {
        // An empty cloud is allowed, with a null pointer if n is 0; a single non-finite point
        // rejects the whole call. The overload that reads from a source instead leaves such points
        // out and carries on.
        if (n < 0 || (n && !p) || !LmStore::finitePoints(p, n))
            return KvLmGeometryDataId();
        return made(kPointCloud, [&](Node& g) {
            K::Float3 pts;
            pts.assign(p, size_t(n));
            g.props.set(K::kPoints, std::move(pts));
            g.setInt(K::kPointSize, 1);
            if (colors) {
                std::vector<int32_t> c(static_cast<size_t>(n));
                // Keeps the low 24 bits and drops the top byte: 0xFF102030 is stored as 0x102030.
                // Here the presence of the array decides whether the cloud has colours, not the
                // top byte as in fromSource.
                for (int32_t i = 0; i < n; ++i)
                    c[size_t(i)] = int32_t(colors[i] & 0xFFFFFF);
                g.props.set(K::kPointColors, std::move(c));
            }
            if (normals) {
                K::Float3 nn;
                nn.xyz.resize(size_t(n) * 3);
                // Flattened to three floats per point, so the normal of point i begins at 3 * i.
                // The array must hold n normals.
                for (int32_t i = 0; i < n; ++i)
                    for (int k = 0; k < 3; ++k)
                        nn.xyz[size_t(i) * 3 + k] = float(normals[i][unsigned(k)]);
                g.props.set(K::kPointNormals, std::move(nn));
            }
        });
    }
    KvLmGeometryDataId appendPointCloud(const KvPointCloudDataSourcePtr& source,
                                        int32_t* result) override {
        return fromSource(kPointCloud, source, KvString(), result);
    }
    KvLmGeometryDataId appendRcsPointCloud(const KvPointCloudDataSourcePtr& source,
                                           const KvString& rcsFileName, int32_t* result) override {
        return fromSource(kRcsPointCloud, source, rcsFileName, result);
    }
    // The source may sit under another entity. It is cloned with what cloneNode copies and the
    // clone is attached here, leaving the source where it was. Both lookups come first, so a
    // missing source or target adds nothing.
    KvLmGeometryDataId copyGeometry(const KvLmGeometryDataId& source) override {
        Node* n = node();
        const Node* src = LmStore::findNode(source.serial(), Kind::kGeometry);
        if (!n || !src)
            return KvLmGeometryDataId();
        return id(LmStore::adopt(n, LmStore::cloneNode(*src)));
    }
    // Adds the source's geometries to those already here; it neither clears this entity first nor
    // copies the source's own properties. The source may be an entity or a geometry seen as one. A
    // source without geometries still gives kOk.
    int32_t copyContentFrom(const KvLmEntityId& source) override {
        Node* n = node();
        const Node* src = LmStore::Registry::instance().find(source.serial());
        if (!n || !src || (src->kind != Kind::kEntity && src->kind != Kind::kGeometry))
            return KvLmResult::kNullInterface;
        // Cloning is finished before the first adoption. When the source is this very entity,
        // adopting inside the loop would grow the child list while it is being walked.
        std::vector<LmStore::NodePtr> copies;
        for (const LmStore::NodePtr& c : src->children)
            if (c->kind == Kind::kGeometry)
                copies.push_back(LmStore::cloneNode(*c));
        for (LmStore::NodePtr& c : copies)
            LmStore::adopt(n, std::move(c));
        return KvLmResult::kOk;
    }
    // The new matrix goes on the left, so it acts after the existing one: a translation applied to
    // an already rotated entity moves it without being rotated itself.
    void transformBy(const KvGeMatrix3d& m) override {
        this->setModelingMatrix(m * this->getModelingMatrix(), 0);
    }

protected:
    // Adds an unnamed geometry at once, so callers must finish checking their input before they
    // call it.
    Node* geom(int32_t kind) {
        Node* n = node();
        return n ? LmScene::append(n, Kind::kGeometry, kind, KvString()) : nullptr;
    }
    // Turns a null node into a null id, which lets callers pass on the result of faced() or
    // append() without a check of their own.
    static KvLmGeometryDataId id(const Node* g) {
        return KvLmGeometryDataId::fromSerial(g ? g->serial : 0);
    }
    /// A new geometry of the kind, filled by `fill`; null, with nothing added, when the entity
    /// is gone.
    template <class Fill>
    KvLmGeometryDataId made(int32_t kind, Fill fill) {
        Node* g = geom(kind);
        if (!g)
            return KvLmGeometryDataId();
        // The node is already attached when `fill` runs, and there is no step that takes it back.
        // `fill` must therefore not be the place where input is refused.
        fill(*g);
        return id(g);
    }
    // Shared by polylines and polygons. `minimum` is the smallest accepted count; both callers
    // pass 1.
    KvLmGeometryDataId points(int32_t kind, int32_t n, const KvGePoint3d* p, int32_t minimum) {
        if (n < minimum || !p || !LmStore::finitePoints(p, n))
            return KvLmGeometryDataId();
        return made(kind, [&](Node& g) { LmConv::setPoints(g, K::kPoints, p, size_t(n)); });
    }
    /// A new geometry of `nv` vertices and the face list `f` of `fl` items; null, with nothing
    /// added, when the vertices are not finite or the face list names others.
    Node* faced(int32_t kind, int32_t nv, const KvGePoint3d* v, int32_t fl, const int32_t* f) {
        // The order matters: signs and null pointers are settled before finitePoints and
        // validFaceList read the arrays. Indices are checked against nv here so that later readers
        // of the stored face list need not do it.
        if (nv < 0 || fl < 0 || (nv && !v) || (fl && !f) || !LmStore::finitePoints(v, nv) ||
            !LmStore::validFaceList(nv, f, fl))
            return nullptr;
        Node* g = geom(kind);
        if (!g)
            return nullptr;
        K::Float3 pts;
        pts.assign(v, size_t(nv));
        g->props.set(K::kPoints, std::move(pts));
        g->props.set(K::kFaces, std::vector<int32_t>(f, f + fl));
        return g;
    }
    // Circular arcs and wedges are stored through three points and differ only in kind; no centre
    // or radius is derived here.
    KvLmGeometryDataId threePoints(int32_t kind, const KvGePoint3d& s, const KvGePoint3d& m,
                                   const KvGePoint3d& e) {
        return made(
            kind,
            [&](Node& g) {
                g.setPoint(K::kStart, s), g.setPoint(K::kMiddle, m), g.setPoint(K::kEnd, e);
            });
    }
    // Reads a source point by point into a node that is attached only at the very end, so each
    // early return discards the work with it. `result` is optional and is set on each way out when
    // given. A source that yields no points gives an empty cloud and kOk.
    KvLmGeometryDataId fromSource(int32_t kind, const KvPointCloudDataSourcePtr& source,
                                  const KvString& rcs, int32_t* result) {
        Node* n = node();
        if (!n || !source) {
            if (result)
                *result = n ? KvLmResult::kInvalidInput : KvLmResult::kNullInterface;
            return KvLmGeometryDataId();
        }
        // Built off the tree so that a failing source leaves nothing behind.
        LmStore::NodePtr g = LmStore::makeNode(Kind::kGeometry, kind, KvString());
        K::Float3 pts;
        std::vector<int32_t> colors;
        bool anyColor = false;
        const uint64_t expected = source->pointCount();
        // The announced count is capped at 1 << 26, or 67108864 points, so an excessive
        // announcement cannot size the reservation. It is no limit on the cloud: more points still
        // go in by growing the vectors. An announced 1000000 gives room for 1000000 + 250000 +
        // 1024 = 1251024 points, times three for the coordinates.
        const size_t reserve = size_t(std::min<uint64_t>(expected, 1u << 26));
        // The count may be an estimate that falls short: room beyond it costs address space
        // only, since pages become resident as they are filled, and growing would copy.
        const size_t room = reserve + reserve / 4 + 1024;
        pts.xyz.reserve(room * 3);
        colors.reserve(room);
        KvSourcePointIteratorPtr it = source->createPointIterator();
        if (!it) {
            if (result)
                *result = KvLmResult::kInvalidInput;
            return KvLmGeometryDataId();
        }
        // Points gather in a block that is appended whole.
        constexpr size_t kBlock = 1024;
        float blockXyz[3 * kBlock];
        int32_t blockColors[kBlock];
        size_t inBlock = 0;
        // Appends only the filled part of the block and empties it, so a call with nothing
        // gathered changes nothing. Coordinates and colours are flushed together, which keeps
        // point i and colour i at the same index.
        auto flush = [&] {
            pts.xyz.insert(pts.xyz.end(), blockXyz, blockXyz + 3 * inBlock);
            colors.insert(colors.end(), blockColors, blockColors + inBlock);
            inBlock = 0;
        };
        KvSourcePoint pt;
        bool first = true;
        // Points the source gives that cannot be kept: how many, and the first (0-based).
        uint64_t given = 0, leftOut = 0, firstLeftOut = 0;
        // Expects `given` to count the current point already, hence given - 1. If the third and
        // fifth points are bad, the first call sees leftOut = 0 and records 2, the second keeps
        // that 2, and leftOut ends at 2.
        auto leaveOut = [&] { firstLeftOut = leftOut++ ? firstLeftOut : given - 1; };
        // `reads` counts attempts and not points, so the cancel check keeps coming round while a
        // source returns nothing usable. It starts at 1, which puts the first check at attempt
        // 65536 and not before the first read.
        for (uint64_t reads = 1; !it->isExhausted(); ++reads) {
            if (reads % kReadsPerCancelCheck == 0 && kvLmImportCancelled()) {
                if (result)
                    *result = KvLmResult::kAborted;
                return KvLmGeometryDataId();
            }
            // A failed read gives no point and is not counted as left out; the loop ends only when
            // the iterator says it is exhausted.
            if (!it->readNextPoint(pt))
                continue;
            ++given;
            if (!std::isfinite(pt.x) || !std::isfinite(pt.y) || !std::isfinite(pt.z)) {
                leaveOut();
                continue;
            }
            if (first) {
                // The base is the first finite point, not simply the first one given. Its own
                // offset is 0 and therefore kept. Small offsets survive the narrowing to float:
                // with base x = 500000.25, a point at 500001.75 is stored as 1.5.
                pts.base[0] = pt.x, pts.base[1] = pt.y, pts.base[2] = pt.z;
                first = false;
            }
            // Stored relative to the first point as floats: a point too far from it for a
            // float is left out rather than stored as infinite.
            const float d[3] = {float(pt.x - pts.base[0]), float(pt.y - pts.base[1]),
                                float(pt.z - pts.base[2])};
            if (!std::isfinite(d[0]) || !std::isfinite(d[1]) || !std::isfinite(d[2])) {
                leaveOut();
                continue;
            }
            blockXyz[3 * inBlock] = d[0], blockXyz[3 * inBlock + 1] = d[1];
            blockXyz[3 * inBlock + 2] = d[2];
            // The top byte marks a point that carries a colour, and one such point is enough for
            // the cloud to keep colours. 0x01FF0000 sets the flag and stores 0xFF0000; 0x00FF0000
            // stores the same value without setting it.
            anyColor = anyColor || (pt.color >> 24) != 0;
            blockColors[inBlock] = int32_t(pt.color & 0xFFFFFF);
            if (++inBlock == kBlock)
                flush();
            // Starts the next read from default values, so a field the source does not fill in is
            // not inherited from the point just kept.
            pt = KvSourcePoint();
        }
        // Writes the last, partly filled block. Of 2500 kept points, two full blocks hold 2048 and
        // this call adds the remaining 452; without it they would be lost.
        flush();
        // The warning is raised only if something was left out, and a true answer from it means
        // the import is to stop. Nothing has been attached by then, so the cloud simply
        // disappears.
        if (leftOut &&
            kvLmImportWarning(KvString::format(
                u"%llu of %llu points left out, the first point %llu: a coordinate is not "
                u"finite, or too far from the first point's for a float",
                (unsigned long long)leftOut, (unsigned long long)given,
                (unsigned long long)firstLeftOut))) {
            if (result)
                *result = KvLmResult::kAborted;
            return KvLmGeometryDataId();
        }
        // Assigning a new vector, where clear() would keep the capacity, gives up the large
        // reservation and leaves the list empty, meaning no colours.
        if (!anyColor)
            colors = std::vector<int32_t>();
        LmImport::setPointCloud(*g, std::move(pts), std::move(colors));
        if (kind == kRcsPointCloud)
            g->setString(K::kRcsFileName, rcs);
        if (result)
            *result = KvLmResult::kOk;
        // The one point at which the entity changes. Adoption comes after the properties are
        // complete, so the tree never shows a partly read cloud.
        return id(LmStore::adopt(n, std::move(g)));
    }
    // Answers whether there are faces at all, not whether they are closed; passesTopologyTest
    // covers that. An entity that is gone answers false.
    bool hasSectionFillingRisk() const override {
        const Node* n = node();
        return n && holdsFaces(n);
    }
    // Passes when there is nothing to object to: an entity that is gone, or one with neither
    // shells nor meshes, answers true.
    bool passesTopologyTest() const override {
        const Node* n = node();
        return !n || closedFaces(n);
    }
    // Stored the other way round, as an exclusion, so an entity with no stored value counts as
    // filled. The setter inverts in the same way, and the two must stay in step.
    bool getSectionFilled() const override {
        return !this->template prop<bool>(K::kSectionFillExcluded, false);
    }
    void setSectionFilled(bool on) override {
        KvLmWriteCounters::note(this->serial(), "setSectionFilled");
        this->template setProp<bool>(K::kSectionFillExcluded, !on);
    }
    // Stops at the first shell or mesh and searches sub-entities to any depth. Other kinds do not
    // count, even those with a face list such as coloured shapes.
    static bool holdsFaces(const Node* n) {
        for (const LmStore::NodePtr& g : n->children) {
            if (g->kind != Kind::kGeometry)
                continue;
            if (g->subKind == kShell || g->subKind == kMesh)
                return true;
            if (g->subKind == kSubEntity && holdsFaces(g.get()))
                return true;
        }
        return false;
    }
    /// Every side of the faces (holes included) used twice, by its vertex indices or by its
    /// ends' positions (LmClosure): a solid whose faces carry their own corners passes too.
    static bool closedFaces(const Node* n) {
        std::vector<uint64_t> sides;
        for (const LmStore::NodePtr& g : n->children) {
            if (g->kind != Kind::kGeometry)
                continue;
            // Cleared for each geometry, because vertex indices mean something only within one
            // geometry. Each shell or mesh must therefore close by itself: two open halves in the
            // same entity fail even if they meet.
            sides.clear();
            if (g->subKind == kShell) {
                const auto* f = g->get<std::vector<int32_t>>(K::kFaces);
                if (!f || f->empty())
                    return false;
                for (size_t i = 0; i < f->size();) {
                    // A hole's count is negative, and its sides are collected like those of a
                    // face.
                    const size_t len = size_t(std::abs((*f)[i]));
                    // Rejects a face that runs past the end of the list: {3, 0, 1} has size 3 and
                    // 0 + 3 >= 3 fails, while {3, 0, 1, 2} has size 4 and goes on. The extra 1 for
                    // a zero count lets an empty entry through; it adds no sides and the loop
                    // advances by one item.
                    if (i + len >= f->size() + (len == 0 ? 1 : 0))
                        return false;
                    // The modulo joins the last corner back to the first: a triangle 0, 1, 2 gives
                    // the sides 0-1, 1-2 and 2-0.
                    for (size_t k = 0; k < len; ++k)
                        sides.push_back(LmClosure::side(uint32_t((*f)[i + 1 + k]),
                                                        uint32_t((*f)[i + 1 + (k + 1) % len])));
                    i += len + 1;
                }
            } else if (g->subKind == kMesh) {
                const int64_t rows = g->getInt(K::kRows), cols = g->getInt(K::kColumns);
                // Fewer than two rows or columns leave no cell and so no face, which cannot be
                // closed.
                if (rows < 2 || cols < 2)
                    return false;
                for (int64_t r = 0; r + 1 < rows; ++r)
                    for (int64_t c = 0; c + 1 < cols; ++c) {
                        // The corners of one cell in order around it. With 4 columns, the cell at
                        // r = 1, c = 2 has corners 6, 7, 11 and 10. The outer sides of the grid
                        // occur once by index, so a mesh rolled into a closed surface is
                        // recognised only by the positions compared below.
                        const uint32_t q[4] = {uint32_t(r * cols + c), uint32_t(r * cols + c + 1),
                                               uint32_t((r + 1) * cols + c + 1),
                                               uint32_t((r + 1) * cols + c)};
                        for (int k = 0; k < 4; ++k)
                            sides.push_back(LmClosure::side(q[k], q[(k + 1) % 4]));
                    }
            } else if (g->subKind == kSubEntity) {
                // A sub-entity is judged by its own contents, and one open part makes the whole
                // entity fail.
                if (!closedFaces(g.get()))
                    return false;
                continue;
            } else {
                continue;
            }
            // The index test needs no coordinates and settles shells that share their vertices. A
            // tetrahedron, for example, has 4 triangles with 12 sides in all, each of its 6 edges
            // used twice. Only what fails here goes on to the comparison by position, which cannot
            // be made without stored points.
            if (LmClosure::closedByIndices(sides))
                continue;
            const auto* pts = g->get<LmStore::Float3>(K::kPoints);
            if (!pts || !LmClosure::closedSurface(pts->xyz.data(), pts->count(), sides))
                return false;
        }
        return true;
    }
    // With `nested` a sub-entity counts as one plus what it contains: a polyline beside a
    // sub-entity holding two shells gives 4, and 2 without it.
    static uint32_t count(const Node* n, bool nested, bool visibleOnly) {
        uint32_t c = 0;
        for (const LmStore::NodePtr& g : n->children) {
            if (g->kind != Kind::kGeometry)
                continue;
            // A geometry with no stored visibility is judged by the default definition. Skipping
            // an invisible one also skips its contents, so visible geometries inside an invisible
            // sub-entity are not counted.
            if (visibleOnly &&
                KvLmVisibilityDef::fromPacked(
                    uint64_t(g->getInt(K::kVisibility, int64_t(KvLmVisibilityDef().packed()))))
                        .getType() == KvLmVisibilityDef::kInvisible)
                continue;
            ++c;
            if (nested)
                c += count(g.get(), nested, visibleOnly);
        }
        return c;
    }
};

// Plain entities, and geometries opened as entities, need nothing beyond the shared template.
class EntityImpl : public EntityImplT<KvLmEntity> {
public:
    using EntityImplT::EntityImplT;
};

// Places a block in the model by separate position, scale, rotation and normal; no matrix is
// stored. getBlockTransform builds one from the parts and setBlockTransform breaks one down into
// them.
class InsertImpl : public EntityImplT<KvLmInsert> {
public:
    using EntityImplT::EntityImplT;
    LM_PROP(KvLmBlockId, getBlock, setBlock, K::kBlock, KvLmBlockId())
    LM_PROP(KvGePoint3d, getPosition, setPosition, K::kPosition, KvGePoint3d())
    LM_PROP(KvGeScale3d, getScaleFactors, setScaleFactors, K::kScale, KvGeScale3d())
    LM_PROP(double, getRotation, setRotation, K::kRotation, 0.0)
    LM_PROP(KvGeVector3d, getNormal, setNormal, K::kNormal, KvGeVector3d(0, 0, 1))
    KvGeMatrix3d getBlockTransform() const override {
        const KvGeScale3d s = getScaleFactors();
        KvGeMatrix3d scale;
        // Only the three diagonal entries are replaced, the rest staying as the default matrix has
        // them.
        scale.entry[0][0] = s.sx, scale.entry[1][1] = s.sy, scale.entry[2][2] = s.sz;
        KvGeVector3d normal = getNormal();
        // A zero vector gives no axis to turn about, so the Z axis stands in for it.
        if (normal.isZeroLength())
            normal = {0, 0, 1};
        // Applied from right to left: scale along the block's own axes, then rotate about the
        // normal, then move. In another order the rotation would mix unequal scale factors, or the
        // position would be scaled and turned as well.
        return KvGeMatrix3d::translation(getPosition().asVector()) *
               KvGeMatrix3d::rotation(getRotation(), normal) * scale;
    }
    void setBlockTransform(const KvGeMatrix3d& m) override {
        KvLmWriteCounters::note(this->serial(), "setBlockTransform");
        // The fourth column is the translation and the first three are the images of the axes,
        // which is why the vectors below are gathered down the columns.
        setPosition({m.entry[0][3], m.entry[1][3], m.entry[2][3]});
        const KvGeVector3d c0(m.entry[0][0], m.entry[1][0], m.entry[2][0]);
        const KvGeVector3d c1(m.entry[0][1], m.entry[1][1], m.entry[2][1]);
        const KvGeVector3d c2(m.entry[0][2], m.entry[1][2], m.entry[2][2]);
        // A column's length is the factor along that axis. Columns (0,2,0), (-2,0,0) and (0,0,1)
        // give factors 2, 2 and 1; their cross product (0,0,4) becomes the normal (0,0,1), and
        // atan2(2, 0) gives a quarter turn.
        setScaleFactors(KvGeScale3d(c0.length(), c1.length(), c2.length()));
        KvGeVector3d n = c0.crossProduct(c1);
        // Zero or parallel first columns have no cross product to normalise, so the Z axis is
        // stored instead.
        setNormal(n.isZeroLength() ? KvGeVector3d(0, 0, 1) : n.normal());
        setRotation(std::atan2(c0.y, c0.x));
    }
    // Lists the entities of the block referred to, not children of the insert, so inserts of the
    // same block report the same ids.
    KvLmEntityIterator getSubEntitiesIterator() const override {
        return childIds<KvLmEntityId>(LmStore::findNode(getBlock().serial(), Kind::kBlock),
                                      Kind::kEntity);
    }
    LM_PROP(bool, getContentsSelectable, setContentsSelectable, K::kContentsSelectable, true)
};

// Adds light properties over the shared entity behaviour. Direction, position and target are
// stored independently: setting one does not recompute the others.
class LightImpl : public EntityImplT<KvLmLight> {
public:
    using EntityImplT::EntityImplT;
    LM_PROP(int32_t, getLightType, setLightType, K::kLightType, 2)
    LM_PROP(KvLmColorDef, getLightColor, setLightColor, K::kLightColor, KvLmColorDef(255, 255, 255))
    LM_PROP(double, getIntensity, setIntensity, K::kIntensity, 1.0)
    LM_PROP(KvGeVector3d, getDirection, setDirection, K::kDirection, KvGeVector3d(0, 0, -1))
    LM_PROP(KvGePoint3d, getPosition, setPosition, K::kPosition, KvGePoint3d())
    LM_PROP(KvGePoint3d, getTargetLocation, setTargetLocation, K::kTarget, KvGePoint3d(0, 0, -1))
    double getHotspot() const override { return prop<double>(K::kHotspot, 0.7853981633974483); }
    double getFalloff() const override { return prop<double>(K::kFalloff, 0.8726646259971648); }
    // Notes a single write for the pair, then stores both. The values are kept as given, with no
    // check of one against the other.
    void setHotspotAndFalloff(double hotspot, double falloff) override {
        KvLmWriteCounters::note(this->serial(), "setHotspotAndFalloff");
        setProp<double>(K::kHotspot, hotspot);
        setProp<double>(K::kFalloff, falloff);
    }
    LM_PROP(KvLmLightAttenuation, getAttenuation, setAttenuation, K::kAttenuation,
            KvLmLightAttenuation())
    LM_PROP(KvLmShadowParameters, getShadowParameters, setShadowParameters, K::kShadowParams,
            KvLmShadowParameters())
};

// A camera keeps position, target and up vector as its view, and derives the direction from the
// first two. Related values are written together by setView and setField, while their getters read
// them one at a time.
class CameraImpl : public EntityImplT<KvLmCamera> {
public:
    using EntityImplT::EntityImplT;
    KvGePoint3d getPosition() const override {
        return prop<KvGePoint3d>(K::kPosition, KvGePoint3d(0, 0, 1));
    }
    KvGePoint3d getTarget() const override { return prop<KvGePoint3d>(K::kTarget, KvGePoint3d()); }
    // Not normalised: its length is the distance to the target. A camera at (0,0,10) looking at
    // (0,0,4) gives (0,0,-6), and one with nothing stored gives (0,0,-1).
    KvGeVector3d getDirection() const override { return getTarget() - getPosition(); }
    KvGeVector3d getUpVector() const override {
        return prop<KvGeVector3d>(K::kUp, KvGeVector3d(0, 1, 0));
    }
    // Noted as one write though three keys are stored; the returned code is that of the up vector,
    // the last one.
    int32_t setView(const KvGePoint3d& p, const KvGePoint3d& t, const KvGeVector3d& up) override {
        KvLmWriteCounters::note(this->serial(), "setView");
        setProp<KvGePoint3d>(K::kPosition, p);
        setProp<KvGePoint3d>(K::kTarget, t);
        return setProp<KvGeVector3d>(K::kUp, up);
    }
    double getFieldWidth() const override { return prop<double>(K::kFieldWidth, 1.0); }
    double getFieldHeight() const override { return prop<double>(K::kFieldHeight, 1.0); }
    bool isPerspective() const override { return prop<bool>(K::kPerspective, false); }
    int32_t setField(double w, double h, bool perspective) override {
        KvLmWriteCounters::note(this->serial(), "setField");
        setProp<double>(K::kFieldWidth, w);
        setProp<double>(K::kFieldHeight, h);
        return setProp<bool>(K::kPerspective, perspective);
    }
    // Front and back clipping share the clip and setClip helpers and differ only in the key, so
    // each has its own switch and distance.
    void getFrontClip(bool& on, double& d) const override { clip(K::kFrontClip, on, d); }
    int32_t setFrontClip(bool on, double d) override { return setClip(K::kFrontClip, on, d); }
    void getBackClip(bool& on, double& d) const override { clip(K::kBackClip, on, d); }
    int32_t setBackClip(bool on, double d) override { return setClip(K::kBackClip, on, d); }
    LM_PROP(bool, getGlyphShown, setGlyphShown, K::kGlyphShown, true)
    LM_PROP(uint32_t, getGlyphSize, setGlyphSize, K::kGlyphSize, 32)
    LM_PROP(KvLmGsViewId, getAssignedView, setAssignedView, K::kAssignedView, KvLmGsViewId())
};

} // namespace

KvLmModelPtr openModel(const Node* n, int32_t mode) {
    return make<ModelImpl, KvLmModel>(n, mode);
}
KvLmBlockPtr openBlock(const Node* n, int32_t mode) {
    return make<BlockImpl, KvLmBlock>(n, mode);
}

// `n` must not be null, as its kind is read at once. The class is chosen from the stored type, so
// the implementation matches what getType reports.
KvLmEntityPtr openEntity(const Node* n, int32_t mode) {
    // Must come before the switch: a geometry's subKind is a geometry kind, and its number could
    // match the type of an insert, light or camera.
    if (n->kind == Kind::kGeometry)
        return make<EntityImpl, KvLmEntity>(n, mode);
    switch (n->subKind) {
    case KvLmEntityId::kInsert:
        return KvLmEntityPtr(make<InsertImpl, KvLmInsert>(n, mode));
    case KvLmEntityId::kLight:
        return KvLmEntityPtr(make<LightImpl, KvLmLight>(n, mode));
    case KvLmEntityId::kCamera:
        return KvLmEntityPtr(make<CameraImpl, KvLmCamera>(n, mode));
    // An entity type without a class of its own opens as a plain entity and does not fail.
    default:
        return make<EntityImpl, KvLmEntity>(n, mode);
    }
}

} // namespace LmImpl
