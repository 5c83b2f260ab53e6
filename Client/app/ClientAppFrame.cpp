// The per-frame update by game mode and the scene render.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/BackgroundLoader.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/DrawHelpers.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/WorldLock.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "platform/DrawnFrame.h"
#include "player/PcManager.h"
#include "ui/ControlHelp.h"
#include "ui/InterfaceManager.h"
#include "ui/WebPages.h"
#include "ui/windows/Guide.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <cstring>
#include <mutex>

namespace {

constexpr uint16_t kCM_WARP_READY = 303;

// The tick is due when the frame clock has reached the next tick time, or
// when that time lies further ahead than one tick (at start, or after the
// clock wrapped).
bool IsTickDue(uint32_t dwNow, uint32_t dwNext, uint32_t dwPeriod) {
    return dwNow - dwNext < 0x80000000u || dwNext - dwNow > dwPeriod;
}

} // namespace

int CClientApp::GetLoadingStep() {
    std::lock_guard<plat::CriticalSection> lock(m_csLoading);
    return m_nLoadingStep;
}

plat::HResult CClientApp::FrameUpdate() {
    std::lock_guard world(g_csWorld);
    StoreFrameTime(plat::TickCount());
    // Start-up loading: nothing else runs, received messages wait.
    if (m_nGameMode == kModeStartup) {
        g_BackgroundLoader.SetWorldActive(false);
        return plat::kOk;
    }

    CheckLogoutDeadline();
    // The input first: a click picks what lay under the pointer in the frame
    // last drawn, before the messages, the camera's path and the characters'
    // motions of this update move the scene. (The world's first update runs
    // it after its first-frame steps, as before.)
    const bool bSelectScene = m_nGameMode == kModeLogin || m_nGameMode == kModeCharacterSelect;
    const bool bInputFirst = bSelectScene || (m_nGameMode == kModeWorld && !g_bFirstWorldFrame);
    if (bSelectScene) {
        // The login window takes the keyboard before the first keys are read.
        g_Map.OpenSelectSceneWindow();
        g_Input.Update();
    } else if (bInputFirst && m_bActive) {
        g_Input.Update();
    }
    g_Session.ProcessMessages();
    // A web helper that could not start: the mall's page opens in the
    // system's browser instead.
    if (m_pItemMallBrowser && m_pItemMallBrowser->CheckHelper() && g_InterfaceManager.IsWindowShown(63))
        g_InterfaceManager.ShowItemMallPage();
    CheckPageOpeners();
    g_Camera.UpdateAutoCamera();

    const uint32_t dwTickMs = static_cast<uint32_t>(g_fTickSeconds * 1000.0f);
    if (IsTickDue(g_dwFrameTime, g_dwNextTick, dwTickMs)) {
        g_dwNextTick = g_dwFrameTime + dwTickMs;
        g_bTick = 1;
    }

    switch (m_nGameMode) {
    case kModeWorldLoaded:
        if (m_bWorldStart) {
            g_bFirstWorldFrame = 1;
            {
                std::lock_guard<plat::CriticalSection> lock(m_csLoading);
                m_nLoadingStep = 0;
            }
            g_BackgroundLoader.OnWorldStart();
            g_Player_Manager.ResetChrSortList(0);
            g_Session.m_nConnectState = 3;
            g_InterfaceManager.AdvanceScreenMode();
            g_InterfaceManager.m_bInWorld = 1;
            g_InterfaceManager.m_bWaitingReply = 0;
            g_InterfaceManager.LoadMapNameTex(m_szGameDir);
            m_nGameMode = kModeWorld;
        }
        break;
    case kModeWorld:
        if (g_bFirstWorldFrame) {
            OnFirstWorldFrame();
        } else if (g_bTick) {
            g_bTick = 0;
            g_SceneTint.Update();
            g_Environment.Update();
            g_Map.UpdateOccupancyOverlay(g_Pc.GetMyCellX(0), g_Pc.GetMyCellY(0));
        }
        g_Pc.UpdateFrame();
        g_Pc.m_MyCharacter.UpdateAutoAction();
        if (!bInputFirst && m_bActive)
            g_Input.Update();
        break;
    case kModeZoneLoading:
        if (GetLoadingStep() == 8)
            EnterWorld();
        break;
    case kModeMapLoading:
        if (GetLoadingStep() == 20)
            m_nGameMode = kModeWorldLoaded;
        break;
    default:
        break;
    }
    g_BackgroundLoader.SetWorldActive(m_nGameMode == kModeWorld);
    return plat::kOk;
}

void CClientApp::OnFirstWorldFrame() {
    g_bFirstWorldFrame = 0;
    g_Pc.m_MyCharacter.SetMotion(0);
    g_Pc.m_MyCharacter.m_Action.time = static_cast<float>(g_dwFrameTime);
    g_InterfaceManager.ReleaseLoadingTex();
    g_InterfaceManager.StartMapNameBanner();
    g_InterfaceManager.SendCM_413();
    std::memset(m_nWorldCounters, 0, sizeof(m_nWorldCounters));

    uint8_t warpReady[8] = {};
    std::memcpy(warpReady, &kCM_WARP_READY, sizeof(kCM_WARP_READY));
    g_Session.m_NetClient.Send(warpReady, sizeof(warpReady));
    g_DebugConsole.Log("\n SendMsg : CM_WARP_READY ");

    if (!m_bFirstWarpDone) {
        const int nGuild = g_Pc.m_MyEntry.nGuild;
        g_GuildManager.RequestGuildMembers(nGuild);
        g_Session.SendInfoRequest({.byKindAt8 = 4, .nUniqueIdAt12 = nGuild, .nValueAt16 = 0});
        g_GuildManager.RequestDungeonList(0);
        g_GuildManager.RequestGuildInfo(nGuild, -1);
        g_Pc.OnWorldFirstFrame(g_Pc.m_byWorldFirstFrame);
        g_InterfaceManager.SendCM_401();
        g_SkillManager.ResetSkillTimers();
        g_InterfaceManager.m_byCooldownLimit = 2;
        m_bFirstWarpDone = 1;
    }
}

