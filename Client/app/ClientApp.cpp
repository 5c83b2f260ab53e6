#include "app/ClientApp.h"
#include "app/ScriptDriver.h"

#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/GuildSkin.h"
#include "EngineLibs/OBJ/ObjManager.h"

#include "app/ClientSystemInfo.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/InputManager.h"
#include "app/ThreadTable.h"
#include "app/WinMain.h"
#include "net/NetClient.h"
#include "pack/FileManager.h"
#include "platform/Clock.h"
#include "platform/DiskPath.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/ProgramWindows.h"
#include "platform/SharedMemory.h"
#include "platform/SystemInfo.h"
#include "platform/TextEncoding.h"
#include "platform/WebLoginPage.h"
#include "platform/WebView.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/ItemMallBrowser.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"
#include "world/SkyDome.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

std::string GameFolderAtStart() {
    const char* dir = std::getenv("VERHOLT_GAME_DIR");
    return dir != nullptr && dir[0] != '\0' ? std::string(dir) : plat::ProgramFolder();
}

} // namespace

CClientApp::CClientApp() {
    Construct(GameFolderAtStart());
}

CClientApp::CClientApp(const std::string& gameFolder) {
    Construct(gameFolder);
}

CClientApp::~CClientApp() {
    m_MiniMap.Release();
}

void CClientApp::Construct(const std::string& gameFolder) {
    m_strWindowTitle = "D3D8 Application";
    m_bUseDepthBuffer = true;
    m_nMinDepthBits = 24;
    m_nMinStencilBits = 8;
    m_nResolutionIndex = 0;

    // The game folder; one that does not fit the game's path texts is
    // reached as "." through the disk-path resolver.
    plat::SetGameFolder(gameFolder);
    const std::string& folder = plat::GameFolder();
    if (folder.size() < sizeof(m_szGameDir))
        std::snprintf(m_szGameDir, sizeof(m_szGameDir), "%s", folder.c_str());
    else
        std::snprintf(m_szGameDir, sizeof(m_szGameDir), ".");

    LoadSettingsFile();

    GetCreationSize(m_nResolutionIndex, m_dwCreationWidth, m_dwCreationHeight);
    m_rcWindowBounds = {0, 0, m_dwCreationWidth, m_dwCreationHeight};
    m_rcWindowClient = m_rcWindowBounds;

    m_bWindowed = true;
    m_nLoadingStep = 0;
    m_bWorldStart = 1;
    m_nClientVersion = kClientVersion;
    ResetLoadingBar();
    m_bAutoLogin = 0;
}

void CClientApp::GetCreationSize(int nIndex, int& nWidth, int& nHeight) {
    static constexpr int kSizes[9][2] = {{800, 600},  {800, 600},  {1024, 768}, {1024, 768}, {1280, 800},
                                         {1440, 900}, {1280, 720}, {1600, 900}, {1920, 1080}};
    if (nIndex < 0 || nIndex > 8)
        nIndex = 0;
    nWidth = kSizes[nIndex][0];
    nHeight = kSizes[nIndex][1];
}

