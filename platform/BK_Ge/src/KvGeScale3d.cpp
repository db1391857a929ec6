// KvGeScale3d: comparison and matrix form of scale factors.
#include <BK_Ge/KvGeScale3d.h>

#include "GeTriple.h"

#include <BK_Ge/KvGeMatrix3d.h>

#include <cmath>

// Gives indexed access to three factors, compares them one by one within the vector tolerance, and
// writes them out as a diagonal matrix.
constinit const KvGeScale3d KvGeScale3d::kIdentity{1.0, 1.0, 1.0};

double KvGeScale3d::operator[](unsigned i) const {
    return GeTriple::at(sx, sy, sz, i);
}

double& KvGeScale3d::operator[](unsigned i) {
    return GeTriple::at(sx, sy, sz, i);
}

bool KvGeScale3d::isEqualTo(const KvGeScale3d& s, const KvGeTol& tol) const {
    const double limit = tol.equalVector();
    return std::fabs(sx - s.sx) <= limit && std::fabs(sy - s.sy) <= limit &&
           std::fabs(sz - s.sz) <= limit;
}

KvGeMatrix3d& KvGeScale3d::getMatrix(KvGeMatrix3d& m) const {
    // Clears the caller's matrix first, so no earlier translation or off-diagonal entry survives.
    m.setToIdentity();
    m.entry[0][0] = sx;
    m.entry[1][1] = sy;
    m.entry[2][2] = sz;
    return m;
}
