// The natural cubic spline of the weapon trail: its bounds and the
// properties of the fitted curve.
#include "EngineLibs/OBJ/TrailSpline.h"
#include "platform/MathTypes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(TrailSplineTest, SegmentCountsOutside1To999WriteNothing) {
    // n segments need n + 1 points, so 1001 points cover even the refused count of 1000. The nines
    // in the output show whether a refused call wrote something.
    std::vector<plat::Vec3> points(1001, plat::Vec3{1, 2, 3});
    std::vector<SplineSegment> out(1000, SplineSegment{9, 9, 9, 9});
    for (int n : {0, -1, 1000}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(SolveTrailSpline(&points[0].x, n, out.data()));
        EXPECT_FALSE(BuildNaturalSpline(out.data(), n, &points[0].x));
        for (const SplineSegment& s : out)
            EXPECT_EQ(s.a, 9.0f);
    }
    EXPECT_FALSE(SolveTrailSpline(nullptr, 1, out.data()));
    EXPECT_FALSE(SolveTrailSpline(&points[0].x, 1, nullptr));
    // Starting at y with the default stride of three floats reads the constant 2 from each point,
    // which is why the last segment begins at 2.
    EXPECT_TRUE(SolveTrailSpline(&points[0].y, 999, out.data()));
    EXPECT_EQ(out[998].a, 2.0f);
    EXPECT_EQ(out[999].a, 9.0f); // past the segments: untouched
}

TEST(TrailSplineTest, EqualValuesGiveFlatSegments) {
    const float values[5 * 3] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    SplineSegment out[4];
    ASSERT_TRUE(SolveTrailSpline(values, 4, out));
    for (const SplineSegment& s : out) {
        EXPECT_FLOAT_EQ(s.a, 4.0f);
        EXPECT_FLOAT_EQ(s.b, 0.0f);
        EXPECT_FLOAT_EQ(s.c, 0.0f);
        EXPECT_FLOAT_EQ(s.d, 0.0f);
    }
}

TEST(TrailSplineTest, ThroughZeroOneZero) {
    const float values[3] = {0, 1, 0};
    SplineSegment out[2];
    ASSERT_TRUE(SolveTrailSpline(values, 2, out, 1));
    // The first piece is 1.5t - 0.5t^3: it reaches 1 at t = 1 with slope 0 and second derivative
    // -3. The second starts with the same slope and bend (b = 0, 2c = -3) and gives 1 - 1.5 + 0.5
    // = 0 at its end, where the second derivative is -3 + 3 = 0.
    const SplineSegment want[2] = {{0.0f, 1.5f, 0.0f, -0.5f}, {1.0f, 0.0f, -1.5f, 0.5f}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(out[i].a, want[i].a, 1e-6f);
        EXPECT_NEAR(out[i].b, want[i].b, 1e-6f);
        EXPECT_NEAR(out[i].c, want[i].c, 1e-6f);
        EXPECT_NEAR(out[i].d, want[i].d, 1e-6f);
    }
}

// Through the points, smooth in slope and bend at the joins, straight at
// both ends; one component of 3-float points at a time.
TEST(TrailSplineTest, TheCurvePassesThroughThePointsAndIsNatural) {
    const plat::Vec3 points[5] = {{0, 1, 0}, {2, -1, 0}, {3, 4, 0}, {7, 0, 0}, {8, 2, 0}};
    for (int component = 0; component < 2; ++component) {
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(testing::Message() << "component " << component << " n " << n);
            const float* values = &points[0].x + component;
            SplineSegment s[4];
            ASSERT_TRUE(SolveTrailSpline(values, n, s));
            for (int k = 0; k < n; ++k) {
                EXPECT_FLOAT_EQ(s[k].a, values[3 * k]);
                // Each piece runs over t from 0 to 1, so the sum of its coefficients is its end
                // value and must be the next point's component, three floats further on.
                EXPECT_NEAR(s[k].a + s[k].b + s[k].c + s[k].d, values[3 * (k + 1)], 1e-4f);
                if (k + 1 < n) {
                    // The derivative at t = 1 is b + 2c + 3d and the second derivative is 2c + 6d;
                    // they have to equal b and 2c of the next piece, or the trail would show a
                    // kink at the join.
                    EXPECT_NEAR(s[k].b + 2 * s[k].c + 3 * s[k].d, s[k + 1].b, 1e-4f);
                    EXPECT_NEAR(2 * s[k].c + 6 * s[k].d, 2 * s[k + 1].c, 1e-4f);
                }
            }
            // No bend at either end is what makes the spline natural. For a single segment both
            // conditions together leave a straight line.
            EXPECT_NEAR(s[0].c, 0.0f, 1e-4f);
            EXPECT_NEAR(2 * s[n - 1].c + 6 * s[n - 1].d, 0.0f, 1e-4f);
        }
    }
}

} // namespace
