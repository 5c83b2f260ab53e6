#include "net/ClientSession.h"

#include <cstring>

void CClientSession::ProcessMessages() {
    // TODO: pop the received messages from m_NetClient and dispatch them.
    ++m_nDispatchPasses;
}

int CClientSession::Send(const void* pMsg, int nLength) {
    // TODO: m_NetClient.Send once the socket client exists.
    if (pMsg == nullptr || nLength < 8)
        return 0;
    uint16_t type = 0;
    std::memcpy(&type, pMsg, sizeof(type));
    m_SentTypes.push_back(type);
    return 1;
}

int CClientSession::SendInfoRequest(int nKind, int /*nFirst*/, int /*nSecond*/) {
    // TODO: the body of message 391 (20 bytes) with the two values.
    uint8_t msg[20] = {};
    const uint16_t type = 391;
    std::memcpy(msg, &type, sizeof(type));
    msg[8] = static_cast<uint8_t>(nKind);
    return Send(msg, sizeof(msg));
}

int CClientSession::HasLoginAddress() const {
    return m_szLoginAddress[0] != '\0' ? 1 : 0;
}

// TODO: the login steps (account check, zone login) arrive with the
// connection object.
void CClientSession::OnConnect() {}

// TODO: the reconnect to the zone server and the lost-connection notice
// arrive with the connection object.
void CClientSession::OnDisconnect() {}
