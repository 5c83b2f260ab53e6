#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the world's keys and clicks read of windows and subsystems that are
// not built yet. Each field belongs to the window named beside it and moves
// there when that window arrives; until then tests and the windows' stand-ins
// set it.
// TODO: the chat line and the interface own these.
struct WorldInputPending {
    uint8_t bItemPick = 0;        // the interface's item-pick flag
    uint8_t bChatInputActive = 0; // the chat line is being typed
    // The typed-line histories of edit boxes 2 and 3 and the selected line
    // (-1 none).
    std::vector<std::string> History[2];
    int nHistoryPos[2] = {-1, -1};
};

extern WorldInputPending g_WorldInputPending;

// The map's picks that the world's input asks for.
namespace pending {
// The picks: the NPC or the dropped item (CMap) under the cursor, -1 none.
int PickNpc();
int PickDroppedItem();
} // namespace pending
