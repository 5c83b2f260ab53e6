// The reward board step: "reward <value> <guild id> [<code>:<count> ...]"
// sends message 479 of kind 1 with the value first, the guild id, nine
// further values of the board and up to ten reward items with their counts.
#include "ZoneFile.h"
#include "ZoneMessage.h"
#include "ZoneNpcs.h"

#include <sstream>
#include <string>

namespace {

constexpr int kRewardSlots = 10;
// The board's nine further values (the same on every board).
constexpr int32_t kBoardValues[9] = {12, 3, 450, 7, 0, 98, 21, 5, 1};

// "<code>:<count>" with the code 1.. (0x... allowed) and the count 0..9999.
bool ParseReward(const std::string& word, int& code, int& count) {
    const size_t colon = word.find(':');
    return colon != std::string::npos && ParseZoneInt(word.substr(0, colon), 1, 0x7FFFFFFF, code, 0) &&
           ParseZoneInt(word.substr(colon + 1), 0, 9999, count);
}

} // namespace

bool CZoneNpcs::IsRewardStep(const std::string& strWhat) {
    return strWhat == "reward";
}

bool CZoneNpcs::ParseRewardStep(const std::vector<std::string>& w, Step& step) {
    if (w.size() < 5 || w.size() > 5 + kRewardSlots ||
        !ParseZoneInt(w[3], -0x7FFFFFFF, 0x7FFFFFFF, step.nValue) ||
        !ParseZoneInt(w[4], -1, 0x7FFFFFFF, step.nOther))
        return false;
    for (size_t i = 5; i < w.size(); ++i) {
        int code = 0, count = 0;
        if (!ParseReward(w[i], code, count))
            return false;
        step.strText += (i > 5 ? " " : "") + w[i];
    }
    return true;
}

bool CZoneNpcs::RunRewardStep(const Step& step, const Sender& send) {
    std::vector<uint8_t> m = ZoneMessage(479, 136);
    PutZoneInt(m, 8, 1);
    PutZoneInt(m, 12, step.nValue);
    PutZoneInt(m, 16, step.nOther);
    for (int k = 0; k < 9; ++k)
        PutZoneInt(m, 20 + 4 * k, kBoardValues[k]);
    std::istringstream words(step.strText);
    int slot = 0;
    for (std::string word; slot < kRewardSlots && words >> word; ++slot) {
        int code = 0, count = 0;
        ParseReward(word, code, count);
        PutZoneInt(m, 56 + 4 * slot, code);
        PutZoneInt(m, 96 + 4 * slot, count);
    }
    return send(m, "SM_479");
}
