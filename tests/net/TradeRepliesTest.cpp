// The trade (SM_271), warehouse (SM_413), upgrade (SM_426) and item-result
// (SM_288) replies fed through the dispatcher, and the slot checks of the
// upgrade and charm windows.
#include "SessionFixture.h"
#include "e2e/ChildProcess.h"
#include "fixtures/ChatLines.h"
#include "fixtures/SampleFolder.h"

#include "app/FrameTime.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tradetest {

using namespace sessiontest;
using Calls = std::vector<std::string>;

constexpr int kOwnId = 6100;
constexpr int kPartnerId = 6200;
constexpr int kSword = 0x10001101;
constexpr int kHorse = 0x10009F23;

Bytes Reply(uint16_t type) {
    Bytes m = PatternMessage(type);
    std::fill(m.begin() + 8, m.end(), 0);
    return m;
}

void PutInt(Bytes& m, size_t offset, int32_t v) {
    std::memcpy(m.data() + offset, &v, 4);
}

std::string ChatLine(const std::string& text) {
    return "CChatManager::AddChatLine(" + text + ",2)";
}

std::string SysMsg(int n) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(n) + ")";
}

std::string Notice(const std::string& text) {
    return "CInterfaceManager::PostNotice(" + text + ",0)";
}

// SM_271: operation, the id it is about, the packed item (serial, code,
// three value bytes) and the byte at 28.
Bytes Trade(int op, int id, int serial = 0, int code = 0, uint32_t values = 0, int byte28 = 0) {
    Bytes m = Reply(271);
    m[8] = static_cast<uint8_t>(op);
    PutInt(m, 12, id);
    PutInt(m, 16, serial);
    PutInt(m, 20, code);
    PutInt(m, 24, static_cast<int32_t>(values));
    m[28] = static_cast<uint8_t>(byte28);
    return m;
}

// SM_413: code or sub-code, the value bytes, serial or money, page, cell, result.
Bytes Warehouse(int result, int code, int serial, int page, int cell, uint8_t durability = 0,
                uint8_t upgrade = 0, uint8_t nibbles = 0) {
    Bytes m = Reply(413);
    PutInt(m, 8, code);
    m[12] = durability;
    m[13] = upgrade;
    m[14] = nibbles;
    PutInt(m, 16, serial);
    m[21] = static_cast<uint8_t>(page);
    m[22] = static_cast<uint8_t>(cell);
    m[23] = static_cast<uint8_t>(result);
    return m;
}

// SM_426: the named item, then result, sub-code and amount (or one value).
Bytes Upgrade(int serial, int code, int result, int sub = 0, int amount = 0) {
    Bytes m = Reply(426);
    PutInt(m, 8, serial);
    PutInt(m, 12, code);
    m[16] = static_cast<uint8_t>(result);
    m[17] = static_cast<uint8_t>(sub);
    m[18] = static_cast<uint8_t>(amount);
    return m;
}

// SM_288: sub-type, code, serial, count and packed value bytes.
Bytes ItemResult(int sub, int code, int serial, int count, uint32_t packed) {
    Bytes m = Reply(288);
    PutInt(m, 8, code);
    PutInt(m, 12, serial);
    m[16] = static_cast<uint8_t>(sub);
    PutInt(m, 20, count);
    PutInt(m, 24, static_cast<int32_t>(packed));
    return m;
}

ItemRecord Item(int code, int serial, int position, int upgrade = 0) {
    ItemRecord r = {};
    r.nItemCode = code;
    r.nSerial = serial;
    r.nPosition = position;
    r.nDurability = 50;
    r.nUpgradeLevel = upgrade;
    return r;
}

class TradeRepliesTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_PcTable[40].nUnique = kPartnerId;
        InterfaceStrTable& t = ui.m_InterfaceStrTable;
        for (int e : {32, 33, 81, 82, 91, 92})
            std::snprintf(t.szLong1[e], sizeof(t.szLong1[e]), "L%d", e);
        for (int e : {6, 51, 53})
            std::snprintf(t.szLong2[e], sizeof(t.szLong2[e]), "T%d", e);
        for (int e = 0; e < CInterfaceTextTables::kSysMsgCount; ++e)
            std::snprintf(ui.m_SysMsgTable[e].szText, sizeof(ui.m_SysMsgTable[e].szText), "S%d", e);
        StoreFrameTime(900000);
        chattest::TakeCallsAndChatLines();
    }
    void TearDown() override {
        g_Pc.m_PcTable[40].nUnique = -1;
        ui.m_InterfaceStrTable = {};
        for (SysMsgEntry& e : ui.m_SysMsgTable)
            e = {};
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        ui.m_nStorageMoney = 0;
        ui.m_dwChangedNoticeEnd = 0;
        ui.ClearInventoryPages();
        ui.ClearWarehousePages();
        ui.m_TradeOwn = {};
        ui.m_TradePartner = {};
        ui.m_UpgradeWindow.Target() = {};
        ui.m_Charm = CharmBlock{};
        ui.ReleaseItemTable();
        SessionTest::TearDown();
    }
    static Calls Take() { return chattest::TakeCallsAndChatLines(); }
    bool Pressed(int w, int c) const { return ui.m_pInterfaceMenu[w].m_Controls[c].m_nPressed != 0; }
    bool Hidden(int w, int c) const { return ui.m_pInterfaceMenu[w].m_Controls[c].m_bHidden != 0; }
    void Hold(const ItemRecord& r) {
        ui.m_HeldItem.m_Item = r;
        ui.m_HeldItem.m_nState = 0;
        ui.m_bItemHeld = 1;
    }

    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(TradeRepliesTest, ThePartnerFromRequestToEnd) {
    // A request from a character not in the player table is ignored.
    Dispatch(Trade(0, 7777));
    EXPECT_FALSE(ui.IsWindowShown(16));
    EXPECT_EQ(ui.m_nInviteValues[2], -1);

    // From a table character: the popup in its trade form, the requester kept.
    ui.m_nInviteValues[0] = 11;
    ui.m_pInterfaceMenu[16].m_Controls[2].m_bHidden = 1;
    Dispatch(Trade(0, kPartnerId));
    EXPECT_TRUE(ui.IsWindowShown(16));
    for (int c : {0, 1, 7, 8})
        EXPECT_TRUE(Hidden(16, c)) << c;
    EXPECT_FALSE(Hidden(16, 2));
    EXPECT_EQ(ui.m_nInviteValues[0], -1);
    EXPECT_EQ(ui.m_nInviteValues[2], kPartnerId);

    // The start opens the trade window; closing the popup then keeps the partner.
    ui.m_TradeOwn.flag = ui.m_TradePartner.flag = 0;
    Dispatch(Trade(7, kPartnerId));
    EXPECT_TRUE(ui.IsWindowShown(10));
    EXPECT_EQ(ui.m_nTradePartner, kPartnerId);
    EXPECT_EQ(ui.m_TradeOwn.flag, 1) << "both offers are drawn";
    EXPECT_EQ(ui.m_TradePartner.flag, 1);
    ui.CloseWindow(16);
    EXPECT_EQ(ui.m_nTradePartner, kPartnerId);
    EXPECT_EQ(ui.m_nInviteValues[2], -1);

    // Done: the window closes with message 52 and both are cleared.
    ui.m_nInviteValues[2] = kPartnerId;
    Take();
    Dispatch(Trade(9, kPartnerId));
    EXPECT_FALSE(ui.IsWindowShown(10));
    EXPECT_EQ(Take(), Calls{SysMsg(52)});
    EXPECT_EQ(ui.m_nTradePartner, -1);
    EXPECT_EQ(ui.m_nInviteValues[2], -1);

    // Cancelled: the same without a message.
    Dispatch(Trade(7, kPartnerId));
    ui.m_nInviteValues[2] = kPartnerId;
    Dispatch(Trade(5, kPartnerId));
    EXPECT_FALSE(ui.IsWindowShown(10));
    EXPECT_EQ(ui.m_nTradePartner, -1);
    EXPECT_EQ(ui.m_nInviteValues[2], -1);
    EXPECT_EQ(Take(), Calls{});

    // The popup closed before any trade started forgets the partner.
    ui.m_nTradePartner = kPartnerId;
    ui.OpenWindow(16);
    ui.CloseWindow(16);
    EXPECT_EQ(ui.m_nTradePartner, -1);
}

