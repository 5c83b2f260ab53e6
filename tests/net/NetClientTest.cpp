/*
 * Runs CNetClient over loopback sockets against a server that a second thread plays. Connect
 * starts a connection thread whose notices go through the message queue; Pump dispatches them on
 * the test thread, where the fixture records them. Received bytes pass the client's receive ring
 * and are taken with PopReceived, while sent ones pass the send ring and are deciphered by the
 * peer. Peers and tests wait for each other through the client's counters and its debug console
 * texts, so the wording of those texts matters. The size table, connect time-out and quit byte are
 * globals that the fixture resets.
 */
#include "LoopbackServer.h"
#include "NetMessages.h"

#include "app/DebugConsole.h"
#include "app/ServerSettings.h"
#include "net/MessageSizeTable.h"
#include "net/NetClient.h"
#include "platform/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using nettest::Bytes;
using nettest::Deciphered;
using nettest::Enciphered;
using nettest::HeaderOf;
using nettest::kWaitMs;
using nettest::LoopbackServer;
using nettest::MakeMessage;
using nettest::PeerConnection;
using nettest::WaitUntil;

constexpr uint16_t kSmall = 300;      // 20 bytes
constexpr uint16_t kHeaderOnly = 301; // 8 bytes
constexpr uint16_t kLarge = 130;      // 2664 bytes
// The fixture leaves this type's table entry at 0, which marks a type without a size.
constexpr uint16_t kNoSize = 299;

// lParam separates the two close notices: 0 ends a connection that stood, 1 an attempt that never
// became one. The defaulted comparison lets tests compare whole lists, order included.
struct Notice {
    uint32_t msg;
    intptr_t lParam;
    bool operator==(const Notice&) const = default;
};
const Notice kConnected{kNetMsgConnected, 0};
const Notice kClosed{kNetMsgClosed, 0};
const Notice kConnectFailed{kNetMsgClosed, 1};

// GoogleTest finds this function through the namespace of Notice and prints, for example,
// closed(1) in place of raw bytes.
void PrintTo(const Notice& n, std::ostream* os) {
    *os << (n.msg == kNetMsgConnected ? "connected" : "closed") << "(" << n.lParam << ")";
}

// These are searched for as parts of the logged texts. If the client words them differently, the
// tests wait until their time-out and then fail.
constexpr const char* kRecvFullLog = "RecvRing full";
constexpr const char* kSendWaitLog = "SendRing full : waiting";
// Logged after the connect notice, as the network loop starts.
constexpr const char* kLoopStartLog = "SendMessage : BN_CONNECT";

// The debug console's texts (any thread).
std::mutex g_LogLock;
std::vector<std::string> g_LogTexts;
// Runs on whichever thread logs, hence the lock. The text is copied, so the pointer need only last
// for the call.
void ObserveLog(const char* pszText) {
    std::lock_guard lock(g_LogLock);
    g_LogTexts.emplace_back(pszText);
}
// Counts texts, not hits: one that contains the part twice counts once.
int LogCount(const char* pszPart) {
    std::lock_guard lock(g_LogLock);
    return static_cast<int>(std::count_if(g_LogTexts.begin(), g_LogTexts.end(), [&](const std::string& t) {
        return t.find(pszPart) != std::string::npos;
    }));
}
bool LogSeen(const char* pszPart) {
    return LogCount(pszPart) > 0;
}

