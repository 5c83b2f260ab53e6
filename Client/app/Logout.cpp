// The normal logout on a close request, the logout to the login screens and
// the reset of one stay in the world.
#include "app/Logout.h"

#include "EngineLibs/OBJ/GuildSkin.h"
#include "EngineLibs/OBJ/ObjManager.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/GameFunctions.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/MsgHeader.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace {

constexpr uint16_t kCM_NORMAL_LOGOUT = 430;
constexpr uint32_t kLogoutDeadlineMs = 7000;
constexpr int kMsgLogoutWait = 165;

void SendNormalLogout() {
    // An open trade is left first: the windows close only after the
    // connection has ended, too late to tell the server.
    if (g_InterfaceManager.IsWindowShown(10))
        g_Session.SendLeaveTrade();
    MsgHeader msg = {};
    msg.wType = kCM_NORMAL_LOGOUT;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
    g_DebugConsole.Log("\n SendMsg : CM_NORMAL_LOGOUT ");
}

} // namespace

bool RequestNormalLogout() {
    if (g_App.m_nGameMode != CClientApp::kModeWorld || !g_Session.m_NetClient.IsConnected())
        return true;
    switch (g_LogoutState) {
    case 0:
        g_dwLogoutDeadline = g_dwFrameTime + kLogoutDeadlineMs;
        g_LogoutState = 1;
        g_InterfaceManager.HideMessageBox();
        g_InterfaceManager.ShowSystemMessage(kMsgLogoutWait);
        SendNormalLogout();
        return false;
    case 1:
        return false;
    default:
        return true;
    }
}

bool CClientApp::Logout(int nTarget) {
    if (g_Session.m_nConnectState == 0)
        return true;
    g_InterfaceManager.AbandonPartyQuests(0);
    if (m_dwLogoutPauseMs > 0)
        plat::SleepMs(m_dwLogoutPauseMs);
    SendNormalLogout();

    // The purpose first: the close notice then shows no lost connection.
    if (nTarget == 7 || nTarget == 8)
        g_Session.m_nConnectState = nTarget;
    const int nClosesBefore = m_nCloseNotices;
    if (g_Session.m_NetClient.RequestCloseAfterSends() == 0)
        return false;
    // The close notice comes through the window messages: handled here, so
    // that the next connection never overlaps this one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_dwCloseWaitMs);
    while (m_nCloseNotices == nClosesBefore && std::chrono::steady_clock::now() < until) {
        plat::WaitForMessagesUntilTime(until);
        plat::DispatchMessages();
    }
    // A connection still ending keeps the next one waiting for its close
    // notice: a connect now would find it standing (or its thread still
    // running) and never reach the login server.
    const bool bClosed = m_nCloseNotices != nClosesBefore;

    m_bUserDataSaved = 0;
    SaveUserData();
    ResetWorld();

    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_bInWorld = 0;
    ui.RecreateLoginWindows();
    g_ObjManager.LoadTitleTextures();
    ui.CreateLoadingTex(m_szGameDir);
    // The login scene starts afresh: no camera path (a chosen character's
    // hold would fade out and choose it again), no fade frame, and the
    // map's window and selection flags clear.
    g_Camera.m_byAutoPathId = 255;
    g_Camera.m_nAutoTime = 0;
    ui.m_nSelectFadeFrame = 0;
    g_Map.ClearSelectSceneFlags();
    // The next character choice is a first entry again.
    g_Session.m_bLoggedInOnce = 0;

    if (nTarget == 7 || nTarget == 8) {
        g_Session.m_bLoginAfterClose = 0;
        if (bClosed) {
            g_Session.ConnectLoginServer();
        } else {
            g_DebugConsole.Log("\n Logout : the login server after the close");
            g_Session.m_bLoginAfterClose = 1;
        }
    }
    if (nTarget == 7) {
        ui.m_nScreenMode = 1;
        ui.OpenWindow(1);
        m_nGameMode = kModeLogin;
    } else if (nTarget == 8) {
        ui.m_nScreenMode = 2;
        m_nGameMode = kModeCharacterSelect;
        ui.OpenWindow(2);
    }
    g_SoundSystem.PlayMusic(0, -1);
    return true;
}

void CClientApp::ResetWorld() {
    CInterfaceManager& ui = g_InterfaceManager;
    g_NpcTalk.EndService();
    g_Map.ClearOccupancyKeepBlocked();
    for (int window = 6; window <= 90; ++window)
        ui.CloseWindow(window);
    // The chat window and the main bar belong to the world too: left shown,
    // the login screens would draw them and they would take clicks there.
    // (Closing the chat window only folds it.)
    for (int window : {4, 5})
        ui.m_pInterfaceMenu[window].m_bShown = 0;
    // The party ends with the stay in the world (window 7 then shows no row),
    // so the next character starts without the last one's members.
    ui.ClearParty();
    for (CGuildSkinSlot& slot : g_GuildSkinSlots) {
        slot.LoadBaseTexture();
        slot.ClearUsers();
    }
    g_OwnGuildSkin.m_bBuilt = 0;
    g_Player_Manager.ResetChrSortList(1);
    g_Pc.ClearAllPcs();
    g_Pc.m_MyCharacter.Destroy();
    // The emptied character stays the own one (table index 256).
    g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
    CPcManager::InitPcEntry(g_Pc.m_MyEntry);
    ui.m_bItemHeld = 0;
    m_bFirstWarpDone = 0;
    ui.m_bWorldEntryNoticeSent = 0;
    g_SkillManager.ClearSkillDelays();
    // Operator mode and the last fight never carry into the next login.
    g_Pc.m_bOperatorMode = 0;
    g_dwPlayerCombatTime = 0;
    // The timed state icons belong to the character that leaves.
    std::fill(std::begin(ui.m_TimedStateCode), std::end(ui.m_TimedStateCode), 0);
    std::fill(std::begin(ui.m_TimedStateShowTime), std::end(ui.m_TimedStateShowTime), 0);
    std::fill(std::begin(ui.m_TimedStateTime), std::end(ui.m_TimedStateTime), 0);
    ui.ResetMapEntryState();
    g_Pc.ClearAcceptedQuests();
    ui.ClearItemContainers();
    g_ChatManager.RemoveShopSign(0, 0);
    ui.ClearTradeGrids();
    ui.m_UpgradeWindow.Load();
    g_Map.DeleteAllNpcsAndHorse();
    g_Map.ClearGroundMarks();
    g_Map.ResetDroppedItems();
    g_ParticleManager.RemoveAllParticleSys();
    g_BillboardManager.RemoveAllBillboards();
    g_Pc.m_nTargetIndex = -1;
    g_Pc.m_wSkillTargetPc = -1;
    g_Pc.m_nSelectedPc = -1;
    // The effects waiting or running on the old world's actors go; their
    // particles and billboards went above.
    for (int i = 0; i < CEffectManager::kInstanceCount; ++i) {
        if (g_EffectManager.m_Instance[i].IsFree())
            continue;
        g_EffectManager.FreeEffectObjectsOf(i);
        g_EffectManager.m_Instance[i].Clear();
    }
    g_SoundSystem.StopAllSounds();
}
