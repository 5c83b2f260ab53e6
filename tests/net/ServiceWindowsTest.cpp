// The buttons of the NPC service, quest, upgrade, charm, mail, item-service
// and automatic-play windows, clicked as the mouse handler does it (press,
// then release on the same pair). The requests are read back deciphered.
#include "SessionFixture.h"

#include "EngineLibs/OBJ/CharPcState.h"
#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/SkillManager.h"
#include "ui/windows/TeleportList.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;

constexpr int kTarget = 0x10001001;    // upgrade class 0 with attribute values
constexpr int kBare = 0x10001002;      // upgrade class 0 without attribute values
constexpr int kMaterial = 0x10001003;  // upgrade class 2, a material of grade 3
constexpr int kPlainItem = 0x10001004; // upgrade class 1: neither target nor material
constexpr int kTicket = 0x10001005;

// The system messages shown since the last call, as their numbers.
std::vector<int> ShownIds() {
    static const std::string kPrefix = "CInterfaceManager::ShowSystemMessage(";
    std::vector<int> out;
    for (const std::string& call : TakeObservedCalls())
        if (call.rfind(kPrefix, 0) == 0)
            out.push_back(std::stoi(call.substr(kPrefix.size())));
    return out;
}

uint16_t TypeOf(const Bytes& msg) {
    return static_cast<uint16_t>(msg[0] | msg[1] << 8);
}

std::string Text(const Bytes& msg, size_t at, size_t size) {
    const char* p = reinterpret_cast<const char*>(msg.data() + at);
    return std::string(p, strnlen(p, size));
}

class ServiceWindowsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        CInterfaceManager& ui = g_InterfaceManager;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            for (MenuControl& c : w.m_Controls)
                c.m_bButton = 1;
        std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
        std::memset(ui.m_JenyItemIndex, 0, sizeof(ui.m_JenyItemIndex));
        ui.ReleaseItemTable();
        ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(5);
        const int codes[5] = {kTarget, kBare, kMaterial, kPlainItem, kTicket};
        const int classes[5] = {0, 0, 2, 1, 1};
        for (int i = 0; i < 5; ++i) {
            ui.m_pItemIndex[i].code = codes[i];
            ui.m_pItemIndex[i].upgradeClass = classes[i];
        }
        ui.m_pItemIndex[0].value1 = 7;
        ui.m_nItemIndexCount = 5;
        ui.m_UpgradeWindow.Reset();
        ui.m_UpgradeWindow.m_Materials[0].grade = 3;
        ui.m_UpgradeWindow.m_Materials[0].materialCode = kMaterial;
        ui.ClearItemContainers();
        TakeSent();
        TakeObservedCalls();
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        ui.m_Service = ServiceWindowState{};
        ui.m_Charm = CharmBlock{};
        ui.m_AutoPlay.Reset();
        ui.m_UpgradeWindow.Reset();
        ui.ClearItemContainers();
        ui.ClearHeldItem();
        ui.m_HeldItem = {};
        ui.ReleaseItemTable();
        ui.m_pItemIndex.reset();
        ui.m_nItemIndexCount = 0;
        ui.m_ListWindows = ListWindows();
        ui.m_nGuildMemberCount = 0;
        ui.m_nGuildSelected = 255;
        std::memset(ui.m_JenyItemIndex, 0, sizeof(ui.m_JenyItemIndex));
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        g_SkillManager.m_nSkillCount = 0;
        g_Pc.m_MyEntry.nJob = 0;
        ui.m_Status.nLevel = 0;
        g_Pc.m_nQuestShown = 0;
        g_Pc.m_QuestRecord[3].Clear();
        SessionTest::TearDown();
    }

    static void Click(int nWindow, int nControl) {
        g_InterfaceManager.PressControl(nWindow, nControl);
        g_InterfaceManager.OnControlClick(nWindow, nControl);
    }
    // An inventory item at a slot of the first page, and the same lifted
    // onto the cursor.
    static ItemRecord Item(int nCode, int nSerial, int nSlot) {
        ItemRecord r;
        r.nItemCode = nCode;
        r.nSerial = nSerial;
        r.nPosition = nSlot;
        return r;
    }
    static void Hold(int nCode, int nSerial, int nSlot, int nUpgradeLevel = 0) {
        ItemRecord r = Item(nCode, nSerial, nSlot);
        r.nUpgradeLevel = nUpgradeLevel;
        g_InterfaceManager.PutInventoryItem(r);
        ASSERT_TRUE(g_InterfaceManager.PickUpInventoryItem(0, nSlot));
    }
    // An item on the cursor that the inventory does not hold.
    static void HoldStray(int nCode, int nSerial) {
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_HeldItem.m_Item = Item(nCode, nSerial, 5);
        ui.m_HeldItem.m_nState = 0;
        ui.m_bItemHeld = 1;
    }
};

