// The item billing list (window 42), the item service (window 45) and the
// further item services' results.
#include "ui/InterfaceManager.h"

#include "app/DebugConsole.h"
#include "net/ClientSession.h"
#include "ui/windows/ItemSlot.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns server messages about paid items into changes to the billing list, the service grid and
// the notices the player sees. The handlers read a sub-command at byte 8 and a small value at byte
// 9 and branch on them; the remaining fields sit at fixed offsets and no length is passed in, so
// the caller must hand over a message long enough for its sub-command. Billing entries arrive one
// per message and collect until the list is marked done, while the service grid arrives whole and
// replaces the old one. Plain results go through value-to-message tables in which -1 means
// silence.
constexpr int kBillingWindow = 42;
constexpr int kServiceWindow = 45;
constexpr int kBillingNoticeChannel = 3;
constexpr int kServiceCells = 96;
// 97 records of 12 bytes starting at offset 12 end at 12 + 97 * 12 = 1176, exactly where the money
// field begins. That is one record more than the grid has cells, which works because the cell
// number is read from the record and not from its place in the message.
constexpr int kServicePackedItems = 97;
constexpr int kServiceItemsOffset = 12;
constexpr int kServiceMoneyOffset = 1176;
constexpr int kDungeonNamesOffset = 10;

// Copying the bytes puts no alignment demand on the pointer. The value is taken in the byte order
// of the host.
uint32_t BillingU32At(const uint8_t* p, int nOffset) {
    uint32_t v;
    std::memcpy(&v, p + nOffset, sizeof(v));
    return v;
}

void ReleaseBillingRows(CInterfaceMenu& menu) {
    // Eight controls are released; one that the menu does not have comes back null and is skipped.
    for (int c = 13; c <= 20; ++c)
        if (MenuControl* control = menu.Control(c))
            control->m_nPressed = 0;
}

// "[<item name>] <line>" on the notice panel's queue or channel 0.
std::string ItemNoticeText(int nItemCode, const char* pszLine) {
    const char* pszName = CItemSlot::GetName(nItemCode);
    char text[320];
    // A null name prints as empty brackets, and text beyond 319 characters is cut to fit the
    // buffer.
    std::snprintf(text, sizeof(text), "[%s] %s", pszName != nullptr ? pszName : "", pszLine);
    return text;
}

// The system message of SM_448 sub-commands 0..5 and 8 by value; -1 none.
int Sm448Message(int nSub, int nValue) {
    // Indexed by the value byte: value 5 shows message 9, and value 11 is a known value that shows
    // nothing.
    static constexpr int kRow1[16] = {232, 233, 234, 235, 236, 9,   237, 245,
                                      246, 247, 255, -1,  269, 271, 272, 331};
    static constexpr int kRow3[4] = {234, 248, 239, 233};
    static constexpr int kRow5[3] = {241, 242, 243};
    switch (nSub) {
    case 0:
        return 231;
    case 1:
        // Only the upper bound is tested, because the caller passes an unsigned byte and the value
        // cannot be negative.
        return nValue < 16 ? kRow1[nValue] : -1;
    case 2:
        return 238;
    case 3:
        return nValue < 4 ? kRow3[nValue] : -1;
    case 4:
        return 240;
    case 5:
        return nValue < 3 ? kRow5[nValue] : -1;
    case 8:
        return nValue == 0 ? 241 : -1;
    default:
        return -1;
    }
}

// SM_449 sub-commands 4, 5 and 6 by value; -1 none.
int Sm449ResultMessage(int nValue) {
    static constexpr int kResults[6] = {224, 65, 228, 8, 229, 230};
    return nValue < 6 ? kResults[nValue] : -1;
}

} // namespace

