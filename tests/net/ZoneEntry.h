#pragma once
// The client of a test, in process, logs into the local test server (a
// child process) as "hero" and chooses its first character (Aria, 1001): the
// zone entry follows.
#include "SessionFixture.h"
#include "e2e/ChildProcess.h"

#include "app/ServerSettings.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace zoneentry {

// Starts the test server with the zone file (none: the server's own zone),
// its record in dir and the extra arguments; the log-in port of its banner.
// With bStepped the zone's timed steps run on the stepped clock
// (e2e::ServerClock on the server and dir / "server.out").
inline ::testing::AssertionResult StartServer(e2e::Child& server, const std::filesystem::path& dir,
                                              const std::string& zoneFile, uint16_t& loginPort,
                                              bool bStepped = false,
                                              const std::vector<std::string>& extraArgs = {}) {
    std::vector<std::string> args = {std::string(VERHOLT_BINARY_DIR) + "/testserver",
                                     "--port",
                                     "0",
                                     "--web-port",
                                     "0",
                                     "--accounts",
                                     std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt",
                                     "--config",
                                     (dir / "none.ini").string(),
                                     "--record",
                                     (dir / "record.txt").string(),
                                     "--one-group"};
    if (!zoneFile.empty())
        args.insert(args.end(), {"--zone", zoneFile});
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (bStepped)
        args.push_back("--stepped-clock");
    if (!server.Start(args, {}, dir / "server.out", dir / "server.err", bStepped))
        return ::testing::AssertionFailure() << "the test server does not start";
    const std::filesystem::path out = dir / "server.out";
    if (!e2e::WaitForText(out, "zone 127.0.0.1:", server, e2e::kStartTimeoutMs))
        return ::testing::AssertionFailure() << e2e::ReadText(out);
    std::smatch m;
    const std::string banner = e2e::ReadText(out);
    if (!std::regex_search(banner, m, std::regex("login 127\\.0\\.0\\.1:([0-9]+)")))
        return ::testing::AssertionFailure() << banner;
    loginPort = static_cast<uint16_t>(std::stoi(m[1]));
    return ::testing::AssertionSuccess();
}

// The character of the list's slot nSlot chosen as the select screen sends it.
inline ::testing::AssertionResult ChooseCharacter(int nSlot) {
    g_InterfaceManager.m_nPlaySlot = nSlot;
    g_InterfaceManager.m_nSelectedSlot = nSlot; // the click on the slot chose it
    CharacterSelectMsg select = {};
    select.header.wType = LCM_CHARACTER_SELECT;
    std::memcpy(&select.nCharacterId, g_Session.m_CharInfo[nSlot], 4);
    select.byServerGroup = static_cast<uint8_t>(g_GuildManager.m_nServerGroup);
    if (g_Session.m_NetClient.Send(&select, sizeof(select)) != 1)
        return ::testing::AssertionFailure() << "the character choice is not sent";
    return ::testing::AssertionSuccess();
}

// The account check, the group choice and the first character of an
// account with nCharacters characters.
inline ::testing::AssertionResult EnterAs(uint16_t loginPort, const char* pszAccount, const char* pszPassword,
                                          int nCharacters) {
    g_ServerSettings.strLiveLoginAddress = "127.0.0.1";
    g_ServerSettings.nLoginPort = loginPort;
    g_InterfaceManager.m_EditBox[0].SetText(pszAccount);
    g_InterfaceManager.m_EditBox[1].SetText(pszPassword);
    g_Session.m_nConnectState = CClientSession::kStateLogin;
    if (!g_Session.ConnectLoginServer())
        return ::testing::AssertionFailure() << "no connection to the login server";
    if (!sessiontest::PumpUntil([] { return g_InterfaceManager.m_ServerList.byGroupCount == 1; }))
        return ::testing::AssertionFailure() << "no server list";
    GroupServSelectMsg choice = {};
    choice.header.wType = LCM_GROUPSERV_SELECT;
    choice.wServer = static_cast<uint16_t>(g_GuildManager.m_nServerGroup);
    if (g_Session.m_NetClient.Send(&choice, sizeof(choice)) != 1)
        return ::testing::AssertionFailure() << "the group choice is not sent";
    if (!sessiontest::PumpUntil([nCharacters] { return g_Session.m_nCharCount == nCharacters; }))
        return ::testing::AssertionFailure() << "no character list";
    return ChooseCharacter(0);
}

inline ::testing::AssertionResult EnterAsHero(uint16_t loginPort) {
    return EnterAs(loginPort, "hero", "secret", 2);
}

} // namespace zoneentry
