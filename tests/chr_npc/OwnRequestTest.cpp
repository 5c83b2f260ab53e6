// The own character's requests: attacks with their throttle, target
// messages and combo chain, the attack motion tables, dash skills, skill 100's
// throttle and pick-ups.
#include "OwnCharacterFixture.h"

#include <algorithm>

#include "app/WorldInputMessages.h"
#include "fixtures/SkillTable.h"

namespace walktest {

// Drives the own character's attacks, skills, dashes, pick-ups and riding on a small map with two
// wolves, and checks what it does and what it sends. A request that cannot start at once waits in
// m_NextAction, often behind a walk in m_Action, until UpdateMotionFrame or ContinueAttack takes
// it up. TakeOwnSent empties the queue, so a read covers only what was sent since the last one.
// Time moves only through Tick, which makes the throttles and walks exact.
class OwnRequestTest : public OwnCharacterFixture {
protected:
    void SetUp() override {
        OwnCharacterFixture::SetUp();
        // A skip in the base set-up only leaves that function, and it does so before the own
        // character is made, so it has to be asked for again before wolves are placed around it.
        if (IsSkipped())
            return;
        // Two wolves: one beside the character, one four cells away.
        PlaceNpc(m_near, kOwnX + 1, kOwnZ, 901);
        PlaceNpc(m_far, kOwnX + 4, kOwnZ, 902);
        Tick(1000); // the throttles' stamps lie well in the past
        TakeOwnSent();
    }
    // An NPC's place is held twice, in its table entry as one number and in the occupancy grid by
    // x and z, and both have to agree. At (101, 100) the number is 100 * 128 + 101 = 12901. The
    // cell it stood on before is not cleared: a test that moves a wolf has to do that itself.
    static void PlaceNpc(chrtest::ScopedNpc& npc, int x, int z, int nUnique) {
        NpcInfo& info = g_Map.m_NpcInfo[npc.chr.m_nTableIndex];
        info.cell = z * kW + x;
        info.uniq = nUnique;
        g_Map.m_OccupancyGrid[x][z].Set(12, info.idx, nUnique);
    }
    // Asks for the NPC by unique number and cell, while target -1 gives no table index. The wolf
    // with 901 is still found at index 3, as a check of m_nTargetIndex below shows.
    static CharAction AttackOn(int nUnique, int x, int z) {
        CharAction a = Event(294, x, z);
        a.target = -1;
        a.kind = 0;
        a.uniq = nUnique;
        return a;
    }
    static std::vector<uint16_t> Types(const std::vector<Bytes>& sent) {
        std::vector<uint16_t> out;
        for (const Bytes& m : sent)
            out.push_back(TypeOf(m));
        return out;
    }

