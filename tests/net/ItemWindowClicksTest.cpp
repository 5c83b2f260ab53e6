// Clicks on the inventory, shop, trade, amount, warehouse and private-shop
// windows, pressed and released as the mouse handler does it; the sends are
// read back deciphered.
#include "SessionFixture.h"

#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;

constexpr int kCode = 0x10001234;
constexpr int kSerial = 4321;
constexpr int kRingCode = 0x1000B010;   // item type 11
constexpr int kPotionBase = 0x10009D00; // item type 9, the consumables

// Takes the recorded calls, so a second use reports just what came after the first, and calls
// other than system messages are dropped. For "...(48)" the text after the prefix is "48)", and
// stoi stops at the bracket.
std::vector<int> ShownIds() {
    static const std::string kPrefix = "CInterfaceManager::ShowSystemMessage(";
    std::vector<int> out;
    for (const std::string& call : TakeObservedCalls())
        if (call.rfind(kPrefix, 0) == 0)
            out.push_back(std::stoi(call.substr(kPrefix.size())));
    return out;
}

// The type is in the first two bytes, low byte first: 0x9D, 0x01 gives 0x019D, which is 413.
uint16_t TypeOf(const Bytes& msg) {
    return static_cast<uint16_t>(msg[0] | msg[1] << 8);
}

// memcpy is used because the offset need not be aligned for an int.
int32_t IntAt(const Bytes& msg, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, msg.data() + at, sizeof(v));
    return v;
}

// One expected field of a request: its offset, width (1 or 4) and value.
struct Field {
    // Counted from the start of the message, so 8 is the first byte after the header.
    size_t at;
    int width;
    int32_t value;
};

// Checks just the listed fields; bytes not listed may hold anything. A one-byte field is read
// unsigned, so its expected value lies in 0..255. A failed ASSERT leaves this helper but not the
// calling test.
void ExpectFields(const Bytes& msg, std::initializer_list<Field> fields, const std::string& what) {
    for (const Field& f : fields) {
        // The same as at + width <= size: a 4-byte field at 28 just fits a message of 32 bytes, 32
        // < 33.
        ASSERT_LT(f.at + static_cast<size_t>(f.width), msg.size() + 1) << what;
        EXPECT_EQ(f.width == 1 ? msg[f.at] : IntAt(msg, f.at), f.value) << what << " at +" << f.at;
    }
}

