// KvGePoint3d: distances and transformation of 3D points.
#include <BK_Ge/KvGePoint3d.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <cmath>

// Measures and compares points by straight-line distance, and maps them through a matrix as column
// vectors with a fourth component of 1.
constinit const KvGePoint3d KvGePoint3d::kOrigin{0.0, 0.0, 0.0};

double KvGePoint3d::distanceTo(const KvGePoint3d& p) const {
    return (*this - p).length();
}

bool KvGePoint3d::isEqualTo(const KvGePoint3d& p, const KvGeTol& tol) const {
    return distanceTo(p) <= tol.equalPoint();
}

KvGePoint3d& KvGePoint3d::transformBy(const KvGeMatrix3d& m) {
    const auto& e = m.entry;
    // All three rows need the old coordinates, which the assignments below overwrite.
    const KvGePoint3d p = *this;
    x = e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3];
    y = e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3];
    z = e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3];
    if (m.isPerspective()) {
        const double w = e[3][0] * p.x + e[3][1] * p.y + e[3][2] * p.z + e[3][3];
        // When w is zero the coordinates stay undivided.
        if (w != 0.0) {
            x /= w;
            y /= w;
            z /= w;
        }
    }
    return *this;
}