void CInterfaceManager::OnSP_Item_Billing(const uint8_t* pMsg) {
    const uint8_t byCmd = pMsg[8];
    const uint8_t byAccCnt = pMsg[9];
    const uint32_t dwAcc = BillingU32At(pMsg, 12);
    const uint32_t dwIdx = BillingU32At(pMsg, 16);
    const uint32_t dwValue = BillingU32At(pMsg, 20);
    g_DebugConsole.Log("\n SP_Item_Billing (cmd:%d, accCnt:%d, acc:%d, idx:%d)", byCmd, byAccCnt,
                       static_cast<int>(dwAcc), static_cast<int>(dwIdx));
    // The idx field serves as the item code in the notices of sub-commands 1 and 4.
    const int nItemCode = static_cast<int>(dwIdx);
    switch (byCmd) {
    case 0: {
        // A count of zero announces an empty list: it is done at once and no entry is stored.
        if (byAccCnt == 0) {
            m_bBillingListDone = 1;
            break;
        }
        const int kMax = static_cast<int>(std::size(m_BillingEntries));
        if (m_nBillingCount < 0)
            m_nBillingCount = 0;
        // The list keeps its first 50 entries; a longer one is done at 50.
        if (m_nBillingCount < kMax) {
            m_BillingEntries[m_nBillingCount] = {dwAcc, dwIdx, dwValue};
            ++m_nBillingCount;
        }
        // byAccCnt is the length of the whole list, repeated in the messages. With byAccCnt 3, the
        // first two entries leave the list open and the third marks it done.
        if (byAccCnt == m_nBillingCount || m_nBillingCount >= kMax)
            m_bBillingListDone = 1;
        break;
    }
    case 1: {
        ReleaseBillingRows(m_pInterfaceMenu[kBillingWindow]);
        m_nBillingRow = 0;
        m_NoticePanel.ClearChannel(kBillingNoticeChannel);
        const int kMax = static_cast<int>(std::size(m_BillingEntries));
        // The clamp keeps the shift below inside the array whatever the counter holds.
        const int nCount = std::min(m_nBillingCount, kMax);
        const int nSel = m_nBillingSelected;
        // Only an entry of the list is taken out.
        if (nSel < nCount) {
            // Closes the gap so the list stays dense. With five entries and selection 1, entries
            // 2..4 move to 1..3, entry 4 is emptied and the count becomes 4.
            for (int k = nSel; k + 1 < nCount; ++k)
                m_BillingEntries[k] = m_BillingEntries[k + 1];
            m_BillingEntries[nCount - 1] = {};
            m_nBillingCount = nCount - 1;
        }
        // Here byAccCnt is a result code and not a count; values other than 0 and 1 update the
        // list without a notice.
        if (byAccCnt == 0 || byAccCnt == 1)
            PostNotice(ItemNoticeText(nItemCode, GetInterfaceText(1, byAccCnt == 0 ? 76 : 77)).c_str(), 0);
        break;
    }
    case 2:
        ReleaseBillingRows(m_pInterfaceMenu[kBillingWindow]);
        m_nBillingRow = 0;
        m_NoticePanel.ClearChannel(kBillingNoticeChannel);
        ShowSystemMessage(70);
        break;
    case 3:
        ReleaseBillingRows(m_pInterfaceMenu[kBillingWindow]);
        m_nBillingRow = 0;
        m_NoticePanel.ClearChannel(kBillingNoticeChannel);
        PostNotice(GetInterfaceText(1, 78), 0);
        break;
    case 4: {
        const int nCategory = CItemSlot::GetSpecialCategory(nItemCode);
        if (nCategory == 13 || nCategory == 15)
            m_NoticePanel.PostOrQueue(
                ItemNoticeText(nItemCode, GetInterfaceText(1, nCategory == 13 ? 79 : 80)).c_str());
        break;
    }
    default:
        break;
    }
}

// Starts from an empty grid, so a cell that the message does not mention ends up free. Held item,
// cursor and reply flag are left to the caller.
void CInterfaceManager::FillServiceGrid(const uint8_t* pMsg) {
    m_ServiceGrid = {};
    m_dwServiceMoney = BillingU32At(pMsg, kServiceMoneyOffset);
    for (int k = 0; k < kServicePackedItems; ++k) {
        const uint8_t* p = pMsg + kServiceItemsOffset + 12 * k;
        const int32_t nCode = static_cast<int32_t>(BillingU32At(p, 4));
        const uint32_t dwBytes = BillingU32At(p, 8);
        // Serial, code, then durability, upgrade level, the nibbles and the
        // cell.
        const int nPosition = static_cast<int>(dwBytes >> 24);
        // Code 0 marks an unused record. The range test has to stay here, because PutServiceItem
        // folds larger positions onto its single page, and position 100 would overwrite cell 4.
        if (nCode == 0 || nPosition >= kServiceCells)
            continue;
        ItemRecord item = {};
        item.nItemCode = nCode;
        item.nSerial = static_cast<int32_t>(BillingU32At(p, 0));
        item.nPosition = nPosition;
        UnpackItemBytes(dwBytes, item);
        PutServiceItem(item, nPosition);
    }
}

