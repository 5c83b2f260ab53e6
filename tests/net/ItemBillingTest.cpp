// The item billing list, the item service and the further item services'
// replies, fed through the dispatcher.
#include "SessionFixture.h"

#include "fixtures/ObservedCalls.h"
#include "net/MessageTypes.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// Bits 16..19 are 0 here, while 0x100D and 0x100F below put 13 and 15 in the same four bits.
constexpr int kItem = 0x1000A111;
constexpr int kCategory13Item = 0x100DA111; // bits 16..19 hold 13
constexpr int kCategory15Item = 0x100FA111;

// Keeps the first 8 bytes of the pattern message and clears the rest, so a field the test leaves
// out reads as 0 instead of pattern noise. Offsets used below count from the start of the message,
// which makes 8 the first body byte.
Bytes BillingMessage(uint16_t type) {
    Bytes m = PatternMessage(type);
    std::fill(m.begin() + 8, m.end(), 0);
    return m;
}

// Copies in host byte order and does not check the range: offset + 4 must lie within the message.
void PutU32(Bytes& m, size_t offset, uint32_t v) {
    std::memcpy(m.data() + offset, &v, 4);
}

// Bytes 10 and 11 stay 0, because the three 32-bit fields start at 12. What accCnt and acc mean
// depends on cmd: with 0 they are the announced length and the entry's key, with 1 accCnt picks
// the notice.
Bytes Billing(uint8_t cmd, uint8_t accCnt, uint32_t acc, uint32_t idx, uint32_t value = 0) {
    Bytes m = BillingMessage(SP_Item_Billing);
    m[8] = cmd;
    m[9] = accCnt;
    PutU32(m, 12, acc);
    PutU32(m, 16, idx);
    PutU32(m, 20, value);
    return m;
}

// An SM_449 whose packed item k is (serial, code, bytes) with the cell in the
// fourth byte.
struct Packed {
    // The record starts at 12 + 12 * k, so item 1 has its serial at 24, its code at 28 and its
    // cell at 35.
    int k;
    uint32_t serial;
    uint32_t code;
    uint8_t cell;
};
// The 97 records of 12 bytes fill 12 to 1175, since 12 + 97 * 12 = 1176, and the money follows
// directly. Changing the record count or size therefore moves the money field too.
Bytes Service(uint8_t sub, uint8_t value, std::initializer_list<Packed> items = {}, uint32_t money = 0) {
    Bytes m = BillingMessage(449);
    m[8] = sub;
    m[9] = value;
    // 0 is a real cell number, so the records not listed in items need 255 here to name no cell.
    for (int k = 0; k < 97; ++k)
        m[12 + 12 * k + 11] = 255;
    for (const Packed& p : items) {
        PutU32(m, 12 + 12 * static_cast<size_t>(p.k), p.serial);
        PutU32(m, 16 + 12 * static_cast<size_t>(p.k), p.code);
        m[20 + 12 * p.k] = 200;  // durability
        m[21 + 12 * p.k] = 3;    // upgrade level
        m[22 + 12 * p.k] = 0x5A; // nibbles
        m[23 + 12 * p.k] = p.cell;
    }
    PutU32(m, 1176, money);
    return m;
}

// Must match the recorded call character for character, as the tests compare whole strings.
std::string Sys(int n) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(n) + ")";
}

