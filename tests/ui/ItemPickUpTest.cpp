// The item pick-up from the grids, the release of a held item over no
// window, the right-click use by the item code, the right-click purchase,
// the skill icon dragged on the quick bar and the held item's cursor.
#include "UiFixture.h"

#include "EngineLibs/OBJ/CharPcState.h"
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "platform/GfxSprite.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace itempickuptest {

// Codes of the fixture's item table (each with an icon), and codes of the
// use table that need no record.
constexpr int kSword = 0x10020101;      // a plain item
constexpr int kClassSword = 0x10020102; // one job class only
constexpr int kSaddle = 0x1000C103;     // horse gear, type 12, required Dex 1
constexpr int kTicket = 0x10009072;     // the level-40 ticket

// A global, because Observe is a free function and has no test object to write to. Clean empties
// it between cases.
std::vector<std::string> g_Calls;
void Observe(const char* pszCall) {
    g_Calls.emplace_back(pszCall);
}
// Builds the exact text the observer receives, so comparing g_Calls with it checks the message
// number and, through the vector's length, that nothing else was reported.
std::string Msg(int id) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(id) + ")";
}

// Copies the bytes because the offset need not be aligned for an int. The length is not checked,
// so a test asserts the message size, or tests for empty, before it reads.
int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// The message type is in the first two bytes; the fields the tests read start at offset 8.
uint16_t TypeOf(const std::vector<uint8_t>& b) {
    uint16_t v = 0;
    std::memcpy(&v, b.data(), 2);
    return v;
}

// The code is written in decimal, padded to nine digits: kSword, 0x10020101, becomes
// interface\item\268566785.tga.
std::string IconPath(int nCode) {
    char path[64];
    std::snprintf(path, sizeof(path), "interface\\item\\%09d.tga", nCode);
    return path;
}

