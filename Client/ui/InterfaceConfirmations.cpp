// The message box's confirmations: what OK sends for each action of
// m_nMessageBoxAction and what Cancel undoes; the game menu (window 11) and
// the item mall's page.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/Logout.h"
#include "app/ServerSettings.h"
#include "app/WorldInputMessages.h"
#include "app/WorldInputPending.h"
#include "net/ClientSession.h"
#include "net/DbcsText.h"
#include "net/MessageTypes.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/WebPages.h"
#include "ui/windows/WebBrowser.h"

#include <cstring>
#include <iterator>
#include <memory>

namespace {

constexpr int kGameMenu = 11;
constexpr int kMainBar = 5;
constexpr int kPointsWindow = 46;
constexpr int kItemMallWindow = 63;
constexpr int kGuildMembers = 71;
constexpr int kNoticeChannelQuestion = 3;
constexpr int kMaxPointAmount = 100;
constexpr int kMallWidth = 800;
constexpr int kMallHeight = 586;

void ReleaseControl(CInterfaceMenu& menu, int nControl) {
    if (MenuControl* c = menu.Control(nControl))
        c->m_nPressed = 0;
}

// Sends nSize bytes starting at pMsg, so callers pass the size of the whole message, header
// included.
void SendConfirmed(void* pMsg, int nSize) {
    g_Session.m_NetClient.Send(pMsg, nSize);
}

// The charm list an NPC kind's charm window fills: 0 the first, 1 the
// second, -1 none.
int CharmListOfNpc(int nKind) {
    switch (nKind) {
    case 137:
    case 138:
    case 143:
    case 344:
    case 345:
    case 346:
    case 347:
    case 350:
        return 0;
    case 97:
    case 139:
    case 140:
    case 141:
    case 142:
        return 1;
    default:
        return -1;
    }
}

// The use kind of confirmation 17's item codes; -1 for a code it does not know.
int ConfirmedUseKind(int nCode) {
    // Codes 0x10009C00 to 0x10009C09 become kinds 7 to 16. The code right after them, 0x10009C0A,
    // belongs to no range and gives -1.
    if (nCode >= 0x10009C00 && nCode <= 0x10009C09)
        return nCode - 0x10009BF9;
    // These seven codes become kinds 79 to 85: 0x10009C0B minus 0x10009BBC is 0x4F, or 79.
    if (nCode >= 0x10009C0B && nCode <= 0x10009C11)
        return nCode - 0x10009BBC;
    // These four codes become kinds 132 to 135; 0x10009C12 and 0x10009C13 just before them give
    // -1.
    if (nCode >= 0x10009C14 && nCode <= 0x10009C17)
        return 132 + (nCode - 0x10009C14);
    if (nCode == 0x10009F1A)
        return 5;
    if (nCode == 0x10009F25)
        return 6;
    return -1;
}

// Copies a text into a field of nSize bytes: at most nSize - 1 bytes, cut
// at a character boundary, terminated; the rest of the field stays zero.
void CopyTextField(char* pField, int nSize, const char* pszText, int nTextSize) {
    // The length search is bounded by the source's size, so a text that fills its array without a
    // terminator is not read past its end. No terminator is written here either: the caller must
    // pass a field that is already zeroed, as the value-initialized messages are.
    const int nLength = static_cast<int>(::strnlen(pszText, static_cast<size_t>(nTextSize)));
    const int nTake = DbcsCutLength(pszText, nLength, nSize - 1);
    std::memcpy(pField, pszText, static_cast<size_t>(nTake));
}

// The confirmations use sub-command 2 with a member's id, and 5 with either the own id or 0.
void SendGuildRequest(uint8_t bySubCommand, int32_t nId) {
    Cm352Msg msg = {};
    msg.header.wType = CM_352;
    msg.bySubCommand = bySubCommand;
    msg.nId = nId;
    SendConfirmed(&msg, sizeof(msg));
}

} // namespace

