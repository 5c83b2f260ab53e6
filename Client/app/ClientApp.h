#pragma once

#include "app/D3DApplication.h"
#include "app/GameSettings.h"
#include "app/LoadingBar.h"
#include "app/LoadingText.h"
#include "platform/Cursor.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "ui/windows/WebBrowser.h"
#include "world/MiniMap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The client's application object: the main window, the drawing device,
// start-up from the launcher's command line, the paced main loop and the
// shutdown sequence. Later parts of the game fill the four game slots
// (FrameUpdate, RenderScene, InitGame, EndFrame).
class CScriptDriver;

class CClientApp : public CD3DApplication {
public:
    static constexpr int kClientVersion = 108;
    static constexpr const char* kBuildDate = "May 28 2020";
    static constexpr const char* kBuildTime = "13:28:07";
    static constexpr const char* kWindowTitle = "Verholt";
    static constexpr const char* kUpdaterWindowTitle = "RuvoUpdater";

    // Game modes (m_nGameMode).
    static constexpr int kModeWorldLoaded = 1;     // waiting for the start flag
    static constexpr int kModeWorld = 2;           // in the world
    static constexpr int kModeLogin = 3;           // login screen and server selection
    static constexpr int kModeZoneLoading = 4;     // loading after a character was chosen
    static constexpr int kModeCharacterSelect = 5; // character selection and creation
    static constexpr int kModeMapLoading = 6;      // loading a map
    static constexpr int kModeStartup = 7;         // start-up loading

    // The updater's messages: the handshake block exists (to the updater),
    // the account is in it (from the updater), it has been read (to the
    // updater). The music player's event notice.
    static constexpr uint32_t kMsgUpdaterHello = plat::kMsgUser + 5;
    static constexpr uint32_t kMsgUpdaterAccount = plat::kMsgUser + 6;
    static constexpr uint32_t kMsgUpdaterDone = plat::kMsgUser + 7;
    static constexpr uint32_t kMsgMusicEvent = plat::kMsgApp + 1;
    // The start-up loading has ended (posted by the start-up loader; wParam
    // 1 when the software cursor sheet is missing).
    static constexpr uint32_t kMsgStartupLoaded = plat::kMsgApp + 2;
    // The music player has a notice for the notice panel.
    static constexpr uint32_t kMsgMusicNotice = plat::kMsgApp + 3;
    // Cursor pictures: kinds 0..10 and the special cursor.
    static constexpr int kCursorCount = 12;
    static constexpr int kSpecialCursor = 11;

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
    // The main window's procedure: holds back a close request until the
    // normal logout allows it, shows the device cursor, and passes the rest
    // to MsgProc of the framework's application.
    static intptr_t StaticWndProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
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

    // What the launcher's command line holds (ParseCommandLine).
    enum class CommandLine { Start, Null, NoWords, BadToken, NoVersion, WrongVersion };

    // Start-up from the launcher.
    int ApplyUpdaterUpdate();
    int LoadUpdateNotice();
    // Reads the command line (cut in place) into g_LoginInfo, m_bAutoLogin
    // and the result below; true to go on starting. Shows nothing and
    // writes no file: the entry point answers a refused line.
    bool ParseCommandLine(char* pszCmdLine);
    CommandLine GetCommandLineResult() const { return m_CommandLine; }
    // The update version of the last command line (0 when it had none).
    int GetUpdateVersion() const { return m_nUpdateVersion; }
    // The answer to a wrong update version: two messages, "version"
    // written to the settings file, the updater closed.
    void RefuseUpdateVersion();

    // In the world, once a stay: the skill system's per-user file and the
    // guild cache.
    void SaveUserData();
    // Flips the application's switch together with g_bAppSwitch; the
    // process-wide value before.
    uint8_t FlipSwitch();
    // Steps the counter 0, 1, 2, 0, ...; the new value.
    int StepCycleCounter();
    // Stamps the frame clock; true when at most 3000 ms have passed since
    // the game initialisation's stamp.
    bool IsSoonAfterInit();

