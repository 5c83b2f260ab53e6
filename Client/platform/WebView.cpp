#include "platform/WebView.h"

#include "platform/Launch.h"
#include "platform/Log.h"
#include "platform/WebLoginPage.h"
#include "platform/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace plat {
namespace {

constexpr int kQuitTimeoutMs = 3000;
constexpr size_t kMaxEventLine = 4096;
constexpr size_t kMaxReadPerUpdate = 64 * 1024; // event bytes read in one update
constexpr int kMaxLoggedPerUpdate = 32;         // event lines logged in one update
constexpr size_t kMaxLoggedLine = 300;
constexpr size_t kMaxQueued = 64 * 1024; // commands waiting for a helper that does not read
constexpr int kStallMs = 10000;          // a helper that reads nothing of a full socket that long is stuck
constexpr int kHelperFd = 3;             // the socket's number in the helper

struct ViewRect {
    bool bKnown = false;
    int x = 0, y = 0, width = 0, height = 0;
};

struct Helper {
    pid_t pid = -1;
    int fd = -1;
    bool bReady = false;      // the helper said "ready"
    std::string startFailure; // why a helper ended before it was ready
    std::string input;
    // Command lines the socket did not take yet, the first maybe in part.
    std::deque<std::string> out;
    size_t outSent = 0; // bytes of the first line sent
    size_t outBytes = 0;
    long long stalledSince = 0; // when the queue last stopped draining
    bool exists[kWebViews] = {};
    bool shown[kWebViews] = {};
    bool pageDone[kWebViews] = {}; // a page finished loading (or failed) since the last load or post
    ViewRect rect[kWebViews];
    std::string path;
};

Helper g_web;
void (*g_observer)(const std::string& line) = nullptr;

long long NowMs() {
    timespec ts = {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string HelperPath() {
    if (!g_web.path.empty())
        return g_web.path;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return "verholt-web";
    std::string dir(self, static_cast<size_t>(n));
    return dir.substr(0, dir.rfind('/') + 1) + "verholt-web";
}

bool IsFormText(std::string_view body) {
    for (const char c : body)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              std::string_view("-._~%+=&*").find(c) != std::string_view::npos))
            return false;
    return true;
}

void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

void ClearQueue() {
    for (std::string& line : g_web.out)
        Wipe(line); // a post's body
    g_web.out.clear();
    g_web.outSent = 0;
    g_web.outBytes = 0;
    g_web.stalledSince = 0;
}

// An event line as the log shows it: printable ASCII, other bytes as \xNN,
// cut at kMaxLoggedLine.
std::string Escaped(std::string_view line) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : line) {
        if (out.size() >= kMaxLoggedLine) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// Waits up to nTimeoutMs for the helper to end, then makes it end; leftover
// members of its process group (the web engine's own processes) are told
// to end too.
void Reap(int nTimeoutMs) {
    if (g_web.fd >= 0) {
        ::close(g_web.fd);
        g_web.fd = -1;
    }
    ClearQueue();
    if (g_web.pid > 0) {
        const pid_t pid = g_web.pid;
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            pollfd p = {pidfd, POLLIN, 0};
            while (::poll(&p, 1, nTimeoutMs) < 0 && errno == EINTR) {
            }
            ::close(pidfd);
        }
        if (::waitpid(pid, nullptr, WNOHANG) != pid) {
            LogLine("web: the helper did not end; stopped");
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::kill(-pid, SIGTERM); // its group: none should be left
        ::kill(-pid, SIGCONT); // a stopped one too
        g_web.pid = -1;
    }
    g_web.input.clear();
    g_web.bReady = false;
    for (int w = 0; w < kWebViews; ++w) {
        g_web.exists[w] = false;
        g_web.shown[w] = false;
        g_web.pageDone[w] = false;
    }
}

// The helper has gone (or is ended): before it was ready, the reason stays,
// and web views are not started again.
void Gone(const char* pszWhy) {
    if (!g_web.bReady && g_web.pid > 0)
        g_web.startFailure = "the helper ended at start (no X display or no web engine)";
    LogLine("web: %s", pszWhy);
    Reap(0);
}

// Sends what the socket takes now, never waiting. False when the helper has
// gone.
bool Flush() {
    while (!g_web.out.empty()) {
        std::string& line = g_web.out.front();
        const ssize_t n = ::send(g_web.fd, line.data() + g_web.outSent, line.size() - g_web.outSent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (g_web.stalledSince == 0)
                g_web.stalledSince = NowMs();
            return true;
        }
        if (n <= 0) {
            Gone("the helper has gone");
            return false;
        }
        g_web.stalledSince = 0;
        g_web.outSent += static_cast<size_t>(n);
        g_web.outBytes -= static_cast<size_t>(n);
        if (g_web.outSent == line.size()) {
            Wipe(line);
            g_web.out.pop_front();
            g_web.outSent = 0;
        }
    }
    return true;
}

// Queues the line (wiped here) and sends what the socket takes. A line of
// kind mergeKind ("owner") replaces one of its kind still waiting whole. A
// helper that lets kMaxQueued bytes wait is stuck: it is ended (and started
// again on the next use).
bool SendLine(std::string& line, std::string_view mergeKind = {}) {
    if (g_web.fd < 0) {
        Wipe(line);
        return false;
    }
    if (!mergeKind.empty()) {
        for (size_t i = g_web.out.size(); i-- > (g_web.outSent > 0 ? 1u : 0u);) {
            std::string& queued = g_web.out[i];
            if (queued.starts_with(mergeKind)) {
                g_web.outBytes = g_web.outBytes - queued.size() + line.size();
                queued.swap(line);
                Wipe(line);
                return true;
            }
        }
    }
    g_web.outBytes += line.size();
    g_web.out.push_back(std::move(line));
    line.clear();
    if (!Flush())
        return false;
    if (g_web.outBytes > kMaxQueued) {
        Gone("the helper stopped reading; ended");
        return false;
    }
    return true;
}

bool SendCommand(const std::string& text) {
    std::string line = text + "\n";
    return SendLine(line);
}

bool ParseWindow(std::string_view s, int& w) {
    if (s.size() != 1 || s[0] < '0' || s[0] >= '0' + kWebViews)
        return false;
    w = s[0] - '0';
    return true;
}

void OnEvent(const std::string& line) {
    const size_t sp = line.find(' ');
    const std::string_view name = std::string_view(line).substr(0, sp);
    const std::string_view rest =
        sp == std::string::npos ? std::string_view() : std::string_view(line).substr(sp + 1);
    if (name == "ready") {
        g_web.bReady = true;
        return;
    }
    int w = 0;
    if (!ParseWindow(rest.substr(0, 1), w) || (rest.size() > 1 && rest[1] != ' '))
        return;
    if (name == "closed") {
        g_web.exists[w] = false;
        g_web.shown[w] = false;
    } else if (name == "raised") {
        if (rest.size() >= 3 && rest[2] == '0')
            g_web.exists[w] = false;
    } else if (name == "shown") {
        g_web.shown[w] = true;
    } else if (name == "hidden") {
        g_web.shown[w] = false;
    } else if (name == "loaded" || name == "failed") {
        g_web.pageDone[w] = true;
    }
}

// Sends what waits, then reads what has come (at most kMaxReadPerUpdate
// bytes); with nTimeoutMs > 0 waits that long for the first bytes. False
// when the helper has gone.
bool ReadEvents(int nTimeoutMs) {
    if (g_web.fd < 0)
        return false;
    if (!Flush())
        return false;
    if (!g_web.out.empty() && NowMs() - g_web.stalledSince > kStallMs) {
        Gone("the helper stopped reading; ended");
        return false;
    }
    pollfd p = {g_web.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, nTimeoutMs);
    if (ready <= 0)
        return ready == 0 || errno == EINTR;
    char buf[4096];
    size_t nRead = 0;
    while (nRead < kMaxReadPerUpdate) {
        const ssize_t n = ::recv(g_web.fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            Gone("the helper has ended");
            return false;
        }
        g_web.input.append(buf, static_cast<size_t>(n));
        nRead += static_cast<size_t>(n);
    }
    size_t lf = 0;
    int nLogged = 0, nUnlogged = 0;
    size_t start = 0;
    while ((lf = g_web.input.find('\n', start)) != std::string::npos) {
        const std::string line = g_web.input.substr(start, lf - start);
        start = lf + 1;
        if (nLogged < kMaxLoggedPerUpdate) {
            LogLine("web: %s", Escaped(line).c_str());
            ++nLogged;
        } else {
            ++nUnlogged;
        }
        OnEvent(line);
        if (g_observer != nullptr)
            g_observer(line);
    }
    g_web.input.erase(0, start);
    if (nUnlogged > 0)
        LogLine("web: %d more event lines not logged", nUnlogged);
    if (g_web.input.size() > kMaxEventLine) {
        Gone("the helper sent a line too long; stopped");
        return false;
    }
    return true;
}

bool MainWindowOnX11(unsigned long& xid, int& x, int& y) {
    SDL_Window* window = NativeMainWindow();
    if (window == nullptr || VideoDriverName() != "x11")
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    xid = static_cast<unsigned long>(info.info.x11.window);
    SDL_GetWindowPosition(window, &x, &y);
    return true;
}

bool SendOwner() {
    unsigned long xid = 0;
    int x = 0, y = 0;
    if (!MainWindowOnX11(xid, x, y))
        return true;
    // Only the last position matters: a move waiting to be sent is replaced.
    std::string line =
        "owner " + std::to_string(xid) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return SendLine(line, "owner ");
}

bool Spawn(const std::string& path, std::string& why) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        why = std::string("socketpair: ") + std::strerror(errno);
        return false;
    }
    if (sv[1] == kHelperFd) { // dup2 onto itself would keep close-on-exec
        const int moved = ::fcntl(sv[1], F_DUPFD_CLOEXEC, kHelperFd + 1);
        ::close(sv[1]);
        sv[1] = moved;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "GDK_BACKEND=", 12) != 0 && std::strncmp(*e, "NO_AT_BRIDGE=", 13) != 0)
            env.emplace_back(*e);
    env.emplace_back("GDK_BACKEND=x11");
    env.emplace_back("NO_AT_BRIDGE=1"); // no accessibility bus to wait for
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string fdArg = std::to_string(kHelperFd);
    std::string fdFlag = "--fd";
    std::string program = path;
    char* argv[] = {program.data(), fdFlag.data(), fdArg.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    ::posix_spawn_file_actions_adddup2(&actions, sv[1], kHelperFd);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setpgroup(&attr, 0); // its own group, with the engine's processes
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc =
        sv[1] >= 0 ? ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data()) : EMFILE;
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    if (sv[1] >= 0)
        ::close(sv[1]);
    if (rc != 0) {
        ::close(sv[0]);
        why = "start " + path + ": " + std::strerror(rc);
        return false;
    }
    // Not waited for: the helper says "ready" once its toolkit runs, and
    // reads the commands sent meanwhile then.
    g_web.pid = pid;
    g_web.fd = sv[0];
    g_web.bReady = false;
    return true;
}

