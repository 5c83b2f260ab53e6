#pragma once

#include <cstdint>
#include <string_view>

// One destination of a teleport service.
struct TeleportEntry {
    uint8_t byId = 0;   // kept, not read
    int32_t nMap = 0;   // the kind-11 service compares it with the current map
    int32_t nPrice = 0; // shown as stored
    char szName[32] = {};
    uint8_t byControl = 0; // the destination's normal marker on window 13
};

// The destinations of one service kind.
struct TeleportDestinations {
    static constexpr int kMaxEntries = 40;
    uint8_t byCount = 0;
    TeleportEntry Entries[kMaxEntries];
};

// The teleport destinations of the NPC services, by service kind.
class CTeleportList {
public:
    static constexpr int kSetCount = 128;

    // Reads the table from the pack; 1, 0 when the file is missing or empty
    // (every set then stays empty).
    int Load(const char* pszFileName);
};

// Reads a "teleport.dat" image into the sets (kSetCount of them, emptied
// first). Sets beyond the table and entries beyond 40 are ignored, names are
// cut at 31 bytes on a character boundary, and a line without its five
// fields does not count. Returns the number of entries read.
int ReadTeleportTable(std::string_view file, TeleportDestinations* pSets);

extern CTeleportList g_TeleportList;
extern TeleportDestinations g_TeleportTable[CTeleportList::kSetCount];