TEST_F(TradeRepliesTest, OffersJoinAndLeaveTheirSide) {
    Dispatch(Trade(7, kPartnerId));
    // Own item at cell 4 with its value bytes; the partner's horse at 35
    // keeps its whole value word; a cell of 36 is outside the grid.
    Dispatch(Trade(1, kOwnId, 501, kSword, 0x00A50703u, 4));
    Dispatch(Trade(1, kPartnerId, 502, kHorse, 0x12345678u, 35));
    Dispatch(Trade(1, kPartnerId, 503, kSword, 0, 36));
    const ItemRecord& own = ui.m_TradeOwn.slots[4].m_Item;
    EXPECT_EQ(own.nItemCode, kSword);
    EXPECT_EQ(own.nSerial, 501);
    EXPECT_EQ(own.nPosition, 4);
    EXPECT_EQ(own.nDurability, 3);
    EXPECT_EQ(own.nUpgradeLevel, 7);
    EXPECT_EQ(own.nNibbleHigh, 0xA);
    EXPECT_EQ(own.nNibbleLow, 5);
    EXPECT_EQ(ui.m_TradeOwn.cells[4].occupied, 1);
    const ItemRecord& horse = ui.m_TradePartner.slots[35].m_Item;
    EXPECT_EQ(horse.nItemCode, kHorse);
    EXPECT_EQ(horse.nNibbleHigh, 0x12345678);
    EXPECT_EQ(horse.nDurability, 0);
    EXPECT_EQ(horse.nUpgradeLevel, 0);
    EXPECT_EQ(horse.nNibbleLow, 0);
    for (const CItemSlot& slot : ui.m_TradePartner.slots)
        EXPECT_NE(slot.m_Item.nSerial, 503);

    // An item that is not in the offer changes nothing; the right one leaves
    // its side only.
    Dispatch(Trade(2, kOwnId, 502, kHorse));
    EXPECT_EQ(ui.m_TradePartner.slots[35].m_Item.nItemCode, kHorse);
    Dispatch(Trade(2, kPartnerId, 502, kHorse));
    EXPECT_EQ(ui.m_TradePartner.slots[35].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_TradePartner.cells[35].occupied, -1);
    EXPECT_EQ(ui.m_TradeOwn.slots[4].m_Item.nItemCode, kSword);
}

TEST_F(TradeRepliesTest, AMoneyOfferThatChangesWarnsForSixSeconds) {
    struct Case {
        bool own;
        int before, after;
        bool warns;
    };
    const Case cases[] = {
        {false, 500, 700, true}, {false, 0, 700, false}, {false, 700, 700, false},
        {true, 500, 700, true},  {true, 0, 700, false},  {true, 500, 0, true},
    };
    for (const Case& c : cases) {
        const int side = c.own ? 0 : 1;
        ui.m_nTradeValues[side] = c.before;
        ui.m_nTradeValues[1 - side] = 33;
        ui.m_dwChangedNoticeEnd = 0;
        Dispatch(Trade(3, c.own ? kOwnId : kPartnerId, c.after));
        EXPECT_EQ(ui.m_nTradeValues[side], c.after);
        EXPECT_EQ(ui.m_nTradeValues[1 - side], 33);
        EXPECT_EQ(ui.m_dwChangedNoticeEnd, c.warns ? 906000u : 0u)
            << c.own << " " << c.before << " " << c.after;
    }
}

