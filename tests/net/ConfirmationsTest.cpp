// The message box's confirmations and the game menu, clicked as the mouse
// handler does it (press, then release on the same pair). The sends are
// read back deciphered.
#include "SessionFixture.h"

#include "app/ClientApp.h"
#include "app/ServerSettings.h"
#include "app/WorldInputPending.h"
#include "fixtures/ChatLines.h"
#include "fixtures/LocalHttp.h"
#include "fixtures/ObservedCalls.h"
#include "platform/Launch.h"
#include "platform/TextEncoding.h"
#include "platform/WebLoginPage.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/WebPages.h"
#include "ui/windows/NpcTalkWindow.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace sessiontest;

// Index of the message box among the interface windows. On it, control 1 is OK and control 2 is
// Cancel for a question, while a notice shows control 0 as its single button.
constexpr int kBox = 12;

// The system messages shown since the last call, as their numbers.
std::vector<int> ShownIds() {
    // A call counts when the prefix stands at its very start (rfind from position 0). stoi then
    // reads the digits and stops at the first character that is not one, so the rest of the call
    // needs no trimming. Reading the log empties it, so observed calls of other kinds are dropped
    // here too.
    static const std::string kPrefix = "CInterfaceManager::ShowSystemMessage(";
    std::vector<int> out;
    for (const std::string& call : TakeObservedCalls())
        if (call.rfind(kPrefix, 0) == 0)
            out.push_back(std::stoi(call.substr(kPrefix.size())));
    return out;
}

// The message type is the low byte first in bytes 0 and 1: 448 is 0x01C0 and arrives as C0, 01.
// There is no length check, so the tests assert the size of a message before asking for its type.
uint16_t TypeOf(const Bytes& msg) {
    return static_cast<uint16_t>(msg[0] | msg[1] << 8);
}

// The tests work on the global interface manager, application and server settings, so whatever one
// of them changes would be seen by the next. SetUp brings the windows and the message table to a
// known state, and TearDown puts back what the tests touch.
class ConfirmationsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        CInterfaceManager& ui = g_InterfaceManager;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        // Marks the controls of these windows as buttons that can be pushed. It has to follow the
        // loop above, which replaces every window and would clear these flags again.
        for (int w : {5, 11, 12, 19, 42})
            for (MenuControl& c : ui.m_pInterfaceMenu[w].m_Controls) {
                c.m_bButton = 1;
                c.m_bPush = 1;
            }
        // With the table cleared, each message has kind 0 and an empty text. A test that needs
        // another message on the box, such as 16 or 124, sets its kind itself.
        std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
        // The questions of the mapping ask; everything else informs.
        for (int id : {15,  179, 184, 186, 190, 213, 215, 227, 244, 251,
                       252, 253, 254, 256, 257, 258, 262, 312, 313, 314})
            ui.m_SysMsgTable[id].byKind = 3;
        // Kind 1 is a notice with a single button, where kind 3 is a question with OK and Cancel.
        // Messages 187, 249 and 250 are the refusals that the tests expect in place of a send.
        for (int id : {165, 187, 249, 250})
            ui.m_SysMsgTable[id].byKind = 1;
        m_SavedSettings = g_ServerSettings;
        m_bySavedScreen = g_App.m_Settings.byScreen;
        // Throws away whatever the setup itself sent or logged, so that a test's first reading
        // holds its own results alone.
        TakeSent();
        TakeObservedCalls();
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        // Assigning through the base reference resets the InterfaceState part alone. Members that
        // CInterfaceManager declares itself keep their values, so they need resets of their own.
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        ui.m_PendingItemUse = {};
        ui.m_PrivateShop = PrivateShopBlock{};
        ui.m_Charm = CharmBlock{};
        for (CInventoryPage& page : ui.m_Inventory)
            page = CInventoryPage{};
        ui.m_nGuildSelected = 255;
        ui.m_nGuildTop = 0;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
        g_InterfaceManager.m_Service.nServiceItemKind = 0;
        // Destroyed rather than hidden, because the browser keeps the position it was made with.
        // The next test that confirms the mall then makes a new one for its own screen size.
        g_App.m_pItemMallBrowser.reset();
        g_App.m_Settings.byScreen = m_bySavedScreen;
        g_ServerSettings = m_SavedSettings;
        SessionTest::TearDown();
    }

    static void Click(int nWindow, int nControl) {
        g_InterfaceManager.PressControl(nWindow, nControl);
        g_InterfaceManager.OnControlClick(nWindow, nControl);
    }
    // Asks message nId (a question) and answers it with OK (1) or Cancel (2).
    static void Answer(int nId, int nControl) {
        // The question's own call is dropped from the log before the click, so a later ShownIds
        // lists just what the answer brought. For example, OK on 190 with nothing for sale gives
        // {187}, not {190, 187}.
        g_InterfaceManager.ShowSystemMessage(nId);
        TakeObservedCalls();
        Click(kBox, nControl);
    }

    CServerSettings m_SavedSettings;
    uint8_t m_bySavedScreen = 0;
};

