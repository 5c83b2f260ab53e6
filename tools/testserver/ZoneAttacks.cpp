// The hits of the zone connections' characters: on NPCs (messages 293 and
// 376) and on players (344).
#include "ZoneMessage.h"
#include "ZoneNpcs.h"
#include "ZonePlayers.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kHitReachCells = 2;
// The sample NPC table's footprints are 0 or 1: every NPC is given 1.
constexpr int kHitFootprint = 1;
constexpr int kStrikeBackDamage = 3;
constexpr uint64_t kHitRespawnMs = 10000;

// SM_358: a character (attacker kind -1) hits a target of a kind.
std::vector<uint8_t> OwnHitMessage(int32_t nAttacker, int32_t nTargetKind, int32_t nTarget, int nDamage) {
    std::vector<uint8_t> m = ZoneMessage(358, 40);
    PutZoneInt(m, 8, -1);
    PutZoneInt(m, 12, nAttacker);
    PutZoneInt(m, 16, nTargetKind);
    PutZoneInt(m, 20, nTarget);
    PutZoneInt(m, 24, nDamage);
    return m;
}

} // namespace

bool CZoneNpcs::HitNpc(int nConnection, int32_t nUnique, int nFromCell, bool bReach, int nDamage,
                       uint64_t qwNowMs, const SenderTo& send, bool& bHit) {
    bHit = false;
    const auto mine = m_Views.find(nConnection);
    if (mine == m_Views.end() || mine->second.nMap != m_nMap || mine->second.nCharacter == -1)
        return true;
    const int32_t attacker = mine->second.nCharacter;
    const auto alive = [nUnique](View& v) -> Npc* {
        const auto it =
            std::find_if(v.npcs.begin(), v.npcs.end(), [&](const Npc& n) { return n.nUnique == nUnique; });
        return it == v.npcs.end() || it->bHidden || it->bGone || it->bDead ? nullptr : &*it;
    };
    const Npc* npc = alive(mine->second);
    if (npc == nullptr)
        return true;
    if (bReach) {
        const int reach = kHitReachCells + kHitFootprint;
        if (nFromCell < 0 || std::abs(nFromCell % m_nWidth - npc->nCell % m_nWidth) > reach ||
            std::abs(nFromCell / m_nWidth - npc->nCell / m_nWidth) > reach)
            return true;
    }
    bHit = true;
    bool bOk = true;
    for (auto& [id, v] : m_Views) {
        Npc* copy = v.nMap == m_nMap ? alive(v) : nullptr;
        if (copy == nullptr)
            continue;
        const bool bKnown = v.known.count(nUnique) != 0;
        // A failed send to another connection is that connection's matter.
        const auto tell = [&, id = id](std::vector<uint8_t>& m, const char* pszName) {
            const bool bSent = send(id, m, pszName);
            if (id == nConnection && !bSent)
                bOk = false;
        };
        if (bKnown) {
            std::vector<uint8_t> m = OwnHitMessage(attacker, copy->nKind, nUnique, nDamage);
            tell(m, "SM_358");
        }
        copy->nHealth -= nDamage;
        if (copy->nHealth > 0) {
            if (bKnown) {
                std::vector<uint8_t> m = ZoneMessage(302, 40);
                PutZoneInt(m, 8, copy->nKind);
                PutZoneInt(m, 12, nUnique);
                PutZoneInt(m, 16, attacker);
                PutZoneInt(m, 24, kStrikeBackDamage);
                tell(m, "SM_302");
            }
            continue;
        }
        copy->bDead = true;
        v.respawnAt[nUnique] = qwNowMs + kHitRespawnMs;
        // The loot falls once, from the attacker's own copy.
        if (id == nConnection && m_OnDeath)
            m_OnDeath(v.nMap, nUnique, copy->nCell, qwNowMs, -1);
        if (!bKnown)
            continue;
        v.known.erase(nUnique);
        std::vector<uint8_t> m = ZoneMessage(298, 28);
        PutZoneInt(m, 8, copy->nKind);
        PutZoneInt(m, 12, nUnique);
        tell(m, "SM_298");
    }
    return bOk;
}

int CZonePlayers::CellOf(int nConnection) const {
    const auto it = m_Views.find(nConnection);
    return it == m_Views.end() || !it->second.bEntered ? -1 : it->second.nCell;
}

bool CZonePlayers::HitPlayer(int nConnection, int32_t nTarget, int nDamage, bool& bHit) {
    bHit = false;
    const auto mine = m_Views.find(nConnection);
    if (mine == m_Views.end() || !mine->second.bEntered || mine->second.known.count(nTarget) == 0)
        return true;
    bHit = true;
    const int32_t attacker = mine->second.record.nUnique;
    std::vector<uint8_t> m = OwnHitMessage(attacker, -1, nTarget, nDamage);
    for (auto& [id, v] : m_Views)
        if (id != nConnection && v.bEntered && v.record.nUnique == nTarget)
            Send(id, m, "SM_358");
    return Send(nConnection, m, "SM_358");
}