TEST_F(TradeRepliesTest, LocksConfirmationsAndTheOtherOperations) {
    Dispatch(Trade(7, kPartnerId));
    Take();
    struct Case {
        int op, id, flag;
        Calls calls;
        bool p1, p3, p5;
    };
    const Case cases[] = {
        {4, kOwnId, 0, {}, false, false, false},
        {4, kPartnerId, 0, {}, false, false, false},
        {4, kOwnId, 1, {SysMsg(51)}, false, true, false},
        {4, kPartnerId, 2, {SysMsg(47)}, false, false, true},
        {8, kOwnId, 1, {}, true, false, false},
        {8, kPartnerId, 1, {SysMsg(49)}, false, false, false},
        {8, kPartnerId, 0, {SysMsg(50)}, false, false, false},
        {6, kOwnId, 1, {}, false, false, false},
        {11, kOwnId, 1, {}, false, false, false},
    };
    for (const Case& c : cases) {
        for (int ctl : {1, 3, 5})
            ui.m_pInterfaceMenu[10].m_Controls[ctl].m_nPressed = 0;
        Dispatch(Trade(c.op, c.id, 0, 0, 0, c.flag));
        EXPECT_EQ(Take(), c.calls) << c.op << " " << c.id << " " << c.flag;
        EXPECT_EQ(Pressed(10, 1), c.p1) << c.op;
        EXPECT_EQ(Pressed(10, 3), c.p3) << c.op;
        EXPECT_EQ(Pressed(10, 5), c.p5) << c.op;
        EXPECT_TRUE(ui.IsWindowShown(10));
    }
    // The own confirmation withdrawn releases its button.
    ui.m_pInterfaceMenu[10].m_Controls[1].m_nPressed = 1;
    Dispatch(Trade(8, kOwnId, 0, 0, 0, 0));
    EXPECT_FALSE(Pressed(10, 1));

    // Operation 10: the held item of that serial goes back and leaves the
    // cursor; another serial or the partner's id changes nothing.
    Hold(Item(kSword, 77, 20));
    Dispatch(Trade(10, kPartnerId, 77, kSword));
    Dispatch(Trade(10, kOwnId, 78, kSword));
    EXPECT_EQ(ui.m_Inventory[0].cells[20].occupied, -1);
    EXPECT_EQ(ui.m_bItemHeld, 1);
    Dispatch(Trade(10, kOwnId, 77, kSword));
    EXPECT_EQ(ui.m_Inventory[0].slots[20].m_Item.nSerial, 77);
    EXPECT_EQ(ui.m_Inventory[0].cells[20].occupied, 1);
    EXPECT_EQ(ui.m_bItemHeld, 0);
}

TEST_F(TradeRepliesTest, WarehouseResults) {
    // Results 0 and 2 store the held item at page x 96 + cell.
    for (int result : {0, 2}) {
        ui.ClearWarehousePages();
        Hold(Item(kSword, 300 + result, 5));
        ui.m_bWaitingReply = 1;
        Dispatch(Warehouse(result, 0, 0, 3, 95));
        EXPECT_EQ(ui.m_bWaitingReply, 0);
        EXPECT_EQ(ui.m_Warehouse[3].slots[95].m_Item.nSerial, 300 + result) << result;
        EXPECT_EQ(ui.m_Warehouse[3].cells[95].occupied, 1);
        EXPECT_EQ(ui.m_bItemHeld, 0);
    }
    // Result 1 returns it to inventory position = cell.
    Hold(Item(kSword, 310, 5));
    Dispatch(Warehouse(1, 0, 0, 0, 143));
    EXPECT_EQ(ui.m_Inventory[2].slots[47].m_Item.nSerial, 310);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    // Result 255 places the new record from the message.
    ui.ClearWarehousePages();
    Dispatch(Warehouse(255, kSword, 320, 1, 10, 40, 6, 0x93));
    const ItemRecord& placed = ui.m_Warehouse[1].slots[10].m_Item;
    EXPECT_EQ(placed.nItemCode, kSword);
    EXPECT_EQ(placed.nSerial, 320);
    EXPECT_EQ(placed.nPosition, 106);
    EXPECT_EQ(placed.nDurability, 40);
    EXPECT_EQ(placed.nUpgradeLevel, 6);
    EXPECT_EQ(placed.nNibbleHigh, 9);
    EXPECT_EQ(placed.nNibbleLow, 3);

    // Out-of-range pages, cells and positions only clear the waiting flag.
    ui.ClearWarehousePages();
    ui.ClearInventoryPages();
    Hold(Item(kSword, 330, 5));
    const Bytes bad[] = {Warehouse(0, 0, 0, 4, 0),          Warehouse(2, 0, 0, 0, 96),
                         Warehouse(255, kSword, 331, 9, 0), Warehouse(255, kSword, 331, 0, 200),
                         Warehouse(1, 0, 0, 0, 144),        Warehouse(1, 0, 0, 0, 255)};
    for (const Bytes& m : bad) {
        ui.m_bWaitingReply = 1;
        Dispatch(m);
        EXPECT_EQ(ui.m_bWaitingReply, 0);
        EXPECT_EQ(ui.m_bItemHeld, 1);
    }
    for (const CWarehousePage& page : ui.m_Warehouse)
        for (const GridCell& cell : page.cells)
            EXPECT_EQ(cell.occupied, -1);
    for (const CInventoryPage& page : ui.m_Inventory)
        for (const GridCell& cell : page.cells)
            EXPECT_EQ(cell.occupied, -1);

    // Result 3: money with sub-codes 1 and 3; every sub-code releases the buttons.
    struct Money {
        int sub;
        int money;
    };
    for (Money c : {Money{1, 99}, Money{2, 1234}, Money{3, 99}}) {
        ui.m_nStorageMoney = 1234;
        ui.m_pInterfaceMenu[21].m_Controls[6].m_nPressed = 1;
        ui.m_pInterfaceMenu[21].m_Controls[7].m_nPressed = 1;
        Dispatch(Warehouse(3, c.sub, 99, 0, 0));
        EXPECT_EQ(ui.m_nStorageMoney, c.money) << c.sub;
        EXPECT_FALSE(Pressed(21, 6));
        EXPECT_FALSE(Pressed(21, 7));
    }
    // Result 4: only sub-code 1 opens the warehouse.
    Dispatch(Warehouse(4, 2, 0, 0, 0));
    EXPECT_FALSE(ui.IsWindowShown(21));
    Dispatch(Warehouse(4, 1, 0, 0, 0));
    EXPECT_TRUE(ui.IsWindowShown(21));

    // Result 5: a category-15 item leaves the warehouse; another stays.
    const int kSpecial = 0x100F1001, kPlain = 0x10011001;
    ui.PutWarehouseItem(Item(kSpecial, 41, 0), 200);
    ui.PutWarehouseItem(Item(kPlain, 42, 0), 201);
    Dispatch(Warehouse(5, kSpecial, 41, 0, 0));
    Dispatch(Warehouse(5, kPlain, 42, 0, 0));
    EXPECT_EQ(ui.m_Warehouse[2].slots[8].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_Warehouse[2].cells[8].occupied, -1);
    EXPECT_EQ(ui.m_Warehouse[2].slots[9].m_Item.nItemCode, kPlain);
}

