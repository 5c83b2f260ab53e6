// One world frame of the characters' update on the null device: 256 players
// and 256 NPCs walking round the own character on a 512 x 512 map, half of
// them in view. Reports the
// motion step of the players (with the sort every 2000 ms), the NPCs' step,
// both view tests, and their sum (with the players and NPCs in view counted:
// about half of each). Target: the sum at most 0.5 ms per frame.
// Also the character pass (RenderCharacters) of 256 players of the sample's
// model 0, skinned, without a target (build sampledata first).
#include "../tests/fixtures/TempFolder.h"
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "pack/FileManager.h"
#include "platform/DiskPath.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kPlayers = 256;
constexpr int kNpcs = 256;
constexpr int kMapWidth = 512;

std::unique_ptr<plat::GfxDevice> g_pNull;

plat::GfxDevice& NullDeviceOnce() {
    if (!g_pNull) {
        plat::NullDevice::KeepCallLogs(false);
        g_pNull = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    }
    return *g_pNull;
}

// A cell within 25 cells of the own character's (256, 256): characters
// further away than 31 cells leave the world.
int NearOwn(int a, int b) {
    return (256 - 25 + a % 51) + kMapWidth * (256 - 25 + b % 51);
}

// The view: everything east of the map's middle. The own character's step
// moves the camera, which makes its planes anew: they are set every frame.
void SetHalfView() {
    for (float(&plane)[4] : g_Camera.m_Planes) {
        plane[0] = plane[1] = plane[2] = 0.0f;
        plane[3] = 1.0f;
    }
    g_Camera.m_Planes[0][0] = 1.0f;
    g_Camera.m_Planes[0][3] = -float(kMapWidth) * 4.0f;
}

void BuildWorld() {
    Player_Manager& pm = g_Player_Manager;
    g_pDevice = &NullDeviceOnce();
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Pc.m_nMapWidth = kMapWidth;
    if (!pm.m_pPcModelInfo) {
        pm.m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
        pm.m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    }
    pm.m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
    for (int i = 0; i < kPlayers; ++i) {
        const int cell = NearOwn(37 * i + 11, 53 * i);
        g_Pc.m_PcTable[i].nIndex = 0;
        g_Pc.m_PcTable[i].nUnique = 1000 + i;
        g_Pc.m_PcTable[i].nCell = cell;
        g_Pc.m_PcTable[i].byShowBody = 1;
        CCharacter& c = g_Pc.m_PcCharacter[i];
        c.m_bPC = 1;
        c.m_nTableIndex = i;
        c.m_bActive = 1;
        c.m_Action.code = 257;
        c.PlaceAtCell(cell % kMapWidth, cell / kMapWidth); // the mover starts from its cells
        pm.AddChrSortEntry(1, int16_t(i));
    }
    for (int i = 0; i < kNpcs; ++i) {
        const int cell = NearOwn(41 * i + 7, 59 * i + 3);
        NpcInfo& info = g_Map.m_NpcInfo[i];
        info = NpcInfo{};
        info.idx = 0;
        info.uniq = 5000 + i;
        info.cell = cell;
        CCharacter& c = g_Map.m_NpcTable[i];
        c.m_bPC = 0;
        c.m_nTableIndex = i;
        c.m_bActive = 1;
        c.m_Action.code = 257;
        c.PlaceAtCell(cell % kMapWidth, cell / kMapWidth);
        pm.AddChrSortEntry(0, int16_t(i));
    }
    SetHalfView();
    g_Pc.m_MyEntry.nCell = kMapWidth * 256 + 256;
    g_Pc.m_MyCharacter.PlaceAtCell(256, 256);
}

// Every walker one step, back and forth so that the view keeps its half.
void Walk() {
    const float step = (g_dwFrameTime / 10) % 2 == 0 ? 0.5f : -0.5f;
    for (int i = 0; i < kPlayers; ++i)
        g_Pc.m_PcCharacter[i].m_matWorld.m[3][0] += step;
    for (int i = 0; i < kNpcs; ++i)
        g_Map.m_NpcTable[i].m_matWorld.m[3][2] += step;
}

void NextFrame() {
    StoreFrameTime(g_dwFrameTime + 10);
    Walk();
    SetHalfView();
}

