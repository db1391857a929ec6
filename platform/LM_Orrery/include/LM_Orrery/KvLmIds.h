// Ids of the scene toolkit: weak, copyable handles of scene objects, opened into interfaces.
#pragma once

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <cstddef>
#include <cstdint>
#include <functional>

class KvLmDatabase;
class KvLmModel;
class KvLmBlock;
class KvLmEntity;
class KvLmInsert;
class KvLmLight;
class KvLmCamera;
class KvLmGeometryData;
class KvLmPolylineData;
class KvLmCircleData;
class KvLmCircleWedgeData;
class KvLmCircleArcData;
class KvLmEllipseData;
class KvLmEllipticArcData;
class KvLmPolygonData;
class KvLmTextData;
class KvLmShellData;
class KvLmSphereData;
class KvLmCylinderData;
class KvLmInsertData;
class KvLmNurbsData;
class KvLmRasterImageData;
class KvLmInfiniteLineData;
class KvLmMeshData;
class KvLmPointCloudData;
class KvLmGridData;
class KvLmColoredShapeData;
class KvLmBoxData;
class KvLmBrepData;
class KvLmRcsPointCloudData;
class KvLmProgressiveMeshData;
class KvLmGsDevice;
class KvLmGsView;
class KvLmRegApp;
class KvLmLayer;
class KvLmLinetype;
class KvLmMaterial;
class KvLmTextStyle;
class KvLmHighlightStyle;
class KvLmVisualStyle;
class KvLmGsViewBackground;
class KvLmRasterImage;
class KvLmMHBTreeStorage;

using KvLmDatabasePtr = KvLmSmartPtr<KvLmDatabase>;
using KvLmModelPtr = KvLmSmartPtr<KvLmModel>;
using KvLmBlockPtr = KvLmSmartPtr<KvLmBlock>;
using KvLmEntityPtr = KvLmSmartPtr<KvLmEntity>;
using KvLmInsertPtr = KvLmSmartPtr<KvLmInsert>;
using KvLmLightPtr = KvLmSmartPtr<KvLmLight>;
using KvLmCameraPtr = KvLmSmartPtr<KvLmCamera>;
using KvLmGeometryDataPtr = KvLmSmartPtr<KvLmGeometryData>;
using KvLmPolylineDataPtr = KvLmSmartPtr<KvLmPolylineData>;
using KvLmCircleDataPtr = KvLmSmartPtr<KvLmCircleData>;
using KvLmCircleWedgeDataPtr = KvLmSmartPtr<KvLmCircleWedgeData>;
using KvLmCircleArcDataPtr = KvLmSmartPtr<KvLmCircleArcData>;
using KvLmEllipseDataPtr = KvLmSmartPtr<KvLmEllipseData>;
using KvLmEllipticArcDataPtr = KvLmSmartPtr<KvLmEllipticArcData>;
using KvLmPolygonDataPtr = KvLmSmartPtr<KvLmPolygonData>;
using KvLmTextDataPtr = KvLmSmartPtr<KvLmTextData>;
using KvLmShellDataPtr = KvLmSmartPtr<KvLmShellData>;
using KvLmSphereDataPtr = KvLmSmartPtr<KvLmSphereData>;
using KvLmCylinderDataPtr = KvLmSmartPtr<KvLmCylinderData>;
using KvLmInsertDataPtr = KvLmSmartPtr<KvLmInsertData>;
using KvLmNurbsDataPtr = KvLmSmartPtr<KvLmNurbsData>;
using KvLmRasterImageDataPtr = KvLmSmartPtr<KvLmRasterImageData>;
using KvLmInfiniteLineDataPtr = KvLmSmartPtr<KvLmInfiniteLineData>;
using KvLmMeshDataPtr = KvLmSmartPtr<KvLmMeshData>;
using KvLmPointCloudDataPtr = KvLmSmartPtr<KvLmPointCloudData>;
using KvLmGridDataPtr = KvLmSmartPtr<KvLmGridData>;
using KvLmColoredShapeDataPtr = KvLmSmartPtr<KvLmColoredShapeData>;
using KvLmBoxDataPtr = KvLmSmartPtr<KvLmBoxData>;
using KvLmBrepDataPtr = KvLmSmartPtr<KvLmBrepData>;
using KvLmRcsPointCloudDataPtr = KvLmSmartPtr<KvLmRcsPointCloudData>;
using KvLmProgressiveMeshDataPtr = KvLmSmartPtr<KvLmProgressiveMeshData>;
using KvLmGsDevicePtr = KvLmSmartPtr<KvLmGsDevice>;
using KvLmGsViewPtr = KvLmSmartPtr<KvLmGsView>;
using KvLmRegAppPtr = KvLmSmartPtr<KvLmRegApp>;
using KvLmLayerPtr = KvLmSmartPtr<KvLmLayer>;
using KvLmLinetypePtr = KvLmSmartPtr<KvLmLinetype>;
using KvLmMaterialPtr = KvLmSmartPtr<KvLmMaterial>;
using KvLmTextStylePtr = KvLmSmartPtr<KvLmTextStyle>;
using KvLmHighlightStylePtr = KvLmSmartPtr<KvLmHighlightStyle>;
using KvLmVisualStylePtr = KvLmSmartPtr<KvLmVisualStyle>;
using KvLmGsViewBackgroundPtr = KvLmSmartPtr<KvLmGsViewBackground>;
using KvLmRasterImagePtr = KvLmSmartPtr<KvLmRasterImage>;
using KvLmMHBTreeStoragePtr = KvLmSmartPtr<KvLmMHBTreeStorage>;