plat::HResult CClientApp::Create() {
    m_CreateFailure = CreateFailure::None;
    plat::ResetMessageQueue();
    plat::SetMessageHandler([](const plat::Message& m) { return StaticWndProc(m.msg, m.wParam, m.lParam); });

    const bool bGl = m_GfxBackend == plat::GfxBackend::Gl;
    if (bGl && !plat::InitVideo()) {
        m_CreateFailure = CreateFailure::Video;
        return plat::kFail;
    }
    // The fake full screen covers the desktop with a borderless window; the
    // display mode itself is never switched, the picture is scaled instead.
    if (m_Settings.nWindowMode == 0 && plat::IsVideoReady())
        plat::GetDesktopDisplayMode(g_DisplayModeAtStart);
    m_bFullScreenMode = m_Settings.nWindowMode == 0;

    plat::OsVersion os = plat::GetOsVersion();
    m_nOsMajor = os.major;
    m_nOsMinor = os.minor;
    FillSystemInfo(g_HardwareInfo, os);

    if (IsTooManyClientsRunning()) {
        m_CreateFailure = CreateFailure::TooManyClients;
        return plat::kFail;
    }

    // The null backend draws nowhere and needs no window.
    if (bGl) {
        plat::WindowParams params;
        params.title = kWindowTitle;
        params.width = m_dwCreationWidth;
        params.height = m_dwCreationHeight;
        params.style =
            m_Settings.nWindowMode != 0 ? plat::WindowStyle::Windowed : plat::WindowStyle::FakeFullScreen;
        if (!plat::CreateMainWindow(params)) {
            m_CreateFailure = CreateFailure::Video;
            return plat::kFail;
        }
    }
    m_bySysMouseSaved = m_Settings.bySysMouse;
    m_Settings.bySysMouse = 0;
    m_rcWindowClient = {0, 0, m_dwCreationWidth, m_dwCreationHeight};
    plat::PublishMainWindow(kWindowTitle);

    if (g_hUpdaterMapping.Create("SHARE_CLIENT_UPDATER", kUpdaterSharedSize))
        g_pUpdaterShared = g_hUpdaterMapping.Data();
    plat::ProgramWindows& windows = plat::CurrentProgramWindows();
    if (windows.Exists(kUpdaterWindowTitle))
        windows.Send(kUpdaterWindowTitle, kMsgUpdaterHello, 0, 0);

    std::snprintf(m_szFontFace[0], sizeof(m_szFontFace[0]), "%s", plat::Cp949FromUtf8("돋움체").c_str());
    std::snprintf(m_szFontFace[1], sizeof(m_szFontFace[1]), "%s", plat::Cp949FromUtf8("HY엽서L").c_str());
    g_DebugConsole.Log("\n OSVersion : %d", g_HardwareInfo.nPlatformId);
    g_DebugConsole.Log("\n Major : %d, Minor : %d", m_nOsMajor, m_nOsMinor);
    g_DebugConsole.Log("\n Font : %s", plat::Utf8FromCp949(m_szFontFace[0]).c_str());

    g_InterfaceManager.CreateEditBoxWindows();

    plat::HResult hr = OneTimeSceneInit();
    if (plat::Succeeded(hr))
        hr = Initialize3DEnvironment();
    if (plat::Failed(hr)) {
        m_CreateFailure = CreateFailure::Device;
        return hr;
    }
    FillAdapterInfo(g_HardwareInfo, m_pDevice->Desc());
    plat::LogLine("gfx backend: %s, video driver: %s, adapter: %s", plat::GfxBackendName(m_GfxBackend),
                  m_pDevice->Desc().videoDriver.c_str(), g_HardwareInfo.szAdapter);

    hr = InitGame();
    if (plat::Failed(hr)) {
        // A game that cannot start is reported, not run without its data.
        Cleanup3DEnvironment();
        m_CreateFailure = CreateFailure::InitGame;
        return hr;
    }
    m_bReady = true;
    return plat::kOk;
}

plat::HResult CClientApp::RestoreDeviceObjects() {
    // TODO: the chat fonts and the characters' shadow textures, once the chat
    // module and the shadow pass are built.
    plat::HResult hr = m_MiniMap.RestoreDeviceObjects(m_pDevice.get());
    const plat::HResult hrFrame = CreateFrameObjects();
    if (plat::Succeeded(hr))
        hr = hrFrame;
    g_ObjManager.LoadSelection();
    const plat::HResult hrInterface = g_InterfaceManager.RestoreDeviceObjects(m_pDevice.get());
    if (plat::Succeeded(hr))
        hr = hrInterface;
    // A box without its font is not drawn; the game goes on without it.
    g_InterfaceManager.CreateEditBoxFonts(m_pDevice.get());
    g_Map.SetRenderPreset(17);
    return hr;
}