// Window 19's answer to the offered quest: command 7, accept or refuse, the
// quest number of the record shown.
TEST_F(ServiceWindowsTest, QuestOfferAnswersCarryTheShownQuest) {
    struct Case {
        int nControl;
        uint8_t byRefuse;
    };
    for (const Case c : {Case{22, 0}, Case{23, 1}}) {
        g_Pc.m_nQuestShown = 3;
        g_Pc.m_QuestRecord[3].m_State.wQuest = 0x1234;
        Click(19, c.nControl);
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << c.nControl;
        ASSERT_EQ(sent[0].size(), 12u);
        EXPECT_EQ(TypeOf(sent[0]), 434);
        EXPECT_EQ(sent[0][8], 7);
        EXPECT_EQ(sent[0][9], c.byRefuse);
        EXPECT_EQ(sent[0][10] | sent[0][11] << 8, 0x1234);
    }
}

// Each refusal of the target and material slots of the four upgrade forms.
TEST_F(ServiceWindowsTest, UpgradeSlotsRefuseWithTheFormsMessages) {
    CInterfaceManager& ui = g_InterfaceManager;
    enum class Held { Stray, Levelled, Listed, Plain };
    struct Case {
        int nWindow;
        int nControl;
        bool bTarget; // a target is in place before the click
        Held held;
        int nMessage;
    };
    const Case cases[] = {
        {24, 1, false, Held::Stray, 139},  {24, 1, false, Held::Levelled, 57},
        {24, 1, false, Held::Listed, 331}, {24, 1, false, Held::Plain, 61},
        {54, 4, false, Held::Plain, 284},  {55, 4, false, Held::Plain, 292},
        {56, 4, false, Held::Plain, 292},  {24, 2, false, Held::Plain, 63},
        {55, 5, false, Held::Plain, 288},  {56, 5, false, Held::Plain, 302},
        {24, 2, true, Held::Stray, 139},   {24, 2, true, Held::Plain, 62},
        {55, 6, true, Held::Plain, 291},   {56, 10, true, Held::Plain, 301},
    };
    for (const Case& c : cases) {
        ui.ClearItemContainers();
        ui.ClearHeldItem();
        ui.m_UpgradeWindow.Target().m_Item = c.bTarget ? Item(kTarget, 1, 0) : ItemRecord{};
        ui.m_nUpgradeNextSlot = c.bTarget ? 1 : 0;
        std::memset(ui.m_JenyItemIndex, 0, sizeof(ui.m_JenyItemIndex));
        switch (c.held) {
        case Held::Stray:
            HoldStray(kTarget, 9);
            break;
        case Held::Levelled:
            Hold(kTarget, 9, 3, 15);
            break;
        case Held::Listed:
            ui.m_JenyItemIndex[0].nItemCode = kTarget;
            Hold(kTarget, 9, 3);
            break;
        case Held::Plain:
            Hold(kPlainItem, 9, 3);
            break;
        }
        TakeObservedCalls();
        Click(c.nWindow, c.nControl);
        EXPECT_EQ(ShownIds(), std::vector<int>{c.nMessage}) << c.nWindow << "," << c.nControl;
        // A refused item stays on the cursor and nothing is placed.
        EXPECT_EQ(ui.m_bItemHeld, 1) << c.nWindow << "," << c.nControl;
        EXPECT_EQ(ui.m_UpgradeWindow.Target().m_Item.nItemCode, c.bTarget ? kTarget : 0);
        EXPECT_EQ(ui.m_UpgradeWindow.Material(0).m_Item.nItemCode, 0);
        EXPECT_TRUE(TakeSent().empty());
    }
}

// The target goes in, a material only into the next free slot, and only
// the last filled material comes out again.
TEST_F(ServiceWindowsTest, UpgradeMaterialsFillInOrderAndEmptyFromTheEnd) {
    CInterfaceManager& ui = g_InterfaceManager;
    CItemUpgradeWindow& up = ui.m_UpgradeWindow;
    Hold(kTarget, 1, 0);
    Click(24, 1);
    EXPECT_EQ(up.Target().m_Item.nSerial, 1);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_TRUE(ui.InventoryHasItemKey(kTarget, 1));
    EXPECT_EQ(ui.m_nUpgradeNextSlot, 1);

    Hold(kMaterial, 2, 2);
    Click(24, 3); // the second material slot: not the next free one
    EXPECT_EQ(up.Material(1).m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_bItemHeld, 1);
    Click(24, 2);
    EXPECT_EQ(up.Material(0).m_Item.nSerial, 2);
    Hold(kMaterial, 3, 4);
    Click(24, 3);
    EXPECT_EQ(up.Material(1).m_Item.nSerial, 3);
    EXPECT_EQ(ui.m_nUpgradeNextSlot, 3);

    Click(24, 2); // not the last filled: stays
    EXPECT_EQ(up.Material(0).m_Item.nSerial, 2);
    Click(24, 3);
    EXPECT_EQ(up.Material(1).m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_nUpgradeNextSlot, 2);

    // The target clicked with nothing held empties every slot.
    Click(24, 1);
    EXPECT_EQ(up.Target().m_Item.nItemCode, 0);
    EXPECT_EQ(up.Material(0).m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_nUpgradeNextSlot, 0);
    EXPECT_TRUE(TakeSent().empty());
}

