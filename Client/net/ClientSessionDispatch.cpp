/*
 * Takes received messages off the socket client's queue and passes each to the handler that the
 * route table names for its type. A handler's false travels back through HandleMessage and stops
 * the loop in ProcessMessages.
 */
#include "net/ClientSession.h"

#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "net/MessageRoutes.h"
#include "net/NetSlot.h"
#include "ui/InterfaceManager.h"

#include <mutex>

void CClientSession::ProcessMessages() {
    while (NetSlot* slot = m_NetClient.PopReceived()) {
        // The message that ended the dispatch is already taken off the queue, so the next update
        // starts with the one behind it.
        if (!HandleMessage(slot->data, slot->nLength))
            return; // the rest waits for the next update
    }
}

bool CClientSession::HandleMessage(const uint8_t* pMsg, int nLength) {
    if (pMsg == nullptr || nLength < static_cast<int>(sizeof(MsgHeader)))
        return true;
    // Low byte first: 0x90, 0x01 is type 400.
    const int type = pMsg[0] | pMsg[1] << 8;
    const MessageRoute* route = FindRoute(type);
    if (route == nullptr || route->kind == RouteKind::Default) {
        g_DebugConsole.Log("\n RecvMsg : Unkown Message(%d) ", type);
        return true;
    }
    if (nLength != route->nSize) {
        // The framer cuts every message at its type's size; anything else is not read.
        g_DebugConsole.Log("\n RecvMsg : Bad Size(%d, %d) ", type, nLength);
        return true;
    }
    if (route->kind == RouteKind::None || route->handler == nullptr)
        return true;
    return route->handler(*this, MessageReader(pMsg, nLength));
}

void CClientSession::CloseConnection() {
    m_NetClient.RequestClose();
}

void CClientSession::ResetCursor() {
    g_InterfaceManager.UpdateHeldItemCursor();
}

void CClientSession::ResetLoading() {
    {
        std::lock_guard lock(g_App.m_csLoading);
        g_App.m_nLoadingStep = 0;
    }
    // The loading bar is reset after m_csLoading is released.
    g_App.ResetLoadingBar();
}
