/*
 * Crashes child processes on purpose and checks the log they leave, after testing the exception
 * names and logical addresses directly. Inside EXPECT_EXIT a child enters the temporary folder,
 * installs the handler and calls one of the VerholtCrash functions; the parent waits for the
 * expected signal, then reads "exception.log" and checks its layout, exception name and stack
 * frames. The folder is all that parent and child share, so it must exist before the child starts.
 * The crashing functions are extern "C" and never inlined, because the checks look for their plain
 * names in the frames.
 */
#include "app/CrashLog.h"
#include "platform/CrashHandler.h"
#include "platform/Thread.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Functions that crash on purpose, with plain names for the stack check.
extern "C" {
// The pointers themselves are volatile too: the compiler has to load them at run time and cannot
// see the null, which it could otherwise use to drop or replace the access.
volatile int* volatile g_pCrashTestNull = nullptr;
// An address in the unmapped first page that is not zero, so the log must show the real target,
// [00000040], and not just zeros.
volatile int* volatile g_pCrashTestLow = reinterpret_cast<int*>(0x40);
// Volatile so that the division by it is really carried out, and so that the exit in
// VerholtCrashOverflow stays a condition the compiler cannot decide.
volatile int g_nCrashTestZero = 0;
volatile int g_nCrashTestSink = 0;

// With the sanitizers' checks compiled in, they would report the bad access themselves before the
// processor faults and the handler under test gets its turn.
__attribute__((noinline, no_sanitize("address", "undefined"))) int VerholtCrashNullRead() {
    return *g_pCrashTestNull;
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void VerholtCrashLowWrite() {
    *g_pCrashTestLow = 1;
}

__attribute__((noinline)) void VerholtCrashAbort() {
    std::abort();
}

__attribute__((noinline)) void VerholtCrashIllegalInstruction() {
    __builtin_trap();
}

__attribute__((noinline)) void VerholtCrashBreakpoint() {
    // An x86 instruction. It is a trap, not a fault: the saved instruction pointer already stands
    // behind it, at the store below.
    asm volatile("int3");
    g_nCrashTestSink = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) int VerholtCrashDivide(int n) {
    return n / g_nCrashTestZero;
}

__attribute__((noinline)) int VerholtCrashRecurse(int depth) {
    // The depth counts down to the crash: a start at 300 stacks up levels 300 to 1 below the
    // failing read, well over the 100 frames a log holds.
    if (depth == 0)
        return VerholtCrashNullRead();
    const int r = VerholtCrashRecurse(depth - 1);
    g_nCrashTestSink = r; // no tail call
    return r + 1;
}

__attribute__((noinline, no_sanitize("address"))) int VerholtCrashOverflow(int depth) {
    // Makes every level cost at least 512 bytes, so that a stack of 8 MiB is used up within 16384
    // calls.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (g_nCrashTestZero != 0) // never: the recursion only ends with the stack
        return 0;
    const int r = VerholtCrashOverflow(depth + 1);
    // Reading the frame after the call keeps it alive during the call. As a tail call the
    // recursion could turn into a loop that never uses up the stack.
    return r + frame[0];
}
}

namespace {

TEST(CrashLog, ExceptionNames) {
    struct Case {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0x80000001u, "EXCEPTION_GUARD_PAGE"},
        {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {0x80000003u, "EXCEPTION_BREAKPOINT"},
        {0x80000004u, "EXCEPTION_SINGLE_STEP"},
        {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
        {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
        {0xC0000008u, "EXCEPTION_INVALID_HANDLE"},
        {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
        {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
        {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
        {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
        {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
        {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
        {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
        {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
        {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
        {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(GetExceptionName(c.code), nullptr) << std::hex << c.code;
        EXPECT_STREQ(GetExceptionName(c.code), c.name);
    }
    // Unknown codes give null, not a substitute text. 0xC0000007 falls in the gap between two
    // known codes and 0xC00000FE lies just past the last one.
    for (uint32_t code : {0u, 1u, 0xC0000007u, 0xC00000FEu, 0xE06D7363u, 0xFFFFFFFFu})
        EXPECT_EQ(GetExceptionName(code), nullptr) << std::hex << code;
}

TEST(CrashLog, LogicalAddressOfCode) {
    char path[261];
    uint32_t section = 0, section2 = 0;
    uint64_t offset = 0, offset2 = 0;
    const uint64_t fn = reinterpret_cast<uint64_t>(&VerholtCrashRecurse);
    ASSERT_EQ(GetLogicalAddress(fn, path, sizeof(path), section, offset), 1);
    EXPECT_EQ(fs::path(path), fs::read_symlink("/proc/self/exe"));
    // Sections are counted from 1.
    EXPECT_GE(section, 1u);
    ASSERT_EQ(GetLogicalAddress(fn + 4, path, sizeof(path), section2, offset2), 1);
    EXPECT_EQ(section2, section);
    // The offset moves byte for byte with the address while the section stays the same.
    EXPECT_EQ(offset2, offset + 4);

    // Eight bytes hold seven characters and the terminator: the path is cut to fit and the call
    // still succeeds.
    char shortPath[8];
    ASSERT_EQ(GetLogicalAddress(fn, shortPath, sizeof(shortPath), section, offset), 1);
    EXPECT_EQ(std::string(shortPath), std::string(path).substr(0, 7));

    // The stack belongs to no loaded module, so the lookup fails just as it does for address 0.
    int onStack = 0;
    EXPECT_EQ(GetLogicalAddress(reinterpret_cast<uint64_t>(&onStack), path, sizeof(path), section, offset),
              0);
    EXPECT_EQ(GetLogicalAddress(0, path, sizeof(path), section, offset), 0);
}

// Runs a crash in a child process (gtest's death test) inside a temporary
// folder and reads the "exception.log" that it leaves there.
class CrashLogChild : public ::testing::Test {
protected:
    void SetUp() override {
        // A child started afresh (the thread-safe death test) runs this set-up
        // again: it takes the folder its parent made.
        if (const char* folder = std::getenv(kRootVariable)) {
            root = folder;
            return;
        }
        char tmpl[] = "/tmp/verholt-crash-XXXXXX";
        root = ::mkdtemp(tmpl);
    }
    // Only the parent gets here, since a child ends by a signal or _Exit. The variable has to go
    // as well: the next SetUp would otherwise take over a folder that has just been removed.
    void TearDown() override {
        ::unsetenv(kRootVariable);
        if (!root.empty())
            fs::remove_all(root);
    }

    static constexpr const char* kRootVariable = "VERHOLT_CRASH_TEST_FOLDER";

    // Prepares the child: no core file, the log in the temporary folder.
    static void EnterChild(const fs::path& folder) {
        struct rlimit none {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &none);
        // Leaving with a code instead of a signal fails the parent's KilledBySignal check, so a
        // child in the wrong folder does not go unnoticed.
        if (::chdir(folder.c_str()) != 0)
            std::_Exit(3);
        InstallCrashHandler();
    }

    // Without a file this gives an empty string, which then fails the banner check in
    // ExpectCommonLayout.
    std::string Log() {
        std::ifstream in(root / "exception.log", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Splits at the line feed only, so lines that end in "\r\n" keep their "\r". FrameLines counts
    // on that for its pattern and for the blank line that ends the list.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    static std::vector<std::string> FrameLines(const std::string& log) {
        std::vector<std::string> frames;
        const size_t start = log.find("# Call Stack Dump\r\n");
        if (start == std::string::npos)
            return frames;
        // Fields of "at least eight" digits fit both small values padded with zeros, such as
        // 00000040, and longer 64-bit addresses. The last part is a module and symbol, a symbol
        // alone, or <nosymbols>.
        const std::regex frame(
            R"([0-9A-F]{4}:[0-9A-F]{8,}  [0-9A-F]{8,} [0-9A-F]{8,}  \[[0-9A-F]{8,} [0-9A-F]{8,} [0-9A-F]{8,} [0-9A-F]{8,}\] [0-9A-F]{8,} (\S+!)?(\S+ |<nosymbols>)\r)");
        // 19 is the length of the heading: 17 characters and "\r\n".
        for (const std::string& line : Lines(log.substr(start + 19))) {
            if (line == "\r")
                break;
            // A malformed line is reported but still kept, so the callers' frame counts stay
            // right.
            EXPECT_TRUE(std::regex_match(line, frame)) << "frame line: " << line;
            frames.push_back(line);
        }
        return frames;
    }

    // Checks the parts every crash log has, and the exception line.
    void ExpectCommonLayout(const std::string& log, const char* exceptionName) {
        // The head of the log ends its lines with "\n", while the register block and the stack use
        // "\r\n". The patterns below hold the log to both.
        const std::string banner = "\n=====================================================\n";
        const std::string separator = "-----------------------------------------------------\n";
        ASSERT_EQ(log.compare(0, banner.size(), banner), 0) << log;
        EXPECT_TRUE(std::regex_search(log, std::regex("^\\[Global Exception\\]  \\d{4}-\\d\\d-\\d\\d  "
                                                      "\\d\\d:\\d\\d:\\d\\d\\n-{53}\\n",
                                                      std::regex::multiline)))
            << log;
        const std::string program = fs::read_symlink("/proc/self/exe").string();
        EXPECT_NE(log.find("Module : " + program + "\n" + separator), std::string::npos) << log;
        std::smatch m;
        // The first group keeps the EIP digits: the register block further down must repeat
        // exactly the same number.
        ASSERT_TRUE(std::regex_search(log, m, std::regex("Exception at EIP=\\[([0-9A-F]{8,})\\]: (\\S+)\\n")))
            << log;
        EXPECT_EQ(m[2].str(), exceptionName);
        EXPECT_NE(log.find("EIP=" + m[1].str() + "  FLG="), std::string::npos)
            << "register block names the same EIP";
        EXPECT_TRUE(std::regex_search(
            log, std::regex("# Registers\\r\\nEAX=[0-9A-F]{8,}  EBX=[0-9A-F]{8,}  ECX=[0-9A-F]{8,}  "
                            "EDX=[0-9A-F]{8,}  ESI=[0-9A-F]{8,}\\r\\nEDI=[0-9A-F]{8,}  EBP=[0-9A-F]{8,}  "
                            "ESP=[0-9A-F]{8,}  EIP=[0-9A-F]{8,}  FLG=[0-9A-F]{8,}\\r\\nCS=[0-9A-F]{4}   "
                            "DS=[0-9A-F]{4}   SS=[0-9A-F]{4}   ES=[0-9A-F]{4}   FS=[0-9A-F]{4}   "
                            "GS=[0-9A-F]{4}\\r\\n# Call Stack Dump\\r\\n")))
            << log;
        // On a shorter log size() - 4 would wrap around and compare would throw.
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log.compare(log.size() - 4, 4, "\r\n\r\n"), 0)
            << "the last frame line and the final line feed";
    }

    static bool StackHas(const std::vector<std::string>& frames, const std::string& symbol) {
        for (const std::string& f : frames)
            if (FrameIs(f, symbol))
                return true;
        return false;
    }
    // A frame of the function; position-independent code may name a
    // self-calling function by its local alias ("name.localalias").
    static bool FrameIs(const std::string& frame, const std::string& symbol) {
        // The "!" before and the space after pin down the whole name: "CrashRecurse" does not
        // match a frame of "!VerholtCrashRecurse ".
        return frame.find("!" + symbol + " ") != std::string::npos ||
               frame.find("!" + symbol + ".localalias ") != std::string::npos;
    }

    fs::path root;
};

TEST_F(CrashLogChild, NullReadLogsAccessViolation) {
    // The handler has to write its log and still let the signal end the process; a child that
    // exits with a code fails here.
    EXPECT_EXIT(
        {
            EnterChild(root);
            VerholtCrashNullRead();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string log = Log();
    ExpectCommonLayout(log, "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_NE(log.find("While attempting to [READ] memory at [00000000]\n-----"), std::string::npos) << log;
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    EXPECT_TRUE(
        std::regex_search(log, std::regex("Exception : " + program + " \\[[0-9A-F]{4}:[0-9A-F]{8,}\\]\\n")))
        << log;
    const std::vector<std::string> frames = FrameLines(log);
    ASSERT_FALSE(frames.empty()) << log;
    EXPECT_NE(frames[0].find("!VerholtCrashNullRead "), std::string::npos)
        << "the faulting function first: " << log;
    const std::string module = fs::path(program).filename().string();
    // The space in front shows that the module is given by its file name alone, without a folder.
    EXPECT_NE(frames[0].find(" " + module + "!"), std::string::npos) << frames[0];
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex("EIP=\\[([0-9A-F]+)\\]")));
    // Column 5 follows the four digits and the colon, as in "0001:", so this compares the first
    // frame's address with the EIP.
    EXPECT_EQ(frames[0].substr(5, m[1].length()), m[1].str())
        << "the walk starts at the faulting instruction";
}

TEST_F(CrashLogChild, WriteLogsTheWriteAndItsAddress) {
    EXPECT_EXIT(
        {
            EnterChild(root);
            VerholtCrashLowWrite();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string log = Log();
    ExpectCommonLayout(log, "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_NE(log.find("While attempting to [WRITE] memory at [00000040]\n"), std::string::npos) << log;
    EXPECT_TRUE(StackHas(FrameLines(log), "VerholtCrashLowWrite"));
}

TEST_F(CrashLogChild, OtherSignalsHaveTheirNamesAndNoAccessLine) {
    struct Case {
        // A plain function pointer: the lambdas below capture nothing and so convert to it. They
        // also give VerholtCrashDivide, which takes and returns an int, the common form.
        void (*crash)();
        int signal;
        const char* name;
        const char* function;
    } cases[] = {
        {[] { VerholtCrashAbort(); }, SIGABRT, "EXCEPTION_NONCONTINUABLE_EXCEPTION", "VerholtCrashAbort"},
        {[] { VerholtCrashIllegalInstruction(); }, SIGILL, "EXCEPTION_ILLEGAL_INSTRUCTION",
         "VerholtCrashIllegalInstruction"},
        {[] { VerholtCrashBreakpoint(); }, SIGTRAP, "EXCEPTION_BREAKPOINT", "VerholtCrashBreakpoint"},
        {[] { VerholtCrashDivide(7); }, SIGFPE, "EXCEPTION_INT_DIVIDE_BY_ZERO", "VerholtCrashDivide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What is read below must come from this case's child, not from the one before. Removing a
        // file that does not exist is no error, so the first case passes too.
        fs::remove(root / "exception.log");
        EXPECT_EXIT(
            {
                EnterChild(root);
                c.crash();
            },
            ::testing::KilledBySignal(c.signal), "");
        const std::string log = Log();
        ExpectCommonLayout(log, c.name);
        EXPECT_EQ(log.find("While attempting to"), std::string::npos) << log;
        // Searches the whole stack, not just the first frame: abort raises its signal inside the C
        // library, whose frames come before the caller's.
        EXPECT_TRUE(StackHas(FrameLines(log), c.function)) << log;
    }
}

TEST_F(CrashLogChild, DeepRecursionLogsAtMostOneHundredFrames) {
    EXPECT_EXIT(
        {
            EnterChild(root);
            VerholtCrashRecurse(300);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string log = Log();
    ExpectCommonLayout(log, "EXCEPTION_ACCESS_VIOLATION");
    const std::vector<std::string> frames = FrameLines(log);
    // The cap at work: one frame of the failing read and 99 of the recursion, out of more than
    // 300.
    EXPECT_EQ(frames.size(), 100u);
    ASSERT_FALSE(frames.empty());
    EXPECT_NE(frames[0].find("!VerholtCrashNullRead "), std::string::npos);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_TRUE(FrameIs(frames[i], "VerholtCrashRecurse")) << frames[i];
}

TEST_F(CrashLogChild, StackOverflowIsLoggedFromTheAlternateStack) {
    EXPECT_EXIT(
        {
            EnterChild(root);
            VerholtCrashOverflow(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string log = Log();
    // The signal is SIGSEGV, as for a null read, but the log must name the overflow and leave out
    // the line about the attempted access.
    ExpectCommonLayout(log, "EXCEPTION_STACK_OVERFLOW");
    EXPECT_EQ(log.find("While attempting to"), std::string::npos);
    const std::vector<std::string> frames = FrameLines(log);
    EXPECT_EQ(frames.size(), 100u);
    EXPECT_TRUE(StackHas(frames, "VerholtCrashOverflow"));
}

// The game's own threads (loaders, background worker) are logged as the main
// thread is: the handler needs a stack of its own on the overflowing thread.
TEST_F(CrashLogChild, StackOverflowOnAGameThreadIsLogged) {
    // The child starts a thread, so it runs as a process of its own rather than
    // a fork of this one (whose threads the thread sanitizer would not allow).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv(kRootVariable, root.c_str(), 1);
    // In this style the child runs the program again from main up to this statement, and its SetUp
    // finds the folder through the variable set above. Should the thread end without a crash, exit
    // code 4 fails the signal check.
    EXPECT_EXIT(
        {
            EnterChild(root);
            plat::Thread loader;
            loader.Start([](std::stop_token) { VerholtCrashOverflow(0); }, "overflow");
            loader.Join();
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string log = Log();
    ExpectCommonLayout(log, "EXCEPTION_STACK_OVERFLOW");
    EXPECT_TRUE(StackHas(FrameLines(log), "VerholtCrashOverflow"));
}

TEST_F(CrashLogChild, LogThatCannotBeCreatedStillEndsWithTheSignal) {
    fs::create_directory(root / "exception.log"); // a folder in the way of the file
    EXPECT_EXIT(
        {
            EnterChild(root);
            VerholtCrashNullRead();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // The handler must not have removed or replaced what stood in its way.
    EXPECT_TRUE(fs::is_directory(root / "exception.log"));
}

} // namespace
