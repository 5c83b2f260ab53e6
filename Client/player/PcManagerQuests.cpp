// The own character's quests: the accepted slots, the quest answers and
// requests, the offer checks and the automatic repeatable quest.
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "net/ClientSession.h"
#include "net/MsgHeader.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Map.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Accepted quests are kept packed at the front of m_QuestRecord, m_nQuestCount of them, while the
// record at index 3 holds the quest tested before an offer. Requests go out through SendCP_Quest,
// and the answers come back to OnSP_Quest, which changes the slots, shows notices and talk pages,
// and then refreshes the quest list and the NPC marks. Class 3 quests repeat: when one ends,
// PickNextRepeatQuest only notes the next as pending, and RequestPickedQuest sends it once a slot
// is free.
constexpr uint16_t kCP_Quest = 434;
constexpr int kQuestWindow = 19;
constexpr int kQuestAbandonControl = 6;

#pragma pack(push, 1)
// Sent as raw bytes, so the layout is fixed: an 8-byte header, two single bytes and the quest
// number make 12.
struct CpQuestMsg {
    MsgHeader header;
    uint8_t byCommand;
    uint8_t byClass;
    uint16_t wQuest;
};
// The state starts at 10, after the header and two bytes, and takes 12 bytes; with the padding the
// message is 24 long.
struct SpQuestMsg {
    MsgHeader header;
    uint8_t byCommand;
    uint8_t byReason;
    QuestState state;
    uint8_t padding[2];
};
#pragma pack(pop)
static_assert(sizeof(CpQuestMsg) == 12);
static_assert(sizeof(SpQuestMsg) == 24);
static_assert(offsetof(SpQuestMsg, state) == 10);

const char* SystemMessageText(int nEntry) {
    const CInterfaceManager& ui = g_InterfaceManager;
    // An entry outside the table gives an empty text instead of a read past its end.
    if (nEntry < 0 || nEntry >= CInterfaceTextTables::kSysMsgCount)
        return "";
    return ui.m_SysMsgTable[nEntry].szText;
}

// "%s %s": a quest's title and an interface text of section 2.
std::string TitleNotice(const QuestRecord& record, int nEntry) {
    std::string text = record.m_szTitle;
    text += ' ';
    text += g_InterfaceManager.GetInterfaceText(2, nEntry);
    return text;
}

// The abandon button of the quest window back up.
void ReleaseAbandonButton() {
    g_InterfaceManager.SetControlState(kQuestWindow, kQuestAbandonControl, false);
}

// The quest code that the own body model never repeats by itself.
int OwnRepeatQuestCode(int nBodyModel) {
    switch (nBodyModel) {
    case 0:
    case 1:
        return 505;
    case 2:
        return 515;
    case 3:
    case 4:
        return 563;
    default:
        return -1;
    }
}

} // namespace

void SendCP_Quest(uint8_t byCommand, uint8_t byClass, uint16_t wIndex) {
    if (byCommand == 2 && byClass == 3) {
        // A repeatable quest is not given up.
        g_InterfaceManager.m_NoticePanel.ClearChannel(3);
        // Nothing is sent in this case, so no answer would come to release the button; it has to
        // be done here.
        ReleaseAbandonButton();
        g_InterfaceManager.ShowSystemMessage(74);
        return;
    }
    // Zeroed first, so header fields not set here do not carry stray stack bytes.
    CpQuestMsg msg = {};
    msg.header.wType = kCP_Quest;
    msg.byCommand = byCommand;
    msg.byClass = byClass;
    msg.wQuest = wIndex;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
    g_DebugConsole.Log("\n CP_Quest : cmd(%d), class(%d), idx(%d)", byCommand, byClass, wIndex);
}

