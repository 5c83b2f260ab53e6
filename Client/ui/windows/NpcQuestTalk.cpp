// The quest talk files, their pages merged behind the talk pages, and the
// quest actions of the conversation.
#include "app/DebugConsole.h"
#include "net/ClientSession.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/NpcRequests.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/TalkFileLines.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using talkfile::CopyText;
using talkfile::SplitLine;
constexpr size_t kQuestLineSize = talkfile::kLineSize;
// Marks the offered quest record as empty; DoQuestAction tests for it before it asks for a quest.
constexpr uint16_t kNoQuest = 30000;

// Talk page nTalkPages + n - 2, -1 when that is no talk page.
int QuestToTalkPage(int nTalkPages, int n) {
    const int t = nTalkPages + n - 2;
    return t >= 0 && t < CNpcTalkWindow::kPageCount ? t : -1;
}

// The next page of a merged option: -1 stays -1.
int16_t RemapNextPage(int nTalkPages, int nNext) {
    // Without the test, -1 would turn into a real page: 7 when there are 10 talk pages.
    return static_cast<int16_t>(nNext == -1 ? -1 : QuestToTalkPage(nTalkPages, nNext));
}

// The selected accepted quest, null when none is selected.
const QuestRecord* CurrentQuest() {
    // The index must lie below both the number of accepted quests and the size of their array.
    const int n = g_Pc.m_nQuestShown;
    if (n >= g_Pc.m_nQuestCount || n >= CPcManager::kAcceptedQuests)
        return nullptr;
    return &g_Pc.m_QuestRecord[n];
}

void ReportCurrentQuest() {
    if (const QuestRecord* pQuest = CurrentQuest())
        SendCP_Quest(3, pQuest->Class(), pQuest->QuestNumber());
}

void SendClassChange(int nClass) {
    ClassChangeMsg msg = {};
    msg.byClass = static_cast<uint8_t>(nClass);
    g_Session.SendRequest(CM_356, reinterpret_cast<uint8_t*>(&msg), sizeof(msg));
}

} // namespace

// Parses lines by their first character: ':' opens a page with its number and option count, 'T'
// sets its text, 'A' adds an option. Other lines are ignored. pages must hold kQuestPageCount
// entries; all are reset first. nTalkPages is needed to turn the accept and decline pages into
// talk pages.
QuestTalkResult ReadQuestTalkPages(std::string_view file, QuestTalkPage* pages, int nTalkPages) {
    QuestTalkResult result;
    for (int i = 0; i < CNpcTalkWindow::kQuestPageCount; ++i)
        pages[i] = QuestTalkPage{};
    QuestTalkPage* pPage = nullptr;
    int nOption = 0;
    size_t pos = 0;
    while (pos < file.size()) {
        size_t end = file.find('\n', pos);
        if (end == std::string_view::npos)
            end = file.size();
        char szLine[kQuestLineSize] = {};
        // Copies one byte less than the buffer, which starts zeroed, so a long line is cut but
        // stays terminated.
        std::memcpy(szLine, file.data() + pos, std::min(end - pos, kQuestLineSize - 1));
        // Moved on before the line is handled, so the continue below cannot loop on the same line.
        pos = end + 1;
        char* apszFields[6] = {};
        const char byRecord = szLine[0];
        if (byRecord == ':') {
            const int n = SplitLine(szLine + 1, apszFields, 2);
            const int nPage = talkfile::Field(apszFields, n, 0);
            // Cleared first, so the lines after an invalid page number are dropped instead of
            // landing in the previous page.
            pPage = nullptr;
            if (nPage < 0 || nPage >= CNpcTalkWindow::kQuestPageCount)
                continue;
            pPage = &pages[nPage];
            // The count comes from this line, not from the number of 'A' lines, and is held to the
            // five options a page has.
            pPage->byOptionCount =
                static_cast<uint8_t>(std::clamp<int>(talkfile::Field(apszFields, n, 1), 0, 5));
            nOption = 0;
            // Follows the last valid page read, not the highest: pages 0, 1 and 4 in that order
            // give 5.
            result.nPageCount = nPage + 1;
        } else if (byRecord == 'T' && pPage != nullptr) {
            if (SplitLine(szLine + 1, apszFields, 1) == 1)
                CopyText(pPage->szText, sizeof(pPage->szText), apszFields[0]);
            else
                pPage->szText[0] = '\0';
        } else if (byRecord == 'A' && pPage != nullptr && nOption < 5) {
            const int n = SplitLine(szLine + 1, apszFields, 6);
            TalkOption& option = pPage->Options[nOption++];
            option = TalkOption{};
            if (n >= 1)
                CopyText(option.szText, sizeof(option.szText), apszFields[0]);
            option.nNextPage = static_cast<int16_t>(talkfile::Field(apszFields, n, 1));
            option.nAction = static_cast<int16_t>(talkfile::Field(apszFields, n, 2));
            // Option 102 names the accept and decline pages in its fields 3 and 4. If several
            // options do, the last one counts.
            if (option.nAction == 102 && n >= 5) {
                result.nAcceptPage = QuestToTalkPage(nTalkPages, talkfile::Field(apszFields, n, 3));
                result.nDeclinePage = QuestToTalkPage(nTalkPages, talkfile::Field(apszFields, n, 4));
            }
        }
    }
    return result;
}

