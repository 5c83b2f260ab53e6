#pragma once

#include <cstdint>

// The guild-dungeon list of message 444.
void DungeonList(const uint8_t* pMsg);
