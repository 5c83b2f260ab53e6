// Reading, writing, listing and removing files by game path.
#include "platform/DiskPath.h"
#include "platform/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plat {
namespace {

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool EndsWithIgnoringCase(const char* name, std::string_view suffix) {
    const size_t n = std::strlen(name);
    return n >= suffix.size() && ::strncasecmp(name + n - suffix.size(), suffix.data(), suffix.size()) == 0;
}

} // namespace

bool CreateDiskFolder(std::string_view path) {
    const std::string disk = ResolveDiskPath(path);
    struct stat st;
    if (::stat(disk.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (::mkdir(disk.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    LogLine("creating folder %s: %s", disk.c_str(), std::strerror(errno));
    return false;
}

std::vector<std::string> ListDiskFiles(std::string_view folder, std::string_view suffix) {
    std::vector<std::string> names;
    const std::string disk = ResolveDiskPath(folder);
    DIR* dir = ::opendir(disk.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* e = ::readdir(dir)) {
        if (!EndsWithIgnoringCase(e->d_name, suffix))
            continue;
        bool bRegular = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            bRegular = ::stat((disk + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (bRegular)
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

bool ReadDiskFile(std::string_view path, std::vector<uint8_t>& out, size_t maxBytes) {
    out.clear();
    const int fd = ::open(ResolveDiskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    out.resize(std::min(static_cast<size_t>(st.st_size), maxBytes));
    size_t done = 0;
    bool bOk = true;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            bOk = false;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(done); // a file that shrank while read
    return bOk;
}

bool WriteDiskFile(std::string_view path, std::span<const uint8_t> bytes) {
    const std::string disk = ResolveDiskPath(path);
    const int fd = ::open(disk.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool bOk = WriteAll(fd, bytes);
    if (!bOk)
        LogLine("writing %s: %s", disk.c_str(), std::strerror(errno));
    return ::close(fd) == 0 && bOk;
}

bool ReplaceDiskFile(std::string_view path, std::span<const uint8_t> bytes) {
    return ReplaceFileOnDisk(ResolveDiskPath(path), bytes);
}

namespace {

// The process's umask, read without changing it (umask(2) would, for every
// thread at once).
mode_t CurrentUmask() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    mode_t mask = 022;
    if (fd < 0)
        return mask;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof(buf) - 1);
    ::close(fd);
    if (n <= 0)
        return mask;
    buf[n] = '\0';
    if (const char* at = std::strstr(buf, "\nUmask:"))
        mask = static_cast<mode_t>(std::strtoul(at + 7, nullptr, 8)) & 0777;
    return mask;
}

// The folder and the name of a disk path.
std::pair<std::string, std::string> SplitDiskPath(const std::string& disk) {
    const size_t slash = disk.rfind('/');
    if (slash == std::string::npos)
        return {".", disk};
    return {slash == 0 ? "/" : disk.substr(0, slash), disk.substr(slash + 1)};
}

// Temporaries of a file (the replacing writes'): its name, a dot, six
// letters or digits, ".tmp". Those that killed writes left are removed by
// the next write of the name.
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempRandom = 6;

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
    if (entry.size() != name.size() + 1 + kTempRandom + kTempSuffix.size() || !entry.starts_with(name) ||
        entry[name.size()] != '.' || !entry.ends_with(kTempSuffix))
        return false;
    const std::string_view random = entry.substr(name.size() + 1, kTempRandom);
    return std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Removes the temporaries of disk that earlier writes killed part-way left
// beside it. A write holds a lock on its temporary while it lasts: a locked
// one is another write's, under way.
void RemoveStaleTemporaries(const std::string& disk) {
    const auto [folder, name] = SplitDiskPath(disk);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir))
        if (IsTemporaryOf(e->d_name, name))
            stale.emplace_back(folder + "/" + e->d_name);
    ::closedir(dir);
    for (const std::string& path : stale) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held = {}, named = {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev) {
            if (::unlink(path.c_str()) == 0)
                LogLine("removed %s, left by a write that did not finish", path.c_str());
        }
        ::close(fd);
    }
}

// Writes the bytes to a temporary file beside disk, with the permissions the
// result is to have, and flushes it; its name in temp. The temporary stays
// open (and locked: see RemoveStaleTemporaries) until the caller closes the
// descriptor returned. -1 (nothing left) on failure, errno kept.
int WriteTemporary(const std::string& disk, std::span<const uint8_t> bytes, std::string& temp) {
    struct stat old = {};
    const mode_t mode = ::stat(disk.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0644 & ~CurrentUmask());
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
        temp = disk + "." + std::string(kTempRandom, 'X') + std::string(kTempSuffix);
        fd = ::mkostemps(temp.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Another write's cleaning may have taken it before the lock.
        struct stat st = {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        errno = EAGAIN;
        return -1;
    }
    const bool bOk = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (!bOk) {
        const int err = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace

bool ReplaceFileOnDisk(const std::string& disk, std::span<const uint8_t> bytes) {
    RemoveStaleTemporaries(disk);
    std::string temp;
    const int fd = WriteTemporary(disk, bytes, temp);
    if (fd >= 0) {
        // The contents are on the disk (fsync): the descriptor closes after.
        const bool bRenamed = ::rename(temp.c_str(), disk.c_str()) == 0;
        const int err = errno;
        if (!bRenamed)
            ::unlink(temp.c_str());
        ::close(fd);
        if (bRenamed)
            return true;
        errno = err;
    }
    LogLine("writing %s: %s", disk.c_str(), std::strerror(errno));
    return false;
}

bool CreateFileOnDisk(const std::string& disk, std::span<const uint8_t> bytes) {
    if (::access(disk.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    RemoveStaleTemporaries(disk);
    std::string temp;
    const int fd = WriteTemporary(disk, bytes, temp);
    if (fd < 0) {
        LogLine("writing %s: %s", disk.c_str(), std::strerror(errno));
        return false;
    }
    // A second name that fails when the name is taken, then the temporary
    // name goes.
    const int rc = ::link(temp.c_str(), disk.c_str());
    const int err = errno;
    ::unlink(temp.c_str());
    ::close(fd);
    if (rc == 0)
        return true;
    if (err != EEXIST)
        LogLine("writing %s: %s", disk.c_str(), std::strerror(err));
    errno = err;
    return false;
}

bool DeleteDiskFile(std::string_view path) {
    return ::unlink(ResolveDiskPath(path).c_str()) == 0;
}

} // namespace plat
