// KvGeTol: the two tolerances geometric comparisons are made with.
#pragma once

#include <BK_Ge/BK_GeExport.h>

/// Tolerances for geometric comparisons: one for the distance between points and one for the
/// difference between vectors (and for direction tests on unit vectors). Both are absolute and
/// never negative.
class BK_GE_EXPORT KvGeTol {
public:
    /// The default tolerance used for both comparisons.
    static constexpr double kDefaultTolerance = 1e-10;

    /// Both tolerances kDefaultTolerance.
    constexpr KvGeTol() = default;
    /// The given point and vector tolerances; a negative value is taken as 0.
    constexpr KvGeTol(double equalPoint, double equalVector)
        : m_equalPoint(equalPoint < 0.0 ? 0.0 : equalPoint)
        , m_equalVector(equalVector < 0.0 ? 0.0 : equalVector) {}

    /// Largest distance at which two points still count as equal.
    constexpr double equalPoint() const { return m_equalPoint; }
    /// Largest length of the difference at which two vectors still count as equal.
    constexpr double equalVector() const { return m_equalVector; }

    /// Sets the point tolerance; a negative value is taken as 0.
    void setEqualPoint(double value) { m_equalPoint = value < 0.0 ? 0.0 : value; }
    /// Sets the vector tolerance; a negative value is taken as 0.
    void setEqualVector(double value) { m_equalVector = value < 0.0 ? 0.0 : value; }

private:
    double m_equalPoint = kDefaultTolerance;
    double m_equalVector = kDefaultTolerance;
};
