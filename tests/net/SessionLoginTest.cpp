// The connection object's login steps: the account check, the zone login,
// the reconnects of the close notice, character creation.
#include "LoopbackServer.h"
#include "SessionFixture.h"

#include "app/ClientApp.h"
#include "app/ClientSystemInfo.h"
#include "app/LoginInfo.h"
#include "app/ServerSettings.h"
#include "fixtures/ObservedCalls.h"
#include "net/Md5.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// Stops at the first zero byte but never reads past the field, so text that fills its field
// without a terminator is still read correctly. The id is read with offset 8 and field 33, bytes 8
// to 40, and the password begins right behind it at 41.
std::string TextAt(const Bytes& m, size_t offset, size_t field) {
    return std::string(reinterpret_cast<const char*>(m.data() + offset),
                       strnlen(reinterpret_cast<const char*>(m.data() + offset), field));
}

// The range is half open: from is checked, to is not. The caller must keep to within the message,
// as nothing here checks its size.
bool AllZero(const Bytes& m, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (m[i] != 0)
            return false;
    return true;
}

std::string Md5Of(const std::string& text) {
    Md5 md5;
    return md5.Digest(text.data(), static_cast<uint32_t>(text.size()));
}

class SessionLoginTest : public SessionTest {
protected:
    // The connection's thread works on g_Session, so it has to be ended before the base class puts
    // g_Session back to its start.
    void TearDown() override {
        StopSessionConnection();
        SessionTest::TearDown();
    }
};

// Drives the on-connect step without a socket: the state selects the step, the edit boxes feed it,
// and the queued message is read back with TakeSent.
TEST_F(SessionLoginTest, AccountCheckFromTheLoginWindow) {
    g_InterfaceManager.m_EditBox[0].SetText("hero");
    // The password box keeps at most 10 bytes of what it is given.
    g_InterfaceManager.m_EditBox[1].SetText("a-password-of-26-letters!");
    g_Session.m_nConnectState = CClientSession::kStateLogin;
    g_Session.OnConnect();
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& m = sent[0];
    ASSERT_EQ(m.size(), 100u);
    // The type is little-endian in bytes 0-1. The shift binds tighter than the OR, so this is m[0]
    // | (m[1] << 8); 128 means bytes 0x80 and 0x00.
    EXPECT_EQ(m[0] | m[1] << 8, 128);
    EXPECT_EQ(TextAt(m, 8, 33), "hero");
    EXPECT_EQ(TextAt(m, 41, 33), "a-password");
    // "hero" takes bytes 8 to 11 and its terminator byte 12, so the check starts at 13 and ends
    // with byte 40, the last of the id field. Leftovers of a longer earlier text would show here.
    EXPECT_TRUE(AllZero(m, 8 + 5, 41)) << "the id field is zero behind the text";
    // The password field ends at 41 + 33 = 74; the two bytes up to the int at 76 are padding and
    // must go out as zero.
    EXPECT_TRUE(AllZero(m, 74, 76));
    EXPECT_EQ(IntAt(m, 76), 108);
    EXPECT_EQ(IntAt(m, 80), g_ServerSettings.nAccountCheckFirst);
    EXPECT_TRUE(AllZero(m, 84, 100));
    EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 1);
    EXPECT_EQ(g_InterfaceManager.m_bLoginPending, 1); // until the check's answer
    // Kept for the re-login, and the item-mall pair with the password's digest.
    EXPECT_STREQ(g_LoginInfo.szUserId, "hero");
    EXPECT_STREQ(g_LoginInfo.szPassword, "a-password");
    EXPECT_STREQ(g_App.m_szItemMallId, "hero");
    EXPECT_EQ(g_App.m_szItemMallPassword, Md5Of("a-password"));
}

// The re-login takes id and password from g_LoginInfo instead of the edit boxes, and marks itself
// by a different value at byte 80 than the first check.
TEST_F(SessionLoginTest, ReloginUsesTheKeptIdAndPassword) {
    std::snprintf(g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId), "%s", "twentyfivecharacters-long");
    std::snprintf(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword), "%s", "pw");
    for (int state : {7, 8, 9, 10, 11}) {
        g_Session.m_nConnectState = state;
        // Cleared in each round, so that the 1 expected below can only come from this round's
        // on-connect step.
        g_InterfaceManager.m_bLoginPending = 0;
        g_Session.OnConnect();
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << state;
        EXPECT_EQ(g_InterfaceManager.m_bLoginPending, 1) << state;
        EXPECT_EQ(TextAt(sent[0], 8, 33), "twentyfivecharacters-long");
        EXPECT_EQ(TextAt(sent[0], 41, 33), "pw");
        EXPECT_EQ(IntAt(sent[0], 80), g_ServerSettings.nAccountCheckRelogin) << state;
    }
    // The id has 25 characters and goes out whole in its 33-byte field, but the item-mall copy
    // keeps just the first 20.
    EXPECT_STREQ(g_App.m_szItemMallId, "twentyfivecharacters");
    // In these states the on-connect step queues nothing at all.
    for (int state : {0, 3, 4, 5, 12}) {
        g_Session.m_nConnectState = state;
        g_Session.OnConnect();
        EXPECT_TRUE(TakeSent().empty()) << state;
    }
}

