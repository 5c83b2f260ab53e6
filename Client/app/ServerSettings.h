#pragma once

#include <cstdint>
#include <string>

// Values that the client shares with its servers and its launcher. They are
// read from section "Server" of "Verholt.ini"; the defaults below match
// tools/testserver. None of them is ever logged.
struct CServerSettings {
    std::string strLiveLoginAddress = "127.0.0.1"; // dotted IPv4
    std::string strTestLoginAddress = "127.0.0.1";
    int nLoginPort = 3100;
    int nConnectTimeoutMs = 10000;

    // Traffic cipher.
    uint32_t dwCipherSeed = 0x3A5C9E17u;
    uint32_t dwCipherMultiplier = 0x41C64E6Du;
    uint32_t dwCipherAddend = 0x00003039u;
    uint32_t dwCipherFactor = 3;
    uint32_t dwCipherShift = 8; // bit position of the key byte in the state

    // Marks of the account check: first login and re-sent login.
    int32_t nAccountCheckFirst = 0x1357ACE0;
    int32_t nAccountCheckRelogin = 0x2468BDF1;

    // Launcher and version query.
    std::string strLaunchTokenLetters = "ABCDEFGHJKLMNPQRSTUVW"; // 21 letters
    std::string strVersionSite = "Verholt";
    std::string strVersionWord2 = "zovo";
    // Clients of one user that may run at once on the machine.
    int nClientLimit = 9;

    // Web pages the login screens and the message box open (http or https;
    // empty: none). The item mall's login goes only to an https address or
    // to a loopback http one.
    std::string strHomePage;
    std::string strSecondFactorPage;
    std::string strItemMallAddress;
    std::string strWikiPage;
    std::string strBillingPageAddress; // the cash shop's billing page

    // The number that the chat line asking for operator mode carries (0..9999).
    int nOperatorCode = 9827;
};

extern CServerSettings g_ServerSettings;
