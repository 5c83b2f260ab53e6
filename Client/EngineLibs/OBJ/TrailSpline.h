#pragma once

// The natural cubic spline through control values at unit spacing, one
// coordinate at a time: the weapon trail lays it through the blade's history.
#include <cstdint>

// S(t) = a + b t + c t^2 + d t^3 on 0 <= t <= 1 (16 bytes).
struct SplineSegment {
    float a;
    float b;
    float c;
    float d;
};
static_assert(sizeof(SplineSegment) == 16);

// The most segments one solve takes (its work arrays hold 1000 values).
constexpr int kSplineMaxSegments = 999;

// Fits the spline through nSegments + 1 values pValues[0], pValues[nStride],
// ... (nStride floats apart: 3 for one component of an array of 3-float
// points) and writes nSegments segments to pOut. Writes nothing and returns
// false for nSegments outside 1 .. kSplineMaxSegments, a null pointer or a
// stride below 1.
bool SolveTrailSpline(const float* pValues, int nSegments, SplineSegment* pOut, int nStride = 3);

// The utilities' name of the same solve (segments out, count, values).
inline bool BuildNaturalSpline(SplineSegment* pOut, int nSegments, const float* pValues) {
    return SolveTrailSpline(pValues, nSegments, pOut, 3);
}
