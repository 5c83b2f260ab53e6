// Server messages shown by number, and two operations of the NPC services:
// the skill-learning page and the horse code in the inventory.
#include "app/DebugConsole.h"
#include "platform/TextEncoding.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/NpcTalkWindow.h"

#include <initializer_list>

namespace {

// Turns a numbered server message into interface changes and then into text. OnSM_415 checks the
// number, drops a repeat of the last recorded one, releases the waiting flags and windows tied to
// that number, and finally sends the text to the chat or the notice panel by the table entry's
// kind. The id groups are tested in order and the first match wins, so a number belongs to one
// branch only. The two NPC operations at the end are independent of this path.
bool IsSvrMsgAnyOf(int n, std::initializer_list<int> values) {
    for (int v : values)
        if (v == n)
            return true;
    return false;
}

// Ids whose message ends a waiting request and closes window 33.
bool EndsRequest(int nId) {
    // 135 and 243 are left out: 135 has its own branch in OnSM_415, and 243 only shows its text.
    return IsSvrMsgAnyOf(nId, {94, 127, 132, 133, 134, 136, 155, 177, 178}) || (nId >= 238 && nId <= 242) ||
           (nId >= 244 && nId <= 278);
}

// The conversation page that ids 280..291 show, -1 for the others.
int TalkPageOf(int nId) {
    static constexpr int kPages[] = {401, 402, 403, -1, 405, 406, 407, 409, 410, 411, 413, 414};
    // The id is an index from 280: 284 gives entry 4, page 405. Id 283 has no page, so it falls
    // through to the ordinary text.
    return nId >= 280 && nId <= 291 ? kPages[nId - 280] : -1;
}

} // namespace

void CInterfaceManager::OnSM_415(int nId, const char* pszText, int nNoRepeatCheck) {
    // The text form belongs to the client's own calls; a number from the
    // server must name an entry.
    if (nId < -1 || nId >= kSvrMsgCount || (nId == -1 && pszText == nullptr)) {
        g_DebugConsole.Log("\n SM_415 : id(%d) ignored", nId);
        return;
    }
    const auto releaseBilling = [this] {
        for (int i = 13; i <= 20; ++i)
            m_pInterfaceMenu[42].m_Controls[i].m_nPressed = 0;
        m_nBillingRow = 0;
        HideMessageBox();
    };
    const auto closeShop = [this] {
        CloseWindow(37);
        CloseWindow(39);
        CloseWindow(38);
        ClearPrivateShop();
        m_bInventoryUnlocked = 1;
        m_bWaitingReply = 0;
    };
    // Only messages posted to the notice panel are recorded as the last one, so chat lines may
    // repeat freely. A repeat shows nothing, but it must still release what the player waits on,
    // or the interface would stay locked after a second identical refusal.
    if (nNoRepeatCheck == 0 && m_nLastServerMsg != kNoServerMsg && m_nLastServerMsg == nId) {
        if (nId == 118)
            closeShop();
        else if (IsSvrMsgAnyOf(nId, {127, 132, 133, 134, 136, 155, 177, 178}))
            m_bWaitingReply = 0;
        else if (nId == 135)
            releaseBilling();
        return;
    }

    // The range check above makes the index valid; -1 takes the caller's text instead.
    const char* pszShown = nId == -1 ? pszText : m_SvrMsgTable[nId].szText;
    if (IsSvrMsgAnyOf(nId, {31, 32, 33, 109})) {
        m_nInviteValues[0] = -1;
    } else if (nId == 302) {
        CloseWindow(23);
        m_bUniteRequestPending = 0;
        m_nInviteValues[0] = -1;
    } else if (IsSvrMsgAnyOf(nId, {38, 39, 40, 118})) {
        closeShop();
    } else if (nId == 42) {
        m_bWaitingReply = 0;
        CloseWindow(30);
    } else if (nId >= 90 && nId <= 93) {
        releaseBilling();
        m_pInterfaceMenu[33].m_Controls[1].m_nPressed = 0;
        m_bWaiting150 = 0;
    } else if (EndsRequest(nId)) {
        m_bWaitingReply = 0;
        m_bWaiting150 = 0;
        CloseWindow(33);
    } else if (nId == 135) {
        releaseBilling();
    } else if (nId >= 160 && nId <= 163) {
        static constexpr const char* kCoupons[] = {
            "축하합니다. 오버차지 50% 할인쿠폰을 받았습니다.",
            "축하합니다. 팻마스터 50% 할인쿠폰을 받았습니다.",
            "축하합니다. 스킬초기화 50% 할인쿠폰을 받았습니다.",
            "축하합니다. 넥타 50% 할인쿠폰을 받았습니다.",
        };
        // These texts bypass the message table: 162 picks entry 2. The id is recorded by hand
        // because the function returns before the kind test.
        m_NoticePanel.PostOrQueue(plat::Cp949Literal(kCoupons[nId - 160]).c_str());
        m_NoticePanel.PostOrQueue(plat::Cp949Literal("홈페이지의 쿠폰페이지를 확인해 주세요.").c_str());
        m_nLastServerMsg = nId;
        return;
    } else if (nId == 209) {
        m_bWaitingReply = 0;
        return;
    } else if (const int nPage = TalkPageOf(nId); nPage >= 0) {
        CNpcTalkWindow& talk = g_NpcTalk;
        talk.m_nCurrentPageNumber = nPage;
        talk.ShowTalkPage(nPage);
        // A page the talk file does not have opens nothing.
        if (talk.m_pCurrentPage == &talk.m_Pages[nPage])
            talk.m_bTalkOpen = 1;
        // Ids 284..289 stop here, so neither the chat nor the panel is touched and the last
        // recorded id stays.
        if (nId >= 284 && nId <= 289)
            return;
        pszShown = "";
    }

    // Id -1 has no table entry and counts as kind 0, a chat line. A kind other than 0 or 1 shows
    // nothing.
    const int nKind = nId == -1 ? 0 : m_SvrMsgTable[nId].byKind;
    if (nKind == 0) {
        g_ChatManager.AddChatLine(pszShown, CChatManager::kSystem);
    } else if (nKind == 1) {
        m_NoticePanel.PostOrQueue(pszShown);
        m_nLastServerMsg = nId;
    }
}

// Selection and scroll position are reset before window 26 opens, so a row offset from a longer
// list cannot carry over. nList is the index into the learn lists.
void CInterfaceManager::OpenNpcServicePage(int nList) {
    m_nSelectedLearnSkill = -1;
    m_nLearnPage = nList;
    m_nLearnRow = 0;
    OpenWindow(26);
}

// Returns the serial of the first match in page and slot order, or -1. The item code alone does
// not count: the cell with the same index must also be marked occupied.
int CInterfaceManager::FindSpecialInventoryItem() const {
    for (const CInventoryPage& page : m_Inventory)
        for (int i = 0; i < CInventoryPage::kSlotCount; ++i) {
            const int nCode = page.slots[i].m_Item.nItemCode;
            if (page.cells[i].occupied == 1 &&
                (nCode == 0x10009F23 || nCode == 0x10009F27 || nCode == 0x10009F49))
                return page.slots[i].m_Item.nSerial;
        }
    return -1;
}
