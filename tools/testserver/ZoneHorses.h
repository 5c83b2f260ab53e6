#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The own horses of the test server's characters and the horse steps of
// the zone file. Zone file lines read here:
//   horse <owner id> <name> <state> <level> <pace> <grade> <colour> [<gear code>,...]
//   horsestep <ms after arrival> level <level> | value <value>
// A name is UTF-8 (at most 12 bytes once in code page 949; '_' stands for a
// space); a character owns at most 11 horses. Up to four gear codes (0 an
// empty slot) fill the gear items 0..3. Before the character list, the login
// server sends one LSM_HORSE_LOAD per horse of the account's characters;
// after the arrival in the zone the steps send SM_313 (a level of the
// entering character's horse) and SM_316 (the current horse's value).
class CZoneHorses {
public:
    static constexpr int kMaxHorses = 11;
    static constexpr int kRecordSize = 132;
    static constexpr int kLoadSize = 144;

    struct Horse {
        int32_t nOwner = 0;
        std::string strName; // code page 949
        int nState = 0;
        int nLevel = 0;
        int nPace = 0;
        int nGrade = 0;
        int nColour = 0;
        int32_t nGear[4] = {};
    };
    struct Step {
        int nAtMs = 0;
        bool bLevel = false; // SM_313, else SM_316
        int nValue = 0;
    };
    using Sender = std::function<bool(std::vector<uint8_t>& msg, const char* pszName)>;

    // Reads the zone file's horse lines; false with a message naming the line.
    bool Load(const std::string& path, std::string& error);
    const std::vector<Horse>& Horses() const { return m_Horses; }

    // The 132-byte record of a horse; its gear serials follow from nSerialBase.
    static std::vector<uint8_t> RecordOf(const Horse& horse, int32_t nSerialBase);
    // One LSM_HORSE_LOAD per horse of the owners (at most 11), each with
    // the count at +140.
    std::vector<std::vector<uint8_t>> LoadMessages(const std::vector<int32_t>& owners) const;

    // A connection's character arrived; its steps count from now.
    void Arrive(int nConnection, int32_t nCharacter, uint64_t qwNowMs);
    // The steps that are due.
    bool Tick(int nConnection, uint64_t qwNowMs, const Sender& send);
    void Forget(int nConnection);

private:
    struct View {
        int32_t nCharacter = 0;
        uint64_t qwStartMs = 0;
        size_t nNextStep = 0;
    };

    std::vector<Horse> m_Horses;
    std::vector<Step> m_Steps;
    std::map<int, View> m_Views;
};
