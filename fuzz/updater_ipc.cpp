// What the updater hands the client: packets on the client's window socket
// and the account hand-over block. The client's main window is published
// (plat::PublishMainWindow) in a namespace of this process; the input's
// first 128 bytes are the block "SHARE_CLIENT_UPDATER", the rest are
// packets of any length (each: a length byte, then its bytes) sent on the
// window socket as the updater sends them. The messages the window lets
// through reach the client's message handler (CClientApp::MsgProc) on this
// thread, which also answers the packets that wait for an answer; the close
// message is counted instead of shutting the client down. Last, the
// updater's account notice (kMsgUpdaterAccount) is sent, which takes the
// account from the block: the account fields stay terminated.
// Seeds: fuzz/corpus/updater_ipc/ holds an enciphered account and the
// updater's notices.
#include "FuzzSupport.h"

#include "app/ClientApp.h"
#include "app/LoginInfo.h"
#include "platform/IpcNames.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/ProgramWindows.h"
#include "platform/SharedMemory.h"
#include "platform/Window.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

int g_nCloseMessages = 0;

// Waits on one connection at a time until the listener closes it, then
// wakes the message wait: one thread for the run (a thread started for
// every packet took most of an input's time).
class CloseWatcher {
public:
    CloseWatcher() : m_thread([this] { Run(); }) {}

    // Watches fd from now on; Closed() turns true once the peer closed it.
    void Watch(int fd) {
        std::lock_guard lock(m_mutex);
        m_fd = fd;
        m_closed.store(false);
        m_wake.notify_one();
    }
    bool Closed() const { return m_closed.load(); }

private:
    [[noreturn]] void Run() {
        for (;;) {
            int fd = -1;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_fd >= 0; });
                fd = m_fd;
            }
            char answer[16];
            while (::recv(fd, answer, sizeof(answer), 0) > 0) {
            }
            {
                std::lock_guard lock(m_mutex);
                m_fd = -1;
                m_closed.store(true);
            }
            plat::WakeMessageWait();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_fd = -1;
    std::atomic<bool> m_closed{true};
    std::thread m_thread;
};

// One packet to the window socket; the messages it brings are handled here
// while the listener delivers it, until the listener closes the connection.
void SendPacket(const std::string& socketPath, const uint8_t* bytes, size_t length) {
    static auto* s_pWatcher = new CloseWatcher; // lives to the end of the run
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.c_str(), std::min(socketPath.size(), sizeof(addr.sun_path) - 1));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::send(fd, bytes, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length)) {
        s_pWatcher->Watch(fd);
        while (!s_pWatcher->Closed()) {
            plat::DispatchMessages();
            plat::WaitForMessages(1000);
        }
        plat::DispatchMessages();
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::SetMessageBoxHook([](std::string_view, std::string_view, plat::MessageBoxButtons) { return 1; });
    fuzz::UseOwnIpcNamespace();
    plat::SetMessageHandler([](const plat::Message& m) -> intptr_t {
        if (m.msg == plat::kMsgClose || m.msg == plat::kMsgDestroy || m.msg == plat::kMsgNcDestroy) {
            ++g_nCloseMessages;
            return 0;
        }
        return g_App.MsgProc(m.msg, m.wParam, m.lParam);
    });
    if (!plat::PublishMainWindow(CClientApp::kWindowTitle))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string socketPath = plat::IpcFolder() + "/" + CClientApp::kWindowTitle + ".window";
    if (size > 4096)
        return 0;
    g_LoginInfo = {};
    if (g_pUpdaterShared == nullptr) {
        if (!g_hUpdaterMapping.Create("SHARE_CLIENT_UPDATER", kUpdaterSharedSize))
            __builtin_trap();
        g_pUpdaterShared = g_hUpdaterMapping.Data();
    }
    std::memset(g_pUpdaterShared, 0, kUpdaterSharedSize);
    const size_t block = std::min(size, kUpdaterSharedSize);
    std::memcpy(g_pUpdaterShared, data, block);

    size_t pos = block;
    for (int n = 0; n < 16 && pos < size; ++n) {
        const size_t length = std::min<size_t>(data[pos], size - pos - 1);
        SendPacket(socketPath, data + pos + 1, length);
        pos += 1 + length;
    }

    // The updater's notice that the account is in the block.
    struct {
        uint32_t msg, flags;
        uint64_t wParam;
        int64_t lParam;
    } notice{CClientApp::kMsgUpdaterAccount, 1, 0, 0};
    SendPacket(socketPath, reinterpret_cast<const uint8_t*>(&notice), sizeof(notice));
    if (strnlen(g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId)) > 12 ||
        strnlen(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword)) > 12)
        __builtin_trap();
    if (g_pUpdaterShared != nullptr)
        __builtin_trap(); // the block is closed once the account is taken
    return 0;
}
