/*
 * Takes the guild-dungeon list out of a received message and spreads it over the guild cache, the
 * interface and the map marks. DungeonList reads fixed byte offsets through two small copy
 * helpers, fills the nine dungeon entries of g_GuildManager, and notes on the way whether the own
 * guild holds one. The map is touched last, from that finding and the message's kind.
 */
#include "ui/windows/DungeonList.h"

#include "app/DebugConsole.h"
#include "net/DbcsText.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Map.h"

#include <cstring>

namespace {

// Copied bytewise because the message offsets need not be aligned: 282, for one, is no multiple of
// 4.
int32_t IntAt(const uint8_t* p, size_t offset) {
    int32_t v;
    std::memcpy(&v, p + offset, sizeof(v));
    return v;
}

void TripleAt(const uint8_t* p, size_t offset, int32_t (&out)[3]) {
    std::memcpy(out, p + offset, sizeof(out));
}

} // namespace

void DungeonList(const uint8_t* pMsg) {
    CGuildManager& guilds = g_GuildManager;
    CInterfaceManager& ui = g_InterfaceManager;
    std::memcpy(ui.m_GuildDungeonRate, pMsg + 9, sizeof(ui.m_GuildDungeonRate));
    std::memcpy(ui.m_GuildDungeonSecond, pMsg + 164, sizeof(ui.m_GuildDungeonSecond));
    const uint8_t byKind = pMsg[8];
    // The two tables above are taken for every kind; the dungeon entries and marks only for kinds
    // 0 and 1.
    if (byKind > 1)
        return;

    const int nOwnGuild = g_Pc.m_MyEntry.nGuild;
    bool bOwnHolds = false;
    for (int k = 0; k < CGuildManager::kDungeons; ++k) {
        const int32_t nGuild = IntAt(pMsg, 20 + 4 * static_cast<size_t>(k));
        guilds.m_nDungeonGuild[k] = nGuild;
        // Without the test for >= 0, a player without a guild (-1) would match a dungeon entry of
        // -1.
        bOwnHolds = bOwnHolds || (nOwnGuild >= 0 && nGuild == nOwnGuild);
        const char* pName = reinterpret_cast<const char*>(pMsg + 56 + 12 * k);
        const int nName = static_cast<int>(::strnlen(pName, 12));
        int nStart = 0, nLength = 0;
        if (DbcsFirstToken(pName, nName, " ", &nStart, &nLength)) {
            char* pszOut = guilds.m_szDungeonName[k];
            // At most 12 bytes are copied into the 13 cleared ones, so the name stays terminated.
            std::memset(pszOut, 0, sizeof(guilds.m_szDungeonName[k]));
            std::memcpy(pszOut, pName + nStart, static_cast<size_t>(nLength));
            TripleAt(pMsg, 174 + 12 * static_cast<size_t>(k), guilds.m_DungeonValues[k]);
            g_DebugConsole.Log("\n GameMsg : DungeonList(%d) - GuildIdx(%d),Name(%s)", k, nGuild, pszOut);
        } else {
            g_DebugConsole.Log("\n GameMsg :  GuildIdx(%d), Time(%d)", nGuild,
                               IntAt(pMsg, 282 + 12 * static_cast<size_t>(k)));
        }
        TripleAt(pMsg, 282 + 12 * static_cast<size_t>(k), guilds.m_DungeonNextValues[k]);
    }

    if (bOwnHolds) {
        // The own mark is set apart so that the map puts it anew.
        const int nMark = g_Map.FindGroundMark(-1, g_Pc.m_MyEntry.nUnique);
        if (nMark >= 0 && g_Map.m_GroundMarks[nMark].nKey1 == -1) {
            GroundMark& mark = g_Map.m_GroundMarks[nMark];
            mark.nKey1 = -2;
            mark.nType = -1;
            mark.nReserved = -1;
        }
    }
    if (byKind == 1)
        g_Map.RemoveDungeonMarks();
}
