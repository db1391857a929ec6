// AppearanceParams: defaults of the appearance record.
#include <ViewerShellBase/AppearanceParams.h>

// Overwrites the fields below in the caller's record with fixed starting values, without reading
// what they held. Calling it on a record already in use therefore drops earlier settings of these
// fields; a field not assigned here keeps its value.
void initAppearanceParams(AppearanceParams& p) {
    p.backgroundColor = 0xffffff;
    p.markupColor = 255;
    p.markupWeight = 3;
    p.highlightType = 1;
    p.highlightColor = 0x8000e300;
    p.highlightTransparency = 0.5;
    p.highlightSubEntities = true;
    p.transparencyMode = 3;
    p.antialiasing3dFor2d = false;
    p.antialiasing2d = false;
    p.antialiasing2dLevel = 2.0;
    p.antialiasing2dLevelExt = 0.25;
    p.antialiasing = true;
    p.antialiasingQuality = 4;
    p.shadowParameters = 31;
    p.shadowVsm = 0.25;
    p.shadowSoftnessOverride = 3;
    p.shadowMapSizeOverride = 0;
    p.ssaoEnable = false;
    p.ssaoLoops = 32;
    p.ssaoRadius = 1.0;
    p.ssaoPower = 2.0;
    p.ssaoBlurRadius = 6;
}
