#include "ui/InterfaceManager.h"

#include "app/Placeholder.h"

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

void CInterfaceManager::OnSM_413(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_413(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_426(const uint8_t* pBody) {
    PlaceholderCall("CInterfaceManager::OnSM_426(@%u)", pBody[0]);
}

void CInterfaceManager::OnSM__PRIVATESHOPCONNECT(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM__PRIVATESHOPCONNECT(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_PRIVATESHOP(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_PRIVATESHOP(@%u)", pMsg[0]);
}

const char* CInterfaceManager::GetNameChangeText(int /*nKind*/) const {
    return "";
}
