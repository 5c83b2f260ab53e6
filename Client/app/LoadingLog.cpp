/*
 * Replaces the log file's content on each call, under a mutex because the file handle is shared by
 * all callers.
 */
#include "app/LoadingLog.h"

#include "app/LogFileOff.h"
#include "platform/DiskPath.h"

#include <cerrno>
#include <mutex>

std::FILE* g_fpLoadingLog = nullptr;

namespace {
std::mutex g_loadingLogMutex;
}

void WriteLoadingLog(const char* pszText) {
    if (pszText == nullptr)
        return;
    const std::string path = plat::ResolveDiskPath("loading_log.txt");
    std::lock_guard lock(g_loadingLogMutex);
    g_fpLoadingLog = std::fopen(path.c_str(), "wt");
    if (g_fpLoadingLog == nullptr) {
        // The handle is null here, so there is nothing to close.
        ReportLogFileOff(path, errno);
        return;
    }
    std::fprintf(g_fpLoadingLog, "%s\n", pszText);
    std::fflush(g_fpLoadingLog);
    std::fclose(g_fpLoadingLog);
    g_fpLoadingLog = nullptr;
}
