// The "Npc\\npctalk.dat" reader over arbitrary files, then the text macros
// over every text it read: byte 0 picks the current page (a macro page or
// not), byte 1 the conversation's dungeon, byte 2 the horse's kind and
// level; the rest is the file.
#include "EngineLibs/OBJ/HorseList.h"
#include "ui/windows/NpcTalkWindow.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

constexpr int kPages[] = {31, 32, 47, 48, 50, 138, 140, 142, 145, 278, 281, 12, -1, 614};

void CheckText(const char* psz, size_t nField) {
    if (::strnlen(psz, nField) >= nField)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    static std::vector<TalkPage> pages(CNpcTalkWindow::kPageCount);
    for (TalkPage& page : pages)
        page = TalkPage{};
    const std::string_view file(reinterpret_cast<const char*>(data + 3), size - 3);
    const int nCount = ReadTalkPages(file, pages.data(), CNpcTalkWindow::kPageCount);
    if (nCount < 1 || nCount > CNpcTalkWindow::kPageCount)
        __builtin_trap();

    CNpcTalkWindow& talk = g_NpcTalk;
    talk.m_nCurrentPageNumber = kPages[data[0] % std::size(kPages)];
    talk.m_byDungeon = data[1];
    g_HorseList.m_nCurrent = data[2] & 1 ? 0 : -1;
    g_HorseList.m_Horse[0].look = data[2];
    g_HorseList.m_Horse[0].level = data[2];
    char out[CNpcTalkWindow::kExpandSize + 16];
    std::memset(out, 0x5a, sizeof(out));
    for (int n = 0; n < nCount; ++n) {
        const TalkPage& page = pages[static_cast<size_t>(n)];
        CheckText(page.szText, sizeof(page.szText));
        if (page.byLoadedOptions > TalkPage::kOptionCount || page.byShownOptions != page.byLoadedOptions)
            __builtin_trap();
        talk.ExpandMacros(page.szText, out, true);
        if (std::strlen(out) >= CNpcTalkWindow::kExpandSize || out[CNpcTalkWindow::kExpandSize] != 0x5a)
            __builtin_trap();
        for (const TalkOption& option : page.Options) {
            CheckText(option.szText, sizeof(option.szText));
            talk.ExpandMacros(option.szText, out, false);
            if (std::strlen(out) >= CNpcTalkWindow::kExpandSize)
                __builtin_trap();
        }
    }
    return 0;
}
