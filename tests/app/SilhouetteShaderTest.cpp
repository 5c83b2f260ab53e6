// The outline and toon-surface programs, the look-at camera and the record
// formatter.
#include "app/SilhouetteShader.h"
#include "app/DrawHelpers.h"
#include "platform/MathOps.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using V4 = CSilhouetteShader::Vec4;

// The checks are non-fatal, so one call reports each component that is off by more than 1e-5, and
// the label tells which vector it was.
void ExpectV4(const V4& got, const V4& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
    EXPECT_NEAR(got.w, want.w, 1e-5f) << what;
}

// A handle of -1 means that no program is loaded. Release has to bring both handles back to that
// value, so a released shader looks like one that was never created. Create also fills c0, which
// the surface test relies on for its lower clamp.
TEST(SilhouetteShader, CreateAndReleaseSetTheHandles) {
    CSilhouetteShader shader;
    EXPECT_EQ(shader.m_hOutline, -1);
    EXPECT_EQ(shader.m_hSurface, -1);
    EXPECT_EQ(shader.m_nValue, 81);
    ASSERT_EQ(shader.Create(), plat::kOk);
    EXPECT_NE(shader.m_hOutline, -1);
    EXPECT_NE(shader.m_hSurface, -1);
    ExpectV4(shader.Constant(0), {0.0f, 0.5f, 1.0f, 2.0f}, "c0");
    shader.Release();
    EXPECT_EQ(shader.m_hOutline, -1);
    EXPECT_EQ(shader.m_hSurface, -1);
}

TEST(SilhouetteShader, SetMatrixStoresTheTransposeInFourRegisters) {
    CSilhouetteShader shader;
    plat::Matrix4 m{};
    // Each element gets its own number, row times four plus column, so a missing transpose shows
    // at once: column 0 holds 0, 4, 8, 12, whereas row 0 holds 0, 1, 2, 3.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = static_cast<float>(r * 4 + c);
    ASSERT_EQ(shader.SetMatrix(1, m), plat::kOk);
    ExpectV4(shader.Constant(1), {0, 4, 8, 12}, "c1 = first column");
    ExpectV4(shader.Constant(4), {3, 7, 11, 15}, "c4 = last column");
    // A matrix takes four registers from its start and the last register is c10. Start 7 fills 7
    // to 10, while start 8 would need c11, which SetConstant refuses as well.
    EXPECT_EQ(shader.SetMatrix(7, m), plat::kOk) << "c7..c10 are the last four";
    EXPECT_EQ(shader.SetMatrix(8, m), plat::kInvalidArg) << "past c10";
    EXPECT_EQ(shader.SetMatrix(-1, m), plat::kInvalidArg);
    EXPECT_EQ(shader.SetConstant(11, {}), plat::kInvalidArg);
}

