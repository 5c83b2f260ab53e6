// Mounting, dismounting, the united pair and the hovering companion.
#include "NpcFixture.h"
#include "app/GameRules.h"
#include "platform/MathOps.h"
#include "world/Camera.h"

#include <algorithm>
#include <string>

#include <cmath>

using namespace npctest;
using chrtest::ScopedNpc;
using chrtest::ScopedPlayer;

namespace {

// Drives riding and uniting through the shared character, NPC and camera globals, then checks the
// link fields, matrices and effect state that result. RideUniteTest prepares the own character; a
// typical test then places a player in the player table, ties it to a horse in an NPC slot and
// makes the call under test. Rider and horse point at one another through m_LinkInfo.lkIdx, so
// both ends are checked. UniteCompanionTest adds a companion whose unite effect is anchored to its
// partner. Cells are 8 units wide, which puts a cell's centre at cell * 8 + 4 in world space.
constexpr int kRideHorseSlot = 7;
constexpr int kRideHorseKind = 6;
// These short values have to match the yaw the characters are given, not the exact angle. The sine
// of 3.141 is about 0.0006, some sixty times the 1e-5 tolerance in ExpectRideYawAt, so a more
// exact pi would fail the checks.
constexpr float kRidePi = 3.141f;
constexpr float kRideHalfPi = 1.5705f;

CharAction RideAction(int nCode, int nKind, int nCellX, int nCellZ, int nSkill) {
    CharAction a = {};
    a.Clear();
    a.code = nCode;
    a.kind = nKind;
    a.cellX = nCellX;
    a.cellZ = nCellZ;
    a.skill = nSkill;
    return a;
}

// The motion row that a motion request gives a set-up player of the model.
int RideMotionRowOf(const CCharacter& c, int nMotion) {
    // The row is read from a second player of the same model in slot 40, so the character under
    // test is not disturbed. That slot must be free in the calling test. On failure -100 comes
    // back, meant to match no motion row.
    ScopedPlayer ref(40, c.GetModelIndex());
    g_Pc.m_PcTable[40].nUnique = 4040;
    if (!ref.chr.CreateNonPlayer() || ref.chr.SetMotion(nMotion) != 0)
        return -100;
    return ref.chr.m_nMotion;
}

// Height is left out: the circle test starts some companions above the anchor and cares only about
// the distance on the ground.
float RideHorizontal(const plat::Vec3& a, const plat::Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Element [0][0] holds the cosine and tells 0 from pi; [0][2] and [2][0] hold the sine with its
// sign and tell a left turn from a right one. Row 3 is the translation. Its height is not
// compared, so tests that care about y check it themselves.
void ExpectRideYawAt(const plat::Matrix4& m, float fYaw, float fX, float fZ, const std::string& what) {
    const plat::Matrix4 r = plat::RotationY(fYaw);
    EXPECT_NEAR(m.m[0][0], r.m[0][0], 1e-5f) << what;
    EXPECT_NEAR(m.m[0][2], r.m[0][2], 1e-5f) << what;
    EXPECT_NEAR(m.m[2][0], r.m[2][0], 1e-5f) << what;
    EXPECT_FLOAT_EQ(m.m[3][0], fX) << what;
    EXPECT_FLOAT_EQ(m.m[3][2], fZ) << what;
}

class RideUniteTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        g_Pc.m_MyCharacter.m_nTableIndex = CCharacter::kOwnIndex;
        g_Pc.m_MyCharacter.m_bPC = 1;
        g_Pc.m_MyEntry.nIndex = 0;
        // Heading 0 is what the companion test relies on when it expects the anchor on the
        // partner's left, at a smaller x.
        g_Pc.m_MyCharacter.m_fHeading = 0.0f;
        g_Pc.m_MyCharacter.m_Action.Clear();
        g_Pc.m_MyCharacter.m_Pos.SetCell(kOwnX, kOwnZ);
        g_Pc.m_MyCharacter.m_matWorld = plat::Translation(kOwnX * 8.0f + 4.0f, 0.0f, kOwnZ * 8.0f + 4.0f);
        // The camera is a global, so a glide left by an earlier test would add to the shift
        // measured here.
        g_Camera.ResetGlide();
    }
    void TearDown() override {
        g_Camera.ResetGlide();
        g_Pc.m_MyCharacter.m_Action.Clear();
        g_Pc.m_MyCharacter.m_NextAction.Clear();
        // The own entry goes back to -1, and the actions are cleared, before the base class tears
        // down, so later tests do not find an own character in the middle of a ride.
        g_Pc.m_MyEntry.nIndex = -1;
        NpcFixture::TearDown();
    }
    // A player of a model in a table slot, with its id and cell.
    static void Place(ScopedPlayer& pc, int nSlot, int nId, int nCellX, int nCellZ) {
        // The table entry is filled before the character is created from it. The matrix is then
        // set by hand to the cell's centre, so later checks start from a known place. ASSERT_TRUE
        // needs a void function, as it returns from this helper on failure.
        g_Pc.m_PcTable[nSlot].nUnique = nId;
        g_Pc.m_PcTable[nSlot].nCell = Cell(nCellX, nCellZ);
        ASSERT_TRUE(pc.chr.CreateNonPlayer());
        pc.chr.m_Pos.SetCell(nCellX, nCellZ);
        pc.chr.m_matWorld = plat::Translation(nCellX * 8.0f + 4.0f, 0.0f, nCellZ * 8.0f + 4.0f);
    }
    static void Horse(ScopedNpc& horse, int nRider) {
        g_Map.m_NpcInfo[kRideHorseSlot].uniq = 4400;
        g_Map.m_NpcInfo[kRideHorseSlot].cell = Cell(kOwnX, kOwnZ);
        // Only the horse's end of the link is set, with -1 for no rider; a test that starts
        // mounted must also set link and lkIdx on the rider. The horse's matrix is left alone, and
        // it starts out of view so that a dismount can be seen to show it.
        horse.chr.m_LinkInfo.lkIdx = nRider;
        horse.chr.m_bInView = 0;
    }
};

