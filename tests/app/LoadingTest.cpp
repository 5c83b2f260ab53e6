// Game initialisation and the loading stages: the step sequence, the loading
// log, the device defaults, the chat layout, the login at the end of the
// start-up loading and the "Guild" folder.
#include "AppFixture.h"

#include "app/GuildFolder.h"
#include "app/LoadingLog.h"
#include "app/ServerSettings.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "platform/GfxStates.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Camera.h"

#include <algorithm>
#include <arpa/inet.h>
#include <bit>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the client's start-up in a test folder and checks what it leaves behind: the loading steps,
// the log files, the device states, the login state and the globals of the interface. Start writes
// the settings, creates the client and so starts the loader thread; a test then waits for that
// thread before it reads the recorded steps. What the loader wants done on the main thread arrives
// as a message and takes effect when the test dispatches it. Other tests skip the loader and call
// one piece directly, such as the chat layout, the login or the folder deletion.
class LoadingTest : public AppTest {
protected:
    // Some tests never create the client, hence the check. The client has to go here and not with
    // the fixture's members: steps is declared after app and would be destroyed first, while the
    // step callback still refers to it.
    void TearDown() override {
        if (app)
            app->Shutdown();
        app.reset();
        AppTest::TearDown();
    }
    // Creates the client (which starts the start-up loader) and records the
    // loading steps it sets.
    void Start(const std::string& ini = "[Ruvo]\r\nscreen=2\r\n") {
        // The client's constructor reads the settings file, so the file has to exist first. The
        // callback in turn is set before Create, which starts the loader, or the first steps could
        // be missed.
        WriteFile("Verholt.ini", ini);
        app = std::make_unique<CClientApp>(dir.string());
        app->m_OnLoadingStep = [this](int nStep) { steps.push_back(nStep); };
        ASSERT_EQ(app->Create(), plat::kOk);
    }
    // Splits the log at the line feeds; a carriage return would stay at the end of a line, so
    // search within lines instead of comparing them whole.
    std::vector<std::string> ErrorLog() {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile("error.log"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::unique_ptr<CClientApp> app;
    std::vector<int> steps; // written by the loader, read after it was joined
};

TEST_F(LoadingTest, TheStartupLoaderSetsEveryStepAndEndsOnTheLoginScreen) {
    Start();
    WaitForStartupLoader();
    // The whole sequence is compared, so order and repeats count: 5 comes twice, and 16 is
    // followed directly by 19.
    EXPECT_EQ(steps, (std::vector<int>{5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20}));
    EXPECT_EQ(app->GetLoadingStep(), 20);
    EXPECT_EQ(app->m_nGameMode, CClientApp::kModeLogin);
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateLogin);
    EXPECT_EQ(g_Camera.m_byAutoPathId, 202); // the intro, no automatic login
    // The loading log holds the last step's name only.
    EXPECT_EQ(ReadFile("loading_log.txt"), "Grass Loading\n");

    // Step 20 alone does not end the start-up mode: the stage does.
    app->m_nGameMode = CClientApp::kModeStartup;
    app->FrameUpdate();
    EXPECT_EQ(app->m_nGameMode, CClientApp::kModeStartup);
}

TEST_F(LoadingTest, TheLoadingLogIsOneLineRewrittenByEachStep) {
    // No client is created in this test, so it names the folder for the log itself.
    plat::SetGameFolder(dir.string());
    for (const char* text : {"Create Map", "Map Created", "Loading Complete"}) {
        WriteLoadingLog(text);
        EXPECT_EQ(ReadFile("loading_log.txt"), std::string(text) + "\n");
    }
    // The file is closed again after each step and the global pointer does not dangle.
    EXPECT_EQ(g_fpLoadingLog, nullptr);
    // A folder that cannot take the file leaves no log and no error.
    plat::SetGameFolder((dir / "missing").string());
    WriteLoadingLog("Create Obj");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(LoadingTest, TheDeviceDefaultsOfTheGame) {
    Start();
    WaitForStartupLoader();
    plat::GfxDevice& d = *app->Device();
    // Render states are 32-bit integers, and a float state holds the float's bit pattern, not its
    // rounded value: 600.0f is stored as 0x44160000.
    auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
    using namespace plat;
    const std::pair<uint32_t, uint32_t> renderStates[] = {
        {rs::kFillMode, kFillSolid},
        {rs::kCullMode, kCullCcw},
        {rs::kLighting, 1},
        {rs::kZEnable, kZUseW},
        {rs::kZFunc, kCmpLessEqual},
        {rs::kMultisampleAntialias, 1},
        {rs::kEdgeAntialias, 1},
        {rs::kDitherEnable, 1},
        {rs::kFogTableMode, kFogNone}, // set linear first, then none
        {rs::kFogVertexMode, kFogLinear},
        {rs::kFogStart, f(600.0f)},
        {rs::kFogEnd, f(2000.0f)},
        {rs::kFogDensity, f(1.0f)},
        {rs::kRangeFogEnable, 0},
    };
    for (const auto& [state, value] : renderStates)
        EXPECT_EQ(d.GetRenderState(state), value) << "render state " << state;
    // Stage 1 passes its texture through unchanged and takes its coordinates from the camera-space
    // position, so the vertices need no second coordinate set for it.
    const std::tuple<uint32_t, uint32_t, uint32_t> stageStates[] = {
        {0, tss::kMipMapLodBias, f(0.1f)},
        {0, tss::kMipFilter, kFilterLinear},
        {0, tss::kMinFilter, kFilterLinear},
        {1, tss::kColorOp, kTopSelectArg1},
        {1, tss::kColorArg1, kTaTexture},
        {1, tss::kAlphaOp, kTopSelectArg1},
        {1, tss::kAlphaArg1, kTaTexture},
        {1, tss::kAddressU, kAddressClamp},
        {1, tss::kAddressW, kAddressClamp},
        {1, tss::kTexCoordIndex, kTciCameraSpacePosition},
        {1, tss::kTextureTransformFlags, 4 | kTtfProjected},
    };
    for (const auto& [stage, type, value] : stageStates)
        EXPECT_EQ(d.GetTextureStageState(stage, type), value) << "stage " << stage << " state " << type;
}

TEST_F(LoadingTest, TheChatLayoutFollowsTheScreenSize) {
    // Each size class adds two lines and an offset of 26 to the one before: class 2 has 6 + 2 * 2
    // = 10 lines and offset 52. The class does not grow steadily with the screen index, as index 6
    // falls back to class 1 between two of class 2.
    struct Case {
        int screen, lines, sizeClass, offset;
    } cases[] = {{0, 6, 0, 0},   {1, 6, 0, 0},  {2, 8, 1, 26},  {3, 8, 1, 26}, {4, 8, 1, 26},
                 {5, 10, 2, 52}, {6, 8, 1, 26}, {7, 10, 2, 52}, {8, 12, 3, 78}};
    for (const Case& c : cases) {
        // SetChatLayout needs just the resolution index, so the client is never created; the
        // result lands in the global chat manager.
        CClientApp local(dir.string());
        local.m_nResolutionIndex = c.screen;
        local.SetChatLayout();
        EXPECT_EQ(g_ChatManager.m_nKeptLines, 1024);
        EXPECT_EQ(g_ChatManager.m_nVisibleLines, c.lines) << c.screen;
        EXPECT_EQ(g_ChatManager.m_nSizeClass, c.sizeClass) << c.screen;
        EXPECT_EQ(g_ChatManager.m_nLineOffset, c.offset) << c.screen;
    }
}

TEST_F(LoadingTest, TheLoadedClientComesToTheFrontWithNothingChosen) {
    int raised = 0;
    plat::SetRaiseWindowHook([&raised] { ++raised; });
    // Values other than the expected ones, so that the reset by the start shows.
    g_InterfaceManager.m_nServerGroup = 4;
    g_InterfaceManager.m_nServerIndex = 2;
    g_InterfaceManager.m_nSelectedSlot = 1;
    Start();
    EXPECT_EQ(g_InterfaceManager.m_nServerGroup, 0);
    EXPECT_EQ(g_InterfaceManager.m_nServerIndex, -1);
    EXPECT_EQ(g_InterfaceManager.m_nSelectedSlot, -1);
    WaitForStartupLoader();
    EXPECT_EQ(raised, 0) << "the window belongs to the main thread";
    plat::DispatchMessages(); // the loader's notice
    // The hook refers to a local of this test and must not outlive it.
    plat::SetRaiseWindowHook(nullptr);
    EXPECT_EQ(raised, 1);
}

TEST_F(LoadingTest, AMissingCursorSheetFallsBackToTheDeviceCursor) {
    Start("[Ruvo]\r\nscreen=2\r\nsysmouse=0\r\n");
    WaitForStartupLoader();
    EXPECT_EQ(app->m_nGameMode, CClientApp::kModeLogin) << "the start goes on";
    EXPECT_EQ(app->m_pSoftCursorTex, nullptr);
    const std::vector<std::string> lines = ErrorLog();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("interface\\tex\\cursor.tga: missing or damaged") != std::string::npos;
    })) << ReadFile("error.log");
    // The loader leaves the setting alone and posts a notice; the change from 0 to 1 happens on
    // the main thread when the notice is dispatched.
    EXPECT_EQ(app->m_Settings.bySysMouse, 0);
    plat::DispatchMessages(); // the loader's notice reaches the main thread
    EXPECT_EQ(app->m_Settings.bySysMouse, 1);
}

