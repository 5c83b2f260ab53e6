/*
 * Runs the game client inside the test process against a test server in a child process. SetUp
 * saves the global settings, mode and folder that an entry overwrites, and TearDown puts them back
 * once the client's threads have ended. In between, a test prepares a map pack or the sample
 * folder, writes a zone file and logs in with EnterZone. From then on the client moves only while
 * FramesUntil plays frames, and Record and Count read what the server noted meanwhile.
 */
#include "ZoneFixture.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/WorldLock.h"
#include "fixtures/SampleFolder.h"
#include "pack/FileManager.h"
#include "platform/DiskPath.h"
#include "platform/MessageQueue.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"
#include "world/MapFixture.h"
#include "world/TileTextureSet.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>

namespace zonetest {

using namespace sessiontest;

void ZoneTest::SetUp() {
    SessionTest::SetUp();
    ResetSelectScreen();
    // Saved before the log-in, which writes the test server's address and port into these
    // settings.
    m_Saved = g_ServerSettings;
    m_nSavedMode = g_App.m_nGameMode;
    m_savedFolder = plat::GameFolder();
    g_App.m_nGameMode = CClientApp::kModeLogin;
    g_App.m_dwLogoutPauseMs = 0;
    CClientSession::InitMessageSizes();
    InstallNoticeHandler();
}

void ZoneTest::TearDown() {
    // First, so that no connection or loader thread still writes to the map and tables reset
    // below. Derived tear-downs call it earlier for their own resets, so it runs twice there.
    StopClient();
    g_ServerSettings = m_Saved;
    g_App.m_nGameMode = m_nSavedMode;
    g_App.m_dwLogoutPauseMs = 3000;
    g_App.m_bFirstWarpDone = 0;
    g_FileManager.CloseAll();
    g_Map.FreeMap();
    g_Map.m_nLoadedMap = -1;
    g_Map.m_nRequestedMap = -1;
    g_Map.m_nMapSize = 0;
    g_Map.m_nNpcCount = 0;
    g_Pc.m_nMapWidth = 512;
    // The first world frame's map-name banner would hold the next clicks.
    g_InterfaceManager.m_bMapNameBanner = 0;
    g_InterfaceManager.ReleaseMapNameTex();
    ResetSelectScreen();
    plat::SetGameFolder(m_savedFolder);
    SessionTest::TearDown();
}

void ZoneTest::StopClient() {
    StopSessionConnection();
    JoinLoaders();
}

void ZoneTest::OpenMapPack(std::initializer_list<int> blocks) {
    plat::SetGameFolder(m_dir.path.string());
    std::filesystem::create_directories(m_dir.path / "NGuild" / "0");
    fixtures::PackMembers members;
    // Maps are numbered by position: blocks {32, 16} would give map 1 with 32 and map 2 with 16.
    int nMap = 1;
    for (int n : blocks)
        mapfixture::AddMap(members, nMap++, WriteMapFile(mapfixture::NumberedMap(n), 0, 0));
    fixtures::OpenPackArchive((m_dir.path / "maps.cvf").string(), members);
}

::testing::AssertionResult ZoneTest::OpenSampleWorld(std::unique_ptr<plat::GfxDevice> device) {
    // Device and saved pointer are set before the steps that can fail, so CloseSampleWorld can
    // undo a partial opening too.
    m_device = std::move(device);
    m_pSavedDevice = g_pDevice;
    g_pDevice = m_device.get();
    if (::testing::AssertionResult opened = fixtures::OpenSampleFolder(m_dir.path / "game"); !opened)
        return opened;
    plat::SetGameFolder((m_dir.path / "game").string());
    g_Player_Manager.Create("");
    if (!g_Map.InitDeviceObjects(m_device.get()))
        return ::testing::AssertionFailure() << "the map's device objects are not made";
    return ::testing::AssertionSuccess();
}

// Without a device it does nothing, so a second call is harmless. What was made on the device is
// released first, then g_pDevice is put back, and only then is the device destroyed.
void ZoneTest::CloseSampleWorld() {
    if (m_device == nullptr)
        return;
    g_Map.FreeMap();
    g_Map.ClearObjects();
    g_Map.ClearMapEffects();
    g_Map.DeleteDeviceObjects();
    g_Map.m_pDevice = nullptr; // the device goes below; later suites draw without one
    g_TileTextureSet.Release();
    g_InterfaceManager.ReleaseMapNameTex();
    g_Pc.ReleaseCharacterTextures();
    CCharacter::ReleaseSharedPartBuffers();
    // The character tables as the program starts with them.
    std::destroy_at(&g_Player_Manager);
    // Rebuilt in the same storage, because the global is destroyed once more at program exit and
    // must be a live object then.
    std::construct_at(&g_Player_Manager);
    g_pDevice = m_pSavedDevice;
    m_device.reset();
}

void ZoneTest::WriteZone(const std::string& text) const {
    std::ofstream(ZoneFile()) << text;
}

::testing::AssertionResult ZoneTest::EnterZone(e2e::Child& server, const ServerStart& start) {
    // The empty name is tested first, since joining it would yield the folder's path. A full path
    // replaces the folder in the join.
    const std::string zoneFile = start.zoneFile.empty() ? "" : (m_dir.path / start.zoneFile).string();
    m_nLoginPort = 0;
    if (::testing::AssertionResult started =
            zoneentry::StartServer(server, m_dir.path, zoneFile, m_nLoginPort, start.bStepped, start.args);
        !started)
        return started;
    if (::testing::AssertionResult entered = zoneentry::EnterAsHero(m_nLoginPort); !entered)
        return entered << "\n" << Record();
    return ::testing::AssertionSuccess();
}

// At least one frame is played before the condition is first tested, even if it already holds. On
// a timeout the result is false.
bool ZoneTest::FramesUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        plat::DispatchMessages();
        g_App.FrameUpdate();
        // The scene render steps the NPCs' motions and removes those whose
        // death motion has ended.
        if (g_App.Device() != nullptr)
            g_App.RenderScene();
        {
            // Watcher and condition share one hold of the lock, so the condition sees what the
            // watcher noted for this same frame. The lock is released before the wait below.
            std::lock_guard world(g_csWorld);
            if (m_Watcher)
                m_Watcher();
            if (condition())
                return true;
        }
        // The next frame, or earlier for a notice of the connection.
        plat::WaitForMessages(2);
    }
    return false;
}

std::string ZoneTest::Record() const {
    return e2e::ReadText(m_dir.path / "record.txt");
}

size_t ZoneTest::Count(const std::string& text) const {
    const std::string r = Record();
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" stands
    // twice in "aaa".
    for (size_t at = r.find(text); at != std::string::npos; at = r.find(text, at + 1))
        ++n;
    return n;
}

} // namespace zonetest
