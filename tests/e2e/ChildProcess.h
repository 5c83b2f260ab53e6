#pragma once
// A program of the build run as a child process with its standard output and
// error in files (and optionally its standard input from the test), and
// waits on what it writes there: on the child's process descriptor and on
// changes in the file's folder. Every wait has a generous time-out and ends
// early when the child has ended.
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Child {
public:
    // Starts args[0] with the environment of the test less its VERHOLT_ and
    // SDL_VIDEODRIVER settings and the names extraEnv sets, plus extraEnv.
    // With bInput its standard input is what Write sends.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
               const fs::path& out, const fs::path& err, bool bInput = false) {
        const auto overridden = [&](const std::string& kv) {
            for (const std::string& extra : extraEnv)
                if (kv.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0)
                    return true;
            return false;
        };
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string kv = *e;
            if (kv.rfind("VERHOLT_", 0) != 0 && kv.rfind("SDL_VIDEODRIVER=", 0) != 0 && !overridden(kv))
                env.push_back(kv);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp, argv;
        for (std::string& kv : env)
            envp.push_back(kv.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStore = args;
        for (std::string& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // A socket rather than a pipe: a write after the child's end fails
        // instead of raising SIGPIPE.
        int pair[2] = {-1, -1};
        if (bInput) {
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
                return false;
            posix_spawn_file_actions_adddup2(&actions, pair[0], STDIN_FILENO);
        }
        const int rc = posix_spawn(&pid, argStore[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (bInput) {
            ::close(pair[0]);
            in = pair[1];
        }
        if (rc != 0)
            return false;
        pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        return pidfd >= 0;
    }
    // Sends text to the child's standard input (started with bInput).
    bool Write(const std::string& text) {
        size_t at = 0;
        while (at < text.size()) {
            const ssize_t n = ::send(in, text.data() + at, text.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }
    bool Exited() {
        if (!bExited && pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid)
            bExited = true;
        return bExited;
    }
    // Waits up to timeoutMs for the child to end by itself.
    bool WaitForExit(int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!Exited()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p = {pidfd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()) + 1);
        }
        return true;
    }
    // Sends sig and waits up to timeoutMs for the end; kills it after that.
    bool Stop(int sig, int timeoutMs) {
        if (pid <= 0 || Exited())
            return bExited;
        ::kill(pid, sig);
        if (WaitForExit(timeoutMs))
            return true;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        bExited = true;
        return false;
    }
    // The exit code, or -1 when the child did not end by exit().
    int ExitCode() const { return bExited && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    ~Child() {
        Stop(SIGKILL, 1000);
        if (in >= 0)
            ::close(in);
        if (pidfd >= 0)
            ::close(pidfd);
    }

    pid_t pid = -1;
    int pidfd = -1; // readable once the child has ended
    int in = -1;    // the child's standard input (bInput)
    int status = 0;
    bool bExited = false;
};

// Changes of the files in a folder: Wait returns when one was written,
// created or moved in, or when the other descriptor (not -1) is readable, or
// when the time ran out.
class FolderWatch {
public:
    explicit FolderWatch(const fs::path& folder) : fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        const fs::path watched = folder.empty() ? fs::path(".") : folder;
        if (fd >= 0)
            ::inotify_add_watch(fd, watched.c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~FolderWatch() {
        if (fd >= 0)
            ::close(fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    void Wait(int other, int timeoutMs) {
        pollfd p[2] = {{fd, POLLIN, 0}, {other, POLLIN, 0}};
        if (::poll(p, 2, timeoutMs) > 0 && (p[0].revents & POLLIN) != 0) {
            alignas(inotify_event) char events[4096];
            while (::read(fd, events, sizeof(events)) > 0) {
            }
        }
    }

private:
    int fd;
};

// The milliseconds left until end, at least 0.
inline int MsLeft(std::chrono::steady_clock::time_point end) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) + 1 : 0;
}

// Waits until done() holds, looking again at each change in the folder;
// false when the time ran out.
inline bool WaitInFolder(const fs::path& folder, const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    FolderWatch watch(folder);
    while (!done()) {
        if (MsLeft(end) == 0)
            return false;
        watch.Wait(-1, MsLeft(end));
    }
    return true;
}

// Waits until the file holds the text (or the child ended, or the time ran out).
inline bool WaitForText(const fs::path& path, const std::string& text, Child& child, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    FolderWatch watch(path.parent_path());
    for (;;) {
        if (ReadText(path).find(text) != std::string::npos)
            return true;
        if (child.Exited())
            return ReadText(path).find(text) != std::string::npos;
        if (MsLeft(end) == 0)
            return false;
        watch.Wait(child.pidfd, MsLeft(end));
    }
}

// A fresh folder under /tmp, removed with the object.
class TempFolder {
public:
    explicit TempFolder(const char* prefix) {
        std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
        path = ::mkdtemp(tmpl.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// A local port where nothing listens (bound, never listening): a login
// attempt there is refused at once.
class ClosedPort {
public:
    ClosedPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    ~ClosedPort() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    int port = 0;
};

// Time-outs of the waits: generous, so that a loaded machine or a sanitizer
// build only makes a test slower, never failing.
constexpr int kStartTimeoutMs = 120000;
constexpr int kStopTimeoutMs = 60000;

} // namespace e2e
