#pragma once

#include "ZoneHorses.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The test server's answers to the horse requests of a zone connection
// (invented rules: the real server's are not known):
//   369 kind 1 (the horse by its name in state 4 or 5): SM_370 mode 3 to the
//       requester and to the other connections (state - 4);
//   369 kind 2 (state 2 or 3): the same with mode 2 (state - 2);
//   369 kind 0 (state 0 or 1): SM_368 to every connection (state + 4);
//   427: SM_427 with the current horse's record under the new name, or with
//       state 255 when the name is on the zone file's refused list; a horse
//       just tamed is the current one (ridden, state 0, level 1, no name
//       until one is given);
//   429: SM_429 to every connection; the current horse is gone;
//   338: SM_338 sub-kind 0 with the code of the inventory item of the serial.
// A request that does not fit is not answered. The current horse is the one
// the last action named, at first the first horse of the character.
// Zone file lines read here:
//   refusedhorsename <name> ...
//   ridebot <bot id> <horse name> <look> <item>,<item>   (SM_370 on arrival)
//   ridestep <ms after arrival> <bot id> <horse name> <look> <item>,<item>   (SM_428)
// Names are UTF-8 (code page 949 on the wire, at most 11 bytes). A horse's
// look is its grade (bits 5..7) and colour (bits 0..4); its first two gear
// codes are the items shown on it.
class CZoneHorseRules {
public:
    using Horse = CZoneHorses::Horse;
    // A message to a connection: its bytes and its name for the log.
    using SendTo = std::function<bool(int nConnection, std::vector<uint8_t>& msg, const char* pszName)>;

    explicit CZoneHorseRules(SendTo sendTo) : m_SendTo(std::move(sendTo)) {}

    // Reads the zone file's lines for horse rules; false with a message naming the line.
    bool Load(const std::string& path, std::string& error);

    // A connection's character enters the zone with its horses and its
    // inventory (serial, item code).
    void Enter(int nConnection, int32_t nCharacter, std::vector<Horse> horses,
               std::vector<std::pair<int32_t, int32_t>> items);
    // The client arrived: the riding bots' SM_370.
    bool Arrive(int nConnection, uint64_t qwNowMs);
    // The ride steps that are due.
    bool Tick(int nConnection, uint64_t qwNowMs);
    void Leave(int nConnection);

    // The requests: 369 (+8 kind, +9 name), 427 (+8 name, +20 kind), 429,
    // 338 (+8 serial). False when a connection cannot take its answer.
    bool Action(int nConnection, int nKind, const char* pszName);
    bool Name(int nConnection, const char* pszName);
    bool Dismiss(int nConnection);
    bool Gear(int nConnection, int32_t nSerial);
    // The character tamed a free horse and rides it.
    void Tamed(int nConnection);

private:
    struct Ride {
        int nAtMs = 0;
        int32_t nBot = 0;
        std::string strName;
        int nLook = 0;
        int32_t nItems[2] = {};
    };
    struct View {
        int32_t nCharacter = 0;
        std::vector<Horse> horses;
        std::vector<std::pair<int32_t, int32_t>> items;
        int nCurrent = 0; // index into horses, -1 none
        bool bArrived = false;
        uint64_t qwStartMs = 0;
        size_t nNextStep = 0;
    };

    View* Find(int nConnection);
    bool Send(int nConnection, std::vector<uint8_t> msg, const char* pszName);
    // A message to the connection and to every other arrived one.
    bool SendToAll(int nConnection, const std::vector<uint8_t>& msg, const char* pszName);
    static std::vector<uint8_t> MountMessage(int32_t nRider, const std::string& name, int nLook, int nMode,
                                             int32_t nItem0, int32_t nItem1);

    SendTo m_SendTo;
    std::set<std::string> m_Refused;
    std::vector<Ride> m_Bots;  // ridebot lines
    std::vector<Ride> m_Steps; // ridestep lines, by time
    std::map<int, View> m_Views;
};
