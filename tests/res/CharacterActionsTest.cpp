// Characters of the sample's tables on a small map: placing, turning and
// stepping between cells, the action starters, the state flags, idle and
// death, the hit reaction and the launch of flying items.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "ResFixture.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/ParticleManager.h"
#include "fixtures/AddedCombatText.h"
#include "fixtures/AddedEffects.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/CharacterWorld.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/SkillTable.h"
#include "platform/Clock.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace chrworld;
using chrtest::ScopedNpc;
using chrtest::ScopedPlayer;

namespace {

// Sample NPC kinds: 0 a wolf (footprint 1), 4 a farmer with every motion
// row, 14 a pony.
constexpr int kWolf = 0, kFarmer = 4, kPony = 14;

// Empty particle definitions for the first types (no files read), so that
// the actions' particle systems start; all go again at the end of the scope.
struct ScopedParticleTypes {
    // Types run from 0 to nCount - 1, so a test that needs type 60 asks for 61. Both counters must
    // match the array length.
    explicit ScopedParticleTypes(int nCount) {
        g_ParticleManager.m_pParticleData = std::make_unique<CParticleData[]>(static_cast<size_t>(nCount));
        g_ParticleManager.m_nDataCount = g_ParticleManager.m_iParticle_Data_Count = nCount;
    }
    ~ScopedParticleTypes() { g_ParticleManager.ReleaseData(); }
    // The definitions are held in a global, so a copy's destructor would release them while the
    // first scope still uses them.
    ScopedParticleTypes(const ScopedParticleTypes&) = delete;
    ScopedParticleTypes& operator=(const ScopedParticleTypes&) = delete;