    // Made with the test object, so before SetUp, which gives both their cells; they go only after
    // TearDown. 3 and 4 are their table indices.
    chrtest::ScopedNpc m_near{3, 0};
    chrtest::ScopedNpc m_far{4, 0};
};

TEST_F(OwnRequestTest, AnAttackOnAnNpcIsSentAtMostOnceIn250Ms) {
    const CharAction attack = AttackOn(901, kOwnX + 1, kOwnZ);
    ASSERT_TRUE(Me().OnAttackRequest(attack, 0));
    std::vector<Bytes> sent = TakeOwnSent();
    ASSERT_EQ(Types(sent), std::vector<uint16_t>{CM_ATTACK_NPC});
    ASSERT_EQ(sent[0].size(), sizeof(AttackNpcMsg));
    EXPECT_EQ(IntAt(sent[0], 8), 0);
    EXPECT_EQ(IntAt(sent[0], 12), kOwnZ * kW + kOwnX + 1);
    EXPECT_EQ(IntAt(sent[0], 16), 901);
    EXPECT_EQ(IntAt(sent[0], 20), Me().m_nMotion);
    // The time runs from the last message sent, not from the last try: 100 + 150 = 250 ms is still
    // too early, and 1 ms later the message goes out. Counted from the last try, that 1 ms would
    // not be enough. A request that is held back still returns true.
    const struct {
        uint32_t after;
        bool sent;
    } steps[] = {{100, false}, {150, false}, {1, true}, {250, false}, {1, true}};
    for (const auto& s : steps) {
        Tick(s.after);
        Me().m_Action.Clear();
        ASSERT_TRUE(Me().OnAttackRequest(attack, 0));
        EXPECT_EQ(TakeOwnSent().size(), s.sent ? 1u : 0u) << s.after;
        EXPECT_EQ(Me().m_dwAttackTry, plat::TickCount()) << "every try is stamped";
    }
}

// A started attack restarts both weapon trails; a refused one leaves them.
TEST_F(OwnRequestTest, AStartedAttackRestartsBothWeaponTrails) {
    ASSERT_NE(Me().m_pPcState, nullptr);
    for (const auto& [unique, starts] : {std::pair{999, false}, std::pair{901, true}}) {
        SCOPED_TRACE(unique);
        Me().m_Action.Clear();
        // 3 stands for a trail in use. A restart sets -1, so an untouched count can be told from a
        // restarted one.
        for (CharTrailBlock& b : Me().m_pPcState->trail)
            b.historyCount = 3;
        EXPECT_EQ(Me().OnAttackRequest(AttackOn(unique, kOwnX + 1, kOwnZ), 0), starts);
        for (const CharTrailBlock& b : Me().m_pPcState->trail)
            EXPECT_EQ(b.historyCount, starts ? -1 : 3);
    }
}

TEST_F(OwnRequestTest, Skill100IsSentAtMostOnceIn401Ms) {
    CharAction skill = Event(376, kOwnX, kOwnZ);
    skill.target = CPcManager::kOwnIndex;
    skill.uniq = kOwnId;
    skill.skill = 100;
    // Resting needs no weapon.
    fixtures::LoadSkillTable(fixtures::SkillLine(100, {{fixtures::kSkillWeaponKind, "-1"}}));
    // 401 ms after the first message is still too early, 402 ms is not; the last try comes 200 ms
    // after the second message. RequestSkill returns true for the held back tries as well, so only
    // the queue tells them apart.
    const struct {
        uint32_t after;
        bool sent;
    } steps[] = {{0, true}, {401, false}, {1, true}, {200, false}};
    for (const auto& s : steps) {
        Tick(s.after);
        Me().m_Action.Clear();
        ASSERT_TRUE(Me().RequestSkill(skill));
        const std::vector<Bytes> sent = TakeOwnSent();
        ASSERT_EQ(sent.size(), s.sent ? 1u : 0u) << s.after;
        if (s.sent) {
            EXPECT_EQ(TypeOf(sent[0]), CM_SKILL_REQUEST);
            EXPECT_EQ(IntAt(sent[0], 12), 100);
            EXPECT_EQ(IntAt(sent[0], 20), kOwnId);
        }
    }
    fixtures::ClearSkillTable();
}

TEST_F(OwnRequestTest, TheTargetMessageGoesOnlyWhenTheTargetChanges) {
    const CharAction a = AttackOn(901, kOwnX + 1, kOwnZ);
    // The second argument 1 asks for the target message, which goes out ahead of any other.
    ASSERT_TRUE(Me().OnAttackRequest(a, 1));
    std::vector<Bytes> sent = TakeOwnSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(TypeOf(sent[0]), CM_TARGET);
    EXPECT_EQ(IntAt(sent[0], 12), 901);
    Me().m_nFrame = Me().m_nFrameLast + 1; // the attack motion has ended
    EXPECT_FALSE(Me().OnAttackRequest(a, 1)) << "the same target";
    EXPECT_TRUE(TakeOwnSent().empty());
    Me().OnAttackRequest(AttackOn(902, kOwnX + 4, kOwnZ), 1);
    sent = TakeOwnSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(TypeOf(sent[0]), CM_TARGET);
    EXPECT_EQ(IntAt(sent[0], 12), 902);
}

TEST_F(OwnRequestTest, InRangeItStartsOutOfRangeItWalksWithTheRequestQueued) {
    // In range on the table cell: the attack starts, the wolf is the target.
    ASSERT_TRUE(Me().OnAttackRequest(AttackOn(901, kOwnX + 1, kOwnZ), 0));
    EXPECT_EQ(Me().m_Action.code, 294);
    EXPECT_EQ(g_Pc.m_nTargetIndex, 3);
    EXPECT_EQ(Me().m_nDir, Me().GetDirToCell(kOwnX, kOwnZ, kOwnX + 1, kOwnZ));
    Me().ResetActions();
    TakeOwnSent();

    // Out of range: a walk toward the far wolf with the attack queued.
    EXPECT_FALSE(Me().OnAttackRequest(AttackOn(902, kOwnX + 4, kOwnZ), 0));
    EXPECT_EQ(Me().m_Action.code, 257);
    EXPECT_EQ(Me().m_NextAction.code, 294);
    EXPECT_EQ(Me().m_NextAction.uniq, 902);
    Me().ResetActions();
    TakeOwnSent();

    // Out of range in the held states 21 and 28: no walk, nothing queued.
    for (const uint8_t state : {uint8_t{21}, uint8_t{28}}) {
        g_Pc.m_MyEntry.byState = state;
        EXPECT_FALSE(Me().OnAttackRequest(AttackOn(902, kOwnX + 4, kOwnZ), 0)) << int(state);
        EXPECT_EQ(Me().m_Action.code, 0) << int(state);
        EXPECT_EQ(Me().m_NextAction.code, 0) << int(state);
        const std::vector<uint16_t> sent = Types(TakeOwnSent());
        EXPECT_EQ(std::count(sent.begin(), sent.end(), CM_MOVE), 0) << int(state);
    }
    g_Pc.m_MyEntry.byState = 0;

    // In range but off the table cell: it first walks onto the table cell.
    g_Pc.m_MyEntry.nCell = (kOwnZ + 1) * kW + kOwnX;
    EXPECT_FALSE(Me().OnAttackRequest(AttackOn(901, kOwnX + 1, kOwnZ), 0));
    EXPECT_EQ(Me().m_Action.code, 257);
    EXPECT_EQ(Me().m_Pos.cell[2].cellX, kOwnX);
    EXPECT_EQ(Me().m_Pos.cell[2].cellZ, kOwnZ + 1);
    EXPECT_EQ(Me().m_NextAction.code, 294);
}

TEST_F(OwnRequestTest, AnAttackWhoseFirstStepIsInRangeWalksThatStepAndAttacks) {
    // The far wolf two cells away, the attack already queued: one step, then
    // the attack (a walk that ended short of the step would turn back).
    g_Map.m_OccupancyGrid[kOwnX + 4][kOwnZ].Clear();
    // The old grid cell is cleared first because PlaceNpc leaves it, and the wolf would otherwise
    // stand in two cells.
    PlaceNpc(m_far, kOwnX + 2, kOwnZ, 902);
    const CharAction attack = AttackOn(902, kOwnX + 2, kOwnZ);
    Me().m_NextAction = attack;
    EXPECT_FALSE(Me().OnAttackRequest(attack, 0));
    ASSERT_EQ(Me().m_Action.code, 257);
    std::vector<PathCell> moves;
    // At most 2000 frames of 10 ms, or 20 seconds: a walk that never ends fails the check after
    // the loop instead of hanging. The messages are read before each step, so the move sent by the
    // request itself is counted too.
    for (int i = 0; i < 2000 && Me().m_Action.code != 294; ++i) {
        for (const Bytes& m : TakeOwnSent())
            if (TypeOf(m) == CM_MOVE)
                moves.push_back({IntAt(m, 8) % kW, IntAt(m, 8) / kW});
        Tick(10);
        Me().UpdateMotionFrame();
    }
    EXPECT_EQ(Me().m_Action.code, 294);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(Me().m_Pos.cell[0].cellX, moves[0].x);
    EXPECT_EQ(Me().m_Pos.cell[0].cellZ, moves[0].z);
    EXPECT_LE(std::abs(moves[0].x - (kOwnX + 2)), 1);
}

TEST_F(OwnRequestTest, ARequestWhileWalkingWaitsForTheMiddleFrame) {
    Me().SetActionEvent(Event(257, kOwnX - 6, kOwnZ));
    ASSERT_EQ(Me().m_Action.code, 257);
    // Frame 1 of 7 lies before the middle, so the request may only be queued and the step under
    // way is not broken off.
    Me().m_nFrame = 1;
    Me().m_nFrameLast = 7;
    EXPECT_FALSE(Me().OnAttackRequest(AttackOn(902, kOwnX + 4, kOwnZ), 0));
    EXPECT_EQ(Me().m_Action.code, 257) << "still walking";
    EXPECT_EQ(Me().m_NextAction.code, 294) << "queued";
}

TEST_F(OwnRequestTest, DashRangesByLevelAndTheExtraCellOfStateFlag11) {
    // 0 and 21 lie outside the levels. For the first six skills the range is 5 plus the level up
    // to level 4 (6 at level 1, 9 at level 4), then 10 at level 10, and 1 outside. Skill 50 has 9
    // at level 10 and -1 outside; skill 82 has 4 at each level tried.
    const int levels[] = {1, 2, 3, 4, 10, 0, 21};
    const struct {
        int skill;
        int range[7];
    } cases[] = {
        {5, {6, 7, 8, 9, 10, 1, 1}},   {15, {6, 7, 8, 9, 10, 1, 1}},  {32, {6, 7, 8, 9, 10, 1, 1}},
        {262, {6, 7, 8, 9, 10, 1, 1}}, {361, {6, 7, 8, 9, 10, 1, 1}}, {403, {6, 7, 8, 9, 10, 1, 1}},
        {50, {6, 7, 8, 9, 9, -1, -1}}, {82, {4, 4, 4, 4, 4, 4, 4}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(CMyCharacter::GetDashRange(c.skill, levels[i]), c.range[i])
                << "skill " << c.skill << " level " << levels[i];
    CharAction dash = Event(376, kOwnX + 3, kOwnZ);
    dash.skill = 15;
    dash.level = 2;
    EXPECT_EQ(Me().GetRequestRange(dash), 7);
    Me().m_pPcState->flags[11] = 1;
    EXPECT_EQ(Me().GetRequestRange(dash), 8) << "state flag 11";
    // Read while flag 11 is still set, so this 2 is the plain attack's range with the flag on, not
    // without it.
    EXPECT_EQ(Me().GetRequestRange(Event(294, 0, 0)), 2);
    Me().m_pPcState->flags[11] = 0;
}

TEST_F(OwnRequestTest, TheDashLandsBeforeAWallOrTheMapsEdge) {
    // Apart from the last case the start is (100, 100). Skills 15 and 5 go toward the target,
    // skill 50 away from it: with the target at (101, 101), six cells lead to (94, 94). The near
    // wolf at x 101 blocks the very first step of the second case, and the wall at z 104 stops the
    // third on 103 though 8 cells were allowed.
    const struct {
        const char* name;
        int skill, cells, tx, tz;
        PathCell land;
    } cases[] = {
        {"open", 15, 6, kOwnX - 10, kOwnZ, {kOwnX - 6, kOwnZ}},
        {"an NPC beside", 15, 6, kOwnX + 10, kOwnZ, {kOwnX, kOwnZ}},
        {"a wall at +4", 5, 8, kOwnX, kOwnZ + 10, {kOwnX, kOwnZ + 3}},
        {"leaping away", 50, 6, kOwnX + 1, kOwnZ + 1, {kOwnX - 6, kOwnZ - 6}},
        {"the map's edge", 82, 7, kOwnX, kOwnZ - 1, {kOwnX, kW - 1}},
    };
    g_Map.m_OccupancyGrid[kOwnX][kOwnZ + 4].type = 1;
    Me().m_Pos.SetCell(kOwnX, kOwnZ);
    for (const auto& c : cases) {
        // The edge case is known by its landing row, 127. It starts at z 124 with the target at
        // 123, so skill 82 leaps away toward higher z and stops after 3 of its 7 cells. It has to
        // be last, as the start is not set back.
        if (c.land.z == kW - 1)
            Me().m_Pos.SetCell(kOwnX, kW - 4);
        const PathCell tgt = c.land.z == kW - 1 ? PathCell{kOwnX, kW - 5} : PathCell{c.tx, c.tz};
        EXPECT_EQ(Me().FindDashLanding(c.skill, c.cells, tgt.x, tgt.z), c.land) << c.name;
    }
}

TEST_F(OwnRequestTest, AttackMotionTables) {
    using In = CMyCharacter::AttackMotionInput;
    auto in = [](int model, bool drawn, bool riding, int mainSub, int offType, int offSub, int combo,
                 int cur) {
        In i;
        i.model = model;
        i.drawn = drawn;
        i.riding = riding;
        i.mainSubtype = mainSub;
        i.offType = offType;
        i.offSubtype = offSub;
        i.combo = combo;
        i.currentMotion = cur;
        return i;
    };
    // Some riding blows depend on the motion now playing: with subtype 0, 79 is followed by 78,
    // while 0 is followed by 79. Models 3 and 4 differ from the others only in part: model 4 on
    // foot takes 88 for subtype 0, but 72 for subtype 1 with combo 3, just as model 1 does. -1
    // means that there is no motion, as for model 3 unarmed on a horse.
    const struct {
        const char* name;
        In input;
        int motion;
    } cases[] = {
        {"drawn, combo 2", in(0, true, false, 0, -1, -1, 2, 0), 67},
        {"drawn subtype 1, combo 3", in(1, true, false, 1, -1, -1, 3, 0), 72},
        {"not drawn, combo 4", in(2, false, false, -1, -1, -1, 4, 0), 87},
        {"shield subtype 3 on foot", in(0, true, false, 0, 1, 3, 0, 0), 76},
        {"shield subtype 2 on foot", in(0, true, false, 0, 1, 2, 0, 0), 77},
        {"riding subtype 0", in(0, true, true, 0, -1, -1, 0, 0), 79},
        {"riding subtype 0 again", in(0, true, true, 0, -1, -1, 0, 79), 78},
        {"riding subtype 1", in(0, true, true, 1, -1, -1, 0, 0), 81},
        {"riding, off-hand subtype 2", in(0, true, true, 0, 1, 2, 0, 0), 85},
        {"model 3 riding subtype 2", in(3, true, true, 2, -1, -1, 1, 0), 92},
        {"model 3 riding subtype 5", in(3, true, true, 5, -1, -1, 0, 0), 89},
        {"model 4 on foot subtype 0", in(4, true, false, 0, -1, -1, 5, 0), 88},
        {"model 4 on foot subtype 1", in(4, true, false, 1, -1, -1, 3, 0), 72},
        {"model 4 on foot subtype 3", in(4, true, false, 3, -1, -1, 1, 0), 66},
        {"model 3 subtype 7 as 0", in(3, true, false, 7, -1, -1, 1, 0), 87},
        {"model 3 unarmed riding", in(3, false, true, -1, -1, -1, 0, 0), -1},
        {"model 3 unarmed combo 3", in(3, false, false, -1, -1, -1, 3, 0), 86},
        {"model 4 unarmed combo 2", in(4, false, false, -1, -1, -1, 2, 0), 88},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMyCharacter::ChooseAttackMotion(c.input), c.motion) << c.name;
}

TEST_F(OwnRequestTest, TheComboChainAndItsResetByAQueuedSkill) {
    const CharAction a = AttackOn(901, kOwnX + 1, kOwnZ);
    ASSERT_TRUE(Me().OnAttackRequest(a, 0));
    // The first blow has count 0, so the following ones count 1, 2, 3 and then start again at 0.
    for (int expected : {1, 2, 3, 0, 1}) {
        // 300 ms is more than the 250 of the throttle, so each of the five further blows sends its
        // own message: 1 + 5 = 6 in the check below.
        Tick(300);
        Me().m_nFrame = Me().m_nFrameLast + 1;
        Me().ContinueAttack();
        EXPECT_EQ(Me().m_nComboCount, expected);
        EXPECT_EQ(Me().m_Action.code, 294) << "the same target is attacked again";
    }
    EXPECT_EQ(Types(TakeOwnSent()), std::vector<uint16_t>(6, CM_ATTACK_NPC));
    Me().m_NextAction = Event(376, kOwnX, kOwnZ);
    Me().ContinueAttack();
    EXPECT_EQ(Me().m_nComboCount, 0) << "a queued skill resets the combo";
}

TEST_F(OwnRequestTest, AnAttackOutOfReachQueuedDuringABlowWalksUpAndStrikesAfterIt) {
    ASSERT_TRUE(Me().OnAttackRequest(AttackOn(901, kOwnX + 1, kOwnZ), 0));
    Me().m_nFrame = 0;
    const CharAction far = AttackOn(902, kOwnX + 4, kOwnZ);
    EXPECT_FALSE(Me().OnAttackRequest(far, 1));
    ASSERT_EQ(Me().m_NextAction.code, 294) << "waits for the blow's end";
    // Throws away the first blow's message, so that the single attack message counted at the end
    // is the far wolf's.
    TakeOwnSent();

    // The blow ends: a walk toward the far wolf, its attack still queued.
    Tick(300);
    Me().m_nFrame = Me().m_nFrameLast + 1;
    Me().ContinueAttack();
    ASSERT_EQ(Me().m_Action.code, 257);
    EXPECT_EQ(Me().m_NextAction.code, 294);
    EXPECT_EQ(Me().m_NextAction.uniq, 902);

    std::vector<uint16_t> sent;
    for (int i = 0; i < 4000 && Me().m_Action.code != 294; ++i) {
        for (const uint16_t type : Types(TakeOwnSent()))
            sent.push_back(type);
        Tick(10);
        Me().UpdateMotionFrame();
    }
    // The frame that starts the attack also ends the loop, before its messages were read, so they
    // are taken here.
    for (const uint16_t type : Types(TakeOwnSent()))
        sent.push_back(type);
    EXPECT_EQ(Me().m_Action.code, 294) << "struck on arrival";
    EXPECT_EQ(Me().m_Action.uniq, 902);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), CM_ATTACK_NPC), 1);
}

