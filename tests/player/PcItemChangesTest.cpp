// Item changes and notices of the player manager: the notice lines and the
// own inventory (424), items taken off (422), worn (283) and taken off by
// the player (281), the value check (423), small own values (406), the
// operator answers (418) and consumables by kind (CM_319).
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"
#include "world/Map.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pcitems {

using Bytes = std::vector<uint8_t>;
using Calls = std::vector<std::string>;

// The four ids cover the outcomes of looking a player up: the own player, a table player with a
// created character, a table row without one, and an id found nowhere. SetUp gives the first three
// their places; the last must stay out of the table.
constexpr int kOwnId = 1000;
constexpr int kOtherId = 2000; // in the table, created
constexpr int kIdleId = 2001;  // in the table, not created
constexpr int kAbsentId = 3000;
constexpr int kSword = 0x10001001;
constexpr int kShield = 0x10001011;
constexpr int kCharm13 = 0x100D1001; // special category 13
constexpr int kWornOut = 0x10003401; // a special grade
constexpr int kPotion2 = 0x10009D09; // consumable kind 2
constexpr int kPotion3 = 0x10009D08; // consumable kind 3

// Empties the session's send queue while reading it, so a call returns what was queued since the
// previous call. Each message is decoded in place before it is copied, so the tests compare plain
// bytes.
std::vector<Bytes> TakeSends() {
    std::vector<Bytes> out;
    NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        g_StreamCipher.Decode(slot.data, slot.nLength);
        out.emplace_back(slot.data, slot.data + slot.nLength);
    }
    return out;
}

// Copies the bytes because an offset into the message need not be aligned for an int. There is no
// bounds check: the caller must know that at + 4 lies within the message.
int32_t IntAt(const Bytes& m, size_t at) {
    int32_t v;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// The type is stored low byte first: 391 arrives as 0x87, 0x01, and 0x87 | 0x01 << 8 gives 391
// again. The shift binds tighter than the or.
int TypeOf(const Bytes& m) {
    return m[0] | m[1] << 8;
}

// The messages shown to the player, in order.
Calls Messages() {
    // Keeps only calls that start with one of the two names, since rfind with position 0 can match
    // only at the start. Other recorded calls are dropped here and cannot be looked at afterwards.
    Calls out;
    for (const std::string& call : TakeObservedCalls())
        if (call.rfind("CInterfaceManager::ShowSystemMessage", 0) == 0 ||
            call.rfind("CInterfaceManager::PostNotice", 0) == 0)
            out.push_back(call);
    return out;
}

// The text must equal the recorded call character for character, because Messages() compares whole
// strings.
std::string Sys(int n) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(n) + ")";
}
// The 0 at the end is the second argument that every notice in these tests is expected to carry.
std::string Notice(const std::string& line) {
    return "CInterfaceManager::PostNotice(" + line + ",0)";
}

// Fields not named here stay zero. The durability of 50 keeps the records distinct from one
// emptied to 0.
ItemRecord Rec(int code, int serial, int position) {
    ItemRecord r = {};
    r.nItemCode = code;
    r.nSerial = serial;
    r.nPosition = position;
    r.nDurability = 50;
    return r;
}

// Builds the message by hand: the type low byte first, zeros up to byte 8, then id, code, serial
// and position as four ints, and the slot and level as single bytes at 24 and 25. The last two
// bytes stay zero.
Bytes Msg283(int id, int code, int serial, int position, uint8_t slot, uint8_t level) {
    Bytes m(28, 0);
    m[0] = 283 & 0xFF;
    m[1] = 283 >> 8;
    std::memcpy(m.data() + 8, &id, 4);
    std::memcpy(m.data() + 12, &code, 4);
    std::memcpy(m.data() + 16, &serial, 4);
    std::memcpy(m.data() + 20, &position, 4);
    m[24] = slot;
    m[25] = level;
    return m;
}

