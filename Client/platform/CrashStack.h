#pragma once

#include <cstddef>
#include <cstdint>

// Stack walk, module and symbol look-up for the crash log. Every function here
// is async-signal-safe (system calls and preallocated buffers only) and keeps
// its results in static storage: one caller at a time, and the names a walk
// gives stay valid until the next CrashWalkStack or CrashLogicalAddress.
namespace plat {

constexpr int kMaxCrashFrames = 100;
constexpr size_t kMaxCrashSymbolName = 488;

struct CrashFrame {
    uint64_t qwPc;
    uint64_t qwFrame;      // the frame's canonical frame address (0 when unknown)
    uint64_t qwReturn;     // the frame's return address (0 for the outermost frame)
    uint64_t qwParams[4];  // the four words at the frame address (0 when unreadable)
    const char* pszModule; // file name of the module, null when unknown
    const char* pszSymbol; // function name, null when there is none
};

// Walks the calling thread's stack and keeps at most nMaxFrames frames,
// starting at the frame whose instruction is qwStartPc (the faulting
// instruction as seen through the signal frame). When the walk never reaches
// that instruction, one frame for it is given, with the stack pointer as its
// frame address. qwStartPc 0 starts with the caller of CrashWalkStack.
// Returns the number of frames.
int CrashWalkStack(uint64_t qwStartPc, uint64_t qwStackPointer, CrashFrame* pFrames, int nMaxFrames);

// The module of a code address: its path (cut to nPathSize - 1 bytes), the
// number of the file section that holds it (1 for the first) and the offset in
// that section. False when the address lies in no section of a module file.
bool CrashLogicalAddress(uint64_t qwAddress, char* pszPath, size_t nPathSize, uint32_t& dwSection,
                         uint64_t& qwOffset);

// Address of the running program's first code byte (0 when unknown).
uint64_t CrashProgramCodeStart();

// Lets the unwinder set itself up (its first walk may allocate); called when
// the crash handler is installed.
void PrimeCrashStack();

} // namespace plat
