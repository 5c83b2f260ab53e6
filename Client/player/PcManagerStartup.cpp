// The player manager's start-up tables and the placing after a map load.
#include "app/Placeholder.h"
#include "player/PcManager.h"

// TODO: the map names, warp words, timed-state table and level tips; until
// then the tables stay empty.
void CPcManager::LoadMapTable() {
    PlaceholderCall("CPcManager::LoadMapTable()");
}

void CPcManager::LoadGmWarpCommands() {
    PlaceholderCall("CPcManager::LoadGmWarpCommands()");
}

void CPcManager::LoadItemBuffTable() {
    PlaceholderCall("CPcManager::LoadItemBuffTable()");
}

void CPcManager::LoadLevelTips() {
    PlaceholderCall("CPcManager::LoadLevelTips()");
}

void CPcManager::PlaceCharactersOnMap(PcTableEntry myEntry) {
    // TODO: the characters on the new map, their effects and message 271.
    PlaceholderCall("CPcManager::PlaceCharactersOnMap(%d)", myEntry.nUnique);
}

void SendCP_Quest(uint8_t byCommand, uint8_t byClass, uint16_t wIndex) {
    // TODO: the quest messages.
    PlaceholderCall("SendCP_Quest(%u,%u,%u)", byCommand, byClass, wIndex);
}
