// System messages: the text of a message id with its tokens filled in, put
// on the notice panel, and the message box that some of them raise.
#include "app/DebugConsole.h"
#include "app/GameFunctions.h"
#include "net/ClientSession.h"
#include "net/DbcsText.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"
#include "ui/windows/ItemSlot.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr int kMessageBoxWindow = 12;
constexpr int kPasswordWindow = 18;
constexpr int kItemMallWindow = 63;  // its page lies over the game window
constexpr int kCharRecordClass = 32; // the class byte of a character record

// A text of at most 255 bytes built piece by piece. A piece that does not
// fit is cut at a character boundary and ends the text.
class TextBuilder {
public:
    void Append(std::string_view piece) {
        if (m_bFull)
            return;
        const int nRoom = kMax - m_nLength;
        const int nPiece = static_cast<int>(piece.size());
        const int nTake = DbcsCutLength(piece.data(), nPiece, nRoom);
        std::memcpy(m_szText + m_nLength, piece.data(), static_cast<size_t>(nTake));
        m_nLength += nTake;
        m_szText[m_nLength] = '\0';
        m_bFull = nTake < nPiece;
    }
    const char* Text() const { return m_szText; }

private:
    static constexpr int kMax = 255;
    char m_szText[kMax + 1] = {};
    int m_nLength = 0;
    bool m_bFull = false;
};

// A token's value: formatted into nLimit bytes at most, cut at a character
// boundary.
std::string_view Bounded(const char* pszValue, int nLimit) {
    const int nLength = static_cast<int>(::strnlen(pszValue, 1024));
    return {pszValue, static_cast<size_t>(DbcsCutLength(pszValue, nLength, nLimit))};
}

bool IsWordBreak(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

// Calls word(w) for each word of the text, cut at blanks and line breaks.
template <class Word> void ForEachWord(const char* pszText, Word&& word) {
    const char* p = pszText;
    while (*p != '\0') {
        while (IsWordBreak(*p))
            ++p;
        const char* pStart = p;
        while (*p != '\0' && !IsWordBreak(*p))
            ++p;
        if (p > pStart)
            word(std::string_view(pStart, static_cast<size_t>(p - pStart)));
    }
}

// The message-box action of a yes/no question, -1 for an id without one.
int QuestionAction(int nId) {
    static constexpr struct {
        int nId;
        int nAction;
    } kActions[] = {{6, 2},    {15, 3},   {179, 4},  {184, 5},  {186, 6},  {190, 7},  {213, 8},
                    {215, 9},  {244, 10}, {251, 11}, {253, 11}, {252, 12}, {254, 12}, {256, 13},
                    {257, 14}, {258, 15}, {262, 16}, {227, 17}, {294, 18}, {310, 19}, {312, 20},
                    {313, 21}, {314, 22}, {328, 23}, {335, 24}, {336, 24}};
    for (const auto& a : kActions)
        if (a.nId == nId)
            return a.nAction;
    return -1;
}

bool IsNoticeChannel(int nKind) {
    return (nKind >= 0 && nKind < CNoticePanel::kChannelCount) || nKind == CNoticePanel::kLongNotice;
}

} // namespace

