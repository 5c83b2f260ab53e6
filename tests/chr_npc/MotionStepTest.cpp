// The action events and the per-frame motion step of characters.
#include "NpcFixture.h"
#include "app/DrawHelpers.h"
#include "effect/ParticleManager.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

using namespace npctest;
using chrtest::ScopedNpc;
using chrtest::ScopedPlayer;

namespace {

// Clear gives the fields their empty values after the zeroing, so it has to come before the code
// and the cell are set. Tests that need a skill set it on the result.
CharAction Action(int nCode, int nCellX = 0, int nCellZ = 0) {
    CharAction a = {};
    a.Clear();
    a.code = nCode;
    a.cellX = nCellX;
    a.cellZ = nCellZ;
    return a;
}

// Particle systems of one type placed straight in the manager (no particle
// data is loaded here); all systems go again at the end of the scope.
struct PlacedSystems {
    // The systems placed by Add point to this object's data. The destructor body runs before the
    // members are destroyed, so the systems are gone before the data they point to, and copying is
    // ruled out for the same reason.
    explicit PlacedSystems(int nType) { data.m_Attr.m_iParticleType = nType; }
    ~PlacedSystems() { g_ParticleManager.RemoveAllParticleSys(); }
    PlacedSystems(const PlacedSystems&) = delete;
    PlacedSystems& operator=(const PlacedSystems&) = delete;

    // The manager owns the new system through a unique_ptr, so the returned reference stays valid
    // when the vector grows and a test can hold several. It ends with the scope of PlacedSystems.
    CParticleSystem& Add(int lTargetUnique, int nTargetIndex, int nOwner) {
        auto sys = std::make_unique<CParticleSystem>();
        sys->m_bActive = 1;
        sys->m_pData = &data;
        sys->m_lTargetUnique = lTargetUnique;
        sys->m_nTargetIndex = nTargetIndex;
        sys->m_nOwner = nOwner;
        sys->m_fLife = 100.0f;
        g_ParticleManager.m_vecParticleSystem.push_back(std::move(sys));
        return *g_ParticleManager.m_vecParticleSystem.back();
    }

