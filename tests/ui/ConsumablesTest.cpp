// Consumables: their families, the booster slots' reply and entry state,
// the automatic use from the inventory, the cooldowns and the indicators.
#include "UiFixture.h"

#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives the consumable logic of the interface manager through its public calls and checks three
// outlets: the manager's own fields, the messages queued for the server and the calls reported to
// an observer. An item code of a booster is this base plus its kind. A server reply or the entry
// record fills the two booster slots, automatic use lifts an item from the inventory and sends a
// request, and ticks move the cooldown and indicator timers. The manager is global, so the fixture
// empties its state before and after each test.
constexpr int kBoosterBase = 0x10009D00;

// Global because the observer is a plain function pointer and cannot carry a fixture with it.
std::vector<std::string> g_ConsumableCalls;
void ObserveConsumables(const char* pszCall) {
    g_ConsumableCalls.emplace_back(pszCall);
}
// The text the observer receives for a system message, built here so that tests can compare whole
// strings.
std::string SysMsgCall(int id) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(id) + ")";
}

// Copies the bytes because a field in a message buffer need not be aligned. There is no bounds
// check, so the caller must know that at + 4 fits in the message.
int32_t ConsumableInt(const std::vector<uint8_t>& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t ConsumableType(const std::vector<uint8_t>& b) {
    uint16_t v = 0;
    std::memcpy(&v, b.data(), 2);
    return v;
}

class ConsumablesTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ui.Reset();
        ui.ClearItemContainers();
        ui.ClearHeldItem();
        ui.m_BoosterSlots = {};
        for (float& t : ui.m_fCooldown)
            t = 0.0f;
        ui.m_dwCooldown3Base = 0;
        // The limit in seconds of timers 0 and 1, which the cooldown test relies on.
        ui.m_byCooldownLimit = 2;
        // The booster counters' seven digits, as loading their strips makes them.
        ui.m_DigitCounters.m_A.Init(7);
        ui.m_DigitCounters.m_B.Init(7);
        g_ConsumableCalls.clear();
        ui.m_pfnMessageObserver = ObserveConsumables;
        // Throws away whatever the set-up queued, so that a test counts only its own messages. It
        // comes last for that reason.
        uitest::TakeSentMessages();
    }
    void TearDown() override {
        // Detached first, so the clean-up below is not recorded.
        ui.m_pfnMessageObserver = nullptr;
        ui.ClearItemContainers();
        ui.ClearHeldItem();
        ui.m_BoosterSlots = {};
        ui.Reset();
        UiFixture::TearDown();
    }
    // The position decides the order in which automatic use searches, whatever the order of
    // insertion.
    void PutInventory(int code, int serial, int position) {
        ItemRecord r = {};
        r.nItemCode = code;
        r.nSerial = serial;
        r.nPosition = position;
        ui.PutInventoryItem(r);
    }
    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(ConsumablesTest, FamiliesFollowTheKindSets) {
    // Covers both sides of the range: 0x3A is still family 2, while 0x3B and the code just below
    // the base belong to none. The extreme integers matter because subtracting the base from
    // INT_MIN would overflow, and 0x90009D00 differs from the base in its top bit only.
    const std::pair<int, int> cases[] = {
        {kBoosterBase + 0x08, 0},
        {kBoosterBase + 0x37, 1},
        {kBoosterBase + 0x38, 2},
        {kBoosterBase, 1},
        {kBoosterBase + 4, 2},
        {kBoosterBase + 0x3A, 2},
        {kBoosterBase + 0x3B, 0},
        {kBoosterBase - 1, 0},
        {kBoosterBase + 0x3C, 0},
        {0, 0},
        {0x10009F1B, 0},
        {static_cast<int>(0x90009D00u), 0},
        {INT_MIN, 0},
        {INT_MIN + 1, 0},
        {INT_MAX, 0},
        {-1, 0},
    };
    for (const auto& [code, family] : cases)
        EXPECT_EQ(ui.GetPotionKind(code), family) << std::hex << code;
}

