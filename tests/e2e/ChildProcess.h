#pragma once
// A program of the build run as a child process with its standard output and
// error in files, and waits on what it writes there. Every wait has a
// generous time-out and ends early when the child has ended.
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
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
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
               const fs::path& out, const fs::path& err) {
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
        const int rc = posix_spawn(&pid, argStore[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0;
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
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
    ~Child() { Stop(SIGKILL, 1000); }

    pid_t pid = -1;
    int status = 0;
    bool bExited = false;
};

// Waits until the file holds the text (or the child ended, or the time ran out).
inline bool WaitForText(const fs::path& path, const std::string& text, Child& child, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (ReadText(path).find(text) != std::string::npos)
            return true;
        if (child.Exited())
            return ReadText(path).find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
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