    CParticleData data;
};

// Tests put a character into a chosen action, frame and frame start, set the frame time with
// StoreFrameTime, make one call and read the fields. Since kNow is fixed, the elapsed time is
// exact and results can be compared to the millisecond.
class MotionStepTest : public NpcFixture {
protected:
    // An NPC of the sample (kind 0, a wolf) set up at a cell.
    void SetUpNpc(ScopedNpc& npc, int nCellX, int nCellZ) {
        // The table entry is filled before CreateNonPlayer. The unique number is 900 plus the
        // slot, so slot 11 becomes 911, which the particle tests rely on. A failed ASSERT here
        // leaves this helper but not the calling test.
        g_Map.m_NpcInfo[npc.chr.m_nTableIndex].cell = Cell(nCellX, nCellZ);
        g_Map.m_NpcInfo[npc.chr.m_nTableIndex].uniq = 900 + npc.chr.m_nTableIndex;
        ASSERT_TRUE(npc.chr.CreateNonPlayer());
        TakeObservedCalls();
    }
    // A running motion of nLast + 1 frames, nTime ms each.
    static void Motion(CCharacter& c, int nFrame, int nLast, float fTime) {
        // The frame start is not touched, so a test of the frame stepping sets m_dwFrameStart
        // itself. A frame of nLast + 1 stands for a motion that has run out.
        c.m_nFrame = nFrame;
        c.m_nFrameLast = nLast;
        c.m_fFrameTime = fTime;
    }
};

// Attack and pose skills from the server at the ends of the int range are
// neither offset into a motion nor wrapped; one in range still is.
TEST_F(MotionStepTest, AttackAndPoseSkillsAtTheEndsOfTheIntRange) {
    ScopedNpc npc(10, 4); // a townsman with every motion
    SetUpNpc(npc, kOwnX, kOwnZ);
    ScopedPlayer pc(12, 0);
    g_Pc.m_PcTable[12].nUnique = 3012;
    g_Pc.m_PcTable[12].nCell = Cell(kOwnX + 2, kOwnZ);
    ASSERT_TRUE(pc.chr.CreateNonPlayer());
    pc.chr.CreatePcState();
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    for (CCharacter* c : {&npc.chr, &pc.chr}) {
        // An attack adds 10 or 15 to the skill and a pose adds 20, so kMax would wrap with each of
        // them, while kMax - 15 and kMax - 20 land exactly on kMax, far beyond the motion table.
        // kMotionCount is already past the table without an offset.
        for (int skill : {kMax, kMax - 10, kMax - 15, kMax - 20, kMin, -1, Player_Manager::kMotionCount}) {
            SCOPED_TRACE(std::to_string(c->m_bPC) + " skill " + std::to_string(skill));
            c->m_Action.Clear();
            // Starts from a known motion, so a wrongly accepted skill would show as a change. The
            // action code still becomes 294; it is just the motion that stays.
            c->SetMotion(c->m_bPC ? 0 : 3);
            const int before = c->m_nMotion;
            CharAction attack = Action(294, kOwnX + 1, kOwnZ);
            attack.skill = skill;
            c->SetActionEvent(attack);
            EXPECT_EQ(c->m_Action.code, 294);
            EXPECT_EQ(c->m_nMotion, before);
            CharAction pose = Action(275);
            pose.skill = skill;
            if (skill > 0) { // poses 20..23 come from skills 0..3
                c->SetActionEvent(pose);
                EXPECT_EQ(c->m_nMotion, before);
            }
        }
    }
    // The loop leaves its last action behind, so it is cleared before the valid skill is tried: 5
    // + 15 gives motion 20.
    npc.chr.m_Action.Clear();
    CharAction attack = Action(294, kOwnX + 1, kOwnZ);
    attack.skill = 5;
    npc.chr.SetActionEvent(attack);
    EXPECT_EQ(npc.chr.m_nMotion, 20) << "skill 5 and up: motion skill + 15";
}

TEST_F(MotionStepTest, AMoveDuringAMoveChangesOnlyTheDestination) {
    ScopedNpc npc(10, 4); // a townsman with a moving motion
    SetUpNpc(npc, kOwnX, kOwnZ);
    npc.chr.SetActionEvent(Action(257, kOwnX + 3, kOwnZ));
    ASSERT_EQ(npc.chr.m_Action.code, 257);
    EXPECT_EQ(npc.chr.m_nMotion, 7);
    EXPECT_EQ(npc.chr.m_dwFrameStart, kNow);
    EXPECT_EQ(npc.chr.m_Pos.cell[1].cellX, kOwnX) << "the step cell from the table";

    // Frame 2 and a clock 40 ms later make a restart visible: it would change the frame or move
    // the frame start off kNow.
    const int frame = npc.chr.m_nFrame = 2;
    StoreFrameTime(kNow + 40);
    npc.chr.SetActionEvent(Action(257, kOwnX + 5, kOwnZ + 1));
    EXPECT_EQ(npc.chr.m_Pos.cell[2].cellX, kOwnX + 5);
    EXPECT_EQ(npc.chr.m_Pos.cell[2].cellZ, kOwnZ + 1);
    // Three places differ after the second event: m_Pos has the new destination, m_EventAction the
    // last event, and m_Action still the first move.
    EXPECT_EQ(npc.chr.m_Action.cellX, kOwnX + 3) << "the action goes on";
    EXPECT_EQ(npc.chr.m_dwFrameStart, kNow) << "the frame timing is kept";
    EXPECT_EQ(npc.chr.m_nFrame, frame);
    EXPECT_EQ(npc.chr.m_EventAction.cellX, kOwnX + 5);
}

// UpdateMotionFrame returns 375 for a character to be removed and -1 otherwise. The limit lies
// between 31 and 32 cells. The own horse and a player uniting with the own character are kept
// beyond it.
TEST_F(MotionStepTest, FarCharactersAreReportedForRemoval) {
    struct Case {
        const char* what;
        bool player;
        int dx;
        bool ownHorse, unites;
        int want;
    };
    const Case cases[] = {
        {"NPC 31 cells away", false, 31, false, false, -1},
        {"NPC 32 cells away", false, 32, false, false, 375},
        {"the own horse 40 cells away", false, 40, true, false, -1},
        {"player 31 cells away", true, 31, false, false, -1},
        {"player 32 cells away", true, 32, false, false, 375},
        {"uniting player 50 cells away", true, 50, false, true, -1},
    };
    for (const Case& c : cases) {
        if (c.player) {
            ScopedPlayer pc(20, 0);
            g_Pc.m_PcTable[20].nCell = Cell(kOwnX + c.dx, kOwnZ);
            // Uniting protects a player when the partner is the own character; 12345 is somebody
            // else.
            pc.chr.m_LinkInfo.uniteUniq = c.unites ? kOwnId : 12345;
            Motion(pc.chr, 0, 9, 100.0f);
            // With the frame start at the current time no frame is due, so the distance alone
            // decides the result.
            pc.chr.m_dwFrameStart = kNow;
            EXPECT_EQ(pc.chr.UpdateMotionFrame(), c.want) << c.what;
        } else {
            ScopedNpc npc(11, 0);
            // NPCs are placed to the left and players to the right, so the distance is tried with
            // both signs.
            SetUpNpc(npc, kOwnX - c.dx, kOwnZ);
            g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = c.ownHorse ? 11 : -1;
            g_Map.m_NpcInfo[11].effectFlag = 1;
            PlacedSystems area(84);
            // 911 is the unique number of the NPC in slot 11 and 912 a stranger's. The horse must
            // end its own area effect and leave the other running.
            const CParticleSystem& own = area.Add(911, 0, -1);
            const CParticleSystem& other = area.Add(912, 0, -1);
            EXPECT_EQ(npc.chr.UpdateMotionFrame(), c.want) << c.what;
            // The own horse far away loses its area effect.
            const bool cleared = c.ownHorse;
            EXPECT_EQ(g_Map.GetNpcEffectFlag(11), cleared ? 0 : 1) << c.what;
            EXPECT_EQ(own.m_bEnding, cleared ? 1 : 0) << c.what;
            EXPECT_EQ(other.m_bEnding, 0) << c.what;
        }
    }
}

// Whole frames are taken off the elapsed time and the frame start moves by just those: 250 ms at
// 100 ms a frame gives two steps, and the start becomes kNow - 250 + 200 = kNow - 50. The blend is
// written when no step is due, as with 50 ms (0.5); after a step it keeps the 0 set before the
// call.
TEST_F(MotionStepTest, WholeFramesStepAndKeepTheRemainder) {
    ScopedNpc npc(12, 0);
    SetUpNpc(npc, kOwnX, kOwnZ);
    struct Case {
        uint32_t elapsed;
        int frame;
        uint32_t start; // m_dwFrameStart after the step
        float frac;
    };
    const Case cases[] = {
        {50, 3, kNow - 50, 0.5f},   // between frames: the blend only
        {100, 4, kNow, 0.0f},       // one whole frame
        {250, 5, kNow - 50, 0.0f},  // 2.5 frames: two steps, half a frame kept
        {1030, 13, kNow - 30, 0.0f} // ten steps
    };
    for (const Case& c : cases) {
        npc.chr.m_Action = Action(5001);
        // The last frame is 40, so even ten steps from frame 3 stay clear of the motion's end.
        Motion(npc.chr, 3, 40, 100.0f);
        npc.chr.m_dwFrameStart = kNow - c.elapsed;
        npc.chr.m_fFrac = 0.0f;
        // Starting at 7 shows that the counter is raised and not set. It goes up by one for the
        // call, whether no frame is stepped or ten.
        g_nFrameDrawCounts[0] = 7;
        EXPECT_EQ(npc.chr.UpdateMotionFrame(), -1) << c.elapsed;
        EXPECT_EQ(npc.chr.m_nFrame, c.frame) << c.elapsed;
        EXPECT_EQ(npc.chr.m_dwFrameStart, c.start) << c.elapsed;
        EXPECT_FLOAT_EQ(npc.chr.m_fFrac, c.frac) << c.elapsed;
        EXPECT_EQ(g_nFrameDrawCounts[0], 8u) << "one stepped character";
    }
    // The counter is a global and would carry its value into later tests.
    g_nFrameDrawCounts[0] = 0;
}

TEST_F(MotionStepTest, FrozenCharactersDoNotStep) {
    ScopedNpc npc(13, 0);
    SetUpNpc(npc, kOwnX, kOwnZ);
    for (const uint8_t state : {5, 11}) {
        g_Map.m_NpcInfo[13].state = state;
        npc.chr.m_Action = Action(5001);
        Motion(npc.chr, 2, 10, 100.0f);
        // 500 ms at 100 ms a frame would be five steps; in states 5 and 11 neither the frame nor
        // the frame start may move.
        npc.chr.m_dwFrameStart = kNow - 500;
        EXPECT_EQ(npc.chr.UpdateMotionFrame(), -1);
        EXPECT_EQ(npc.chr.m_nFrame, 2) << int(state);
        EXPECT_EQ(npc.chr.m_dwFrameStart, kNow - 500);
    }
    // Back in state 0, the zero frame time below is the one thing left that can hold the frame, as
    // the frame start is still 500 ms old.
    g_Map.m_NpcInfo[13].state = 0;
    // A frame time that is not positive steps nothing.
    Motion(npc.chr, 2, 10, 0.0f);
    EXPECT_EQ(npc.chr.UpdateMotionFrame(), -1);
    EXPECT_EQ(npc.chr.m_nFrame, 2);
}

TEST_F(MotionStepTest, ALeavingNpcStaysOnItsLastFrame) {
    ScopedNpc npc(14, 0);
    SetUpNpc(npc, kOwnX, kOwnZ);
    npc.chr.m_Action = Action(298);
    Motion(npc.chr, 8, 8, 100.0f);
    // Four whole frames are due at the first call and more at the next two, yet action 298 must
    // neither pass the last frame nor take up the elapsed time.
    npc.chr.m_dwFrameStart = kNow - 450;
    for (int k = 0; k < 3; ++k) {
        StoreFrameTime(kNow + 100 * static_cast<uint32_t>(k));
        npc.chr.UpdateMotionFrame();
        EXPECT_EQ(npc.chr.m_nFrame, 8);
        EXPECT_EQ(npc.chr.m_dwFrameStart, kNow - 450) << "the frame start does not move";
    }
}

// Action 351 ends when its frame has gone below 0, action 355 when it has passed the last frame,
// 10. At the end the yaw is set from the direction: 1, 3, 5 and 7 have their own headings, and the
// even ones tried give 0. Until then the yaw of 0.5 stays.
TEST_F(MotionStepTest, DismountAndMountEndWithTheHeadingOfTheirDirection) {
    struct Case {
        int code, frame, dir;
        bool ended;
        float heading;
    };
    const Case cases[] = {
        {351, -1, 1, true, 0.0f},    {351, -1, 3, true, -1.5705f}, {351, -1, 5, true, 3.141f},
        {351, -1, 7, true, 1.5705f}, {351, -1, 2, true, 0.0f},     {351, 0, 3, false, 0.5f},
        {355, 11, 5, true, 3.141f},  {355, 11, 4, true, 0.0f},     {355, 10, 5, false, 0.5f},
    };
    for (const Case& c : cases) {
        ScopedPlayer pc(21, 0);
        pc.chr.m_Action = Action(c.code);
        Motion(pc.chr, c.frame, 10, 50.0f);
        pc.chr.m_nDir = static_cast<uint8_t>(c.dir);
        pc.chr.m_Pos.yaw = 0.5f;
        EXPECT_EQ(pc.chr.UpdateAction(), 0);
        EXPECT_EQ(pc.chr.m_Action.code, c.ended ? 0 : c.code) << c.code << " " << c.frame;
        EXPECT_FLOAT_EQ(pc.chr.m_Pos.yaw, c.heading) << c.code << " dir " << c.dir;
    }
}

// The motion ends past frame 10. The action then becomes 0, or 5 when state flag 1 is set, and
// flags[9] goes from 2 to 0; at frame 5 nothing changes.
TEST_F(MotionStepTest, AnEndedPoseClearsThePoseByte) {
    struct Case {
        int frame;
        uint8_t resting; // state flag 1
        int code;
        uint8_t pose;
    };
    const Case cases[] = {{5, 0, 403, 2}, {11, 0, 0, 0}, {11, 1, 5, 0}};
    for (const Case& c : cases) {
        ScopedPlayer pc(23, 0);
        CharPcState& st = pc.chr.CreatePcState();
        st.flags[1] = c.resting;
        st.flags[9] = 2;
        pc.chr.m_Action = Action(403);
        Motion(pc.chr, c.frame, 10, 50.0f);
        pc.chr.UpdateAction();
        EXPECT_EQ(pc.chr.m_Action.code, c.code) << c.frame << " " << int(c.resting);
        EXPECT_EQ(st.flags[9], c.pose) << c.frame << " " << int(c.resting);
    }
}

TEST_F(MotionStepTest, IdleOfAUnitingLiveItemLastsFiveSeconds) {
    ScopedPlayer pc(22, 2);
    pc.chr.m_LinkInfo.unite = 1;
    pc.chr.CreateUniteEffect().state = 1; // following
    pc.chr.m_Action = Action(5000);
    pc.chr.m_dwIdleTime = kNow;
    // The motion has already run out, so it is the idle time that keeps the action: at 4999 ms it
    // is still 5000, at 5000 ms it ends and the idle time starts anew.
    Motion(pc.chr, 11, 10, 50.0f);
    StoreFrameTime(kNow + 4999);
    pc.chr.UpdateAction();
    EXPECT_EQ(pc.chr.m_Action.code, 5000);
    EXPECT_EQ(pc.chr.m_dwIdleTime, kNow) << "the idle time runs on";
    StoreFrameTime(kNow + 5000);
    pc.chr.UpdateAction();
    EXPECT_EQ(pc.chr.m_Action.code, 0);
    EXPECT_EQ(pc.chr.m_pUniteEffect->state, 0) << "it settles beside its partner";
    EXPECT_EQ(pc.chr.m_dwIdleTime, kNow + 5000);

    // Not uniting: at once; another model: when its motion has ended.
    pc.chr.m_LinkInfo.unite = 0;
    // The idle time was renewed at this same clock value and the motion is at frame 1, so neither
    // a time limit nor the motion's end explains the stop; the missing uniting does.
    pc.chr.m_Action = Action(5000);
    Motion(pc.chr, 1, 10, 50.0f);
    pc.chr.UpdateAction();
    EXPECT_EQ(pc.chr.m_Action.code, 0);
    pc.SetModel(0);
    pc.chr.m_Action = Action(5000);
    pc.chr.UpdateAction();
    EXPECT_EQ(pc.chr.m_Action.code, 5000);
    pc.chr.m_nFrame = 11;
    pc.chr.UpdateAction();
    EXPECT_EQ(pc.chr.m_Action.code, 0);
}

// An NPC that leaves drops the selection when it is itself the selected one. Kinds 606 and 609
// drop it even when another NPC is selected, here slots 40 and 41 against the own slot 15, while
// 605 and 610 on either side do not. A selected player is left alone, even if the index is the
// same.
TEST_F(MotionStepTest, RemovalResetsTheSelectedTarget) {
    struct Case {
        int kind;
        uint8_t targetIsPc;
        int targetIndex; // -2: this NPC's slot
        bool reset;
    };
    const Case cases[] = {
        {0, 0, -2, true},   {0, 0, 40, false},   {0, 1, -2, false},   {606, 0, 40, true},
        {609, 0, 41, true}, {605, 0, 40, false}, {610, 0, 40, false}, {607, 1, 40, false},
    };
    for (const Case& c : cases) {
        ScopedNpc npc(15, c.kind);
        g_Map.m_NpcInfo[15].cell = Cell(kOwnX, kOwnZ);
        npc.chr.m_bActive = 1;
        // The fields start away from their reset values, the gauge at 50 against 100, so that a
        // reset can be seen.
        g_Pc.m_bTargetIsPc = c.targetIsPc;
        g_Pc.m_bTargetMarked = 1;
        g_Pc.m_nTargetIndex = c.targetIndex == -2 ? 15 : c.targetIndex;
        g_Pc.m_nTargetGauge = 50;
        npc.chr.SetActionEvent(Action(298));
        EXPECT_EQ(npc.chr.m_Action.code, 298) << c.kind;
        EXPECT_EQ(g_Pc.m_nTargetIndex == -1, c.reset) << c.kind << " " << c.targetIndex;
        if (c.reset) {
            EXPECT_EQ(g_Pc.m_bTargetIsPc, 0);
            EXPECT_EQ(g_Pc.m_bTargetMarked, 0);
            EXPECT_EQ(g_Pc.m_nTargetGauge, 100);
        }
    }
}

// The own character is found through its own link to slot 16 and loses the link and the horse
// state. For another player the horse's lkIdx names the rider's slot, and an inactive player there
// keeps both.
TEST_F(MotionStepTest, ALeavingHorseFreesItsRider) {
    ScopedNpc horse(16, 6);
    g_Map.m_NpcInfo[16].cell = Cell(kOwnX, kOwnZ);
    // The own character's horse.
    g_Pc.m_MyCharacter.m_LinkInfo.link = 1;
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = 16;
    g_Pc.m_MyEntry.byHorseState = 1;
    g_Pc.m_MyEntry.nHorseMode = 0;
    horse.chr.SetActionEvent(Action(298));
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.link, 0);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.lkIdx, -1);
    EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 0);
    EXPECT_EQ(g_Pc.m_MyEntry.nHorseMode, -1);

    // Another player's, only while that player is active and linked to it.
    for (const bool active : {false, true}) {
        ScopedPlayer rider(23, 0);
        rider.chr.m_bActive = active ? 1 : 0;
        rider.chr.m_LinkInfo.link = 1;
        rider.chr.m_LinkInfo.lkIdx = 16;
        g_Pc.m_PcTable[23].byHorseState = 1;
        // The horse is still in action 298 from the event before, so it is cleared to let the next
        // one start afresh.
        horse.chr.m_Action.Clear();
        horse.chr.m_LinkInfo.lkIdx = 23;
        horse.chr.SetActionEvent(Action(298));
        EXPECT_EQ(rider.chr.m_LinkInfo.link, active ? 0 : 1);
        EXPECT_EQ(g_Pc.m_PcTable[23].byHorseState, active ? 0 : 1);
    }
}

