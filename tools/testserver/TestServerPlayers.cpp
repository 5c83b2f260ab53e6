/*
 * Routes a player's message by its type to m_ZonePlayers, passing the connection's number and the
 * fields from +8 on; a type without a case is accepted and ignored.
 */
#include "TestServer.h"

#include "net/MessageTypes.h"

#include <cstring>

bool CTestServer::HandlePlayerMessage(int nConnection, int nType, const uint8_t* pMsg) {
    int32_t a, b;
    // Both integers are read before the type is looked at, so pMsg must hold at least 16 bytes.
    std::memcpy(&a, pMsg + 8, sizeof(a));
    std::memcpy(&b, pMsg + 12, sizeof(b));
    switch (nType) {
    case 256:
        return m_ZonePlayers.Move(nConnection, a, b);
    case 392:
        return m_ZonePlayers.HeadTurn(nConnection, pMsg[8]);
    case 266:
        return m_ZonePlayers.Chat(nConnection, pMsg + 8);
    case 267:
        return m_ZonePlayers.Whisper(nConnection, pMsg + 8, pMsg + 72);
    case 268:
        return m_ZonePlayers.Shout(nConnection, pMsg + 8);
    case 269:
    case 270:
        return m_ZonePlayers.GroupChat(nConnection, nType, pMsg + 8);
    case CM_INFO_REQUEST:
        // The player's unique id stands at +12.
        return m_ZonePlayers.Answer(nConnection, b);
    default:
        return true;
    }
}
