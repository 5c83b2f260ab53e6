/*
 * Stores chat lines in two rings and moves the view over them. The adding methods meet in
 * AppendLine, which puts a line in the full log and, if the current filter shows its type, in the
 * view log as well. Both rings fill from the newest end, so the last m_nViewLineCount slots of the
 * view log hold its lines. After a filter change the view log has to be rebuilt from the full log
 * by FilterChatLines. The system lines are a separate short list that a timer empties one at a
 * time.
 */
#include "net/DbcsText.h"
#include "platform/GfxFont.h"
#include "platform/GfxTexture.h"
#include "platform/TextFont.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The filter bit of chat types 0..6; type 2 (system) passes any filter.
constexpr uint8_t kChatTypeFilterBits[7] = {0x01, 0x04, 0x00, 0x20, 0x02, 0x08, 0x10};

// Outside texts are read up to this many bytes; every stored line is shorter.
constexpr size_t kChatTextReadLimit = 1024;

constexpr ChatLine kEmptyChatLine = {{}, -1, {}, 1};

size_t ChatTextLength(const char* p) {
    return p == nullptr ? 0 : strnlen(p, kChatTextReadLimit);
}

// Copies at most nMax bytes of the text, cut on a character boundary, and
// terminates it; out has nMax + 1 bytes.
void CopyChatText(char* out, int nMax, const char* p, size_t n) {
    const int take = DbcsCutLength(p, static_cast<int>(n), nMax);
    if (take > 0)
        std::memcpy(out, p, static_cast<size_t>(take));
    out[take] = '\0';
}

// "%2s : %s" of a name and a text, the name right-aligned in two columns.
std::string JoinChatSender(const char* pszSender, size_t nSender, const char* pszText) {
    std::string line;
    // The test also keeps the unsigned subtraction from wrapping when the name is longer than two
    // bytes.
    if (nSender < 2)
        line.append(2 - nSender, ' ');
    line.append(pszSender != nullptr ? pszSender : "", nSender);
    line += " : ";
    line.append(pszText != nullptr ? pszText : "", ChatTextLength(pszText));
    return line;
}

// The line takes the place of the oldest: every other line moves one slot
// towards slot 0.
void PushChatLine(ChatLine (&log)[CChatManager::kLogSize], int& nHead, const ChatLine& line) {
    // The head is the oldest slot, so moving it past the written line makes that line the newest:
    // with head 5 the line goes to index 5, the head becomes 6, and slot 1023 is (6 + 1023) % 1024
    // = 5.
    log[nHead] = line;
    nHead = (nHead + 1) % CChatManager::kLogSize;
}

} // namespace

// The two logs have no initialisers of their own; ResetLog gives their slots the empty state that
// FilterChatLines and the drawing test for.
CChatManager::CChatManager() {
    ResetLog();
}

CChatManager::~CChatManager() {
    // The device fonts before the text fonts they were made from.
    for (auto& font : m_pFonts)
        font.reset();
    for (auto& font : m_hFonts)
        font.reset();
    ReleaseTextures();
    m_NameTags.Clear();
    m_NpcNameTags.Clear();
}

void CChatManager::ResetLog() {
    std::fill(std::begin(m_FullLog), std::end(m_FullLog), kEmptyChatLine);
    std::fill(std::begin(m_ViewLog), std::end(m_ViewLog), kEmptyChatLine);
    m_nFullHead = m_nViewHead = 0;
    std::memset(m_szSystemLines, 0, sizeof(m_szSystemLines));
    m_nViewPos = kLogSize - Rows();
    m_nShownRows = 0;
    m_nSystemLineCount = 0;
    m_fSystemTimer = 0.0f;
    m_nViewLineCount = 0;
}

int CChatManager::Rows() const {
    // The layout gives 6, 8, 10 or 12; anything else is kept within the log.
    return std::clamp(m_nVisibleLines, 1, kLogSize);
}

bool CChatManager::IsChatTypeInFilter(int nChatType, uint8_t byFilter) {
    // The system type has no bit in the table, so the mask test below would hide it under every
    // filter.
    if (nChatType == kSystem)
        return true;
    if (nChatType < 0 || nChatType > kChannelShout)
        return false;
    return (byFilter & kChatTypeFilterBits[nChatType]) != 0;
}

