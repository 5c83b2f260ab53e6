#pragma once

#include <cstdint>

// The server list of the server-select window, filled from the login
// server's LSM_GROUPSERV_INFO.

// One server group in display order.
struct ServerGroupRecord {
    int32_t nValue = kEmptyGroup; // group number * 100 + 0..99
    uint8_t byPosition = 255;     // the group's place in the message
    char szName[23] = {};         // 22 bytes and a terminator

    static constexpr int32_t kEmptyGroup = 60000;
};

// One server of a group.
struct ServerRecord {
    char szName[23] = {};
    uint8_t byState = 0; // 3 and 4 refuse a connection
};

struct ServerList {
    static constexpr int kMaxGroupRecords = 20;
    static constexpr int kMaxGroups = 10; // groups the message may carry
    static constexpr int kMaxServers = 72;
    static constexpr int kSlotsPerGroup = 10;
    static constexpr uint8_t kNoServer = 255;

    ServerGroupRecord groups[kMaxGroupRecords];
    ServerRecord servers[kMaxServers];
    // Server index of each line of a group (display position, slot), kNoServer for none.
    uint8_t slotMap[kMaxGroups][kSlotsPerGroup] = {};
    uint8_t byGroupCount = 0;
    int32_t nServerCount = 0;
};
