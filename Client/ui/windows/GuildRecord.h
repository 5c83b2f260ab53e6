#pragma once

#include <cstddef>
#include <cstdint>

// One guild of the guild table, as kept in memory and in "Info.dat" (176
// bytes). A free slot has guild id -1.
#pragma pack(push, 1)
struct GuildRecord {
    int32_t nGuildId = -1;
    int32_t nMarkVersion = -1; // -1 none
    char szName[13] = {};
    char szNotice[128] = {}; // kept for the own guild only
    uint8_t byReserved149[3] = {};
    uint8_t byRed = 0;
    uint8_t byGreen = 0;
    uint8_t byBlue = 0;
    uint8_t byColourExtra = 0;
    uint8_t byLookedUp = 0; // set by FindGuild, cleared when the table is read
    uint8_t byReserved157[19] = {};
};
#pragma pack(pop)
static_assert(sizeof(GuildRecord) == 176);
static_assert(offsetof(GuildRecord, szName) == 8);
static_assert(offsetof(GuildRecord, szNotice) == 21);
static_assert(offsetof(GuildRecord, byRed) == 152);
static_assert(offsetof(GuildRecord, byLookedUp) == 156);

// One saved friend (20 bytes; "friend.dat" holds 20). The name need not be
// terminated.
#pragma pack(push, 1)
struct FriendEntry {
    int32_t nCharacterId = -1; // -1 free
    char szName[12] = {};
    uint8_t byState = 0;
    uint8_t byReserved[3] = {};
};
#pragma pack(pop)
static_assert(sizeof(FriendEntry) == 20);
static_assert(offsetof(FriendEntry, byState) == 16);