bool CChatManager::IsChatTypeShown(int nChatType) const {
    return IsChatTypeInFilter(nChatType, g_InterfaceManager.m_nChatFilter);
}

// A line goes into the full log even when the filter hides it, so that a later filter can bring it
// back. With kSenderGiven pszSender must not be null. Parsing is skipped for a hidden line, which
// therefore keeps noSender 1 and stays without a clickable name if it is shown later.
void CChatManager::AppendLine(const char* pszText, int nChatType, const char* pszSender, int nSenderRule) {
    ChatLine line = kEmptyChatLine;
    CopyChatText(line.text, ChatLine::kTextSize - 1, pszText != nullptr ? pszText : "",
                 ChatTextLength(pszText));
    line.type = nChatType;
    const bool bShown = IsChatTypeShown(nChatType);
    if (nSenderRule == kSenderGiven) {
        // A name field of 12 bytes need not end within it.
        CopyChatText(line.sender, ChatLine::kSenderSize - 1, pszSender,
                     strnlen(pszSender, ChatLine::kSenderSize));
        line.noSender = 0;
    } else if (nSenderRule == kSenderParse && nChatType != kSystem && bShown && pszText != nullptr) {
        // "name : text": the first token of the text's first 11 bytes.
        const int n = static_cast<int>(ChatTextLength(pszText));
        int start = 0, length = 0;
        if (DbcsFind(pszText, n, 0, ": ", 2) >= 0 &&
            DbcsFirstToken(pszText, DbcsCutLength(pszText, n, ChatLine::kSenderSize - 1), ": ", &start,
                           &length)) {
            std::memcpy(line.sender, pszText + start, static_cast<size_t>(length));
            line.sender[length] = '\0';
            line.noSender = 0;
        }
    }
    PushChatLine(m_FullLog, m_nFullHead, line);
    if (bShown) {
        PushChatLine(m_ViewLog, m_nViewHead, line);
        // m_nViewPos stays as it is: a view at the end shows the new line, and a scrolled view
        // moves on by one line because the slots shift beneath it.
        m_nShownRows = std::min(m_nShownRows + 1, Rows());
        m_nViewLineCount = std::min(m_nViewLineCount + 1, kLogSize);
    }
}

void CChatManager::AddChatLine(const char* pszText, int nChatType) {
    AppendLine(pszText, nChatType, nullptr, kSenderParse);
    if (nChatType == kSystem)
        AddSystemLine(pszText);
}

void CChatManager::AddNamedChatLine(const char* pszSender, const char* pszText, int nChatType) {
    const size_t nSender = pszSender != nullptr ? strnlen(pszSender, ChatLine::kSenderSize) : 0;
    const std::string line = JoinChatSender(pszSender, nSender, pszText);
    AppendLine(line.c_str(), nChatType, pszSender != nullptr ? pszSender : "", kSenderGiven);
}

void CChatManager::AddPartyChatLine(int nSenderId, const char* pszText, int nChatType) {
    // One byte more than the member's name field, so a name that fills the field is still
    // terminated. An unknown id leaves the name empty and the line still appears.
    char name[sizeof(PartyMember::szName) + 1] = {};
    if (const PartyMember* member = g_InterfaceManager.FindPartyMember(nSenderId))
        std::memcpy(name, member->szName, sizeof(member->szName));
    const std::string line = JoinChatSender(name, std::strlen(name), pszText);
    AppendLine(line.c_str(), nChatType, nullptr, kSenderNone); // party lines are not clickable
}

// Later lines are tested against g_InterfaceManager.m_nChatFilter, not byFlags, so the two have to
// agree or the view log will mix two filters.
void CChatManager::FilterChatLines(uint8_t byFlags) {
    std::fill(std::begin(m_ViewLog), std::end(m_ViewLog), kEmptyChatLine);
    m_nViewHead = 0;
    // Copying runs from newest to oldest and fills the view log from its last slot down. With the
    // head at 0 an array index equals its slot, so the order is kept and the empty slots stay at
    // the old end.
    int nTo = kLogSize - 1, nCopied = 0;
    // Slot 0, the oldest, is never examined.
    for (int from = kLogSize - 1; from >= 1; --from) {
        const ChatLine& line = FullLine(from);
        if (line.type == -1)
            break;
        if (IsChatTypeInFilter(line.type, byFlags)) {
            m_ViewLog[nTo--] = line;
            ++nCopied;
        }
    }
    m_nViewLineCount = nCopied;
    m_nShownRows = std::min(Rows(), nCopied);
    ScrollToEnd();
}