TEST_F(TradeRepliesTest, PlainUpgradeResults) {
    struct Case {
        int result, sub;
        int message; // -1 none
    };
    const Case cases[] = {{1, 1, 54},   {1, 4, 56},   {1, 5, -1},   {2, 0, 57},   {5, 0, 60},   {6, 0, 282},
                          {8, 0, 284},  {9, 0, 171},  {10, 0, 285}, {11, 0, 286}, {12, 0, 173}, {13, 0, 287},
                          {14, 0, 290}, {15, 0, 296}, {18, 0, 299}, {19, 0, 303}, {0, 0, -1},   {20, 0, -1}};
    for (const Case& c : cases) {
        ui.OpenWindow(24);
        ui.m_bUpgradePending = 1;
        Dispatch(Upgrade(0, 0, c.result, c.sub));
        const Calls expected =
            c.message < 0 ? Calls{} : Calls{SysMsg(c.message), ChatLine("S" + std::to_string(c.message))};
        EXPECT_EQ(Take(), expected) << c.result << "/" << c.sub;
        EXPECT_EQ(ui.m_bUpgradePending, 0);
        EXPECT_FALSE(ui.IsWindowShown(24));
    }

    // Sub-codes 2 and 3 change the upgrade target in the inventory; the
    // level never goes below 0.
    ui.m_UpgradeWindow.Target().m_Item = Item(kSword, 60, 0);
    ui.PutInventoryItem(Item(kSword, 60, 50, 5));
    Dispatch(Upgrade(0, 0, 1, 3, 2));
    EXPECT_EQ(ui.m_Inventory[1].slots[2].m_Item.nUpgradeLevel, 3);
    EXPECT_EQ(Take(), (Calls{Notice("2L32"), ChatLine("2L32")}));
    Dispatch(Upgrade(0, 0, 1, 3, 9));
    EXPECT_EQ(ui.m_Inventory[1].slots[2].m_Item.nUpgradeLevel, 0);
    Take();
    ui.m_Inventory[1].slots[2].m_Item.nUpgradeLevel = 4;
    Dispatch(Upgrade(0, 0, 1, 2));
    EXPECT_EQ(ui.m_Inventory[1].slots[2].m_Item.nUpgradeLevel, 0);
    EXPECT_EQ(Take(), (Calls{SysMsg(55), ChatLine("S55")}));
}

