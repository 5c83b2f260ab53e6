#include "ui/windows/DungeonList.h"

#include "app/Placeholder.h"

void DungeonList(const uint8_t* pMsg) {
    // TODO: the guild-dungeon list.
    PlaceholderCall("DungeonList(@%u)", pMsg[0]);
}
