/*
 * Gives a friend row's name and tests whether a length cuts a two-byte character.
 */
#include "ui/windows/ChatManager.h"

#include "ui/InterfaceManager.h"

const char* CChatManager::FriendName(int n) const {
    if (n < 0 || n >= InterfaceState::kFriendRows)
        return "";
    return g_InterfaceManager.m_FriendRows[n].szName;
}

bool IsDbcsCharBoundary(const char* pszText, int nLength) {
    // A lead byte (0x81..0xFE) starts a two-byte character.
    if (pszText == nullptr || nLength <= 0)
        return true;
    int i = 0;
    while (i < nLength && pszText[i] != '\0') {
        const unsigned char c = static_cast<unsigned char>(pszText[i]);
        // Stepping must begin at the text's start; for B0 A1 and length 1, i reaches 2 and the
        // result is false.
        i += (c >= 0x81 && c <= 0xFE && pszText[i + 1] != '\0') ? 2 : 1;
    }
    return i <= nLength;
}
