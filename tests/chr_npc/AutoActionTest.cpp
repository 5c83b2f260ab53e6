// The own character's automatic hunting tick (the stuck counter, the spiral
// search, the potion rules) and the weapon check of a skill request.
#include "OwnCharacterFixture.h"

#include "app/WorldInputMessages.h"
#include "fixtures/SkillTable.h"
#include "net/ClientSession.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/RoamPoint.h"
#include "ui/windows/SkillManager.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace walktest {

// Drives the hunting tick by hand: a test lays out NPCs and rules, moves the clock in 100 ms steps
// and calls UpdateAutoAction, then reads the action, the messages sent and the interface calls
// observed. The state lives in globals, so TearDown has to undo what SetUp and the tests change.
class AutoActionTest : public OwnCharacterFixture {
protected:
    void SetUp() override {
        OwnCharacterFixture::SetUp();
        if (IsSkipped())
            return;
        m_nSavedMapSize = g_Map.m_nMapSize;
        g_Map.m_nMapSize = kW / 2;
        g_RoamPoint = CRoamPoint{};
        // Home and target both begin at the own cell, so the square that limits the target search
        // is centred on the character until a test moves the home.
        g_RoamPoint.m_nHomeX = g_RoamPoint.m_nTargetX = kOwnX;
        g_RoamPoint.m_nHomeY = g_RoamPoint.m_nTargetY = kOwnZ;
        g_InterfaceManager.m_AutoPlay.Reset();
        g_InterfaceManager.m_AutoPlay.m_bActive = 1;
        g_InterfaceManager.m_pfnMessageObserver = [](const char* pszCall) { RecordObservedCall(pszCall); };
        Me().m_nAutoSkipUnique = -1;
        Me().m_dwAutoTick = UINT32_MAX; // the clock starts anew: no tick has run yet
        Tick(1000);
        // Setting up may itself send messages or make interface calls; both lists are emptied here
        // so that a test sees just its own.
        TakeOwnSent();
        TakeObservedCalls();
    }
    void TearDown() override {
        // After a skip in the base SetUp the map size was not saved, and restoring it would write
        // the initial 0 of m_nSavedMapSize.
        if (!IsSkipped()) {
            g_InterfaceManager.m_AutoPlay.Reset();
            g_InterfaceManager.m_pfnMessageObserver = nullptr;
            g_InterfaceManager.m_fCooldown[0] = g_InterfaceManager.m_fCooldown[1] = 0.0f;
            g_InterfaceManager.m_BoosterSlots.ClearGrid();
            g_InterfaceManager.m_bWaitingReply = 0;
            g_InterfaceManager.ClearHeldItem();
            g_InterfaceManager.ClearItemContainers();
            g_RoamPoint = CRoamPoint{};
            fixtures::ClearSkillTable();
            g_Map.m_nMapSize = m_nSavedMapSize;
        }
        OwnCharacterFixture::TearDown();
    }
    static void PlaceNpc(chrtest::ScopedNpc& npc, int x, int z, int nUnique) {
        // An NPC is entered twice: in the NPC table with its cell and unique number, and in the
        // occupancy grid at the same cell. The grid cell it stood on before is not cleared, so a
        // test that places the same NPC again has to call ClearGrid first.
        NpcInfo& info = g_Map.m_NpcInfo[npc.chr.m_nTableIndex];
        npc.chr.m_bActive = 1; // set up, as in the world
        info.cell = z * kW + x;
        info.uniq = nUnique;
        g_Map.m_OccupancyGrid[x][z].Set(12, info.idx, nUnique);
    }
    // The next 100 ms tick.
    void NextTick() {
        // The clock moves before the update, because an update at an unchanged clock counts
        // nothing.
        Tick(100);
        Me().UpdateAutoAction();
    }

    int m_nSavedMapSize = 0;
};

// The walk to kOwnX - 20 makes no progress here. Ticks 1 to 30 raise the stuck counter to 30; tick
// 31 ends the walk, sets the counter back to 0 and remembers the selected NPC.
TEST_F(AutoActionTest, AWalkIsStuckAfter30TicksAndItsTargetIsSkipped) {
    chrtest::ScopedNpc wolf{3, 0};
    PlaceNpc(wolf, kOwnX + 30, kOwnZ, 901); // outside the search square
    // The selection is a slot of the NPC table, while the skip is remembered by unique number
    // (901).
    g_Pc.m_nTargetIndex = 3;
    Me().SetActionEvent(Event(257, kOwnX - 20, kOwnZ));
    ASSERT_EQ(Me().m_Action.code, 257);
    for (int i = 1; i <= 30; ++i) {
        NextTick();
        Me().UpdateAutoAction(); // the same tick again counts nothing
        ASSERT_EQ(Me().m_Action.code, 257) << "tick " << i;
    }
    EXPECT_EQ(Me().m_nAutoStuck, 30);
    NextTick();
    EXPECT_EQ(Me().m_Action.code, 0) << "stuck";
    EXPECT_EQ(Me().m_nAutoStuck, 0);
    EXPECT_EQ(Me().m_nAutoSkipUnique, 901);
}

