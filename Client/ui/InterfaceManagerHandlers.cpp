#include "ui/InterfaceManager.h"

#include "app/Placeholder.h"
#include "ui/windows/ChatManager.h"

// TODO: the interface's handlers of received messages that are not built
// yet; each reports its call with its arguments (a message or field by its
// first byte). The built ones are in InterfaceManagerReplies.cpp.

void CInterfaceManager::OnSM_271(uint8_t byOp, int nValue, const uint8_t* pItem, uint8_t byValue) {
    PlaceholderCall("CInterfaceManager::OnSM_271(%u,%d,@%u,%u)", byOp, nValue, pItem[0], byValue);
}

void CInterfaceManager::OnSM_288(uint8_t bySubType, int nItemCode, int nSerial, int nValue, uint8_t byValue,
                                 int nPacked) {
    PlaceholderCall("CInterfaceManager::OnSM_288(%u,%d,%d,%d,%u,%d)", bySubType, nItemCode, nSerial, nValue,
                    byValue, nPacked);
}

void CInterfaceManager::OnSM_385(uint8_t byValue0, uint8_t byValue1, uint8_t byValue2, uint8_t byValue3) {
    PlaceholderCall("CInterfaceManager::OnSM_385(%u,%u,%u,%u)", byValue0, byValue1, byValue2, byValue3);
}

void CInterfaceManager::OnSM_413(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_413(@%u)", pMsg[0]);
}

namespace {

// Server messages whose handling also closes windows, ends requests, shows
// fixed texts or conversation pages.
bool IsServerMsgWithSideEffects(int nId) {
    switch (nId) {
    case 31:
    case 32:
    case 33:
    case 38:
    case 39:
    case 40:
    case 42:
    case 109:
    case 118:
    case 127:
    case 155:
    case 177:
    case 178:
    case 209:
    case 302:
        return true;
    default:
        return (nId >= 90 && nId <= 94) || (nId >= 132 && nId <= 136) || (nId >= 160 && nId <= 163) ||
               (nId >= 238 && nId <= 242) || (nId >= 244 && nId <= 291);
    }
}

} // namespace

void CInterfaceManager::OnSM_415(int nValue, const int32_t* pRecord, int nFlag) {
    // TODO: the given text (-1, the teleporter's refusals) and the ids that
    // close windows, end requests or open conversation pages.
    if (nValue < 0 || nValue >= kSvrMsgCount || IsServerMsgWithSideEffects(nValue)) {
        PlaceholderCall("CInterfaceManager::OnSM_415(%d,%s,%d)", nValue,
                        pRecord == nullptr               ? "null"
                        : pRecord == m_TeleportRecord[0] ? "record0"
                                                         : "record1",
                        nFlag);
        return;
    }
    // The same message still on notice channel 0 is not shown again.
    if (nFlag == 0 && m_nLastServerMsg != kNoServerMsg && m_nLastServerMsg == nValue)
        return;
    const SvrMsgEntry& entry = m_SvrMsgTable[nValue];
    if (entry.byKind == 0) {
        g_ChatManager.AddChatLine(entry.szText, CChatManager::kSystem);
    } else if (entry.byKind == 1) {
        m_NoticePanel.PostOrQueue(entry.szText);
        m_nLastServerMsg = nValue;
    }
}

void CInterfaceManager::OnSM_426(const uint8_t* pBody) {
    PlaceholderCall("CInterfaceManager::OnSM_426(@%u)", pBody[0]);
}

void CInterfaceManager::OnSM_448(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_448(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_449(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_449(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM__PRIVATESHOPCONNECT(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM__PRIVATESHOPCONNECT(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_PRIVATESHOP(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_PRIVATESHOP(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSP_Item_Billing(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSP_Item_Billing(@%u)", pMsg[0]);
}

const char* CInterfaceManager::GetNameChangeText(int /*nKind*/) const {
    return "";
}
