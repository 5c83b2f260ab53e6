#pragma once

#include "pack/PackFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads a fixed-size record from an open member: what the member holds, the
// rest zero. True when the whole record was there.
inline bool ReadEffectRecord(CPackFile& file, void* pRecord, size_t nSize) {
    const int nRead = file.ReadBytes(pRecord, static_cast<int>(nSize));
    const size_t nGot = nRead > 0 ? static_cast<size_t>(nRead) : 0;
    if (nGot < nSize)
        std::memset(static_cast<uint8_t*>(pRecord) + nGot, 0, nSize - nGot);
    return nGot == nSize;
}

// The bytes of an open member not read yet.
inline size_t EffectBytesLeft(const CPackFile& file) {
    return file.m_nSize > file.m_nReadPos ? static_cast<size_t>(file.m_nSize - file.m_nReadPos) : 0;
}

// Ends a fixed-size name field within itself.
template <size_t N> void TerminateEffectName(char (&szName)[N]) {
    szName[N - 1] = '\0';
}