// Each test puts the windows, the hover cells and the cursor item into the wanted state by hand,
// clicks, and then reads the sent messages and the system messages.
class ItemWindowClicksTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ResetUi();
        CInterfaceManager& ui = g_InterfaceManager;
        // ResetUi leaves the windows newly constructed, so the control flags are set afterwards. A
        // test that calls ResetUi again works with the controls as CInterfaceMenu() leaves them.
        for (int w : {6, 9, 10, 20, 21, 37, 38, 39, 90})
            for (MenuControl& c : ui.m_pInterfaceMenu[w].m_Controls) {
                c.m_bButton = 1;
                c.m_bPush = 1;
            }
        // The locks and the money buttons keep the state the replies and
        // the clicks give them.
        for (auto [w, c] : {std::pair{10, 3}, {10, 5}, {21, 6}, {21, 7}})
            ui.m_pInterfaceMenu[w].m_Controls[c].m_bPush = 0;
        ui.m_nScreenMode = 6;
        // Throws away what the session set-up sent and recorded, so that tests can count from
        // zero.
        TakeSent();
        TakeObservedCalls();
    }
    void TearDown() override {
        ResetUi();
        SessionTest::TearDown();
    }
    // Runs before and after each test and also between the cases of a table, since the manager is
    // global and one case's cursor item or pending request would change the next.
    static void ResetUi() {
        CInterfaceManager& ui = g_InterfaceManager;
        // Resets just the InterfaceState part of the manager; the lines below cover pages, grids
        // and flags one by one.
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        ui.m_PrivateShop = PrivateShopBlock{};
        for (CInventoryPage& page : ui.m_Inventory)
            page = CInventoryPage{};
        for (CEquipGroup& group : ui.m_Equipment)
            group = CEquipGroup{};
        for (CWarehousePage& page : ui.m_Warehouse)
            page = CWarehousePage{};
        ui.m_TradeOwn = CTradeGrid{};
        ui.ClearHeldItem();
        ui.m_bHeldFromWarehouse = 0;
        // -1 means that no shop is open, which the refusal test for shop items relies on. 0 would
        // not do for that.
        ui.m_nNpcShopId = -1;
        ui.m_nStorageMoney = 0;
        ui.m_Status = InterfaceStatus{};
        // 0 is the first cell of a grid, so "no cell under the mouse" has to be -1.
        ui.m_nHoverTradeCell = ui.m_nHoverTradeSide = ui.m_nHoverWarehouseCell = -1;
        ui.m_nHoverShopCell = ui.m_nHoverServiceCell = -1;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        // With every entry's nUnique at -1, a search for the trade partner can match just the
        // entry a test fills in.
        for (int i = 0; i < CPcManager::kMaxPcs; ++i)
            g_Pc.m_PcTable[i].nUnique = -1;
    }
    // The press has to come before the release, because the release is judged against the control
    // that was pressed.
    static void Click(int nWindow, int nControl) {
        g_InterfaceManager.PressControl(nWindow, nControl);
        g_InterfaceManager.OnControlClick(nWindow, nControl);
    }
    // The mouse on a cell of the own offer grid of the trade window, put at (100, 50).
    static void PlaceMouseOnOwnOffer(int nCol, int nRow) {
        CInterfaceManager& ui = g_InterfaceManager;
        // The position of control 0 serves as the window's origin. Column 2, row 3 gives x = 100 +
        // 10 + 56 + 5 = 171 and y = 50 + 30 + 84 + 5 = 169, five pixels inside cell 2 + 3 * 6 =
        // 20.
        ui.m_pInterfaceMenu[10].m_Controls[0].m_fX = 100;
        ui.m_pInterfaceMenu[10].m_Controls[0].m_fY = 50;
        ui.m_ptMouse.x = 100 + 10 + 28 * nCol + 5;
        ui.m_ptMouse.y = 50 + 30 + 28 * nRow + 5;
    }
    // Fills in the item but not where it came from. The test must also set a source flag such as
    // m_bItemHeld or m_bHeldFromWarehouse, since that decides which request is sent.
    static void Hold(int nCode, int nSerial) {
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_HeldItem.m_Item = {};
        ui.m_HeldItem.m_Item.nItemCode = nCode;
        ui.m_HeldItem.m_Item.nSerial = nSerial;
        ui.m_HeldItem.m_Item.nDurability = 1;
        ui.m_HeldItem.m_nState = 0;
    }
};

// The same drop on the same cell is made from five sources, and each needs its own request type
// and layout.
TEST_F(ItemWindowClicksTest, InventoryGridDropSendsByWhatIsOnTheCursor) {
    CInterfaceManager& ui = g_InterfaceManager;
    constexpr int kTarget = 50; // page 2, third cell
    enum Source { kShop, kWarehouse, kService, kInventory, kEquipment };
    // The small numbers in the fields come from the state set in the loop: 7 is the shop id, 5 the
    // position the item was held from and 2 its warehouse page. In the 413 request byte 17 is the
    // target page and byte 19 the direction, here 1 for warehouse to inventory.
    const struct {
        Source source;
        uint16_t type;
        size_t size;
        std::initializer_list<Field> fields;
        bool bPending;
    } kCases[] = {
        {kShop,
         290,
         32,
         {{8, 4, kCode}, {12, 4, 1}, {16, 4, 7}, {20, 4, kTarget}, {24, 4, 0}, {28, 4, 0}},
         true},
        {kWarehouse,
         413,
         20,
         {{8, 4, kCode}, {12, 4, kSerial}, {16, 1, 2}, {17, 1, 0}, {18, 1, kTarget}, {19, 1, 1}},
         true},
        {kService,
         449,
         20,
         {{8, 1, 4}, {9, 1, 5}, {10, 1, kTarget}, {12, 4, kCode}, {16, 4, kSerial}},
         false},
        {kInventory,
         379,
         28,
         {{8, 4, kCode}, {12, 4, kSerial}, {16, 4, kTarget}, {20, 4, 0}, {24, 4, 0}},
         true},
        {kEquipment,
         280,
         28,
         {{8, 4, kCode}, {12, 4, kTarget}, {16, 4, 0}, {20, 4, 0}, {24, 4, kSerial}},
         true},
    };
    for (const auto& c : kCases) {
        const std::string what = "source " + std::to_string(c.source);
        ResetUi();
        ui.m_pInterfaceMenu[6].m_bShown = 1;
        ui.m_nNpcShopId = 7;
        Hold(kCode, kSerial);
        // Exactly one source applies per case. Inventory and equipment share m_bItemHeld, and
        // m_nState = 1 tells the equipped item apart: state 0 leads to 379, state 1 to 280.
        ui.m_bHeldFromShop = c.source == kShop;
        ui.m_bHeldFromWarehouse = c.source == kWarehouse;
        ui.m_byHeldWarehousePage = 2;
        ui.m_bHeldFromService = c.source == kService;
        ui.m_nHeldFromPosition = 5;
        ui.m_bItemHeld = c.source == kInventory || c.source == kEquipment;
        ui.m_HeldItem.m_nState = c.source == kEquipment ? 1 : 0;
        // The hovered slot is set directly, so no mouse position is needed for this grid.
        ui.m_nHoverItemKind = 0;
        ui.m_nHoverItemSlot = kTarget;
        Click(6, 16);
        const std::vector<Bytes> sent = TakeSent();
        // Must be an ASSERT, as the lines below index sent[0].
        ASSERT_EQ(sent.size(), 1u) << what;
        EXPECT_EQ(TypeOf(sent[0]), c.type) << what;
        EXPECT_EQ(sent[0].size(), c.size) << what;
        ExpectFields(sent[0], c.fields, what);
        EXPECT_EQ(ui.m_bWaitingReply, c.bPending ? 1 : 0) << what;
        // Requests that wait for a reply move the remembered position from 5 to the target 50. The
        // service request does not wait, and its item is gone from the cursor at once.
        if (c.bPending)
            EXPECT_EQ(ui.m_nHeldFromPosition, kTarget) << what;
        else
            EXPECT_FALSE(ui.IsAnyItemHeld()) << what << ": the service item leaves the cursor";
    }
}

