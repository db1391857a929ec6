// KvGeMatrix3d: a 4x4 transformation matrix of 3D space.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector3d.h>

/// A 4x4 matrix of doubles acting on column vectors: a point p becomes M · (p, 1) and a vector v
/// becomes M · (v, 0). entry[row][col] is row-major; for an affine matrix the upper-left 3x3 part
/// holds the images of the three axes as its columns, column 3 the translation and row 3 is
/// (0, 0, 0, 1). The default matrix is the identity. `A * B` applies B first, then A.
class BK_GE_EXPORT KvGeMatrix3d {
public:
    /// The identity matrix.
    static const KvGeMatrix3d kIdentity;

    /// The identity matrix.
    constexpr KvGeMatrix3d() = default;

    /// Entry at (row, col), both 0-based and below 4.
    double operator()(unsigned row, unsigned col) const;
    /// Entry at (row, col) for writing, both 0-based and below 4.
    double& operator()(unsigned row, unsigned col);

    /// Product this · m: the transformation that applies m first, then this matrix.
    KvGeMatrix3d operator*(const KvGeMatrix3d& m) const;
    /// Replaces this matrix by this · m.
    KvGeMatrix3d& operator*=(const KvGeMatrix3d& m);
    /// Replaces this matrix by left · this (left applied after this matrix); returns it.
    KvGeMatrix3d& preMultBy(const KvGeMatrix3d& left);
    /// Replaces this matrix by this · right (right applied before this matrix); returns it.
    KvGeMatrix3d& postMultBy(const KvGeMatrix3d& right);
    /// Sets this matrix to a · b; either may be this matrix itself. Returns this matrix.
    KvGeMatrix3d& setToProduct(const KvGeMatrix3d& a, const KvGeMatrix3d& b);

    /// Equality of every entry within tol: the translation entries (rows 0-2 of column 3)
    /// within tol.equalPoint(), all others within tol.equalVector().
    bool isEqualTo(const KvGeMatrix3d& m, const KvGeTol& tol = KvGeContext::gTol) const;
    /// isEqualTo with the global tolerance KvGeContext::gTol.
    bool operator==(const KvGeMatrix3d& m) const { return isEqualTo(m); }
    /// Negation of operator==.
    bool operator!=(const KvGeMatrix3d& m) const { return !isEqualTo(m); }

    /// Determinant of the full 4x4 matrix.
    double det() const;
    /// True when the matrix has no usable inverse. The test is scale-independent: the
    /// determinant of the linear part (the 3x3 part for an affine matrix, the whole matrix for a
    /// perspective one) divided by the product of that part's column lengths is at most tol. That
    /// ratio is 1 for orthogonal columns and 0 for dependent ones (or a zero column).
    bool isSingular(double tol = KvGeContext::gTol.equalVector()) const;
    /// The inverse. Never throws: the inverse of a singular matrix (isSingular with the default
    /// tolerance) is the identity matrix; use the form with `ok` or isSingular to tell.
    KvGeMatrix3d inverse() const;
    /// The inverse, with ok set to true; for a matrix singular within tol (see isSingular) ok
    /// becomes false and the identity matrix is returned.
    KvGeMatrix3d inverse(double tol, bool& ok) const;
    /// Replaces this matrix by inverse(); returns it. A singular matrix becomes the identity.
    KvGeMatrix3d& invert();

    /// The transposed matrix.
    KvGeMatrix3d transpose() const;
    /// Transposes this matrix in place; returns it.
    KvGeMatrix3d& transposeIt();

    /// Sets this matrix to the identity; returns it.
    KvGeMatrix3d& setToIdentity();
    /// Sets this matrix to the translation by v; returns it.
    KvGeMatrix3d& setToTranslation(const KvGeVector3d& v);
    /// The translation by v.
    static KvGeMatrix3d translation(const KvGeVector3d& v);
    /// Sets this matrix to the rotation by angle (radians) about the line through center along
    /// axis: right-handed, so a positive angle turns counterclockwise when looking down the axis
    /// towards its origin. The axis need not be unit length; a zero-length axis gives the
    /// identity. Returns this matrix.
    KvGeMatrix3d& setToRotation(double angle, const KvGeVector3d& axis,
                                const KvGePoint3d& center = KvGePoint3d::kOrigin);
    /// The rotation of setToRotation.
    static KvGeMatrix3d rotation(double angle, const KvGeVector3d& axis,
                                 const KvGePoint3d& center = KvGePoint3d::kOrigin);
    /// Sets this matrix to the uniform scaling by factor about center; returns it.
    KvGeMatrix3d& setToScaling(double factor, const KvGePoint3d& center = KvGePoint3d::kOrigin);
    /// The uniform scaling of setToScaling.
    static KvGeMatrix3d scaling(double factor, const KvGePoint3d& center = KvGePoint3d::kOrigin);

    /// Sets this matrix to the coordinate system with the given origin and axes: columns 0-2 are
    /// xAxis, yAxis and zAxis (taken as given, not normalized), column 3 the origin, row 3
    /// (0, 0, 0, 1). It maps local coordinates to the coordinates the origin and axes are given
    /// in. Returns this matrix.
    KvGeMatrix3d& setCoordSystem(const KvGePoint3d& origin, const KvGeVector3d& xAxis,
                                 const KvGeVector3d& yAxis, const KvGeVector3d& zAxis);
    /// Reads back the origin (column 3) and the axes (columns 0-2) of setCoordSystem.
    void getCoordSystem(KvGePoint3d& origin, KvGeVector3d& xAxis, KvGeVector3d& yAxis,
                        KvGeVector3d& zAxis) const;
    /// The translation part (rows 0-2 of column 3).
    KvGeVector3d getTranslation() const;
    /// Sets the translation part (rows 0-2 of column 3) to v, keeping the rest; returns this.
    KvGeMatrix3d& setTranslation(const KvGeVector3d& v);

    /// The largest length of the three columns of the 3x3 part: the largest factor by which the
    /// matrix stretches an axis.
    double scale() const;
    /// True when row 3 is not exactly (0, 0, 0, 1).
    bool isPerspective() const;

    /// The entries, row-major: entry[row][col].
    double entry[4][4] = {
        {1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}};
};
