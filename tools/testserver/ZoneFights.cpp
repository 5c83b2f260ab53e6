// The zone's fights: aggressive NPCs attack the character, scripted fights
// between NPCs with deaths and respawns, statuses put on players.
#include "ZoneMessage.h"
#include "ZoneNpcs.h"

#include <algorithm>

namespace {

// Both distances and times are per view: AttackNearby strikes from within this range, while
// Respawn announces within kAnnounceCells.
constexpr int kAttackCells = 2;
constexpr uint64_t kAttackPeriodMs = 2000;
constexpr int kAttackDamage = 3;
constexpr uint64_t kRespawnMs = 10000;
constexpr uint64_t kReviveMs = 10000;

} // namespace

// Returns false only when a send fails. A step whose actors cannot take part is dropped and counts
// as done.
bool CZoneNpcs::RunFightStep(View& v, const Step& step, const Sender& send) {
    // Hidden, gone and dead NPCs count as missing, so a step that names a dead one does nothing
    // until Respawn clears bDead.
    const auto find = [&](int32_t id) {
        const auto it =
            std::find_if(v.npcs.begin(), v.npcs.end(), [&](const Npc& n) { return n.nUnique == id; });
        return it == v.npcs.end() || it->bHidden || it->bGone || it->bDead ? nullptr : &*it;
    };
    Npc* npc = find(step.nUnique);
    if (npc == nullptr)
        return true;
    const bool bKnown = v.known.count(npc->nUnique) != 0;
    if (step.strWhat == "status") {
        if (!bKnown)
            return true;
        std::vector<uint8_t> m = ZoneMessage(397, 24);
        // An nOther of -1 stands for the view's own character, so a status can land on the player.
        PutZoneInt(m, 8, step.nOther == -1 ? v.nCharacter : step.nOther);
        PutZoneInt(m, 12, npc->nKind);
        PutZoneInt(m, 16, npc->nUnique);
        m[20] = static_cast<uint8_t>(step.nValue);
        return send(m, "SM_397");
    }
    Npc* target = find(step.nOther);
    if (target == nullptr || target == npc)
        return true;
    const bool bTargetKnown = v.known.count(target->nUnique) != 0;
    // What the client hears depends on which of the two it knows: 302 needs the attacker known,
    // 358 the target, and both go out when both are known.
    if (bKnown) {
        std::vector<uint8_t> m = ZoneMessage(302, 40);
        PutZoneInt(m, 8, npc->nKind);
        PutZoneInt(m, 12, npc->nUnique);
        PutZoneInt(m, 16, target->nUnique);
        PutZoneInt(m, 24, step.nValue);
        PutZoneInt(m, 36, target->nCell);
        if (!send(m, "SM_302"))
            return false;
    }
    if (bTargetKnown) {
        std::vector<uint8_t> m = ZoneMessage(358, 40);
        PutZoneInt(m, 8, npc->nKind);
        PutZoneInt(m, 12, npc->nUnique);
        PutZoneInt(m, 16, target->nKind);
        PutZoneInt(m, 20, target->nUnique);
        PutZoneInt(m, 24, step.nValue);
        if (!send(m, "SM_358"))
            return false;
    }
    // The damage counts even when the client knows neither NPC, so the fight runs on out of sight.
    // With 10 health, hits of 4 leave 6, 2 and -2, and the third one kills.
    target->nHealth -= step.nValue;
    if (target->nHealth > 0)
        return true;
    target->bDead = true;
    // Counted from the step's scheduled time, not from the moment it ran: a view started at 5000
    // with a step at 3000 gives 18000.
    v.respawnAt[target->nUnique] = v.qwStartMs + static_cast<uint64_t>(step.nAtMs) + kRespawnMs;
    // Called before the client hears of the death, and also when the target is unknown to it.
    if (m_OnDeath)
        m_OnDeath(v.nMap, target->nUnique, target->nCell, v.qwStartMs + static_cast<uint64_t>(step.nAtMs),
                  step.nAtMs);
    if (!bTargetKnown)
        return true;
    // Forgetting the target here keeps later steps from announcing it as known; Respawn puts it
    // back when it is near.
    v.known.erase(target->nUnique);
    std::vector<uint8_t> m = ZoneMessage(298, 28);
    PutZoneInt(m, 8, target->nKind);
    PutZoneInt(m, 12, target->nUnique);
    m[16] = target->nKind == kSpeakingDeathKind ? 1 : 0; // the wolves' death cry
    return send(m, "SM_298");
}