// A box with nothing but spaces counts as empty. The id is checked before the password, so with
// both boxes empty only message 147 appears, not 148.
TEST_F(SessionLoginTest, AccountCheckNeedsAWordInEachBox) {
    struct Case {
        const char* id;
        const char* password;
        int message;
    };
    const Case cases[] = {
        {"", "pw", 147}, {"   ", "pw", 147}, {"hero", "", 148}, {"hero", "  ", 148}, {"", "", 147}};
    for (const Case& c : cases) {
        g_InterfaceManager.m_EditBox[0].SetText(c.id);
        g_InterfaceManager.m_EditBox[1].SetText(c.password);
        // Both flags start at 1 because a refusal has to clear them; otherwise the interface would
        // go on waiting for an answer to a message that was not sent.
        g_InterfaceManager.m_bWaitingReply = 1;
        g_InterfaceManager.m_bLoginPending = 1;
        g_Session.m_nConnectState = CClientSession::kStateLogin;
        g_Session.OnConnect();
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_EQ(TakeObservedCalls(),
                  Calls{"CInterfaceManager::ShowSystemMessage(" + std::to_string(c.message) + ")"});
        EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 0);
        EXPECT_EQ(g_InterfaceManager.m_bLoginPending, 0);
    }
    EXPECT_EQ(g_LoginInfo.szPassword[0], '\0') << "a refused login keeps nothing";
}

// The zone login queues two messages: 263 with the character's id, then 431 with the machine
// description. The id's source depends on the state: the chosen slot's record for kStateZoneLogin,
// the own player entry for kStateZoneRelogin.
TEST_F(SessionLoginTest, ZoneLoginWithTheMachineDescription) {
    // g_HardwareInfo is shared by the whole test program, so its content is kept here and put back
    // at the end.
    ClientSystemInfo saved = g_HardwareInfo;
    std::snprintf(g_HardwareInfo.szAdapter, sizeof(g_HardwareInfo.szAdapter), "%s", "Test Adapter");
    g_HardwareInfo.nPlatformId = 2;
    const ClientSystemInfo before = g_HardwareInfo;
    const int32_t id = 4242;
    // A character record is raw bytes with the id in the first four, hence the memcpy. The play
    // slot set next points at this same record.
    std::memcpy(g_Session.m_CharInfo[2], &id, 4);
    g_InterfaceManager.m_nPlaySlot = 2;
    g_Session.m_nConnectState = CClientSession::kStateZoneLogin;
    g_Session.OnConnect();
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 12u);
    EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 263);
    EXPECT_EQ(IntAt(sent[0], 8), 4242);
    ASSERT_EQ(sent[1].size(), 180u);
    EXPECT_EQ(sent[1][0] | sent[1][1] << 8, 431);
    EXPECT_EQ(IntAt(sent[1], 8), 2);
    EXPECT_EQ(TextAt(sent[1], 20, 128), "Test Adapter");
    // The first 8 bytes are left out because the send stamps the header. The remaining 180 - 8 =
    // 172 bytes must equal the description byte for byte, including padding.
    EXPECT_EQ(std::memcmp(sent[1].data() + 8, reinterpret_cast<const uint8_t*>(&before) + 8, 172), 0);
    EXPECT_EQ(std::memcmp(&g_HardwareInfo, &before, sizeof(before)), 0)
        << "the kept description is not enciphered";

    // Zone login again: the own record's id, no description.
    g_Pc.m_MyEntry.nUnique = 777;
    // The play slot is still 2, whose record holds 4242, so reading 777 below proves that the slot
    // is not used in this state.
    g_Session.m_nConnectState = CClientSession::kStateZoneRelogin;
    g_Session.OnConnect();
    const std::vector<Bytes> again = TakeSent();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(IntAt(again[0], 8), 777);

    // No character chosen: nothing is sent.
    g_InterfaceManager.m_nPlaySlot = -1;
    g_Session.m_nConnectState = CClientSession::kStateZoneLogin;
    g_Session.OnConnect();
    EXPECT_TRUE(TakeSent().empty());
    g_HardwareInfo = saved;
}

