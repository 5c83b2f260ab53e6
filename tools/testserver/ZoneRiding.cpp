// Riding and mode switches of the zone's characters and bots: taming a free
// horse, mounting the own horse, getting down, and the mode flags.
#include "ZoneMessage.h"
#include "ZoneNpcs.h"
#include "ZonePlayers.h"

#include <cstdlib>

namespace {

constexpr uint64_t kFightWaitMs = 180000;
constexpr int kOperatorMode = 6;
constexpr int kFightMode = 3;

// The ridden kind of a free horse kind.
int32_t RiddenKindOf(int32_t nFreeKind) {
    // Several free kinds share one ridden kind (5, 19 and 20 all become 6), so the step cannot be
    // undone from the result; that is why a view also keeps nHorseFreeKind. The -1 doubles as the
    // test for "not a horse that can be tamed" in TakeFreeHorse.
    switch (nFreeKind) {
    case 5:
    case 19:
    case 20:
        return 6;
    case 179:
    case 180:
    case 181:
        return 182;
    case 294:
        return 295;
    default:
        return -1;
    }
}

// SM_TAMING_HORSE (372) and SM_HORSE_RIDE (355): result, rider, kind, horse.
std::vector<uint8_t> RideMessage(uint16_t wType, int nResult, int32_t nRider, int32_t nKind, int32_t nHorse) {
    std::vector<uint8_t> m = ZoneMessage(wType, 24);
    m[8] = static_cast<uint8_t>(nResult);
    PutZoneInt(m, 12, nRider);
    PutZoneInt(m, 16, nKind);
    PutZoneInt(m, 20, nHorse);
    return m;
}

// Unlike RideMessage it carries the rider's new cell at +16, which moves the kind and the horse to
// +20 and +24.
std::vector<uint8_t> DismountMessage(int nResult, int32_t nRider, int nCell, int32_t nKind, int32_t nHorse) {
    std::vector<uint8_t> m = ZoneMessage(351, 28);
    m[8] = static_cast<uint8_t>(nResult);
    PutZoneInt(m, 12, nRider);
    PutZoneInt(m, 16, nCell);
    PutZoneInt(m, 20, nKind);
    PutZoneInt(m, 24, nHorse);
    return m;
}

std::vector<uint8_t> ModeMessage(int32_t nId, int nMode, int nFlag) {
    std::vector<uint8_t> m = ZoneMessage(407, 16);
    PutZoneInt(m, 8, nId);
    m[12] = static_cast<uint8_t>(nMode);
    m[13] = static_cast<uint8_t>(nFlag);
    return m;
}

} // namespace

// Looks the horse up among the NPCs of the connection's own view, then marks it gone in every
// view, since each connection has its own copy. nKind and nCell are written only when a horse is
// found. Standing on the horse's cell counts as near enough here, unlike in IsBeside.
bool CZoneNpcs::TakeFreeHorse(int nConnection, int32_t nUnique, int nFromCell, int32_t& nKind, int& nCell) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end())
        return false;
    bool bFound = false;
    for (const Npc& npc : it->second.npcs) {
        if (npc.nUnique != nUnique || npc.bHidden || npc.bGone || npc.bDead || RiddenKindOf(npc.nKind) < 0)
            continue;
        const int dx = std::abs(npc.nCell % m_nWidth - nFromCell % m_nWidth);
        const int dz = std::abs(npc.nCell / m_nWidth - nFromCell / m_nWidth);
        if (dx > 1 || dz > 1)
            continue;
        nKind = npc.nKind;
        nCell = npc.nCell;
        bFound = true;
    }
    if (!bFound)
        return false;
    // Tamed, it leaves the zone's NPCs (the client keeps it as a horse).
    for (auto& [id, v] : m_Views)
        for (Npc& npc : v.npcs)
            if (npc.nUnique == nUnique)
                npc.bGone = true;
    return true;
}

// The reverse of TakeFreeHorse, for the values Dismount puts into ReleasedHorse. It only changes
// the views and sends nothing.
void CZoneNpcs::FreeHorse(int32_t nUnique, int32_t nKind, int nCell) {
    for (auto& [id, v] : m_Views)
        for (Npc& npc : v.npcs)
            if (npc.nUnique == nUnique) {
                npc.bGone = false;
                npc.nKind = nKind;
                npc.nCell = nCell;
            }
}