// Appends one quest behind the accepted ones; with all slots taken nothing changes. Callers see
// success only by m_nQuestCount growing.
void CPcManager::SetQuestSlot(const uint8_t* pState) {
    if (m_nQuestCount >= kAcceptedQuests) {
        static std::atomic<bool> s_bReported{false};
        // The exchange lets just one caller through, so the line is logged once per run.
        if (!s_bReported.exchange(true)) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("a fourth accepted quest is not kept");
        }
        return;
    }
    QuestState state;
    std::memcpy(&state, pState, sizeof(state));
    QuestRecord& record = m_QuestRecord[m_nQuestCount];
    record.Clear();
    record.Load(state.wQuest);
    // Stored after Clear and Load, so neither can wipe the progress the server sent.
    record.m_State = state;
    // Time limits count from here (a quest from the character record
    // carries no start time).
    record.m_dwTime = LoadFrameTime();
    // Taken before the count rises, so it names the new slot: with one quest held, the new one is
    // slot 1 and is shown.
    m_nQuestShown = m_nQuestCount;
    ++m_nQuestCount;
}

// Closes the gap by moving later quests down. Removing slot 0 of three moves 1 to 0 and 2 to 1,
// clears slot 2 and leaves a count of two. An index of -1 is ignored, so a failed lookup may be
// passed straight in.
void CPcManager::RemoveQuestSlot(int nIndex) {
    if (nIndex < 0 || nIndex >= m_nQuestCount)
        return;
    const int last = m_nQuestCount - 1;
    for (int i = nIndex; i < last; ++i) {
        QuestRecord& record = m_QuestRecord[i];
        const QuestState next = m_QuestRecord[i + 1].m_State;
        record.Clear();
        record.Load(next.wQuest);
        record.m_State = next;
    }
    m_QuestRecord[last].Clear();
    --m_nQuestCount;
    // Index 3 lies behind the accepted slots, so no accepted quest counts as shown.
    m_nQuestShown = 3;
    g_InterfaceManager.m_byQuestDetail = 0;
    g_InterfaceManager.ShowQuestWindowTab(0, g_InterfaceManager.m_byQuestTab);
}

void CPcManager::ClearAcceptedQuests() {
    for (int i = 0; i < kAcceptedQuests; ++i)
        m_QuestRecord[i].Clear();
    m_nQuestCount = 0;
    m_nQuestShown = 0;
}

int CPcManager::FindQuestSlot(int nQuest) const {
    for (int i = 0; i < m_nQuestCount && i < kAcceptedQuests; ++i)
        if (m_QuestRecord[i].m_State.wQuest == nQuest)
            return i;
    return -1;
}

