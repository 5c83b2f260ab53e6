// The contents of the mail windows: a letter written (48), the mailbox
// (49) and a letter read (51), drawn every frame from the mail state.
#include "ui/InterfaceManager.h"

#include "app/Utilities.h"
#include "platform/GfxFont.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr uint32_t kMailBlack = 0xFF000000u;
constexpr int kMailBaseFeeShown = 10000; // the fee before the share of the money
constexpr uint32_t kMailSenderBlue = 0xFF000096u;
constexpr uint32_t kMailUnreadGreen = 0xFF009600u;
constexpr uint32_t kMailLine = plat::kTextLeft | plat::kTextSingleLine | plat::kTextNoPrefix;
constexpr uint32_t kMailCentredLine = kMailLine | plat::kTextVCenter;
constexpr int kMailboxRows = 10;
constexpr int kMailGuildRows = 50;
// Where message 461 keeps the letter's text, and its size there.
constexpr size_t kLetterTextAt = 48;
// The text starts at byte 48, so it ends before byte 444.
constexpr size_t kLetterTextSize = 396;

// A fixed text field up to its first NUL, never past its end.
std::string_view MailField(const char* p, size_t size) {
    // The view points into the caller's buffer and must not outlive it. A field filled to its last
    // byte has no NUL behind the view, so it cannot be passed on as a C string.
    return {p, ::strnlen(p, size)};
}

int MailCount(const ListWindows& lists) {
    // Keeps loops over the entries inside the array even if the stored count is negative or too
    // large.
    return std::clamp<int>(lists.nEntryCount, 0, ListWindows::kMaxEntries);
}

plat::GfxRect MailRect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}

} // namespace

// Finds the name from the mail mode: a mailbox entry for 1, the selected friend for 2, the
// selected guild member for 3. Other modes, and a selection outside its list, give an empty
// string. In mode 0 the name is typed into edit box 11 instead.
std::string CInterfaceManager::MailRecipientName() const {
    switch (m_byMailMode) {
    case 1: {
        const int count = MailCount(m_ListWindows);
        const int chosen = m_Service.byMailChosen;
        const int entry = chosen - m_nMailFirstRow;
        if (chosen >= count || entry < 0 || entry >= count)
            return {};
        const ListWindowEntry& e = m_ListWindows.entries[entry];
        return std::string(MailField(e.szText1, sizeof(e.szText1)));
    }
    case 2: {
        const int n = m_nFriendSelected;
        // The limit is the smaller of the reported count and the rows the table is read for, so a
        // large count cannot lead past them.
        if (n >= std::min<int>(m_nFriendCount, kFriendRows))
            return {};
        return std::string(MailField(m_FriendRows[n].szName, sizeof(m_FriendRows[n].szName)));
    }
    case 3: {
        const int n = m_nGuildSelected;
        if (n >= std::min<int>(m_nGuildMemberCount, kMailGuildRows))
            return {};
        return std::string(MailField(m_GuildMembers[n].szName, sizeof(m_GuildMembers[n].szName)));
    }
    default:
        return {};
    }
}