TEST_F(ItemWindowClicksTest, InventoryGridDropRefusals) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Prepares a drop on the empty cell 10 but sets no source flag; every case adds its own flag
    // and the one condition that should stop it.
    const auto prepare = [&] {
        ResetUi();
        ui.m_pInterfaceMenu[6].m_bShown = 1;
        Hold(kCode, kSerial);
        ui.m_nHoverItemKind = 0;
        ui.m_nHoverItemSlot = 10;
    };
    // A shop item with no shop open sends nothing.
    prepare();
    // ResetUi has set the shop id to -1, which is the missing shop here.
    ui.m_bHeldFromShop = 1;
    Click(6, 16);
    EXPECT_TRUE(TakeSent().empty());
    // An occupied target cell sends nothing.
    prepare();
    // Another code and serial than the held item, so the cell counts as taken by a different item.
    ItemRecord other = {};
    other.nItemCode = kCode + 1;
    other.nSerial = 99;
    other.nPosition = 10;
    ui.PutInventoryItem(other);
    ui.m_bItemHeld = 1;
    Click(6, 16);
    EXPECT_TRUE(TakeSent().empty());
    // A refused drop must not leave the wait flag set, or it would hold back the next request.
    EXPECT_EQ(ui.m_bWaitingReply, 0);
    // A pending request holds the next one back.
    prepare();
    ui.m_bItemHeld = 1;
    ui.m_bWaitingReply = 1;
    Click(6, 16);
    EXPECT_TRUE(TakeSent().empty());
    // The own private shop being set up refuses every click (183); a
    // visited shop's goods still loading refuse the grid (191).
    prepare();
    ui.m_bItemHeld = 1;
    ui.m_bInventoryUnlocked = 0;
    Click(6, 16);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ShownIds(), std::vector<int>{183});
    prepare();
    ui.m_bItemHeld = 1;
    // The flag is 1 in effect for the other cases; clearing it is the single change from a drop
    // that would be sent.
    ui.m_bShopViewDone = 0;
    Click(6, 16);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ShownIds(), std::vector<int>{191});
}