// The sub-command is one byte at 8 and the value starts at 12; the three bytes between them stay
// zero.
Bytes Msg406(uint8_t sub, int value) {
    Bytes m(16, 0);
    m[0] = 406 & 0xFF;
    m[1] = 406 >> 8;
    m[8] = sub;
    std::memcpy(m.data() + 12, &value, 4);
    return m;
}

// The handlers under test work on global objects, so each test starts from a state built in SetUp
// and TearDown takes it apart again. Whatever a test changes beyond that, such as dropped items,
// horse data or status gauges, it must restore itself.
class PcItemChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSavedMode = g_App.m_nGameMode;
        // World mode is needed by the handlers: the small own values, for one, are ignored in
        // another mode.
        g_App.m_nGameMode = CClientApp::kModeWorld;
        // This comes before the players are filled in, as it clears the player table.
        Reset();
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nIndex = 0;
        // Four bytes are copied without a terminator, so the notices read "Hero" only if the rest
        // of the name is already zero.
        std::memcpy(g_Pc.m_MyEntry.szName, "Hero", 4);
        g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
        // The state must exist before a test reaches the state bytes, which are accessed through
        // its pointer without a check.
        g_Pc.m_MyCharacter.CreatePcState();
        g_Pc.m_MyCharacter.m_Action.code = 0;
        g_Pc.m_PcTable[3].nUnique = kOtherId;
        // A name that fills all 12 bytes.
        std::memcpy(g_Pc.m_PcTable[3].szName, "Brannoklinde", 12);
        // This flag is what separates the created player from the idle one, whose row below gets
        // an id and nothing more.
        g_Pc.m_PcCharacter[3].m_bActive = 1;
        g_Pc.m_PcTable[4].nUnique = kIdleId;

        CInterfaceManager& ui = g_InterfaceManager;
        ui.ClearItemContainers();
        ui.ClearHeldItem();
        ui.m_HeldItem = {};
        ui.ReleaseItemTable();
        // The two arrays run in parallel: names[i] belongs to codes[i]. Codes left out here, such
        // as 0x10007777, have no name, and a notice about them shows empty brackets.
        const int codes[] = {kSword, kShield, kCharm13, kPotion2, kPotion3};
        const char* names[] = {"Sword", "Shield", "Charm", "Tonic", "Salve"};
        ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(std::size(codes));
        for (size_t i = 0; i < std::size(codes); ++i) {
            ui.m_pItemIndex[i].code = codes[i];
            std::strcpy(ui.m_pItemIndex[i].name, names[i]);
        }
        // The count must agree with the length of the array allocated above, since a lookup has no
        // other bound.
        ui.m_nItemIndexCount = static_cast<int>(std::size(codes));
        // Each text is its own number, so an expected notice shows which strings were used: T42
        // closes a gain and T41 a loss, while T49 and T50 stand around an amount.
        for (int n : {41, 42, 49, 50})
            std::snprintf(ui.m_InterfaceStrTable.szLong1[n], 128, "T%d", n);
        // The lambda captures nothing, which lets it convert to the plain function pointer stored
        // here.
        ui.m_pfnMessageObserver = [](const char* pszCall) { RecordObservedCall(pszCall); };
        // Drops whatever the setup itself sent or recorded, so a test sees only its own effects.
        TakeSends();
        TakeObservedCalls();
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        // The observer is removed so that later tests with the same interface object do not record
        // calls through it.
        ui.m_pfnMessageObserver = nullptr;
        for (int n : {41, 42, 49, 50})
            ui.m_InterfaceStrTable.szLong1[n][0] = '\0';
        ui.ReleaseItemTable();
        // The array and its count are cleared together; a count left behind would describe entries
        // that no longer exist.
        ui.m_pItemIndex.reset();
        ui.m_nItemIndexCount = 0;
        ui.ClearItemContainers();
        ui.ClearHeldItem();
        Reset();
        g_App.m_nGameMode = m_nSavedMode;
        TakeObservedCalls();
    }
    // Runs both before and after each test. The two indexes are set to -1, which means no current
    // horse and no hovered dropped item; 0 would name a real entry.
    static void Reset() {
        g_Pc.ClearAllPcs();
        g_Pc.ResetState(0);
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_HorseList.m_nCurrent = -1;
        g_Map.m_nHoveredDroppedItem = -1;
        TakeSends();
    }
    // State bytes are numbered from 1 while the array starts at 0, so state byte 5 is flags[4].
    static void SetStateByte(int k, uint8_t value) { g_Pc.m_MyCharacter.m_pPcState->flags[k - 1] = value; }
    // The inventory item at a position (code 0 when the cell is free).
    static ItemRecord InventoryAt(int position) {
        // The position is a cell, and the cell tells which slot holds the record. That slot number
        // runs through all pages, so dividing by the page size gives the page and the remainder
        // gives the slot on it.
        const int slot = g_InterfaceManager.InventoryCellToSlot(position);
        if (slot == CItemSlot::kNoSlot)
            return {};
        constexpr int n = CInventoryPage::kSlotCount;
        return g_InterfaceManager.m_Inventory[slot / n].slots[slot % n].m_Item;
    }
    // Lifts inventory position p as a click does: the record onto the
    // cursor, the cell freed, the record left in its slot.
    static void Lift(int p) {
        // p serves as both cell and slot number, so this works only for an item whose slot number
        // equals its position. The record stays in the slot on purpose: the handlers must cope
        // with an item that is in the hand and still stored.
        CInterfaceManager& ui = g_InterfaceManager;
        constexpr int n = CInventoryPage::kSlotCount;
        ui.m_HeldItem = ui.m_Inventory[p / n].slots[p % n];
        ui.m_bItemHeld = 1;
        ui.m_nHeldFromPosition = p;
        ui.m_Inventory[p / n].cells[p % n] = {};
    }

    int m_nSavedMode = 0;
};