// A serial of 0 marks an empty slot, so one entry with a serial is enough to end the search.
bool CInterfaceManager::IsPrivateShopEmpty() const {
    for (const CItemSlot& entry : m_PrivateShop.m_ShopSaleList)
        if (entry.m_Item.nSerial != 0)
            return false;
    return true;
}

// Both address checks come before the browser is created and before the login is built, so a
// rejected address leaves only a log line. The browser object is kept in g_App: the first call
// creates it, later ones show it again, and each successful call navigates anew.
void CInterfaceManager::ShowItemMallPage() {
    const std::string& url = g_ServerSettings.strItemMallAddress;
    if (url.empty()) {
        ErrorLogPrintf("\nVerholt.ini [Server] ItemMallAddress is empty: no page opened");
        return;
    }
    if (!IsItemMallAddressAllowed(url)) {
        ErrorLogPrintf("\nVerholt.ini [Server] ItemMallAddress is neither https nor a loopback address: "
                       "no login sent");
        return;
    }
    std::unique_ptr<CWebBrowser>& browser = g_App.m_pItemMallBrowser;
    if (!browser) {
        browser = std::make_unique<CWebBrowser>();
        // The page keeps its size of 800 by 586 on each screen setting; only its corner changes,
        // 0, 14 for settings below 2 and 120, 84 for the others.
        const bool bSmall = g_App.m_Settings.byScreen < 2;
        browser->Create("", bSmall ? 0 : 120, bSmall ? 14 : 84, kMallWidth, kMallHeight, nullptr);
    } else {
        browser->Show();
    }
    // Id and password are passed with measured lengths, bounded by their arrays, so neither needs
    // a terminator when it fills its field.
    const size_t nId = ::strnlen(g_App.m_szItemMallId, sizeof(g_App.m_szItemMallId));
    const size_t nDigest = ::strnlen(g_App.m_szItemMallPassword, sizeof(g_App.m_szItemMallPassword));
    browser->Navigate(url,
                      BuildItemMallLogin({g_App.m_szItemMallId, nId}, {g_App.m_szItemMallPassword, nDigest}));
}

// Draws a placeholder over the browser's area, only while an embedded browser is shown and its
// page is not yet visible. The background needs texture and sprite, the text only the font, so
// either can appear without the other.
void CInterfaceManager::DrawItemMallLoading() {
    const CWebBrowser* browser = g_App.m_pItemMallBrowser.get();
    if (browser == nullptr || !browser->IsShown() || !browser->IsEmbedded() || browser->IsPageShowing())
        return;
    const plat::GfxRect page{browser->X(), browser->Y(), browser->X() + browser->Width(),
                             browser->Y() + browser->Height()};
    if (m_pBackTex && m_pSprite) {
        const plat::GfxRect source{0, 0, 1, 1};
        const plat::GfxVec2 size{static_cast<float>(browser->Width()), static_cast<float>(browser->Height())};
        const plat::GfxVec2 at{static_cast<float>(page.left), static_cast<float>(page.top)};
        m_pSprite->Draw(m_pBackTex.get(), &source, &size, nullptr, 0.0f, &at, 0xFFFFFFFFu);
    }
    if (!m_pFont)
        return;
    // Being static, the converted text is built on the first call that gets here and reused
    // afterwards.
    static const std::string text = plat::Cp949Literal("아이템몰을 불러오는 중입니다...");
    m_pFont->Begin();
    m_pFont->DrawText(text, page,
                      plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine | plat::kTextNoPrefix,
                      0xFFFFFFFFu);
    m_pFont->End();
}

