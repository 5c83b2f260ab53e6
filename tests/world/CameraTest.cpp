// The camera on the null device with a manual clock: distance and angle
// limits, the edge and terrain rules, shakes, recorded paths, projections,
// frustum tests and a view built on another thread.
#include "world/Camera.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/ObservedCalls.h"
#include "platform/Clock.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "player/PcManager.h"
#include "sound/SoundInputs.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Checks the camera's arithmetic without drawing anything: a null device records the calls it
// gets, and a manual clock moves only when a test advances it. Most tests write map fields, ground
// heights and game mode straight into the globals, set a view, call one camera method and compare
// the result with numbers worked out by hand. The mode, the map number, the map type and the map
// size together choose which limits apply, so they must be set before the camera is updated. Small
// guard structs put changed terrain or the character's place back when they go out of scope.
constexpr float kPi = std::numbers::pi_v<float>;

// The shared starting point is no map, flat ground at height 0, no action and no mount, with a
// fresh global camera. TearDown returns to the same state, because the globals outlive each test.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is installed before the first TickCount, so the stored frame time already
        // comes from the manual clock.
        plat::SetClock(&clock);
        StoreFrameTime(plat::TickCount());
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600});
        g_pDevice = device.get();
        savedMode = g_App.m_nGameMode;
        savedScreen = g_App.m_Settings.byScreen;
        // Screen setting 2 gives the 1.333 aspect that the 55.2 units of side reach in the frustum
        // tests are based on.
        g_App.m_Settings.byScreen = 2;
        SetMap(-1, 0, 0);
        g_Camera = CCamera();
        FlatGround(0);
        g_Pc.m_MyCharacter.m_Action.code = 0;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
    }
    void TearDown() override {
        g_Camera = CCamera();
        g_App.m_nGameMode = savedMode;
        g_App.m_Settings.byScreen = savedScreen;
        SetMap(-1, 0, 0);
        FlatGround(0);
        g_Pc.m_MyCharacter.m_Action.code = 0;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_pDevice = nullptr;
        device.reset();
        plat::SetClock(nullptr);
        // Building a view also moves the sound camera, as the path test shows, so it is put back
        // to the origin here.
        SetSoundCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        TakeObservedCalls();
    }
    // Nothing is loaded: only the three fields that the limits look at are written. The size
    // counts blocks of two cells, or 16 units, so 32 means 64 cells or 512 units a side. A loaded
    // number of -1 stands for no map.
    static void SetMap(int nLoaded, int nType, int nSize) {
        g_Map.m_nLoadedMap = nLoaded;
        g_Map.m_nMapType = static_cast<uint8_t>(nType);
        g_Map.m_nMapSize = nSize;
    }
    static void FlatGround(int16_t nHeight) {
        for (auto& row : g_Map.m_HeightGrid)
            for (HeightCell& cell : row)
                cell.height = nHeight;
    }
    // The clock counts microseconds, hence the factor 1000. The frame time is a stored copy, so it
    // must be refreshed after the clock moves or timed camera code would see no time pass.
    void Advance(int ms) {
        clock.Advance(static_cast<uint64_t>(ms) * 1000);
        StoreFrameTime(plat::TickCount());
    }
    // The map's visible block window as "firstX firstZ endX endZ".
    static std::string Window() {
        const TerrainWindow& w = g_Map.m_VisibleArea;
        return std::to_string(w.firstX) + " " + std::to_string(w.firstZ) + " " + std::to_string(w.endX) +
               " " + std::to_string(w.endZ);
    }
    // Built terrain without window buffers, while it lives: the window moves,
    // its filling fails. Only the blocks of the given window are visible.
    struct VisibleTerrain {
        // The old values are saved in the initialiser list, before the body overwrites them.
        // HideAll loops over the current terrain size, so the new size has to be set before it is
        // called.
        VisibleTerrain(int nSize, TerrainWindow window)
            : nSavedSize(g_Map.m_nTerrainSize), bSavedLoaded(g_Map.m_bLoaded), bSavedReady(g_bTerrainReady) {
            g_Map.m_nTerrainSize = nSize;
            g_Map.m_bLoaded = 1;
            g_bTerrainReady = 1;
            HideAll();
            g_Map.m_VisibleArea = window;
            for (int z = window.firstZ; z < window.endZ; ++z)
                for (int x = window.firstX; x < window.endX; ++x)
                    g_Map.m_TerrainBlocks[z][x].visible = 1;
        }
        ~VisibleTerrain() {
            // Hiding comes before the old size is restored; the other way round, HideAll would
            // loop over the old size and leave blocks of this terrain visible.
            HideAll();
            g_Map.m_VisibleArea = TerrainWindow{};
            g_Map.m_nTerrainSize = nSavedSize;
            g_Map.m_bLoaded = bSavedLoaded;
            g_bTerrainReady = bSavedReady;
        }
        // A copy would run the destructor a second time and write the saved values back twice.
        VisibleTerrain(const VisibleTerrain&) = delete;
        VisibleTerrain& operator=(const VisibleTerrain&) = delete;
        static void HideAll() {
            for (int z = 0; z < g_Map.m_nTerrainSize; ++z)
                for (int x = 0; x < g_Map.m_nTerrainSize; ++x)
                    g_Map.m_TerrainBlocks[z][x].visible = 0;
        }
        int nSavedSize;
        uint8_t bSavedLoaded, bSavedReady;
    };
    // Searching backwards from position 0 can only match at the start of the line, so this counts
    // lines that begin with the name.
    int TransformCalls() const {
        const auto& log = device->CallLog();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("SetTransform", 0) == 0;
        }));
    }
    // The camera looking along +z from (0, 12, -100) at the target (0, 0, 0),
    // outside the world and without a map.
    static void LevelView(CCamera& camera) {
        g_App.m_nGameMode = CClientApp::kModeLogin;
        SetMap(5, 0, 0);
        camera.m_nFollowNpcKind = 0; // no NPC answers: the target stays
        camera.m_vTarget = {0.0f, 0.0f, 0.0f};
        camera.SetView(0.0f, 0.0f, 100.0f);
        // SetView also sets the zoom goal to the distance, and the eye's height comes from that
        // goal: 100 would put it at y = 100. Setting 12 afterwards brings the eye level with the
        // look-at point, which lies 12 above the target, so the view runs exactly along +z.
        camera.m_fZoomGoal = 12.0f;
        camera.UpdateView();
    }

    plat::ManualClock clock{7000000};
    std::unique_ptr<plat::NullDevice> device;
    int savedMode = 0;
    uint8_t savedScreen = 2;
};

