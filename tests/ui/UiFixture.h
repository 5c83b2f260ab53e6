#pragma once

// A temporary game folder with a pack archive, the null drawing device as
// g_pDevice with the interface sprite made on it, and writers of ".menu"
// files and small TGA pictures.
#include "platform/NullDevice.h"
#include "ui/MenuControl.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

using Members = std::vector<std::pair<std::string, std::string>>;

// A control of a ".menu" file: the source rectangle of its normal image
// and its file position, scale 1.
MenuControl Ctl(int left, int top, int right, int bottom, float x = 0.0f, float y = 0.0f);
// A ".menu" file naming the textures and holding the controls; the counts
// written are the real ones unless given.
std::string MenuFile(const std::vector<std::string>& textures, const std::vector<MenuControl>& controls,
                     int32_t textureCount = -1, int32_t controlCount = -1);
// A 32-bit TGA picture of one colour (0xAARRGGBB), rows from the top.
std::string Tga(int width, int height, uint32_t argb);

// The message types and bodies the session queued since the last call.
std::vector<std::vector<uint8_t>> TakeSentMessages();

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes "main.cvf" with the members and opens it.
    void UseArchive(const Members& members);
    // Lines of "error.log" so far.
    std::vector<std::string> ErrorLines();
    // Sets the resolution mode the windows are laid out for.
    void SetScreenSize(int nSize);

    std::filesystem::path dir;
    std::unique_ptr<plat::NullDevice> device;

private:
    std::string m_savedFolder;
    int m_nSavedScreen = 0;
};

} // namespace uitest
