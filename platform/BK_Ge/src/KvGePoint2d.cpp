// KvGePoint2d: distances and comparison of 2D points.
#include <BK_Ge/KvGePoint2d.h>

constinit const KvGePoint2d KvGePoint2d::kOrigin{0.0, 0.0};

double KvGePoint2d::distanceTo(const KvGePoint2d& p) const {
    return (*this - p).length();
}

bool KvGePoint2d::isEqualTo(const KvGePoint2d& p, const KvGeTol& tol) const {
    return distanceTo(p) <= tol.equalPoint();
}
