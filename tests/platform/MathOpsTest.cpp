// Matrix and vector helpers against answers worked by hand.
#include "platform/MathOps.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace plat;

constexpr float kPi = 3.14159265f;

void ExpectVec(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5) << what;
}

void ExpectMatrix(const Matrix4& got, const Matrix4& want) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-5) << i << "," << j;
}

TEST(MathOpsTest, PointsThroughTheBasicMatrices) {
    struct Case {
        const char* what;
        Matrix4 m;
        Vec3 in, want;
    };
    const Case cases[] = {
        {"translation", Translation(1, 2, 3), {1, 1, 1}, {2, 3, 4}},
        {"scaling", Scaling(2, 3, 4), {1, 1, 1}, {2, 3, 4}},
        // Scale first, then move: the row-vector order.
        {"scale then move", Multiply(Scaling(2, 3, 4), Translation(1, 2, 3)), {1, 1, 1}, {3, 5, 7}},
        {"move then scale", Multiply(Translation(1, 2, 3), Scaling(2, 3, 4)), {1, 1, 1}, {4, 9, 16}},
        // A quarter turn about y takes +x to -z, about z +x to +y.
        {"rotation y", RotationY(kPi / 2), {1, 0, 0}, {0, 0, -1}},
        {"rotation z", RotationZ(kPi / 2), {1, 0, 0}, {0, 1, 0}},
        {"yaw only", RotationYawPitchRoll(kPi / 2, 0, 0), {0, 0, 1}, {1, 0, 0}},
        {"roll then pitch", RotationYawPitchRoll(0, kPi / 2, kPi / 2), {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases)
        ExpectVec(TransformCoord(c.in, c.m), c.want, c.what);
    ExpectVec(TransformNormal({1, 1, 1}, Translation(5, 5, 5)), {1, 1, 1}, "normals do not move");
}

TEST(MathOpsTest, InverseUndoesAndSingularFails) {
    Matrix4 inv{};
    ASSERT_TRUE(Inverse(Scaling(2, 4, 8), inv));
    ExpectMatrix(inv, Scaling(0.5f, 0.25f, 0.125f));
    const Matrix4 m = Multiply(Multiply(RotationY(0.7f), Translation(3, -2, 9)), RotationZ(-1.1f));
    ASSERT_TRUE(Inverse(m, inv));
    ExpectMatrix(Multiply(m, inv), Matrix4::Identity());
    Matrix4 untouched = Translation(1, 1, 1);
    EXPECT_FALSE(Inverse(Scaling(1, 0, 1), untouched));
    ExpectMatrix(untouched, Translation(1, 1, 1));
}

TEST(MathOpsTest, LookAtAndPerspective) {
    // From (10, 0, 0) toward the origin: the camera's z runs along -x, its
    // x along +z (left-handed, y up).
    const Matrix4 view = LookAtLH({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
    ExpectVec(TransformCoord({0, 0, 0}, view), {0, 0, 10}, "target");
    ExpectVec(TransformCoord({0, 0, 1}, view), {1, 0, 10}, "right");
    ExpectVec(TransformCoord({0, 1, 0}, view), {0, 1, 10}, "up");
    // 90 degrees, aspect 2, planes 1 and 101: x scale 0.5, y scale 1,
    // q = 101 / 100.
    const Matrix4 proj = PerspectiveFovLH(kPi / 2, 2.0f, 1.0f, 101.0f);
    const Vec4 nearPoint = Transform({2, 1, 1}, proj);
    EXPECT_NEAR(nearPoint.x, 1.0f, 1e-5);
    EXPECT_NEAR(nearPoint.y, 1.0f, 1e-5);
    EXPECT_NEAR(nearPoint.z, 0.0f, 1e-5);
    EXPECT_NEAR(nearPoint.w, 1.0f, 1e-5); // w is the depth in the camera
    const Vec4 farPoint = Transform({0, 0, 101}, proj);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5);
    EXPECT_NEAR(farPoint.w, 101.0f, 1e-4);
    ExpectVec(TransformCoord({0, 0, 51}, proj), {0, 0, (51.0f - 1.0f) * 101.0f / 100.0f / 51.0f}, "middle");
}

TEST(MathOpsTest, VectorsAndQuaternions) {
    EXPECT_FLOAT_EQ(Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    ExpectVec(Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}, "cross");
    EXPECT_FLOAT_EQ(Length({3, 4, 12}), 13.0f);
    ExpectVec(Normalize({0, 0, -5}), {0, 0, -1}, "normalize");
    ExpectVec(Normalize({0, 0, 0}), {0, 0, 0}, "zero stays");
    ExpectVec(Add({1, 2, 3}, Scale(Subtract({4, 4, 4}, {1, 2, 3}), 2)), {7, 6, 5}, "add");
    // Halfway from no turn to a quarter turn about y is an eighth turn.
    const float s = std::sin(kPi / 4), c = std::cos(kPi / 4);
    const Quat half = Slerp({0, 0, 0, 1}, {0, s, 0, c}, 0.5f);
    ExpectMatrix(RotationFromQuat(half), RotationY(kPi / 4));
    // The shorter arc: the negated target is the same turn.
    ExpectMatrix(RotationFromQuat(Slerp({0, 0, 0, 1}, {0, -s, 0, -c}, 0.5f)), RotationY(kPi / 4));
}

void ExpectQuat(const Quat& got, const Quat& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
    EXPECT_NEAR(got.w, want.w, 1e-5);
}

TEST(MathOpsTest, QuaternionsByHand) {
    const float s = std::sin(kPi / 4), c = std::cos(kPi / 4);
    const float s8 = std::sin(kPi / 8), c8 = std::cos(kPi / 8);
    const struct {
        const char* name;
        Quat a, b;
        float t;
        Quat want;
    } slerps[] = {
        {"quarter turn halfway", {0, 0, 0, 1}, {0, s, 0, c}, 0.5f, {0, s8, 0, c8}},
        {"opposite signs take the short way", {0, 0, 0, 1}, {0, -s, 0, -c}, 0.5f, {0, s8, 0, c8}},
        {"ends", {0, 0, 0, 1}, {s, 0, 0, c}, 1.0f, {s, 0, 0, c}},
        // Nearly equal quaternions blend linearly (no division by a tiny sine).
        {"nearly equal blend", {0, 0, 0, 1}, {0, 0, 0.01f, 0.99995f}, 0.5f, {0, 0, 0.005f, 0.999975f}},
    };
    for (const auto& r : slerps) {
        SCOPED_TRACE(r.name);
        ExpectQuat(Slerp(r.a, r.b, r.t), r.want);
    }

    // The polynomial blend against the exact spherical blend (in double), over
    // the whole shorter arc and both signs, nearly equal quaternions too.
    for (const double angle : {0.0, 1e-4, 0.01, 0.3, 1.0, 2.0, 2.9, 3.14159}) {
        for (const double t : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) {
            for (const float flip : {1.0f, -1.0f}) {
                // From a tilted start turning about an axis (0.6, 0, 0.8) by angle.
                const Quat a{0.2f, 0.1f, -0.3f, 0.927362f};
                const double h = angle / 2, sh = std::sin(h), ch = std::cos(h);
                const Quat turn{float(0.6 * sh), 0.0f, float(0.8 * sh), float(ch)};
                // b = turn * a
                Quat b{turn.w * a.x + turn.x * a.w + turn.y * a.z - turn.z * a.y,
                       turn.w * a.y - turn.x * a.z + turn.y * a.w + turn.z * a.x,
                       turn.w * a.z + turn.x * a.y - turn.y * a.x + turn.z * a.w,
                       turn.w * a.w - turn.x * a.x - turn.y * a.y - turn.z * a.z};
                const Quat got =
                    SlerpPolynomial(a, {flip * b.x, flip * b.y, flip * b.z, flip * b.w}, float(t));
                // The exact blend: a turned by t of the angle.
                const double th = t * h, st = std::sin(th), ct = std::cos(th);
                const double tx = 0.6 * st, tz = 0.8 * st, tw = ct;
                const double want[4] = {tw * a.x + tx * a.w - tz * a.y, tw * a.y - tx * a.z + tz * a.x,
                                        tw * a.z + tx * a.y + tz * a.w, tw * a.w - tx * a.x - tz * a.z};
                SCOPED_TRACE(testing::Message() << "angle " << angle << " t " << t << " sign " << flip);
                EXPECT_NEAR(got.x, want[0], 2e-6);
                EXPECT_NEAR(got.y, want[1], 2e-6);
                EXPECT_NEAR(got.z, want[2], 2e-6);
                EXPECT_NEAR(got.w, want[3], 2e-6);
            }
        }
    }

    // Four pairs side by side: each lane as SlerpPolynomial blends it alone,
    // near, opposite-sign, nearly equal and far apart (the exact blend) pairs
    // in every lane.
    const Quat pairs[4][2] = {{{0, 0, 0, 1}, {0, s, 0, c}},
                              {{0.2f, 0.1f, -0.3f, 0.927362f}, {0, -s, 0, -c}},
                              {{0, 0, 0, 1}, {0, 0, 0.01f, 0.99995f}},
                              {{0, 0, 0, 1}, {0, -std::sin(1.3f), 0, -std::cos(1.3f)}}};
    for (int shift = 0; shift < 4; ++shift)
        for (const float t : {0.0f, 0.37f, 0.5f, 1.0f}) {
            Quat a[4], b[4], got[4];
            for (int i = 0; i < 4; ++i) {
                a[i] = pairs[(i + shift) % 4][0];
                b[i] = pairs[(i + shift) % 4][1];
            }
            SlerpPolynomial4(a, b, t, got);
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(testing::Message() << "pair " << (i + shift) % 4 << " lane " << i << " t " << t);
                const Quat want = SlerpPolynomial(a[i], b[i], t);
                EXPECT_FLOAT_EQ(got[i].x, want.x);
                EXPECT_FLOAT_EQ(got[i].y, want.y);
                EXPECT_FLOAT_EQ(got[i].z, want.z);
                EXPECT_FLOAT_EQ(got[i].w, want.w);
            }
        }

    // Round trips through the matrix, through every branch of the trace.
    const Quat turns[] = {
        {0, 0, 0, 1},
        {0, s, 0, c},
        {s, 0, 0, c},
        {0, 0, s, c},
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {0.5f, 0.5f, 0.5f, 0.5f},
        {0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f},
    };
    for (const Quat& q : turns) {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        ExpectMatrix(RotationFromQuat(QuatFromRotation(RotationFromQuat(q))), RotationFromQuat(q));
    }
    ExpectQuat(QuatFromRotation(RotationY(kPi / 2)), {0, s, 0, c});
    // Translation is ignored.
    Matrix4 moved = RotationZ(kPi / 2);
    moved.m[3][0] = 7.0f;
    ExpectQuat(QuatFromRotation(moved), {0, 0, s, c});

    // Yaw-pitch-roll: roll about z, then pitch about x, then yaw about y.
    const Matrix4 ypr = RotationYawPitchRoll(0.3f, -0.7f, 1.1f);
    const Quat qz{0, 0, std::sin(0.55f), std::cos(0.55f)};
    const Quat qx{std::sin(-0.35f), 0, 0, std::cos(-0.35f)};
    ExpectMatrix(ypr, Multiply(Multiply(RotationFromQuat(qz), RotationFromQuat(qx)), RotationY(0.3f)));
    ExpectVec(TransformNormal({1, 0, 0}, RotationYawPitchRoll(0, 0, kPi / 2)), {0, 1, 0},
              "roll turns x to y");
    ExpectVec(TransformNormal({0, 0, 1}, RotationYawPitchRoll(kPi / 2, 0, 0)), {1, 0, 0}, "yaw turns z to x");
}

TEST(MathOpsTest, WorldCellsTruncateAndStayBounded) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    const struct {
        float coord;
        int cell;
    } cases[] = {
        {0.0f, 0},       {7.99f, 0},           {8.0f, 1},
        {165.0f, 20},    {-7.99f, 0},          {-8.0f, -1},
        {-17.0f, -2},    {1.875e10f, 1 << 20}, {-1.875e10f, -(1 << 20)},
        {kInf, 1 << 20}, {-kInf, -(1 << 20)},  {kNaN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorldCell(c.coord), c.cell) << c.coord;
}

} // namespace
