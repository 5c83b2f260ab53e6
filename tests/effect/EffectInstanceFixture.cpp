/*
 * Builds a repeatable world for effect instances and turns the managers' state into short text
 * lines that tests compare. SetUp fills the global effect, particle, billboard and player objects
 * in place, and TearDown empties them and gives back what was saved. Tests then add effects and
 * call Frame(), which moves the manual clock, stores the frame time and runs the effect pass.
 * After that Particles(), Billboards() and Placements() read the live lists, and the owner in
 * their lines is the slot number of the instance, or -1 for a system of nobody. The state is
 * global, so one test must finish its TearDown before the next SetUp.
 */
#include "EffectInstanceFixture.h"
#include "BillboardFixture.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/Billboard.h"
#include "effect/BillboardManager.h"
#include "effect/ParticleManager.h"
#include "fixtures/ObservedCalls.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cstdio>
#include <string>

namespace effecttest {

void EffectInstanceFixture::SetUp() {
    EffectFixture::SetUp();
    plat::SetClock(&clock);
    plat::CrtSrand(7);
    m_savedMode = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeWorld;

    // Model heights: players 16, NPCs 20.
    m_savedPcInfo = std::move(g_Player_Manager.m_pPcModelInfo);
    // The tables are moved out rather than copied, and TearDown moves them back, so the test
    // heights never reach other tests.
    m_savedNpcInfo = std::move(g_Player_Manager.m_pNpcModelInfo);
    g_Player_Manager.m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
    g_Player_Manager.m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    for (int i = 0; i < Player_Manager::kPlayerModelCount; ++i)
        g_Player_Manager.m_pPcModelInfo[i].m_vBoundMax[1] = kPcHeight;
    for (int i = 0; i < Player_Manager::kNpcModelCount; ++i)
        g_Player_Manager.m_pNpcModelInfo[i].m_vBoundMax[1] = kNpcHeight;

    // Every set: particles 3 and 4, billboard 5, object 7.
    g_EffectManager.m_pEffectSet = std::make_unique<CEffectSet[]>(kSets);
    // All sets are alike, so a test may pick a set number purely for the rule tied to it. Systems
    // 3 and 4 wait 0.1 s and 0.2 s: an instance that ends at about 0.14 s leaves system 3 started
    // and system 4 still waiting.
    for (int n = 0; n < kSets; ++n) {
        CEffectSet& set = g_EffectManager.m_pEffectSet[n];
        set.m_nParticleCount = 2;
        set.m_ParticleEntry[0] = {3, 0.1f, {0.0f, 0.0f, 0.0f}};
        set.m_ParticleEntry[1] = {4, 0.2f, {0.0f, 1.0f, 0.0f}};
        set.m_nBillboardCount = 1;
        set.m_BillboardEntry[0] = {5, 0.3f, {0.0f, 0.0f, 0.0f}};
        set.m_nObjectCount = 1;
        set.m_ObjectEntry[0] = {7, 0.0f, {0.0f, 0.0f, 0.0f}};
    }
    g_EffectManager.m_nEffectSetCount = g_EffectManager.m_iEffectSet_Data_Count = kSets;

    // Particle types 0..5 that emit nothing; billboard kinds 0..5 on mesh 1
    // whose cycle outlasts every test.
    constexpr int kParticleTypes = 6;
    // The sets name types 3 and 4, which the two definitions of the base folder do not cover, so
    // six files are written. The members must be complete before UseArchive(), because the loads
    // below read from that archive.
    Members members = BaseMembers();
    for (int n = 0; n < kParticleTypes; ++n)
        SetMember(members, "Effect\\" + std::to_string(n) + ".nb", Nb(n, kSpaceRender, ""));
    ObjSpec model;
    model.fSecondsPerKey = 0.25f;
    SetMember(members, "Effect\\0007.fnx_obj", FnxObj(model));
    UseArchive(members);
    LoadEffectObject(7);
    g_ParticleManager.m_iParticle_Data_Count = kParticleTypes;
    ASSERT_EQ(g_ParticleManager.LoadData(dir.c_str()), plat::kOk);
    g_BillboardManager.m_iBillboard_Data_Count = 2;
    ASSERT_EQ(g_BillboardManager.LoadData("game"), plat::kOk);
    constexpr int kBillboardKinds = 6;
    // This replaces the two kinds just loaded, so that kind 5 of the sets exists. No billboard may
    // be running here, since a running one points into the old array.
    g_BillboardManager.m_BillboardData = std::make_unique<CBillboardData[]>(kBillboardKinds);
    for (int i = 0; i < kBillboardKinds; ++i) {
        BillboardAttr attr = BillboardKind(i);
        attr.m_fCycleTime = 1000.0f;
        g_BillboardManager.m_BillboardData[i].m_Attr = attr;
        g_BillboardManager.m_BillboardData[i].m_bPresent = 1;
    }
    g_BillboardManager.m_nDataCount = g_BillboardManager.m_iBillboard_Data_Count = kBillboardKinds;
    // With all slots free the first AddEffect() of a test lands in slot 0, which the expected
    // owner numbers depend on.
    for (CEffectInstance& inst : g_EffectManager.m_Instance)
        inst.Clear();
    for (CWeaponTrail& trail : g_EffectManager.m_Trails.m_Trail)
        trail.Reset();
    g_EffectManager.m_Trails.m_nTextureIndex = 0;
    g_EffectManager.m_bHoldMeshEffects = 0;
    g_Map.m_byMapFlag = 0;

    g_Pc.m_MyEntry.nUnique = kMyId;
    g_Pc.m_MyEntry.nIndex = 0;
    g_Pc.m_MyEntry.byHorseState = 0;
    g_Pc.m_MyCharacter.m_bPC = 1;
    g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
    g_Pc.m_MyCharacter.m_LinkInfo.Clear();
    PlaceMe(100.0f, 0.0f, 200.0f);

    // Both times start from the manual clock, so the first Frame() steps by its own length and not
    // by the gap since an earlier test.
    StoreFrameTime(plat::TickCount());
    g_EffectManager.m_dwLastFrameTime = g_dwFrameTime;
    // Drops the calls recorded during the setup, so PartCalls() reports those of the test alone.
    TakeObservedCalls();
}

// Undoes SetUp in an order that matters. Billboards, systems and instances go first, while the
// data and the device they use still exist, and the base class comes last because it was set up
// first. The clock is a member of the fixture, so the global pointer to it must be cleared before
// the fixture is destroyed.
void EffectInstanceFixture::TearDown() {
    g_BillboardManager.RemoveAllBillboards();
    g_ParticleManager.RemoveAllParticleSys();
    for (CEffectInstance& inst : g_EffectManager.m_Instance)
        inst.Clear();
    for (CWeaponTrail& trail : g_EffectManager.m_Trails.m_Trail)
        trail.Reset();
    g_EffectManager.m_bHoldMeshEffects = 0;
    g_Map.m_byMapFlag = 0;
    g_Pc.m_MyCharacter.m_LinkInfo.Clear();
    g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
    CPcManager::InitPcEntry(g_Pc.m_MyEntry);
    g_Player_Manager.m_pPcModelInfo = std::move(m_savedPcInfo);
    g_Player_Manager.m_pNpcModelInfo = std::move(m_savedNpcInfo);
    g_App.m_nGameMode = m_savedMode;
    plat::SetClock(nullptr);
    TakeObservedCalls();
    EffectFixture::TearDown();
}

// The clock counts microseconds, so 20 ms advance it by 20000; the widening keeps the product from
// wrapping at 32 bits. The new time must be stored before Render(), or the pass would see no time
// go by.
void EffectInstanceFixture::Frame(uint32_t ms) {
    clock.Advance(uint64_t{ms} * 1000u);
    StoreFrameTime(plat::TickCount());
    g_EffectManager.Render();
}

void EffectInstanceFixture::Frames(int n, uint32_t ms) {
    for (int i = 0; i < n; ++i)
        Frame(ms);
}

// Takes the whole record of calls and drops those of other classes, so a second call without a
// frame between returns nothing. The rfind() at position 0 is a test for the prefix.
std::vector<std::string> EffectInstanceFixture::PartCalls() {
    std::vector<std::string> parts;
    for (const std::string& call : TakeObservedCalls())
        if (call.rfind("CParticleManager::", 0) == 0 || call.rfind("CBillboardManager::", 0) == 0)
            parts.push_back(call);
    return parts;
}

// Lines come in order of model and placement, not of creation: "Object(7,1,2)" is model 7,
// placement 1, held by instance slot 2.
std::vector<std::string> EffectInstanceFixture::Placements() {
    std::vector<std::string> lines;
    for (int m = 0; m < CEffectManager::kResourceCount; ++m)
        for (int p = 0; p < CEffectManager::kObjectParts; ++p) {
            const EffectObjectSlot& slot = g_EffectManager.m_EffectObjectSlot[m][p];
            if (slot.bActive != 0)
                lines.push_back("Object(" + std::to_string(m) + "," + std::to_string(p) + "," +
                                std::to_string(slot.nOwner) + ")");
        }
    return lines;
}

// ASSERT_TRUE needs a function returning void and leaves only this one; the caller goes on with
// the failure recorded.
void EffectInstanceFixture::LoadEffectMesh(int n, const std::string& data) {
    CResMesh& mesh = g_EffectManager.m_EffectMesh[n];
    mesh.Release();
    ASSERT_TRUE(mesh.LoadFromMemory(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 1, "mesh"));
}

void EffectInstanceFixture::LoadEffectTexture(int n, uint32_t argb) {
    const std::string data = Picture(argb);
    CResTexture& texture = g_EffectManager.m_EffectTexture[n];
    texture.Init();
    ASSERT_TRUE(texture.LoadFromMemory(data.data(), data.size()));
}

// The archive must be in use already. Model 7 reads "Effect\\0007.fnx_obj" and raises the object
// count to 8 if it was lower; the count is never reduced here.
void EffectInstanceFixture::LoadEffectObject(int nModel) {
    CMapObject& object = g_EffectManager.m_EffectObject[nModel];
    object.Destroy();
    object.m_nId = nModel;
    object.m_nPartCount = CEffectManager::kObjectParts;
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "Effect\\%04d.fnx_obj", nModel);
    ASSERT_TRUE(object.Load(szPath, 1)) << szPath;
    if (g_EffectManager.m_nEffectObjectCount < nModel + 1)
        g_EffectManager.m_nEffectObjectCount = nModel + 1;
}

