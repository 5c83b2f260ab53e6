// Reading, writing, listing and removing files by game path.
#include "platform/DiskPath.h"
#include "platform/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Writes the bytes to a temporary file beside disk, with the permissions the
// result is to have, and flushes it; its name in temp. False (nothing left)
// on failure, errno kept.
bool WriteTemporary(const std::string& disk, std::span<const uint8_t> bytes, std::string& temp) {
    struct stat old = {};
    const mode_t mode = ::stat(disk.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0644 & ~CurrentUmask());
    temp = disk + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool bOk = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const int err = errno;
    bOk = ::close(fd) == 0 && bOk;
    if (!bOk) {
        ::unlink(temp.c_str());
        errno = err;
    }
    return bOk;
}

} // namespace

bool ReplaceFileOnDisk(const std::string& disk, std::span<const uint8_t> bytes) {
    std::string temp;
    if (WriteTemporary(disk, bytes, temp)) {
        if (::rename(temp.c_str(), disk.c_str()) == 0)
            return true;
        const int err = errno;
        ::unlink(temp.c_str());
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
    std::string temp;
    if (!WriteTemporary(disk, bytes, temp)) {
        LogLine("writing %s: %s", disk.c_str(), std::strerror(errno));
        return false;
    }
    // A second name that fails when the name is taken, then the temporary
    // name goes.
    const int rc = ::link(temp.c_str(), disk.c_str());
    const int err = errno;
    ::unlink(temp.c_str());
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
