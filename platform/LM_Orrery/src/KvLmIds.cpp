// Ids: existence tests, kind queries and opening into interfaces.
#include <LM_Orrery/KvLmIds.h>

#include "LmOpen.h"
#include "LmStore.h"

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

using LmStore::Kind;
using LmStore::Node;

namespace {

// Common last step of the open methods: passes the pointer through and derives the code from it,
// so the two can't disagree. `result` may be null when the caller doesn't want the code.
template <class P>
P answer(P p, int32_t* result) {
    if (result)
        *result = p.isNull() ? KvLmResult::kNullInterface : KvLmResult::kOk;
    return p;
}

// Finds the node by serial and kind together, so a serial that belongs to a node of another kind
// counts as missing. `open` runs only with a node that was found.
template <class P, class F>
P openKind(uint64_t serial, Kind kind, int32_t mode, int32_t* result, F open) {
    const Node* n = LmStore::findNode(serial, kind);
    return answer(n ? P(open(n, mode)) : P(), result);
}

} // namespace

// Asks only whether some node has this serial, whatever its kind. The open methods also check the
// kind, so a valid id may still fail to open if its serial came from a different sort of object.
bool KvLmLinkId::isValid() const {
    return LmStore::Registry::instance().find(m_serial) != nullptr;
}

// Defines openObject(mode, result) for one id class. The classes differ only in the pointer type,
// the kind to look up and the LmImpl function that builds the interface.
#define LM_DEFINE_OPEN(IdName, Ptr, KindValue, Fn)                                                 \
    Ptr IdName::openObject(int32_t mode, int32_t* result) const {                                  \
        return openKind<Ptr>(m_serial, KindValue, mode, result, LmImpl::Fn);                       \
    }

// The kind and the open function in a row must belong together, since the kind is the only check
// made before the function gets the node.
LM_DEFINE_OPEN(KvLmDatabaseId, KvLmDatabasePtr, Kind::kDatabase, openDatabase)
LM_DEFINE_OPEN(KvLmModelId, KvLmModelPtr, Kind::kModel, openModel)
LM_DEFINE_OPEN(KvLmBlockId, KvLmBlockPtr, Kind::kBlock, openBlock)
LM_DEFINE_OPEN(KvLmRegAppId, KvLmRegAppPtr, Kind::kRegApp, openRegApp)
LM_DEFINE_OPEN(KvLmLayerId, KvLmLayerPtr, Kind::kLayer, openLayer)
LM_DEFINE_OPEN(KvLmLinetypeId, KvLmLinetypePtr, Kind::kLinetype, openLinetype)
LM_DEFINE_OPEN(KvLmMaterialId, KvLmMaterialPtr, Kind::kMaterial, openMaterial)
LM_DEFINE_OPEN(KvLmTextStyleId, KvLmTextStylePtr, Kind::kTextStyle, openTextStyle)
LM_DEFINE_OPEN(KvLmHighlightStyleId, KvLmHighlightStylePtr, Kind::kHighlightStyle,
               openHighlightStyle)
LM_DEFINE_OPEN(KvLmVisualStyleId, KvLmVisualStylePtr, Kind::kVisualStyle, openVisualStyle)
LM_DEFINE_OPEN(KvLmRasterImageId, KvLmRasterImagePtr, Kind::kRasterImage, openRasterImage)
LM_DEFINE_OPEN(KvLmMHBTreeStorageId, KvLmMHBTreeStoragePtr, Kind::kMHBTreeStorage,
               openMHBTreeStorage)
LM_DEFINE_OPEN(KvLmGsDeviceId, KvLmGsDevicePtr, Kind::kDevice, openDevice)
LM_DEFINE_OPEN(KvLmGsViewId, KvLmGsViewPtr, Kind::kView, openView)
LM_DEFINE_OPEN(KvLmGsViewBackgroundId, KvLmGsViewBackgroundPtr, Kind::kBackground, openBackground)
LM_DEFINE_OPEN(KvLmEntityId, KvLmEntityPtr, Kind::kEntity, openEntity)
LM_DEFINE_OPEN(KvLmGeometryDataId, KvLmGeometryDataPtr, Kind::kGeometry, openGeometry)

KvLmDatabaseId KvLmModelId::getDatabase() const {
    // A model that no longer exists, or has no database above it, gives serial 0, the null id.
    const Node* n = LmStore::findNode(m_serial, Kind::kModel);
    const Node* db = n ? n->database() : nullptr;
    return KvLmDatabaseId::fromSerial(db ? db->serial : 0);
}