TEST_F(RideUniteTest, DismountTakesTheSideOfItsDirection) {
    struct Case {
        int dir, dx, dz;
        bool sided;
        float horseYaw, riderYaw, offX, offZ;
        int motion; // the sample has no mount motions: documented, not checked
        int dirAfter;
    };
    // A step across the facing is sided, a step along it or a diagonal one is not. In the first
    // row direction 3 with dz 1 turns the horse to -pi/2 and puts the rider 8 units further in z
    // with yaw 0. The same direction with dx 1 has no side. After a sided dismount directions 0 to
    // 2 end as 1 and 4 to 6 as 5, while 3 and 7 stay.
    const Case cases[] = {
        {3, 0, 1, true, -kRideHalfPi, 0.0f, 0, 8, 22, 3},
        {3, 0, -1, true, -kRideHalfPi, kRidePi, 0, -8, 23, 3},
        {7, 0, 1, true, kRideHalfPi, 0.0f, 0, 8, 23, 7},
        {7, 0, -1, true, kRideHalfPi, kRidePi, 0, -8, 22, 7},
        {4, 1, 0, true, kRidePi, kRideHalfPi, 8, 0, 23, 5},
        {5, -1, 0, true, kRidePi, -kRideHalfPi, -8, 0, 22, 5},
        {6, 1, 0, true, kRidePi, kRideHalfPi, 8, 0, 23, 5},
        {0, 1, 0, true, 0.0f, kRideHalfPi, 8, 0, 22, 1},
        {1, -1, 0, true, 0.0f, -kRideHalfPi, -8, 0, 23, 1},
        {2, -1, 0, true, 0.0f, -kRideHalfPi, -8, 0, 23, 1},
        {3, 1, 0, false, 0, 0, 0, 0, 0, 3},
        {1, 0, 1, false, 0, 0, 0, 0, 0, 1},
        {1, 1, 1, false, 0, 0, 0, 0, 0, 1},
        {5, -1, -1, false, 0, 0, 0, 0, 0, 5},
    };
    for (const Case& c : cases) {
        const std::string what =
            "dir " + std::to_string(c.dir) + " to " + std::to_string(c.dx) + "," + std::to_string(c.dz);
        ScopedPlayer pc(21, 0);
        ScopedNpc horse(kRideHorseSlot, kRideHorseKind);
        Place(pc, 21, 3100, kOwnX, kOwnZ);
        Horse(horse, 21);
        pc.chr.m_LinkInfo.link = 1;
        pc.chr.m_LinkInfo.lkIdx = kRideHorseSlot;
        pc.chr.m_nDir = static_cast<uint8_t>(c.dir);
        const int tx = kOwnX + c.dx, tz = kOwnZ + c.dz;
        // The table moves to the target before the call, while the character's own position is
        // still the horse's cell. The cell check below expects the table's value to be taken over.
        g_Pc.m_PcTable[21].nCell = Cell(tx, tz);

        pc.chr.Dismount(RideAction(351, 0, tx, tz, 0));
        EXPECT_EQ(pc.chr.m_LinkInfo.link, 0) << what;
        // The link is undone on one end only: the rider drops the link flag but keeps the horse's
        // slot, while the horse forgets its rider.
        EXPECT_EQ(pc.chr.m_LinkInfo.lkIdx, kRideHorseSlot) << what << ": the horse stands beside";
        EXPECT_EQ(horse.chr.m_LinkInfo.lkIdx, -1) << what;
        EXPECT_EQ(pc.chr.m_nDir, c.dirAfter) << what;
        EXPECT_EQ(pc.chr.m_Pos.cell[0].cellX, tx) << what << ": the cell from the table";
        const float cx = kOwnX * 8.0f + 4.0f, cz = kOwnZ * 8.0f + 4.0f;
        // With a side, action 351 keeps running and both matrices are set: the horse at the centre
        // of the old cell, the rider one cell beside it. Without one, the action is already
        // cleared, the rider stands at the target's centre and the horse's matrix keeps its
        // untouched start value.
        if (c.sided) {
            EXPECT_EQ(pc.chr.m_Action.code, 351) << what;
            ExpectRideYawAt(horse.chr.m_matWorld, c.horseYaw, cx, cz, what + " horse");
            EXPECT_EQ(horse.chr.m_Pos.cell[0].cellX, kOwnX) << what;
            ExpectRideYawAt(pc.chr.m_matWorld, c.riderYaw, cx + c.offX, cz + c.offZ, what + " rider");
        } else {
            EXPECT_EQ(pc.chr.m_Action.code, 0) << what;
            ExpectRideYawAt(pc.chr.m_matWorld, 0.0f, tx * 8.0f + 4.0f, tz * 8.0f + 4.0f, what + " centre");
            ExpectRideYawAt(horse.chr.m_matWorld, 0.0f, 0.0f, 0.0f, what + " the horse stays");
        }
    }
}

