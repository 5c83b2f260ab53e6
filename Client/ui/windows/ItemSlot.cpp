#include "ui/windows/ItemSlot.h"

#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

const char* CItemSlot::GetName(int nItemCode) {
    const ItemIndexRecord* pRecord = g_InterfaceManager.FindItemIndex(nItemCode);
    return pRecord != nullptr ? pRecord->name : "";
}

int CItemSlot::GetRequiredDex(int nItemCode) {
    const ItemIndexRecord* pRecord = g_InterfaceManager.FindItemIndex(nItemCode);
    return pRecord != nullptr ? pRecord->dexRequired : 0;
}
