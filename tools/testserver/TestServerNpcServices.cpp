// The NPC services: the service request (272) answered by the zone file's
// service of the NPC kind, the teleporter (273) by its destination, and the
// other requests of the conversation's actions logged with their fields.
#include "TestServer.h"

#include "ZoneMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

int32_t ServiceInt(const uint8_t* pMsg, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, pMsg + at, sizeof(v));
    return v;
}

} // namespace

bool CTestServer::HandleNpcService(Connection& c, int nType, const uint8_t* pMsg) {
    switch (nType) {
    case 272: {
        const int32_t first = ServiceInt(pMsg, 12);
        Log(c, "npc service sub-code %u first %d second %d", pMsg[8], first, ServiceInt(pMsg, 16));
        const CZoneServices::Service* s = m_ZoneServices.FindService(first, pMsg[8]);
        if (s == nullptr) {
            Log(c, "no service for npc kind %d", first);
            return true;
        }
        std::vector<uint8_t> m = ZoneMessage(272, 12);
        m[8] = s->bShop ? 0 : 1;
        m[9] = static_cast<uint8_t>(s->nValue);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_272");
    }
    case 273: {
        Log(c, "teleporter kind %u line %u npc %d", pMsg[8], pMsg[9], ServiceInt(pMsg, 12));
        const CZoneServices::Destination* d = m_ZoneServices.FindDestination(pMsg[8], pMsg[9]);
        // A journey costs the price its line shows; one the money does not
        // cover is refused.
        const int32_t price = std::max(m_GameData.JourneyPrice(pMsg[8], pMsg[9]), 0);
        const bool bPaid = m_ZoneItems.MoneyOf(CharacterOf(c)) >= static_cast<uint32_t>(price);
        std::vector<uint8_t> m = ZoneMessage(273, 12);
        m[8] = static_cast<uint8_t>(d == nullptr || !bPaid ? 1 : d->nRefusal);
        if (d != nullptr && d->nRefusal == 0 && !bPaid)
            Log(c, "teleporter refused: the journey costs %d", price);
        if (!Send(c, m.data(), static_cast<int>(m.size()), "SM_273"))
            return false;
        if (d == nullptr || d->nRefusal != 0 || !bPaid)
            return true;
        Log(c, "teleporter charges %d", price);
        return ChargeMoney(c, static_cast<uint32_t>(price)) && SendWarp(c, d->nMap, d->nCell);
    }
    case 356: {
        if (pMsg[8] != 253) {
            Log(c, "class change %u", pMsg[8]);
            return true;
        }
        // Learning at the NPC: the skill is learned at once.
        const int32_t skill = ServiceInt(pMsg, 12);
        Log(c, "CM_356 learns skill %d", skill);
        std::vector<uint8_t> m = ZoneMessage(378, 12);
        PutZoneInt(m, 8, skill);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_378");
    }
    case 425:
        Log(c, "map service map %u", pMsg[8]);
        return true;
    case 413:
        Log(c, "npc trade kind %d id %d byte %u", ServiceInt(pMsg, 8), ServiceInt(pMsg, 12), pMsg[19]);
        return true;
    case 449:
        Log(c, "dungeon item %u dungeon %u", pMsg[8], pMsg[9]);
        return true;
    case 339:
        Log(c, "dungeon schedule %u", pMsg[8]);
        return true;
    case 426:
        Log(c, "item service %u choice %d", pMsg[8], ServiceInt(pMsg, 16));
        return true;
    default:
        return true;
    }
}
