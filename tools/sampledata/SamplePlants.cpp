/*
 * Generates grass textures and the small binary plant definitions that refer to them by number,
 * returned together as path and content pairs. Everything is computed from the index, so each run
 * gives the same bytes.
 */
#include "SampleEnvironment.h"
#include "SamplePicture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kSampleGrassKey = 0xFF254014u;

// Blades on the key colour; each number has its own count, lean and tint.
std::string SampleGrassPicture(int nIndex) {
    constexpr int kSide = 32;
    SamplePicture picture(kSide, kSide);
    picture.Fill(kSampleGrassKey);
    const int nBlades = 5 + nIndex % 4;
    const uint32_t tint = 0xFF30A030u + static_cast<uint32_t>(nIndex % 5) * 0x00081808u;
    for (int b = 0; b < nBlades; ++b) {
        const int x0 = 3 + b * (kSide - 6) / nBlades;
        const int nTop = 4 + (b * 7 + nIndex) % 10;
        const int nLean = (b + nIndex) % 3 - 1;
        for (int y = kSide - 1; y >= nTop; --y) {
            // The lean moves a blade one column sideways for every 8 rows above the bottom: at y =
            // 4 the shift is 27 / 8 = 3.
            const int x = x0 + nLean * (kSide - 1 - y) / 8;
            if (x >= 0 && x + 1 < kSide) {
                picture.Set(x, y, tint);
                picture.Set(x + 1, y, tint);
            }
        }
    }
    return picture.Tga();
}

std::string PlantDefinitionBytes(int16_t nTexture, float fHeight) {
    // Packed without padding: the texture number at byte 0, the height at byte 2.
    std::string bytes(6, '\0');
    std::memcpy(bytes.data(), &nTexture, 2);
    std::memcpy(bytes.data() + 2, &fHeight, 4);
    return bytes;
}

} // namespace

std::vector<std::pair<std::string, std::string>> SamplePlantMembers() {
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < kSampleGrassTextureCount; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "Env\\grs%04d.tga", i);
        members.emplace_back(szName, SampleGrassPicture(i));
    }
    for (int i = 0; i < kSamplePlantCount; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "Env\\%d.fng", i);
        // Gives whole heights from 6 to 20; plant 3 gets 6 + 21 % 15 = 12.
        const float fHeight = 6.0f + static_cast<float>((i * 7) % 15);
        members.emplace_back(szName, PlantDefinitionBytes(static_cast<int16_t>(i % 6), fHeight));
    }
    return members;
}
