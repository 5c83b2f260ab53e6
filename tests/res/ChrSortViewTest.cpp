// The character sort list follows the camera's view direction.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

namespace {

TEST(ChrSortViewTest, CharactersSortByDepthAlongTheView) {
    const int savedMode = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeLogin;
    g_Map.m_nLoadedMap = 5;
    // Looking along +x at (100, 0, 100): the eye stands west of the target.
    g_Camera = CCamera();
    g_Camera.m_nFollowNpcKind = 0; // no NPC answers: the target stays
    g_Camera.m_vTarget = {100.0f, 0.0f, 100.0f};
    g_Camera.SetView(1.5f * std::numbers::pi_v<float>, -0.2f, 60.0f);
    g_Camera.UpdateView();
    ASSERT_LT(g_Camera.m_vEye.x, 50.0f);
    ASSERT_NEAR(g_Camera.m_vEye.z, 100.0f, 1e-3f);

    auto pm = std::make_unique<Player_Manager>();
    pm->m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
    // Beyond the target, just past it and between the eye and the target;
    // along z their order would be the reverse.
    const float x[3] = {80.0f, 150.0f, 120.0f}, z[3] = {200.0f, 0.0f, 50.0f};
    for (int i = 0; i < 3; ++i) {
        CCharacter& chr = g_Pc.m_PcCharacter[i];
        chr.m_bInView = 1;
        chr.m_matWorld = plat::Translation(x[i], 0.0f, z[i]);
        pm->AddChrSortEntry(1, static_cast<int16_t>(i));
    }
    pm->m_dwNextSortTime = LoadFrameTime();
    pm->SortCharacters();
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        order.push_back(pm->m_pSortList[i].tbIdx);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0})) << "far to near along x";

    for (int i = 0; i < 3; ++i) {
        g_Pc.m_PcCharacter[i].m_bInView = 0;
        g_Pc.m_PcCharacter[i].m_matWorld = plat::Matrix4::Identity();
    }
    g_Camera = CCamera();
    g_Map.m_nLoadedMap = -1;
    g_App.m_nGameMode = savedMode;
}

} // namespace
