#pragma once

#include <cstdint>

// The MD5 digest (RFC 1321) with its lowercase hexadecimal text. The text is
// written into one process-wide buffer that every Final clears and rewrites:
// copy it before the next digest. Main thread only.
class Md5 {
public:
    Md5();
    virtual ~Md5();

    void Update(const void* pData, uint32_t nCount);
    // Pads, appends the bit count and returns the 32-character text.
    const char* Final();
    // Update, then Final.
    const char* Digest(const void* pData, uint32_t nCount);

private:
    void Transform(const uint8_t* pBlock);

    uint32_t m_State[4];
    uint32_t m_Count[2]; // processed bits, low word first
    uint8_t m_Buffer[64];
};

// The text of the last digest: 32 hexadecimal characters and a terminator.
extern char g_szMd5Text[128];
