// The local test server: a login server and a zone server on 127.0.0.1.
//   testserver [--port N] [--zone-port N] [--accounts FILE] [--config FILE] [--record FILE]
//              [--warp MAP,CELL] [--one-group] [--zone FILE] [--input-log MS] [--stepped-clock]
//              [--web-port N] [--web-cert FILE] [--logout-delay MS]
#include "Accounts.h"
#include "TestServer.h"
#include "WebStandIn.h"

#include "platform/Profile.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// OnSignal sets this flag and main hands it to server.Run, so the signal handler and the running
// server share nothing else. It is atomic because a signal can arrive between any two
// instructions, where a write to a plain bool would be a data race.
std::atomic<bool> g_bStop{false};

// Only the store happens here, because printing, allocating or locking inside a signal handler can
// deadlock or corrupt state. Any work at shutdown belongs after server.Run in main.
void OnSignal(int) {
    g_bStop.store(true);
}

// The usage on standard output for --help (exit 0), on standard error after
// a wrong argument (exit 2).
int Usage(bool bAsked = false) {
    // The adjacent literals join into one format string that takes no arguments, so a percent sign
    // added to the text must be doubled.
    std::fprintf(
        bAsked ? stdout : stderr,
        "usage: testserver [--port N] [--zone-port N] [--accounts FILE] [--config FILE] "
        "[--record FILE] [--warp MAP,CELL] [--one-group] [--zone FILE] [--input-log MS]\n"
        "       [--stepped-clock] [--web-port N] [--web-cert FILE] [--logout-delay MS]\n"
        "       [--dungeon-guild N]\n"
        "  --port N       login port (default 3100; 0 takes a free port)\n"
        "  --zone-port N  zone port (default: a free port)\n"
        "  --accounts F   accounts and characters (default: accounts.txt beside the program,\n"
        "                 else tools/testserver/accounts.txt)\n"
        "  --config F     settings file with a [Server] section (default: Verholt.ini if present)\n"
        "  --record F     writes every received and sent message, one line each\n"
        "  --warp M,C     sends SM_WARP to map M, cell C after the first CM_WARP_READY of each\n"
        "                 zone login\n"
        "  --one-group    the server list holds its first group alone\n"
        "  --zone F       NPCs of the zone's map: spawns, patrols and scenario steps\n"
        "                 (tools/testserver/zone.txt is the sample's)\n"
        "  --input-log MS every MS milliseconds after the arrival, message 400 asks for the\n"
        "                 client's input log; its records are logged\n"
        "  --stepped-clock the timed steps' clock moves only by \"advance MS\" lines on standard\n"
        "                 input; after each line the steps due run and \"clock MS ms\" is printed\n"
        "  --web-port N   the item mall's stand-in site, plain HTTP on 127.0.0.1 (default 3180,\n"
        "                 not started when that port is taken; 0 takes a free port)\n"
        "  --web-cert F   the stand-in speaks HTTPS with a fresh self-signed certificate for\n"
        "                 127.0.0.1 and writes that certificate (PEM) to F, for a test to trust\n"
        "  --logout-delay MS the logout is answered MS milliseconds after the request (default 0)\n"
        "  --dungeon-guild N the guild of index N holds the first guild dungeon (its members show\n"
        "                 the dungeon's ground mark); by default no guild holds one\n"
        "A line \"shout SCOPE TEXT\" on standard input sends the server shout SM_268 with that scope\n"
        "to every zone connection in the world.\n");
    // main returns this value directly, so it becomes the exit code of the process.
    return bAsked ? 0 : 2;
}

// The whole text must be one decimal number from 0 to 65535. port is written only on success, so a
// refused text leaves the caller's default in place.
bool ParsePort(const char* text, uint16_t& port) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Empty text stops at its start, "3100x" stops at the x, and "70000" is out of range. A number
    // too large for long comes back as the largest long and fails the range check too.
    if (end == text || *end != '\0' || v < 0 || v > 65535)
        return false;
    port = static_cast<uint16_t>(v);
    return true;
}