// The amount is an int in the interface but a single byte in the message, and 1 to 100 is
// accepted. The check must come before the narrowing: 612 cut to a byte is 612 - 512 = 100, which
// would pass as a valid amount, and 256 would become 0. Too little is refused with 250, too much
// with 249.
TEST_F(ConfirmationsTest, PointsAmountIsCheckedBeforeItBecomesAByte) {
    CInterfaceManager& ui = g_InterfaceManager;
    g_InterfaceManager.m_Service.nServiceItemKind = 218;
    const struct {
        int nAmount;
        int nRefusal; // 0: sent
    } kCases[] = {{0, 250}, {-5, 250}, {1, 0}, {100, 0}, {101, 249}, {256, 249}, {612, 249}};
    for (const auto& c : kCases) {
        // Opened anew for each case, because the answer closes the window whether the amount is
        // sent or refused.
        ui.OpenWindow(46);
        ui.m_nPointAmount = c.nAmount;
        Answer(244, 1);
        EXPECT_FALSE(ui.IsWindowShown(46)) << c.nAmount;
        const std::vector<Bytes> sent = TakeSent();
        if (c.nRefusal != 0) {
            EXPECT_EQ(ShownIds(), std::vector<int>{c.nRefusal}) << c.nAmount;
            EXPECT_TRUE(sent.empty()) << c.nAmount;
            continue;
        }
        EXPECT_TRUE(ShownIds().empty());
        ASSERT_EQ(sent.size(), 1u) << c.nAmount;
        ASSERT_EQ(sent[0].size(), 12u);
        EXPECT_EQ(TypeOf(sent[0]), 448);
        EXPECT_EQ(sent[0][8], 3);
        EXPECT_EQ(sent[0][9], 2) << "service kind 218";
        EXPECT_EQ(sent[0][10], c.nAmount);
        EXPECT_EQ(sent[0][11], 0);
        // Reached by the sent cases alone. A refusal is itself a kind 1 message and may occupy the
        // same box, so those cases leave the loop body earlier.
        EXPECT_FALSE(ui.IsWindowShown(kBox));
    }
}

// Question 227 finds the kind to send from the pending item's code, and a code without a kind
// sends nothing. Question 262 sends kind 0x58 and also marks the interface as waiting for a reply.
// Either way the pending use is cleared, which is what keeps a second OK from sending it twice.
TEST_F(ConfirmationsTest, ConfirmedItemUsesSendTheirKindOnce) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        int nQuestion;
        int nCode;
        int nKind; // -1: nothing sent
        uint8_t byWaiting;
    } kCases[] = {
        {227, 0x10009C14, 132, 0}, {227, 0x10009C09, 16, 0},   {227, 0x10009C0B, 79, 0},
        {227, 0x10009F1A, 5, 0},   {227, 0x10009C00, 7, 0},    {227, 0x10009C11, 85, 0},
        {227, 0x10009C17, 135, 0}, {227, 0x10009F25, 6, 0},    {227, 0x10009C0A, -1, 0},
        {227, 0x10009C12, -1, 0},  {262, 0x10009E35, 0x58, 1},
    };
    for (const auto& c : kCases) {
        // Cleared for each case, so that a 1 afterwards comes from this confirmation and not from
        // an earlier one.
        ui.m_bWaitingReply = 0;
        // The first value is what the message carries at offset 12, and the second is the item
        // code that selects the kind. A code of 0 means that nothing is pending.
        ui.m_PendingItemUse = {4711, c.nCode};
        Answer(c.nQuestion, 1);
        EXPECT_EQ(ui.m_PendingItemUse.nItemCode, 0) << std::hex << c.nCode;
        EXPECT_EQ(ui.m_bWaitingReply, c.byWaiting) << std::hex << c.nCode;
        EXPECT_FALSE(ui.IsWindowShown(kBox));
        const std::vector<Bytes> sent = TakeSent();
        if (c.nKind < 0) {
            EXPECT_TRUE(sent.empty()) << std::hex << c.nCode;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << std::hex << c.nCode;
        ASSERT_EQ(sent[0].size(), 16u);
        EXPECT_EQ(TypeOf(sent[0]), 319);
        EXPECT_EQ(IntAt(sent[0], 8), c.nKind) << std::hex << c.nCode;
        EXPECT_EQ(IntAt(sent[0], 12), 4711);
    }

    // A second OK, or OK with nothing pending, sends nothing; Cancel of
    // either question forgets the use.
    for (int question : {227, 262}) {
        // Nothing is pending here: in the first round the table's last case has used it up, in the
        // second the previous question's Cancel has. After the Cancel below, one more OK shows
        // that the use was really forgotten and not just left unsent.
        Answer(question, 1);
        EXPECT_TRUE(TakeSent().empty()) << question;
        ui.m_PendingItemUse = {5, 0x10009C14};
        Answer(question, 2);
        EXPECT_EQ(ui.m_PendingItemUse.nItemCode, 0) << question;
        Answer(question, 1);
        EXPECT_TRUE(TakeSent().empty()) << question;
    }
}