TEST_F(ItemWindowClicksTest, EquipSlotGroupsForRingsPotionsAndOtherTypes) {
    CInterfaceManager& ui = g_InterfaceManager;
    // A ring goes to group 8, or to 9 when slot 8 already holds one; the two potion kinds go to 2
    // and 3. The last code has item type 2, the fourth hex digit from the right, and its group is
    // asked of the manager instead of being written out.
    const struct {
        int nCode;
        bool bSecondRingTaken;
        int nGroup;
        bool bPending;
    } kCases[] = {
        {kRingCode, false, 8, false},
        {kRingCode, true, 9, false},
        {kPotionBase + 0, false, 2, true}, // potion kind 1
        {kPotionBase + 4, false, 3, true}, // potion kind 2
        {0x10002010, false, ui.GetItemTypeGroup(2), false},
    };
    for (const auto& c : kCases) {
        ResetUi();
        ui.m_pInterfaceMenu[6].m_bShown = 1;
        if (c.bSecondRingTaken)
            ui.m_Equipment[0].slots[8].m_Item.nItemCode = kRingCode + 1;
        // The held ring is kRingCode and the worn one kRingCode + 1, so the request cannot carry
        // the worn ring's code unnoticed.
        Hold(c.nCode, kSerial);
        ui.m_bItemHeld = 1;
        Click(6, 4);
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << std::hex << c.nCode;
        EXPECT_EQ(TypeOf(sent[0]), 282);
        EXPECT_EQ(sent[0].size(), 20u);
        ExpectFields(sent[0], {{8, 4, c.nCode}, {12, 4, kSerial}, {16, 1, c.nGroup}, {17, 1, 0}}, "equip");
        // Of these requests just the potions wait for a reply; the others leave the flag at 0.
        EXPECT_EQ(ui.m_bWaitingReply, c.bPending ? 1 : 0) << std::hex << c.nCode;
    }
    // A warehouse item on the cursor is not worn.
    ResetUi();
    Hold(kRingCode, kSerial);
    ui.m_bHeldFromWarehouse = 1;
    Click(6, 4);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(ItemWindowClicksTest, WarehouseDropOnPageTwoCellThreeFour) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Byte 19 of request 413 tells the direction: 0 from the inventory into the warehouse, 2
    // within the warehouse. The drop on the inventory grid uses 1 and taking out money uses 3.
    const struct {
        bool bFromWarehouse;
        int nState;
        int nSourcePage;
        int nDirection; // -1: refused
    } kCases[] = {{false, 0, 0, 0}, {true, 0, 1, 2}, {false, 1, 0, -1}};
    for (const auto& c : kCases) {
        ResetUi();
        ui.m_pInterfaceMenu[21].m_bShown = 1;
        Hold(kCode, kSerial);
        ui.m_bItemHeld = c.bFromWarehouse ? 0 : 1;
        ui.m_bHeldFromWarehouse = c.bFromWarehouse ? 1 : 0;
        ui.m_byHeldWarehousePage = static_cast<uint8_t>(c.nSourcePage);
        ui.m_HeldItem.m_nState = c.nState;
        // The hover index runs through the pages one after another. Inside page 2 the cell is 3 +
        // 8 * 4 = 35, column 3 of row 4 with 8 cells to a row, and the request carries page and
        // cell as separate bytes.
        ui.m_nHoverWarehouseCell = 2 * CWarehousePage::kSlotCount + 3 + 8 * 4;
        Click(21, 1);
        const std::vector<Bytes> sent = TakeSent();
        if (c.nDirection < 0) {
            EXPECT_TRUE(sent.empty()) << "an equipped item is not stored";
            // There is no message to read in the refused case, so the checks below are passed
            // over.
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(TypeOf(sent[0]), 413);
        ExpectFields(sent[0],
                     {{8, 4, kCode},
                      {12, 4, kSerial},
                      {16, 1, c.nSourcePage},
                      {17, 1, 2},
                      {18, 1, 35},
                      {19, 1, c.nDirection}},
                     "warehouse");
        EXPECT_EQ(ui.m_bWaitingReply, 1);
    }
}

TEST_F(ItemWindowClicksTest, WarehouseMoneyButtonsOpenTheAmountAndSendIt) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pInterfaceMenu[21].m_bShown = 1;
    // The amount window is placed by this button: from (300, 40) it comes to (166, 448), which is
    // 134 to the left and 408 down.
    ui.m_pInterfaceMenu[21].m_Controls[7].m_fX = 300;
    ui.m_pInterfaceMenu[21].m_Controls[7].m_fY = 40;
    ui.m_nStorageMoney = 900;
    Click(21, 7);
    EXPECT_TRUE(ui.IsWindowShown(20));
    // The button has to stay down while the amount is typed, because its state marks the amount as
    // a withdrawal and selects the stored money as the limit.
    EXPECT_EQ(ui.m_pInterfaceMenu[21].m_Controls[7].m_nPressed, 1);
    EXPECT_EQ(ui.m_pInterfaceMenu[20].m_Controls[0].m_fX, 166.0f);
    EXPECT_EQ(ui.m_pInterfaceMenu[20].m_Controls[0].m_fY, 448.0f);
    // Above the stored money: the stored money is taken out.
    ui.m_EditBox[0].SetText("5000");
    Click(20, 2);
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 413);
    // A money transfer uses the item layout: 1 stands in the code field and the amount in the
    // serial field. The 5000 typed has been cut to the 900 stored.
    ExpectFields(sent[0], {{8, 4, 1}, {12, 4, 900}, {19, 1, 3}}, "withdraw");
    EXPECT_FALSE(ui.IsWindowShown(20));
    // Clicked again while down, the button comes up.
    Click(21, 7);
    EXPECT_EQ(ui.m_pInterfaceMenu[21].m_Controls[7].m_nPressed, 0);
}