// The talk file must be loaded before this, because m_nPageCount decides where the quest pages
// will go.
void CNpcTalkWindow::LoadQuestTalk(int nQuest) {
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "Etc\\Quest\\%d.qtk", static_cast<uint16_t>(nQuest));
    CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
    if (pFile == nullptr) {
        // No quest talk: the previous file's pages are not offered here.
        g_Pc.m_QuestRecord[3].m_State.wQuest = kNoQuest;
        for (QuestTalkPage& page : m_QuestPages)
            page = QuestTalkPage{};
        m_nQuestPageCount = 0;
        m_nQuestAcceptPage = m_nQuestDeclinePage = -1;
        g_DebugConsole.Log("\n NpcTalk : %s missing", szPath);
        return;
    }
    const std::string_view file(reinterpret_cast<const char*>(pFile->m_pData),
                                static_cast<size_t>(std::max(pFile->m_nSize, 0)));
    // The view points into the file's data, so the file may be closed only after parsing; the
    // pages hold copies.
    const QuestTalkResult result = ReadQuestTalkPages(file, m_QuestPages, m_nPageCount);
    g_FileManager.CloseDataFile(pFile);
    m_nQuestPageCount = result.nPageCount;
    // A file that names neither page leaves the values set earlier in place.
    if (result.nAcceptPage != -1 || result.nDeclinePage != -1) {
        m_nQuestAcceptPage = result.nAcceptPage;
        m_nQuestDeclinePage = result.nDeclinePage;
    }
}

void CNpcTalkWindow::MergeQuestPages(int nState, bool bAddOption) {
    // Pages 0 to 2 are not merged. The first options of pages 0 and 1 serve below as the entry
    // into the quest talk.
    for (int n = 3; n < m_nQuestPageCount && n < kQuestPageCount; ++n) {
        const int t = QuestToTalkPage(m_nPageCount, n);
        if (t < 0)
            continue;
        const QuestTalkPage& quest = m_QuestPages[n];
        TalkPage& page = m_Pages[t];
        page.byLoadedOptions = page.byShownOptions = quest.byOptionCount;
        // The target's size is copied, so the quest page's text field must be at least as large.
        std::memcpy(page.szText, quest.szText, sizeof(page.szText));
        for (int i = 0; i < 5; ++i) {
            TalkOption& option = page.Options[i];
            option.nAction = quest.Options[i].nAction;
            std::memcpy(option.szText, quest.Options[i].szText, sizeof(option.szText));
            option.nNextPage = RemapNextPage(m_nPageCount, quest.Options[i].nNextPage);
        }
    }
    if (!bAddOption || m_pCurrentPage == nullptr || m_pCurrentPage->byShownOptions == 0)
        return;
    // Overwrites the last shown option instead of adding one: with 4 shown, it is Options[3]. The
    // test for 0 above keeps the index from becoming -1.
    TalkOption& entry =
        m_pCurrentPage->Options[std::min<int>(m_pCurrentPage->byShownOptions, TalkPage::kOptionCount) - 1];
    if (nState == 1 || nState == 3) {
        const TalkOption& first = m_QuestPages[0].Options[0];
        std::memcpy(entry.szText, first.szText, sizeof(entry.szText));
        entry.nAction = first.nAction;
        entry.nNextPage = RemapNextPage(m_nPageCount, first.nNextPage);
    } else if (nState == 2) {
        const TalkOption& first = m_QuestPages[1].Options[0];
        std::memcpy(entry.szText, first.szText, sizeof(entry.szText));
        entry.nAction = first.nAction;
        // The link in the file is not used in this state; the option works through its action
        // alone.
        entry.nNextPage = -1;
    }
}

