// KvGeScale3d: scale factors along the three axes.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGeTol.h>

class KvGeMatrix3d;

/// Scale factors (sx, sy, sz) along x, y and z. The members are public; the default is
/// (1, 1, 1). `==` and `!=` compare exactly; isEqualTo compares within a tolerance.
class BK_GE_EXPORT KvGeScale3d {
public:
    /// The factors (1, 1, 1).
    static const KvGeScale3d kIdentity;

    /// The factors (1, 1, 1).
    constexpr KvGeScale3d() = default;
    /// The same factor along every axis.
    constexpr explicit KvGeScale3d(double factor)
        : sx(factor)
        , sy(factor)
        , sz(factor) {}
    /// The factors (x, y, z).
    constexpr KvGeScale3d(double x, double y, double z)
        : sx(x)
        , sy(y)
        , sz(z) {}

    /// Factor i (0 = sx, 1 = sy, 2 = sz); i must be below 3.
    double operator[](unsigned i) const;
    /// Factor i for writing; i must be below 3.
    double& operator[](unsigned i);

    /// The factors multiplied axis by axis.
    constexpr KvGeScale3d operator*(const KvGeScale3d& s) const {
        return {sx * s.sx, sy * s.sy, sz * s.sz};
    }

    /// Exact equality of the three factors.
    constexpr bool operator==(const KvGeScale3d& s) const {
        return sx == s.sx && sy == s.sy && sz == s.sz;
    }
    /// Exact inequality of the three factors.
    constexpr bool operator!=(const KvGeScale3d& s) const { return !(*this == s); }
    /// True when each factor differs from s's by at most tol.equalVector().
    bool isEqualTo(const KvGeScale3d& s, const KvGeTol& tol = KvGeContext::gTol) const;

    /// Writes the scaling about the origin by these factors into m and returns it.
    KvGeMatrix3d& getMatrix(KvGeMatrix3d& m) const;

    /// Factor along x.
    double sx = 1.0;
    /// Factor along y.
    double sy = 1.0;
    /// Factor along z.
    double sz = 1.0;
};