// The tests work on the client's global managers, not on copies, so state would pass from one case
// to the next. Clean brings the shared parts back to a known start and runs in SetUp, in TearDown
// and between the cases of many loops.
class ItemPickUpTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // name, code, size kind, level, job class, four values, three
        // bonuses, required Pow and Dex.
        std::string table = "3\r\n";
        // The 3 that opens the table is the number of these rows, so an item added here has to
        // raise it too. The rows differ in code, job class and required Dex only; the other
        // numbers are zero.
        for (const auto& [code, job, dex] :
             {std::tuple{kSword, -1, 0}, std::tuple{kClassSword, 3, 0}, std::tuple{kSaddle, -1, 1}})
            table += "item\t" + std::to_string(code) + "\t0\t0\t" + std::to_string(job) +
                     "\t0\t0\t0\t0\t0\t0\t0\t0\t" + std::to_string(dex) + "\r\n";
        UseArchive({{"interface\\item\\Item_Index.dat", table},
                    {IconPath(kSword), uitest::Tga(32, 32, 0xFF336699u)},
                    {IconPath(kClassSword), uitest::Tga(32, 32, 0xFF336699u)},
                    {IconPath(kSaddle), uitest::Tga(32, 32, 0xFF336699u)}});
        // A fatal failure here ends SetUp, and the test body is then not run, so no case works
        // without the item table.
        ASSERT_TRUE(ui.Open_Item(""));
        Clean();
        ui.m_pfnMessageObserver = Observe;
    }
    void TearDown() override {
        // The interface manager outlives the test, so its observer and its item table must not
        // stay behind for the next one.
        ui.m_pfnMessageObserver = nullptr;
        Clean();
        ui.ReleaseItemTable();
        UiFixture::TearDown();
    }
    void Clean() {
        for (CInterfaceMenu& window : ui.m_pInterfaceMenu)
            window.m_bShown = 0;
        ui.Reset();
        ui.ClearItemContainers();
        ui.ClearTradeGrids();
        ui.ClearHeldItem();
        ui.m_bHeldFromWarehouse = 0;
        for (CItemSlot& slot : ui.m_UpgradeWindow.slots)
            slot.m_Item = {};
        ui.m_AutoPlay.Reset();
        ui.m_PrivateShop = PrivateShopBlock{};
        ui.m_PendingItemUse = {};
        ui.m_BuffItemCodes[0] = 0;
        // PickUpFromGrids lifts in mode 6; the stage test changes to mode 2 to show that nothing
        // lifts there.
        ui.m_nScreenMode = 6;
        g_Pc.m_MyEntry.byHorseState = 0;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_MyCharacter.m_Action.code = 0;
        // SetFlag writes through this pointer without a check, so the state has to exist before
        // the two calls below.
        if (!g_Pc.m_MyCharacter.m_pPcState)
            g_Pc.m_MyCharacter.m_pPcState = std::make_unique<CharPcState>();
        SetFlag(4, 0);
        SetFlag(5, 0);
        g_Pc.m_nQuestCount = 0;
        g_Pc.m_nSelectedPc = -1;
        // Entry 7 is the other player of the release test. With -1 it stands for one who has left,
        // and that test gives it a real number when it needs a present player.
        g_Pc.m_PcTable[7].nUnique = -1;
        // No horse is current after a Clean, so a horse case has to choose entry 0 afterwards, not
        // before.
        g_HorseList.m_nCurrent = -1;
        g_HorseList.m_Horse[0] = HorseInfo{};
        g_SkillManager.m_bDragging = 0;
        g_SkillManager.m_nDragSkill = -1;
        g_SkillManager.m_nDragFrom = -1;
        g_SkillManager.m_nHoverKind = -1;
        // The two records are emptied last, so that whatever the resets above report or send is
        // not counted in the next case.
        g_Calls.clear();
        uitest::TakeSentMessages();
    }
    static void SetFlag(int n, int on) { g_Pc.m_MyCharacter.m_pPcState->flags[n] = static_cast<uint8_t>(on); }
    // The position is the cell the item lies in and the serial is what the messages carry. Tests
    // give the two different numbers so that a mix-up shows.
    void Put(int code, int serial, int position) {
        ItemRecord r = {};
        r.nItemCode = code;
        r.nSerial = serial;
        r.nPosition = position;
        r.nDurability = 5;
        ui.PutInventoryItem(r);
    }
    // The one message sent since the last call (empty when none or more).
    std::vector<uint8_t> OneSent() {
        // Taking the messages also empties the queue, so a second call in the same step finds
        // nothing. A size check on the result fails for a doubled message as well as for a missing
        // one.
        std::vector<std::vector<uint8_t>> sent = uitest::TakeSentMessages();
        return sent.size() == 1 ? sent[0] : std::vector<uint8_t>{};
    }
    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(ItemPickUpTest, UseTableSendsTheKindOfEachRow) {
    // The first and last code of every row that sends its kind directly.
    const struct {
        uint32_t code;
        // Inside a row the kind rises by one with the code: 0x10009000 gives 102 and 0x10009005,
        // five further, gives 107. Kinds need not be unique, since 0x100D9F3B and 0x100D9F7C both
        // send 131.
        int kind;
    } rows[] = {
        {0x10009000, 102}, {0x10009005, 107}, {0x1000903D, 64},  {0x10009040, 67},  {0x10009041, 69},
        {0x10009042, 143}, {0x10009044, 145}, {0x10009045, 154}, {0x10009046, 180}, {0x10009047, 211},
        {0x10009048, 230}, {0x10009050, 238}, {0x10009051, 240}, {0x1000906E, 269}, {0x1000906F, 272},
        {0x10009075, 312}, {0x10009077, 314}, {0x10009C18, 195}, {0x10009D19, 60},  {0x10009D1C, 63},
        {0x10009D1D, 112}, {0x10009D34, 218}, {0x10009F29, 17},  {0x10009F2A, 18},  {0x10009F3E, 58},
        {0x10009F3F, 59},  {0x100D9F03, 31},  {0x100D9F15, 39},  {0x100D9F16, 70},  {0x100D9F1E, 78},
        {0x100D9F28, 109}, {0x100D9F2C, 110}, {0x100D9F2D, 111}, {0x100D9F33, 120}, {0x100D9F34, 121},
        {0x100D9F39, 129}, {0x100D9F3B, 131}, {0x100D9F3C, 146}, {0x100D9F3E, 148}, {0x100D9F3F, 153},
        {0x100D9F40, 155}, {0x100D9F44, 159}, {0x100D9F45, 164}, {0x100D9F46, 165}, {0x100D9F47, 167},
        {0x100D9F48, 169}, {0x100D9F49, 170}, {0x100D9F4A, 172}, {0x100D9F51, 179}, {0x100D9F52, 182},
        {0x100D9F5D, 193}, {0x100D9F5E, 181}, {0x100D9F5F, 194}, {0x100D9F60, 196}, {0x100D9F65, 201},
        {0x100D9F66, 204}, {0x100D9F6C, 210}, {0x100D9F6D, 217}, {0x100D9F6E, 221}, {0x100D9F6F, 225},
        {0x100D9F71, 227}, {0x100D9F72, 270}, {0x100D9F73, 271}, {0x100D9F74, 274}, {0x100D9F75, 273},
        {0x100D9F76, 275}, {0x100D9F78, 277}, {0x100D9F79, 279}, {0x100D9F7B, 281}, {0x100D9F7C, 131},
        {0x100D9F7D, 287}, {0x100D9F7F, 289}, {0x100D9F81, 291}, {0x100D9F82, 292}, {0x100D9F83, 296},
        {0x100D9F87, 300},
    };
    for (const auto& row : rows) {
        // Without this, the item of the previous row would still be in cell 3.
        Clean();
        Put(static_cast<int>(row.code), 4711, 3);
        EXPECT_TRUE(ui.TryUseInventoryItem(0, 3)) << std::hex << row.code;
        const std::vector<uint8_t> sent = OneSent();
        // Two ints follow the first 8 bytes, the kind at 8 and the serial at 12, which makes 16.
        // The assert also keeps the reads below inside the message.
        ASSERT_EQ(sent.size(), 16u) << std::hex << row.code;
        EXPECT_EQ(TypeOf(sent), 319);
        EXPECT_EQ(IntAt(sent, 8), row.kind) << std::hex << row.code;
        EXPECT_EQ(IntAt(sent, 12), 4711);
    }

    // Codes outside the table, an empty cell and another grid kind are not
    // taken: the purchase may run.
    for (uint32_t code : {0x10008FFFu, 0x10009006u, 0x10009070u, 0x10009074u, 0x100D9F01u, 0x100F9FBBu}) {
        // These codes lie right beside taken ones, to catch a range that is one too wide:
        // 0x10009006 follows the row that ends at 0x10009005, 0x10009074 comes just before
        // 0x10009075, and 0x100F9FBB lies between two codes that open window 62.
        Clean();
        Put(static_cast<int>(code), 1, 0);
        EXPECT_FALSE(ui.UseInventoryItem(0, 0)) << std::hex << code;
        EXPECT_TRUE(uitest::TakeSentMessages().empty()) << std::hex << code;
    }
    EXPECT_FALSE(ui.UseInventoryItem(0, 40));
    // This code is used without trouble from grid kind 0, so the refusal below comes from the grid
    // kind and not from the item.
    Put(0x10009000, 1, 40);
    EXPECT_FALSE(ui.UseInventoryItem(1, 40));
}