plat::HResult CClientApp::InvalidateDeviceObjects() {
    // TODO: the rest of what RestoreDeviceObjects will create.
    m_MiniMap.InvalidateDeviceObjects();
    ReleaseFrameObjects();
    g_ObjManager.ReleaseSelection();
    g_InterfaceManager.InvalidateDeviceObjects();
    g_InterfaceManager.ReleaseEditBoxFonts();
    return plat::kOk;
}

plat::HResult CClientApp::EndFrame() {
    if (!g_InterfaceManager.IsWindowShown(63) || !m_pItemMallBrowser || !m_pItemMallBrowser->IsPageShowing())
        return m_pDevice->Present(nullptr, nullptr);
    // Window 63's page is drawn by another view: refresh only the strips
    // around it (until then the game shows that it loads).
    const int w = m_dwCreationWidth, h = m_dwCreationHeight;
    const plat::GfxRect wide[] = {{0, 0, w, 84}, {0, 84, 120, 670}, {920, 84, w, 670}, {0, 670, w, h}};
    const plat::GfxRect narrow[] = {{0, 0, w, 14}};
    const plat::GfxRect* rects = m_nResolutionIndex >= 2 ? wide : narrow;
    const int count = m_nResolutionIndex >= 2 ? 4 : 1;
    plat::HResult hr = plat::kOk;
    for (int i = 0; i < count; ++i) {
        plat::HResult one = m_pDevice->Present(&rects[i], &rects[i]);
        if (plat::Failed(one))
            hr = one;
    }
    return hr;
}

namespace {

// Updates late by less than this many slots are run at once, one after the
// other; later ones are skipped.
constexpr uint64_t kCatchUpUpdates = 3;

} // namespace

int CClientApp::DrawEveryFromEnvironment() {
    const char* value = std::getenv("VERHOLT_DRAW_EVERY");
    if (value == nullptr)
        return 1;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && n >= 1 && n <= 100 ? static_cast<int>(n) : 1;
}

int CClientApp::Run(int nUpdatesPerSecond) {
    plat::Clock& clock = plat::CurrentClock();
    const uint64_t frequency = clock.Frequency();
    const uint64_t ticksPerUpdate =
        frequency / static_cast<uint64_t>(nUpdatesPerSecond > 0 ? nUpdatesPerSecond : 1);
    uint64_t next = clock.Counter() + ticksPerUpdate;
    const uint32_t dwStart = clock.Milliseconds();
    m_dwUpdateCount = 0;

    while (!m_bQuitPosted) {
        plat::PumpWindowEvents();
        if (plat::HasPendingMessages()) {
            plat::DispatchMessages();
            continue;
        }
        if (g_dwQuitTime != 0 && g_dwQuitTime < g_dwFrameTime) {
            Shutdown();
            break;
        }
        uint64_t now = clock.Counter();
        if (!m_bReady) {
            clock.WaitForMessagesUntil(now + ticksPerUpdate);
            continue;
        }
        if (now < next) {
            // Sleep until the update is due; a message wakes us earlier.
            clock.WaitForMessagesUntil(next);
            continue;
        }
        FrameUpdate();
        ++m_dwUpdateCount;
        if (m_pDevice && IsDrawDue()) {
            m_bDrawRequested = false;
            ++m_dwDrawCount;
            m_dwLastDrawUpdate = m_dwUpdateCount;
            if (plat::Failed(Render3DEnvironment()))
                plat::SendMessage(plat::kMsgClose, 0, 0);
        }
        if (m_pScript)
            m_pScript->Step(*this);
        // The updates keep a fixed grid from the start (no drift): a short
        // stall is caught up, a longer one skips whole slots of the grid
        // instead of running them in a burst.
        next += ticksPerUpdate;
        if (now >= next + kCatchUpUpdates * ticksPerUpdate)
            next += ((now - next) / ticksPerUpdate + 1) * ticksPerUpdate;
    }
    g_DebugConsole.Log("\n Run : %u updates in %u ms", m_dwUpdateCount, clock.Milliseconds() - dwStart);
    if (m_pScript)
        m_pScript->ReportUnfinished();
    if (m_nFailExitCode != 0)
        return m_nFailExitCode;
    return m_nEndExitCode != 0 ? m_nEndExitCode : m_nExitCode;
}

