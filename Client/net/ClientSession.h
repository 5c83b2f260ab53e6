#pragma once

#include <cstdint>
#include <vector>

// The connection object: what the next connection is for, the login
// server's address, the received-message dispatcher and the sends.
// TODO: the connection object with its socket client (m_NetClient), login
// steps and dispatcher; until then nothing is received and sends go nowhere.
class CClientSession {
public:
    // Hands every received message to its handler (once per update).
    void ProcessMessages();
    // Stamps, enciphers and queues one message; 1 queued, 0 not.
    int Send(const void* pMsg, int nLength);
    // Asks the server about a character, NPC or guild (message 391).
    int SendInfoRequest(int nKind, int nFirst, int nSecond);
    // 1 when a test login-server address is set.
    int HasLoginAddress() const;
    // The connection notice of the network client (main thread).
    void OnConnect();
    // The notice of an established connection that ended (main thread).
    void OnDisconnect();

    int m_nConnectState = 0; // what the next connect or disconnect notice means
    char m_szLoginAddress[16] = {};

    // TODO: these stand in for the receive ring and the send ring.
    uint32_t m_nDispatchPasses = 0;    // how often ProcessMessages ran
    std::vector<uint16_t> m_SentTypes; // the types of the messages given to Send
};

extern CClientSession g_Session;