/// Open modes.
namespace KvLm {
enum OpenMode : int32_t { kForRead = 0, kForWrite = 1 };
} // namespace KvLm

/// The common part of every id: a process-wide serial number of the object, 0 for none. Ids are
/// weak: they never keep their object alive, and an id of a removed object opens to null.
/// Equality and order are those of the serial.
class LM_ORRERY_EXPORT KvLmLinkId {
public:
    KvLmLinkId() = default;
    bool isNull() const { return m_serial == 0; }
    /// True when the id names an object that still exists.
    bool isValid() const;
    /// Makes the id null (always safe).
    void release() { m_serial = 0; }
    uint64_t serial() const { return m_serial; }
    friend bool operator==(const KvLmLinkId& a, const KvLmLinkId& b) {
        return a.m_serial == b.m_serial;
    }
    friend bool operator!=(const KvLmLinkId& a, const KvLmLinkId& b) { return !(a == b); }
    friend bool operator<(const KvLmLinkId& a, const KvLmLinkId& b) {
        return a.m_serial < b.m_serial;
    }
    /// The link id of any id.
    KvLmLinkId linkId() const { return *this; }

protected:
    explicit KvLmLinkId(uint64_t serial)
        : m_serial(serial) {}
    uint64_t m_serial = 0;
};

template <>
struct std::hash<KvLmLinkId> {
    size_t operator()(const KvLmLinkId& id) const noexcept {
        return std::hash<uint64_t>()(id.serial());
    }
};

#define KV_LM_DECLARE_ID(IdName, Interface)                                                        \
    class LM_ORRERY_EXPORT IdName : public KvLmLinkId {                                            \
    public:                                                                                        \
        IdName() = default;                                                                        \
        /** The id of the object with that serial (no check that it exists or has this kind). */   \
        static IdName fromSerial(uint64_t serial) {                                                \
            IdName id;                                                                             \
            id.m_serial = serial;                                                                  \
            return id;                                                                             \
        }                                                                                          \
        /** Opens the object (mode 0 read, 1 write); null with *result 12 when it is gone or of    \
         *  another kind. */                                                                       \
        KvLmSmartPtr<Interface> openObject(int32_t mode = 0, int32_t* result = nullptr) const;

KV_LM_DECLARE_ID(KvLmDatabaseId, KvLmDatabase)
}
;
KV_LM_DECLARE_ID(KvLmModelId, KvLmModel)
/// The model's database.
KvLmDatabaseId getDatabase() const;
}
;
KV_LM_DECLARE_ID(KvLmBlockId, KvLmBlock)
}
;
KV_LM_DECLARE_ID(KvLmRegAppId, KvLmRegApp)
}
;
KV_LM_DECLARE_ID(KvLmLayerId, KvLmLayer)
}
;
KV_LM_DECLARE_ID(KvLmLinetypeId, KvLmLinetype)
}
;
KV_LM_DECLARE_ID(KvLmMaterialId, KvLmMaterial)
}
;
KV_LM_DECLARE_ID(KvLmTextStyleId, KvLmTextStyle)
}
;
KV_LM_DECLARE_ID(KvLmHighlightStyleId, KvLmHighlightStyle)
}
;
KV_LM_DECLARE_ID(KvLmVisualStyleId, KvLmVisualStyle)
}
;
KV_LM_DECLARE_ID(KvLmRasterImageId, KvLmRasterImage)
}
;
KV_LM_DECLARE_ID(KvLmMHBTreeStorageId, KvLmMHBTreeStorage)
}
;
KV_LM_DECLARE_ID(KvLmGsDeviceId, KvLmGsDevice)
}
;
KV_LM_DECLARE_ID(KvLmGsViewId, KvLmGsView)
/// The device that owns the view (null when gone).
KvLmGsDeviceId getDevice() const;
}
;
KV_LM_DECLARE_ID(KvLmGsViewBackgroundId, KvLmGsViewBackground)
/// 0 solid, 1 gradient, 2 image, -1 when gone.
int32_t getType() const;
}
;

