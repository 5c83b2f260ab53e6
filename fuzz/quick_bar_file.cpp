// Fuzzes the per-character quick-bar file: the input is written as the own
// character's file under "User" of a temporary game folder and loaded; a
// bar taken from it saves back to the same 72 bytes. The first input byte
// also picks the character name's bytes the file name is made from.
// Seeds: fuzz/corpus/quick_bar_file/: a whole file, a file of another id, a
// 71-byte file.
#include "FuzzSupport.h"
#include "app/ClientApp.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Setup {
    Setup() {
        dir = fuzz::ScratchFolder();
        std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", dir.c_str());
        g_InterfaceManager.m_nSelectedSlot = 2;
        g_Pc.m_MyEntry.nUnique = 0x01020304;
        std::strcpy(g_Pc.m_MyEntry.szName, "Aria");
    }
    std::string dir;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    CSkillManager& sm = g_SkillManager;
    // The file name of any name stays one name in the folder.
    const std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 12));
    const std::string file = CSkillManager::UserFileName(name);
    if (file.find('/') != std::string::npos || file == ".dat" || file.size() > 4 + 2 * 12 + 1 + 4)
        __builtin_trap();

    const std::filesystem::path user = std::filesystem::path(setup.dir) / "User";
    std::filesystem::create_directories(user);
    {
        std::ofstream out(user / "Aria.dat", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    sm.ClearTable();
    sm.LoadQuickBar();
    const bool bTaken = sm.m_nCurrentSkill[2] != -1 || sm.m_QuickSlots[2][0][0] != -1;
    if (bTaken && size < sizeof(QuickBarFile))
        __builtin_trap(); // a short file is never taken
    if (size == sizeof(QuickBarFile) && std::memcmp(data, "\x04\x03\x02\x01", 4) == 0) {
        sm.SaveQuickBar();
        std::ifstream in(user / "Aria.dat", std::ios::binary);
        const std::vector<char> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (back.size() != size || std::memcmp(back.data(), data, size) != 0)
            __builtin_trap(); // the bar saves back to the bytes it was read from
    }
    return 0;
}
