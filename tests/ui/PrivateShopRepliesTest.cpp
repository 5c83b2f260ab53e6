// The private-shop replies: the own shop's steps, other players' signs and
// the view of a visited shop.
#include "UiFixture.h"

#include "app/DebugConsole.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace shopreplytest {

constexpr int kOwnId = 6001;
constexpr int kOtherId = 6002;
constexpr int kOtherIndex = 4;

// Collects the debug console's lines. The observer lambda captures nothing, so it needs a place
// outside the fixture; SetUp empties it for each test.
std::vector<std::string> g_ShopConsole;

using Bytes = std::vector<uint8_t>;

// Copies the value in the machine's own byte order and does not check the offset: at + 4 must lie
// within the message.
void PutU32(Bytes& m, size_t at, uint32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

// SM_PRIVATESHOP with its texts copied into their whole fields.
Bytes ShopMessage(uint8_t command, uint32_t owner, const std::string& title = "",
                  const std::string& message = "", uint8_t kind = 0) {
    // The layout is the number at 0, the sub-command at 8, the title in the 27 bytes from 9, the
    // message in the 28 bytes from 36, the owner at 64 and the kind at 68.
    Bytes m(72, 0);
    m[0] = 436 & 0xFF;
    m[1] = 436 >> 8;
    m[8] = command;
    // No terminator is added. A title of 27 bytes fills its field to the end, and the byte after
    // it is already the message's first.
    std::memcpy(m.data() + 9, title.data(), std::min<size_t>(title.size(), 27));
    std::memcpy(m.data() + 36, message.data(), std::min<size_t>(message.size(), 28));
    PutU32(m, 64, owner);
    m[68] = kind;
    return m;
}

// One line of a visited shop's sale list. In the message its cell, price and item lie in three
// separate arrays.
struct SaleEntry {
    uint32_t cell;
    uint32_t price;
    int32_t serial;
    int32_t code;
};

Bytes ConnectMessage(uint8_t command, uint32_t owner, const std::vector<SaleEntry>& entries = {}) {
    // Holds 30 cells from byte 12, 30 prices from 132 and 30 items of 12 bytes from 252, which
    // ends at 252 + 360 = 612, where the owner follows. Entry 1 has its cell at 16, its price at
    // 136, its serial at 264 and its code at 268. Unused entries stay zero.
    Bytes m(616, 0);
    m[0] = 437 & 0xFF;
    m[1] = 437 >> 8;
    m[8] = command;
    for (size_t i = 0; i < entries.size() && i < 30; ++i) {
        PutU32(m, 12 + 4 * i, entries[i].cell);
        PutU32(m, 132 + 4 * i, entries[i].price);
        std::memcpy(m.data() + 252 + 12 * i, &entries[i].serial, 4);
        std::memcpy(m.data() + 256 + 12 * i, &entries[i].code, 4);
    }
    PutU32(m, 612, owner);
    return m;
}

// Feeds hand-built messages straight into the interface manager's handlers and checks the windows,
// the shop block and the chat manager's signs they change. All of these are globals, so both ends
// of a test clear them.
class PrivateShopRepliesTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_SavedOwn = g_Pc.m_MyEntry;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.byState = 0;
        g_Pc.m_MyCharacter.m_nTableIndex = CCharacter::kOwnIndex;
        PcTableEntry& other = g_Pc.m_PcTable[kOtherIndex];
        other.nUnique = kOtherId;
        std::memset(other.szName, 0, sizeof(other.szName));
        // Copies six letters without a terminator; the memset before it supplies that.
        std::memcpy(other.szName, "Seller", 6);
        other.byState = 0;
        g_Pc.m_PcCharacter[kOtherIndex].m_nTableIndex = kOtherIndex;
        g_ChatManager.ClearOverheads();
        g_InterfaceManager.ClearPrivateShop();
        g_ShopConsole.clear();
        // Installed last, so lines written during the set-up do not get into the list that a test
        // compares.
        g_DebugConsole.SetTextObserver([](const char* text) { g_ShopConsole.emplace_back(text); });
    }
    void TearDown() override {
        // Removed first, so the clean-up below no longer writes into the list.
        g_DebugConsole.SetTextObserver(nullptr);
        g_ChatManager.ClearOverheads();
        g_InterfaceManager.ClearPrivateShop();
        g_Pc.m_PcTable[kOtherIndex] = PcTableEntry{};
        g_Pc.m_PcTable[kOtherIndex].nUnique = -1;
        g_Pc.m_PcCharacter[kOtherIndex].m_nTableIndex = -1;
        g_Pc.m_PcCharacter[kOtherIndex].m_pPcState.reset();
        g_Pc.m_MyEntry = m_SavedOwn;
        UiFixture::TearDown();
    }
    // Returns the shown windows in the order they were asked for, not in their order on screen. An
    // expected list must therefore keep the order of the call.
    static std::vector<int> Shown(std::initializer_list<int> windows) {
        std::vector<int> out;
        for (int w : windows)
            if (g_InterfaceManager.IsWindowShown(w))
                out.push_back(w);
        return out;
    }
    PcTableEntry m_SavedOwn{};
};

