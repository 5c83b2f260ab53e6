/*
 * Keeps a view of each connection's horses and inventory, changes it as horse requests come in and
 * sends the answers through m_SendTo. Load fills the bots, steps and refused names that all views
 * share. Enter creates a view, Arrive starts its clock and shows the bots, Tick plays the ride
 * steps that are due, and Leave drops the view. Requests for a connection without a view are
 * ignored and return true. Most requests work on the current horse, an index that has to be mended
 * whenever the horse list changes.
 */
#include "ZoneHorseRules.h"
#include "ZoneFile.h"
#include "ZoneMessage.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

// The wire field has 12 bytes, one more than a name may fill.
constexpr size_t kHorseRuleNameMax = 11;
constexpr int kHorseRuleEmpty = 255;

// A name field of a request: at most its 12 bytes, up to the first NUL.
std::string HorseRuleName(const char* p) {
    // Reads up to 12 bytes, one more than allowed, so that Name can tell an overlong name and
    // refuse it. The caller must supply 12 readable bytes or an earlier NUL.
    return std::string(p, strnlen(p, kHorseRuleNameMax + 1));
}

int HorseRuleLook(const CZoneHorses::Horse& h) {
    // Grade 2 with colour 5 gives 2 * 32 + 5 = 69.
    return (h.nGrade << 5 | h.nColour) & 0xFF;
}

// "<item>,<item>" into two codes.
bool ParseHorseRuleItems(const std::string& text, int32_t (&items)[2]) {
    std::istringstream in(text);
    std::string part;
    int k = 0;
    for (; std::getline(in, part, ','); ++k) {
        int v = 0;
        // The check of k comes first, so a third part is refused before it could be written past
        // the array.
        if (k >= 2 || !ParseZoneInt(part, 0, 0x7FFFFFFF, v, 0))
            return false;
        items[k] = v;
    }
    return k == 2;
}

} // namespace

// All lines are gathered in locals and moved into the members at the end, so a bad line leaves the
// earlier rules in place.
bool CZoneHorseRules::Load(const std::string& path, std::string& error) {
    std::set<std::string> refused;
    std::vector<Ride> bots;
    std::vector<Ride> steps;
    const bool bRead =
        ForEachZoneLine(path, error, [&](const std::string& where, const std::vector<std::string>& w) {
            if (w[0] == "refusedhorsename") {
                // Stored in code page 949 because Name compares them with the raw bytes of the
                // request.
                for (size_t i = 1; i < w.size(); ++i)
                    refused.insert(plat::Cp949FromUtf8(w[i].c_str()));
                return true;
            }
            const bool bBot = w[0] == "ridebot" && w.size() == 5;
            const bool bStep = w[0] == "ridestep" && w.size() == 6;
            if (!bBot && !bStep) {
                if (w[0] != "ridebot" && w[0] != "ridestep")
                    return true; // the other readers' lines
                error =
                    where + "ridebot <bot id> <horse name> <look> <item>,<item> | ridestep <ms> <bot id> ...";
                return false;
            }
            Ride ride;
            // A ridestep has its time in front, which shifts the remaining fields by one word.
            const size_t at = bStep ? 1 : 0;
            if ((bStep && !ParseZoneInt(w[1], 0, 3600000, ride.nAtMs, 0)) ||
                !ParseZoneInt(w[at + 1], 0, 0x7FFFFFFF, ride.nBot, 0) ||
                !ParseZoneInt(w[at + 3], 0, 255, ride.nLook, 0) ||
                !ParseHorseRuleItems(w[at + 4], ride.nItems)) {
                error =
                    where + "ridebot <bot id> <horse name> <look 0..255> <item>,<item> | ridestep <ms> ...";
                return false;
            }
            ride.strName = plat::Cp949FromUtf8(w[at + 2].c_str());
            // Measured after the conversion, since the limit is in wire bytes: a Hangul syllable
            // takes 3 bytes in UTF-8 but 2 here, so five of them fit. Tick copies the name without
            // a check of its own and relies on this.
            if (ride.strName.size() > kHorseRuleNameMax) {
                error = where + "the horse name " + w[at + 2] + " is longer than 11 bytes";
                return false;
            }
            (bStep ? steps : bots).push_back(ride);
            return true;
        });
    if (!bRead)
        return false;
    // Tick stops at the first step that is not due, so the steps must be in order of time. The
    // stable sort keeps the file's order for equal times.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Ride& a, const Ride& b) { return a.nAtMs < b.nAtMs; });
    m_Refused = std::move(refused);
    m_Bots = std::move(bots);
    m_Steps = std::move(steps);
    return true;
}

