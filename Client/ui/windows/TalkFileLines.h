#pragma once
// Line helpers of the conversation's text files (talk pages and quest talk):
// fields split at tabs and line ends, numbers read into 16 bits, texts cut at
// a character boundary.
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace talkfile {

constexpr size_t kLineSize = 600;

// Copies at most nSize - 1 bytes of the text, cut back to a character boundary.
inline void CopyText(char* pszOut, size_t nSize, const char* pszText) {
    const int nMax = static_cast<int>(nSize) - 1;
    int n = static_cast<int>(::strnlen(pszText, static_cast<size_t>(nMax) + 1));
    if (n > nMax) {
        n = nMax;
        if (!IsDbcsCharBoundary(pszText, n))
            --n;
    }
    std::memcpy(pszOut, pszText, static_cast<size_t>(n));
    pszOut[n] = '\0';
}

// Field n as a number held to 16 bits; -1 when the line has no such field.
inline int16_t Field(char* apszFields[], int nFields, int n) {
    if (n >= nFields)
        return -1;
    const long v = std::strtol(apszFields[n], nullptr, 10);
    return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

// Splits the line in place at runs of tab, CR and LF; at most nMax fields.
inline int SplitLine(char* pszLine, char* apszFields[], int nMax) {
    int n = 0;
    char* p = pszLine;
    while (n < nMax) {
        p += std::strspn(p, "\t\r\n");
        if (*p == '\0')
            break;
        apszFields[n++] = p;
        p += std::strcspn(p, "\t\r\n");
        if (*p == '\0')
            break;
        *p++ = '\0';
    }
    return n;
}

} // namespace talkfile
