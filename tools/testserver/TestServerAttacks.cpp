/*
 * Answers the combat, skill and horse messages of a zone connection in the test server.
 * HandleAttackMessage reads fields from the raw message at fixed offsets, passes them to the NPC
 * or player object, which decides the outcome, and logs what came of it. NPC hits send their
 * answers through a callback, so the caller chooses whether they leave at once or wait until the
 * log line is written. An attack on an NPC also ends in SpendAmmunition, which keeps an archer's
 * wear count per connection between calls.
 */
#include "TestServer.h"
#include "ZoneMessage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One flat amount for attacks and skills, on NPCs and players alike.
constexpr int kHitDamage = 25;
// An archer's ammunition (0x10003401, grade 1): its durability when worn and
// what each attack spends of it; spent at 250.
constexpr int kAmmunitionStart = 10;
constexpr int kAmmunitionPerShot = 60;
constexpr uint8_t kAmmunitionLevel = 1;
// The motion reported for a skill answered like an attack (a player's first attack motion).
constexpr int kSkillHitMotion = 66;

// Copies with memcpy because pMsg + nAt need not be aligned for an int32_t. The length is not
// known here: the message must hold at least nAt + 4 bytes, so types 293 and 376, which read at
// +20, need 24.
int32_t AttackMsgInt(const uint8_t* pMsg, size_t nAt) {
    int32_t v = 0;
    std::memcpy(&v, pMsg + nAt, sizeof(v));
    return v;
}

} // namespace