    // The running systems of a type.
    static std::vector<const CParticleSystem*> Running(int nType) {
        // A system is recognised by the address of its definition. This works only while the
        // definitions of this scope are alive, and the returned pointers stay valid only until the
        // manager removes the systems.
        std::vector<const CParticleSystem*> found;
        for (const auto& sys : g_ParticleManager.m_vecParticleSystem)
            if (sys->m_pData == g_ParticleManager.GetData(nType))
                found.push_back(sys.get());
        return found;
    }
};

class CharacterActionsTest : public restest::ResFixture {
protected:
    static void TearDownTestSuite() { RemoveSampleFolder(); }
    void SetUp() override {
        ResFixture::SetUp();
        ASSERT_TRUE(LoadSampleTables({kWolf, kFarmer, kPony}));
        ASSERT_TRUE(LoadSmallMap(dir / "main.cvf", device.get()));
        // The fake clock has to be in place before Tick(0), which stores the current tick count as
        // the frame time.
        plat::SetClock(&clock);
        Tick(0);
        g_App.m_nGameMode = CClientApp::kModeWorld;
        // A fixed seed repeats the same random draws in each run, which the idle test with its 20
        // draws relies on.
        plat::CrtSrand(7);
        g_Map.m_nSelectedNpc = -1;
        g_Pc.m_nTargetIndex = -1;
        TakeObservedCalls();
    }
    void TearDown() override {
        fixtures::ClearSkillTable();
        g_Pc.m_nTargetIndex = -1;
        g_Pc.m_bTargetIsPc = 0;
        FreeSmallMap();
        ResetTables();
        // The clock is a member of the fixture and dies with it, so the platform must let go of
        // the pointer first.
        plat::SetClock(nullptr);
        TakeObservedCalls();
        ResFixture::TearDown();
    }
    // Moves the fake clock by ms and takes its time as the frame time.
    void Tick(uint32_t ms) {
        // The clock counts microseconds and the frame time milliseconds. Widening before the
        // multiplication keeps a large step from overflowing 32 bits.
        clock.Advance(uint64_t{ms} * 1000);
        StoreFrameTime(plat::TickCount());
    }
    static plat::Vec3 Position(const CCharacter& c) {
        return {c.m_matWorld.m[3][0], c.m_matWorld.m[3][1], c.m_matWorld.m[3][2]};
    }
    static float Heading(const CCharacter& c) {
        // Recovers the yaw from the first matrix row, which holds cos and -sin of the angle. The
        // result lies between -pi and pi, so tests near that border compare modulo a full turn.
        return std::atan2(-c.m_matWorld.m[0][2], c.m_matWorld.m[0][0]);
    }
    // Puts a player on its cell with an NPC of the map table as its horse.
    static void Mount(CCharacter& rider, CCharacter& horse) {
        // Sets the rider's side of the link only. A test that needs the horse to know its rider
        // sets the horse's lkIdx as well.
        rider.m_LinkInfo.link = 1;
        rider.m_LinkInfo.lkIdx = horse.m_nTableIndex;
    }
    static bool Has(const std::vector<std::string>& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    plat::ManualClock clock{1'000'000'000};
};

TEST_F(CharacterActionsTest, PlacingStandsOnTheCellWithTheHorseAndTheFootprint) {
    ScopedPlayer p(3, 0);
    ScopedNpc horse(6, kPony);
    ScopedNpc wolf(7, kWolf);
    p.chr.m_nDir = 3;
    Mount(p.chr, horse.chr);
    // A cell is 8 units wide and a character stands at its centre: column 9 gives 9 * 8 + 4 = 76
    // and row 4 gives 36. Direction 3 points along +x.
    p.chr.PlaceAtCell(9, 4);
    EXPECT_FLOAT_EQ(Position(p.chr).x, 76.0f);
    EXPECT_FLOAT_EQ(Position(p.chr).y, 28.0f) << "the terrain height of column 9";
    EXPECT_FLOAT_EQ(Position(p.chr).z, 36.0f);
    EXPECT_NEAR(Heading(p.chr), -1.5705f, 1e-5);
    EXPECT_EQ(horse.chr.m_nDir, 3);
    // The rider's whole matrix is handed to the horse, so the two cannot drift apart by rounding.
    EXPECT_EQ(std::memcmp(&horse.chr.m_matWorld, &p.chr.m_matWorld, sizeof(plat::Matrix4)), 0);
    EXPECT_EQ(horse.chr.m_Pos.cell[3].cellX, 9);
    EXPECT_EQ(horse.chr.m_Pos.cell[3].cellZ, 4);

    // The wolf stands 4 x its footprint off; GetPosXZ takes it back.
    wolf.chr.PlaceAtCell(2, 2);
    // The centre of cell 2 is 20, and footprint 1 adds 4. GetPosXZ subtracts the same offset, so
    // callers get the cell's centre whatever the size of the NPC.
    EXPECT_FLOAT_EQ(Position(wolf.chr).x, 24.0f);
    float x, z;
    wolf.chr.GetPosXZ(x, z);
    EXPECT_FLOAT_EQ(x, 20.0f);
    EXPECT_FLOAT_EQ(z, 20.0f);

    // The world matrix with and without the cell.
    plat::Matrix4 m = plat::Matrix4::Identity();
    // 47.9 / 8 is 5.98 and is cut down to column 5, not rounded to 6. With flag 0 only the matrix
    // changes and the cells keep their old values.
    m.m[3][0] = 47.9f;
    m.m[3][2] = 8.0f;
    wolf.chr.SetWorldMatrix(m, 0);
    EXPECT_EQ(wolf.chr.m_Pos.cell[0].cellX, 2);
    wolf.chr.SetWorldMatrix(m, 1);
    EXPECT_EQ(wolf.chr.m_Pos.cell[0].cellX, 5);
    EXPECT_EQ(wolf.chr.m_Pos.cell[2].cellZ, 1);

    // The table's cell: moved there when it differs.
    g_Pc.m_PcTable[3].nCell = 5 * kCells + 11;
    // The table holds one number for the cell, row * kCells + column, so 5 * kCells + 11 is column
    // 11, row 5, with its centre at x = 92.
    p.chr.SyncCellFromTable();
    EXPECT_EQ(p.chr.m_Pos.cell[0].cellX, 11);
    EXPECT_EQ(p.chr.m_Pos.cell[0].cellZ, 5);
    EXPECT_FLOAT_EQ(Position(p.chr).x, 92.0f);
    EXPECT_FLOAT_EQ(Position(p.chr).y, 36.0f);
}

TEST_F(CharacterActionsTest, FacingAPoint) {
    ScopedPlayer p(3, 0);
    p.chr.PlaceAtCell(5, 5);
    const plat::Matrix4 before = p.chr.m_matWorld;
    // The character stands at exactly (44, 44). A zero vector has no direction, so the call must
    // leave the matrix alone instead of turning to an arbitrary angle.
    p.chr.FaceTo(44.0f, 44.0f);
    EXPECT_EQ(std::memcmp(&before, &p.chr.m_matWorld, sizeof(before)), 0)
        << "its own position changes nothing";

    struct Case {
        const char* name;
        float x, z;
        int action, skill, next;
        float yaw;
    };
    // The yaw is -atan2(dz, dx) - 1.5705, with 1.5705 slightly short of a quarter turn. East gives
    // -1.5705, and south, with dz = 16, takes off another quarter turn. Skills 50 and 82 add half
    // a turn, except when an attack (294) is queued, because the character then has to face its
    // target.
    const Case cases[] = {
        {"east", 60.0f, 44.0f, 0, 0, 0, -1.5705f},
        {"south", 44.0f, 60.0f, 0, 0, 0, -1.5705f - 1.5707963f},
        {"north", 44.0f, 20.0f, 0, 0, 0, 1.5707963f - 1.5705f},
        {"skill 50 turns away", 60.0f, 44.0f, 377, 50, 0, 3.1415927f - 1.5705f},
        {"skill 82 turns away", 60.0f, 44.0f, 377, 82, 0, 3.1415927f - 1.5705f},
        {"unless an attack waits", 60.0f, 44.0f, 377, 82, 294, -1.5705f},
        {"other skills face it", 60.0f, 44.0f, 377, 51, 0, -1.5705f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.chr.m_Action.code = c.action;
        p.chr.m_Action.skill = c.skill;
        p.chr.m_NextAction.code = c.next;
        p.chr.FaceTo(c.x, c.z);
        const float want = c.yaw > 3.1415927f ? c.yaw - 6.2831853f : c.yaw;
        // Compares the angles modulo a full turn, since the same heading may come back as a value
        // near pi or near -pi.
        EXPECT_NEAR(std::remainder(Heading(p.chr) - want, 6.2831853f), 0.0f, 1e-4);
        EXPECT_FLOAT_EQ(Position(p.chr).x, 44.0f);
        EXPECT_FLOAT_EQ(Position(p.chr).z, 44.0f);
    }
}

TEST_F(CharacterActionsTest, TurnsTakeTheShorterWayInFourSteps) {
    ScopedPlayer p(3, 0);
    p.chr.PlaceAtCell(5, 5);
    struct Case {
        const char* name;
        float yaw;
        int cellX, cellZ;
        float target, step;
    };
    // Targets: east -1.57, south -pi - 1.57 + pi/2, west -pi - 1.57, north pi/2 - 1.57.
    const Case cases[] = {
        {"short, no wrap", 0.0f, 6, 5, -1.57f, -1.57f * 0.25f},
        {"more than pi down goes up", 1.6f, 5, 6, -3.1407963f, (-3.1407963f - 1.6f + 6.284f) * 0.25f},
        {"more than pi up goes down", -4.7f, 5, 4, 0.0007963f, (0.0007963f + 4.7f - 6.282f) * 0.25f},
    };
    // Each case sets the starting yaw by hand to force one branch. From 1.6 to -3.1408 is -4.7408,
    // more than half a turn, so 6.284 is added and the way becomes 1.5432, or 0.3858 a step. From
    // -4.7 to 0.0008 is 4.7008, and taking off 6.282 leaves -1.5812.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.chr.m_Pos.ResetMovement();
        p.chr.m_Pos.yaw = c.yaw;
        p.chr.StartTurnTo(c.cellX, c.cellZ);
        EXPECT_EQ(p.chr.m_Pos.turning, 1);
        EXPECT_NEAR(p.chr.m_Pos.targetYaw, c.target, 1e-5);
        EXPECT_NEAR(p.chr.m_Pos.yawStep, c.step, 1e-5);
        EXPECT_LT(std::fabs(p.chr.m_Pos.yawStep * 4.0f), 3.1416f);
        for (int frame = 1; frame <= 4; ++frame) {
            p.chr.MoveStepFrame();
            // The fourth step is left out here because it sets the yaw to the target itself. After
            // a wrapped turn, adding the steps gives about 3.143 while the target is -3.1408: the
            // same heading, a full turn apart.
            if (frame < 4) {
                EXPECT_NEAR(p.chr.m_Pos.yaw, c.yaw + c.step * static_cast<float>(frame), 1e-4);
            }
        }
        EXPECT_EQ(p.chr.m_Pos.turning, 0);
        EXPECT_EQ(p.chr.m_Pos.yaw, p.chr.m_Pos.targetYaw);
    }
    // Already facing the cell: no turn.
    p.chr.m_Pos.ResetMovement();
    p.chr.m_Pos.yaw = -1.57f;
    p.chr.StartTurnTo(6, 5);
    EXPECT_EQ(p.chr.m_Pos.turning, 0);
}

TEST_F(CharacterActionsTest, DirectionBetweenCells) {
    ScopedPlayer p(3, 0);
    p.chr.m_nDir = 6;
    struct Case {
        int dx, dz, dir;
    };
    const Case cases[] = {{-1, -1, 0}, {-1, 0, 7}, {-1, 1, 6}, {0, -1, 1}, {0, 0, 6},
                          {0, 1, 5},   {1, -1, 2}, {1, 0, 3},  {1, 1, 4}};
    for (const Case& c : cases) {
        // Distances of three columns and two rows show that only the signs count, not the angle.
        // For the same cell there is no direction, and the character's own m_nDir of 6 is
        // returned.
        EXPECT_EQ(p.chr.GetDirToCell(5, 5, 5 + 3 * c.dx, 5 + 2 * c.dz), c.dir) << c.dx << "," << c.dz;
        // This call takes the destination first and the starting cell second, the reverse of
        // GetDirToCell, and both as row * kCells + column.
        EXPECT_EQ(p.chr.GetDirBetweenCells((5 + c.dz) * kCells + 5 + c.dx, 5 * kCells + 5), c.dir)
            << c.dx << "," << c.dz;
    }
}

TEST_F(CharacterActionsTest, MoveStepsDivideByCellsAndSteps) {
    ScopedPlayer p(3, 0);
    ScopedNpc farmer(5, kFarmer);
    struct Case {
        const char* name;
        bool npc;
        bool walking;
        int toX, toZ;
        float stepX, stepZ;
    };
    // Players: 6 steps a cell running, 12 walking; the farmer walks its
    // 12-frame row 7 in 13 steps.
    const Case cases[] = {
        {"player runs one cell", false, false, 6, 5, 8.0f / 6.0f, 0.0f},
        {"player runs three cells", false, false, 8, 5, 24.0f / 18.0f, 0.0f},
        {"player walks three by two", false, true, 8, 7, 24.0f / 36.0f, 16.0f / 36.0f},
        {"player back two", false, false, 5, 3, 0.0f, -16.0f / 12.0f},
        {"npc walks one cell", true, true, 6, 6, 8.0f / 13.0f, 8.0f / 13.0f},
        {"npc is not divided by cells", true, true, 8, 5, 24.0f / 13.0f, 0.0f},
    };
    // For a player the longer axis sets the number of steps: three columns by two rows at a walk
    // take 3 * 12 = 36 steps, so x moves 24/36 and z 16/36 a step. The NPC takes its 13 steps
    // however far the cell is, so its steps grow with the distance.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCharacter& chr = c.npc ? farmer.chr : p.chr;
        chr.PlaceAtCell(5, 5);
        chr.m_LinkInfo.byDisplay = c.walking ? 1 : 0;
        chr.ComputeMoveStep(c.toX, c.toZ);
        EXPECT_FLOAT_EQ(chr.m_Pos.step[0], c.stepX);
        EXPECT_FLOAT_EQ(chr.m_Pos.step[1], c.stepZ);
        float x, z;
        // The target cell comes first and the starting cell second. It must agree with
        // ComputeMoveStep when the character stands on the centre of the starting cell.
        chr.ComputeMoveStepBetween(c.toX, c.toZ, 5, 5, x, z);
        EXPECT_FLOAT_EQ(x, c.stepX);
        EXPECT_FLOAT_EQ(z, c.stepZ);
    }
    // Less than a unit off the cell's centre is no movement.
    p.chr.PlaceAtCell(5, 5);
    p.chr.m_LinkInfo.byDisplay = 0;
    // The centre is 44, so the character is 0.6 off. This is taken as standing on it, which keeps
    // a straight move along z from gaining a small sideways drift.
    p.chr.m_matWorld.m[3][0] = 44.6f;
    p.chr.ComputeMoveStep(5, 6);
    EXPECT_EQ(p.chr.m_Pos.step[0], 0.0f);
    EXPECT_FLOAT_EQ(p.chr.m_Pos.step[1], 8.0f / 6.0f);
}

TEST_F(CharacterActionsTest, WholeFramesAndFractionsMoveOneStepAFrame) {
    ScopedPlayer p(3, 0);
    ScopedNpc horse(6, kPony);
    Mount(p.chr, horse.chr);
    const std::vector<std::vector<float>> splits = {
        {}, {0.5f}, {0.25f, 0.5f, 0.75f}, {0.9f}, {0.1f, 0.2f, 0.95f}, {0.33f, 0.34f}, {0.999f}};
    // Each list holds the fractions at which a frame is drawn between two whole steps. However the
    // frame is divided, the partial moves and the closing MoveStepFrame must add up to exactly one
    // step, or speed would depend on the frame rate.
    for (const std::vector<float>& split : splits) {
        SCOPED_TRACE(split.size());
        p.chr.PlaceAtCell(5, 5);
        p.chr.m_Pos.ResetMovement();
        p.chr.m_Pos.step[0] = 1.5f;
        p.chr.m_Pos.step[1] = -2.0f;
        p.chr.m_Pos.step[2] = 0.5f;
        p.chr.StartTurnTo(6, 5);
        const plat::Vec3 start = Position(p.chr);
        // The step heads for a point beyond the six frames.
        p.chr.m_fStepEnd[0] = start.x + 100.0f;
        p.chr.m_fStepEnd[1] = start.y + 100.0f;
        p.chr.m_fStepEnd[2] = start.z - 100.0f;
        for (int frame = 1; frame <= 6; ++frame) {
            for (float f : split) {
                p.chr.m_fFrac = f;
                p.chr.MoveStepFraction();
            }
            p.chr.MoveStepFrame();
            // The next frame counts its fractions from 0 again. With an old previous fraction, the
            // first partial move would be measured from the wrong point.
            p.chr.m_fFrac = p.chr.m_fPrevFrac = 0.0f;
            const plat::Vec3 at = Position(p.chr);
            EXPECT_NEAR(at.x, start.x + 1.5f * frame, 1e-3) << frame;
            EXPECT_NEAR(at.z, start.z - 2.0f * frame, 1e-3) << frame;
            EXPECT_NEAR(at.y, start.y + 0.5f * frame, 1e-3) << frame;
            // The turn is spread over four frames, so its progress is checked for the first three.
            // Frames 5 and 6 must not turn any further, which the check after the loop covers.
            if (frame < 4) {
                EXPECT_NEAR(p.chr.m_Pos.yaw, -1.57f * 0.25f * frame, 1e-4) << frame;
            }
            EXPECT_EQ(std::memcmp(&horse.chr.m_matWorld, &p.chr.m_matWorld, sizeof(plat::Matrix4)), 0);
        }
        EXPECT_FLOAT_EQ(p.chr.m_Pos.yaw, -1.57f);
        EXPECT_NEAR(Heading(p.chr), -1.57f, 1e-5);
    }
}

TEST_F(CharacterActionsTest, HeightStepOnFlatAndSlopingCells) {
    ScopedPlayer p(3, 0);
    ScopedNpc horse(6, kPony);
    // Flat: columns 2 and 3 both at 20.
    p.chr.PlaceAtCell(2, 2);
    // Old values for yaw, tilt and height step are planted first: on level ground the call has to
    // apply the target yaw and clear the other two, or the character would go on climbing or
    // leaning.
    p.chr.m_Pos.targetYaw = 0.5f;
    p.chr.m_Pos.tilt = p.chr.m_Pos.targetTilt = 0.2f;
    p.chr.m_Pos.step[2] = 3.0f;
    p.chr.m_Pos.cell[1] = {3, 2, 0.0f};
    p.chr.SetHeightStep(0);
    EXPECT_EQ(p.chr.m_Pos.step[2], 0.0f);
    EXPECT_EQ(p.chr.m_Pos.tilt, 0.0f);
    EXPECT_EQ(p.chr.m_Pos.targetTilt, 0.0f);
    EXPECT_FLOAT_EQ(p.chr.m_Pos.cell[1].height, 20.0f);
    EXPECT_NEAR(Heading(p.chr), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(Position(p.chr).x, 20.0f);

    // Sloping: column 8 (24) to column 9 (28) in 6 steps.
    p.chr.PlaceAtCell(8, 2);
    p.chr.m_Pos.cell[1] = {9, 2, 0.0f};
    p.chr.SetHeightStep(0);
    // The rise of 4 from column 8 to column 9 is spread over the six steps that a running player
    // takes for one cell, so height and position arrive together.
    EXPECT_FLOAT_EQ(p.chr.m_Pos.step[2], 4.0f / 6.0f);
    EXPECT_FLOAT_EQ(p.chr.m_Pos.cell[1].height, 28.0f);

    // At once: the height of cell [0]; the horse follows with its cell.
    Mount(p.chr, horse.chr);
    // Only cell [0] is changed, while the matrix still stands at x = 68. The height comes from
    // column 10, but the horse's cell follows the position: 68 / 8 gives 8.
    p.chr.m_Pos.cell[0] = {10, 3, 0.0f};
    p.chr.SetHeightStep(1);
    EXPECT_FLOAT_EQ(Position(p.chr).y, 32.0f);
    EXPECT_FLOAT_EQ(p.chr.m_Pos.cell[0].height, 32.0f);
    EXPECT_FLOAT_EQ(Position(horse.chr).y, 32.0f);
    EXPECT_EQ(horse.chr.m_Pos.cell[0].cellX, 8);
}

TEST_F(CharacterActionsTest, ActionLock) {
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    // flag brings the queued action into the check and flag2 the modes 3 and 17. Both are
    // arguments of the call, not state of the character.
    struct Case {
        const char* name;
        int mode;
        int flag, flag2;
        int selected; // the map's selected NPC
        int action, next;
        bool resting;
        bool locked;
        int nextAfter;
    };
    // Modes 2 and 33 lock without any flag. Mode 3 needs flag2, and mode 17 needs flag2 and no
    // selected NPC. A queued 354 counts only with flag set and an attack running; behind a move
    // (257) it does not lock.
    const Case cases[] = {
        {"free", 0, 1, 1, 2, 0, 0, false, false, 0},
        {"mode 2", 2, 0, 0, -1, 0, 0, false, true, 0},
        {"mode 33", 33, 0, 0, -1, 0, 0, false, true, 0},
        {"mode 3 only with flag2", 3, 0, 0, -1, 0, 0, false, false, 0},
        {"mode 3 with flag2", 3, 0, 1, 2, 0, 0, false, true, 0},
        {"mode 17 without a selected NPC", 17, 0, 1, -1, 0, 0, false, true, 0},
        {"mode 17 with a selected NPC", 17, 0, 1, 2, 0, 0, false, false, 0},
        {"action 351", 0, 0, 0, -1, 351, 0, false, true, 0},
        {"action 407", 0, 0, 0, -1, 407, 0, false, true, 0},
        {"action 294 is free", 0, 0, 0, -1, 294, 0, false, false, 0},
        {"resting", 0, 0, 0, -1, 0, 0, true, true, 0},
        {"queued 354 while attacking", 0, 1, 0, -1, 294, 354, false, true, 354},
        {"queued 354 without the flag", 0, 0, 0, -1, 294, 354, false, false, 354},
        {"queued 354 while moving", 0, 1, 0, -1, 257, 354, false, false, 354},
        {"queued 407 alone is dropped", 0, 1, 0, -1, 0, 407, false, true, 0},
        {"queued 407 behind an attack stays", 0, 1, 0, -1, 294, 407, false, true, 407},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Pc.m_PcTable[3].byState = static_cast<uint8_t>(c.mode);
        g_Map.m_nSelectedNpc = c.selected;
        p.chr.m_Action.Clear();
        p.chr.m_NextAction.Clear();
        p.chr.m_Action.code = c.action;
        p.chr.m_NextAction.code = c.next;
        p.chr.m_pPcState->flags[1] = c.resting ? 1 : 0;
        // The query can change the character: a queued 407 with no action before it still reports
        // a lock, but is removed from the queue. Without that, the same entry would lock the
        // character on each later call.
        EXPECT_EQ(p.chr.IsActionLocked(c.flag, c.flag2), c.locked);
        EXPECT_EQ(p.chr.m_NextAction.code, c.nextAfter);
    }
    // Attacking: the current action, or with the flag the queued one.
    p.chr.m_Action.code = 377;
    // The result is 0 for attacking and -1 for not attacking, so it must not be used as a plain
    // truth value.
    EXPECT_EQ(p.chr.IsAttacking(0), 0);
    p.chr.m_Action.code = 257;
    p.chr.m_NextAction.code = 294;
    EXPECT_EQ(p.chr.IsAttacking(0), -1);
    EXPECT_EQ(p.chr.IsAttacking(1), 0);
}

class SkillTest : public CharacterActionsTest {
protected:
    void SetUp() override {
        CharacterActionsTest::SetUp();
        // Every skill of these tests has motion 100 (the sample's 12-frame attack).
        LoadSkillRows();
    }
    // Codes missing from this list have no row, and StartSkillAction refuses them. A new test has
    // to add its skill here.
    static void LoadSkillRows() {
        std::string table;
        for (int code : {3, 9, 13, 15, 20, 52, 54, 56, 61, 116, 201, 353, 411})
            table += fixtures::SkillLine(code);
        fixtures::LoadSkillTable(table);
    }
    // Clear runs after the zero initialisation because the cleared values need not be zero; code,
    // skill, level and cell are then filled in.
    static CharAction Skill(int nSkill, int nLevel, int nCellX, int nCellZ) {
        CharAction a{};
        a.Clear();
        a.code = 377;
        a.skill = nSkill;
        a.level = static_cast<uint8_t>(nLevel);
        a.cellX = nCellX;
        a.cellZ = nCellZ;
        return a;
    }
};

TEST_F(SkillTest, SkillNineStretchesItsLastFrame) {
    ScopedOwn own(0, 900);
    effecttest::TakeAddedEffects();
    own.chr.CreatePcState();
    own.chr.PlaceAtCell(5, 5);
    for (const auto& [level, last] :
         std::vector<std::pair<int, int>>{{0, 5}, {3, 14}, {7, 26}, {8, 29}, {10, 29}}) {
        // The last frame is 5 + 3 * level, held to 29: level 3 gives 14, level 7 gives 26, level 8
        // just reaches 29, and level 10 would give 35.
        ASSERT_TRUE(own.chr.StartSkillAction(Skill(9, level, 5, 5))) << level;
        EXPECT_EQ(own.chr.m_nMotion, 100);
        EXPECT_EQ(own.chr.m_nFrameLast, last) << level;
    }
    // Set 143 twice a start: the plain one and the one with sound 195.
    const auto added = effecttest::TakeAddedEffects();
    // Five starts with two effects each. The recorded line does not contain the sound, so both
    // entries of a start read the same.
    EXPECT_EQ(added.size(), 10u);
    EXPECT_TRUE(std::all_of(added.begin(), added.end(), [](const std::string& line) {
        return line == "CEffectManager::AddEffect(0.00,143,0,3.0,900,-1)";
    }));
}

TEST_F(SkillTest, TwoPhaseSkills) {
    ScopedOwn own(0, 900);
    own.chr.CreatePcState();
    own.chr.PlaceAtCell(5, 5);
    const uint32_t now = g_dwFrameTime;
    // Skill 116 needs particle type 60, so 61 definitions are made. Without a definition its
    // charge system would not start and the count below would be 0.
    const ScopedParticleTypes particles(61);
    for (int skill : {56, 116}) {
        SCOPED_TRACE(skill);
        TakeObservedCalls();
        effecttest::TakeAddedEffects();
        // Systems and records left by the skill before would otherwise be counted for this one.
        g_ParticleManager.RemoveAllParticleSys();
        ASSERT_TRUE(own.chr.StartSkillAction(Skill(skill, 2, 5, 5)));
        EXPECT_EQ(own.chr.m_nFrameLast, 48);
        // The first phase stores its own end, 3000 ms from the start, in the action. The clock
        // does not move during this test, so the frame time taken at the top still holds.
        EXPECT_FLOAT_EQ(own.chr.m_Action.time, static_cast<float>(now) + 3000.0f);
        EXPECT_EQ(own.chr.m_Action.firstPhase, 0);
        EXPECT_EQ(g_Pc.m_MyEntry.byMotionStage, 1);
        // Skill 56 charges with set 143 and skill 116 with particle system 60
        // on the character, each for 3 s.
        EXPECT_EQ(effecttest::TakeAddedEffects(),
                  skill == 56 ? std::vector<std::string>{"CEffectManager::AddEffect(0.00,143,0,3.0,900,-1)"}
                              : std::vector<std::string>{});
        const auto charge = ScopedParticleTypes::Running(60);
        ASSERT_EQ(charge.size(), skill == 116 ? 1u : 0u);
        if (skill == 116) {
            EXPECT_EQ(charge[0]->m_lTargetUnique, 900);
            EXPECT_EQ(charge[0]->m_nTargetIndex, -1);
            EXPECT_EQ(charge[0]->m_fLife, 3.0f);
        }
        TakeObservedCalls();

        // The second phase comes with the stored action.
        ASSERT_TRUE(own.chr.StartSkillAction(own.chr.m_Action));
        // The stored action has firstPhase 0, which makes the second start take the release
        // branch; the stage sent with the own entry goes from 1 to 3.
        EXPECT_EQ(g_Pc.m_MyEntry.byMotionStage, 3);
        if (skill == 56) {
            EXPECT_EQ(own.chr.m_nFrameLast, 11) << "level 2: 14, at most 11";
            EXPECT_EQ(effecttest::TakeAddedEffects(),
                      std::vector<std::string>{"CEffectManager::AddEffect(0.00,143,0,3.0,900,-1)"});
        } else {
            // The release goes on in the same motion right after the charge: the charge ends at
            // frame 48, and frames 49 to 58 are the second phase.
            EXPECT_EQ(own.chr.m_nFrame, 49);
            EXPECT_EQ(own.chr.m_nFrameLast, 58);
            // The level-2 chain: sets 136..139, 0.2 s apart.
            EXPECT_EQ(effecttest::TakeAddedEffects(), (std::vector<std::string>{
                                                          "CEffectManager::AddEffect(0.00,136,0,1.0,900,-1)",
                                                          "CEffectManager::AddEffect(0.20,137,0,1.0,900,-1)",
                                                          "CEffectManager::AddEffect(0.40,138,0,1.0,900,-1)",
                                                          "CEffectManager::AddEffect(0.60,139,0,1.0,900,-1)",
                                                      }));
        }
    }
}

// A started skill restarts both weapon trails; a refused one leaves them.
TEST_F(SkillTest, ASkillStartRestartsBothWeaponTrails) {
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    p.chr.PlaceAtCell(5, 5);
    // The refused round empties the skill table, so the started round that follows has to load the
    // rows again.
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "started");
        if (refused)
            fixtures::ClearSkillTable();
        else
            LoadSkillRows();
        // A count of 3 stands for a trail in progress. After a start both hold -1, so old points
        // cannot be joined to the new swing.
        for (CharTrailBlock& b : p.chr.m_pPcState->trail)
            b.historyCount = 3;
        EXPECT_EQ(p.chr.StartSkillAction(Skill(13, 1, 5, 5)), !refused);
        for (const CharTrailBlock& b : p.chr.m_pPcState->trail)
            EXPECT_EQ(b.historyCount, refused ? 3 : -1);
    }
}

TEST_F(SkillTest, DashSkillTurnsAndTakesItsCells) {
    ScopedOwn own(0, 900);
    own.chr.CreatePcState();
    for (bool queuedAttack : {false, true}) {
        SCOPED_TRACE(queuedAttack);
        own.chr.PlaceAtCell(5, 5);
        own.chr.m_Action.Clear();
        own.chr.m_NextAction.Clear();
        // A queued attack decides where the character looks during the dash, while the cells still
        // come from the dash itself.
        if (queuedAttack) {
            // The own character keeps the queue of the attack on its target.
            own.chr.m_NextAction.code = 294;
            own.chr.m_NextAction.cellX = 5;
            own.chr.m_NextAction.cellZ = 1;
        }
        CharAction dash = Skill(15, 1, 9, 5);
        dash.step[0] = 24.0f;
        dash.step[2] = 12.0f;
        g_Pc.m_nTargetIndex = -1;
        ASSERT_TRUE(own.chr.StartSkillAction(dash));
        // Toward (72, 40), or the queued attack's (40, 8); the step in 12 frames.
        const float dx = queuedAttack ? 40.0f - 44.0f : 72.0f - 44.0f;
        // The dash aims at the corner of a cell, not its centre: column 9, row 5 gives (72, 40),
        // seen from the character at (44, 44). With the queued attack on column 5, row 1 the point
        // is (40, 8).
        const float dz = queuedAttack ? 8.0f - 44.0f : 40.0f - 44.0f;
        EXPECT_NEAR(std::remainder(Heading(own.chr) + std::atan2(dz, dx) + 1.5705f, 6.2831853f), 0.0f, 1e-4);
        // The incoming step is the whole way and is divided by the 12 frames of the motion: 24 /
        // 12 = 2 along x and 12 / 12 = 1 along z.
        EXPECT_FLOAT_EQ(own.chr.m_Action.step[0], 2.0f);
        EXPECT_FLOAT_EQ(own.chr.m_Action.step[2], 1.0f);
        // The cells jump to the destination at the start, while the drawn position gets there
        // frame by frame.
        for (const CharCell& cell : own.chr.m_Pos.cell) {
            EXPECT_EQ(cell.cellX, 9);
            EXPECT_EQ(cell.cellZ, 5);
        }
    }
    // The action step moves it by the step from frame 0 on.
    const plat::Vec3 before = Position(own.chr);
    // Frame -1 means that the motion has not shown its first frame yet, so nothing moves. Moving
    // already here would make thirteen steps out of twelve.
    own.chr.m_nFrame = -1;
    EXPECT_FALSE(own.chr.ActionStep());
    EXPECT_FLOAT_EQ(Position(own.chr).x, before.x);
    own.chr.m_nFrame = 0;
    EXPECT_FALSE(own.chr.ActionStep());
    EXPECT_FLOAT_EQ(Position(own.chr).x, before.x + 2.0f);
    EXPECT_FLOAT_EQ(Position(own.chr).z, before.z + 1.0f);
}

TEST_F(SkillTest, StartersThatStoreNothingOrRefuse) {
    ScopedOwn own(0, 900);
    own.chr.CreatePcState();
    own.chr.PlaceAtCell(5, 5);
    // Codes that end at once.
    for (int skill : {52, 54, 61, 353, 411}) {
        // True with an empty action means that the skill was dealt with but leaves nothing to
        // play, unlike the refusals below, which return false.
        EXPECT_TRUE(own.chr.StartSkillAction(Skill(skill, 1, 6, 6))) << skill;
        EXPECT_EQ(own.chr.m_Action.code, 0) << skill;
    }
    // A special summon whose cell lies off the map does not appear.
    EXPECT_FALSE(own.chr.StartSkillAction(Skill(201, 1, 60, 6)));
    // FindNpc returns the number of slots when nothing matches, so this value says that no NPC was
    // created.
    EXPECT_EQ(g_Map.FindNpc(173, 256), CMapBase::kNpcSlots);
    // No skill row: refused and cleared.
    fixtures::ClearSkillTable();
    EXPECT_FALSE(own.chr.StartSkillAction(Skill(20, 1, 6, 6)));
    EXPECT_EQ(own.chr.m_Action.code, 0);
}

TEST_F(SkillTest, OwnSkillsClearOrQueueOnTheSelectedTarget) {
    ScopedOwn own(0, 900);
    own.chr.CreatePcState();
    own.chr.PlaceAtCell(5, 5);
    ScopedNpc wolf(7, kWolf);
    // The attack that gets queued takes its target from this table row: the unique id, and the
    // cell number split into column 6 and row 6.
    g_Map.m_NpcInfo[7].uniq = 4242;
    g_Map.m_NpcInfo[7].cell = 6 * kCells + 6;
    wolf.chr.m_bActive = 1;
    wolf.chr.PlaceAtCell(6, 6);
    // Skill 3 forgets the target and the queue.
    g_Pc.m_nTargetIndex = 7;
    own.chr.m_NextAction.code = 257;
    // The target and the queued move are both set beforehand, so that the two resets can be seen.
    ASSERT_TRUE(own.chr.StartSkillAction(Skill(3, 1, 5, 5)));
    EXPECT_EQ(own.chr.m_NextAction.code, 0);
    EXPECT_EQ(g_Pc.m_nTargetIndex, -1);
    // Skill 20 queues an attack on the selected NPC.
    g_Pc.m_nTargetIndex = 7;
    g_Pc.m_bTargetIsPc = 0;
    ASSERT_TRUE(own.chr.StartSkillAction(Skill(20, 1, 5, 5)));
    EXPECT_EQ(own.chr.m_NextAction.code, 294);
    // The queue names the NPC by its unique id, not by table index 7, which is valid only on this
    // side.
    EXPECT_EQ(own.chr.m_NextAction.uniq, 4242);
    EXPECT_EQ(own.chr.m_NextAction.cellX, 6);
    EXPECT_EQ(g_Pc.m_nTargetIndex, 7);
    // A model-2 character queues skill 100 instead.
    g_Pc.m_MyEntry.nIndex = 2;
    // The attack queued by the start before is removed first, so that the entry checked below can
    // only come from this start.
    own.chr.m_NextAction.Clear();
    ASSERT_TRUE(own.chr.StartSkillAction(Skill(20, 1, 5, 5)));
    EXPECT_EQ(own.chr.m_NextAction.code, 376);
    EXPECT_EQ(own.chr.m_NextAction.skill, 100);
}

TEST_F(CharacterActionsTest, SlideAndCast) {
    ScopedPlayer p(3, 0);
    ScopedNpc farmer(5, kFarmer);
    p.chr.CreatePcState();
    for (CCharacter* chr : {&p.chr, &farmer.chr}) {
        chr->PlaceAtCell(5, 5);
        CharAction slide{};
        slide.Clear();
        slide.code = 383;
        slide.cellX = 7;
        slide.cellZ = 5;
        // The step holds the whole way of two cells, 16 units. StartSlideAction divides it by the
        // 8 frames of the hit motion, which gives 2 a frame, and moves the cell to the destination
        // at once.
        slide.step[0] = 16.0f;
        chr->m_NextAction.code = 294;
        chr->StartSlideAction(slide);
        EXPECT_EQ(chr->m_Action.code, 383);
        EXPECT_EQ(chr->m_NextAction.code, 0);
        EXPECT_EQ(chr->m_Pos.cell[0].cellX, 7);
        // The hit motions: 174 of the player and 15 of the farmer, 8 frames each.
        EXPECT_FLOAT_EQ(chr->m_Action.step[0], 2.0f) << int(chr->m_bPC);
    }
    CharAction cast{};
    cast.Clear();
    cast.code = 341;
    // For a cast these fields hold the point aimed at, not a distance to move: (44, 80) lies
    // straight south of the character at (44, 44).
    cast.step[0] = 44.0f;
    cast.step[2] = 80.0f;
    p.chr.PlaceAtCell(5, 5);
    // False is no refusal here, since the action and its motion 76 are in place afterwards. A
    // caller must not treat it as a failed start.
    EXPECT_FALSE(p.chr.StartCastAction(cast));
    EXPECT_EQ(p.chr.m_Action.code, 341);
    EXPECT_EQ(p.chr.m_nMotion, 76);
    EXPECT_NEAR(Heading(p.chr), -1.5707963f - 1.5705f + 6.2831853f - 6.2831853f, 1e-4);
}

TEST_F(CharacterActionsTest, StateFlagsByKind) {
    ScopedPlayer p(3, 0);
    ScopedNpc horse(6, kPony);
    p.chr.CreatePcState();
    p.chr.PlaceAtCell(5, 5);
    // The ground mark is stored under the character's unique id, so the entry needs one before
    // FindGroundMark can look for it.
    g_Pc.m_PcTable[3].nUnique = 3003;
    struct Case {
        int kind, value;
        int flag; // state flag set to the value, -1 none
        int action, sub, motion;
    };
    // (The sample's stands share one animation, so standing again shows no
    // new motion.) Kind 3 is the player-versus-player state, flag 0.
    const Case cases[] = {
        {0, 1, 2, 0, 0, -1},   {1, 1, 5, 0, 0, -1},       {15, 1, 6, 0, 0, -1},  {4, 1, 4, 407, 4, -1},
        {5, 1, 1, 407, 5, -1}, {18, 1, -1, 5002, 18, -1}, {99, 1, -1, 0, 0, -1}, {3, 1, 0, 0, 0, -1},
    };
    // The kind in the message is not the index of the flag: kind 0 sets flag 2, kind 5 sets flag 1
    // and kind 3 sets flag 0. Kinds 4 and 5 also start action 407, and kind 18 starts 5002 without
    // touching a flag. An unknown kind such as 99 changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        p.chr.m_pPcState->Reset();
        p.chr.m_Action.Clear();
        p.chr.m_NextAction.Clear();
        // A queued move shows whether an action start empties the queue. The kinds that only set a
        // flag are not checked for it.
        p.chr.m_NextAction.code = 257;
        p.chr.SetMotion(0);
        p.chr.SetStateFlag(c.kind, c.value);
        // Walks through the whole flag array, so a kind that also set a second flag would fail.
        for (int f = 0; f < CCharacter::kStateFlagCount; ++f)
            EXPECT_EQ(p.chr.HasStateFlag(f), f == c.flag) << f;
        EXPECT_EQ(p.chr.m_Action.code, c.action);
        if (c.action != 0) {
            EXPECT_EQ(p.chr.m_Action.kind, c.sub);
            EXPECT_EQ(p.chr.m_Action.firstPhase, 0);
            EXPECT_EQ(p.chr.m_NextAction.code, 0);
        }
        if (c.motion >= 0) {
            EXPECT_EQ(p.chr.m_nMotion, c.motion);
        }
    }
    // Kind 0 puts a ground mark under the character and takes it away.
    p.chr.SetStateFlag(0, 1);
    const int uniq = p.chr.GetUniqueId();
    EXPECT_NE(g_Map.FindGroundMark(-1, uniq), -1);
    p.chr.SetStateFlag(0, 0);
    EXPECT_EQ(g_Map.FindGroundMark(-1, uniq), -1);

