#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {
struct CrashReport;
}

// The crash log: a crash anywhere in the process writes "exception.log" in the
// current directory (replaced on every crash) with the time, the program, the
// faulting address, the kind of fault, the registers and the call stack; then
// the process ends with its signal.

// Installs the crash handler. The program's entry calls it before anything else.
void InstallCrashHandler();

// Writes "exception.log" for a crash; runs inside the signal handler.
// 1 when written, 0 when the file could not be created.
int WriteCrashLog(const plat::CrashReport& report);

// The name of an exception code ("EXCEPTION_ACCESS_VIOLATION", ...), null for
// an unknown code.
const char* GetExceptionName(uint32_t dwCode);

// The module of a code address (its path, cut to nPathSize - 1 bytes), the
// number of the section that holds it (1 for the first) and the offset in that
// section. 1 when the address lies in a section of a loaded module.
int GetLogicalAddress(uint64_t qwAddress, char* pszModule, size_t nPathSize, uint32_t& dwSection,
                      uint64_t& qwOffset);
