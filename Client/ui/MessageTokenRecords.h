#pragma once

#include <cstdint>

// Records of the windows whose values the system-message tokens insert.

// The last friend location received.
struct FriendWhere {
    uint8_t byChannel;
    int32_t nMap;
    int32_t nColumn;
    int32_t nRow;
};

// One guild member as the guild list keeps it (the same 44 bytes as received).
struct GuildMemberRecord {
    char szName[12];
    char szTitle[12];
    int32_t nGrade; // 100 the guild master, 90, 80, 70 or 0
    int32_t nUniqueId;
    int32_t nJob;
    int32_t nOnline; // 1 online
    int32_t nReserved;
};
static_assert(sizeof(GuildMemberRecord) == 44);

// One entry of the item billing list.
struct BillingEntry {
    uint32_t dwAcc;      // the entry's number, sent back to take it out
    uint32_t dwItemCode; //
    uint32_t dwValue;
};
static_assert(sizeof(BillingEntry) == 12);

// The item use that waits for the player's confirmation (code 0: none).
struct PendingItemUse {
    int32_t nValue;
    int32_t nItemCode;
};