TEST_F(TradeRepliesTest, NamedUpgradeResults) {
    ui.PutInventoryItem(Item(kSword, 70, 3, 2));
    ui.PutInventoryItem(Item(kSword, 71, 4, 2)); // another serial
    for (int s = 0; s < 7; ++s)
        ui.m_Equipment[0].slots[s].m_Item = Item(kSword, 70, 0, 1);

    ui.OpenWindow(24);
    ui.m_bUpgradePending = 1;
    Bytes m = Upgrade(70, kSword, 0);
    PutInt(m, 16, 20000);
    Dispatch(m);
    EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nUpgradeLevel, 8);
    EXPECT_EQ(ui.m_Inventory[0].slots[4].m_Item.nUpgradeLevel, 2);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(ui.m_Equipment[0].slots[s].m_Item.nUpgradeLevel, 8) << s;
    EXPECT_EQ(ui.m_Equipment[0].slots[6].m_Item.nUpgradeLevel, 1) << "the seventh slot is untouched";
    EXPECT_EQ(ui.m_bUpgradePending, 0);
    EXPECT_FALSE(ui.IsWindowShown(24));
    EXPECT_EQ(Take(), Calls{});

    PutInt(m, 16, 10000);
    Dispatch(m);
    EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nUpgradeLevel, 0);
    EXPECT_EQ(ui.m_Equipment[0].slots[5].m_Item.nUpgradeLevel, 0);

    // Any other value: the new level in byte 17, with the step as a notice.
    Dispatch(Upgrade(70, kSword, 0, 5));
    EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nUpgradeLevel, 5);
    EXPECT_EQ(ui.m_Equipment[0].slots[0].m_Item.nUpgradeLevel, 0);
    EXPECT_EQ(Take(), (Calls{Notice("5L33"), ChatLine("5L33")}));
}

TEST_F(TradeRepliesTest, ItemResultSubTypes) {
    const std::string name = CItemSlot::GetName(kSword);
    struct Case {
        int sub;
        Calls calls;
        bool ready; // the item operation's ready flag set
        bool reset; // the charm window reset
    };
    const Case cases[] = {
        {0, {ChatLine("T6")}, false, false},
        {2, {SysMsg(177)}, true, true},
        {3, {SysMsg(171)}, true, true},
        {4, {ChatLine("T51")}, false, false},
        {5, {ChatLine("S70")}, false, false},
        {6, {ChatLine("T53")}, false, false},
        {7, {ChatLine("L81 " + name + " L82")}, false, false},
        {8, {ChatLine("12 L91")}, true, true},
        {9, {ChatLine("12 L92")}, true, true},
        {10, {}, false, false},
        {255, {}, false, false},
    };
    for (const Case& c : cases) {
        ui.m_bItemOpReady = 0;
        ui.m_Charm.groups[0][1].m_Item = Item(kSword, 5, 0);
        ui.m_Charm.groups[2][1].m_Item = Item(kSword, 6, 0);
        ui.m_Charm.m_CharmSlotUsed[1] = 1;
        ui.m_Charm.m_nCharmCount = 3;
        ui.m_Charm.m_bCharmFlagA = 0;
        ui.m_Charm.m_bCharmFlagB = 1;
        // Sub-type 3 names its result code in the code field.
        Dispatch(ItemResult(c.sub, c.sub == 3 ? 202 : 0x7FFF0001, 1, 12, 0));
        Calls calls = Take();
        if (c.sub == 2)
            calls.resize(1); // the received item's own lines follow
        EXPECT_EQ(calls, c.calls) << c.sub;
        EXPECT_EQ(ui.m_bItemOpReady, c.ready ? 1 : 0) << c.sub;
        EXPECT_EQ(ui.m_Charm.groups[0][1].m_Item.nItemCode == 0, c.reset) << c.sub;
        EXPECT_EQ(ui.m_Charm.m_nCharmCount == 0, c.reset) << c.sub;
        EXPECT_EQ(ui.m_Charm.m_bCharmFlagA, c.reset ? 1 : 0) << c.sub;
        EXPECT_EQ(ui.m_Charm.m_bCharmFlagB, c.reset ? 0 : 1) << c.sub;
        EXPECT_EQ(ui.m_Charm.m_CharmSlotUsed[1], c.reset ? 0 : 1) << c.sub;
        if (c.reset) {
            // The third group keeps its serial; only its code goes.
            EXPECT_EQ(ui.m_Charm.groups[2][1].m_Item.nItemCode, 0);
            EXPECT_EQ(ui.m_Charm.groups[2][1].m_Item.nSerial, 6);
        }
    }
    // Result codes outside 201..205 show nothing.
    for (int code : {200, 206}) {
        Dispatch(ItemResult(3, code, 0, 0, 0));
        EXPECT_EQ(Take(), Calls{}) << code;
    }
    for (auto [code, message] : {std::pair{201, 170}, {203, 172}, {204, 180}, {205, 173}}) {
        Dispatch(ItemResult(3, code, 0, 0, 0));
        EXPECT_EQ(Take(), Calls{SysMsg(message)}) << code;
    }
}

