// Clicks on the mail windows: writing (48), the mailbox (49), the friend
// and guild recipient lists (50, 52) and a letter read (51).
#include "ui/InterfaceManager.h"

#include "net/ClientSession.h"
#include "platform/ImeEditField.h"
#include "ui/ListScrollBars.h"
#include "ui/ServiceRequests.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The ten lines answer to controls 8, 12 and so on up to 44 of window 49, so a change here needs a
// matching change of that control range.
constexpr int kMailLines = 10;
constexpr int kMailGuildMembers = 50;

// The letters in the list, limited to the list's room.
int LetterCount(const ListWindows& lists) {
    // A negative count becomes 0 and one above kMaxEntries becomes kMaxEntries, so callers can use
    // the result as an index limit.
    return std::clamp<int>(lists.nEntryCount, 0, ListWindows::kMaxEntries);
}

// A text into a fixed field: cut on a character boundary, terminated.
template <size_t N> void PutField(char (&field)[N], const char* pszText) {
    // A null text counts as empty. The cut is at N - 1, not N, which leaves the last byte for the
    // terminator.
    const std::string_view text = pszText != nullptr ? std::string_view(pszText) : std::string_view();
    const size_t n = plat::Cp949CutLength(text, N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// One step of a recipient list's first line; the selection is dropped.
void ScrollRecipients(uint8_t& byTop, uint8_t& bySelected, int nCount, bool bUp) {
    // 255 stands for no selection, as in the list clicks below, so a line has to be picked again
    // after scrolling.
    bySelected = 255;
    if (nCount == 1 && bUp)
        byTop = 0;
    if (nCount < 2)
        return;
    // The sum is an int, so a step up from 0 gives -1 and is held at 0 instead of wrapping to 255.
    // With 5 entries the top runs from 0 to 4. The early return above keeps the upper bound from
    // falling below the lower one.
    byTop = static_cast<uint8_t>(std::clamp(byTop + (bUp ? -1 : 1), 0, nCount - 1));
}

} // namespace

// The letter the chosen line stands for: its place in the list, -1 none.
static int ChosenLetterEntry(const CInterfaceManager& ui) {
    // Uses the same arithmetic as the mailbox click: byMailChosen 11 with m_nMailFirstRow 2 gives
    // entry 9. The two must stay in step, or a reply or command goes to another letter.
    const int count = LetterCount(ui.m_ListWindows);
    const int chosen = ui.m_Service.byMailChosen;
    const int entry = chosen - ui.m_nMailFirstRow;
    if (chosen >= count || entry < 0 || entry >= count)
        return -1;
    return entry;
}

// Carries commands 2, 3 and 4 from the clicks below. nMailId is the nId of a list entry, not its
// position in the list.
void CInterfaceManager::SendMailCommand(int nCommand, int nMailId) {
    MailCommandMsg msg = {};
    msg.header.wType = CM_457;
    msg.nCommand = nCommand;
    msg.nMailId = nMailId;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// Takes the recipient from the source that m_byMailMode selects, then adds title, text, attachment
// and money. The early returns come before the send, so without a valid recipient nothing goes out
// and m_llMailCost keeps its old value.
void CInterfaceManager::SendMailLetter() {
    MailSendMsg msg = {};
    msg.header.wType = CM_459;
    switch (m_byMailMode) {
    case 0:
        PutField(msg.szName, m_EditBox[11].GetText());
        break;
    case 1: {
        // A reply goes to the name stored with the chosen letter, so the list entry must still be
        // there when the reply is sent.
        const int entry = ChosenLetterEntry(*this);
        if (entry < 0)
            return;
        PutField(msg.szName, m_ListWindows.entries[entry].szText1);
        break;
    }
    case 2: {
        const int n = m_nFriendSelected;
        if (n >= std::min<int>(m_nFriendCount, kFriendRows))
            return;
        // The extra zero byte terminates a name that fills its whole row field; PutField reads up
        // to a terminator.
        char name[sizeof(m_FriendRows[n].szName) + 1] = {};
        std::memcpy(name, m_FriendRows[n].szName, sizeof(m_FriendRows[n].szName));
        PutField(msg.szName, name);
        break;
    }
    case 3: {
        const int n = m_nGuildSelected;
        // Also catches 255, the value for no selection, since the limit is at most 50.
        if (n >= std::min<int>(m_nGuildMemberCount, kMailGuildMembers))
            return;
        char name[sizeof(m_GuildMembers[n].szName) + 1] = {};
        std::memcpy(name, m_GuildMembers[n].szName, sizeof(m_GuildMembers[n].szName));
        PutField(msg.szName, name);
        break;
    }
    default:
        return;
    }
    PutField(msg.szTitle, m_EditBox[12].GetText());
    PutField(msg.szText, m_MultiLineEditBox.GetText());
    msg.nSerial = m_Service.MailAttachment.m_Item.nSerial;
    msg.nItemCode = m_Service.MailAttachment.m_Item.nItemCode;
    // The same amount goes into the cost below, where it is widened to 64 bits before the fee is
    // added, so a large amount cannot overflow an int.
    msg.nMoney = m_Service.nMailMoney;
    // Paid when the server confirms the letter.
    m_llMailCost = int64_t{m_Service.nMailMoney} + MailFee();
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// Returns true for the money button of window 48, whose pressed state has to last, and false for
// the other clicks.
bool CInterfaceManager::OnMailWindowClick(int nWindow, int nControl) {
    ListWindows& lists = m_ListWindows;
    const int count = LetterCount(lists);
    switch (nWindow) {
    case 48:
        switch (nControl) {
        case 1:
        case 2:
            // The recipient lists and window 6 go together with the writing window.
            for (int w : {48, 50, 52, 6})
                CloseWindow(w);
            break;
        case 3:
            // Reads the edit boxes and the attachment, so it runs before the window is closed.
            SendMailLetter();
            CloseWindow(48);
            CloseWindow(6);
            break;
        case 4:
            // The two recipient lists replace each other, and the mode follows the one opened, so
            // SendMailLetter looks in the right list.
            OpenWindow(50);
            CloseWindow(52);
            m_byMailMode = 2;
            break;
        case 5:
            OpenWindow(52);
            CloseWindow(50);
            m_byMailMode = 3;
            break;
        case 6:
            OpenWindow(49);
            break;
        case 7:
            m_EditBox[11].SetFocus();
            break;
        case 8:
            m_EditBox[12].SetFocus();
            break;
        case 9:
            m_MultiLineEditBox.SetFocus();
            break;
        case 10: {
            // Window 20 is placed relative to control 0: with that at (100, 50), the amount window
            // goes to (425, 352).
            const MenuControl& origin = m_pInterfaceMenu[48].m_Controls[0];
            OpenWindow(20);
            MoveWindowControls(20, static_cast<int>(origin.m_fX) + 325, static_cast<int>(origin.m_fY) + 302);
            // The money button stays pressed while the amount is asked for.
            m_pInterfaceMenu[48].m_Controls[10].m_nPressed = 1;
            return true;
        }
        case 11: {
            CItemSlot& attachment = m_Service.MailAttachment;
            if (const ItemRecord* held = HeldInventoryItem()) {
                // The record is copied before ReturnHeldToInventory runs, because held points into
                // the held slot itself. The item goes back to the inventory, and the attachment
                // keeps a copy of its record.
                attachment.m_Item = *held;
                attachment.m_nState = 1;
                const MenuControl& c = m_pInterfaceMenu[48].m_Controls[11];
                attachment.m_nX = static_cast<int32_t>(c.m_fX);
                attachment.m_nY = static_cast<int32_t>(c.m_fY);
                ReturnHeldToInventory();
            } else if (!IsAnyItemHeld() && m_bItemHeld == 0) {
                // A click with an empty hand takes the attachment off. Holding something that is
                // not from the inventory leaves the slot unchanged.
                attachment.m_Item = ItemRecord{};
                attachment.m_nState = CItemSlot::kEmpty;
            }
            m_MailAttachment[0] = attachment.m_Item.nItemCode;
            m_MailAttachment[1] = attachment.m_Item.nSerial;
            break;
        }
        default:
            break;
        }
        break;
    case 49:
        if (nControl == 1 || nControl == 2) {
            CloseWindow(49);
        } else if (nControl == 5 || nControl == 6) {
            // With 14 letters the first row stops at 4, where exactly ten remain; scrolling up
            // stops at 0.
            if (nControl == 5 && count - m_nMailFirstRow > kMailLines)
                ++m_nMailFirstRow;
            else if (nControl == 6)
                m_nMailFirstRow = std::max(0, m_nMailFirstRow - 1);
            if (m_pScrollBars)
                m_pScrollBars->SetWindow49FirstRow(m_nMailFirstRow, count);
        } else if (nControl >= 8 && nControl <= 44 && (nControl - 8) % 4 == 0) {
            // The list is shown from its end. With 12 letters and first row 0, control 8 gives
            // chosen 11 and control 44 gives chosen 2.
            const int chosen = count - 1 - (nControl - 8) / 4;
            const int entry = chosen - m_nMailFirstRow;
            // An entry with id 0 holds no letter. Leaving here keeps the earlier choice.
            if (chosen < 0 || chosen >= count || entry < 0 || entry >= count || lists.entries[entry].nId == 0)
                break;
            m_Service.byMailChosen = static_cast<uint8_t>(chosen);
            SendMailCommand(2, lists.entries[entry].nId);
            OpenWindow(6);
        }
        break;
    case 50:
    case 52: {
        const bool bFriends = nWindow == 50;
        uint8_t& top = bFriends ? m_nFriendTop : m_nGuildTop;
        uint8_t& selected = bFriends ? m_nFriendSelected : m_nGuildSelected;
        const int members = bFriends ? std::min<int>(m_nFriendCount, kFriendRows)
                                     : std::min<int>(m_nGuildMemberCount, kMailGuildMembers);
        if (nControl == 1 || nControl == 2) {
            CloseWindow(nWindow);
        } else if (nControl == 3 || nControl == 4) {
            ScrollRecipients(top, selected, members, nControl == 3);
        } else if (nControl >= 6 && nControl <= 15) {
            m_byMailMode = bFriends ? 2 : 3;
            // With top 3, control 8 picks member 5. A line past the last member clears the
            // selection.
            const int n = top + nControl - 6;
            selected = static_cast<uint8_t>(n < members ? n : 255);
        }
        break;
    }
    case 51: {
        const int entry = ChosenLetterEntry(*this);
        switch (nControl) {
        case 1:
        case 2:
            for (int w : {51, 6, 48})
                CloseWindow(w);
            break;
        case 3:
            // Command 4 needs at least one of the first two details to be non-zero and byDetail452
            // to differ from 1; otherwise a message explains the refusal.
            if (lists.nDetail444 == 0 && lists.nDetail448 == 0)
                ShowSystemMessage(279);
            else if (lists.byDetail452 == 1)
                ShowSystemMessage(278);
            else if (entry >= 0)
                SendMailCommand(4, lists.entries[entry].nId);
            break;
        case 4:
            if (entry >= 0)
                SendMailCommand(3, lists.entries[entry].nId);
            break;
        case 5:
            // Mode 1 makes SendMailLetter take the recipient from the letter still marked by
            // byMailChosen.
            m_byMailMode = 1;
            CloseWindow(49);
            CloseWindow(51);
            OpenWindow(48);
            break;
        case 6:
            CloseWindow(51);
            OpenWindow(49);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
