// HighlightStyleParams and RotationSettings: stream forms and registration.
#include <ViewerViewport/HighlightStyleParams.h>

#include <ViewerOptions/KvLmUIImportParameters.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/KvLmUISelectionOptions.h>

#include <cmath>

namespace {} // namespace

// Gives the highlight style and rotation records a QDataStream form, and loads and saves the
// rotation record in the viewer settings. The streams carry no field tags, so the order and width
// of the fields are the format and each reader has to mirror its writer. The settings functions
// register the record types before they touch a value, because a QVariant can be turned to or from
// the stream form only for a registered type.
QDataStream& operator<<(QDataStream& out, const HighlightStyleParams& p) {
    out << p.useDefault << p.name << p.onTopOfDepth;
    for (const HighlightStyleEntry& e : p.entries) {
        // Colours go out in 32 bits and the small numbers in 8. The signed casts keep the bits:
        // 0xff0000ff comes back unchanged through the uint32_t cast of the reader.
        out << qint32(e.facesColor) << qint8(e.facesTransparency) << e.facesVisible
            << e.facesStipple << qint32(e.edgesColor) << qint8(e.edgesTransparency)
            << e.edgesVisible << e.edgesStipple << qint8(e.edgesLineweight)
            << qint8(e.edgesDrawMode);
    }
    return out;
}

QDataStream& operator>>(QDataStream& in, HighlightStyleParams& p) {
    in >> p.useDefault >> p.name >> p.onTopOfDepth;
    for (HighlightStyleEntry& e : p.entries) {
        // These locals have exactly the widths the writer used; reading straight into fields of
        // another width would shift everything after them.
        qint32 facesColor = 0, edgesColor = 0;
        qint8 facesTransparency = 0, edgesTransparency = 0, lineweight = 0, drawMode = 0;
        in >> facesColor >> facesTransparency >> e.facesVisible >> e.facesStipple >> edgesColor >>
            edgesTransparency >> e.edgesVisible >> e.edgesStipple >> lineweight >> drawMode;
        e.facesColor = uint32_t(facesColor);
        e.facesTransparency = facesTransparency;
        e.edgesColor = uint32_t(edgesColor);
        e.edgesTransparency = edgesTransparency;
        e.edgesLineweight = lineweight;
        e.edgesDrawMode = drawMode;
    }
    return in;
}

QDataStream& operator<<(QDataStream& out, const RotationSettings& r) {
    return out << r.x << r.y << r.z << r.speed << r.centerOfExtentsAsTarget;
}

QDataStream& operator>>(QDataStream& in, RotationSettings& r) {
    return in >> r.x >> r.y >> r.z >> r.speed >> r.centerOfExtentsAsTarget;
}

void registerViewRecordTypes() {
    // A static initialiser runs once per program, so repeated calls cost nothing and register
    // nothing twice.
    static const bool s_done = [] {
        registerStoredType<HighlightStyleParams>("HighlightStyleParams");
        registerStoredType<RotationSettings>("RotationSettings");
        return true;
    }();
    (void)s_done;
}

void registerStoredSettingsTypes() {
    registerViewRecordTypes();
    KvLmUISelectionOptions::registerType();
    DcRect::metaTypeId();
}

// The sum of squares is tested too, since finite parts can overflow when squared: x = 1e200 gives
// 1e400, which a double holds as infinity. A zero vector is refused because it has no direction.
bool isUsableRotationAxis(double x, double y, double z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) &&
           std::isfinite(x * x + y * y + z * z) && (x != 0.0 || y != 0.0 || z != 0.0);
}

RotationSettings readRotationSettings() {
    registerViewRecordTypes();
    RotationSettings r = storedValueAs<RotationSettings>(
                             openViewerSettings()->value(KvSetting::kRotationRotationSettings),
                             qMetaTypeId<RotationSettings>())
                             .value_or(RotationSettings());
    // Only the axis falls back; speed and centerOfExtentsAsTarget keep the values that were read.
    if (!isUsableRotationAxis(r.x, r.y, r.z)) {
        const RotationSettings fallback;
        r.x = fallback.x;
        r.y = fallback.y;
        r.z = fallback.z;
    }
    return r;
}

void writeRotationSettings(const RotationSettings& settings) {
    registerViewRecordTypes();
    openViewerSettings()->setValue(KvSetting::kRotationRotationSettings,
                                   QVariant::fromValue(settings));
}