// Takes the view's direct parent as the device without checking its kind. A missing view or parent
// gives the null id.
KvLmGsDeviceId KvLmGsViewId::getDevice() const {
    const Node* n = LmStore::findNode(m_serial, Kind::kView);
    return KvLmGsDeviceId::fromSerial(n && n->parent ? n->parent->serial : 0);
}

// Returns -1 when the background no longer exists.
int32_t KvLmGsViewBackgroundId::getType() const {
    const Node* n = LmStore::findNode(m_serial, Kind::kBackground);
    return n ? n->subKind : -1;
}

// kUndefined also stands for an entity that is gone; the selection walk over hierarchy nodes
// relies on this to skip erased entities.
int32_t KvLmEntityId::getType() const {
    const Node* n = LmStore::findNode(m_serial, Kind::kEntity);
    return n ? n->subKind : kUndefined;
}

// Looks at the direct parent only. An entity inside a block therefore has a null owner model, and
// at most one of getOwnerModel and getOwnerBlock gives an id that isn't null.
KvLmModelId KvLmEntityId::getOwnerModel() const {
    const Node* n = LmStore::findNode(m_serial, Kind::kEntity);
    return KvLmModelId::fromSerial(
        n && n->parent && n->parent->kind == Kind::kModel ? n->parent->serial : 0);
}

// Counterpart of getOwnerModel: not null only when the entity sits directly in a block.
KvLmBlockId KvLmEntityId::getOwnerBlock() const {
    const Node* n = LmStore::findNode(m_serial, Kind::kEntity);
    return KvLmBlockId::fromSerial(
        n && n->parent && n->parent->kind == Kind::kBlock ? n->parent->serial : 0);
}

namespace {
// Opens an entity as one concrete interface. The lookup includes the sub kind, so asking for a
// light on a camera finds no node and ends as null with kNullInterface.
template <class P>
P openEntityAs(uint64_t serial, int32_t type, int32_t mode, int32_t* result) {
    const Node* n = LmStore::findNode(serial, Kind::kEntity, type);
    // Declared before the branch for two reasons: it is the null answer if nothing is found, and
    // decltype(p.get()) names the interface type to convert to.
    P p;
    if (n)
        p = P(KvSmartPtr<typename std::remove_pointer_t<decltype(p.get())>>(
            LmImpl::openEntity(n, mode).get()));
    return answer(p, result);
}
} // namespace

KvLmInsertPtr KvLmEntityId::openObjectAsInsert(int32_t mode, int32_t* result) const {
    return openEntityAs<KvLmInsertPtr>(m_serial, kInsert, mode, result);
}
KvLmLightPtr KvLmEntityId::openObjectAsLight(int32_t mode, int32_t* result) const {
    return openEntityAs<KvLmLightPtr>(m_serial, kLight, mode, result);
}
KvLmCameraPtr KvLmEntityId::openObjectAsCamera(int32_t mode, int32_t* result) const {
    return openEntityAs<KvLmCameraPtr>(m_serial, kCamera, mode, result);
}

// Shorthand for mode 0.
KvLmGeometryDataPtr KvLmGeometryDataId::openObject(int32_t* result) const {
    return openObject(0, result);
}

// Missing geometry gives the same value as geometry of undefined type.
int32_t KvLmGeometryDataId::getType() const {
    const Node* n = LmStore::findNode(m_serial, Kind::kGeometry);
    return n ? n->subKind : KvLmGeometryType::kUndefinied;
}

// Climbs through nested geometry to the entity that holds it. For a circle in a sub-entity of
// entity E, the first step moves `n` to the sub-entity; its parent is E, so the loop stops and E
// is returned.
KvLmEntityId KvLmGeometryDataId::getParentEntity() const {
    const Node* n = LmStore::findNode(m_serial, Kind::kGeometry);
    while (n && n->parent && n->parent->kind != Kind::kEntity)
        n = n->parent;
    // The loop also ends at a node without a parent, and then the id is null.
    return KvLmEntityId::fromSerial(n && n->parent ? n->parent->serial : 0);
}

// A sub-entity is stored as a geometry node but opened through openEntity, so callers can use the
// entity interface on it.
KvLmEntityPtr KvLmGeometryDataId::openAsSubEntity(int32_t mode, int32_t* result) const {
    const Node* n = LmStore::findNode(m_serial, Kind::kGeometry, KvLmGeometryType::kSubEntity);
    return answer(n ? LmImpl::openEntity(n, mode) : KvLmEntityPtr(), result);
}

