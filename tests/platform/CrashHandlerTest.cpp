/*
 * Checks the pieces a crash report is made from: the exception code for a signal, the local time,
 * the program's path and code start, the stack walk, the log file and the alternate signal stack.
 * They are called directly from ordinary code, without raising a signal. The two C functions at
 * the top form a known chain of callers for the stack walk, and the outer one also serves as a
 * sample address inside the program.
 */
#include "platform/CrashHandler.h"
#include "platform/CrashStack.h"

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

extern "C" {
// Writing to a volatile after each call leaves work to do once the callee returns, so both callers
// keep their frames on the stack.
volatile int g_nWalkTestSink = 0;

// C linkage keeps the symbol equal to the plain name the test compares with, and noinline gives
// the function a frame of its own. With 0 for both start values the walk begins here, in
// frames[0].
__attribute__((noinline)) int VerholtWalkInner(plat::CrashFrame* frames, int max) {
    const int n = plat::CrashWalkStack(0, 0, frames, max);
    g_nWalkTestSink = n; // no tail call
    return n;
}

__attribute__((noinline)) int VerholtWalkOuter(plat::CrashFrame* frames, int max) {
    const int n = VerholtWalkInner(frames, max);
    g_nWalkTestSink = n;
    return n;
}
}

namespace {

TEST(CrashHandler, ExceptionCodeFromSignal) {
    // A fault near this stack pointer counts as a stack overflow: sp - 0x10000, or 0x7FFF000F0000,
    // still does, while one byte lower is an access violation. A signal sent by a process
    // (SI_USER) stays an access violation even at sp - 8, since it carries no fault address.
    const uint64_t sp = 0x7FFF00100000ull;
    struct Case {
        int signal;
        int code;
        uint64_t fault;
        uint32_t expected;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, plat::kCrashAccessViolation},
        {SIGSEGV, SEGV_ACCERR, 0x1000, plat::kCrashAccessViolation},
        {SIGSEGV, SI_KERNEL, 0, plat::kCrashAccessViolation},
        {SIGSEGV, SEGV_MAPERR, sp - 8, plat::kCrashStackOverflow},
        {SIGSEGV, SEGV_ACCERR, sp - 0x10000, plat::kCrashStackOverflow},
        {SIGSEGV, SEGV_MAPERR, sp - 0x10001, plat::kCrashAccessViolation},
        {SIGSEGV, SEGV_MAPERR, sp + 0x100, plat::kCrashStackOverflow},
        {SIGSEGV, SI_USER, sp - 8, plat::kCrashAccessViolation},
        {SIGBUS, BUS_ADRALN, 0, plat::kCrashDatatypeMisalignment},
        {SIGBUS, BUS_ADRERR, 0, plat::kCrashInPageError},
        {SIGBUS, BUS_OBJERR, 0, plat::kCrashInPageError},
        {SIGILL, ILL_ILLOPN, 0, plat::kCrashIllegalInstruction},
        {SIGILL, ILL_ILLOPC, 0, plat::kCrashIllegalInstruction},
        {SIGILL, ILL_PRVOPC, 0, plat::kCrashPrivInstruction},
        {SIGILL, ILL_PRVREG, 0, plat::kCrashPrivInstruction},
        {SIGFPE, FPE_INTDIV, 0, plat::kCrashIntDivideByZero},
        {SIGFPE, FPE_INTOVF, 0, plat::kCrashIntOverflow},
        {SIGFPE, FPE_FLTDIV, 0, plat::kCrashFltDivideByZero},
        {SIGFPE, FPE_FLTOVF, 0, plat::kCrashFltOverflow},
        {SIGFPE, FPE_FLTUND, 0, plat::kCrashFltUnderflow},
        {SIGFPE, FPE_FLTRES, 0, plat::kCrashFltInexactResult},
        {SIGFPE, FPE_FLTINV, 0, plat::kCrashFltInvalidOperation},
        {SIGFPE, FPE_FLTSUB, 0, plat::kCrashArrayBoundsExceeded},
        {SIGTRAP, TRAP_BRKPT, 0, plat::kCrashBreakpoint},
        {SIGTRAP, SI_KERNEL, 0, plat::kCrashBreakpoint},
        {SIGTRAP, TRAP_TRACE, 0, plat::kCrashSingleStep},
        {SIGABRT, SI_TKILL, 0, plat::kCrashNoncontinuable},
        {SIGTERM, SI_USER, 0, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::CrashCodeFromSignal(c.signal, c.code, c.fault, sp), c.expected)
            << "signal " << c.signal << " code " << c.code << " fault " << std::hex << c.fault;
}

TEST(CrashHandler, LocalTimeMatchesTheSystemClock) {
    plat::PrimeCrashServices();
    // std::time reads the coarse clock, which can lag a tick behind the
    // precise one at a second's turn: both ends read the precise clock.
    for (int attempt = 0; attempt < 3; ++attempt) {
        timespec before{};
        timespec after{};
        ::clock_gettime(CLOCK_REALTIME, &before);
        plat::CrashTime t{};
        plat::CrashLocalTime(t);
        ::clock_gettime(CLOCK_REALTIME, &after);
        // Equal seconds on both sides mean that t was taken within that second, so the fields can
        // be compared exactly; otherwise the next attempt starts over.
        if (before.tv_sec != after.tv_sec)
            continue; // a second passed in between
        const time_t now = before.tv_sec;
        struct tm local {};
        ASSERT_NE(::localtime_r(&now, &local), nullptr);
        EXPECT_EQ(t.nSecond, local.tm_sec);
        // tm counts years from 1900 and months from 0, while CrashTime holds the calendar values.
        EXPECT_EQ(t.nYear, local.tm_year + 1900);
        EXPECT_EQ(t.nMonth, local.tm_mon + 1);
        EXPECT_EQ(t.nDay, local.tm_mday);
        EXPECT_EQ(t.nHour, local.tm_hour);
        EXPECT_EQ(t.nMinute, local.tm_min);
        return;
    }
    FAIL() << "the clock never held still";
}

TEST(CrashHandler, ProgramPathAndCodeStart) {
    EXPECT_EQ(fs::path(plat::CrashProgramPath()), fs::read_symlink("/proc/self/exe"));
    const uint64_t start = plat::CrashProgramCodeStart();
    const uint64_t fn = reinterpret_cast<uint64_t>(&VerholtWalkOuter);
    EXPECT_NE(start, 0u);
    EXPECT_LE(start, fn);
    // 256 << 20 is 256 MiB. The difference is unsigned, so a start above fn would wrap to a huge
    // value and fail here as well.
    EXPECT_LT(fn - start, 256ull << 20);
}

TEST(CrashHandler, StackWalkNamesTheCallers) {
    plat::CrashFrame frames[plat::kMaxCrashFrames];
    const int n = VerholtWalkOuter(frames, plat::kMaxCrashFrames);
    ASSERT_GE(n, 3);
    ASSERT_NE(frames[0].pszSymbol, nullptr);
    EXPECT_STREQ(frames[0].pszSymbol, "VerholtWalkInner");
    ASSERT_NE(frames[1].pszSymbol, nullptr);
    EXPECT_STREQ(frames[1].pszSymbol, "VerholtWalkOuter");
    const std::string module = fs::read_symlink("/proc/self/exe").filename().string();
    ASSERT_NE(frames[0].pszModule, nullptr);
    EXPECT_EQ(frames[0].pszModule, module);
    // Neighbouring frames must link up: the return address of one is the pc of its caller. A walk
    // that reached the end has 0 in its last frame, unlike the one cut to two frames below.
    for (int i = 0; i + 1 < n; ++i) {
        EXPECT_EQ(frames[i].qwReturn, frames[i + 1].qwPc) << i;
        EXPECT_NE(frames[i].qwFrame, 0u) << i;
        if (i > 0) {
            EXPECT_GT(frames[i].qwFrame, frames[i - 1].qwFrame) << "frames lie higher up the stack";
        }
    }
    EXPECT_EQ(frames[n - 1].qwReturn, 0u);

    plat::CrashFrame few[2];
    EXPECT_EQ(VerholtWalkOuter(few, 2), 2);
    EXPECT_STREQ(few[1].pszSymbol, "VerholtWalkOuter");
    EXPECT_EQ(few[0].qwReturn, few[1].qwPc);
    EXPECT_NE(few[1].qwReturn, 0u) << "the last kept frame still knows its return address";
    EXPECT_NE(few[1].qwFrame, 0u);
}

TEST(CrashHandler, StackWalkThatNeverMeetsItsStartGivesThatFrame) {
    plat::CrashFrame frames[4];
    const uint64_t pc = reinterpret_cast<uint64_t>(&VerholtWalkOuter);
    // No frame on this stack lies at 0x1234, so the walk cannot find its start and falls back to
    // one frame built from the two values given.
    ASSERT_EQ(plat::CrashWalkStack(pc, 0x1234, frames, 4), 1);
    EXPECT_EQ(frames[0].qwPc, pc);
    EXPECT_EQ(frames[0].qwFrame, 0x1234u);
    ASSERT_NE(frames[0].pszSymbol, nullptr);
    EXPECT_STREQ(frames[0].pszSymbol, "VerholtWalkOuter");
}

TEST(CrashHandler, CrashFileIsReplaced) {
    char tmpl[] = "/tmp/verholt-crashfile-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    const std::string path = (root / "exception.log").string();
    // The old text is longer than the 5 new bytes, so any part of it left behind would show in the
    // comparison.
    std::ofstream(path) << "an older and much longer crash log\n";
    const int fd = plat::CrashCreateFile(path.c_str());
    ASSERT_GE(fd, 0);
    plat::CrashWriteFile(fd, "new\r\n", 5);
    plat::CrashCloseFile(fd);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "new\r\n");
    EXPECT_EQ(plat::CrashCreateFile((root / "missing" / "exception.log").c_str()), -1);
    fs::remove_all(root);
}

TEST(CrashHandler, ThreadGetsItsOwnAlternateStack) {
    bool enabled = false;
    // An alternate signal stack belongs to one thread, so a new thread shows that the call sets up
    // its own. A failed ASSERT returns from the lambda only, with enabled still false, and the
    // check after join sees that.
    std::thread worker([&enabled] {
        ASSERT_TRUE(plat::PrepareThreadCrashStack());
        EXPECT_TRUE(plat::PrepareThreadCrashStack()); // a second call keeps the stack
        stack_t current{};
        ASSERT_EQ(::sigaltstack(nullptr, &current), 0);
        enabled = !(current.ss_flags & SS_DISABLE) && current.ss_size >= 32 * 1024;
    });
    worker.join();
    EXPECT_TRUE(enabled);
}

} // namespace
