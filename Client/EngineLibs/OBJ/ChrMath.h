#pragma once

#include "platform/MathOps.h"

// The character code's names for the matrix and quaternion helpers of the
// platform layer.
namespace chrmath {

using plat::Multiply;
using plat::Quat;
using plat::RotationFromQuat;
using plat::RotationY;
using plat::RotationYawPitchRoll;
using plat::Slerp;
inline plat::Matrix4 Zero() {
    return plat::Matrix4{};
}

} // namespace chrmath
