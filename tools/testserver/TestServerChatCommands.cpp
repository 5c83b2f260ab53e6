// Chat commands that reach the zone: logged, and the operator's summon of
// the own character answered with a warp.
#include "TestServer.h"

#include "net/MessageTypes.h"
#include "platform/TextEncoding.h"

#include <cstring>
#include <string>

namespace {

int32_t IntOf(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// A fixed text field in UTF-8 for the log.
std::string LogText(const uint8_t* p, size_t nField) {
    return plat::Utf8FromCp949(
        std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), nField)));
}

} // namespace

bool CTestServer::HandleChatCommand(Connection& c, const std::string& strOwnName, int nType,
                                    const uint8_t* pMsg) {
    switch (nType) {
    case CM_CHAT_NOTICE:
        Log(c, "notice chat with item %d: %s", IntOf(pMsg + 72), LogText(pMsg + 8, 64).c_str());
        return true;
    case 423:
        Log(c, "points gift to %d: %d (%d)", IntOf(pMsg + 8), IntOf(pMsg + 16), IntOf(pMsg + 12));
        return true;
    default:
        break;
    }
    const int sub = pMsg[8];
    const std::string name = LogText(pMsg + 9, 15);
    const int map = pMsg[28];
    const int x = IntOf(pMsg + 32), y = IntOf(pMsg + 36);
    Log(c, "operator command %d name '%s' first %d map %d cell %d,%d second %d text '%s'", sub, name.c_str(),
        IntOf(pMsg + 24), map, x, y, IntOf(pMsg + 40), LogText(pMsg + 44, 64).c_str());
    if (sub == 18)
        return AnswerFriendSearch(c);
    if (sub != 1)
        return true;
    // A summon of the own character moves it there.
    const std::string own = plat::Utf8FromCp949(strOwnName);
    const int width = m_ZonePlayers.Width();
    if (own.empty() || name != own || x < 0 || y < 0 || x >= width || y >= width)
        return true;
    return SendWarp(c, map, y * width + x);
}
