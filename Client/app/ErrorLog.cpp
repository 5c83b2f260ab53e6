#include "app/ErrorLog.h"

#include "app/DebugConsole.h"
#include "app/LogFileOff.h"
#include "platform/DiskPath.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

constexpr size_t kTextSize = 512;     // formatted text including "\n" and the terminator
constexpr size_t kLocationSize = 320; // "<source>(<line>): "

std::mutex g_errorLogMutex;
FILE* g_fpErrorLog = nullptr;
FILE* g_fpEffectErrorLog = nullptr;

// The location of the line that the calling thread is writing.
thread_local char t_szLocation[kLocationSize];
thread_local bool t_bLocationPending = false;

FILE* OpenEmpty(const char* pszName) {
    const std::string path = plat::ResolveDiskPath(pszName);
    FILE* fp = std::fopen(path.c_str(), "w");
    if (fp == nullptr)
        ReportLogFileOff(path, errno);
    return fp;
}

// Writes text into "error.log" under the lock. Lines are flushed at once so
// that a crash right after them does not lose them.
void WriteToFile(const char* pszText) {
    std::lock_guard lock(g_errorLogMutex);
    if (g_fpErrorLog == nullptr)
        return;
    std::fputs(pszText, g_fpErrorLog);
    std::fflush(g_fpErrorLog);
}

// What the compiler put before the source root in __FILE__ (an absolute
// folder, "../" from the build folder, or nothing), learnt from this file.
constexpr std::string_view SourceRootPrefix() {
    constexpr std::string_view self = __FILE__;
    constexpr std::string_view tail = "Client/app/ErrorLog.cpp";
    return self.ends_with(tail) ? self.substr(0, self.size() - tail.size()) : std::string_view();
}

// A source file as the game writes it: relative to the source root, with
// '\\' between folders ("Client\\app\\ClientAppCursor.cpp").
std::string SourceName(std::string_view file) {
    constexpr std::string_view prefix = SourceRootPrefix();
    if (!prefix.empty() && file.starts_with(prefix)) {
        file.remove_prefix(prefix.size());
    } else if (file.starts_with('/')) {
        // Built elsewhere: from the last folder named Client on.
        const size_t at = file.rfind("/Client/");
        file.remove_prefix(at == std::string_view::npos ? 0 : at + 1);
    }
    std::string name(file);
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

void WriteLine(const char* pszLine) {
    WriteToFile(pszLine);
    WriteDebugOutput(pszLine);
}

} // namespace

int OpenErrorLogs() {
    std::lock_guard lock(g_errorLogMutex);
    if (g_fpErrorLog != nullptr)
        std::fclose(g_fpErrorLog);
    if (g_fpEffectErrorLog != nullptr)
        std::fclose(g_fpEffectErrorLog);
    g_fpErrorLog = OpenEmpty("error.log");
    g_fpEffectErrorLog = OpenEmpty("error_effect.log");
    return g_fpErrorLog != nullptr && g_fpEffectErrorLog != nullptr ? 1 : 0;
}

void CloseErrorLogs() {
    std::lock_guard lock(g_errorLogMutex);
    if (g_fpErrorLog != nullptr)
        std::fclose(g_fpErrorLog);
    if (g_fpEffectErrorLog != nullptr)
        std::fclose(g_fpEffectErrorLog);
    g_fpErrorLog = nullptr;
    g_fpEffectErrorLog = nullptr;
}

bool IsErrorLogOpen() {
    std::lock_guard lock(g_errorLogMutex);
    return g_fpErrorLog != nullptr;
}

void ErrorLogLocation(const char* pszSourceFile, const char* /*pszUnused*/, int nLine) {
    if (t_bLocationPending) {
        // The previous location got no text: keep it as a line of its own.
        char szLine[kLocationSize + 1];
        std::snprintf(szLine, sizeof(szLine), "%s\n", t_szLocation);
        WriteLine(szLine);
    }
    std::snprintf(t_szLocation, sizeof(t_szLocation),
                  "%s(%d): ", SourceName(pszSourceFile ? pszSourceFile : "").c_str(), nLine);
    t_bLocationPending = true;
}

void ErrorLogLocationTwin(const char* pszSourceFile, const char* pszUnused, int nLine) {
    ErrorLogLocation(pszSourceFile, pszUnused, nLine);
}

void ErrorLogPrintf(const char* pszFormat, ...) {
    char szText[kTextSize];
    szText[0] = '\0';
    va_list args;
    va_start(args, pszFormat);
    if (std::vsnprintf(szText, sizeof(szText) - 1, pszFormat, args) < 0)
        szText[0] = '\0';
    va_end(args);
    const size_t len = std::strlen(szText);
    szText[len] = '\n';
    szText[len + 1] = '\0';

    char szLine[kLocationSize + kTextSize];
    std::snprintf(szLine, sizeof(szLine), "%s%s", t_bLocationPending ? t_szLocation : "", szText);
    t_bLocationPending = false;
    WriteLine(szLine);
}

void ErrorLogWrite(const char* pszText) {
    if (pszText != nullptr)
        WriteToFile(pszText);
}

void WriteDebugOutput(const char* pszText) {
    if (pszText != nullptr && g_DebugConsole.IsEnabled())
        g_DebugConsole.Log("%s", pszText);
}