// The test thread plays the main window: it handles the notices and takes
// the received messages.
class NetClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetMessageQueue();
        // The byte count comes from m_SavedSizes, so both arrays have to keep the same
        // kMessageTypeCount entries.
        std::memcpy(m_SavedSizes, g_MessageSizeTable, sizeof(m_SavedSizes));
        // With the rest of the table at 0, the tests depend on no real message sizes, just on the
        // three types set here.
        std::fill(std::begin(g_MessageSizeTable), std::end(g_MessageSizeTable), 0);
        g_MessageSizeTable[kSmall] = 20;
        g_MessageSizeTable[kHeaderOnly] = 8;
        g_MessageSizeTable[kLarge] = 2664;
        m_nSavedTimeout = g_ServerSettings.nConnectTimeoutMs;
        g_bNetQuit = 0;
        {
            std::lock_guard lock(g_LogLock);
            g_LogTexts.clear();
        }
        // Set after the old texts are gone and before the client exists, so the log holds this
        // test's lines from the client's first one on.
        g_DebugConsole.SetTextObserver(&ObserveLog);
        client = std::make_unique<CNetClient>();
        ASSERT_EQ(client->Init(&m_Window, 0), 1);
        plat::SetMessageHandler([this](const plat::Message& m) -> intptr_t {
            EXPECT_EQ(m.wParam, 0u);
            // Recorded before onNotice runs, so a callback or a Pump condition already finds the
            // notice in the list.
            notices.push_back({m.msg, m.lParam});
            if (onNotice)
                onNotice(m);
            return 0;
        });
    }

    void TearDown() override {
        client->StopNetThread();
        // The queue is shut down before the join. A network thread still waiting for a notice to
        // be handled would get no help from this thread, which dispatches nothing while it joins.
        plat::ShutdownMessageQueue();
        client->JoinNetThread();
        client.reset();
        // Removed after the client is gone, as its thread may log until it is joined.
        g_DebugConsole.SetTextObserver(nullptr);
        plat::SetMessageHandler(nullptr);
        plat::ResetMessageQueue();
        std::memcpy(g_MessageSizeTable, m_SavedSizes, sizeof(m_SavedSizes));
        g_ServerSettings.nConnectTimeoutMs = m_nSavedTimeout;
        g_bNetQuit = 0;
    }

    // Handles notices until the condition holds.
    bool Pump(const std::function<bool()>& condition, int timeoutMs = kWaitMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Notices are handled before the condition is tested, and the condition before the
            // deadline. A condition met in the last round therefore still counts as success, and
            // the queue is handled at least once.
            plat::DispatchMessages();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Waits in short steps, since a condition can turn true without a notice, for example
            // through a log text or a received message.
            plat::WaitForMessages(2);
        }
    }

    int Count(const Notice& n) const {
        return static_cast<int>(std::count(notices.begin(), notices.end(), n));
    }

    // Handles notices until the nth close notice, then waits for the
    // connection thread, which has nothing left to send after it.
    bool PumpUntilClosed(int nth = 1) {
        // Both kinds of close notice count, so this also serves tests of failed attempts. With nth
        // = 2 it waits past a first close after which the handler has reconnected.
        bool ok = Pump([&] { return Count(kClosed) + Count(kConnectFailed) >= nth; });
        client->JoinNetThread();
        return ok;
    }

    void PopAll() {
        // Takes what is there and does not wait; null means the ring is empty. The bytes are
        // copied because the slot belongs to the client's ring.
        while (NetSlot* slot = client->PopReceived())
            popped.emplace_back(slot->data, slot->data + slot->nLength);
    }

    std::unique_ptr<CNetClient> client;
    std::vector<Notice> notices;
    std::function<void(const plat::Message&)> onNotice;
    std::vector<Bytes> popped;

private:
    int m_Window = 0;
    int32_t m_SavedSizes[kMessageTypeCount];
    int m_nSavedTimeout = 0;
};

TEST_F(NetClientTest, InitNeedsAWindow) {
    CNetClient other;
    EXPECT_EQ(other.Init(nullptr, 0), 0);
}