    // The frame (ClientAppFrame.cpp and its neighbours): loading screen,
    // version line, software cursor, screenshots, layout metrics.
    void ResetLoadingBar();
    void RenderLoadingScreen(bool bBackground);
    void DrawVersionLine();
    void DrawSoftwareCursor();
    // A text at (x, y) with the statistics font, opaque black.
    void DrawStatsText(int x, int y, const char* pszText);
    // The loading progress as a text (steps 1 to 9), centred low on the screen.
    void DrawLoadingText();
    void InitCaptureFolder();
    // Scale (0, 1), offset (2, 3), layout size (4, 5) and position
    // corrections (6 to 11) that fit 1920 x 1080 layouts to the screen; -1
    // for any other kind.
    float GetLayoutMetric(int nKind) const;
    // The loading step, read and written under the loading lock.
    int GetLoadingStep();
    void SetLoadingStep(int nStep);

    // Game initialisation and the loading stages (ClientAppInit.cpp,
    // ClientAppLoading.cpp). The stages run on loader threads.
    // The render and texture-stage defaults of the game.
    static void ApplyDeviceDefaults(plat::GfxDevice& device);
    // The chat view's layout for the resolution index, then the newest lines.
    void SetChatLayout();
    void LoadMenus();
    void LoadResources();
    void LoadWorldObjects();
    void LoadWorldMap();
    // The end of the resource stage: message sizes, the network, the login
    // (automatic with the launcher's id, password and flag) and mode 3.
    void StartLogin();
    // Whether the launcher's id, password and auto-login flag are all given.
    bool IsAutoLoginReady() const;
    // The software cursor sheet "interface\\tex\\cursor.tga"; false when
    // it is missing or does not decode.
    bool LoadSoftwareCursorSheet();
    // True when the loader running this stage is asked to stop (shutdown).
    bool IsLoadingStopped() const;
    // The application sprite and fonts; E_FAIL when the sprite cannot be made.
    plat::HResult CreateFrameObjects();
    void ReleaseFrameObjects();

    // Logout and world entry (ClientAppWorld.cpp, Logout.cpp).
    // State 1 of the normal logout past its deadline: state 2 and a close.
    void CheckLogoutDeadline();
    // The countdown of the normal logout: "5..." to "1...", then system
    // message 167; each text once.
    void DrawLogoutCountdown();
    // What lies over the world, bottom first: the marks over the characters,
    // the interface with its windows, the conversation, the message box and
    // notices, the guide, the service menu and the help popups.
    void RenderInterfaceLayers();
    // The chosen character's record into the own state, the own character,
    // game mode 6 and the map loader.
    void EnterWorld();
    // Leaves the world: CM_NORMAL_LOGOUT, the connection closed (waiting
    // at most m_dwCloseWaitMs for its end), the world reset, the login
    // windows again; target 7 reconnects to the server select, 8 to the
    // character select (once the connection has ended: from its close notice
    // when that comes later), any other only resets. True unless the close could not be asked.
    bool Logout(int nTarget);
    // Clears everything that belongs to one stay in the world.
    void ResetWorld();
    // The pause before CM_NORMAL_LOGOUT in Logout (ms; tests shorten it).
    uint32_t m_dwLogoutPauseMs = 3000;
    // How long Logout waits for the close notice before it goes on; a later
    // notice connects to the login server (ms; tests shorten it).
    uint32_t m_dwCloseWaitMs = 2000;
    // Close notices handled (Logout waits for the next one).
    int m_nCloseNotices = 0;
    // The countdown second last shown, -1 none.
    int m_nLogoutShownSecond = -1;

    // The development script (VERHOLT_SCRIPT), stepped after every update;
    // a failed step sets the exit code that Run returns.
    std::unique_ptr<CScriptDriver> m_pScript;
    int m_nFailExitCode = 0;
    // The exit code of an end that is no regular quit (kExitConnectionLost
    // once the connection to the zone server is lost); 0 for a quit.
    int m_nEndExitCode = 0;
    static constexpr int kExitConnectionLost = 6;

    // Section "Ruvo" of "Verholt.ini" into the settings, section "Server"
    // into g_ServerSettings.
    void LoadSettingsFile();