// Zoom adds the change, holds the result inside the range for the map and state, and returns 1
// only if the distance really changed. From 200, +100 gives 300, held at 250, result 1; from 250,
// +10 is held at 250 again, result 0. Type 1 maps outside the indoor list refuse zooming in both
// directions.
TEST_F(CameraTest, ZoomStopsAtTheLimitsOfMapAndState) {
    struct Row {
        const char* name;
        int mode, map, type;
        bool riding;
        float start, change, want;
        int changed;
    } rows[] = {
        {"outdoors out", CClientApp::kModeWorld, 1, 0, false, 200, 100, 250, 1},
        {"outdoors at max", CClientApp::kModeWorld, 1, 0, false, 250, 10, 250, 0},
        {"outdoors in", CClientApp::kModeWorld, 1, 0, false, 30, -100, 12, 1},
        {"riding in", CClientApp::kModeWorld, 1, 0, true, 30, -100, 24, 1},
        {"riding at min", CClientApp::kModeWorld, 1, 0, true, 24, -5, 24, 0},
        {"listed indoor", CClientApp::kModeWorld, 8, 0, false, 100, 500, 150, 1},
        {"listed indoor type 1", CClientApp::kModeWorld, 8, 1, false, 100, 500, 150, 1},
        {"unlisted type 1", CClientApp::kModeWorld, 2, 1, false, 100, 20, 100, 0},
        {"unlisted type 1 in", CClientApp::kModeWorld, 2, 1, false, 100, -20, 100, 0},
        {"outside the world", CClientApp::kModeMapLoading, 1, 0, false, 1800, 500, 2000, 1},
        {"map 0 out", CClientApp::kModeLogin, 0, 0, false, 100, 500, 120, 1},
        {"map 0 in", CClientApp::kModeLogin, 0, 0, false, 100, -500, 42, 1},
        {"no map yet", CClientApp::kModeLogin, -1, 0, false, 60, -500, 42, 1},
    };
    CMyCharacter& own = g_Pc.m_MyCharacter;
    // The fixture does not restore these two values, so the test keeps them and puts them back
    // itself.
    const int savedIndex = own.m_nTableIndex, savedModel = g_Pc.m_MyEntry.nIndex;
    for (const Row& r : rows) {
        g_App.m_nGameMode = r.mode;
        SetMap(r.map, r.type, 32);
        // A riding row sets both the link and the partner index. The other rows write 0 and -1, so
        // no row inherits the mount of the one before it.
        g_Pc.m_MyCharacter.m_LinkInfo.link = r.riding ? 1 : 0;
        g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = r.riding ? 3 : -1;
        g_Pc.m_MyCharacter.m_nTableIndex = CCharacter::kOwnIndex;
        g_Pc.m_MyEntry.nIndex = 0;
        CCamera camera;
        camera.SetView(0.0f, -0.3f, r.start);
        EXPECT_EQ(camera.Zoom(r.change), r.changed) << r.name;
        EXPECT_FLOAT_EQ(camera.m_fDistance, r.want) << r.name;
        EXPECT_FLOAT_EQ(camera.m_fZoomGoal, r.want) << r.name;
    }
    own.m_nTableIndex = savedIndex;
    g_Pc.m_MyEntry.nIndex = savedModel;
}

// On map 0 yaw is held to 5 .. 6, pitch to -0.9 .. 0.2 and distance to 42 .. 120. Each row pushes
// different values past these ends, and the last row lies inside on all three and must come
// through unchanged.
TEST_F(CameraTest, Map0HoldsYawPitchAndDistance) {
    g_App.m_nGameMode = CClientApp::kModeLogin;
    SetMap(0, 0, 0);
    struct Row {
        float yaw, pitch, distance;
        float wantYaw, wantPitch, wantDistance;
    } rows[] = {
        {0.5f, -0.5f, 80.0f, 5.0f, -0.5f, 80.0f},
        {6.2f, -1.0f, 300.0f, 6.0f, -0.9f, 120.0f},
        {-0.1f, 0.5f, 10.0f, 6.0f, 0.2f, 42.0f}, // wraps to 6.28, then held at 6
        {5.5f, 0.0f, 100.0f, 5.5f, 0.0f, 100.0f},
    };
    for (const Row& r : rows) {
        CCamera camera;
        camera.SetView(r.yaw, r.pitch, r.distance);
        camera.UpdateView();
        EXPECT_FLOAT_EQ(camera.m_fYaw, r.wantYaw) << r.yaw;
        EXPECT_FLOAT_EQ(camera.m_fPitch, r.wantPitch) << r.pitch;
        EXPECT_FLOAT_EQ(camera.m_fDistance, r.wantDistance) << r.distance;
    }
}

TEST_F(CameraTest, PitchStopsAtOneAndStaysThere) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    SetMap(1, 0, 32);
    CCamera camera;
    camera.m_vTarget = {256.0f, 0.0f, 256.0f};
    camera.SetView(1.0f, 0.9f, 80.0f);
    // 0.9 + 0.3 = 1.2 is held at 1.0. The angle still moved, so the result is 1; the same call
    // again finds it at the limit and returns 0.
    EXPECT_EQ(camera.Rotate(0.0f, 0.3f, false), 1);
    EXPECT_FLOAT_EQ(camera.m_fPitch, 1.0f);
    EXPECT_EQ(camera.Rotate(0.0f, 0.3f, false), 0) << "at the limit nothing changes";
    EXPECT_FLOAT_EQ(camera.m_fPitch, 1.0f);
    // 1.0 - 3.0 = -2.0 is held at the lower end, -1.1. The range is not symmetric.
    EXPECT_EQ(camera.Rotate(0.0f, -3.0f, false), 1);
    EXPECT_FLOAT_EQ(camera.m_fPitch, -1.1f);
    EXPECT_EQ(camera.Rotate(0.2f, 0.0f, true), 1);
    EXPECT_FLOAT_EQ(camera.m_fYaw, 1.2f);

    // Camera motions of the own character: accepted, nothing moves.
    g_Pc.m_MyCharacter.m_Action.code = 355;
    // The result is 1 although the yaw stays at 1.2, so a caller cannot take 1 as proof that the
    // view turned.
    EXPECT_EQ(camera.Rotate(0.2f, 0.0f, true), 1);
    EXPECT_FLOAT_EQ(camera.m_fYaw, 1.2f);
    g_Pc.m_MyCharacter.m_Action.code = 0;

    // Maps of type 1: only yaw, and only on listed indoor maps.
    SetMap(2, 1, 16);
    EXPECT_EQ(camera.Rotate(0.2f, 0.0f, true), 0);
    SetMap(8, 1, 16);
    // Pitch is refused even on a listed indoor map; the yaw call after it still goes through, from
    // 1.2 to 1.4.
    EXPECT_EQ(camera.Rotate(0.0f, 0.2f, false), 0);
    EXPECT_EQ(camera.Rotate(0.2f, 0.0f, true), 1);
    EXPECT_FLOAT_EQ(camera.m_fYaw, 1.4f);
}

