#include "platform/ProgramWindows.h"

#include "platform/MessageQueue.h"
#include "platform/Thread.h"

#include "platform/Log.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>

#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {
namespace {

// One message on the wire, answered with one int64 when kFlagSend is set.
struct Packet {
    uint32_t msg;
    uint32_t flags;
    uint64_t wParam;
    int64_t lParam;
};
static_assert(sizeof(Packet) == 24);
constexpr uint32_t kFlagSend = 1;
constexpr int kAnswerTimeoutMs = 5000;

// Abstract socket address "\0verholt-window.<uid>.<title>", cut to fit.
socklen_t AddressOf(std::string_view title, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::string name = "verholt-window." + std::to_string(::getuid()) + "." + std::string(title);
    size_t len = std::min(name.size(), sizeof(addr.sun_path) - 1);
    std::memcpy(addr.sun_path + 1, name.data(), len);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
}

int Connect(std::string_view title) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr;
    socklen_t len = AddressOf(title, addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN) != 0;
}

class SocketWindows : public ProgramWindows {
public:
    bool Exists(std::string_view title) override {
        int fd = Connect(title);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }
    intptr_t Send(std::string_view title, uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        int fd = Connect(title);
        if (fd < 0)
            return 0;
        Packet p{msg, kFlagSend, wParam, lParam};
        int64_t answer = 0;
        if (::send(fd, &p, sizeof(p), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(p)) ||
            !WaitReadable(fd, kAnswerTimeoutMs) ||
            ::recv(fd, &answer, sizeof(answer), 0) != static_cast<ssize_t>(sizeof(answer)))
            answer = 0;
        ::close(fd);
        return static_cast<intptr_t>(answer);
    }
    bool Post(std::string_view title, uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        int fd = Connect(title);
        if (fd < 0)
            return false;
        Packet p{msg, 0, wParam, lParam};
        bool ok = ::send(fd, &p, sizeof(p), MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(p));
        ::close(fd);
        return ok;
    }
};

std::atomic<ProgramWindows*> g_windows{nullptr};

// The listening side of the published main window.
struct Publisher {
    int fd = -1;
    Thread thread;
};
std::mutex g_publishMutex;
std::unique_ptr<Publisher> g_publisher;

void Serve(int listenFd, std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (!WaitReadable(listenFd, 100))
            continue;
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Packet p{};
        if (WaitReadable(fd, 1000) && ::recv(fd, &p, sizeof(p), 0) == static_cast<ssize_t>(sizeof(p))) {
            if (p.flags & kFlagSend) {
                int64_t answer =
                    SendMessage(p.msg, static_cast<uintptr_t>(p.wParam), static_cast<intptr_t>(p.lParam));
                ::send(fd, &answer, sizeof(answer), MSG_NOSIGNAL);
            } else {
                PostMessage(p.msg, static_cast<uintptr_t>(p.wParam), static_cast<intptr_t>(p.lParam));
            }
        }
        ::close(fd);
    }
}

} // namespace

ProgramWindows& SystemProgramWindows() {
    static SocketWindows windows;
    return windows;
}

ProgramWindows& CurrentProgramWindows() {
    ProgramWindows* w = g_windows.load(std::memory_order_acquire);
    return w != nullptr ? *w : SystemProgramWindows();
}

void SetProgramWindows(ProgramWindows* windows) {
    g_windows.store(windows, std::memory_order_release);
}

bool PublishMainWindow(std::string_view title) {
    UnpublishMainWindow();
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr;
    socklen_t len = AddressOf(title, addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0) {
        LogLine("main window: another program holds the title (%s)", std::strerror(errno));
        ::close(fd);
        return false;
    }
    auto publisher = std::make_unique<Publisher>();
    publisher->fd = fd;
    if (!publisher->thread.Start([fd](std::stop_token stop) { Serve(fd, stop); }, "window-publish")) {
        ::close(fd);
        return false;
    }
    std::lock_guard lock(g_publishMutex);
    g_publisher = std::move(publisher);
    return true;
}

void UnpublishMainWindow() {
    std::unique_ptr<Publisher> publisher;
    {
        std::lock_guard lock(g_publishMutex);
        publisher = std::move(g_publisher);
    }
    if (!publisher)
        return;
    publisher->thread.RequestStop();
    ::shutdown(publisher->fd, SHUT_RDWR); // wakes its poll at once
    publisher->thread.Join();
    ::close(publisher->fd);
}

} // namespace plat