// Same direction and step as the first row of the side table, where model 0 gets a sided dismount.
// Model 2 must take the path without a side: action cleared, direction kept, yaw 0. The table
// still holds the old cell here, so the final place one cell further in z shows the action's own
// cell being used.
TEST_F(RideUniteTest, ModelTwoDismountsWithoutASide) {
    ScopedPlayer pc(22, 2);
    ScopedNpc horse(kRideHorseSlot, kRideHorseKind);
    Place(pc, 22, 3200, kOwnX, kOwnZ);
    Horse(horse, 22);
    pc.chr.m_LinkInfo.link = 1;
    pc.chr.m_LinkInfo.lkIdx = kRideHorseSlot;
    pc.chr.m_nDir = 3;
    pc.chr.Dismount(RideAction(351, 0, kOwnX, kOwnZ + 1, 0));
    EXPECT_EQ(pc.chr.m_Action.code, 0);
    EXPECT_EQ(pc.chr.m_nDir, 3);
    ExpectRideYawAt(pc.chr.m_matWorld, 0.0f, kOwnX * 8.0f + 4.0f, (kOwnZ + 1) * 8.0f + 4.0f, "model 2");
}

TEST_F(RideUniteTest, MountAndDismountRestoreTheLinkAndGlideTheCamera) {
    CCharacter& me = g_Pc.m_MyCharacter;
    struct Case {
        int frameLast, steps;
    };
    // The glide takes m_nFrameLast + 1 steps but at least one. A last frame of 5 gives 6 steps,
    // and -1 gives 0, which is raised to 1.
    for (const Case c : {Case{5, 6}, Case{-1, 1}}) {
        ScopedNpc horse(kRideHorseSlot, kRideHorseKind);
        Horse(horse, -1);
        // The horse stands one cell away in x and 2 units up, so both the 8 unit camera shift and
        // the rider's later height can be told from the start values.
        horse.chr.m_matWorld = plat::Translation((kOwnX + 1) * 8.0f + 4.0f, 2.0f, kOwnZ * 8.0f + 4.0f);
        me.m_matWorld = plat::Translation(kOwnX * 8.0f + 4.0f, 0.0f, kOwnZ * 8.0f + 4.0f);
        me.m_nFrameLast = c.frameLast;
        me.m_nDir = 1;
        const int rx = kOwnX + 1, rz = kOwnZ;
        me.StartMount(RideAction(355, kRideHorseSlot, rx, rz, 1));
        EXPECT_EQ(me.m_LinkInfo.link, 1);
        EXPECT_EQ(me.m_LinkInfo.lkIdx, kRideHorseSlot);
        EXPECT_EQ(horse.chr.m_LinkInfo.lkIdx, CCharacter::kOwnIndex);
        EXPECT_EQ(g_Map.m_NpcInfo[kRideHorseSlot].masterUniq, kOwnId);
        EXPECT_EQ(me.m_Action.code, 355);
        EXPECT_EQ(me.m_Pos.cell[0].cellX, rx);
        const int steps = std::max(1, me.m_nFrameLast + 1);
        EXPECT_EQ(steps, c.steps) << "the motion's frames decide the glide";
        // The own motion step carries the camera one step a frame.
        for (int k = 0; k < steps; ++k) {
            // Checked before the step is taken: the shift must still be short of 8 units, so a
            // glide that arrives early fails here and one that arrives late fails after the loop.
            EXPECT_LT(g_Camera.GlideShift().x, 8.0f - 1e-4f) << "step " << k;
            g_Pc.m_MyCharacter.StepMove(0);
        }
        EXPECT_NEAR(g_Camera.GlideShift().x, 8.0f, 1e-4f) << "at the ride cell";
        EXPECT_NEAR(g_Camera.GlideShift().z, 0.0f, 1e-4f);
        EXPECT_FALSE(g_Camera.StepGlide()) << "the glide has ended";
        // The mount's end takes the glide's offset away and puts the rider
        // where its horse stands, as the camera now shows it.
        EXPECT_NEAR(me.m_matWorld.m[3][0], kOwnX * 8.0f + 4.0f, 1e-4f) << "beside the horse while mounting";
        // A frame past the last one marks the motion as finished, which lets UpdateAction end the
        // mount at once instead of playing it through.
        me.m_nFrame = me.m_nFrameLast + 1;
        g_Pc.m_MyCharacter.UpdateAction();
        EXPECT_EQ(me.m_Action.code, 0);
        EXPECT_NEAR(g_Camera.GlideShift().x, 0.0f, 1e-6f);
        EXPECT_NEAR(me.m_matWorld.m[3][0], (kOwnX + 1) * 8.0f + 4.0f, 1e-4f);
        EXPECT_NEAR(me.m_matWorld.m[3][1], 2.0f, 1e-4f);
        EXPECT_NEAR(me.m_matWorld.m[3][2], kOwnZ * 8.0f + 4.0f, 1e-4f);

        // Back down toward the cell the rider came from.
        me.m_Pos.SetCell(rx, rz);
        // The target is one cell beyond the ride cell in x, so the new position can be told from
        // both the start cell and the horse's cell.
        me.Dismount(RideAction(351, 0, kOwnX + 2, kOwnZ, 0));
        EXPECT_EQ(me.m_LinkInfo.link, 0);
        EXPECT_EQ(me.m_LinkInfo.lkIdx, kRideHorseSlot) << "the horse stands beside";
        EXPECT_EQ(horse.chr.m_LinkInfo.lkIdx, -1);
        EXPECT_EQ(horse.chr.m_bInView, 1) << "the horse is shown";
        EXPECT_EQ(me.m_Pos.cell[0].cellX, kOwnX + 2);
        EXPECT_EQ(g_Camera.m_nGlideFrames, std::max(1, me.m_nFrameLast + 1));
        // The dismount has started a glide of its own; without the reset it would carry over into
        // the second case.
        g_Camera.ResetGlide();
    }
}

