// Requests that the interface windows send when they open and close.
#include "net/ClientSession.h"

#include "net/MessageTypes.h"
#include "net/SessionMessages.h"

// Kind 5 and value -1 are fixed, so the caller has nothing to choose.
int CClientSession::SendLeaveTrade() {
    TradeRequestMsg msg = {};
    msg.header.wType = CM_271;
    msg.byKind = 5;
    msg.nValue = -1;
    return m_NetClient.Send(&msg, sizeof(msg));
}

// Shares its message with other kinds of the item service; here the kind is fixed at 5 and only
// the state varies.
int CClientSession::SendEndItemService(uint8_t byState) {
    ItemServiceMsg msg = {};
    msg.header.wType = CM_449;
    msg.byKind = 5;
    msg.byState = byState;
    return m_NetClient.Send(&msg, sizeof(msg));
}

// Sets nothing but the type; the rest goes out as zero.
int CClientSession::SendCashShopList() {
    CashShopListMsg msg = {};
    msg.header.wType = CM_462;
    return m_NetClient.Send(&msg, sizeof(msg));
}

// Passes both values on unchanged and returns the result of Send.
int CClientSession::SendItemBilling(uint8_t byCmd, int nAcc) {
    ItemBillingMsg msg = {};
    msg.header.wType = CP_Item_Billing;
    msg.byCmd = byCmd;
    msg.nAcc = nAcc;
    return m_NetClient.Send(&msg, sizeof(msg));
}