TEST_F(ConfirmationsTest, DestroyingTheHeldItemAndCancelReturningIt) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Nothing held: only the box goes.
    Answer(256, 1);
    EXPECT_FALSE(ui.IsWindowShown(kBox));
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ui.m_bWaitingReply, 0);

    // The request repeats the first two values, the item code at offset 8 and the serial 77 at
    // offset 12, followed by a zero at offset 16.
    const ItemRecord held = {0x10001234, 77, 5, 40, 0, 3, 0};
    ui.m_HeldItem.m_Item = held;
    ui.m_bItemHeld = 1;
    Answer(256, 1);
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 20u);
    EXPECT_EQ(TypeOf(sent[0]), 284);
    EXPECT_EQ(IntAt(sent[0], 8), 0x10001234);
    EXPECT_EQ(IntAt(sent[0], 12), 77);
    EXPECT_EQ(IntAt(sent[0], 16), 0);
    // The OK sends the request and starts the wait, but leaves the item on the cursor. That is why
    // the Cancel below can return the same item without the test setting it again.
    EXPECT_EQ(ui.m_bWaitingReply, 1);

    // Cancel: the item leaves the cursor for its inventory slot, and the
    // windows' ready flags are set back.
    ui.m_bWaitingReply = 0;
    // Set to the opposite of what Cancel should leave, and the buy serial to a value other than 0,
    // so that the checks below can tell a restored value from one that was untouched.
    ui.m_bUpgradeReady = ui.m_bItemOpReady = ui.m_bShopWindowSet = 0;
    ui.m_nShopBuySerial = 12;
    Answer(256, 2);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ui.FindInventoryItemSerial(0x10001234), 77) << "back in its inventory slot";
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 0);
    // An empty cursor has code 0 and serial 0 but position 1000, so it is not an all-zero record.
    EXPECT_EQ(ui.m_HeldItem.m_Item.nPosition, 1000);
    EXPECT_EQ(ui.m_bUpgradeReady, 1);
    EXPECT_EQ(ui.m_bItemOpReady, 1);
    EXPECT_EQ(ui.m_bShopWindowSet, 1);
    EXPECT_EQ(ui.m_nShopBuySerial, 0);
    EXPECT_FALSE(ui.IsWindowShown(kBox));
}