// Unlike the own character's mount, no camera is involved. The rider's matrix stays on its old
// cell until UpdateAction ends action 355, then takes the horse's x, y and z. Direction 7 gives
// the yaw of pi/2, the same as the horse's yaw for that direction in the dismount table.
TEST_F(RideUniteTest, AnotherRidersMountEndsOnItsHorse) {
    ScopedPlayer pc(12, 0);
    Place(pc, 12, 3012, kOwnX - 2, kOwnZ);
    ScopedNpc horse(kRideHorseSlot, kRideHorseKind);
    Horse(horse, -1);
    horse.chr.m_matWorld = plat::Translation((kOwnX - 1) * 8.0f + 4.0f, 1.5f, kOwnZ * 8.0f + 4.0f);
    pc.chr.m_nDir = 7;
    pc.chr.StartMount(RideAction(355, kRideHorseSlot, kOwnX - 1, kOwnZ, 1));
    ASSERT_EQ(pc.chr.m_Action.code, 355);
    EXPECT_NEAR(pc.chr.m_matWorld.m[3][0], (kOwnX - 2) * 8.0f + 4.0f, 1e-4f) << "beside it while mounting";
    pc.chr.m_nFrame = pc.chr.m_nFrameLast + 1;
    pc.chr.UpdateAction();
    EXPECT_EQ(pc.chr.m_Action.code, 0);
    ExpectRideYawAt(pc.chr.m_matWorld, kRideHalfPi, (kOwnX - 1) * 8.0f + 4.0f, kOwnZ * 8.0f + 4.0f,
                    "on the horse");
    EXPECT_NEAR(pc.chr.m_matWorld.m[3][1], 1.5f, 1e-4f);
}