// Carries out the confirmed action from the state that was stored when the question was asked.
// Most cases also close the question, through ClearChannel or HideMessageBox; cases 5 and 8 do
// neither, so closing is not something a new case gets from the end of this method.
void CInterfaceManager::RunConfirmation(int nAction) {
    switch (nAction) {
    case 3:
        // When the logout request succeeds only the question is cleared; when it fails the game
        // menu is closed instead.
        if (RequestNormalLogout())
            m_NoticePanel.ClearChannel(kNoticeChannelQuestion);
        else
            CloseWindow(kGameMenu);
        break;
    case 4: {
        // The NPC's kind picks the list: 138 sends group 0 and 139 sends group 1. For a kind in
        // neither list nothing is sent, but the question is still cleared.
        const int nList = CharmListOfNpc(m_nTalkNpcKind[0]);
        if (nList >= 0) {
            Cm435Msg msg = {};
            msg.header.wType = CM_435;
            msg.nProduct = m_nCharmProduct;
            for (int i = 0; i < 10; ++i) {
                msg.nItemCodes[i] = m_Charm.groups[nList][i].m_Item.nItemCode;
                msg.nSerials[i] = m_Charm.groups[nList][i].m_Item.nSerial;
            }
            SendConfirmed(&msg, sizeof(msg));
        }
        m_NoticePanel.ClearChannel(kNoticeChannelQuestion);
        break;
    }
    case 5: {
        const int nShown = g_Pc.m_nQuestShown;
        // The index must lie below both the number of accepted quests and the table's size, so an
        // index left over from a longer list sends nothing.
        if (nShown < g_Pc.m_nQuestCount && nShown < CPcManager::kAcceptedQuests) {
            const QuestRecord& quest = g_Pc.m_QuestRecord[nShown];
            SendCP_Quest(2, quest.Class(), quest.QuestNumber());
        }
        break;
    }
    case 6: {
        PrivateShopMsg msg = {};
        msg.header.wType = CM_PRIVATESHOP_437;
        msg.byKind = 1;
        msg.nValue = m_nShopBuySerial;
        // Paid when the server reports the item sold.
        m_nShopPaySerial = m_nShopBuySerial;
        // The price is looked up while m_nShopBuySerial still holds the item; the serial is
        // cleared only after it has been copied for the payment and the message.
        m_nShopPayPrice = GetShopPriceBySerial(m_nShopBuySerial);
        SendConfirmed(&msg, sizeof(msg));
        m_bShopWindowSet = 1;
        m_nShopBuySerial = 0;
        m_NoticePanel.ClearChannel(kNoticeChannelQuestion);
        break;
    }
    case 7: {
        // An empty shop is refused before the message is built, so m_bShopFirstOpen keeps its
        // value for the next attempt.
        if (IsPrivateShopEmpty()) {
            HideMessageBox();
            ShowSystemMessage(187);
            break;
        }
        PrivateShopOpenMsg msg = {};
        msg.header.wType = SM_PRIVATESHOP;
        // byOpen is 0 for the first opening and 1 for later ones. The flag has to be read before
        // the next line clears it.
        msg.byOpen = m_bShopFirstOpen != 0 ? 0 : 1;
        m_bShopFirstOpen = 0;
        msg.nValueWord = m_nShopValueWord;
        // All 30 slots are sent, empty ones too, so an item's code, serial and price share the
        // index of its shop slot.
        for (int i = 0; i < 30; ++i) {
            msg.nItemCodes[i] = m_PrivateShop.m_ShopSaleList[i].m_Item.nItemCode;
            msg.nSerials[i] = m_PrivateShop.m_ShopSaleList[i].m_Item.nSerial;
            msg.nPrices[i] = m_PrivateShop.m_ShopPrices[i];
        }
        // Each text stays inside its field: a longer one would overwrite the
        // serials that follow.
        CopyTextField(msg.szTitle, sizeof(msg.szTitle), m_PrivateShop.m_ShopTitle,
                      sizeof(m_PrivateShop.m_ShopTitle));
        CopyTextField(msg.szMessage, sizeof(msg.szMessage), m_PrivateShop.m_ShopMessage,
                      sizeof(m_PrivateShop.m_ShopMessage));
        SendConfirmed(&msg, sizeof(msg));
        m_NoticePanel.ClearChannel(kNoticeChannelQuestion);
        break;
    }
    case 8: {
        const int nChoice = m_nBillingRow;
        // A selection outside the entries gives 0 instead of reading past the array.
        const uint32_t dwAcc =
            m_nBillingSelected < std::size(m_BillingEntries) ? m_BillingEntries[m_nBillingSelected].dwAcc : 0;
        // Rows 1 to 4 send operation 2 and rows 11 to 14 operation 1. Any other row, such as the 0
        // that a reset leaves, sends nothing.
        if (nChoice >= 1 && nChoice <= 4)
            SendCP_Item_Billing(2, static_cast<int>(dwAcc));
        else if (nChoice >= 11 && nChoice <= 14)
            SendCP_Item_Billing(1, static_cast<int>(dwAcc));
        m_nBillingRow = 0;
        m_byBillingChoice = 0;
        break;
    }
    case 9: {
        UseByKindMsg msg = {};
        msg.header.wType = CM_USE_BY_KIND;
        msg.nKind = m_PendingUseKind;
        msg.nValue = m_PendingUseValue;
        SendConfirmed(&msg, sizeof(msg));
        m_PendingUseKind = 0;
        m_PendingUseValue = 0;
        m_NoticePanel.ClearChannel(kNoticeChannelQuestion);
        break;
    }
    case 10: {
        // Checked as typed, before it becomes the request's byte.
        const int nAmount = m_nPointAmount;
        if (nAmount > kMaxPointAmount) {
            ShowSystemMessage(249);
        } else if (nAmount < 1) {
            ShowSystemMessage(250);
        } else {
            Cm448Msg msg = {};
            msg.header.wType = CM_448;
            msg.byOperation = 3;
            msg.byKind = m_Service.AmountKind();
            msg.byAmount = static_cast<uint8_t>(nAmount);
            SendConfirmed(&msg, sizeof(msg));
        }
        CloseWindow(kPointsWindow);
        m_NoticePanel.ClearChannel(kNoticeChannelQuestion);
        break;
    }
    case 11:
        OpenWindow(kItemMallWindow);
        ShowItemMallPage();
        HideMessageBox();
        break;
    case 12:
        OpenSettingPage(g_ServerSettings.strWikiPage, "WikiPage");
        HideMessageBox();
        break;
    case 13:
        HideMessageBox();
        // Only an item that is really held is sent. It stays in m_HeldItem here, and
        // m_bWaitingReply is set only when a request went out.
        if (m_bItemHeld != 0 && m_HeldItem.m_Item.nItemCode != 0) {
            Cm284Msg msg = {};
            msg.header.wType = CM_284;
            msg.nItemCode = m_HeldItem.m_Item.nItemCode;
            msg.nSerial = m_HeldItem.m_Item.nSerial;
            SendConfirmed(&msg, sizeof(msg));
            m_bWaitingReply = 1;
        }
        break;
    case 14:
    case 15:
        g_App.Logout(nAction == 14 ? 7 : 8);
        HideMessageBox();
        CloseWindow(kGameMenu);
        break;
    case 16:
        HideMessageBox();
        if (m_PendingItemUse.nItemCode != 0) {
            UseByKindMsg msg = {};
            msg.header.wType = CM_USE_BY_KIND;
            // The kind is the code's distance from a fixed base, so 0x10009DE0 would give 3.
            // ConfirmedUseKind is not involved here; it serves confirmation 17.
            msg.nKind = m_PendingItemUse.nItemCode - 0x10009DDD;
            msg.nValue = m_PendingItemUse.nValue;
            SendConfirmed(&msg, sizeof(msg));
            // Cleared after its values are in the message, so running the confirmation again finds
            // item code 0 and sends nothing.
            m_PendingItemUse = {};
            m_bWaitingReply = 1;
        }
        break;
    case 17:
        HideMessageBox();
        if (m_PendingItemUse.nItemCode != 0) {
            const int nKind = ConfirmedUseKind(m_PendingItemUse.nItemCode);
            if (nKind >= 0) {
                UseByKindMsg msg = {};
                msg.header.wType = CM_USE_BY_KIND;
                msg.nKind = nKind;
                msg.nValue = m_PendingItemUse.nValue;
                SendConfirmed(&msg, sizeof(msg));
            } else {
                ErrorLogPrintf("\nconfirmation 17: no use kind for item code 0x%08X",
                               m_PendingItemUse.nItemCode);
            }
            // The pending use is dropped for an unknown code as well, so it cannot be picked up by
            // a later confirmation.
            m_PendingItemUse = {};
        }
        break;
    case 18:
        HideMessageBox();
        g_HorseList.RequestDismiss();
        break;
    case 20:
        SendGuildRequest(5, g_Pc.GetMyUniqueId());
        m_NoticePanel.ClearChannel(kNoticeChannelQuestion);
        CloseWindow(kGuildMembers);
        break;
    case 21: {
        // The selection counts from the first visible row, so the scroll offset is added: row 3
        // with a top of 12 means member 15. The value 255 stands for no selection and must be
        // tested on its own, not through the sum.
        const int nRow = m_nGuildSelected + m_nGuildTop;
        if (m_nGuildSelected != 255 && nRow < static_cast<int>(std::size(m_GuildMembers)))
            SendGuildRequest(2, m_GuildMembers[nRow].nUniqueId);
        m_NoticePanel.ClearChannel(kNoticeChannelQuestion);
        break;
    }
    case 22:
        SendGuildRequest(5, 0);
        m_NoticePanel.ClearChannel(kNoticeChannelQuestion);
        CloseWindow(kGuildMembers);
        break;
    case 23:
        // Runs the confirmed action through the normal control handlers, a press followed by a
        // click on control 0 of window 9.
        PressControl(9, 0);
        OnControlClick(9, 0);
        m_NoticePanel.ClearChannel(kNoticeChannelQuestion);
        break;
    case 24:
        OpenSettingPage(g_ServerSettings.strSecondFactorPage, "SecondFactorPage");
        HideMessageBox();
        break;
    default: // 19 and unknown actions: nothing
        break;
    }
}

