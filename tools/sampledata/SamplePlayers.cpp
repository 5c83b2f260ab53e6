#include "SamplePlayers.h"

#include "SampleMarks.h"
#include "player/PcManager.h"
#include "world/GroundMark.h"

#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

// The header of a plain true-colour picture of nSide x nSide with 8 alpha
// bits, rows from the top.
std::string Tga32Header(int nSide) {
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = static_cast<char>(nSide);
    tga[14] = static_cast<char>(nSide);
    tga[16] = 32;
    tga[17] = 0x28;
    return tga;
}

// A 16 x 16 picture: a soft disc of a colour of its own on black.
std::string SampleCharacterPicture(int n) {
    constexpr int kSide = 16;
    std::string tga = Tga32Header(kSide);
    const uint8_t r = static_cast<uint8_t>(0x40 + (n * 71) % 0xC0);
    const uint8_t g = static_cast<uint8_t>(0x40 + (n * 37) % 0xC0);
    const uint8_t b = static_cast<uint8_t>(0x40 + (n * 113) % 0xC0);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int dx = 2 * x - kSide + 1;
            const int dy = 2 * y - kSide + 1;
            const bool inside = dx * dx + dy * dy <= kSide * kSide;
            const uint8_t px[4] = {inside ? b : uint8_t{0}, inside ? g : uint8_t{0}, inside ? r : uint8_t{0},
                                   0xFF};
            tga.append(reinterpret_cast<const char*>(px), 4);
        }
    }
    return tga;
}

// "Etc\\shadow.tex": a dark disc whose alpha falls off toward its rim.
std::string SampleShadowBlob() {
    constexpr int kSide = 32;
    std::string tga = Tga32Header(kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int dx = 2 * x - kSide + 1;
            const int dy = 2 * y - kSide + 1;
            const int d2 = dx * dx + dy * dy;
            const int r2 = kSide * kSide;
            const uint8_t alpha = d2 >= r2 ? 0 : static_cast<uint8_t>(200 - 200 * d2 / r2);
            const uint8_t px[4] = {0x10, 0x10, 0x10, alpha};
            tga.append(reinterpret_cast<const char*>(px), 4);
        }
    }
    return tga;
}

// A ground-mark picture, 64 x 64: a ring of a colour of its own with a
// notch toward +x (so that its turn shows) on transparent black.
std::string SampleGroundMarkPicture(int n) {
    constexpr int kSide = 64;
    std::string tga = Tga32Header(kSide);
    // Hues round the colour wheel, full brightness.
    const int k = n - kFirstGroundMarkTexture;
    const uint8_t r = static_cast<uint8_t>(k % 3 == 0 ? 0xFF : 0x30 + 0x18 * (k % 7));
    const uint8_t g = static_cast<uint8_t>(k % 3 == 1 ? 0xFF : 0x30 + 0x20 * (k % 5));
    const uint8_t b = static_cast<uint8_t>(k % 3 == 2 ? 0xFF : 0x30 + 0x14 * (k % 9));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float dx = static_cast<float>(2 * x - kSide + 1) / kSide;
            const float dy = static_cast<float>(2 * y - kSide + 1) / kSide;
            const float d = std::sqrt(dx * dx + dy * dy);
            const bool notch = dx > 0.0f && std::abs(dy) < 0.25f * dx;
            const bool ring = d >= 0.55f && d <= 0.9f && !notch;
            const uint8_t px[4] = {ring ? b : uint8_t{0}, ring ? g : uint8_t{0}, ring ? r : uint8_t{0},
                                   ring ? uint8_t{0xFF} : uint8_t{0}};
            tga.append(reinterpret_cast<const char*>(px), 4);
        }
    }
    return tga;
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleCharacterTextures() {
    std::vector<std::pair<std::string, std::string>> members;
    for (int n = 0; n < CPcManager::kCharacterTextureCount; ++n) {
        char path[64];
        CPcManager::CharacterTexturePath(n, path, sizeof(path));
        members.emplace_back(path, n == 3   ? SampleShadowBlob()
                                   : n == 4 ? SampleMarkSheet()
                                   : n >= kFirstGroundMarkTexture &&
                                           n < kFirstGroundMarkTexture +
                                                   static_cast<int>(std::size(kGroundMarkPictures))
                                       ? SampleGroundMarkPicture(n)
                                       : SampleCharacterPicture(n));
    }
    return members;
}
