#pragma once

#include "pack/PackEntry.h"

#include <cstdint>

// One entry of a directory listing, or one open member of an archive. An open
// member holds its whole image in memory; callers read m_pData and m_nSize
// directly or through the read operations below. A member whose name is empty
// is a free slot.
class CPackFile {
public:
    CPackFile();
    virtual ~CPackFile();
    CPackFile(const CPackFile&) = delete;
    CPackFile& operator=(const CPackFile&) = delete;

    // Copies up to n bytes from the read position; returns the count copied.
    int ReadBytes(void* pDest, int n);
    // Moves the read position (mode 0 from the start, 1 from the read position,
    // 2 from the end). Returns 0, or -1 when the position would leave 0..size.
    int Seek(int nOffset, int nMode);
    // Reads one line, line feed included, into pszDest (n + 1 bytes). Returns
    // null at the end of the image, on a lone line feed, on a last line without
    // a line feed and on a line of n characters or more without its line feed;
    // what was scanned stays consumed. n is at most kMaxLine.
    char* ReadLine(char* pszDest, int n);

    const char* GetName() const { return m_Entry.szName; }
    bool IsFree() const { return m_Entry.szName[0] == '\0'; }

    // Frees the image and clears every field (the slot becomes free).
    void Release();

    static constexpr int kMaxLine = 2048;

    PackEntry m_Entry;
    int32_t m_nEntryPos; // offset the entry was read from
    uint8_t* m_pData;    // the image (malloc'ed, owned), null when none
    int32_t m_nSize;     // bytes in the image
    int32_t m_nReadPos;  // next byte to read, 0..m_nSize
};
