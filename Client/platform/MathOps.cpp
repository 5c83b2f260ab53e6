/*
 * Does the matrix, vector and quaternion arithmetic behind 3D transforms and blended rotations.
 * Matrices act on row vectors, so in a product the left factor applies first and the translation
 * sits in the last row; the builders, the transforms and the quaternion conversions all rely on
 * that layout. The functions keep no state. The two polynomial blends fall back on Slerp for
 * rotations far apart, and the one for four pairs mirrors the steps of the single one, so a change
 * to either has to be made in both.
 */
#include "platform/MathOps.h"

#include "platform/Untraced.h"

#include <cmath>
#include <cstdint>

namespace plat {

VERHOLT_UNTRACED Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    // The inner loops written out and no traced compares: in the fuzz build
    // they cost more than the products. The sums keep a loop's order.
    Matrix4 r{};
    for (int i = 0; i < 4; ++i) {
        const float* x = a.m[i];
        float* out = r.m[i];
        // The leading 0.0f is the start value of a summing loop; it turns a sum of negative zeros
        // into plain zero.
        out[0] = 0.0f + x[0] * b.m[0][0] + x[1] * b.m[1][0] + x[2] * b.m[2][0] + x[3] * b.m[3][0];
        out[1] = 0.0f + x[0] * b.m[0][1] + x[1] * b.m[1][1] + x[2] * b.m[2][1] + x[3] * b.m[3][1];
        out[2] = 0.0f + x[0] * b.m[0][2] + x[1] * b.m[1][2] + x[2] * b.m[2][2] + x[3] * b.m[3][2];
        out[3] = 0.0f + x[0] * b.m[0][3] + x[1] * b.m[1][3] + x[2] * b.m[2][3] + x[3] * b.m[3][3];
    }
    return r;
}