TEST(SilhouetteShader, TheOutlinePushesTheVertexAlongItsNormal) {
    CSilhouetteShader shader;
    ASSERT_EQ(shader.Create(), plat::kOk);
    // World-view-projection: a translation by (10, 20, 30).
    ASSERT_EQ(shader.SetMatrix(1, plat::Translation(10.0f, 20.0f, 30.0f)), plat::kOk);
    shader.SetConstant(5, {0.0f, 0.0f, 0.0f, 1.0f});
    shader.SetConstant(6, {0.5f, 0.0f, 0.0f, 0.0f});
    // The normal has length 2 and is used without being normalised: y becomes 2 + 2 x 0.5 = 3, and
    // the translation adds 20 to give 23. The push happens before the matrix is applied.
    const auto out = shader.RunOutline({1.0f, 2.0f, 3.0f}, {0.0f, 2.0f, 0.0f});
    ExpectV4(out.position, {11.0f, 23.0f, 33.0f, 1.0f}, "pushed by 2 x 0.5 along y, then moved");
    ExpectV4(out.diffuse, {0.0f, 0.0f, 0.0f, 1.0f}, "the colour of c5");
    shader.SetConstant(6, {0.5f, 1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(shader.RunOutline({1.0f, 2.0f, 3.0f}, {0.0f, 2.0f, 0.0f}).position.w, 2.0f)
        << "c6.y scales the fourth component";
}

TEST(SilhouetteShader, TheSurfaceReadsTheRampByTheLightFacingTerm) {
    CSilhouetteShader shader;
    ASSERT_EQ(shader.Create(), plat::kOk);
    shader.SetMatrix(1, plat::Matrix4::Identity()); // view rotation
    // The two matrices differ on purpose. The scaling by 2 must show in the position, and the ramp
    // values would double if the normal went through it too.
    shader.SetMatrix(5, plat::Scaling(2.0f, 2.0f, 2.0f));
    shader.SetConstant(9, {1.0f, 0.5f, 0.25f, 1.0f});
    shader.SetConstant(10, {0.0f, 0.0f, 1.0f, 0.0f}); // light travelling along +z
    struct Case {
        plat::Vec3 normal;
        float ramp;
    } cases[] = {
        {{0.0f, 0.0f, -1.0f}, 1.0f}, // facing the light
        {{0.0f, 0.6f, -0.8f}, 0.8f},
        {{0.0f, 1.0f, 0.0f}, 0.0f}, // edge on
        {{0.0f, 0.0f, 1.0f}, 0.0f}, // facing away: clamped to c0.x
    };
    // The ramp coordinate is the negated dot product of normal and light direction, held at zero
    // from below. For the normal (0, 0.6, -0.8) and the light (0, 0, 1) that is 0.8, and for (0,
    // 0, 1) it would be -1 and becomes 0.
    for (const Case& c : cases) {
        const auto out = shader.RunSurface({1.0f, 2.0f, 3.0f}, c.normal, 0.25f, 0.75f);
        EXPECT_NEAR(out.tu1, c.ramp, 1e-5f) << c.normal.y;
        EXPECT_FLOAT_EQ(out.tv1, 0.5f);
        EXPECT_FLOAT_EQ(out.tu0, 0.25f);
        EXPECT_FLOAT_EQ(out.tv0, 0.75f);
        ExpectV4(out.position, {2.0f, 4.0f, 6.0f, 1.0f}, "vertex x c5..c8");
        ExpectV4(out.diffuse, {1.0f, 0.5f, 0.25f, 1.0f}, "c9");
    }
}

TEST(LookAtCamera, LooksAlongZFromTheOrigin) {
    LookAtCamera camera{};
    SetupLookAtCamera(camera);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(camera.view.m[r][c], r == c ? 1.0f : 0.0f) << r << c;
    // The near plane maps to depth 0, the far one to 1; the aspect divides x.
    const plat::Vec4 nearPoint = plat::Transform({0.0f, 0.0f, 0.1f}, camera.projection);
    // Depth is compared after the division by w, because the projection leaves homogeneous
    // coordinates.
    const plat::Vec4 farPoint = plat::Transform({0.0f, 0.0f, 100.0f}, camera.projection);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-5f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
    // This is a vertical field of view of 45 degrees: 1 / tan(22.5 degrees) is about 2.414, and
    // the aspect of 1.333 brings the x scale down to about 1.811.
    const float yScale = 1.0f / std::tan(3.14159265f / 8.0f);
    EXPECT_NEAR(camera.projection.m[1][1], yScale, 1e-4f);
    EXPECT_NEAR(camera.projection.m[0][0], yScale / 1.333f, 1e-4f);
}

TEST(RecordText, WrittenThirteenBytesIn) {
    char record[24];
    // The filler makes a stray write into the first 13 bytes visible.
    std::memset(record, 'x', sizeof(record));
    // The size passed is that of the whole record, not of the room behind the head. The result
    // counts the characters stored without the closing zero, so a text that was cut returns 10 and
    // not its full length of 16.
    EXPECT_EQ(FormatRecordText(record, sizeof(record), "%s %d", "hp", 42), 5);
    EXPECT_EQ(std::string(record, 13), std::string(13, 'x')) << "the head stays";
    EXPECT_STREQ(record + 13, "hp 42");
    // Cut to the 11 bytes left, with its zero.
    EXPECT_EQ(FormatRecordText(record, sizeof(record), "%s", "0123456789abcdef"), 10);
    EXPECT_STREQ(record + 13, "0123456789");
    // With 13 bytes in all, not even the closing zero fits behind the head, so the call fails
    // instead of writing an empty text.
    EXPECT_EQ(FormatRecordText(record, 13, "%d", 1), -1) << "no room for any text";
    EXPECT_EQ(FormatRecordText(nullptr, 40, "%d", 1), -1);
}

} // namespace
