// The conversation window: loading the talk pages, opening a conversation,
// hovering and choosing options, moving between pages and closing.
#include "ui/windows/NpcTalkWindow.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/InputManager.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/TextFont.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/TalkFileLines.h"
#include "world/Map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

int g_nLastServiceNpcKind = 0;
int g_nLastServiceNpcId = 0;

namespace {

using talkfile::CopyText;
using talkfile::Field;
using talkfile::SplitLine;
constexpr size_t kTalkLineSize = talkfile::kLineSize;
constexpr float kTalkDistance = 64.0f;

bool IsNullOption(const TalkOption& option) {
    return std::strcmp(option.szText, "NULL") == 0;
}

} // namespace

// The page and option slot set by a ':' line carry over to the 'T' and 'A' lines after it, so the
// order of lines matters. Nothing is cleared here beyond what a record overwrites, so the caller
// empties the pages first.
int ReadTalkPages(std::string_view file, TalkPage* pages, int nPageCount) {
    int nHighest = 0;
    TalkPage* pPage = nullptr;
    int nOption = 0;
    size_t pos = 0;
    while (pos < file.size()) {
        size_t end = file.find('\n', pos);
        if (end == std::string_view::npos)
            end = file.size();
        // A line longer than the reader's 600 bytes keeps its first 599.
        char szLine[kTalkLineSize] = {};
        const size_t nLength = std::min(end - pos, kTalkLineSize - 1);
        std::memcpy(szLine, file.data() + pos, nLength);
        // Continues after the real line end, not after the copied bytes, so the tail of a cut line
        // is never read as a record of its own.
        pos = end + 1;
        char* apszFields[5] = {};
        const char byRecord = szLine[0];
        if (byRecord == ':') {
            const int n = SplitLine(szLine + 1, apszFields, 2);
            const int nPage = Field(apszFields, n, 0);
            // Cleared before the range check, so lines under a rejected page number cannot land on
            // the page before it.
            pPage = nullptr;
            if (nPage < 0 || nPage >= nPageCount)
                continue;
            pPage = &pages[nPage];
            // A missing count reads -1 and becomes 0, and a count of 9 becomes 7. This number
            // alone decides how many options show: 'A' lines beyond it, up to the seventh, are
            // stored but stay hidden.
            const int nCount = std::clamp<int>(Field(apszFields, n, 1), 0, TalkPage::kOptionCount);
            pPage->byLoadedOptions = pPage->byShownOptions = static_cast<uint8_t>(nCount);
            nOption = 0;
            nHighest = std::max(nHighest, nPage);
        } else if (byRecord == 'T' && pPage != nullptr) {
            if (SplitLine(szLine + 1, apszFields, 1) == 1)
                CopyText(pPage->szText, sizeof(pPage->szText), apszFields[0]);
            else
                pPage->szText[0] = '\0';
        } else if (byRecord == 'A' && pPage != nullptr && nOption < TalkPage::kOptionCount) {
            const int n = SplitLine(szLine + 1, apszFields, 4);
            TalkOption& option = pPage->Options[nOption++];
            // Reset first, so an 'A' line without text leaves an empty option instead of the text
            // of an earlier record for the same slot.
            option = TalkOption{};
            if (n >= 1)
                CopyText(option.szText, sizeof(option.szText), apszFields[0]);
            option.nNextPage = Field(apszFields, n, 1);
            option.nAction = Field(apszFields, n, 2);
            option.nParam = Field(apszFields, n, 3);
        }
    }
    // The highest number counts, not the number of ':' lines: pages 0, 4 and 2 give 5, and the
    // gaps at 1 and 3 stay as the caller left them.
    return nHighest + 1;
}

CNpcTalkWindow::CNpcTalkWindow() = default;
CNpcTalkWindow::~CNpcTalkWindow() = default;

// When the file cannot be opened, the pages loaded before stay as they are; they are emptied only
// once there is something to read.
int CNpcTalkWindow::LoadTalkData() {
    CPackFile* pFile = g_FileManager.OpenDataFile("Npc\\npctalk.dat");
    if (pFile == nullptr)
        return 0;
    for (TalkPage& page : m_Pages)
        page = TalkPage{};
    // The view borrows the pack file's memory, so the file may be closed only after the parse. A
    // negative size reads as an empty file.
    const std::string_view file(reinterpret_cast<const char*>(pFile->m_pData),
                                static_cast<size_t>(std::max(pFile->m_nSize, 0)));
    m_nPageCount = ReadTalkPages(file, m_Pages, kPageCount);
    g_FileManager.CloseDataFile(pFile);
    m_pCurrentPage = nullptr;
    return 1;
}