TEST_F(RideUniteTest, KindsThatCannotUniteLoseTheUniteByte) {
    struct Case {
        int model, job;
        uint8_t unite;
    };
    // Model 2 keeps the byte even with job 0; the other models here keep it only with jobs 35 and
    // 51.
    const Case cases[] = {{0, 0, 0}, {1, 12, 0}, {3, 34, 0}, {2, 0, 1}, {0, 35, 1}, {1, 51, 1}};
    for (const Case& c : cases) {
        ScopedPlayer pc(23, c.model);
        Place(pc, 23, 3300, kOwnX + 3, kOwnZ);
        // The job is written to the table before CreatePcState and SetLinkInfo run, so that the
        // choice of who may unite can depend on it.
        g_Pc.m_PcTable[23].nJob = c.job;
        pc.chr.CreatePcState();
        pc.chr.CreateUniteEffect();
        CharLinkInfo link;
        link.unite = 1;
        link.uniteUniq = kOwnId;
        pc.chr.SetLinkInfo(link);
        EXPECT_EQ(pc.chr.m_LinkInfo.unite, c.unite) << "model " << c.model << " job " << c.job;
        // The partner's id survives even where the unite byte is dropped, so a set uniteUniq alone
        // does not mean that two characters are united.
        EXPECT_EQ(pc.chr.m_LinkInfo.uniteUniq, kOwnId);
    }
}

// Only the rider is given link data, and SetLinkInfo writes the rider's table slot, 24, into the
// horse. With slot 300 the rider still stores the value, but no NPC may be touched.
TEST_F(RideUniteTest, LinkInfoTellsTheNpcItsRider) {
    ScopedPlayer pc(24, 0);
    ScopedNpc horse(kRideHorseSlot, kRideHorseKind);
    Place(pc, 24, 3400, kOwnX, kOwnZ);
    CharLinkInfo link;
    link.link = 1;
    link.lkIdx = kRideHorseSlot;
    pc.chr.SetLinkInfo(link);
    EXPECT_EQ(horse.chr.m_LinkInfo.lkIdx, 24);

    link.lkIdx = 300; // outside the table: nothing is written
    pc.chr.SetLinkInfo(link);
    EXPECT_EQ(pc.chr.m_LinkInfo.lkIdx, 300);
}

TEST_F(RideUniteTest, MoveUnitedPairPlacesRiderAndHorse) {
    ScopedPlayer pc(25, 2);
    ScopedNpc horse(kRideHorseSlot, kRideHorseKind);
    Place(pc, 25, 3500, kOwnX, kOwnZ);
    Horse(horse, 25);
    pc.chr.CreatePcState();
    pc.chr.m_LinkInfo.link = 1;
    pc.chr.m_LinkInfo.lkIdx = kRideHorseSlot;
    pc.chr.m_LinkInfo.unite = 1;
    pc.chr.m_LinkInfo.uniteUniq = kOwnId;
    const int x = 120, z = 130;
    // One call moves both ends: the centre of cell 120, 130 is 964, 1044 for rider and horse
    // alike. It also ends the union, leaving unite at 0 and uniteUniq at -1.
    pc.chr.MoveUnitedPair(Cell(x, z));
    ExpectRideYawAt(pc.chr.m_matWorld, 0.0f, x * 8.0f + 4.0f, z * 8.0f + 4.0f, "rider");
    ExpectRideYawAt(horse.chr.m_matWorld, 0.0f, x * 8.0f + 4.0f, z * 8.0f + 4.0f, "horse");
    EXPECT_EQ(pc.chr.m_Pos.cell[0].cellX, x);
    EXPECT_EQ(pc.chr.m_Pos.cell[0].cellZ, z);
    EXPECT_EQ(horse.chr.m_Pos.cell[0].cellX, x);
    EXPECT_EQ(horse.chr.m_Pos.cell[0].cellZ, z);
    EXPECT_EQ(pc.chr.m_LinkInfo.unite, 0);
    EXPECT_EQ(pc.chr.m_LinkInfo.uniteUniq, -1);

    // Not united: only the unite bytes are reset; a cell off the map places nothing.
    pc.chr.m_LinkInfo.uniteUniq = 77;
    pc.chr.MoveUnitedPair(Cell(10, 10));
    EXPECT_EQ(pc.chr.m_Pos.cell[0].cellX, x);
    EXPECT_EQ(pc.chr.m_LinkInfo.uniteUniq, -1);
    // The byte is set again before each of the two calls, otherwise they would stop at the check
    // for a union and not reach the one for the cell. On a map of 512 by 512 cells, 512 * 512 is
    // the first index past the end.
    pc.chr.m_LinkInfo.unite = 1;
    pc.chr.MoveUnitedPair(-5);
    pc.chr.m_LinkInfo.unite = 1;
    pc.chr.MoveUnitedPair(512 * 512);
    EXPECT_EQ(pc.chr.m_Pos.cell[0].cellX, x);
}