// The tests work on the global interface manager, so whatever a test changes outlives it unless
// TearDown puts it back.
class ItemBillingTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        InterfaceStrTable& t = ui.m_InterfaceStrTable;
        // Gives the five strings the notices use a text that names their index, so an expected
        // call can tell l76 from l77.
        for (int e = 76; e <= 80; ++e)
            std::snprintf(t.szLong1[e], sizeof(t.szLong1[e]), "l%d", e);
        // Drops calls recorded during the set-up, so that the first comparison in a test sees just
        // its own.
        TakeObservedCalls();
    }
    void TearDown() override {
        ui.m_InterfaceStrTable = {};
        // The cast limits the assignment to the InterfaceState base part of the manager. State
        // kept outside it needs a reset line of its own, as below.
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        ui.m_nBillingSelected = 0;
        ui.m_nBillingRow = 0;
        for (BillingEntry& e : ui.m_BillingEntries)
            e = {};
        for (CInventoryPage& page : ui.m_Inventory)
            page = CInventoryPage();
        ui.m_ServiceGrid = {};
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        ui.ClearHeldItem();
        SessionTest::TearDown();
    }
    std::string Notice(int nCode, int nLine) const {
        return "CInterfaceManager::PostNotice([" + std::string(CItemSlot::GetName(nCode)) + "] l" +
               std::to_string(nLine) + ",0)";
    }

    // Reads the grid by cell number through the manager's own query, so the tests need not know
    // which slot holds a cell. The state it also returns is dropped.
    void ServiceCell(int n, int& nCode, int& nSerial) const {
        int nState = 0;
        ui.QueryServiceCell(0, n, nCode, nSerial, nState);
    }

    CInterfaceManager& ui = g_InterfaceManager;
};

// Each list gives the announced count, the messages sent and the entries kept. With {3, 3, 3} the
// done flag is 0 before entries 0, 1 and 2 and 1 after the third; with {0, 1, 0} the single
// message ends the list and stores nothing.
TEST_F(ItemBillingTest, ListIsDoneWhenTheAnnouncedCountOrFiftyHaveArrived) {
    const struct {
        int nAnnounced;
        int nSent;
        int nKept;
    } kLists[] = {{0, 1, 0}, {3, 3, 3}, {51, 51, 50}, {255, 50, 50}};
    for (const auto& l : kLists) {
        ui.m_nBillingCount = 0;
        ui.m_bBillingListDone = 0;
        for (int k = 0; k < l.nSent; ++k) {
            // The flag is checked just before entries that will be kept. In the list of 51 the
            // message with k = 50 comes after the limit, so it is left out.
            if (k < l.nKept) {
                EXPECT_EQ(ui.m_bBillingListDone, 0) << l.nAnnounced << " before entry " << k;
            }
            Dispatch(Billing(0, static_cast<uint8_t>(l.nAnnounced), 1000 + k, kItem + k, 7));
        }
        EXPECT_EQ(ui.m_bBillingListDone, 1) << l.nAnnounced;
        EXPECT_EQ(ui.m_nBillingCount, l.nKept) << l.nAnnounced;
        if (l.nKept > 0) {
            const BillingEntry& last = ui.m_BillingEntries[l.nKept - 1];
            // For 51 sent and 50 kept this expects 1049 in the last place; had the 51st entry
            // overwritten it, 1050 would stand there.
            EXPECT_EQ(last.dwAcc, 1000u + l.nKept - 1);
            EXPECT_EQ(last.dwItemCode, static_cast<uint32_t>(kItem + l.nKept - 1));
            EXPECT_EQ(last.dwValue, 7u);
        }
    }
    // The 51st entry was not stored over anything.
    EXPECT_EQ(ui.m_BillingEntries[49].dwAcc, 1049u);
}