void CInterfaceManager::DrawMailWriteContents() {
    CInterfaceMenu& w = m_pInterfaceMenu[48];
    const int x = static_cast<int>(w.m_Controls[0].m_fX);
    const int y = static_cast<int>(w.m_Controls[0].m_fY);
    CItemSlot& attachment = m_Service.MailAttachment;

    // Money the purse cannot cover with the base fee is dropped.
    const int fee = MailFee();
    const double money = static_cast<double>(m_Service.nMailMoney);
    // Worked in double so that a large amount cannot overflow an int. Sending 100000 needs 100000
    // + 10000 + 2000 = 112000 in the purse.
    const double total = money + kMailBaseFeeShown + 0.02 * money;
    // The test for zero keeps message 9 from repeating each frame after the money was dropped, and
    // keeps it silent when no money is being sent, even if the purse is below the base fee.
    if (total > static_cast<double>(m_Status.dwMoney) && m_Service.nMailMoney != 0) {
        ShowSystemMessage(9);
        m_Service.nMailMoney = 0;
    }

    // Without a font just the texts are skipped; the attachment and the edit boxes are still
    // drawn.
    if (m_pFont) {
        char text[16];
        m_pFont->Begin();
        const auto inControl = [&](int n, int value) {
            const int32_t* rc = w.m_Controls[n].m_rcScreen;
            std::snprintf(text, sizeof(text), "%d", value);
            m_pFont->DrawText(text, MailRect(rc[0], rc[1], rc[2], rc[3]), kMailCentredLine, kMailBlack);
        };
        inControl(12, m_Service.nMailMoney);
        inControl(13, fee);
        if (m_byMailMode >= 1 && m_byMailMode <= 3)
            m_pFont->DrawText(MailRecipientName(), MailRect(x + 60, y + 58, x + 245, y + 70), kMailLine,
                              kMailBlack);
        m_pFont->End();
    }
    attachment.DrawHeld(1.0f, 0, 0);
    // The typed name takes the same line that the fixed name of modes 1 to 3 uses.
    if (m_byMailMode == 0)
        m_EditBox[11].Draw(x + 64, y + 58, kMailBlack, 0);
    m_EditBox[12].Draw(x + 64, y + 78, kMailBlack, 0);
    m_MultiLineEditBox.Draw(x + 64, y + 98, kMailBlack, nullptr);
}

void CInterfaceManager::DrawMailboxContents() {
    CInterfaceMenu& w = m_pInterfaceMenu[49];
    const ListWindows& lists = m_ListWindows;
    const int count = MailCount(lists);
    // The first row counts from the newest letter and stays within the list.
    m_nMailFirstRow = std::clamp(m_nMailFirstRow, 0, std::max(0, count - 1));
    const int first = m_nMailFirstRow;
    const auto control = [&w](int n) -> MenuControl& { return w.m_Controls[n]; };
    // The drawing loop below stops at the first row without a letter, so the two marks of the
    // remaining rows have to be hidden here, or they would keep their state from a longer list.
    for (int j = 0; j < kMailboxRows; ++j)
        if (first + j >= count) {
            control(9 + 4 * j).m_bHidden = 1;
            control(10 + 4 * j).m_bHidden = 1;
        }
    if (m_pFont)
        m_pFont->Begin();
    for (int r = 0; r < kMailboxRows; ++r) {
        // Entries are read from the end of the array backwards. With 12 letters and first row 5,
        // row 0 shows entry 6 and row 6 shows entry 0; row 7 gives -1 and ends the loop.
        const int index = count - first - 1 - r;
        if (index < 0 || index >= count)
            break;
        const ListWindowEntry& e = lists.entries[index];
        // Each row owns four consecutive controls from 7 on: sender, title and two marks. Row 9
        // uses 43 to 46, just before the scroll bar's 47 and 48.
        const int sx = static_cast<int>(control(7 + 4 * r).m_fX);
        const int sy = static_cast<int>(control(7 + 4 * r).m_fY);
        const int tx = static_cast<int>(control(8 + 4 * r).m_fX);
        const int ty = static_cast<int>(control(8 + 4 * r).m_fY);
        if (m_pFont) {
            m_pFont->DrawText(MailField(e.szText1, sizeof(e.szText1)), MailRect(sx, sy, sx + 80, sy + 19),
                              kMailLine, kMailSenderBlue);
            const std::string_view title = MailField(e.szText2, sizeof(e.szText2));
            // A value of 0 marks an unread letter, which gets a green title and no day count.
            if (e.nValue == 0) {
                m_pFont->DrawText(title, MailRect(tx, ty, tx + 130, ty + 19), kMailLine, kMailUnreadGreen);
            } else {
                m_pFont->DrawText(title, MailRect(tx, ty, tx + 130, ty + 19), kMailLine, kMailBlack);
                char days[24];
                std::snprintf(days, sizeof(days), "%d%s", e.byValue2, plat::Cp949Literal("일").c_str());
                m_pFont->DrawText(days, MailRect(tx + 132, ty, tx + 154, ty + 19), kMailLine, kMailBlack);
            }
        }
        // Kind 1 shows the first mark, 2 the second and 3 both; other kinds hide both. This is
        // outside the font check, so the marks stay right without a font.
        const int kind = e.byValue1;
        control(9 + 4 * r).m_bHidden = kind == 1 || kind == 3 ? 0 : 1;
        control(10 + 4 * r).m_bHidden = kind == 2 || kind == 3 ? 0 : 1;
    }
    if (m_pFont)
        m_pFont->End();
}

