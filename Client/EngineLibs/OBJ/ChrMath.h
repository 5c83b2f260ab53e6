#pragma once

#include "platform/MathTypes.h"

// Matrix and quaternion helpers of the character code, in the row-vector
// convention of plat::Matrix4 (p' = p * M, translation in the fourth row).
namespace chrmath {

struct Quat {
    float x, y, z, w;
};

plat::Matrix4 Multiply(const plat::Matrix4& a, const plat::Matrix4& b);
// Spherical interpolation from a toward b by t along the shorter arc.
Quat Slerp(const Quat& a, const Quat& b, float t);
// The rotation of a unit quaternion.
plat::Matrix4 RotationFromQuat(const Quat& q);
// Rotation about z by roll, then about x by pitch, then about y by yaw.
plat::Matrix4 RotationYawPitchRoll(float yaw, float pitch, float roll);
plat::Matrix4 RotationY(float angle);
inline plat::Matrix4 Zero() {
    return plat::Matrix4{};
}

} // namespace chrmath