// A listening socket on a free local port that the login settings point at.
class LoginServerStub {
public:
    // The port in the zeroed address is 0, which lets the system pick a free one; getsockname then
    // reads the chosen port back for the settings. ADD_FAILURE is used because the fatal
    // assertions of GoogleTest cannot be used in a constructor.
    LoginServerStub() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            ADD_FAILURE() << "no listening socket";
        saved = g_ServerSettings;
        g_ServerSettings.strLiveLoginAddress = "127.0.0.1";
        g_ServerSettings.nLoginPort = ntohs(a.sin_port);
    }
    // The order matters: the net thread is told to stop and the message queue is shut down before
    // the join, and the queue is reset for the next user once the thread has ended. The saved
    // settings come back last.
    ~LoginServerStub() {
        g_Session.m_nConnectState = 0;
        g_Session.m_NetClient.StopNetThread();
        plat::ShutdownMessageQueue();
        g_Session.m_NetClient.JoinNetThread();
        plat::ResetMessageQueue();
        g_Session.m_NetClient.Init(nullptr, 0);
        ::close(fd);
        g_ServerSettings = saved;
    }
    // Whether a client connected within the time.
    bool Accepts(int timeoutMs) {
        // The system completes a connection to a listening socket before accept is called, so a
        // client that connected earlier still counts. A timeout and a poll error both give false.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        const int c = ::accept(fd, nullptr, nullptr);
        if (c >= 0)
            ::close(c);
        return c >= 0;
    }