// Follows one shop through the sub-commands: 0 starts the set-up, 1 opens, 2 goes back to set-up
// and 3 closes. For 2 and 3 the owner's id decides whether the windows change or only a sign is
// removed, so both cases are tried.
TEST_F(PrivateShopRepliesTest, TheOwnShopGoesFromSetUpToOpenAndBack) {
    CInterfaceManager& ui = g_InterfaceManager;
    CChatManager& chat = g_ChatManager;
    // Opened only so that the start of the set-up has something to close.
    for (int w : {9, 10, 21, 35, 36})
        ui.OpenWindow(w);
    // The flags start at the opposite of what the reply should set, so a handler that does nothing
    // fails.
    ui.m_bShopWindowSet = 0;
    ui.m_pInterfaceMenu[37].m_Controls[3].m_bHidden = 1;
    ui.OnSM_PRIVATESHOP(ShopMessage(0, 0).data());
    EXPECT_EQ(Shown({37, 9, 10, 21, 35, 36}), std::vector<int>{37});
    EXPECT_EQ(ui.m_bShopWindowSet, 1);
    EXPECT_EQ(ui.m_bShopEditPristine, 1);
    EXPECT_EQ(ui.m_bShopOpenFlag, 0);
    EXPECT_EQ(ui.m_pInterfaceMenu[37].m_Controls[3].m_bHidden, 0);
    EXPECT_EQ(ui.m_PrivateShop.m_bShopSetUp, 1) << "window 37's clicks are the owner's";

    // Open: window 39 with the own sign; a second opening keeps that sign
    // and takes only the texts.
    ui.OpenWindow(6);
    // The open shop shows window 39 alone: window 37 from the set-up and window 6, opened just
    // above, both have to close.
    ui.OnSM_PRIVATESHOP(ShopMessage(1, kOwnId, "Bargains", "Come in", 2).data());
    EXPECT_EQ(Shown({37, 39, 6}), std::vector<int>{39});
    EXPECT_STREQ(ui.m_PrivateShop.m_ShopTitle, "Bargains");
    EXPECT_STREQ(ui.m_PrivateShop.m_ShopMessage, "Come in");
    ASSERT_EQ(chat.SignCount(), 1);
    EXPECT_EQ(chat.Sign(0).nOwner, kOwnId);
    EXPECT_EQ(chat.Sign(0).byKind, 2);
    ui.OnSM_PRIVATESHOP(ShopMessage(1, kOwnId, "Sale", "Later", 1).data());
    ASSERT_EQ(chat.SignCount(), 1);
    EXPECT_STREQ(chat.Sign(0).szTitle, "Bargains");
    EXPECT_STREQ(ui.m_PrivateShop.m_ShopTitle, "Sale");

    // Another player's shop going back to set-up or closing only takes his sign.
    chat.AddShopSign(kOtherId, "his", "", 0);
    ui.m_bInventoryUnlocked = 0;
    for (uint8_t command : {2, 3}) {
        // Cleared in each round, so the value checked after the loop is the one that sub-command 3
        // left.
        ui.m_bShopWindowSet = 0;
        ui.OnSM_PRIVATESHOP(ShopMessage(command, kOtherId).data());
        EXPECT_EQ(chat.FindShopSign(kOtherId), -1) << int(command);
        EXPECT_EQ(chat.FindShopSign(kOwnId), 0) << int(command);
        EXPECT_EQ(Shown({37, 39, 6}), std::vector<int>{39}) << int(command);
        // Puts his sign back for the second round, where sub-command 3 must remove it again.
        chat.AddShopSign(kOtherId, "his", "", 0);
    }
    EXPECT_EQ(ui.m_bShopWindowSet, 0) << "sub-command 3 leaves it";
    EXPECT_EQ(ui.m_bInventoryUnlocked, 1);

    // The own shop back to set-up: window 37 with the inventory, no sign.
    ui.OnSM_PRIVATESHOP(ShopMessage(2, kOwnId).data());
    EXPECT_EQ(Shown({37, 39, 6}), (std::vector<int>{37, 6}));
    EXPECT_EQ(ui.m_PrivateShop.m_bShopSetUp, 1);
    EXPECT_EQ(chat.FindShopSign(kOwnId), -1);

    // Closed: its windows go and the sale list is emptied.
    ui.m_PrivateShop.m_ShopSaleList[0].m_Item.nSerial = 77;
    ui.m_PrivateShop.m_nShopSaleNext = 1;
    ui.OpenWindow(38);
    ui.OnSM_PRIVATESHOP(ShopMessage(3, kOwnId).data());
    EXPECT_EQ(Shown({37, 38, 39}), std::vector<int>{});
    EXPECT_EQ(ui.m_PrivateShop.m_ShopSaleList[0].m_Item.nSerial, 0);
    EXPECT_EQ(ui.m_PrivateShop.m_nShopSaleNext, 0) << "the next set-up fills from its first entry";
    EXPECT_EQ(ui.m_PrivateShop.m_bShopSetUp, 0);
    // Sub-commands out of range do nothing.
    ui.OpenWindow(39);
    ui.OnSM_PRIVATESHOP(ShopMessage(5, kOwnId).data());
    ui.OnSM_PRIVATESHOP(ShopMessage(255, kOwnId).data());
    EXPECT_EQ(Shown({37, 38, 39}), std::vector<int>{39});
}