TEST_F(ItemBillingTest, TakeOutRepliesReleaseTheRowsAndRemoveOnlyAListedEntry) {
    // Entry k gets the key 100 + k, which lets the later check see which entry moved where. All 50
    // places are rewritten, so nothing is left from the case before. The pressed rows and the row
    // number 12 start out non-zero to make their release visible.
    const auto fill = [&](int n) {
        ui.m_nBillingCount = n;
        for (int k = 0; k < 50; ++k)
            ui.m_BillingEntries[k] =
                k < n ? BillingEntry{100u + k, static_cast<uint32_t>(kItem), 0} : BillingEntry{};
        for (int c = 13; c <= 20; ++c)
            ui.m_pInterfaceMenu[42].m_Controls[c].m_nPressed = 1;
        ui.m_nBillingRow = 12;
    };
    const struct {
        const char* pszWhat;
        int nCount;
        int nSelected;
        Bytes msg;
        int nCountAfter;
        Calls calls;
    } kCases[] = {
        {"the middle of three", 3, 1, Billing(1, 0, 0, kItem), 2, {Notice(kItem, 76)}},
        {"the last of one", 1, 0, Billing(1, 1, 0, kItem), 0, {Notice(kItem, 77)}},
        {"other accCnt posts nothing", 2, 0, Billing(1, 2, 0, kItem), 1, {}},
        {"on an empty list", 0, 0, Billing(1, 0, 0, kItem), 0, {Notice(kItem, 76)}},
        {"beyond the list", 2, 2, Billing(1, 0, 0, kItem), 2, {Notice(kItem, 76)}},
        {"refused", 2, 0, Billing(2, 0, 0, kItem), 2, {Sys(70)}},
        {"failed", 2, 0, Billing(3, 0, 0, kItem), 2, {"CInterfaceManager::PostNotice(l78,0)"}},
    };
    for (const auto& c : kCases) {
        fill(c.nCount);
        ui.m_nBillingSelected = static_cast<uint8_t>(c.nSelected);
        Dispatch(c.msg);
        EXPECT_EQ(TakeObservedCalls(), c.calls) << c.pszWhat;
        EXPECT_EQ(ui.m_nBillingCount, c.nCountAfter) << c.pszWhat;
        EXPECT_EQ(ui.m_nBillingRow, 0) << c.pszWhat;
        for (int ctl = 13; ctl <= 20; ++ctl)
            EXPECT_EQ(ui.m_pInterfaceMenu[42].m_Controls[ctl].m_nPressed, 0) << c.pszWhat << " " << ctl;
        // What stays moved up; the freed place is cleared.
        for (int k = 0; k < 50; ++k) {
            uint32_t want = 0;
            // Removing index 1 from 100, 101, 102 must leave 100, 102, 0: place 0 keeps k, place 1
            // takes k + 1, place 2 is past the new count. Equal counts mean nothing was removed,
            // so no place shifts.
            if (k < c.nCountAfter)
                want = 100u + (k < c.nSelected || c.nCountAfter == c.nCount ? k : k + 1);
            EXPECT_EQ(ui.m_BillingEntries[k].dwAcc, want) << c.pszWhat << " " << k;
        }
    }

    // Notices about an item by its special category.
    for (const auto& [nCode, calls] :
         {std::pair<int, Calls>{kCategory13Item, {}}, {kCategory15Item, {}}, {kItem, {}}}) {
        Dispatch(Billing(4, 0, 0, static_cast<uint32_t>(nCode)));
        const Calls got = TakeObservedCalls();
        const int nCategory = CItemSlot::GetSpecialCategory(nCode);
        if (nCategory == 0) {
            EXPECT_TRUE(got.empty());
        } else {
            const std::string name = CItemSlot::GetName(nCode);
            EXPECT_EQ(got, Calls{"CNoticePanel::PostOrQueue([" + name + "] l" +
                                 (nCategory == 13 ? "79" : "80") + ")"});
        }
    }
    // The loop derives its expectation from GetSpecialCategory itself, so these two lines pin the
    // values it has to return.
    EXPECT_EQ(CItemSlot::GetSpecialCategory(kCategory13Item), 13);
    EXPECT_EQ(CItemSlot::GetSpecialCategory(kCategory15Item), 15);
}

