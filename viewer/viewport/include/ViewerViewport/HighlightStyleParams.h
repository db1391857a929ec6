// HighlightStyleParams and RotationSettings: view records stored as Qt user types.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <QDataStream>
#include <QMetaType>
#include <QString>

#include <cstdint>

/// One entry of a highlight style (kinds 1, 2, 4, 8).
struct HighlightStyleEntry {
    uint32_t facesColor = 0;
    int8_t facesTransparency = 0;
    bool facesVisible = false;
    bool facesStipple = false;
    uint32_t edgesColor = 0;
    int8_t edgesTransparency = 0;
    bool edgesVisible = false;
    bool edgesStipple = false;
    int8_t edgesLineweight = 0;
    int8_t edgesDrawMode = 0;
    friend bool operator==(const HighlightStyleEntry&, const HighlightStyleEntry&) = default;
};

/// A copy of the highlight style the user last made current; useDefault true means none.
struct HighlightStyleParams {
    QString name;
    bool onTopOfDepth = false;
    bool useDefault = true;
    HighlightStyleEntry entries[4];
    friend bool operator==(const HighlightStyleParams&, const HighlightStyleParams&) = default;
};

/// The continuous rotation tool's parameters.
struct RotationSettings {
    double x = 0.0;
    double y = 1.0;
    double z = 0.0;
    double speed = 1.0;
    bool centerOfExtentsAsTarget = true;
    friend bool operator==(const RotationSettings&, const RotationSettings&) = default;
};

Q_DECLARE_METATYPE(HighlightStyleParams)
Q_DECLARE_METATYPE(RotationSettings)

/// Stored form: useDefault, name, onTopOfDepth, then each entry's ten fields.
VIEWERVIEWPORT_EXPORT QDataStream& operator<<(QDataStream& out, const HighlightStyleParams& p);
VIEWERVIEWPORT_EXPORT QDataStream& operator>>(QDataStream& in, HighlightStyleParams& p);
/// Stored form: x, y, z, speed, centerOfExtentsAsTarget.
VIEWERVIEWPORT_EXPORT QDataStream& operator<<(QDataStream& out, const RotationSettings& r);
VIEWERVIEWPORT_EXPORT QDataStream& operator>>(QDataStream& in, RotationSettings& r);

/// Registers both types and their stream operators once.
VIEWERVIEWPORT_EXPORT void registerViewRecordTypes();
/// Registers every user type the viewer keeps in the settings store (these two, the selection
/// options and the import forms' device rectangle). The store decodes all values of a group at
/// the first read of any of them, so a program calls this before its first settings read.
VIEWERVIEWPORT_EXPORT void registerStoredSettingsTypes();

/// Whether a rotation can turn about the axis: finite coordinates, not all 0.
VIEWERVIEWPORT_EXPORT bool isUsableRotationAxis(double x, double y, double z);
/// The stored rotation settings ("settings/rotation/rotationSettings"); the default record when
/// none is stored, and the default axis (0, 1, 0) for a stored axis that cannot be turned about.
VIEWERVIEWPORT_EXPORT RotationSettings readRotationSettings();
VIEWERVIEWPORT_EXPORT void writeRotationSettings(const RotationSettings& settings);