    // The device cursor (ClientAppCursor.cpp).
    void SetGameCursor(uint8_t nKind) override;
    void SetPressedCursor(bool bPressed) override;
    // Reads the cursor pictures "etc\\cursor\\%d.tga" from the pack and sets
    // kind 0; a missing picture leaves the system's arrow for its kind.
    void LoadCursors();
    // After the sysmouse setting changed: the cursor pictures (sysmouse 1),
    // the software cursor sheet and the application sprite made again; shows
    // the device cursor with sysmouse 1, hides it with 0.
    void RecreateCursors();

    CreateFailure GetCreateFailure() const { return m_CreateFailure; }
    bool IsQuitPosted() const { return m_bQuitPosted; }
    uint32_t UpdateCount() const { return m_dwUpdateCount; }
    // Test runs may draw only every Nth update (VERHOLT_DRAW_EVERY=N, 1 to
    // 100; default 1) while the updates keep their rate. A screenshot asked
    // for, or RequestDraw, draws in the next update whatever N is.
    static int DrawEveryFromEnvironment();
    void SetDrawEvery(int nEvery) { m_nDrawEvery = nEvery > 1 ? nEvery : 1; }
    void RequestDraw() { m_bDrawRequested = true; }
    // Whether this update draws: every Nth update, or one asked for.
    bool IsDrawDue() const {
        return m_nDrawEvery <= 1 || m_bDrawRequested || m_bScreenshotRequested != 0 ||
               m_dwUpdateCount % static_cast<uint32_t>(m_nDrawEvery) == 0;
    }
    // The frames drawn by Run so far.
    uint32_t DrawCount() const { return m_dwDrawCount; }
    // Whether the current update has drawn its frame (after its update).
    bool DrewThisUpdate() const { return m_dwDrawCount != 0 && m_dwLastDrawUpdate == m_dwUpdateCount; }
    // A script's checks of the screen: the next drawn frame's back buffer is
    // read (0xAARRGGBB, rows top-down) once its scene is drawn.
    void RequestFramePixels() { m_bFramePixelsRequested = true; }
    const std::vector<uint32_t>& FramePixels() const { return m_FramePixels; }
    // The update whose frame FramePixels holds (0: none yet).
    uint32_t FramePixelsUpdate() const { return m_dwFramePixelsUpdate; }
    // How often the shutdown sequence has run (0 or 1).
    int ShutdownCount() const { return m_nShutdownCount; }

    int m_nResolutionIndex = 0;
    int m_nOsMajor = 0;
    int m_nOsMinor = 0;
    CGameSettings m_Settings;
    std::array<std::unique_ptr<plat::CursorImage>, kCursorCount> m_CursorSurfaces;
    uint8_t m_nCursorKind = 0;
    // 1 while the settings file said "BGMSound" 0 and no level was chosen since.
    int m_nMusicMuted = 0;
    // "sysmouse" while Create has no device yet.
    uint8_t m_bySysMouseSaved = 1;
    // Written by the start-up loader at its end, read by the main thread.
    std::atomic<int> m_nGameMode{0};
    int m_nClientVersion = kClientVersion;
    char m_szGameDir[128] = {};
    uint8_t m_bUserDataSaved = 0;
    uint8_t m_bSwitch = 0;
    int m_nCycleCounter = 0;
    uint32_t m_dwInitStamp = 0;
    uint32_t m_dwLastStamp = 0;
    char m_szFontFace[2][64] = {};
    int m_nLoadingStep = 0;
    // Called with every step a loading stage sets, on the stage's thread,
    // under the loading lock (tests watch the sequence with it).
    std::function<void(int)> m_OnLoadingStep;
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
    // The item mall's page window, made on its first use.
    std::unique_ptr<CWebBrowser> m_pItemMallBrowser;
    uint8_t m_bQuestLoaded = 0;      // the chosen character's quest states were taken
    uint8_t m_bQuestListPending = 0; // the quest list is asked for after the next map load
    // Login error 17: no new login attempt before this tick count (ms).
    uint32_t m_dwReconnectHoldOff = 0;
    // Login error 177: the account waits in window 59 until this tick count (ms).
    uint32_t m_dwWaitDeadline = 0;
    CMiniMap m_MiniMap;
    // Quest NPC locations: slot 0 for the quest panels' lookups, slot 1 the
    // shown area map (NPC code, map number, x, y in area-map pixels).
    int m_QuestLocation[2][4] = {{-1, -1, 0, 0}, {-1, -1, 0, 0}};
    // Looks the NPC code up and stores its code, map and point in slot
    // nSlot (0 or 1); false when it has no location (the slot is kept).
    // nRecord (0..2) counts only for an accepted quest record, else -1.
    bool SetAreaMapLayout(int nNpc, int nSlot, int nRecord);

