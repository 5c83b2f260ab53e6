/*
 * Lets programs of one user find each other by window title and exchange messages over Unix
 * sockets named after the title. SocketWindows is the calling side: it opens a connection for each
 * message, sends one Packet and, for Send, waits for a number back. WindowListener is the
 * receiving side: it binds the socket and runs Serve on a thread of its own, which passes packets
 * to a handler. PublishMainWindow joins this to the program's own message functions. A lock on the
 * socket folder orders taking and removing titles among programs.
 */
#include "platform/ProgramWindows.h"

#include "platform/IpcNames.h"
#include "platform/Log.h"
#include "platform/Window.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
// The structure is sent as raw bytes and the receiver accepts only this exact size, so both
// programs need the same layout.
static_assert(sizeof(Packet) == 24);
constexpr uint32_t kFlagSend = 1;
constexpr int kAnswerTimeoutMs = 5000;

// "<socket folder>/<title>.window"; false when there is no folder or the
// name does not fit.
bool AddressOf(std::string_view title, sockaddr_un& addr, socklen_t& len, std::string& path) {
    std::string folder = IpcFolder();
    if (folder.empty())
        return false;
    path = folder + "/";
    // A slash would lead into another folder, so it and control characters become underscores:
    // "a/b" gives "a_b.window". Titles differing only in such characters share one socket.
    for (char c : title)
        path += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    path += ".window";
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // A path as long as the field is refused too, which leaves room for the terminating zero
    // counted in len below.
    if (path.size() >= sizeof(addr.sun_path)) {
        LogLine("window socket %s: the name is too long", path.c_str());
        return false;
    }
    std::memcpy(addr.sun_path, path.data(), path.size());
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

// A connection to the window; -1 when there is none or it is not a program
// of this user.
int Connect(std::string_view title) {
    sockaddr_un addr;
    socklen_t len = 0;
    std::string path;
    if (!AddressOf(title, addr, len, path))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        ::close(fd);
        return -1;
    }
    // Checked on this side as well as in Serve, because a socket of the right name may have been
    // made by someone else.
    if (!IsPeerOfThisUser(fd)) {
        LogLine("window socket %s: held by another user; not used", path.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // A timeout, an error or a hang-up without readable data all give false.
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN) != 0;
}

class SocketWindows : public ProgramWindows {
public:
    // Connecting is the whole test. The listener then reads no packet from the closed connection
    // and does not call its handler.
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
        // Any failure gives 0, which a caller cannot tell from a real answer of 0. The time limit
        // keeps a program that has stopped answering from blocking this one for good.
        if (::send(fd, &p, sizeof(p), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(p)) ||
            !WaitReadable(fd, kAnswerTimeoutMs) ||
            ::recv(fd, &answer, sizeof(answer), 0) != static_cast<ssize_t>(sizeof(answer)))
            answer = 0;
        ::close(fd);
        return static_cast<intptr_t>(answer);
    }
    // True means that the packet was handed to the socket, not that the other program has handled
    // it.
    bool Post(std::string_view title, uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        int fd = Connect(title);
        if (fd < 0)
            return false;
        Packet p{msg, 0, wParam, lParam};
        bool ok = ::send(fd, &p, sizeof(p), MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(p));
        ::close(fd);
        return ok;
    }
    std::vector<std::string> Titles() override {
        std::vector<std::string> titles;
        const std::string folder = IpcFolder();
        if (folder.empty())
            return titles;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir)
            return titles;
        constexpr std::string_view kSuffix = ".window";
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            // A file named just ".window" has no title and is skipped too.
            if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix))
                continue;
            std::string title(name.substr(0, name.size() - kSuffix.size()));
            // A socket left behind by a program that ended is no window.
            if (Exists(title))
                titles.push_back(std::move(title));
        }
        return titles;
    }
};

std::atomic<ProgramWindows*> g_windows{nullptr};

// Handles one connection at a time on the listener's thread, and the handler runs there too, so a
// slow handler keeps the other callers waiting.
void Serve(int listenFd, const std::string& path, const WindowListener::Handler& handler,
           std::stop_token stop) {
    bool bRefusalLogged = false;
    while (!stop.stop_requested()) {
        // Stop() shuts the socket down after asking the stop: that ends the wait.
        if (!WaitReadable(listenFd, -1))
            continue;
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (!IsPeerOfThisUser(fd)) {
            if (!bRefusalLogged)
                LogLine("window socket %s: a message from another user refused", path.c_str());
            bRefusalLogged = true;
            ::close(fd);
            continue;
        }
        Packet p{};
        // A caller that connects and sends nothing holds up the others for one second at most.
        // Anything but a full packet is dropped unanswered.
        if (WaitReadable(fd, 1000) && ::recv(fd, &p, sizeof(p), 0) == static_cast<ssize_t>(sizeof(p))) {
            const bool bSend = (p.flags & kFlagSend) != 0;
            int64_t answer =
                handler({p.msg, static_cast<uintptr_t>(p.wParam), static_cast<intptr_t>(p.lParam)}, bSend);
            if (bSend)
                ::send(fd, &answer, sizeof(answer), MSG_NOSIGNAL);
        }
        ::close(fd);
    }
}