// One velocity is above its threshold and two are below, so only the pitch may move. The test then
// checks that this single change is enough to rebuild the view and to move the terrain window.
TEST_F(CameraTest, InputMotionRebuildsTheViewAndMovesTheVisibleArea) {
    g_App.m_nGameMode = CClientApp::kModeLogin;
    SetMap(5, 0, 32);
    g_Camera.m_nFollowNpcKind = 0;
    g_Camera.m_vTarget = {80.0f, 0.0f, 160.0f};
    g_Camera.SetView(1.0f, -0.3f, 100.0f);
    g_Camera.m_fPitchVelocity = 1.0f;
    g_Camera.m_fZoomVelocity = 0.01f; // below the threshold
    g_Camera.BeginInputFrame(0.5f);
    // Built terrain of 32 x 32 blocks, the window in its far corner.
    const VisibleTerrain terrain(32, TerrainWindow{25, 25, 32, 32});
    g_Camera.m_fYawVelocity = 0.004f; // below the threshold
    g_Camera.ApplyInputMotion();
    EXPECT_FLOAT_EQ(g_Camera.m_fPitch, -0.3f + 0.25f * 0.3f);
    EXPECT_FLOAT_EQ(g_Camera.m_fDistance, 100.0f);
    // At yaw 1.0, pitch -0.225 and distance 100 the eye lies about 82 units to the +x side of the
    // target.
    EXPECT_GT(g_Camera.m_vEye.x, 80.0f) << "the view was rebuilt";
    // Around the target's cell (10, 20), block (5, 10): 18 blocks each way,
    // cut at the map's first row and column.
    EXPECT_EQ(Window(), "0 0 23 28");
    // The window ends are exclusive: 5 + 18 = 23 and 10 + 18 = 28 make column 22 and row 27 the
    // last visible ones. Blocks are indexed by z first, then x.
    EXPECT_EQ(g_Map.m_TerrainBlocks[27][22].visible, 1);
    EXPECT_EQ(g_Map.m_TerrainBlocks[28][22].visible, 0);
    EXPECT_EQ(g_Map.m_TerrainBlocks[31][31].visible, 0) << "the old window's blocks are hidden";

    // No velocity above its threshold: nothing.
    g_Map.m_VisibleArea = TerrainWindow{1, 2, 3, 4};
    // The yaw and zoom velocities from above are still set but below their thresholds, so clearing
    // the pitch leaves nothing to apply. The odd window 1 2 3 4 would be overwritten if the area
    // were updated.
    g_Camera.m_fPitchVelocity = 0.0f;
    g_Camera.ApplyInputMotion();
    EXPECT_EQ(Window(), "1 2 3 4");
}

TEST_F(CameraTest, AnEyeUnderAHillIsLiftedToTenAboveIt) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    SetMap(1, 0, 32);
    // A plateau of height 100 south of row 25, the target on open ground.
    for (int z = 0; z < 25; ++z)
        for (int x = 0; x < 64; ++x)
            g_Map.m_HeightGrid[z][x].height = 100;
    CCamera camera;
    camera.m_nFollowNpcKind = 0;
    camera.m_vTarget = {256.0f, 0.0f, 256.0f};
    // The eye would stand at z = 256 - cos(0.3) * 80 = 179.6, which is row 22 on the plateau, at
    // height 80 - 23.6 = 56.4. That is below the ground at 100, so it is raised to 110.
    camera.SetView(0.0f, -0.3f, 80.0f);
    const float fAcross = std::cos(-0.3f) * 80.0f;
    camera.UpdateView();
    EXPECT_NEAR(camera.m_vEye.y, 110.0f, 1e-3f);
    const float dx = camera.m_vEye.x - 256.0f, dz = camera.m_vEye.z - 256.0f;
    // Only the height is corrected; the distance across the ground stays 76.4. The zoom goal also
    // keeps its 80, so the lift does not change the chosen zoom.
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), fAcross, 1e-3f);
    EXPECT_FLOAT_EQ(camera.m_fZoomGoal, 80.0f);

    // Over open ground the eye keeps its height from the zoom goal.
    FlatGround(0);
    CCamera open;
    open.m_nFollowNpcKind = 0;
    open.m_vTarget = {256.0f, 0.0f, 256.0f};
    open.SetView(0.0f, -0.3f, 80.0f);
    open.UpdateView();
    EXPECT_NEAR(open.m_vEye.y, 80.0f + std::sin(-0.3f) * 80.0f, 1e-3f);
}

// Height is taken from one of two flat triangles per block, split along the diagonal from (x0, z0)
// to (x1, z1). It is not a blend of all four corners, and the line test and the eye lift depend on
// matching the drawn ground.
TEST_F(CameraTest, TerrainHeightFollowsTheBlockTriangles) {
    SetMap(1, 0, 32);
    // Block (1, 1): corners at cells (2, 2), (2, 4), (4, 4), (4, 2).
    g_Map.m_HeightGrid[2][2].height = 0;
    g_Map.m_HeightGrid[4][2].height = 10; // x0, z1
    g_Map.m_HeightGrid[4][4].height = 40; // x1, z1
    g_Map.m_HeightGrid[2][4].height = 20; // x1, z0
    struct Row {
        float x, z, want;
    } rows[] = {
        {16, 16, 0},  {16, 31.999f, 10}, {31.999f, 16, 20},
        {24, 24, 20}, {20, 28, 15}, // the (x0 z0, x0 z1, x1 z1) triangle
        {28, 20, 20},               // the (x1 z1, x1 z0, x0 z0) triangle
    };
    // At (20, 28) the point is a quarter along x and three quarters along z: 0.75 * 10 + 0.25 *
    // (40 - 10) = 15. Blending the four corners would give 14.375 instead. On the diagonal, at
    // (24, 24), both triangles agree on 20.
    for (const Row& r : rows)
        EXPECT_NEAR(CCamera::TerrainHeightAt(r.x, r.z), r.want, 1e-2f) << r.x << "," << r.z;
    // The heights written above are still in the grid, so the 0 comes from the missing map and not
    // from flat ground.
    SetMap(-1, 0, 0);
    EXPECT_EQ(CCamera::TerrainHeightAt(24, 24), 0.0f) << "no map";
}

// A 32-block map is 512 units wide and the eye is kept 64 units from each side. When it would
// cross that line the distance is shortened along the view direction, so the angles stay as they
// were.
TEST_F(CameraTest, TheEyeStaysInsideTheMapEdge) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    SetMap(1, 0, 32); // usable 64 .. 448
    struct Row {
        float tx, tz, yaw;
        float wantDistance;
        float eyeX, eyeZ; // -1: not checked
    } rows[] = {
        {100, 256, 1.5f * kPi, 36.0f, 64.0f, -1},                   // west edge
        {256, 430, kPi, 18.0f, -1, 448.0f},                         // north edge
        {90, 80, 1.75f * kPi, 80.0f * 16.0f / 56.5685f, -1, 64.0f}, // both, z nearer
        {256, 256, 0.3f, 80.0f, -1, -1},                            // inside
    };
    // In the west row the eye would land at x = 100 - 80 = 20, so the distance drops to 36 to
    // reach 64. In the corner row each axis moves by 56.57; x has 26 units of room and z only 16,
    // so z decides: 80 * 16 / 56.57 = 22.6, and x ends at 74, well inside.
    for (const Row& r : rows) {
        CCamera camera;
        camera.m_nFollowNpcKind = 0;
        camera.m_vTarget = {r.tx, 0.0f, r.tz};
        camera.SetView(r.yaw, 0.0f, 80.0f);
        camera.UpdateView();
        EXPECT_NEAR(camera.m_fDistance, r.wantDistance, 1e-2f) << r.tx << "," << r.tz;
        if (r.eyeX >= 0) {
            EXPECT_NEAR(camera.m_vEye.x, r.eyeX, 1e-2f);
        }
        if (r.eyeZ >= 0) {
            EXPECT_NEAR(camera.m_vEye.z, r.eyeZ, 1e-2f);
        }
        // Only the distance in use is shortened; the zoom goal keeps the requested 80.
        EXPECT_FLOAT_EQ(camera.m_fZoomGoal, 80.0f);
    }
}