// Checks the click, picks the quest talk by quest state, then lets StartTalk choose the page. The
// quest option is added last, because it needs a shown page to go on.
void CNpcTalkWindow::TalkToNpc(int nKind, int nUniqueId) {
    CInterfaceManager& ui = g_InterfaceManager;
    if (ui.IsWindowShown(9) || ui.IsWindowShown(29) || m_bTalkOpen != 0)
        return;
    // The position and the turn towards the player come from the hovered map slot, while the kind
    // and id come from the caller, so the hover must still be on the clicked NPC.
    const int nSlot = g_Map.m_nHoveredNpc;
    if (nSlot < 0 || nSlot >= CMapBase::kNpcSlots || g_Map.m_NpcInfo[nSlot].race == -2)
        return;
    // Kinds are rows of the 650-row attribute table.
    if (nKind < 0 || nKind >= kKindCount || g_Player_Manager.m_NpcAttr[nKind].monster == 1)
        return;
    CCharacter& npc = g_Map.m_NpcTable[nSlot];
    const plat::Matrix4& own = g_Pc.m_MyCharacter.m_matWorld;
    // Only x and z count, so a height difference does not matter. Offsets of 48 and 40 give about
    // 62.5 and pass; 48 and 48 give about 67.9 and are refused.
    const float dx = npc.m_matWorld.m[3][0] - own.m[3][0];
    const float dz = npc.m_matWorld.m[3][2] - own.m[3][2];
    if (std::sqrt(dx * dx + dz * dz) > kTalkDistance)
        return;

    m_nNpcKindIndex = nKind;
    ui.m_nTalkNpcKind[0] = nKind;
    const int nState = ui.GetNpcTalkQuestState(nKind);
    bool bQuestOption = false;
    if (nState == 0) {
        if (!StartTalk(nKind, nUniqueId))
            return;
    } else if (nState == 1) {
        const QuestRecord& offered = g_Pc.m_QuestRecord[3];
        // Record 3 holds the offered quest; the number 30000 in it counts as no offer.
        const bool bOffered = offered.m_bLoaded != 0 && offered.m_State.wQuest != 30000;
        if (bOffered)
            LoadQuestTalk(offered.m_State.wQuest);
        if (!StartTalk(nKind, nUniqueId))
            return;
        // A quest without its talk file offers no quest option.
        if (bOffered && m_nQuestPageCount > 0) {
            if (m_pCurrentPage == nullptr)
                return;
            bQuestOption = true;
        }
    } else if (nState == 2 || nState == 3) {
        // The quest state chose the accepted record; its quest talk is offered.
        const int nShown = g_Pc.m_nQuestShown;
        if (nShown < CPcManager::kAcceptedQuests)
            LoadQuestTalk(g_Pc.m_QuestRecord[nShown].QuestNumber());
        if (!StartTalk(nKind, nUniqueId) || m_pCurrentPage == nullptr)
            return;
        bQuestOption = m_nQuestPageCount > 0;
    }
    // Set only after the early returns, so a talk that fails to start leaves the window closed.
    m_bTalkOpen = 1;
    // AppendOption reserves the slot before the merge. When the page already shows seven options,
    // there is no slot and the quest pages are not merged either.
    if (bQuestOption && AppendOption() != nullptr)
        MergeQuestPages(nState, true);
    g_DebugConsole.Log("\n NpcTalk : open kind(%d) page(%d)", nKind,
                       m_pCurrentPage != nullptr ? static_cast<int>(m_pCurrentPage - m_Pages) : -1);
    if (g_Player_Manager.m_NpcAttr[nKind].appear < 3) {
        // A map width of 0 would divide by zero below, hence the floor of 1.
        const int nWidth = std::max(g_Pc.m_nMapWidth, 1);
        const int nCell = g_Pc.m_MyEntry.nCell;
        // Turns the cell index into the centre of an 8-unit cell. With a width of 100, cell 205 is
        // column 5, row 2, which gives 44 and 20.
        npc.FaceTo(static_cast<float>(nCell % nWidth * 8 + 4), static_cast<float>(nCell / nWidth * 8 + 4));
    }
}

// Raises only the shown count and leaves the loaded count alone, which lets Close take the option
// off the shown page again. The slot is not cleared and may hold old values, so the caller has to
// fill it.
TalkOption* CNpcTalkWindow::AppendOption() {
    // A full page has no room: the option would lie past its seven.
    if (m_pCurrentPage == nullptr || m_pCurrentPage->byShownOptions >= TalkPage::kOptionCount)
        return nullptr;
    return &m_pCurrentPage->Options[m_pCurrentPage->byShownOptions++];
}