void CPcManager::OnSP_Quest(const uint8_t* pMsg) {
    SpQuestMsg msg;
    std::memcpy(&msg, pMsg, sizeof(msg));
    const QuestState& state = msg.state;
    const int reason = msg.byReason;
    g_DebugConsole.Log("\n SP_Quest : cmd(%d), reason(%d), class(%d), index(%d)", msg.byCommand, reason,
                       state.byClass, state.wQuest);
    CInterfaceManager& ui = g_InterfaceManager;
    const int slot = FindQuestSlot(state.wQuest);
    // Points into the slot array. After RemoveQuestSlot the same address holds the next quest or a
    // cleared record, so it must not be used any more.
    QuestRecord* record = slot >= 0 ? &m_QuestRecord[slot] : nullptr;

    switch (msg.byCommand) {
    case 0: { // accepted
        const int before = m_nQuestCount;
        SetQuestSlot(reinterpret_cast<const uint8_t*>(&state));
        // Without this test a full list would announce an older quest as newly accepted.
        if (m_nQuestCount > before) {
            QuestRecord& added = m_QuestRecord[m_nQuestCount - 1];
            added.m_dwTime = g_dwFrameTime;
            ui.m_NoticePanel.PostOrQueue(TitleNotice(added, 42).c_str());
        }
        // Kept because it later serves as the position PickNextRepeatQuest counts to.
        m_nQuestLastReason = static_cast<uint8_t>(reason);
        break;
    }
    case 1: // progress
        g_NpcTalk.GoToPage(true);
        if (reason == 0) {
            if (record == nullptr)
                break;
            ui.PostNotice(TitleNotice(*record, 43).c_str(), 0);
            // A finished repeatable quest makes room for the next one; other classes stay and take
            // the new state.
            if (record->Class() == 3) {
                RemoveQuestSlot(slot);
                PickNextRepeatQuest(m_nQuestLastReason);
            } else {
                record->m_State = state;
            }
        } else if (reason >= 1 && reason <= 3) {
            ShowQuestReward(reason, state.wQuest);
        } else if (reason >= 4 && reason <= 6) {
            if (record != nullptr)
                record->m_State = state;
            // Must come before the removal, because ShowQuestReward finds the quest in its slot.
            ShowQuestReward(reason, state.wQuest);
            RemoveQuestSlot(slot);
            g_NpcTalk.m_bKeepOpen = 0;
        } else if (reason == 7) {
            ui.PostNotice(plat::Cp949Literal("수행횟수를 채울때 까지...").c_str(), 0);
            if (record != nullptr)
                record->m_State = state;
        }
        break;
    case 2: { // abandoned
        ui.m_NoticePanel.ClearChannel(3);
        int removed = slot;
        // If the server names a quest that is not held, the one shown in the window is removed
        // instead, provided it is an accepted slot.
        if (removed < 0 && m_nQuestShown < m_nQuestCount)
            removed = m_nQuestShown;
        if (removed >= 0) {
            ui.PostNotice(TitleNotice(m_QuestRecord[removed], 44).c_str(), 0);
            RemoveQuestSlot(removed);
        }
        ReleaseAbandonButton();
        PickNextRepeatQuest(m_nQuestLastReason);
        break;
    }
    case 3: { // refused
        // These two reasons return at once: no slot is removed and the lists are not rebuilt.
        if (reason == 0 || reason == 1) {
            g_NpcTalk.Close();
            ui.ShowSystemMessage(reason == 0 ? 201 : 202);
            return;
        }
        if (reason <= 11) {
            // Indexed by the reason, which the test above limits to 11: reason 7 shows system
            // message 205, while -1 gives an empty text.
            static constexpr int kReasonMessage[12] = {-1, -1, 196, 193, -1, -1, -1, 205, 198, 197, 199, 200};
            const char* text = kReasonMessage[reason] >= 0 ? SystemMessageText(kReasonMessage[reason]) : "";
            if (g_NpcTalk.m_bQuestReport != 0) {
                g_NpcTalk.ShowTalkPage(g_NpcTalk.GetAnswerPage(2));
                g_NpcTalk.m_bQuestReport = 0;
            } else {
                g_NpcTalk.Close();
                ui.PostNotice(text, 0);
            }
        }
        // For a quest that was never accepted the slot is -1 and nothing is removed.
        RemoveQuestSlot(slot);
        break;
    }
    case 4: // update
        if (record != nullptr) {
            record->m_State = state;
            record->m_dwTime = g_dwFrameTime;
        }
        g_NpcTalk.ShowTalkPage(g_NpcTalk.GetAnswerPage(1));
        g_NpcTalk.m_bQuestReport = 0;
        break;
    case 5:
        // Only the time limit starts again; the progress stays.
        if (record != nullptr)
            record->m_dwTime = g_dwFrameTime;
        break;
    case 6:
        g_NpcTalk.GoToPage(false);
        break;
    case 7:
        for (int i = 0; i < m_nQuestCount && i < kAcceptedQuests; ++i)
            if (m_QuestRecord[i].m_State.wQuest == state.wQuest)
                m_QuestRecord[i].m_State = state;
        break;
    case 8:
        ui.ShowSystemMessage(70);
        break;
    default:
        break;
    }
    ui.BuildAcceptedQuestList();
    g_Map.RefreshNpcQuestMarks();
}

void CPcManager::ShowQuestReward(int nReason, int nQuest) {
    const QuestRecord* record = nullptr;
    for (int i = 0; i < kAcceptedQuests && record == nullptr; ++i)
        if (m_QuestRecord[i].m_State.wQuest == nQuest)
            record = &m_QuestRecord[i];
    if (record == nullptr)
        return;
    CInterfaceManager& ui = g_InterfaceManager;
    if (nReason >= 1 && nReason <= 3) {
        // Reasons 1 to 3 select rewards 0 to 2. The amount is stored in thousands, so 5 is shown
        // as 5000.
        const QuestReward reward = record->Reward(nReason - 1);
        char szText[512];
        std::snprintf(szText, sizeof(szText), "%s [%d%s]%s", ui.GetInterfaceText(2, 45),
                      reward.byAmount * 1000, ui.GetInterfaceText(0, 22), ui.GetInterfaceText(2, 46));
        ui.PostNotice(szText, 0);
    } else if (nReason >= 4 && nReason <= 6) {
        ui.PostNotice(ui.GetInterfaceText(2, 47), 0);
    }
}

