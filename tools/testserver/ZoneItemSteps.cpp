// The bots' item steps: an item worn (SM_283), taken off by the bot
// (SM_281) or coming off it (SM_422).
#include "ZoneFile.h"
#include "ZoneMessage.h"
#include "ZonePlayers.h"

bool CZonePlayers::IsItemStep(const std::string& word) {
    return word == "wear" || word == "takeoff" || word == "itemoff";
}

// Step fields are shared between the kinds: nValue holds w[4] for all three, while the sixth word
// goes to nKind for wear and to nOther for itemoff.
bool CZonePlayers::ParseItemStep(const std::vector<std::string>& w, Step& step) {
    step.strWhat = w[2];
    // The exact count is tested first in the chain below, so w[3] to w[5] are read only when they
    // exist.
    const size_t words = step.strWhat == "takeoff" ? 5u : 6u;
    bool ok = w.size() == words && ParseZoneInt(w[1], 0, 3600000, step.nAtMs, 0) &&
              ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique, 0) &&
              ParseZoneInt(w[4], 0, 0x7FFFFFFF, step.nValue, 0);
    if (ok && step.strWhat == "wear")
        ok = ParseZoneInt(w[5], 0, 255, step.nKind, 0);
    if (ok && step.strWhat == "itemoff")
        ok = ParseZoneInt(w[5], 0, 0x7FFFFFFF, step.nOther, 0);
    return ok;
}

// Sends one message on the connection, with the bot's nUnique at +8 in each kind; no item kept by
// CZoneItems is changed.
bool CZonePlayers::RunItemStep(int nConnection, const Bot& bot, const Step& step) {
    if (step.strWhat == "wear") {
        // +12 the code, +16 the serial, +20 no return position, +24 the slot, +25 the level.
        std::vector<uint8_t> m = ZoneMessage(283, 28);
        PutZoneInt(m, 8, bot.nUnique);
        PutZoneInt(m, 12, step.nValue);
        // The same number as CZoneItems::kNoPosition, which Equip gives when the slot was empty.
        PutZoneInt(m, 20, 1000);
        m[25] = static_cast<uint8_t>(step.nKind);
        return Send(nConnection, m, "SM_283");
    }
    if (step.strWhat == "takeoff") {
        std::vector<uint8_t> m = ZoneMessage(281, 20);
        PutZoneInt(m, 8, bot.nUnique);
        PutZoneInt(m, 12, step.nValue);
        return Send(nConnection, m, "SM_281");
    }
    // Reached for itemoff, the one kind left after the two tests above.
    std::vector<uint8_t> m = ZoneMessage(422, 24);
    PutZoneInt(m, 8, bot.nUnique);
    PutZoneInt(m, 12, step.nValue);
    PutZoneInt(m, 16, step.nOther);
    return Send(nConnection, m, "SM_422");
}
