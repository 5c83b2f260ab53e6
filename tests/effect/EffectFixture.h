#pragma once

// A temporary game folder with its error log and pack archive, the null
// drawing device as g_pDevice, the effect managers emptied before and after
// each test, and writers of the effect files.
#include "effect/EffectSet.h"
#include "platform/NullDevice.h"
#include "world/MapObject.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace effecttest {

using Members = std::vector<std::pair<std::string, std::string>>;

// A ".nb" file: the type number, render mode and texture name.
std::string Nb(int32_t nType, int32_t nRenderMode, const std::string& texture);
// An ".eb" file: the kind number, mesh type, texture name, animated set (-1 none).
std::string Eb(int32_t nNumber, int32_t nMeshType, const std::string& texture, int32_t nMMT = -1);
// An ".eff" file with the three lists; counts override the written counts.
std::string Eff(int32_t nAttr, const std::vector<EffectSetEntry>& P, const std::vector<EffectSetEntry>& B,
                const std::vector<EffectSetEntry>& O);
std::string EffCounts(int32_t nAttr, int32_t P, int32_t B, int32_t O, int nEntries);
// A ".MMT" file.
std::string Mmt(int32_t nCount, float fFrameTime, const std::vector<std::string>& names);
// A static ".msh" of one triangle.
std::string Msh3();
// A 4 x 4 picture of one colour (TGA, 32 bits).
std::string Picture(uint32_t argb);
// Texture stage 0 modulates texture and lit colour, and their alphas.
void ModulateTextureStage0(plat::GfxDevice& device);

// What a ".fnx_obj" file holds.
struct ObjSpec {
    int32_t nLastKey = 3;
    float fSecondsPerKey = 0.5f;
    int32_t nAnimation = -1;
    struct Mesh {
        int32_t nMesh, nKeyType, nSlot;
        float fDiffuse;
        uint8_t flags[4];
    };
    std::vector<Mesh> meshes{{0, 0, 0, 0.25f, {1, 0, 0, 0}}};
    std::vector<int32_t> table{7};
    int32_t nTableCount = -1; // -1: the table's size
    std::vector<ObjectFileCycle> cycles;
    int32_t nSoundInterval = 0;
    int32_t nSound = 0;
    std::vector<ObjectAttachment> particles;
    std::vector<ObjectAttachment> billboards;
    float vFirst[3] = {1.0f, 2.0f, 3.0f};
};
std::string FnxObj(const ObjSpec& spec);

// A small complete effect folder: 2 particle definitions, 2 billboard
// kinds, 1 animated set of 2 frames, 3 effect sets.
Members BaseMembers();
// Replaces or adds a member.
void SetMember(Members& members, const std::string& path, const std::string& data);
void RemoveMember(Members& members, const std::string& path);

class EffectFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void UseArchive(const Members& members);
    std::vector<std::string> ErrorLines();
    // Empties the effect managers.
    static void ResetEffects();

    std::filesystem::path dir;
    std::unique_ptr<plat::NullDevice> device;

private:
    std::string m_savedFolder;
};

} // namespace effecttest
