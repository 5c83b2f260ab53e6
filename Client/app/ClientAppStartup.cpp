// Start-up from the launcher: the update notice, the replacement of the
// updater's program file, the command line and the running-client limit.
#include "app/ClientApp.h"
#include "app/LoginInfo.h"
#include "app/ServerSettings.h"
#include "app/WinMain.h"
#include "platform/Clock.h"
#include "platform/DiskPath.h"
#include "platform/Launch.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/ProcessList.h"
#include "platform/Profile.h"
#include "platform/ProgramWindows.h"
#include "platform/TextEncoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr uint32_t kReplaceTimeoutMs = 4000;
constexpr uint32_t kReplacePollMs = 10;
constexpr size_t kTokenLength = 22;

// Copies at most n bytes of src (ending at its first NUL) into a buffer of
// n + 1 bytes and terminates it.
void CopyCut(char* dst, const char* src, size_t len, size_t n) {
    if (len > n)
        len = n;
    std::memcpy(dst, src, len);
    dst[len] = '\0';
}

// The launch token: 21 letters of the launcher's set, then a digit or a
// lower-case letter; anything after the 22nd character is not looked at.
bool IsLaunchToken(const char* word) {
    const std::string& letters = g_ServerSettings.strLaunchTokenLetters;
    if (std::strlen(word) < kTokenLength)
        return false;
    for (size_t i = 0; i + 1 < kTokenLength; ++i)
        if (letters.find(word[i]) == std::string::npos)
            return false;
    char last = word[kTokenLength - 1];
    return (last >= '0' && last <= '9') || (last >= 'a' && last <= 'z');
}

// "ID=" and "PASS=" of a command line: the id up to the first blank, the
// password up to the end, each cut to 32 characters. A field that is not
// there is left as it is.
void TakeLoginFields(const char* pszText, char* pszId, size_t nIdSize, char* pszPass, size_t nPassSize) {
    if (const char* id = std::strstr(pszText, "ID=")) {
        id += 3;
        CopyCut(pszId, id, std::strcspn(id, " "), nIdSize - 1);
    }
    if (const char* pass = std::strstr(pszText, "PASS=")) {
        pass += 5;
        CopyCut(pszPass, pass, std::strlen(pass), nPassSize - 1);
    }
}

} // namespace

bool CloseGameWindowStep(const char* pszTitle) {
    if (pszTitle == nullptr)
        return true;
    char szTitle[121];
    CopyCut(szTitle, pszTitle, std::strlen(pszTitle), sizeof(szTitle) - 1);
    if (std::strstr(szTitle, "Verholt") == nullptr || plat::PublishedMainWindowTitle() == szTitle)
        return true;
    plat::CurrentProgramWindows().Send(szTitle, plat::kMsgClose, 0, 0);
    return true;
}

bool RelaunchWithLogin(const char* pszProgram, const char* pszArgs) {
    if (pszProgram == nullptr)
        return false;
    char szId[sizeof(g_LoginInfo.szUserId)] = {};
    char szPass[sizeof(g_LoginInfo.szPassword)] = {};
    if (pszArgs != nullptr)
        TakeLoginFields(pszArgs, szId, sizeof(szId), szPass, sizeof(szPass));
    const bool bStarted = plat::StartProgram(pszProgram, {szId, szPass});
    std::memset(szPass, 0, sizeof(szPass));
    return bStarted;
}

bool ReplaceUpdaterFile(const char* pszProgram, const char* pszReplacement, bool bClose) {
    const std::string& gameDir = plat::GameFolder();
    char szTarget[512], szSource[512];
    std::snprintf(szTarget, sizeof(szTarget), "%s\\%s", gameDir.c_str(), pszProgram);
    std::snprintf(szSource, sizeof(szSource), "%s\\%s", gameDir.c_str(), pszReplacement);
    std::string source = plat::ResolveDiskPath(szSource);
    std::FILE* fp = std::fopen(source.c_str(), "r");
    if (fp == nullptr)
        return false;
    std::fclose(fp);

    plat::ProgramWindows& windows = plat::CurrentProgramWindows();
    plat::Clock& clock = plat::CurrentClock();
    if (bClose && windows.Exists(CClientApp::kUpdaterWindowTitle))
        windows.Send(CClientApp::kUpdaterWindowTitle, plat::kMsgClose, 0, 0);
    uint32_t dwStart = clock.Milliseconds();
    while (windows.Exists(CClientApp::kUpdaterWindowTitle)) {
        if (clock.Milliseconds() - dwStart > kReplaceTimeoutMs)
            return false;
        clock.Sleep(kReplacePollMs);
    }

    // The old file goes first, then the new one takes its name. Both steps
    // are retried until the time is up, so a failed rename is tried again
    // instead of leaving the updater without its program.
    std::string target = plat::ResolveDiskPath(szTarget);
    dwStart = clock.Milliseconds();
    for (;;) {
        std::error_code ec;
        bool bGone = std::remove(target.c_str()) == 0 || !std::filesystem::exists(target, ec);
        if (bGone && std::rename(source.c_str(), target.c_str()) == 0)
            return true;
        if (clock.Milliseconds() - dwStart > kReplaceTimeoutMs)
            return false;
        clock.Sleep(kReplacePollMs);
    }
}