// Maps the NPC kind to the item code of its letter, then searches every inventory slot for that
// code. Kind 130 has letter 0x16, so it looks for 0x10003e16; a kind outside the table has no
// letter.
bool CNpcTalkWindow::HasNpcQuestItem(int nKind) const {
    static constexpr struct {
        int16_t kind;
        uint8_t letter;
    } kLetters[] = {
        {27, 0x00},  {117, 0x01}, {81, 0x02},  {1, 0x03},   {125, 0x04}, {62, 0x05},
        {147, 0x06}, {64, 0x07},  {119, 0x08}, {148, 0x09}, {66, 0x0a},  {83, 0x0b},
        {120, 0x0c}, {121, 0x0d}, {122, 0x0e}, {126, 0x0f}, {150, 0x10}, {67, 0x11},
        {123, 0x12}, {130, 0x16}, {132, 0x17}, {133, 0x19}, {134, 0x1a}, {68, 0x1b},
        {151, 0x1c}, {136, 0x1f}, {135, 0x20}, {129, 0x21}, {124, 0x22},
    };
    // 0 can stand for "not in the table" because even letter 0x00 gives the nonzero code
    // 0x10003e00.
    int nCode = 0;
    for (const auto& l : kLetters)
        if (l.kind == nKind)
            nCode = 0x10003e00 + l.letter;
    if (nCode == 0)
        return false;
    for (const CInventoryPage& page : g_InterfaceManager.m_Inventory)
        for (const CItemSlot& slot : page.slots)
            if (slot.m_Item.nItemCode == nCode)
                return true;
    return false;
}

void CNpcTalkWindow::AddQuestLetter(int nKind) {
    if (!HasNpcQuestItem(nKind))
        return;
    // No letter while an accepted quest already names this NPC.
    for (int i = 0; i < g_Pc.m_nQuestCount && i < CPcManager::kAcceptedQuests; ++i)
        if (g_Pc.m_QuestRecord[i].NpcKind() == nKind)
            return;
    // The returned state is not needed here; the offer is read from record 3 after the call.
    g_InterfaceManager.GetNpcTalkQuestState(nKind);
    const QuestRecord& offered = g_Pc.m_QuestRecord[3];
    if (offered.m_bLoaded == 0)
        return;
    LoadQuestTalk(offered.QuestNumber());
    // The offered quest's class: 0 until the quest list offered one.
    if (offered.Class() == 0 || offered.NpcKind() != nKind)
        return;
    TalkOption* pOption = AppendOption();
    if (pOption == nullptr)
        return;
    const TalkOption& letter = m_QuestPages[2].Options[0];
    std::memcpy(pOption->szText, letter.szText, sizeof(pOption->szText));
    // Quest page numbers shift to their place behind the talk pages, with quest page 2 landing
    // first: with 600 talk pages, quest page 3 becomes page 601.
    pOption->nNextPage = static_cast<int16_t>(m_nPageCount + letter.nNextPage - 2);
    pOption->nAction = letter.nAction;
}

// The service menu has priority: when it takes the hover, the talk option's hover stays untouched.
// Otherwise it is worked out afresh, and -1 means no option is under the cursor.
void CNpcTalkWindow::UpdateHover() {
    if (UpdateServiceHover())
        return;
    m_nHoveredOption = -1;
    if (m_pCurrentPage == nullptr)
        return;
    int mx = 0, my = 0;
    g_Input.GetCursorPos(mx, my);
    const float x = m_fX, y = m_fY;
    for (int i = 0; i < m_pCurrentPage->byShownOptions && i < TalkPage::kOptionCount; ++i) {
        if (IsNullOption(m_pCurrentPage->Options[i]))
            continue;
        // Rows are placed by slot number, so a skipped "NULL" option still takes up its 15 pixels.
        // Option 2 covers y + 184 up to, but not including, y + 199.
        const float top = y + 154.0f + 15.0f * static_cast<float>(i);
        if (mx >= x + 10.0f && mx < x + 410.0f && my >= top && my < top + 15.0f) {
            m_nHoveredOption = i;
            return;
        }
    }
}