TEST_F(OwnRequestTest, APickUpNearSendsAtOnceAFarOneWalksAndWaits) {
    // Four cells off in x and also in z is still near: the two distances are not added up. With 5
    // in x, further down, the item is too far and the character walks.
    CharAction pick = Event(288, kOwnX + 4, kOwnZ - 4);
    pick.kind = 0x2000;
    pick.uniq = 77;
    Me().SetActionEvent(pick);
    std::vector<Bytes> sent = TakeOwnSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), CM_PICKUP_ITEM);
    ASSERT_EQ(sent[0].size(), 24u);
    EXPECT_EQ(IntAt(sent[0], 8), 0x2000);
    EXPECT_EQ(IntAt(sent[0], 12), 77);
    EXPECT_EQ(IntAt(sent[0], 16), (kOwnZ - 4) * kW + kOwnX + 4);
    EXPECT_EQ(IntAt(sent[0], 20), 0);
    EXPECT_EQ(Me().m_Action.code, 0);

    pick.cellX = kOwnX + 5;
    Me().SetActionEvent(pick);
    sent = TakeOwnSent();
    ASSERT_EQ(Types(sent), std::vector<uint16_t>{CM_MOVE});
    EXPECT_EQ(Me().m_Action.code, 257);
    EXPECT_EQ(Me().m_NextAction.code, 288);
    // The walk ends within reach and the pick-up goes.
    bool picked = false;
    for (int i = 0; i < 5000 && !picked; ++i) {
        Tick(10);
        Me().UpdateMotionFrame();
        for (const Bytes& m : TakeOwnSent())
            picked = picked || TypeOf(m) == CM_PICKUP_ITEM;
    }
    EXPECT_TRUE(picked);
    EXPECT_EQ(Me().m_Action.code, 0);
    EXPECT_EQ(Me().m_NextAction.code, 0);
}