// 300 ticks of 100 ms bring the clock to exactly 30,000 ms after the start, where the character
// still stands; tick 301 passes the limit and sends it off. With the kill set 15,000 ms ahead, the
// same tick comes 15,100 ms after it and nothing starts.
TEST_F(AutoActionTest, After30SecondsWithoutAKillItRoams) {
    const struct {
        const char* what;
        uint32_t killAfterMs; // the last kill, from now
        bool roams;
    } cases[] = {
        {"no kill for 30 s", 0, true},
        {"a kill 15 s ago", 15000, false},
    };
    for (const auto& c : cases) {
        // The first case ends in a walk, so the action and the roaming count are reset before the
        // next case.
        Me().ResetActions();
        Me().m_nAutoRoam = 0;
        g_RoamPoint = CRoamPoint{};
        g_RoamPoint.m_nHomeX = kOwnX + 5;
        g_RoamPoint.m_nHomeY = kOwnZ;
        g_RoamPoint.m_dwLastKill = plat::TickCount() + c.killAfterMs;
        for (int i = 0; i < 300; ++i)
            NextTick();
        ASSERT_EQ(Me().m_Action.code, 0) << c.what;
        NextTick();
        EXPECT_EQ(g_RoamPoint.m_bFlag, c.roams ? 1 : 0) << c.what;
        EXPECT_EQ(Me().m_Action.code, c.roams ? 257 : 0) << c.what;
        if (c.roams) {
            // cell[2] holds the destination of a move, so this reads where the walk leads and not
            // where the character stands.
            EXPECT_EQ(Me().m_Pos.cell[2].cellX, kOwnX + 5) << "toward the roaming point";
            EXPECT_EQ(Me().m_nAutoRoam, 0);
        }
    }
}

// Ring r has 8r cells, so radius 3 gives 48 cells, with the centre left out. The visitor returns
// false to go on and true to stop.
TEST_F(AutoActionTest, TheSpiralGoesRoundRingByRing) {
    std::vector<PathCell> cells;
    CMyCharacter::VisitSpiral(0, 0, 3, [&](int x, int z) {
        cells.push_back({x, z});
        return false;
    });
    ASSERT_EQ(cells.size(), 8u + 16u + 24u);
    // The order is listed in full because the target search takes the first monster it meets on
    // this path.
    const std::vector<PathCell> firstRing = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                             {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    for (size_t i = 0; i < firstRing.size(); ++i)
        EXPECT_TRUE(cells[i].x == firstRing[i].x && cells[i].z == firstRing[i].z) << i;
    EXPECT_TRUE(cells[8].x == -1 && cells[8].z == -2) << "the second ring starts beside the first's corner";
    std::set<std::pair<int, int>> distinct;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Indices 0 to 7 are ring 1, 8 to 23 ring 2 and 24 to 47 ring 3. A cell's ring is the
        // larger of its two distances, so a corner such as (3, 3) belongs to ring 3.
        const int ring = i < 8 ? 1 : i < 24 ? 2 : 3;
        EXPECT_EQ(std::max(std::abs(cells[i].x), std::abs(cells[i].z)), ring) << i;
        distinct.insert({cells[i].x, cells[i].z});
    }
    EXPECT_EQ(distinct.size(), cells.size()) << "every cell once";
    int visited = 0;
    CMyCharacter::VisitSpiral(0, 0, 3, [&](int, int) { return ++visited == 5; });
    EXPECT_EQ(visited, 5) << "the visitor stops the walk";
}

