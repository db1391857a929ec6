// Test support: the four settings records with their defaults.
#pragma once

#include <ViewerOptions/KvLmUISettingsRecords.h>

inline GeneralParams general() {
    GeneralParams p;
    initGeneralParams(p);
    return p;
}
inline PerformanceParams performance() {
    PerformanceParams p;
    return initPerformanceParams(p);
}
inline AppearanceParams appearance() {
    AppearanceParams p;
    initAppearanceParams(p);
    return p;
}
inline GridParams grid() {
    GridParams p;
    return initGridParams(p);
}
