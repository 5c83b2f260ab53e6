// The updater's hand-over of the account through the shared block, with a
// fake updater listening under its window title on its own thread.
#include "AppFixture.h"

#include "app/ServerSettings.h"
#include "net/StreamCipher.h"
#include "platform/IpcNames.h"
#include "platform/SharedMemory.h"

#include <atomic>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The updater: on the client's hello it writes the enciphered account into
// the block and tells the client; it counts the client's answer.
class FakeUpdater {
public:
    FakeUpdater(std::string id, std::string password, const CServerSettings& settings)
        : m_id(std::move(id)), m_password(std::move(password)), m_cipher(settings) {}
    ~FakeUpdater() { listener.Stop(); }

    bool Start() {
        return listener.Start(CClientApp::kUpdaterWindowTitle,
                              [this](const plat::Message& m, bool) -> intptr_t {
                                  if (m.msg == CClientApp::kMsgUpdaterHello) {
                                      ++hellos;
                                      WriteAccount();
                                      plat::SystemProgramWindows().Post(CClientApp::kWindowTitle,
                                                                        CClientApp::kMsgUpdaterAccount, 0, 0);
                                  } else if (m.msg == CClientApp::kMsgUpdaterDone) {
                                      ++dones;
                                  }
                                  return 0;
                              });
    }
    void WriteAccount() {
        if (!block.IsOpen() && !block.Create("SHARE_CLIENT_UPDATER", 128))
            return;
        for (int field = 0; field < 2; ++field) {
            const std::string& text = field == 0 ? m_id : m_password;
            uint8_t bytes[12] = {};
            std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), 12));
            m_cipher.Encode(bytes, 12);
            std::memcpy(block.Data() + 12 * field, bytes, 12);
        }
    }

    plat::WindowListener listener;
    plat::SharedMemory block; // the updater's own view
    std::atomic<int> hellos{0};
    std::atomic<int> dones{0};

private:
    std::string m_id, m_password;
    CStreamCipher m_cipher;
};

// Plays another user at the listening end (the accepted socket has the
// window's name, the connecting one has none).
bool ListenerSeesAStranger(int fd, uint32_t& uid) {
    sockaddr_un addr{};
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    uid = len > offsetof(sockaddr_un, sun_path) + 1 ? ::getuid() + 1 : ::getuid();
    return true;
}

class HandOverTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        plat::SetProgramWindows(nullptr); // the real windows of this user
        // A cipher of its own, so the hand-over must use the settings' one.
        WriteFile("Verholt.ini", "[Server]\r\nCipherSeed=0x11223344\r\nCipherShift=5\r\n");
    }
    void TearDown() override {
        plat::SetPeerUserFunction(nullptr);
        g_hUpdaterMapping.Close();
        g_pUpdaterShared = nullptr;
        ReadServerSettings((dir / "none.ini").string(), g_ServerSettings);
        g_StreamCipher.ApplySettings(g_ServerSettings);
        AppTest::TearDown();
    }
    // Dispatches messages until done() or two seconds have passed.
    template <typename F> bool PumpUntil(F done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            plat::WaitForMessages(5);
            plat::DispatchMessages();
        }
        return done();
    }
};

TEST_F(HandOverTest, TheAccountComesFromTheUpdaterAndReplacesAnOlderOne) {
    struct Case {
        const char* id;
        const char* password;
    } cases[] = {{"player01", "pw"}, {"abcdefghijkl", "0123456789ab"}, {"x", ""}};
    for (const Case& c : cases) {
        // An earlier, longer account (the launcher's command line).
        std::memset(&g_LoginInfo, 'z', sizeof(g_LoginInfo));
        g_LoginInfo.szUserId[32] = g_LoginInfo.szPassword[32] = '\0';
        CClientApp app(dir.string());
        FakeUpdater updater(c.id, c.password, g_ServerSettings);
        ASSERT_TRUE(updater.Start());
        ASSERT_EQ(app.Create(), plat::kOk);
        WaitForStartupLoader();
        EXPECT_EQ(updater.hellos.load(), 1);
        ASSERT_TRUE(PumpUntil([&] { return updater.dones.load() == 1; })) << c.id;

        EXPECT_STREQ(g_LoginInfo.szUserId, c.id);
        EXPECT_STREQ(g_LoginInfo.szPassword, c.password);
        for (size_t i = 12; i < sizeof(g_LoginInfo.szUserId); ++i) {
            EXPECT_EQ(g_LoginInfo.szUserId[i], 0) << c.id << " byte " << i;
            EXPECT_EQ(g_LoginInfo.szPassword[i], 0) << c.id << " byte " << i;
        }
        // The block is closed, and the account does not stay in it.
        EXPECT_EQ(g_pUpdaterShared, nullptr);
        EXPECT_FALSE(g_hUpdaterMapping.IsOpen());
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(updater.block.Data()[i], 0) << i;

        // A late notice finds nothing to take.
        std::strcpy(g_LoginInfo.szUserId, "kept");
        app.MsgProc(CClientApp::kMsgUpdaterAccount, 0, 0);
        EXPECT_STREQ(g_LoginInfo.szUserId, "kept");
        EXPECT_EQ(updater.dones.load(), 1);
        app.Shutdown();
    }
}

TEST_F(HandOverTest, ANoticeFromAnotherUserIsRefused) {
    CClientApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk); // no updater: nobody to greet
    WaitForStartupLoader();
    ASSERT_NE(g_pUpdaterShared, nullptr);
    FakeUpdater other("intruder", "secret", g_ServerSettings);
    other.WriteAccount();

    plat::ProgramWindows& windows = plat::SystemProgramWindows();
    plat::SetPeerUserFunction(ListenerSeesAStranger);
    // Refused: the window may close the connection before the post is
    // written, so the post may or may not look delivered to its sender.
    windows.Post(CClientApp::kWindowTitle, CClientApp::kMsgUpdaterAccount, 0, 0);
    // Refused as well; the window takes one connection after the other, so
    // the post has been dealt with when this returns.
    EXPECT_EQ(windows.Send(CClientApp::kWindowTitle, plat::kMsgUser + 100, 0, 0), 0);
    plat::SetPeerUserFunction(nullptr);
    plat::DispatchMessages();
    EXPECT_STREQ(g_LoginInfo.szUserId, "");
    EXPECT_NE(g_pUpdaterShared, nullptr);

    // The same notice from this user's updater is taken.
    EXPECT_TRUE(windows.Post(CClientApp::kWindowTitle, CClientApp::kMsgUpdaterAccount, 0, 0));
    ASSERT_TRUE(PumpUntil([] { return g_pUpdaterShared == nullptr; }));
    EXPECT_STREQ(g_LoginInfo.szUserId, "intruder");
    app.Shutdown();
}

} // namespace