void BM_WorldUpdateFrame(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        NextFrame();
        g_Pc.UpdatePcMotions();
        g_Map.RemoveFinishedNpcs();
        g_Pc.UpdatePcVisibility();
        g_Map.UpdateNpcVisibility();
    }
    state.counters["visible players"] = g_Pc.m_nVisiblePcCount;
    int npcs = 0;
    for (int i = 0; i < kNpcs; ++i)
        npcs += g_Map.m_NpcTable[i].m_bInView;
    state.counters["visible NPCs"] = npcs;
}
BENCHMARK(BM_WorldUpdateFrame)->Unit(benchmark::kMicrosecond);

void BM_UpdatePcMotions(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        NextFrame();
        g_Pc.UpdatePcMotions();
    }
}
BENCHMARK(BM_UpdatePcMotions)->Unit(benchmark::kMicrosecond);

void BM_RemoveFinishedNpcs(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        NextFrame();
        g_Map.RemoveFinishedNpcs();
    }
}
BENCHMARK(BM_RemoveFinishedNpcs)->Unit(benchmark::kMicrosecond);

void BM_UpdatePcVisibility(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        NextFrame();
        g_Pc.UpdatePcVisibility();
    }
}
BENCHMARK(BM_UpdatePcVisibility)->Unit(benchmark::kMicrosecond);

void BM_UpdateNpcVisibility(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        NextFrame();
        g_Map.UpdateNpcVisibility();
    }
}
BENCHMARK(BM_UpdateNpcVisibility)->Unit(benchmark::kMicrosecond);

// Writes the sample game folder with build/sampledata and opens it; false
// when that failed.
bool OpenSampleFolder(const fs::path& dir) {
    const std::string tool = (fs::path(plat::ProgramFolder()).parent_path() / "sampledata").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(tool.c_str(), tool.c_str(), dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    const std::string archive = (dir / "main.cvf").string();
    return g_FileManager.OpenMainArchive(archive.c_str()) == 1 &&
           g_FileManager.OpenFolderArchives(archive.c_str()) == 1;
}

// The sample's character tables, and every player dressed in model 0's
// parts in a pose of its stand motion; the NPCs leave the list.
bool DressSamplePlayers() {
    static bool s_bOpened = false;
    if (!s_bOpened) {
        const fs::path dir = fixtures::MakeTempFolder("verholt-bench-chr");
        if (!OpenSampleFolder(dir))
            return false;
        g_Player_Manager.m_pPcModelInfo.reset();
        g_Player_Manager.m_pNpcModelInfo.reset();
        g_Player_Manager.Create("");
        std::error_code ec;
        fs::remove_all(dir, ec);
        s_bOpened = true;
    }
    BuildWorld();
    for (int i = 0; i < kPlayers; ++i) {
        CCharacter& c = g_Pc.m_PcCharacter[i];
        for (int p = 0; p < CCharacter::kParts; ++p) {
            c.m_nPartItem[p] = g_Player_Manager.GetDefaultPart(&c, p);
            c.RefreshPart(p);
            c.m_PartMtrl[p].diffuse = {1, 1, 1, 1};
        }
        c.CreatePcState();
        c.m_Action.code = 0;
        c.SetMotion(0);
        c.m_nFrame = i % 8;
        c.m_fFrac = 0.37f;
        c.m_bInView = 1;
    }
    for (int i = 0; i < kNpcs; ++i)
        g_Player_Manager.RemoveChrSortEntry(0, int16_t(i));
    return true;
}

void BM_RenderCharacters(benchmark::State& state) {
    if (!DressSamplePlayers()) {
        state.SkipWithError("the sample folder could not be written (build sampledata first)");
        return;
    }
    plat::GfxDevice& device = *g_pDevice;
    CCharacter::s_nDrawnCount = 0;
    for (auto _ : state) {
        device.BeginScene();
        g_Pc.RenderCharacters();
        device.EndScene();
    }
    state.counters["drawn"] = double(CCharacter::s_nDrawnCount) / double(state.iterations());
}
BENCHMARK(BM_RenderCharacters)->Unit(benchmark::kMillisecond);

} // namespace
