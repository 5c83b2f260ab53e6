/*
 * Reads horses and timed horse steps from the zone file, builds the horse list messages and plays
 * the steps to each connection. Load replaces both lists together. LoadMessages turns the horses
 * of the given owners into one message each, with RecordOf laying out the record. Arrive starts a
 * connection's clock, Tick sends the steps that have come due, and Forget drops the clock. The
 * lists are shared by all connections, and a view holds just the character, the start time and the
 * next step.
 */
#include "ZoneHorses.h"

#include "ZoneFile.h"
#include "ZoneMessage.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kHorseLoadType = 138;
// LoadMessages gives each horse four serials from here on: the horse at index 2 gets 70008 to
// 70011.
constexpr int32_t kHorseGearSerialBase = 70000;

// "code,code,...": at most four item codes.
bool ParseHorseGear(const std::string& text, int32_t (&gear)[4]) {
    size_t at = 0;
    for (int k = 0; k < 4; ++k) {
        const size_t comma = text.find(',', at);
        int code = 0;
        // Without a further comma the length is huge and substr cuts it at the end of the text. An
        // empty part is refused by ParseZoneInt.
        if (!ParseZoneInt(text.substr(at, comma - at), 0, 0x7FFFFFFF, code, 0))
            return false;
        gear[k] = code;
        if (comma == std::string::npos)
            return true;
        at = comma + 1;
    }
    // Reached when a comma follows the fourth code. With fewer codes the remaining places keep
    // their values.
    return false;
}

} // namespace

bool CZoneHorses::Load(const std::string& path, std::string& error) {
    // Filled apart from the members, so a refused line leaves the horses and steps loaded before.
    std::vector<Horse> horses;
    std::vector<Step> steps;
    const bool bRead =
        ForEachZoneLine(path, error, [&](const std::string& where, const std::vector<std::string>& w) {
            if (w[0] == "horse") {
                Horse h;
                bool ok = (w.size() == 8 || w.size() == 9) &&
                          ParseZoneInt(w[1], 1, 0x7FFFFFFF, h.nOwner, 0) &&
                          ParseZoneInt(w[3], 0, 255, h.nState, 0) &&
                          ParseZoneInt(w[4], 0, 255, h.nLevel, 0) && ParseZoneInt(w[5], 0, 255, h.nPace, 0) &&
                          ParseZoneInt(w[6], 0, 7, h.nGrade, 0) && ParseZoneInt(w[7], 0, 31, h.nColour, 0) &&
                          (w.size() == 8 || ParseHorseGear(w[8], h.nGear));
                if (ok) {
                    std::string name = w[2];
                    // The line is split at spaces, so a name with a space is written with
                    // underscores.
                    std::replace(name.begin(), name.end(), '_', ' ');
                    h.strName = plat::Cp949FromUtf8(name);
                    // Checked in code page 949 bytes, the form in which RecordOf copies the name
                    // into its 12-byte field.
                    ok = h.strName.size() <= 12;
                }
                if (!ok) {
                    error = where + "horse <owner id> <name> <state 0..255> <level 0..255> <pace 0..255> "
                                    "<grade 0..7> <colour 0..31> [<gear code>,...]";
                    return false;
                }
                // Counts the owner's horses read so far, so the twelfth line of one owner is the
                // one refused.
                const auto owned = std::count_if(horses.begin(), horses.end(), [&](const Horse& other) {
                    return other.nOwner == h.nOwner;
                });
                if (owned >= kMaxHorses) {
                    error = where + "character " + w[1] + " owns more than 11 horses";
                    return false;
                }
                horses.push_back(h);
            } else if (w[0] == "horsestep") {
                Step step;
                // The size test comes first, so w[2] is not read on a short line. The kind then
                // decides the range of the value, 0 to 255 for a level.
                step.bLevel = w.size() == 4 && w[2] == "level";
                const bool ok = w.size() == 4 && (step.bLevel || w[2] == "value") &&
                                ParseZoneInt(w[1], 0, 3600000, step.nAtMs) &&
                                ParseZoneInt(w[3], step.bLevel ? 0 : -0x7FFFFFFF,
                                             step.bLevel ? 255 : 0x7FFFFFFF, step.nValue, 0);
                if (!ok) {
                    error = where + "horsestep <ms> level <level 0..255> | value <value>";
                    return false;
                }
                steps.push_back(step);
            }
            // Other lines are the NPCs' and the players'.
            return true;
        });
    if (!bRead)
        return false;
    // Tick walks the steps with a single index and needs them by time; steps of equal time keep
    // the file's order.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.nAtMs < b.nAtMs; });
    m_Horses = std::move(horses);
    m_Steps = std::move(steps);
    return true;
}