bool CZoneNpcs::Respawn(View& v, uint64_t qwNowMs, const Sender& send) {
    for (auto it = v.respawnAt.begin(); it != v.respawnAt.end();) {
        if (it->second > qwNowMs) {
            ++it;
            continue;
        }
        const int32_t id = it->first;
        // The entry goes before the send, so a failed send does not revive the NPC twice, and
        // erase hands back the next valid iterator.
        it = v.respawnAt.erase(it);
        // m_Npcs supplies the starting health and cell, since the view's copy has changed in the
        // fight.
        const auto spawn =
            std::find_if(m_Npcs.begin(), m_Npcs.end(), [&](const Npc& n) { return n.nUnique == id; });
        const auto npc =
            std::find_if(v.npcs.begin(), v.npcs.end(), [&](const Npc& n) { return n.nUnique == id; });
        if (spawn == m_Npcs.end() || npc == v.npcs.end())
            continue;
        npc->bDead = false;
        npc->nHealth = spawn->nHealth;
        npc->nCell = spawn->nCell;
        npc->nPatrolAt = 0;
        // The NPC is alive again at this point; one that is gone, silent or too far off just comes
        // back without a message.
        if (npc->bGone || npc->bSilent || !IsNear(v, npc->nCell, kAnnounceCells))
            continue;
        std::vector<uint8_t> m = ZoneMessage(297, 28);
        PutZoneInt(m, 8, npc->nKind);
        PutZoneInt(m, 12, npc->nUnique);
        PutZoneInt(m, 16, npc->nCell);
        v.known.insert(npc->nUnique);
        if (!send(m, "SM_297"))
            return false;
    }
    return true;
}

bool CZoneNpcs::AttackNearby(View& v, uint64_t qwNowMs, const Sender& send) {
    // A nonzero qwReviveMs marks the character as dead, and no NPC attacks until that time has
    // passed.
    if (v.qwReviveMs != 0) {
        // Dead: back at the entry cell in time (the warp starts the view afresh).
        if (qwNowMs < v.qwReviveMs)
            return true;
        v.qwReviveMs = 0;
        return !m_OnRevive || m_OnRevive(v.nConnection, v.nMap, v.nCell);
    }
    if (qwNowMs < v.qwNextAttackMs || v.nCharacter == -1)
        return true;
    // One timer serves all attackers of the view: in a round every fitting NPC strikes once. It
    // restarts even when none is in range.
    v.qwNextAttackMs = qwNowMs + kAttackPeriodMs;
    for (Npc& npc : v.npcs) {
        if (!npc.bAggressive || npc.bHidden || npc.bGone || npc.bDead || v.known.count(npc.nUnique) == 0 ||
            !IsNear(v, npc.nCell, kAttackCells))
            continue;
        std::vector<uint8_t> m = ZoneMessage(302, 40);
        PutZoneInt(m, 8, npc.nKind);
        PutZoneInt(m, 12, npc.nUnique);
        PutZoneInt(m, 16, v.nCharacter);
        // The attack codes are used in turn: with three codes the indexes run 0, 1, 2, 0.
        if (!npc.attacks.empty())
            PutZoneInt(m, 20, npc.attacks[npc.nAttackAt++ % npc.attacks.size()]);
        PutZoneInt(m, 24, kAttackDamage);
        if (!send(m, "SM_302"))
            return false;
        v.nOwnDamage += kAttackDamage;
        // With m_nOwnHealth at 0 or less the character cannot die. With 10 health and 3 damage a
        // hit, the fourth hit (12) kills, and the return spares it the other NPCs of this round.
        if (m_nOwnHealth > 0 && v.nOwnDamage >= m_nOwnHealth) {
            std::vector<uint8_t> death = ZoneMessage(312, 12);
            PutZoneInt(death, 8, v.nCharacter);
            v.qwReviveMs = qwNowMs + kReviveMs;
            return send(death, "SM_312");
        }
    }
    return true;
}
