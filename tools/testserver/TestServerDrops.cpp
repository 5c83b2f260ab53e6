#include "TestServer.h"

#include <cstring>

bool CTestServer::LoadDrops(const std::string& path, std::string& error) {
    m_ZoneDrops.Bind([this](int nConnection, std::vector<uint8_t>& msg,
                            const char* pszName) { return SendToConnection(nConnection, msg, pszName); },
                     [this](int nConnection, int& nMap, int& nCell) {
                         return m_ZonePlayers.Where(nConnection, nMap, nCell);
                     });
    m_ZoneNpcs.SetDeathHook([this](int nMap, int32_t nUnique, int nCell, uint64_t qwNowMs, int nStepMs) {
        m_ZoneDrops.NpcKilled(nMap, nUnique, nCell, qwNowMs, nStepMs);
    });
    return m_ZoneDrops.Load(path, error);
}

bool CTestServer::TakeDrop(Connection& c, int nId, int nType, const uint8_t* pMsg, bool& bTaken) {
    // 287: +8 the code, +12 the unique id; 308: +12 the code, +16 the unique id.
    const size_t at = nType == 287 ? 8 : 12;
    int32_t code, unique;
    std::memcpy(&code, pMsg + at, sizeof(code));
    std::memcpy(&unique, pMsg + at + 4, sizeof(unique));
    if (!m_ZoneDrops.PickUp(nId, code, unique, nType == 308, &bTaken))
        return false;
    if (nType == 287 || bTaken)
        Log(c, "pick-up of item %d/%d: %s", code, unique, bTaken ? "taken" : "not near or not lying");
    return true;
}
