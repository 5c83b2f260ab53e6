#pragma once

// A temporary game folder with its error log and pack archive, the null
// drawing device as g_pDevice, and writers of ".msh" and ".ani" files.
#include "platform/NullDevice.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace restest {

using Members = std::vector<std::pair<std::string, std::string>>;

// A ".msh" file of V vertices (vertex i at (i, 2i, 3i), bone i % 3) and F
// triangles over them, the key type and K keys (key k: all floats k + 0.5).
std::string Msh(int32_t V, int32_t F, int32_t keyType, int32_t K);
// A ".ani" file of B bones (bone b numbered 10 + b) and N frames.
std::string Ani(int32_t N, int32_t B);
// Little-endian int32 at an offset of a file.
void SetInt32(std::string& file, size_t offset, int32_t value);

class ResFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the pack archive "main.cvf" with the members and opens it.
    void UseArchive(const Members& members);
    // Lines of "error.log" so far.
    std::vector<std::string> ErrorLines();

    std::filesystem::path dir;
    std::unique_ptr<plat::NullDevice> device;

private:
    std::string m_savedFolder;
    int m_nSavedMode = 0;
};

} // namespace restest