TEST_F(PcItemChangesTest, NoticeLinesAndTheOwnInventory) {
    struct Case {
        // One call of the 424 handler and its expected result. Depending on k, v is an amount or
        // the serial of the item.
        const char* what;
        int id, k, v;
        uint8_t gained, position;
        int attributes;
        Calls messages;
        int placedAt; // -1: no inventory change
    };
    // An amount is printed unsigned, so -1 appears as 4294967295. The item cases show that the
    // notice and the inventory are separate steps: an id or code without a name still places the
    // item, and position 250 still gives the notice but places nothing.
    const Case cases[] = {
        {"kind 2", kOwnId, 2, 5, 1, 3, 0, {Sys(71)}, -1},
        {"kind 3", kOwnId, 3, 5, 0, 3, 0, {Sys(9)}, -1},
        {"an amount gained", kOwnId, 100, 5000, 1, 3, 0, {Notice("[Hero]T49 [5000]T50 T42")}, -1},
        {"an amount lost", kOtherId, 100, -1, 0, 3, 0, {Notice("[Brannoklinde]T49 [4294967295]T50 T41")}, -1},
        // Kind 1 comes before the money code.
        {"kind 1", kOwnId, 1, 5000, 1, 3, 0, {Sys(70)}, -1},
        {"another's gain is ours",
         kOtherId,
         kSword,
         9,
         1,
         5,
         0x3A0732,
         {Notice("[Brannoklinde]T49 [Sword] T42")},
         5},
        {"an unknown id", kAbsentId, kSword, 9, 1, 6, 0x3A0732, {Notice("[]T49 [Sword] T42")}, 6},
        {"an unknown code", kOwnId, 0x10007777, 9, 1, 7, 0x3A0732, {Notice("[Hero]T49 [] T42")}, 7},
        {"a position outside", kOwnId, kSword, 9, 1, 250, 0x3A0732, {Notice("[Hero]T49 [Sword] T42")}, -1},
    };
    for (const Case& c : cases) {
        // Without this, an item placed by one case would be counted in the next, as several cases
        // use the sword.
        g_InterfaceManager.ClearItemContainers();
        g_Pc.OnSM_424(c.id, c.k, c.v, c.gained, c.position, c.attributes);
        EXPECT_EQ(Messages(), c.messages) << c.what;
        EXPECT_EQ(g_InterfaceManager.CountInventoryItems(c.k, false), c.placedAt >= 0 ? 1 : 0) << c.what;
        if (c.placedAt >= 0) {
            const ItemRecord r = InventoryAt(c.placedAt);
            EXPECT_EQ(r.nItemCode, c.k) << c.what;
            EXPECT_EQ(r.nSerial, c.v) << c.what;
            // The attributes 0x3A0732 are unpacked from the low end: byte 0x32 is the durability,
            // 0x07 the upgrade level, and 0x3A splits into the nibbles 3 and A.
            EXPECT_EQ(r.nDurability, 0x32) << c.what;
            EXPECT_EQ(r.nUpgradeLevel, 0x07) << c.what;
            EXPECT_EQ(r.nNibbleHigh, 0x3) << c.what;
            EXPECT_EQ(r.nNibbleLow, 0xA) << c.what;
        }
    }
    EXPECT_TRUE(TakeSends().empty());
}