TEST_F(MotionStepTest, DeathEventEndsEffectsAndUniting) {
    ScopedNpc npc(17, 0);
    SetUpNpc(npc, kOwnX, kOwnZ);
    npc.chr.m_LinkInfo.unite = 1;
    npc.chr.m_LinkInfo.uniteUniq = 55;
    // A queued attack must not follow the death, so the event has to empty m_NextAction as well.
    npc.chr.m_NextAction.code = 294;
    g_Pc.m_nTargetIndex = 17;
    PlacedSystems effects(3);
    // 917 is the unique number SetUpNpc gives slot 17; the system of 918 belongs to another and
    // has to go on.
    const CParticleSystem& own = effects.Add(917, -1, 0);
    const CParticleSystem& other = effects.Add(918, -1, 0);
    // The clock moves on by 10 ms so that the new frame start differs from kNow.
    StoreFrameTime(kNow + 10);
    npc.chr.SetActionEvent(Action(312));
    EXPECT_EQ(npc.chr.m_Action.code, 312);
    EXPECT_EQ(npc.chr.m_NextAction.code, 0);
    EXPECT_EQ(npc.chr.m_LinkInfo.unite, 0);
    EXPECT_EQ(npc.chr.m_LinkInfo.uniteUniq, -1);
    EXPECT_EQ(npc.chr.m_dwFrameStart, kNow + 10);
    EXPECT_EQ(g_Pc.m_nTargetIndex, -1);
    EXPECT_EQ(own.m_bEnding, 1) << "the dead one's particle systems end";
    EXPECT_EQ(other.m_bEnding, 0);
}

