/*
 * Takes the process from its command line to its exit code. RunClient first answers the lines that
 * need no client, the version query and the help, then lets the updater step run, parses the line,
 * checks the game folder, loads an optional script and only then creates the application and
 * enters its loop. Each stage may end the run with its own exit code. The stop signal handlers and
 * the video stay paired with their clean-up on both ways out after Create.
 */
#include "app/WinMain.h"

#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/GameFolderCheck.h"
#include "app/ScriptDriver.h"
#include "app/ServerSettings.h"
#include "platform/Cursor.h"
#include "platform/MessageBox.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* kVersionWord = "vadevirazo";

// The version query: the whole command line is one of the two words.
bool IsVersionQuery(const char* pszCmdLine) {
    return std::strcmp(pszCmdLine, kVersionWord) == 0 ||
           std::strcmp(pszCmdLine, g_ServerSettings.strVersionWord2.c_str()) == 0;
}

bool IsHelpRequest(const char* pszCmdLine) {
    // Only the first word counts, and its length is compared too: "-h more" is a request for help,
    // "--helpme" with its 8 letters is not.
    const size_t len = std::strcspn(pszCmdLine, " ");
    return (len == 6 && std::strncmp(pszCmdLine, "--help", len) == 0) ||
           (len == 2 && std::strncmp(pszCmdLine, "-h", len) == 0);
}

// The answer to a command line that does not start the client; its exit code.
int RefuseCommandLine(CClientApp& app) {
    // A wrong version exits with 0 after the application's own answer; a line that can not be
    // parsed prints the usage and gives kExitUsage. Null and Start have nothing to report and
    // share the 0 at the end.
    switch (app.GetCommandLineResult()) {
    case CClientApp::CommandLine::WrongVersion:
        app.RefuseUpdateVersion();
        return 0;
    case CClientApp::CommandLine::NoWords:
        plat::ShowMessageBox("Verholt.exe execute please", "", plat::MessageBoxButtons::Ok);
        std::fprintf(stderr, "%s\n", kUsage);
        return kExitUsage;
    case CClientApp::CommandLine::BadToken:
    case CClientApp::CommandLine::NoVersion:
        std::fprintf(stderr, "%s\n", kUsage);
        return kExitUsage;
    case CClientApp::CommandLine::Null:
    case CClientApp::CommandLine::Start:
        break;
    }
    return 0;
}

} // namespace

int RunClient(CClientApp& app, const char* pszCmdLine) {
    g_DebugConsole.Open();
    // The string functions below and the std::string copy need a real string, so null becomes an
    // empty line.
    if (pszCmdLine == nullptr)
        pszCmdLine = "";

    if (IsVersionQuery(pszCmdLine)) {
        char szText[128];
        std::snprintf(szText, sizeof(szText), "Ver = %d %s   %s", CClientApp::kClientVersion,
                      CClientApp::kBuildDate, CClientApp::kBuildTime);
        plat::ShowMessageBox(szText, "GG", plat::MessageBoxButtons::Ok);
        return 0;
    }

    if (IsHelpRequest(pszCmdLine)) {
        std::printf("%s\n", kUsage);
        return 0;
    }

    // A result of 0 ends this run with exit code 0, before the command line is parsed.
    if (app.ApplyUpdaterUpdate() == 0)
        return 0;

    std::string cmdLine(pszCmdLine); // the words are cut in place
    if (!app.ParseCommandLine(cmdLine.data()))
        return RefuseCommandLine(app);

    // Without its data the client cannot start: say so before anything
    // else (a message box also goes to standard error).
    std::string problem;
    if (!CheckGameFolder(app.m_szGameDir, problem)) {
        plat::ShowMessageBox(problem, "Error", plat::MessageBoxButtons::Ok);
        return kExitNoGameData;
    }

    // A development run may follow a script of steps.
    if (const char* pszScript = std::getenv("VERHOLT_SCRIPT"); pszScript != nullptr && pszScript[0] != '\0') {
        auto script = std::make_unique<CScriptDriver>();
        std::string error;
        if (!script->Load(pszScript, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitBadScript;
        }
        // Handed over only once it has loaded, so the application holds either a readable script
        // or the one it had before.
        app.m_pScript = std::move(script);
    }

    // Installed ahead of Create, so both the failure path and the normal end below have to restore
    // them.
    plat::InstallStopSignalHandlers();
    plat::HResult hr = app.Create();
    if (plat::Failed(hr)) {
        // Stays 0 when Create failed without naming a cause.
        int nExit = 0;
        switch (app.GetCreateFailure()) {
        case CClientApp::CreateFailure::None:
            break;
        case CClientApp::CreateFailure::TooManyClients:
            nExit = kExitTooManyClients; // no message box, as the launcher expects
            break;
        case CClientApp::CreateFailure::Video:
        case CClientApp::CreateFailure::Device:
        case CClientApp::CreateFailure::InitGame: {
            // What the player can do: the display, or the game's data.
            const char* pszWhatToDo =
                app.GetCreateFailure() == CClientApp::CreateFailure::InitGame
                    ? "The game's data could not be read: check \"main.cvf\" and the logs in the game "
                      "folder, then start the client again."
                    : "The window or its OpenGL drawing could not be made: check the display (DISPLAY, "
                      "SDL_VIDEODRIVER, VERHOLT_GFX), then start the client again.";
            char szText[384];
            std::snprintf(szText, sizeof(szText), "Can not execute GAME (ExitCode : %d)\n%s", hr,
                          pszWhatToDo);
            plat::ShowMessageBox(szText, "Info", plat::MessageBoxButtons::Ok);
            nExit = 1;
            break;
        }
        }
        // A failed Create may leave parts behind, so the application is shut down before the video
        // it may still use.
        app.Shutdown();
        plat::QuitVideo();
        plat::RestoreStopSignalHandlers();
        return nExit;
    }
    if (app.m_Settings.bySysMouse == 0)
        plat::CurrentCursorDevice().ShowCursor(false);

    app.SetDrawEvery(CClientApp::DrawEveryFromEnvironment());
    int nExit = app.Run(100);
    plat::QuitVideo();
    plat::RestoreStopSignalHandlers();
    return nExit;
}

// Run it after the arguments have been copied, as main does, because the password is gone from
// them afterwards. For the arguments "ID=a", "PASS=b c" and "d" the first stays, the second keeps
// "PASS=" and the third is blanked whole.
void BlankPasswordArguments(int argc, char** argv) {
    bool bInPassword = false;
    for (int i = 1; i < argc; ++i) {
        char* blank = argv[i];
        if (!bInPassword) {
            char* pass = std::strstr(argv[i], "PASS=");
            if (pass == nullptr)
                continue;
            // Stays set for the remaining arguments: a password with blanks is split over several
            // of them.
            bInPassword = true;
            blank = pass + 5;
        }
        // The length is measured before the bytes are cleared, and the terminating zero and the
        // neighbouring arguments are not touched.
        std::memset(blank, 0, std::strlen(blank));
    }
}

int WinMain(const char* pszCmdLine) {
    // Only tests read what the null device draws.
    plat::NullDevice::KeepCallLogs(false);
    return RunClient(g_App, pszCmdLine);
}