TEST_F(ItemPickUpTest, UseTableRowsThatAskOrOpenAWindow) {
    const struct {
        uint32_t code;
        int message;    // 0 none
        int window;     // -1 none
        // An item that asks first is remembered in one of two ways. Messages 227 and 262 keep its
        // code and serial in m_PendingItemUse; message 215 keeps the kind to send, 32 or 108, with
        // the serial in m_PendingUseValue.
        int pendingUse; // the pending item use kept (code), 0 none
        int pendingKind;
        int purpose; // window 30's purpose, -1 none
    } rows[] = {
        {0x10009C00, 227, -1, 0x10009C00, 0, -1},
        {0x10009C11, 227, -1, 0x10009C11, 0, -1},
        {0x10009C14, 227, -1, 0x10009C14, 0, -1},
        {0x10009F1A, 227, -1, 0x10009F1A, 0, -1},
        {0x10009F25, 227, -1, 0x10009F25, 0, -1},
        {0x10009E33, 262, -1, 0x10009E33, 0, -1},
        {0x10009E38, 262, -1, 0x10009E38, 0, -1},
        {0x100D9F07, 215, -1, 0, 32, -1},
        {0x100D9F27, 215, -1, 0, 108, -1},
        {0x100D9F02, 0, 30, 0, 0, 1},
        {0x100D9F0C, 0, 30, 0, 0, 5},
        {0x100D9F25, 0, 30, 0, 0, 6},
        {0x100F9FBA, 0, 62, 0, 0, -1},
        {0x100F9FBE, 0, 62, 0, 0, -1},
        {0x100D9F80, 233, -1, 0, 0, -1},
    };
    for (const auto& row : rows) {
        Clean();
        Put(static_cast<int>(row.code), 815, 0);
        EXPECT_TRUE(ui.UseInventoryItem(0, 0)) << std::hex << row.code;
        // None of these rows sends at once: the use waits for an answer or for a window, or it
        // ends with a notice.
        EXPECT_TRUE(uitest::TakeSentMessages().empty()) << std::hex << row.code;
        EXPECT_EQ(g_Calls,
                  row.message != 0 ? std::vector<std::string>{Msg(row.message)} : std::vector<std::string>{})
            << std::hex << row.code;
        if (row.window >= 0) {
            EXPECT_TRUE(ui.IsWindowShown(row.window)) << std::hex << row.code;
        }
        EXPECT_EQ(ui.m_PendingItemUse.nItemCode, row.pendingUse) << std::hex << row.code;
        if (row.pendingUse != 0) {
            EXPECT_EQ(ui.m_PendingItemUse.nValue, 815);
        }
        EXPECT_EQ(ui.m_PendingUseKind, row.pendingKind) << std::hex << row.code;
        if (row.pendingKind != 0) {
            EXPECT_EQ(ui.m_PendingUseValue, 815);
        }
        if (row.purpose >= 0) {
            EXPECT_EQ(ui.m_nTextInputPurpose, row.purpose) << std::hex << row.code;
            // The text window has to remember which item it was opened for, so the serial is kept
            // as its target.
            EXPECT_EQ(ui.m_nTextInputTarget, 815);
        }
    }
    // The window-62 ticket is kept for the window's start.
    EXPECT_EQ(ui.m_nAutoPlayTicket, 0);
    Clean();
    Put(0x100F9FBC, 77, 0);
    EXPECT_TRUE(ui.UseInventoryItem(0, 0));
    EXPECT_EQ(ui.m_nAutoPlayTicket, 77);

    // The exchange tickets wait for a pending reply; the buff item is used
    // once while its buff lasts; state flag 4 stops the drawn-weapon items.
    Clean();
    Put(0x10009E34, 1, 0);
    // This code lies between 0x10009E33 and 0x10009E38, which ask their question above, so the
    // waiting reply alone causes the refusal.
    ui.m_bWaitingReply = 1;
    EXPECT_FALSE(ui.UseInventoryItem(0, 0));
    Clean();
    Put(0x100D9F2D, 2, 0);
    // No Clean stands between the two uses, because the second has to meet what the first left
    // behind.
    EXPECT_TRUE(ui.UseInventoryItem(0, 0));
    EXPECT_EQ(uitest::TakeSentMessages().size(), 1u);
    EXPECT_FALSE(ui.UseInventoryItem(0, 0));
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
}

TEST_F(ItemPickUpTest, LevelTicketsAndStateFlagFour) {
    // Level 40 is the first that passes: 39 gets message 76 and sends nothing, while 40 and 41
    // send kind 309.
    for (const auto& [level, kind] : {std::pair{39, 0}, std::pair{40, 309}, std::pair{41, 309}}) {
        Clean();
        ui.m_Status.nLevel = level;
        Put(kTicket, 9, 0);
        // True means that the click was taken, not that the item was used. Level 39 returns true
        // as well, so a refused ticket does not go on to the purchase.
        EXPECT_TRUE(ui.UseInventoryItem(0, 0)) << level;
        const std::vector<uint8_t> sent = OneSent();
        if (kind == 0) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(g_Calls, std::vector<std::string>{Msg(76)});
        } else {
            ASSERT_EQ(sent.size(), 16u) << level;
            EXPECT_EQ(IntAt(sent, 8), kind);
            EXPECT_TRUE(g_Calls.empty());
        }
    }
    Clean();
    // Set after Clean, which lowers the flag. The item's code lies between 0x10009D19 and
    // 0x10009D1C, which send kinds 60 and 63 when the flag is down; here message 222 comes
    // instead.
    SetFlag(4, 1);
    Put(0x10009D1A, 9, 0);
    EXPECT_TRUE(ui.UseInventoryItem(0, 0));
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    EXPECT_EQ(g_Calls, std::vector<std::string>{Msg(222)});
}

TEST_F(ItemPickUpTest, HorseItemsNeedAHorseAndItsRider) {
    const uint32_t kHorseFood = 0x100D9F10; // kind 34
    struct Case {
        bool bHorse;
        int ride;
        int kind;    // sent, 0 none
        int message; // 0 none
    };
    // The first case has the rider state but no horse, and is taken without a word or a message.
    // The second has the horse but nobody riding, which gives 214. Only both together send kind
    // 34.
    for (const Case c : {Case{false, 1, 0, 0}, Case{true, 0, 0, 214}, Case{true, 1, 34, 0}}) {
        Clean();
        g_HorseList.m_nCurrent = c.bHorse ? 0 : -1;
        g_Pc.m_MyEntry.byHorseState = static_cast<uint8_t>(c.ride);
        Put(static_cast<int>(kHorseFood), 3, 0);
        EXPECT_TRUE(ui.UseInventoryItem(0, 0));
        const std::vector<uint8_t> sent = OneSent();
        EXPECT_EQ(sent.empty() ? 0 : IntAt(sent, 8), c.kind) << c.bHorse << c.ride;
        EXPECT_EQ(g_Calls,
                  c.message != 0 ? std::vector<std::string>{Msg(c.message)} : std::vector<std::string>{});
    }
}