// Whether a blow landed comes back in bHit and goes to the log; it is separate from the returned
// value. A type without a case returns true and leaves no log line.
bool CTestServer::HandleAttackMessage(Connection& c, int nConnection, int nType, const uint8_t* pMsg) {
    const CZoneNpcs::SenderTo sendTo = [this](int nTo, std::vector<uint8_t>& msg, const char* pszName) {
        return SendToConnection(nTo, msg, pszName);
    };
    bool bHit = false;
    bool bOk = true;
    switch (nType) {
    case 293: {
        // +8 kind, +12 target cell, +16 unique id, +20 motion. The answers
        // go out in their order after the attack's log line, so the log
        // shows the attack before what it caused.
        const int32_t npc = AttackMsgInt(pMsg, 16);
        struct Answer {
            int nTo;
            std::vector<uint8_t> msg;
            const char* pszName;
        };
        std::vector<Answer> answers;
        // Stores a copy of each message instead of sending it, and reports success so that HitNpc
        // carries on. The name is kept as a bare pointer, so it must outlive the loop below.
        const CZoneNpcs::SenderTo keep = [&answers](int nTo, std::vector<uint8_t>& msg, const char* pszName) {
            answers.push_back({nTo, msg, pszName});
            return true;
        };
        // An archer shoots from afar: its blows are not held to the reach.
        bOk = m_ZoneNpcs.HitNpc(nConnection, npc, m_ZonePlayers.CellOf(nConnection), !IsArcher(nConnection),
                                kHitDamage, AttackMsgInt(pMsg, 20), NpcClockMs(), keep, bHit);
        Log(c, "attack on npc %d: %s", npc, bHit ? "hit" : "out of reach or absent");
        // sendTo stands before bOk in the condition, so a failed send does not stop the later
        // answers from being tried, yet the failure is still remembered.
        for (Answer& a : answers)
            bOk = sendTo(a.nTo, a.msg, a.pszName) && bOk;
        // A miss costs ammunition too, since bHit is not asked; a failed send skips the spending.
        return bOk && SpendAmmunition(nConnection);
    }
    case 344: {
        // +8 the player, +12 target cell, +16 motion.
        const int32_t player = AttackMsgInt(pMsg, 8);
        bOk = m_ZonePlayers.HitPlayer(nConnection, player, AttackMsgInt(pMsg, 16), kHitDamage, bHit);
        Log(c, "attack on player %d: %s", player, bHit ? "hit" : "absent or out of reach");
        // A blow that missed does not count as a fight.
        if (bHit)
            m_ZonePlayers.NoteFight(nConnection, NpcClockMs());
        return bOk;
    }
    case 376: {
        // +9 active byte, +12 skill, +16 NPC kind or cell, +20 target.
        // The basic actions (0, 109 and 550) are answered like attacks.
        const int32_t skill = AttackMsgInt(pMsg, 12), target = AttackMsgInt(pMsg, 20);
        const int32_t kind = AttackMsgInt(pMsg, 16);
        // A basic action with a negative target has nobody to hit and goes on to UseSkill like
        // other skills.
        if (target >= 0 && (skill == 0 || skill == 109 || skill == 550)) {
            // The false is what an archer's attack passes too: no reach check, so -1 can stand in
            // for the attacker's cell.
            bOk = m_ZoneNpcs.HitNpc(nConnection, target, -1, false, kHitDamage, kSkillHitMotion, NpcClockMs(),
                                    sendTo, bHit);
            Log(c, "skill %d on %d (%d): %s", skill, target, kind, bHit ? "npc hit" : "logged");
            return bOk;
        }
        // Other skills play (SM_377), then hit an NPC (kind >= 0) or a player.
        bool bPlayed = false;
        if (!m_ZonePlayers.UseSkill(nConnection, skill, kind, target, bPlayed))
            return false;
        // A skill aimed at the player's own unique id, or at no target, plays without dealing
        // damage.
        if (bPlayed && target >= 0 && target != m_ZonePlayers.OwnUnique(nConnection)) {
            // Kinds 0 to 999 mean the target is an NPC and -1 means a player. With another value,
            // such as 1000, the skill plays and nothing is hit.
            if (kind >= 0 && kind < 1000)
                bOk = m_ZoneNpcs.HitNpc(nConnection, target, -1, false, kHitDamage, kSkillHitMotion,
                                        NpcClockMs(), sendTo, bHit);
            else if (kind == -1)
                bOk = m_ZonePlayers.HitPlayer(nConnection, target, kSkillHitMotion, kHitDamage, bHit);
        }
        Log(c, "skill %d on %d (%d): %s", skill, target, kind,
            !bPlayed ? "refused or off the map"
            : bHit   ? "played, hit"
                     : "played");
        return bOk;
    }
    case 354:
    case 371: {
        const int32_t horse = AttackMsgInt(pMsg, 12), kind = AttackMsgInt(pMsg, 8);
        Log(c, "%s horse %d kind %d", nType == 354 ? "ride" : "mount", horse, kind);
        if (nType == 354)
            return m_ZonePlayers.RideOwnHorse(nConnection, kind, horse);
        // Taming a free horse beside the character.
        int32_t freeKind = kind;
        int cell = -1;
        int result = m_ZonePlayers.TameResult();
        // The order of the tests matters: the free horse is asked for only when taming would
        // succeed and the player has none yet. When the horse cannot be had, the result turns into
        // 1; otherwise freeKind and cell may be filled in for Tame.
        if (result == 0 && !m_ZonePlayers.HasHorse(nConnection) &&
            !m_ZoneNpcs.TakeFreeHorse(nConnection, horse, m_ZonePlayers.CellOf(nConnection), freeKind, cell))
            result = 1;
        // Taken just before Tame, so that Tamed is called only when this very call gave the player
        // a horse, not when one was already there.
        const bool bHad = m_ZonePlayers.HasHorse(nConnection);
        bOk = m_ZonePlayers.Tame(nConnection, result, freeKind, horse, cell);
        if (!bHad && m_ZonePlayers.HasHorse(nConnection))
            m_HorseRules.Tamed(nConnection);
        return bOk;
    }
    case 350: {
        Log(c, "get down to cell %d", AttackMsgInt(pMsg, 8));
        CZonePlayers::ReleasedHorse released;
        bOk = m_ZonePlayers.Dismount(nConnection, AttackMsgInt(pMsg, 8), released);
        // A horse number of 0 or more means the dismount let a horse go; it is then handed from
        // the player side to the NPC side.
        if (released.nHorse >= 0) {
            m_ZoneNpcs.FreeHorse(released.nHorse, released.nKind, released.nCell);
            Log(c, "horse %d goes free at cell %d", released.nHorse, released.nCell);
        }
        return bOk;
    }
    case 394:
        Log(c, "target kind %d unique %d", AttackMsgInt(pMsg, 8), AttackMsgInt(pMsg, 12));
        return true;
    default:
        return true;
    }
}

bool CTestServer::LogPickUp(Connection& c, const uint8_t* pMsg) {
    Log(c, "pick up item %d unique %d at cell %d", AttackMsgInt(pMsg, 8), AttackMsgInt(pMsg, 12),
        AttackMsgInt(pMsg, 16));
    return true;
}

// A connection whose character is not found in the accounts counts as no archer.
bool CTestServer::IsArcher(int nConnection) {
    const TestCharacter* character = nullptr;
    return m_Accounts.FindByCharacter(m_ZonePlayers.OwnUnique(nConnection), &character) != nullptr &&
           character != nullptr && character->bArcher;
}

bool CTestServer::SpendAmmunition(int nConnection) {
    if (!IsArcher(nConnection))
        return true;
    // try_emplace inserts the starting value at the first shot only; later shots get the stored
    // one. The reference makes the change below stay in the map.
    int& durability = m_AmmunitionDurability.try_emplace(nConnection, kAmmunitionStart).first->second;
    // From 10 the shots give 70, 130, 190 and 250; the fifth would be 310 and is held at 255, the
    // largest value that fits the message's single byte.
    durability = std::min(durability + kAmmunitionPerShot, 255);
    std::vector<uint8_t> m = ZoneMessage(417, 12);
    m[8] = kAmmunitionLevel;
    m[9] = static_cast<uint8_t>(durability);
    return SendToConnection(nConnection, m, "SM_417");
}