TEST_F(PcItemChangesTest, MoneyIsNoItemChange) {
    // The dropped item gets the money code itself, so a code comparison would match it. The hover
    // staying at 7 shows that money returns false before any such step.
    g_Map.m_DroppedItems[7].nItemCode = 1;
    g_Map.m_nHoveredDroppedItem = 7;
    EXPECT_FALSE(g_Pc.ApplyMyItemChange(1, 5000, 0));
    EXPECT_EQ(g_Map.m_nHoveredDroppedItem, 7);
    EXPECT_TRUE(g_Pc.ApplyMyItemChange(kSword, 9, 0));
    // Resetting the hovered index does not empty the dropped item, and the map is shared with
    // later tests.
    g_Map.m_DroppedItems[7] = {};
}

TEST_F(PcItemChangesTest, AGainForgetsTheHoveredDroppedItemOfItsCode) {
    g_Map.m_DroppedItems[7].nItemCode = kSword;
    g_Map.m_nHoveredDroppedItem = 7;
    // A gain of another code leaves the hover alone; the gain of the sword below clears it. The
    // item on the ground is given only a code, so the code decides.
    g_Pc.OnSM_424(kOwnId, kShield, 1, 1, 0, 0);
    EXPECT_EQ(g_Map.m_nHoveredDroppedItem, 7);
    g_Pc.OnSM_424(kOwnId, kSword, 1, 1, 1, 0);
    EXPECT_EQ(g_Map.m_nHoveredDroppedItem, -1);
    g_Map.m_DroppedItems[7] = {};
}

TEST_F(PcItemChangesTest, ALossTakesTheLostItemAndNoOther) {
    CInterfaceManager& ui = g_InterfaceManager;
    // The message passes position 0 although the sword lies at 4, so a loss has to be found by
    // code and serial.
    ui.PutInventoryItem(Rec(kSword, 9, 4));
    ui.PutInventoryItem(Rec(kShield, 8, 5));
    Lift(5);

    // Another item than the held one is lost: the held item stays.
    g_Pc.OnSM_424(kOwnId, kSword, 9, 0, 0, 0);
    EXPECT_EQ(Messages(), Calls{Notice("[Hero]T49 [Sword] T41")});
    EXPECT_EQ(InventoryAt(4).nItemCode, 0);
    EXPECT_TRUE(ui.IsHeldItem(kShield, 8));

    // The held item is lost: it leaves the inventory and the hand.
    g_Pc.OnSM_424(kOwnId, kShield, 8, 0, 0, 0);
    EXPECT_EQ(Messages(), Calls{Notice("[Hero]T49 [Shield] T41")});
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.CountInventoryItems(kShield, false), 0);
}