// The shake waits 500 ms and then runs for 1000 ms. The loop goes on to 1600 ms to see that it
// also stays finished.
TEST_F(CameraTest, AShakeWaitsOscillatesAndEnds) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    SetMap(1, 0, 32);
    g_Camera.m_nFollowNpcKind = 0;
    g_Camera.m_vTarget = {256.0f, 0.0f, 256.0f};
    g_Camera.SetView(0.0f, -0.3f, 80.0f);
    g_Camera.UpdateView();
    // Every offset below is measured from this height, so it must be taken after the view is built
    // and before the shake starts.
    const float fRestY = g_Camera.m_vLookAt.y;
    g_Camera.StartShake(500.0f, 1000);
    float fEarly = 0.0f, fLate = 0.0f;
    for (int t = 10; t <= 1600; t += 10) {
        Advance(10);
        g_Camera.UpdateShake();
        const float s = g_Camera.m_vLookAt.y - fRestY;
        if (t < 500) {
            ASSERT_EQ(s, 0.0f) << t << " ms: still waiting";
        } else if (t >= 1500) {
            ASSERT_EQ(g_Camera.m_fShakePhase, 0.0f) << t << " ms: over";
        }
        if (t == 500) {
            EXPECT_FLOAT_EQ(g_Camera.m_fShakePhase, 0.01f);
        }
        // Each half second the amplitude starts near 1.4 and falls to 0.4.
        if ((t >= 500 && t < 600) || (t >= 1000 && t < 1100))
            fEarly = std::max(fEarly, std::fabs(s));
        // Each range collects the largest offset of several steps, because one sample of an
        // oscillation can fall near zero whatever the amplitude. The ranges stop 10 ms before the
        // amplitude starts again.
        if ((t >= 900 && t < 990) || (t >= 1400 && t < 1490))
            fLate = std::max(fLate, std::fabs(s));
        ASSERT_LE(std::fabs(s), 1.4f) << t;
    }
    EXPECT_GT(fEarly, 1.1f);
    EXPECT_LT(fLate, 0.6f);
    EXPECT_GT(fLate, 0.2f);
    EXPECT_EQ(g_Camera.m_byShakeState, 0);
}

// Two path points are one second apart, and the view between them is a straight blend of all
// values. The points also lie inside the ranges that map 0 holds, so no limit can bend the result.
TEST_F(CameraTest, APathsPointsReachTheView) {
    g_App.m_nGameMode = CClientApp::kModeLogin;
    SetMap(-1, 0, 0);
    AutoCameraPath path;
    path.nCount = 2;
    const float yaw[2] = {5.2f, 5.8f}, pitch[2] = {-0.4f, -0.2f}, dist[2] = {100.0f, 60.0f};
    const float tx[2] = {0.0f, 40.0f}, tz[2] = {0.0f, -20.0f};
    for (int i = 0; i < 2; ++i) {
        path.fYaw[i] = yaw[i];
        path.fPitch[i] = pitch[i];
        path.fDistance[i] = dist[i];
        path.fTargetX[i] = tx[i];
        path.fTargetZ[i] = tz[i];
    }
    g_Camera.m_AutoPath = path;
    g_Camera.m_byAutoPathId = 2;
    g_Camera.m_nAutoIndex = 0;
    g_Camera.m_nAutoTime = static_cast<int>(g_dwFrameTime);
    // The times add up to 250, 500 and 1000 ms. Halfway this gives yaw 5.5, pitch -0.3, distance
    // 80 and the target at (20, -10).
    for (const auto& [ms, f] : {std::pair{250, 0.25f}, std::pair{250, 0.5f}, std::pair{500, 1.0f}}) {
        Advance(ms);
        g_Camera.UpdateAutoCamera();
        const float y = yaw[0] + (yaw[1] - yaw[0]) * f, p = pitch[0] + (pitch[1] - pitch[0]) * f;
        const float d = dist[0] + (dist[1] - dist[0]) * f;
        const plat::Vec3 target = {tx[0] + (tx[1] - tx[0]) * f, 0.0f, tz[0] + (tz[1] - tz[0]) * f};
        // The eye's height uses the distance as its base: halfway 80 + sin(-0.3) * 80 = 56.4. A
        // path therefore has to set the zoom goal along with the distance.
        const plat::Vec3 eye = {target.x + std::cos(p) * std::sin(y) * d, d + std::sin(p) * d,
                                target.z - std::cos(p) * std::cos(y) * d};
        EXPECT_NEAR(g_Camera.m_vEye.x, eye.x, 1e-3f) << f;
        EXPECT_NEAR(g_Camera.m_vEye.y, eye.y, 1e-3f) << f;
        EXPECT_NEAR(g_Camera.m_vEye.z, eye.z, 1e-3f) << f;
        EXPECT_NEAR(g_Camera.m_vLookAt.y, 12.0f, 1e-4f);
        const plat::Matrix4 view = plat::LookAtLH(eye, {target.x, 12.0f, target.z}, {0, 1, 0});
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(g_Camera.m_matView.m[r][c], view.m[r][c], 1e-3f) << f;
        plat::Vec3 soundEye, soundAt;
        GetSoundCamera(soundEye, soundAt);
        EXPECT_NEAR(soundEye.x, eye.x, 1e-3f) << "the sound camera follows";
        EXPECT_NEAR(soundAt.z, target.z, 1e-3f);
    }
}

TEST_F(CameraTest, TheFollowedActorGivesTheTargetAndAnAbsentOneKeepsIt) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    SetMap(1, 0, 32);
    plat::Matrix4& own = g_Pc.m_MyCharacter.m_matWorld;
    // The fixture does not restore the character's matrix, so the old one is kept and written back
    // at the end.
    const plat::Matrix4 saved = own;
    own = plat::Translation(120.0f, 14.0f, 200.0f);
    CCamera camera;
    camera.UpdateTargetPosition();
    EXPECT_FLOAT_EQ(camera.m_vTarget.x, 120.0f);
    EXPECT_FLOAT_EQ(camera.m_vTarget.y, 14.0f);
    EXPECT_FLOAT_EQ(camera.m_vTarget.z, 200.0f);

    camera.m_nFollowId = 987654; // a player who is not here
    camera.UpdateTargetPosition();
    camera.m_nFollowId = 77;
    camera.m_nFollowNpcKind = 3; // an NPC that is not here
    // The own character moves while the followed actor is absent. If the camera fell back to the
    // own character the target would jump to (10, 10); it has to stay at (120, 200).
    own = plat::Translation(10.0f, 0.0f, 10.0f);
    camera.UpdateTargetPosition();
    EXPECT_FLOAT_EQ(camera.m_vTarget.x, 120.0f);
    EXPECT_FLOAT_EQ(camera.m_vTarget.z, 200.0f);

    // The NPC arrives: the target follows it.
    g_Map.m_NpcInfo[5].idx = 3;
    // The followed NPC is found by both its kind, 3, and its number, 77. Slot 5 shows that the
    // whole table is searched rather than a slot equal to either value.
    g_Map.m_NpcInfo[5].uniq = 77;
    g_Map.m_NpcTable[5].m_matWorld = plat::Translation(300.0f, 5.0f, 310.0f);
    camera.UpdateTargetPosition();
    EXPECT_FLOAT_EQ(camera.m_vTarget.x, 300.0f);
    EXPECT_FLOAT_EQ(camera.m_vTarget.z, 310.0f);
    g_Map.m_NpcInfo[5] = NpcInfo();
    g_Map.m_NpcTable[5].m_matWorld = plat::Matrix4::Identity();

    // The own character's camera hold leaves the target alone.
    camera.m_nFollowId = -1;
    // With both values at -1 the camera follows the own character again. The hold of action 351
    // keeps the target at 300 until the code is cleared, and the next update takes 10.
    camera.m_nFollowNpcKind = -1;
    g_Pc.m_MyCharacter.m_Action.code = 351;
    camera.UpdateTargetPosition();
    EXPECT_FLOAT_EQ(camera.m_vTarget.x, 300.0f);
    g_Pc.m_MyCharacter.m_Action.code = 0;
    camera.UpdateTargetPosition();
    EXPECT_FLOAT_EQ(camera.m_vTarget.x, 10.0f);
    own = saved;
}

