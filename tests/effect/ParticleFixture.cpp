/*
 * Builds the world the particle tests run in and reads back what the null device was asked to
 * draw. SetUp fills the global managers, loads 60 definitions from an archive made on the spot and
 * then overwrites their attributes with plain values, so a test sets just the fields it is about.
 * A test adds systems, steps the manager and takes the device's call log, from which two readers
 * work out the texture or a render state at each draw. TearDown puts the shared globals back,
 * since they outlive the test.
 */
#include "ParticleFixture.h"

#include "effect/EffectManager.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cstring>

namespace effecttest {

void ParticleFixture::SetUp() {
    EffectFixture::SetUp();
    Members members;
    for (int n = 0; n < kDefinitions; ++n)
        members.push_back({"Effect\\" + std::to_string(n) + ".nb", Nb(n, kSpaceRender, "")});
    UseArchive(members);
    g_ParticleManager.m_iParticle_Data_Count = kDefinitions;
    ASSERT_EQ(g_ParticleManager.LoadData(dir.c_str()), plat::kOk);
    for (int n = 0; n < kDefinitions; ++n) {
        ParticleAttr& a = Def(n);
        std::memset(&a, 0, sizeof(a));
        a.m_iParticleType = n;
        a.m_iRenderMode = kSpaceRender;
        a.m_fLifeTime = 10.0f;
        a.m_fSizeStart = a.m_fSizeEnd = 1.0f;
        for (int c = 0; c < 3; ++c)
            a.m_ColorStart[c] = a.m_ColorEnd[c] = 1.0f;
        a.m_fAlphaStart = a.m_fAlphaEnd = 1.0f;
    }
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    // Cleared after BeginScene, so the first TakeCalls of a test holds nothing from the setup.
    device->ClearCallLog();
    // A test that checks random values seeds with 1 again and replays the draws, so the generator
    // must not be used between here and the first step.
    plat::CrtSrand(1);
    g_Camera.m_fYaw = 0.0f;
    g_Camera.m_fPitch = 0.0f;
    g_Map.m_byMapFlag = 0;
    g_Map.m_nMapSize = 2;
    std::memset(g_Map.m_HeightGrid, 0, sizeof(g_Map.m_HeightGrid));
    g_Pc.m_MyEntry.nUnique = kMe;
    g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
}

void ParticleFixture::TearDown() {
    device->EndScene();
    g_ParticleManager.RemoveAllParticleSys();
    for (NpcInfo& info : g_Map.m_NpcInfo)
        info = NpcInfo();
    for (CEffectInstance& instance : g_EffectManager.m_Instance)
        instance.Clear();
    for (PcTableEntry& entry : g_Pc.m_PcTable)
        entry.nUnique = -1;
    g_Pc.m_MyEntry.nUnique = -1;
    g_Map.m_byMapFlag = 0;
    g_Map.m_nMapSize = 0;
    std::memset(g_Map.m_HeightGrid, 0, sizeof(g_Map.m_HeightGrid));
    g_Camera.m_fPitch = -0.3f;
    EffectFixture::TearDown();
}

ParticleAttr& ParticleFixture::Def(int n) {
    return g_ParticleManager.GetData(n)->m_Attr;
}

CParticleSystem& ParticleFixture::AddAt(int nType, const plat::Vec3& vPos, float fLife) {
    g_ParticleManager.AddParticleSys(nType, vPos, -1, 0.0f, fLife);
    return Last();
}

std::vector<std::string> ParticleFixture::TakeCalls() {
    std::vector<std::string> calls = device->CallLog();
    device->ClearCallLog();
    return calls;
}

std::vector<std::pair<std::string, std::string>>
ParticleFixture::DrawsWithTexture(const std::vector<std::string>& calls) {
    std::vector<std::pair<std::string, std::string>> draws;
    std::string texture;
    for (const std::string& call : calls) {
        // The prefix is 13 characters long. The texture stays current until the next such call, so
        // two draws after one SetTexture both report it.
        if (call.starts_with("SetTexture 0 "))
            texture = call.substr(13);
        else if (call.starts_with("Draw"))
            draws.emplace_back(call, texture);
    }
    return draws;
}

std::vector<uint32_t> ParticleFixture::StateAtDraws(const std::vector<std::string>& calls, uint32_t state,
                                                    uint32_t before) {
    // The closing space keeps a search for state 7 from matching a line about state 77.
    const std::string prefix = "SetRenderState " + std::to_string(state) + " ";
    std::vector<uint32_t> values;
    uint32_t value = before;
    for (const std::string& call : calls) {
        if (call.starts_with(prefix))
            value = static_cast<uint32_t>(std::stoul(call.substr(prefix.size())));
        else if (call.starts_with("Draw"))
            values.push_back(value);
    }
    return values;
}

void ParticleFixture::PlaceNpc(int nSlot, int nKind, int nUnique, const plat::Vec3& vPos) {
    // An NPC is spread over two tables that share the slot number: kind and id here, the place in
    // the world matrix below.
    g_Map.m_NpcInfo[nSlot].idx = nKind;
    g_Map.m_NpcInfo[nSlot].uniq = nUnique;
    g_Map.m_NpcTable[nSlot].m_matWorld = plat::Translation(vPos.x, vPos.y, vPos.z);
}

} // namespace effecttest