// The helper runs with window w made (anew when it had gone).
bool EnsureView(int w) {
    if (w < 0 || w >= kWebViews)
        return false;
    std::string why;
    if (!StartWebViews(why)) {
        LogLine("web: %s", why.c_str());
        return false;
    }
    if (!ReadEvents(0)) {
        std::string again;
        if (!StartWebViews(again)) {
            LogLine("web: %s", again.c_str());
            return false;
        }
    }
    if (g_web.exists[w])
        return true;
    const ViewRect& r = g_web.rect[w];
    if (!r.bKnown)
        return false;
    if (!SendCommand("create " + std::to_string(w) + " " + std::to_string(r.x) + " " + std::to_string(r.y) +
                     " " + std::to_string(r.width) + " " + std::to_string(r.height)))
        return false;
    g_web.exists[w] = true;
    return true;
}

} // namespace

bool StartWebViews(std::string& why) {
    if (g_web.fd >= 0)
        return true;
    if (!g_web.startFailure.empty()) {
        why = g_web.startFailure;
        return false;
    }
    unsigned long xid = 0;
    int x = 0, y = 0;
    if (!MainWindowOnX11(xid, x, y)) {
        why = "the game window is not on an X11 display (video driver \"" + VideoDriverName() + "\")";
        return false;
    }
    const std::string path = HelperPath();
    if (::access(path.c_str(), X_OK) != 0) {
        why = "no helper program " + path;
        return false;
    }
    if (!Spawn(path, why))
        return false;
    return SendOwner();
}