// A click on a far item during a walk elsewhere: the walk ends on its own
// destination, then the queued pick-up walks to the item, stays queued on
// that walk and goes out within reach.
TEST_F(OwnRequestTest, APickUpQueuedBehindAWalkElsewhereWalksToTheItemAfterIt) {
    Me().SetActionEvent(Event(257, kOwnX - 6, kOwnZ));
    ASSERT_EQ(Me().m_Action.code, 257);
    // The item lies 8 cells east and the first walk goes 6 cells west, so that walk never comes
    // within reach of it and the pick-up cannot go out early.
    CharAction pick = Event(288, kOwnX + 8, kOwnZ);
    pick.kind = 0x2000;
    pick.uniq = 78;
    Me().SetActionEvent(pick);
    EXPECT_EQ(Me().m_Action.code, 257);
    EXPECT_EQ(Me().m_NextAction.code, 288) << "queued behind the walk";
    int pickedAtX = -1;
    bool reachedWest = false;
    for (int i = 0; i < 20000 && pickedAtX < 0; ++i) {
        Tick(10);
        Me().UpdateMotionFrame();
        // Remembered from any frame, since the character leaves this cell again when the walk to
        // the item begins.
        reachedWest = reachedWest || Me().m_Pos.cell[0].cellX == kOwnX - 6;
        for (const Bytes& m : TakeOwnSent())
            if (TypeOf(m) == CM_PICKUP_ITEM) {
                EXPECT_EQ(IntAt(m, 12), 78);
                pickedAtX = Me().m_Pos.cell[0].cellX;
            }
    }
    EXPECT_TRUE(reachedWest) << "the first walk ended on its destination";
    ASSERT_GE(pickedAtX, 0) << "the pick-up went out";
    EXPECT_LE(std::abs(kOwnX + 8 - pickedAtX), 4);
    EXPECT_EQ(Me().m_Action.code, 0);
    EXPECT_EQ(Me().m_NextAction.code, 0);
}