// CM_426 of each form: its kind, the target, the grades and serials of the
// materials it sends (255 for an empty one, 0 for one it does not send);
// one request until its reply.
TEST_F(ServiceWindowsTest, UpgradeRequestsByFormWaitForTheReply) {
    CInterfaceManager& ui = g_InterfaceManager;
    CItemUpgradeWindow& up = ui.m_UpgradeWindow;
    struct Case {
        int nWindow;
        int nControl;
        uint8_t byKind;
        int nMaterialsSent;
    };
    for (const Case c : {Case{24, 9, 0, 6}, Case{54, 3, 1, 0}, Case{55, 3, 2, 6}, Case{56, 3, 3, 1}}) {
        up.Reset();
        up.m_Materials[0].grade = 3;
        up.m_Materials[0].materialCode = kMaterial;
        up.m_nLineCount = 1;
        up.Target().m_Item = Item(kTarget, 77, 0);
        for (int i = 0; i < 5; ++i) // the sixth stays empty
            up.Material(i).m_Item = Item(kMaterial, 100 + i, 0);
        ui.m_bUpgradePending = 0;
        Click(c.nWindow, c.nControl);
        Click(c.nWindow, c.nControl);
        std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << c.nWindow;
        const Bytes& m = sent[0];
        ASSERT_EQ(m.size(), 52u);
        EXPECT_EQ(TypeOf(m), 426);
        EXPECT_EQ(m[8], c.byKind);
        EXPECT_EQ(IntAt(m, 12), kTarget);
        EXPECT_EQ(IntAt(m, 16), 77);
        for (int i = 0; i < 6; ++i) {
            const bool bSent = i < c.nMaterialsSent;
            EXPECT_EQ(m[20 + i], !bSent ? 0 : i < 5 ? 3 : 255) << c.nWindow << " material " << i;
            EXPECT_EQ(IntAt(m, 28 + 4 * i), bSent && i < 5 ? 100 + i : 0) << c.nWindow << " material " << i;
        }
        ui.m_bUpgradePending = 0; // the reply
        Click(c.nWindow, c.nControl);
        EXPECT_EQ(TakeSent().size(), 1u);
    }
}

// Window 24's upgrade refusals and the forms' own refusals.
TEST_F(ServiceWindowsTest, UpgradeButtonsRefuseWhatCannotBeUpgraded) {
    CInterfaceManager& ui = g_InterfaceManager;
    CItemUpgradeWindow& up = ui.m_UpgradeWindow;
    struct Case {
        int nWindow;
        int nTarget;
        int nLines; // recipe lines that fit
        int nMaterial;
        int nMessage;
    };
    const Case cases[] = {
        {24, kBare, 1, kMaterial, 60},     {24, kTarget, 0, kMaterial, 118},  {54, 0, 0, 0, 289},
        {55, kTarget, 0, kPlainItem, 291}, {56, kTarget, 0, kPlainItem, 300},
    };
    for (const Case& c : cases) {
        up.Target().m_Item = c.nTarget != 0 ? Item(c.nTarget, 1, 0) : ItemRecord{};
        for (int i = 0; i < 6; ++i)
            up.Material(i).m_Item = c.nMaterial != 0 ? Item(c.nMaterial, 10 + i, 0) : ItemRecord{};
        up.m_nLineCount = c.nLines;
        up.m_nFirstLine = 0;
        ui.m_bUpgradePending = 0;
        Click(c.nWindow, c.nWindow == 24 ? 9 : 3);
        EXPECT_EQ(ShownIds(), std::vector<int>{c.nMessage}) << c.nWindow;
        EXPECT_TRUE(TakeSent().empty()) << c.nWindow;
        EXPECT_EQ(ui.m_bUpgradePending, 0);
    }
}

