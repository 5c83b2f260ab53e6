#include "ServerGroups.h"

#include "net/MessageTypes.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Offsets of the message: the count of groups and of servers, then the
// servers' group numbers followed by the groups' values, the names (servers
// first, 22 bytes each), the servers' slots and their states.
constexpr size_t kMessageSize = 2100;
constexpr size_t kGroupCount = 8, kServerCount = 10, kValues = 12, kNames = 300, kSlots = 1956,
                 kStates = 2028;
constexpr size_t kNameSize = 22;

struct SampleServer {
    int nGroup;
    const char* pszName; // UTF-8
    uint8_t byState;     // 0 smooth .. 4 closed; 3 and 4 refuse a connection
};

constexpr SampleServer kServers[] = {
    {1, "바람 1", 0}, {1, "바람 2", 3},  {1, "바람 3", 4}, {1, "바람 4", 1},
    {1, "바람 5", 2}, {1, "바람 6", 0},  {1, "바람 7", 1}, {1, "바람 8", 2},
    {1, "바람 9", 0}, {1, "바람 10", 1}, {2, "새벽 1", 0},
};

struct SampleGroup {
    int nValue; // group number * 100 + a 0..99 part
    const char* pszName;
};

constexpr SampleGroup kGroups[] = {{100, "바람 서버군"}, {200, "새벽 서버군"}, {300, "고요 서버군"}};

void PutInt32(std::vector<uint8_t>& msg, size_t at, int32_t value) {
    std::memcpy(msg.data() + at, &value, sizeof(value));
}

void PutName(std::vector<uint8_t>& msg, size_t at, const char* pszUtf8) {
    const std::string name = plat::Cp949FromUtf8(pszUtf8);
    std::memcpy(msg.data() + at, name.data(), std::min(name.size(), kNameSize));
}

} // namespace

std::vector<uint8_t> BuildServerGroupsMessage() {
    std::vector<uint8_t> msg(kMessageSize, 0);
    msg[0] = static_cast<uint8_t>(LSM_GROUPSERV_INFO);
    constexpr size_t nServers = std::size(kServers), nGroups = std::size(kGroups);
    msg[kGroupCount] = static_cast<uint8_t>(nGroups);
    msg[kServerCount] = static_cast<uint8_t>(nServers);
    int slotInGroup[4] = {};
    for (size_t j = 0; j < nServers; ++j) {
        const SampleServer& s = kServers[j];
        PutInt32(msg, kValues + 4 * j, s.nGroup);
        PutName(msg, kNames + kNameSize * j, s.pszName);
        msg[kSlots + j] = static_cast<uint8_t>(slotInGroup[s.nGroup]++);
        msg[kStates + j] = s.byState;
    }
    for (size_t g = 0; g < nGroups; ++g) {
        PutInt32(msg, kValues + 4 * (nServers + g), kGroups[g].nValue);
        PutName(msg, kNames + kNameSize * (nServers + g), kGroups[g].pszName);
    }
    return msg;
}
