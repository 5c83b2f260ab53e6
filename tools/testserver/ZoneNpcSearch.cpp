/*
 * Answers a search for an NPC kind with one lead message, then one message per matching NPC in the
 * connection's own copy of the zone, and looks up an NPC's kind by its id.
 */
#include "ZoneMessage.h"
#include "ZoneNpcs.h"

namespace {

constexpr uint16_t kSM_NpcLocation = 455;

} // namespace

bool CZoneNpcs::Locate(int nConnection, int nKind, const Sender& send) {
    const auto it = m_Views.find(nConnection);
    return it == m_Views.end() || SendLocations(it->second, nKind, send);
}

namespace {

// The send enciphers the message in place: each one is made anew.
std::vector<uint8_t> LocationMessage(int32_t nKind, int32_t nValue) {
    std::vector<uint8_t> m = ZoneMessage(kSM_NpcLocation, 20);
    PutZoneInt(m, 8, nKind);
    PutZoneInt(m, 12, nValue);
    return m;
}

} // namespace

bool CZoneNpcs::SendLocations(View& v, int nKind, const Sender& send) {
    // Sent before the map check, so a character on another map still gets this lead message, just
    // no cells.
    std::vector<uint8_t> clear = LocationMessage(1, 0);
    if (!send(clear, "SM_455"))
        return false;
    if (v.nMap != m_nMap)
        return true;
    for (const Npc& npc : v.npcs) {
        if (npc.nKind != nKind || npc.bHidden || npc.bGone || npc.bDead)
            continue;
        std::vector<uint8_t> m = LocationMessage(2, npc.nCell);
        if (!send(m, "SM_455"))
            return false;
    }
    return true;
}

// Reads the zone's list, not a view, so an NPC hidden or dead for one connection still has a kind.
int32_t CZoneNpcs::KindOf(int32_t nUnique) const {
    for (const Npc& npc : m_Npcs)
        if (npc.nUnique == nUnique)
            return npc.nKind;
    return -1;
}