    // Kinds 4, 5 and 18 start nothing in death.
    for (int kind : {4, 5, 18}) {
        // A dead character must keep its death action and motion 21. A late state message would
        // otherwise make it stand up again.
        p.chr.m_Action.Clear();
        p.chr.m_Action.code = CharAction::kDeath;
        p.chr.SetMotion(21);
        p.chr.SetStateFlag(kind, 1);
        EXPECT_EQ(p.chr.m_Action.code, CharAction::kDeath) << kind;
        EXPECT_EQ(p.chr.m_nMotion, 21) << kind;
    }
    // Kind 18 off ends both actions.
    p.chr.m_Action.Clear();
    p.chr.m_Action.code = 5002;
    p.chr.m_NextAction.code = 294;
    p.chr.SetStateFlag(18, 0);
    EXPECT_EQ(p.chr.m_Action.code, 0);
    EXPECT_EQ(p.chr.m_NextAction.code, 0);

    // Kind 2: the walk byte, copied to the horse it rides.
    p.chr.SetStateFlag(2, 1);
    EXPECT_EQ(p.chr.m_LinkInfo.byDisplay, 1);
    EXPECT_EQ(horse.chr.m_LinkInfo.byDisplay, 0) << "not riding";
    // From here on the character rides, so its walk byte has to reach the horse as well, or rider
    // and horse would move at different speeds.
    Mount(p.chr, horse.chr);
    p.chr.SetStateFlag(2, 1);
    EXPECT_EQ(horse.chr.m_LinkInfo.byDisplay, 1);
    p.chr.SetStateFlag(2, 0);
    EXPECT_EQ(horse.chr.m_LinkInfo.byDisplay, 0);
    // Kind 4 on a horse only stands.
    p.chr.m_Action.Clear();
    // The mode change 407 is not started in the saddle; the action stays empty.
    p.chr.SetStateFlag(4, 1);
    EXPECT_EQ(p.chr.m_Action.code, 0);
}

