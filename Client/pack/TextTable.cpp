/*
 * Turns a line into fields and numbers without allocating. TextTableSplit writes terminators over
 * separators and returns pointers into the caller's line, so the fields last only as long as that
 * buffer and the line is changed.
 */
#include "pack/TextTable.h"

#include <climits>
#include <cstdint>

namespace {

bool IsSeparator(char c) {
    return c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool TextTableIsComment(const char* pszLine) {
    return pszLine[0] == '/' && pszLine[1] == '/';
}

int TextTableSplit(char* pszLine, char* apszFields[], int nMaxFields) {
    int nCount = 0;
    char* p = pszLine;
    while (nCount < nMaxFields) {
        while (IsSeparator(*p))
            ++p;
        if (*p == '\0')
            break;
        apszFields[nCount++] = p;
        while (*p != '\0' && !IsSeparator(*p))
            ++p;
        if (*p == '\0')
            break;
        *p++ = '\0';
    }
    return nCount;
}

int TextTableNumber(const char* pszField) {
    const char* p = pszField;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool bNegative = false;
    if (*p == '+' || *p == '-')
        bNegative = *p++ == '-';
    int64_t nValue = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        nValue = nValue * 10 + (*p - '0');
        // Holding the value at 2147483648 keeps long digit runs from overflowing, yet still allows
        // -2147483648; a positive one is cut to 2147483647 below.
        if (nValue > int64_t{INT_MAX} + 1)
            nValue = int64_t{INT_MAX} + 1;
    }
    if (bNegative)
        nValue = -nValue;
    if (nValue > INT_MAX)
        nValue = INT_MAX;
    return static_cast<int>(nValue);
}