std::vector<uint8_t> CZoneHorseRules::MountMessage(int32_t nRider, const std::string& name, int nLook,
                                                   int nMode, int32_t nItem0, int32_t nItem1) {
    std::vector<uint8_t> m = ZoneMessage(370, 36);
    PutZoneInt(m, 8, nRider);
    std::memcpy(m.data() + 12, name.data(), std::min(name.size(), kHorseRuleNameMax));
    m[24] = static_cast<uint8_t>(nLook);
    m[25] = static_cast<uint8_t>(nMode);
    // The rider's horse wears the first item from +32, the second from +28.
    PutZoneInt(m, 28, nItem1);
    PutZoneInt(m, 32, nItem0);
    return m;
}

CZoneHorseRules::View* CZoneHorseRules::Find(int nConnection) {
    const auto it = m_Views.find(nConnection);
    return it == m_Views.end() ? nullptr : &it->second;
}

// Takes the message by value because the callback gets a reference it may write to; a change then
// stays out of what the other connections receive.
bool CZoneHorseRules::Send(int nConnection, std::vector<uint8_t> msg, const char* pszName) {
    return m_SendTo(nConnection, msg, pszName);
}

bool CZoneHorseRules::SendToAll(int nConnection, const std::vector<uint8_t>& msg, const char* pszName) {
    // Failures to reach other connections are ignored; only the requester's own send decides the
    // result. The callback must not call Leave for the connection being sent to, as that would
    // erase the entry this loop stands on.
    for (const auto& [id, view] : m_Views)
        if (id != nConnection && view.bArrived)
            Send(id, msg, pszName);
    return Send(nConnection, msg, pszName);
}

void CZoneHorseRules::Enter(int nConnection, int32_t nCharacter, std::vector<Horse> horses,
                            std::vector<std::pair<int32_t, int32_t>> items) {
    View& v = m_Views[nConnection];
    // Entering again clears the arrival and the step position, so Arrive must follow before Tick
    // plays anything.
    v = View{};
    v.nCharacter = nCharacter;
    v.horses = std::move(horses);
    v.items = std::move(items);
    v.nCurrent = v.horses.empty() ? -1 : 0;
}

bool CZoneHorseRules::Arrive(int nConnection, uint64_t qwNowMs) {
    View* v = Find(nConnection);
    // A repeated arrival neither restarts the clock nor shows the bots twice.
    if (v == nullptr || v->bArrived)
        return true;
    v->bArrived = true;
    v->qwStartMs = qwNowMs;
    for (const Ride& bot : m_Bots)
        if (!Send(nConnection,
                  MountMessage(bot.nBot, bot.strName, bot.nLook, 1, bot.nItems[0], bot.nItems[1]), "SM_370"))
            return false;
    return true;
}

bool CZoneHorseRules::Tick(int nConnection, uint64_t qwNowMs) {
    View* v = Find(nConnection);
    if (v == nullptr || !v->bArrived)
        return true;
    // Times count from the arrival, and a late tick sends all overdue steps at once.
    while (v->nNextStep < m_Steps.size() &&
           v->qwStartMs + static_cast<uint64_t>(m_Steps[v->nNextStep].nAtMs) <= qwNowMs) {
        // The position moves on before the send, so a step that fails is not tried again.
        const Ride& step = m_Steps[v->nNextStep++];
        std::vector<uint8_t> m = ZoneMessage(428, 36);
        PutZoneInt(m, 8, step.nBot);
        std::memcpy(m.data() + 12, step.strName.data(), step.strName.size());
        m[24] = static_cast<uint8_t>(step.nLook);
        // The items go in plain order here, first at +28 and second at +32, the reverse of
        // MountMessage.
        PutZoneInt(m, 28, step.nItems[0]);
        PutZoneInt(m, 32, step.nItems[1]);
        if (!Send(nConnection, m, "SM_428"))
            return false;
    }
    return true;
}

void CZoneHorseRules::Leave(int nConnection) {
    m_Views.erase(nConnection);
}