// Geometry version of openEntityAs, in mode 0. The type in the lookup guards the conversion: a
// shell opened as a mesh gives null and kNullInterface.
#define LM_DEFINE_OPEN_AS(Fn, Ptr, Type)                                                           \
    Ptr KvLmGeometryDataId::Fn(int32_t* result) const {                                            \
        const Node* n = LmStore::findNode(m_serial, Kind::kGeometry, Type);                        \
        Ptr p;                                                                                     \
        if (n)                                                                                     \
            p = Ptr(KvSmartPtr<std::remove_pointer_t<decltype(p.get())>>(                          \
                LmImpl::openGeometry(n, 0).get()));                                                \
        return answer(p, result);                                                                  \
    }

using namespace KvLmGeometryType;
// Each row ties a method to the type value it accepts. The names don't always match:
// openAsCircleArc wants kCircularArc and openAsInsert wants kSubInsert.
LM_DEFINE_OPEN_AS(openAsPolyline, KvLmPolylineDataPtr, kPolyline)
LM_DEFINE_OPEN_AS(openAsCircle, KvLmCircleDataPtr, kCircle)
LM_DEFINE_OPEN_AS(openAsCircleWedge, KvLmCircleWedgeDataPtr, kCircleWedge)
LM_DEFINE_OPEN_AS(openAsCircleArc, KvLmCircleArcDataPtr, kCircularArc)
LM_DEFINE_OPEN_AS(openAsEllipse, KvLmEllipseDataPtr, kEllipse)
LM_DEFINE_OPEN_AS(openAsEllipticArc, KvLmEllipticArcDataPtr, kEllipticArc)
LM_DEFINE_OPEN_AS(openAsPolygon, KvLmPolygonDataPtr, kPolygon)
LM_DEFINE_OPEN_AS(openAsText, KvLmTextDataPtr, kText)
LM_DEFINE_OPEN_AS(openAsShell, KvLmShellDataPtr, kShell)
LM_DEFINE_OPEN_AS(openAsSphere, KvLmSphereDataPtr, kSphere)
LM_DEFINE_OPEN_AS(openAsCylinder, KvLmCylinderDataPtr, kCylinder)
LM_DEFINE_OPEN_AS(openAsInsert, KvLmInsertDataPtr, kSubInsert)
LM_DEFINE_OPEN_AS(openAsNurbs, KvLmNurbsDataPtr, kNurbs)
LM_DEFINE_OPEN_AS(openAsRasterImage, KvLmRasterImageDataPtr, kRasterImage)
LM_DEFINE_OPEN_AS(openAsInfiniteLine, KvLmInfiniteLineDataPtr, kInfiniteLine)
LM_DEFINE_OPEN_AS(openAsMesh, KvLmMeshDataPtr, kMesh)
LM_DEFINE_OPEN_AS(openAsPointCloud, KvLmPointCloudDataPtr, kPointCloud)
LM_DEFINE_OPEN_AS(openAsGrid, KvLmGridDataPtr, kGrid)
LM_DEFINE_OPEN_AS(openAsColoredShape, KvLmColoredShapeDataPtr, kColoredShape)
LM_DEFINE_OPEN_AS(openAsBox, KvLmBoxDataPtr, kBox)
LM_DEFINE_OPEN_AS(openAsBrep, KvLmBrepDataPtr, kBrep)
LM_DEFINE_OPEN_AS(openAsRcsPointCloud, KvLmRcsPointCloudDataPtr, kRcsPointCloud)
LM_DEFINE_OPEN_AS(openAsProgressiveMesh, KvLmProgressiveMeshDataPtr, kProgressiveMesh)

const char16_t* KvLmGeometryType::name(int32_t type) {
    // Indexed directly by the type value, so the strings must stand in the order of the type
    // constants. A new type needs its name at the matching position.
    static const char16_t* const names[] = {
        u"Undefinied",   u"Polyline",     u"Circle",    u"CircleWedge",   u"CircularArc",
        u"Ellipse",      u"EllipticArc",  u"Polygon",   u"Text",          u"Shell",
        u"Sphere",       u"Cylinder",     u"SubInsert", u"SubEntity",     u"Nurbs",
        u"RasterImage",  u"InfiniteLine", u"Mesh",      u"PointCloud",    u"Grid",
        u"ColoredShape", u"Box",          u"Brep",      u"RcsPointCloud", u"ProgressiveMesh"};
    // Negative values and those from kCount up fall back to the first name, so the result is never
    // null.
    return type >= 0 && type < kCount ? names[type] : names[0];
}
