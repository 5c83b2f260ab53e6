// The ".qtk" reader over arbitrary files, then the merge of the pages it
// read behind the talk pages: byte 0 picks the talk page count (near the end
// of the talk pages or not) and byte 1 the quest state of the entry option;
// the rest is the file.
#include "ui/windows/NpcTalkWindow.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

void CheckQuestText(const char* psz, size_t nField) {
    if (::strnlen(psz, nField) >= nField)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    CNpcTalkWindow& talk = g_NpcTalk;
    const int nTalkPages = data[0] & 1 ? CNpcTalkWindow::kPageCount - (data[0] >> 1) % 16 : data[0];
    const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);
    const QuestTalkResult r = ReadQuestTalkPages(file, talk.m_QuestPages, nTalkPages);
    if (r.nPageCount < 0 || r.nPageCount > CNpcTalkWindow::kQuestPageCount)
        __builtin_trap();
    for (int p : {r.nAcceptPage, r.nDeclinePage})
        if (p < -1 || p >= CNpcTalkWindow::kPageCount)
            __builtin_trap();
    for (const QuestTalkPage& page : talk.m_QuestPages) {
        CheckQuestText(page.szText, sizeof(page.szText));
        if (page.byOptionCount > 5)
            __builtin_trap();
        for (const TalkOption& option : page.Options)
            CheckQuestText(option.szText, sizeof(option.szText));
    }
    talk.m_nPageCount = nTalkPages;
    talk.m_nQuestPageCount = r.nPageCount;
    talk.m_pCurrentPage = &talk.m_Pages[data[1] % CNpcTalkWindow::kPageCount];
    talk.m_pCurrentPage->byShownOptions = static_cast<uint8_t>(data[1] % 8);
    talk.MergeQuestPages(data[1] >> 4, true);
    for (const TalkPage& page : talk.m_Pages) {
        CheckQuestText(page.szText, sizeof(page.szText));
        for (const TalkOption& option : page.Options)
            if (option.nNextPage < -1 || option.nNextPage >= CNpcTalkWindow::kPageCount)
                __builtin_trap();
    }
    talk.m_pCurrentPage = nullptr;
    return 0;
}
