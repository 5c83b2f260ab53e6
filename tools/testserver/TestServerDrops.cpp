/*
 * Connects the NPC, drop and community objects to the server by callbacks, and answers pick-up
 * requests. When an NPC dies, m_ZoneNpcs calls the death hook, which hands the place and time to
 * m_ZoneDrops and may note the kill for quests. TakeDrop then lets m_ZoneDrops decide whether a
 * lying item can be taken, and tells the client the gain or the reason for refusal. The callbacks
 * capture this, so the server must outlive their use and must not be moved.
 */
#include "TestServer.h"

#include "ZoneMessage.h"

#include <cstring>

namespace {

// Server messages (SM_415) that say why a pick-up is refused; their texts
// are in the sample's "Interface\\svrmsg.dat".
constexpr int32_t kSvrMsgPickUpGone = 20;   // the item no longer lies there
constexpr int32_t kSvrMsgPickUpTooFar = 21; // the item lies out of reach

} // namespace

// The hooks are set before the file is read, so they are in place even when Load fails.
bool CTestServer::LoadDrops(const std::string& path, std::string& error) {
    m_ZoneDrops.Bind([this](int nConnection, std::vector<uint8_t>& msg,
                            const char* pszName) { return SendToConnection(nConnection, msg, pszName); },
                     [this](int nConnection, int& nMap, int& nCell) {
                         return m_ZonePlayers.Where(nConnection, nMap, nCell);
                     });
    m_ZoneNpcs.SetDeathHook([this](int nMap, int32_t nUnique, int nCell, uint64_t qwNowMs, int nStepMs) {
        m_ZoneDrops.NpcKilled(nMap, nUnique, nCell, qwNowMs, nStepMs);
        // A negative m_nQuestAttacker means no quest attacker is set, and the kill is not noted.
        if (m_nQuestAttacker >= 0)
            m_QuestKills.push_back(m_ZoneNpcs.KindOf(nUnique));
    });
    m_ZoneNpcs.SetDropHook(
        [this](int nConnection, int32_t nCode, int32_t nUnique, int nCell, bool bLive, uint64_t qwNowMs) {
            m_ZoneDrops.StepDropped(nConnection, nCode, nUnique, nCell, bLive, qwNowMs);
        });
    // The character killed by the NPCs' blows comes back by a warp.
    m_ZoneNpcs.SetReviveHook(
        [this](int nConnection, int nMap, int nCell) { return WarpConnection(nConnection, nMap, nCell); });
    return m_ZoneDrops.Load(path, error);
}

bool CTestServer::LoadCommunity(const std::string& path, std::string& error) {
    m_ZoneCommunity.Bind([this](int nConnection, std::vector<uint8_t>& msg,
                                const char* pszName) { return SendToConnection(nConnection, msg, pszName); },
                         [this](int nConnection) { return m_ZonePlayers.OwnUnique(nConnection); });
    return m_ZoneCommunity.Load(path, error);
}

bool CTestServer::TakeDrop(Connection& c, int nId, int nType, const uint8_t* pMsg, bool& bTaken) {
    // 287: +8 the code, +12 the unique id; 308: +12 the code, +16 the unique id.
    const size_t at = nType == 287 ? 8 : 12;
    int32_t code, unique;
    std::memcpy(&code, pMsg + at, sizeof(code));
    std::memcpy(&unique, pMsg + at + 4, sizeof(unique));
    CZoneDrops::Refusal refusal = CZoneDrops::Refusal::None;
    CZoneDrops::Drop drop;
    // The drop is copied before PickUp, which may remove it from the list; its value is still
    // needed to tell the gain.
    for (const CZoneDrops::Drop& d : m_ZoneDrops.Drops())
        if (d.nCode == code && d.nUnique == unique)
            drop = d;
    if (!m_ZoneDrops.PickUp(nId, code, unique, nType == 308, &bTaken, &refusal))
        return false;
    if (bTaken && nType == 287 && !TellPickUpGained(c, drop))
        return false;
    // A refused 308 returns without a log line or SM_415, with bTaken false for the caller to act
    // on.
    if (nType != 287 && !bTaken)
        return true;
    Log(c, "pick-up of item %d/%d: %s", code, unique,
        bTaken                                   ? "taken"
        : refusal == CZoneDrops::Refusal::TooFar ? "not near"
                                                 : "not lying");
    if (bTaken)
        return true;
    // The picker is told why.
    std::vector<uint8_t> m = ZoneMessage(415, 12);
    // Refusals other than TooFar are told as the item being gone.
    PutZoneInt(m, 8, refusal == CZoneDrops::Refusal::TooFar ? kSvrMsgPickUpTooFar : kSvrMsgPickUpGone);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_415");
}