TEST_F(CharacterActionsTest, PoseFlag) {
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    p.chr.m_NextAction.code = 257;
    p.chr.SetPoseFlag(1, true);
    // The byte is kind + 1, so that 0 can mean no pose: kind 1 stores 2, kind 0 stores 1.
    EXPECT_EQ(p.chr.m_pPcState->flags[9], 2);
    EXPECT_EQ(p.chr.m_Action.code, 403);
    EXPECT_EQ(p.chr.m_NextAction.code, 0);
    EXPECT_EQ(p.chr.m_nMotion, 34) << "the pose of pose byte 2";
    EXPECT_EQ(p.chr.m_Action.firstPhase, 1);
    p.chr.SetPoseFlag(1, false);
    // Switching the pose off keeps action 403 and only clears firstPhase, so its remaining part
    // can still play.
    EXPECT_EQ(p.chr.m_Action.firstPhase, 0);
    p.chr.m_Action.code = CharAction::kDeath;
    p.chr.SetPoseFlag(0, true);
    // In death the byte is stored but no action starts, which keeps the state in step with the
    // message without disturbing the death motion.
    EXPECT_EQ(p.chr.m_pPcState->flags[9], 1);
    EXPECT_EQ(p.chr.m_Action.code, CharAction::kDeath);
    // Kinds past 1 (a server byte) leave the pose byte but still react.
    p.chr.m_Action.Clear();
    for (int kind : {5, 255}) {
        p.chr.SetPoseFlag(kind, true);
        EXPECT_EQ(p.chr.m_pPcState->flags[9], 1) << kind;
        EXPECT_EQ(p.chr.m_Action.code, 403) << kind;
    }
}

