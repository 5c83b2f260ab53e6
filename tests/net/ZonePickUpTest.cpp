// Picking up an item from the ground, in process against the local test
// server (a child process): the zone's drop step puts an item two cells
// from the character; a click on it picks it up, and a pick-up of an item
// that is gone (or out of reach) is refused by the server with a server
// message that the screen shows.
#include "ZoneFixture.h"
#include "e2e/ChildProcess.h"

#include "app/ClientApp.h"
#include "app/WorldInputMessages.h"
#include "app/WorldLock.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace sessiontest;

// Map 1 has 64 cells a row; the sample characters stand at 20,24. The drop
// steps give each item the unique id 900000 + its cell.
constexpr int kPickW = 64;
constexpr int32_t kItem = 0x10009D00;
constexpr const char* kPickUpZone = R"(map 1 64
patrol 60000
step 300 drop 0x10009D00 22,24 0
step 300 drop 0x10009D00 20,34 0
step 300 drop 0x10009D00 27,24 0
)";
constexpr int32_t kNearUnique = 900000 + 24 * kPickW + 22;
constexpr int32_t kFarUnique = 900000 + 34 * kPickW + 20;
constexpr int32_t kEastUnique = 900000 + 24 * kPickW + 27;
constexpr int kGoneMsg = 20; // the server messages of a refused pick-up
constexpr int kTooFarMsg = 21;

class ZonePickUpTest : public zonetest::ZoneTest {
protected:
    ZonePickUpTest() : ZoneTest("verholt-zone-pick-up") {}
    void SetUp() override {
        ZoneTest::SetUp();
        OpenMapPack();
        WriteZone(kPickUpZone);
        // The sample's texts of the two refusals (notices).
        for (int id : {kGoneMsg, kTooFarMsg}) {
            SvrMsgEntry& e = g_InterfaceManager.m_SvrMsgTable[id];
            std::snprintf(e.szText, sizeof(e.szText), "refusal %d", id);
            e.byKind = 1;
        }
        g_InterfaceManager.m_nLastServerMsg = CInterfaceManager::kNoServerMsg;
    }
    void TearDown() override {
        StopClient();
        for (int id : {kGoneMsg, kTooFarMsg})
            g_InterfaceManager.m_SvrMsgTable[id] = {};
        g_InterfaceManager.m_nLastServerMsg = CInterfaceManager::kNoServerMsg;
        g_InterfaceManager.m_NoticePanel.ClearChannel(0);
        g_InterfaceManager.m_NoticePanel.ClearQueue();
        g_Map.ResetDroppedItems();
        ZoneTest::TearDown();
    }

    bool Recorded(const std::string& text) const { return Record().find(text) != std::string::npos; }
    // The server may write a line after the message the client already acted on.
    bool RecordedSoon(e2e::Child& server, const std::string& text) const {
        return e2e::WaitForText(m_dir.path / "record.txt", text, server, e2e::kStartTimeoutMs);
    }

    static int Slot(int32_t nUnique) {
        for (int i = 0; i < CMap::kDroppedItems; ++i)
            if (g_Map.m_DroppedItems[i].nItemCode == kItem && g_Map.m_DroppedItems[i].nUnique == nUnique)
                return i;
        return -1;
    }
    // A pick-up request as the client sends it, for an item it knows.
    static void SendPickUp(int32_t nUnique, int nCell) {
        PickUpItemMsg msg = {};
        msg.header.wType = CM_PICKUP_ITEM;
        msg.nItemCode = kItem;
        msg.nUnique = nUnique;
        msg.nCell = nCell;
        ASSERT_EQ(g_Session.m_NetClient.Send(&msg, sizeof(msg)), 1);
    }
    static std::string NoticeText() { return g_InterfaceManager.m_NoticePanel.Channel(0).szText; }

    void Enter(e2e::Child& server) {
        ASSERT_TRUE(EnterZone(server));
        ASSERT_TRUE(FramesUntil([] {
            return g_App.m_nGameMode == CClientApp::kModeWorld && Slot(kNearUnique) >= 0 &&
                   Slot(kFarUnique) >= 0;
        })) << Record();
    }
};