// Cells are compared by column and row, as their plain difference misleads: at width 64, cells 127
// (63,1) and 128 (0,2) follow each other but lie 63 columns apart, while 130 (2,2) and 195 (3,3)
// are beside each other. A cell is not beside itself.
bool CZonePlayers::IsBeside(int nWidth, int nCellA, int nCellB) {
    const int dx = std::abs(nCellA % nWidth - nCellB % nWidth);
    const int dz = std::abs(nCellA / nWidth - nCellB / nWidth);
    return dx <= 1 && dz <= 1 && nCellA != nCellB;
}

// v must be the connection's own view. A failed send to a watcher is ignored; only the
// connection's own send decides the result.
bool CZonePlayers::SendToWatchers(int nConnection, const View& v, std::vector<uint8_t>& msg,
                                  const char* pszName) {
    const int32_t id = v.record.nUnique;
    for (const auto& [otherId, other] : m_Views)
        if (otherId != nConnection && other.known.count(id) != 0)
            Send(otherId, msg, pszName);
    return Send(nConnection, msg, pszName);
}

// Neither the distance nor the kind is checked here; the caller passes what TakeFreeHorse found. A
// refusal goes to the connection alone and changes nothing, while a success is also sent to the
// watchers. The message carries the free kind, the view keeps the ridden one for later.
bool CZonePlayers::Tame(int nConnection, int nResult, int32_t nFreeKind, int32_t nHorse, int nHorseCell) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    View& v = it->second;
    const int32_t id = v.record.nUnique;
    if (v.bHorse)
        nResult = 3; // a horse of its own is out already
    std::vector<uint8_t> m = RideMessage(372, nResult, id, nFreeKind, nHorse);
    if (nResult != 0)
        return Send(nConnection, m, "SM_TAMING_HORSE");
    v.bHorse = true;
    v.bMounted = true;
    v.nHorseKind = RiddenKindOf(nFreeKind);
    v.nHorseFreeKind = nFreeKind;
    v.nHorseId = nHorse;
    v.nHorseCell = nHorseCell;
    v.nCell = nHorseCell;
    return SendToWatchers(nConnection, v, m, "SM_TAMING_HORSE");
}

bool CZonePlayers::HasHorse(int nConnection) const {
    const auto it = m_Views.find(nConnection);
    return it != m_Views.end() && it->second.bHorse;
}

// Needs the record and the cell already in the view, but not the arrival, and sends nothing.
void CZonePlayers::EnterRiding(int nConnection) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end())
        return;
    View& v = it->second;
    v.bHorse = true;
    v.bMounted = true;
    v.bListedHorse = true;
    v.nHorseKind = -1; // the client chose its look
    v.nHorseFreeKind = -1;
    v.nHorseId = v.record.nUnique;
    v.nHorseCell = v.nCell;
}

bool CZonePlayers::RideOwnHorse(int nConnection, int32_t nKind, int32_t nHorse) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    View& v = it->second;
    const int32_t id = v.record.nUnique;
    // Standing on the horse's own cell is refused too, because IsBeside excludes it. The refusal
    // repeats the kind and horse that were asked for.
    if (!v.bHorse || v.bMounted || nHorse != v.nHorseId || !IsBeside(m_nWidth, v.nCell, v.nHorseCell)) {
        std::vector<uint8_t> refusal = RideMessage(355, 1, id, nKind, nHorse);
        return Send(nConnection, refusal, "SM_HORSE_RIDE");
    }
    v.bMounted = true;
    v.nCell = v.nHorseCell;
    // A listed horse keeps the kind the client shows it as.
    std::vector<uint8_t> m = RideMessage(355, 0, id, v.bListedHorse ? nKind : v.nHorseKind, v.nHorseId);
    return SendToWatchers(nConnection, v, m, "SM_HORSE_RIDE");
}