TEST_F(ConsumablesTest, TheReplySetsEachSlotAndItsCounter) {
    // The counter is the capacity times the uses left over the total uses. Kind 57 with 5 of 20
    // spent shows 1000000 * 15 / 20 = 750000; kind 35 with 3 spent shows 80000 * 7 / 10 = 56000 in
    // slot 0 but 80000 * 97 / 100 = 77600 in slot 1.
    struct Case {
        const char* what;
        int slot, kind, spent;
        int code; // in the booster slot afterwards
        int counter;
        int message; // 0 none
    };
    // Capacities: 34, 35: 80000; 57: 1000000; 2: 750.
    const Case cases[] = {
        {"99 of 100 spent", 0, 34, 99, kBoosterBase + 34, 800, 0},
        {"all 100 spent", 0, 34, 100, 0, 0, 41},
        {"more than all spent", 1, 35, 150, 0, 0, 42},
        {"kind 57 gives 20", 0, 57, 5, kBoosterBase + 57, 750000, 0},
        {"kind 35 gives 10 in slot 0", 0, 35, 3, kBoosterBase + 35, 56000, 0},
        {"kind 35 gives 100 in slot 1", 1, 35, 3, kBoosterBase + 35, 77600, 0},
        {"an unknown kind is no item", 1, 9, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case must look like a first report, since a changed count on an item already in the
        // slot would start a cooldown.
        ui.m_BoosterSlots = {};
        ui.m_BoosterState[0] = ui.m_BoosterState[1] = {};
        g_ConsumableCalls.clear();
        // The arguments are one pair of kind and spent uses for each slot, slot 0 first.
        if (c.slot == 0)
            ui.OnSM_385(static_cast<uint8_t>(c.kind), static_cast<uint8_t>(c.spent), 200, 0);
        else
            ui.OnSM_385(200, 0, static_cast<uint8_t>(c.kind), static_cast<uint8_t>(c.spent));
        const CItemSlot& slot = ui.m_BoosterSlots.slots[c.slot];
        EXPECT_EQ(slot.m_Item.nItemCode, c.code) << c.what;
        EXPECT_EQ(ui.m_nBoosterCounter[c.slot], c.counter) << c.what;
        const CDigitCounter& shown = c.slot == 0 ? ui.m_DigitCounters.m_A : ui.m_DigitCounters.m_B;
        EXPECT_EQ(shown.TargetValue(), c.counter) << c.what;
        // The spent count is stored even when the slot ends up without an item: 150 stays there
        // beside code 0.
        EXPECT_EQ(slot.m_Item.nDurability, c.spent) << c.what;
        // Compares the whole list, so an unexpected message fails as well. A used-up item reports
        // 41 in slot 0 and 42 in slot 1.
        EXPECT_EQ(g_ConsumableCalls, c.message != 0 ? std::vector<std::string>{SysMsgCall(c.message)}
                                                    : std::vector<std::string>{})
            << c.what;
        // Kind 200 left the other slot alone.
        EXPECT_EQ(ui.m_BoosterSlots.slots[1 - c.slot].m_Item.nItemCode, 0) << c.what;
    }

    // A change of the spent uses of the item already in the slot starts
    // the slot's cooldown; the first report does not.
    ui.m_BoosterSlots = {};
    ui.m_BoosterState[1] = {};
    ui.OnSM_385(200, 0, 35, 1);
    // Also shows that none of the cases above started this timer.
    EXPECT_EQ(ui.GetCooldown(1), 0.0f);
    ui.OnSM_385(200, 0, 35, 2);
    EXPECT_GT(ui.GetCooldown(1), 0.0f);
    EXPECT_EQ(ui.GetCooldown(0), 0.0f);
}

TEST_F(ConsumablesTest, TheRecordFillsTheSlotsAtEntry) {
    // Each byte pair is a kind and its stored amount, one pair for each slot. The amount is
    // divided down to whole spent uses: 250 / 100 = 2, which leaves 80000 * 98 / 100 = 78400.
    struct Case {
        uint8_t bytes[2][2];
        int code0, spent0, counter0, code1;
    };
    const Case cases[] = {
        // Kind 34 keeps hundredths: 250 is 2 spent of 100.
        {{{34, 250}, {0, 0}}, kBoosterBase + 34, 2, 78400, 0},
        // Kind 2 keeps tenths: 7 is none spent of 10.
        {{{2, 7}, {35, 120}}, kBoosterBase + 2, 0, 750, kBoosterBase + 35},
        // A zeroed pair, a kind of the other family and an unknown kind: empty.
        {{{0, 0}, {2, 10}}, 0, 0, 0, 0},
        {{{35, 10}, {9, 10}}, 0, 0, 0, 0},
    };
    // The slots are not cleared between cases, so the empty cases also prove that a record removes
    // the items of the one before. Unlike the reply, the record does not accept kind 35 in slot 0.
    for (const Case& c : cases) {
        ui.SetBoostersFromRecord(c.bytes);
        EXPECT_EQ(ui.m_BoosterSlots.slots[0].m_Item.nItemCode, c.code0);
        EXPECT_EQ(ui.m_BoosterState[0].nSpent, c.spent0);
        EXPECT_EQ(ui.m_nBoosterCounter[0], c.counter0);
        EXPECT_EQ(ui.m_DigitCounters.m_A.TargetValue(), c.counter0);
        EXPECT_EQ(ui.m_BoosterSlots.slots[1].m_Item.nItemCode, c.code1);
    }
    // Slot 1 kind 35 with 120: 1 spent of 100.
    ui.SetBoostersFromRecord({{2, 7}, {35, 120}});
    // 120 / 100 is one spent use, so the counter is 79200.
    EXPECT_EQ(ui.m_nBoosterCounter[1], 80000 * 99 / 100);
}

TEST_F(ConsumablesTest, AutomaticUseLiftsTheFirstUsableItemOfTheFamily) {
    // Only family-1 items: flag 1 finds none.
    PutInventory(kBoosterBase + 1, 501, 60);
    // The lower item code sits at the later position, so lifting serial 501 below shows that the
    // position decides and not the code.
    PutInventory(kBoosterBase + 0, 500, 70);
    // Flag 1 looks for family 2 and flag 0 for family 1. A failed search reports message 46, sends
    // nothing and leaves the inventory as it was.
    ui.AutoUsePotion(1);
    EXPECT_EQ(g_ConsumableCalls, std::vector<std::string>{SysMsgCall(46)});
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    EXPECT_EQ(ui.m_bWaitingReply, 0);
    EXPECT_EQ(ui.CountInventoryItems(kBoosterBase + 1, false), 1);

    // Flag 0 lifts the first in page order and asks for booster slot 0.
    ui.AutoUsePotion(0);
    auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ConsumableType(sent[0]), 282);
    EXPECT_EQ(sent[0].size(), 20u);
    // The request holds the item code at offset 8, its serial at 12 and the destination at 16,
    // where 2 means booster slot 0 and 3 booster slot 1.
    EXPECT_EQ(ConsumableInt(sent[0], 8), kBoosterBase + 1);
    EXPECT_EQ(ConsumableInt(sent[0], 12), 501);
    EXPECT_EQ(sent[0][16], 2);
    // The item moves to the held slot with its old position remembered, and the waiting flag is
    // set until the server replies.
    EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 501);
    EXPECT_EQ(ui.m_nHeldFromPosition, 60);
    EXPECT_EQ(ui.CountInventoryItems(kBoosterBase + 1, false), 0);
    EXPECT_EQ(ui.m_bWaitingReply, 1);

    // Another flag does nothing.
    g_ConsumableCalls.clear();
    ui.AutoUsePotion(2);
    EXPECT_TRUE(g_ConsumableCalls.empty());
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
}