// The message has fixed fields: 30 item codes from 16, the title from 136, the shop message from
// 171, 30 serials from 192 and 30 prices from 312, which end at 312 + 120 = 432. A text that
// overran its field would spoil the one behind it.
TEST_F(ConfirmationsTest, OwnShopOpensWithItsTextsInsideTheirFields) {
    CInterfaceManager& ui = g_InterfaceManager;
    // An empty sale list: message 187, nothing sent.
    Answer(190, 1);
    EXPECT_EQ(ShownIds(), std::vector<int>{187});
    EXPECT_TRUE(TakeSent().empty());

    for (int i = 0; i < 3; ++i) {
        ui.m_PrivateShop.m_ShopSaleList[i].m_Item.nItemCode = 0x10002000 + i;
        ui.m_PrivateShop.m_ShopSaleList[i].m_Item.nSerial = 900 + i;
        ui.m_PrivateShop.m_ShopPrices[i] = 1000 * (i + 1);
    }
    // The last slot is filled with a gap before it. Slots keep their index in the message instead
    // of moving together: slot 29 has its code at 16 + 116 = 132 and its serial at 192 + 116 =
    // 308, the last places of their fields.
    ui.m_PrivateShop.m_ShopSaleList[29].m_Item.nItemCode = 0x10002999;
    ui.m_PrivateShop.m_ShopSaleList[29].m_Item.nSerial = 929;
    ui.m_nShopValueWord = 0x01020304;
    // Set once, before the loop. Byte 8 is expected as 0 for the first opening and 1 for the
    // second, so the opening itself has to clear this flag.
    ui.m_bShopFirstOpen = 1;
    const std::string title = Cp("가게") + "-shop";
    std::snprintf(ui.m_PrivateShop.m_ShopTitle, sizeof(ui.m_PrivateShop.m_ShopTitle), "%s", title.c_str());

    // 14 double-byte characters (28 bytes) keep 10; after one plain byte, 9
    // (the tenth would end on byte 21).
    const struct {
        std::string message;
        size_t nKept;
    } kMessages[] = {{Cp("가나다라마바사아자차카타파하"), 20}, {"a" + Cp("가나다라마바사아자차카타파"), 19}};
    for (const auto& m : kMessages) {
        // Makes sure that the text fits the interface's buffer, so that snprintf does not shorten
        // it and the cut seen below is the one made for the message.
        ASSERT_LT(m.message.size(), sizeof(ui.m_PrivateShop.m_ShopMessage));
        std::snprintf(ui.m_PrivateShop.m_ShopMessage, sizeof(ui.m_PrivateShop.m_ShopMessage), "%s",
                      m.message.c_str());
        Answer(190, 1);
        EXPECT_FALSE(ui.IsWindowShown(kBox));
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        const Bytes& msg = sent[0];
        ASSERT_EQ(msg.size(), 432u);
        EXPECT_EQ(TypeOf(msg), 436);
        EXPECT_EQ(msg[8], &m == &kMessages[0] ? 0 : 1) << "the first opening only";
        EXPECT_EQ(IntAt(msg, 12), 0x01020304);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&msg[136])), title);
        // The field runs from 171 to 191, which is 21 bytes including the terminator, so at most
        // 20 bytes of text remain. The cut must not split a double-byte character: 1 + 9 * 2 = 19
        // fits, while a tenth character would need 21.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&msg[171])), m.message.substr(0, m.nKept));
        // The rest of the field must be zero up to the serials at 192. This covers the terminator
        // and shows that no part of a cut character is left behind.
        for (size_t b = 171 + m.nKept; b < 192; ++b)
            EXPECT_EQ(msg[b], 0) << b;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(IntAt(msg, 16 + 4 * i), 0x10002000 + i);
            EXPECT_EQ(IntAt(msg, 192 + 4 * i), 900 + i);
            EXPECT_EQ(IntAt(msg, 312 + 4 * i), 1000 * (i + 1));
        }
        EXPECT_EQ(IntAt(msg, 16 + 4 * 29), 0x10002999);
        EXPECT_EQ(IntAt(msg, 192 + 4 * 29), 929);
        EXPECT_EQ(IntAt(msg, 192 + 4 * 3), 0);
    }
}

// The conversation with an NPC of the kind (it closes the charm windows),
// then the two material lists filled.
void TalkToCharmNpc(int nKind) {
    g_NpcTalk.StartTalk(nKind, 9000);
    for (int i = 0; i < 10; ++i) {
        // The two lists use different codes and serials, so a message shows by its values which
        // list it was built from.
        g_InterfaceManager.m_Charm.groups[0][i].m_Item = {0x10003000 + i, 100 + i};
        g_InterfaceManager.m_Charm.groups[1][i].m_Item = {0x10004000 + i, 200 + i};
    }
}