TEST_F(ItemPickUpTest, QuestItemPairsAskForTheQuestOfTheBodyModel) {
    struct Case {
        uint32_t code;
        int model;
        // The item put in cell 8 is 0x10009F26, the partner of 0x10009C0A. With it in the bag no
        // quest is asked for and three quests do no harm; without a partner, three quests refuse
        // the use in the last case.
        bool bPairHeld;
        int quests;
        // The model chooses the quest: for the first pair models 0 and 1 ask for 505, model 2 for
        // 515 and model 3 for none. An empty list with a kind above 0 means that the use is sent
        // alone.
        std::vector<int> questIndexes; // CP_Quest requests before the use
        int kind;                      // 0: refused
    };
    const Case cases[] = {
        {0x10009C0A, 0, false, 0, {505}, 21},  {0x10009F26, 1, false, 0, {505}, 20},
        {0x10009C0A, 2, false, 0, {515}, 21},  {0x10009C0A, 3, false, 0, {}, 21},
        {0x10009C12, 4, false, 0, {563}, 115}, {0x10009F4A, 0, false, 0, {}, 116},
        {0x10009C0A, 0, true, 3, {}, 21},      {0x10009C12, 3, false, 3, {}, 0},
    };
    for (const Case& c : cases) {
        Clean();
        // The model and the quest count are set after Clean, which puts both back to 0.
        g_Pc.m_MyEntry.nIndex = c.model;
        g_Pc.m_nQuestCount = static_cast<uint8_t>(c.quests);
        Put(static_cast<int>(c.code), 5, 0);
        if (c.bPairHeld)
            Put(0x10009F26, 6, 8);
        EXPECT_EQ(ui.UseInventoryItem(0, 0), c.kind != 0) << std::hex << c.code << " " << c.model;
        const std::vector<std::vector<uint8_t>> sent = uitest::TakeSentMessages();
        // One message for each quest request and one for the use itself, if it is not refused. The
        // assert protects the indexing below.
        ASSERT_EQ(sent.size(), c.questIndexes.size() + (c.kind != 0 ? 1 : 0)) << std::hex << c.code;
        for (size_t i = 0; i < c.questIndexes.size(); ++i) {
            EXPECT_EQ(TypeOf(sent[i]), 434);
            EXPECT_EQ(sent[i][8], 1);
            EXPECT_EQ(sent[i][9], 3);
            // The quest index is a 16-bit number at offset 10, right behind the two single bytes
            // at 8 and 9.
            uint16_t index = 0;
            std::memcpy(&index, sent[i].data() + 10, 2);
            EXPECT_EQ(index, c.questIndexes[i]);
        }
        if (c.kind != 0) {
            // The requests have to go out before the use, so the use is the last message.
            EXPECT_EQ(IntAt(sent.back(), 8), c.kind);
        } else {
            EXPECT_EQ(g_Calls.size(), 2u); // the two notices of messages 201 and 209
        }
    }
}

TEST_F(ItemPickUpTest, ShopLicenceChecksInOrderThenOpensTheSetUp) {
    const int kLicence = 0x10009F24;
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, which is why the
        // arrangements name the global managers and not the fixture's ui.
        void (*arrange)();
        int message;
    };
    const Case cases[] = {
        {"riding", [] { g_Pc.m_MyEntry.byHorseState = 1, g_Pc.m_MyEntry.nHorseMode = 0; }, 188},
        {"busy", [] { SetFlag(5, 1); }, 189},
        {"an item held",
         [] {
             g_InterfaceManager.m_bHeldFromShop = 1, g_InterfaceManager.m_HeldItem.m_Item.nItemCode = kSword;
         },
         203},
        {"acting", [] { g_Pc.m_MyCharacter.m_Action.code = 256; }, 192},
    };
    for (const Case& c : cases) {
        Clean();
        Put(kLicence, 31, 0);
        // Runs after Clean and Put, since Clean would undo what it arranges.
        c.arrange();
        // A refused licence still counts as taken. The message tells the reason, and the checks
        // below make sure that the set-up was not begun halfway.
        EXPECT_TRUE(ui.UseInventoryItem(0, 0)) << c.what;
        EXPECT_EQ(g_Calls, std::vector<std::string>{Msg(c.message)}) << c.what;
        EXPECT_FALSE(ui.IsWindowShown(37)) << c.what;
        EXPECT_EQ(ui.m_PrivateShop.m_bShopSetUp, 0) << c.what;
    }
    // The level sets how many items may be on sale: level 20 still gives 10, 21 already gives 20,
    // 41 gives 30, and level 0 gives 0.
    for (const auto& [level, sale] :
         {std::pair{20, 10}, std::pair{21, 20}, std::pair{41, 30}, std::pair{0, 0}}) {
        Clean();
        ui.m_Status.nLevel = level;
        // Not every action blocks the shop: code 256 is refused with message 192 above, while 5000
        // lets it open.
        g_Pc.m_MyCharacter.m_Action.code = 5000;
        // Window 9 is opened beforehand to show that the set-up closes it when window 37 appears.
        ui.m_pInterfaceMenu[9].m_bShown = 1;
        // Lowered by hand, so the 1 expected below must have been set by this use and not by the
        // pass before.
        ui.m_bShopWindowSet = 0;
        Put(kLicence, 31, 0);
        EXPECT_TRUE(ui.UseInventoryItem(0, 0));
        EXPECT_TRUE(ui.IsWindowShown(37));
        EXPECT_FALSE(ui.IsWindowShown(9));
        // The licence's serial is kept while the shop is set up. The same field keeps that item
        // from being lifted, as the test of items placed in other windows shows.
        EXPECT_EQ(ui.m_PrivateShop.m_nShopItemSerial, 31);
        EXPECT_EQ(ui.m_PrivateShop.m_nShopSaleMax, sale) << level;
        EXPECT_EQ(ui.m_bShopWindowSet, 1);
        EXPECT_EQ(ui.m_bShopFirstOpen, 1);
        EXPECT_EQ(ui.m_PrivateShop.m_bShopSetUp, 1) << "window 37's clicks are the owner's";
    }
}