bool CZonePlayers::Dismount(int nConnection, int nCell, ReleasedHorse& released) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    View& v = it->second;
    const int32_t id = v.record.nUnique;
    // The map is square, so width 64 allows cells 0 to 4095. Only the map's edge and the blocked
    // cells count, not who stands there.
    const bool bFree = nCell >= 0 && nCell < m_nWidth * m_nWidth && m_Blocked.count(nCell) == 0;
    if (!v.bMounted || !bFree || !IsBeside(m_nWidth, v.nCell, nCell)) {
        std::vector<uint8_t> refusal = DismountMessage(1, id, nCell, 0, 0);
        return Send(nConnection, refusal, "SM_351");
    }
    v.bMounted = false;
    // Must come before the rider's cell changes: the horse stays where the rider sat, and the
    // other order would put it on the rider's new cell.
    v.nHorseCell = v.nCell;
    v.nCell = nCell;
    // bHorse stays set for a listed horse, so RideOwnHorse can mount it again and Tame keeps
    // answering 3. released is left untouched, which tells the caller that no horse went free.
    if (v.bListedHorse) {
        // The own listed horse stays beside its rider, who may ride it again.
        std::vector<uint8_t> m = DismountMessage(0, id, nCell, -1, v.nHorseId);
        return SendToWatchers(nConnection, v, m, "SM_351");
    }
    // No horse of the zone's is named into a list: each one tamed goes free.
    v.bHorse = false;
    released = {v.nHorseId, v.nHorseFreeKind, v.nHorseCell};
    std::vector<uint8_t> m = DismountMessage(0, id, nCell, v.nHorseFreeKind, v.nHorseId);
    return SendToWatchers(nConnection, v, m, "SM_351");
}

void CZonePlayers::NoteFight(int nConnection, uint64_t qwNowMs) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end())
        return;
    // Needed beside the time, which starts at 0: without it a character that never fought would be
    // refused mode 3 while the clock is below 180000.
    it->second.bFought = true;
    it->second.qwLastFightMs = qwNowMs;
}

// A request that is not allowed is dropped without an answer and still returns true. The range
// check also protects modeFlags, which has 256 entries.
bool CZonePlayers::ModeChange(int nConnection, int nMode, bool bOperator, uint64_t qwNowMs) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived || nMode < 0 || nMode > 255)
        return true;
    View& v = it->second;
    if (nMode == kOperatorMode && !bOperator)
        return true;
    // Holds for switching the mode off as well as on. After a fight at 50000 ms the mode can
    // change again from 230000 ms.
    if (nMode == kFightMode && v.bFought && qwNowMs < v.qwLastFightMs + kFightWaitMs)
        return true;
    uint8_t& flag = v.modeFlags[nMode];
    flag = flag != 0 ? 0 : 1;
    std::vector<uint8_t> m = ModeMessage(v.record.nUnique, nMode, flag);
    return SendToWatchers(nConnection, v, m, "ModeChange");
}

// The bot belongs to this connection's view, so only this connection is told. Cell and riding
// state change even while it does not know the bot; only the message is left out. Any step other
// than mount and dismount is taken as a mode step, which stores nothing in the bot.
bool CZonePlayers::RunRideStep(int nConnection, View& v, Bot& bot, const Step& step) {
    if (step.strWhat == "mount") {
        bot.nCell = step.nCell;
        bot.bRiding = true;
        if (v.known.count(bot.nUnique) == 0)
            return true;
        std::vector<uint8_t> m = RideMessage(355, 0, bot.nUnique, step.nValue, step.nOther);
        return Send(nConnection, m, "SM_HORSE_RIDE");
    }
    if (step.strWhat == "dismount") {
        bot.nCell = step.nCell;
        bot.bRiding = false;
        if (v.known.count(bot.nUnique) == 0)
            return true;
        std::vector<uint8_t> m = DismountMessage(0, bot.nUnique, step.nCell, step.nValue, step.nOther);
        return Send(nConnection, m, "SM_351");
    }
    if (v.known.count(bot.nUnique) == 0)
        return true;
    std::vector<uint8_t> m = ModeMessage(bot.nUnique, step.nValue, step.nKind);
    return Send(nConnection, m, "ModeChange");
}