// Window 27 learns by the NPC's page: skill books through the inventory's
// book, the NPC's learning through CM_356 and the other pages through CM_319.
TEST_F(ServiceWindowsTest, LearningFollowsThePageTheJobAndTheLevel) {
    CInterfaceManager& ui = g_InterfaceManager;
    constexpr int kSkill = 56; // its book is 0x10009F38
    struct Case {
        int nPage;
        int nJob;
        int nKind;
        int nLevel; // the own level; the skill asks for 20
        int nType;  // the request sent, 0 none
        int nMessage;
    };
    const Case cases[] = {
        {5, 1, 0, 20, 319, -1},    {5, 11, 4, 30, 319, -1}, {5, 3, 3, 20, 319, -1},
        {5, 3, 0, 20, 0, 64},      {5, 1, 0, 19, 0, -1},    {16, 31, 30, 20, 356, -1},
        {24, 47, 47, 20, 356, -1}, {16, 31, 32, 20, 0, 64}, {16, 20, 20, 20, 0, 64},
        {16, 31, 30, 19, 0, 40},   {30, 3, 0, 1, 319, -1},  {2, 41, 0, 20, 356, -1},
        {2, 3, 0, 20, 0, 64},      {2, 3, 3, 10, 0, 40},
    };
    ui.PutInventoryItem(Item(0x10009F38, 5, 7));
    for (const Case& c : cases) {
        g_SkillManager.m_nSkillCount = 1;
        g_SkillManager.m_Skills[0].nCode = kSkill;
        g_SkillManager.m_Skills[0].nJobClass = c.nKind;
        g_SkillManager.m_Skills[0].nRequiredLevel = 20;
        g_Pc.m_MyEntry.nJob = c.nJob;
        ui.m_Status.nLevel = c.nLevel;
        ui.m_nLearnPage = c.nPage;
        ui.m_nSelectedLearnSkill = kSkill;
        TakeObservedCalls();
        Click(27, 1);
        const std::vector<Bytes> sent = TakeSent();
        const std::string where = std::to_string(c.nPage) + "/" + std::to_string(c.nJob);
        if (c.nType == 0) {
            EXPECT_TRUE(sent.empty()) << where;
        } else {
            ASSERT_EQ(sent.size(), 1u) << where;
            ASSERT_EQ(sent[0].size(), 16u);
            EXPECT_EQ(TypeOf(sent[0]), c.nType) << where;
            if (c.nType == 356) {
                EXPECT_EQ(sent[0][8], 253);
                EXPECT_EQ(IntAt(sent[0], 12), kSkill);
            } else if (c.nPage == 30) {
                EXPECT_EQ(IntAt(sent[0], 8), 128);
                EXPECT_EQ(IntAt(sent[0], 12), kSkill);
            } else {
                EXPECT_EQ(IntAt(sent[0], 8), ui.ItemCodeToSlotNumber(0x10009F38)); // the book's use
            }
        }
        EXPECT_EQ(ShownIds(), c.nMessage < 0 ? std::vector<int>{} : std::vector<int>{c.nMessage}) << where;
    }
}

// Window 45 refuses five codes; another item goes to the cell under the
// mouse once, and the close button ends the service.
TEST_F(ServiceWindowsTest, ItemServiceRefusesFiveCodesAndPutsOthers) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_byItemServiceState = 4;
    for (int code : {0x10009C0A, 0x10009F23, 0x10009F26, 0x10009F27, 0x10009F49}) {
        ui.ClearItemContainers();
        Hold(code, 3, 1);
        Click(45, 1);
        EXPECT_EQ(ShownIds(), std::vector<int>{65}) << std::hex << code;
        EXPECT_TRUE(TakeSent().empty());
        ui.ClearHeldItem();
    }
    // The mouse over the third column of the second row of the grid.
    MenuControl& origin = ui.m_pInterfaceMenu[45].m_Controls[0];
    origin.m_fX = 100.0f;
    origin.m_fY = 50.0f;
    ui.m_ptMouse.x = 100 + 10 + 31 * 2 + 5;
    ui.m_ptMouse.y = 50 + 57 + 31 + 5;
    ui.ClearItemContainers();
    Hold(kPlainItem, 44, 1);
    Click(45, 1);
    Click(45, 1); // waits for the reply
    std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 20u);
    EXPECT_EQ(TypeOf(sent[0]), 449);
    EXPECT_EQ(sent[0][8], 2);
    EXPECT_EQ(sent[0][9], 4);
    EXPECT_EQ(sent[0][10], 8 + 2);
    EXPECT_EQ(IntAt(sent[0], 12), kPlainItem);
    EXPECT_EQ(IntAt(sent[0], 16), 44);

    ui.m_pInterfaceMenu[45].m_bShown = 1;
    Click(45, 3);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][8], 5);
    EXPECT_EQ(sent[0][9], 4);
    EXPECT_FALSE(ui.IsWindowShown(45));
}

