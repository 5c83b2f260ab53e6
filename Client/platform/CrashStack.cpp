/*
 * Walks the stack of the calling thread and turns code addresses into module names, function names
 * and section offsets. A walk loads /proc/self/maps into g_mappings, lets the unwinder fill
 * g_walk, derives each frame's return address, frame address and stack words, then reads symbols
 * from the ELF files that the frames lie in. The look-ups of a logical address and of the program
 * start use the same mapping table. That table and its path pool are rewritten by each reload, so
 * a Mapping pointer holds only until the next LoadMappings.
 */
#include "platform/CrashStack.h"

#include "platform/CrashHandler.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>
#include <unwind.h>

namespace plat {
namespace {

// ---- The process's mappings, read from /proc/self/maps.

constexpr uint32_t kNoPath = 0xFFFFFFFFu;

// One line of the maps file; it covers start up to, but not including, end. The path is a position
// in g_pathPool, or kNoPath for a mapping without one.
struct Mapping {
    uint64_t start;
    uint64_t end;
    uint64_t offset; // file offset of start
    uint32_t pathPos;
    bool readable;
    bool executable;
};

constexpr int kMaxMappings = 4096;
constexpr size_t kPathPoolSize = 128 * 1024;

Mapping g_mappings[kMaxMappings];
int g_mappingCount = 0;
char g_pathPool[kPathPoolSize];
size_t g_pathPoolUsed = 0;

const char* PathOf(const Mapping& m) {
    return m.pathPos == kNoPath ? nullptr : g_pathPool + m.pathPos;
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Reads hex digits and leaves p on the first character that is none: "1f-" gives 31 and stops at
// the dash. False when there was no digit at all.
bool ParseHex(const char*& p, uint64_t& value) {
    value = 0;
    const char* start = p;
    for (;; ++p) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return p != start;
}

// Passes leading blanks and then one field. It stops at the end of the line, so a line that lacks
// fields leaves p on the terminator.
void SkipField(const char*& p) {
    while (*p == ' ')
        ++p;
    while (*p != ' ' && *p != '\0')
        ++p;
}

// One line: "start-end perms offset dev inode   path".
void AddMapping(const char* line) {
    // Mappings beyond the table's size are dropped; addresses in them are then treated as
    // unmapped.
    if (g_mappingCount >= kMaxMappings)
        return;
    Mapping m{};
    const char* p = line;
    if (!ParseHex(p, m.start) || *p++ != '-' || !ParseHex(p, m.end) || *p++ != ' ')
        return;
    // Four permission letters and a blank must follow, which makes the fixed indexes below valid.
    if (std::strlen(p) < 5 || p[4] != ' ')
        return;
    m.readable = p[0] == 'r';
    m.executable = p[2] == 'x';
    p += 5;
    if (!ParseHex(p, m.offset))
        return;
    SkipField(p); // device
    SkipField(p); // inode
    while (*p == ' ')
        ++p;
    m.pathPos = kNoPath;
    if (*p != '\0') {
        const size_t len = std::strlen(p);
        const Mapping* prev = g_mappingCount > 0 ? &g_mappings[g_mappingCount - 1] : nullptr;
        // Neighbouring mappings of one file share a single copy of the path. They then have the
        // same pathPos, which ResolveModule compares to tell whether two frames belong to one
        // module.
        if (prev != nullptr && prev->pathPos != kNoPath && std::strcmp(PathOf(*prev), p) == 0) {
            m.pathPos = prev->pathPos;
        } else if (g_pathPoolUsed + len + 1 <= kPathPoolSize) {
            // When the pool is full the mapping is still kept, with kNoPath: its range and
            // permissions remain usable, but its frames get no module name.
            std::memcpy(g_pathPool + g_pathPoolUsed, p, len + 1);
            m.pathPos = static_cast<uint32_t>(g_pathPoolUsed);
            g_pathPoolUsed += len + 1;
        }
    }
    g_mappings[g_mappingCount++] = m;
}

void LoadMappings() {
    g_mappingCount = 0;
    g_pathPoolUsed = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Static, so these 5 KB take no room on the signal stack; it also means two calls must not
    // overlap.
    static char chunk[4096];
    static char line[1024];
    size_t lineLen = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        // An interrupted read is repeated; the end of the file or another error ends the loop with
        // the mappings read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // A line may be split between two reads, so line and lineLen carry over from one chunk to
        // the next. Bytes past the first 1023 of a line are skipped until its newline, which cuts
        // an overlong path.
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] == '\n') {
                line[lineLen] = '\0';
                AddMapping(line);
                lineLen = 0;
            } else if (lineLen < sizeof(line) - 1) {
                line[lineLen++] = chunk[i];
            }
        }
    }
    // Takes a last line that has no newline.
    if (lineLen > 0) {
        line[lineLen] = '\0';
        AddMapping(line);
    }
    ::close(fd);
}

