// KvGeContext: the library-wide geometric settings.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeTol.h>

/// Library-wide geometric settings.
class BK_GE_EXPORT KvGeContext {
public:
    /// The global tolerance: the default of every tolerance argument of this library. Both its
    /// values start at KvGeTol::kDefaultTolerance (1e-10). It is a plain global: change it only
    /// while no other thread uses the library.
    static KvGeTol gTol;
};