void CInterfaceManager::DrawLetterContents() {
    const ListWindows& lists = m_ListWindows;
    const int count = MailCount(lists);
    int32_t id = 0;
    // The detail is a raw byte block, so the id is copied out rather than read through a cast
    // pointer.
    std::memcpy(&id, lists.detail + 8, sizeof(id));
    // Stays null when the opened letter is not in the list. Its texts are then left out, but the
    // unread mark and the attachment below are still updated.
    const ListWindowEntry* letter = nullptr;
    for (int i = 0; i < count && letter == nullptr; ++i)
        if (lists.entries[i].nId == id)
            letter = &lists.entries[i];
    const MenuControl& origin = m_pInterfaceMenu[51].m_Controls[0];
    const int x = static_cast<int>(origin.m_fX);
    const int y = static_cast<int>(origin.m_fY);
    if (letter != nullptr) {
        if (m_pFont) {
            m_pFont->Begin();
            m_pFont->DrawText(MailField(letter->szText1, sizeof(letter->szText1)),
                              MailRect(x + 63, y + 55, x + 313, y + 68), kMailLine, kMailBlack);
            m_pFont->DrawText(MailField(letter->szText2, sizeof(letter->szText2)),
                              MailRect(x + 63, y + 76, x + 313, y + 89), kMailLine, kMailBlack);
            char money[16];
            std::snprintf(money, sizeof(money), "%d", lists.nDetail448);
            m_pFont->DrawText(money, MailRect(x + 202, y + 282, x + 276, y + 296), kMailLine, kMailBlack);
            m_pFont->End();
        }
        // The copy supplies the terminating NUL that a completely filled text field lacks.
        const std::string text(
            MailField(reinterpret_cast<const char*>(lists.detail) + kLetterTextAt, kLetterTextSize));
        m_MultiLineEditBox.Draw(x + 63, y + 96, kMailBlack, text.c_str());
    }
    // Control 64 of window 5 is shown while at least one listed letter is unread; an empty list
    // hides it.
    bool bUnread = false;
    for (int i = 0; i < count && !bUnread; ++i)
        bUnread = lists.entries[i].nValue == 0;
    m_pInterfaceMenu[5].m_Controls[64].m_bHidden = bUnread ? 0 : 1;

    // The attachment while it was not taken, in the window's item frame.
    CItemSlot& slot = m_Message461Slot;
    // A nonzero byDetail452 turns the code to 0, which empties the slot below.
    const int32_t code = lists.byDetail452 == 0 ? lists.nDetail444 : 0;
    // The slot is rebuilt only when the code changes, so its record and state are not reset on
    // each frame. The new record carries just the item code, with its other fields at their
    // defaults.
    if (slot.m_Item.nItemCode != code) {
        slot.m_Item = ItemRecord{};
        slot.m_Item.nItemCode = code;
        slot.m_nState = code != 0 ? 1 : CItemSlot::kEmpty;
    }
    slot.m_nX = x + 120;
    slot.m_nY = y + 262;
    slot.DrawHeld(1.0f, 0, 0);
}