// Window 49's lines show the newest letter first: line k reads letter
// count - 1 - k of the list from its first shown line; lines past the
// letters send nothing.
TEST_F(ServiceWindowsTest, MailLinesReadTheirLetterAtBothEndsOfTheList) {
    CInterfaceManager& ui = g_InterfaceManager;
    struct Case {
        int nLetters;
        int nFirst;
        int nControl;
        int nMailId; // 0: nothing sent
    };
    const Case cases[] = {
        {12, 0, 8, 1011}, {12, 0, 44, 1002}, {12, 2, 8, 1009}, {12, 2, 44, 1000}, {3, 0, 8, 1002},
        {3, 0, 16, 1000}, {3, 0, 20, 0},     {50, 0, 8, 1049}, {0, 0, 8, 0},
    };
    for (const Case& c : cases) {
        ui.m_ListWindows = ListWindows();
        for (int i = 0; i < c.nLetters; ++i)
            ui.m_ListWindows.entries[i].nId = 1000 + i;
        ui.m_ListWindows.nEntryCount = c.nLetters;
        ui.m_nMailFirstRow = c.nFirst;
        Click(49, c.nControl);
        const std::vector<Bytes> sent = TakeSent();
        const std::string where = std::to_string(c.nLetters) + "/" + std::to_string(c.nControl);
        if (c.nMailId == 0) {
            EXPECT_TRUE(sent.empty()) << where;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << where;
        ASSERT_EQ(sent[0].size(), 24u);
        EXPECT_EQ(TypeOf(sent[0]), 457);
        EXPECT_EQ(IntAt(sent[0], 8), 2);
        EXPECT_EQ(IntAt(sent[0], 12), c.nMailId) << where;
        // The letter window's buttons name the same letter.
        Click(51, 4);
        const std::vector<Bytes> deleted = TakeSent();
        ASSERT_EQ(deleted.size(), 1u);
        EXPECT_EQ(IntAt(deleted[0], 8), 3);
        EXPECT_EQ(IntAt(deleted[0], 12), c.nMailId) << where;
    }
}

// CM_459: the fields cut at a character boundary and terminated, the
// attachment and the money; a recipient chosen from a list by its kind.
TEST_F(ServiceWindowsTest, MailLetterCutsLongKoreanTextsOnCharacters) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::string name, title, text;
    for (int i = 0; i < 10; ++i)
        name += Cp("가");
    for (int i = 0; i < 20; ++i)
        title += Cp("한");
    text = "a";
    for (int i = 0; i < 300; ++i)
        text += Cp("글");
    ui.m_EditBox[11].SetText(name.c_str());
    ui.m_EditBox[12].SetText(title.c_str());
    ui.m_MultiLineEditBox.ClearText();
    ui.m_MultiLineEditBox.AppendText(text.c_str());
    const std::string typed = ui.m_MultiLineEditBox.GetText();
    ASSERT_GT(typed.size(), 431u);
    ui.m_Service.MailAttachment.m_Item = Item(kPlainItem, 66, 0);
    ui.m_Service.nMailMoney = 25000;
    ui.m_byMailMode = 0;
    const std::string boxName = ui.m_EditBox[11].GetText();
    const std::string boxTitle = ui.m_EditBox[12].GetText();
    ASSERT_EQ(boxName.size(), 20u);
    ASSERT_LE(boxTitle.size(), 23u);
    Click(48, 3);
    std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& m = sent[0];
    ASSERT_EQ(m.size(), 492u);
    EXPECT_EQ(TypeOf(m), 459);
    EXPECT_EQ(Text(m, 8, 12), boxName.substr(0, 10));
    EXPECT_EQ(Text(m, 20, 24), boxTitle);
    EXPECT_EQ(Text(m, 44, 431), typed.substr(0, 429));
    EXPECT_EQ(m[19], 0);
    EXPECT_EQ(m[43], 0);
    EXPECT_EQ(m[474], 0);
    EXPECT_EQ(IntAt(m, 476), 66);
    EXPECT_EQ(IntAt(m, 480), kPlainItem);
    EXPECT_EQ(IntAt(m, 484), 0);
    EXPECT_EQ(IntAt(m, 488), 25000);

    // A guild member picked in window 52; a line past the members picks none
    // and sends nothing.
    ui.m_nGuildMemberCount = 2;
    std::memcpy(ui.m_GuildMembers[1].szName, "Brother12345", 12);
    Click(52, 7);
    EXPECT_EQ(ui.m_byMailMode, 3);
    Click(48, 3);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Text(sent[0], 8, 12), "Brother1234");
    Click(52, 9);
    EXPECT_EQ(ui.m_nGuildSelected, 255);
    Click(48, 3);
    EXPECT_TRUE(TakeSent().empty());
}