TEST_F(ItemPickUpTest, RightClickUseIsRefusedWhileBusy) {
    // One item serves the whole test. It is used successfully at the end, which shows that the
    // refusals came from the arranged states and not from the item or its cell.
    Put(0x10009000, 1, 0);
    const struct {
        const char* what;
        void (*arrange)();
    } cases[] = {
        {"shop item held", [] { g_InterfaceManager.m_bHeldFromShop = 1; }},
        {"dead", [] { g_Pc.m_MyCharacter.m_Action.code = 312; }},
        {"trade", [] { g_InterfaceManager.m_pInterfaceMenu[10].m_bShown = 1; }},
        {"own shop", [] { g_InterfaceManager.m_pInterfaceMenu[37].m_bShown = 1; }},
        {"visited shop", [] { g_InterfaceManager.m_pInterfaceMenu[39].m_bShown = 1; }},
        {"automatic play", [] { g_InterfaceManager.m_pInterfaceMenu[62].m_bShown = 1; }},
        {"item mall", [] { g_InterfaceManager.m_pInterfaceMenu[63].m_bShown = 1; }},
    };
    for (const auto& c : cases) {
        c.arrange();
        EXPECT_FALSE(ui.TryUseInventoryItem(0, 0)) << c.what;
        EXPECT_TRUE(uitest::TakeSentMessages().empty()) << c.what;
        // Undone by hand instead of with Clean, which would also take the item out of the bag and
        // make later refusals meaningless.
        ui.m_bHeldFromShop = 0;
        g_Pc.m_MyCharacter.m_Action.code = 0;
        for (int w : {10, 37, 39, 62, 63})
            ui.m_pInterfaceMenu[w].m_bShown = 0;
    }
    EXPECT_TRUE(ui.TryUseInventoryItem(0, 0));
}

TEST_F(ItemPickUpTest, PurchaseWaitsForItsAnswer) {
    // The shop is filled directly: slot 8 holds the item and cell 8 points to slot 8. Cell 9 is
    // left alone, so buying there has nothing to find.
    ui.m_NpcShop[0].slots[8].m_Item.nItemCode = kSword;
    ui.m_NpcShop[0].cells[8] = {1, 8};
    ui.m_nNpcShopId = 9;
    EXPECT_FALSE(ui.BuyShopItem(-1));
    EXPECT_FALSE(ui.BuyShopItem(9)); // an empty cell
    EXPECT_TRUE(ui.BuyShopItem(8));
    const std::vector<uint8_t> sent = OneSent();
    // Six ints follow the first 8 bytes, 8 + 24 = 32: the item code, a 1, the shop's id and three
    // zeros.
    ASSERT_EQ(sent.size(), 32u);
    EXPECT_EQ(TypeOf(sent), 290);
    EXPECT_EQ(IntAt(sent, 8), kSword);
    EXPECT_EQ(IntAt(sent, 12), 1);
    EXPECT_EQ(IntAt(sent, 16), 9);
    // The three values joined with OR are 0 only if each of them is 0.
    EXPECT_EQ(IntAt(sent, 20) | IntAt(sent, 24) | IntAt(sent, 28), 0);

    // A second purchase before the answer sends nothing; the answer frees it.
    EXPECT_FALSE(ui.BuyShopItem(8));
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    ui.OnSM_292(0);
    EXPECT_TRUE(ui.BuyShopItem(8));
    EXPECT_EQ(OneSent().size(), 32u);
    // The open purchase is answered first, so the refusal below comes from the held item and not
    // from a purchase that still waits.
    ui.OnSM_291(kSword, 55, 0, 4, 100, 0, 0);
    ui.m_bItemHeld = 1;
    EXPECT_FALSE(ui.BuyShopItem(8));
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
}

TEST_F(ItemPickUpTest, AnItemOfferedInTheTradeIsLiftedOnlyAfterTheTradeCloses) {
    Put(kSword, 12, 10);
    ItemRecord offered = {};
    // The offer shares the code and serial of the item in bag cell 10, while its own position is
    // 0. The bag item therefore has to be recognised by what it is, not by where it lies.
    offered.nItemCode = kSword;
    offered.nSerial = 12;
    offered.nPosition = 0;
    ui.PutTradeItem(offered);
    ui.m_pInterfaceMenu[10].m_bShown = 1;
    ui.PickUpItem(0, 10);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.InventoryCellToSlot(10), 10);

    // Only the window is closed; the offer is not taken out of the trade grid here. The block thus
    // depends on the trade being open.
    ui.m_pInterfaceMenu[10].m_bShown = 0;
    ui.PickUpItem(0, 10);
    EXPECT_EQ(ui.m_bItemHeld, 1);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 12);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nPosition, 10);
    // State 0 marks an item from the bag; worn items are held with state 1 and horse gear with
    // state 2. The position keeps the cell it came from.
    EXPECT_EQ(ui.m_HeldItem.m_nState, 0);
    EXPECT_EQ(ui.InventoryCellToSlot(10), CItemSlot::kNoSlot); // its cell is free

    // Nothing else lifts while it is held.
    Put(kSword, 13, 20);
    ui.PickUpItem(0, 20);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 12);
}

TEST_F(ItemPickUpTest, ItemsPlacedInOtherWindowsAreNotLifted) {
    const struct {
        const char* what;
        void (*place)(int code, int serial);
    } places[] = {
        {"upgrade target",
         [](int code, int serial) {
             g_InterfaceManager.m_UpgradeWindow.slots[0].m_Item = {code, serial};
         }},
        {"upgrade material",
         [](int code, int serial) {
             g_InterfaceManager.m_UpgradeWindow.slots[6].m_Item = {code, serial};
         }},
        {"charm list",
         [](int code, int serial) {
             g_InterfaceManager.m_Charm.groups[1][9].m_Item = {code, serial};
         }},
        {"own shop",
         [](int code, int serial) {
             g_InterfaceManager.m_PrivateShop.m_PrivateShopGrid[59].m_Item = {code, serial};
         }},
        {"mail",
         [](int code, int serial) {
             g_InterfaceManager.m_MailAttachment[0] = code, g_InterfaceManager.m_MailAttachment[1] = serial;
         }},
        {"automatic play",
         [](int code, int serial) {
             g_InterfaceManager.m_AutoPlay.m_Potions[5].m_Item = {code, serial};
         }},
        {"shop value item",
         [](int, int serial) { g_InterfaceManager.m_PrivateShop.m_nShopItemSerial = serial; }},
    };
    for (const auto& p : places) {
        Clean();
        // The charm list and the mail attachment are emptied here besides Clean, so a refusal
        // cannot come from the place filled in the pass before.
        ui.m_Charm.ClearSlots();
        ui.m_MailAttachment[0] = ui.m_MailAttachment[1] = 0;
        Put(kSword, 21, 0);
        p.place(kSword, 21);
        // Both ways of lifting have to refuse: the general one by grid kind, and the inventory
        // one, which also reports the refusal to its caller.
        ui.PickUpItem(0, 0);
        EXPECT_EQ(ui.m_bItemHeld, 0) << p.what;
        EXPECT_FALSE(ui.PickUpInventoryItem(0, 0)) << p.what;
    }
    // These belong to the global manager, so they are emptied once more and the last place does
    // not block items in later tests.
    ui.m_Charm.ClearSlots();
    ui.m_MailAttachment[0] = ui.m_MailAttachment[1] = 0;
    EXPECT_FALSE(ui.PickUpInventoryItem(-1, 0));
}