TEST_F(OwnRequestTest, TheRideCellBesideTheHorseIsTheOwnCell) {
    chrtest::ScopedNpc horse{5, 0};
    g_Map.m_NpcInfo[5].cell = (kOwnZ + 1) * kW + kOwnX;
    int x = -1, z = -1;
    ASSERT_TRUE(Me().FindRideCell(5, x, z));
    EXPECT_EQ((PathCell{x, z}), (PathCell{kOwnX, kOwnZ}));
    // Diagonal: the nearer free side cell of a horse facing along z.
    g_Map.m_NpcInfo[5].cell = (kOwnZ + 1) * kW + kOwnX + 1;
    // Facing along z, the horse at (101, 101) has its sides at x 100 and x 102, and from (100,
    // 100) the first is nearer. The cells in front of and behind the horse are not offered: with
    // both sides taken there is no cell, although (101, 102) is free.
    horse.chr.m_nDir = 1;
    ASSERT_TRUE(Me().FindRideCell(5, x, z));
    EXPECT_EQ((PathCell{x, z}), (PathCell{kOwnX, kOwnZ + 1}));
    // The nearer side blocked: the far side; both blocked: no cell.
    g_Map.m_OccupancyGrid[kOwnX][kOwnZ + 1].Set(12, 0, 903);
    ASSERT_TRUE(Me().FindRideCell(5, x, z));
    EXPECT_EQ((PathCell{x, z}), (PathCell{kOwnX + 2, kOwnZ + 1}));
    g_Map.m_OccupancyGrid[kOwnX + 2][kOwnZ + 1].Set(12, 0, 904);
    EXPECT_FALSE(Me().FindRideCell(5, x, z));
    g_Map.m_OccupancyGrid[kOwnX][kOwnZ + 1].Clear();
    g_Map.m_OccupancyGrid[kOwnX + 2][kOwnZ + 1].Clear();
}

