// The zone server's connection ends in the middle of a trade: before the
// lost connection's message box shows, the windows that wait on the server
// close and every item shows where it was (the offered item in its
// inventory cell, the item on the cursor back in its cell).
#include "LoopbackServer.h"
#include "SessionFixture.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lostconnectiontradetest {

using namespace sessiontest;

constexpr int kOwnId = 6300;
constexpr int kPartnerId = 6400;
constexpr int kSword = 0x10001101;

void PutInt(Bytes& m, size_t offset, int32_t v) {
    std::memcpy(m.data() + offset, &v, 4);
}

// SM_271: operation, the id it is about, the item's serial and code, the cell.
Bytes Trade(int op, int id, int serial = 0, int code = 0, int cell = 0) {
    Bytes m = PatternMessage(271);
    std::fill(m.begin() + 8, m.end(), 0);
    m[8] = static_cast<uint8_t>(op);
    PutInt(m, 12, id);
    PutInt(m, 16, serial);
    PutInt(m, 20, code);
    m[28] = static_cast<uint8_t>(cell);
    return m;
}

ItemRecord Item(int serial, int position) {
    ItemRecord r = {};
    r.nItemCode = kSword;
    r.nSerial = serial;
    r.nPosition = position;
    r.nDurability = 50;
    return r;
}

class LostConnectionTradeTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_PcTable[41].nUnique = kPartnerId;
        // The lost connection's text is a box with the OK that quits.
        std::snprintf(ui.m_SysMsgTable[16].szText, sizeof(ui.m_SysMsgTable[16].szText), "lost");
        ui.m_SysMsgTable[16].byKind = 2;
        StoreFrameTime(500000);
        InstallNoticeHandler();
    }
    void TearDown() override {
        StopSessionConnection();
        g_App.m_nGameMode = m_nSavedMode;
        g_Pc.m_PcTable[41].nUnique = -1;
        ui.m_SysMsgTable[16] = {};
        ui.HideMessageBox();
        for (int n : {10, 16, 21, 37})
            ui.m_pInterfaceMenu[n].m_bShown = 0;
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        ui.ClearInventoryPages();
        ui.ClearWarehousePages();
        ui.ClearTradeGrids();
        ui.m_bHeldFromWarehouse = 0;
        SessionTest::TearDown();
    }

    CInterfaceManager& ui = g_InterfaceManager;
    int m_nSavedMode = 0;
};

TEST_F(LostConnectionTradeTest, TheTradeClosesAndTheItemsShowWhereTheyWere) {
    nettest::LoopbackServer server;
    ASSERT_TRUE(g_Session.Connect("127.0.0.1", server.Port()));
    nettest::PeerConnection peer = server.Accept();
    ASSERT_TRUE(WaitConnected());
    g_Session.m_nConnectState = CClientSession::kStateInWorld;
    g_App.m_nGameMode = CClientApp::kModeWorld;

    // Three swords in the inventory; the partner's trade opens and the
    // server puts the first one into the own trade cell 0.
    ui.PutInventoryItem(Item(71, 3));
    ui.PutInventoryItem(Item(72, 10));
    ui.PutInventoryItem(Item(73, 30));
    ASSERT_TRUE(Dispatch(Trade(7, kPartnerId)));
    ASSERT_TRUE(Dispatch(Trade(1, kOwnId, 71, kSword, 0)));
    ASSERT_TRUE(Dispatch(Trade(1, kPartnerId, 81, kSword, 2)));
    ASSERT_TRUE(ui.IsWindowShown(10));
    ASSERT_TRUE(ui.IsItemPlacedElsewhere(kSword, 71)) << "the offered sword is set aside";
    // The second sword is on the cursor (its cells are free), a request is
    // out, and the player's own shop window waits on the server too.
    ASSERT_TRUE(ui.PickUpInventoryItem(0, 10));
    ASSERT_EQ(ui.m_Inventory[0].cells[10].occupied, -1);
    ui.m_bWaitingReply = 1;
    ui.OpenWindow(37);
    TakeObservedCalls();

    // The server goes away without a word.
    peer.Close();
    ASSERT_TRUE(PumpUntil([] { return g_InterfaceManager.m_nMessageBoxAction == 1; }));

    EXPECT_FALSE(ui.IsWindowShown(10)) << "the trade window closed";
    EXPECT_FALSE(ui.IsWindowShown(37)) << "the shop window closed";
    EXPECT_EQ(ui.m_nTradePartner, -1);
    for (const CItemSlot& slot : ui.m_TradeOwn.slots)
        EXPECT_EQ(slot.m_Item.nItemCode, 0);
    for (const CItemSlot& slot : ui.m_TradePartner.slots)
        EXPECT_EQ(slot.m_Item.nItemCode, 0);
    EXPECT_FALSE(ui.IsItemPlacedElsewhere(kSword, 71)) << "the offered sword shows in its cell";
    EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nSerial, 71);
    EXPECT_EQ(ui.m_Inventory[0].cells[3].occupied, 1);
    EXPECT_EQ(ui.m_bItemHeld, 0) << "the cursor is empty";
    EXPECT_EQ(ui.m_Inventory[0].slots[10].m_Item.nSerial, 72);
    EXPECT_EQ(ui.m_Inventory[0].cells[10].occupied, 1) << "the held sword is back in its cell";
    EXPECT_EQ(ui.m_Inventory[0].slots[30].m_Item.nSerial, 73);
    EXPECT_EQ(ui.m_bWaitingReply, 0) << "nothing waits for a reply";
    EXPECT_TRUE(ui.IsWindowShown(12)) << "the box shows after the windows closed";
    const std::vector<std::string> calls = TakeObservedCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CInterfaceManager::ShowSystemMessage(16)"), 1);
}

// A sword taken up from the warehouse goes back to its warehouse cell.
TEST_F(LostConnectionTradeTest, AnItemTakenFromTheWarehouseGoesBack) {
    nettest::LoopbackServer server;
    ASSERT_TRUE(g_Session.Connect("127.0.0.1", server.Port()));
    nettest::PeerConnection peer = server.Accept();
    ASSERT_TRUE(WaitConnected());
    g_Session.m_nConnectState = CClientSession::kStateInWorld;
    g_App.m_nGameMode = CClientApp::kModeWorld;

    ui.OpenWindow(21);
    ui.PutWarehouseItem(Item(90, 12), 12);
    ui.PickUpWarehouseItem(12);
    ASSERT_EQ(ui.m_bHeldFromWarehouse, 1);
    ASSERT_EQ(ui.m_Warehouse[0].cells[12].occupied, -1);

    peer.Close();
    ASSERT_TRUE(PumpUntil([] { return g_InterfaceManager.m_nMessageBoxAction == 1; }));
    EXPECT_FALSE(ui.IsWindowShown(21));
    EXPECT_EQ(ui.m_bHeldFromWarehouse, 0);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_Warehouse[0].slots[12].m_Item.nSerial, 90);
    EXPECT_EQ(ui.m_Warehouse[0].cells[12].occupied, 1);
}

} // namespace lostconnectiontradetest