const Mapping* FindMapping(uint64_t address) {
    for (int i = 0; i < g_mappingCount; ++i)
        if (address >= g_mappings[i].start && address < g_mappings[i].end)
            return &g_mappings[i];
    return nullptr;
}

// The whole range must lie in one mapping: with 16 bytes left before its end, a request for 32 is
// refused even if the next mapping is readable. The subtraction cannot wrap, as FindMapping
// returns only a mapping whose end is above the address.
bool IsReadable(uint64_t address, uint64_t size) {
    const Mapping* m = FindMapping(address);
    return m != nullptr && m->readable && m->end - address >= size;
}

// ---- Module files.

size_t ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
    // Repeats short reads until size bytes are there. A smaller result means end of file or an
    // error, so callers compare it with what they asked for.
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

constexpr int kMaxSections = 512;
Elf64_Shdr g_sections[kMaxSections];

// An ELF module file with its section headers (in g_sections: one file at a time).
class ModuleFile {
public:
    ~ModuleFile() { Close(); }

    bool Open(const char* path) {
        Close();
        // Only absolute paths name a file; entries such as [stack] or [vdso] are turned away here.
        if (path == nullptr || path[0] != '/')
            return false;
        m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        Elf64_Ehdr eh;
        // The headers are read straight into Elf64 structures, so the class and the entry size
        // must match them. A file without section headers is refused too.
        if (ReadAt(m_fd, &eh, sizeof(eh), 0) != sizeof(eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
            eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0) {
            Close();
            return false;
        }
        // Sections past the table's size are left out; m_count is the limit that Locate and
        // FindSymbols keep to.
        m_count = eh.e_shnum < kMaxSections ? eh.e_shnum : kMaxSections;
        const size_t bytes = static_cast<size_t>(m_count) * sizeof(Elf64_Shdr);
        if (ReadAt(m_fd, g_sections, bytes, eh.e_shoff) != bytes) {
            Close();
            return false;
        }
        return true;
    }

    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_count = 0;
    }

    // The loaded section that holds a file offset: its number, the offset in
    // it and the address the module's symbols use for that byte.
    bool Locate(uint64_t fileOffset, uint32_t& section, uint64_t& offsetInSection,
                uint64_t& symbolAddress) const {
        // Section 0 is the reserved null entry of ELF, so the search starts at 1.
        for (int i = 1; i < m_count; ++i) {
            const Elf64_Shdr& s = g_sections[i];
            // A NOBITS section such as .bss has no bytes in the file, so its offset range could
            // wrongly cover those of another section.
            if (!(s.sh_flags & SHF_ALLOC) || s.sh_type == SHT_NOBITS || s.sh_size == 0)
                continue;
            // Comparing the difference with the size avoids a sum of offset and size that could
            // wrap.
            if (fileOffset >= s.sh_offset && fileOffset - s.sh_offset < s.sh_size) {
                section = static_cast<uint32_t>(i);
                offsetInSection = fileOffset - s.sh_offset;
                symbolAddress = s.sh_addr + offsetInSection;
                return true;
            }
        }
        return false;
    }