TEST_F(OwnRequestTest, TheMountAndDismountEventsLinkAndUnlinkTheOwnHorse) {
    chrtest::ScopedNpc horse{5, 0};
    PlaceNpc(horse, kOwnX, kOwnZ + 1, 905);
    CharAction mount = Event(355, kOwnX, kOwnZ);
    mount.kind = 5;
    Me().SetActionEvent(mount);
    EXPECT_EQ(Me().m_Action.code, 355);
    EXPECT_EQ(Me().m_LinkInfo.link, 1);
    EXPECT_EQ(Me().m_LinkInfo.lkIdx, 5);
    // The link is held on both sides: the rider names index 5 and the horse names the rider. The
    // dismount below has to undo both, or the horse would still point at a rider.
    EXPECT_EQ(horse.chr.m_LinkInfo.lkIdx, Me().m_nTableIndex);

    Me().SetActionEvent(Event(351, kOwnX + 1, kOwnZ));
    EXPECT_EQ(Me().m_LinkInfo.link, 0);
    EXPECT_EQ(horse.chr.m_LinkInfo.lkIdx, -1);
    Me().m_LinkInfo.Clear();
}

TEST_F(OwnRequestTest, BesideAHorseTheRideRequestAsksToMountOrToRideTheOwnHorse) {
    chrtest::ScopedNpc horse{5, 0};
    PlaceNpc(horse, kOwnX, kOwnZ + 1, 905);
    CharAction ride = Event(354, kOwnX, kOwnZ + 1);
    ride.kind = 0;
    ride.uniq = 905;
    // The link decides what is sent. Without one, at -1, the ride request 354 goes out as 371;
    // with lkIdx at 5, this horse's index, it goes out as 354. Only the index is set here and not
    // the link flag.
    const struct {
        int link;
        uint16_t sent;
    } cases[] = {{-1, 371}, {5, 354}};
    for (const auto& c : cases) {
        Me().m_LinkInfo.lkIdx = c.link;
        ASSERT_TRUE(Me().OnRideRequest(ride)) << c.link;
        const std::vector<Bytes> sent = TakeOwnSent();
        ASSERT_EQ(sent.size(), 1u) << c.link;
        EXPECT_EQ(TypeOf(sent[0]), c.sent);
        EXPECT_EQ(IntAt(sent[0], 8), 0);
        EXPECT_EQ(IntAt(sent[0], 12), 905);
        // The code that was sent also waits in m_NextAction while no action runs, so ResetActions
        // has to clear it before the next case.
        EXPECT_EQ(Me().m_NextAction.code, c.sent);
        EXPECT_EQ(Me().m_Action.code, 0);
        Me().ResetActions();
    }
    Me().m_LinkInfo.lkIdx = -1;
}

} // namespace walktest