std::vector<uint8_t> CZoneHorses::RecordOf(const Horse& horse, int32_t nSerialBase) {
    std::vector<uint8_t> r(kRecordSize, 0);
    PutZoneInt(r, 0, horse.nOwner);
    // A name of 12 bytes fills the field and leaves no room for a closing NUL.
    std::memcpy(r.data() + 4, horse.strName.data(), std::min<size_t>(horse.strName.size(), 12));
    r[16] = static_cast<uint8_t>(horse.nState);
    r[17] = static_cast<uint8_t>(horse.nLevel);
    r[18] = static_cast<uint8_t>(horse.nPace);
    r[21] = static_cast<uint8_t>(horse.nGrade);
    r[23] = static_cast<uint8_t>(horse.nColour);
    // Gear items of 12 bytes: serial, code, durability, upgrade, nibbles, slot.
    for (int k = 0; k < 4; ++k) {
        // A code of 0 is an empty place. The others keep their own position and serial: place 2 is
        // written at 36 + 24 = 60 with nSerialBase + 2, even when place 1 is empty.
        if (horse.nGear[k] == 0)
            continue;
        const size_t at = 36 + 12 * static_cast<size_t>(k);
        PutZoneInt(r, at, nSerialBase + k);
        PutZoneInt(r, at + 4, horse.nGear[k]);
        r[at + 8] = 30;
        r[at + 9] = 1;
        r[at + 11] = static_cast<uint8_t>(k);
    }
    return r;
}

std::vector<std::vector<uint8_t>> CZoneHorses::LoadMessages(const std::vector<int32_t>& owners) const {
    std::vector<const Horse*> listed;
    // The horses come in the file's order, not that of the owners, and the limit holds for all
    // given owners together.
    for (const Horse& h : m_Horses)
        if (listed.size() < kMaxHorses && std::find(owners.begin(), owners.end(), h.nOwner) != owners.end())
            listed.push_back(&h);
    std::vector<std::vector<uint8_t>> out;
    for (const Horse* h : listed) {
        std::vector<uint8_t> m = ZoneMessage(kHorseLoadType, kLoadSize);
        // The index in the full list, not in the listed one, so a horse's gear has the same
        // serials whichever owners are asked for.
        const auto index = static_cast<int32_t>(h - m_Horses.data());
        const std::vector<uint8_t> record = RecordOf(*h, kHorseGearSerialBase + 4 * index);
        std::memcpy(m.data() + 8, record.data(), record.size());
        // Every message carries the total, which is why the list is completed before the first one
        // is built.
        m[140] = static_cast<uint8_t>(listed.size());
        out.push_back(std::move(m));
    }
    return out;
}

void CZoneHorses::Arrive(int nConnection, int32_t nCharacter, uint64_t qwNowMs) {
    View& v = m_Views[nConnection];
    // The steps start over when another character arrives on the connection. A start time of 0
    // means not started.
    if (v.nCharacter == nCharacter && v.qwStartMs != 0)
        return; // a warp keeps the steps going
    v = View{nCharacter, qwNowMs, 0};
}

bool CZoneHorses::Tick(int nConnection, uint64_t qwNowMs, const Sender& send) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end())
        return true;
    View& v = it->second;
    // A late tick catches up on all steps due by now. A step at 3000 of a view started at 5000 is
    // sent from 8000 on.
    while (v.nNextStep < m_Steps.size() &&
           qwNowMs >= v.qwStartMs + static_cast<uint64_t>(m_Steps[v.nNextStep].nAtMs)) {
        // Moves on before the send, so a failed step is not repeated.
        const Step& step = m_Steps[v.nNextStep++];
        if (step.bLevel) {
            std::vector<uint8_t> m = ZoneMessage(313, 24);
            PutZoneInt(m, 8, v.nCharacter);
            PutZoneInt(m, 12, step.nValue);
            m[20] = 1; // a horse's level
            if (!send(m, "SM_313"))
                return false;
        } else {
            std::vector<uint8_t> m = ZoneMessage(316, 24);
            m[8] = 1; // the current horse's value
            PutZoneInt(m, 16, step.nValue);
            if (!send(m, "SM_316"))
                return false;
        }
    }
    return true;
}

void CZoneHorses::Forget(int nConnection) {
    // After this the next Arrive starts the steps from the first one, even for the same character.
    m_Views.erase(nConnection);
}