TEST_F(ConsumablesTest, TheSpecialItemGoesToSlotOneOrTheModeSkillIsAsked) {
    PutInventory(0x10003402, 900, 10);
    ui.AutoUseConsumable();
    auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ConsumableInt(sent[0], 8), 0x10003402);
    EXPECT_EQ(sent[0][16], 3);

    // None left: the mode's skill, message 115, the automatic play stopped.
    ui.ClearHeldItem();
    // Both are set so that the checks at the end can see them cleared.
    ui.m_AutoPlay.m_bActive = 1;
    ui.m_NoticePanel.Add("auto", 5);
    CMyCharacter& me = g_Pc.m_MyCharacter;
    const int savedIndex = me.m_nTableIndex;
    const uint8_t savedPc = me.m_bPC, savedState = g_Pc.m_MyEntry.byState;
    me.m_nTableIndex = CCharacter::kOwnIndex;
    me.m_bPC = 1;
    g_Pc.m_MyEntry.byState = 8;
    ui.AutoUseConsumable();
    // Put back before any check, because a failing ASSERT leaves the test at once and these
    // globals would stay changed.
    me.m_nTableIndex = savedIndex;
    me.m_bPC = savedPc;
    g_Pc.m_MyEntry.byState = savedState;
    sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ConsumableType(sent[0]), 376);
    EXPECT_EQ(ConsumableInt(sent[0], 12), 54);
    EXPECT_EQ(ConsumableInt(sent[0], 16), -1);
    EXPECT_EQ(g_ConsumableCalls.back(), SysMsgCall(115));
    EXPECT_EQ(ui.m_AutoPlay.m_bActive, 0);
    EXPECT_EQ(ui.m_NoticePanel.Channel(5).nLength, 0);
}