TEST_F(AutoActionTest, TheSearchTakesTheFirstMonsterOfTheSpiral) {
    chrtest::ScopedNpc a{3, 0}, b{4, 0}, guard{5, 1};
    // In the first case b at (1, -1) is the second cell of ring 1 and a at (1, 1) the fourth, so
    // slot 4 wins over slot 3. In the last case the home lies 14 cells off, which puts a and b 17
    // and 18 cells from it, outside the square; the guard is nearer to the home but no monster, so
    // the result is -1.
    const struct {
        const char* what;
        PathCell a, b, guard; // offsets from the own cell
        int homeDx;           // the home cell's offset in x
        int skip;
        int expected; // NPC slot, -1 none
    } cases[] = {
        {"the earlier cell of the ring", {1, 1}, {1, -1}, {5, 5}, 0, -1, 4},
        {"the inner ring first", {2, 0}, {0, 3}, {5, 5}, 0, -1, 3},
        {"a guard is no monster", {4, 4}, {5, 5}, {1, 0}, 0, -1, 3},
        {"the remembered one is skipped", {1, 1}, {1, -1}, {5, 5}, 0, 902, 3},
        {"outside the home square", {-3, 0}, {-4, 0}, {5, 5}, 14, -1, -1},
    };
    for (const auto& c : cases) {
        // Without this the NPCs of the previous case would still be found on their old cells.
        ClearGrid();
        PlaceNpc(a, kOwnX + c.a.x, kOwnZ + c.a.z, 901);
        PlaceNpc(b, kOwnX + c.b.x, kOwnZ + c.b.z, 902);
        PlaceNpc(guard, kOwnX + c.guard.x, kOwnZ + c.guard.z, 903);
        g_RoamPoint.m_nHomeX = kOwnX + c.homeDx;
        Me().m_nAutoSkipUnique = c.skip;
        EXPECT_EQ(Me().FindAutoTarget(), c.expected) << c.what;
    }
}

TEST_F(AutoActionTest, AnIdleCharacterAttacksTheMonsterItFinds) {
    chrtest::ScopedNpc wolf{3, 0};
    PlaceNpc(wolf, kOwnX + 1, kOwnZ, 901);
    NextTick();
    EXPECT_EQ(g_Map.m_nHoveredNpc, 3);
    EXPECT_EQ(Me().m_Action.code, 294);
    EXPECT_EQ(Me().m_Action.uniq, 901);
    EXPECT_EQ(g_RoamPoint.m_bFlag, 1) << "the roaming point moved";
}

TEST_F(AutoActionTest, AnIdleCharacterGoesBackToItsTargetOrForgetsIt) {
    chrtest::ScopedNpc wolf{3, 0};
    PlaceNpc(wolf, kOwnX + 1, kOwnZ, 901);
    g_Pc.m_nTargetIndex = 3;
    NextTick();
    EXPECT_EQ(Me().m_Action.code, 294);
    EXPECT_EQ(Me().m_Action.uniq, 901);

    Me().ResetActions();
    // The table entry and the grid cell are both emptied, so neither the selected slot nor the
    // search leads to the wolf again. The tick then has to drop the selection and the hover
    // instead of attacking.
    g_Map.m_NpcInfo[3].uniq = -1; // the wolf is gone
    g_Map.m_OccupancyGrid[kOwnX + 1][kOwnZ].Clear();
    NextTick();
    EXPECT_EQ(Me().m_Action.code, 0);
    EXPECT_EQ(g_Pc.m_nTargetIndex, -1);
    EXPECT_EQ(g_Map.m_nHoveredNpc, -1);
}

// Slots 0 to 7 take two ticks each and fill ticks 1 to 16. Tick 17 is step 8 and leaves 707
// current; ticks 18 and 19 begin again at slot 0.
TEST_F(AutoActionTest, WhileFightingTheQuickSlotsArePressedTwiceEachInTurn) {
    chrtest::ScopedNpc wolf{3, 0};
    PlaceNpc(wolf, kOwnX + 1, kOwnZ, 901);
    g_Pc.m_nTargetIndex = 3;
    g_RoamPoint.m_bOn = 1;
    // A bar whose slot k holds skill 700 + k: the first press of a slot makes
    // its skill current, the second uses it; step 8 presses no slot.
    const int savedSlot = g_InterfaceManager.m_nSelectedSlot;
    g_InterfaceManager.m_nSelectedSlot = 1;
    g_SkillManager.m_nQuickPage = 0;
    // With no skill current, the 700 after the first tick must come from a press.
    g_SkillManager.m_nCurrentSkill[1] = -1;
    for (int k = 0; k < CSkillManager::kQuickSlots; ++k)
        g_SkillManager.m_QuickSlots[1][0][k] = 700 + k;
    std::vector<int> current;
    for (int i = 0; i < 19; ++i) {
        // Set again before each tick, since using a skill may leave another action behind and the
        // slots are pressed during a fight.
        Me().m_Action.code = 294; // still attacking
        NextTick();
        current.push_back(g_SkillManager.m_nCurrentSkill[1]);
    }
    const std::vector<int> expected = {700, 700, 701, 701, 702, 702, 703, 703, 704, 704,
                                       705, 705, 706, 706, 707, 707, 707, 700, 700};
    EXPECT_EQ(current, expected);
    // Walking, no slot is pressed.
    g_SkillManager.m_nCurrentSkill[1] = -1;
    Me().m_Action.code = 257;
    NextTick();
    EXPECT_EQ(g_SkillManager.m_nCurrentSkill[1], -1);
    g_SkillManager.ClearTable();
    g_InterfaceManager.m_nSelectedSlot = savedSlot;
}

