#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The party, friend and guild messages of the test server's scenario: each
// line is sent to every zone connection at its time after the arrival of
// the connection's character. An id written "me" is that character's own
// unique id. Names and texts are single words of at most 11 bytes.
//
// Zone file lines read here ("community <ms after arrival> <kind> ..."):
//   community <ms> party333 <id> <name> <job> <state>      (SM_333: a member joins or is refreshed)
//   community <ms> party334 <id> <state>                   (SM_334: a member's state)
//   community <ms> party332 <event> <id>                   (SM_332: 1 invitation, 5 leave, 6 disband)
//   community <ms> friend439 <sub> <name> <id> <state>     (SM_439)
//   community <ms> friend458 <sub> <name> <state>          (SM_458)
//   community <ms> where440 <channel> <map> <cell>         (SM_440)
//   community <ms> guild442 7|none                         (SM_442: the sample guild 7's members, or no
//   guild) community <ms> guild443 <guild> <id> <code> [<text>]   (SM_443)
class CZoneCommunity {
public:
    // A message to a connection: its bytes and its name for the log; false
    // when that connection cannot take it.
    using SendTo = std::function<bool(int nConnection, std::vector<uint8_t>& msg, const char* pszName)>;
    // The unique id of the connection's character, -1 before its arrival.
    using OwnId = std::function<int32_t(int nConnection)>;

    // The sample guild's number and its members: grades 100, 90, 80, 70
    // and 0, online and offline.
    static constexpr int32_t kSampleGuild = 7;
    struct GuildMember {
        const char* pszName;
        int32_t nGrade;
        int32_t nUnique;
        int32_t nJob;
        int32_t nOnline;
    };
    static const std::vector<GuildMember>& SampleGuildMembers();

    void Bind(SendTo sendTo, OwnId ownId) {
        m_SendTo = std::move(sendTo);
        m_OwnId = std::move(ownId);
    }
    static bool IsCommunityLine(const std::string& word) { return word == "community"; }
    // Reads the zone file's community lines; false with a message naming the line.
    bool Load(const std::string& path, std::string& error);
    // Sends the lines that are due; false when the connection cannot take one.
    bool Tick(int nConnection, uint64_t qwNowMs);
    void Forget(int nConnection) {
        m_Views.erase(nConnection);
        m_Queued.erase(nConnection);
        m_FriendNames.erase(nConnection);
    }
    // A message for the connection once qwDueMs has come (a bot's answer).
    void Queue(int nConnection, uint64_t qwDueMs, std::vector<uint8_t> msg, const char* pszName);
    // The names the connection's character added as friends (CM_458).
    std::vector<std::string>& FriendNames(int nConnection) { return m_FriendNames[nConnection]; }

private:
    struct Line {
        int nAtMs = 0;
        std::string strName; // for the log
        std::vector<uint8_t> msg;
        std::vector<size_t> ownAt; // where the own unique id goes
    };
    struct View {
        bool bArrived = false;
        uint64_t qwStartMs = 0;
        size_t nNext = 0;
    };

    struct Queued {
        uint64_t qwDueMs = 0;
        std::vector<uint8_t> msg;
        const char* pszName = "";
    };

    SendTo m_SendTo;
    OwnId m_OwnId;
    std::vector<Line> m_Lines;
    std::map<int, View> m_Views;
    std::map<int, std::vector<Queued>> m_Queued;
    std::map<int, std::vector<std::string>> m_FriendNames;
};