void CNpcTalkWindow::DoQuestAction(int nCode) {
    CInterfaceManager& ui = g_InterfaceManager;
    const PcTableEntry& own = g_Pc.m_MyEntry;
    const int nClass = own.nJob;
    const int nLevel = ui.m_Status.nLevel;
    switch (nCode) {
    case 100: {
        const QuestRecord& offered = g_Pc.m_QuestRecord[3];
        if (offered.QuestNumber() == kNoQuest)
            return;
        // 0 means that the quest may be taken. Other results choose a notice below, and one
        // without a case closes the window silently.
        const int nReason = g_Pc.CheckQuestCondition(offered.RequirementKind());
        Close();
        if (nReason == 0) {
            SendCP_Quest(1, offered.Class(), offered.QuestNumber());
            return;
        }
        int nText = -1;
        switch (nReason) {
        case 1:
        case 2:
        case 14:
            nText = 194;
            break;
        case 3:
            nText = 198;
            break;
        case 4:
            nText = 197;
            break;
        case 5:
            nText = 199;
            break;
        case 6:
            nText = 200;
            break;
        case 100:
            nText = 195;
            break;
        default:
            break;
        }
        if (nText >= 0)
            ui.PostNotice(ui.m_SysMsgTable[nText].szText, 0);
        return;
    }
    case 102: {
        const QuestRecord* pQuest = CurrentQuest();
        if (pQuest == nullptr)
            return;
        // The repeatable quests 502 and 513 are handed in here by their class.
        const uint16_t wQuest = pQuest->QuestNumber();
        if (pQuest->Class() == 3 && (wQuest == 502 || wQuest == 513)) {
            // For classes 0 and 4 no request is sent; the window just closes.
            if (nClass != 0 && nClass != 4)
                SendCP_Quest(3, 3, wQuest);
            Close();
            return;
        }
        // Unlike the two quests above, this leaves the window open.
        ReportCurrentQuest();
        return;
    }
    case 103: {
        const QuestRecord* pQuest = CurrentQuest();
        if (pQuest == nullptr) {
            ShowTalkPage(GetAnswerPage(2));
            return;
        }
        m_bQuestReport = 1;
        SendCP_Quest(5, pQuest->Class(), pQuest->QuestNumber());
        return;
    }
    case 110:
        Close();
        return;
    case 111:
    case 112:
        // The quest is reported first, whichever branch follows.
        ReportCurrentQuest();
        if (nClass == 1 || nClass == 2) {
            ShowTalkPage(2);
        } else if (nLevel < 10) {
            ShowTalkPage(6);
        } else {
            Close();
            // The new class is built from the old one: class 3 gives 49 for code 111 and 50 for
            // 112, class 0 gives 1 and 2.
            SendClassChange(nClass * 16 + (nCode == 111 ? 1 : 2));
        }
        return;
    case 113:
    case 114:
        ReportCurrentQuest();
        if (nClass == 5 || nClass == 6) {
            ShowTalkPage(14);
        } else if (nLevel < 10) {
            ShowTalkPage(18);
        } else {
            Close();
            // Here the new class is fixed and does not depend on the old one.
            SendClassChange(nCode == 113 ? 5 : 6);
        }
        return;
    default:
        // Codes 115 to 120 ask for classes 7 to 12, without a quest report or a level test.
        if (nCode >= 115 && nCode <= 120) {
            Close();
            SendClassChange(nCode - 108);
        }
        return;
    }
}
