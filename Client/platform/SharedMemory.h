#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Named shared memory that another program of the same user can open
// (the updater's handshake block).
namespace plat {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates the block (or opens it when it exists) with at least size
    // bytes, read and write, and maps all of it. The block has mode 0600;
    // one that belongs to another user is refused. False on failure.
    bool Create(std::string_view name, size_t size);
    // Unmaps and closes; the name is removed when this object created it.
    void Close();

    bool IsOpen() const { return m_pData != nullptr; }
    unsigned char* Data() { return static_cast<unsigned char*>(m_pData); }
    size_t Size() const { return m_size; }

    // The system name of a block ("/<name>.<user id>", then ".<namespace>"
    // when one is set, see IpcNames.h).
    static std::string SystemName(std::string_view name);

private:
    void* m_pData = nullptr;
    size_t m_size = 0;
    std::string m_name;
    bool m_bCreated = false;
};

} // namespace plat