// Each case puts its state in place, answers one question with OK and compares chosen offsets of
// the message. The cases share the interface manager and run in order, so a value that an earlier
// one uses up or resets must be set again by the later one.
TEST_F(ConfirmationsTest, RequestsOfTheOtherConfirmations) {
    CInterfaceManager& ui = g_InterfaceManager;
    g_Pc.m_MyEntry.nUnique = 3001;
    for (int i = 0; i < 10; ++i) {
        ui.m_Charm.groups[0][i].m_Item = {0x10003000 + i, 100 + i};
        ui.m_Charm.groups[1][i].m_Item = {0x10004000 + i, 200 + i};
    }
    ui.m_nCharmProduct = 0x10019E3B;
    // The selection counts from the first visible row: top 2 plus selected 1 is member 3, whose id
    // 4242 the expel request must carry.
    ui.m_nGuildSelected = 1;
    ui.m_nGuildTop = 2;
    ui.m_GuildMembers[3].nUniqueId = 4242;
    ui.m_BillingEntries[2].dwAcc = 5150;
    // The selected entry supplies the value 5150 sent at offset 12. The billing row decides byte
    // 8: row 3 gives 2 and row 14 gives 1, while row 5 belongs to neither range and sends nothing.
    ui.m_nBillingSelected = 2;

    struct Case {
        const char* pszName;
        int nQuestion;
        std::function<void()> setUp;
        int nType; // 0: nothing sent
        size_t nSize;
        std::vector<std::pair<size_t, int>> ints; // offset, value
        std::vector<std::pair<size_t, int>> bytes;
    };
    // The kind of NPC last talked to picks the material list: 344 the first, 97 the second, 136
    // none, and then nothing is sent. The ten codes start at 12 and end with the one at 12 + 36 =
    // 48; the ten serials start at 52 and end with the one at 88.
    const Case kCases[] = {
        {"charm, first list",
         179,
         [] { TalkToCharmNpc(344); },
         435,
         92,
         {{8, 0x10019E3B}, {12, 0x10003000}, {48, 0x10003009}, {52, 100}, {88, 109}},
         {}},
        {"charm, second list", 179, [] { TalkToCharmNpc(97); }, 435, 92, {{12, 0x10004000}, {52, 200}}, {}},
        {"charm, no list", 179, [] { TalkToCharmNpc(136); }, 0, 0, {}, {}},
        {"give up the shown quest",
         184,
         [] {
             // The quest shown is an index into the records, here the first of one. Its number 321
             // is sent as two bytes, low byte first: 65 and 1, since 1 * 256 + 65 = 321.
             g_Pc.m_nQuestCount = 1;
             g_Pc.m_nQuestShown = 0;
             g_Pc.m_QuestRecord[0].m_State = {1, 0, 321, 0, 0};
         },
         434,
         12,
         {},
         {{8, 2}, {9, 1}, {10, 321 & 0xFF}, {11, 321 >> 8}}},
        {"buy in a visited shop",
         186,
         [] { g_InterfaceManager.m_nShopBuySerial = 812; },
         437,
         20,
         {{12, 812}},
         {{8, 1}}},
        {"use 215",
         215,
         [] {
             // Kind and value pass unchanged into message 319, at the same offsets 8 and 12 that
             // the confirmed item uses fill.
             g_InterfaceManager.m_PendingUseKind = 9;
             g_InterfaceManager.m_PendingUseValue = 66;
         },
         319,
         16,
         {{8, 9}, {12, 66}},
         {}},
        {"billing rows 1..4",
         213,
         [] { g_InterfaceManager.m_nBillingRow = 3; },
         445,
         16,
         {{12, 5150}},
         {{8, 2}}},
        {"billing rows 11..14",
         213,
         [] { g_InterfaceManager.m_nBillingRow = 14; },
         445,
         16,
         {{12, 5150}},
         {{8, 1}}},
        {"billing, no row", 213, [] { g_InterfaceManager.m_nBillingRow = 5; }, 0, 0, {}, {}},
        {"leave the guild", 312, [] {}, 352, 156, {{12, 3001}}, {{8, 5}}},
        {"expel",
         313,
         [] {
             // An earlier case hid the guild tab, which lets go of the selection.
             g_InterfaceManager.m_nGuildSelected = 1;
             g_InterfaceManager.m_nGuildTop = 2;
         },
         352,
         156,
         {{12, 4242}},
         {{8, 2}}},
        {"314", 314, [] {}, 352, 156, {{12, 0}}, {{8, 5}}},
    };
    for (const Case& c : kCases) {
        // Opened before each case, so that the check after 312 and 314 sees the window being
        // closed and not one that was closed already.
        ui.OpenWindow(71);
        c.setUp();
        Answer(c.nQuestion, 1);
        const std::vector<Bytes> sent = TakeSent();
        if (c.nType == 0) {
            EXPECT_TRUE(sent.empty()) << c.pszName;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.pszName;
            const Bytes& msg = sent[0];
            ASSERT_EQ(msg.size(), c.nSize) << c.pszName;
            EXPECT_EQ(TypeOf(msg), c.nType) << c.pszName;
            for (auto [offset, value] : c.ints) {
                EXPECT_EQ(IntAt(msg, offset), value) << c.pszName << " +" << offset;
            }
            for (auto [offset, value] : c.bytes) {
                EXPECT_EQ(msg[offset], value) << c.pszName << " +" << offset;
            }
        }
        if (c.nQuestion != 213 && c.nQuestion != 184) {
            EXPECT_FALSE(ui.IsWindowShown(kBox)) << c.pszName;
        }
        if (c.nQuestion == 312 || c.nQuestion == 314) {
            EXPECT_FALSE(ui.IsWindowShown(71)) << c.pszName;
        }
    }
    // What the whole run leaves behind: the purchase has cleared serial 812. The billing row was
    // last set to 5, so it is reset even when the row leads to no request.
    EXPECT_EQ(ui.m_nShopBuySerial, 0);
    EXPECT_EQ(ui.m_bShopWindowSet, 1);
    EXPECT_EQ(ui.m_nBillingRow, 0);
}

