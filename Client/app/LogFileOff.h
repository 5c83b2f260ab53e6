#pragma once

#include <string>

// A log file of the game folder ("error.log", "error_effect.log",
// "loading_log.txt") that cannot be written: the first one is reported with
// one line on standard error saying that logs are off and why; the client
// goes on without them and later failures say nothing. Any thread.
void ReportLogFileOff(const std::string& strPath, int nErrno);
// Tests: the next failure is reported again.
void ResetLogFileOffReport();
