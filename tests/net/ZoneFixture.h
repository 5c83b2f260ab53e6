#pragma once
// The in-process zone tests: the client of the test logs into the local test
// server (a child process) on a zone file and plays frames of its main loop
// until a state holds; the tear-down puts back what the entry changed.
#include "SessionFixture.h"
#include "ZoneEntry.h"
#include "e2e/ChildProcess.h"

#include "app/ServerSettings.h"
#include "platform/GfxDevice.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zonetest {

// How the test server starts: on the stepped clock (e2e::ServerClock), with
// further arguments, on the zone file (in the test's folder unless a full
// path; empty: the server's own zone).
struct ServerStart {
    bool bStepped = false;
    std::vector<std::string> args{};
    std::string zoneFile = "zone.txt";
};

class ZoneTest : public sessiontest::SessionTest {
protected:
    static constexpr int kFramesTimeoutMs = 120000;

    explicit ZoneTest(const char* pszFolder) : m_dir(pszFolder) {}

    // The server settings, game mode and game folder kept; the client in
    // the login mode without the logout pause, its message sizes and the
    // connection notices installed.
    void SetUp() override;
    // The connection and the loaders stopped, the map freed, and what SetUp
    // and the entry changed put back.
    void TearDown() override;

    // The connection's thread and the loaders ended (before a tear-down
    // resets what they write).
    static void StopClient();

    // The game folder is m_dir with a pack of maps 1, 2, ... of these block
    // counts (cell (x, z) has height 100 z + x).
    void OpenMapPack(std::initializer_list<int> blocks = {32});
    // The sample game folder (written to m_dir / "game") is the game folder,
    // with its character tables and the map's device objects on the device,
    // which stands in g_pDevice until CloseSampleWorld.
    ::testing::AssertionResult OpenSampleWorld(std::unique_ptr<plat::GfxDevice> device);
    // The map's objects, effects and device objects, the tile and character
    // textures and the character tables as the program starts, the device gone.
    void CloseSampleWorld();

    std::string ZoneFile() const { return (m_dir.path / "zone.txt").string(); }
    void WriteZone(const std::string& text) const;

    // Starts the test server (its log-in port in m_nLoginPort) and logs the
    // first sample character in.
    ::testing::AssertionResult EnterZone(e2e::Child& server, const ServerStart& start = {});

    // Frames of the main loop (with the scene render once a device is
    // adopted) until the condition holds; each frame also runs the watcher
    // (under the world lock, as the frame does its work).
    bool FramesUntil(const std::function<bool()>& condition, int timeoutMs = kFramesTimeoutMs);

    std::string Record() const;
    // How often the text stands in the server's record.
    size_t Count(const std::string& text) const;

    e2e::TempFolder m_dir;
    std::function<void()> m_Watcher;
    uint16_t m_nLoginPort = 0;
    std::unique_ptr<plat::GfxDevice> m_device; // of OpenSampleWorld

private:
    CServerSettings m_Saved;
    int m_nSavedMode = 0;
    std::string m_savedFolder;
    plat::GfxDevice* m_pSavedDevice = nullptr;
};

} // namespace zonetest