    // The symbol and string tables: the full table, else the dynamic one.
    bool FindSymbols(const Elf64_Shdr*& symbols, const Elf64_Shdr*& strings) const {
        constexpr uint32_t kTypes[] = {SHT_SYMTAB, SHT_DYNSYM};
        for (uint32_t type : kTypes) {
            for (int i = 1; i < m_count; ++i) {
                const Elf64_Shdr& s = g_sections[i];
                // Entries are later read directly as Elf64_Sym, hence the size check. The linked
                // string table must be among the headers that were loaded, or indexing g_sections
                // with sh_link would leave the valid part.
                if (s.sh_type != type || s.sh_entsize != sizeof(Elf64_Sym) || s.sh_link == 0 ||
                    s.sh_link >= static_cast<uint32_t>(m_count) ||
                    g_sections[s.sh_link].sh_type != SHT_STRTAB)
                    continue;
                symbols = &s;
                strings = &g_sections[s.sh_link];
                return true;
            }
        }
        return false;
    }

    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
    int m_count = 0;
};

// ---- Stack walk.

// Stack words are read as they are, beside the sanitizers' shadow bookkeeping.
__attribute__((no_sanitize_address)) void CopyStackWords(uint64_t* out, uint64_t address, int count) {
    // Volatile makes each word a load of its own, so the loop is not replaced by a call to memcpy.
    // The caller must have checked the range with IsReadable.
    const volatile uint64_t* words = reinterpret_cast<const volatile uint64_t*>(address);
    for (int i = 0; i < count; ++i)
        out[i] = words[i];
}

// The frame handed to the caller plus the walk's working data. pending means the module's file has
// not been tried yet, located that symbolAddress is valid, and found that nameOffset is valid.
struct WalkFrame {
    CrashFrame frame;
    uint64_t stackPointer;
    bool exact;             // the pc is the instruction itself, not a return address
    const Mapping* mapping; // null when the pc lies in no mapping
    uint64_t symbolAddress; // the pc (or the call before a return address) in the module's symbol space
    bool located;
    bool pending;
    bool found;
    uint32_t nameOffset;
};

// One entry more than the largest result, for the extra frame that supplies the last return
// address.
WalkFrame g_walk[kMaxCrashFrames + 1];
char g_symbolNames[kMaxCrashFrames + 1][kMaxCrashSymbolName + 1];
Elf64_Sym g_symbolChunk[64 * 1024 / sizeof(Elf64_Sym)];

// What the unwinder callback keeps between frames. skip counts only when startPc is 0; otherwise
// frames are passed over until startPc turns up.
struct WalkState {
    uint64_t startPc;
    int skip;
    bool started;
    int count;
    int max;
};

// Called by the unwinder for each frame, innermost first. Frames before the start are passed over,
// later ones go into g_walk until max is reached; _URC_NO_REASON asks for the next frame.
_Unwind_Reason_Code OnUnwindFrame(struct _Unwind_Context* context, void* arg) {
    auto* state = static_cast<WalkState*>(arg);
    int beforeInstruction = 0;
    const uint64_t pc = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (pc == 0)
        return _URC_END_OF_STACK;
    if (!state->started) {
        if (state->startPc == 0) {
            if (state->skip > 0) {
                --state->skip;
                return _URC_NO_REASON;
            }
        } else if (pc != state->startPc) {
            // These are the frames of the crash handler itself, which lie above the faulting one.
            return _URC_NO_REASON;
        }
        // The faulting pc is the instruction itself, so it is marked exact and not moved back by
        // one as a return address is.
        state->started = true;
        beforeInstruction = 1;
    }
    if (state->count >= state->max)
        return _URC_END_OF_STACK;
    WalkFrame& w = g_walk[state->count++];
    w = WalkFrame{};
    w.frame.qwPc = pc;
    w.stackPointer = _Unwind_GetCFA(context);
    w.exact = beforeInstruction != 0;
    return _URC_NO_REASON;
}