bool CZoneHorseRules::Action(int nConnection, int nKind, const char* pszName) {
    View* v = Find(nConnection);
    if (v == nullptr)
        return true;
    const std::string name = HorseRuleName(pszName);
    const auto it =
        std::find_if(v->horses.begin(), v->horses.end(), [&](const Horse& h) { return h.strName == name; });
    // A horse just tamed has an empty name, which an empty request would match, hence the second
    // test.
    if (it == v->horses.end() || name.empty())
        return true;
    Horse& h = *it;
    // Only the remainder by 20 is tested while the change is made to the full value, so the part
    // above it is kept: kind 1 takes 24 to 20, kind 0 takes 21 to 25.
    const int state = h.nState % 20;
    if (nKind == 0 && (state == 0 || state == 1)) {
        h.nState += 4;
        v->nCurrent = static_cast<int>(it - v->horses.begin());
        std::vector<uint8_t> m = ZoneMessage(368, 12);
        PutZoneInt(m, 8, v->nCharacter);
        return SendToAll(nConnection, m, "SM_368");
    }
    // The drop also picks the mode below: 4 sends mode 3, 2 sends mode 2. A state that does not
    // fit the kind gives 0 and no answer.
    const int drop = nKind == 1 && (state == 4 || state == 5)   ? 4
                     : nKind == 2 && (state == 2 || state == 3) ? 2
                                                                : 0;
    if (drop == 0)
        return true;
    h.nState -= drop;
    v->nCurrent = static_cast<int>(it - v->horses.begin());
    return SendToAll(
        nConnection,
        MountMessage(v->nCharacter, h.strName, HorseRuleLook(h), drop == 4 ? 3 : 2, h.nGear[0], h.nGear[1]),
        "SM_370");
}

bool CZoneHorseRules::Name(int nConnection, const char* pszName) {
    View* v = Find(nConnection);
    if (v == nullptr || v->nCurrent < 0)
        return true;
    const std::string name = HorseRuleName(pszName);
    // The answer is a copy, so a refusal marks the record sent while the stored horse keeps its
    // name and state.
    Horse answer = v->horses[static_cast<size_t>(v->nCurrent)];
    if (m_Refused.count(name) != 0 || name.empty() || name.size() > kHorseRuleNameMax) {
        answer.nState = kHorseRuleEmpty;
    } else {
        v->horses[static_cast<size_t>(v->nCurrent)].strName = name;
        answer.strName = name;
    }
    // The answer's record holds the whole look byte (no gear is read from it).
    std::vector<uint8_t> record = CZoneHorses::RecordOf(answer, 0);
    // RecordOf writes the bare colour at this place, so the look must be put in after it.
    record[23] = static_cast<uint8_t>(HorseRuleLook(answer));
    std::vector<uint8_t> m = ZoneMessage(427, 144);
    std::memcpy(m.data() + 8, record.data(), record.size());
    return Send(nConnection, m, "SM_427");
}

void CZoneHorseRules::Tamed(int nConnection) {
    View* v = Find(nConnection);
    // A full list leaves both the horses and the current one unchanged.
    if (v == nullptr || v->horses.size() >= static_cast<size_t>(CZoneHorses::kMaxHorses))
        return;
    Horse tamed;
    tamed.nOwner = v->nCharacter;
    tamed.nLevel = 1;
    v->horses.push_back(tamed);
    v->nCurrent = static_cast<int>(v->horses.size()) - 1;
}

bool CZoneHorseRules::Dismiss(int nConnection) {
    View* v = Find(nConnection);
    if (v == nullptr || v->nCurrent < 0)
        return true;
    // Erasing shifts the later horses down, so the old index would point at another horse or past
    // the end; the first one becomes current instead.
    v->horses.erase(v->horses.begin() + v->nCurrent);
    v->nCurrent = v->horses.empty() ? -1 : 0;
    std::vector<uint8_t> m = ZoneMessage(429, 12);
    PutZoneInt(m, 8, v->nCharacter);
    return SendToAll(nConnection, m, "SM_429");
}

bool CZoneHorseRules::Gear(int nConnection, int32_t nSerial) {
    View* v = Find(nConnection);
    if (v == nullptr)
        return true;
    // An unknown serial gets no answer. The item stays in the list, so the same serial can be used
    // again.
    const auto it =
        std::find_if(v->items.begin(), v->items.end(),
                     [&](const std::pair<int32_t, int32_t>& item) { return item.first == nSerial; });
    if (it == v->items.end())
        return true;
    std::vector<uint8_t> m = ZoneMessage(338, 24);
    PutZoneInt(m, 8, v->nCharacter);
    m[12] = 0;
    PutZoneInt(m, 16, it->second);
    // Without a current horse the colour is sent as 0.
    m[20] = static_cast<uint8_t>(v->nCurrent >= 0 ? v->horses[static_cast<size_t>(v->nCurrent)].nColour : 0);
    return SendToAll(nConnection, m, "SM_338");
}
