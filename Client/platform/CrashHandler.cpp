/*
 * Turns a fatal signal into a crash report, hands it to the installed writer and then lets the
 * process die by that same signal. InstallCrashHandler gathers what cannot be fetched inside a
 * signal handler (UTC offset, program path, stack services) before it sets the handlers. Alternate
 * stacks belong to single threads, so each further thread needs its own PrepareThreadCrashStack
 * call for a stack overflow to be reported. The time and file helpers at the end work on the
 * cached values and plain system calls, so a writer can use them in the handler.
 */
#include "platform/CrashHandler.h"

#include "platform/CrashStack.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
constexpr size_t kAltStackSize = 64 * 1024;
constexpr uint64_t kStackOverflowReach = 64 * 1024;
constexpr long kPageFaultTrap = 14;

std::atomic<CrashLogWriter> g_writer{nullptr};
// Zero until the first crash, then that thread's id; it is never reset, because the process ends.
std::atomic<long> g_crashingThread{0};
// Seconds east of UTC, cached because localtime_r may take locks and must not run in a signal
// handler.
std::atomic<long> g_utcOffset{0};
char g_programPath[4096];

long CurrentThreadId() {
    return ::syscall(SYS_gettid);
}

void* MapStack() {
    void* p = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// Gives the calling thread an alternate stack unless it has a large enough one.
// Returns the new stack (to be released by the caller) or null.
void* SetAlternateStack(bool& ok) {
    stack_t current{};
    ok = false;
    // An existing stack of at least half our size is kept. Null with ok set therefore means
    // nothing to release, null without ok means failure.
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= kAltStackSize / 2) {
        ok = true;
        return nullptr;
    }
    void* memory = MapStack();
    if (memory == nullptr)
        return nullptr;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kAltStackSize);
        return nullptr;
    }
    ok = true;
    return memory;
}

struct ThreadCrashStack {
    void* memory = nullptr;
    ~ThreadCrashStack() {
        if (memory == nullptr)
            return;
        stack_t current{};
        // The stack is switched off before it is unmapped, or a later signal on this thread would
        // run on memory that is gone. If another stack has been set since, that one is left alone.
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        ::munmap(memory, kAltStackSize);
    }
};
thread_local ThreadCrashStack t_crashStack;

// Restores the default action and raises the signal again: the process ends
// with it (and its core dump, where enabled).
[[noreturn]] void DieBySignal(int nSignal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(nSignal, &action, nullptr);
    ::raise(nSignal);
    // A signal is blocked while its own handler runs, so the raise above only leaves it pending;
    // unblocking delivers it, now with the default action.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, nSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    // A signal that could not end the process (ignored by a debugger): leave.
    ::_exit(128 + nSignal);
}

// On other processors the registers stay zero, as the caller cleared them.
void FillRegisters(CrashReport& report, const void* pContext) {
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(pContext);
    const greg_t* g = uc->uc_mcontext.gregs;
    CrashRegisters& r = report.regs;
    r.ax = static_cast<uint64_t>(g[REG_RAX]);
    r.bx = static_cast<uint64_t>(g[REG_RBX]);
    r.cx = static_cast<uint64_t>(g[REG_RCX]);
    r.dx = static_cast<uint64_t>(g[REG_RDX]);
    r.si = static_cast<uint64_t>(g[REG_RSI]);
    r.di = static_cast<uint64_t>(g[REG_RDI]);
    r.bp = static_cast<uint64_t>(g[REG_RBP]);
    r.sp = static_cast<uint64_t>(g[REG_RSP]);
    r.ip = static_cast<uint64_t>(g[REG_RIP]);
    r.flags = static_cast<uint64_t>(g[REG_EFL]);
    // cs, gs, fs and (when the kernel saved it) ss share one word.
    const uint64_t segments = static_cast<uint64_t>(g[REG_CSGSFS]);
    constexpr unsigned long kContextHasSs = 0x2; // UC_SIGCONTEXT_SS
    r.cs = static_cast<uint16_t>(segments);
    r.gs = static_cast<uint16_t>(segments >> 16);
    r.fs = static_cast<uint16_t>(segments >> 32);
    // The saved context has no ds and es, so they are read as they stand now, in the handler.
    uint16_t ds = 0, es = 0, ss = 0;
    asm volatile("mov %%ds, %0" : "=r"(ds));
    asm volatile("mov %%es, %0" : "=r"(es));
    asm volatile("mov %%ss, %0" : "=r"(ss));
    r.ds = ds;
    r.es = es;
    // Without the kernel's flag the top 16 bits hold no ss, and the live value is used.
    r.ss = (uc->uc_flags & kContextHasSs) ? static_cast<uint16_t>(segments >> 48) : ss;
#else
    (void)report;
    (void)pContext;
#endif
}