// Acts on the option found by the last UpdateHover and does not read the cursor itself, so the
// hover has to be current when the click arrives.
void CNpcTalkWindow::ChooseOption() {
    if (ChooseServiceLine())
        return;
    if (m_pCurrentPage == nullptr || m_nHoveredOption < 0 ||
        m_nHoveredOption >= m_pCurrentPage->byShownOptions || m_nHoveredOption >= TalkPage::kOptionCount)
        return;
    // A copy, so the values hold even if the action closes the window or changes the options of
    // the shown page.
    const TalkOption option = m_pCurrentPage->Options[m_nHoveredOption];
    if (option.nNextPage == -1) {
        if (option.nAction == -1)
            return;
        // Without a next page, codes 100 to 199 are quest actions; 99 or 200 would go to the
        // service actions.
        if (option.nAction >= 100 && option.nAction <= 199)
            DoQuestAction(option.nAction);
        else
            DoServiceAction(option.nAction, option.nParam);
        return;
    }
    if (option.nAction != -1)
        DoServiceAction(option.nAction, option.nParam);
    // The action may have closed the talk. Going on would set a shown page again after Close had
    // cleared it.
    if (m_pCurrentPage == nullptr)
        return;
    m_nCurrentPageNumber = option.nNextPage;
    ShowTalkPage(option.nNextPage);
}

bool CNpcTalkWindow::IsMouseOver() {
    const bool bOpen = m_bTalkOpen != 0 || m_bServiceOpen != 0;
    int mx = 0, my = 0;
    g_Input.GetCursorPos(mx, my);
    // The right and bottom edges are outside: with the left edge at 143 and a width of 514, x from
    // 143 to 656 counts.
    const bool bOver = bOpen && mx >= m_fX && mx < m_fX + kWidth && my >= m_fY && my < m_fY + kHeight;
    m_bCursorOver = bOver ? 1 : 0;
    return bOver;
}

// Concerns the conversation only; a service menu open on its own is not closed here. GoToPage sets
// m_bKeepOpen once a quest is accepted, which turns this off until Close.
void CNpcTalkWindow::CloseOnClickOutside() {
    if (m_bKeepOpen == 0 && m_bTalkOpen != 0 && !IsMouseOver())
        Close();
}

void CNpcTalkWindow::Close() {
    if (m_bTalkOpen != 0)
        g_DebugConsole.Log("\n NpcTalk : close");
    // Has to come before the pointer is cleared. It drops an option appended to the shown page:
    // with 3 loaded and 4 shown, the count goes back to 3.
    if (m_pCurrentPage != nullptr)
        m_pCurrentPage->byShownOptions = m_pCurrentPage->byLoadedOptions;
    m_pCurrentPage = nullptr;
    m_bTalkOpen = 0;
    m_bKeepOpen = 0;
    m_bCursorOver = 0;
    m_nHoveredOption = -1;
    m_nCurrentPageNumber = -1;
    // With both pages back at -1, a later GoToPage closes the window instead of showing a page of
    // the last quest.
    m_nQuestAcceptPage = -1;
    m_nQuestDeclinePage = -1;
}

// Follows the answer to a quest command. When the chosen side has no page, the conversation ends.
void CNpcTalkWindow::GoToPage(bool bAccepted) {
    if (m_nQuestAcceptPage == -1 && m_nQuestDeclinePage == -1) {
        Close();
        return;
    }
    const int nPage = bAccepted ? m_nQuestAcceptPage : m_nQuestDeclinePage;
    if (nPage == -1) {
        Close();
        return;
    }
    if (bAccepted)
        m_bKeepOpen = 1;
    ShowTalkPage(nPage);
}

void CNpcTalkWindow::ShowTalkPage(int nPage) {
    // The file's pages and the quest pages merged behind them.
    const int nLoaded = m_nPageCount + (m_nQuestPageCount > 3 ? m_nQuestPageCount - 2 : 0);
    if (nPage < 0 || nPage >= kPageCount || nPage >= nLoaded)
        return;
    m_pCurrentPage = &m_Pages[nPage];
    g_DebugConsole.Log("\n NpcTalk : page(%d)", nPage);
}

int CNpcTalkWindow::GetAnswerPage(int nAnswer) const {
    // Checked against the seven slots, not the shown count; a slot that was never filled gives its
    // default of -1.
    if (m_pCurrentPage == nullptr || nAnswer < 0 || nAnswer >= TalkPage::kOptionCount)
        return -1;
    return m_pCurrentPage->Options[nAnswer].nNextPage;
}

plat::GfxTexture* CNpcTalkWindow::PortraitTexture(int n) const {
    return n >= 0 && n < kPortraitTextures ? m_pPortraits[n].get() : nullptr;
}