void CInterfaceManager::OnSM_449(const uint8_t* pMsg) {
    const uint8_t bySub = pMsg[8];
    const uint8_t byValue = pMsg[9];
    switch (bySub) {
    case 0:
        FillServiceGrid(pMsg);
        m_byItemServiceState = byValue;
        OpenWindow(kServiceWindow);
        OpenWindow(6);
        break;
    case 1:
        if (byValue <= 1)
            ShowSystemMessage(byValue == 0 ? 224 : 225);
        break;
    case 2:
        // Refreshes the money alone, at the same offset as in the full grid message, and leaves
        // the grid as it is.
        m_dwServiceMoney = BillingU32At(pMsg, kServiceMoneyOffset);
        break;
    case 3:
        if (byValue <= 1)
            ShowSystemMessage(byValue == 0 ? 226 : 9);
        break;
    case 4:
    case 5:
    case 6: {
        // The reply flag is released even for a value without a message, otherwise the interface
        // would go on waiting.
        const int nMessage = Sm449ResultMessage(byValue);
        if (nMessage >= 0)
            ShowSystemMessage(nMessage);
        m_bWaitingReply = 0;
        break;
    }
    case 7:
    case 9:
        // Sub-commands 7 and 9 differ only in this removal from the inventory. It takes its key
        // from the held item, so it must run before ClearHeldItem.
        if (bySub == 7)
            RemoveInventoryItem(m_HeldItem.m_Item.nItemCode, m_HeldItem.m_Item.nSerial);
        ClearHeldItem();
        FillServiceGrid(pMsg);
        g_Session.ResetCursor();
        m_bWaitingReply = 0;
        break;
    case 8:
        FillServiceGrid(pMsg);
        // Only the flag is dropped at this point; the record in m_HeldItem is still needed by the
        // next line, which places it at the record's own nPosition.
        m_bItemHeld = 0;
        PutInventoryItem(m_HeldItem.m_Item);
        g_Session.ResetCursor();
        m_bWaitingReply = 0;
        break;
    case 10:
        CloseWindow(kServiceWindow);
        break;
    default:
        break;
    }
}

void CInterfaceManager::OnSM_448(const uint8_t* pMsg) {
    const uint8_t bySub = pMsg[8];
    const uint8_t byValue = pMsg[9];
    if (bySub == 6) {
        std::memset(m_DungeonNames, 0, sizeof(m_DungeonNames));
        m_nDungeonNameCount = 0;
        const size_t kName = sizeof(m_DungeonNames[0]);
        for (size_t k = 0; k < std::size(m_DungeonNames); ++k) {
            // Names are packed at a fixed width: with 12 bytes each, name 2 starts at 10 + 24 =
            // 34.
            const char* pName = reinterpret_cast<const char*>(pMsg + kDungeonNamesOffset + kName * k);
            // At most 11 bytes and the terminator.
            const size_t n = ::strnlen(pName, kName - 1);
            // An empty name keeps its index, so m_nDungeonNameCount is the number of names present
            // and not the end of a dense list.
            if (n == 0)
                continue;
            // The terminator comes from the memset above, since only the n text bytes are copied.
            std::memcpy(m_DungeonNames[k], pName, n);
            ++m_nDungeonNameCount;
        }
        return;
    }
    if (bySub == 7) {
        OpenWindow(46);
        return;
    }
    const int nMessage = Sm448Message(bySub, byValue);
    if (nMessage >= 0)
        ShowSystemMessage(nMessage);
}