    uint8_t m_bFirstWarpDone = 0;     // the first-world-frame requests after a login went out
    uint8_t m_bWorldDrawn = 0;        // a mode-1 frame was drawn
    int32_t m_nWorldCounters[6] = {}; // per-world counters and flags, cleared by the first world frame
    CLoadingBar m_LoadingBar;
    CLoadingText m_LoadingText;
    std::unique_ptr<plat::GfxSprite> m_pSprite;  // the application sprite
    std::unique_ptr<plat::GfxFont> m_pStatsFont; // "Courier", 10 points, bold
    std::unique_ptr<plat::GfxFont> m_pFont;      // the first face, for the version line and the guide
    // The logos of g_LogoTextures that the loading screen draws (null when
    // missing or released); written under the world lock.
    plat::GfxTexture* m_pLogoTextures[3] = {};
    // The software cursor: sheet "interface\\tex\\cursor.tga" of 64 x 64
    // cells, kind 0..9, pressed 0/1, the cell last drawn.
    std::unique_ptr<plat::GfxTexture> m_pSoftCursorTex;
    uint8_t m_nSoftCursorKind = 0;
    uint8_t m_bSoftCursorPressed = 0;
    plat::GfxRect m_rcSoftCursor{0, 0, 300, 300};
    int m_nSoftCursorFrame = 0; // animated kind 6: 0 or 1
    uint32_t m_dwSoftCursorToggle = 0;
    uint8_t m_bScreenshotRequested = 0;
    uint8_t m_bShowNames = 1; // names over the characters, flipped by the main bar
    int m_nScreenshotCount = 0;

private:
    void OnFirstWorldFrame();
    void TakeScreenshot();

    void Construct(const std::string& gameFolder);
    void OnExitSizeMove();
    // The start-up loader has ended: the cursor is shown, a waiting music
    // notice posted again.
    void OnStartupLoaded(bool bSheetMissing);
    // A music notice that came during the start-up loading (main thread only).
    bool m_bMusicNoticeWaiting = false;
    // The connection notice of an attempt that failed (lParam 1) or of a
    // connection that ended.
    void OnConnectionClosed(intptr_t lParam);
    // Takes the account id and password out of the updater's block.
    void TakeUpdaterAccount();

    CreateFailure m_CreateFailure = CreateFailure::None;
    CommandLine m_CommandLine = CommandLine::Null;
    int m_nUpdateVersion = 0;
    bool m_bQuitPosted = false;
    int m_nExitCode = 0;
    int m_nShutdownCount = 0;
    uint32_t m_dwUpdateCount = 0;
    uint32_t m_dwDrawCount = 0;
    uint32_t m_dwLastDrawUpdate = 0;
    int m_nDrawEvery = 1;
    bool m_bDrawRequested = false;
    bool m_bFramePixelsRequested = false;
    std::vector<uint32_t> m_FramePixels;
    uint32_t m_dwFramePixelsUpdate = 0;
};

// Unsigned milliseconds of the frame clock, taken once per update.
extern uint32_t g_dwFrameTime;
// When non-zero and passed by the frame clock, the main loop shuts down.
extern uint32_t g_dwQuitTime;
// The 100-ms tick of the world update: its length in seconds, the frame
// time of the next tick and the tick flag (cleared by the update that uses it).
extern float g_fTickSeconds;
extern uint32_t g_dwNextTick;
extern uint8_t g_bTick;
// Set when mode 2 begins, cleared by its first update.
extern uint8_t g_bFirstWorldFrame;
extern uint8_t g_bAppSwitch;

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
