/*
 * Draws the water and sky pictures in memory and returns them as pairs of member name and TGA
 * bytes, followed by the plant members. Pixels are 0xAARRGGBB values computed by formula, with Mix
 * blending the colours and SamplePicture collecting and encoding them. Nothing depends on a clock
 * or outside random source, so repeated runs draw the same pictures.
 */
#include "SampleEnvironment.h"
#include "SamplePicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

// Blends each of the four bytes on its own, alpha included. Clamping t keeps every rounded result
// within 0 to 255, so no channel spills into the next.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Blue-green ripples with alpha; each number has its own phase and spacing.
std::string WaterPicture(int nIndex) {
    constexpr int kSide = 64;
    SamplePicture picture(kSide, kSide);
    // With a whole nIndex, waves is whole too, so both sines complete full cycles across the
    // picture and opposite edges join without a seam.
    const double phase = nIndex * 2.1, waves = 3.0 + nIndex;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double u = 2.0 * M_PI * x / kSide, v = 2.0 * M_PI * y / kSide;
            const double ripple =
                0.5 + 0.25 * std::sin(waves * u + phase) + 0.25 * std::sin((waves - 1.0) * v + std::cos(u));
            uint32_t c = Mix(0xFF1E5A78u, 0xFF7ACCC8u, ripple);
            // ripple stays within 0 to 1, so alpha runs from 150 to 230 and crests are more opaque
            // than troughs.
            const uint32_t alpha = static_cast<uint32_t>(150 + 80 * ripple);
            picture.Set(x, y, (c & 0x00FFFFFFu) | (alpha << 24));
        }
    return picture.Tga();
}

// The dome shows texel (1, 0) at its top and (0, 1) at its rim, mirrored
// about both centre lines: the colour runs from the zenith at the top-right
// corner to the horizon at the left and bottom edges.
double HorizonDistance(int x, int y, int nSide) {
    // Dividing by nSide - 1 makes the last texel exactly 1; nSide must exceed 1.
    const double u = static_cast<double>(x) / (nSide - 1), v = static_cast<double>(y) / (nSide - 1);
    return std::max(1.0 - u, v);
}

std::string SkyPicture(int nKind) {
    constexpr int kSide = 256;
    SamplePicture picture(kSide, kSide);
    static const uint32_t kZenith[3] = {0xFF2F6FC8u, 0xFF3A2A6Au, 0xFF050A1Eu};
    static const uint32_t kHorizon[3] = {0xFFB8D8F0u, 0xFFF09050u, 0xFF1A2A4Au};
    uint32_t seed = 12345u + static_cast<uint32_t>(nKind);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double d = HorizonDistance(x, y, kSide);
            // Squaring d holds the zenith colour longer: halfway out, 0.5 gives only a quarter of
            // the horizon colour.
            uint32_t c = Mix(kZenith[nKind], kHorizon[nKind], d * d);
            if (nKind == 0) { // soft clouds
                const double cloud =
                    std::sin(x * 0.07) * std::cos(y * 0.05) + 0.6 * std::sin((x + 2 * y) * 0.031);
                if (cloud > 0.55)
                    c = Mix(c, 0xFFF8F8F8u, std::min(1.0, (cloud - 0.55) * 2.5));
            } else if (nKind == 2) { // stars
                // The seed steps on every pixel, before the distance test, so changing the 0.8
                // limit leaves the other stars in place.
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 16) % 97 == 0 && d < 0.8)
                    c = 0xFFE8E8FFu;
            } else if (d > 0.7) { // the dusk's glow near the horizon
                c = Mix(c, 0xFFFFC070u, (d - 0.7) * 2.0);
            }
            picture.Set(x, y, c);
        }
    return picture.Tga();
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleEnvironmentMembers() {
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < kSampleWaterTextureCount; ++i) {
        char szName[64];
        std::snprintf(szName, sizeof(szName), "env\\water%04d.tga", i);
        members.emplace_back(szName, WaterPicture(i));
    }
    // The order must match SkyPicture's nKind, which also indexes its colour tables.
    const char* skies[3] = {"Env\\sky0000.tga", "Env\\sky1000.tga", "Env\\sky2000.tga"};
    for (int k = 0; k < 3; ++k)
        members.emplace_back(skies[k], SkyPicture(k));
    for (auto& member : SamplePlantMembers())
        members.push_back(std::move(member));
    return members;
}
