#pragma once

// The client's connection object: what the next connection is for and the
// steps that run when one is made or ends.
class CClientSession {
public:
    // The connection notice of the network client (main thread).
    void OnConnect();
    // The notice of an established connection that ended (main thread).
    void OnDisconnect();

    // What the next connect or disconnect notice means (1 account check,
    // 3 in the world, ...).
    int m_nConnectState = 0;
};

extern CClientSession g_Session;