// The screen setting picks the aspect; mode and map size pick the depth range. With size 0 it is 1
// .. 500, in the world with a map 1 .. 2500, and outside the world with a map 10 .. 3000.
TEST_F(CameraTest, NearFarAndAspectByStateAndScreen) {
    struct Row {
        int screen, mode, size;
        float aspect, zNear, zFar;
    } rows[] = {
        {2, CClientApp::kModeLogin, 0, 1.333f, 1, 500},
        {4, CClientApp::kModeWorld, 0, 1.6f, 1, 500},
        {5, CClientApp::kModeWorld, 32, 1.6f, 1, 2500},
        {6, CClientApp::kModeMapLoading, 32, 1.778f, 10, 3000},
        {8, CClientApp::kModeLogin, 16, 1.778f, 10, 3000},
        {9, CClientApp::kModeWorld, 16, 1.333f, 1, 2500},
        {0, CClientApp::kModeWorld, 16, 1.333f, 1, 2500},
    };
    // The vertical opening angle is 45 degrees, so the scale is 1 / tan(22.5 degrees), about
    // 2.414.
    const float yScale = 1.0f / std::tan(kPi / 8.0f);
    for (const Row& r : rows) {
        g_App.m_Settings.byScreen = static_cast<uint8_t>(r.screen);
        g_App.m_nGameMode = r.mode;
        SetMap(1, 0, r.size);
        CCamera camera;
        camera.SetProjection();
        const plat::Matrix4& m = camera.m_matProj;
        EXPECT_NEAR(m.m[1][1], yScale, 1e-4f) << r.screen;
        EXPECT_NEAR(m.m[0][0], yScale / r.aspect, 1e-4f) << r.screen;
        // Near and far are worked back out of the matrix, where q = far / (far - near) and the
        // entry below it is -q * near. For 1 and 500, q is 1.002, and q * near / (q - 1) gives 500
        // again. Since q - 1 is tiny, float rounding grows, hence the tolerance of a whole unit.
        const float q = m.m[2][2], zNear = -m.m[3][2] / q;
        EXPECT_NEAR(zNear, r.zNear, 1e-3f) << r.screen << " " << r.mode;
        EXPECT_NEAR(q * zNear / (q - 1.0f), r.zFar, 1.0f) << r.screen << " " << r.mode;
    }
    // The far view: the whole map, not set on the device.
    SetMap(1, 0, 32);
    device->ClearCallLog();
    CCamera camera;
    camera.ToggleFarView();
    EXPECT_EQ(g_bFarView, 1);
    const float q = camera.m_matProj.m[2][2], zNear = -camera.m_matProj.m[3][2] / q;
    EXPECT_NEAR(q * zNear / (q - 1.0f), 2048.0f, 1.0f);
    // The log was cleared before the toggle, so 0 shows that the far projection exists only in the
    // camera's matrix.
    EXPECT_EQ(TransformCalls(), 0);
    camera.ToggleFarView();
    EXPECT_EQ(g_bFarView, 0);
}

TEST_F(CameraTest, FrustumTestsOfBoxes) {
    CCamera camera;
    LevelView(camera);
    // Every number in the table below assumes this eye, so the test stops here if it is elsewhere.
    ASSERT_NEAR(camera.m_vEye.z, -100.0f, 1e-3f);
    ASSERT_NEAR(camera.m_vEye.y, 12.0f, 1e-3f);
    // Looking along +z from z = -100: at z = 0 the view reaches 55.2 to each
    // side and 41.4 up and down from y = 12; the far plane lies at z = 400.
    struct Row {
        const char* name;
        // These are half sizes: the box at x = 57 with half size 5 starts at 52, inside the 55.2
        // limit, while the one at 70 starts at 65 and is out.
        float x, y, z, hx, hy, hz;
        // The two results differ in one row. The centre form and the cube form still accept a box
        // beyond the far plane; the min-max form rejects it.
        bool box, minMax;
    } rows[] = {
        {"centre", 0, 12, 0, 1, 1, 1, true, true},
        {"right", 70, 12, 0, 5, 5, 5, false, false},
        {"left", -70, 12, 0, 5, 5, 5, false, false},
        {"top", 0, 70, 0, 5, 5, 5, false, false},
        {"bottom", 0, -50, 0, 5, 5, 5, false, false},
        {"behind the eye", 0, 12, -200, 5, 5, 5, false, false},
        {"beyond the far plane", 0, 12, 600, 5, 5, 5, true, false},
        {"across the right plane", 57, 12, 0, 5, 5, 5, true, true},
        {"across the top plane", 0, 56, 0, 5, 5, 5, true, true},
        {"across the far plane", 0, 12, 398, 5, 5, 5, true, true},
        {"around the whole view", 0, 0, 0, 1000, 1000, 1000, true, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(camera.IsBoxInFrustum(r.x, r.y, r.z, r.hx, r.hy, r.hz), r.box) << r.name;
        // This form takes the lowest corner and full sizes, so the centre and half sizes are
        // converted. Passing half sizes here would test a box an eighth as large.
        EXPECT_EQ(
            camera.IsBoxInFrustumMinMax(r.x - r.hx, r.y - r.hy, r.z - r.hz, 2 * r.hx, 2 * r.hy, 2 * r.hz),
            r.minMax)
            << r.name;
        if (r.hx == r.hy && r.hy == r.hz) {
            EXPECT_EQ(camera.IsCubeInFrustum(r.x, r.y, r.z, r.hx), r.box) << r.name;
        }
    }
    // The planes are normalised.
    for (const auto& p : camera.m_Planes)
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-4f);
}

// Loading builds its view on another thread, while device calls belong to the main thread. The
// camera therefore keeps the transforms and hands them over when the main thread calls
// ApplyPendingTransforms.
TEST_F(CameraTest, AViewBuiltOffTheMainThreadWaitsForIt) {
    g_App.m_nGameMode = CClientApp::kModeMapLoading;
    SetMap(1, 0, 32);
    device->ClearCallLog();
    plat::Matrix4& own = g_Pc.m_MyCharacter.m_matWorld;
    const plat::Matrix4 savedOwn = own;
    own = plat::Translation(240.0f, 0.0f, 320.0f); // placed by the loader
    // Starting from failure means that the success checked below can only have come from the
    // loader thread.
    plat::HResult hr = plat::kFail;
    std::thread loader([&] {
        g_Camera.SetDefaultView();
        hr = g_Camera.InitView(device.get(), 30, 40);
        g_Camera.UpdateView();
    });
    // The join must come before any read of the result, the camera or the call log; until then the
    // other thread may still be writing them.
    loader.join();
    EXPECT_EQ(hr, plat::kOk);
    EXPECT_EQ(TransformCalls(), 0) << "no device call off the main thread";
    EXPECT_FLOAT_EQ(g_Camera.m_vTarget.x, 240.0f);
    EXPECT_FLOAT_EQ(g_Camera.m_vTarget.z, 320.0f);
    // The default view has yaw 0, pitch 0 and distance 80, which puts the eye straight back along
    // z from the target.
    EXPECT_NEAR(g_Camera.m_vEye.z, 320.0f - 80.0f, 1e-3f);
    own = savedOwn;

    g_Camera.ApplyPendingTransforms();
    const auto& log = device->CallLog();
    // World, view and projection are sent once each, although both InitView and UpdateView ran on
    // the loader. Only the latest matrix of each kind is kept while waiting.
    EXPECT_EQ(log, (std::vector<std::string>{"SetTransform 256", "SetTransform 2", "SetTransform 3"}));
    device->ClearCallLog();
    g_Camera.ApplyPendingTransforms();
    EXPECT_TRUE(device->CallLog().empty()) << "set once";

    // On the main thread the calls go to the device at once.
    EXPECT_EQ(g_Camera.InitView(nullptr, 1, 1), plat::kFail);
    EXPECT_EQ(g_Camera.InitView(device.get(), 30, 40), plat::kOk);
    EXPECT_EQ(TransformCalls(), 3);
    g_Camera.UpdateView();
    // InitView accounts for three of the calls, world included, and UpdateView adds two.
    EXPECT_EQ(TransformCalls(), 5) << "view and projection";
}