TEST_F(PcItemChangesTest, TakenOffItems) {
    CInterfaceManager& ui = g_InterfaceManager;
    // A category-13 item in the first group only takes its two values.
    ui.SetEquipItem(Rec(kCharm13, 4, 0), 4);
    // Set by hand as a marker: it stays 1 while only the values change and drops to 0 once the
    // item is taken off.
    ui.m_bLoginPending = 1;
    // The value 0x0905 carries the durability 5 in its low byte and the upgrade level 9 in the
    // next. In 0x0900 below, the low byte is 0, and that removes the item although the level is
    // still 9.
    g_Pc.OnSM_422(kOwnId, kCharm13, 4, 0x0905);
    const ItemRecord& charm = ui.m_Equipment[0].slots[4].m_Item;
    EXPECT_EQ(charm.nItemCode, kCharm13);
    EXPECT_EQ(charm.nDurability, 5);
    EXPECT_EQ(charm.nUpgradeLevel, 9);
    EXPECT_EQ(ui.m_bLoginPending, 1);

    // With a first attribute 0 it is taken off.
    g_Pc.OnSM_422(kOwnId, kCharm13, 4, 0x0900);
    EXPECT_EQ(ui.m_Equipment[0].slots[4].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_bLoginPending, 0);
    EXPECT_TRUE(Messages().empty());

    // A worn-out item of a special grade tells the player, and the next
    // consumable is looked for (none in the inventory: message 115).
    ui.SetEquipItem(Rec(kWornOut, 5, 0), 6);
    g_Pc.OnSM_422(kOwnId, kWornOut, 5, 0);
    EXPECT_EQ(ui.m_Equipment[0].slots[6].m_Item.nItemCode, 0);
    EXPECT_EQ(Messages(), (Calls{Sys(43), Sys(115)}));

    // Others' items change only their looks; the own equipment stays.
    ui.SetEquipItem(Rec(kSword, 6, 0), 2);
    for (int id : {kOtherId, kIdleId, kAbsentId})
        g_Pc.OnSM_422(id, kSword, 6, 0);
    EXPECT_EQ(ui.m_Equipment[0].slots[2].m_Item.nItemCode, kSword);
    EXPECT_TRUE(TakeSends().empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PcItemChangesTest, WornItems) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.SetEquipItem(Rec(kShield, 3, 0), 2);
    ui.PutInventoryItem(Rec(kSword, 9, 10));

    // Slots and return positions outside the containers change nothing.
    struct Bad {
        int position;
        uint8_t slot;
    };
    // One lift serves all the bad cases and the good one after them, because a refused message
    // must leave the sword in the hand.
    Lift(10);
    for (const Bad& b : {Bad{1000, 10}, Bad{1000, 255}, Bad{144, 2}, Bad{-1, 2}, Bad{999, 2}}) {
        g_Pc.OnSM_283(Msg283(kOwnId, kSword, 9, b.position, b.slot, 255).data());
        EXPECT_TRUE(ui.IsHeldItem(kSword, 9)) << b.position << " " << int{b.slot};
        // The shield must neither leave its slot nor reach the inventory, so a message is checked
        // as a whole before anything moves.
        EXPECT_EQ(ui.m_Equipment[0].slots[2].m_Item.nItemCode, kShield);
        EXPECT_EQ(ui.CountInventoryItems(kShield, false), 0);
    }

    // The held sword goes into slot 2; the shield it replaces to position 20.
    g_Pc.OnSM_283(Msg283(kOwnId, kSword, 9, 20, 2, 255).data());
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.m_Equipment[0].slots[2].m_Item.nItemCode, kSword);
    EXPECT_EQ(InventoryAt(10).nItemCode, 0);
    EXPECT_EQ(InventoryAt(20).nItemCode, kShield);
    EXPECT_TRUE(TakeSends().empty());

    // A table player sends nothing; an absent one is asked for.
    g_Pc.OnSM_283(Msg283(kOtherId, kSword, 9, 1000, 2, 3).data());
    EXPECT_TRUE(TakeSends().empty());
    g_Pc.OnSM_283(Msg283(kAbsentId, kSword, 9, 1000, 2, 3).data());
    const auto sent = TakeSends();
    // Stops the test here when nothing was sent, since the next lines read the first message.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 391);
    EXPECT_EQ(IntAt(sent[0], 12), kAbsentId);
}

