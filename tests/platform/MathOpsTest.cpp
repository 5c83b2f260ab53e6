// Matrix and vector helpers against answers worked by hand.
#include "platform/MathOps.h"

#include <cmath>
#include <gtest/gtest.h>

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

} // namespace
