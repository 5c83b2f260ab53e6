#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The quests of the zone's characters: accepting (at most three), the kills
// of each quest's monster kind, handing in (command 1, or 3 the report at
// the NPC), giving up, and a level for
// every third kill; a quest in progress is ready once its kills are done;
// a party quest given up (command 6) is taken back. The accepted quests stay with the character for the
// rest of the server's run and go into its record at the next login.
class CZoneQuests {
public:
    using Send = std::function<bool(std::vector<uint8_t>& msg, const char* pszName)>;

    static constexpr int kAccepted = 3;
    static constexpr int kKillsPerLevel = 3;

    // A quest the server knows: its monster kind and how many kills it needs;
    // class 3 quests are repeatable.
    struct Quest {
        uint16_t wNumber;
        uint8_t byClass;
        int32_t nMonsterKind;
        uint8_t byRequired;
    };
    static const Quest* Find(int nNumber);

    // The quests a character holds from the server's start (number, state,
    // count), taken the first time the character is seen.
    struct StartQuest {
        uint16_t wNumber;
        uint8_t byState;
        uint8_t byCount;
    };
    void Seed(int32_t nCharacter, const std::vector<StartQuest>& quests);
    // The character's level when it enters the zone.
    void Enter(int32_t nCharacter, int nLevel);
    // A quest request (434): the answer (SP_Quest); pszLog gets what happened.
    bool Request(int32_t nCharacter, const uint8_t* pMsg, const Send& send, std::string& strLog);
    // The character killed an NPC of the kind: quest updates and, every
    // third kill, a level (nNewLevel, else 0).
    bool Killed(int32_t nCharacter, int32_t nKind, const Send& send, int& nNewLevel);
    // The accepted quests' states into the record's three 12-byte fields.
    void FillRecord(int32_t nCharacter, uint8_t (*pQuests)[12]) const;
    // True the first time a connection arrives.
    bool FirstArrival(int nConnection) { return m_Greeted.insert(nConnection).second; }

private:
    struct Accepted {
        uint16_t wNumber;
        uint8_t byClass;
        uint8_t byCount;
        uint8_t byState = 1; // 1 in progress, 3 ready to hand in
    };
    struct Character {
        std::vector<Accepted> quests;
        int nKills = 0;
        int nLevel = 1;
    };
    static std::vector<uint8_t> Answer(uint8_t byCommand, uint8_t byReason, const Accepted& quest);

    std::map<int32_t, Character> m_Characters;
    std::set<int> m_Greeted;
};