TEST_F(PcItemChangesTest, ItemsTakenOffByThePlayer) {
    // Own: the held item goes back where it was taken from.
    CInterfaceManager& ui = g_InterfaceManager;
    ui.PutInventoryItem(Rec(kSword, 9, 10));
    Lift(10);
    g_Pc.OnSM_281(kOwnId, kSword, 0);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(InventoryAt(10).nItemCode, kSword);

    // Others: nothing sent for a table player, created or not; an absent one is asked for.
    for (int id : {kOtherId, kIdleId})
        g_Pc.OnSM_281(id, kSword, 0);
    EXPECT_TRUE(TakeSends().empty());
    g_Pc.OnSM_281(kAbsentId, kSword, 0);
    const auto sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 391);
    EXPECT_EQ(IntAt(sent[0], 12), kAbsentId);
}

TEST_F(PcItemChangesTest, TheValueCheckAnswersForCreatedPlayers) {
    // An id in the table is not enough here: the idle player gets no answer, and neither does the
    // own id.
    for (int id : {kIdleId, kAbsentId, kOwnId})
        g_Pc.OnSM_423(id, 1, 2);
    EXPECT_TRUE(TakeSends().empty());
    // The answer returns both values unchanged. The first has four different bytes, so a wrong
    // byte order would show, and the second is negative.
    g_Pc.OnSM_423(kOtherId, 0x11223344, -5);
    const auto sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 20u);
    EXPECT_EQ(TypeOf(sent[0]), 424);
    EXPECT_EQ(IntAt(sent[0], 8), kOtherId);
    EXPECT_EQ(IntAt(sent[0], 12), 0x11223344);
    EXPECT_EQ(IntAt(sent[0], 16), -5);
}

TEST_F(PcItemChangesTest, OperatorAnswers) {
    // A message of -1 stands for silence. The spoken results fit two ranges: 1 to 12 give result +
    // 84 (12 gives 96), and 201 to 204 give result - 104 (204 gives 100). The silent ones lie just
    // outside them and at the ends of the byte.
    const std::pair<int, int> cases[] = {{1, 85},    {12, 96},  {13, -1}, {200, -1}, {201, 97},
                                         {204, 100}, {205, -1}, {0, -1},  {255, -1}};
    for (const auto& [result, message] : cases) {
        g_Pc.OnSM_418(static_cast<uint8_t>(result));
        EXPECT_EQ(Messages(), message >= 0 ? Calls{Sys(message)} : Calls{}) << result;
    }
}

TEST_F(PcItemChangesTest, OwnValues) {
    CInterfaceManager& ui = g_InterfaceManager;
    g_Pc.OnSM_406(Msg406(0, 77).data());
    EXPECT_EQ(ui.m_Status.nGauge1, 77);
    // The value 100 also sets state byte 4, which is flags[3], and 99 clears it again.
    g_Pc.OnSM_406(Msg406(1, 100).data());
    EXPECT_EQ(ui.m_Status.wGauge2, 100);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_pPcState->flags[3], 1);
    g_Pc.OnSM_406(Msg406(1, 99).data());
    EXPECT_EQ(g_Pc.m_MyCharacter.m_pPcState->flags[3], 0);

    // Sub-command 2 writes the current own horse only.
    g_Pc.OnSM_406(Msg406(2, 0x151).data()); // no current horse
    // The pace is zeroed first so that the write can be seen. Only the low byte of the value is
    // kept: 0x151 becomes 0x51.
    g_HorseList.m_Horse[4].pace = 0;
    g_HorseList.m_nCurrent = 4;
    g_Pc.OnSM_406(Msg406(2, 0x151).data());
    EXPECT_EQ(g_HorseList.m_Horse[4].pace, 0x51);
    g_HorseList.m_nCurrent = 11;
    g_Pc.OnSM_406(Msg406(2, 0x20).data());
    g_HorseList.m_nCurrent = -1;
    g_HorseList.m_Horse[4].pace = 0;

    // Outside the world nothing changes.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    g_Pc.OnSM_406(Msg406(0, 5).data());
    EXPECT_EQ(ui.m_Status.nGauge1, 77);
    // The gauges belong to the shared interface object, so they are put back by hand.
    ui.m_Status.nGauge1 = 0;
    ui.m_Status.wGauge2 = 0;
}