bool WebViewsRunning() {
    return g_web.fd >= 0;
}

bool WebViewsReady() {
    return g_web.fd >= 0 && g_web.bReady;
}

bool WebViewsFailedAtStart(std::string& why) {
    why = g_web.startFailure;
    return !why.empty();
}

bool WebPageShowing(int w) {
    return w >= 0 && w < kWebViews && g_web.fd >= 0 && g_web.bReady && g_web.shown[w] && g_web.pageDone[w];
}

void SetWebHelperPath(std::string path) {
    g_web.path = std::move(path);
    g_web.startFailure.clear(); // another program may start
}

bool CreateWebView(int w, int x, int y, int width, int height) {
    if (w < 0 || w >= kWebViews || width <= 0 || height <= 0)
        return false;
    g_web.rect[w] = {true, x, y, width, height};
    g_web.exists[w] = false; // made anew at this rectangle
    g_web.shown[w] = false;
    g_web.pageDone[w] = false;
    if (g_web.fd >= 0 && !SendCommand("close " + std::to_string(w)))
        return false;
    return EnsureView(w);
}

bool LoadWebView(int w, std::string_view url) {
    if (!IsWebAddress(url) || !EnsureView(w))
        return false;
    g_web.pageDone[w] = false;
    return SendCommand("load " + std::to_string(w) + " " + std::string(url));
}

