// Steps of the windows that opening and closing call.
#include "ui/InterfaceManager.h"

#include "app/Placeholder.h"

// TODO: placeholders until the windows that own these steps are built.

void CInterfaceManager::ShowQuestWindowTab(int nTab, uint8_t bDetail) {
    PlaceholderCall("CInterfaceManager::ShowQuestWindowTab(%d,%u)", nTab, bDetail);
}
