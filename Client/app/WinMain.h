#pragma once

class CClientApp;

// The launcher's command line, printed for --help and for a line that is not one.
constexpr const char* kUsage =
    "usage: verholt TOKEN/VERSION[/1] [ID=ACCOUNT] [PASS=PASSWORD]  (as the launcher starts it: launch "
    "token, update version 108, 1 to log in at once)";
// Exit codes besides 0 and the main loop's: a command line that is not the
// launcher's, a game folder without readable data.
constexpr int kExitUsage = 2;
constexpr int kExitNoGameData = 1;
// The script of VERHOLT_SCRIPT can not be read or has a bad line.
constexpr int kExitBadScript = 4;
// The limit of clients already runs for this user.
constexpr int kExitTooManyClients = 5;

// The process entry: version query, updater replacement, command line,
// Create and the main loop. pszCmdLine is the whole command line without the
// program name. Returns the process's exit code.
int WinMain(const char* pszCmdLine);
// Blanks the password of the launcher's command line in the process's own
// argument memory, which ps and /proc/PID/cmdline show to every local user:
// everything after the first "PASS=" of the arguments joined by blanks (what
// the command line's parse reads as the password) becomes zero bytes.
void BlankPasswordArguments(int argc, char** argv);
// The same on a given application object.
int RunClient(CClientApp& app, const char* pszCmdLine);

// Replaces the updater's program file by its downloaded replacement (both in
// the game folder), closing the updater's window first when bClose is set.
// True when the replacement was made.
bool ReplaceUpdaterFile(const char* pszProgram, const char* pszReplacement, bool bClose);

// True when the limit of copies of this client (nine by default: this one
// makes ten) already runs for the own user: processes of the own user and of
// this executable file.
bool IsTooManyClientsRunning();

// Two routines beside the start-up that no code of the game calls. A window
// enumeration step: sends the close message to the window of that title
// (read up to 120 characters) when the title holds "Verholt" and is not the
// own main window; always true, so that the enumeration goes on.
bool CloseGameWindowStep(const char* pszTitle);
// Takes "ID=" and "PASS=" from pszArgs as the command line does and starts
// pszProgram with the account id and the password as its two arguments.
// False when the program could not be started.
bool RelaunchWithLogin(const char* pszProgram, const char* pszArgs);