// Of the five items two are stored, at cells 0 and 95, the two ends of the valid range. Cells 96
// and 255 are out of range, and the item for cell 5 has code 0.
TEST_F(ItemBillingTest, ServiceListFillsOnlyCellsBelow96WithACode) {
    ui.m_ServiceGrid.slots[40].m_Item.nItemCode = 77; // a stale item goes
    Dispatch(Service(
        0, 6, {{0, 11, kItem, 0}, {1, 12, kItem, 95}, {2, 13, kItem, 96}, {3, 14, kItem, 255}, {4, 15, 0, 5}},
        123456));
    EXPECT_EQ(ui.m_byItemServiceState, 6);
    EXPECT_EQ(ui.m_dwServiceMoney, 123456u);
    EXPECT_TRUE(ui.IsWindowShown(45));
    EXPECT_TRUE(ui.IsWindowShown(6));
    int nFilled = 0;
    for (const CItemSlot& slot : ui.m_ServiceGrid.slots)
        nFilled += slot.m_Item.nItemCode != 0;
    EXPECT_EQ(nFilled, 2);
    int nCode = 0, nSerial = 0;
    ServiceCell(95, nCode, nSerial);
    EXPECT_EQ(nCode, kItem);
    EXPECT_EQ(nSerial, 12);
    ServiceCell(0, nCode, nSerial);
    EXPECT_EQ(nSerial, 11);
    const ItemRecord* p = nullptr;
    // Searches by serial because the slot index is not assumed to equal the cell number; nPosition
    // is what must hold the cell.
    for (const CItemSlot& slot : ui.m_ServiceGrid.slots)
        if (slot.m_Item.nSerial == 11)
            p = &slot.m_Item;
    // Ends the test here if the item was not found, before p is read.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nPosition, 0);
    EXPECT_EQ(p->nDurability, 200);
    EXPECT_EQ(p->nUpgradeLevel, 3);
    // The packed byte 0x5A splits into 5 for the high half and 0xA for the low half.
    EXPECT_EQ(p->nNibbleHigh, 5);
    EXPECT_EQ(p->nNibbleLow, 0xA);

    // Sub-command 2 only changes the money.
    Dispatch(Service(2, 0, {}, 99));
    EXPECT_EQ(ui.m_dwServiceMoney, 99u);
    // The money message carries no items, so serial 12 still being at cell 95 shows that the grid
    // was not refilled from it.
    ServiceCell(95, nCode, nSerial);
    EXPECT_EQ(nSerial, 12);
}

TEST_F(ItemBillingTest, ServiceResultsAndHeldItemMoves) {
    // Sub-commands 4, 5 and 6 are expected to end the wait whatever the value, even for 6, which
    // shows no message. Sub-commands 1, 3, 11 and 255 leave the wait as it is.
    const struct {
        int nSub, nValue;
        Calls calls;
        bool bClearsWaiting;
    } kResults[] = {
        {1, 0, {Sys(224)}, false}, {1, 1, {Sys(225)}, false}, {1, 2, {}, false},
        {3, 0, {Sys(226)}, false}, {3, 1, {Sys(9)}, false},   {3, 2, {}, false},
        {4, 0, {Sys(224)}, true},  {5, 1, {Sys(65)}, true},   {6, 2, {Sys(228)}, true},
        {4, 3, {Sys(8)}, true},    {5, 4, {Sys(229)}, true},  {6, 5, {Sys(230)}, true},
        {4, 6, {}, true},          {11, 0, {}, false},        {255, 0, {}, false},
    };
    for (const auto& r : kResults) {
        // Set anew for each case, otherwise a flag left at 0 by an earlier reply would look like a
        // cleared one.
        ui.m_bWaitingReply = 1;
        Dispatch(Service(static_cast<uint8_t>(r.nSub), static_cast<uint8_t>(r.nValue)));
        EXPECT_EQ(TakeObservedCalls(), r.calls) << r.nSub << "," << r.nValue;
        EXPECT_EQ(ui.m_bWaitingReply, r.bClearsWaiting ? 0 : 1) << r.nSub << "," << r.nValue;
    }

    // 7: the held item went in; 8: it came out into the inventory; 9: as 7
    // with the inventory kept.
    const ItemRecord held = {kItem, 555, 20, 100, 0, 0, 0};
    // The three replies differ in what becomes of the inventory record and of the record on the
    // cursor. In each case the held flag and the wait end, and the list sent along is taken over.
    const struct {
        uint8_t bySub;
        bool bInInventory;
        bool bHeldKept;
    } kMoves[] = {{7, false, false}, {8, true, true}, {9, true, false}};
    for (const auto& m : kMoves) {
        for (CInventoryPage& page : ui.m_Inventory)
            page = CInventoryPage();
        // Picked up from the inventory: the record stays, its cell is free.
        if (m.bySub != 8) {
            ui.PutInventoryItem(held);
            ui.m_Inventory[0].cells[20] = {};
        }
        ui.m_HeldItem.m_Item = held;
        ui.m_bItemHeld = 1;
        ui.m_bWaitingReply = 1;
        Dispatch(Service(m.bySub, 0, {{0, 777, kItem, 3}}));
        // Serial 555 can be in slot 20 for two reasons: with 9 it was put there beforehand and
        // stays, with 8 the inventory starts empty and the reply has to write it.
        EXPECT_EQ(ui.m_Inventory[0].slots[20].m_Item.nSerial == 555, m.bInInventory) << int(m.bySub);
        EXPECT_EQ(ui.m_HeldItem.m_Item.nItemCode == kItem, m.bHeldKept) << int(m.bySub);
        EXPECT_EQ(ui.m_bItemHeld, 0) << int(m.bySub);
        EXPECT_EQ(ui.m_bWaitingReply, 0) << int(m.bySub);
        int nCode = 0, nSerial = 0;
        ServiceCell(3, nCode, nSerial);
        EXPECT_EQ(nSerial, 777) << int(m.bySub);
    }

    // Opened first, so that the window being hidden afterwards is the work of sub-command 10.
    ui.OpenWindow(45);
    Dispatch(Service(10, 0));
    EXPECT_FALSE(ui.IsWindowShown(45));
}