// True when the socket at addr was left by a program that ended: nobody
// listens there (refused) or it went meanwhile. Any other answer, a busy
// listener included, means that a program holds it.
bool IsLeftBehind(const sockaddr_un& addr, socklen_t len) {
    // Non-blocking, so that a full queue at a live listener gives an error at once, which counts
    // as held, instead of a wait.
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool bConnected = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
    // Saved before close, which may change errno.
    const int err = errno;
    ::close(fd);
    return !bConnected && (err == ECONNREFUSED || err == ENOENT);
}

// Held while a socket of the folder is taken, taken over or removed, so that
// two programs starting at once never both remove a socket left behind and
// then both believe they hold the title.
class FolderLock {
public:
    explicit FolderLock(const std::string& socketPath) {
        const size_t slash = socketPath.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : socketPath.substr(0, slash);
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Tries again when a signal interrupts the wait. If the folder cannot be opened or the
        // lock fails otherwise, the caller goes on without the lock.
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

// Guards the listener and its title below, which are set together.
std::mutex g_publishMutex;
std::unique_ptr<WindowListener> g_mainListener;
std::string g_mainTitle;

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

WindowListener::~WindowListener() {
    Stop();
}

bool WindowListener::Start(std::string_view title, Handler handler) {
    Stop();
    sockaddr_un addr;
    socklen_t len = 0;
    std::string path;
    if (!AddressOf(title, addr, len, path))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    {
        // Held from bind until listen has succeeded: a socket that is bound but not yet listening
        // refuses connections, and another program starting now would take it for one left behind.
        FolderLock lock(path);
        bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
        int err = errno;
        if (!bound && err == EADDRINUSE && IsLeftBehind(addr, len)) {
            ::unlink(path.c_str()); // left behind by a program that ended
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
            err = errno;
        }
        if (bound && ::listen(fd, 8) != 0) {
            bound = false;
            err = errno;
        }
        if (!bound) {
            LogLine("window socket %s: another program holds the title (%s)", path.c_str(),
                    std::strerror(err));
            ::close(fd);
            return false;
        }
        struct stat st {};
        // Remembered so that Stop can tell its own socket file from one made later under the same
        // name.
        m_inode = ::lstat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
    }
    // Set before the thread starts, so that Stop can close the socket and remove the file if the
    // start fails.
    m_path = path;
    m_fd = fd;
    if (!m_thread.Start([fd, path, handler = std::move(handler)](
                            std::stop_token stop) { Serve(fd, path, handler, stop); },
                        "window-listen")) {
        Stop();
        return false;
    }
    return true;
}

void WindowListener::Stop() {
    if (m_fd < 0)
        return;
    // The order matters. The stop is asked first, so that Serve sees it once shutdown wakes it,
    // and the socket is closed only after the join, so that the thread never uses a reused
    // descriptor. The handler must not call Stop, which would wait for its own thread.
    m_thread.RequestStop();
    ::shutdown(m_fd, SHUT_RDWR); // wakes its poll at once
    m_thread.Join();
    ::close(m_fd);
    {
        // The socket file goes unless another program has taken the name since.
        FolderLock lock(m_path);
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_ino) == m_inode)
            ::unlink(m_path.c_str());
    }
    // Marks the listener as stopped, so a second Stop, or the destructor after it, does nothing.
    m_fd = -1;
    m_path.clear();
    m_inode = 0;
}

bool PublishMainWindow(std::string_view title) {
    // The old title is given up first, so a failed start leaves no window published.
    UnpublishMainWindow();
    auto listener = std::make_unique<WindowListener>();
    bool ok = listener->Start(title, [](const Message& m, bool bSend) -> intptr_t {
        // From other programs only the close message and those from kMsgUser up are passed on; the
        // rest are dropped with the answer 0.
        if (m.msg != kMsgClose && m.msg < kMsgUser)
            return 0;
        if (bSend)
            return SendMessage(m.msg, m.wParam, m.lParam);
        PostMessage(m.msg, m.wParam, m.lParam);
        return 0;
    });
    if (!ok)
        return false;
    std::lock_guard lock(g_publishMutex);
    g_mainListener = std::move(listener);
    g_mainTitle = std::string(title);
    return true;
}

std::string PublishedMainWindowTitle() {
    std::lock_guard lock(g_publishMutex);
    // The title is not cleared on unpublishing, so the listener decides whether it still holds.
    return g_mainListener ? g_mainTitle : std::string();
}

void UnpublishMainWindow() {
    std::unique_ptr<WindowListener> listener;
    {
        std::lock_guard lock(g_publishMutex);
        // Taken out under the lock but stopped outside it: Stop waits for the listener's thread,
        // which would never finish if its handler were waiting for this mutex.
        listener = std::move(g_mainListener);
    }
    if (listener)
        listener->Stop();
}

} // namespace plat