// A click on the item two cells east (within reach, four cells): the
// character stops and picks it up; the server takes it off the ground.
TEST_F(ZonePickUpTest, AClickOnTheItemTwoCellsAwayPicksItUp) {
    e2e::Child server;
    ASSERT_NO_FATAL_FAILURE(Enter(server));
    {
        std::lock_guard world(g_csWorld);
        CharAction pick = {};
        pick.Clear();
        pick.code = 288;
        pick.kind = kItem;
        pick.uniq = kNearUnique;
        pick.cellX = 22;
        pick.cellZ = 24;
        g_Pc.m_MyCharacter.SetActionEvent(pick);
    }
    ASSERT_TRUE(FramesUntil([] { return Slot(kNearUnique) < 0; })) << Record();
    EXPECT_TRUE(RecordedSoon(server, "pick-up of item " + std::to_string(kItem) + "/" +
                                         std::to_string(kNearUnique) + ": taken"))
        << Record();
    EXPECT_TRUE(Recorded("send SM_307")) << Record();
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Pos.cell[0].cellX, 20) << "no walk";
    EXPECT_GE(Slot(kFarUnique), 0) << "the far item still lies";
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// A click on the item seven cells east: the character walks toward it with
// the pick-up queued, and the pick-up goes out once it stands within four
// cells; the server takes the item off the ground.
TEST_F(ZonePickUpTest, AClickOnAFartherItemWalksIntoReachAndPicksItUp) {
    e2e::Child server;
    ASSERT_NO_FATAL_FAILURE(Enter(server));
    ASSERT_TRUE(FramesUntil([] { return Slot(kEastUnique) >= 0; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        CharAction pick = {};
        pick.Clear();
        pick.code = 288;
        pick.kind = kItem;
        pick.uniq = kEastUnique;
        pick.cellX = 27;
        pick.cellZ = 24;
        g_Pc.m_MyCharacter.SetActionEvent(pick);
        EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 257) << "walks";
        EXPECT_EQ(g_Pc.m_MyCharacter.m_NextAction.code, 288) << "the pick-up waits behind the walk";
    }
    ASSERT_TRUE(FramesUntil([] { return Slot(kEastUnique) < 0; })) << Record();
    EXPECT_TRUE(RecordedSoon(server, "pick-up of item " + std::to_string(kItem) + "/" +
                                         std::to_string(kEastUnique) + ": taken"))
        << Record();
    // The walk ended within reach, short of the item's cell.
    ASSERT_TRUE(FramesUntil([] { return g_Pc.m_MyCharacter.m_Action.code == 0; })) << Record();
    const CharCell& here = g_Pc.m_MyCharacter.m_Pos.cell[0];
    EXPECT_LE(std::abs(27 - here.cellX), 4);
    EXPECT_LE(std::abs(24 - here.cellZ), 4);
    EXPECT_LT(here.cellX, 27) << "stopped short of the item";
    // It stands on that cell: the walk's end ran (its motion here has one frame).
    EXPECT_EQ(static_cast<int>(g_Pc.m_MyCharacter.m_matWorld.m[3][0] / 8.0f), here.cellX);
    EXPECT_EQ(static_cast<int>(g_Pc.m_MyCharacter.m_matWorld.m[3][2] / 8.0f), here.cellZ);
    EXPECT_GE(Slot(kNearUnique), 0) << "the near item still lies";
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// A refused pick-up says why on the screen: the far item is out of reach,
// an item that no longer lies there is gone.
TEST_F(ZonePickUpTest, ARefusedPickUpShowsWhy) {
    e2e::Child server;
    ASSERT_NO_FATAL_FAILURE(Enter(server));
    SendPickUp(kFarUnique, 34 * kPickW + 20);
    ASSERT_TRUE(FramesUntil([] { return g_InterfaceManager.m_nLastServerMsg == kTooFarMsg; })) << Record();
    EXPECT_EQ(NoticeText(), "refusal 21");
    EXPECT_TRUE(Recorded(": not near")) << Record();
    EXPECT_GE(Slot(kFarUnique), 0) << "still on the ground";

    // An item the server does not have (taken by someone else meanwhile).
    SendPickUp(kNearUnique + 1, 24 * kPickW + 23);
    ASSERT_TRUE(FramesUntil([] { return g_InterfaceManager.m_nLastServerMsg == kGoneMsg; })) << Record();
    EXPECT_EQ(std::string(g_InterfaceManager.m_NoticePanel.QueuedText(0)), "refusal 20")
        << "waits for the first notice to run out";
    EXPECT_TRUE(Recorded(": not lying")) << Record();
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace
