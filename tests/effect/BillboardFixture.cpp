/*
 * Prepares a small, known world for billboard tests and puts the global managers back afterwards.
 * SetUp loads the shared meshes and the animated set, places the own character, another player and
 * an NPC at identity matrices, and opens a scene. A test then replaces the loaded kinds through
 * Define, sets owners or body bounds as needed, and steps the manager with Frame, which returns
 * the draws. The state is global, so TearDown has to undo what the tests change.
 */
#include "BillboardFixture.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/MMTManager.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <cstring>

namespace effecttest {

BillboardAttr BillboardKind(int32_t nNumber, int32_t nMeshType) {
    BillboardAttr attr;
    std::memset(&attr, 0, sizeof(attr));
    attr.m_iNumber = nNumber;
    attr.m_iType = nMeshType;
    // Zero would name animated set 0, so a kind without animation needs -1 here after the memset.
    attr.m_iMMTIndex = -1;
    attr.m_iCycleCount = 1;
    attr.m_fCycleTime = 1.0f;
    for (int i = 0; i < 3; ++i)
        attr.m_vStartScale[i] = attr.m_vEndScale[i] = 1.0f;
    return attr;
}

void BillboardFixture::SetUp() {
    EffectFixture::SetUp();
    UseArchive(BaseMembers());
    g_MMTManager.m_iMMT_Data_Count = 1;
    ASSERT_EQ(g_MMTManager.Load(), plat::kOk);
    // The counts are set before the loads, here and for the billboards below.
    g_BillboardManager.m_iBillboard_Data_Count = 2;
    ASSERT_EQ(g_BillboardManager.LoadData("game"), plat::kOk);
    m_nSavedMode = g_App.m_nGameMode;
    m_nSavedMood = g_SceneTint.m_nMood;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_SceneTint.m_nMood = 0;
    g_Camera = CCamera();
    g_Pc.ResetPcTable();
    g_Pc.m_MyEntry.nUnique = kOwnId;
    g_Pc.m_MyEntry.nIndex = 0;
    g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
    g_Pc.m_PcTable[kOtherSlot].nUnique = kOtherId;
    g_Pc.m_PcTable[kOtherSlot].nIndex = 0;
    g_Pc.m_PcCharacter[kOtherSlot].m_matWorld = plat::Matrix4::Identity();
    g_Map.m_NpcInfo[kNpcSlot] = NpcInfo{};
    g_Map.m_NpcInfo[kNpcSlot].idx = kNpcKind;
    g_Map.m_NpcInfo[kNpcSlot].uniq = kNpcId;
    g_Map.m_NpcTable[kNpcSlot].m_bPC = 0;
    // The table entry points back to the info slot of the same number, which holds the NPC's kind
    // and id.
    g_Map.m_NpcTable[kNpcSlot].m_nTableIndex = kNpcSlot;
    g_Map.m_NpcTable[kNpcSlot].m_matWorld = plat::Matrix4::Identity();
    for (CEffectInstance& instance : g_EffectManager.m_Instance)
        instance.Clear();
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    // Clearing the log drops the calls made by loading and by BeginScene, so a test starts with an
    // empty one.
    device->ClearCallLog();
}

void BillboardFixture::TearDown() {
    // The scene is closed first, while the device is still there; the base class is torn down
    // last.
    device->EndScene();
    g_BillboardManager.RemoveAllBillboards();
    g_Player_Manager.m_pPcModelInfo.reset();
    g_Player_Manager.m_pNpcModelInfo.reset();
    g_Map.m_NpcInfo[kNpcSlot] = NpcInfo{};
    g_Map.m_NpcTable[kNpcSlot].m_matWorld = plat::Matrix4::Identity();
    g_Pc.m_MyCharacter.m_LinkInfo = CharLinkInfo{};
    g_Pc.ResetPcTable();
    g_Pc.m_MyEntry.nUnique = -1;
    g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
    g_Camera = CCamera();
    for (CEffectInstance& instance : g_EffectManager.m_Instance)
        instance.Clear();
    g_SceneTint.m_nMood = m_nSavedMood;
    g_App.m_nGameMode = m_nSavedMode;
    EffectFixture::TearDown();
}

void BillboardFixture::Define(const std::vector<BillboardAttr>& kinds) {
    // Billboards go before their definitions, because the assignment below destroys the former
    // array.
    g_BillboardManager.RemoveAllBillboards();
    const int n = static_cast<int>(kinds.size());
    g_BillboardManager.m_BillboardData = std::make_unique<CBillboardData[]>(kinds.size());
    for (int i = 0; i < n; ++i) {
        g_BillboardManager.m_BillboardData[i].m_Attr = kinds[i];
        g_BillboardManager.m_BillboardData[i].m_bPresent = 1;
    }
    // Both counts follow the new array, so that neither reaches past its end.
    g_BillboardManager.m_nDataCount = g_BillboardManager.m_iBillboard_Data_Count = n;
}

std::vector<std::string> BillboardFixture::Frame(float fElapsed) {
    // The log is emptied first, so the result holds this frame's draws and no state calls.
    device->ClearCallLog();
    g_BillboardManager.FrameMove(fElapsed);
    std::vector<std::string> draws;
    for (const std::string& call : device->CallLog())
        if (call.rfind("Draw", 0) == 0)
            draws.push_back(call);
    return draws;
}

void BillboardFixture::SetBodyBounds(float fPcHeight, const float vNpcMin[3], const float vNpcMax[3]) {
    g_Player_Manager.m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
    g_Player_Manager.m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    // Player models share one height, while the NPC bounds go to kNpcKind alone.
    for (int i = 0; i < Player_Manager::kPlayerModelCount; ++i)
        g_Player_Manager.m_pPcModelInfo[i].m_vBoundMax[1] = fPcHeight;
    for (int k = 0; k < 3; ++k) {
        g_Player_Manager.m_pNpcModelInfo[kNpcKind].m_vBoundMin[k] = vNpcMin[k];
        g_Player_Manager.m_pNpcModelInfo[kNpcKind].m_vBoundMax[k] = vNpcMax[k];
    }
}

void BillboardFixture::SetOwner(int nSlot, int nSet, int nKind, float x, float y, float z) {
    CEffectInstance& instance = g_EffectManager.m_Instance[nSlot];
    instance.m_nSet = nSet;
    instance.m_nKind = nKind;
    instance.m_vPos[0] = x;
    instance.m_vPos[1] = y;
    instance.m_vPos[2] = z;
}

} // namespace effecttest
