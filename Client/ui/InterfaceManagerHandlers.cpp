#include "ui/InterfaceManager.h"

#include "app/Placeholder.h"

// TODO: the interface's handlers of received messages that are not built
// yet; each reports its call with its arguments (a message or field by its
// first byte). The built ones are in InterfaceManagerReplies.cpp.

void CInterfaceManager::OnSM__PRIVATESHOPCONNECT(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM__PRIVATESHOPCONNECT(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_PRIVATESHOP(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_PRIVATESHOP(@%u)", pMsg[0]);
}

const char* CInterfaceManager::GetNameChangeText(int /*nKind*/) const {
    return "";
}