// Window 51's take button: nothing attached, already taken, or CM_457 4.
TEST_F(ServiceWindowsTest, MailAttachmentIsTakenOnce) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_ListWindows.entries[0].nId = 501;
    ui.m_ListWindows.nEntryCount = 1;
    ui.m_Service.byMailChosen = 0;
    struct Case {
        int nCode;
        int nMoney;
        uint8_t byTaken;
        int nMessage; // -1: sent
    };
    for (const Case c :
         {Case{0, 0, 0, 279}, Case{kPlainItem, 0, 1, 278}, Case{0, 500, 0, -1}, Case{kPlainItem, 0, 0, -1}}) {
        ui.m_ListWindows.nDetail444 = c.nCode;
        ui.m_ListWindows.nDetail448 = c.nMoney;
        ui.m_ListWindows.byDetail452 = c.byTaken;
        Click(51, 3);
        const std::vector<Bytes> sent = TakeSent();
        if (c.nMessage >= 0) {
            EXPECT_EQ(ShownIds(), std::vector<int>{c.nMessage});
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(IntAt(sent[0], 8), 4);
            EXPECT_EQ(IntAt(sent[0], 12), 501);
        }
    }
}

// A letter read from the server, its TAKE answered: its money is in the own
// money once and the letter is marked as given (a second TAKE asks nothing).
TEST_F(ServiceWindowsTest, TakingALettersAttachmentIsAnsweredOnce) {
    CInterfaceManager& ui = g_InterfaceManager;
    CClientSession::InitMessageSizes();
    const auto message = [](uint16_t type, size_t size) {
        Bytes m(size, 0);
        m[0] = static_cast<uint8_t>(type);
        m[1] = static_cast<uint8_t>(type >> 8);
        return m;
    };
    const auto put = [](Bytes& m, size_t at, int32_t v) { std::memcpy(m.data() + at, &v, sizeof(v)); };
    for (int32_t id : {700, 701}) {
        Bytes listed = message(460, 56);
        put(listed, 8, id);
        ASSERT_TRUE(Dispatch(listed));
    }
    ui.m_Service.byMailChosen = 0; // the older letter, on the list's second line
    Bytes letter = message(461, 464);
    put(letter, 8, 700);
    put(letter, 444, kPlainItem);
    put(letter, 448, 5000);
    ASSERT_TRUE(Dispatch(letter));
    ASSERT_TRUE(ui.IsWindowShown(51));
    TakeObservedCalls();

    Click(51, 3);
    std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(IntAt(sent[0], 8), 4);
    EXPECT_EQ(IntAt(sent[0], 12), 700);

    ui.m_Status.dwMoney = 120;
    Bytes taken = message(457, 16);
    put(taken, 8, 4);
    put(taken, 12, 700);
    ASSERT_TRUE(Dispatch(taken));
    EXPECT_EQ(ShownIds(), std::vector<int>{277});
    EXPECT_EQ(ui.m_Status.dwMoney, 5120u);

    Click(51, 3);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ShownIds(), std::vector<int>{278});
    EXPECT_EQ(ui.m_Status.dwMoney, 5120u);
    ui.m_ListWindows = ListWindows{};
}

// Window 62's start: the numbers kept as bytes, the ticket
// sent with use 282, the pick-up by job; a job that may not play
// automatically is stopped again with message 43.
TEST_F(ServiceWindowsTest, AutoPlayStartsWithLimitedNumbersOrIsRefused) {
    CInterfaceManager& ui = g_InterfaceManager;
    struct Case {
        int nJob;
        bool bAllowed;
        int nPickUp;
    };
    for (const Case c : {Case{2, true, 1}, Case{5, true, 0}, Case{0, false, 0}}) {
        ui.m_AutoPlay.Reset();
        ui.m_nAutoPlayTicket = 4242;
        g_Pc.m_MyEntry.nJob = c.nJob;
        g_Pc.m_nMapWidth = 512;
        g_Pc.m_MyEntry.nCell = 3 * 512 + 40;
        ui.m_EditBox[14].SetText("97");
        ui.m_EditBox[15].SetText("12");
        ui.m_pInterfaceMenu[62].m_Controls[6].m_bToggle = 1;
        ui.m_pInterfaceMenu[62].m_Controls[6].m_nPressed = 1;
        ui.m_pInterfaceMenu[62].m_bShown = 1;
        TakeObservedCalls();
        Click(62, 1);
        std::vector<Bytes> sent = TakeSent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(TypeOf(sent[0]), 319);
        EXPECT_EQ(IntAt(sent[0], 8), 282);
        EXPECT_EQ(IntAt(sent[0], 12), 4242);
        EXPECT_FALSE(ui.IsWindowShown(62));
        const std::vector<int> shown = ShownIds();
        if (c.bAllowed) {
            EXPECT_EQ(shown, std::vector<int>{308}) << c.nJob;
            EXPECT_EQ(ui.m_AutoPlay.m_bActive, 1);
            EXPECT_EQ(ui.m_AutoPlay.m_byNumbers[0], 97);
            EXPECT_EQ(ui.m_AutoPlay.m_byNumbers[1], 12);
            EXPECT_EQ(ui.m_AutoPlay.m_nStartX, 40);
            EXPECT_EQ(ui.m_AutoPlay.m_nStartY, 3);
            EXPECT_EQ(ui.m_AutoPlay.m_nWork[1], 1);
            EXPECT_EQ(ui.m_AutoPlay.m_bPickUp, c.nPickUp) << c.nJob;
        } else {
            EXPECT_EQ(shown, (std::vector<int>{308, 43}));
            EXPECT_EQ(ui.m_AutoPlay.m_bActive, 0);
            EXPECT_EQ(ui.m_AutoPlay.m_byNumbers[0], 0);
        }
    }
}