bool IsTooManyClientsRunning() {
    std::vector<plat::ProcessEntry> entries;
    if (!plat::CurrentProcessList().Snapshot(entries))
        return false;
    // Only the own user's copies of this very program: another user's
    // processes, or programs of a similar name, never stop the start.
    const uint32_t uid = plat::OwnUserId();
    int count = 0;
    for (const plat::ProcessEntry& entry : entries)
        if (entry.uid == uid && entry.bOwnExecutable)
            ++count;
    if (count <= g_ServerSettings.nClientLimit)
        return false;
    plat::LogLine("%d clients run already; this one does not start", count - 1);
    return true;
}

int CClientApp::LoadUpdateNotice() {
    m_szUpdateCaption[0] = '\0';
    m_szUpdateText[0] = '\0';
    char szPath[256];
    std::snprintf(szPath, sizeof(szPath), "%s\\0000.dat", m_szGameDir);
    std::FILE* fp = std::fopen(plat::ResolveDiskPath(szPath).c_str(), "rb");
    if (fp == nullptr)
        return 1;
    char szLine[256];
    while (std::fgets(szLine, sizeof(szLine), fp) != nullptr) {
        if (szLine[0] == ';' || std::strcmp(szLine, "\n") == 0 || std::strcmp(szLine, "\r\n") == 0)
            continue;
        char* save = nullptr;
        ::strtok_r(szLine, "\t\r\n", &save); // a number nobody reads
        const char* caption = ::strtok_r(nullptr, "\t\r\n", &save);
        const char* text = ::strtok_r(nullptr, "\t\r\n", &save);
        caption = caption ? caption : "";
        text = text ? text : "";
        CopyCut(m_szUpdateCaption, caption, std::strlen(caption), sizeof(m_szUpdateCaption) - 1);
        CopyCut(m_szUpdateText, text, std::strlen(text), sizeof(m_szUpdateText) - 1);
    }
    std::fclose(fp);
    return 1;
}

int CClientApp::ApplyUpdaterUpdate() {
    LoadUpdateNotice();
    if (!ReplaceUpdaterFile("Verholt.exe", "Verholt.dat", true))
        return 1;
    plat::ShowMessageBox(m_szUpdateText, m_szUpdateCaption, plat::MessageBoxButtons::Ok);
    char szPath[256];
    std::snprintf(szPath, sizeof(szPath), "%s\\%s", m_szGameDir, "Verholt.exe");
    plat::StartProgram(szPath);
    return 0;
}

bool CClientApp::ParseCommandLine(char* pszCmdLine) {
    m_nUpdateVersion = 0;
    m_CommandLine = CommandLine::Null;
    if (pszCmdLine == nullptr)
        return false;

    TakeLoginFields(pszCmdLine, g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId), g_LoginInfo.szPassword,
                    sizeof(g_LoginInfo.szPassword));

    char* save = nullptr;
    const char* token = ::strtok_r(pszCmdLine, " /", &save);
    if (token == nullptr) {
        m_CommandLine = CommandLine::NoWords;
        return false;
    }
    if (!IsLaunchToken(token)) {
        m_CommandLine = CommandLine::BadToken;
        return false;
    }

    const char* version = ::strtok_r(nullptr, " /", &save);
    if (version == nullptr) {
        m_CommandLine = CommandLine::NoVersion;
        return false;
    }
    m_nUpdateVersion = std::atoi(version);
    if (m_nUpdateVersion != kClientVersion) {
        m_CommandLine = CommandLine::WrongVersion;
        return false;
    }

    const char* flag = ::strtok_r(nullptr, " /", &save);
    if (flag != nullptr && std::atoi(flag) == 1)
        m_bAutoLogin = 1;
    m_CommandLine = CommandLine::Start;
    return true;
}

void CClientApp::RefuseUpdateVersion() {
    char szText[128];
    std::snprintf(szText, sizeof(szText), "Version Wrong(Update:%d Client:%d", m_nUpdateVersion,
                  kClientVersion);
    plat::ShowMessageBox(szText, "Error", plat::MessageBoxButtons::Ok);
    char szPath[256], szValue[16];
    std::snprintf(szPath, sizeof(szPath), "%s\\Verholt.ini", m_szGameDir);
    std::snprintf(szValue, sizeof(szValue), "%03d", kClientVersion);
    plat::WriteProfileString(szPath, "Ruvo", "version", szValue);
    // The game's name takes the particle of a word without a final consonant.
    plat::ShowMessageBox(plat::Cp949FromUtf8("종료 후 베르홀트를 다시한번 실행해 주십시오."), "Info",
                         plat::MessageBoxButtons::Ok);
    plat::ProgramWindows& windows = plat::CurrentProgramWindows();
    if (windows.Exists(kUpdaterWindowTitle))
        windows.Send(kUpdaterWindowTitle, plat::kMsgClose, 0, 0);
}
