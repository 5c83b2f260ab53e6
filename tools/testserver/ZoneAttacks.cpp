// The hits of the zone connections' characters: on NPCs (messages 293 and
// 376) and on players (344); the bots' blows of the scenario steps.
#include "ZoneMessage.h"
#include "ZoneNpcs.h"
#include "ZonePlayers.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Shared by both kinds of hit: HitPlayer uses it alone, while HitNpc adds the footprint and so
// reaches 2 + 1 = 3 cells.
constexpr int kHitReachCells = 2;
// The sample NPC table's footprints are 0 or 1: every NPC is given 1.
constexpr int kHitFootprint = 1;
// The damage reported when an NPC survives a hit and when a bot strikes back.
constexpr int kStrikeBackDamage = 3;
// Added to the time of death: an NPC killed at 5000 is due again at 15000.
constexpr uint64_t kHitRespawnMs = 10000;
// The attack motion of the bots' blows (a player's first attack motion).
constexpr int kBotMotion = 66;

// SM_358: a character (attacker kind -1) hits a target of a kind.
std::vector<uint8_t> OwnHitMessage(int32_t nAttacker, int32_t nTargetKind, int32_t nTarget, int nDamage) {
    // The target kind tells players from NPCs: HitPlayer passes -1, HitNpc the NPC's kind.
    // Character 7 hitting player 9 for 12 gives -1, 7, -1, 9, 12 from offset 8 on.
    std::vector<uint8_t> m = ZoneMessage(358, 40);
    PutZoneInt(m, 8, -1);
    PutZoneInt(m, 12, nAttacker);
    PutZoneInt(m, 16, nTargetKind);
    PutZoneInt(m, 20, nTarget);
    PutZoneInt(m, 24, nDamage);
    return m;
}

// SM_294: a player's hit on an NPC (its cell and id), the attacker, the
// damage, the motion and the critical flag.
std::vector<uint8_t> NpcHitMessage(int32_t nCell, int32_t nNpc, int32_t nAttacker, int nDamage, int nMotion,
                                   uint8_t byCritical) {
    // HitNpc always passes 0 as the critical flag; only the npcblow step can set another value.
    std::vector<uint8_t> m = ZoneMessage(294, 32);
    PutZoneInt(m, 8, nCell);
    PutZoneInt(m, 12, nNpc);
    PutZoneInt(m, 16, nAttacker);
    PutZoneInt(m, 20, nDamage);
    PutZoneInt(m, 24, nMotion);
    m[28] = byCritical;
    return m;
}

} // namespace

// Each connection's view holds its own copy of the NPCs. The attacker's copy decides whether the
// hit lands; then the damage goes to every living copy on this map, so an NPC may die in one view
// and live on in another. A miss returns true with bHit false; false means a send to the
// attacker's own connection failed.
bool CZoneNpcs::HitNpc(int nConnection, int32_t nUnique, int nFromCell, bool bReach, int nDamage, int nMotion,
                       uint64_t qwNowMs, const SenderTo& send, bool& bHit) {
    bHit = false;
    const auto mine = m_Views.find(nConnection);
    if (mine == m_Views.end() || mine->second.nMap != m_nMap || mine->second.nCharacter == -1)
        return true;
    const int32_t attacker = mine->second.nCharacter;
    // Hidden, gone and dead NPCs count as absent, so they can neither be hit nor take damage.
    const auto alive = [nUnique](View& v) -> Npc* {
        const auto it =
            std::find_if(v.npcs.begin(), v.npcs.end(), [&](const Npc& n) { return n.nUnique == nUnique; });
        return it == v.npcs.end() || it->bHidden || it->bGone || it->bDead ? nullptr : &*it;
    };
    const Npc* npc = alive(mine->second);
    if (npc == nullptr)
        return true;
    if (bReach) {
        // A cell is row times width plus column, and the reach is a square. With width 100, a hit
        // from 205 (row 2, column 5) reaches 508 (row 5, column 8), but not 209, which is 4
        // columns away. A negative cell never reaches.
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
        // A view whose client does not know the NPC still takes the damage, but gets no message
        // about it.
        const bool bKnown = v.known.count(nUnique) != 0;
        // A failed send to another connection is that connection's matter.
        const auto tell = [&, id = id](std::vector<uint8_t>& m, const char* pszName) {
            const bool bSent = send(id, m, pszName);
            if (id == nConnection && !bSent)
                bOk = false;
        };
        // One of the two answers is sent, never both, and before the counterblow or death message
        // that follows from the same hit.
        if (bKnown && m_bOldNpcHitAnswer) {
            std::vector<uint8_t> m = OwnHitMessage(attacker, copy->nKind, nUnique, nDamage);
            tell(m, "SM_358");
        } else if (bKnown) {
            std::vector<uint8_t> m = NpcHitMessage(copy->nCell, nUnique, attacker, nDamage, nMotion, 0);
            tell(m, "SM_294");
        }
        // With 10 health and hits of 4, the copy goes to 6, then 2, then -2: two counterblows,
        // then death on the third hit.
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
        // From now on alive() skips this copy, so further hits cannot kill it twice or push its
        // respawn time back.
        copy->bDead = true;
        v.respawnAt[nUnique] = qwNowMs + kHitRespawnMs;
        // The loot falls once, from the attacker's own copy.
        if (id == nConnection && m_OnDeath)
            m_OnDeath(v.nMap, nUnique, copy->nCell, qwNowMs, -1);
        // The copy and the view are used again after m_OnDeath, so that callback must leave this
        // NPC and the set of views in place.
        if (!bKnown)
            continue;
        // Once forgotten, the NPC counts as unknown to this client, which stops further hit
        // messages about it.
        v.known.erase(nUnique);
        std::vector<uint8_t> m = ZoneMessage(298, 28);
        PutZoneInt(m, 8, copy->nKind);
        PutZoneInt(m, 12, nUnique);
        m[16] = copy->nKind == kSpeakingDeathKind ? 1 : 0; // the wolves' death cry
        tell(m, "SM_298");
    }
    return bOk;
}