// The potion of a gauge below its threshold comes from the gauge's booster
// slot (filled by the server's SM_385); an empty slot is filled from the
// inventory (CM_282) or, with none there, the warning is shown; while a
// reply is awaited the empty slot waits.
TEST_F(AutoActionTest, PotionsFollowTheirThresholds) {
    CInterfaceManager& ui = g_InterfaceManager;
    // These kinds differ from the numbers in the CM_319 sent by the client, where 0 is the health
    // slot and 1 the mana slot.
    constexpr uint8_t kEmpty = 8, kHealth = 1, kMana = 4; // booster kinds of SM_385
    // Each row is one tick with its own set-up. With thresholds of 40 for health and 30 for mana,
    // 39 percent health uses a potion, 40 does not, and 29 percent mana does. A tick uses one
    // potion or fills one slot, health first; mana gets its turn in the same tick when the health
    // slot is empty and nothing can fill it.
    const struct {
        const char* what;
        int health, mana; // percent
        bool healthRule, manaRule;
        float cooldown0;
        uint8_t slot0, slot1;  // the booster kinds
        bool inventoryPotion;  // a family-1 consumable in the inventory
        bool waiting;          // a reply is awaited
        bool potionHeld;       // a potion on the cursor
        std::vector<int> used; // the kinds of the CM_319 sent, in order
        bool filled;           // CM_282 of the inventory potion into slot 0
        bool warned;
    } cases[] = {
        {"health below its threshold",
         39,
         100,
         true,
         true,
         0.0f,
         kHealth,
         kMana,
         false,
         false,
         false,
         {0},
         false,
         false},
        {"health at its threshold",
         40,
         100,
         true,
         true,
         0.0f,
         kHealth,
         kMana,
         false,
         false,
         false,
         {},
         false,
         false},
        {"the health rule off",
         10,
         100,
         false,
         true,
         0.0f,
         kHealth,
         kMana,
         false,
         false,
         false,
         {},
         false,
         false},
        {"the potion cooling down",
         10,
         100,
         true,
         true,
         2.0f,
         kHealth,
         kMana,
         false,
         false,
         false,
         {},
         false,
         false},
        {"both low: health first",
         10,
         10,
         true,
         true,
         0.0f,
         kHealth,
         kMana,
         false,
         false,
         false,
         {0},
         false,
         false},
        {"mana low", 100, 29, true, true, 0.0f, kHealth, kMana, false, false, false, {1}, false, false},
        {"an empty slot is filled from the inventory: mana waits",
         10,
         10,
         true,
         true,
         0.0f,
         kEmpty,
         kMana,
         true,
         false,
         false,
         {},
         true,
         false},
        {"nothing to fill it with: warned, then mana",
         10,
         10,
         true,
         true,
         0.0f,
         kEmpty,
         kMana,
         false,
         false,
         false,
         {1},
         false,
         true},
        {"a reply awaited: the empty slot waits",
         10,
         100,
         true,
         true,
         0.0f,
         kEmpty,
         kMana,
         true,
         true,
         false,
         {},
         false,
         false},
        {"a potion on the cursor: none used",
         10,
         100,
         true,
         true,
         0.0f,
         kHealth,
         kMana,
         false,
         false,
         true,
         {},
         false,
         false},
    };
    for (const auto& c : cases) {
        // Health is out of 2000 and mana out of 100, so the rule has to compare percentages: 39
        // percent health is 780 points, far above the bare number 40.
        ui.m_nGauge1Cur = c.health * 20;
        ui.m_nGauge1Max = 2000;
        ui.m_nGauge2Cur = c.mana;
        ui.m_nGauge2Max = 100;
        ui.m_AutoPlay.m_nWork[0] = c.healthRule ? 1 : 0;
        ui.m_AutoPlay.m_nWork[1] = c.manaRule ? 1 : 0;
        ui.m_AutoPlay.m_byNumbers[0] = 40;
        ui.m_AutoPlay.m_byNumbers[1] = 30;
        // The containers outlive a row; a potion left from an earlier one could fill the slot in
        // the row that expects the warning.
        ui.ClearItemContainers();
        ui.ClearHeldItem();
        // The booster slots as the server reports them.
        std::vector<uint8_t> sm385(12, 0);
        // The message type goes low byte first: 385 is 1 * 256 + 129, so the bytes are 129 and 1.
        // The kinds of the two slots sit at offsets 8 and 10.
        sm385[0] = 385 & 0xFF;
        sm385[1] = 385 >> 8;
        sm385[8] = c.slot0;
        sm385[10] = c.slot1;
        ASSERT_TRUE(g_Session.HandleMessage(sm385.data(), static_cast<int>(sm385.size()))) << c.what;
        // Written after the message, so that its handling cannot change the value the row asks
        // for.
        ui.m_fCooldown[0] = c.cooldown0;
        ui.m_fCooldown[1] = 0.0f;
        if (c.inventoryPotion) {
            // The code and the serial are looked for again in the CM_282 below, which shows that
            // the tick picked this very record.
            ItemRecord potion = {};
            potion.nItemCode = 0x10009D00;
            potion.nSerial = 11;
            potion.nPosition = 7;
            ui.PutInventoryItem(potion);
        }
        ui.m_bWaitingReply = c.waiting ? 1 : 0;
        if (c.potionHeld)
            ui.m_HeldItem.m_Item.nItemCode = 0x10009D02;
        // Drops the calls made by the set-up, so that a message 45 counted below belongs to this
        // tick.
        TakeObservedCalls();
        NextTick();
        std::vector<int> used;
        bool filled = false;
        for (Bytes& m : TakeOwnSent()) {
            if (TypeOf(m) == CM_USE_BY_KIND) {
                EXPECT_EQ(m.size(), 16u);
                used.push_back(IntAt(m, 8));
            }
            // It counts as the fill when it carries the potion's code at offset 8, its serial at
            // 12 and the value 2 in byte 16.
            if (TypeOf(m) == 282)
                filled = IntAt(m, 8) == 0x10009D00 && IntAt(m, 12) == 11 && m[16] == 2;
        }
        EXPECT_EQ(used, c.used) << c.what;
        EXPECT_EQ(filled, c.filled) << c.what;
        const std::vector<std::string> calls = TakeObservedCalls();
        // Exactly one message 45 counts as warned, so a row that expects the warning also fails
        // when it is shown twice.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CInterfaceManager::ShowSystemMessage(45)") == 1,
                  c.warned)
            << c.what;
    }
}