namespace {

// A character name from the server names the per-user file only when it
// cannot leave the "User" folder: no separator, no "..", no control byte.
bool IsUserFileName(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos)
        return false;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/')
            return false;
    }
    return true;
}

} // namespace

void CClientApp::SaveUserData() {
    if (m_bUserDataSaved != 0 || m_nGameMode != kModeWorld)
        return;
    m_bUserDataSaved = 1;
    const PcTableEntry& me = g_Pc.m_MyEntry;
    const std::string_view name(me.szName, ::strnlen(me.szName, sizeof(me.szName)));
    if (IsUserFileName(name)) {
        g_SkillManager.SaveUserFile(name);
    } else if (!name.empty()) {
        g_DebugConsole.Log("\n SaveUserData : the character name is no file name, no user file written");
    }
    g_GuildManager.SaveInfoCache();
}

uint8_t CClientApp::FlipSwitch() {
    const uint8_t before = g_bAppSwitch;
    m_bSwitch = m_bSwitch != 0 ? 0 : 1;
    g_bAppSwitch = g_bAppSwitch != 0 ? 0 : 1;
    return before;
}

int CClientApp::StepCycleCounter() {
    m_nCycleCounter = (m_nCycleCounter + 1) % 3;
    return m_nCycleCounter;
}

bool CClientApp::IsSoonAfterInit() {
    m_dwLastStamp = g_dwFrameTime;
    return m_dwLastStamp - m_dwInitStamp <= 3000;
}

void CClientApp::Shutdown() {
    if (m_nShutdownCount > 0)
        return;
    ++m_nShutdownCount;
    // The title pictures go before the device (textures refuse to unload
    // once the client is quitting).
    g_ObjManager.ReleaseTitleTextures();
    g_bNetQuit = 1;
    std::atomic_ref<uint8_t>(m_bQuitting).store(1); // read by the worker threads
    CloseErrorLogs();
    g_hUpdaterMapping.Close();
    g_pUpdaterShared = nullptr;
    SaveUserData();
    g_SoundSystem.m_MusicPlayer.StopAndRewind();
    // Threads waiting on the main thread are released before they are joined.
    plat::ShutdownMessageQueue();
    plat::UnpublishMainWindow();
    KillAllThreads();
    // The mall's pages: a login page not yet fetched is taken back, and the
    // web views' helper ends with its windows.
    g_ItemMallBrowser.CloseMallWindow(0);
    g_ItemMallBrowser.CloseMallWindow(1);
    g_ItemMallBrowser.Reset();
    plat::CloseWebPages();
    plat::StopWebViews();
    g_FileManager.CloseAll();
    // What the application made on the device goes before the device; the
    // logo records keep theirs until they are destroyed.
    for (plat::GfxTexture*& logo : m_pLogoTextures)
        logo = nullptr;
    m_pSoftCursorTex.reset();
    g_GuildManager.ReleaseMarks();
    g_NpcTalk.Release();
    ReleaseGuildTextures();
    g_ObjManager.Cleanup(); // the loaders and the worker are stopped
    g_ObjManager.ReleaseSelection();
    g_SkyDome.DeleteDeviceObjects();
    g_InterfaceManager.m_pAreaMapTexture.reset();
    CCharacter::ReleaseSharedPartBuffers();
    Cleanup3DEnvironment();
    plat::DestroyMainWindow();
    m_nExitCode = 0;
    m_bQuitPosted = true;
}