// "MAP,CELL": a map 0..127 and a cell 0 or more.
bool ParseWarp(const char* text, int& nMap, int& nCell) {
    char* end = nullptr;
    const long map = std::strtol(text, &end, 10);
    // The first number has to stop exactly at the comma: "12,345" gives map 12 with end on the
    // comma, while "12" alone is refused.
    if (end == text || *end != ',' || map < 0 || map > 127)
        return false;
    const char* cellText = end + 1;
    const long cell = std::strtol(cellText, &end, 10);
    if (end == cellText || *end != '\0' || cell < 0 || cell > 0x7FFFFFFF)
        return false;
    // Both results are stored only after both halves have passed, so a bad cell never leaves a new
    // map beside an old cell.
    nMap = static_cast<int>(map);
    nCell = static_cast<int>(cell);
    return true;
}

// A value of section "Server": decimal or 0x-hexadecimal, the default when absent.
uint32_t ServerValue(const std::string& path, const char* key, uint32_t def) {
    const std::string text = plat::ReadProfileString(path, "Server", key, "");
    // Empty text counts as absent, so a key without a value also keeps the default.
    if (text.empty())
        return def;
    // Base 0 lets the prefix choose the base: "0x1F" and "31" both give 31, but a leading zero
    // means octal, so "010" gives 8.
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

} // namespace

