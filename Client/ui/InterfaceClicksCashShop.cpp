// The buttons of the cash shop (window 81), the purchase of its chosen
// goods (82) and the friend list a gift goes to (83).
#include "app/ServerSettings.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "ui/InterfaceManager.h"
#include "ui/WebPages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCashShopWindow = 81;
constexpr int kCashPurchaseWindow = 82;
constexpr int kGiftFriendWindow = 83;
constexpr int kCashLines = 15; // lines the catalogue shows at most

// A goods record: its id, category, item code and price.
constexpr int kGoodsId = 0;
constexpr int kGoodsPrice = 3;

constexpr int kSubBuy = 2;
constexpr int kSubGift = 3;

} // namespace

// m_nCashServicePage holds the entry a page starts at, not a page number; a start outside the
// loaded records becomes 0.
void CInterfaceManager::OnCashShopClick(int nControl) {
    const int nCount = std::clamp(m_ListWindows.nRecordCount, 0, ListWindows::kMaxValueRecords);
    const auto entryOrZero = [&](int nEntry) { return nEntry >= 0 && nEntry < nCount ? nEntry : 0; };
    switch (nControl) {
    case 3:
        CloseWindow(kCashShopWindow);
        break;
    case 4:
        OpenSettingPage(g_ServerSettings.strBillingPageAddress, "BillingPageAddress");
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        // Controls 5 to 9 give categories 0 to 4. The start entry goes back to 0 because the old
        // one belonged to the previous category.
        m_nCashCategory = nControl - 5;
        m_nCashServicePage = 0;
        break;
    case 55:
        m_nCashServicePage = entryOrZero(m_nCashServiceValues[0]);
        break;
    case 56:
        // Works only when the drawn page is full, 15 lines, and the category is not 0; a shorter
        // page counts as the last.
        if (m_nCashLinesDrawn >= kCashLines && m_nCashCategory > 0)
            m_nCashServicePage = entryOrZero(m_nCashServiceValues[1]);
        break;
    case 57:
    case 58:
        m_byCashOwnJob = nControl == 57 ? 1 : 0;
        break;
    default:
        break;
    }
}

// Control 3 buys for the player, control 4 sends the goods to the chosen friend; both share the
// checks on entry and price.
void CInterfaceManager::OnCashPurchaseClick(int nControl) {
    if (nControl == 1 || nControl == 2) {
        CloseWindow(kCashPurchaseWindow);
        return;
    }
    if (nControl != 3 && nControl != 4)
        return;
    const int nCount = std::clamp(m_ListWindows.nRecordCount, 0, ListWindows::kMaxValueRecords);
    // The entry was chosen by an earlier click, so it is checked against the current count before
    // it indexes records.
    if (m_nCashChosenEntry < 0 || m_nCashChosenEntry >= nCount)
        return;
    const ValueRecord& goods = m_ListWindows.records[m_nCashChosenEntry];
    // Equal is enough: 100 against a price of 100 passes, while 99 ends with message 9 and the
    // window left open.
    if (m_ListWindows.nValue463 < goods.nValues[kGoodsPrice]) {
        ShowSystemMessage(9);
        return;
    }
    CashShopListMsg msg = {};
    msg.header.wType = CM_462;
    msg.nValue = goods.nValues[kGoodsId];
    if (nControl == 3) {
        CloseWindow(kCashPurchaseWindow);
        msg.nSubCommand = kSubBuy;
    } else {
        // Without a name the window stays open, so a friend can still be chosen and the button
        // pressed again.
        if (m_szGiftName[0] == '\0') {
            ShowSystemMessage(333);
            return;
        }
        CloseWindow(kCashPurchaseWindow);
        CloseWindow(kGiftFriendWindow);
        msg.nSubCommand = kSubGift;
        // Eleven bytes of the name and its terminator.
        std::memcpy(msg.szName, m_szGiftName, sizeof(msg.szName) - 1);
    }
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

void CInterfaceManager::OnGiftFriendClick(int nControl) {
    if (nControl != 1 && nControl != 2)
        return;
    const int nCount = std::min<int>(m_nFriendCount, kFriendRows);
    if (nCount == 0)
        return;
    if (nControl == 1) {
        if (m_nFriendTop == 0)
            return;
        --m_nFriendTop;
    } else {
        if (m_nFriendTop >= nCount - 1)
            return;
        ++m_nFriendTop;
    }
    if (nCount != 1)
        m_nFriendSelected = 255;
    // Scrolling drops the chosen friend: with the name empty, OnCashPurchaseClick refuses a gift
    // until one is chosen again.
    std::memset(m_szGiftName, 0, sizeof(m_szGiftName));
    m_nGiftFriend = -1;
}
