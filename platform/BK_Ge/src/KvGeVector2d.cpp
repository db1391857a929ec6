// KvGeVector2d: lengths and comparison of 2D vectors.
#include <BK_Ge/KvGeVector2d.h>

#include <cmath>

// Measures vectors with hypot and bases both normalising and comparison on that length and the
// vector tolerance.
constinit const KvGeVector2d KvGeVector2d::kIdentity{0.0, 0.0};
constinit const KvGeVector2d KvGeVector2d::kXAxis{1.0, 0.0};
constinit const KvGeVector2d KvGeVector2d::kYAxis{0.0, 1.0};

double KvGeVector2d::length() const {
    return std::hypot(x, y);
}

KvGeVector2d& KvGeVector2d::normalize(const KvGeTol& tol) {
    const double len = length();
    // A vector within the tolerance is left unchanged; the second test prevents division by zero
    // even for a negative tolerance.
    if (len > tol.equalVector() && len > 0.0) {
        x /= len;
        y /= len;
    }
    return *this;
}

bool KvGeVector2d::isEqualTo(const KvGeVector2d& v, const KvGeTol& tol) const {
    return (*this - v).length() <= tol.equalVector();
}