// An active hunting mode attacks a wolf on this same cell, as
// AnIdleCharacterAttacksTheMonsterItFinds shows, so the idle result here comes from the switch.
TEST_F(AutoActionTest, NothingRunsWhileTheHuntingModeIsOff) {
    chrtest::ScopedNpc wolf{3, 0};
    PlaceNpc(wolf, kOwnX + 1, kOwnZ, 901);
    g_InterfaceManager.m_AutoPlay.m_bActive = 0;
    NextTick();
    EXPECT_EQ(Me().m_Action.code, 0);
    EXPECT_TRUE(TakeOwnSent().empty());
}

// The weapon column decides. With "0" and empty hands RequestSkill returns false, sends nothing
// and shows the message once; with "-1" the same request goes through.
TEST_F(AutoActionTest, AWeaponSkillWithoutAWeaponShowsMessage110) {
    fixtures::LoadSkillTable(fixtures::SkillLine(7, {{fixtures::kSkillWeaponKind, "0"}}));
    CharAction skill = Event(376, kOwnX, kOwnZ);
    skill.target = CPcManager::kOwnIndex;
    skill.uniq = kOwnId;
    skill.skill = 7;
    // A held weapon could satisfy the skill and hide the refusal, so the empty hand is checked
    // first.
    ASSERT_EQ(Me().GetHeldItem(0), -1) << "the sample character holds nothing";
    EXPECT_FALSE(Me().RequestSkill(skill));
    EXPECT_TRUE(TakeOwnSent().empty());
    const std::vector<std::string> calls = TakeObservedCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CInterfaceManager::ShowSystemMessage(110)"), 1);
    fixtures::LoadSkillTable(fixtures::SkillLine(7, {{fixtures::kSkillWeaponKind, "-1"}}));
    EXPECT_TRUE(Me().RequestSkill(skill)) << "a skill without a weapon type";
}

} // namespace walktest