// There are three cases: maps of type 1, map 0, and the rest. The zoom goal has to match the
// distance in all of them, because the eye's height is computed from it.
TEST_F(CameraTest, DefaultViews) {
    struct Row {
        int map, type;
        float yaw, pitch, distance;
    } rows[] = {{2, 1, 0.84f, -0.2f, 100.0f}, {0, 0, 5.1f, -0.6f, 130.0f}, {1, 0, 0.0f, 0.0f, 80.0f}};
    for (const Row& r : rows) {
        SetMap(r.map, r.type, 16);
        CCamera camera;
        camera.SetDefaultView();
        EXPECT_FLOAT_EQ(camera.m_fYaw, r.yaw) << r.map;
        EXPECT_FLOAT_EQ(camera.m_fPitch, r.pitch) << r.map;
        EXPECT_FLOAT_EQ(camera.m_fDistance, r.distance) << r.map;
        EXPECT_FLOAT_EQ(camera.m_fZoomGoal, r.distance) << r.map;
    }
}

// Terrain blocks 0 .. n-1 built from a height function of the corner's x and
// z while it lives (no window buffers).
struct BuiltBlocks {
    template <typename F>
    BuiltBlocks(int n, F height) : nSavedSize(g_Map.m_nTerrainSize), bSaved(g_bTerrainReady) {
        // The loops write to the block table without checking its bounds, so n must fit it. A
        // corner shared by neighbouring blocks gets the same height, since it depends only on x
        // and z.
        g_Map.m_nTerrainSize = n;
        g_bTerrainReady = 1;
        // The corner order is (x0, z0), (x0, z1), (x1, z1), (x1, z0), so corners 0 and 2 lie on
        // the diagonal where the two triangles meet.
        const int dx[4] = {0, 0, 1, 1}, dz[4] = {0, 1, 1, 0};
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                for (int k = 0; k < 4; ++k) {
                    const float cx = 16.0f * static_cast<float>(x + dx[k]);
                    const float cz = 16.0f * static_cast<float>(z + dz[k]);
                    g_Map.m_TerrainBlocks[z][x].corners[k] = {cx, height(cx, cz), cz, 0u, 0.0f, 1.0f};
                }
    }
    ~BuiltBlocks() {
        // The blocks are cleared while the size is still the one they were built with; restoring
        // the size first would leave some of them filled.
        for (int z = 0; z < g_Map.m_nTerrainSize; ++z)
            for (int x = 0; x < g_Map.m_nTerrainSize; ++x)
                g_Map.m_TerrainBlocks[z][x] = TerrainBlock{};
        g_Map.m_nTerrainSize = nSavedSize;
        g_bTerrainReady = bSaved;
    }
    BuiltBlocks(const BuiltBlocks&) = delete;
    BuiltBlocks& operator=(const BuiltBlocks&) = delete;
    int nSavedSize;
    uint8_t bSaved;
};

// The own character put at a point while it lives.
struct OwnAt {
    // The old matrix is copied in the initialiser list, before the body replaces it. The new one
    // holds only a translation, so rotation and scale are gone while the object lives.
    explicit OwnAt(const plat::Vec3& v) : saved(g_Pc.m_MyCharacter.m_matWorld) {
        g_Pc.m_MyCharacter.m_matWorld = plat::Translation(v.x, v.y, v.z);
    }
    ~OwnAt() { g_Pc.m_MyCharacter.m_matWorld = saved; }
    OwnAt(const OwnAt&) = delete;
    OwnAt& operator=(const OwnAt&) = delete;
    plat::Matrix4 saved;
};

std::vector<std::pair<int, int>> ViewLineCells(const CCamera& camera) {
    std::vector<std::pair<int, int>> out;
    int n = 0;
    // The bound is tested first because a full list has no -1 to end it. The second loop then
    // checks that everything behind the first -1 is -1 too, so no old entry can hide after the
    // end.
    while (n < CCamera::kViewLineCells && camera.m_ViewLineCells[n][0] != -1) {
        out.emplace_back(camera.m_ViewLineCells[n][0], camera.m_ViewLineCells[n][1]);
        ++n;
    }
    for (; n < CCamera::kViewLineCells; ++n) {
        EXPECT_EQ(camera.m_ViewLineCells[n][0], -1) << n;
        EXPECT_EQ(camera.m_ViewLineCells[n][1], -1) << n;
    }
    return out;
}

