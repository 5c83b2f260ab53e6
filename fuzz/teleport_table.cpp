// The "teleport.dat" reader over arbitrary files: every set keeps at most
// 40 entries and every name ends within its field.
#include "ui/windows/TeleportList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TeleportDestinations sets[CTeleportList::kSetCount];
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const int nRead = ReadTeleportTable(file, sets);
    int nCounted = 0;
    for (const TeleportDestinations& set : sets) {
        if (set.byCount > TeleportDestinations::kMaxEntries)
            __builtin_trap();
        nCounted += set.byCount;
        for (const TeleportEntry& entry : set.Entries)
            if (::strnlen(entry.szName, sizeof(entry.szName)) >= sizeof(entry.szName))
                __builtin_trap();
    }
    if (nRead < nCounted)
        __builtin_trap();
    return 0;
}