// For plain http the host itself must be a complete 127.x.y.z address. Text before an @ is not the
// host, a name may merely begin like the address, 256 is too large for one part, and a colon needs
// a port after it. The scheme is compared without regard to case.
TEST_F(ConfirmationsTest, MallLoginOnlyOverHttpsOrLoopback) {
    const struct {
        const char* pszUrl;
        bool bAllowed;
    } kAddresses[] = {
        {"https://mall.example/login", true},
        {"HTTPS://mall.example", true},
        {"http://127.0.0.1:8080/mall", true},
        {"http://127.200.3.4/mall?x=1", true},
        {"http://mall.example/login", false},
        {"http://128.0.0.1/", false},
        {"http://127.0.0.1@mall.example/", false},
        {"http://127.0.0.1.mall.example/", false},
        {"http://127.0.0.256/", false},
        {"http://127.0.0.1:/", false},
        {"ftp://127.0.0.1/", false},
        {"", false},
    };
    for (const auto& a : kAddresses)
        EXPECT_EQ(IsItemMallAddressAllowed(a.pszUrl), a.bAllowed) << a.pszUrl;
    // The characters that separate fields are escaped within the values, & as %26 and = as %3D, so
    // an id cannot add a field of its own. A space becomes %20 and a plus %2B, which keeps the two
    // apart.
    EXPECT_EQ(BuildItemMallLogin("he&ro=1 +", "0123abcd"), "user_id=he%26ro%3D1%20%2B&user_pw=0123abcd");
}

TEST_F(ConfirmationsTest, MallConfirmationShowsOneBrowserAndPostsEachTime) {
    CInterfaceManager& ui = g_InterfaceManager;
    // The ampersand shows that the id is escaped for HTML in the page: it must come back as
    // a&amp;b.
    std::snprintf(g_App.m_szItemMallId, sizeof(g_App.m_szItemMallId), "%s", "a&b");
    const std::string digest = "0123456789abcdef0123456789abcdef";
    std::snprintf(g_App.m_szItemMallPassword, sizeof(g_App.m_szItemMallPassword), "%s", digest.c_str());
    // The fake browser fetches what it is handed.
    std::vector<std::string> opened, pages;
    plat::SetWebPageOpener([&](const std::string& url) {
        opened.push_back(url);
        uint16_t port = 0;
        std::string path;
        // An address that is not local yields an empty page, so the searches for the form below
        // would fail if the mall's address were handed over directly.
        pages.push_back(SplitLocalUrl(url, port, path) ? LocalHttpGet(port, path) : std::string());
        return true;
    });

    // Nothing opens for an empty or a plain-http remote address.
    for (const char* url : {"", "http://mall.example/login"}) {
        g_ServerSettings.strItemMallAddress = url;
        Answer(251, 1);
        EXPECT_FALSE(g_App.m_pItemMallBrowser) << url;
        EXPECT_FALSE(ui.IsWindowShown(kBox));
    }
    EXPECT_TRUE(opened.empty());

    g_ServerSettings.strItemMallAddress = "https://mall.example/login";
    // The two rounds use different screen settings and questions but expect the same place,
    // because the second finds the browser that the first one made.
    for (const auto& [nScreen, x, y] : {std::tuple{1, 0, 14}, {3, 0, 14}}) {
        g_App.m_Settings.byScreen = static_cast<uint8_t>(nScreen);
        Answer(nScreen == 1 ? 251 : 253, 1);
        ASSERT_TRUE(g_App.m_pItemMallBrowser);
        const CWebBrowser& browser = *g_App.m_pItemMallBrowser;
        EXPECT_TRUE(browser.IsShown());
        // Made once, where the first screen size put it.
        EXPECT_EQ(browser.X(), x);
        EXPECT_EQ(browser.Y(), y);
        EXPECT_EQ(browser.Width(), 800);
        EXPECT_EQ(browser.Height(), 586);
        EXPECT_EQ(browser.Url(), "https://mall.example/login");
        // The browser gets only a local page, which posts the login.
        ASSERT_FALSE(pages.empty());
        // The digest belongs in the body of the local page, where the form posts it. In the
        // address it would be visible to whatever handles or records the address.
        EXPECT_EQ(opened.back().find(digest), std::string::npos);
        EXPECT_NE(pages.back().find("action=\"https://mall.example/login\""), std::string::npos);
        EXPECT_NE(pages.back().find("name=\"user_id\" value=\"a&amp;b\""), std::string::npos);
        EXPECT_NE(pages.back().find("name=\"user_pw\" value=\"" + digest + "\""), std::string::npos);
        EXPECT_TRUE(ui.IsWindowShown(63));
        EXPECT_FALSE(ui.IsWindowShown(kBox));
        // Closing window 63 hides the browser without destroying it, so the reference stays usable
        // and the next confirmation shows the same object again.
        ui.CloseWindow(63);
        EXPECT_FALSE(browser.IsShown());
    }
    // Two navigations on one browser and two opened pages: each confirmation posts the login anew,
    // even when the browser already exists.
    EXPECT_EQ(g_App.m_pItemMallBrowser->NavigationCount(), 2);
    EXPECT_EQ(opened.size(), 2u);
    // The observed calls are a log as well, and the digest must not appear in any of them.
    for (const std::string& call : TakeObservedCalls())
        EXPECT_EQ(call.find(digest), std::string::npos) << call;

    // Made on a large screen: the other place.
    g_App.m_pItemMallBrowser.reset();
    g_App.m_Settings.byScreen = 2;
    Answer(251, 1);
    ASSERT_TRUE(g_App.m_pItemMallBrowser);
    EXPECT_EQ(g_App.m_pItemMallBrowser->X(), 120);
    EXPECT_EQ(g_App.m_pItemMallBrowser->Y(), 84);
    // The opener refers to the local vectors, so it is replaced before they go out of scope.
    plat::SetWebPageOpener({});
    plat::CloseWebPages();
}