// Unite ties the companion to the own character by id and starts the effect last, once the state,
// the effect object and the link exist. It writes table slot 26, so the player passed in must have
// been made for that slot.
class UniteCompanionTest : public RideUniteTest {
protected:
    // A model-2 companion united with the own character.
    void Unite(ScopedPlayer& pc) {
        Place(pc, 26, 3600, kOwnX + 2, kOwnZ + 2);
        pc.chr.CreatePcState();
        pc.chr.CreateUniteEffect();
        pc.chr.m_LinkInfo.unite = 1;
        pc.chr.m_LinkInfo.uniteUniq = kOwnId;
        pc.chr.StartUniteEffect();
    }
};

TEST_F(UniteCompanionTest, StartsBesideThePartner) {
    ScopedPlayer pc(26, 2);
    Unite(pc);
    const CharUniteEffect& e = *pc.chr.m_pUniteEffect;
    EXPECT_EQ(e.state, 0);
    EXPECT_EQ(e.side, 1);
    EXPECT_FLOAT_EQ(e.anchor.x, kOwnX * 8.0f + 4.0f - 4.0f) << "left of a partner facing 0";
    EXPECT_FLOAT_EQ(e.anchor.z, kOwnZ * 8.0f + 4.0f);
    // The anchor hangs 15 units above the ground of the partner's cell and half a cell to the
    // side, not above the companion's own cell two cells away.
    EXPECT_FLOAT_EQ(e.anchor.y, g_Map.GetTerrainHeight(kOwnX, kOwnZ) + 15.0f);
    EXPECT_FLOAT_EQ(pc.chr.m_vScale[0], 0.5f);
    EXPECT_FLOAT_EQ(pc.chr.m_fUniteClock, static_cast<float>(kNow));
}

TEST_F(UniteCompanionTest, StateDoesNotChangeWhileAttacking) {
    ScopedPlayer pc(26, 2);
    Unite(pc);
    // The companion's own action blocks the change, not the partner's. State 2 is asked for, yet
    // both state and speed must keep their start values.
    for (int code : {294, 377}) {
        pc.chr.m_Action.code = code;
        pc.chr.SetUniteState(2);
        EXPECT_EQ(pc.chr.m_pUniteEffect->state, 0) << code;
        EXPECT_FLOAT_EQ(pc.chr.m_pUniteEffect->speed, 0.2f);
    }
    pc.chr.m_Action.code = 312;
    pc.chr.SetUniteState(1);
    EXPECT_EQ(pc.chr.m_pUniteEffect->state, 0) << "nor during a death";
    pc.chr.m_Action.Clear();
    pc.chr.SetUniteState(1);
    EXPECT_EQ(pc.chr.m_pUniteEffect->state, 1);
    // The state change also picks a motion. The expected row comes from a fresh player of the same
    // model, since rows differ from the motion numbers asked for.
    EXPECT_EQ(pc.chr.m_nMotion, RideMotionRowOf(pc.chr, 7));
}