// Drops what the question had stored, so that a later OK does not act on it. The three flags at
// the end are set for each action, including those without a case of their own.
void CInterfaceManager::UndoConfirmation(int nAction) {
    switch (nAction) {
    case 8:
        // The billing choice is also visible as pressed controls in window 42, so these are
        // released together with the stored row.
        for (int c = 13; c <= 20; ++c)
            ReleaseControl(m_pInterfaceMenu[42], c);
        m_nBillingRow = 0;
        m_byBillingChoice = 0;
        break;
    case 9:
        m_PendingUseKind = 0;
        m_PendingUseValue = 0;
        break;
    case 13:
        // The item must go back into the inventory before ClearHeldItem empties the slot it is
        // read from.
        if (m_bItemHeld != 0 && m_HeldItem.m_Item.nItemCode != 0)
            PutInventoryItem(m_HeldItem.m_Item);
        ClearHeldItem();
        break;
    case 16:
    case 17:
        m_PendingItemUse = {};
        break;
    default:
        break;
    }
    m_bUpgradeReady = 1;
    m_bItemOpReady = 1;
    m_bShopWindowSet = 1;
}

// Returns false for each control, whether it is handled or not.
bool CInterfaceManager::OnGameMenuClick(int nControl) {
    switch (nControl) {
    case 1:
        // This case hides the menu directly instead of calling CloseWindow, so it also releases
        // the two main bar controls and resets the menu state itself. That state has one entry for
        // screen settings below 2 and another for the rest.
        m_pInterfaceMenu[kGameMenu].m_bShown = 0;
        ReleaseControl(m_pInterfaceMenu[kMainBar], 49);
        ReleaseControl(m_pInterfaceMenu[kMainBar], 55);
        m_bySystemMenuState[g_App.m_Settings.byScreen < 2 ? 0 : 1] = 0;
        break;
    case 2:
        CloseWindow(kGameMenu);
        OpenWindow(40);
        break;
    case 3:
        ShowSystemMessage(258);
        break;
    case 4:
        ShowSystemMessage(257);
        break;
    case 5:
        ShowSystemMessage(15);
        break;
    default:
        break;
    }
    return false;
}