TEST_F(ItemWindowClicksTest, AmountTextAndItsLimit) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Leading blanks and a plus sign are skipped and reading stops at the first other character,
    // so "  +42x" gives 42. "-5" gives 0 and empties the box, while "abc" gives 0 and shows "0".
    // The limit is the own money, so 5000 becomes 1000; in a withdrawal it is the stored money, so
    // 300 becomes 200 although 1000 are owned. A number too large for an int also ends at the
    // limit.
    const struct {
        const char* text;
        uint32_t dwOwnMoney;
        int nStorage; // withdrawal asked when not 0
        int nAmount;
        const char* shown;
    } kCases[] = {
        {"250", 1000, 0, 250, "250"},  {"  +42x", 1000, 0, 42, "42"},   {"-5", 1000, 0, 0, ""},
        {"abc", 1000, 0, 0, "0"},      {"5000", 1000, 0, 1000, "1000"}, {"300", 1000, 200, 200, "200"},
        {"99999999999", 7, 0, 7, "7"},
    };
    for (const auto& c : kCases) {
        ResetUi();
        ui.m_Status.dwMoney = c.dwOwnMoney;
        ui.m_nStorageMoney = c.nStorage;
        // The pressed withdrawal button is what switches the limit from the own money to the
        // stored money.
        ui.m_pInterfaceMenu[21].m_Controls[7].m_nPressed = c.nStorage != 0;
        ui.m_EditBox[0].SetText(c.text);
        // The amount is returned, kept in m_nEnteredAmount and written back into the box, and the
        // three have to agree.
        EXPECT_EQ(ui.UpdateEnteredAmount(), c.nAmount) << c.text;
        EXPECT_EQ(ui.m_nEnteredAmount, c.nAmount) << c.text;
        EXPECT_STREQ(ui.m_EditBox[0].GetText(), c.shown) << c.text;
    }
}

TEST_F(ItemWindowClicksTest, TradeButtonsAndTheLockThatStaysDown) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pInterfaceMenu[10].m_bShown = 1;
    // OK before both locks: 48.
    Click(10, 1);
    // OK needs control 3, the own lock, and control 5, the other side's lock, both down.
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ShownIds(), std::vector<int>{48});
    // Lock: sub-command 4.
    Click(10, 3);
    std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // Bytes 12 and 16 hold the serial and the cell in an offer; a lock names no item and sends -1
    // and 0 there.
    ExpectFields(sent[0], {{8, 1, 4}, {12, 4, -1}, {16, 1, 0}}, "lock");
    // The reply sets the lock; pressing it again and releasing outside
    // leaves it down, pressing it again asks nothing (144).
    ui.m_pInterfaceMenu[10].m_Controls[3].m_nPressed = 1;
    // Pressed on 3 but released on 4, the Cancel button. The empty TakeSent after the next click
    // covers this step as well: no cancel goes out for it.
    ui.PressControl(10, 3);
    ui.OnControlClick(10, 4);
    EXPECT_EQ(ui.m_pInterfaceMenu[10].m_Controls[3].m_nPressed, 1);
    Click(10, 3);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ShownIds(), std::vector<int>{144});
    EXPECT_EQ(ui.m_pInterfaceMenu[10].m_Controls[3].m_nPressed, 1);
    // Money while locked: 145 from the amount window.
    ui.OpenWindow(20);
    // The lock is still down from the step above, and that is why the amount is refused here.
    ui.m_EditBox[0].SetText("10");
    Click(20, 2);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ShownIds(), std::vector<int>{145});
    // Both locked: OK confirms (7); Cancel leaves (5).
    ui.m_pInterfaceMenu[10].m_Controls[5].m_nPressed = 1;
    // Control 3 has stayed down since its reply, so setting control 5 completes the pair.
    Click(10, 1);
    Click(10, 4);
    sent = TakeSent();
    // Both clicks are read back together, in the order they were made: confirm first, then cancel.
    ASSERT_EQ(sent.size(), 2u);
    ExpectFields(sent[0], {{8, 1, 7}, {12, 4, -1}, {16, 1, 0}}, "confirm");
    ExpectFields(sent[1], {{8, 1, 5}, {12, 4, -1}}, "cancel");
}

