/*
 * Writes the crash report from inside the signal handler. InstallCrashHandler registers
 * WriteCrashLog, which opens the file and sends every section through one CCrashText writer, so
 * the text reaches the descriptor in buffer-sized pieces and in order. The code formats numbers
 * itself and works in fixed buffers, without heap or stdio, because a crashed process may have
 * left either in a broken state. Anything added to this path must keep to that.
 */
#include "app/CrashLog.h"

#include "platform/CrashHandler.h"
#include "platform/CrashStack.h"

#include <cstring>

namespace {

// Text written straight into a file descriptor through a fixed buffer, with
// the few number formats the log uses. Async-signal-safe.
class CCrashText {
public:
    explicit CCrashText(int fd) : m_fd(fd) {}
    // Writes out what is still buffered, so the writer has to be destroyed before its descriptor
    // is closed.
    ~CCrashText() { Flush(); }

    CCrashText& Text(const char* psz) {
        // Lets a caller pass on a null result directly, as WriteCrashLog does with the name of an
        // unknown exception code.
        if (psz == nullptr)
            psz = "(null)";
        while (*psz != '\0')
            Char(*psz++);
        return *this;
    }

    // Upper-case hexadecimal, at least nWidth digits.
    CCrashText& Hex(uint64_t value, int nWidth) {
        // Sixteen digits hold any 64-bit value. They are produced lowest first and printed
        // backwards: 0x1A3 at width 8 stores 3, A, 1, then prints five zeros and 1A3. The loop
        // body runs before its test, so 0 still gives one digit.
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        for (int i = n; i < nWidth; ++i)
            Char('0');
        while (n > 0)
            Char(digits[--n]);
        return *this;
    }

    // Decimal, zero-padded to at least nWidth digits.
    CCrashText& Dec(int64_t value, int nWidth = 0) {
        // Negated as an unsigned number, because the lowest int64_t has no positive counterpart
        // and negating it directly would overflow.
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        if (value < 0)
            Char('-');
        char digits[20];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        // The sign is already out and does not count toward the width: -5 at width 2 prints as
        // -05.
        for (int i = n; i < nWidth; ++i)
            Char('0');
        while (n > 0)
            Char(digits[--n]);
        return *this;
    }

    void Flush() {
        // Hands over only the m_used bytes filled so far; the buffer carries no terminator.
        plat::CrashWriteFile(m_fd, m_buffer, m_used);
        m_used = 0;
    }

private:
    void Char(char c) {
        // Makes room before storing, so m_used never passes the buffer's size and text of any
        // length can go through.
        if (m_used == sizeof(m_buffer))
            Flush();
        m_buffer[m_used++] = c;
    }