TEST_F(ItemPickUpTest, EquipmentBoosterAndHorseSlotsLift) {
    struct Case {
        // The kind names the group: 1, 4 and 5 are the three equipment sets, 2 the booster slots
        // and 3 the gear of the current horse.
        int kind, slot;
        CItemSlot* (*source)(int slot);
        int state;
        int target; // -1: not set
    };
    const Case cases[] = {
        {1, 3, [](int s) { return &g_InterfaceManager.m_Equipment[0].slots[s]; }, 1, 3},
        {4, 7, [](int s) { return &g_InterfaceManager.m_Equipment[1].slots[s]; }, 1, 7},
        {5, 5, [](int s) { return &g_InterfaceManager.m_Equipment[2].slots[s]; }, 1, 5},
        {2, 1, [](int s) { return &g_InterfaceManager.m_BoosterSlots.slots[s]; }, 1, -1},
        {3, 2, [](int s) { return &g_HorseList.m_Horse[0].gear[s]; }, 2, 2},
    };
    for (const Case& c : cases) {
        Clean();
        g_HorseList.m_nCurrent = 0;
        // The field starts at -1 so that the booster case can show it stays untouched; the other
        // groups write the slot number into it.
        ui.m_HeldItem.m_nTargetSlot = -1;
        CItemSlot* slot = c.source(c.slot);
        // The serial is 70 plus the kind, 71 to 75, so the held item can be traced to the group it
        // was lifted from.
        slot->m_Item = {kSword, 70 + c.kind, 0, 9};
        ui.PickUpItem(c.kind, c.slot);
        EXPECT_EQ(ui.m_bItemHeld, 1) << c.kind;
        EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 70 + c.kind);
        EXPECT_EQ(ui.m_HeldItem.m_Item.nDurability, 9);
        // A lifted slot is stored as 10000 plus its number, so slot 3 becomes 10003 and cannot be
        // taken for a small bag cell number such as 3.
        EXPECT_EQ(ui.m_HeldItem.m_Item.nPosition, 10000 + c.slot);
        EXPECT_EQ(ui.m_HeldItem.m_nState, c.state) << c.kind;
        EXPECT_EQ(ui.m_HeldItem.m_nTargetSlot, c.target) << c.kind;
        // The lift moves the item and does not copy it, so the source slot has to be empty
        // afterwards.
        EXPECT_EQ(slot->m_Item.nItemCode, 0) << c.kind;
        EXPECT_EQ(slot->m_Item.nSerial, 0) << c.kind;
    }
    // Slot numbers outside a group lift nothing.
    Clean();
    ui.PickUpItem(1, 10);
    ui.PickUpItem(2, 2);
    // The horse is made current first, so slot 4 is turned down for its number and not because
    // there is no horse.
    g_HorseList.m_nCurrent = 0;
    ui.PickUpItem(3, 4);
    EXPECT_EQ(ui.m_bItemHeld, 0);

    // A ridden horse keeps its gear: message 134 while riding, 214 beyond.
    for (const auto& [ride, message] : {std::pair{1, 134}, std::pair{2, 214}}) {
        Clean();
        g_HorseList.m_nCurrent = 0;
        g_HorseList.m_Horse[0].gear[0].m_Item = {kSaddle, 5};
        g_Pc.m_MyEntry.byHorseState = static_cast<uint8_t>(ride);
        ui.PickUpItem(3, 0);
        EXPECT_EQ(ui.m_bItemHeld, 0);
        EXPECT_EQ(g_Calls, std::vector<std::string>{Msg(message)});
    }
}

TEST_F(ItemPickUpTest, ChooseAnItemModeNamesTheItemInstead) {
    // This pressed control of window 31 is the mode in which a click chooses an item instead of
    // lifting it.
    ui.m_pInterfaceMenu[31].m_Controls[2].m_nPressed = 1;
    Put(kSword, 40, 0);
    Put(kClassSword, 41, 1);
    ui.PickUpItem(2, 0);
    ui.PickUpItem(3, 0);
    // kClassSword differs from kSword only in its code and its job class 3, yet it gets message
    // 123, the same as horse gear, while kSword is accepted below.
    ui.PickUpItem(0, 1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{Msg(122), Msg(123), Msg(123)}));
    EXPECT_FALSE(ui.IsWindowShown(32));
    ui.PickUpItem(0, 0);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_TRUE(ui.IsWindowShown(32));
    // Window 32 receives the code and the serial; the item itself stays in the bag and nothing is
    // held.
    EXPECT_EQ(ui.m_nWindow32Values[0], kSword);
    EXPECT_EQ(ui.m_nWindow32Values[1], 40);
}

