#pragma once
// What the scripted road tests share: the sample game folder, the test server
// on a free port and the client on that server, headless on OpenGL and driven
// by a script (VERHOLT_SCRIPT).
#include "ChildProcess.h"
#include "fixtures/SampleFolder.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace e2e {

// The client draws every so many updates (VERHOLT_DRAW_EVERY): most of a
// run's CPU time is the software GL driver drawing while a scenario waits.
// A screenshot and the script's mouse steps are drawn when they need it;
// the waits see two frames a second.
inline constexpr const char* kDrawEvery = "50";
// The client of a test that reads no screenshot draws nothing (StartClient's extraEnv).
inline constexpr const char* kNullGfx = "VERHOLT_GFX=null";

// A script's start: log in as "hero" and choose the first server; it ends on
// the character select screen (window 2 shown).
inline constexpr const char* kToCharacterSelect = R"(timeout 120000
wait mode 3
wait window 0
click 0 5
type hero
click 0 6
type secret
key Return
wait screen 1
wait window 1
click 1 3
wait window 47
click 47 1
click 1 1
wait screen 2
wait window 2
)";

// The same road for another account of tools/testserver/accounts.txt.
inline std::string ToCharacterSelectAs(const std::string& account, const std::string& password) {
    std::string script = kToCharacterSelect;
    script.replace(script.find("type hero\n"), 10, "type " + account + "\n");
    script.replace(script.find("type secret\n"), 12, "type " + password + "\n");
    return script;
}

class SampleRoad {
public:
    explicit SampleRoad(const char* prefix)
        : dir(prefix), game(dir.path / "game"), serverOut(dir.path / "server.out"),
          clientLog(dir.path / "client.err") {}

    // Writes the sample folder (once; StartServer writes it when not yet written).
    ::testing::AssertionResult WriteSample() {
        if (bSampleWritten)
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult written = fixtures::WriteSampleFolder(game);
        bSampleWritten = static_cast<bool>(written);
        return written;
    }

    // Starts the test server (serverArgs after the common ones) on the sample
    // folder and points the folder's ini at the server's login port in a
    // window; iniSettings ("screen=2") replace more numeric settings.
    // bInput: the test writes the server's standard input (server.Write).
    ::testing::AssertionResult StartServer(const std::vector<std::string>& serverArgs = {},
                                           const std::vector<std::string>& iniSettings = {},
                                           bool bInput = false) {
        const std::string bin = VERHOLT_BINARY_DIR;
        if (::testing::AssertionResult written = WriteSample(); !written)
            return written;

        std::vector<std::string> args = {bin + "/testserver",
                                         "--port",
                                         "0",
                                         "--web-port",
                                         "0",
                                         "--accounts",
                                         std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt",
                                         "--config",
                                         (game / "Verholt.ini").string(),
                                         "--one-group"};
        args.insert(args.end(), serverArgs.begin(), serverArgs.end());
        if (!server.Start(args, {}, serverOut, dir.path / "server.err", bInput) ||
            !WaitForText(serverOut, "zone 127.0.0.1:", server, kStartTimeoutMs))
            return ::testing::AssertionFailure() << "testserver: " << ReadText(dir.path / "server.err");
        std::smatch m;
        const std::string banner = ReadText(serverOut);
        if (!std::regex_search(banner, m, std::regex("login 127\\.0\\.0\\.1:([0-9]+)")))
            return ::testing::AssertionFailure() << "no login port: " << banner;

        strLoginPort = m[1].str();
        PointIniAtServer(iniSettings);
        return ::testing::AssertionSuccess();
    }

    // A second client's road: its own sample folder (the client writes into
    // it) pointed at the server of host, which is started.
    ::testing::AssertionResult JoinServerOf(const SampleRoad& host,
                                            const std::vector<std::string>& iniSettings = {}) {
        if (host.strLoginPort.empty())
            return ::testing::AssertionFailure() << "the host road's server is not started";
        if (::testing::AssertionResult written = WriteSample(); !written)
            return written;
        strLoginPort = host.strLoginPort;
        PointIniAtServer(iniSettings);
        return ::testing::AssertionSuccess();
    }

    // Starts the client on the folder with the launcher's token alone (no
    // automatic login) and the script, on the sound backend named (see
    // VERHOLT_SOUND), on OpenGL drawing every kDrawEvery updates; its standard
    // error goes to clientLog. extraEnv ("NAME=value") adds to or replaces the
    // environment (kNullGfx: no drawing). The client's window socket lies in
    // the road's own folder, so clients of tests run at once do not meet.
    ::testing::AssertionResult StartClient(const std::string& script, const std::string& sound = "none",
                                           const std::vector<std::string>& extraEnv = {}) {
        const fs::path scriptFile = dir.path / "script.txt";
        std::ofstream(scriptFile, std::ios::binary) << script;
        std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen",
                                        "VERHOLT_GFX=gl",
                                        "VERHOLT_SOUND=" + sound,
                                        "VERHOLT_CONSOLE=1",
                                        "VERHOLT_GAME_DIR=" + game.string(),
                                        "VERHOLT_SCRIPT=" + scriptFile.string(),
                                        std::string("VERHOLT_DRAW_EVERY=") + kDrawEvery,
                                        "XDG_RUNTIME_DIR=" + dir.path.string()};
        for (const std::string& setting : extraEnv) {
            const std::string key = setting.substr(0, setting.find('=') + 1);
            std::erase_if(env, [&](const std::string& kv) { return kv.starts_with(key); });
            env.push_back(setting);
        }
        if (!client.Start({std::string(VERHOLT_BINARY_DIR) + "/verholt", "ABCDEFGHJKLMNPQRSTUVWa/108"}, env,
                          dir.path / "client.out", clientLog))
            return ::testing::AssertionFailure() << "the client did not start";
        return ::testing::AssertionSuccess();
    }

    TempFolder dir;
    fs::path game, serverOut, clientLog;
    Child server, client;

private:
    // The folder's ini: the server's login port in a window, then iniSettings.
    void PointIniAtServer(const std::vector<std::string>& iniSettings) {
        std::vector<std::string> settings = {"LoginPort=" + strLoginPort, "windowmode=1"};
        settings.insert(settings.end(), iniSettings.begin(), iniSettings.end());
        std::string ini = ReadText(game / "Verholt.ini");
        for (const std::string& setting : settings) {
            const std::string key = setting.substr(0, setting.find('='));
            ini = std::regex_replace(ini, std::regex(key + "=[0-9]+"), setting);
        }
        std::ofstream(game / "Verholt.ini", std::ios::binary) << ini;
    }

    bool bSampleWritten = false;
    std::string strLoginPort;
};

} // namespace e2e
