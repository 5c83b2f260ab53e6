#pragma once

// An input held as an open pack member, for the effect readers that read
// from one.
#include "pack/PackFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fuzz {

class MemoryMember {
public:
    MemoryMember(const uint8_t* data, size_t size) {
        std::strcpy(file.m_Entry.szName, "fuzz");
        file.m_pData = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
        if (size > 0)
            std::memcpy(file.m_pData, data, size);
        file.m_nSize = static_cast<int32_t>(size);
        file.m_nReadPos = 0;
    }
    ~MemoryMember() { file.Release(); }
    CPackFile file;
};

} // namespace fuzz
