/*
 * Gives a member image in memory a file-like interface with one read position, which ReadBytes,
 * Seek and ReadLine share and move. None of them touches the disk; without an image the reads
 * yield nothing and Seek fails. The image is malloc memory, so the destructor and Release both
 * hand it to free.
 */
#include "pack/PackFile.h"

#include <cstdlib>
#include <cstring>

CPackFile::CPackFile() : m_Entry{}, m_nEntryPos(0), m_pData(nullptr), m_nSize(0), m_nReadPos(0) {}

CPackFile::~CPackFile() {
    std::free(m_pData);
}

void CPackFile::Release() {
    std::memset(&m_Entry, 0, sizeof(m_Entry));
    std::free(m_pData);
    m_pData = nullptr;
    m_nEntryPos = 0;
    m_nSize = 0;
    m_nReadPos = 0;
}

int CPackFile::ReadBytes(void* pDest, int n) {
    if (m_pData == nullptr || n <= 0 || m_nReadPos >= m_nSize)
        return 0;
    int nCount = m_nSize - m_nReadPos;
    if (n < nCount)
        nCount = n;
    std::memcpy(pDest, m_pData + m_nReadPos, static_cast<size_t>(nCount));
    m_nReadPos += nCount;
    return nCount;
}

int CPackFile::Seek(int nOffset, int nMode) {
    if (m_pData == nullptr)
        return -1;
    int64_t nBase;
    switch (nMode) {
    case 0:
        nBase = 0;
        break;
    case 1:
        nBase = m_nReadPos;
        break;
    case 2:
        nBase = m_nSize;
        break;
    default:
        return -1;
    }
    // Added in 64 bits so that a large offset cannot overflow before the range check. A position
    // equal to the size is allowed and means the end.
    const int64_t nPos = nBase + nOffset;
    if (nPos < 0 || nPos > m_nSize)
        return -1;
    m_nReadPos = static_cast<int32_t>(nPos);
    return 0;
}

char* CPackFile::ReadLine(char* pszDest, int n) {
    if (m_pData == nullptr || m_nReadPos >= m_nSize)
        return nullptr;
    if (n > kMaxLine)
        n = kMaxLine;
    if (n <= 0)
        return nullptr;
    const int nLeft = m_nSize - m_nReadPos;
    const int nScan = n < nLeft ? n : nLeft;
    const uint8_t* pStart = m_pData + m_nReadPos;
    const auto* pFeed = static_cast<const uint8_t*>(std::memchr(pStart, '\n', static_cast<size_t>(nScan)));
    if (pFeed == nullptr) {
        // n characters without a line feed, or the end of the image.
        m_nReadPos += nScan;
        return nullptr;
    }
    // The line feed counts: "ab\n" gives nTaken 3 and the terminator goes to pszDest[3], which is
    // why the buffer needs n + 1 bytes.
    const int nTaken = static_cast<int>(pFeed - pStart) + 1;
    m_nReadPos += nTaken;
    if (nTaken == 1)
        return nullptr; // a lone line feed
    std::memcpy(pszDest, pStart, static_cast<size_t>(nTaken));
    pszDest[nTaken] = '\0';
    return pszDest;
}
