// The shared character textures come from the pack; a missing or unreadable
// member leaves its slot empty.
#include "fixtures/TempFolder.h"
#include "fixtures/TestPack.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "player/PcManager.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A 2 x 1 true-colour TGA: opaque black, then opaque red.
std::string Tga2x1() {
    // An uncompressed TGA starts with an 18-byte header, so everything left out here is zero. Byte
    // 2 is the image type, 12 and 14 are the low bytes of width and height, 16 is the bits per
    // pixel, and 0x28 in byte 17 means 8 alpha bits with the first row at the top.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 32;
    tga[17] = 0x28;
    // TGA stores a pixel as blue, green, red, alpha. The second one, 0, 0, FF, FF, is therefore
    // read back as 0xFFFF0000 at the end of the test.
    const unsigned char px[8] = {0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF};
    tga.append(reinterpret_cast<const char*>(px), sizeof(px));
    return tga;
}

TEST(PcTexture, MissingAndDamagedMembersLeaveEmptySlots) {
    const std::filesystem::path dir = fixtures::MakeTempFolder("pc_texture");
    std::filesystem::create_directories(dir);
    const std::string pack = (dir / "main.cvf").string();
    const int missing = 17;
    const int damaged = 42;
    {
        // The writing archive lives only in this block, so it is destroyed before the file manager
        // opens the same path.
        CPackArchive archive;
        ASSERT_EQ(archive.Create(pack.c_str()), 1);
        ASSERT_EQ(archive.Open(pack.c_str()), 1);
        for (int n = 0; n < CPcManager::kCharacterTextureCount; ++n) {
            if (n == missing)
                continue;
            // The member name comes from the manager itself, so pack and loader agree on it. The
            // damaged member holds 7 bytes, fewer than a TGA header needs.
            char path[64];
            CPcManager::CharacterTexturePath(n, path, sizeof(path));
            ASSERT_TRUE(
                fixtures::AddPackMember(archive, path, n == damaged ? std::string("damaged") : Tga2x1()))
                << path;
        }
    }
    ASSERT_EQ(g_FileManager.OpenMainArchive(pack.c_str()), 1);
    auto pc = std::make_unique<CPcManager>();
    pc->LoadCharacterTextures();
    g_FileManager.CloseAll();
    for (int n = 0; n < CPcManager::kCharacterTextureCount; ++n) {
        const plat::GfxTexture* texture = pc->GetCharacterTexture(n);
        ASSERT_EQ(texture != nullptr, n != missing && n != damaged) << n;
        if (texture == nullptr)
            continue;
        EXPECT_EQ(texture->Width(), 2);
        // Opaque black is keyed out except in the fortress picture.
        const std::vector<uint32_t> px = texture->ReadPixels();
        // Black with full alpha becomes 0, fully transparent, in the other pictures, while number
        // 60 keeps 0xFF000000.
        EXPECT_EQ(px[0], n == 60 ? 0xFF000000u : 0u) << n;
        EXPECT_EQ(px[1], 0xFFFF0000u) << n;
    }
    // The loop expects a texture for each number except 17 and 42, so a null here also shows that
    // 61 is past the last slot.
    EXPECT_EQ(pc->GetCharacterTexture(61), nullptr);
    EXPECT_EQ(pc->GetCharacterTexture(-1), nullptr);
    pc->ReleaseCharacterTextures();
    EXPECT_EQ(pc->GetCharacterTexture(0), nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
