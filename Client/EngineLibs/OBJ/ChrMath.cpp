/*
 * Builds and combines the rotations used for characters and flying items. Matrices follow the row
 * vector convention with translation in row 3, so in a product the left factor acts first. The
 * quaternion functions expect unit length and do not normalise.
 */
#include "EngineLibs/OBJ/ChrMath.h"

#include <cmath>

namespace chrmath {

plat::Matrix4 Multiply(const plat::Matrix4& a, const plat::Matrix4& b) {
    // Summed in a local matrix, so the result may be assigned to either operand.
    plat::Matrix4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    // q and -q are the same rotation; flipping the sign takes the shorter arc.
    if (dot < 0.0f) {
        dot = -dot;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // For nearly equal rotations sin(theta) approaches zero, so the plain linear weights are kept.
    // At a dot of 0 and t 0.5 both weights are about 0.707.
    if (dot < 0.9999f) {
        const float theta = std::acos(dot);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    wb *= sign;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

plat::Matrix4 RotationFromQuat(const Quat& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f},
             {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f},
             {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f},
             {0.0f, 0.0f, 0.0f, 1.0f}}};
}

plat::Matrix4 RotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {{{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

plat::Matrix4 RotationYawPitchRoll(float yaw, float pitch, float roll) {
    const float cr = std::cos(roll), sr = std::sin(roll);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const plat::Matrix4 z{
        {{cr, sr, 0.0f, 0.0f}, {-sr, cr, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
    const plat::Matrix4 x{
        {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, cp, sp, 0.0f}, {0.0f, -sp, cp, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
    // Roll is applied first, then pitch, then yaw; another order gives a different orientation.
    return Multiply(Multiply(z, x), RotationY(yaw));
}

} // namespace chrmath