TEST_F(TradeRepliesTest, ItemResultsChangeTheInventory) {
    // Sub-type 1: the item changed for the own character goes into the
    // inventory at the count's position.
    Dispatch(ItemResult(1, kSword, 90, 30, 0x00520A07u));
    const ItemRecord& got = ui.m_Inventory[0].slots[30].m_Item;
    EXPECT_EQ(got.nSerial, 90);
    EXPECT_EQ(got.nDurability, 7);
    EXPECT_EQ(got.nUpgradeLevel, 10);
    EXPECT_EQ(Take(),
              Calls{ChatLine(CItemSlot::GetName(kSword) + std::string(" ") + ui.GetInterfaceText(1, 48))});
    // The money code is refused: nothing placed, and the upgrade window
    // is not reset by sub-type 1.
    ui.m_Charm.m_nCharmCount = 2;
    Dispatch(ItemResult(1, 1, 91, 31, 0));
    EXPECT_EQ(ui.m_Inventory[0].cells[31].occupied, -1);
    EXPECT_EQ(ui.m_Charm.m_nCharmCount, 2);
    // Sub-type 2 resets the window even when the change is refused.
    Dispatch(ItemResult(2, 1, 91, 31, 0));
    EXPECT_EQ(ui.m_Inventory[0].cells[31].occupied, -1);
    EXPECT_EQ(ui.m_Charm.m_nCharmCount, 0);

    // Sub-type 8: the first slot of each page holding the key takes the record.
    ui.ClearInventoryPages();
    ui.PutInventoryItem(Item(kSword, 92, 1));
    ui.PutInventoryItem(Item(kSword, 92, 2));
    ui.PutInventoryItem(Item(kSword, 92, 100));
    ui.PutInventoryItem(Item(kSword, 93, 3));
    Take();
    Dispatch(ItemResult(8, kSword, 92, 4, 0x00C30B09u));
    const ItemRecord& first = ui.m_Inventory[0].slots[1].m_Item;
    EXPECT_EQ(first.nDurability, 9);
    EXPECT_EQ(first.nUpgradeLevel, 11);
    EXPECT_EQ(first.nNibbleHigh, 0xC);
    EXPECT_EQ(first.nNibbleLow, 3);
    EXPECT_EQ(first.nPosition, 4);
    EXPECT_EQ(ui.m_Inventory[0].slots[2].m_Item.nDurability, 50) << "one slot per page";
    EXPECT_EQ(ui.m_Inventory[2].slots[4].m_Item.nDurability, 9);
    EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nDurability, 50);
    // An item in no page changes nothing but still writes the line.
    Take();
    Dispatch(ItemResult(9, kSword, 94, 1, 0x00000001u));
    EXPECT_EQ(Take(), Calls{ChatLine("1 L92")});
}