TEST_F(ItemPickUpTest, ReleaseOverNoWindow) {
    // Nobody selected, the own character, or a departed player: the
    // destroy question.
    for (int selected : {-1, 256, 7}) {
        // Clean also sets entry 7 to -1, which makes the last of the three selections a player who
        // is no longer there.
        Clean();
        Put(kSword, 50, 0);
        ui.PickUpItem(0, 0);
        g_Calls.clear();
        g_Pc.m_nSelectedPc = static_cast<int16_t>(selected);
        // A press and a click with window and control -1 together are the release over no window.
        // The later cases call DropHeldOnNoWindow directly.
        ui.PressControl(-1, -1);
        ui.OnControlClick(-1, -1);
        EXPECT_EQ(g_Calls, std::vector<std::string>{Msg(256)}) << selected;
        EXPECT_TRUE(uitest::TakeSentMessages().empty());
        // The item stays in hand while the question is open, since nothing has been decided yet.
        EXPECT_EQ(ui.m_bItemHeld, 1);
    }
    // Another player: the item is handed over, unless it is worn.
    Clean();
    Put(kSword, 50, 0);
    ui.PickUpItem(0, 0);
    g_Pc.m_nSelectedPc = 7;
    g_Pc.m_PcTable[7].nUnique = 9007;
    ui.DropHeldOnNoWindow();
    const std::vector<uint8_t> sent = OneSent();
    // Three ints follow the first 8 bytes, 8 + 12 = 20: the player's number, the item code and the
    // serial.
    ASSERT_EQ(sent.size(), 20u);
    EXPECT_EQ(TypeOf(sent), 423);
    EXPECT_EQ(IntAt(sent, 8), 9007);
    EXPECT_EQ(IntAt(sent, 12), kSword);
    EXPECT_EQ(IntAt(sent, 16), 50);
    // The same code and serial now lie in a worn slot, and the release ends without a message to
    // the player or to the server.
    ui.m_Equipment[0].slots[2].m_Item = {kSword, 50};
    ui.DropHeldOnNoWindow();
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ItemPickUpTest, HorseGearGoesBackOntoTheHorseAndTheCursorFollows) {
    g_HorseList.m_nCurrent = 0;
    g_HorseList.m_Horse[0].gear[2].m_Item = {kSaddle, 5};
    ui.PickUpItem(3, 2);
    ASSERT_EQ(ui.m_bItemHeld, 1);
    // Checked against null first, because two missing icons would also compare equal in the next
    // line.
    EXPECT_NE(ui.m_pHeldItemCursor, nullptr);
    EXPECT_EQ(ui.m_pHeldItemCursor, CItemSlot::GetCursorIcon(kSaddle));
    // Type 12 with required Dex 1: slot 2.
    ui.DropHeldOnNoWindow();
    // Horse gear released over no window goes back by itself, while a sword from the bag leads to
    // the destroy question.
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(g_HorseList.m_Horse[0].gear[2].m_Item.nSerial, 5);
    EXPECT_EQ(g_HorseList.m_Horse[0].gear[2].m_nState, CItemSlot::kOnHorse);
    EXPECT_EQ(ui.m_pHeldItemCursor, nullptr);

    // The inventory lift and the purchase answers.
    Put(kSword, 60, 0);
    ui.PickUpItem(0, 0);
    EXPECT_EQ(ui.m_pHeldItemCursor, CItemSlot::GetCursorIcon(kSword));
    // The refusal of a purchase and its success below both have to take the icon off the cursor,
    // as either one ends the holding.
    ui.OnSM_292(1);
    EXPECT_EQ(ui.m_pHeldItemCursor, nullptr);

    ui.m_NpcShop[0].slots[0].m_Item.nItemCode = kClassSword;
    ui.m_NpcShop[0].cells[0] = {1, 0};
    ui.PickUpShopItem(0);
    EXPECT_EQ(ui.m_pHeldItemCursor, CItemSlot::GetCursorIcon(kClassSword));
    ui.OnSM_291(kClassSword, 61, 0, 5, 100, 0, 0);
    EXPECT_EQ(ui.m_pHeldItemCursor, nullptr);
}

TEST_F(ItemPickUpTest, WithoutTheSystemMouseTheHeldItemIsDrawnAtTheMouse) {
    // The setting is global, so its old value is kept and put back at the end of the test.
    const uint8_t saved = g_App.m_Settings.bySysMouse;
    g_App.m_Settings.bySysMouse = 0;
    ui.m_ptMouse = {300, 200};
    EXPECT_FALSE(ui.DrawHeldItemAtCursor()); // nothing held
    Put(kSword, 5, 0);
    ui.PickUpItem(0, 0);
    // The log is emptied after the lift, so the one sprite counted below comes from the drawing of
    // the held item.
    device->ClearCallLog();
    device->BeginScene();
    EXPECT_TRUE(ui.DrawHeldItemAtCursor());
    device->EndScene();
    ASSERT_EQ(device->SpriteDraws().size(), 1u);
    const plat::GfxSpriteDraw& draw = device->SpriteDraws()[0];
    EXPECT_NE(draw.texture, nullptr);
    // The sprite is placed exactly at the mouse position, without an offset.
    EXPECT_FLOAT_EQ(draw.translation.x, 300.0f);
    EXPECT_FLOAT_EQ(draw.translation.y, 200.0f);
    // With the system mouse the device cursor shows it instead.
    g_App.m_Settings.bySysMouse = 1;
    EXPECT_FALSE(ui.DrawHeldItemAtCursor());
    g_App.m_Settings.bySysMouse = saved;
}

TEST_F(ItemPickUpTest, TheStageEmptiesAHeldShopItemAndLiftsFromTheOtherGrids) {
    ui.m_NpcShop[0].slots[3].m_Item.nItemCode = kSword;
    ui.m_NpcShop[0].cells[3] = {1, 3};
    // PickUpFromGrids takes no arguments. It looks at the hover fields, so a test points at a cell
    // by setting them.
    ui.m_nHoverShopCell = 3;
    ui.PickUpFromGrids();
    EXPECT_EQ(ui.m_bHeldFromShop, 1);
    EXPECT_EQ(ui.m_nHeldFromPosition, 3);
    // The next click elsewhere empties the cursor.
    ui.m_nHoverShopCell = -1;
    ui.PickUpFromGrids();
    EXPECT_EQ(ui.m_bHeldFromShop, 0);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nPosition, CItemSlot::kNoSlot);

    ItemRecord stored = {};
    stored.nItemCode = kSword;
    stored.nSerial = 80;
    // A warehouse page has 96 cells, so 96 + 4 = 100 is cell 4 of page 1. The lift then has to
    // report page 1 and the full position 100.
    ui.PutWarehouseItem(stored, 96 + 4);
    ui.m_nHoverWarehouseCell = 96 + 4;
    ui.PickUpFromGrids();
    EXPECT_EQ(ui.m_bHeldFromWarehouse, 1);
    EXPECT_EQ(ui.m_byHeldWarehousePage, 1);
    EXPECT_EQ(ui.m_nHeldFromPosition, 100);
    EXPECT_EQ(ui.WarehouseCellToSlot(100), CItemSlot::kNoSlot);

    // Outside the game screen nothing lifts.
    Clean();
    // Set after Clean, which returns to mode 6. The hover fields below do point at a real item, so
    // the mode alone prevents the lift.
    ui.m_nScreenMode = 2;
    Put(kSword, 1, 0);
    ui.m_nHoverItemKind = 0;
    ui.m_nHoverItemSlot = 0;
    ui.PickUpFromGrids();
    EXPECT_EQ(ui.m_bItemHeld, 0);
}

