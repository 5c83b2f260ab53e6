#include "TestServer.h"

#include <cstring>

namespace {

constexpr int kHitDamage = 25;

int32_t AttackMsgInt(const uint8_t* pMsg, size_t nAt) {
    int32_t v = 0;
    std::memcpy(&v, pMsg + nAt, sizeof(v));
    return v;
}

} // namespace

bool CTestServer::HandleAttackMessage(Connection& c, int nConnection, int nType, const uint8_t* pMsg) {
    const CZoneNpcs::SenderTo sendTo = [this](int nTo, std::vector<uint8_t>& msg, const char* pszName) {
        return SendToConnection(nTo, msg, pszName);
    };
    bool bHit = false;
    bool bOk = true;
    switch (nType) {
    case 293: {
        // +8 kind, +12 target cell, +16 unique id, +20 motion.
        const int32_t npc = AttackMsgInt(pMsg, 16);
        bOk = m_ZoneNpcs.HitNpc(nConnection, npc, m_ZonePlayers.CellOf(nConnection), true, kHitDamage,
                                NpcClockMs(), sendTo, bHit);
        Log(c, "attack on npc %d: %s", npc, bHit ? "hit" : "out of reach or absent");
        return bOk;
    }
    case 344: {
        // +8 the player, +12 target cell, +16 motion.
        const int32_t player = AttackMsgInt(pMsg, 8);
        bOk = m_ZonePlayers.HitPlayer(nConnection, player, AttackMsgInt(pMsg, 16), kHitDamage, bHit);
        Log(c, "attack on player %d: %s", player, bHit ? "hit" : "absent or out of reach");
        return bOk;
    }
    case 376: {
        // +9 active byte, +12 skill, +16 NPC kind or cell, +20 target.
        const int32_t skill = AttackMsgInt(pMsg, 12), target = AttackMsgInt(pMsg, 20);
        if (target >= 0)
            bOk = m_ZoneNpcs.HitNpc(nConnection, target, -1, false, kHitDamage, NpcClockMs(), sendTo, bHit);
        Log(c, "skill %d on %d (%d): %s", skill, target, AttackMsgInt(pMsg, 16), bHit ? "npc hit" : "logged");
        return bOk;
    }
    case 354:
    case 371:
        Log(c, "%s horse %d kind %d", nType == 354 ? "ride" : "mount", AttackMsgInt(pMsg, 12),
            AttackMsgInt(pMsg, 8));
        return true;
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