// Finds the function symbols of the frames that lie in the module of frame first.
void ResolveModule(int first, int count) {
    // Module identity is the path position. All frames of this module are cleared at once and
    // before the file is opened, so it is read a single time and a file that fails to open is not
    // tried again.
    const uint32_t pathPos = g_walk[first].mapping->pathPos;
    for (int i = first; i < count; ++i)
        if (g_walk[i].pending && g_walk[i].mapping->pathPos == pathPos)
            g_walk[i].pending = false;
    ModuleFile file;
    if (!file.Open(PathOf(*g_walk[first].mapping)))
        return;
    int pending = 0;
    for (int i = first; i < count; ++i) {
        WalkFrame& w = g_walk[i];
        if (w.mapping == nullptr || w.mapping->pathPos != pathPos)
            continue;
        // A return address points after its call. If that call ends a function, the address
        // already belongs to the next one; one byte back is still inside the call.
        const uint64_t pc = w.exact ? w.frame.qwPc : w.frame.qwPc - 1;
        uint32_t section;
        uint64_t offset;
        // Address to file offset to symbol address: with a mapping at 0x7000 for file offset
        // 0x1000, pc 0x7010 is file offset 0x1010. In a section at offset 0x1000 with address
        // 0x2000 that gives 0x2010.
        w.located = file.Locate(pc - w.mapping->start + w.mapping->offset, section, offset, w.symbolAddress);
        pending += w.located;
    }
    const Elf64_Shdr* symbols = nullptr;
    const Elf64_Shdr* strings = nullptr;
    if (pending == 0 || !file.FindSymbols(symbols, strings))
        return;
    const uint64_t total = symbols->sh_size / sizeof(Elf64_Sym);
    const uint64_t chunk = sizeof(g_symbolChunk) / sizeof(Elf64_Sym);
    // The table is read in pieces of 2730 symbols (64 KiB at 24 bytes each), and reading stops
    // once each located frame has its function.
    for (uint64_t base = 0; base < total && pending > 0; base += chunk) {
        const uint64_t n = total - base < chunk ? total - base : chunk;
        const size_t bytes = static_cast<size_t>(n * sizeof(Elf64_Sym));
        if (ReadAt(file.Fd(), g_symbolChunk, bytes, symbols->sh_offset + base * sizeof(Elf64_Sym)) != bytes)
            break;
        for (uint64_t k = 0; k < n; ++k) {
            const Elf64_Sym& s = g_symbolChunk[k];
            const unsigned type = ELF64_ST_TYPE(s.st_info);
            if ((type != STT_FUNC && type != STT_GNU_IFUNC) || s.st_shndx == SHN_UNDEF || s.st_size == 0)
                continue;
            for (int i = first; i < count; ++i) {
                WalkFrame& w = g_walk[i];
                if (!w.located || w.found || w.mapping->pathPos != pathPos)
                    continue;
                // The first function in table order that covers the address wins; aliases later in
                // the table are ignored.
                if (w.symbolAddress >= s.st_value && w.symbolAddress - s.st_value < s.st_size) {
                    w.found = true;
                    w.nameOffset = s.st_name;
                    --pending;
                }
            }
        }
    }
    for (int i = first; i < count; ++i) {
        WalkFrame& w = g_walk[i];
        if (!w.found || w.mapping->pathPos != pathPos || w.nameOffset >= strings->sh_size)
            continue;
        // The read ends at the string table's end or after 488 bytes, which leaves room for the
        // terminator in the 489-byte slot. Bytes behind the name's own terminator do no harm.
        uint64_t room = strings->sh_size - w.nameOffset;
        if (room > kMaxCrashSymbolName)
            room = kMaxCrashSymbolName;
        char* name = g_symbolNames[i];
        const size_t got =
            ReadAt(file.Fd(), name, static_cast<size_t>(room), strings->sh_offset + w.nameOffset);
        name[got] = '\0';
        // An empty name, or a read that gave nothing, leaves pszSymbol null.
        if (name[0] != '\0')
            w.frame.pszSymbol = name;
    }
}

} // namespace