TEST_F(ConsumablesTest, CooldownsRunToTheirLimits) {
    // Timers 0 and 1 end at the limit byte (2 s), timer 2 at 900 s.
    ui.StartCooldown(0);
    ui.StartCooldown(2);
    ui.m_fCooldown[1] = -3.0f; // below 0: idle
    // Nineteen steps make about 1.9 s, just short of the 2 s limit; the twentieth ends timer 0,
    // which then reads 0 again.
    for (int i = 0; i < 19; ++i)
        ui.TickCooldowns(0.1f);
    EXPECT_GT(ui.GetCooldown(0), 1.5f);
    EXPECT_EQ(ui.GetCooldown(1), 0.0f);
    ui.TickCooldowns(0.1f);
    EXPECT_EQ(ui.GetCooldown(0), 0.0f);
    // Timer 2 has run for about 2 s, so this brings it just past 899 and the next second reaches
    // its limit of 900.
    ui.TickCooldowns(897.0f);
    EXPECT_GT(ui.GetCooldown(2), 899.0f);
    ui.TickCooldowns(1.0f);
    EXPECT_EQ(ui.GetCooldown(2), 0.0f);

    // Timer 3 from a base of 17999 s stops growing short of 18000 s and
    // stays running.
    ui.m_dwCooldown3Base = 17999;
    ui.StartCooldown(3);
    // Three seconds of ticks against the one second left before 18000, so the timer has to stop by
    // itself.
    for (int i = 0; i < 30; ++i)
        ui.TickCooldowns(0.1f);
    EXPECT_GT(ui.m_fCooldown[3], 0.8f);
    EXPECT_LT(ui.GetCooldown(3), 18000.0f);
    EXPECT_NE(ui.m_fCooldown[3], 0.0f);
    ui.StartCooldown(4); // no such timer
    EXPECT_EQ(ui.GetCooldown(4), 0.0f);
}

TEST_F(ConsumablesTest, IndicatorsBlinkWhileTheirStateIsSet) {
    // The state switches of kinds 8 and 14 set the own state bytes A and B.
    g_Pc.m_MyCharacter.CreatePcState();
    const int own = g_Pc.m_MyEntry.nUnique;
    g_Pc.SetPcStateByte(own, 8, 1);
    g_Pc.SetPcStateByte(own, 14, 0);
    MenuControl* controls = ui.m_pInterfaceMenu[5].m_Controls;
    // Both controls start opposite to what their state asks for, so the update has to change each
    // of them.
    controls[0].m_bHidden = 0;
    controls[2].m_bHidden = 1;
    ui.UpdateBoosterTimers();
    EXPECT_EQ(controls[2].m_bHidden, 0);
    EXPECT_EQ(controls[0].m_bHidden, 1);
    // A started timer begins at 0.01 rather than 0, since 0 stands for one that is not running.
    EXPECT_FLOAT_EQ(ui.m_fIndicatorTimer[0], 0.01f);
    EXPECT_EQ(ui.m_fIndicatorTimer[1], 0.0f);

    // The step counts whole 0.2-second ticks.
    const std::pair<float, int> steps[] = {{0.1f, 0}, {0.1f, 1}, {0.25f, 2}, {0.1f, 2}, {0.5f, 5}};
    // With the starting 0.01 the timer passes 0.11, 0.21, 0.46, 0.56 and 1.06, which hold 0, 1, 2,
    // 2 and 5 whole ticks of 0.2.
    for (const auto& [dt, step] : steps) {
        ui.TickBoosterTimers(dt);
        ui.UpdateBoosterTimers(); // a running timer is not restarted
        EXPECT_EQ(ui.m_nIndicatorStep[0], step) << ui.m_fIndicatorTimer[0];
    }
    // Clearing the state byte hides the control and returns the timer to 0, so the next set starts
    // it afresh.
    g_Pc.SetPcStateByte(own, 8, 0);
    ui.UpdateBoosterTimers();
    EXPECT_EQ(controls[2].m_bHidden, 1);
    EXPECT_EQ(ui.m_fIndicatorTimer[0], 0.0f);
}

} // namespace