TEST_F(PcItemChangesTest, ConsumablesByKind) {
    // The first five numbers set up the own player, apart from force, which goes to the call
    // together with kind and value.
    struct Case {
        const char* what;
        int model, action, force, byte5, byte6, kind, value;
        bool held; // the inventory holds the kind's item
        bool sent;
        Calls messages;
    };
    // Force lifts the ban while walking (action 257), but not the ones for actions 312 and 407 or
    // for body model 2. A missing item gives message 120 for kind 2 and 121 for kind 3, while kind
    // 219 fails silently.
    const Case cases[] = {
        {"standing", 0, 0, 0, 0, 0, 2, 77, true, true, {}},
        {"kind 3", 0, 5000, 0, 0, 0, 3, 78, true, true, {}},
        {"walking", 0, 257, 0, 0, 0, 2, 77, true, false, {}},
        {"walking, forced", 0, 257, 1, 0, 0, 2, 77, true, true, {}},
        {"dead, forced", 0, 312, 1, 0, 0, 2, 77, true, false, {}},
        {"changing mode, forced", 0, 407, 1, 0, 0, 2, 77, true, false, {}},
        {"body model 2", 2, 0, 1, 0, 0, 2, 77, true, false, {}},
        {"state byte 5", 0, 0, 0, 1, 0, 2, 77, true, false, {Sys(84)}},
        {"state byte 6", 0, 0, 0, 0, 1, 2, 77, true, false, {Sys(84)}},
        {"no value", 0, 0, 0, 0, 0, 2, 0, true, false, {}},
        {"none of kind 2", 0, 0, 0, 0, 0, 2, 77, false, false, {Sys(120)}},
        {"none of kind 3", 0, 0, 0, 0, 0, 3, 77, false, false, {Sys(121)}},
        {"none of kind 219", 0, 0, 0, 0, 0, 219, 77, false, false, {}},
        {"a kind outside the table", 0, 0, 0, 0, 0, 7, 77, true, false, {}},
    };
    for (const Case& c : cases) {
        CInterfaceManager& ui = g_InterfaceManager;
        ui.ClearItemContainers();
        if (c.held) {
            // The serials 77 and 78 are the values that the sending cases ask for.
            ui.PutInventoryItem(Rec(kPotion2, 77, 1));
            ui.PutInventoryItem(Rec(kPotion3, 78, 2));
            ui.PutInventoryItem(Rec(0x10009D35, 79, 3));
        }
        // All four inputs are written in every case, because the global player keeps what the
        // previous case left.
        g_Pc.m_MyEntry.nIndex = c.model;
        g_Pc.m_MyCharacter.m_Action.code = c.action;
        SetStateByte(5, static_cast<uint8_t>(c.byte5));
        SetStateByte(6, static_cast<uint8_t>(c.byte6));
        g_Pc.UseItemByKind(c.kind, c.value, c.force);
        const auto sent = TakeSends();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.what;
        if (c.sent) {
            ASSERT_EQ(sent[0].size(), 16u);
            EXPECT_EQ(TypeOf(sent[0]), 319);
            EXPECT_EQ(IntAt(sent[0], 8), c.kind) << c.what;
            EXPECT_EQ(IntAt(sent[0], 12), c.value) << c.what;
        }
        EXPECT_EQ(Messages(), c.messages) << c.what;
    }
    SetStateByte(5, 0);
    SetStateByte(6, 0);
}

} // namespace pcitems