// Gives -1 for an unknown connection or one that has not entered, a value that HitNpc's reach test
// rejects.
int CZonePlayers::CellOf(int nConnection) const {
    const auto it = m_Views.find(nConnection);
    return it == m_Views.end() || !it->second.bEntered ? -1 : it->second.nCell;
}

// Tells a blow to all who can see it. nAttackerConnection names the connection whose failed send
// makes the result false; it need not belong to nAttacker, since a bot's counterblow passes the
// struck player's connection.
bool CZonePlayers::SendBlow(int nAttackerConnection, int32_t nAttacker, int32_t nTarget, int nMotion,
                            int nDamage, uint8_t byCritical) {
    std::vector<uint8_t> m = ZoneMessage(345, 28);
    PutZoneInt(m, 8, nAttacker);
    PutZoneInt(m, 12, nTarget);
    PutZoneInt(m, 16, nMotion);
    PutZoneInt(m, 20, nDamage);
    m[24] = byCritical;
    bool bOk = true;
    for (auto& [id, v] : m_Views) {
        if (!v.bArrived || v.nMap != m_nMap)
            continue;
        const int32_t own = v.record.nUnique;
        // The attacker's connection, both fighters and anyone who knows either of them get the
        // message; the others are skipped.
        if (id != nAttackerConnection && own != nTarget && own != nAttacker &&
            v.known.count(nAttacker) == 0 && v.known.count(nTarget) == 0)
            continue;
        // A failed send to another connection is that connection's matter.
        if (!Send(id, m, "SM_345") && id == nAttackerConnection)
            bOk = false;
    }
    return bOk;
}