// Sub-command 4 announces another player's shop. The owner must be in the player table, and an
// owner who already has a sign keeps it with its old title, message and kind.
TEST_F(PrivateShopRepliesTest, OtherPlayersShopsGetOneSignEach) {
    CChatManager& chat = g_ChatManager;
    CInterfaceManager& ui = g_InterfaceManager;
    ui.OnSM_PRIVATESHOP(ShopMessage(4, 4242, "nobody").data());
    EXPECT_EQ(chat.SignCount(), 0) << "not in the player table";
    ui.OnSM_PRIVATESHOP(ShopMessage(4, kOtherId, "Swords", "Cheap", 3).data());
    ui.OnSM_PRIVATESHOP(ShopMessage(4, kOtherId, "Again", "", 0).data());
    ASSERT_EQ(chat.SignCount(), 1);
    EXPECT_STREQ(chat.Sign(0).szTitle, "Swords");
    EXPECT_STREQ(chat.Sign(0).szMessage, "Cheap");
    EXPECT_EQ(chat.Sign(0).byKind, 3);
    // The line is logged for both of his messages, including the second one that adds no sign.
    EXPECT_EQ(std::count(g_ShopConsole.begin(), g_ShopConsole.end(),
                         "\n SendMsg : SM_PRIVATESHOP, User(Seller) Down false!"),
              2);
}

TEST_F(PrivateShopRepliesTest, TextsAreCutToTheirBuffersAndNeverFormatted) {
    CChatManager& chat = g_ChatManager;
    CInterfaceManager& ui = g_InterfaceManager;
    const std::string ga = "\xB0\xA1";
    // Both fields full, with no terminator; a double-byte character across
    // the end of the title's buffer.
    const std::string title = std::string(25, 't') + ga;
    // Four bytes of format characters and 24 letters fill the field of 28. Used as a format
    // string, the text would change or write through a stray argument, so it has to come out byte
    // for byte.
    const std::string message = "%s%n" + std::string(24, 'm');
    ui.OnSM_PRIVATESHOP(ShopMessage(1, kOwnId, title, message).data());
    EXPECT_EQ(std::string(ui.m_PrivateShop.m_ShopTitle), std::string(25, 't'));
    EXPECT_EQ(std::string(ui.m_PrivateShop.m_ShopMessage), message) << "28 bytes fit the message's 29";
    ASSERT_EQ(chat.SignCount(), 1);
    // The sign cuts at 26 bytes where the shop block keeps all 28, so the last two letters are
    // missing here.
    EXPECT_EQ(std::string(chat.Sign(0).szMessage), message.substr(0, 26));
    EXPECT_EQ(std::string(ui.m_szShopTexts[0]), std::string(25, 't'));
}

