#include "ui/ItemContainers.h"

#include "app/Placeholder.h"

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
