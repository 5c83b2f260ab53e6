#include "ui/DbcsWrap.h"

#include "net/DbcsText.h"
#include "ui/InterfaceManager.h"

#include <cstring>

namespace {

constexpr int kMaxWidth = kWrapLineSize - 1;

// The index of the last byte of r that goes on a line of nWidth bytes. The
// walk goes past the end of the text into the zeros after it.
int CutIndex(const char* r, int nWidth) {
    int i = 0;
    while (i < nWidth) {
        if (!IsDbcsLeadByte(static_cast<uint8_t>(r[i]))) {
            ++i;
            continue;
        }
        if (i == nWidth - 2)
            return nWidth - 1; // the whole character fits
        if (i == nWidth - 1)
            return nWidth - 2; // it would be split: it starts the next line
        i += 2;
    }
    return nWidth - 1;
}

} // namespace

int WrapDbcsLines(int nWidth, const char* pszText, char szLines[kWrapLineCount][kWrapLineSize]) {
    for (int line = 0; line < kWrapLineCount; ++line)
        szLines[line][0] = '\0';
    if (nWidth < 1)
        nWidth = 1;
    if (nWidth > kMaxWidth)
        nWidth = kMaxWidth;
    // The text and, after it, zeros for the widest walk from its last byte.
    char buffer[kWrapTextLimit + 1 + kMaxWidth] = {};
    int nLength = 0;
    if (pszText != nullptr) {
        nLength = static_cast<int>(strnlen(pszText, kWrapTextLimit + 1));
        if (nLength > kWrapTextLimit)
            nLength = DbcsCutLength(pszText, nLength, kWrapTextLimit);
        std::memcpy(buffer, pszText, static_cast<size_t>(nLength));
    }

    int nStart = 0; // the remaining text starts here
    for (int line = 0; line < kWrapLineCount; ++line) {
        const char* r = buffer + nStart;
        const int c = CutIndex(r, nWidth);
        std::memcpy(szLines[line], r, static_cast<size_t>(c + 1));
        szLines[line][c + 1] = '\0';
        if (nLength - nStart <= nWidth)
            break;
        nStart += c + 1;
        if (buffer[nStart] == ' ')
            ++nStart; // one blank at the start of a continued line is dropped
    }
    for (int line = kWrapLineCount - 1; line >= 0; --line)
        if (szLines[line][0] != '\0')
            return line + 1;
    return 0;
}

int WrapDbcsTextCopy(int nWidth, const char* pszText) {
    char szLines[kWrapLineCount][kWrapLineSize];
    return WrapDbcsLines(nWidth, pszText, szLines);
}

void CInterfaceManager::WrapDbcsText(int nWidth, const char* pszText) {
    WrapDbcsLines(nWidth, pszText, m_szWrapLines);
}