TEST_F(UniteCompanionTest, CircleKeepsItsDistanceToTheAnchor) {
    ScopedPlayer pc(26, 2);
    Unite(pc);
    CharUniteEffect& e = *pc.chr.m_pUniteEffect;
    pc.chr.SetUniteState(2);
    ASSERT_EQ(e.state, 2);
    e.speed = 0.5f;
    struct Start {
        float dx, dy, dz;
    };
    // The radii are 6, then 5 from -3 and 4 with the height ignored, then 0 for a start right
    // above the anchor. The last is raised to 0.01, so there is still a circle to move on.
    for (const Start s : {Start{6.0f, 0.0f, 0.0f}, Start{-3.0f, 2.0f, 4.0f}, Start{0.0f, 3.0f, 0.0f}}) {
        e.current = {e.anchor.x + s.dx, e.anchor.y + s.dy, e.anchor.z + s.dz};
        const plat::Vec3 start = e.current;
        const float radius = std::max(0.01f, std::hypot(s.dx, s.dz));
        for (int k = 1; k <= 100; ++k) {
            StoreFrameTime(kNow + 16u * static_cast<uint32_t>(k));
            plat::Matrix4 m = pc.chr.m_matWorld;
            pc.chr.UpdateUniteEffect(m);
            ASSERT_NEAR(RideHorizontal(e.current, e.anchor), radius, 1e-3f) << "step " << k;
            EXPECT_FLOAT_EQ(m.m[3][0], e.matWorld.m[3][0]);
        }
        // On a circle, a distance of half the radius from the start means at least about 29
        // degrees away from it, so a companion that merely trembles in place fails.
        EXPECT_GT(RideHorizontal(e.current, start), radius * 0.5f) << "it moves round";
    }
}

// A companion that rides draws at its unite effect: during a move the
// effect steps only once it lags 4 units behind, otherwise every frame.
TEST_F(UniteCompanionTest, RenderMatrixStepsTheEffectAfterFourUnitsOfAMove) {
    ScopedPlayer pc(26, 2);
    Unite(pc);
    pc.chr.m_LinkInfo.link = 1;
    ASSERT_TRUE(pc.chr.IsUniteLinked());
    CharUniteEffect& e = *pc.chr.m_pUniteEffect;
    const plat::Vec3 w{pc.chr.m_matWorld.m[3][0], pc.chr.m_matWorld.m[3][1], pc.chr.m_matWorld.m[3][2]};
    const struct {
        const char* what;
        int action;
        float dx, dz; // the effect's lag behind the character
        bool steps;
    } cases[] = {
        {"moving, 3.9 units behind", 257, 3.9f, -3.9f, false},
        {"moving, 4 units behind in x", 257, 4.0f, 0.0f, true},
        {"moving, 4 units behind in z", 257, 0.0f, -4.0f, true},
        {"standing, 1 unit behind", 0, 1.0f, 0.0f, true},
    };
    uint32_t now = kNow;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pc.chr.m_Action.Clear();
        pc.chr.m_Action.code = c.action;
        e.state = 0;
        e.matWorld = plat::Translation(w.x + c.dx, w.y + 7.0f, w.z + c.dz);
        const float phase = e.phase;
        // The clock runs on from case to case, so a step has 16 ms to work with and must raise the
        // phase. An unchanged phase then means that no step was taken.
        now += 16;
        StoreFrameTime(now);
        const plat::Matrix4 m = pc.chr.GetRenderMatrix();
        EXPECT_FLOAT_EQ(m.m[3][0], e.matWorld.m[3][0]);
        EXPECT_FLOAT_EQ(m.m[3][1], e.matWorld.m[3][1]);
        EXPECT_FLOAT_EQ(m.m[3][2], e.matWorld.m[3][2]);
        if (c.steps) {
            EXPECT_GT(e.phase, phase);
            // The effect was put 7 units above the character. A step works the matrix out again
            // from the character's place, so the drawn height must leave that value by more than a
            // unit.
            EXPECT_GT(std::fabs(m.m[3][1] - (w.y + 7.0f)), 1.0f) << "drawn from the character's place";
        } else {
            EXPECT_EQ(e.phase, phase);
            EXPECT_FLOAT_EQ(m.m[3][0], w.x + c.dx) << "drawn where the effect stands";
            EXPECT_FLOAT_EQ(m.m[3][1], w.y + 7.0f);
        }
    }
}

