// Opening and closing windows: their own steps, the pairs and groups, and
// the requests some of them send.
#include "UiFixture.h"

#include "app/ClientApp.h"
#include "fixtures/ObservedCalls.h"
#include "net/MessageTypes.h"
#include "ui/InterfaceManager.h"

#include <cstring>

namespace {

using uitest::Ctl;

class WindowsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Every window gets 80 controls at 800 x 600 so that the steps have
        // something to act on.
        const std::vector<MenuControl> controls(80, Ctl(0, 0, 10, 10, 5, 5));
        const std::string file = uitest::MenuFile({}, controls);
        for (int n = 0; n < CInterfaceManager::kWindowCount; ++n)
            ui.m_pInterfaceMenu[n].LoadMenuImage(n, reinterpret_cast<const uint8_t*>(file.data()),
                                                 file.size(), MenuScreen::ForSize(0));
    }
    std::vector<int> Shown() const {
        std::vector<int> shown;
        for (int n = 0; n < CInterfaceManager::kWindowCount; ++n)
            if (ui.IsWindowShown(n))
                shown.push_back(n);
        return shown;
    }
    static uint16_t Type(const std::vector<uint8_t>& m) { return static_cast<uint16_t>(m[0] | m[1] << 8); }

    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(WindowsTest, EveryOtherWindowClosesTheGameMenu) {
    for (int n : {12, 6, 40}) {
        ui.OpenWindow(11);
        ui.m_pInterfaceMenu[5].m_Controls[49].m_nPressed = 1;
        ui.OpenWindow(n);
        EXPECT_EQ(ui.IsWindowShown(11), n == 12) << n;
        EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Controls[49].m_nPressed, n == 12 ? 1 : 0) << n;
        ui.CloseWindow(n);
        ui.CloseWindow(11);
    }
}

TEST_F(WindowsTest, ChatLogCollapsesAndStaysShown) {
    CInterfaceMenu& chat = ui.m_pInterfaceMenu[4];
    ui.m_pInterfaceMenu[5].m_Controls[28].m_fY = 400.0f;
    chat.m_Controls[0].m_fY = 300.0f;
    chat.m_Controls[3].m_fY = 310.0f;
    chat.m_Controls[4].m_fY = 420.0f;
    ui.OpenWindow(4);
    ui.CloseWindow(4);
    EXPECT_TRUE(ui.IsWindowShown(4));
    for (int c = 0; c <= 16; ++c)
        EXPECT_EQ(chat.m_Controls[c].m_bHidden, c == 2 || c == 4 || c == 9 ? 0 : 1) << c;
    EXPECT_FLOAT_EQ(chat.m_Controls[2].m_fY, 380.0f);
    EXPECT_FLOAT_EQ(chat.m_Controls[9].m_fY, 420.0f);
    ui.OpenWindow(4);
    for (int c = 0; c <= 16; ++c)
        EXPECT_EQ(chat.m_Controls[c].m_bHidden, c == 4 ? 1 : 0) << c;
    EXPECT_FLOAT_EQ(chat.m_Controls[2].m_fY, 278.0f);
    EXPECT_FLOAT_EQ(chat.m_Controls[9].m_fY, 310.0f);
}

TEST_F(WindowsTest, InventoryAndEquipmentToggleAsAPair) {
    struct Step {
        int toggle;
        std::vector<int> shown;
        int mode;
    };
    const std::vector<Step> steps = {
        {28, {6, 28, 90}, 2}, // 28 opens the pair (and 6 its side window)
        {6, {6, 90}, 1},      // 6 then closes only 28
        {6, {}, 0},           // and itself
        {6, {6, 90}, 1},      //
        {28, {6, 28, 90}, 2}, // 28 opened while 6 is shown: mode 2
        {28, {}, 0},          // 28 closes both (6 closes 28 by its control 14)
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        ui.ToggleWindow(steps[i].toggle);
        EXPECT_EQ(Shown(), steps[i].shown) << i;
        EXPECT_EQ(ui.m_nInventoryViewMode, steps[i].mode) << i;
    }
}

TEST_F(WindowsTest, WindowsThatOpenOrRefuseOthers) {
    // The own private shop keeps window 90 from opening with the inventory.
    ui.OpenWindow(37);
    ui.OpenWindow(6);
    EXPECT_FALSE(ui.IsWindowShown(90));
    ui.CloseWindow(6);
    ui.CloseWindow(37);

    // The billing list does not open over the item mall, and asks for its
    // list otherwise.
    ui.OpenWindow(63);
    ui.OpenWindow(42);
    EXPECT_FALSE(ui.IsWindowShown(42));
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    ui.CloseWindow(63);
    ui.OpenWindow(42);
    EXPECT_TRUE(ui.IsWindowShown(42));
    const auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Type(sent[0]), CP_Item_Billing);
    EXPECT_EQ(sent[0].size(), 16u);
    EXPECT_EQ(ui.m_dwBillingDeadline, 1000000u + 7000u);
    // The item mall closes the billing list.
    ui.OpenWindow(63);
    EXPECT_FALSE(ui.IsWindowShown(42));
}

