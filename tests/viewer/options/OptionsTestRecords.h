// Test support: the four settings records with their defaults.
#pragma once

#include <ViewerOptions/KvLmUISettingsRecords.h>

// A record as its init function sets it up.
template <class P, class Init>
P initialised(Init init) {
    P p;
    init(p);
    return p;
}
inline GeneralParams general() {
    return initialised<GeneralParams>(initGeneralParams);
}
inline PerformanceParams performance() {
    return initialised<PerformanceParams>(initPerformanceParams);
}
inline AppearanceParams appearance() {
    return initialised<AppearanceParams>(initAppearanceParams);
}
inline GridParams grid() {
    return initialised<GridParams>(initGridParams);
}