// What a closed connection leads to depends on the state at that moment: a message in the world, a
// close request when quitting, and nothing in the states listed at the end.
TEST_F(SessionLoginTest, ClosedNoticeByState) {
    // Emptied first, so that a close message left in the queue cannot be counted.
    plat::ResetMessageQueue();
    int closes = 0;
    plat::SetMessageHandler([&](const plat::Message& m) -> intptr_t {
        closes += m.msg == plat::kMsgClose;
        return 0;
    });
    g_Session.m_nConnectState = CClientSession::kStateInWorld;
    g_Session.OnDisconnect();
    g_Session.OnDisconnect();
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::ShowSystemMessage(16)"}) << "once per process";
    g_Session.m_nConnectState = CClientSession::kStateQuit;
    g_Session.OnDisconnect();
    // The count is read only after the queue was dispatched, so a close request still waiting
    // there has reached the handler.
    plat::DispatchMessages();
    EXPECT_EQ(closes, 1);
    for (int state : {0, 1, 2, 7, 8}) {
        g_Session.m_nConnectState = state;
        g_Session.OnDisconnect();
        EXPECT_EQ(g_Session.m_nConnectState, state);
    }
    EXPECT_TRUE(TakeObservedCalls().empty());
}

// In kStateLeaveLogin the close notice starts the connection to m_szHost and m_nPort. The state
// moves on to kStateZoneLogin when the attempt starts and falls back to kStateLogin when it
// cannot.
TEST_F(SessionLoginTest, LeavingTheLoginServerConnectsToTheZone) {
    nettest::LoopbackServer zone;
    InstallNoticeHandler();
    g_Session.FormatHostAddress(127, 0, 0, 1);
    g_Session.m_nPort = zone.Port();
    g_Session.m_nConnectState = CClientSession::kStateLeaveLogin;
    g_Session.OnDisconnect();
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateZoneLogin);
    nettest::PeerConnection peer = zone.Accept();
    ASSERT_TRUE(peer.IsOpen());
    // While that connection stands a second one cannot start.
    ASSERT_TRUE(WaitConnected());
    g_Session.m_nConnectState = CClientSession::kStateLeaveLogin;
    g_Session.OnDisconnect();
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateLogin);
    // The standing connection must be gone before the port cases; with it, they would fail for the
    // same reason as the attempt above and prove nothing about the port.
    StopSessionConnection();

    // A port that is not one fails the attempt before it starts.
    for (int port : {0, -1, 70000}) {
        g_Session.m_nPort = port;
        g_Session.m_nConnectState = CClientSession::kStateLeaveLogin;
        g_Session.OnDisconnect();
        EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateLogin) << port;
    }
}

// Both server names lead to this machine, so the port is what tells the live server from the test
// server: nLoginPort is set to the one that is expected to be called.
TEST_F(SessionLoginTest, ConnectLoginServer) {
    nettest::LoopbackServer live, test;
    const CServerSettings saved = g_ServerSettings;
    g_ServerSettings.strLiveLoginAddress = "127.0.0.1";
    g_ServerSettings.strTestLoginAddress = "localhost";
    g_ServerSettings.nLoginPort = live.Port();
    InstallNoticeHandler();
    g_InterfaceManager.m_EditBox[0].SetText("hero");
    g_InterfaceManager.m_EditBox[1].SetText("secret");
    g_Session.m_nConnectState = CClientSession::kStateLogin;
    ASSERT_TRUE(g_Session.ConnectLoginServer());
    EXPECT_STREQ(g_Session.m_szHost, "127.0.0.1");
    nettest::PeerConnection peer = live.Accept();
    ASSERT_TRUE(WaitConnected());
    nettest::Bytes first(100);
    ASSERT_TRUE(peer.ReceiveExact(first.data(), first.size()));
    // The bytes on the wire are enciphered, unlike those from TakeSent, so they are deciphered
    // before the type is read.
    first = nettest::Deciphered(first);
    EXPECT_EQ(first[0], 128);

    // While connected the on-connect step runs again: a second account check.
    ASSERT_TRUE(g_Session.ConnectLoginServer());
    nettest::Bytes second(100);
    ASSERT_TRUE(peer.ReceiveExact(second.data(), second.size()));
    second = nettest::Deciphered(second);
    EXPECT_EQ(second[0], 128);
    EXPECT_EQ(IntAt(second, 4), 1) << "the second message of the connection";
    StopSessionConnection();

    // With a login address set, the test login server is used.
    g_ServerSettings.nLoginPort = test.Port();
    // The address itself is not where the connection goes. That one is set is enough to switch
    // from strLiveLoginAddress to strTestLoginAddress.
    g_Session.SetLoginAddress("10.0.0.9");
    EXPECT_EQ(g_Session.HasLoginAddress(), 1);
    InstallNoticeHandler();
    ASSERT_TRUE(g_Session.ConnectLoginServer());
    EXPECT_TRUE(test.Accept().IsOpen());
    g_ServerSettings = saved;
}