TEST_F(NetClientTest, FailedAttemptsGiveOneConnectFailedNotice) {
    struct Case {
        const char* name;
        const char* host;
        uint16_t port;
    } cases[] = {{"refused", "127.0.0.1", nettest::ClosedPort()}, {"unresolvable", "", 3100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        // Connect returns 1 even for an attempt that fails later: the attempt runs on its own
        // thread, and its failure shows up as a notice.
        ASSERT_EQ(client->Connect(c.host, c.port), 1);
        ASSERT_TRUE(PumpUntilClosed());
        // The thread has ended, so a second notice would already be queued. This round brings it
        // out before the list is compared.
        plat::DispatchMessages();
        EXPECT_EQ(notices, std::vector<Notice>{kConnectFailed});
        EXPECT_FALSE(client->IsConnected());
    }
}

TEST_F(NetClientTest, HostNameIsLookedUp) {
    LoopbackServer server;
    // Declared after the server, so it is destroyed first: the jthread joins while the server it
    // uses still exists.
    std::jthread peer([&] {
        PeerConnection conn = server.Accept();
        EXPECT_TRUE(conn.IsOpen());
        conn.Close();
    });
    ASSERT_EQ(client->Connect("localhost", server.Port()), 1);
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(notices, (std::vector<Notice>{kConnected, kClosed}));
}

TEST_F(NetClientTest, HangingConnectGivesUpAfterTheTimeOut) {
    LoopbackServer server(0);
    nettest::PlainClient filler(server.Port()); // the listener takes no further connection
    // Far below the default, so the attempt ends by its own time-out within the wait; TearDown
    // puts the old value back.
    g_ServerSettings.nConnectTimeoutMs = 200;
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    EXPECT_EQ(client->Connect("127.0.0.1", server.Port()), 0) << "a second attempt while one runs";
    ASSERT_TRUE(PumpUntilClosed());
    // The second Connect, refused with 0, adds no notice of its own.
    EXPECT_EQ(notices, std::vector<Notice>{kConnectFailed});
}

TEST_F(NetClientTest, CloseRequestEndsAHangingConnect) {
    LoopbackServer server(0);
    nettest::PlainClient filler(server.Port());
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    EXPECT_EQ(client->RequestClose(), 1);
    // well inside the default time-out of 10 s
    ASSERT_TRUE(PumpUntilClosed());
    // An attempt cut short by a request counts as failed, so lParam is 1 and no connect notice
    // precedes it.
    EXPECT_EQ(notices, std::vector<Notice>{kConnectFailed});
}

TEST_F(NetClientTest, EveryEndOfAConnectionGivesOneCloseNotice) {
    enum class End { PeerCloses, CloseRequested, QuitByte };
    for (End end : {End::PeerCloses, End::CloseRequested, End::QuitByte}) {
        SCOPED_TRACE(static_cast<int>(end));
        notices.clear();
        // Keeps the rounds independent of their order, since nothing else clears the quit byte
        // between them.
        g_bNetQuit = 0;
        LoopbackServer server;
        std::jthread peer([&] {
            PeerConnection conn = server.Accept();
            ASSERT_TRUE(conn.IsOpen());
            if (end == End::PeerCloses)
                conn.Close();
            else
                EXPECT_TRUE(conn.WaitClosed());
        });
        // while the connect notice is handled the connection stands
        bool connectedInNotice = false;
        // IsConnected is read inside the notice, not after it, because handlers already send from
        // there.
        onNotice = [&](const plat::Message& m) {
            if (m.msg == kNetMsgConnected)
                connectedInNotice = client->IsConnected();
        };
        ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
        // The two ends started below must meet a standing connection. A close requested during the
        // attempt would give the connect-failed notice instead.
        ASSERT_TRUE(Pump([&] { return Count(kConnected) == 1; }));
        EXPECT_TRUE(connectedInNotice);
        if (end == End::CloseRequested)
            client->RequestClose();
        if (end == End::QuitByte)
            g_bNetQuit = 1;
        ASSERT_TRUE(PumpUntilClosed());
        plat::DispatchMessages();
        EXPECT_EQ(notices, (std::vector<Notice>{kConnected, kClosed}));
        EXPECT_FALSE(client->IsConnected());
    }
}

TEST_F(NetClientTest, MessageSplitAtEveryPositionArrivesOnceWhole) {
    LoopbackServer server;
    const int size = g_MessageSizeTable[kSmall];
    std::jthread peer([&] {
        PeerConnection conn = server.Accept();
        ASSERT_TRUE(conn.IsOpen());
        // Cuts the 20-byte message after 1 to 19 bytes. The peer sends the rest once the client
        // holds exactly the first part; without that wait both parts could arrive in one read and
        // the cut would test nothing.
        for (int split = 1; split < size; ++split) {
            // Messages are numbered from 0, so the one cut after byte 1 carries sequence 0. The
            // cut also goes in as the content byte, which makes each message different.
            Bytes wire = Enciphered(MakeMessage(kSmall, size, static_cast<uint8_t>(split), split - 1));
            ASSERT_TRUE(conn.SendAll(wire.data(), static_cast<size_t>(split)));
            ASSERT_TRUE(WaitUntil([&] { return client->GetPendingBytes() == split; })) << split;
            ASSERT_TRUE(conn.SendAll(wire.data() + split, static_cast<size_t>(size - split)));
            // GetRecvSeq counts whole messages: after the one cut at 5 it is 5. Waiting for it
            // keeps the next first part from joining this message's rest.
            ASSERT_TRUE(WaitUntil([&] { return client->GetRecvSeq() == split; })) << split;
        }
    });
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    ASSERT_TRUE(Pump([&] {
        // Messages are taken inside the condition, so popped grows while Pump waits, up to the 19
        // cuts.
        PopAll();
        return popped.size() >= static_cast<size_t>(size - 1);
    }));
    ASSERT_EQ(popped.size(), static_cast<size_t>(size - 1));
    for (int split = 1; split < size; ++split)
        EXPECT_EQ(popped[static_cast<size_t>(split - 1)],
                  MakeMessage(kSmall, size, static_cast<uint8_t>(split), split - 1))
            << split;
}

TEST_F(NetClientTest, SeveralMessagesInOneSendAndAShortTailWaits) {
    LoopbackServer server;
    const std::vector<Bytes> plain = {MakeMessage(kSmall, 20, 1, 0), MakeMessage(kLarge, 2664, 2, 1),
                                      MakeMessage(kHeaderOnly, 8, 3, 2), MakeMessage(kSmall, 20, 4, 3)};
    std::jthread peer([&] {
        PeerConnection conn = server.Accept();
        ASSERT_TRUE(conn.IsOpen());
        Bytes wire;
        for (const Bytes& p : plain) {
            Bytes e = Enciphered(p);
            wire.insert(wire.end(), e.begin(), e.end());
        }
        // In all 20 + 2664 + 8 + 20 = 2712 bytes. The first send carries 2712 - 13 = 2699: three
        // whole messages and 7 bytes, which is one less than a header.
        const size_t tail = 20 - 7; // the last message lacks 13 bytes, 7 are there
        ASSERT_TRUE(conn.SendAll(wire.data(), wire.size() - tail));
        ASSERT_TRUE(WaitUntil([&] { return client->GetRecvSeq() == 3 && client->GetPendingBytes() == 7; }));
        ASSERT_TRUE(conn.SendAll(wire.data() + wire.size() - tail, tail));
    });
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    ASSERT_TRUE(Pump([&] {
        PopAll();
        return popped.size() >= plain.size();
    }));
    EXPECT_EQ(popped, plain);
}

TEST_F(NetClientTest, UnknownTypeEndsTheConnection) {
    // kNoSize has an entry of 0 in the table. The other two must end the connection just the same,
    // and 0xFFFF is the highest number a 16-bit type can hold.
    for (uint16_t badType : {kNoSize, uint16_t(512), uint16_t(0xFFFF)}) {
        SCOPED_TRACE(badType);
        notices.clear();
        popped.clear();
        LoopbackServer server;
        std::jthread peer([&] {
            PeerConnection conn = server.Accept();
            ASSERT_TRUE(conn.IsOpen());
            Bytes wire = Enciphered(MakeMessage(kSmall, 20, 1, 0));
            Bytes bad = Enciphered(MakeMessage(badType, 4000, 2, 1));
            // A valid message, but it follows one whose length the client cannot know, so its
            // start cannot be found and it must not be delivered.
            Bytes after = Enciphered(MakeMessage(kSmall, 20, 3, 2));
            wire.insert(wire.end(), bad.begin(), bad.end());
            wire.insert(wire.end(), after.begin(), after.end());
            ASSERT_TRUE(conn.SendAll(wire.data(), wire.size()));
            EXPECT_TRUE(conn.WaitClosed());
        });
        ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
        ASSERT_TRUE(PumpUntilClosed());
        plat::DispatchMessages();
        EXPECT_EQ(notices, (std::vector<Notice>{kConnected, kClosed}));
        PopAll();
        EXPECT_EQ(popped, std::vector<Bytes>{MakeMessage(kSmall, 20, 1, 0)});
    }
}

TEST_F(NetClientTest, MessagesBeforeAPeerCloseAreStillDelivered) {
    LoopbackServer server;
    std::jthread peer([&] {
        PeerConnection conn = server.Accept();
        ASSERT_TRUE(conn.IsOpen());
        Bytes wire = Enciphered(MakeMessage(kSmall, 20, 9, 0));
        ASSERT_TRUE(conn.SendAll(wire.data(), wire.size()));
        conn.Close();
    });
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    ASSERT_TRUE(PumpUntilClosed());
    // Taken after the close notice on purpose: the end of a connection must leave the messages
    // already in the ring.
    PopAll();
    EXPECT_EQ(popped, std::vector<Bytes>{MakeMessage(kSmall, 20, 9, 0)});
}

// While the connect notice is handled no network loop runs to empty the
// ring: a full ring refuses the message there (waiting would never end).
TEST_F(NetClientTest, FullSendRingRefusesTheNextMessageDuringTheConnectNotice) {
    LoopbackServer server;
    constexpr int kQueued = CNetClient::kSendSlots;
    std::atomic<bool> drained{false};
    std::vector<Bytes> received;
    std::jthread peer([&] {
        PeerConnection conn = server.Accept();
        ASSERT_TRUE(conn.IsOpen());
        // Reads one message more than the ring holds. The last one is the extra message sent after
        // drained is set, not the one refused during the notice.
        for (int i = 0; i <= kQueued; ++i) {
            Bytes wire(20);
            ASSERT_TRUE(conn.ReceiveExact(wire.data(), wire.size())) << i;
            received.push_back(Deciphered(wire));
            if (i + 1 == kQueued)
                drained = true;
        }
    });
    // The on-connect step queues before the network loop runs.
    std::vector<Bytes> buffers;
    std::vector<int> results;
    onNotice = [&](const plat::Message& m) {
        if (m.msg != kNetMsgConnected)
            return;
        // Queued before the network loop runs.
        for (int i = 0; i <= kQueued; ++i) {
            // The buffers are kept because Send works in place, which is checked below. 0xDEAD and
            // 0xBEEF stand where Send puts its own sequence number and reserved value, so it shows
            // whether it wrote them.
            buffers.push_back(MakeMessage(kSmall, 20, static_cast<uint8_t>(i), 0xDEAD, 0xBEEF));
            results.push_back(client->Send(buffers.back().data(), 20));
        }
    };
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    // Once the peer has read a full ring of messages the network loop is running, so the extra
    // send below finds a slot or can wait for one.
    ASSERT_TRUE(Pump([&] { return drained.load(); }));
    ASSERT_EQ(results.size(), static_cast<size_t>(kQueued + 1));
    EXPECT_EQ(std::count(results.begin(), results.end(), 1), kQueued);
    EXPECT_EQ(results.back(), 0);
    EXPECT_EQ(buffers.back(), MakeMessage(kSmall, 20, kQueued, 0xDEAD, 0xBEEF)) << "refused buffer changed";
    // A queued buffer holds the stamped, enciphered message.
    EXPECT_EQ(Deciphered(buffers[0]), MakeMessage(kSmall, 20, 0, 0, 0));

    Bytes extra = MakeMessage(kSmall, 20, 200);
    EXPECT_EQ(client->Send(extra.data(), 20), 1);
    // The peer fills received without a lock, so it has to be joined before the list is read.
    peer.join();
    ASSERT_EQ(received.size(), static_cast<size_t>(kQueued + 1));
    for (int i = 0; i < kQueued; ++i)
        EXPECT_EQ(received[static_cast<size_t>(i)], MakeMessage(kSmall, 20, static_cast<uint8_t>(i), i, 0))
            << i;
    // The refused message never left and did not use up a sequence number.
    EXPECT_EQ(received.back(), MakeMessage(kSmall, 20, 200, kQueued, 0));
}

// Right after the connect notice, before the network loop has started, a
// send into a ring filled by the notice's handler waits for a slot.
TEST_F(NetClientTest, ASendRightAfterTheConnectNoticeWaitsForASlot) {
    LoopbackServer server;
    constexpr int kQueued = CNetClient::kSendSlots;
    std::vector<Bytes> received;
    std::jthread peer([&] {
        PeerConnection conn = server.Accept();
        ASSERT_TRUE(conn.IsOpen());
        for (int i = 0; i <= kQueued; ++i) {
            Bytes wire(20);
            ASSERT_TRUE(conn.ReceiveExact(wire.data(), wire.size())) << i;
            received.push_back(Deciphered(wire));
        }
    });
    int queuedInNotice = 0;
    onNotice = [&](const plat::Message& m) {
        if (m.msg != kNetMsgConnected)
            return;
        for (int i = 0; i < kQueued; ++i) {
            Bytes msg = MakeMessage(kSmall, 20, static_cast<uint8_t>(i));
            // Send returns 1 for a queued message and 0 for a refused one, so the sum reaches
            // kQueued just when none was refused.
            queuedInNotice += client->Send(msg.data(), 20);
        }
    };
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    // No more than the notice is awaited: the loop may not run yet.
    ASSERT_TRUE(Pump([&] { return Count(kConnected) == 1; }));
    EXPECT_EQ(queuedInNotice, kQueued);
    Bytes last = MakeMessage(kSmall, 20, 0xEE);
    EXPECT_EQ(client->Send(last.data(), 20), 1);
    EXPECT_FALSE(LogSeen("message refused"));
    peer.join();
    ASSERT_EQ(received.size(), static_cast<size_t>(kQueued + 1));
    for (int i = 0; i < kQueued; ++i)
        EXPECT_EQ(received[static_cast<size_t>(i)], MakeMessage(kSmall, 20, static_cast<uint8_t>(i), i)) << i;
    // The messages from the notice took the numbers 0 to kQueued - 1, so this one carries kQueued.
    EXPECT_EQ(received.back(), MakeMessage(kSmall, 20, 0xEE, kQueued));
}

TEST_F(NetClientTest, SendRefusesLengthsThatAreNoMessage) {
    // One buffer is 4 bytes longer than a slot, the other one byte short of the 8-byte header.
    Bytes big(NetSlot::kCapacity + 4, 0x11);
    Bytes shortOne(7, 0x22);
    EXPECT_EQ(client->Send(big.data(), static_cast<int>(big.size())), 0);
    EXPECT_EQ(client->Send(shortOne.data(), 7), 0);
    EXPECT_EQ(client->Send(nullptr, 20), 0);
    // A refused buffer must come back as it was, neither stamped nor enciphered.
    EXPECT_EQ(big, Bytes(NetSlot::kCapacity + 4, 0x11));
    EXPECT_EQ(shortOne, Bytes(7, 0x22));
}

// A burst of three rings and more: the network thread stops reading while
// the ring is full and goes on as the main thread takes messages; every
// message arrives once, in order.
TEST_F(NetClientTest, BurstBeyondTheReceiveRingArrivesWhole) {
    LoopbackServer server;
    constexpr int kSlots = CNetClient::kRecvSlots;
    constexpr int kBurst = 3 * kSlots + 7;
    const auto plain = [](int i) {
        // The sizes go round in threes: 20 bytes for i = 0, 8 for 1 and 2664 for 2. The content
        // byte repeats after 256 messages, so the full index in the sequence number is what proves
        // the order over the whole burst.
        return i % 3 == 2 ? MakeMessage(kLarge, 2664, static_cast<uint8_t>(i), static_cast<uint32_t>(i))
                          : MakeMessage(i % 3 ? kHeaderOnly : kSmall, i % 3 ? 8 : 20, static_cast<uint8_t>(i),
                                        static_cast<uint32_t>(i));
    };
    std::jthread peer([&] {
        PeerConnection conn = server.Accept();
        ASSERT_TRUE(conn.IsOpen());
        Bytes wire;
        for (int i = 0; i < kBurst; ++i) {
            Bytes e = Enciphered(plain(i));
            wire.insert(wire.end(), e.begin(), e.end());
        }
        ASSERT_TRUE(conn.SendAll(wire.data(), wire.size()));
        // The peer stays open until the client closes, so no close from this side can interfere
        // while the ring is full.
        EXPECT_TRUE(conn.WaitClosed(30000));
    });
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    // Nothing is taken until the ring is full and the reading has stopped.
    ASSERT_TRUE(Pump([&] { return LogSeen(kRecvFullLog); }));
    EXPECT_EQ(client->GetRecvSeq(), kSlots) << "no message counted beyond the ring, none dropped";
    EXPECT_TRUE(WaitUntil([&] { return client->GetPendingBytes() > 0; }))
        << "the next messages wait in the buffer";
    // The main thread takes a few at a time, as the dispatcher does per update.
    ASSERT_TRUE(Pump(
        [&] {
            // Taking at most 50 per round makes the reading stop and go on in small steps, where
            // PopAll would empty the ring in one go.
            for (int n = 0; n < 50; ++n) {
                NetSlot* slot = client->PopReceived();
                if (slot == nullptr)
                    break;
                popped.emplace_back(slot->data, slot->data + slot->nLength);
            }
            return popped.size() >= static_cast<size_t>(kBurst);
        },
        30000));
    ASSERT_EQ(popped.size(), static_cast<size_t>(kBurst));
    // An assert, because one lost message would shift the rest and make each later comparison fail
    // too.
    for (int i = 0; i < kBurst; ++i)
        ASSERT_EQ(popped[static_cast<size_t>(i)], plain(i)) << i;
    EXPECT_EQ(client->GetRecvSeq(), kBurst);
    // The peer waits for this close; without it the join at the end of the test would last until
    // the peer's 30 s wait is over.
    client->RequestClose();
}

// A burst of sends beyond the send ring while the peer does not read (until
// the socket's buffers and the ring are full): the sender waits for free
// slots and every message leaves, in order, with its own sequence number.
TEST_F(NetClientTest, BurstBeyondTheSendRingIsSentWhole) {
    LoopbackServer server(8, 4096);
    constexpr int kSize = NetSlot::kCapacity;
    std::vector<Bytes> received;
    std::jthread peer([&] {
        PeerConnection conn = server.Accept();
        ASSERT_TRUE(conn.IsOpen());
        // Read only once a sender had to wait; then everything to the close.
        ASSERT_TRUE(WaitUntil([&] { return LogSeen(kSendWaitLog); }, 60000));
        Bytes wire(kSize);
        // Ends when no whole message can be read any more, which is after the client's close, so
        // the peer need not know how many were sent.
        while (conn.ReceiveExact(wire.data(), wire.size(), 30000))
            received.push_back(Deciphered(wire));
    });
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    // The burst starts once the network loop runs and empties the ring.
    ASSERT_TRUE(Pump([&] { return Count(kConnected) == 1 && LogSeen(kLoopStartLog); }));
    // Until a send has waited (the kernel's buffers take a few megabytes
    // first), then two rings more.
    int sent = 0, queued = 0, more = -1;
    // The value of more goes through three stages: -1 until a send has waited, then twice
    // kSendSlots, then down to 0, which ends the loop. It is not lowered in the round that sets
    // it, so exactly two rings of sends follow. The limit of 50000 matters if no send ever waits.
    while (sent < 50000 && more != 0) {
        Bytes msg = MakeMessage(kLarge, kSize, static_cast<uint8_t>(sent));
        queued += client->Send(msg.data(), kSize);
        ++sent;
        if (more < 0 && LogSeen(kSendWaitLog))
            more = 2 * CNetClient::kSendSlots;
        else if (more > 0)
            --more;
    }
    EXPECT_EQ(more, 0) << "a send had to wait";
    EXPECT_EQ(queued, sent) << "every send queued";
    EXPECT_EQ(LogCount(kSendWaitLog), 1) << "one line, when it first happens";
    // RequestClose could cut off what is still queued. This request lets the ring empty first,
    // which the count below depends on.
    client->RequestCloseAfterSends();
    ASSERT_TRUE(PumpUntilClosed());
    peer.join();
    ASSERT_EQ(received.size(), static_cast<size_t>(sent));
    // The content byte starts again at 0 after 256 messages; the sequence number i is what shows a
    // lost or swapped one.
    for (int i = 0; i < sent; ++i)
        ASSERT_EQ(received[static_cast<size_t>(i)], MakeMessage(kLarge, kSize, static_cast<uint8_t>(i), i))
            << i;
}

// A sender waiting for a slot is let go with 0 when the connection ends; the
// close notice follows.
TEST_F(NetClientTest, TheCloseReleasesAWaitingSender) {
    LoopbackServer server(8, 4096);
    constexpr int kSize = NetSlot::kCapacity;
    std::jthread peer([&] {
        PeerConnection conn = server.Accept();
        ASSERT_TRUE(conn.IsOpen());
        ASSERT_TRUE(WaitUntil([&] { return LogSeen(kSendWaitLog); }, 60000));
        conn.Close();
    });
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    // The burst starts once the network loop runs and empties the ring.
    ASSERT_TRUE(Pump([&] { return Count(kConnected) == 1 && LogSeen(kLoopStartLog); }));
    int result = 1;
    // The peer does not read, so the buffers and then the ring fill up until a send waits. The
    // peer sees that in the log and closes, and the waiting send returns 0, which ends the loop.
    // The limit of 100000 is a stop in case that never happens.
    for (int i = 0; i < 100000 && result == 1; ++i) {
        Bytes msg = MakeMessage(kLarge, kSize, static_cast<uint8_t>(i));
        result = client->Send(msg.data(), kSize);
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(LogSeen(kSendWaitLog));
    // The waiting Send blocked the very thread that handles notices, so its release cannot depend
    // on the close notice being handled first.
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(notices, (std::vector<Notice>{kConnected, kClosed}));
}

TEST_F(NetClientTest, SequencesRestartWithAReconnectFromTheCloseNotice) {
    LoopbackServer server;
    // One list for each connection; the peer accepts the two in turn on the same listener.
    std::vector<MsgHeader> headers[2];
    std::jthread peer([&] {
        for (auto& seen : headers) {
            PeerConnection conn = server.Accept();
            ASSERT_TRUE(conn.IsOpen());
            for (int i = 0; i < 3; ++i) {
                Bytes wire(8);
                ASSERT_TRUE(conn.ReceiveExact(wire.data(), wire.size()));
                seen.push_back(HeaderOf(Deciphered(wire)));
            }
            conn.Close();
        }
    });
    // Lets the first close notice reconnect and the second end the test. A failed attempt, with
    // lParam 1, does not reconnect and would show in the list of notices.
    int reconnects = 0;
    onNotice = [&](const plat::Message& m) {
        if (m.msg == kNetMsgConnected) {
            for (int i = 0; i < 3; ++i) {
                // Both odd values must be replaced on sending, the first by the sequence number
                // and the second by 0.
                Bytes msg = MakeMessage(kHeaderOnly, 8, 0, 0x77777777, 0xFFFF);
                EXPECT_EQ(client->Send(msg.data(), 8), 1);
            }
        } else if (m.lParam == 0 && reconnects++ == 0) {
            // the hand-over to the next server happens inside the notice
            EXPECT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
        }
    };
    ASSERT_EQ(client->Connect("127.0.0.1", server.Port()), 1);
    // The first close notice belongs to the connection that the handler replaces, so the wait is
    // for the second.
    ASSERT_TRUE(PumpUntilClosed(2));
    plat::DispatchMessages();
    peer.join();
    EXPECT_EQ(notices, (std::vector<Notice>{kConnected, kClosed, kConnected, kClosed}));
    for (const auto& seen : headers) {
        ASSERT_EQ(seen.size(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(seen[i].wType, kHeaderOnly);
            EXPECT_EQ(seen[i].wReserved, 0);
            // Both lists must read 0, 1, 2. A counter kept across the reconnect would give 3, 4, 5
            // in the second.
            EXPECT_EQ(seen[i].dwSeq, i);
        }
    }
}

} // namespace