// A target id of -1 selects the "ParticleAt" form, which leaves out the target index and the entry
// index. Lines keep the order of the manager's list, and a system without data shows type -1.
std::vector<std::string> EffectInstanceFixture::Particles() {
    std::vector<std::string> lines;
    for (const auto& sys : g_ParticleManager.m_vecParticleSystem) {
        const int type = sys->m_pData != nullptr ? sys->m_pData->m_Attr.m_iParticleType : -1;
        const char* ending = sys->m_bEnding != 0 ? ",ending" : "";
        char line[160];
        if (sys->m_lTargetUnique == -1)
            std::snprintf(line, sizeof(line), "ParticleAt(%d,%.1f,%.1f,%.1f,%d,%.2f%s)", type, sys->m_vPos.x,
                          sys->m_vPos.y, sys->m_vPos.z, sys->m_nOwner, sys->m_fLife, ending);
        else
            std::snprintf(line, sizeof(line), "Particle(%d,%d,%d,%d,%.2f,%d%s)", type, sys->m_lTargetUnique,
                          sys->m_nTargetIndex, sys->m_nOwner, sys->m_fLife, sys->m_nEntryIndex, ending);
        lines.emplace_back(line);
    }
    return lines;
}

// The type is the distance of the data pointer from the start of the kind array, so a billboard on
// element 5 prints 5. This holds only while the pointer lies in the current array.
std::vector<std::string> EffectInstanceFixture::Billboards() {
    std::vector<std::string> lines;
    for (const auto& b : g_BillboardManager.m_vecBillboard) {
        const long type = b->m_pBillboardData - g_BillboardManager.m_BillboardData.get();
        char line[128];
        if (b->m_lTargetUnique == -1)
            std::snprintf(line, sizeof(line), "BillboardAt(%ld,%.1f,%.1f,%.1f,%d)", type, b->m_vPos.x,
                          b->m_vPos.y, b->m_vPos.z, b->m_nOwner);
        else
            std::snprintf(line, sizeof(line), "Billboard(%ld,%d,%d,%d)", type, b->m_lTargetUnique,
                          b->m_nTargetIndex, b->m_nOwner);
        lines.emplace_back(line);
    }
    return lines;
}

// The fourth row of the matrix holds the translation; the identity clears any earlier turn or
// scale.
void EffectInstanceFixture::PlaceCharacter(CCharacter& chr, float x, float y, float z) {
    chr.m_matWorld = plat::Matrix4::Identity();
    chr.m_matWorld.m[3][0] = x;
    chr.m_matWorld.m[3][1] = y;
    chr.m_matWorld.m[3][2] = z;
}

void EffectInstanceFixture::PlaceMe(float x, float y, float z) {
    PlaceCharacter(g_Pc.m_MyCharacter, x, y, z);
}

plat::Vec3 EffectInstanceFixture::Pos(int nSlot) {
    const CEffectInstance& inst = g_EffectManager.m_Instance[nSlot];
    return {inst.m_vPos[0], inst.m_vPos[1], inst.m_vPos[2]};
}

int EffectInstanceFixture::BusySlots() {
    int n = 0;
    for (const CEffectInstance& inst : g_EffectManager.m_Instance)
        n += inst.IsFree() ? 0 : 1;
    return n;
}

} // namespace effecttest
