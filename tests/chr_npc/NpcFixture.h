/*
 * Builds the shared world that NPC tests run in, in two layers. The suite-level hooks make the
 * temporary folder, logs and drawing device, then load the character resources; the per-test hooks
 * put the global game state into a known condition and reset part of it afterwards. A derived
 * fixture that overrides SetUp calls this one first and then checks IsSkipped(), because a skip
 * here returns from this function alone.
 */
#pragma once

// The sample game folder's character resources in g_Player_Manager (once
// for the program), the null drawing device, the world mode and a fixed
// frame clock; the own character at cell (100, 100) with id 7000.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "platform/DiskPath.h"
#include "platform/NullDevice.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace npctest {

constexpr uint32_t kNow = 1000000;
constexpr int kOwnX = 100, kOwnZ = 100;
constexpr int kOwnId = 7000;

// Row-major index that reads the map width at the time of the call: with width 512, cell (100,
// 100) is 100 * 512 + 100 = 51300.
inline int Cell(int x, int z) {
    return z * g_Pc.m_nMapWidth + x;
}

class NpcFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = fixtures::MakeTempFolder("verholt-chr-npc");
        std::filesystem::create_directories(s_dir);
        plat::SetGameFolder(s_dir.string());
        OpenErrorLogs();
        s_device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
        g_pDevice = s_device.get();
        if (fixtures::OpenSampleFolder(s_dir))
            g_Player_Manager.Create("");
    }
    static void TearDownTestSuite() {
        CloseErrorLogs();
        // The global is a plain pointer to the device s_device owns, so it is cleared before the
        // device is destroyed.
        g_pDevice = nullptr;
        s_device.reset();
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(s_dir, ec);
    }
    void SetUp() override {
        if (g_Player_Manager.GetNpcModelInfo(0) == nullptr)
            GTEST_SKIP() << "the sample folder did not load";
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        StoreFrameTime(kNow);
        // Must precede the Cell() call below, which multiplies by this width.
        g_Pc.m_nMapWidth = 512;
        g_Pc.m_MyEntry.nCell = Cell(kOwnX, kOwnZ);
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_bTargetIsPc = 0;
        g_Pc.m_bTargetMarked = 0;
        g_Pc.m_nTargetIndex = -1;
        g_Pc.m_nTargetGauge = 100;
        TakeObservedCalls();
    }
    void TearDown() override {
        g_App.m_nGameMode = m_nSavedMode;
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_nTargetIndex = -1;
        TakeObservedCalls();
    }
    // Reads the log from its start on each call, so lines from earlier tests in the suite may be
    // included; a file that cannot be opened gives an empty list.
    static std::vector<std::string> ErrorLines() {
        std::ifstream in(s_dir / "error.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }

    static std::filesystem::path s_dir;
    static std::unique_ptr<plat::NullDevice> s_device;

private:
    int m_nSavedMode = 0;
};

} // namespace npctest
