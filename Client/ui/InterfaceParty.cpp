// The party list: the members the server reports, window 7's rows and the
// party invitation.
#include "app/DebugConsole.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps the client's copy of the party from server messages 332, 333 and 334 and draws it in
// window 7. m_PartyList is packed from slot 0, which belongs to the leader, and m_nPartyCount says
// how many slots are in use. A change of membership updates the list and the count first and calls
// RefreshPartyWindow last, because the window is rebuilt from both.
constexpr int kPartyWindow = 7;
constexpr int kInvitationWindow = 16;
constexpr int kIconsPerRow = 19;

// An id of -1 is what marks a slot empty; szName keeps its old bytes.
void EmptyPartyMember(PartyMember& member) {
    member.nId = -1;
    member.byJob = 0;
    member.byState = 0;
}

// A name field of a message: at most 11 bytes kept, always terminated.
void CopyPartyName(char (&dest)[12], const uint8_t* pName) {
    // The zero fill supplies the terminator, and a null pName leaves an empty name.
    std::memset(dest, 0, sizeof(dest));
    if (pName != nullptr)
        std::memcpy(dest, pName, strnlen(reinterpret_cast<const char*>(pName), sizeof(dest) - 1));
}

} // namespace

// Takes an index into the player table, not a unique id. It scans the whole list whatever the
// count, so slots out of use must hold -1.
bool CInterfaceManager::IsInMyParty(int nIndex) const {
    if (nIndex < 0 || nIndex >= CPcManager::kMaxPcs)
        return false;
    const int nId = g_Pc.m_PcTable[nIndex].nUnique;
    if (nId == -1)
        return false; // a free entry is nobody, though empty members hold -1 too
    for (const PartyMember& member : m_PartyList)
        if (member.nId == nId)
            return true;
    return false;
}

// The pointer leads into m_PartyList; a later removal shifts the slots, so it may then show
// another member.
const PartyMember* CInterfaceManager::FindPartyMember(int nId) const {
    const int nCount = std::clamp(m_nPartyCount, 0, kPartySize);
    for (int i = 0; i < nCount; ++i)
        if (m_PartyList[i].nId == nId)
            return &m_PartyList[i];
    return nullptr;
}

bool CInterfaceManager::IsPartyLeader(int nId) const {
    // Without the -1 test an empty party would match, since slot 0 then holds -1.
    return nId != -1 && m_PartyList[0].nId == nId;
}

// The result is a column from 0 to 18, counted back from the end of a row's 19 icon controls. Jobs
// not listed share column 5.
int CInterfaceManager::GetPartyJobIcon(int nJob) {
    switch (nJob) {
    case 0:
        return 18;
    case 1:
        return 16;
    case 2:
        return 15;
    case 4:
        return 17;
    case 5:
        return 14;
    case 6:
        return 13;
    case 7:
        return 12;
    case 8:
        return 11;
    case 9:
        return 10;
    case 10:
        return 9;
    case 11:
        return 8;
    case 12:
        return 7;
    case 30:
        return 6;
    case 32:
        return 4;
    case 33:
        return 3;
    case 34:
        return 2;
    case 35:
        return 1;
    case 36:
        return 0;
    default:
        return 5;
    }
}

void CInterfaceManager::RefreshPartyWindow() {
    CInterfaceMenu& w = m_pInterfaceMenu[kPartyWindow];
    const int nControls =
        static_cast<int>(std::min<uint32_t>(w.m_nControlCount, CInterfaceMenu::kMaxControls));
    for (int c = 0; c < nControls; ++c)
        w.m_Controls[c].m_bHidden = 1;
    if (m_bInParty == 0)
        return;
    // The icon index is computed backwards from the control count and can fall below 0 in a window
    // with few controls, hence the range test.
    auto show = [&](int nControl) {
        if (nControl >= 0 && nControl < nControls)
            w.m_Controls[nControl].m_bHidden = 0;
    };
    const int nCount = std::clamp(m_nPartyCount, 0, kPartySize);
    for (int i = 0; i < nCount; ++i) {
        // Row i shows member count-1-i: the leader is in the highest row in use.
        const PartyMember& member = m_PartyList[nCount - 1 - i];
        show(7 - i);
        show(15 - i);
        show(23 - i);
        // Icons fill the end of the control array, 19 to a row. For row 1 and job 0 the index is
        // nControls - 1 - 19 - 18, that is nControls - 38.
        show(nControls - 1 - kIconsPerRow * i - GetPartyJobIcon(member.byJob));
    }
}

