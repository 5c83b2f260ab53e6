/*
 * Passes the input's picks to g_Map; without a dropped item it answers -1.
 */
#include "app/WorldInputPending.h"

#include "player/PcManager.h"
#include "world/Map.h"

namespace pending {

int PickNpc() {
    return g_Map.PickNpc();
}
int PickDroppedItem() {
    return g_Map.PickDroppedItem() ? g_Map.m_nHoveredDroppedItem : -1;
}

} // namespace pending
