// "Etc\\GmWarpCommand.dat" through CPcManager::ReadWarpCommands (an
// exact-size copy of the input), then every word read looked up again.
#include "pack/PackFile.h"
#include "player/PcManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPackFile file;
    // An empty input still gets one byte, since malloc(0) may return null; m_nSize stays 0.
    file.m_pData = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (size > 0)
        std::memcpy(file.m_pData, data, size);
    file.m_nSize = static_cast<int32_t>(size);
    g_Pc.ReadWarpCommands(file);
    for (int i = 0; i < CPcManager::kWarpCommands; ++i) {
        const WarpCommand& w = g_Pc.m_WarpCommand[i];
        // Without a terminator inside the field, the std::string built below would read past it.
        if (strnlen(w.szWord, sizeof(w.szWord)) == sizeof(w.szWord))
            __builtin_trap();
        const int found = g_Pc.FindWarpCommand(("/" + std::string(w.szWord)).c_str());
        // A repeated word may resolve to an earlier row: with the same word in rows 2 and 5, 2 is
        // accepted for row 5, but 5 is not for row 2.
        if (found < -1 || found > i)
            __builtin_trap();
    }
    return 0;
}