void CInterfaceManager::ShowSystemMessage(int nEntry) {
    if (nEntry < 0 || nEntry >= kSysMsgCount) {
        g_DebugConsole.Log("\n ShowSystemMessage : no message %d", nEntry);
        return;
    }
    const SysMsgEntry& entry = m_SysMsgTable[nEntry];
    const char* T = entry.szText;
    const int K = entry.byKind;

    TextBuilder text;
    char szValue[32];
    // The words of T, the first as it is, each further one after a blank
    // and replaced by its value when value(word) gives one.
    const auto rebuild = [&](auto&& value) {
        bool bFirst = true;
        ForEachWord(T, [&](std::string_view word) {
            if (bFirst) {
                text.Append(word);
                bFirst = false;
                return;
            }
            text.Append(" ");
            const char* pszValue = value(word);
            text.Append(pszValue != nullptr ? std::string_view(pszValue) : word);
        });
    };

    switch (nEntry) {
    case 179:
        rebuild([&](std::string_view word) -> const char* {
            if (word != "[ruvo]")
                return nullptr;
            std::snprintf(szValue, 16, "%d", m_nCharmFee);
            return szValue;
        });
        break;
    case 186: {
        const int nSerial = m_nShopBuySerial;
        rebuild([&](std::string_view word) -> const char* {
            if (word == "[name]") {
                const char* pszName = GetItemIndexName(GetShopGridCodeBySerial(nSerial));
                return pszName != nullptr ? pszName : "";
            }
            if (word == "[ruvo]" || word == "[rvuo]") {
                std::snprintf(szValue, sizeof(szValue), "%d", GetShopPriceBySerial(nSerial));
                return szValue;
            }
            return nullptr;
        });
        break;
    }
    case 206:
        rebuild([&](std::string_view word) -> const char* {
            char szFull[64];
            if (word == "[channel]")
                std::snprintf(szFull, sizeof(szFull), "%d%s ", m_FriendWhere.byChannel + 1,
                              GetInterfaceText(0, 239));
            else if (word == "[map]")
                std::snprintf(szFull, sizeof(szFull), "%s", g_Pc.GetMapName(m_FriendWhere.nMap));
            else if (word == "[x]")
                std::snprintf(szFull, sizeof(szFull), "%d", m_FriendWhere.nColumn);
            else if (word == "[y]")
                std::snprintf(szFull, sizeof(szFull), "%d", m_FriendWhere.nRow);
            else
                return nullptr;
            const std::string_view v = Bounded(szFull, 31);
            std::memcpy(szValue, v.data(), v.size());
            szValue[v.size()] = '\0';
            return szValue;
        });
        break;
    case 207:
        rebuild([&](std::string_view word) -> const char* {
            if (word != "[name]")
                return nullptr;
            szValue[0] = '\0';
            const int nRow = m_nGuildSelected + m_nGuildTop;
            if (nRow >= 0 && nRow < static_cast<int>(std::size(m_GuildMembers))) {
                // The 12-byte name field need not be terminated.
                const GuildMemberRecord& member = m_GuildMembers[nRow];
                const size_t nName = ::strnlen(member.szName, sizeof(member.szName));
                const int nTake = DbcsCutLength(member.szName, static_cast<int>(nName), 31);
                std::memcpy(szValue, member.szName, static_cast<size_t>(nTake));
                szValue[nTake] = '\0';
            }
            return szValue;
        });
        break;
    case 213: {
        const int nCode = m_nBillingSelected < std::size(m_BillingEntries)
                              ? static_cast<int>(m_BillingEntries[m_nBillingSelected].dwItemCode)
                              : 0;
        text.Append("[");
        text.Append(CItemSlot::GetName(nCode));
        text.Append("] ");
        rebuild([&](std::string_view word) -> const char* {
            if (word != "[pos]")
                return nullptr;
            if (m_nBillingRow >= 1 && m_nBillingRow <= 4)
                return GetInterfaceText(0, 244);
            if (m_nBillingRow >= 11 && m_nBillingRow <= 14)
                return GetInterfaceText(0, 243);
            return "";
        });
        break;
    }
    case 227:
    case 256:
    case 262: {
        const int nCode = nEntry == 256 ? m_HeldItem.m_Item.nItemCode : m_PendingItemUse.nItemCode;
        text.Append("[");
        text.Append(CItemSlot::GetName(nCode));
        text.Append("] ");
        text.Append(T);
        break;
    }
    default:
        text.Append(T);
        break;
    }

    if (m_pfnMessageObserver != nullptr)
        m_pfnMessageObserver(
            ("CInterfaceManager::ShowSystemMessage(" + std::to_string(nEntry) + ")").c_str());

    // The message box shows one thing. A question on it, or the lost
    // connection's box, stays: a later notice of the box goes above it as
    // an ordinary notice. Whatever takes the box clears its other channels,
    // and a notice that still waited for its OK moves above.
    const auto boxChannelUp = [this](int n) {
        return IsWindowShown(kMessageBoxWindow) && m_NoticePanel.Channel(n).bActive != 0;
    };
    if ((K == 1 && (boxChannelUp(2) || boxChannelUp(3))) || (K == 3 && boxChannelUp(2))) {
        m_NoticePanel.PostOrQueue(text.Text());
        return;
    }
    if (K >= 1 && K <= 3)
        for (int n = 1; n <= 3; ++n) {
            if (n == K || m_NoticePanel.Channel(n).bActive == 0)
                continue;
            if (n == 1)
                m_NoticePanel.PostOrQueue(std::string(m_NoticePanel.Channel(n).szText).c_str());
            m_NoticePanel.ClearChannel(n);
        }
    m_NoticePanel.Add(text.Text(), IsNoticeChannel(K) ? K : 0);

    if (K < 1 || K > 3)
        return;
    SetMessageBoxShown(true);
    SetMessageBoxControlHidden(-1, true);
    if (K == 1 || K == 2) {
        SetMessageBoxControlHidden(0, false);
        m_nMessageBoxAction = K == 1 ? 0 : 1;
        // The mall's page lies over the game window: the lost connection's
        // box must be seen.
        if (K == 2 && IsWindowShown(kItemMallWindow))
            CloseWindow(kItemMallWindow);
        return;
    }
    const int nAction = QuestionAction(nEntry);
    if (nAction < 0)
        return; // a question without an action: the box shows no button
    SetMessageBoxControlHidden(1, false);
    SetMessageBoxControlHidden(2, false);
    m_nMessageBoxAction = static_cast<uint8_t>(nAction);
    if (nEntry == 6)
        CloseWindow(kPasswordWindow);
}

