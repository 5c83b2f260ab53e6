// The automatic buff items "interface\\item\\AutoBuffItem.dat"
// (CInterfaceManager::LoadAutoBuffItems, read from the game's data through
// the folder archive of "interface\\item\\"): lines of a label and an item
// code, '//' lines are comments. The input is the file; at most 64 codes
// are kept and the lookup stops at the first empty one.
// Seeds: fuzz/corpus/auto_buff_items/ holds a list with comments.
#include "FuzzSupport.h"

#include "ui/InterfaceManager.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    if (!fuzz::OpenGameData({{"interface\\item\\AutoBuffItem.dat", file}}))
        return 0;
    CInterfaceManager& ui = g_InterfaceManager;
    const int result = ui.LoadAutoBuffItems("");
    g_FileManager.CloseAll();
    if (result != 0 && result != 1)
        __builtin_trap();
    for (int32_t code : ui.m_AutoBuffItems) {
        if (code == 0)
            break;
        if (!ui.IsAutoBuffItem(code))
            __builtin_trap();
    }
    ui.IsAutoBuffItem(0);
    ui.IsAutoBuffItem(-1);
    return 0;
}