private:
    int fd = -1;
    CServerSettings saved;
};

// The flag must be exactly 1; a 2 does not count as set.
TEST_F(LoadingTest, AutoLoginNeedsTheIdThePasswordAndTheFlag) {
    struct Case {
        const char* id;
        const char* password;
        uint8_t flag;
        bool bAuto;
    } cases[] = {
        {"hero", "secret", 1, true}, {"hero", "secret", 0, false}, {"", "secret", 1, false},
        {"hero", "", 1, false},      {"", "", 1, false},           {"hero", "secret", 2, false},
    };
    for (const Case& c : cases) {
        CClientApp local(dir.string()); // reads the settings file
        // Declared after the client and so destroyed before it: the net thread is joined while the
        // client still exists.
        LoginServerStub server;
        std::snprintf(g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId), "%s", c.id);
        std::snprintf(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword), "%s", c.password);
        local.m_bAutoLogin = c.flag;
        // A known start value, so that the case without automatic login can show that the path
        // stays at 202 while the automatic one sets 255.
        g_Camera.m_byAutoPathId = 202;
        g_Session.SetLoginAddress(""); // the live login address of the settings
        local.StartLogin();
        const std::string what = std::string(c.id) + "/" + c.password + "/" + std::to_string(c.flag);
        EXPECT_EQ(local.IsAutoLoginReady(), c.bAuto) << what;
        EXPECT_EQ(local.m_nGameMode, CClientApp::kModeLogin) << what;
        EXPECT_EQ(g_Session.m_nConnectState,
                  c.bAuto ? CClientSession::kStateAutoLogin : CClientSession::kStateLogin)
            << what;
        EXPECT_EQ(g_Camera.m_byAutoPathId, c.bAuto ? 255 : 202) << what;
        // Without the automatic login the id and password only wait in the login window.
        EXPECT_EQ(server.Accepts(c.bAuto ? 5000 : 100), c.bAuto) << what;
    }
}

TEST_F(LoadingTest, OnlyTheGuildFolderIsDeleted) {
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    WriteFile("outside/keep.txt", "kept");
    struct Case {
        // The name is matched whatever its case, and each round must remove its folder or the
        // later link of the same name could not be created.
        const char* name;
        bool bLink; // the folder is a link to "outside"
    } cases[] = {{"Guild", false}, {"GUILD", false}, {"Guild", true}};
    for (const Case& c : cases) {
        const fs::path guild = dir / c.name;
        if (c.bLink) {
            fs::create_directory_symlink(outside, guild);
        } else {
            fs::create_directories(guild / "12");
            WriteFile(std::string(c.name) + "/12/mark.bmp", "mark");
            fs::create_directory_symlink(outside, guild / "12" / "link"); // removed as a link
        }
        // A name that merely begins with the folder's name must survive.
        WriteFile("Guildhall.txt", "not the folder");
        EXPECT_TRUE(DeleteGuildFolder(dir.string())) << c.name;
        // symlink_status looks at the link itself; following it would report on the target
        // instead.
        EXPECT_FALSE(fs::exists(fs::symlink_status(guild))) << c.name;
        EXPECT_EQ(ReadFile("outside/keep.txt"), "kept") << c.name;
        EXPECT_EQ(ReadFile("Guildhall.txt"), "not the folder");
    }
    EXPECT_TRUE(DeleteGuildFolder(dir.string())); // nothing to delete
}

} // namespace