TEST_F(UniteCompanionTest, FollowsThePartnersAction) {
    CCharacter& me = g_Pc.m_MyCharacter;
    ScopedPlayer pc(26, 2);
    Unite(pc);
    me.m_Action.code = 257;
    const plat::Matrix4 before = pc.chr.m_matWorld;
    SyncUnitePartner(&pc.chr);
    EXPECT_EQ(pc.chr.m_pUniteEffect->state, 1);
    EXPECT_NE(pc.chr.m_matWorld.m[3][0], before.m[3][0]) << "moved toward the anchor";
    EXPECT_FLOAT_EQ(pc.chr.m_matWorld.m[3][0], pc.chr.m_pUniteEffect->matWorld.m[3][0]);
    // The partner attacks, not the companion, so the state is free to change to 2; the same code
    // on the companion itself would hold it back.
    me.m_Action.code = 294;
    SyncUnitePartner(&pc.chr);
    EXPECT_EQ(pc.chr.m_pUniteEffect->state, 2);

    // An absent partner: nothing.
    pc.chr.m_pUniteEffect->state = 0;
    pc.chr.m_LinkInfo.uniteUniq = 5555;
    const plat::Matrix4 still = pc.chr.m_matWorld;
    SyncUnitePartner(&pc.chr);
    EXPECT_EQ(pc.chr.m_pUniteEffect->state, 0);
    EXPECT_EQ(pc.chr.m_matWorld.m[3][0], still.m[3][0]);

    // Riding without a partner: its own action decides, the matrix stays.
    pc.chr.m_LinkInfo.unite = 0;
    pc.chr.m_LinkInfo.link = 1;
    pc.chr.m_Action.code = 257;
    SyncUnitePartner(&pc.chr);
    EXPECT_EQ(pc.chr.m_pUniteEffect->state, 1);
    EXPECT_EQ(pc.chr.m_matWorld.m[3][0], still.m[3][0]);
    SyncUnitePartner(nullptr);
}

// Model 0 with job 35 may unite, but here it only rides. In the test above a riding model 2
// without a partner takes state 1 from its own action; this kind must stay at 0.
TEST_F(UniteCompanionTest, ARiderKindOnlyFollowsWhenUnited) {
    ScopedPlayer pc(27, 0);
    Place(pc, 27, 3700, kOwnX + 2, kOwnZ);
    g_Pc.m_PcTable[27].nJob = 35;
    pc.chr.CreatePcState();
    pc.chr.CreateUniteEffect();
    pc.chr.m_LinkInfo.link = 1;
    pc.chr.m_Action.code = 257;
    SyncUnitePartner(&pc.chr);
    EXPECT_EQ(pc.chr.m_pUniteEffect->state, 0);
}

TEST(VectorHeading, QuadrantsAndAxes) {
    const float pi = 3.14159f;
    struct Case {
        float x, z, want;
    };
    // The heading is atan(x / z), shifted by pi when z is positive: down for positive x, up for
    // negative x. So 1, 1 gives 0.785 - 3.142 = -2.356. An x of 0 gives 0 whatever z is. A z of 0
    // counts as 0.00001, which avoids the division by zero and falls on the positive side.
    const Case cases[] = {
        {1.0f, 1.0f, std::atan(1.0f) - pi},
        {1.0f, -1.0f, std::atan(-1.0f)},
        {-1.0f, 1.0f, std::atan(-1.0f) + pi},
        {-1.0f, -1.0f, std::atan(1.0f)},
        {0.0f, 5.0f, 0.0f},
        {0.0f, -5.0f, 0.0f},
        {0.0f, 0.0f, 0.0f},
        {2.0f, 0.0f, std::atan(2.0f / 0.00001f) - pi},
        {-2.0f, 0.0f, std::atan(-2.0f / 0.00001f) + pi},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VectorHeading(c.x, c.z), c.want, 1e-5f) << c.x << "," << c.z;
}

TEST_F(RideUniteTest, PartnerLookupsTreatStrangeLinksAsAbsent) {
    ScopedPlayer pc(28, 0);
    Place(pc, 28, 3800, kOwnX, kOwnZ);
    g_Pc.m_PcTable[28].nJob = 36;
    EXPECT_EQ(GetUnitePartnerCell(nullptr), 0);
    EXPECT_EQ(GetUnitePartnerDirection(nullptr), 0);
    // Without a union the link index decides: 256 is out of range and gives 0, while -1 is a valid
    // way to ask for the own cell. Once unite is set the partner is looked up by id instead, and
    // an unknown id gives 0 for both cell and direction.
    pc.chr.m_LinkInfo.lkIdx = 256;
    EXPECT_EQ(GetUnitePartnerCell(&pc.chr), 0);
    pc.chr.m_LinkInfo.lkIdx = -1;
    EXPECT_EQ(GetUnitePartnerCell(&pc.chr), Cell(kOwnX, kOwnZ)) << "no link asks for the own cell";
    pc.chr.m_LinkInfo.unite = 1;
    pc.chr.m_LinkInfo.uniteUniq = 9999;
    EXPECT_EQ(GetUnitePartnerCell(&pc.chr), 0) << "an absent partner";
    EXPECT_EQ(GetUnitePartnerDirection(&pc.chr), 0);
}

} // namespace
