// Clicks on the windows an NPC service or a special item opens: the
// teleport map (13), quests (19), modes (22), the NPC skill pages (26, 27),
// the equipment and horse windows (28, 29), the text input (30), the item
// choice (31, 32), the name change (33), the item service (45), the point
// amount (46), automatic play (62) and the item mall (63).
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "player/PcManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/ListScrollBars.h"
#include "ui/ServiceRequests.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/NpcRequests.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/SkillManager.h"
#include "ui/windows/TeleportList.h"

#include <algorithm>
#include <cstdlib>

namespace {

// 96 cells in 8 columns make 12 rows, so valid cell numbers run from 0 to 95.
constexpr int kServiceCells = 96;
constexpr int kServiceColumns = 8;
constexpr uint8_t kQuestOfferCommand = 7;
// This and the next constant are passed to SendUse319 as the kind, which ends up in dwCode.
constexpr int kAutoPlayStartKind = 282;
constexpr int kNpcBookUseKind = 128;
constexpr uint8_t kLearnAtNpc = 253;

// Items the item service never takes.
constexpr int kServiceRefused[] = {0x10009C0A, 0x10009F23, 0x10009F26, 0x10009F27, 0x10009F49};

bool InRange(int n, int lo, int hi) {
    return n >= lo && n <= hi;
}

// Whether a job may use the skill books of a skill kind other than its own.
bool JobMayLearnKind(int nKind, int nJob) {
    // The caller tests the job's own kind first, so this lists just the extra pairs: kind 4 is
    // open to jobs 5, 6, 11 and 12, for example. A kind without a case, such as 3, is refused.
    switch (nKind) {
    case 0:
        return nJob == 1 || nJob == 2 || InRange(nJob, 7, 10);
    case 1:
        return nJob == 7 || nJob == 8;
    case 2:
        return nJob == 9 || nJob == 10;
    case 4:
        return nJob == 5 || nJob == 6 || nJob == 11 || nJob == 12;
    case 5:
        return nJob == 11;
    case 6:
        return nJob == 12;
    default:
        return false;
    }
}

// Window 27 calls this after its own level and job tests; nothing is checked again here.
void SendLearnAtNpc(int nSkill) {
    LearnSkillMsg msg = {};
    msg.header.wType = CM_356;
    msg.byKind = kLearnAtNpc;
    msg.nSkill = nSkill;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// Shared by the start of automatic play, which passes the ticket as the value, and by the skill
// pages 29 to 40, which pass the skill number.
void SendUse319(int nKind, int nValue) {
    NpcUseMsg msg = {};
    msg.header.wType = CM_319;
    msg.dwCode = static_cast<uint32_t>(nKind);
    msg.dwValue = static_cast<uint32_t>(nValue);
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// A decimal box's number kept as a byte: limited to 0..255 first.
uint8_t BoxByte(CEditBox& box) {
    // "300" gives 255, "-5" gives 0, and text without a leading number gives 0. The limit is
    // applied to the long before the cast, since 300 cast directly would become 44.
    const char* text = box.GetText();
    const long n = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return static_cast<uint8_t>(std::clamp<long>(n, 0, 255));
}

// The own jobs whose automatic play picks up dropped items; the second set
// only while not united.
bool PicksUpInAutoPlay(int nJob, uint8_t byUnite) {
    // The second group of jobs depends on byUnite, so the answer holds for the moment of the call.
    // StartAutoPlay stores it once for the whole run.
    switch (nJob) {
    case 2:
    case 9:
    case 10:
    case 34:
    case 42:
    case 43:
    case 49:
        return true;
    case 35:
    case 36:
    case 50:
    case 51:
        return byUnite == 0;
    default:
        return false;
    }
}

} // namespace

// Gives the held record only if it came from the inventory (state 0) and has an item code;
// otherwise nullptr. The pointer refers to the live held slot, so copy what is needed before the
// item is returned.
const ItemRecord* CInterfaceManager::HeldInventoryItem() const {
    if (m_bItemHeld == 0 || m_HeldItem.m_nState != 0 || m_HeldItem.m_Item.nItemCode == 0)
        return nullptr;
    return &m_HeldItem.m_Item;
}

// Hands over a local copy, so the record stays intact even if the held slot is cleared along the
// way.
void CInterfaceManager::ReturnHeldToInventory() {
    const ItemRecord record = m_HeldItem.m_Item;
    ReturnHeldItem(record);
}

// Handles one click by window and control number. nWindow must be a valid menu index, because the
// reference is taken before the switch. True is returned in two places, control 2 of windows 31
// and 45, where the button has to stay pressed; the other clicks return false.
bool CInterfaceManager::OnServiceWindowClick(int nWindow, int nControl) {
    CInterfaceMenu& w = m_pInterfaceMenu[nWindow];
    switch (nWindow) {
    case 13: {
        if (nControl == 1) {
            CloseWindow(13);
            g_NpcTalk.EndService();
            break;
        }
        // State flag 5 rules out teleporting: the window closes and the service ends as with the
        // close button, but with message 116.
        if (g_Pc.m_MyCharacter.HasStateFlag(5)) {
            CloseWindow(13);
            g_NpcTalk.EndService();
            ShowSystemMessage(116);
            break;
        }
        // The kind selects the destination set, so it is checked against the table size before
        // indexing.
        const int kind = g_NpcTalk.m_nServiceKind;
        if (kind < 0 || kind >= CTeleportList::kSetCount)
            break;
        const TeleportDestinations& set = g_TeleportTable[kind];
        for (int i = 0; i < set.byCount && i < TeleportDestinations::kMaxEntries; ++i) {
            // An entry's byControl is one less than its clickable control, so byControl 4 answers
            // control 5. The request carries the entry's index in the set, not the control number.
            // Without a match nothing is sent and the window stays open.
            if (set.Entries[i].byControl + 1 != nControl)
                continue;
            g_Session.SendTeleport(static_cast<uint8_t>(kind), static_cast<uint8_t>(i), g_nLastServiceNpcId);
            CloseWindow(13);
            g_NpcTalk.EndService();
            break;
        }
        break;
    }
    case 19: {
        const int shown = g_Pc.m_nQuestShown;
        // The pointer is null when the shown number lies past the records, and the cases that use
        // it test for that.
        QuestRecord* record = shown < CPcManager::kQuestRecords ? &g_Pc.m_QuestRecord[shown] : nullptr;
        switch (nControl) {
        case 1:
            CloseWindow(19);
            break;
        case 3:
        case 4:
            // Control 3 selects tab 1 and control 4 selects tab 2. The detail value is reset
            // before the tab is drawn again.
            m_byQuestTab = static_cast<uint8_t>(nControl - 2);
            m_byQuestDetail = 0;
            ShowQuestWindowTab(0, m_byQuestTab);
            break;
        case 6:
            if (record != nullptr && record->Class() == 3) {
                PostNotice(m_SysMsgTable[208].szText, 0);
                w.m_Controls[6].m_nPressed = 0;
            } else {
                ShowSystemMessage(184);
            }
            break;
        case 7:
            m_byQuestDetail = 0;
            g_Pc.m_nQuestShown = 3;
            ShowQuestWindowTab(0, m_byQuestTab);
            break;
        case 8:
        case 9:
            if (record != nullptr) {
                // Five description lines fit, so 8 lines allow a scroll of 0 to 3 and five or
                // fewer allow none. The step is worked out as an int, so -1 is limited to 0 before
                // it is stored as a byte.
                const int most = std::max(0, record->m_byDescCount - 5);
                const int next = record->m_byDescScroll + (nControl == 8 ? -1 : 1);
                record->m_byDescScroll = static_cast<uint8_t>(std::clamp(next, 0, most));
            }
            break;
        case 10:
            OpenWindow(8);
            break;
        case 11:
            OpenWindow(17);
            break;
        case 12:
            OpenWindow(14);
            break;
        case 13:
            OpenWindow(19);
            break;
        case 18:
        case 19: {
            // Ten offered quests fit at once: with 14 the top row runs from 0 to 4. The new row is
            // stored first and then passed to the scroll bar, if there is one.
            const int most = std::max(0, m_nQuestListOffered - 10);
            m_nQuestListTop = std::clamp(m_nQuestListTop + (nControl == 18 ? -1 : 1), 0, most);
            if (m_pScrollBars)
                m_pScrollBars->SetQuestFirstRow(m_nQuestListTop);
            break;
        }
        case 22:
        case 23:
            if (record != nullptr) {
                QuestOfferAnswerMsg msg = {};
                msg.header.wType = kCpQuestType;
                msg.byCommand = kQuestOfferCommand;
                // Control 22 gives 0 and accepts the offer; control 23 gives 1 and refuses it.
                msg.byRefuse = static_cast<uint8_t>(nControl - 22);
                msg.wQuest = record->m_State.wQuest;
                g_Session.m_NetClient.Send(&msg, sizeof(msg));
            }
            break;
        case 29:
        case 30:
            // 29 the NPC the quest is worked at, 30 the NPC it is handed in to.
            if (record != nullptr)
                OpenAreaMap(nControl == 29 ? record->ProgressNpc() : record->ReturnNpc(), shown);
            break;
        case 31:
            m_Service.bQuestTracker = m_Service.bQuestTracker != 0 ? 0 : 1;
            break;
        default:
            break;
        }
        break;
    }
    case 22:
        if (nControl == 0) {
            g_Pc.RequestModeChange(3);
        } else if (InRange(nControl, 1, 4)) {
            // The table follows the button order, not the mode order: controls 1 to 4 send 10, 12,
            // 11 and 16. Sorting it would swap the modes of controls 2 and 3.
            static constexpr uint8_t kModes[4] = {10, 12, 11, 16};
            g_Session.SendModeChange(kModes[nControl - 1]);
        } else if (nControl == 5) {
            OpenWindow(62);
        }
        break;
    case 26: {
        const int length = GetLearnListLength();
        if (nControl == 12 || nControl == 13) {
            // The last first row leaves a full page in view; a list shorter than a page stays at
            // row 0.
            const int most = std::max(0, length - kLearnRowsShown);
            m_nLearnRow = std::clamp(m_nLearnRow + (nControl == 12 ? -1 : 1), 0, most);
            if (m_pScrollBars)
                m_pScrollBars->SetLearnFirstRow(m_nLearnRow, length);
        } else if (nControl == 14) {
            CloseWindow(26);
        } else if (nControl > 0 && m_nLearnPage >= 0 && m_nLearnPage < kLearnLists) {
            // Row 3 and control 2 give entry 5. The scroll and close controls were handled above,
            // so the remaining positive numbers are taken as lines and then checked against the
            // list size.
            const int entry = m_nLearnRow + nControl;
            if (entry < 0 || entry >= kLearnListSize)
                break;
            const int skill = m_LearnLists[m_nLearnPage][entry];
            // These skills cannot be picked from the list and get message 337 instead. An entry of
            // -1 is an empty place and is ignored.
            if (skill == 7 || skill == 8 || skill == 10 || skill == 110 || skill == 111) {
                ShowSystemMessage(337);
            } else if (skill != -1) {
                // Window 27 works on this number, so it is set before that window opens.
                m_nSelectedLearnSkill = skill;
                OpenWindow(27);
            }
        }
        break;
    }
    case 27: {
        if (nControl == 2) {
            CloseWindow(27);
            break;
        }
        // A negative number means that no skill has been selected, so there is nothing to confirm.
        if (nControl != 1 || m_nSelectedLearnSkill < 0)
            break;
        const int skill = m_nSelectedLearnSkill;
        const int page = m_nLearnPage;
        const int job = g_Pc.m_MyEntry.nJob;
        const int kind = g_SkillManager.GetSkillKind(skill);
        const bool bLevelShort = m_Status.nLevel < g_SkillManager.GetSkillRequiredLevel(skill);
        // The page decides how the skill is learned. Pages 4 to 9 use the selected quick item,
        // page 16 and pages 23 to 28 ask the NPC but accept a fixed set of jobs, and pages 29 to
        // 40 go through CM_319. The other pages ask the NPC under the general rule at the end. The
        // order matters, because that last rule has no page test of its own.
        if (InRange(page, 4, 9)) {
            if (bLevelShort)
                break;
            if (kind == job || JobMayLearnKind(kind, job))
                UseSelectedQuickItem();
            else
                ShowSystemMessage(64);
        } else if (page == 16 || InRange(page, 23, 28)) {
            // Besides the level, the job must be 30 to 36 or 46 to 51, and the skill must be of
            // kind 30 or of the job's own kind.
            if (bLevelShort)
                ShowSystemMessage(40);
            else if ((InRange(job, 30, 36) || InRange(job, 46, 51)) && (kind == 30 || kind == job))
                SendLearnAtNpc(skill);
            else
                ShowSystemMessage(64);
        } else if (InRange(page, 29, 40)) {
            // This route makes no level or job test here before the request goes out.
            SendUse319(kNpcBookUseKind, skill);
        } else if (bLevelShort) {
            ShowSystemMessage(40);
        } else if (kind == job || InRange(job, 40, 45)) {
            // Jobs 40 to 45 pass for a skill of any kind; the other jobs need a skill of their own
            // kind.
            SendLearnAtNpc(skill);
        } else {
            ShowSystemMessage(64);
        }
        break;
    }
    case 28:
        if (nControl == 1) {
            // The view mode goes with the way window 6 is shown: 0 when both windows close, 1 when
            // it opens without window 28, and 2 when it opens beside it.
            m_nInventoryViewMode = 0;
            CloseWindow(28);
            CloseWindow(6);
        } else if (nControl == 12) {
            CloseWindow(28);
            m_nInventoryViewMode = 1;
            OpenWindow(6);
        } else if (nControl == 13) {
            m_nInventoryViewMode = 2;
            OpenWindow(28);
            OpenWindow(6);
        } else if ((nControl == 10 || nControl == 11) && m_bItemHeld != 0) {
            // Equipment cannot be changed while the ride state is 1 or more; state 1 has its own
            // message, and higher states share another.
            const int ride = g_Pc.m_MyEntry.byHorseState;
            if (ride >= 1) {
                ShowSystemMessage(ride == 1 ? 134 : 214);
            } else if (m_HeldItem.m_nState == CItemSlot::kOnHorse) {
                // A piece taken from the horse is dropped back. HeldInventoryItem accepts state 0
                // alone, so this state has a branch of its own.
                DropHeldItem(0);
            } else if (const ItemRecord* held = HeldInventoryItem()) {
                // The type is the fourth hex digit from the right: 0x1000E123 gives 14, which fits
                // control 10. Control 10 takes types 12 and 14, control 11 takes 13 and 15.
                const int type = (held->nItemCode >> 12) & 0xF;
                const bool bFits = nControl == 10 ? (type == 12 || type == 14) : (type == 13 || type == 15);
                if (bFits)
                    g_HorseList.UseHorseItem(held->nItemCode, held->nSerial);
                else
                    ShowSystemMessage(123);
            } else {
                ShowSystemMessage(123);
            }
        }
        break;
    case 29: {
        const int own = g_Pc.GetMyUniqueId();
        // Runs for a click on any control of window 29: holding one of the horse items requests
        // action 1 for the player's own horse. The same click then still goes through the button
        // checks below.
        if (const ItemRecord* held = HeldInventoryItem()) {
            if (std::find(std::begin(kHorseItemCodes), std::end(kHorseItemCodes), held->nItemCode) !=
                std::end(kHorseItemCodes)) {
                const int horse = g_HorseList.FindByOwner(own);
                if (horse >= 0)
                    g_HorseList.RequestHorseAction(1, horse);
            }
        }
        if (nControl == 1) {
            // The window is put back to page 0 before the player's own horse is looked up.
            if (g_HorseList.m_byCount >= 1 && g_HorseList.m_nShownPage != 0) {
                g_HorseList.m_nShownPage = 0;
                g_HorseList.UpdateWindow();
            }
            // FindByOwner can give a negative number, so the index is checked before use. The
            // entry's owner is then compared again, and a horse state of 2 or more blocks the
            // request.
            const int horse = g_HorseList.FindByOwner(own);
            if (horse >= 0 && horse < CHorseList::kEntryCount &&
                g_HorseList.m_Horse[horse].ownerId == static_cast<uint32_t>(own) && GetHorseState(horse) < 2)
                g_HorseList.RequestHorseAction(0, horse);
        } else if (nControl == 9) {
            CloseWindow(29);
        }
        break;
    }
    case 30:
        if (nControl == 1)
            m_EditBox[4].SetFocus();
        else if (nControl == 2 && m_bWaitingReply == 0)
            ConfirmTextInput();
        else if (nControl == 3)
            CloseWindow(30);
        break;
    case 31:
        // Each click first releases the choose button, and control 2 presses it again. A click on
        // another control therefore ends that look of the mode.
        w.m_Controls[2].m_nPressed = 0;
        if (nControl == 1) {
            OpenWindow(24);
            CloseWindow(31);
        } else if (nControl == 2) {
            // The choose-an-item mode stays on until the next click.
            w.m_Controls[2].m_nPressed = 1;
            return true;
        } else if (nControl == 3) {
            OpenWindow(32);
            SetChooseItemMode(2);
        } else if (nControl == 4) {
            CloseWindow(31);
        }
        break;
    case 32:
        if (nControl == 5) {
            // The request goes out before the window that holds the choice is closed.
            SendChooseItemRequest();
            CloseWindow(32);
        } else if (nControl == 6) {
            CloseWindow(32);
        }
        break;
    case 33:
        if (nControl == 0) {
            // Both name boxes start empty again, with the cursor in the first.
            m_EditBox[5].ClearText();
            m_EditBox[6].ClearText();
            m_EditBox[5].SetFocus();
        } else if (nControl == 1 && m_bWaiting150 == 0) {
            // While m_bWaiting150 is set, another click on this button sends nothing.
            SendCM_150(m_EditBox[5].GetText(), m_EditBox[6].GetText());
        } else if (nControl == 2) {
            CloseWindow(33);
        } else if (nControl == 3) {
            m_EditBox[5].SetFocus();
        }
        break;
    case 45:
        if (nControl == 1) {
            // The mouse lookup comes before the cell number, which is built from m_nCellRow and
            // m_nCellCol. Row 2 and column 3 give cell 19. The number counts only where bCell is
            // true.
            const bool bCell = GetServiceCellAtMouse();
            const int cell = m_nCellRow * kServiceColumns + m_nCellCol;
            ItemServiceItemMsg msg = {};
            msg.header.wType = CM_449;
            msg.bySlot = m_byItemServiceState;
            // An inventory item is put in with kind 2, but not while a reply is pending, so a
            // second click cannot send it again.
            if (const ItemRecord* held = HeldInventoryItem(); held != nullptr && m_bWaitingReply == 0) {
                if (std::find(std::begin(kServiceRefused), std::end(kServiceRefused), held->nItemCode) !=
                    std::end(kServiceRefused)) {
                    ShowSystemMessage(65);
                    break;
                }
                if (!bCell || cell < 0 || cell >= kServiceCells)
                    break;
                int there = 0, serial = 0, state = 0;
                // The lookup fills there, serial and state for this item and cell. Any state but 1
                // means no request.
                QueryServiceCell(held->nItemCode, cell, there, serial, state);
                if (state != 1)
                    break;
                msg.byKind = 2;
                msg.byCell = static_cast<uint8_t>(cell);
                msg.nItemCode = held->nItemCode;
                msg.nSerial = held->nSerial;
                g_Session.m_NetClient.Send(&msg, sizeof(msg));
                // Set once the request is out. The same flag also holds back the confirm button of
                // window 30.
                m_bWaitingReply = 1;
            } else if (m_bItemHeld != 0 && m_HeldItem.m_nState != 0 && m_bHeldFromService == 0) {
                // Worn equipment goes through the inventory first.
                g_ChatManager.AddSystemLine(GetInterfaceText(2, 4));
            } else if (m_bHeldFromService != 0 && bCell && cell >= 0 && cell < kServiceCells) {
                // Kind 3 places an item that was picked up from the service itself, so its record
                // is read straight from the held slot.
                msg.byKind = 3;
                msg.byCell = static_cast<uint8_t>(cell);
                msg.nItemCode = m_HeldItem.m_Item.nItemCode;
                msg.nSerial = m_HeldItem.m_Item.nSerial;
                g_Session.m_NetClient.Send(&msg, sizeof(msg));
            }
        } else if (nControl == 2) {
            // With control 0 at (300, 100), the amount window goes to (166, 508).
            const MenuControl& origin = w.m_Controls[0];
            OpenWindow(20);
            MoveWindowControls(20, static_cast<int>(origin.m_fX) - 134, static_cast<int>(origin.m_fY) + 408);
            // The button stays pressed: the amount window's OK sends the service amount.
            w.m_Controls[2].m_nPressed = 1;
            return true;
        } else if (nControl == 3) {
            // The end of the service is reported with the same state value that the item requests
            // carry in bySlot.
            g_Session.SendEndItemService(m_byItemServiceState);
            CloseWindow(45);
        }
        break;
    case 46:
        if (nControl == 1) {
            m_EditBox[10].SetFocus();
        } else if (nControl == 2) {
            const char* text = m_EditBox[10].GetText();
            // The amount is stored here and message 244 is shown; no request goes out from this
            // click. A missing text or one without a number gives 0.
            m_nPointAmount = text != nullptr ? std::atoi(text) : 0;
            ShowSystemMessage(244);
        } else if (nControl == 3) {
            CloseWindow(46);
        }
        break;
    case 62:
        if (nControl == 1) {
            StartAutoPlay();
        } else if (nControl == 2 || nControl == 3) {
            // Closing this window with either button also drops the automatic play settings.
            CloseWindow(62);
            m_AutoPlay.Reset();
        } else if (nControl == 8 || nControl == 9) {
            m_EditBox[nControl == 8 ? 14 : 15].SetFocus();
        } else if (InRange(nControl, 10, 15)) {
            // Controls 10 to 15 become potion slots 0 to 5.
            OnAutoPlayPotionClick(nControl - 10);
        }
        break;
    case 63:
        if (nControl >= 1)
            CloseWindow(63);
        break;
    default:
        break;
    }
    return false;
}

// Sends the start request with the ticket, then fills m_AutoPlay from the edit boxes, the map
// position and the work buttons. Permission is tested last, and a refusal clears the local state
// again.
void CInterfaceManager::StartAutoPlay() {
    SendUse319(kAutoPlayStartKind, m_nAutoPlayTicket);
    m_AutoPlay.m_byNumbers[0] = BoxByte(m_EditBox[14]);
    m_AutoPlay.m_byNumbers[1] = BoxByte(m_EditBox[15]);
    m_AutoPlay.m_bActive = 1;
    const int width = g_Pc.m_nMapWidth;
    const int cell = g_Pc.m_MyEntry.nCell;
    // The cell number counts along the map rows: cell 1234 on a map 100 wide gives x 34 and y 12.
    // A width of 0 gives position 0, 0 instead of a division by zero. Both copies of the start
    // point are set together.
    m_AutoPlay.m_nStartX = m_Service.nAutoStart[0] = width > 0 ? cell % width : 0;
    m_AutoPlay.m_nStartY = m_Service.nAutoStart[1] = width > 0 ? cell / width : 0;
    m_AutoPlay.m_bPickUp =
        PicksUpInAutoPlay(g_Pc.m_MyEntry.nJob, g_Pc.m_MyCharacter.m_LinkInfo.unite) ? 1 : 0;
    g_Pc.RequestMode4IfAllowed();
    const CInterfaceMenu& w = m_pInterfaceMenu[62];
    // Controls 5 to 7 are the work switches, and their pressed state is copied before the window
    // is closed below.
    for (int i = 0; i < 3; ++i)
        m_AutoPlay.m_nWork[i] = w.m_Controls[5 + i].m_nPressed;
    ShowSystemMessage(308);
    CloseWindow(62);
    // If play is not allowed, Reset takes back everything stored above, notice channel 5 is
    // cleared and message 43 is shown.
    if (!g_Pc.IsAutoPlayAllowed()) {
        m_AutoPlay.Reset();
        m_NoticePanel.ClearChannel(5);
        ShowSystemMessage(43);
    }
}

// Puts a held item into a potion slot or, with an empty hand, clears the slot. A slot responds
// only while its flag is 1; filling one opens the next, so slots 0 to 5 are unlocked in order.
void CInterfaceManager::OnAutoPlayPotionClick(int nSlot) {
    if (nSlot < 0 || nSlot >= 6 || m_AutoPlay.m_Flags[nSlot] != 1)
        return;
    const int next = nSlot + 1;
    // An item held from any source leads here, so a click with a full hand never clears a slot.
    // Items from outside the inventory get message 139.
    if (m_bItemHeld != 0 || m_bHeldFromShop != 0 || m_bHeldFromWarehouse != 0 || m_bHeldFromService != 0) {
        const ItemRecord* held = HeldInventoryItem();
        if (held == nullptr) {
            ShowSystemMessage(139);
            return;
        }
        if (!IsAutoBuffItem(held->nItemCode)) {
            ShowSystemMessage(168);
            return;
        }
        CItemSlot& slot = m_AutoPlay.m_Potions[nSlot];
        // The record must be copied before the item is returned, because held points into the held
        // slot. The slot keeps a copy while the item itself goes back to the inventory.
        slot.m_Item = *held;
        const MenuControl& c = m_pInterfaceMenu[62].m_Controls[10 + nSlot];
        // The icon sits one pixel inside the control's corner.
        slot.m_nX = static_cast<int32_t>(c.m_fX) + 1;
        slot.m_nY = static_cast<int32_t>(c.m_fY) + 1;
        slot.m_nState = 1;
        ReturnHeldToInventory();
        // Filling slot 2 opens slot 3. Slot 5 sets flag 6, which this method does not test, since
        // it refuses slots from 6 on.
        if (next < 10)
            m_AutoPlay.m_Flags[next] = 1;
        return;
    }
    if (m_AutoPlay.m_Potions[0].m_Item.nItemCode == 0)
        return;
    m_AutoPlay.m_Potions[nSlot].m_Item = ItemRecord{};
    m_AutoPlay.m_Potions[nSlot].m_nState = CItemSlot::kEmpty;
    // Emptying a slot closes the one after it: clearing slot 2 makes slot 3 ignore clicks until
    // slot 2 is filled again.
    if (next < 10)
        m_AutoPlay.m_Flags[next] = 0;
}