// Each cell that the line crosses is listed once, in order from the character. On the diagonal the
// line passes x = 24 at z = 22.7 and z = 24 at x = 26, so (3, 2) comes before (3, 3).
TEST_F(CameraTest, TheViewLineListsTheCellsFromTheCharacterToTheEye) {
    using Cells = std::vector<std::pair<int, int>>;
    struct Row {
        const char* name;
        int mapSize;
        plat::Vec3 own, eye;
        Cells cells;
    } rows[] = {
        {"along +x", 8, {20, 0, 20}, {52, 30, 20}, {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}},
        {"along -x", 8, {52, 0, 20}, {20, 30, 20}, {{6, 2}, {5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        {"along -z", 8, {20, 0, 44}, {20, 30, 12}, {{2, 5}, {2, 4}, {2, 3}, {2, 2}, {2, 1}}},
        {"diagonal", 8, {20, 0, 20}, {44, 30, 36}, {{2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}, {5, 4}}},
        {"one cell", 8, {20, 0, 20}, {22, 30, 21}, {{2, 2}}},
        {"the eye off the map", 8, {100, 0, 20}, {150, 30, 20}, {{12, 2}, {13, 2}, {14, 2}, {15, 2}}},
        {"no map", 0, {20, 0, 20}, {52, 30, 20}, {}},
    };
    for (const Row& r : rows) {
        SetMap(1, 0, r.mapSize);
        OwnAt own(r.own);
        CCamera camera;
        // This stale entry must be overwritten or cleared in every row, even in the one without a
        // map, where the list has to come out empty.
        camera.m_ViewLineCells[0][0] = 9; // left from an earlier test
        camera.m_vEye = r.eye;
        // The cells are listed even without built terrain; only the search for a hit needs the
        // blocks, so the result is false and the distance -1.
        EXPECT_FALSE(camera.TestViewLine()) << r.name << ": no terrain built";
        EXPECT_EQ(ViewLineCells(camera), r.cells) << r.name;
        EXPECT_EQ(camera.m_fTerrainHitDistance, -1.0f) << r.name;
        EXPECT_EQ(camera.m_bViewLineBlocked, 0) << r.name;
    }
    // A line longer than the list keeps its first 256 cells.
    SetMap(1, 0, 256);
    OwnAt own({4.0f, 0.0f, 4.0f});
    CCamera camera;
    // The eye is 300 cells away on a map 512 cells wide, so it is the list's length that cuts the
    // line and not the map's edge.
    camera.m_vEye = {4.0f + 8.0f * 300.0f, 30.0f, 4.0f};
    camera.TestViewLine();
    EXPECT_EQ(camera.m_ViewLineCells[255][0], 255);
    EXPECT_EQ(camera.m_ViewLineCells[255][1], 0);
}

// The line runs from 12 above the character to the eye, and the ground counts as 4 higher than it
// is. An eye only 2 above the ground is therefore blocked, while one 6 above it is free.
TEST_F(CameraTest, TheViewLineMeetsTheTerrainRaisedByFour) {
    SetMap(1, 0, 8);
    // A ramp rising by 0.5 a unit towards +x; the line starts 12 above the
    // character.
    BuiltBlocks ramp(8, [](float x, float) { return 0.5f * x; });
    struct Row {
        const char* name;
        plat::Vec3 own, eye;
        float hit; // -1: none
    } rows[] = {
        // y = 22 + 0.1 (x - 20) meets y = 0.5 x + 4 at x = 40 (y 24).
        {"uphill, the eye under the slope",
         {20, 10, 64},
         {100, 30, 64},
         std::sqrt(20.0f * 20.0f + 2.0f * 2.0f)},
        {"uphill, the eye above it", {20, 10, 64}, {100, 80, 64}, -1.0f},
        // y = 62 - 0.625 (100 - x) meets it at x = 36 (y 22).
        {"downhill, the eye 2 above the ground",
         {100, 50, 64},
         {20, 12, 64},
         std::sqrt(64.0f * 64.0f + 40.0f * 40.0f)},
        {"downhill, the eye 6 above the ground", {100, 50, 64}, {20, 16, 64}, -1.0f},
        // Level with the slope's raised surface at 24: above it, then into it
        // (y = 32 - 30 (z - 16) / 84 reaches 24 at z = 38.4).
        {"across the slope", {40, 20, 16}, {40, 30, 100}, -1.0f},
        {"across the slope, down into it",
         {40, 20, 16},
         {40, 2, 100},
         std::sqrt(22.4f * 22.4f + 8.0f * 8.0f)},
    };
    for (const Row& r : rows) {
        OwnAt own(r.own);
        CCamera camera;
        // The eye is written directly and no view is built, so the edge and terrain rules cannot
        // move it away from the point in the table.
        camera.m_vEye = r.eye;
        const bool blocked = camera.TestViewLine();
        EXPECT_EQ(blocked, r.hit >= 0.0f) << r.name;
        EXPECT_EQ(camera.m_bViewLineBlocked, blocked ? 1 : 0) << r.name;
        // The distance is measured from the raised start of the line and not from the character's
        // feet: 20 across and 2 up give 20.1 in the first row. Without a hit it is -1, which the
        // rows use as their own mark.
        EXPECT_NEAR(camera.m_fTerrainHitDistance, r.hit, 1e-3f) << r.name;
        EXPECT_FALSE(ViewLineCells(camera).empty()) << r.name;
    }
}

TEST_F(CameraTest, PointAndRectangleTestsAtTheirEdges) {
    CCamera camera;
    LevelView(camera);
    // From (0, 12, -100) along +z: near plane z = -99, far z = 400; at z = 0
    // the sides lie 55.2 left and right, 41.4 above and below y = 12.
    struct Row {
        const char* name;
        float x, y, z;
        bool inside;
    } points[] = {
        {"centre", 0, 12, 0, true},
        {"inside the near plane", 0, 12, -98.5f, true},
        {"before the near plane", 0, 12, -99.5f, false},
        {"inside the far plane", 0, 12, 399, true},
        {"beyond the far plane", 0, 12, 401, false},
        {"inside the right plane", 55, 12, 0, true},
        {"beyond the right plane", 55.5f, 12, 0, false},
        {"inside the left plane", -55, 12, 0, true},
        {"beyond the left plane", -55.5f, 12, 0, false},
        {"under the top plane", 0, 53, 0, true},
        {"over the top plane", 0, 54, 0, false},
        {"over the bottom plane", 0, -29, 0, true},
        {"under the bottom plane", 0, -30, 0, false},
    };
    // The pairs straddle each plane closely: the top lies at 12 + 41.4 = 53.4, between 53 and 54,
    // and the bottom at -29.4, between -29 and -30.
    for (const Row& r : points)
        EXPECT_EQ(camera.IsPointInFrustum(r.x, r.y, r.z), r.inside) << r.name;

    struct Rect {
        const char* name;
        // The rectangle is flat, at height y. Those just beyond the side planes end at z = 0 on
        // purpose: the view widens with depth, and at z = 2 it already reaches 56.3 and would take
        // in a corner at 55.5.
        float minX, minZ, sizeX, sizeZ, y;
        bool visible;
    } rects[] = {
        {"centre", -1, -1, 2, 2, 12, true},
        {"reaching over the right plane", 50, -1, 10, 2, 12, true},
        {"just beyond the right plane", 55.5f, -2, 5, 2, 12, false},
        {"reaching over the left plane", -60, -1, 10, 2, 12, true},
        {"just beyond the left plane", -60.5f, -2, 5, 2, 12, false},
        {"over the top plane", -1, -1, 2, 2, 54, false},
        {"under the bottom plane", -1, -1, 2, 2, -30, false},
        {"reaching over the far plane", -1, 395, 2, 10, 12, true},
        {"beyond the far plane", -1, 401, 2, 10, 12, false},
        // Plane 5 is not tested: before the near plane still counts.
        {"before the near plane", -0.1f, -99.9f, 0.2f, 0.4f, 12, true},
    };
    for (const Rect& r : rects)
        EXPECT_EQ(camera.IsRectInFrustum(r.minX, r.minZ, r.sizeX, r.sizeZ, r.y), r.visible) << r.name;
}

// The ends of each range still count as within, so 1.0, -1.1, 250 and 12 pass and the next step
// beyond fails. A distance of 20 would do on foot but fails when riding, where the least is 24.
TEST_F(CameraTest, TheLimitsCheck) {
    struct Row {
        const char* name;
        int mode, map;
        bool riding;
        float pitch, distance;
        bool within;
    } rows[] = {
        {"outdoor world", CClientApp::kModeWorld, 1, false, -0.3f, 80.0f, true},
        {"pitch at 1.0", CClientApp::kModeWorld, 1, false, 1.0f, 80.0f, true},
        {"pitch past 1.0", CClientApp::kModeWorld, 1, false, 1.01f, 80.0f, false},
        {"pitch at -1.1", CClientApp::kModeWorld, 1, false, -1.1f, 80.0f, true},
        {"pitch under -1.1", CClientApp::kModeWorld, 1, false, -1.11f, 80.0f, false},
        {"distance 250 outdoors", CClientApp::kModeWorld, 1, false, 0.0f, 250.0f, true},
        {"distance past 250 outdoors", CClientApp::kModeWorld, 1, false, 0.0f, 251.0f, false},
        {"distance past 150 indoors", CClientApp::kModeWorld, 8, false, 0.0f, 151.0f, false},
        {"distance 12 on foot", CClientApp::kModeWorld, 1, false, 0.0f, 12.0f, true},
        {"distance under 12", CClientApp::kModeWorld, 1, false, 0.0f, 11.9f, false},
        {"distance 20 riding", CClientApp::kModeWorld, 1, true, 0.0f, 20.0f, false},
        {"distance 2000 outside the world", CClientApp::kModeLogin, 5, false, 0.0f, 2000.0f, true},
        {"map 0: pitch 0.2", CClientApp::kModeLogin, 0, false, 0.2f, 80.0f, true},
        {"map 0: pitch past 0.2", CClientApp::kModeLogin, 0, false, 0.3f, 80.0f, false},
        {"map 0: distance past 120", CClientApp::kModeLogin, 0, false, 0.0f, 121.0f, false},
        {"map 0: distance under 42", CClientApp::kModeLogin, 0, false, 0.0f, 41.0f, false},
    };
    for (const Row& r : rows) {
        g_App.m_nGameMode = r.mode;
        SetMap(r.map, 0, 16);
        g_Pc.m_MyCharacter.m_LinkInfo.link = r.riding ? 1 : 0;
        g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = r.riding ? 3 : -1;
        CCamera camera;
        // The values go straight into the fields, so that no setter can bring them back into range
        // before the check sees them.
        camera.m_fPitch = r.pitch;
        camera.m_fDistance = r.distance;
        EXPECT_EQ(camera.IsWithinLimits(), r.within) << r.name;
    }
}

// The result is in view space: its depth equals the camera distance, and x and y are scaled so
// that the point projects onto the given pixel.
TEST_F(CameraTest, TheScreenPointLiesUnderThePixelAtTheCameraDistance) {
    CCamera camera;
    LevelView(camera);
    const int w = g_App.CreationWidth(), h = g_App.CreationHeight();
    ASSERT_GT(w, 1);
    ASSERT_GT(h, 1);
    struct Row {
        int x, y;
    } rows[] = {{w / 2, h / 2}, {0, 0}, {w, h}, {w / 8, 3 * h / 4}, {w - 1, 1}};
    for (const Row& r : rows) {
        const plat::Vec3 v = camera.ScreenToViewPoint(r.x, r.y);
        EXPECT_FLOAT_EQ(v.z, 100.0f) << r.x << "," << r.y;
        // Projected back, the point lands on the pixel.
        const plat::Vec4 clip = plat::Transform(v, camera.m_matProj);
        // Dividing by w gives -1 .. 1, which is mapped to 0 .. width. The y line is turned over
        // because screen rows count downwards while view space y points up.
        EXPECT_NEAR((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(w), static_cast<float>(r.x), 1e-2f);
        EXPECT_NEAR((1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(h), static_cast<float>(r.y), 1e-2f);
    }
    camera.m_fDistance = 40.0f;
    const plat::Vec3 corner = camera.ScreenToViewPoint(0, 0);
    EXPECT_FLOAT_EQ(corner.z, 40.0f);
    // Pixel (0, 0) is the upper left corner, hence a negative x and a positive y of 40 * tan(22.5
    // degrees), about 16.6. Both shrink with the distance.
    EXPECT_NEAR(corner.x, -40.0f / camera.m_matProj.m[0][0], 1e-3f);
    EXPECT_NEAR(corner.y, 40.0f * std::tan(kPi / 8.0f), 1e-3f);
}

TEST_F(CameraTest, ViewsFromVectorsAndTheClearedPath) {
    const plat::Vec3 eye = {10.0f, 40.0f, -30.0f}, at = {12.0f, 5.0f, 20.0f}, up = {0.0f, 1.0f, 0.0f};
    const plat::Matrix4 lookAt = plat::LookAtLH(eye, at, up);
    // The offset and the world matrix differ from identity, so the checks below can tell whether
    // each one was used or left out.
    g_Camera.m_matViewOffset = plat::Translation(0.0f, -3.0f, 2.0f);
    g_Camera.m_matWorld = plat::Translation(1.0f, 2.0f, 3.0f);
    device->ClearCallLog();
    g_Camera.SetViewFromVectors(eye, at, up);
    EXPECT_EQ(device->CallLog(), (std::vector<std::string>{"SetTransform 256", "SetTransform 2"}));
    plat::Matrix4 set;
    ASSERT_EQ(device->GetTransform(plat::kTransformView, set), plat::kOk);
    // The first call only checks that a view was set; this one overwrites the same variable, and
    // the next check reads the world matrix.
    ASSERT_EQ(device->GetTransform(plat::kTransformWorld, set), plat::kOk);
    EXPECT_EQ(set.m[3][2], 3.0f) << "the camera's world matrix";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(g_Camera.m_matView.m[r][c], lookAt.m[r][c]) << "without the offset";
            EXPECT_FLOAT_EQ(g_Camera.m_matViewCopy.m[r][c], lookAt.m[r][c]);
        }
    EXPECT_FLOAT_EQ(g_Camera.m_vEye.y, 40.0f);
    EXPECT_FLOAT_EQ(g_Camera.m_vLookAt.z, 20.0f);

    device->ClearCallLog();
    g_Camera.RebuildViewFromVectors();
    EXPECT_EQ(device->CallLog(), (std::vector<std::string>{"SetTransform 2"}));
    // The first factor is applied first, so the offset acts before the look-at matrix. Swapping
    // the two would shift along the camera's own axes instead.
    const plat::Matrix4 withOffset = plat::Multiply(g_Camera.m_matViewOffset, lookAt);
    ASSERT_EQ(device->GetTransform(plat::kTransformView, set), plat::kOk);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(g_Camera.m_matView.m[r][c], withOffset.m[r][c]);
            EXPECT_FLOAT_EQ(set.m[r][c], withOffset.m[r][c]);
            EXPECT_FLOAT_EQ(g_Camera.m_matViewCopy.m[r][c], lookAt.m[r][c]) << "the copy stays";
        }

    // A path that runs, cleared: nothing is left to play.
    g_App.m_nGameMode = CClientApp::kModeLogin;
    // The path is set up as if it were already running at its second point, so that the clear has
    // something real to stop.
    g_Camera.m_AutoPath.nCount = 2;
    g_Camera.m_AutoPath.fDistance[1] = 60.0f;
    g_Camera.m_byAutoPathId = 3;
    g_Camera.m_nAutoIndex = 1;
    g_Camera.m_nAutoTime = static_cast<int>(g_dwFrameTime);
    g_Camera.m_fDistance = 90.0f;
    g_Camera.ClearAutoCameraPath();
    EXPECT_EQ(g_Camera.m_AutoPath.nCount, 0);
    EXPECT_EQ(g_Camera.m_AutoPath.fDistance[1], 0.0f);
    EXPECT_EQ(g_Camera.m_byAutoPathId, 255);
    // Time passes well beyond a path step, so a path that had survived the clear would have had
    // its chance to change the distance from 90.
    Advance(2500);
    g_Camera.UpdateAutoCamera();
    EXPECT_EQ(g_Camera.m_fDistance, 90.0f);
}

} // namespace