void OnCrashSignal(int nSignal, siginfo_t* pInfo, void* pContext) {
    const long self = CurrentThreadId();
    long owner = 0;
    // The first thread to crash swaps zero for its id and goes on. For others the exchange fails
    // and puts the winner's id into owner: a different thread waits up to 300 * 100 ms = 30
    // seconds for the process to end, the same thread has faulted again and dies at once.
    if (!g_crashingThread.compare_exchange_strong(owner, self)) {
        if (owner != self) {
            // Another thread is writing the log and will end the process.
            for (int i = 0; i < 300; ++i) {
                struct timespec pause {
                    0, 100 * 1000 * 1000
                };
                ::nanosleep(&pause, nullptr);
            }
        }
        // A fault while writing the log (or a writer that hangs): end now.
        DieBySignal(nSignal);
    }

    CrashReport report{};
    report.nSignal = nSignal;
    report.nSignalCode = pInfo->si_code;
    FillRegisters(report, pContext);
    report.qwAddress = report.regs.ip;
    const uint64_t fault = reinterpret_cast<uint64_t>(pInfo->si_addr);
    report.dwExceptionCode = CrashCodeFromSignal(nSignal, pInfo->si_code, fault, report.regs.sp);
#if defined(__x86_64__)
    const greg_t* g = static_cast<const ucontext_t*>(pContext)->uc_mcontext.gregs;
    // A positive code means the kernel raised the signal, not kill or raise. The access details
    // are filled in only for a page fault, as other traps give no usable address.
    if (report.dwExceptionCode == kCrashAccessViolation && pInfo->si_code > 0 &&
        g[REG_TRAPNO] == kPageFaultTrap) {
        report.bAccessKnown = true;
        // Bit 1 of the page fault error code is set for a write and clear for a read.
        report.bAccessWrite = (g[REG_ERR] & 0x2) != 0;
        report.qwAccessAddress = fault;
    }
#endif
    if (CrashLogWriter writer = g_writer.load())
        writer(report);
    DieBySignal(nSignal);
}

} // namespace

uint32_t CrashCodeFromSignal(int nSignal, int nSignalCode, uint64_t qwFaultAddress, uint64_t qwStackPointer) {
    switch (nSignal) {
    case SIGSEGV:
        // A fault within 64 KiB of the stack pointer, on either side, counts as overflow. With the
        // pointer at 0x100000, a fault at 0xFF000 is an overflow and one at 0x10 an access
        // violation. The last test keeps a tiny or unknown (zero) stack pointer from turning null
        // accesses into overflows.
        if ((nSignalCode == SEGV_MAPERR || nSignalCode == SEGV_ACCERR) &&
            qwFaultAddress + kStackOverflowReach >= qwStackPointer &&
            qwFaultAddress <= qwStackPointer + kStackOverflowReach && qwStackPointer >= kStackOverflowReach)
            return kCrashStackOverflow;
        return kCrashAccessViolation;
    case SIGBUS:
        return nSignalCode == BUS_ADRALN ? kCrashDatatypeMisalignment : kCrashInPageError;
    case SIGILL:
        return nSignalCode == ILL_PRVOPC || nSignalCode == ILL_PRVREG ? kCrashPrivInstruction
                                                                      : kCrashIllegalInstruction;
    // Despite its name the signal also covers integer faults. Codes not listed, such as that of a
    // signal sent by kill, end up as an invalid operation.
    case SIGFPE:
        switch (nSignalCode) {
        case FPE_INTDIV:
            return kCrashIntDivideByZero;
        case FPE_INTOVF:
            return kCrashIntOverflow;
        case FPE_FLTDIV:
            return kCrashFltDivideByZero;
        case FPE_FLTOVF:
            return kCrashFltOverflow;
        case FPE_FLTUND:
            return kCrashFltUnderflow;
        case FPE_FLTRES:
            return kCrashFltInexactResult;
        case FPE_FLTSUB:
            return kCrashArrayBoundsExceeded;
        default:
            return kCrashFltInvalidOperation;
        }
    case SIGTRAP:
        return nSignalCode == TRAP_TRACE ? kCrashSingleStep : kCrashBreakpoint;
    case SIGABRT:
        return kCrashNoncontinuable;
    default:
        return 0;
    }
}

