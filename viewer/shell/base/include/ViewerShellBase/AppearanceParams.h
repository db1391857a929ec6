// AppearanceParams: the viewer's appearance options record.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <cstdint>

/// Background, markup, highlight, transparency, anti-aliasing, shadow and ambient-occlusion
/// options. Colours are packed red + green * 256 + blue * 65536; the highlight colour carries its
/// opacity in bits 24-31. Copied by assignment.
struct AppearanceParams {
    uint32_t backgroundColor;
    uint32_t markupColor;
    uint8_t markupWeight;
    int32_t highlightType;
    uint32_t highlightColor;
    double highlightTransparency;
    bool highlightSubEntities;
    /// 0 "None", 1 "Sorted", 2 "Multi-pass OIT", 3 "Single-pass OIT".
    int32_t transparencyMode;
    bool antialiasing3dFor2d;
    bool antialiasing2d;
    double antialiasing2dLevel;
    double antialiasing2dLevelExt;
    bool antialiasing;
    uint32_t antialiasingQuality;
    /// Bit 0 shadows, 1 variance shadows, 2 cube maps, 3 single-pass cubes, 4 smoothing.
    uint16_t shadowParameters;
    double shadowVsm;
    /// 0 none, 1 3x3, 2 5x5, 3 7x7.
    uint16_t shadowSoftnessOverride;
    /// 0 none, or the map size.
    uint16_t shadowMapSizeOverride;
    bool ssaoEnable;
    uint32_t ssaoLoops;
    double ssaoRadius;
    double ssaoPower;
    uint32_t ssaoBlurRadius;

    friend bool operator==(const AppearanceParams&, const AppearanceParams&) = default;
};

/// Gives every field of the record its default.
VIEWERSHELLBASE_EXPORT void initAppearanceParams(AppearanceParams& params);