// The main bar's MALL asks the mall's question, whose OK shows the page; a
// lost connection takes the page away so that its box is seen; a page that
// no browser can open is told in the chat.
TEST_F(ConfirmationsTest, TheBarAsksForTheMallALostConnectionUncoversTheGameAndNoBrowserIsSaid) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_SysMsgTable[16].byKind = 2; // the lost connection's box
    g_ServerSettings.strItemMallAddress = "https://mall.example/login";
    bool bOpens = true;
    // The flag is captured by reference, so setting it to false further down makes the same opener
    // fail.
    plat::SetWebPageOpener([&](const std::string&) { return bOpens; });

    Click(5, 56);
    ASSERT_TRUE(ui.IsWindowShown(kBox));
    // The action number records which question the box is asking and so what its OK will do. The
    // lost connection's message replaces this 11 with 1.
    EXPECT_EQ(ui.m_nMessageBoxAction, 11);
    Click(kBox, 1);
    ASSERT_TRUE(g_App.m_pItemMallBrowser);
    EXPECT_TRUE(ui.IsWindowShown(63));
    EXPECT_TRUE(g_App.m_pItemMallBrowser->IsShown());

    ui.ShowSystemMessage(16);
    EXPECT_FALSE(ui.IsWindowShown(63));
    EXPECT_FALSE(g_App.m_pItemMallBrowser->IsShown());
    EXPECT_TRUE(ui.IsWindowShown(kBox));
    EXPECT_EQ(ui.m_nMessageBoxAction, 1);

    g_ServerSettings.strBillingPageAddress = "https://billing.example/";
    // Empties the chat first, so that the single line counted below is the one about the browser.
    chattest::TakeChatLines();
    bOpens = false;
    ui.OnCashShopClick(4);
    const std::vector<std::string> lines = chattest::TakeChatLines();
    ASSERT_EQ(lines.size(), 1u);
    // Position 0 means that the line begins with this text. The literal is converted to code page
    // 949 because the chat lines are held in that encoding.
    EXPECT_EQ(lines[0].find(plat::Cp949Literal("기본 브라우저를 열 수 없어")), 0u) << lines[0];
    plat::SetWebPageOpener({});
    plat::CloseWebPages();
}

