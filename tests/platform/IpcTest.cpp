// Windows of other programs (local sockets) and the shared block: only this
// user's programs get through.
#include "platform/IpcNames.h"
#include "platform/MessageQueue.h"
#include "platform/ProgramWindows.h"
#include "platform/SharedMemory.h"
#include "platform/Window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Plays another user at the listening end: the accepted socket has the
// window's name, the connecting one has none.
bool ListenerSeesAStranger(int fd, uint32_t& uid) {
    sockaddr_un addr{};
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    bool bListenerSide = len > offsetof(sockaddr_un, sun_path) + 1;
    uid = bListenerSide ? ::getuid() + 1 : ::getuid();
    return true;
}

bool EveryoneIsAStranger(int, uint32_t& uid) {
    uid = ::getuid() + 1;
    return true;
}

class IpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetIpcNamespace("ipc-test-" + std::to_string(::getpid()));
        plat::ResetMessageQueue();
    }
    void TearDown() override {
        plat::SetPeerUserFunction(nullptr);
        plat::UnpublishMainWindow();
        plat::SetMessageHandler(nullptr);
        plat::ResetMessageQueue();
        std::filesystem::remove_all(plat::IpcFolder());
        plat::SetIpcNamespace("");
    }

    // A listener that records what reaches it and answers wParam + 1.
    bool Listen(plat::WindowListener& listener, const std::string& title) {
        return listener.Start(title, [this](const plat::Message& m, bool bSend) -> intptr_t {
            {
                std::lock_guard lock(mutex);
                got.push_back({m.msg, bSend});
            }
            arrived.notify_all();
            return static_cast<intptr_t>(m.wParam) + 1;
        });
    }
    std::vector<std::pair<uint32_t, bool>> Got() {
        std::lock_guard lock(mutex);
        return got;
    }
    // What reached the listener once n messages did (or after ten seconds).
    std::vector<std::pair<uint32_t, bool>> WaitForGot(size_t n) {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(10), [&] { return got.size() >= n; });
        return got;
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<uint32_t, bool>> got;
};

TEST_F(IpcTest, TheSocketFolderIsPrivate) {
    const std::string folder = plat::IpcFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.find("ipc-test-"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // Opened to others, it is not used.
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(plat::IpcFolder(), "");
    plat::WindowListener listener;
    EXPECT_FALSE(Listen(listener, "RuvoUpdater"));
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(plat::IpcFolder(), folder);
}

TEST_F(IpcTest, AListenerAnswersSendsAndTakesPosts) {
    plat::WindowListener listener;
    ASSERT_TRUE(Listen(listener, "RuvoUpdater"));
    plat::ProgramWindows& windows = plat::SystemProgramWindows();
    EXPECT_TRUE(windows.Exists("RuvoUpdater"));
    EXPECT_FALSE(windows.Exists("Nobody"));
    EXPECT_EQ(windows.Send("RuvoUpdater", plat::kMsgUser + 5, 9, 0), 10);
    EXPECT_TRUE(windows.Post("RuvoUpdater", plat::kMsgUser + 7, 0, 0));
    EXPECT_EQ(WaitForGot(2), (std::vector<std::pair<uint32_t, bool>>{{plat::kMsgUser + 5, true},
                                                                     {plat::kMsgUser + 7, false}}));

    // A second program cannot take the title while the first listens.
    plat::WindowListener second;
    EXPECT_FALSE(Listen(second, "RuvoUpdater"));
    listener.Stop();
    EXPECT_FALSE(windows.Exists("RuvoUpdater"));
    EXPECT_FALSE(std::filesystem::exists(plat::IpcFolder() + "/RuvoUpdater.window"));
}

TEST_F(IpcTest, TheWindowsOfThisUserAreListedByTitle) {
    plat::WindowListener updater, client;
    ASSERT_TRUE(Listen(updater, "RuvoUpdater"));
    ASSERT_TRUE(Listen(client, "Verholt (2)"));
    // A socket left behind by a program that ended is no window.
    const std::string left = plat::IpcFolder() + "/Gone.window";
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", left.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    plat::ProgramWindows& windows = plat::SystemProgramWindows();
    std::vector<std::string> titles = windows.Titles();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"RuvoUpdater", "Verholt (2)"}));
    updater.Stop();
    EXPECT_EQ(windows.Titles(), std::vector<std::string>{"Verholt (2)"});
}