// Leaves m_nPartyCount to the caller, who must lower it afterwards: the shift needs the old count
// to reach the last member.
void CInterfaceManager::RemovePartyMemberAt(int nIndex) {
    m_nPartySelected = -1;
    const int nCount = std::clamp(m_nPartyCount, 0, kPartySize);
    if (nIndex < 0 || nIndex >= nCount)
        return;
    // With 4 members and index 1, slots 2 and 3 move to 1 and 2, and slot 3 is emptied.
    for (int i = nIndex; i + 1 < nCount; ++i)
        m_PartyList[i] = m_PartyList[i + 1];
    EmptyPartyMember(m_PartyList[nCount - 1]);
}

void CInterfaceManager::ClearParty() {
    for (PartyMember& member : m_PartyList)
        EmptyPartyMember(member);
    m_bInParty = 0;
    m_bShowWindow7 = 0;
    m_nPartyCount = 0;
    AbandonPartyQuests(0);
    m_nPartySelected = -1;
    // With m_bInParty already 0 this only hides the controls.
    RefreshPartyWindow();
}

void CInterfaceManager::OnSM_332(uint8_t byEvent, int nValue) {
    switch (byEvent) {
    case 1: {
        if (g_Pc.FindPcIndex(nValue) >= CPcManager::kMaxPcs)
            return;
        OpenWindow(kInvitationWindow);
        CInterfaceMenu& popup = m_pInterfaceMenu[kInvitationWindow];
        popup.m_Controls[0].m_bHidden = 0;
        for (int c : {1, 2, 7, 8})
            popup.m_Controls[c].m_bHidden = 1;
        // Element 0 is the party's, as the popup's answer reads it (1 is the unite's).
        m_nInviteValues[0] = nValue;
        // The other kinds of invitation are reset so that only the party's is pending.
        m_nInviteValues[1] = m_nInviteValues[2] = m_nInviteValues[3] = -1;
        break;
    }
    case 5: {
        // When the own player or the leader goes, the whole party ends here; anyone else is just
        // taken out of the list.
        if ((nValue != -1 && nValue == g_Pc.GetMyUniqueId()) || IsPartyLeader(nValue)) {
            ClearParty();
            return;
        }
        const int nCount = std::clamp(m_nPartyCount, 0, kPartySize);
        for (int i = 0; i < nCount; ++i) {
            if (m_PartyList[i].nId != nValue)
                continue;
            EmptyPartyMember(m_PartyList[i]);
            RemovePartyMemberAt(i);
            m_nPartyCount = nCount - 1;
            AbandonPartyQuests(m_nPartyCount);
            RefreshPartyWindow();
            return;
        }
        break;
    }
    case 6:
        ClearParty();
        break;
    default:
        break;
    }
}

// Updates a known member in place, otherwise appends at the end. The first member reported to an
// empty list therefore lands in slot 0 and counts as the leader.
void CInterfaceManager::OnSM_333(const uint8_t* pName, int nId, uint8_t byJob, uint8_t byState) {
    const int nCount = std::clamp(m_nPartyCount, 0, kPartySize);
    for (int i = 0; i < nCount; ++i) {
        PartyMember& member = m_PartyList[i];
        if (member.nId != nId)
            continue;
        CopyPartyName(member.szName, pName);
        member.byJob = byJob;
        member.byState = byState;
        return;
    }
    if (nCount >= kPartySize) {
        g_DebugConsole.Log("\n SM_333 : party full, member %d not added", nId);
        return;
    }
    PartyMember& member = m_PartyList[nCount];
    CopyPartyName(member.szName, pName);
    member.nId = nId;
    member.byJob = byJob;
    member.byState = byState;
    m_nPartyCount = nCount + 1;
    m_pInterfaceMenu[kPartyWindow].m_bShown = 1;
    m_bShowWindow7 = 1;
    if (m_bInParty == 0)
        m_bInParty = 1;
    RefreshPartyWindow();
}

// An id not in the list is ignored. The window needs no refresh, as its rows do not depend on
// byState.
void CInterfaceManager::OnSM_334(int nId, uint8_t byState) {
    const int nCount = std::clamp(m_nPartyCount, 0, kPartySize);
    for (int i = 0; i < nCount; ++i) {
        if (m_PartyList[i].nId == nId) {
            m_PartyList[i].byState = byState;
            return;
        }
    }
}