// A question on the box is the one asked: a notice of the box that the
// server's answer brings while it asks goes above it, and a question asked
// over a notice that waits for its OK takes the box, the notice moving above.
TEST_F(ConfirmationsTest, TheServersQuestionStaysWhenANoticeComes) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::snprintf(ui.m_SysMsgTable[257].szText, sizeof(ui.m_SysMsgTable[257].szText), "back to the servers?");
    std::snprintf(ui.m_SysMsgTable[124].szText, sizeof(ui.m_SysMsgTable[124].szText), "not done");
    ui.m_SysMsgTable[124].byKind = 1;
    Bytes refused(12, 0); // SM_359 with result 0: system message 124
    refused[0] = 359 & 0xFF;
    refused[1] = 359 >> 8;
    // Gives a channel's text, or "-" when it is inactive. The checks below find the question in
    // channel 3, a notice on the box in channel 1 and a notice above the box in channel 0.
    const auto channel = [&](int n) {
        const NoticeChannel& c = ui.m_NoticePanel.Channel(n);
        return c.bActive != 0 ? std::string(c.szText) : std::string("-");
    };
    // Writes the box's first three controls as a string, with "-" for a hidden one: "-12" is a
    // question with OK and Cancel, "0--" a notice with its single button.
    const auto buttons = [&] {
        std::string out;
        for (int c = 0; c <= 2; ++c)
            out += ui.m_pInterfaceMenu[kBox].m_Controls[c].m_bHidden != 0 ? '-' : static_cast<char>('0' + c);
        return out;
    };

    ui.OpenWindow(11);
    Click(11, 4);
    // The reply arrives while question 257 is still open. Both messages count as shown, but the
    // box keeps the question, its buttons and its action 14, so an OK still answers what the
    // player was asked.
    ASSERT_TRUE(Dispatch(refused));
    EXPECT_EQ(ShownIds(), (std::vector<int>{257, 124}));
    EXPECT_TRUE(ui.IsWindowShown(kBox));
    EXPECT_EQ(channel(3), "back to the servers?");
    EXPECT_EQ(channel(1), "-");
    EXPECT_EQ(channel(0), "not done");
    EXPECT_EQ(buttons(), "-12");
    EXPECT_EQ(ui.m_nMessageBoxAction, 14);
    Click(kBox, 2);
    EXPECT_FALSE(ui.IsWindowShown(kBox));

    // Removes the notice left from the first half. Otherwise the "not done" expected in channel 0
    // at the end could be the old one and not the one that moved there.
    ui.m_NoticePanel.ClearChannel(0);
    // With no question open, the same reply takes the box itself, in channel 1 with the single
    // button.
    ASSERT_TRUE(Dispatch(refused));
    EXPECT_EQ(channel(1), "not done");
    EXPECT_EQ(buttons(), "0--");
    // Now the question comes second: it takes over the box with its buttons and action, and the
    // waiting notice moves from channel 1 to channel 0 instead of being lost.
    ui.OpenWindow(11);
    Click(11, 4);
    EXPECT_EQ(channel(3), "back to the servers?");
    EXPECT_EQ(channel(1), "-");
    EXPECT_EQ(channel(0), "not done");
    EXPECT_EQ(buttons(), "-12");
    EXPECT_EQ(ui.m_nMessageBoxAction, 14);
}

TEST_F(ConfirmationsTest, GameMenuButtons) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        int nControl;
        int nMessage;
        int nAction;
    } kQuestions[] = {{3, 258, 15}, {4, 257, 14}, {5, 15, 3}};
    // Each button asks its own question and sets that question's action number. Cancel closes the
    // box, which leaves it free for the next round.
    for (const auto& q : kQuestions) {
        ui.OpenWindow(11);
        Click(11, q.nControl);
        EXPECT_EQ(ShownIds(), std::vector<int>{q.nMessage}) << q.nControl;
        EXPECT_EQ(ui.m_nMessageBoxAction, q.nAction) << q.nControl;
        EXPECT_TRUE(ui.IsWindowShown(kBox));
        Click(kBox, 2);
        EXPECT_FALSE(ui.IsWindowShown(kBox));
    }

    // Control 1 hides the menu and releases the main bar's menu buttons.
    g_App.m_Settings.byScreen = 0;
    ui.OpenWindow(11);
    // The state and both buttons are set as if the menu had been opened from the bar, so that
    // their return to 0 is the work of the click.
    ui.m_bySystemMenuState[0] = 1;
    ui.m_pInterfaceMenu[5].m_Controls[49].m_nPressed = 1;
    ui.m_pInterfaceMenu[5].m_Controls[55].m_nPressed = 1;
    Click(11, 1);
    EXPECT_FALSE(ui.IsWindowShown(11));
    EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Controls[49].m_nPressed, 0);
    EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Controls[55].m_nPressed, 0);
    EXPECT_EQ(ui.m_bySystemMenuState[0], 0);

    // Control 2: the options window instead.
    ui.OpenWindow(11);
    Click(11, 2);
    EXPECT_FALSE(ui.IsWindowShown(11));
    EXPECT_TRUE(ui.IsWindowShown(40));

    // Quit outside the world: nothing to log out from, the question goes.
    ui.OpenWindow(11);
    Click(11, 5);
    Click(kBox, 1);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(ui.IsWindowShown(kBox));
}

} // namespace
