/*
 * Prepares and clears away the state that butterfly and bird tests run in. The sample folder is
 * written once for the suite and its path kept in CreatureSample(), while the device, archives,
 * map, clock and creature slots are renewed for each test. SetUp puts a recording device in place
 * first, since the map takes its device objects from it, and then tests drive frames through
 * Frame. SetClock keeps the manual clock and the stored frame time in step. Much of this lives in
 * globals, so TearDown has to run even after a failed SetUp.
 */
#include "AmbientCreatureFixture.h"
#include "fixtures/SampleFolder.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WorldGlFixture.h"
#include "pack/FileManager.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace effecttest {

namespace {

// An empty path means that no sample folder could be written; SetUp fails on it.
std::filesystem::path& CreatureSample() {
    static std::filesystem::path folder;
    return folder;
}

} // namespace

plat::HResult RecordingDevice::SetTransform(uint32_t state, const plat::Matrix4& matrix) {
    // View and projection matrices pass through unrecorded, so the list holds world matrices
    // alone, in the order they were set.
    if (state == plat::kTransformWorld)
        worlds.push_back(matrix);
    return plat::NullDevice::SetTransform(state, matrix);
}

plat::HResult RecordingDevice::SetMaterial(const plat::GfxMaterial& material) {
    materials.push_back(material);
    return plat::NullDevice::SetMaterial(material);
}

::testing::AssertionResult LoadCreatureMap(plat::GfxDevice* pDevice, int nOwnCell) {
    if (!g_Map.InitDeviceObjects(pDevice))
        return ::testing::AssertionFailure() << "the map's device objects";
    if (!g_Map.LoadMap(1))
        return ::testing::AssertionFailure() << "sample map 1 does not load";
    // The width must be set before the cell, which is row times width plus column: with a width of
    // 64, own cell 32 gives 32 * 64 + 32 = 2080.
    g_Pc.m_nMapWidth = 2 * g_Map.m_nMapSize;
    g_Pc.m_MyEntry.nCell = nOwnCell * g_Pc.m_nMapWidth + nOwnCell;
    return ::testing::AssertionSuccess();
}

void UnloadCreatureMap() {
    g_Pc.m_MyEntry.nCell = 0;
    g_Pc.m_nMapWidth = 512;
    // A test may have raised this flag to hide the creatures; left set, it would carry over into
    // the next test.
    g_Map.m_byMapFlag = 0;
    fixtures::FreeSampleMap();
    // The sample map's heights stay in the grid otherwise.
    std::memset(g_Map.m_HeightGrid, 0, sizeof(g_Map.m_HeightGrid));
}

::testing::AssertionResult SameMatrix(const plat::Matrix4& a, const plat::Matrix4& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance)
                return ::testing::AssertionFailure()
                       << "element " << r << "," << c << ": " << a.m[r][c] << " vs " << b.m[r][c];
    return ::testing::AssertionSuccess();
}

void AmbientCreatureFixture::SetUpTestSuite() {
    const std::filesystem::path folder = fixtures::MakeTempFolder("verholt-creatures");
    if (fixtures::WriteSampleFolder(folder))
        CreatureSample() = folder;
}

void AmbientCreatureFixture::TearDownTestSuite() {
    std::error_code ec;
    // After a failed set-up there is nothing to remove; the error code keeps a failed removal from
    // throwing.
    if (!CreatureSample().empty())
        std::filesystem::remove_all(CreatureSample(), ec);
    CreatureSample().clear();
}

void AmbientCreatureFixture::SetUp() {
    EffectFixture::SetUp();
    ASSERT_FALSE(CreatureSample().empty()) << "sampledata failed";
    auto owned = std::make_unique<RecordingDevice>(plat::GfxCreateParams{64, 64});
    // The raw pointer is taken before the move and owns nothing; it is valid only as long as
    // device holds this object.
    recorder = owned.get();
    device = std::move(owned);
    g_pDevice = device.get();
    const std::string archive = (CreatureSample() / "main.cvf").string();
    ASSERT_EQ(g_FileManager.OpenMainArchive(archive.c_str()), 1);
    ASSERT_EQ(g_FileManager.OpenFolderArchives(archive.c_str()), 1);
    ASSERT_TRUE(LoadCreatureMap(device.get(), kOwnCell));
    m_nSavedMode = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    plat::SetClock(&m_clock);
    // The creatures are one global object, so places from an earlier test would otherwise remain.
    for (AmbientButterfly& b : ac.m_Butterfly)
        b = AmbientButterfly{};
    for (AmbientBird& bird : ac.m_Bird)
        bird = AmbientBird{};
    ac.m_Flock = AmbientFlock{};
    // A fixed seed makes the random draws repeat from run to run.
    plat::CrtSrand(7);
    SetClock(5001);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
}

void AmbientCreatureFixture::TearDown() {
    if (device)
        device->EndScene();
    g_App.m_nGameMode = m_nSavedMode;
    UnloadCreatureMap();
    StoreFrameTime(0);
    // m_clock dies with the fixture, so the platform must let go of it here.
    plat::SetClock(nullptr);
    TakeObservedCalls();
    EffectFixture::TearDown();
}

void AmbientCreatureFixture::SetClock(uint32_t ms) {
    const uint32_t now = m_clock.Milliseconds();
    // The clock only moves forward, in microseconds: from 5001 to 5051 it advances 50 * 1000. For
    // an earlier ms it stays put, and just the frame time is set.
    if (ms > now)
        m_clock.Advance(static_cast<uint64_t>(ms - now) * 1000);
    StoreFrameTime(ms);
}

void AmbientCreatureFixture::InitBoth() {
    ASSERT_EQ(ac.Init("game", CAmbientCreatures::kButterflies), plat::kOk);
    ASSERT_EQ(ac.Init("game", CAmbientCreatures::kBirds), plat::kOk);
}

plat::HResult AmbientCreatureFixture::Frame(int nKind, uint32_t ms, float fElapsed) {
    SetClock(ms);
    return ac.Render(nKind, fElapsed);
}

float AmbientCreatureFixture::Ground(float x, float z) {
    // A cell is 8 units wide, so 260 lies in cell 32; floor puts -1 in cell -1, where a plain cast
    // would give 0.
    return g_Map.GetTerrainHeight(static_cast<int>(std::floor(x / 8.0f)),
                                  static_cast<int>(std::floor(z / 8.0f)));
}

void AmbientCreatureFixture::SetFlock(float x, float z, int nCount) {
    AmbientFlock& f = g_AmbientCreatures.m_Flock;
    f = AmbientFlock{};
    f.nCount = nCount;
    f.x = x;
    f.z = z;
    f.y = Ground(x, z);
    f.vVelocity[0] = 0.6f;
    f.vVelocity[2] = 0.6f;
    // The heading is derived from the same velocity, so the two agree from the first frame.
    f.fHeading = CAmbientCreatures::Heading(0.6f, 0.6f);
    f.bPlaced = 1;
    // Every slot gets an offset whatever nCount is, on a diagonal through the flock's place: slot
    // 0 at (-1, 1), slot 1 at (0, 0), slot 2 at (1, -1).
    for (int i = 0; i < CAmbientCreatures::kBirdSlots; ++i) {
        g_AmbientCreatures.m_Bird[i] = AmbientBird{};
        g_AmbientCreatures.m_Bird[i].fOffsetX = static_cast<float>(i) - 1.0f;
        g_AmbientCreatures.m_Bird[i].fOffsetZ = 1.0f - static_cast<float>(i);
    }
}

} // namespace effecttest