void CClientApp::RenderInterfaceLayers() {
    // The marks over the characters belong to the world: every window lies over them.
    g_Pc.DrawOverlays();
    g_InterfaceManager.RenderInterface();
    g_NpcTalk.RenderTalk();
    g_InterfaceManager.RenderInterfaceOverlay();
    g_Guide.Render(m_pSprite.get(), m_pFont.get());
    g_NpcTalk.RenderServiceMenu(m_MiniMap.LabelTexture());
    // The help popups draw with the conversation window's sprite and font.
    g_ControlHelp.Render(g_NpcTalk.Sprite(), g_NpcTalk.Font());
}

plat::HResult CClientApp::RenderScene() {
    std::lock_guard world(g_csWorld);
    if (m_nGameMode == kModeWorld && g_Map.m_bLoaded) {
        g_Pc.ProcessPendingRemovals();
        g_Map.RemoveFinishedNpcs();
    }
    // In the world the scene's colour as it stands: white (kNoOverride)
    // behind a day sky, where the sky dome ends below the horizon and no
    // terrain lies. Elsewhere the screens cover the frame; black.
    const uint32_t dwClear = m_nGameMode == kModeWorld ? g_SceneTint.GetClearColour() : 0xFF000000u;
    m_pDevice->Clear(plat::kClearTarget | plat::kClearZBuffer | plat::kClearStencil, dwClear, 1.0f, 0);
    if (plat::Failed(m_pDevice->BeginScene()))
        return plat::kOk;

    switch (m_nGameMode) {
    case kModeWorldLoaded:
        m_bWorldDrawn = 1;
        break;
    case kModeWorld:
        // A view the map loader built waits for this thread to set it.
        g_Camera.ApplyPendingTransforms();
        m_pDevice->CountPass("world");
        g_Map.Render();
        g_Camera.UpdateShake();
        break;
    case kModeLogin:
    case kModeCharacterSelect:
        g_Camera.ApplyPendingTransforms();
        g_Map.RenderSelectScene();
        break;
    case kModeStartup:
        RenderLoadingScreen(true);
        break;
    default:
        break;
    }

    if (m_nGameMode != kModeStartup) {
        m_pDevice->CountPass("interface");
        RenderInterfaceLayers();
        DrawLogoutCountdown();
        if (m_Settings.bySysMouse == 0)
            DrawSoftwareCursor();
        g_InterfaceManager.SendTimedChatLines(g_dwFrameTime);
    }

    DrawVersionLine();
    m_pDevice->EndScene();
    plat::DrawnFrame::FinishFrame();
    if (m_bFramePixelsRequested && plat::Succeeded(m_pDevice->ReadBackBuffer(m_FramePixels))) {
        m_bFramePixelsRequested = false;
        m_dwFramePixelsUpdate = m_dwUpdateCount;
    }
    g_nDrawnTriangles = 0;
    std::memset(g_nFrameDrawCounts, 0, sizeof(g_nFrameDrawCounts));

    if (m_bScreenshotRequested)
        TakeScreenshot();
    return plat::kOk;
}

float CClientApp::GetLayoutMetric(int nKind) const {
    // sx, sy and the corrections 6 to 11, by resolution index.
    struct Row {
        float sx, sy, fix[6];
    };
    static constexpr Row kSmall = {0.7114f, 0.711f, {0, 0, 0, 0, 0, 0}};
    static constexpr Row kRows[] = {
        {0.808f, 0.833f, {-1, -1, 5, 0, 0, 7}},              // 4
        {0.808f, 0.833f, {-1.5f, -1.5f, 10, -0.8f, -1, 13}}, // 5
        {0.666f, 0.666f, {-1, -1, 5, 0, 0, 2}},              // 6
        {0.833f, 0.833f, {-1, -1.5f, 10, -1, -1, 16}},       // 7
        {1.0f, 1.0f, {-1, -2, 15, -1.5f, -3, 29}},           // 8
    };
    static constexpr Row kOther = {0.6f, 0.6f, {0, 0, 0, 0, 0, 0}};
    const int i = m_nResolutionIndex;
    const Row& row = (i == 2 || i == 3) ? kSmall : (i >= 4 && i <= 8) ? kRows[i - 4] : kOther;
    switch (nKind) {
    case 0:
        return row.sx;
    case 1:
        return row.sy;
    case 2:
        return (static_cast<float>(m_dwCreationWidth) - row.sx * 1920.0f) / 2.0f;
    case 3:
        return (static_cast<float>(m_dwCreationHeight) - row.sy * 1080.0f) / 2.0f;
    case 4:
        return 1920.0f;
    case 5:
        return 1080.0f;
    default:
        return nKind >= 6 && nKind <= 11 ? row.fix[nKind - 6] : -1.0f;
    }
}
