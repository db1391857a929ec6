// KvGeCoords2d, KvGeCoords3d: what points and vectors share.
#pragma once

#include <cassert>

/// The public coordinates (x, y) of a 2D point or vector T, moved by an Offset (a vector) and
/// compared exactly. The default is (0, 0).
template <class T, class Offset>
class KvGeCoords2d {
public:
    /// (0, 0).
    constexpr KvGeCoords2d() = default;
    /// (xx, yy).
    constexpr KvGeCoords2d(double xx, double yy)
        : x(xx)
        , y(yy) {}

    /// This one moved by v (the sum when T is a vector).
    constexpr T operator+(const Offset& v) const { return {x + v.x, y + v.y}; }
    /// This one moved by -v (the difference when T is a vector).
    constexpr T operator-(const Offset& v) const { return {x - v.x, y - v.y}; }

    /// Exact equality of both coordinates.
    constexpr bool operator==(const T& p) const { return x == p.x && y == p.y; }
    /// Exact inequality.
    constexpr bool operator!=(const T& p) const { return !(*this == p); }

    /// The x coordinate.
    double x = 0.0;
    /// The y coordinate.
    double y = 0.0;
};

/// The public coordinates (x, y, z) of a 3D point or vector T: set and indexed, moved by an
/// Offset (a vector) and compared exactly. The default is (0, 0, 0).
template <class T, class Offset>
class KvGeCoords3d {
public:
    /// (0, 0, 0).
    constexpr KvGeCoords3d() = default;
    /// (xx, yy, zz).
    constexpr KvGeCoords3d(double xx, double yy, double zz)
        : x(xx)
        , y(yy)
        , z(zz) {}

    /// Sets all three coordinates; returns this one.
    T& set(double xx, double yy, double zz) {
        x = xx;
        y = yy;
        z = zz;
        return self();
    }

    /// Coordinate i (0 = x, 1 = y, 2 = z); i must be below 3.
    double operator[](unsigned i) const { return const_cast<KvGeCoords3d&>(*this)[i]; }
    /// Coordinate i (0 = x, 1 = y, 2 = z) for writing; i must be below 3.
    double& operator[](unsigned i) {
        assert(i < 3 && "index of a 3D coordinate or component out of range");
        return i == 0 ? x : (i == 1 ? y : z);
    }

    /// This one moved by v (the sum when T is a vector).
    constexpr T operator+(const Offset& v) const { return {x + v.x, y + v.y, z + v.z}; }
    /// This one moved by -v (the difference when T is a vector).
    constexpr T operator-(const Offset& v) const { return {x - v.x, y - v.y, z - v.z}; }
    /// Moves this one by v.
    T& operator+=(const Offset& v) { return self() = self() + v; }
    /// Moves this one by -v.
    T& operator-=(const Offset& v) { return self() = self() - v; }

    /// Exact coordinate-wise equality.
    constexpr bool operator==(const T& p) const { return x == p.x && y == p.y && z == p.z; }
    /// Exact coordinate-wise inequality.
    constexpr bool operator!=(const T& p) const { return !(*this == p); }

    /// The x coordinate.
    double x = 0.0;
    /// The y coordinate.
    double y = 0.0;
    /// The z coordinate.
    double z = 0.0;

private:
    T& self() { return static_cast<T&>(*this); }
};