int CrashWalkStack(uint64_t qwStartPc, uint64_t qwStackPointer, CrashFrame* pFrames, int nMaxFrames) {
    if (pFrames == nullptr || nMaxFrames <= 0)
        return 0;
    if (nMaxFrames > kMaxCrashFrames)
        nMaxFrames = kMaxCrashFrames;
    LoadMappings();

    // One frame more than asked for gives the return address of the last one.
    WalkState state{qwStartPc, 1, false, 0, nMaxFrames + 1};
    // The first frame reported is CrashWalkStack itself, which is what the skip of 1 passes over
    // when no start address is given.
    _Unwind_Backtrace(OnUnwindFrame, &state);
    int count = state.count;
    const bool walked = state.started;
    // The unwinder never met the faulting instruction, for example after a jump to a bad address;
    // the one frame is built from the caller's values.
    if (!walked && qwStartPc != 0) {
        g_walk[0] = WalkFrame{};
        g_walk[0].frame.qwPc = qwStartPc;
        g_walk[0].stackPointer = qwStackPointer;
        g_walk[0].exact = true;
        count = 1;
    }

    // The unwinder gives each frame's stack pointer; a frame's canonical frame
    // address (just above its return address) is its caller's stack pointer.
    for (int i = 0; i < count; ++i) {
        WalkFrame& w = g_walk[i];
        w.frame.qwReturn = i + 1 < count ? g_walk[i + 1].frame.qwPc : 0;
        // The outermost frame of a completed walk has no caller to take the address from and gets
        // 0; the single substitute frame uses its own stack pointer.
        w.frame.qwFrame = i + 1 < count ? g_walk[i + 1].stackPointer : (walked ? 0 : w.stackPointer);
        if (IsReadable(w.frame.qwFrame, sizeof(w.frame.qwParams)))
            CopyStackWords(w.frame.qwParams, w.frame.qwFrame, 4);
        w.mapping = FindMapping(w.exact ? w.frame.qwPc : w.frame.qwPc - 1);
        if (w.mapping != nullptr && w.mapping->pathPos != kNoPath) {
            w.frame.pszModule = BaseName(PathOf(*w.mapping));
            w.pending = true;
        }
    }
    // The extra frame has given its pc and stack pointer to the one before it and is dropped
    // before symbols are looked up.
    if (count > nMaxFrames)
        count = nMaxFrames;
    for (int i = 0; i < count; ++i)
        if (g_walk[i].pending)
            ResolveModule(i, count);
    for (int i = 0; i < count; ++i)
        pFrames[i] = g_walk[i].frame;
    return count;
}

// Uses the same path as a walk: mapping, file offset, then section. The section and offset are set
// only on success, and the path is written last, so a failure leaves the buffer as it was.
bool CrashLogicalAddress(uint64_t qwAddress, char* pszPath, size_t nPathSize, uint32_t& dwSection,
                         uint64_t& qwOffset) {
    LoadMappings();
    const Mapping* m = FindMapping(qwAddress);
    if (m == nullptr || m->pathPos == kNoPath)
        return false;
    ModuleFile file;
    if (!file.Open(PathOf(*m)))
        return false;
    uint64_t symbolAddress;
    if (!file.Locate(qwAddress - m->start + m->offset, dwSection, qwOffset, symbolAddress))
        return false;
    if (pszPath != nullptr && nPathSize > 0) {
        size_t len = std::strlen(PathOf(*m));
        if (len > nPathSize - 1)
            len = nPathSize - 1;
        std::memcpy(pszPath, PathOf(*m), len);
        pszPath[len] = '\0';
    }
    return true;
}

// Reuses mappings already loaded, so names from an earlier walk stay valid. The kernel lists
// mappings by rising address, so the first executable one with the program's path is the lowest.
uint64_t CrashProgramCodeStart() {
    if (g_mappingCount == 0)
        LoadMappings();
    const char* program = CrashProgramPath();
    if (program[0] == '\0')
        return 0;
    for (int i = 0; i < g_mappingCount; ++i) {
        const Mapping& m = g_mappings[i];
        if (m.executable && m.pathPos != kNoPath && std::strcmp(PathOf(m), program) == 0)
            return m.start;
    }
    return 0;
}

// With skip 0 and max 1 the first callback stores one frame in g_walk and the second ends the
// walk.
void PrimeCrashStack() {
    // The unwinder's first walk may load and set up what it needs.
    WalkState state{0, 0, false, 0, 1};
    _Unwind_Backtrace(OnUnwindFrame, &state);
}

} // namespace plat
