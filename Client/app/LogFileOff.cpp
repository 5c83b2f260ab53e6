/*
 * Reports the first log file failure and stays silent until the flag is reset.
 */
#include "app/LogFileOff.h"

#include "platform/Log.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<bool> g_bReported{false};
}

void ReportLogFileOff(const std::string& strPath, int nErrno) {
    // Exchange tests and sets at once, so threads failing together write one line.
    if (g_bReported.exchange(true))
        return;
    char szReason[128];
    const char* pszReason = ::strerror_r(nErrno, szReason, sizeof(szReason));
    plat::LogLine("logs are off: \"%s\" can not be written (%s)", strPath.c_str(), pszReason);
}

void ResetLogFileOffReport() {
    g_bReported.store(false);
}
