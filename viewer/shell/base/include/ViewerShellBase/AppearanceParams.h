// AppearanceParams: the viewer's appearance options record.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <cstdint>

/// Background, markup, highlight, transparency, anti-aliasing, shadow and ambient-occlusion
/// options. Colours are packed red + green * 256 + blue * 65536. Copied by assignment.
struct AppearanceParams {
    uint32_t backgroundColor;
    uint32_t markupColor;
    uint8_t markupWeight;
    int32_t highlightType;
    uint32_t highlightColor;
    double highlightTransparency;
    bool highlightSubEntities;
    int32_t transparencyMode;
    bool antialiasing3dFor2d;
    bool antialiasing2d;
    double antialiasing2dLevel;
    double antialiasing2dLevelExt;
    bool antialiasing;
    int32_t antialiasingQuality;
    int16_t shadowParameters;
    double shadowVsm;
    int16_t shadowSoftnessOverride;
    int16_t shadowMapSizeOverride;
    bool ssaoEnable;
    int32_t ssaoLoops;
    double ssaoRadius;
    double ssaoPower;
    int32_t ssaoBlurRadius;

    friend bool operator==(const AppearanceParams&, const AppearanceParams&) = default;
};

/// Gives every field of the record its default.
VIEWERSHELLBASE_EXPORT void initAppearanceParams(AppearanceParams& params);