TEST_F(TradeRepliesTest, CharmAndUpgradeSlotChecks) {
    // No chosen row: nothing passes.
    CharmBlock& charm = ui.m_Charm;
    charm.nChosen = -1;
    EXPECT_FALSE(ui.CheckCharmMaterial(1, 0x10019E42));

    charm.nChosen = 2;
    charm.rows[2].charmCode = 0x100F9F9D; // inside the charm range
    charm.result.m_Item.nItemCode = 0x100F9F9D;
    struct Case {
        int slot, code;
        bool pass;
    };
    const Case inside[] = {{0, 0x100F9F9D, true}, {0, 0x100F9F9C, false}, {1, 0x100F9F9C, false},
                           {1, 0x10003E55, true}, {2, 0x10019E71, true},  {3, 0x10019E42, false},
                           {4, 0x10019E42, true}, {4, 0x10003E55, false}, {5, 0x10019E42, false}};
    for (const Case& c : inside)
        EXPECT_EQ(ui.CheckCharmMaterial(c.slot, c.code), c.pass) << c.slot << " " << std::hex << c.code;

    // Outside the range exactly the code one less passes slots 1 and 2;
    // slot 4 refuses every material for the rows 0x100F9F46 + 5k.
    charm.rows[2].charmCode = 0x100F9F50; // base + 10
    charm.result.m_Item.nItemCode = 0x100F9F50;
    const Case outside[] = {{0, 0x100F9F50, false}, {1, 0x100F9F4F, true},  {2, 0x100F9F4F, true},
                            {1, 0x10003E55, false}, {4, 0x10019E42, false}, {3, 0x100F9F4F, false}};
    for (const Case& c : outside)
        EXPECT_EQ(ui.CheckCharmMaterial(c.slot, c.code), c.pass) << c.slot << " " << std::hex << c.code;
    charm.rows[2].charmCode = 0x100F9F51; // base + 11
    EXPECT_TRUE(ui.CheckCharmMaterial(4, 0x10019E45));

    // Window 35: the material must be an upgrade target of kind 1; the
    // listed products also ask for their own material.
    const int kMaterial = 0x10002001, kOther = 0x10002002, kNotTarget = 0x10002003;
    ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(3);
    ui.m_nItemIndexCount = 3;
    const int codes[3] = {kMaterial, kOther, kNotTarget};
    for (int i = 0; i < 3; ++i) {
        ui.m_pItemIndex[i].code = codes[i];
        ui.m_pItemIndex[i].optional[0] = i < 2 ? 1 : 0;
    }
    ui.m_nCharmMaterial = kMaterial;
    charm.result.m_Item.nItemCode = 0x10009F1C; // a listed product
    EXPECT_TRUE(ui.CheckCharmSlotItem(0, kMaterial));
    EXPECT_FALSE(ui.CheckCharmSlotItem(0, kOther));
    charm.result.m_Item.nItemCode = 0x10009F1F; // between the listed ranges
    EXPECT_TRUE(ui.CheckCharmSlotItem(8, kOther));
    EXPECT_FALSE(ui.CheckCharmSlotItem(8, kNotTarget));
    EXPECT_FALSE(ui.CheckCharmSlotItem(9, kOther));
    EXPECT_FALSE(ui.CheckCharmSlotItem(-1, kOther));

    // Upgrade slots: the target takes class 0, the materials class 2.
    ui.m_pItemIndex[0].upgradeClass = 0;
    ui.m_pItemIndex[1].upgradeClass = 2;
    EXPECT_TRUE(ui.CheckUpgradeSlotClass(0, kMaterial));
    EXPECT_FALSE(ui.CheckUpgradeSlotClass(0, kOther));
    EXPECT_TRUE(ui.CheckUpgradeSlotClass(6, kOther));
    EXPECT_FALSE(ui.CheckUpgradeSlotClass(1, kMaterial));
    EXPECT_FALSE(ui.CheckUpgradeSlotClass(7, kOther));
    EXPECT_EQ(ui.GetItemTypeGroup(4), 0);
}

TEST_F(TradeRepliesTest, ItemsTradedOnTheSampleAreNamedInTheGainedLine) {
    // What a trade hands over arrives as item result 1: the line names the
    // item from the sample's item table. The test server starts every
    // character with 3010 and 3020 in its inventory; the sword is a shop's.
    e2e::TempFolder dir{"verholt-trade-names"};
    ASSERT_TRUE(fixtures::OpenSampleFolder(dir.path / "sample"));
    ASSERT_TRUE(ui.Open_Item(""));
    int position = 0;
    for (int code : {3010, 3020, 0x10001000}) {
        const std::string name = CItemSlot::GetName(code);
        EXPECT_FALSE(name.empty()) << code;
        ++position;
        Dispatch(ItemResult(1, code, 500 + position, position, 0x00000050u));
        EXPECT_EQ(Take(), Calls{ChatLine(name + " " + ui.GetInterfaceText(1, 48))}) << code;
    }
}

} // namespace tradetest