KV_LM_DECLARE_ID(KvLmEntityId, KvLmEntity)
/// Kinds of entity ids.
enum Type : int32_t { kUndefined = 0, kEntity = 1, kInsert = 2, kLight = 3, kCamera = 4 };
/// The kind, 0 when the id is null or gone.
int32_t getType() const;
/// The model or block that holds the entity (null when it has none of that kind).
KvLmModelId getOwnerModel() const;
KvLmBlockId getOwnerBlock() const;
/// Typed opens: null (result 12) when the entity is of another kind.
KvLmInsertPtr openObjectAsInsert(int32_t mode = 0, int32_t* result = nullptr) const;
KvLmLightPtr openObjectAsLight(int32_t mode = 0, int32_t* result = nullptr) const;
KvLmCameraPtr openObjectAsCamera(int32_t mode = 0, int32_t* result = nullptr) const;
}
;

/// Geometry kinds (KvLmGeometryDataId::getType).
namespace KvLmGeometryType {
enum Type : int32_t {
    kUndefinied = 0,
    kPolyline = 1,
    kCircle = 2,
    kCircleWedge = 3,
    kCircularArc = 4,
    kEllipse = 5,
    kEllipticArc = 6,
    kPolygon = 7,
    kText = 8,
    kShell = 9,
    kSphere = 10,
    kCylinder = 11,
    kSubInsert = 12,
    kSubEntity = 13,
    kNurbs = 14,
    kRasterImage = 15,
    kInfiniteLine = 16,
    kMesh = 17,
    kPointCloud = 18,
    kGrid = 19,
    kColoredShape = 20,
    kBox = 21,
    kBrep = 22,
    kRcsPointCloud = 23,
    kProgressiveMesh = 24,
    kCount = 25
};
/// The kind's name ("Polyline", ...; "Undefinied" for 0 and unknown kinds).
LM_ORRERY_EXPORT const char16_t* name(int32_t type);
} // namespace KvLmGeometryType

KV_LM_DECLARE_ID(KvLmGeometryDataId, KvLmGeometryData)
/// The common geometry interface without a mode.
KvLmGeometryDataPtr openObject(int32_t* result) const;
/// The kind (KvLmGeometryType), 0 when null or gone.
int32_t getType() const;
/// The entity (or sub-entity geometry's entity view) that holds the geometry.
KvLmEntityId getParentEntity() const;
/// A sub-entity geometry as an entity interface; null for other kinds.
KvLmEntityPtr openAsSubEntity(int32_t mode = 0, int32_t* result = nullptr) const;
KvLmPolylineDataPtr openAsPolyline(int32_t* result = nullptr) const;
KvLmCircleDataPtr openAsCircle(int32_t* result = nullptr) const;
KvLmCircleWedgeDataPtr openAsCircleWedge(int32_t* result = nullptr) const;
KvLmCircleArcDataPtr openAsCircleArc(int32_t* result = nullptr) const;
KvLmEllipseDataPtr openAsEllipse(int32_t* result = nullptr) const;
KvLmEllipticArcDataPtr openAsEllipticArc(int32_t* result = nullptr) const;
KvLmPolygonDataPtr openAsPolygon(int32_t* result = nullptr) const;
KvLmTextDataPtr openAsText(int32_t* result = nullptr) const;
KvLmShellDataPtr openAsShell(int32_t* result = nullptr) const;
KvLmSphereDataPtr openAsSphere(int32_t* result = nullptr) const;
KvLmCylinderDataPtr openAsCylinder(int32_t* result = nullptr) const;
KvLmInsertDataPtr openAsInsert(int32_t* result = nullptr) const;
KvLmNurbsDataPtr openAsNurbs(int32_t* result = nullptr) const;
KvLmRasterImageDataPtr openAsRasterImage(int32_t* result = nullptr) const;
KvLmInfiniteLineDataPtr openAsInfiniteLine(int32_t* result = nullptr) const;
KvLmMeshDataPtr openAsMesh(int32_t* result = nullptr) const;
KvLmPointCloudDataPtr openAsPointCloud(int32_t* result = nullptr) const;
KvLmGridDataPtr openAsGrid(int32_t* result = nullptr) const;
KvLmColoredShapeDataPtr openAsColoredShape(int32_t* result = nullptr) const;
KvLmBoxDataPtr openAsBox(int32_t* result = nullptr) const;
KvLmBrepDataPtr openAsBrep(int32_t* result = nullptr) const;
KvLmRcsPointCloudDataPtr openAsRcsPointCloud(int32_t* result = nullptr) const;
KvLmProgressiveMeshDataPtr openAsProgressiveMesh(int32_t* result = nullptr) const;
}
;

#undef KV_LM_DECLARE_ID
