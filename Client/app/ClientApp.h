#pragma once

#include "app/D3DApplication.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "world/MiniMap.h"

#include <cstdint>
#include <string>

// The client's application object: the main window, the drawing device,
// start-up from the launcher's command line, the paced main loop and the
// shutdown sequence. Later parts of the game fill the four game slots
// (FrameUpdate, RenderScene, InitGame, EndFrame).
class CClientApp : public CD3DApplication {
public:
    static constexpr int kClientVersion = 108;
    static constexpr const char* kBuildDate = "May 28 2020";
    static constexpr const char* kBuildTime = "13:28:07";
    static constexpr const char* kWindowTitle = "Verholt - Ember";
    static constexpr const char* kUpdaterWindowTitle = "RuvoUpdater";

    // Why Create failed (the process then ends).
    enum class CreateFailure { None, TooManyClients, Video, Device, InitGame };

    // The game folder is the running program's folder, or VERHOLT_GAME_DIR.
    CClientApp();
    // A client on the given game folder (tests).
    explicit CClientApp(const std::string& gameFolder);
    ~CClientApp() override;

    // Creation size of a screen-size index; indexes outside 0..8 give 800 x 600.
    static void GetCreationSize(int nIndex, int& nWidth, int& nHeight);

    // Framework slots.
    plat::HResult Create() override;
    intptr_t MsgProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    plat::HResult RestoreDeviceObjects() override;
    plat::HResult InvalidateDeviceObjects() override;
    plat::HResult FrameUpdate() override;
    plat::HResult RenderScene() override;
    plat::HResult InitGame() override;
    plat::HResult EndFrame() override;

    // Runs the main loop at nUpdatesPerSecond until the quit message; returns
    // its exit code.
    int Run(int nUpdatesPerSecond);
    // The shutdown sequence; runs once however often it is asked for.
    void Shutdown();

    // Start-up from the launcher.
    int ApplyUpdaterUpdate();
    int LoadUpdateNotice();
    bool ParseCommandLine(char* pszCmdLine);

    void SaveUserData();

    CreateFailure GetCreateFailure() const { return m_CreateFailure; }
    bool IsQuitPosted() const { return m_bQuitPosted; }
    uint32_t UpdateCount() const { return m_dwUpdateCount; }
    // How often the shutdown sequence has run (0 or 1).
    int ShutdownCount() const { return m_nShutdownCount; }

    int m_nResolutionIndex = 0;
    int m_nOsMajor = 0;
    int m_nOsMinor = 0;
    // TODO: these three belong to the settings record once it exists.
    uint8_t m_bWindowMode = 0; // "windowmode": 1 windowed, 0 fake full screen
    uint8_t m_bSysMouse = 1;   // "sysmouse": 1 system cursor, 0 the game draws its own
    uint8_t m_bSysMouseSaved = 1;
    int m_nGameMode = 0;
    int m_nClientVersion = kClientVersion;
    char m_szGameDir[128] = {};
    uint8_t m_bUserDataSaved = 0;
    char m_szFontFace[2][64] = {};
    int m_nLoadingStep = 0;
    uint8_t m_bQuitting = 0;
    plat::CriticalSection m_csLoading;
    uint8_t m_bWorldStart = 1;
    uint8_t m_bAutoLogin = 0;
    char m_szUpdateCaption[32] = {};
    char m_szUpdateText[128] = {};
    // The item-mall login pair: the first 20 bytes of the login id, and the
    // MD5 text of the password. Never logged.
    char m_szItemMallId[21] = {};
    char m_szItemMallPassword[33] = {};
    uint8_t m_bQuestLoaded = 0; // the chosen character's quest states were taken
    // Login error 17: no new login attempt before this tick count (ms).
    uint32_t m_dwReconnectHoldOff = 0;
    // Login error 177: the account waits in window 59 until this tick count (ms).
    uint32_t m_dwWaitDeadline = 0;
    CMiniMap m_MiniMap;

private:
    void Construct(const std::string& gameFolder);
    // TODO: the settings file reader replaces this; it reads the few keys the
    // shell needs from section "Ruvo" of "Verholt.ini".
    void LoadSettingsFile();
    intptr_t WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void OnExitSizeMove();

    CreateFailure m_CreateFailure = CreateFailure::None;
    bool m_bQuitPosted = false;
    int m_nExitCode = 0;
    int m_nShutdownCount = 0;
    uint32_t m_dwUpdateCount = 0;
};

// Unsigned milliseconds of the frame clock, taken once per update.
extern uint32_t g_dwFrameTime;
// When non-zero and passed by the frame clock, the main loop shuts down.
extern uint32_t g_dwQuitTime;

// The updater's handshake block "SHARE_CLIENT_UPDATER" (128 bytes) and its view.
namespace plat {
class SharedMemory;
}
constexpr size_t kUpdaterSharedSize = 128;
extern plat::SharedMemory g_hUpdaterMapping;
extern unsigned char* g_pUpdaterShared;

// The display mode at Create in full-screen mode.
extern plat::DisplayMode g_DisplayModeAtStart;

extern CClientApp g_App;
