// Motion choice: the rows chosen by model, weapon, riding and state; the
// refusals; frame times; the horse kept in step.
#include "ChrMotionFixture.h"
#include "app/GameRules.h"
#include "fixtures/AddedEffects.h"

#include <string>
#include <vector>

using namespace chrtest;

namespace {

// Asks characters for a motion and checks which row, animation, frame range and frame time they
// end up with. For players the inputs are the model, the held weapon, the state flags, the walk
// byte, the link to a horse and the current action; for NPCs mainly the model's own rows.
// SetMotion answers 0 when it starts the motion and -1 when it refuses, and a ridden horse is
// given its own motion by the same call. The later tests read the frame times and counts back as
// whole motion times and move steps.
class MotionTest : public ChrMotionFixture {};

// A player of model `model` in slot 3 with a state; riding puts the horse in
// NPC slot 5.
struct Case {
    const char* name;
    int model;
    int kind;               // requested motion
    std::vector<int> flags; // state flags set
    int subtype;            // held weapon subtype, -1 none
    bool riding;
    bool walking; // the walk byte
    int action;   // current action code
    int skill;    // its skill
    // -2 asks for the rules' table entry for motion 7, looked up in the loop. If that entry is
    // itself negative, a refusal is expected.
    int wantMotion;
    // Written as base times factor where a flag changes the speed: a walk with flag 15 is 84 * 1.3
    // = 109.2, so each frame lasts longer.
    float wantTime;
};

TEST_F(MotionTest, RowsByModelWeaponRidingAndState) {
    // Rows with two flags fix the precedence: 5 beats 7 (motion 172 at 57.5) and 7 beats 8 (motion
    // 108 at 92.4, against 75.6 for flag 8 alone). Flag 4 is the drawn weapon, and flag 1
    // overrides it when standing. Under action 377 the skill picks the row, and a skill without
    // one keeps the requested motion.
    const Case cases[] = {
        // stand
        {"stand on foot", 0, 0, {}, -1, false, false, 0, 0, 0, 300.0f},
        {"stand resting", 3, 0, {1, 4}, 1, false, false, 0, 0, 38, 300.0f},
        {"stand speed 5", 0, 0, {5}, -1, false, false, 0, 0, 171, 300.0f},
        {"stand riding, weapon away", 0, 0, {}, 1, true, false, 0, 0, 16, 300.0f},
        {"stand drawn model 0 subtype 2", 0, 0, {4}, 2, false, false, 0, 0, 64, 300.0f},
        {"stand drawn model 3 subtype 2", 3, 0, {4}, 2, false, false, 0, 0, 95, 300.0f},
        {"stand drawn riding model 4 subtype 5", 4, 0, {4}, 5, true, false, 0, 0, 45, 300.0f},
        {"stand drawn without a weapon", 3, 0, {4}, -1, false, false, 0, 0, 0, 300.0f},
        // move on foot
        {"walk", 0, 7, {}, -1, false, true, 0, 0, 1, 84.0f},
        {"run", 0, 7, {}, -1, false, false, 0, 0, 7, 50.0f},
        {"walk flag 15", 1, 7, {15}, -1, false, true, 0, 0, 1, 84.0f * 1.3f},
        {"run model 2 is faster", 2, 7, {}, -1, false, false, 0, 0, -2, 40.0f},
        {"run drawn model 3 subtype 4", 3, 7, {4}, 4, false, false, 0, 0, 10, 50.0f},
        {"walk drawn model 1 subtype 3", 1, 7, {4}, 3, false, true, 0, 0, 5, 84.0f},
        {"flag 5", 0, 7, {5, 7}, -1, false, false, 0, 0, 172, 50.0f * 1.15f},
        {"flag 7", 0, 7, {7, 8}, -1, false, false, 0, 0, 108, 84.0f * 1.1f},
        {"flag 8", 0, 7, {8}, -1, false, false, 0, 0, 108, 84.0f * 0.9f},
        // move riding
        {"ride walk drawn model 0 subtype 1", 0, 7, {4}, 1, true, true, 0, 0, 41, 50.0f},
        {"ride run drawn model 3 subtype 2", 3, 7, {4}, 2, true, false, 0, 0, 56, 30.0f},
        {"ride run flag 15", 0, 7, {15}, -1, true, false, 0, 0, 13, 30.0f * 1.3f},
        // 174, 47, 31, action motions
        {"174 riding model 3 subtype 2", 3, 174, {}, 2, true, false, 0, 0, 11, 84.0f},
        {"174 on foot model 0 subtype 1", 0, 174, {}, 1, false, false, 0, 0, 179, 84.0f},
        {"174 model 3 weapon away", 3, 174, {}, 5, false, false, 0, 0, 174, 84.0f},
        {"174 model 3 drawn subtype 5", 3, 174, {4}, 5, false, false, 0, 0, 184, 84.0f},
        {"47 model 3 subtype 5", 3, 47, {}, 5, false, false, 0, 0, 51, 100.0f},
        {"47 model 0 subtype 2", 0, 47, {}, 2, false, false, 0, 0, 50, 100.0f},
        {"action motion", 0, 70, {}, -1, false, false, 0, 0, 70, 64.0f},
        // skill 377 rows
        {"377 riding model 0 skill 51 subtype 2", 0, 2, {}, 2, true, false, 377, 51, 136, 64.0f},
        {"377 riding model 0 skill 51 subtype 0", 0, 2, {}, 0, true, false, 377, 51, 84, 64.0f},
        {"377 on foot model 1 skill 51 subtype 0 keeps", 1, 80, {}, 0, false, false, 377, 51, 80, 64.0f},
        {"377 on foot model 4 skill 401", 4, 80, {}, -1, false, false, 377, 401, 68, 64.0f},
        {"377 riding model 3 skill 503", 3, 80, {}, -1, true, false, 377, 503, 115, 64.0f},
        {"377 riding skill 15 at the riding time", 0, 80, {}, -1, true, false, 377, 15, 118, 30.0f},
        {"377 unknown skill keeps the motion", 0, 80, {}, -1, false, false, 377, 999, 80, 64.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPlayer p(3, c.model);
        // The horse exists in each run, but it counts only once the link is set below, so the
        // on-foot rows share the same scene.
        ScopedNpc horse(5, 0);
        CCharacter& chr = p.chr;
        // Without its state a player refuses any motion asked of it here, as Refusals checks.
        chr.CreatePcState();
        Weapon(chr, c.subtype);
        for (int f : c.flags)
            Flags(chr, {f});
        chr.m_LinkInfo.byDisplay = c.walking ? 1 : 0;
        if (c.riding) {
            chr.m_LinkInfo.link = 1;
            chr.m_LinkInfo.lkIdx = 5;
        }
        chr.m_Action.code = c.action;
        chr.m_Action.skill = c.skill;
        int want = c.wantMotion;
        if (want == -2) // model 2 runs through the rules' motion table
            want = g_GameRules.GetMotionIndex(7, 0);
        // The rules may have no motion for model 2; then the refusal is the whole check, since
        // there is no animation to compare.
        if (want < 0) {
            EXPECT_EQ(chr.SetMotion(c.kind), -1);
            continue;
        }
        ASSERT_EQ(chr.SetMotion(c.kind), 0);
        EXPECT_EQ(chr.m_nMotion, want);
        EXPECT_EQ(chr.m_nAniIdx, kPcAni + want);
        EXPECT_FLOAT_EQ(chr.m_fFrameTime, c.wantTime);
        // A motion starts one step before its first frame; the first frame step turns -1 into 0.
        EXPECT_EQ(chr.m_nFrame, -1);
        EXPECT_EQ(chr.m_nFrameLast, kFrames - 1);
    }
}

TEST_F(MotionTest, Refusals) {
    // A character that belongs to no table slot has no model to take rows from.
    CCharacter freeObject;
    EXPECT_EQ(freeObject.SetMotion(0), -1);

    ScopedPlayer p(3, 0);
    EXPECT_EQ(p.chr.SetMotion(0), -1) << "a player without its state";

    // The own character in its death action takes only the death motion.
    CMyCharacter& own = g_Pc.m_MyCharacter;
    // The own character is global, so its model and table index are saved here and put back after
    // its checks.
    const int savedModel = g_Pc.m_MyEntry.nIndex;
    const int savedIndex = own.m_nTableIndex;
    g_Pc.m_MyEntry.nIndex = 0;
    own.m_nTableIndex = CCharacter::kOwnIndex;
    own.CreatePcState();
    own.m_Action.code = CharAction::kDeath;
    // A marker value: the refused stand motion has to leave 5 in place, while motion 21 is
    // accepted and replaces it.
    own.m_nMotion = 5;
    EXPECT_EQ(own.SetMotion(0), -1);
    EXPECT_EQ(own.m_nMotion, 5);
    EXPECT_EQ(own.SetMotion(21), 0);
    EXPECT_EQ(own.m_nMotion, 21);
    // Action, state and animation are cleared by hand because this object is not a scoped one and
    // would carry them into the next test.
    own.m_Action.Clear();
    own.m_pPcState.reset();
    own.m_nAniIdx = -1;
    g_Pc.m_MyEntry.nIndex = savedModel;
    own.m_nTableIndex = savedIndex;

    ScopedNpc npc3(7, 3);
    // The refusal on NPC model 3 is not free of side effects: the frame time goes from the marker
    // 1 to 150 although -1 is returned.
    npc3.chr.m_fFrameTime = 1.0f;
    EXPECT_EQ(npc3.chr.SetMotion(0), -1);
    EXPECT_FLOAT_EQ(npc3.chr.m_fFrameTime, 150.0f);

    ScopedNpc npc(8, 0);
    // Action 447 blocks an NPC's motion, and the animation index stays -1. HorseFollowsTheRider
    // shows the rider's call clearing this action first.
    npc.chr.m_Action.code = 447;
    EXPECT_EQ(npc.chr.SetMotion(0), -1);
    EXPECT_EQ(npc.chr.m_nAniIdx, -1);
}

// Asking for the animation already playing is refused unless the motion is in a range that may
// restart. The checks go through SetMotion first and then through CanChangeMotion alone, with
// m_nAniIdx set by hand to stand for a motion that is playing.
TEST_F(MotionTest, SameAnimationRestartsOnlyInItsRanges) {
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    EXPECT_EQ(p.chr.SetMotion(0), 0);
    p.chr.m_nFrame = 3;
    EXPECT_EQ(p.chr.SetMotion(0), -1);
    EXPECT_EQ(p.chr.m_nFrame, 3) << "a refusal leaves the character unchanged";
    EXPECT_EQ(p.chr.SetMotion(65), 0);
    // 65 twice in a row is accepted, while 94 is taken once and refused the second time, so the
    // player's range ends before 94.
    EXPECT_EQ(p.chr.SetMotion(65), 0);
    EXPECT_EQ(p.chr.SetMotion(94), 0);
    EXPECT_EQ(p.chr.SetMotion(94), -1);

    ScopedPlayer p2(4, 2); // model 2: 60..170 restart
    EXPECT_TRUE(p2.chr.CanChangeMotion(60));
    p2.chr.m_nAniIdx = kPcAni + 60;
    EXPECT_TRUE(p2.chr.CanChangeMotion(60));
    // 59 lies just below model 2's range, so the same check that let 60 restart refuses it.
    p2.chr.m_nAniIdx = kPcAni + 59;
    EXPECT_FALSE(p2.chr.CanChangeMotion(59));

    ScopedNpc npc(8, 0); // NPCs: 10..22
    npc.chr.m_nAniIdx = Player_Manager::kNpcAniBase + 10;
    EXPECT_TRUE(npc.chr.CanChangeMotion(10));
    // 23 is the first motion past the NPC range; 10, tested above, is its lower edge.
    npc.chr.m_nAniIdx = Player_Manager::kNpcAniBase + 23;
    EXPECT_FALSE(npc.chr.CanChangeMotion(23));

    g_Player_Manager.m_Motions[0][9].nAni = -1;
    EXPECT_FALSE(p.chr.CanChangeMotion(9)) << "no animation for the motion";
}

TEST_F(MotionTest, NpcRunsWithMotion8OnlyWhenTheModelHasIt) {
    ScopedNpc withRun(8, 0);
    // The walk byte is not set, so a request to move means running, and the model's motion 8
    // replaces 7 at the shorter time of 68.
    ASSERT_EQ(withRun.chr.SetMotion(7), 0);
    EXPECT_EQ(withRun.chr.m_nMotion, 8);
    EXPECT_FLOAT_EQ(withRun.chr.m_fFrameTime, 68.0f);
    EXPECT_EQ(withRun.chr.m_nAniIdx, Player_Manager::kNpcAniBase + 8);

    ScopedNpc noRun(9, 1);
    // Model 1 has no motion 8, so 7 is kept together with the walking time of 84.
    ASSERT_EQ(noRun.chr.SetMotion(7), 0);
    EXPECT_EQ(noRun.chr.m_nMotion, 7);
    EXPECT_FLOAT_EQ(noRun.chr.m_fFrameTime, 84.0f);

    noRun.chr.m_LinkInfo.link = 1;
    ASSERT_EQ(noRun.chr.SetMotion(22), 0);
    EXPECT_FLOAT_EQ(noRun.chr.m_fFrameTime, 64.0f);
    ASSERT_EQ(noRun.chr.SetMotion(3), 0);
    EXPECT_FLOAT_EQ(noRun.chr.m_fFrameTime, 300.0f);
}

// Attack speed depends on the job for models 0 and 1 and on the weapon subtype for models 3 and 4,
// with riding as a further factor. Motion 70 is used throughout because its plain time is 64,
// which makes the factors easy to read.
TEST_F(MotionTest, AttackFrameTimes) {
    struct AttackCase {
        const char* name;
        int model;
        int job;
        std::vector<int> flags;
        int subtype;
        bool riding;
        float want;
    };
    // Read the times against 64: job 7 on foot is 64 * 0.8 = 51.2, and riding takes another 0.95
    // to reach 48.64. Subtype 2 slows the attack to 64 * 1.05 = 67.2, or 63.84 when riding. With
    // flag 8, job 7 gives 40.96 in place of its own 51.2.
    const AttackCase cases[] = {
        {"job 7 on foot", 0, 7, {}, -1, false, 51.2f},
        {"job 9 riding", 1, 9, {}, -1, true, 48.64f},
        {"flag 8 first", 0, 7, {8}, -1, false, 40.96f},
        {"job 1 riding", 1, 1, {5}, -1, true, 57.6f},
        {"flag 5", 0, 3, {5}, -1, false, 40.96f},
        {"plain", 0, 3, {}, -1, false, 64.0f},
        {"model 3 subtype 2 on foot", 3, 0, {}, 2, false, 67.2f},
        {"model 4 subtype 2 riding", 4, 0, {}, 2, true, 63.84f},
        {"model 3 subtype 1 riding", 3, 0, {}, 1, true, 60.8f},
        {"model 3 subtype 5 on foot", 3, 0, {}, 5, false, 64.0f},
        {"model 3 subtype 4 on foot", 3, 0, {}, 4, false, 51.2f},
        {"model 3 no weapon", 3, 0, {}, -1, false, 64.0f},
    };
    for (const AttackCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPlayer p(3, c.model);
        ScopedNpc horse(5, 0);
        g_Pc.m_PcTable[3].nJob = c.job;
        p.chr.CreatePcState();
        Weapon(p.chr, c.subtype);
        for (int f : c.flags)
            Flags(p.chr, {f});
        if (c.riding) {
            p.chr.m_LinkInfo.link = 1;
            p.chr.m_LinkInfo.lkIdx = 5;
        }
        // Action 294 is what makes the motion an attack; without it, motion 70 runs at the plain
        // 64 whatever the job.
        p.chr.m_Action.code = 294;
        ASSERT_EQ(p.chr.SetMotion(70), 0);
        EXPECT_FLOAT_EQ(p.chr.m_fFrameTime, c.want);
    }

    // Job 10 starts its effect set with the attack.
    ScopedPlayer p(3, 0);
    g_Pc.m_PcTable[3].nJob = 10;
    g_Pc.m_PcTable[3].nUnique = 77;
    p.chr.CreatePcState();
    p.chr.m_Action.code = 294;
    // Both recorders are emptied first, so what is read afterwards was caused by this one
    // SetMotion.
    TakeObservedCalls();
    effecttest::TakeAddedEffects();
    ASSERT_EQ(p.chr.SetMotion(70), 0);
    // Exactly one effect is expected, and the 77 in the recorded call is the nUnique given to the
    // player above.
    EXPECT_EQ(effecttest::TakeAddedEffects(),
              std::vector<std::string>{"CEffectManager::AddEffect(0.18,202,18,3.0,77,3)"});
}

// poseByte counts the attacks that still get the changed speed. Starting at 2 with speed 0.75, two
// attacks run at 64 * 0.75 = 48; the one that brings the count to 0 also clears the code and the
// speed, so the third is back at 64.
TEST_F(MotionTest, PoseCountdownSetsTheFrameTime) {
    ScopedPlayer p(3, 0);
    CharPcState& st = p.chr.CreatePcState();
    st.poseCode = 9;
    st.poseSpeed = 0.75f;
    st.poseByte = 2;
    p.chr.m_Action.code = 294;
    ASSERT_EQ(p.chr.SetMotion(70), 0);
    EXPECT_FLOAT_EQ(p.chr.m_fFrameTime, 48.0f);
    EXPECT_EQ(st.poseByte, 1);
    // With one attack left the pose code must survive; it goes only together with the count.
    EXPECT_EQ(st.poseCode, 9);
    ASSERT_EQ(p.chr.SetMotion(70), 0);
    EXPECT_FLOAT_EQ(p.chr.m_fFrameTime, 48.0f);
    EXPECT_EQ(st.poseByte, 0);
    EXPECT_EQ(st.poseCode, 0);
    EXPECT_EQ(st.poseSpeed, 0.0f);
    ASSERT_EQ(p.chr.SetMotion(71), 0);
    EXPECT_FLOAT_EQ(p.chr.m_fFrameTime, 64.0f);
}

TEST_F(MotionTest, HorseFollowsTheRider) {
    ScopedPlayer p(3, 0);
    ScopedNpc horse(5, 0);
    p.chr.CreatePcState();
    p.chr.m_LinkInfo.link = 1;
    p.chr.m_LinkInfo.lkIdx = 5;

    ASSERT_EQ(p.chr.SetMotion(0), 0);
    // The rider's stand motion 0 is passed on to the horse as motion 3.
    EXPECT_EQ(horse.chr.m_nMotion, 3);
    // The byte is set on both because each side decides between walking and running from its own:
    // the horse keeps motion 7 and the rider gets 50.
    p.chr.m_LinkInfo.byDisplay = horse.chr.m_LinkInfo.byDisplay = 1;
    ASSERT_EQ(p.chr.SetMotion(7), 0);
    EXPECT_EQ(horse.chr.m_nMotion, 7);
    EXPECT_FLOAT_EQ(p.chr.m_fFrameTime, 50.0f);
    p.chr.m_LinkInfo.byDisplay = horse.chr.m_LinkInfo.byDisplay = 0;
    // The horse alone would refuse a motion under action 447, so the rider's call has to clear it
    // before the horse can run with motion 8.
    horse.chr.m_Action.code = 447;
    ASSERT_EQ(p.chr.SetMotion(7), 0);
    EXPECT_EQ(horse.chr.m_Action.code, 0) << "the horse's action 447 is cleared";
    EXPECT_EQ(horse.chr.m_nMotion, 8);

    // Action 377 with skill 2 sends the rider to motion 112 instead of the requested 18, and the
    // horse to 22.
    p.chr.m_Action.code = 377;
    p.chr.m_Action.skill = 2;
    ASSERT_EQ(p.chr.SetMotion(18), 0);
    EXPECT_EQ(p.chr.m_nMotion, 112);
    EXPECT_EQ(horse.chr.m_nMotion, 22);
    EXPECT_FLOAT_EQ(horse.chr.m_fFrameTime, 84.0f);
}

TEST_F(MotionTest, FrameRangeAndDirection) {
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    // Nine frames would normally end at frame 8; animation 64 gives up one more and ends at 7.
    g_Player_Manager.m_Motions[0][30] = {64, -1, 9};
    ASSERT_EQ(p.chr.SetMotion(30), 0);
    EXPECT_EQ(p.chr.m_nFrameLast, 7) << "animation 64 stops two frames early";
    EXPECT_EQ(p.chr.m_nFrame, -1);

    p.chr.m_Action.code = 351; // dismounting plays backward
    ASSERT_EQ(p.chr.SetMotion(70), 0);
    EXPECT_EQ(p.chr.m_nFrameLast, kFrames - 1);
    // Backward play starts at the last frame, where forward play starts at -1.
    EXPECT_EQ(p.chr.m_nFrame, kFrames - 1);
}

TEST_F(MotionTest, MotionTimesAndMoveSteps) {
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    ASSERT_EQ(p.chr.SetMotion(70), 0);
    // A motion's time is its frame count times the time of one frame, here the 64 that SetMotion
    // has just chosen.
    EXPECT_FLOAT_EQ(p.chr.GetMotionTime(), kFrames * 64.0f);
    g_Player_Manager.m_Motions[0][40].nFrame = 3;
    // The same product for a motion that is not playing: 3 frames * 64 = 192.
    EXPECT_FLOAT_EQ(p.chr.GetMotionTimeOf(40, 0), 192.0f);
    EXPECT_EQ(p.chr.GetMoveSteps(), 6);
    // Walking doubles the steps from 6 to 12, and flag 5 does the same without the walk byte.
    p.chr.m_LinkInfo.byDisplay = 1;
    EXPECT_EQ(p.chr.GetMoveSteps(), 12);
    p.chr.m_LinkInfo.byDisplay = 0;
    Flags(p.chr, {5});
    EXPECT_EQ(p.chr.GetMoveSteps(), 12);

    ScopedNpc npc(8, 0);
    // Three different frame counts, so the result tells which row was read: 7 for walking, 8 for
    // running, 14 for motion 4 in the second set.
    g_Player_Manager.m_pNpcModelInfo[0].m_Motions[7].nFrame = 9;
    g_Player_Manager.m_pNpcModelInfo[0].m_Motions[8].nFrame = 6;
    g_Player_Manager.m_pNpcModelInfo[0].m_Motions[14].nFrame = 2;
    EXPECT_EQ(npc.chr.GetMoveSteps(), 3) << "running: (6 + 1) / 2";
    npc.chr.m_LinkInfo.byDisplay = 1;
    // Walking uses row 7 without halving: 9 + 1 = 10. The running case rounds 7 / 2 down to 3.
    EXPECT_EQ(npc.chr.GetMoveSteps(), 10);
    // Row 4 + 10 = 14 has two frames, which makes 168.
    EXPECT_FLOAT_EQ(npc.chr.GetMotionTimeOf(4, 1), 2 * 84.0f) << "flag 1: the second set of ten rows";
}

} // namespace