TEST_F(WindowsTest, ExclusiveGroupKeepsOneOpen) {
    CInterfaceMenu& bar = ui.m_pInterfaceMenu[5];
    for (int n : {8, 14, 17, 19}) {
        ui.OpenWindow(40);
        ui.OpenWindow(n);
        for (int other : {8, 14, 17, 19})
            EXPECT_EQ(ui.IsWindowShown(other), other == n) << n << " " << other;
        EXPECT_EQ(bar.m_Controls[47].m_nPressed, 1) << n;
        // The character and skill windows close the options too.
        EXPECT_EQ(ui.IsWindowShown(40), n == 14 || n == 19) << n;
        ui.CloseWindow(40);
    }
    ui.CloseWindow(19);
    EXPECT_EQ(bar.m_Controls[47].m_nPressed, 0);
    EXPECT_EQ(bar.m_Controls[53].m_nPressed, 0);
}

TEST_F(WindowsTest, CloseGameWindowsEndsTheItemService) {
    ui.m_byItemServiceState = 7;
    for (int n : {9, 21, 45, 31, 64, 77, 6})
        ui.OpenWindow(n);
    ui.CloseGameWindows(1);
    const auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Type(sent[0]), CM_449);
    ASSERT_EQ(sent[0].size(), 20u);
    EXPECT_EQ(sent[0][8], 5);
    EXPECT_EQ(sent[0][9], 7);
    for (size_t i = 10; i < 20; ++i)
        EXPECT_EQ(sent[0][i], 0) << i;
    EXPECT_EQ(Shown(), (std::vector<int>{6, 31, 90}));
    ui.CloseGameWindows(0);
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    EXPECT_EQ(Shown(), (std::vector<int>{6, 90}));
}

TEST_F(WindowsTest, ClosingTheItemServiceWindowGivesTheNormalCursorBack) {
    const uint8_t saved = g_App.m_Settings.bySysMouse;
    g_App.m_Settings.bySysMouse = 0; // the game draws its own cursor
    g_App.m_nSoftCursorKind = 5;
    ui.OpenWindow(31);
    ui.CloseWindow(31);
    EXPECT_EQ(g_App.m_nSoftCursorKind, 0);
    g_App.m_Settings.bySysMouse = 1; // the device cursor: the drawn one is left alone
    g_App.m_nSoftCursorKind = 5;
    ui.OpenWindow(31);
    ui.CloseWindow(31);
    EXPECT_EQ(g_App.m_nSoftCursorKind, 5);
    g_App.m_nSoftCursorKind = 0;
    g_App.m_Settings.bySysMouse = saved;
}

TEST_F(WindowsTest, RequestsOfTradeAndCashShop) {
    ui.OpenWindow(10); // opens the inventory too
    EXPECT_TRUE(ui.IsWindowShown(6));
    EXPECT_EQ(ui.m_nTradePartner, -1);
    uitest::TakeSentMessages();
    ui.CloseWindow(6);
    auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Type(sent[0]), CM_271);
    ASSERT_EQ(sent[0].size(), 20u);
    int32_t value;
    std::memcpy(&value, &sent[0][12], 4);
    EXPECT_EQ(sent[0][8], 5);
    EXPECT_EQ(value, -1);

    ui.OpenWindow(81);
    sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Type(sent[0]), CM_462);
    EXPECT_EQ(sent[0].size(), 28u);
    EXPECT_EQ(ui.m_pInterfaceMenu[81].m_Controls[54].m_bHidden, 1);

    // The purchase window forgets the chosen gift recipient.
    std::memcpy(ui.m_szGiftName, "friend", 7);
    ui.m_nGiftFriend = 3;
    ui.OpenWindow(82);
    EXPECT_EQ(ui.m_szGiftName[0], '\0');
    EXPECT_EQ(ui.m_nGiftFriend, -1);
    ui.CloseWindow(81);
    EXPECT_FALSE(ui.IsWindowShown(82));
}

TEST_F(WindowsTest, LoginAndCreationBoxes) {
    // The remember check box gives the password box the focus.
    ui.m_pInterfaceMenu[0].m_Controls[4].m_nPressed = 1;
    ui.OpenWindow(0);
    EXPECT_EQ(ui.m_EditBox[1].m_bFocus, 1);
    EXPECT_EQ(ui.m_EditBox[0].m_bFocus, 0);
    EXPECT_EQ(ui.m_EditBox[0].m_nLimit, 13);
    ui.m_EditBox[1].SetText("hunter2");
    ui.CloseWindow(0);
    EXPECT_STREQ(ui.m_EditBox[1].GetText(), "");
    EXPECT_EQ(ui.m_EditBox[1].m_bFocus, 0);
    EXPECT_EQ(ui.m_EditBox[1].m_nLimit, 11);
    for (const std::string& call : TakeObservedCalls())
        EXPECT_EQ(call.find("hunter2"), std::string::npos);

    // Character creation places the name box by its control 12 and parks
    // it again when closed.
    ui.m_pInterfaceMenu[3].m_Controls[12].m_fX = 100.7f;
    ui.m_pInterfaceMenu[3].m_Controls[12].m_fY = 50.2f;
    ui.OpenWindow(3);
    const EditBoxPlace& box2 = ui.m_EditBoxPlace[2];
    EXPECT_EQ((std::vector<int>{box2.x, box2.y, box2.nWidth, box2.nHeight}),
              (std::vector<int>{105, 55, 140, 14}));
    EXPECT_EQ(ui.m_EditBox[2].m_bFocus, 1);
    EXPECT_EQ(ui.m_pInterfaceMenu[3].m_Controls[9].m_nPressed, 1);
    ui.CloseWindow(3);
    EXPECT_EQ((std::vector<int>{box2.x, box2.y, box2.nWidth, box2.nHeight}),
              (std::vector<int>{27, 581, 75, 14}));
    EXPECT_EQ(ui.m_nScreenMode, 2);
}

} // namespace