TEST_F(ItemBillingTest, FurtherServiceMessagesAndDungeonNames) {
    // A message number of -1 stands for no message at all. Values next to each other can differ,
    // as with sub-command 1, where 10 shows 255, 11 shows nothing and 15 shows 331.
    const struct {
        int nSub, nValue, nMessage;
    } kCases[] = {
        {0, 9, 231}, {1, 0, 232},   {1, 5, 9},   {1, 10, 255}, {1, 11, -1}, {1, 15, 331},
        {1, 16, -1}, {2, 200, 238}, {3, 3, 233}, {3, 4, -1},   {4, 1, 240}, {5, 2, 243},
        {5, 3, -1},  {8, 0, 241},   {8, 1, -1},  {9, 0, -1},
    };
    for (const auto& c : kCases) {
        Bytes m = BillingMessage(448);
        m[8] = static_cast<uint8_t>(c.nSub);
        m[9] = static_cast<uint8_t>(c.nValue);
        Dispatch(m);
        EXPECT_EQ(TakeObservedCalls(), c.nMessage < 0 ? Calls{} : Calls{Sys(c.nMessage)})
            << c.nSub << "," << c.nValue;
    }

    // A leftover name in a place the message leaves empty; the loop expects it to be gone.
    std::memcpy(ui.m_DungeonNames[7], "old", 3);
    Bytes m = BillingMessage(448);
    // The names start at byte 10 with 12 bytes each, so name 2 is at 34 and name 5 at 70.
    m[8] = 6;
    std::memcpy(m.data() + 10 + 12 * 2, "Cave", 4);
    std::memset(m.data() + 10 + 12 * 5, 'X', 12); // no terminator: 11 kept
    Dispatch(m);
    EXPECT_EQ(ui.m_nDungeonNameCount, 2);
    for (int k = 0; k < 10; ++k) {
        // strnlen stops at 12, so a name stored without its terminator would fail the comparison
        // and not run on into the next one.
        const std::string name(ui.m_DungeonNames[k], ::strnlen(ui.m_DungeonNames[k], 12));
        EXPECT_EQ(name, k == 2 ? "Cave" : k == 5 ? std::string(11, 'X') : "") << k;
    }

    // The body with the names is sent again; the changed sub-command is what opens the window.
    m[8] = 7;
    Dispatch(m);
    EXPECT_TRUE(ui.IsWindowShown(46));
}

} // namespace
