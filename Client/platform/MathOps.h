#pragma once

#include "platform/MathTypes.h"

#include <cmath>

// Matrix, vector and quaternion helpers in the conventions of plat::Matrix4:
// row vectors multiplied from the left, left-handed coordinates, projected
// depth 0 .. 1.
namespace plat {

struct Vec4 {
    float x;
    float y;
    float z;
    float w;
};

struct Quat {
    float x, y, z, w;
};

// a then b: p * a * b.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
// The inverse; false (out untouched) when the matrix is singular.
bool Inverse(const Matrix4& m, Matrix4& out);
Matrix4 Translation(float x, float y, float z);
Matrix4 Scaling(float x, float y, float z);
// Rotations by angle radians, clockwise looking along the axis toward the origin.
Matrix4 RotationY(float angle);
Matrix4 RotationZ(float angle);
// Rotation about z by roll, then about x by pitch, then about y by yaw.
Matrix4 RotationYawPitchRoll(float yaw, float pitch, float roll);
// The camera at eye looking at at, up toward up.
Matrix4 LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// Vertical field of view fovY radians, width / height aspect, near and far
// planes mapped to depth 0 and 1.
Matrix4 PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

// (v, 1) * m, without dividing by w.
Vec4 Transform(const Vec3& v, const Matrix4& m);
// (v, 1) * m divided by w.
Vec3 TransformCoord(const Vec3& v, const Matrix4& m);
// (v, 0) * m.
Vec3 TransformNormal(const Vec3& v, const Matrix4& m);

inline Vec3 Add(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 Subtract(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 Scale(const Vec3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
inline float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& v);
// v of length 1; the zero vector stays zero.
Vec3 Normalize(const Vec3& v);

// Spherical interpolation from a toward b by t along the shorter arc.
Quat Slerp(const Quat& a, const Quat& b, float t);
// The same turn without trigonometry where the quaternions are less than a
// third of a turn apart (a polynomial in their dot product, within about 2e-6
// of the exact spherical blend, also for nearly equal quaternions, which
// Slerp blends linearly); further apart, Slerp. For the per-frame bones.
Quat SlerpPolynomial(const Quat& a, const Quat& b, float t);
// SlerpPolynomial of four pairs by the same t, the four blends side by side
// (each result the one SlerpPolynomial gives).
void SlerpPolynomial4(const Quat a[4], const Quat b[4], float t, Quat out[4]);
// The rotation of a unit quaternion.
Matrix4 RotationFromQuat(const Quat& q);
// The unit quaternion of the rotation part of m (its upper 3 x 3, assumed
// orthonormal); w is kept non-negative where the trace allows.
Quat QuatFromRotation(const Matrix4& m);

// The whole cell (8 units a side) of a world coordinate, truncated toward zero
// like a plain conversion. A coordinate far off every map, or not a number,
// gives a cell just as far off (at most 2^20 either way, 0 for NaN) instead of
// an out-of-range conversion, so cell arithmetic after it cannot overflow.
inline int WorldCell(float fCoord) {
    constexpr float kFar = 1048576.0f;
    const float cell = fCoord * 0.125f;
    if (std::isnan(cell))
        return 0;
    return static_cast<int>(cell < -kFar ? -kFar : cell > kFar ? kFar : cell);
}

} // namespace plat
