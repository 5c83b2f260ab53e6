/*
 * Finds the folder where a user's programs meet over local sockets and tells whose program is at
 * the other end of one. IpcFolder joins base and namespace, creates the folder, and returns its
 * path only after checking what is really there. The namespace sits behind a mutex and the peer
 * lookup in an atomic pointer, so either can be replaced while other threads read it.
 */
#include "platform/IpcNames.h"

#include "platform/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

std::mutex g_mutex;
std::string g_namespace;

bool SystemPeerUser(int fd, uint32_t& uid) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return false;
    uid = cred.uid;
    return true;
}

std::atomic<PeerUserFunction> g_peerUser{nullptr};

// A folder of ours that nobody else may enter or change.
bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    // lstat does not follow a link, so a link fails S_ISDIR. Mode 0700 passes, 0750 does not.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// A base folder the user may write to that others cannot swap under us.
bool IsUsableBase(const char* path) {
    if (path == nullptr || path[0] != '/')
        return false;
    struct stat st {};
    // Others may read the base but not write to it: 0755 passes, 0775 does not.
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 022) == 0 && ::access(path, W_OK | X_OK) == 0;
}

} // namespace

void SetIpcNamespace(std::string_view name) {
    std::string clean;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
        // "run 1/a" becomes "run_1_a"; no slash can lead out of the folder.
        clean += ok ? c : '_';
    }
    std::lock_guard lock(g_mutex);
    g_namespace = clean;
}

std::string IpcNamespace() {
    std::lock_guard lock(g_mutex);
    return g_namespace;
}

std::string IpcFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = IsUsableBase(runtime) ? std::string(runtime) + "/verholt"
                                               : "/tmp/verholt-" + std::to_string(::getuid());
    std::string ns = IpcNamespace();
    if (!ns.empty())
        folder += "." + ns;
    // An existing folder is no failure, but mkdir leaves its owner and mode as they were, hence
    // the check below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        LogLine("ipc folder %s: %s", folder.c_str(), std::strerror(errno));
        return {};
    }
    if (!IsPrivateFolder(folder)) {
        LogLine("ipc folder %s: not a private folder of this user; not used", folder.c_str());
        return {};
    }
    return folder;
}

void SetPeerUserFunction(PeerUserFunction function) {
    g_peerUser.store(function, std::memory_order_release);
}

bool PeerUser(int fd, uint32_t& uid) {
    PeerUserFunction f = g_peerUser.load(std::memory_order_acquire);
    return f != nullptr ? f(fd, uid) : SystemPeerUser(fd, uid);
}

bool IsPeerOfThisUser(int fd) {
    uint32_t uid = 0;
    // The lookup's result comes first: uid is still 0 after a failure, which would match root.
    return PeerUser(fd, uid) && uid == ::getuid();
}

} // namespace plat
