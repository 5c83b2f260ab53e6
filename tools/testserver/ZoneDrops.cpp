// Items on the zone's ground: loot of killed NPCs, pick-ups, live items and
// the bots' summoning steps.
#include "ZoneDrops.h"
#include "ZoneFile.h"
#include "ZoneMessage.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Keeps one list of ground items for all connections and tracks in each drop's told set who knows
// of it. NpcKilled and StepDropped add drops; Tick removes expired ones, announces those in view,
// forgets those left behind and then runs the connection's summon steps. PickUp takes a drop out
// for the first connection that reaches it. The told set decides who hears that a drop is gone, so
// it has to follow what each client holds.
constexpr int32_t kDropMoneyCode = 1;
constexpr int kDropAnnounceCells = 30;
// One cell more than the announcing range, so a character stepping to and fro at the edge does not
// get the same drop again and again. At 31 cells a known drop stays known and an unknown one stays
// unannounced.
constexpr int kDropForgetCells = 31;
constexpr int32_t kSummonSkillCode = 453;
constexpr uint8_t kSummonCategory = 2;

std::vector<uint8_t> PairMessage(uint16_t wType, size_t nSize, const CZoneDrops::Drop& d) {
    std::vector<uint8_t> m = ZoneMessage(wType, nSize);
    PutZoneInt(m, 8, d.nCode);
    PutZoneInt(m, 12, d.nUnique);
    return m;
}

} // namespace

bool CZoneDrops::IsDropLine(const std::string& word) {
    return word == "loot" || word == "liveitem" || word == "summon" || word == "droptime";
}

bool CZoneDrops::Load(const std::string& path, std::string& error) {
    std::map<int32_t, Loot> loot;
    std::set<int32_t> live;
    std::vector<SummonStep> steps;
    const bool bRead =
        ForEachZoneLine(path, error, [&](const std::string& where, const std::vector<std::string>& w) {
            if (w[0] == "map" && w.size() == 3) {
                // Checked by the NPC lines' reader.
                ParseZoneInt(w[1], 0, 127, m_nMap);
                ParseZoneInt(w[2], 2, 1024, m_nWidth);
            } else if (w[0] == "loot") {
                int32_t npc = 0;
                Loot l;
                if (w.size() != 4 || !ParseZoneInt(w[1], 0, 0x7FFFFFFF, npc) ||
                    !ParseZoneInt(w[2], 0, 0x7FFFFFFF, l.nAmount) ||
                    !ParseZoneInt(w[3], 0, 0x7FFFFFFF, l.nItem, 0) || l.nItem == kDropMoneyCode) {
                    error = where + "loot <NPC id> <money amount> <item code (not 1)>";
                    return false;
                }
                loot[npc] = l;
            } else if (w[0] == "liveitem") {
                for (size_t i = 1; i < w.size(); ++i) {
                    int32_t code = 0;
                    if (!ParseZoneInt(w[i], 2, 0x7FFFFFFF, code, 0)) {
                        error = where + "liveitem <item code> ...";
                        return false;
                    }
                    live.insert(code);
                }
            } else if (w[0] == "droptime") {
                if (w.size() != 2 || !ParseZoneInt(w[1], 100, 3600000, m_nLieMs)) {
                    error = where + "droptime <ms 100..3600000>";
                    return false;
                }
            } else if (w[0] == "summon") {
                SummonStep step;
                if (w.size() != 4 || !ParseZoneInt(w[1], 0, 3600000, step.nAtMs) ||
                    !ParseZoneInt(w[2], 0, 0x7FFFFFFF, step.nBot) || (w[3] != "on" && w[3] != "off")) {
                    error = where + "summon <ms> <bot id> on|off";
                    return false;
                }
                step.bOn = w[3] == "on";
                steps.push_back(step);
            }
            return true;
        });
    if (!bRead)
        return false;
    // RunSummonSteps stops at the first step that is not due, so the steps must ascend in time;
    // those of the same time keep their file order.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const SummonStep& a, const SummonStep& b) { return a.nAtMs < b.nAtMs; });
    m_Loot = std::move(loot);
    m_LiveKinds = std::move(live);
    m_SummonSteps = std::move(steps);
    return true;
}

bool CZoneDrops::IsNear(int nFrom, int nTo, int nWidth, int nCells) {
    // A cell is z * width + x, and both axes must be within range, which makes the area a square.
    // With width 64, cells 130 (2, 2) and 390 (6, 6) are 4 apart on both axes.
    return std::abs(nFrom % nWidth - nTo % nWidth) <= nCells &&
           std::abs(nFrom / nWidth - nTo / nWidth) <= nCells;
}