void CInterfaceManager::PostNotice(const char* pszText, int nChannel) {
    // A question on the message box stays; the text goes above it.
    if (nChannel >= 1 && nChannel <= 3 && IsWindowShown(kMessageBoxWindow) &&
        m_NoticePanel.Channel(3).bActive != 0 && nChannel != 3)
        nChannel = 0;
    if (nChannel >= 1 && nChannel <= 3) {
        SetMessageBoxShown(true);
        SetMessageBoxControlHidden(-1, true);
    }
    m_NoticePanel.Add(pszText, nChannel);
    if (m_pfnMessageObserver != nullptr)
        m_pfnMessageObserver(("CInterfaceManager::PostNotice(" +
                              std::string(pszText != nullptr ? pszText : "") + "," +
                              std::to_string(nChannel) + ")")
                                 .c_str());
    NoticeKeywordEvent(pszText);
}

int NoticeKeywordEvent(const char* pszText) {
    return CheckChatKeyword(pszText);
}

const char* CInterfaceManager::GetAppText(AppText text) const {
    // Long texts 250..253 of the interface strings; plain words while the
    // table has none.
    struct Source {
        int nEntry;
        const char* pszFallback;
    };
    Source source = {250, "Time left"};
    switch (text) {
    case AppText::RemainingTime:
        break;
    case AppText::Seconds:
        source = {251, "s"};
        break;
    case AppText::Minutes:
        source = {252, "min"};
        break;
    case AppText::ScreenshotSaved:
        source = {253, "Screenshot saved "};
        break;
    }
    const char* pszText = GetInterfaceText(1, source.nEntry);
    return pszText[0] != '\0' ? pszText : source.pszFallback;
}

void CInterfaceManager::SetMessageBoxShown(bool bShown) {
    m_pInterfaceMenu[kMessageBoxWindow].m_bShown = bShown ? 1 : 0;
}

void CInterfaceManager::SetMessageBoxControlHidden(int nControl, bool bHidden) {
    MenuControl* controls = m_pInterfaceMenu[kMessageBoxWindow].m_Controls;
    for (int i = 0; i < CInterfaceMenu::kMaxControls; ++i)
        if (nControl < 0 || nControl == i)
            controls[i].m_bHidden = bHidden ? 1 : 0;
}

bool CInterfaceManager::IsMessageBoxControlHidden(int nControl) const {
    return nControl < 0 || nControl >= CInterfaceMenu::kMaxControls ||
           m_pInterfaceMenu[kMessageBoxWindow].m_Controls[nControl].m_bHidden != 0;
}

int CInterfaceTextTables::QuestListJob() const {
    // The own job in the world (the in-game bar shown), else the class of the
    // character started from the character-select list.
    const auto& ui = static_cast<const CInterfaceManager&>(*this);
    if (ui.IsWindowShown(5))
        return g_Pc.m_MyEntry.nJob;
    const int nSlot = ui.m_nPlaySlot >= 0 ? ui.m_nPlaySlot : ui.m_nSelectedSlot;
    if (nSlot < 0 || nSlot >= CClientSession::kMaxCharacters)
        return -1;
    return g_Session.m_CharInfo[nSlot][kCharRecordClass];
}

const char* CInterfaceTextTables::GetItemIndexName(int nItemCode) const {
    const ItemIndexRecord* pRecord = static_cast<const CInterfaceManager&>(*this).FindItemIndex(nItemCode);
    return pRecord != nullptr ? pRecord->name : nullptr;
}

int CInterfaceTextTables::GetShopGridCodeBySerial(int nSerial) const {
    for (const CItemSlot& slot : static_cast<const CInterfaceManager&>(*this).m_PrivateShop.m_PrivateShopGrid)
        if (slot.m_Item.nItemCode != 0 && slot.m_Item.nSerial == nSerial)
            return slot.m_Item.nItemCode;
    return 0;
}