TEST_F(ItemWindowClicksTest, TradeOfferRefusesHorsesByThePartnersBody) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Each of the three horse codes is tried with a body number that may take it and one that may
    // not: the first with 1 and 2, the second with 2 and 3, the third with 4 and 0. The last case
    // shows that an ordinary item goes to body 0 without the check.
    const struct {
        int nCode;
        int nBody;
        bool bSent;
    } kCases[] = {
        {kHorseItemCodes[0], 1, true},
        {kHorseItemCodes[0], 2, false},
        {kHorseItemCodes[1], 2, true},
        {kHorseItemCodes[1], 3, false},
        {kHorseItemCodes[2], 4, true},
        {kHorseItemCodes[2], 0, false},
        {kCode, 0, true},
    };
    for (const auto& c : kCases) {
        ResetUi();
        ui.m_pInterfaceMenu[10].m_bShown = 1;
        // The partner is known by its unique number, 77, and found by it in the player table.
        // Entry 3 is an arbitrary place, and nIndex there is the body number being tested.
        ui.m_nTradePartner = 77;
        g_Pc.m_PcTable[3].nUnique = 77;
        g_Pc.m_PcTable[3].nIndex = c.nBody;
        Hold(c.nCode, kSerial);
        // The slot the item was picked up from; after the offer it must be found there again.
        ui.m_HeldItem.m_Item.nPosition = 3;
        ui.m_bItemHeld = 1;
        PlaceMouseOnOwnOffer(2, 3);
        Click(10, 7);
        const std::vector<Bytes> sent = TakeSent();
        if (!c.bSent) {
            EXPECT_TRUE(sent.empty()) << c.nBody;
            // The refusal is told by message 153, so an empty send alone would not be enough to
            // pass.
            EXPECT_EQ(ShownIds(), std::vector<int>{153});
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.nBody;
        EXPECT_EQ(TypeOf(sent[0]), 271);
        ExpectFields(sent[0], {{8, 1, 1}, {12, 4, kSerial}, {16, 1, 20}}, "offer");
        // The offer does not take the item out of the inventory: it leaves the cursor and returns
        // to slot 3 while the reply is pending.
        EXPECT_FALSE(ui.IsAnyItemHeld());
        EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nSerial, kSerial) << "back in its inventory slot";
        EXPECT_EQ(ui.m_bWaitingReply, 1);
    }
}