// The charm window's make button asks once while ready; the material slots
// fill in order and the last filled one empties; window 36's fee follows its
// first material's level (from 50 on it stays).
TEST_F(ServiceWindowsTest, CharmSlotsAndMakeButton) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_bItemOpReady = 1;
    Click(35, 7);
    EXPECT_EQ(ShownIds(), std::vector<int>{169});
    EXPECT_EQ(ui.m_bItemOpReady, 1);

    // Window 36's material test: slot 0 takes the chosen product's code.
    constexpr int kCharm = 0x100F9F9C;
    ui.m_Charm.rows[0].charmCode = kCharm;
    ui.m_Charm.nChosen = 0;
    ui.m_Charm.result.m_Item.nItemCode = kCharm;
    struct Fee {
        int nHigh;
        int nLow;
        int nFee;
    };
    for (const Fee f :
         {Fee{0, 0, 10000}, Fee{2, 8, 40000}, Fee{9, 15, 100000}, Fee{12, 12, 100000}, Fee{11, 0, 130000}}) {
        ui.ClearItemContainers();
        ui.m_Charm.groups[1][0].m_Item = {};
        ui.m_Charm.m_nCharmCount = 0;
        ItemRecord r = Item(kCharm, 8, 2);
        r.nNibbleHigh = f.nHigh;
        r.nNibbleLow = f.nLow;
        ui.PutInventoryItem(r);
        ASSERT_TRUE(ui.PickUpInventoryItem(0, 2));
        Click(36, 12);
        EXPECT_EQ(ui.m_Charm.groups[1][0].m_Item.nSerial, 8);
        EXPECT_EQ(ui.m_Service.nCharmFee, f.nFee) << f.nHigh << "," << f.nLow;
    }
    EXPECT_EQ(ui.m_Charm.m_nCharmCount, 1);
    EXPECT_EQ(ui.m_Charm.m_CharmSlotUsed[1], 1);

    // A code the slot does not take is refused with 168.
    Hold(kPlainItem, 9, 5);
    Click(36, 13);
    EXPECT_EQ(ShownIds(), std::vector<int>{168});
    ui.ClearHeldItem();

    // With a material placed the make button asks (confirmation 4) and the
    // window may not close until the result.
    ui.m_Charm.m_bCharmFlagA = 1;
    Click(36, 7);
    EXPECT_EQ(ShownIds(), std::vector<int>{179});
    EXPECT_EQ(ui.m_bItemOpReady, 0);
    ui.m_pInterfaceMenu[36].m_bShown = 1;
    Click(36, 8);
    EXPECT_TRUE(ui.IsWindowShown(36));
    Click(36, 7);
    EXPECT_TRUE(ShownIds().empty());

    // Only the last filled slot empties.
    Click(36, 12);
    EXPECT_EQ(ui.m_Charm.groups[1][0].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_Charm.m_nCharmCount, 0);
    EXPECT_EQ(ui.m_Charm.m_CharmSlotUsed[1], 0);
}

// Window 35's auto-fill: a click on a slot beyond the filled ones takes the
// first n inventory items of the chosen product's material, or refuses
// with 36 when there are fewer.
TEST_F(ServiceWindowsTest, CharmAutoFillTakesTheFirstItemsOfTheMaterial) {
    CInterfaceManager& ui = g_InterfaceManager;
    constexpr int kStone = 0x10009E0F;
    // The conversation with a charm NPC and its option 31 open the window.
    g_NpcTalk.StartTalk(344, 9000);
    g_NpcTalk.DoServiceAction(31, 0);
    ASSERT_TRUE(ui.IsWindowShown(35));
    Click(35, 21);
    EXPECT_EQ(ui.m_Service.nCharmProduct[0], 0x10009F1B);
    EXPECT_EQ(ui.m_Service.nCharmMaterial[0], kStone);
    for (int i = 0; i < 4; ++i)
        ui.PutInventoryItem(Item(kStone, 20 + i, 10 + 2 * i));
    Click(35, 15); // four items wanted: slot 3
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ui.m_Charm.groups[0][i].m_Item.nSerial, 20 + i) << i;
    EXPECT_EQ(ui.m_Charm.groups[0][4].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_Charm.m_nCharmCount, 4);
    EXPECT_EQ(ui.m_Charm.m_CharmSlotUsed[4], 1);
    EXPECT_TRUE(ShownIds().empty());

    Click(35, 20); // nine wanted, slot 8 not enabled
    EXPECT_EQ(ShownIds(), std::vector<int>{36});
    EXPECT_EQ(ui.m_Charm.m_nCharmCount, 4);

    // Other pages and lines choose nothing; a page step clears the choice.
    Click(35, 10);
    EXPECT_EQ(ui.m_Service.byCharmPage[0], 1);
    EXPECT_EQ(ui.m_Service.nCharmProduct[0], 0);
    Click(35, 10);
    EXPECT_EQ(ui.m_Service.byCharmPage[0], 1);
    Click(35, 22);
    EXPECT_EQ(ui.m_Service.nCharmProduct[0], 0);
}

