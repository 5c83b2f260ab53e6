/*
 * Finds a slope at every control value first, then turns each neighbouring pair of values and
 * slopes into one cubic.
 */
#include "EngineLibs/OBJ/TrailSpline.h"

#include <array>

bool SolveTrailSpline(const float* pValues, int nSegments, SplineSegment* pOut, int nStride) {
    if (pValues == nullptr || pOut == nullptr || nStride < 1 || nSegments < 1 ||
        nSegments > kSplineMaxSegments)
        return false;
    const int n = nSegments;
    auto x = [&](int i) { return pValues[static_cast<long>(i) * nStride]; };

    // Forward elimination of the tridiagonal system, then back substitution
    // for the slopes.
    std::array<float, kSplineMaxSegments + 1> gamma;
    std::array<float, kSplineMaxSegments + 1> delta;
    std::array<float, kSplineMaxSegments + 1> slope;
    // The rows have 2 on the diagonal at both ends and 4 between, so no divisor falls below 1.5.
    // For one segment from 0 to 1, delta is 1.5 and 1 and both slopes come out 1: a straight line.
    gamma[0] = 0.5f;
    for (int i = 1; i < n; ++i)
        gamma[i] = 1.0f / (4.0f - gamma[i - 1]);
    gamma[n] = 1.0f / (2.0f - gamma[n - 1]);

    delta[0] = 3.0f * (x(1) - x(0)) * gamma[0];
    for (int i = 1; i < n; ++i)
        delta[i] = (3.0f * (x(i + 1) - x(i - 1)) - delta[i - 1]) * gamma[i];
    delta[n] = (3.0f * (x(n) - x(n - 1)) - delta[n - 1]) * gamma[n];

    slope[n] = delta[n];
    for (int i = n - 1; i >= 0; --i)
        slope[i] = delta[i] - gamma[i] * slope[i + 1];

    for (int i = 0; i < n; ++i) {
        const float xi = x(i);
        const float xj = x(i + 1);
        pOut[i].a = xi;
        pOut[i].b = slope[i];
        // With c and d chosen so, the segment ends at xj with slope[i + 1], where the next one
        // starts.
        pOut[i].c = 3.0f * (xj - xi) - 2.0f * slope[i] - slope[i + 1];
        pOut[i].d = 2.0f * (xi - xj) + slope[i] + slope[i + 1];
    }
    return true;
}
