// Where the quest NPCs stand: an NPC code to the map and point of its place
// on that map's area-map image.
#include "app/ClientApp.h"
#include "player/PcManager.h"

namespace {

constexpr int kNpcCodes = 619;

struct NpcPlace {
    int nNpc;
    int nMap;
    int x;
    int y;
};

// The known places; every other code has none.
constexpr NpcPlace kNpcPlaces[] = {
    {0, 1, 312, 232},    {1, 1, 228, 292},    {7, 2, 186, 414},   {42, 13, 388, 422},  {220, 13, 358, 226},
    {221, 13, 226, 196}, {325, 27, 330, 278}, {329, 27, 234, 90}, {372, 19, 360, 126}, {584, 40, 40, 46},
};

// NPCs that stand elsewhere while a quest record is given: the quest
// numbers that move them to another map, and their point with a record.
struct QuestPlace {
    int nNpc;
    uint16_t wQuests[2];
    int nQuestMap;
    int nOtherMap;
    int x;
    int y;
};

constexpr QuestPlace kQuestPlaces[] = {
    {42, {27, 571}, 9, 13, 428, 56},     {220, {104, 104}, 34, 13, 112, 410},
    {221, {107, 107}, 34, 13, 126, 126}, {325, {614, 614}, 33, 27, 432, 406},
    {329, {616, 616}, 34, 27, 438, 168}, {372, {114, 114}, 20, 19, 180, 96},
};

} // namespace

bool CClientApp::SetAreaMapLayout(int nNpc, int nSlot, int nRecord) {
    if (nSlot < 0 || nSlot > 1 || nNpc < 0 || nNpc >= kNpcCodes)
        return false;
    const bool bRecord =
        nRecord >= 0 && nRecord < CPcManager::kAcceptedQuests && nRecord < g_Pc.m_nQuestCount;
    int* slot = m_QuestLocation[nSlot];
    if (bRecord) {
        const uint16_t wQuest = g_Pc.m_QuestRecord[nRecord].QuestNumber();
        for (const QuestPlace& p : kQuestPlaces) {
            if (p.nNpc != nNpc)
                continue;
            const bool bMoved = wQuest == p.wQuests[0] || wQuest == p.wQuests[1];
            slot[0] = nNpc;
            slot[1] = bMoved ? p.nQuestMap : p.nOtherMap;
            slot[2] = p.x;
            slot[3] = p.y;
            return true;
        }
    }
    for (const NpcPlace& p : kNpcPlaces) {
        if (p.nNpc != nNpc)
            continue;
        slot[0] = nNpc;
        slot[1] = p.nMap;
        slot[2] = p.x;
        slot[3] = p.y;
        return true;
    }
    return false;
}