TEST_F(PrivateShopRepliesTest, AVisitedShopShowsItsItemsAndItsSignsTexts) {
    CInterfaceManager& ui = g_InterfaceManager;
    CChatManager& chat = g_ChatManager;
    // The connect message carries no title or message. The shop window takes both from the owner's
    // sign, which must therefore exist first.
    chat.AddShopSign(kOtherId, "Swords", "Cheap", 0);
    for (int w : {9, 10})
        ui.OpenWindow(w);
    // Two items and a third entry without one; cells and prices are taken for all.
    const std::vector<SaleEntry> entries = {
        {5, 100, 901, 0x10001001}, {12, 250, 902, 0x10001002}, {7, 999, 0, 0}, {70, 1, 903, 0x10001003}};
    // Starts as the owner's own set-up, so that the visit has to switch it off.
    ui.m_PrivateShop.m_bShopSetUp = 1;
    ui.OnSM__PRIVATESHOPCONNECT(ConnectMessage(0, kOtherId, entries).data());
    EXPECT_EQ(ui.m_PrivateShop.m_bShopSetUp, 0) << "window 37's clicks are a visitor's";
    EXPECT_EQ(Shown({37, 6, 9, 10}), (std::vector<int>{37, 6}));
    PrivateShopBlock& shop = ui.m_PrivateShop;
    // Entry 2 has no item, yet its cell 7 and price 999 are stored, which keeps the three lists
    // aligned by index.
    EXPECT_EQ(shop.m_ShopSaleCells[2], 7);
    EXPECT_EQ(shop.m_ShopPrices[2], 999);
    EXPECT_EQ(shop.m_ShopPrices[1], 250);
    EXPECT_EQ(shop.m_ShopSaleList[1].m_Item.nSerial, 902);
    EXPECT_EQ(ui.m_nVisitedShopOwner, static_cast<uint32_t>(kOtherId));
    EXPECT_STREQ(shop.m_ShopTitle, "Swords");
    EXPECT_STREQ(shop.m_ShopMessage, "Cheap");
    EXPECT_EQ(ui.m_bShopViewDone, 0);
    // These controls are hidden for a visitor; the start of the own set-up shows control 3 again.
    EXPECT_EQ(ui.m_pInterfaceMenu[37].m_Controls[3].m_bHidden, 1);
    EXPECT_EQ(ui.m_pInterfaceMenu[37].m_Controls[4].m_bHidden, 1);
    std::vector<int> placed;
    for (const CItemSlot& slot : shop.m_PrivateShopGrid)
        if (slot.m_Item.nSerial != 0)
            placed.push_back(slot.m_Item.nSerial);
    // Sorted so that the comparison does not depend on where in the grid the items were placed.
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<int>{901, 902})) << "serial 0 and cell 70 are not placed";

    // A sold item leaves the grid.
    ui.OnSM__PRIVATESHOPCONNECT(ConnectMessage(1, kOtherId, {{0, 0, 901, 0}}).data());
    int left = 0;
    for (const CItemSlot& slot : shop.m_PrivateShopGrid)
        left += slot.m_Item.nSerial == 901 ? 1 : 0;
    EXPECT_EQ(left, 0);

    // Its closing closes the window and takes the owner's sign.
    ui.OnSM__PRIVATESHOPCONNECT(ConnectMessage(3, kOtherId).data());
    EXPECT_FALSE(ui.IsWindowShown(37));
    EXPECT_EQ(ui.m_bShopViewDone, 1);
    EXPECT_EQ(chat.SignCount(), 0);
    EXPECT_EQ(g_ShopConsole, (std::vector<std::string>{"\n SM__PRIVATESHOPCONNECT : cmd : 0",
                                                       "\n SM__PRIVATESHOPCONNECT : cmd : 1",
                                                       "\n SM__PRIVATESHOPCONNECT : cmd : 3"}));
}

TEST_F(PrivateShopRepliesTest, AClosingNamingTheOwnIdKeepsTheOwnSign) {
    CInterfaceManager& ui = g_InterfaceManager;
    CChatManager& chat = g_ChatManager;
    chat.AddShopSign(kOwnId, "Mine", "", 0);
    // A visited shop without a sign keeps the texts it had.
    std::snprintf(ui.m_PrivateShop.m_ShopTitle, sizeof(ui.m_PrivateShop.m_ShopTitle), "%s", "Before");
    ui.OnSM__PRIVATESHOPCONNECT(ConnectMessage(0, kOtherId).data());
    EXPECT_STREQ(ui.m_PrivateShop.m_ShopTitle, "Before");
    // The window closes whatever id is named, but the sign is removed only for another player. The
    // own sign is still at index 0.
    ui.OnSM__PRIVATESHOPCONNECT(ConnectMessage(3, kOwnId).data());
    EXPECT_FALSE(ui.IsWindowShown(37));
    EXPECT_EQ(chat.FindShopSign(kOwnId), 0);
    ui.OnSM__PRIVATESHOPCONNECT(ConnectMessage(9, kOwnId).data());
    EXPECT_EQ(g_ShopConsole.back(), "\n SM__PRIVATESHOPCONNECT : cmd : 9") << "logged, nothing else";
}

} // namespace shopreplytest
