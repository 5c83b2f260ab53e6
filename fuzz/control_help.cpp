// The control help "Interface\\ItfExplan.dat" (CControlHelp::ReadEntries):
// "menu", "title" and "info" lines of tab-separated words, '//' lines are
// comments. The input is the file; at most 64 entries are kept, every text
// ends within its field, and a hover over every read pair sizes its popup.
// Seeds: fuzz/corpus/control_help/ holds the sample's kind of file.
#include "FuzzSupport.h"

#include "app/FrameTime.h"
#include "ui/ControlHelp.h"

#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    if (!fuzz::OpenGameData({{"Interface\\ItfExplan.dat", file}}))
        return 0;
    CControlHelp& help = g_ControlHelp;
    help.Reset();
    // An empty member is no file.
    help.ReadEntries();
    g_FileManager.CloseAll();
    for (int i = 0; i < CControlHelp::kEntries; ++i) {
        const CControlHelp::HelpEntry& e = help.Entry(i);
        if (::strnlen(e.szTitle, sizeof(e.szTitle)) == sizeof(e.szTitle) ||
            ::strnlen(e.szInfo, sizeof(e.szInfo)) == sizeof(e.szInfo))
            __builtin_trap();
        if (e.nWindow == -1)
            continue;
        help.ClearHover();
        StoreFrameTime(1);
        help.OnHover(e.nWindow, e.nControl);
        StoreFrameTime(2);
        const int n = help.OnHover(e.nWindow, e.nControl);
        if (n < -1 || n >= CControlHelp::kEntries || help.PopupWidth() < 0.0f || help.PopupHeight() < 0.0f)
            __builtin_trap();
    }
    help.Reset();
    return 0;
}