int main(int argc, char** argv) {
    CTestServer::Options options;
    options.nClockFd = STDIN_FILENO; // control lines
    // accounts.txt beside the program, else the sample of the source tree.
    std::string accountsPath = (std::filesystem::path(argv[0]).parent_path() / "accounts.txt").string();
    // Without a directory in argv[0] the first path is just "accounts.txt" in the working
    // directory. The fallback is relative as well, so it is found only when started from the root
    // of the source tree.
    if (!std::filesystem::exists(accountsPath))
        accountsPath = "tools/testserver/accounts.txt";
    std::string configPath = "Verholt.ini";
    uint16_t wWebPort = 3180;
    bool bWebPortGiven = false;
    std::string webCertPath;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but stands last matches no branch and ends in the final
        // else, as an unknown option does. Branches with a value step i past it, and a repeated
        // option overrides the earlier one.
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return Usage(true);
        } else if (std::strcmp(argv[i], "--port") == 0 && more) {
            if (!ParsePort(argv[++i], options.wLoginPort))
                return Usage();
        } else if (std::strcmp(argv[i], "--zone-port") == 0 && more) {
            if (!ParsePort(argv[++i], options.wZonePort))
                return Usage();
        } else if (std::strcmp(argv[i], "--accounts") == 0 && more) {
            accountsPath = argv[++i];
        } else if (std::strcmp(argv[i], "--config") == 0 && more) {
            configPath = argv[++i];
        } else if (std::strcmp(argv[i], "--record") == 0 && more) {
            options.strRecordPath = argv[++i];
        } else if (std::strcmp(argv[i], "--one-group") == 0) {
            options.bOneGroup = true;
        } else if (std::strcmp(argv[i], "--zone") == 0 && more) {
            options.strZonePath = argv[++i];
        } else if (std::strcmp(argv[i], "--input-log") == 0 && more) {
            char* end = nullptr;
            const long ms = std::strtol(argv[++i], &end, 10);
            // The range is 1 ms to one hour. Empty text parses as 0 and is refused by the lower
            // bound.
            if (*end != '\0' || ms < 1 || ms > 3600000)
                return Usage();
            options.nInputLogEveryMs = static_cast<int>(ms);
        } else if (std::strcmp(argv[i], "--logout-delay") == 0 && more) {
            char* end = nullptr;
            const long ms = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || ms < 0 || ms > 60000)
                return Usage();
            options.nLogoutDelayMs = static_cast<int>(ms);
        } else if (std::strcmp(argv[i], "--dungeon-guild") == 0 && more) {
            char* end = nullptr;
            const long guild = std::strtol(argv[++i], &end, 10);
            // 0 is a valid guild index, so it cannot serve to mean that no guild holds the
            // dungeon.
            if (*end != '\0' || guild < 0 || guild > 100000)
                return Usage();
            options.nDungeonGuild = static_cast<int>(guild);
        } else if (std::strcmp(argv[i], "--web-port") == 0 && more) {
            if (!ParsePort(argv[++i], wWebPort))
                return Usage();
            bWebPortGiven = true;
        } else if (std::strcmp(argv[i], "--web-cert") == 0 && more) {
            webCertPath = argv[++i];
        } else if (std::strcmp(argv[i], "--stepped-clock") == 0) {
            options.bSteppedClock = true;
        } else if (std::strcmp(argv[i], "--warp") == 0 && more) {
            if (!ParseWarp(argv[++i], options.nWarpMap, options.nWarpCell))
                return Usage();
        } else {
            return Usage();
        }
    }

    // The same values and defaults as the client's server settings.
    CServerSettings settings;
    // A missing settings file is no error, even when named by --config: the defaults of
    // CServerSettings then stay.
    if (std::filesystem::exists(configPath)) {
        settings.dwCipherSeed = ServerValue(configPath, "CipherSeed", settings.dwCipherSeed);
        settings.dwCipherMultiplier =
            ServerValue(configPath, "CipherMultiplier", settings.dwCipherMultiplier);
        settings.dwCipherAddend = ServerValue(configPath, "CipherAddend", settings.dwCipherAddend);
        settings.dwCipherFactor = ServerValue(configPath, "CipherFactor", settings.dwCipherFactor);
        // The mask keeps the shift in 0..31, so 33 becomes 1. Shifting a 32-bit value by 32 or
        // more is undefined in C++.
        settings.dwCipherShift = ServerValue(configPath, "CipherShift", settings.dwCipherShift) & 31;
        // The signed value travels through the unsigned helper and back: a default of -1 goes in
        // as 0xFFFFFFFF and returns as -1, and the text "-1" ends up the same.
        settings.nAccountCheckFirst = static_cast<int32_t>(
            ServerValue(configPath, "AccountCheckFirst", static_cast<uint32_t>(settings.nAccountCheckFirst)));
        settings.nAccountCheckRelogin = static_cast<int32_t>(ServerValue(
            configPath, "AccountCheckRelogin", static_cast<uint32_t>(settings.nAccountCheckRelogin)));
    }

    // The settings file lies in the game folder, whose pack gives the prices.
    if (std::filesystem::exists(configPath))
        options.strGameDir = std::filesystem::absolute(configPath).parent_path().string();

    // Declared before the server built on it, so it is destroyed after the server.
    CTestAccounts accounts;
    std::string error;
    if (!accounts.Load(accountsPath, error)) {
        std::fprintf(stderr, "testserver: %s\n", error.c_str());
        return 1;
    }
    CTestServer server(settings, accounts);
    if (!server.Open(options, error)) {
        std::fprintf(stderr, "testserver: %s\n", error.c_str());
        return 1;
    }
    // The mall's stand-in knows the MD5 text of each account's password.
    std::map<std::string, std::string> digests;
    // The map is keyed by account id, so if an id occurs twice the later account's digest replaces
    // the earlier one.
    for (const TestAccount& account : accounts.All())
        digests[account.strId] = PasswordDigest(account.strPassword);
    CWebStandIn web;
    if (!web.Open(wWebPort, std::move(digests), error, webCertPath)) {
        if (bWebPortGiven || !webCertPath.empty()) {
            std::fprintf(stderr, "testserver: %s\n", error.c_str());
            return 1;
        }
        std::printf("testserver: no web stand-in: %s\n", error.c_str());
    } else {
        std::printf("testserver: web 127.0.0.1:%u%s\n", web.Port(), web.IsHttps() ? " https" : "");
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Writing to a connection the client has closed raises SIGPIPE, which ends the process by
    // default. Ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("testserver: login 127.0.0.1:%u zone 127.0.0.1:%u\n", server.LoginPort(), server.ZonePort());
    // Output to a pipe or file is buffered in full, so without the flush a script waiting for the
    // port numbers would see nothing while the server runs.
    std::fflush(stdout);
    server.Run(g_bStop);
    std::printf("testserver: stopped\n");
    return 0;
}