// Only a target known to the attacker's client can be hit. A miss returns true with bHit false,
// while a failed send to the attacker returns false with bHit already true.
bool CZonePlayers::HitPlayer(int nConnection, int32_t nTarget, int nMotion, int nDamage, bool& bHit) {
    bHit = false;
    const auto mine = m_Views.find(nConnection);
    if (mine == m_Views.end() || !mine->second.bEntered || mine->second.known.count(nTarget) == 0)
        return true;
    View& v = mine->second;
    const int32_t attacker = v.record.nUnique;
    // This older answer skips the reach test, the blow count and the bot's counterblow.
    if (m_bOldHitAnswer) {
        bHit = true;
        std::vector<uint8_t> m = OwnHitMessage(attacker, -1, nTarget, nDamage);
        for (auto& [id, other] : m_Views)
            if (id != nConnection && other.bEntered && other.record.nUnique == nTarget)
                Send(id, m, "SM_358");
        return Send(nConnection, m, "SM_358");
    }

    // The target's cell: a bot of this connection's world or another connection's character.
    const Bot* bot = FindBot(v, nTarget);
    // A bot with this id takes precedence; the other connections are searched only when there is
    // none.
    int cell = bot != nullptr ? bot->nCell : -1;
    if (bot == nullptr) {
        for (const auto& [id, other] : m_Views)
            if (other.bArrived && other.record.nUnique == nTarget)
                cell = other.nCell;
    }
    if (!IsNear(v, cell, kHitReachCells))
        return true;
    bHit = true;
    // Counts landed blows per connection, whatever the target, as misses have returned above.
    // Blows 5, 10, 15 and so on are flagged critical; the damage stays the same.
    const int blow = ++m_BlowCount[nConnection];
    if (!SendBlow(nConnection, attacker, nTarget, nMotion, nDamage, blow % 5 == 0 ? 1 : 0))
        return false;
    // Attacker and target swap places, and the counterblow goes out only after the player's own
    // blow was sent.
    if (bot != nullptr && m_bBotsStrikeBack)
        return SendBlow(nConnection, nTarget, attacker, kBotMotion, kStrikeBackDamage, 0);
    return true;
}

// Plays one scripted step for this connection alone. The step's fields change meaning with
// strWhat: nExtra is an NPC kind in npchit and cast, but a critical flag in npcblow. The first
// three steps are sent unchecked; the later ones are skipped with true when a character is not
// there.
bool CZonePlayers::RunFightStep(int nConnection, View& v, const Step& step) {
    const int32_t own = v.record.nUnique;
    if (step.strWhat == "npchit") {
        // SM_309: +8 the attacker, +12 the NPC's kind, +16 its id, +20 motion, +24 damage.
        std::vector<uint8_t> m = ZoneMessage(309, 28);
        PutZoneInt(m, 8, step.nUnique);
        PutZoneInt(m, 12, step.nExtra);
        PutZoneInt(m, 16, step.nTarget);
        PutZoneInt(m, 20, kBotMotion);
        PutZoneInt(m, 24, step.nValue);
        return Send(nConnection, m, "SM_309");
    }
    if (step.strWhat == "npcblow")
        return Send(nConnection,
                    NpcHitMessage(step.nCell, step.nTarget, step.nUnique, step.nValue, kBotMotion,
                                  static_cast<uint8_t>(step.nExtra)),
                    "SM_294");
    if (step.strWhat == "cast") {
        // SM_341: +8 the actor's NPC kind (-1 a player), +12 its id, +16
        // the target's kind, +20 its id; self is the connection's character.
        std::vector<uint8_t> m = ZoneMessage(341, 24);
        PutZoneInt(m, 8, step.nExtra);
        PutZoneInt(m, 12, step.nUnique == -1 ? own : step.nUnique);
        PutZoneInt(m, 16, step.nKind);
        PutZoneInt(m, 20, step.nTarget == -1 ? own : step.nTarget);
        return Send(nConnection, m, "SM_341");
    }
    const int32_t id = step.nUnique == -1 ? own : step.nUnique;
    // The connection's own character always passes; any other actor must be a bot of this view
    // that the client already knows.
    if (id != own && (FindBot(v, id) == nullptr || v.known.count(id) == 0))
        return true;
    if (step.strWhat == "react") {
        std::vector<uint8_t> m = ZoneMessage(403, 16);
        PutZoneInt(m, 8, id);
        // Both values are cut to one byte, so 256 would be sent as 0.
        m[12] = static_cast<uint8_t>(step.nExtra);
        m[13] = static_cast<uint8_t>(step.nValue);
        return Send(nConnection, m, "SM_403");
    }
    // strike: this connection's bots are its own world; only it hears them.
    const int32_t target = step.nTarget == -1 ? own : step.nTarget;
    // Unlike the actor, the target need not be a bot; being known to the client is enough.
    if (target != own && v.known.count(target) == 0)
        return true;
    // Same layout as in SendBlow, which is not used here because it would also reach other
    // connections. Any step word not handled above ends up here as a strike.
    std::vector<uint8_t> m = ZoneMessage(345, 28);
    PutZoneInt(m, 8, id);
    PutZoneInt(m, 12, target);
    PutZoneInt(m, 16, kBotMotion);
    PutZoneInt(m, 20, step.nValue);
    m[24] = static_cast<uint8_t>(step.nExtra);
    return Send(nConnection, m, "SM_345");
}