TEST_F(ItemPickUpTest, TradeItemsAreTakenBack) {
    ItemRecord offered = {};
    offered.nItemCode = kSword;
    offered.nSerial = 90;
    offered.nPosition = 7;
    ui.PutTradeItem(offered);
    // No item is marked at first, so the take-back below really sends its request.
    ui.m_nTradePartner = -1;
    ui.TakeBackTradeItem(1, 7); // the partner's side
    ui.TakeBackTradeItem(0, 8); // an empty cell
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    ui.TakeBackTradeItem(0, 7);
    const std::vector<uint8_t> sent = OneSent();
    // The message is 20 bytes: a single byte 2 at offset 8, the serial as an int at 12 and a
    // single byte 0 at 16.
    ASSERT_EQ(sent.size(), 20u);
    EXPECT_EQ(TypeOf(sent), 271);
    EXPECT_EQ(sent[8], 2);
    EXPECT_EQ(IntAt(sent, 12), 90);
    EXPECT_EQ(sent[16], 0);
    // The marked item only loses its mark; a locked offer keeps everything.
    ui.m_nTradePartner = 90;
    ui.TakeBackTradeItem(0, 7);
    EXPECT_EQ(ui.m_nTradePartner, -1);
    // This pressed control of window 10 is the locked offer.
    ui.m_pInterfaceMenu[10].m_Controls[3].m_nPressed = 1;
    ui.TakeBackTradeItem(0, 7);
    // Covers both calls since the last check: the one that only cleared the mark and the one on
    // the locked offer.
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
}

TEST_F(ItemPickUpTest, SkillIconsSwapOnTheQuickBar) {
    CSkillManager& s = g_SkillManager;
    ui.m_nSelectedSlot = 1;
    s.m_nQuickPage = 1;
    // A reference into the manager's own table, for slot 1 and page 1 as chosen above, so the
    // checks read what DragSkillSlot writes.
    int32_t(&bar)[CSkillManager::kQuickSlots] = s.m_QuickSlots[1][1];
    for (int32_t& slot : bar)
        slot = -1;
    bar[0] = 13;
    bar[1] = 12;
    s.m_nCurrentSkill[1] = -1;

    // The hover number tells where the mouse is: 0 is the skill window, 1 and up are the quick
    // slots counted from one, so 5 means bar[4], 255 is the current skill and -1 is nothing.
    const auto click = [&](int hover) {
        s.m_nHoverKind = hover;
        ui.DragSkillSlot();
    };
    click(1); // lift 13 (slot 1 keeps it)
    EXPECT_EQ(s.m_bDragging, 1);
    EXPECT_EQ(s.m_nDragSkill, 13);
    EXPECT_EQ(bar[0], 13);
    // The held 13 goes into bar[1] and the 12 that was there is now held. As the lift left bar[0]
    // alone, 13 stands on the bar twice.
    click(2); // swap with 12
    EXPECT_EQ(bar[1], 13);
    EXPECT_EQ(s.m_nDragSkill, 12);
    EXPECT_EQ(s.m_nDragFrom, 2);
    click(5); // into an empty slot
    EXPECT_EQ(bar[4], 12);
    EXPECT_EQ(s.m_bDragging, 0);
    EXPECT_EQ(s.m_nDragSkill, -1);

    click(2);
    click(255); // the current skill was none: it takes the icon
    EXPECT_EQ(s.m_nCurrentSkill[1], 13);
    EXPECT_EQ(s.m_bDragging, 0);
    // Lifts 12 from bar[4] while 13 is the current skill, so the next click has something to swap
    // with.
    click(5);
    click(255); // swap with the current skill
    EXPECT_EQ(s.m_nCurrentSkill[1], 12);
    EXPECT_EQ(s.m_nDragSkill, 13);
    // A drop over nothing only ends the drag; the dragged 13 is not put anywhere.
    click(-1); // dropped over nothing
    EXPECT_EQ(s.m_bDragging, 0);
    EXPECT_EQ(s.m_nDragFrom, -1);
    click(3); // an empty slot lifts nothing
    EXPECT_EQ(s.m_bDragging, 0);
    // Only a skill that may stand on the bar is lifted, from the skill
    // window (0) or from a slot: 7 and 30 may not, 15 may.
    bar[2] = 30;
    click(3);
    EXPECT_EQ(s.m_bDragging, 0);
    s.m_nHoverSkill = 7;
    click(0);
    EXPECT_EQ(s.m_bDragging, 0);
    s.m_nHoverSkill = 15;
    click(0);
    EXPECT_EQ(s.m_nDragSkill, 15);
    click(6);
    EXPECT_EQ(bar[5], 15);
    EXPECT_EQ(s.m_bDragging, 0);
    s.m_nHoverSkill = -1;
    // No drag while an item is held.
    ui.m_bItemHeld = 1;
    // bar[0] still holds 13, which was lifted at the start, so only the held item stops the drag
    // here.
    click(1);
    EXPECT_EQ(s.m_bDragging, 0);
    // Clean does not set these fields itself, so the test puts them back by hand for the tests
    // that follow.
    ui.m_nSelectedSlot = -1;
    s.m_nQuickPage = 0;
    s.m_nCurrentSkill[1] = 0;
    for (int32_t& slot : bar)
        slot = 0;
}

} // namespace itempickuptest
