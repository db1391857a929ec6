// Near-equality assertions for the geometry tests.
#pragma once

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

// This margin is absolute, so it suits expected values of moderate size. Near 10000 neighbouring
// doubles already lie about 1.8e-12 apart, and the check would amount to exact equality there.
inline constexpr double kNear = 1e-12;
inline constexpr double kPi = std::numbers::pi;

// Works for points and vectors alike, since it needs just x, y and z members. The argument is
// bound once, so an expression with side effects runs a single time, and the do/while wrapper lets
// the macro stand as one statement in an unbraced if/else.
#define EXPECT_XYZ_NEAR(actual, ex, ey, ez)                                                        \
    do {                                                                                           \
        const auto& a_ = (actual);                                                                 \
        EXPECT_NEAR(a_.x, (ex), kNear);                                                            \
        EXPECT_NEAR(a_.y, (ey), kNear);                                                            \
        EXPECT_NEAR(a_.z, (ez), kNear);                                                            \
    } while (false)

// The margin grows with the expected entry: 100 allows 1e-9, while 0.001 still allows 1e-11.
// Binding the arguments first matters for calls such as invert(), which must not run once per
// entry.
#define EXPECT_MATRIX_NEAR(actual, expected)                                                       \
    do {                                                                                           \
        const KvGeMatrix3d& a_ = (actual);                                                         \
        const KvGeMatrix3d& e_ = (expected);                                                       \
        for (unsigned r_ = 0; r_ < 4; ++r_)                                                        \
            for (unsigned c_ = 0; c_ < 4; ++c_)                                                    \
                EXPECT_NEAR(a_.entry[r_][c_], e_.entry[r_][c_],                                    \
                            1e-11 * std::max(1.0, std::fabs(e_.entry[r_][c_])))                    \
                    << "entry (" << r_ << ", " << c_ << ")";                                       \
    } while (false)

/// A matrix from 16 row-major values.
inline KvGeMatrix3d matrixOf(const double (&rows)[4][4]) {
    // All 16 entries are overwritten below, so the starting value of m does not matter.
    KvGeMatrix3d m;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            m.entry[r][c] = rows[r][c];
    return m;
}