TEST_F(MotionStepTest, PoseEventsAboveMotion23AreRefused) {
    ScopedNpc npc(18, 0);
    SetUpNpc(npc, kOwnX, kOwnZ);
    CharAction pose = Action(275);
    // Poses use motion 20 + skill, so skill 3 is the last one accepted. A refused event changes
    // neither the motion, 3, nor the frame start, which is set to an odd value to show it.
    pose.skill = 4; // motion 24
    npc.chr.m_dwFrameStart = kNow - 5;
    npc.chr.SetActionEvent(pose);
    EXPECT_EQ(npc.chr.m_dwFrameStart, kNow - 5);
    EXPECT_EQ(npc.chr.m_nMotion, 3);
    // An event code of 0 does nothing at all.
    npc.chr.SetActionEvent(Action(0));
    EXPECT_EQ(npc.chr.m_dwFrameStart, kNow - 5);
}

} // namespace

namespace {

// Event 297 is ignored for an NPC without an appear kind. For the wolf it drops the queued action,
// restarts the frame and idle times and sets the alpha to 0, from where UpdateAppearFade raises it
// until the stand, motion 3, takes over.
TEST_F(MotionStepTest, AppearingNpcsFadeInByTheirAppearKind) {
    // The wolf (kind 0) appears fading in; the farmer (kind 4) has no appear kind.
    ScopedNpc farmer(19, 4);
    SetUpNpc(farmer, kOwnX, kOwnZ);
    farmer.chr.m_dwFrameStart = kNow - 5;
    farmer.chr.SetActionEvent(Action(297));
    EXPECT_EQ(farmer.chr.m_Action.code, 0);
    EXPECT_EQ(farmer.chr.m_dwFrameStart, kNow - 5);

    ScopedNpc wolf(20, 0);
    SetUpNpc(wolf, kOwnX, kOwnZ);
    wolf.chr.m_NextAction.code = 294;
    StoreFrameTime(kNow + 20);
    wolf.chr.SetActionEvent(Action(297));
    ASSERT_EQ(wolf.chr.m_Action.code, 297);
    EXPECT_EQ(wolf.chr.m_NextAction.code, 0);
    EXPECT_EQ(wolf.chr.m_dwFrameStart, kNow + 20);
    EXPECT_EQ(wolf.chr.m_dwIdleTime, kNow + 20);
    EXPECT_EQ(wolf.chr.m_PartMtrl[0].diffuse.a, 0.0f);

    // The fade: alpha 2 x frame / last frame while below 1, then the stand.
    Motion(wolf.chr, 2, 8, 100.0f);
    // Frame 2 of 8 gives 2 * 2 / 8 = 0.5 and frame 5 gives 1.25. Frame 6 would give 1.5, but the
    // alpha is already above 1 and is not computed again.
    wolf.chr.UpdateAppearFade();
    EXPECT_FLOAT_EQ(wolf.chr.m_PartMtrl[0].diffuse.a, 0.5f);
    wolf.chr.m_nFrame = 5;
    wolf.chr.UpdateAppearFade();
    EXPECT_FLOAT_EQ(wolf.chr.m_PartMtrl[0].diffuse.a, 1.25f);
    wolf.chr.m_nFrame = 6;
    wolf.chr.UpdateAppearFade();
    EXPECT_FLOAT_EQ(wolf.chr.m_PartMtrl[0].diffuse.a, 1.25f) << "an alpha of 1 or more stays";
    // The alpha is put below 1 by hand so that the fade acts once more. On the last frame the
    // formula would give 2, but the end of the fade sets exactly 1.
    wolf.chr.m_PartMtrl[0].diffuse.a = 0.25f;
    wolf.chr.m_nFrame = 8;
    wolf.chr.UpdateAppearFade();
    EXPECT_EQ(wolf.chr.m_PartMtrl[0].diffuse.a, 1.0f);
    EXPECT_EQ(wolf.chr.m_Action.code, 0);
    EXPECT_EQ(wolf.chr.m_nMotion, 3);

    // A move during the fade shows the NPC whole.
    wolf.chr.m_Action = Action(297);
    // A half-faded NPC that starts to walk would otherwise stay half transparent, since the fade
    // belongs to the action the move replaces.
    wolf.chr.m_PartMtrl[0].diffuse.a = 0.3f;
    wolf.chr.SetActionEvent(Action(257, kOwnX + 1, kOwnZ));
    EXPECT_EQ(wolf.chr.m_Action.code, 257);
    EXPECT_EQ(wolf.chr.m_PartMtrl[0].diffuse.a, 1.0f);
}

// Skill 0 gives motion 10 and skill 1 motion 11. The attack replaces the running action at once,
// and the hit reaction 5001 moves to m_NextAction instead of being lost.
TEST_F(MotionStepTest, AttackEventsFaceTheTargetAndPickTheMotion) {
    struct Case {
        int skill, motion;
    };
    // The farmer's rows 10 and 11 are its attacks (skill + 10 below 5).
    for (const Case& c : {Case{0, 10}, Case{1, 11}}) {
        ScopedNpc npc(21, 4);
        SetUpNpc(npc, kOwnX, kOwnZ);
        npc.chr.m_Pos.SetCell(kOwnX, kOwnZ);
        CharAction attack = Action(294, kOwnX + 2, kOwnZ);
        attack.skill = c.skill;
        npc.chr.m_Action = Action(5001);
        npc.chr.SetActionEvent(attack);
        EXPECT_EQ(npc.chr.m_Action.code, 294);
        EXPECT_EQ(npc.chr.m_NextAction.code, 5001) << "a hit reaction stays queued";
        EXPECT_EQ(npc.chr.m_nMotion, c.motion) << c.skill;
        // The expected direction comes from the character's own GetDirToCell, so the test checks
        // that the attack turns toward its target and not how directions are numbered.
        EXPECT_EQ(npc.chr.m_nDir, npc.chr.GetDirToCell(kOwnX, kOwnZ, kOwnX + 2, kOwnZ));
        EXPECT_EQ(npc.chr.m_dwFrameStart, kNow);
    }
}

} // namespace