// The offer goes to the cell under the mouse: 6 x 6 cells of 28 pixels whose
// inside starts past the window's (10, 30) and ends before (178, 198).
TEST_F(ItemWindowClicksTest, TradeOfferGoesToTheCellUnderTheMouse) {
    CInterfaceManager& ui = g_InterfaceManager;
    constexpr int kX = 100, kY = 50;
    // The first and last points inside are offsets (11, 31) and (177, 197). For the last one (177
    // - 10) / 28 = 5 and (197 - 30) / 28 = 5, so the cell is 5 + 5 * 6 = 35. Offset 10 in x is
    // still outside, as are 178 in x and 198 in y.
    const struct {
        int x, y;
        int nCell; // -1: nothing offered
    } kCases[] = {
        {kX + 11, kY + 31, 0},         {kX + 10 + 28 * 2 + 5, kY + 30 + 28 * 3 + 5, 20},
        {kX + 177, kY + 197, 35},      {kX + 10, kY + 31, -1},
        {kX + 178, kY + 100, -1},      {kX + 100, kY + 198, -1},
        {kX + 100, kY + 269 + 10, -1}, // the partner's grid
    };
    for (const auto& c : kCases) {
        ResetUi();
        ui.m_pInterfaceMenu[10].m_bShown = 1;
        ui.m_pInterfaceMenu[10].m_Controls[0].m_fX = kX;
        ui.m_pInterfaceMenu[10].m_Controls[0].m_fY = kY;
        ui.m_ptMouse.x = c.x;
        ui.m_ptMouse.y = c.y;
        Hold(kCode, kSerial);
        ui.m_HeldItem.m_Item.nPosition = 3;
        ui.m_bItemHeld = 1;
        Click(10, 7);
        const std::vector<Bytes> sent = TakeSent();
        if (c.nCell < 0) {
            EXPECT_TRUE(sent.empty()) << c.x << ", " << c.y;
            // A drop outside the grid must not lose the item; it stays on the cursor for another
            // try.
            EXPECT_TRUE(ui.IsAnyItemHeld()) << c.x << ", " << c.y;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.x << ", " << c.y;
        ExpectFields(sent[0], {{8, 1, 1}, {12, 4, kSerial}, {16, 1, c.nCell}}, "offer");
    }
}

TEST_F(ItemWindowClicksTest, PrivateShopSetUpPricesAndCancels) {
    CInterfaceManager& ui = g_InterfaceManager;
    PrivateShopBlock& shop = ui.m_PrivateShop;
    // Puts an item on row 1 of the sale grid. Column 2 gives cell 2 + 6 * 1 = 8, column 3 gives 9,
    // with 28 pixels to a cell and the grid starting at (6, 65) in the window.
    const auto placeItem = [&](int nSerial, int nColumn = 2) {
        ui.m_pInterfaceMenu[37].m_bShown = 1;
        shop.m_bShopSetUp = 1;
        // The limit is filled in just when it is 0, so a limit the test has set before the call,
        // such as 1, stays in force.
        if (shop.m_nShopSaleMax == 0)
            shop.m_nShopSaleMax = 10;
        ui.m_pInterfaceMenu[37].m_Controls[0].m_fX = 100;
        ui.m_pInterfaceMenu[37].m_Controls[0].m_fY = 50;
        ui.m_ptMouse.x = 100 + 6 + 28 * nColumn + 5;
        ui.m_ptMouse.y = 50 + 65 + 28 * 1 + 5; // row 1
        Hold(kCode, nSerial);
        ui.m_HeldItem.m_Item.nPosition = 4;
        ui.m_bItemHeld = 1;
        Click(37, 5);
    };
    placeItem(kSerial);
    // Placing the item opens the price window and locks the inventory until a price is accepted or
    // the entry is cancelled. The sale entry is already written at this point, but m_nShopSaleNext
    // does not count it yet.
    EXPECT_TRUE(ui.IsWindowShown(38));
    EXPECT_EQ(ui.m_bInventoryUnlocked, 0);
    EXPECT_EQ(shop.m_ShopCells[8].occupied, 1) << "drawn at its cell";
    EXPECT_EQ(shop.m_ShopSaleSerials[0], kSerial);
    EXPECT_FALSE(ui.IsAnyItemHeld());
    // A price of 0 is refused.
    ui.m_EditBox[0].SetText("0");
    Click(38, 2);
    EXPECT_EQ(ShownIds(), std::vector<int>{182});
    EXPECT_TRUE(ui.IsWindowShown(38));
    // The refused price leaves the entry uncounted and the window open, so another price can be
    // typed for the same item.
    EXPECT_EQ(shop.m_nShopSaleNext, 0);
    // A price counts the entry.
    ui.m_EditBox[0].SetText("250");
    Click(38, 2);
    EXPECT_FALSE(ui.IsWindowShown(38));
    EXPECT_EQ(shop.m_ShopPrices[0], 250);
    // Accepting the price moves the counter on, and the next item goes to entry 1.
    EXPECT_EQ(shop.m_nShopSaleNext, 1);
    EXPECT_EQ(ui.m_bInventoryUnlocked, 1);
    // Onto the taken cell: nothing is written, the item stays on the cursor.
    placeItem(kSerial + 2);
    EXPECT_FALSE(ui.IsWindowShown(38));
    EXPECT_EQ(shop.m_ShopSaleSerials[1], 0);
    EXPECT_EQ(shop.m_ShopSaleUsed[1], 0);
    EXPECT_TRUE(ui.IsAnyItemHeld());
    // The refused item is still on the cursor, so it is dropped by hand before the next placement.
    ui.ClearHeldItem();
    // A full list refuses (178).
    shop.m_nShopSaleMax = 1;
    // Column 4 is free, so the refusal comes from the limit: one entry is counted and one is
    // allowed.
    placeItem(kSerial + 2, 4);
    EXPECT_EQ(ShownIds(), std::vector<int>{178});
    EXPECT_EQ(shop.m_ShopSaleSerials[1], 0);
    ui.ClearHeldItem();
    // The next entry cancelled at its price: taken out again by its serial.
    shop.m_nShopSaleMax = 10;
    placeItem(kSerial + 1, 3);
    EXPECT_TRUE(ui.IsWindowShown(38));
    EXPECT_EQ(shop.m_ShopCells[9].occupied, 1);
    EXPECT_EQ(shop.m_ShopSaleSerials[1], kSerial + 1);
    Click(38, 3);
    EXPECT_FALSE(ui.IsWindowShown(38));
    // A free cell is marked -1, not 0, so clearing it to zero would not free it.
    EXPECT_EQ(shop.m_ShopCells[9].occupied, -1) << "its cell is free again";
    EXPECT_EQ(shop.m_ShopSaleSerials[1], 0);
    // Cancelling removes the entry in progress and leaves the priced one at index 0 and the
    // counter at 1.
    EXPECT_EQ(shop.m_ShopSaleSerials[0], kSerial);
    EXPECT_EQ(shop.m_nShopSaleNext, 1);
    EXPECT_EQ(ui.m_bInventoryUnlocked, 1);
    // Covers the whole test: pricing, refusals and cancelling are handled in the client and
    // nothing is sent.
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(ItemWindowClicksTest, TheOwnSetUpTakesTheTypedTextsAndEndsWithItsClosing) {
    CInterfaceManager& ui = g_InterfaceManager;
    PrivateShopBlock& shop = ui.m_PrivateShop;
    // As the licence's use leaves it: window 37 in set-up, never opened.
    ui.m_pInterfaceMenu[37].m_bShown = 1;
    ui.m_bShopWindowSet = 1;
    // Together with m_bShopSetUp this describes a shop that was set up but not opened yet, the
    // state in which closing works without a request.
    ui.m_bShopFirstOpen = 1;
    shop.m_bShopSetUp = 1;
    shop.m_nShopSaleMax = 10;
    // One item priced, then the typed title and message: any click on the
    // window takes them into the shop.
    ui.m_pInterfaceMenu[37].m_Controls[0].m_fX = 0;
    ui.m_pInterfaceMenu[37].m_Controls[0].m_fY = 0;
    // Column 0, row 0 of the sale grid, with the window placed at (0, 0).
    ui.m_ptMouse.x = 6 + 5;
    ui.m_ptMouse.y = 65 + 5;
    Hold(kCode, kSerial);
    ui.m_bItemHeld = 1;
    Click(37, 5);
    ui.m_EditBox[0].SetText("40");
    Click(38, 2);
    // The closing check below expects the counter to return to 0, which proves something just if
    // it was 1 before.
    ASSERT_EQ(shop.m_nShopSaleNext, 1);
    // Box 7 holds the title and box 8 the message. They reach the shop on the next click on window
    // 37, not while they are typed.
    ui.m_EditBox[7].SetText("Bargains");
    ui.m_EditBox[8].SetText("Cheap today");
    Click(37, 4);
    EXPECT_STREQ(shop.m_ShopTitle, "Bargains");
    EXPECT_STREQ(shop.m_ShopMessage, "Cheap today");
    // Closed before its first opening: no set-up is left, and the next
    // set-up's list starts at its first entry.
    Click(37, 2);
    EXPECT_FALSE(ui.IsWindowShown(37));
    EXPECT_EQ(shop.m_bShopSetUp, 0);
    EXPECT_EQ(shop.m_nShopSaleNext, 0);
    EXPECT_EQ(shop.m_ShopSaleSerials[0], 0);
    EXPECT_TRUE(TakeSent().empty()) << "a shop never opened is closed without the server";
}

TEST_F(ItemWindowClicksTest, VisitorChoosesTheItemAtTheClickedCell) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pInterfaceMenu[37].m_bShown = 1;
    // With the set-up flag at 0 the same click on the grid chooses goods to buy instead of placing
    // an item.
    ui.m_PrivateShop.m_bShopSetUp = 0;
    // Index 8 is column 2 of row 1 at 6 cells to a row, the cell the mouse is put on below.
    ui.m_PrivateShop.m_PrivateShopGrid[8].m_Item.nSerial = 555;
    ui.m_pInterfaceMenu[37].m_Controls[0].m_fX = 0;
    ui.m_pInterfaceMenu[37].m_Controls[0].m_fY = 0;
    ui.m_ptMouse.x = 6 + 28 * 2 + 5;
    ui.m_ptMouse.y = 65 + 28 + 5;
    Click(37, 5);
    EXPECT_EQ(ui.m_nShopBuySerial, 555);
    EXPECT_EQ(ShownIds(), std::vector<int>{186});
    // An empty cell chooses nothing and asks nothing.
    ui.m_nShopBuySerial = 0;
    // One cell is 28 pixels wide, so this moves to cell 9, which holds no item. The serial was
    // cleared first to show that the click does not write it.
    ui.m_ptMouse.x += 28;
    Click(37, 5);
    EXPECT_EQ(ui.m_nShopBuySerial, 0);
    EXPECT_TRUE(ShownIds().empty());
    // Leaving a visited shop: PrivateShopConnect 2 with the owner.
    ui.m_nVisitedShopOwner = 31;
    Click(37, 2);
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 437);
    EXPECT_EQ(sent[0].size(), 20u);
    ExpectFields(sent[0], {{8, 1, 2}, {12, 4, 31}}, "leave");
}

} // namespace