// A marker of the area map (window 13) sends the teleport of its entry and
// ends the service; while state flag 5 is set it only ends it, with 116.
// The mode window's switches send their modes.
TEST_F(ServiceWindowsTest, AreaMapMarkersTeleportAndModeSwitchesSend) {
    CInterfaceManager& ui = g_InterfaceManager;
    const TeleportDestinations saved = g_TeleportTable[0];
    if (!g_Pc.m_MyCharacter.m_pPcState)
        g_Pc.m_MyCharacter.m_pPcState = std::make_unique<CharPcState>();
    g_TeleportTable[0] = {};
    g_TeleportTable[0].byCount = 2;
    g_TeleportTable[0].Entries[0].byControl = 4;
    g_TeleportTable[0].Entries[1].byControl = 6;
    g_nLastServiceNpcId = 5070;
    struct Case {
        int nControl;
        bool bBlocked; // state flag 5
        int nLine;     // the entry sent, -1 none
        bool bEnds;
    };
    for (const Case c : {Case{7, false, 1, true}, Case{5, false, 0, true}, Case{6, false, -1, false},
                         Case{5, true, -1, true}, Case{1, false, -1, true}}) {
        g_NpcTalk.m_bServiceOpen = 1;
        g_NpcTalk.m_nServiceKind = 0;
        g_Pc.m_MyCharacter.m_pPcState->flags[5] = c.bBlocked ? 1 : 0;
        ui.m_pInterfaceMenu[13].m_bShown = 1;
        Click(13, c.nControl);
        const std::vector<Bytes> sent = TakeSent();
        if (c.nLine < 0) {
            EXPECT_TRUE(sent.empty()) << c.nControl;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.nControl;
            EXPECT_EQ(TypeOf(sent[0]), 273);
            EXPECT_EQ(sent[0][8], 0);
            EXPECT_EQ(sent[0][9], c.nLine);
            EXPECT_EQ(IntAt(sent[0], 12), 5070);
        }
        EXPECT_EQ(ShownIds(), c.bBlocked ? std::vector<int>{116} : std::vector<int>{}) << c.nControl;
        EXPECT_EQ(g_NpcTalk.m_bServiceOpen, c.bEnds ? 0 : 1) << c.nControl;
        EXPECT_EQ(ui.IsWindowShown(13), !c.bEnds) << c.nControl;
    }
    g_Pc.m_MyCharacter.m_pPcState->flags[5] = 0;
    g_NpcTalk.EndService();
    g_TeleportTable[0] = saved;

    for (int control = 1; control <= 4; ++control) {
        Click(22, control);
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << control;
        EXPECT_EQ(TypeOf(sent[0]), 407);
        EXPECT_EQ(sent[0][8], (std::vector<int>{10, 12, 11, 16}[control - 1])) << control;
    }
}

// Window 31's choose-an-item button stays pressed after its click; any
// other click of the window releases it.
TEST_F(ServiceWindowsTest, ChooseAnItemModeStaysPressedUntilTheNextClick) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pInterfaceMenu[31].m_bShown = 1;
    Click(31, 2);
    EXPECT_EQ(ui.m_pInterfaceMenu[31].m_Controls[2].m_nPressed, 1);
    Click(31, 0);
    EXPECT_EQ(ui.m_pInterfaceMenu[31].m_Controls[2].m_nPressed, 0);
}

// Window 48's attachment slot takes the held inventory item (it goes back
// to its slot and counts as placed), and a click with nothing held clears it.
TEST_F(ServiceWindowsTest, MailAttachmentSlotTakesAndClears) {
    CInterfaceManager& ui = g_InterfaceManager;
    Hold(kPlainItem, 31, 6);
    Click(48, 11);
    EXPECT_EQ(ui.m_Service.MailAttachment.m_Item.nSerial, 31);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_TRUE(ui.IsItemPlacedElsewhere(kPlainItem, 31));
    EXPECT_FALSE(ui.PickUpInventoryItem(0, 6));
    Click(48, 11);
    EXPECT_EQ(ui.m_Service.MailAttachment.m_Item.nItemCode, 0);
    EXPECT_FALSE(ui.IsItemPlacedElsewhere(kPlainItem, 31));
}

} // namespace