std::vector<int> CZoneDrops::CellsBeside(int nCell) const {
    const int x = nCell % m_nWidth, z = nCell / m_nWidth;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    std::vector<int> cells;
    for (const auto& s : steps) {
        const int nx = x + s[0], nz = z + s[1];
        // Tested per axis, because a bare cell number would wrap into the next row: east of cell
        // 63 at width 64 is off the map, not cell 64.
        if (nx >= 0 && nx < m_nWidth && nz >= 0 && nz < m_nWidth)
            cells.push_back(nz * m_nWidth + nx);
    }
    return cells;
}

std::vector<uint8_t> CZoneDrops::DropMessage(const Drop& d) const {
    std::vector<uint8_t> m = PairMessage(286, 32, d);
    PutZoneInt(m, 16, d.nCell);
    m[24] = d.bLive ? 1 : 0;
    PutZoneInt(m, 28, d.nValue);
    return m;
}

void CZoneDrops::NpcKilled(int nMap, int32_t nNpc, int nCell, uint64_t qwNowMs, int nStepMs) {
    const auto loot = m_Loot.find(nNpc);
    if (nMap != m_nMap || !IsInside(nCell) || loot == m_Loot.end())
        return;
    // Each connection runs its own copy of the scenario, so the same kill is reported several
    // times; the insert succeeds for the first one alone. A negative step time skips this test,
    // and such a kill drops each time.
    if (nStepMs >= 0 && !m_DroppedSteps.insert({nNpc, nStepMs}).second)
        return;
    const std::vector<int> cells = CellsBeside(nCell);
    const int32_t codes[2] = {kDropMoneyCode, loot->second.nItem};
    // Money takes the first free cell and the item the second. For a kill on cell 0 at width 64
    // the cells are 1 and 64, so money lies on 1 and the item on 64.
    for (size_t i = 0; i < 2 && i < cells.size(); ++i) {
        // Without money the first cell stays empty; the item does not move up.
        if (i == 0 && loot->second.nAmount == 0)
            continue;
        Drop d;
        d.nCode = codes[i];
        d.nUnique = m_nNextUnique++;
        d.nCell = cells[i];
        d.nValue = i == 0 ? loot->second.nAmount : cells[i];
        d.bLive = i == 1 && m_LiveKinds.count(d.nCode) != 0;
        d.qwLeaveMs = qwNowMs + static_cast<uint64_t>(m_nLieMs);
        m_Drops.push_back(std::move(d));
    }
}

// Sends SM_289 to those who know the drop, except one connection, and empties the set. Failed
// sends are ignored here, as they concern other connections than the caller's.
void CZoneDrops::TellGone(Drop& d, int nExcept) {
    for (int connection : d.told) {
        if (connection == nExcept)
            continue;
        std::vector<uint8_t> m = PairMessage(289, 24, d);
        PutZoneInt(m, 16, d.nCell);
        m_SendTo(connection, m, "SM_289");
    }
    d.told.clear();
}

bool CZoneDrops::Tick(int nConnection, uint64_t qwNowMs) {
    // Expiry is shared work: whichever connection ticks first tells all who know the drop, before
    // the erase below destroys the told set. The -1 excepts nobody.
    for (Drop& d : m_Drops)
        if (d.qwLeaveMs <= qwNowMs)
            TellGone(d, -1);
    std::erase_if(m_Drops, [&](const Drop& d) { return d.qwLeaveMs <= qwNowMs; });

    int nMap = -1, nCell = 0;
    View& v = m_Views[nConnection];
    const bool bHere = m_Where && m_Where(nConnection, nMap, nCell);
    if (!bHere) {
        // The client frees its drops with every map load.
        v = View{};
        // Forgotten on this side as well, so that the drops in range are announced anew after the
        // next arrival.
        for (Drop& d : m_Drops)
            d.told.erase(nConnection);
        return true;
    }
    if (!v.bArrived) {
        v.bArrived = true;
        v.qwStartMs = qwNowMs;
    }
    for (Drop& d : m_Drops) {
        const bool bKnown = d.told.count(nConnection) != 0;
        const bool bOnMap = nMap == m_nMap && IsInside(nCell);
        if (bKnown && (!bOnMap || !IsNear(nCell, d.nCell, m_nWidth, kDropForgetCells))) {
            // No message goes out, since the client drops it by itself at this distance; erasing
            // the entry allows a new SM_286 when the character returns.
            d.told.erase(nConnection);
        } else if (!bKnown && bOnMap && IsNear(nCell, d.nCell, m_nWidth, kDropAnnounceCells)) {
            d.told.insert(nConnection);
            std::vector<uint8_t> m = DropMessage(d);
            if (!m_SendTo(nConnection, m, "SM_286"))
                return false;
        }
    }
    return RunSummonSteps(nConnection, v, qwNowMs);
}