// Tests the quest at index 3 against one condition. A failed condition returns its own number, or
// 14 for a missing first item in kind 4. If it holds, 100 means the deciding reward item is
// already owned and 0 that nothing stands in the way.
int CPcManager::CheckQuestCondition(int nKind) {
    const QuestRecord& quest = m_QuestRecord[3];
    const CInterfaceManager& ui = g_InterfaceManager;
    int needed = 0;
    int held = 0;
    for (int i = 0; i < QuestRecord::kNeededItems; ++i) {
        const int code = quest.NeededItem(i);
        if (code == 0)
            continue;
        ++needed;
        if (ui.InventoryHasItem(code))
            ++held;
    }
    const CharLinkInfo& link = m_MyCharacter.m_LinkInfo;
    switch (nKind) {
    case 1:
        // Kind 1 wants every needed item, so two held of three fails; kind 2 below is content with
        // one.
        if (held < needed)
            return 1;
        break;
    case 2:
        if (held == 0)
            return 2;
        break;
    case 3:
        if (link.uniteUniq == -1)
            return 3;
        break;
    case 4:
        if (quest.Kind() == 1 || quest.Kind() == 3) {
            if (ui.m_nPartyCount < 4)
                return 4;
            const int first = quest.NeededItem(0);
            if (first != 0 && !ui.InventoryHasItem(first))
                return 14;
        }
        break;
    case 5:
        if (link.link == 0)
            return 5;
        break;
    case 6:
        if (link.link != 0)
            return 6;
        break;
    default:
        break;
    }
    // Entries 1, 3, 2 in this order: the first reward item decides.
    for (int n : {0, 2, 1}) {
        const int code = quest.Reward(n).nItemCode;
        // The first entry with an item code ends the search, owned or not. With codes 0, 55 and 70
        // the last decides, even if 55 is in the inventory.
        if (code != 0)
            return ui.InventoryHasItem(code) || ui.WarehouseHasItem(code) ? 100 : 0;
    }
    return 0;
}

// Counts from 0 through the list entries with availability 3 that the own level allows. If entries
// 2 and 5 qualify, n = 1 picks entry 5. True means an entry was settled on, not that a request was
// sent.
bool CPcManager::PickNextRepeatQuest(int n) {
    const CInterfaceManager& ui = g_InterfaceManager;
    const int entries = std::min<int>(ui.m_nQuestListCount, CInterfaceTextTables::kQuestListMax);
    const QuestListEntry* picked = nullptr;
    for (int i = 0, count = 0; i < entries; ++i) {
        const QuestListEntry& entry = ui.m_QuestList[i];
        if (entry.byAvailability != 3 || entry.nMinLevel > ui.m_Status.nLevel)
            continue;
        if (count++ == n) {
            picked = &entry;
            break;
        }
    }
    if (picked == nullptr)
        return false;
    // The body model's own quest counts as settled, but nothing is made pending.
    if (picked->wNumber == OwnRepeatQuestCode(m_MyEntry.nIndex))
        return true;
    for (int i = 0; i < m_nQuestCount && i < kAcceptedQuests; ++i)
        if (m_QuestRecord[i].Class() == 3)
            return false;
    // Noted even when all slots are full; the player is then told, and the request waits for a
    // free slot.
    m_bRepeatQuestPending = 1;
    m_wRepeatQuest = picked->wNumber;
    if (m_nQuestCount >= kAcceptedQuests) {
        g_InterfaceManager.m_NoticePanel.PostOrQueue(SystemMessageText(201));
        g_InterfaceManager.m_NoticePanel.PostOrQueue(SystemMessageText(209));
    }
    return true;
}

// Can be called again and again: it does nothing until a quest is pending and a slot is free, and
// clearing the flag keeps it to one request per pick.
void CPcManager::RequestPickedQuest() {
    if (m_bRepeatQuestPending == 0 || m_nQuestCount >= kAcceptedQuests)
        return;
    SendCP_Quest(1, 3, m_wRepeatQuest);
    m_bRepeatQuestPending = 0;
}
