#include "ui/ItemContainers.h"

#include "app/Placeholder.h"
#include "ui/InterfaceManager.h"

// TODO: the upgrade and charm windows; until then these report their calls.

void CItemUpgradeWindow::Prepare(int nKind) {
    PlaceholderCall("CItemUpgradeWindow::Prepare(%d)", nKind);
}

void CharmBlock::ClearSlots() {
    PlaceholderCall("CCharmWindow::ClearSlots()");
}

void CItemUpgradeWindow::Load() {
    PlaceholderCall("CItemUpgradeWindow::Load()");
}

void CharmBlock::LoadTable() {
    PlaceholderCall("CCharmWindow::LoadTable()");
}

// TODO: the warehouse and equipment grids; until then placing reports the call.

void CInterfaceManager::PutWarehouseItem(const ItemRecord& item, int nCell) {
    PlaceholderCall("CInterfaceManager::PutWarehouseItem(%d,%d,%d)", item.nItemCode, item.nSerial, nCell);
}

void CInterfaceManager::SetEquipItem(const ItemRecord& item, int nSlot) {
    PlaceholderCall("CInterfaceManager::SetEquipItem(%d,%d,%d)", item.nItemCode, item.nSerial, nSlot);
}

void CInterfaceManager::SetEquipItem2(const ItemRecord& item, int nSlot) {
    PlaceholderCall("CInterfaceManager::SetEquipItem2(%d,%d,%d)", item.nItemCode, item.nSerial, nSlot);
}

void CInterfaceManager::SetEquipItem3(const ItemRecord& item, int nSlot) {
    PlaceholderCall("CInterfaceManager::SetEquipItem3(%d,%d,%d)", item.nItemCode, item.nSerial, nSlot);
}
