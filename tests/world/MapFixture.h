#pragma once
// Maps in a test pack: ".cdm" members written with the map file writer, their
// pictures, the null device and the error log in a temporary game folder.
#include "app/ErrorLog.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/TestPack.h"
#include "platform/DiskPath.h"
#include "platform/NullDevice.h"
#include "world/Map.h"
#include "world/MapFile.h"
#include "world/TileTextureSet.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace mapfixture {

inline std::string Picture() {
    return imagefiles::Tga(imagefiles::Pixels4x4(), 4, 4, 2, 24, true, 0);
}

// A map member and both of its pictures.
inline void AddMap(fixtures::PackMembers& members, int nMap, const std::string& file, bool bPictures = true) {
    members.emplace_back("map\\" + std::to_string(nMap) + ".cdm", file);
    if (bPictures) {
        members.emplace_back(std::to_string(nMap) + "lod.tga", Picture());
        members.emplace_back(std::to_string(nMap) + "minimap.tga", Picture());
    }
}

// A map of N blocks whose cell (x, z) has height 100 z + x.
inline MapFileData NumberedMap(int n) {
    MapFileData map = BlankMapFile(n);
    const int cells = 2 * n;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            map.cells[static_cast<size_t>(z * cells + x)].height = static_cast<int16_t>(100 * z + x);
    return map;
}

class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/verholt-map-XXXXXX";
        dir = ::mkdtemp(tmpl);
        savedFolder = plat::GameFolder();
        plat::SetGameFolder(dir.string());
        ASSERT_EQ(OpenErrorLogs(), 1);
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600});
    }
    void TearDown() override {
        g_Map.FreeMap();
        g_Map.ClearObjects();
        g_Map.ClearMapEffects();
        g_Map.DeleteDeviceObjects();
        g_Map.m_nLoadedMap = -1;
        g_Map.m_nMapSize = 0;
        g_TileTextureSet.Release();
        device.reset();
        g_FileManager.CloseAll();
        CloseErrorLogs();
        plat::SetGameFolder(savedFolder);
        std::filesystem::remove_all(dir);
        TakeObservedCalls();
    }
    void OpenPack(const fixtures::PackMembers& members) {
        fixtures::OpenPackArchive((dir / "main.cvf").string(), members);
    }
    // The pack and the map's device objects.
    void Start(const fixtures::PackMembers& members) {
        OpenPack(members);
        ASSERT_TRUE(g_Map.InitDeviceObjects(device.get()));
        TakeObservedCalls();
    }
    std::string ErrorLog() const {
        std::ifstream in(dir / "error.log", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static int Lines(const std::string& text) {
        int n = 0;
        for (char c : text)
            n += c == '\n';
        return n;
    }

    std::filesystem::path dir;
    std::string savedFolder;
    std::unique_ptr<plat::NullDevice> device;
};

} // namespace mapfixture
