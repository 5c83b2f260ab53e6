/*
 * Walks code page 949 text one character at a time, so that cuts, tokens and matches start and end
 * on character boundaries. DbcsCharLength sets every step except the skip over leading separators.
 * DbcsFirstToken does the splitting; DbcsIsSingleToken checks its result against the whole text,
 * and DbcsSqueeze calls it repeatedly and lets DbcsCutLength trim what it copies. No state is kept
 * between calls.
 */
#include "net/DbcsText.h"

#include <cstring>

namespace {

bool IsSeparator(uint8_t c, const char* pszSeparators) {
    // strchr also finds the terminator, so without the zero test a zero byte would count as a
    // separator.
    return c != 0 && std::strchr(pszSeparators, static_cast<char>(c)) != nullptr;
}

} // namespace

int DbcsCutLength(const char* p, int n, int nMax) {
    if (nMax <= 0 || n <= 0)
        return 0;
    if (n <= nMax)
        return n;
    int pos = 0;
    while (pos < n) {
        const int len = DbcsCharLength(p + pos, n - pos);
        // With nMax 3 and two two-byte characters, the second would end at 4, so the result is 2.
        if (pos + len > nMax)
            break;
        pos += len;
    }
    return pos;
}

int DbcsBoundaryAtOrAfter(const char* p, int n, int nPos) {
    int pos = 0;
    while (pos < nPos && pos < n)
        pos += DbcsCharLength(p + pos, n - pos);
    return pos;
}

bool DbcsFirstToken(const char* p, int n, const char* pszSeparators, int* pStart, int* pLength) {
    int pos = 0;
    while (pos < n && IsSeparator(static_cast<uint8_t>(p[pos]), pszSeparators))
        ++pos; // a separator is always a one-byte character
    if (pos >= n)
        return false;
    const int start = pos;
    while (pos < n) {
        const int len = DbcsCharLength(p + pos, n - pos);
        // The length test keeps a two-byte character whole even if its lead byte is listed as a
        // separator.
        if (len == 1 && IsSeparator(static_cast<uint8_t>(p[pos]), pszSeparators))
            break;
        pos += len;
    }
    *pStart = start;
    *pLength = pos - start;
    return true;
}

bool DbcsIsSingleToken(const char* p, int n, const char* pszSeparators) {
    int start = 0, length = 0;
    return n > 0 && DbcsFirstToken(p, n, pszSeparators, &start, &length) && start == 0 && length == n;
}

int DbcsSqueeze(const char* p, int n, const char* pszSeparators, char* pszOut, int nOutSize, int* pTokens) {
    int tokens = 0;
    int out = 0;
    int pos = 0;
    int start = 0, length = 0;
    while (pos < n && DbcsFirstToken(p + pos, n - pos, pszSeparators, &start, &length)) {
        ++tokens;
        const char* token = p + pos + start;
        // One byte is held back for the terminator; a size of 0 gives -1, which DbcsCutLength
        // turns into 0.
        const int room = nOutSize - 1 - out;
        const int take = DbcsCutLength(token, length, room);
        if (take > 0) {
            std::memcpy(pszOut + out, token, static_cast<size_t>(take));
            out += take;
        }
        // Advances by the full token, not by what was copied, so tokens that did not fit are still
        // counted.
        pos += start + length;
    }
    if (nOutSize > 0)
        pszOut[out] = '\0';
    if (pTokens != nullptr)
        *pTokens = tokens;
    return out;
}

int DbcsFind(const char* p, int n, int nFrom, const char* pWord, int nWord) {
    if (nWord <= 0 || nFrom < 0)
        return -1;
    for (int pos = nFrom; pos + nWord <= n; pos += DbcsCharLength(p + pos, n - pos)) {
        if (p[pos] == pWord[0] && std::memcmp(p + pos, pWord, static_cast<size_t>(nWord)) == 0)
            return pos;
    }
    return -1;
}
