/*
 * Passes a client's quest requests to m_ZoneQuests, counts its kills there, and sends three 364
 * messages on its first arrival. The quest state lives in m_ZoneQuests, which answers through a
 * callback that sends on the client's connection. For an attack, m_nQuestAttacker and m_QuestKills
 * are valid only around HandleAttackMessage, and the kills are worked through afterwards.
 */
#include "TestServer.h"

#include "ZoneMessage.h"

#include <cstring>

namespace {

// Bots of the sample zone that the first arrival tells about: a level byte
// for one, an id pair for another, and the one that levels with the client.
constexpr int32_t kLevelBot = 9002;
constexpr int32_t kPairBot = 9001;
constexpr int32_t kLevellingBot = 9006;

int32_t QuestMsgInt(const uint8_t* pMsg, size_t nAt) {
    int32_t v = 0;
    std::memcpy(&v, pMsg + nAt, sizeof(v));
    return v;
}

std::vector<uint8_t> Msg364(uint8_t bySub, int32_t nId, int32_t nValue) {
    std::vector<uint8_t> m = ZoneMessage(364, 20);
    m[8] = bySub;
    PutZoneInt(m, 12, nId);
    PutZoneInt(m, 16, nValue);
    return m;
}

} // namespace

bool CTestServer::HandleQuestMessage(Connection& c, int32_t nCharacter, int nType, const uint8_t* pMsg) {
    if (nType == 364) {
        Log(c, "display options sub %u: %d %d", pMsg[8], QuestMsgInt(pMsg, 12), QuestMsgInt(pMsg, 16));
        return true;
    }
    // The quest number is two bytes, low byte first: 0x34 and 0x12 give 0x1234.
    Log(c, "quest request cmd %u class %u quest %u", pMsg[8], pMsg[9], pMsg[10] | pMsg[11] << 8);
    std::string line;
    const bool bOk = m_ZoneQuests.Request(
        nCharacter, pMsg,
        [&](std::vector<uint8_t>& m, const char* pszName) {
            return Send(c, m.data(), static_cast<int>(m.size()), pszName);
        },
        line);
    // Request may leave a text in line; it is logged after the replies have gone out.
    if (!line.empty())
        Log(c, "%s", line.c_str());
    return bOk;
}

bool CTestServer::HandleAttackForQuests(Connection& c, int nConnection, int32_t nCharacter, int nType,
                                        const uint8_t* pMsg) {
    m_nQuestAttacker = nConnection;
    // Cleared before the attack, because an early return below can leave kills of the previous one
    // behind.
    m_QuestKills.clear();
    const bool bOk = HandleAttackMessage(c, nConnection, nType, pMsg);
    m_nQuestAttacker = -1;
    const auto send = [&](std::vector<uint8_t>& m, const char* pszName) {
        return Send(c, m.data(), static_cast<int>(m.size()), pszName);
    };
    for (const int32_t kind : m_QuestKills) {
        // Starts at 0 for each kill, and a level still 0 afterwards means that this kill raised
        // none.
        int level = 0;
        if (!m_ZoneQuests.Killed(nCharacter, kind, send, level))
            return false;
        if (level == 0)
            continue;
        Log(c, "character %d reaches level %d", nCharacter, level);
        // A bot levels with it.
        std::vector<uint8_t> m = ZoneMessage(313, 24);
        PutZoneInt(m, 8, kLevellingBot);
        // The bot's level is the character's plus 20, so reaching level 3 sends 23.
        PutZoneInt(m, 12, 20 + level);
        if (!send(m, "SM_313"))
            return false;
    }
    m_QuestKills.clear();
    return bOk;
}

bool CTestServer::ArriveForQuests(Connection& c, int nConnection) {
    if (!m_ZoneQuests.FirstArrival(nConnection))
        return true;
    std::vector<uint8_t> ask = Msg364(0, 0, 0);
    std::vector<uint8_t> level = Msg364(1, kLevelBot, 26);
    std::vector<uint8_t> pair = Msg364(2, kPairBot, 7);
    // The first failed send stops the rest; 20 is the size Msg364 builds.
    return Send(c, ask.data(), 20, "SM_364") && Send(c, level.data(), 20, "SM_364") &&
           Send(c, pair.data(), 20, "SM_364");
}
