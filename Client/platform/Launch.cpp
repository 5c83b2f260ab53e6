/*
 * Starts other programs without waiting for them and collects their exit status later.
 * StartProgram and OpenWebPage both go through Spawn, which first reaps ended children. Page
 * openers are listed apart, because TakeFailedPageOpens needs the exit status that the general
 * clean-up throws away. One mutex guards both pid lists, another the replaceable opener.
 */
#include "platform/Launch.h"

#include "platform/DiskPath.h"

#include "platform/Log.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

extern char** environ;

namespace plat {
namespace {

// Children are not waited for; those that have ended are collected at the
// next start so that none stays a zombie for long.
std::mutex g_childMutex;
std::vector<pid_t> g_children;

std::mutex g_openerMutex;
WebPageOpener g_opener;
// The system's page openers started, kept apart: their exit status says
// whether a browser took the page.
std::vector<pid_t> g_pageOpeners;

void CollectEndedChildren() {
    std::lock_guard lock(g_childMutex);
    // waitpid gives 0 for a child still running, which stays listed; a reaped pid or an error
    // drops the entry.
    std::erase_if(g_children, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool Spawn(const std::string& file, const std::vector<std::string>& args, bool searchPath,
           pid_t* started = nullptr) {
    CollectEndedChildren();
    // The pointers borrow from file and args, and the list must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = searchPath ? ::posix_spawnp(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ)
                        : ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself instead of setting errno.
    if (rc != 0) {
        LogLine("start %s: %s", file.c_str(), std::strerror(rc));
        return false;
    }
    std::lock_guard lock(g_childMutex);
    // A caller that asks for the pid takes over reaping it; listed here as well, its status could
    // be lost.
    if (started != nullptr)
        *started = pid;
    else
        g_children.push_back(pid);
    return true;
}

} // namespace

bool StartProgram(std::string_view path, const std::vector<std::string>& args) {
    return Spawn(ResolveDiskPath(path), args, false);
}

bool OpenWebPage(std::string_view url) {
    if (!IsWebAddress(url)) {
        LogLine("open page: refused an address that is not http or https");
        return false;
    }
    WebPageOpener opener;
    {
        // Copied so that the opener runs without the lock and may itself call SetWebPageOpener.
        std::lock_guard lock(g_openerMutex);
        opener = g_opener;
    }
    if (opener)
        return opener(std::string(url));
    pid_t pid = -1;
    if (!Spawn("xdg-open", {std::string(url)}, true, &pid))
        return false;
    std::lock_guard lock(g_childMutex);
    g_pageOpeners.push_back(pid);
    return true;
}

int TakeFailedPageOpens() {
    std::lock_guard lock(g_childMutex);
    int failed = 0;
    std::erase_if(g_pageOpeners, [&](pid_t pid) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid)
            return false;
        // An opener killed by a signal counts as failed too.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            LogLine("open page: the system's opener found no browser (status %d)", status);
            ++failed;
        }
        return true;
    });
    return failed;
}

void SetWebPageOpener(WebPageOpener opener) {
    std::lock_guard lock(g_openerMutex);
    g_opener = std::move(opener);
}

} // namespace plat
