#pragma once

#include <cstddef>
#include <cstdint>

// The crash handler: a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP,
// SIGABRT) is handled on an alternate stack, described as a CrashReport and
// given to the writer that the game installed; then the default action is
// restored and the signal raised again, so the process still ends with it.
//
// The writer runs inside the signal handler: it may call only async-signal-safe
// functions, which is what the Crash* services below and in CrashStack.h are.
namespace plat {

// Exception codes: the kind of fault, numbered as the crash log names them.
constexpr uint32_t kCrashGuardPage = 0x80000001u;
constexpr uint32_t kCrashDatatypeMisalignment = 0x80000002u;
constexpr uint32_t kCrashBreakpoint = 0x80000003u;
constexpr uint32_t kCrashSingleStep = 0x80000004u;
constexpr uint32_t kCrashAccessViolation = 0xC0000005u;
constexpr uint32_t kCrashInPageError = 0xC0000006u;
constexpr uint32_t kCrashInvalidHandle = 0xC0000008u;
constexpr uint32_t kCrashIllegalInstruction = 0xC000001Du;
constexpr uint32_t kCrashNoncontinuable = 0xC0000025u;
constexpr uint32_t kCrashInvalidDisposition = 0xC0000026u;
constexpr uint32_t kCrashArrayBoundsExceeded = 0xC000008Cu;
constexpr uint32_t kCrashFltDenormalOperand = 0xC000008Du;
constexpr uint32_t kCrashFltDivideByZero = 0xC000008Eu;
constexpr uint32_t kCrashFltInexactResult = 0xC000008Fu;
constexpr uint32_t kCrashFltInvalidOperation = 0xC0000090u;
constexpr uint32_t kCrashFltOverflow = 0xC0000091u;
constexpr uint32_t kCrashFltStackCheck = 0xC0000092u;
constexpr uint32_t kCrashFltUnderflow = 0xC0000093u;
constexpr uint32_t kCrashIntDivideByZero = 0xC0000094u;
constexpr uint32_t kCrashIntOverflow = 0xC0000095u;
constexpr uint32_t kCrashPrivInstruction = 0xC0000096u;
constexpr uint32_t kCrashStackOverflow = 0xC00000FDu;

// Registers of the faulting thread. On x86-64 the 64-bit registers stand in
// for the 32-bit ones of the same name (ax = RAX, ...); DS and ES are the
// current selectors, as the signal context does not carry them.
struct CrashRegisters {
    uint64_t ax, bx, cx, dx, si, di, bp, sp, ip, flags;
    uint16_t cs, ds, ss, es, fs, gs;
};

struct CrashReport {
    int nSignal;
    int nSignalCode;
    uint32_t dwExceptionCode; // 0 when no code fits the signal
    uint64_t qwAddress;       // the faulting instruction
    bool bAccessKnown;        // a page fault: kind and address below are known
    bool bAccessWrite;
    uint64_t qwAccessAddress;
    CrashRegisters regs;
};

// Writes the crash log; 1 when written, 0 when the log could not be created.
using CrashLogWriter = int (*)(const CrashReport& report);

// Installs the handler for the fatal signals, gives the calling thread an
// alternate signal stack and prepares the services below (stack walker, clock,
// program path) so that they need no allocation inside the handler.
bool InstallCrashHandler(CrashLogWriter writer);

// Gives the calling thread its own alternate signal stack (released when the
// thread ends), so that a stack overflow on that thread is logged too.
bool PrepareThreadCrashStack();

// Prepares the services below without installing a handler.
void PrimeCrashServices();

// The exception code of a fatal signal, by its signal code; a segmentation
// fault within 64 KiB of the stack pointer counts as a stack overflow.
uint32_t CrashCodeFromSignal(int nSignal, int nSignalCode, uint64_t qwFaultAddress, uint64_t qwStackPointer);

struct CrashTime {
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
};

// Local time, with the offset from UTC taken when the services were prepared.
void CrashLocalTime(CrashTime& time);

// Full path of the running program (empty when unknown).
const char* CrashProgramPath();

// Creates (or empties) a file in the current directory; -1 on failure.
int CrashCreateFile(const char* pszName);
void CrashWriteFile(int fd, const char* pData, size_t nSize);
void CrashCloseFile(int fd);

} // namespace plat