TEST_F(SessionLoginTest, CharacterCreation) {
    CInterfaceManager& ui = g_InterfaceManager;
    SetWords({"gm", "-"});
    struct Case {
        int cls, body;
        const char* name;
        bool sent;
        int32_t kind;
        Calls calls;
    };
    // For classes 1 and 2 the body adds (body - 1) << 8 to the kind: class 2 gives 0x01001E with
    // body 1 and 0x01011E with body 2. Class 3 gives 4 whatever the body, so body 0 passes there
    // but is refused for class 1. A bad class or body is refused without a message, a bad name
    // with one or two.
    const Case cases[] = {
        {1, 1, "hero", true, 0x000000, {}},
        {1, 2, "hero", true, 0x000100, {}},
        {2, 1, "hero", true, 0x01001E, {}},
        {2, 2, "hero", true, 0x01011E, {}},
        {3, 0, "hero", true, 0x000004, {}},
        {3, 2, "hero", true, 0x000004, {}},
        {0, 1, "hero", false, 0, {}},
        {1, 0, "hero", false, 0, {}},
        {1, 1, "", false, 0, {"CInterfaceManager::ShowSystemMessage(5)"}},
        {1, 1, "he ro", false, 0, {"CInterfaceManager::ShowSystemMessage(143)"}},
        {1,
         1,
         "thegm",
         false,
         0,
         {"CInterfaceManager::ShowSystemMessage(150)", "CInterfaceManager::ShowSystemMessage(143)"}},
    };
    ui.m_nCreateHairColour = 33; // taken modulo 32
    ui.m_nCreateHairStyle = 2;
    ui.m_nCreateFace = 3;
    for (const Case& c : cases) {
        ui.m_nCreateClass = c.cls;
        ui.m_nCreateBody = c.body;
        ui.m_EditBox[2].SetText(c.name);
        ui.m_bWaitingReply = 0;
        // Set to 2 in each round to show both outcomes: a sent request drops the count to 0, a
        // refused one leaves it alone.
        g_Session.m_nCharCount = 2;
        EXPECT_EQ(g_Session.SendCreateCharacter(), c.sent) << c.cls << c.body << c.name;
        EXPECT_EQ(TakeObservedCalls(), c.calls) << c.name;
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(g_Session.m_nCharCount, c.sent ? 0 : 2);
        EXPECT_EQ(ui.m_bWaitingReply, c.sent ? 1 : 0);
        if (!c.sent)
            continue;
        ASSERT_EQ(sent[0].size(), 28u);
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 131);
        EXPECT_EQ(TextAt(sent[0], 8, 12), c.name);
        EXPECT_EQ(IntAt(sent[0], 20), c.kind) << c.cls << c.body;
        // Hair colour 33 % 32 = 1 goes to bit 10, style 2 to bit 5 and face 3 to bit 0: 1024 + 64
        // + 3 = 1091. Without the modulo the colour would spill into bit 15.
        EXPECT_EQ(IntAt(sent[0], 24), (1 << 10) | (2 << 5) | 3);
    }
    // The helper word is refused before anything else; the name box keeps 10 bytes.
    ui.m_nCreateClass = 1;
    ui.m_nCreateBody = 1;
    ui.m_EditBox[2].SetText((Cp("도우미") + "x").c_str());
    EXPECT_FALSE(g_Session.SendCreateCharacter());
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::ShowSystemMessage(138)"});
    ui.m_EditBox[2].SetText("abcdefghijkl");
    EXPECT_TRUE(g_Session.SendCreateCharacter());
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // Both strings are built with length 12, so the zero bytes count in the comparison: ten
    // letters, then two zeros up to the end of the name field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].data() + 8), 12),
              std::string("abcdefghij\0\0", 12));
}

} // namespace