bool Inverse(const Matrix4& m, Matrix4& out) {
    // Gauss-Jordan elimination with partial pivoting, in double.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The left half starts as m and the right half as the identity. The row steps that
            // turn the left into the identity turn the right into the inverse. As m is copied
            // first, out may be the same matrix.
            a[i][j] = m.m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        // The limit is absolute, not relative to the size of the entries: a uniform scale of 1e-13
        // counts as singular.
        if (std::fabs(a[pivot][col]) < 1e-12)
            return false;
        if (pivot != col)
            for (int j = 0; j < 8; ++j)
                std::swap(a[pivot][j], a[col][j]);
        // Copied because the loop overwrites a[col][col] with 1 on its way; f below is copied for
        // the same reason.
        const double d = a[col][col];
        for (int j = 0; j < 8; ++j)
            a[col][j] /= d;
        // Rows above the pivot are cleared as well, so no back substitution is needed.
        for (int row = 0; row < 4; ++row) {
            if (row == col)
                continue;
            const double f = a[row][col];
            for (int j = 0; j < 8; ++j)
                a[row][j] -= f * a[col][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = static_cast<float>(a[i][j + 4]);
    return true;
}

Matrix4 Translation(float x, float y, float z) {
    Matrix4 r = Matrix4::Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix4 Scaling(float x, float y, float z) {
    Matrix4 r = Matrix4::Identity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

Matrix4 RotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // A quarter turn (c = 0, s = 1) takes +z to +x and +x to -z.
    return {{{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

Matrix4 RotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // A quarter turn takes +x to +y and +y to -x.
    return {{{c, s, 0.0f, 0.0f}, {-s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

Matrix4 RotationYawPitchRoll(float yaw, float pitch, float roll) {
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const Matrix4 x{
        {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, cp, sp, 0.0f}, {0.0f, -sp, cp, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
    // Roll is leftmost and so acts first, yaw last.
    return Multiply(Multiply(RotationZ(roll), x), RotationY(yaw));
}

Matrix4 LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    // The camera's axes form the columns, which is the inverse of its rotation, and the last row
    // moves eye to the origin. With eye (0, 0, -5), at the origin and up +y, the axes are the
    // world's and the origin lands at depth 5. If at equals eye, or up is parallel to the view,
    // Normalize gives a zero axis and the matrix is singular.
    const Vec3 z = Normalize(Subtract(at, eye));
    const Vec3 x = Normalize(Cross(up, z));
    const Vec3 y = Cross(z, x);
    return {{{x.x, y.x, z.x, 0.0f},
             {x.y, y.y, z.y, 0.0f},
             {x.z, y.z, z.z, 0.0f},
             {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f}}};
}

Matrix4 PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    // With near 1 and far 5, q is 1.25: depth 1 gives 1.25 - 1.25 = 0, and depth 5 gives (6.25 -
    // 1.25) / 5 = 1. The 1 in the third row copies z into w for that division, so the two planes
    // must differ.
    const float q = zFar / (zFar - zNear);
    return {{{xScale, 0.0f, 0.0f, 0.0f},
             {0.0f, yScale, 0.0f, 0.0f},
             {0.0f, 0.0f, q, 1.0f},
             {0.0f, 0.0f, -zNear * q, 0.0f}}};
}

Vec4 Transform(const Vec3& v, const Matrix4& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3]};
}

Vec3 TransformCoord(const Vec3& v, const Matrix4& m) {
    const Vec4 t = Transform(v, m);
    // With w at 0 the result is the origin instead of infinities.
    const float inv = t.w != 0.0f ? 1.0f / t.w : 0.0f;
    return {t.x * inv, t.y * inv, t.z * inv};
}

Vec3 TransformNormal(const Vec3& v, const Matrix4& m) {
    // The translation row is left out because a direction has no position. The length is not
    // restored after a scaling matrix.
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

float Length(const Vec3& v) {
    return std::sqrt(Dot(v, v));
}

Vec3 Normalize(const Vec3& v) {
    const float len = Length(v);
    return len > 0.0f ? Scale(v, 1.0f / len) : Vec3{0.0f, 0.0f, 0.0f};
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    // q and -q are the same rotation, so a negative dot means that the shorter arc leads to -b;
    // the sign goes into b's weight.
    if (dot < 0.0f) {
        dot = -dot;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // Nearly equal inputs keep the linear weights: sin(theta) would be close to 0, and a dot
    // rounded above 1 would make acos return NaN. Otherwise a dot of 0.5 at t = 0.5 gives both
    // weights 0.5 / 0.866 = 0.577.
    if (dot < 0.9999f) {
        const float theta = std::acos(dot);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    wb *= sign;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

namespace {

// sin(t x) / sin(x) as a series in cos(x) - 1, its last term corrected for
// the terms left out: 1 + (u[i] t^2 - v[i]) (cos(x) - 1) (...), i from 7 down.
constexpr float kMu = 1.90110745351730037f;
// With n = i + 1, u is 1 / (n (2n + 1)) and v is n / (2n + 1), apart from kMu in the last entry.
// At t = 1 the factor for i = 0 is therefore 0, and b gets its full weight.
constexpr float u[8] = {1.0f / (1 * 3),  1.0f / (2 * 5),  1.0f / (3 * 7),  1.0f / (4 * 9),
                        1.0f / (5 * 11), 1.0f / (6 * 13), 1.0f / (7 * 15), kMu / (8 * 17)};
constexpr float v[8] = {1.0f / 3,  2.0f / 5,  3.0f / 7,  4.0f / 9,
                        5.0f / 11, 6.0f / 13, 7.0f / 15, kMu * 8 / 17};

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

} // namespace

Quat SlerpPolynomial(const Quat& a, const Quat& b, float t) {
    float x = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    if (x < 0.0f) {
        x = -x;
        sign = -1.0f;
    }
    // Keys further apart than a third of a turn: the exact blend.
    if (x < 0.5f)
        return Slerp(a, b, t);
    // Between -0.5 and 0, apart from rounding, which keeps the series short.
    const float xm1 = x - 1.0f;
    const float d = 1.0f - t, tt = t * t, dd = d * d;
    float cT = 1.0f, cD = 1.0f;
    // Evaluated from the innermost bracket outward. cT and cD lack the factors t and d, which the
    // weights below multiply in; for equal rotations xm1 is 0, both stay 1 and the weights are
    // plain t and 1 - t.
    for (int i = 7; i >= 0; --i) {
        cT = 1.0f + (u[i] * tt - v[i]) * xm1 * cT;
        cD = 1.0f + (u[i] * dd - v[i]) * xm1 * cD;
    }
    const float wb = sign * t * cT, wa = d * cD;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

void SlerpPolynomial4(const Quat a[4], const Quat b[4], float t, Quat out[4]) {
    // One pair in each lane, the sums in SlerpPolynomial's order.
    const Float4 ax{a[0].x, a[1].x, a[2].x, a[3].x}, ay{a[0].y, a[1].y, a[2].y, a[3].y};
    const Float4 az{a[0].z, a[1].z, a[2].z, a[3].z}, aw{a[0].w, a[1].w, a[2].w, a[3].w};
    const Float4 bx{b[0].x, b[1].x, b[2].x, b[3].x}, by{b[0].y, b[1].y, b[2].y, b[3].y};
    const Float4 bz{b[0].z, b[1].z, b[2].z, b[3].z}, bw{b[0].w, b[1].w, b[2].w, b[3].w};
    Float4 x = ax * bx + ay * by + az * bz + aw * bw;
    // The sign bit of the lanes below zero.
    const Int4 neg = (x < 0.0f) & static_cast<int32_t>(0x80000000u);
    const Float4 one{1.0f, 1.0f, 1.0f, 1.0f};
    x = reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) ^ neg);
    const Float4 sign = reinterpret_cast<Float4>(reinterpret_cast<Int4>(one) ^ neg);
    const Float4 xm1 = x - 1.0f;
    const float d = 1.0f - t, tt = t * t, dd = d * d;
    Float4 cT = one, cD = one;
    for (int i = 7; i >= 0; --i) {
        cT = 1.0f + (u[i] * tt - v[i]) * xm1 * cT;
        cD = 1.0f + (u[i] * dd - v[i]) * xm1 * cD;
    }
    const Float4 wb = sign * t * cT, wa = d * cD;
    const Float4 qx = wa * ax + wb * bx, qy = wa * ay + wb * by;
    const Float4 qz = wa * az + wb * bz, qw = wa * aw + wb * bw;
    // Lanes below 0.5 have been computed too, but are discarded for the exact blend, the same
    // choice SlerpPolynomial makes per pair.
    for (int i = 0; i < 4; ++i)
        out[i] = x[i] < 0.5f ? Slerp(a[i], b[i], t) : Quat{qx[i], qy[i], qz[i], qw[i]};
}

Matrix4 RotationFromQuat(const Quat& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Needs a unit quaternion, as nothing is normalized here. A quarter turn about z has z = w =
    // 0.707, so xy + wz is 0.5 and the first row becomes (0, 1, 0), as in RotationZ.
    return {{{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f},
             {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f},
             {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f},
             {0.0f, 0.0f, 0.0f, 1.0f}}};
}

Quat QuatFromRotation(const Matrix4& m) {
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    Quat q;
    // Each branch makes s four times a component that is not close to 0, so the divisions stay
    // accurate. A half turn about z has the diagonal (-1, -1, 1) and trace -1; it takes the last
    // branch with s = 4, giving z = 1 and w = 0.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m.m[1][2] - m.m[2][1]) / s, (m.m[2][0] - m.m[0][2]) / s, (m.m[0][1] - m.m[1][0]) / s,
             0.25f * s};
    } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2.0f;
        q = {0.25f * s, (m.m[0][1] + m.m[1][0]) / s, (m.m[2][0] + m.m[0][2]) / s,
             (m.m[1][2] - m.m[2][1]) / s};
    } else if (m.m[1][1] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2.0f;
        q = {(m.m[0][1] + m.m[1][0]) / s, 0.25f * s, (m.m[1][2] + m.m[2][1]) / s,
             (m.m[2][0] - m.m[0][2]) / s};
    } else {
        const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2.0f;
        q = {(m.m[2][0] + m.m[0][2]) / s, (m.m[1][2] + m.m[2][1]) / s, 0.25f * s,
             (m.m[0][1] - m.m[1][0]) / s};
    }
    // Evens out rounding and a matrix that is not quite orthonormal.
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len > 0.0f)
        q = {q.x / len, q.y / len, q.z / len, q.w / len};
    return q;
}

} // namespace plat
