// The zone's item steps: a notice about a billing item (SP_Item_Billing 4),
// the item service opened with its list and money (SM_449 0) and the
// further item services' results and dungeon names (SM_448).
#include "ZoneFile.h"
#include "ZoneMessage.h"
#include "ZoneNpcs.h"

#include "player/CharacterRecord.h"

#include <cstring>
#include <sstream>
#include <string>

bool CZoneNpcs::IsItemServiceStep(const std::string& strWhat) {
    return strWhat == "billing" || strWhat == "service" || strWhat == "itemservice";
}

// The caller must have set step.strWhat, which picks the format. The step's arguments start at
// w[3]; the words before it are not examined here.
bool CZoneNpcs::ParseItemServiceStep(const std::vector<std::string>& w, Step& step) {
    if (step.strWhat == "billing")
        return w.size() == 4 && ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique, 0);
    if (step.strWhat == "service") {
        // service <kind> <money> [<code>:<cell> ...]: the items in strText.
        if (w.size() < 5 || w.size() > 5 + 97 || !ParseZoneInt(w[3], 0, 255, step.nValue) ||
            !ParseZoneInt(w[4], 0, 0x7FFFFFFF, step.nUnique))
            return false;
        // Both halves of each pair are checked here, so RunItemServiceStep can convert them again
        // without handling errors.
        for (size_t i = 5; i < w.size(); ++i) {
            const size_t colon = w[i].find(':');
            int code = 0, cell = 0;
            if (colon == std::string::npos || !ParseZoneInt(w[i].substr(0, colon), 1, 0x7FFFFFFF, code, 0) ||
                !ParseZoneInt(w[i].substr(colon + 1), 0, 255, cell))
                return false;
            // The pairs are joined by single spaces, which lets the run step split them again with
            // a stream.
            step.strText += (i > 5 ? " " : "") + w[i];
        }
        return true;
    }
    // itemservice <sub-command> <value> [<name>|- ...]: at most ten names of
    // at most 12 bytes.
    if (w.size() < 5 || w.size() > 15 || !ParseZoneInt(w[3], 0, 255, step.nValue) ||
        !ParseZoneInt(w[4], 0, 255, step.nOther))
        return false;
    // Twelve bytes is the whole width of a name's field in SM_448, so a longer name would run into
    // the next one.
    for (size_t i = 5; i < w.size(); ++i) {
        if (w[i].size() > 12)
            return false;
        step.strText += (i > 5 ? " " : "") + w[i];
    }
    return true;
}

bool CZoneNpcs::RunItemServiceStep(const Step& step, const Sender& send) {
    if (step.strWhat == "billing") {
        std::vector<uint8_t> m = ZoneMessage(445, 24);
        m[8] = 4;
        PutZoneInt(m, 16, step.nUnique);
        return send(m, "SP_Item_Billing");
    }
    std::istringstream words(step.strText);
    if (step.strWhat == "service") {
        // The list starts at +12 with 97 entries of 12 bytes, so it ends at 12 + 97 * 12 = 1176,
        // where the money follows.
        std::vector<uint8_t> m = ZoneMessage(449, 1180);
        m[9] = static_cast<uint8_t>(step.nValue);
        size_t k = 0;
        // Serials restart here at each run of the step: three items get 900001 to 900003, and
        // sending the list again repeats them. They do not come from CZoneItems::NewSerial.
        int32_t serial = 900001;
        for (std::string word; words >> word && k < 97; ++k) {
            const size_t colon = word.find(':');
            PackedItem p = {};
            p.nSerial = serial++;
            // Base 0 accepts both decimal and 0x codes.
            p.nItemCode = static_cast<int32_t>(std::stol(word.substr(0, colon), nullptr, 0));
            p.byAttr0 = 100;
            p.byPosition = static_cast<uint8_t>(std::stoi(word.substr(colon + 1)));
            std::memcpy(m.data() + 12 + 12 * k, &p, sizeof(p));
        }
        // The entries after the last item must be marked unused, since position 0 is a valid one.
        // The position is an entry's last byte: for entry 2 it is at 12 + 24 + 11 = 47.
        for (; k < 97; ++k)
            m[12 + 12 * k + 11] = PackedItem::kEmptyPosition;
        PutZoneInt(m, 1176, step.nUnique);
        return send(m, "SM_449");
    }
    std::vector<uint8_t> m = ZoneMessage(448, 132);
    m[8] = static_cast<uint8_t>(step.nValue);
    m[9] = static_cast<uint8_t>(step.nOther);
    size_t k = 0;
    // A "-" writes nothing but still counts, so later names keep their places. The tenth name
    // starts at 10 + 12 * 9 = 118 and ends before +130, inside the 132 bytes.
    for (std::string word; words >> word && k < 10; ++k)
        if (word != "-")
            std::memcpy(m.data() + 10 + 12 * k, word.data(), word.size());
    return send(m, "SM_448");
}