TEST_F(CharacterActionsTest, NpcDeathByItsDeathByte) {
    ScopedNpc farmer(5, kFarmer);
    // Times count from m_dwFrameStart, which is set just before the steps run. A result of 0 means
    // that the death still goes on, 298 that it is over.
    struct Step {
        uint32_t at; // ms after the last frame began
        int result;
        float alpha; // of every part, -2 unchanged
    };
    struct Case {
        int death;
        std::vector<Step> steps;
    };
    // Death byte 1 waits 5000 ms and then fades over 1500 ms: at 5750 the alpha is 1 - 750 / 1500
    // = 0.5, at 6500 it is 0, and one millisecond later the death is over. Byte 2 ends at once,
    // byte 3 after 5000 ms without a fade, and byte 0 keeps returning -1 and does not end.
    const Case cases[] = {
        {1,
         {{0, 0, 1.0f}, {4999, 0, 1.0f}, {5000, 0, 1.0f}, {5750, 0, 0.5f}, {6500, 0, 0.0f}, {6501, 298, -2}}},
        {2, {{0, 298, -2}}},
        {3, {{0, 0, -2}, {4999, 0, -2}, {5000, 298, -2}}},
        {0, {{0, -1, -2}, {9000, -1, -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.death);
        g_Player_Manager.m_NpcAttr[kFarmer].death = static_cast<uint8_t>(c.death);
        // Starts from motion 3, so that the change to the death motion 23 can be told apart from
        // what ran before.
        farmer.chr.SetMotion(3);
        farmer.chr.m_Action.Clear();
        farmer.chr.m_Action.code = 298;
        farmer.chr.m_Action.time = static_cast<float>(g_dwFrameTime + 100);
        for (CharMaterial& m : farmer.chr.m_PartMtrl)
            m.diffuse.a = 1.0f;
        // The death motion waits for the action's time.
        EXPECT_EQ(farmer.chr.UpdateDeath(), 0);
        EXPECT_NE(farmer.chr.m_nMotion, 23);
        Tick(100);
        EXPECT_EQ(farmer.chr.UpdateDeath(), 0);
        ASSERT_EQ(farmer.chr.m_nMotion, 23);
        // Running: nothing yet.
        farmer.chr.m_nFrame = farmer.chr.m_nFrameLast - 1;
        EXPECT_EQ(farmer.chr.UpdateDeath(), 0);
        farmer.chr.m_nFrame = farmer.chr.m_nFrameLast;
        farmer.chr.m_dwFrameStart = g_dwFrameTime;
        uint32_t last = 0;
        for (const Step& s : c.steps) {
            // The step times are absolute while Tick moves the clock on, so the time already
            // passed is taken off.
            Tick(s.at - last);
            last = s.at;
            EXPECT_EQ(farmer.chr.UpdateDeath(), s.result) << s.at;
            if (s.alpha > -2.0f) {
                for (const CharMaterial& m : farmer.chr.m_PartMtrl)
                    EXPECT_NEAR(m.diffuse.a, s.alpha, 1e-3) << s.at;
            }
        }
    }
}

TEST_F(CharacterActionsTest, PlayerDeathAndTheHorse) {
    ScopedPlayer p(3, 0);
    ScopedNpc horse(6, kPony);
    p.chr.CreatePcState();
    Mount(p.chr, horse.chr);
    g_Pc.m_PcTable[3].nUnique = 3333;
    p.chr.m_Action.Clear();
    p.chr.m_Action.code = CharAction::kDeath;
    p.chr.m_Action.time = static_cast<float>(g_dwFrameTime + 50);
    // The action's time lies 50 ms ahead, so the first call changes neither the motion nor the
    // link to the horse.
    EXPECT_EQ(p.chr.UpdateDeath(), 0);
    EXPECT_NE(p.chr.m_nMotion, 21);
    Tick(50);
    EXPECT_EQ(p.chr.UpdateDeath(), 0);
    EXPECT_EQ(p.chr.m_nMotion, 21);
    EXPECT_EQ(p.chr.m_LinkInfo.link, 0) << "the horse dies under its rider";
    EXPECT_EQ(p.chr.m_LinkInfo.lkIdx, -1);
    EXPECT_EQ(p.chr.UpdateDeath(), 0);
    p.chr.m_nFrame = p.chr.m_nFrameLast;
    // A player's death ends in -1, not in the 298 of an NPC: the body stays until something else
    // ends it.
    EXPECT_EQ(p.chr.UpdateDeath(), -1);
}

// The own character's death while riding updates the own-horse list only
// when the list has a current entry.
TEST_F(CharacterActionsTest, OwnDeathWhileRidingReleasesTheListedHorse) {
    const struct {
        const char* what;
        int current; // the list's current entry, -1 none
        bool released;
    } cases[] = {
        {"a current entry that is out", 0, true},
        {"no current entry", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedOwn own(0, 900);
        ScopedNpc horse(6, kPony);
        own.chr.CreatePcState();
        Mount(own.chr, horse.chr);
        // Mount links in one direction. The horse's link back to its rider is needed to see
        // whether the release clears it.
        horse.chr.m_LinkInfo.lkIdx = CCharacter::kOwnIndex;
        g_Pc.m_MyEntry.byHorseState = 1;
        // The horse list is global and not restored by the fixture, so the entry and the current
        // index are saved and put back at the end of each round.
        const int savedCurrent = g_HorseList.m_nCurrent;
        const HorseInfo savedEntry = g_HorseList.m_Horse[0];
        g_HorseList.m_Horse[0].ownerId = 900;
        g_HorseList.m_Horse[0].state = 4; // out in the world
        g_HorseList.m_Horse[0].loaded = 1;
        g_HorseList.m_nCurrent = c.current;
        own.chr.m_Action.Clear();
        own.chr.m_Action.code = CharAction::kDeath;
        own.chr.m_Action.time = static_cast<float>(g_dwFrameTime);
        EXPECT_EQ(own.chr.UpdateDeath(), 0);
        EXPECT_EQ(own.chr.m_nMotion, 21);
        // With a current entry the horse is let go alive: the entry becomes empty (255), both
        // links are cut and it goes at a walk. Without one, the death only cuts the rider's link;
        // the listed horse keeps state 4, and the horse's own link and byHorseState stay as they
        // were.
        if (c.released) {
            EXPECT_EQ(g_HorseList.m_nCurrent, -1) << "the ridden entry went";
            EXPECT_EQ(g_HorseList.m_Horse[0].state, 255);
            EXPECT_EQ(own.chr.m_LinkInfo.lkIdx, -1);
            EXPECT_EQ(horse.chr.m_LinkInfo.lkIdx, -1);
            EXPECT_EQ(horse.chr.m_LinkInfo.byDisplay, 1) << "the horse walks";
            EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 0);
        } else {
            EXPECT_EQ(g_HorseList.m_nCurrent, -1);
            EXPECT_EQ(g_HorseList.m_Horse[0].state, 4);
            EXPECT_EQ(own.chr.m_LinkInfo.lkIdx, -1) << "the horse's death ends the link";
            EXPECT_EQ(own.chr.m_LinkInfo.link, 0);
            EXPECT_EQ(horse.chr.m_LinkInfo.lkIdx, CCharacter::kOwnIndex);
            EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 1);
        }
        g_HorseList.m_Horse[0] = savedEntry;
        g_HorseList.m_nCurrent = savedCurrent;
    }
}

// A horse state moved by any amount stays a byte below the empty mark.
TEST_F(CharacterActionsTest, HorseStateSumsAtTheEndsOfTheIntRange) {
    const uint8_t saved = g_HorseList.m_Horse[0].state;
    const int savedModel = g_Pc.m_MyEntry.nIndex;
    // The own model is saved and set to 0, because for model 2 the value would be 20 higher.
    g_Pc.m_MyEntry.nIndex = 0; // model 2 adds 20
    const struct {
        int amount;
        int state;
    } cases[] = {{std::numeric_limits<int>::max(), 254},
                 {std::numeric_limits<int>::max() - 10, 254},
                 {std::numeric_limits<int>::min(), 0},
                 {-3, 7},
                 {4, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // From 10, adding the largest int would overflow a plain int sum. The result is held to
        // 0..254, since 255 marks an empty entry and a horse must not vanish through a large
        // amount; -3 gives 7 and 4 gives 14.
        g_HorseList.m_Horse[0].state = 10;
        AddHorseState(0, c.amount);
        EXPECT_EQ(GetHorseStateRaw(0), c.state);
    }
    g_HorseList.m_Horse[0].state = saved;
    g_Pc.m_MyEntry.nIndex = savedModel;
}

// Action 447 shows the damage that the map's creature-action message left,
// over a player or an NPC target, and its first effect starts at the
// creature's middle.
TEST_F(CharacterActionsTest, MarkedActionShowsTheStoredDamage) {
    ScopedNpc creature(7, kFarmer);
    g_Map.m_NpcInfo[7].uniq = 707;
    creature.chr.PlaceAtCell(6, 6);
    const struct {
        int kind; // -1 a player target, else the NPC kind
        int damage;
        const char* shown;
    } cases[] = {
        {-1, 44, "AddDamageOnPlayer(44,3001,0,0)"},
        {kWolf, 1234, "AddDamage(1234,0,3001,0,0,00000000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        combattest::TakeAddedCombatText();
        effecttest::TakeAddedEffects();
        creature.chr.m_Action.Clear();
        ASSERT_EQ(creature.chr.SetMotion(10), 0);
        creature.chr.m_Action.code = 447;
        creature.chr.m_Action.uniq = 3001;
        // The kind chooses the form of the text: -1 shows the damage as on a player, another value
        // as on an NPC.
        creature.chr.m_Action.kind = c.kind;
        // Puts the motion at its frame count, so that PlayMotionEvents sees it as played out and
        // shows the result in a single call.
        creature.chr.m_nFrame = g_Player_Manager.GetMotionFrames(&creature.chr, creature.chr.m_nMotion);
        creature.chr.m_bMotionSound = 0;
        g_Map.m_nLinkHitDamage = c.damage;
        creature.chr.PlayMotionEvents();
        EXPECT_EQ(creature.chr.m_Action.code, 0);
        EXPECT_EQ(combattest::TakeAddedCombatText(), std::vector<std::string>{c.shown});
        // The expected point is half the height of the creature, looked up by its kind and unique
        // id, so the test holds for models of other sizes too.
        const plat::Vec3 middle = g_Pc.GetActorPointAtHeight(kFarmer, 707, 0.5f);
        const CEffectInstance* first = nullptr;
        for (const CEffectInstance& inst : g_EffectManager.m_Instance)
            if (!inst.IsFree() && inst.m_nSet == 134 && inst.m_nKind == 12)
                first = &inst;
        ASSERT_NE(first, nullptr);
        EXPECT_FLOAT_EQ(first->m_vPos[0], middle.x);
        EXPECT_FLOAT_EQ(first->m_vPos[1], middle.y);
        EXPECT_FLOAT_EQ(first->m_vPos[2], middle.z);
        EXPECT_GT(middle.y, Position(creature.chr).y) << "above the feet";
        effecttest::TakeAddedEffects();
    }
    // The stored damage is global and would otherwise be left for later tests.
    g_Map.m_nLinkHitDamage = 0;
}

// When a dismount (351) or a mode change (407) has played out, the queued
// action starts: the own character's through its own event dispatcher,
// another player's through the table's.
TEST_F(CharacterActionsTest, QueuedActionStartsAfterDismountAndModeChange) {
    for (int code : {351, 407}) {
        for (bool own : {true, false}) {
            SCOPED_TRACE(std::to_string(code) + (own ? " own" : " table"));
            ScopedOwn me(0, 900);
            ScopedPlayer other(3, 0);
            CCharacter& c = own ? me.chr : other.chr;
            c.CreatePcState();
            c.PlaceAtCell(5, 5);
            c.m_Action.Clear();
            // The code is set directly, without starting a motion, and the frame of -1 lets a
            // single ActionStep finish it.
            c.m_Action.code = code;
            c.m_Action.kind = 4; // a mode change to 4 with the weapon not drawn
            c.m_nFrame = -1;
            CharAction cast{};
            cast.Clear();
            cast.code = 341;
            cast.step[0] = 80.0f;
            cast.step[2] = 44.0f;
            c.m_NextAction = cast;
            EXPECT_TRUE(c.ActionStep());
            // ActionStep returns true for the action that ended, and in the same call the queued
            // one becomes the current action. The queue must be empty afterwards, or the cast
            // would start a second time.
            EXPECT_EQ(c.m_Action.code, 341) << "the queued cast runs";
            EXPECT_EQ(c.m_NextAction.code, 0);
            EXPECT_EQ(c.m_nMotion, 76);
        }
    }
}

TEST_F(CharacterActionsTest, IdleEveryFiveSeconds) {
    // The idle motions play the hit animation here, so that they show.
    for (int row : {39, 40})
        g_Player_Manager.m_Motions[0][row] = g_Player_Manager.m_Motions[0][174];
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    // The idle time is the moment from which the 5000 ms are counted, so it is set to the current
    // frame.
    p.chr.m_dwIdleTime = g_dwFrameTime;
    p.chr.SetMotion(0);
    // A running motion: nothing.
    p.chr.m_nFrame = 0;
    // False means that the motion is still playing and nothing was decided; on its last frame the
    // call returns true even if the character only stands again.
    EXPECT_FALSE(p.chr.UpdateIdle());
    p.chr.m_nFrame = p.chr.m_nFrameLast;
    // Before 5000 ms it stands.
    Tick(4999);
    EXPECT_TRUE(p.chr.UpdateIdle());
    EXPECT_EQ(p.chr.m_Action.code, 0);
    EXPECT_EQ(p.chr.m_nMotion, 0);
    // At 5000 ms an idle motion, 39 or 40.
    Tick(1);
    p.chr.m_nFrame = p.chr.m_nFrameLast;
    EXPECT_TRUE(p.chr.UpdateIdle());
    EXPECT_EQ(p.chr.m_Action.code, 5000);
    EXPECT_TRUE(p.chr.m_nMotion == 39 || p.chr.m_nMotion == 40) << p.chr.m_nMotion;
    // The wait starts over with the idle motion, otherwise the next finished motion would start
    // another one at once.
    EXPECT_EQ(p.chr.m_dwIdleTime, g_dwFrameTime);
    // With the weapon drawn it only stands.
    p.chr.m_Action.Clear();
    // Flag 4 is the drawn weapon. The idle action 5000 still starts, so the timer works as before,
    // but the motion remains the stand.
    p.chr.m_pPcState->flags[4] = 1;
    Tick(5000);
    p.chr.m_nFrame = p.chr.m_nFrameLast;
    EXPECT_TRUE(p.chr.UpdateIdle());
    EXPECT_EQ(p.chr.m_Action.code, 5000);
    EXPECT_EQ(p.chr.m_nMotion, 0);
    // Outside the world nothing.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    EXPECT_FALSE(p.chr.UpdateIdle());

    // NPCs: a state byte of the list stands; the others idle on an even draw.
    g_App.m_nGameMode = CClientApp::kModeWorld;
    ScopedNpc farmer(5, kFarmer);
    farmer.chr.m_dwIdleTime = g_dwFrameTime;
    farmer.chr.SetMotion(4);
    farmer.chr.m_nFrame = farmer.chr.m_nFrameLast;
    // State 11 is one of those that keep an NPC standing, although 6000 ms have passed.
    g_Map.m_NpcInfo[5].state = 11;
    Tick(6000);
    EXPECT_TRUE(farmer.chr.UpdateIdle());
    EXPECT_EQ(farmer.chr.m_nMotion, 3);
    EXPECT_EQ(farmer.chr.m_Action.code, 0);
    g_Map.m_NpcInfo[5].state = 0;
    int idled = 0;
    for (int i = 0; i < 20; ++i) {
        farmer.chr.m_Action.Clear();
        // Moving the idle time back makes the wait over for each draw without touching the clock.
        farmer.chr.m_dwIdleTime = g_dwFrameTime - 5000;
        farmer.chr.m_nFrame = farmer.chr.m_nFrameLast;
        EXPECT_TRUE(farmer.chr.UpdateIdle());
        if (farmer.chr.m_Action.code == 5000) {
            ++idled;
            EXPECT_TRUE(farmer.chr.m_nMotion == 4 || farmer.chr.m_nMotion == 5);
        } else {
            EXPECT_EQ(farmer.chr.m_nMotion, 3);
        }
    }
    // An even draw idles and an odd one stands, so among 20 draws both must occur. The count is
    // the same in each run because of the fixed seed.
    EXPECT_GT(idled, 0);
    EXPECT_LT(idled, 20);
}

TEST_F(CharacterActionsTest, HitReactionOnEachAction) {
    ScopedPlayer p(3, 0);
    ScopedPlayer rider(4, 0);
    ScopedNpc horse(6, kPony);
    ScopedNpc farmer(5, kFarmer);
    Mount(rider.chr, horse.chr);
    struct Who {
        CCharacter* chr;
        int motion;
    };
    // The stand of a rider is its riding stand, 16.
    const Who whos[] = {{&p.chr, 174}, {&rider.chr, 16}, {&farmer.chr, 15}};
    struct Case {
        int action;
        bool reacts;
    };
    // Standing (0), sitting (5), idling (5000) and the pose (403) give way to the hit. Attack 294,
    // move 257 and 312 go on undisturbed, so damage does not interrupt them.
    const Case cases[] = {{0, true},    {5, true},    {5000, true}, {403, true},
                          {294, false}, {257, false}, {312, false}};
    for (const Who& w : whos)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(w.motion) + " action " + std::to_string(c.action));
            // The NPC gets a state block here as well, because the test reads and writes its pose
            // byte.
            w.chr->CreatePcState();
            w.chr->m_pPcState->flags[9] = 1;
            w.chr->m_Action.Clear();
            w.chr->m_Action.code = c.action;
            w.chr->SetMotion(w.chr->m_bPC ? 16 : 3);
            const int before = w.chr->m_nMotion;
            w.chr->OnDamageTextDone();
            EXPECT_EQ(w.chr->m_Action.code, c.reacts ? 5001 : c.action);
            EXPECT_EQ(w.chr->m_nMotion, c.reacts ? w.motion : before);
            // Only 5 and 403 clear the pose byte, since the hit breaks off the pose itself. After
            // the other actions the byte must survive.
            EXPECT_EQ(w.chr->m_pPcState->flags[9], (c.action == 5 || c.action == 403) ? 0 : 1);
        }
    // A queued knock-back takes over with particle system 24 at its cell.
    const ScopedParticleTypes particles(25);
    farmer.chr.m_Action.Clear();
    farmer.chr.m_NextAction.Clear();
    // A queued knock-back (383) replaces the ordinary hit reaction: it becomes the current action
    // and leaves the queue.
    farmer.chr.m_NextAction.code = 383;
    farmer.chr.m_NextAction.cellX = 9;
    farmer.chr.m_NextAction.cellZ = 2;
    farmer.chr.OnDamageTextDone();
    EXPECT_EQ(farmer.chr.m_Action.code, 383);
    EXPECT_EQ(farmer.chr.m_NextAction.code, 0);
    const auto knock = ScopedParticleTypes::Running(24);
    ASSERT_EQ(knock.size(), 1u);
    // The dust belongs to a place, not to a character, so it has no target and stands at the
    // centre of cell (9, 2): x = 76 and z = 20, at terrain height.
    EXPECT_EQ(knock[0]->m_lTargetUnique, -1);
    EXPECT_FLOAT_EQ(knock[0]->m_vPos.x, 9 * 8.0f + 4.0f);
    EXPECT_FLOAT_EQ(knock[0]->m_vPos.y, g_Map.GetTerrainHeight(9, 2));
    EXPECT_FLOAT_EQ(knock[0]->m_vPos.z, 2 * 8.0f + 4.0f);
    EXPECT_EQ(g_ParticleManager.m_vecParticleSystem.size(), 1u);
}

TEST_F(CharacterActionsTest, LaunchOnlyAtTheEventFrameByNpcModel) {
    // Kinds 28 to 31 take the farmer's model with an attack whose key
    // frame 6 lies inside its 12 frames.
    for (int kind : {28, 29, 30, 31}) {
        g_Player_Manager.m_pNpcModelInfo[kind] = g_Player_Manager.m_pNpcModelInfo[kFarmer];
        // Sets the event frame of motion 10 for the copied model, so that the frames 5, 6 and 7
        // below lie before, on and after it.
        g_Player_Manager.m_pNpcModelInfo[kind].m_Motions[10].nFrame = 6;
    }
    ScopedOwn own(0, 900);
    own.chr.CreatePcState();
    own.chr.PlaceAtCell(5, 5);
    own.chr.SetMotion(0);
    struct Case {
        int kind;
        int frame;
        bool result;
        bool flies;
    };
    // The result tells whether the kind throws at all, not whether something flew: kinds 29 and 31
    // return true on other frames too, but launch on frame 6 alone. A launch test of "at or after"
    // would throw again on frame 7.
    const Case cases[] = {
        {29, 5, true, false}, {29, 6, true, true},   {31, 6, true, true},
        {31, 7, true, false}, {30, 6, false, false}, {28, 6, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " frame " + std::to_string(c.frame));
        // Frees all slots, so the count belongs to this case and a new item is found in slot 0.
        for (CFlyingItem& f : g_Player_Manager.m_FlyingItems)
            f.Reset();
        ScopedNpc npc(8, c.kind);
        npc.chr.PlaceAtCell(8, 5);
        ASSERT_EQ(npc.chr.SetMotion(10), 0);
        npc.chr.m_nFrameLast = 11;
        npc.chr.m_nFrame = c.frame;
        npc.chr.m_Action.Clear();
        npc.chr.m_Action.code = 294;
        // The target is given by its table index as well as by its unique id; the flying item
        // keeps the index.
        npc.chr.m_Action.target = CCharacter::kOwnIndex;
        npc.chr.m_Action.uniq = 900;
        EXPECT_EQ(npc.chr.LaunchProjectile(96, 0), c.result);
        const auto flying = std::count_if(std::begin(g_Player_Manager.m_FlyingItems),
                                          std::end(g_Player_Manager.m_FlyingItems),
                                          [](const CFlyingItem& f) { return !f.IsFree(); });
        EXPECT_EQ(flying, c.flies ? 1 : 0);
        if (c.flies) {
            const CFlyingItem& f = g_Player_Manager.m_FlyingItems[0];
            EXPECT_EQ(f.m_nItemModel, 96);
            EXPECT_EQ(f.m_bTargetKind, 1);
            EXPECT_EQ(f.m_nTarget, CCharacter::kOwnIndex);
            // Either of two bones is accepted as the starting point.
            EXPECT_TRUE(f.m_byBone == 3 || f.m_byBone == 9) << int(f.m_byBone);
            EXPECT_EQ(npc.chr.m_Action.code, 0) << "another's attack ends with the launch";
        }
    }
}

} // namespace