    int m_fd;
    size_t m_used = 0;
    char m_buffer[1024];
};

constexpr const char* kBanner = "\n=====================================================\n";
constexpr const char* kSeparator = "-----------------------------------------------------\n";

struct ExceptionName {
    uint32_t dwCode;
    const char* pszName;
};

// Searched from the top by GetExceptionName; a code without an entry here appears in the log as
// "(null)".
constexpr ExceptionName kExceptionNames[] = {
    {plat::kCrashGuardPage, "EXCEPTION_GUARD_PAGE"},
    {plat::kCrashDatatypeMisalignment, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {plat::kCrashBreakpoint, "EXCEPTION_BREAKPOINT"},
    {plat::kCrashSingleStep, "EXCEPTION_SINGLE_STEP"},
    {plat::kCrashAccessViolation, "EXCEPTION_ACCESS_VIOLATION"},
    {plat::kCrashInPageError, "EXCEPTION_IN_PAGE_ERROR"},
    {plat::kCrashInvalidHandle, "EXCEPTION_INVALID_HANDLE"},
    {plat::kCrashIllegalInstruction, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {plat::kCrashNoncontinuable, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {plat::kCrashInvalidDisposition, "EXCEPTION_INVALID_DISPOSITION"},
    {plat::kCrashArrayBoundsExceeded, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {plat::kCrashFltDenormalOperand, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {plat::kCrashFltDivideByZero, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {plat::kCrashFltInexactResult, "EXCEPTION_FLT_INEXACT_RESULT"},
    {plat::kCrashFltInvalidOperation, "EXCEPTION_FLT_INVALID_OPERATION"},
    {plat::kCrashFltOverflow, "EXCEPTION_FLT_OVERFLOW"},
    {plat::kCrashFltStackCheck, "EXCEPTION_FLT_STACK_CHECK"},
    {plat::kCrashFltUnderflow, "EXCEPTION_FLT_UNDERFLOW"},
    {plat::kCrashIntDivideByZero, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {plat::kCrashIntOverflow, "EXCEPTION_INT_OVERFLOW"},
    {plat::kCrashPrivInstruction, "EXCEPTION_PRIV_INSTRUCTION"},
    {plat::kCrashStackOverflow, "EXCEPTION_STACK_OVERFLOW"},
};

// Room for a module path of the longest Windows path and its terminator.
constexpr size_t kModulePathSize = 261;

// Static storage keeps this path and the frame array below off the handler's stack, which may be
// small or nearly used up. Each log overwrites them, so they serve one report at a time.
char g_szFaultModule[kModulePathSize];
plat::CrashFrame g_frames[plat::kMaxCrashFrames];

// The widths are minimums, so a 64-bit register value prints in full and simply makes its line
// longer.
void WriteRegisters(CCrashText& out, const plat::CrashRegisters& r) {
    out.Text("# Registers\r\n");
    out.Text("EAX=").Hex(r.ax, 8).Text("  EBX=").Hex(r.bx, 8).Text("  ECX=").Hex(r.cx, 8);
    out.Text("  EDX=").Hex(r.dx, 8).Text("  ESI=").Hex(r.si, 8).Text("\r\n");
    out.Text("EDI=").Hex(r.di, 8).Text("  EBP=").Hex(r.bp, 8).Text("  ESP=").Hex(r.sp, 8);
    out.Text("  EIP=").Hex(r.ip, 8).Text("  FLG=").Hex(r.flags, 8).Text("\r\n");
    out.Text("CS=").Hex(r.cs, 4).Text("   DS=").Hex(r.ds, 4).Text("   SS=").Hex(r.ss, 4);
    out.Text("   ES=").Hex(r.es, 4).Text("   FS=").Hex(r.fs, 4).Text("   GS=").Hex(r.gs, 4).Text("\r\n");
}

void WriteCallStack(CCrashText& out, const plat::CrashReport& report) {
    out.Text("# Call Stack Dump\r\n");
    const uint64_t codeStart = plat::CrashProgramCodeStart();
    // The walk starts at the faulting address and the stack pointer of the crash, not at this
    // handler's own frames, and fills at most kMaxCrashFrames entries.
    const int count = plat::CrashWalkStack(report.qwAddress, report.regs.sp, g_frames, plat::kMaxCrashFrames);
    for (int i = 0; i < count; ++i) {
        const plat::CrashFrame& f = g_frames[i];
        // One line for each frame: code segment and address, frame pointer, return address, four
        // parameter words, then the distance from the start of the program's code, the module and
        // the symbol.
        out.Hex(report.regs.cs, 4).Text(":").Hex(f.qwPc, 8).Text("  ");
        out.Hex(f.qwFrame, 8).Text(" ").Hex(f.qwReturn, 8).Text("  [");
        out.Hex(f.qwParams[0], 8).Text(" ").Hex(f.qwParams[1], 8).Text(" ");
        out.Hex(f.qwParams[2], 8).Text(" ").Hex(f.qwParams[3], 8).Text("] ");
        // Measured from the program's own code start for every frame, so it is a useful offset
        // only for frames inside the program.
        out.Hex(f.qwPc - codeStart, 8).Text(" ");
        if (f.pszModule != nullptr)
            out.Text(f.pszModule).Text("!");
        // A frame without a symbol still gets its line; its addresses can be looked up afterwards.
        if (f.pszSymbol != nullptr)
            out.Text(f.pszSymbol).Text(" ");
        else
            out.Text("<nosymbols>");
        out.Text("\r\n");
    }
}

} // namespace

void InstallCrashHandler() {
    // The callback runs at crash time, so WriteCrashLog and all it calls must stay fit for a
    // signal handler.
    plat::InstallCrashHandler(&WriteCrashLog);
}

const char* GetExceptionName(uint32_t dwCode) {
    for (const ExceptionName& e : kExceptionNames)
        if (e.dwCode == dwCode)
            return e.pszName;
    return nullptr;
}

int GetLogicalAddress(uint64_t qwAddress, char* pszModule, size_t nPathSize, uint32_t& dwSection,
                      uint64_t& qwOffset) {
    return plat::CrashLogicalAddress(qwAddress, pszModule, nPathSize, dwSection, qwOffset) ? 1 : 0;
}

int WriteCrashLog(const plat::CrashReport& report) {
    const int fd = plat::CrashCreateFile("exception.log");
    if (fd < 0)
        return 0;
    {
        // The writer lives in its own block so that its destructor flushes the last bytes before
        // CrashCloseFile runs below.
        CCrashText out(fd);
        out.Text(kBanner);
        plat::CrashTime t;
        plat::CrashLocalTime(t);
        out.Text("[Global Exception]  ").Dec(t.nYear).Text("-").Dec(t.nMonth, 2).Text("-").Dec(t.nDay, 2);
        out.Text("  ").Dec(t.nHour, 2).Text(":").Dec(t.nMinute, 2).Text(":").Dec(t.nSecond, 2).Text("\n");
        out.Text(kSeparator);

        out.Text("Module : ").Text(plat::CrashProgramPath()).Text("\n").Text(kSeparator);

        uint32_t dwSection = 0;
        uint64_t qwOffset = 0;
        // An address in no loaded section, such as a call through a null pointer, leaves this part
        // out; the raw address is still printed next.
        if (GetLogicalAddress(report.qwAddress, g_szFaultModule, sizeof(g_szFaultModule), dwSection,
                              qwOffset)) {
            out.Text("Exception : ").Text(g_szFaultModule).Text(" [").Hex(dwSection, 4).Text(":");
            out.Hex(qwOffset, 8).Text("]\n").Text(kSeparator);
        }

        out.Text("Exception at EIP=[").Hex(report.qwAddress, 8).Text("]: ");
        out.Text(GetExceptionName(report.dwExceptionCode)).Text("\n").Text(kSeparator);

        // Direction and address are printed only for an access violation whose details the
        // platform could supply.
        if (report.dwExceptionCode == plat::kCrashAccessViolation && report.bAccessKnown) {
            out.Text("While attempting to [")
                .Text(report.bAccessWrite ? "WRITE" : "READ")
                .Text("] memory at [");
            out.Hex(report.qwAccessAddress, 8).Text("]\n").Text(kSeparator);
        }

        WriteRegisters(out, report.regs);
        WriteCallStack(out, report);
        out.Text("\r\n");
    }
    plat::CrashCloseFile(fd);
    return 1;
}
