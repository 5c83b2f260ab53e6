// The main window's messages: the window procedure, the application's
// message handler, the network and music notices and the updater's
// hand-over of the account.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/LoginInfo.h"
#include "app/Logout.h"
#include "net/ClientSession.h"
#include "net/NetClient.h"
#include "net/StreamCipher.h"
#include "platform/Cursor.h"
#include "platform/ProgramWindows.h"
#include "platform/SharedMemory.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <string>

namespace {

// The updater's block: the enciphered account id, then the password.
constexpr size_t kAccountFieldSize = 12;

// System messages of a connect attempt that failed: to the login server,
// to the zone server.
constexpr int kMsgLoginConnectFailed = 18;
constexpr int kMsgZoneConnectFailed = 17;

// Clears dst, then takes one enciphered field of the updater's block and
// deciphers it; the byte after the field stays 0, so the text ends there
// at the latest.
void TakeAccountField(char* dst, size_t dstSize, const unsigned char* src) {
    static_assert(kAccountFieldSize < sizeof(LoginInfo::szUserId));
    std::memset(dst, 0, dstSize);
    std::memcpy(dst, src, kAccountFieldSize);
    g_StreamCipher.Decode(dst, static_cast<int>(kAccountFieldSize));
}

} // namespace

intptr_t CClientApp::StaticWndProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    auto* app = dynamic_cast<CClientApp*>(g_pFrameworkApp);
    if (app == nullptr)
        return 0;
    switch (msg) {
    case plat::kMsgDestroy:
    case plat::kMsgClose:
    case plat::kMsgNcDestroy:
        if (!RequestNormalLogout())
            return 0;
        break;
    case plat::kMsgSetCursor:
        if (app->m_Settings.bySysMouse == 1) {
            plat::CurrentCursorDevice().ShowCursor(true);
            return 0;
        }
        break;
    default:
        break;
    }
    return app->MsgProc(msg, wParam, lParam);
}

intptr_t CClientApp::MsgProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
    case plat::kMsgDestroy:
    case plat::kMsgClose:
    case plat::kMsgNcDestroy:
        Shutdown();
        return 0;
    case plat::kMsgSize:
        m_bActive = wParam != plat::kSizeMinimized && wParam != plat::kSizeMaxHide;
        return 0;
    case plat::kMsgActivateApp:
        m_bActive = wParam != 0;
        // During the start-up loading the loader makes the devices (and
        // acquires them); they are not touched here meanwhile.
        if (m_nGameMode != kModeStartup)
            g_Input.Acquire();
        return 0;
    case plat::kMsgEnterSizeMove:
        Pause(true);
        return 0;
    case plat::kMsgExitSizeMove:
        Pause(false);
        OnExitSizeMove();
        return 0;
    case kNetMsgConnected:
        g_Session.OnConnect();
        return 0;
    case kNetMsgClosed:
        OnConnectionClosed(lParam);
        return 0;
    case kMsgUpdaterAccount:
        TakeUpdaterAccount();
        return 0;
    case kMsgMusicEvent:
        g_SoundSystem.m_MusicPlayer.OnGraphEvent();
        return 0;
    case kMsgMusicNotice: {
        // During the start-up loading the loader builds the interface: the
        // notice waits for the end of the loading.
        if (m_nGameMode == kModeStartup) {
            m_bMusicNoticeWaiting = true;
            return 0;
        }
        const std::string text = g_SoundSystem.m_MusicPlayer.TakeNotice();
        if (!text.empty())
            g_InterfaceManager.PostNotice(text.c_str(), 0);
        return 0;
    }
    case Player_Manager::kMsgBalanceMissing:
        Player_Manager::ShowBalanceMessage();
        return 0;
    case kMsgStartupLoaded:
        OnStartupLoaded(wParam != 0);
        return 0;
    default:
        return 0;
    }
}

void CClientApp::OnStartupLoaded(bool bSheetMissing) {
    if (m_bMusicNoticeWaiting) {
        m_bMusicNoticeWaiting = false;
        plat::PostMessage(kMsgMusicNotice, 0, 0);
    }
    // The loaded client comes to the front.
    plat::RaiseMainWindow();
    // Without the software cursor's sheet the device cursor is used.
    if (bSheetMissing && m_Settings.bySysMouse == 0) {
        m_Settings.bySysMouse = 1;
        LoadCursors();
    }
    plat::CurrentCursorDevice().ShowCursor(m_Settings.bySysMouse == 1);
}

void CClientApp::OnExitSizeMove() {
    if (!m_bActive || m_Settings.nWindowMode == 0 || !m_pDevice)
        return;
    int w = 0, h = 0;
    plat::GetMainWindowClientSize(w, h);
    if (w <= 0 || h <= 0 || (w == m_nBackBufferWidth && h == m_nBackBufferHeight))
        return;
    m_bReady = false;
    m_nBackBufferWidth = w;
    m_nBackBufferHeight = h;
    m_rcWindowClient = {0, 0, w, h};
    if (plat::Failed(Resize3DEnvironment()))
        return;
    m_bReady = true;
}

void CClientApp::OnConnectionClosed(intptr_t lParam) {
    ++m_nCloseNotices;
    // No answer to an account check comes over a closed connection.
    g_InterfaceManager.m_bLoginPending = 0;
    if (lParam != 1) {
        g_Session.OnDisconnect();
        return;
    }
    if (g_Session.m_nConnectState == 1)
        g_InterfaceManager.ShowSystemMessage(kMsgLoginConnectFailed);
    else if (g_Session.m_nConnectState == 3)
        g_InterfaceManager.ShowSystemMessage(kMsgZoneConnectFailed);
    g_InterfaceManager.m_bWaitingReply = 0;
}

void CClientApp::TakeUpdaterAccount() {
    // Once the block is closed, a late notice has nothing to take.
    if (g_pUpdaterShared == nullptr || g_hUpdaterMapping.Size() < 2 * kAccountFieldSize)
        return;
    TakeAccountField(g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId), g_pUpdaterShared);
    TakeAccountField(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword),
                     g_pUpdaterShared + kAccountFieldSize);
    // The account does not stay in the block after it was taken.
    std::memset(g_pUpdaterShared, 0, 2 * kAccountFieldSize);
    g_hUpdaterMapping.Close();
    g_pUpdaterShared = nullptr;
    plat::ProgramWindows& windows = plat::CurrentProgramWindows();
    if (windows.Exists(kUpdaterWindowTitle))
        windows.Send(kUpdaterWindowTitle, kMsgUpdaterDone, 0, 0);
}
