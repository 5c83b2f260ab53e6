#include "ui/InterfaceManager.h"

// TODO: the interface's handlers of received messages that are not built
// yet; each reports its call with its arguments (a message or field by its
// first byte). The built ones are in InterfaceManagerReplies.cpp.

const char* CInterfaceManager::GetNameChangeText(int /*nKind*/) const {
    return "";
}