bool CZoneDrops::RunSummonSteps(int nConnection, View& v, uint64_t qwNowMs) {
    for (; v.nNextStep < m_SummonSteps.size(); ++v.nNextStep) {
        const SummonStep& step = m_SummonSteps[v.nNextStep];
        // Times count from this connection's arrival, so each connection sees the steps on its own
        // clock.
        if (v.qwStartMs + static_cast<uint64_t>(step.nAtMs) > qwNowMs)
            break;
        std::vector<uint8_t> m = ZoneMessage(335, 32);
        m[8] = kSummonCategory;
        PutZoneInt(m, 12, -1);
        PutZoneInt(m, 16, step.nBot);
        PutZoneInt(m, 20, kSummonSkillCode);
        m[24] = step.bOn ? 1 : 0;
        // The index moves on after a successful send, so a refused step remains the next one.
        if (!m_SendTo(nConnection, m, "SM_335"))
            return false;
    }
    return true;
}

void CZoneDrops::StepDropped(int nConnection, int32_t nCode, int32_t nUnique, int nCell, bool bLive,
                             uint64_t qwNowMs) {
    if (!IsInside(nCell))
        return;
    const auto it = std::find_if(m_Drops.begin(), m_Drops.end(),
                                 [&](const Drop& d) { return d.nCode == nCode && d.nUnique == nUnique; });
    if (it != m_Drops.end()) {
        // Another connection's copy of the step already put it down. Its leave time stays as first
        // set, and no second drop appears.
        it->told.insert(nConnection);
        return;
    }
    Drop d;
    d.nCode = nCode;
    d.nUnique = nUnique;
    d.nCell = nCell;
    d.nValue = nCell;
    d.bLive = bLive;
    d.qwLeaveMs = qwNowMs + static_cast<uint64_t>(m_nLieMs);
    // The step has already sent SM_286, so marking the connection keeps Tick from announcing the
    // drop a second time.
    d.told.insert(nConnection);
    m_Drops.push_back(std::move(d));
}

bool CZoneDrops::PickUp(int nConnection, int32_t nCode, int32_t nUnique, bool bLiveOnly, bool* pbTaken,
                        Refusal* pRefusal) {
    // Both results are set before any return, so the caller can read them on every path.
    if (pbTaken != nullptr)
        *pbTaken = false;
    if (pRefusal != nullptr)
        *pRefusal = Refusal::None;
    int nMap = -1, nCell = 0;
    const auto it = std::find_if(m_Drops.begin(), m_Drops.end(),
                                 [&](const Drop& d) { return d.nCode == nCode && d.nUnique == nUnique; });
    const bool bHere = m_Where && m_Where(nConnection, nMap, nCell) && nMap == m_nMap && IsInside(nCell);
    // A refusal returns true, because false is kept for a connection that cannot take the answer;
    // the caller learns of it through pRefusal or pbTaken.
    if (it == m_Drops.end() || (bLiveOnly && !it->bLive) || !bHere) {
        if (pRefusal != nullptr)
            *pRefusal = Refusal::NotLying;
        return true;
    }
    // At width 64 a character on cell 130 (2, 2) reaches cell 390 (6, 6), but 391 (7, 6) is 5 away
    // in x and too far.
    if (!IsNear(nCell, it->nCell, m_nWidth, kReachCells)) {
        if (pRefusal != nullptr)
            *pRefusal = Refusal::TooFar;
        return true;
    }
    if (pbTaken != nullptr)
        *pbTaken = true;
    // Moved out before the erase, which ends the life of the listed drop; the code, cell and told
    // set are still needed for the messages. With the drop off the list, a second pick-up finds
    // nothing.
    Drop d = std::move(*it);
    m_Drops.erase(it);
    // The picker is left out, as he gets SM_305 or SM_307 instead of SM_289.
    TellGone(d, nConnection);
    std::vector<uint8_t> m = PairMessage(d.bLive ? 305 : 307, 16, d);
    return m_SendTo(nConnection, m, d.bLive ? "SM_305" : "SM_307");
}

void CZoneDrops::Forget(int nConnection) {
    m_Views.erase(nConnection);
    // A connection number left in a told set would still be sent SM_289 when the drop goes.
    for (Drop& d : m_Drops)
        d.told.erase(nConnection);
}
