// KvGeMatrix3d: products, inversion and the standard transformations.
#include <BK_Ge/KvGeMatrix3d.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

// Builds and combines 4x4 matrices that act on column vectors, with the axes in columns 0 to 2,
// the translation in column 3 and any perspective in row 3. The setters write into the object and
// return it, and the static makers call them on a fresh matrix. Inversion first measures how close
// the matrix is to singular, then picks the affine or the general method by looking at row 3.
// Several functions rely on a default-constructed matrix being the identity.
constinit const KvGeMatrix3d KvGeMatrix3d::kIdentity{};

namespace {

// Expands along row 0 of the upper-left 3x3 part; the translation and row 3 play no part.
double det3(const double (&e)[4][4]) {
    return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
           e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

// Determinant of the linear part over the product of its column lengths (Hadamard's ratio):
// in [0, 1], independent of how much each column is scaled, 0 for a singular part.
double conditionRatio(const KvGeMatrix3d& m) {
    // An affine matrix is judged by its 3x3 part alone, so a large translation cannot make it look
    // singular. With perspective all four columns count.
    const unsigned n = m.isPerspective() ? 4 : 3;
    double product = 1.0;
    for (unsigned c = 0; c < n; ++c) {
        double sq = 0.0;
        for (unsigned r = 0; r < n; ++r)
            sq += m.entry[r][c] * m.entry[r][c];
        if (sq == 0.0)
            return 0.0;
        product *= std::sqrt(sq);
    }
    const double d = n == 4 ? m.det() : det3(m.entry);
    // Overflow, NaN, or a product that underflowed to zero gives no usable ratio, so the matrix is
    // reported as singular.
    if (!std::isfinite(d) || !std::isfinite(product) || product == 0.0)
        return 0.0;
    // Scaling by 2, 3 and 4 gives 24 / 24 = 1, while the columns (1,0,0), (1,1,0), (0,0,1) give 1
    // / sqrt(2), about 0.71.
    return std::fabs(d) / product;
}

// Gauss-Jordan elimination with partial pivoting; the caller has ruled out singularity.
KvGeMatrix3d generalInverse(const KvGeMatrix3d& m) {
    double a[4][4];
    std::copy(&m.entry[0][0], &m.entry[0][0] + 16, &a[0][0]);
    // Starts as the identity and receives every row operation applied to a; once a has become the
    // identity, this holds the inverse.
    KvGeMatrix3d inv;
    for (unsigned col = 0; col < 4; ++col) {
        unsigned pivot = col;
        // Taking the largest remaining entry as pivot keeps the factors at most 1 in size below
        // the pivot row, which limits rounding error.
        for (unsigned r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (pivot != col) {
            std::swap(a[pivot], a[col]);
            std::swap(inv.entry[pivot], inv.entry[col]);
        }
        // Copied first because the loop overwrites a[col][col] while later columns still need the
        // old value; f below is copied for the same reason.
        const double p = a[col][col];
        for (unsigned c = 0; c < 4; ++c) {
            a[col][c] /= p;
            inv.entry[col][c] /= p;
        }
        for (unsigned r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0)
                continue;
            const double f = a[r][col];
            for (unsigned c = 0; c < 4; ++c) {
                a[r][c] -= f * a[col][c];
                inv.entry[r][c] -= f * inv.entry[col][c];
            }
        }
    }
    return inv;
}

// Affine inverse: the 3x3 part by its adjugate, the translation as -A^-1 t. Exact row 3.
KvGeMatrix3d affineInverse(const KvGeMatrix3d& m) {
    const auto& e = m.entry;
    const double d = det3(e);
    // Row 3 is never written, so it keeps the exact 0 0 0 1 of the default matrix and the result
    // still tests as affine.
    KvGeMatrix3d inv;
    auto& r = inv.entry;
    r[0][0] = (e[1][1] * e[2][2] - e[1][2] * e[2][1]) / d;
    r[0][1] = (e[0][2] * e[2][1] - e[0][1] * e[2][2]) / d;
    r[0][2] = (e[0][1] * e[1][2] - e[0][2] * e[1][1]) / d;
    r[1][0] = (e[1][2] * e[2][0] - e[1][0] * e[2][2]) / d;
    r[1][1] = (e[0][0] * e[2][2] - e[0][2] * e[2][0]) / d;
    r[1][2] = (e[0][2] * e[1][0] - e[0][0] * e[1][2]) / d;
    r[2][0] = (e[1][0] * e[2][1] - e[1][1] * e[2][0]) / d;
    r[2][1] = (e[0][1] * e[2][0] - e[0][0] * e[2][1]) / d;
    r[2][2] = (e[0][0] * e[1][1] - e[0][1] * e[1][0]) / d;
    // Needs the inverted 3x3 part, so it runs last. A scale of 2 with x translation 6 inverts to
    // 0.5 and -3.
    for (unsigned row = 0; row < 3; ++row)
        r[row][3] = -(r[row][0] * e[0][3] + r[row][1] * e[1][3] + r[row][2] * e[2][3]);
    return inv;
}

} // namespace

double KvGeMatrix3d::operator()(unsigned row, unsigned col) const {
    assert(row < 4 && col < 4 && "KvGeMatrix3d entry index out of range");
    return entry[row][col];
}

double& KvGeMatrix3d::operator()(unsigned row, unsigned col) {
    assert(row < 4 && col < 4 && "KvGeMatrix3d entry index out of range");
    return entry[row][col];
}

// Applied to a point, the product acts as m first and then this matrix. The sums go into a
// separate result, so an operand may be the matrix that is later assigned to.
KvGeMatrix3d KvGeMatrix3d::operator*(const KvGeMatrix3d& m) const {
    KvGeMatrix3d result;
    for (unsigned r = 0; r < 4; ++r) {
        for (unsigned c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (unsigned k = 0; k < 4; ++k)
                sum += entry[r][k] * m.entry[k][c];
            result.entry[r][c] = sum;
        }
    }
    return result;
}

KvGeMatrix3d& KvGeMatrix3d::operator*=(const KvGeMatrix3d& m) {
    return *this = *this * m;
}

// Adds left as the step applied after this matrix; postMultBy adds its argument as the step
// applied before.
KvGeMatrix3d& KvGeMatrix3d::preMultBy(const KvGeMatrix3d& left) {
    return *this = left * *this;
}

KvGeMatrix3d& KvGeMatrix3d::postMultBy(const KvGeMatrix3d& right) {
    return *this = *this * right;
}

KvGeMatrix3d& KvGeMatrix3d::setToProduct(const KvGeMatrix3d& a, const KvGeMatrix3d& b) {
    return *this = a * b;
}

bool KvGeMatrix3d::isEqualTo(const KvGeMatrix3d& m, const KvGeTol& tol) const {
    for (unsigned r = 0; r < 4; ++r) {
        for (unsigned c = 0; c < 4; ++c) {
            // The translation entries are lengths in model units and use the point tolerance; the
            // other entries use the vector tolerance.
            const double limit = (c == 3 && r < 3) ? tol.equalPoint() : tol.equalVector();
            // Written so that a NaN entry never compares equal.
            if (!(std::fabs(entry[r][c] - m.entry[r][c]) <= limit))
                return false;
        }
    }
    return true;
}

// Reduces a copy to upper triangular form and multiplies the pivots. Subtracting a multiple of one
// row from another leaves the determinant unchanged.
double KvGeMatrix3d::det() const {
    double a[4][4];
    std::copy(&entry[0][0], &entry[0][0] + 16, &a[0][0]);
    double result = 1.0;
    for (unsigned col = 0; col < 4; ++col) {
        unsigned pivot = col;
        for (unsigned r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // No nonzero entry is left to pivot on, so the determinant is zero; stopping here also
        // avoids dividing by it.
        if (a[pivot][col] == 0.0)
            return 0.0;
        if (pivot != col) {
            std::swap(a[pivot], a[col]);
            // Swapping two rows flips the sign of the determinant.
            result = -result;
        }
        result *= a[col][col];
        for (unsigned r = col + 1; r < 4; ++r) {
            const double f = a[r][col] / a[col][col];
            for (unsigned c = col; c < 4; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    return result;
}

// Compares a ratio, not the determinant itself: a uniform scale of 0.001 has determinant 1e-9 but
// ratio 1, so it stays invertible. With tol 0 a ratio of exactly 0 still counts as singular.
bool KvGeMatrix3d::isSingular(double tol) const {
    return conditionRatio(*this) <= tol;
}

KvGeMatrix3d KvGeMatrix3d::inverse() const {
    // The flag is dropped, so a singular matrix silently yields the identity; callers who must
    // tell the difference use the overload with ok.
    bool ok = false;
    return inverse(KvGeContext::gTol.equalVector(), ok);
}

KvGeMatrix3d KvGeMatrix3d::inverse(double tol, bool& ok) const {
    ok = !isSingular(tol);
    if (!ok)
        return kIdentity;
    return isPerspective() ? generalInverse(*this) : affineInverse(*this);
}

KvGeMatrix3d& KvGeMatrix3d::invert() {
    return *this = inverse();
}

KvGeMatrix3d KvGeMatrix3d::transpose() const {
    KvGeMatrix3d t(*this);
    return t.transposeIt();
}

KvGeMatrix3d& KvGeMatrix3d::transposeIt() {
    // Visits only the entries above the diagonal; going over the full square would swap each pair
    // back again.
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = r + 1; c < 4; ++c)
            std::swap(entry[r][c], entry[c][r]);
    return *this;
}

KvGeMatrix3d& KvGeMatrix3d::setToIdentity() {
    return *this = kIdentity;
}

KvGeMatrix3d& KvGeMatrix3d::setToTranslation(const KvGeVector3d& v) {
    setToIdentity();
    return setTranslation(v);
}

KvGeMatrix3d KvGeMatrix3d::translation(const KvGeVector3d& v) {
    KvGeMatrix3d m;
    return m.setToTranslation(v);
}

KvGeMatrix3d& KvGeMatrix3d::setToRotation(double angle, const KvGeVector3d& axis,
                                          const KvGePoint3d& center) {
    // Done before the axis is checked, so a zero axis leaves the identity and not the previous
    // contents.
    setToIdentity();
    const double len = axis.length();
    if (len == 0.0)
        return *this;
    // Rodrigues: R = cos I + sin [k]x + (1 - cos) k k^T for the unit axis k.
    const KvGeVector3d k = axis / len;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    entry[0][0] = c + t * k.x * k.x;
    entry[0][1] = t * k.x * k.y - s * k.z;
    entry[0][2] = t * k.x * k.z + s * k.y;
    entry[1][0] = t * k.x * k.y + s * k.z;
    entry[1][1] = c + t * k.y * k.y;
    entry[1][2] = t * k.y * k.z - s * k.x;
    entry[2][0] = t * k.x * k.z - s * k.y;
    entry[2][1] = t * k.y * k.z + s * k.x;
    entry[2][2] = c + t * k.z * k.z;
    // The centre stays fixed: translation = center - R · center.
    KvGeVector3d rc = center.asVector();
    // Must follow the nine entries above, as it rotates the centre with them; a vector transform
    // ignores the translation, which is not set yet.
    rc.transformBy(*this);
    return setTranslation(center.asVector() - rc);
}

KvGeMatrix3d KvGeMatrix3d::rotation(double angle, const KvGeVector3d& axis,
                                    const KvGePoint3d& center) {
    KvGeMatrix3d m;
    return m.setToRotation(angle, axis, center);
}

KvGeMatrix3d& KvGeMatrix3d::setToScaling(double factor, const KvGePoint3d& center) {
    setToIdentity();
    entry[0][0] = entry[1][1] = entry[2][2] = factor;
    // Keeps the centre fixed: factor 3 about x = 2 gives translation -4, and 3 * 2 - 4 = 2.
    return setTranslation(center.asVector() * (1.0 - factor));
}

KvGeMatrix3d KvGeMatrix3d::scaling(double factor, const KvGePoint3d& center) {
    KvGeMatrix3d m;
    return m.setToScaling(factor, center);
}

KvGeMatrix3d& KvGeMatrix3d::setCoordSystem(const KvGePoint3d& origin, const KvGeVector3d& xAxis,
                                           const KvGeVector3d& yAxis, const KvGeVector3d& zAxis) {
    // The axes are stored as given, without normalising or squaring them up, so their lengths
    // become scale factors.
    const KvGeVector3d* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (unsigned c = 0; c < 3; ++c) {
        entry[0][c] = axes[c]->x;
        entry[1][c] = axes[c]->y;
        entry[2][c] = axes[c]->z;
        entry[3][c] = 0.0;
    }
    entry[3][3] = 1.0;
    return setTranslation(origin.asVector());
}

void KvGeMatrix3d::getCoordSystem(KvGePoint3d& origin, KvGeVector3d& xAxis, KvGeVector3d& yAxis,
                                  KvGeVector3d& zAxis) const {
    KvGeVector3d* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (unsigned c = 0; c < 3; ++c)
        axes[c]->set(entry[0][c], entry[1][c], entry[2][c]);
    origin.set(entry[0][3], entry[1][3], entry[2][3]);
}

KvGeVector3d KvGeMatrix3d::getTranslation() const {
    return {entry[0][3], entry[1][3], entry[2][3]};
}

KvGeMatrix3d& KvGeMatrix3d::setTranslation(const KvGeVector3d& v) {
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

// Returns the longest column of the 3x3 part, so mirroring is not visible: factors 2, -3 and 1
// give 3.
double KvGeMatrix3d::scale() const {
    double largest = 0.0;
    for (unsigned c = 0; c < 3; ++c)
        largest = std::max(largest, KvGeVector3d(entry[0][c], entry[1][c], entry[2][c]).length());
    return largest;
}

// The comparison is exact: even a rounding error in row 3 selects the general inverse and the
// four-column singularity test.
bool KvGeMatrix3d::isPerspective() const {
    return entry[3][0] != 0.0 || entry[3][1] != 0.0 || entry[3][2] != 0.0 || entry[3][3] != 1.0;
}
