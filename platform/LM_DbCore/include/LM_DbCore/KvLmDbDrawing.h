// KvLmDbDrawing: a drawing as plain values, its checks and the byte records of its objects.
#pragma once

#include <LM_DbCore/LM_DbCoreExport.h>

#include <BK_DbRoot/KvDbHandle.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class KvLmDbObjectKind : uint8_t {
    kLayout = 1,
    kLine = 2,
    kPolyline = 3,
    kCircle = 4,
    kArc = 5,
    kText = 6,
    kMesh = 7,
    kViewport = 8,
};

struct KvLmDbPoint {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const KvLmDbPoint&, const KvLmDbPoint&) = default;
};

/// One object of a drawing. Which members count depends on the kind:
/// - layout: `name`, `model`, `tabOrder`;
/// - line: `points` (two); polyline: `points`, `closed`; circle: `center`, `radius`;
///   arc: `center`, `radius`, `startAngle`, `endAngle` (degrees); text: `center` (position),
///   `height`, `text`; mesh: `points` (vertices), `faces` (vertex indices);
/// - viewport: `center` and `size` (paper units), `viewCenter`, `viewHeight` (model units).
/// Every object but a layout names its layout (`layout`), a layer and a colour.
struct KvLmDbObjectData {
    KvDbHandle handle;
    KvLmDbObjectKind kind = KvLmDbObjectKind::kLine;
    std::u16string name;
    bool model = false;
    int32_t tabOrder = 0;
    std::u16string layout;
    std::u16string layer = u"0";
    uint8_t red = 255, green = 255, blue = 255;
    std::vector<KvLmDbPoint> points;
    bool closed = false;
    KvLmDbPoint center;
    double radius = 0, startAngle = 0, endAngle = 0;
    double height = 0;
    std::u16string text;
    std::vector<std::vector<int32_t>> faces;
    KvLmDbPoint size;
    KvLmDbPoint viewCenter;
    double viewHeight = 0;

    friend bool operator==(const KvLmDbObjectData&, const KvLmDbObjectData&) = default;
};

/// Handles from this value up belong to the database's own objects (dictionary, blocks).
constexpr uint64_t kKvLmDbReservedHandles = 0xFFFFFFFF00000000ull;

/// A whole drawing: its layouts and objects, in any order.
struct LM_DBCORE_EXPORT KvLmDbDrawing {
    std::vector<KvLmDbObjectData> objects;

    /// Throws KvError naming the first problem: a handle that is null, reserved or used twice,
    /// not exactly one model layout, two layouts of one name, a negative tab order, an object
    /// whose layout does not exist, a viewport outside a paper layout, a line without two
    /// points, a mesh face naming a missing vertex, a value that is not finite.
    void validate() const;
    /// The objects sorted by handle.
    void sortByHandle();
};

/// The byte record of one object (its identity for the storage's content hashes).
LM_DBCORE_EXPORT std::string kvLmDbEncodeObject(const KvLmDbObjectData& object);
/// Decodes a record; throws KvError ("object record ...: ...") on any damage.
LM_DBCORE_EXPORT KvLmDbObjectData kvLmDbDecodeObject(std::string_view record);