TEST_F(IpcTest, AMessageFromAnotherUserIsRefused) {
    plat::WindowListener listener;
    ASSERT_TRUE(Listen(listener, "Verholt"));
    plat::SetPeerUserFunction(ListenerSeesAStranger);
    plat::ProgramWindows& windows = plat::SystemProgramWindows();
    // The post is refused (its sender may or may not have written it by
    // then); the listener takes one connection after the other, so the
    // refused send comes back after it.
    windows.Post("Verholt", plat::kMsgUser + 6, 1, 0);
    EXPECT_EQ(windows.Send("Verholt", plat::kMsgUser + 6, 1, 0), 0);
    // A window held by another user is not ours to talk to either.
    plat::SetPeerUserFunction(EveryoneIsAStranger);
    EXPECT_FALSE(windows.Exists("Verholt"));
    EXPECT_FALSE(windows.Post("Verholt", plat::kMsgUser + 6, 1, 0));
    plat::SetPeerUserFunction(nullptr);
    EXPECT_EQ(windows.Send("Verholt", plat::kMsgUser + 6, 1, 0), 2); // the listener still works
    EXPECT_EQ(Got(), (std::vector<std::pair<uint32_t, bool>>{{plat::kMsgUser + 6, true}}));
}

TEST_F(IpcTest, ASocketLeftBehindIsTakenOver) {
    const std::string path = plat::IpcFolder() + "/RuvoUpdater.window";
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd); // a program that ended without removing its socket
    ASSERT_TRUE(std::filesystem::exists(path));
    plat::WindowListener listener;
    ASSERT_TRUE(Listen(listener, "RuvoUpdater"));
    EXPECT_EQ(plat::SystemProgramWindows().Send("RuvoUpdater", plat::kMsgUser + 5, 0, 0), 1);
}

TEST_F(IpcTest, TheMainWindowTakesOnlyCloseAndTheProgramsOwnMessages) {
    std::vector<uint32_t> seen;
    plat::SetMessageHandler([&](const plat::Message& m) -> intptr_t {
        seen.push_back(m.msg);
        return 0;
    });
    ASSERT_TRUE(plat::PublishMainWindow("Verholt"));
    plat::ProgramWindows& windows = plat::SystemProgramWindows();
    for (uint32_t msg : {plat::kMsgActivateApp, plat::kMsgSize, plat::kMsgUser + 6, plat::kMsgClose})
        EXPECT_TRUE(windows.Post("Verholt", msg, 0, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        plat::WaitForMessages(5);
        plat::DispatchMessages();
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{plat::kMsgUser + 6, plat::kMsgClose}));
}

TEST_F(IpcTest, TheSharedBlockIsPrivate) {
    const std::string name = "VERHOLT_SHARE_TEST";
    const std::string sys = plat::SharedMemory::SystemName(name);
    EXPECT_NE(sys.find("ipc-test-"), std::string::npos);
    {
        plat::SharedMemory block;
        ASSERT_TRUE(block.Create(name, 128));
        struct stat st {};
        ASSERT_EQ(::stat(("/dev/shm" + sys).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // A block of ours left open to others is closed to them before use.
    mode_t old = ::umask(0);
    int fd = ::shm_open(sys.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ::umask(old);
    ASSERT_GE(fd, 0);
    ::close(fd);
    plat::SharedMemory block;
    ASSERT_TRUE(block.Create(name, 128));
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm" + sys).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    block.Close();
    ::shm_unlink(sys.c_str()); // this object did not create it
}

} // namespace