bool PostWebView(int w, std::string_view url, std::string_view body) {
    if (!IsWebAddress(url) || body.empty() || !IsFormText(body) || !MayPostLogin(url) || !EnsureView(w))
        return false;
    std::string line = "post " + std::to_string(w) + " ";
    line += url;
    line += ' ';
    line += body;
    line += '\n';
    g_web.pageDone[w] = false;
    return SendLine(line);
}

bool ShowWebView(int w, bool bShow) {
    if (!bShow && (w < 0 || w >= kWebViews || g_web.fd < 0 || !g_web.exists[w]))
        return true; // nothing to hide
    if (!EnsureView(w))
        return false;
    return SendCommand((bShow ? "show " : "hide ") + std::to_string(w));
}

bool RaiseWebView(int w) {
    if (w < 0 || w >= kWebViews || g_web.fd < 0)
        return false;
    ReadEvents(0);
    // What the helper said last: a window closed by the person has told so.
    if (!g_web.exists[w])
        return false;
    return SendCommand("raise " + std::to_string(w));
}

bool WebViewExists(int w) {
    if (w < 0 || w >= kWebViews || g_web.fd < 0)
        return false;
    ReadEvents(0);
    return g_web.exists[w];
}

void CloseWebView(int w) {
    if (w < 0 || w >= kWebViews || g_web.fd < 0 || !g_web.exists[w])
        return;
    g_web.exists[w] = false;
    g_web.shown[w] = false;
    SendCommand("close " + std::to_string(w));
}

void CloseWebPopups() {
    if (g_web.fd >= 0)
        SendCommand("close-popups");
}

void StopWebViews() {
    if (g_web.pid <= 0)
        return;
    if (g_web.fd >= 0) {
        SendCommand("quit");
        // At exit the last commands may wait: a helper that does not take
        // them is stopped below.
        const long long end = NowMs() + kQuitTimeoutMs;
        while (g_web.fd >= 0 && !g_web.out.empty() && NowMs() < end) {
            pollfd p = {g_web.fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            if (!Flush())
                break;
        }
        if (g_web.fd >= 0 && !g_web.out.empty())
            ClearQueue();
    }
    Reap(kQuitTimeoutMs);
    LogLine("web: the helper has ended");
}

int WebHelperPid() {
    return g_web.pid > 0 ? static_cast<int>(g_web.pid) : 0;
}

void MainWindowMoved() {
    if (g_web.fd >= 0)
        SendOwner();
}

bool PollWebViewEvents(int nTimeoutMs) {
    return ReadEvents(nTimeoutMs);
}

void SetWebViewObserver(void (*observer)(const std::string& line)) {
    g_observer = observer;
}

} // namespace plat