void PrimeCrashServices() {
    ::tzset();
    const time_t now = ::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local) != nullptr)
        g_utcOffset.store(local.tm_gmtoff);
    // Called for its side effect: the path is cached before any crash.
    CrashProgramPath();
    PrimeCrashStack();
}

bool InstallCrashHandler(CrashLogWriter writer) {
    // Services and writer are in place before the first handler, so a crash during the loop below
    // can already be logged.
    PrimeCrashServices();
    g_writer.store(writer);
    bool ok = false;
    void* memory = SetAlternateStack(ok);
    (void)memory; // the first thread's stack lives as long as the process
    // Goes on after a failure, so false can mean that only some signals are handled or that the
    // alternate stack is missing.
    for (int nSignal : kCrashSignals) {
        struct sigaction action {};
        action.sa_sigaction = OnCrashSignal;
        // The alternate stack is what lets the handler run when the normal one is used up.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // Nothing else is blocked, so a different crash signal during logging still enters the
        // handler and meets the check for a second fault.
        sigemptyset(&action.sa_mask);
        if (::sigaction(nSignal, &action, nullptr) != 0)
            ok = false;
    }
    return ok;
}

bool PrepareThreadCrashStack() {
    // Repeated calls on a thread cost nothing; the stack is released when the thread ends.
    if (t_crashStack.memory != nullptr)
        return true;
    bool ok = false;
    t_crashStack.memory = SetAlternateStack(ok);
    return ok;
}

void CrashLocalTime(CrashTime& time) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t seconds = static_cast<int64_t>(now.tv_sec) + g_utcOffset.load();
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a correction: -1 second gives day
    // 0, rest -1, and becomes day -1, rest 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    time.nHour = static_cast<int>(rest / 3600);
    time.nMinute = static_cast<int>(rest / 60 % 60);
    time.nSecond = static_cast<int>(rest % 60);
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    days += 719468;
    // Counts in eras of 400 years (146097 days) whose years begin on 1 March, which puts the leap
    // day last. Day 0 is shifted to 719468: era 4, day of era 135080, year of era 369, day of year
    // 306, month index 10, which comes out as 1 January 1970.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    time.nDay = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.nMonth = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    time.nYear = static_cast<int>(yearOfEra + era * 400 + (time.nMonth <= 2 ? 1 : 0));
}

const char* CrashProgramPath() {
    if (g_programPath[0] == '\0') {
        // readlink adds no terminator, hence the byte held back for it. On failure the path stays
        // empty and the next call tries again.
        const ssize_t n = ::readlink("/proc/self/exe", g_programPath, sizeof(g_programPath) - 1);
        g_programPath[n > 0 ? n : 0] = '\0';
    }
    return g_programPath;
}

// Empties an existing file; the result is negative on failure, which CrashWriteFile and
// CrashCloseFile both tolerate.
int CrashCreateFile(const char* pszName) {
    return ::open(pszName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void CrashWriteFile(int fd, const char* pData, size_t nSize) {
    // A write may take only part of the data, so the loop goes on with the rest and repeats
    // interrupted calls. Any other error drops the remainder without notice.
    while (nSize > 0) {
        const ssize_t n = ::write(fd, pData, nSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        pData += n;
        nSize -= static_cast<size_t>(n);
    }
}

void CrashCloseFile(int fd) {
    if (fd >= 0)
        ::close(fd);
}

} // namespace plat
