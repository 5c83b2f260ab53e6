/*
 * Maps a named POSIX shared memory block into this process and ties the mapping to the object's
 * lifetime. Create opens the block, checks its owner and mode, sizes it and maps it; a failure
 * after opening goes through Close, which also removes a name created here. Callers see the
 * mapping through the pointer and size, which are set last.
 */
#include "platform/SharedMemory.h"

#include "platform/IpcNames.h"
#include "platform/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

SharedMemory::~SharedMemory() {
    Close();
}

std::string SharedMemory::SystemName(std::string_view name) {
    std::string sys = "/";
    for (char c : name)
        sys += (c == '/' ? '_' : c);
    sys += "." + std::to_string(::getuid());
    std::string ns = IpcNamespace();
    return ns.empty() ? sys : sys + "." + ns;
}

bool SharedMemory::Create(std::string_view name, size_t size) {
    Close();
    m_name = SystemName(name);
    // O_EXCL makes success mean that this call made the name, so Close later unlinks it; an
    // existing block is opened without that duty.
    int fd = ::shm_open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    m_bCreated = fd >= 0;
    if (fd < 0 && errno == EEXIST)
        fd = ::shm_open(m_name.c_str(), O_RDWR, 0600);
    if (fd < 0) {
        LogLine("shared memory %s: %s", m_name.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    // A block that another user made under our name, or that others may
    // read, is never used: it would carry the account to them.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() ||
        ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)) {
        LogLine("shared memory %s: not a private block of this user; not used", m_name.c_str());
        ::close(fd);
        Close();
        return false;
    }
    // Only grows: with size 4096, a block of 100 bytes is extended and one of 8192 keeps its
    // length, though only 4096 bytes are mapped.
    if (static_cast<size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        LogLine("shared memory %s: size: %s", m_name.c_str(), std::strerror(errno));
        ::close(fd);
        Close();
        return false;
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        LogLine("shared memory %s: map: %s", m_name.c_str(), std::strerror(errno));
        Close();
        return false;
    }
    m_pData = p;
    m_size = size;
    return true;
}

void SharedMemory::Close() {
    if (m_pData != nullptr)
        ::munmap(m_pData, m_size);
    if (m_bCreated && !m_name.empty())
        ::shm_unlink(m_name.c_str());
    m_pData = nullptr;
    m_size = 0;
    m_bCreated = false;
    m_name.clear();
}

} // namespace plat