bool CChatManager::ScrollUp() {
    if (m_nViewPos + Rows() <= kLogSize - m_nViewLineCount)
        return false;
    --m_nViewPos;
    UpdateScrollThumb();
    return true;
}

bool CChatManager::ScrollDown() {
    // The last position has the newest line in the bottom row: 1024 - 6 = 1018 with six rows.
    if (m_nViewPos >= kLogSize - Rows())
        return false;
    ++m_nViewPos;
    UpdateScrollThumb();
    return true;
}

bool CChatManager::ScrollToThumb(int nPos) {
    const int rows = Rows(), count = m_nViewLineCount;
    if (count < rows + 1)
        return false;
    // The track is 56 units and the arithmetic counts six rows, whatever the
    // rows; an offset above the track counts as its top.
    const int p = std::clamp(nPos, 0, 56);
    // With 6 rows, 106 lines and offset 28, p * 100 / 56 is 50 percent, 50 * 100 / 100 is 50
    // lines, and 50 - 106 - 6 + 1030 = 968, halfway between the oldest line's slot 918 and the end
    // position 1018.
    m_nViewPos = ((p * 100 / 56) * (count - 6)) / 100 - count - rows + 1030;
    UpdateScrollThumb();
    return true;
}

void CChatManager::ScrollToEnd() {
    m_nViewPos = kLogSize - Rows();
    UpdateScrollThumb();
}

void CChatManager::UpdateScrollThumb() {
    const int rows = Rows(), count = m_nViewLineCount;
    const int nTrack = m_nSizeClass == 0 ? 64 : rows * kRowHeight - 14;
    int nOffset = 0;
    if (count >= rows + 1) {
        // The number of newer lines below the view. At position 968 with 6 rows, 106 lines and a
        // track of 64 it is 50, and the offset is 64 - 32 = 32.
        const long long lines = static_cast<long long>(kLogSize - m_nViewPos - rows);
        nOffset = nTrack - static_cast<int>((lines * nTrack * 100 / (count - rows)) / 100);
        // With one row the track is 13 - 14 = -1, and std::clamp needs an upper bound that is not
        // below the lower one.
        nOffset = std::clamp(nOffset, 0, std::max(nTrack, 0));
    }
    CInterfaceMenu& chat = g_InterfaceManager.m_pInterfaceMenu[4];
    chat.m_Controls[8].m_fY = chat.m_Controls[7].m_fY + static_cast<float>(nOffset);
}

void CChatManager::AddSystemLine(const char* pszText) {
    m_nSystemLineCount = std::min(m_nSystemLineCount + 1, kSystemLines);
    // The texts move one place towards index 0 and the new one takes the last place, so the oldest
    // comes first; the ranges overlap, hence memmove.
    std::memmove(m_szSystemLines[0], m_szSystemLines[1], sizeof(m_szSystemLines[0]) * (kSystemLines - 1));
    CopyChatText(m_szSystemLines[kSystemLines - 1], ChatLine::kTextSize - 1,
                 pszText != nullptr ? pszText : "", ChatTextLength(pszText));
    m_fSystemTimer = kSystemLineSeconds;
}

void CChatManager::TickSystemLines(float fDelta) {
    // Only the step from above zero to zero or below expires a line, so nothing happens before the
    // first system line starts the timer. One call expires at most one line, however large fDelta
    // is.
    const bool bRunning = m_fSystemTimer > 0.0f;
    m_fSystemTimer -= fDelta;
    if (m_fSystemTimer <= 0.0f && bRunning)
        ExpireSystemLine();
}

void CChatManager::ExpireSystemLine() {
    // The first text that is not empty is the oldest. It is blanked in place, so the remaining
    // lines keep their rows on the screen.
    for (char(&line)[ChatLine::kTextSize] : m_szSystemLines) {
        if (line[0] != '\0') {
            std::memset(line, 0, sizeof(line));
            break;
        }
    }
    m_fSystemTimer = kSystemLineSeconds;
}
