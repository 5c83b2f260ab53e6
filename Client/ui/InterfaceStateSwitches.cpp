// The server's state switches (message 401): skill and item bonuses, body
// models, combat numbers and the own character's timed states; the buff
// items in use.
#include "EngineLibs/OBJ/Character.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <array>
#include <cstring>

namespace {

// The range of state codes handled as timed states. Tables indexed by such a code subtract this
// first value, so code 50 is entry 0 and code 125 is entry 75.
constexpr int kFirstTimedState = 50;
constexpr int kLastTimedState = 125;
// This code lies inside the timed range but is not one of the timed states: OnSM_401 keeps it out
// of SetTimedState, and the item table has no run for it.
constexpr int kAutoPlayResetState = 112;
constexpr int kFastCooldownState = 117;
constexpr uint16_t kCM_401 = 401;

// The item that gives each timed state 50..125; 0 for none.
constexpr std::array<int32_t, kLastTimedState - kFirstTimedState + 1> MakeTimedStateItems() {
    // Value-initialised, so a code that no run covers, such as 112, keeps item 0.
    std::array<int32_t, kLastTimedState - kFirstTimedState + 1> t{};
    struct Run {
        int nFirstCode;
        int nLastCode;
        int32_t nFirstItem;
    };
    // Within a run, item codes rise by one with the state code. Code 54 in the run 53..55 gives
    // 0x100D9F39 + 1 = 0x100D9F3A, stored at index 4.
    constexpr Run runs[] = {
        {50, 50, 0x100D9F19},   {51, 51, 0x100D9F1C},   {52, 52, 0x100D9F18},   {53, 55, 0x100D9F39},
        {56, 56, 0x10009F2A},   {57, 62, 0x100D9F3F},   {63, 64, 0x100D9F46},   {65, 66, 0x100D9F49},
        {67, 67, 0x100D9F4C},   {68, 68, 0x100D9F5E},   {69, 80, 0x100D9F52},   {81, 83, 0x100D9F5F},
        {84, 85, 0x10009F3E},   {86, 97, 0x100D9F62},   {98, 98, 0x10009D34},   {99, 104, 0x100D9F6E},
        {105, 105, 0x100D9F75}, {106, 106, 0x100D9F74}, {107, 109, 0x100D9F76}, {110, 111, 0x100D9F7A},
        {113, 115, 0x100D9F7D}, {116, 125, 0x100D9F81},
    };
    for (const Run& r : runs)
        for (int c = r.nFirstCode; c <= r.nLastCode; ++c)
            t[static_cast<size_t>(c - kFirstTimedState)] = r.nFirstItem + (c - r.nFirstCode);
    return t;
}
constexpr auto kTimedStateItems = MakeTimedStateItems();

// The table index of a present player, -1 when absent.
int PresentPc(int nId) {
    if (nId == -1)
        return -1;
    // The index goes straight into the player arrays, so a result outside 0..kMaxPcs-1 also counts
    // as absent.
    const int i = g_Pc.FindPcIndex(nId);
    return i >= 0 && i < CPcManager::kMaxPcs ? i : -1;
}

// Switches the body choice: choice 1 with v 1 becomes 0, choice 0 with v 0
// becomes 1.
void SwitchBodyKind(CCharacter& chr, const PcTableEntry& entry, int v) {
    // Model index 2 is left as it is. For the others, only the two pairs below act; the entry
    // itself is read and not changed here.
    if (chr.GetModelIndex() == 2)
        return;
    if (entry.nGender == 1 && v == 1)
        chr.ChangeBodyKind(0);
    else if (entry.nGender == 0 && v == 0)
        chr.ChangeBodyKind(1);
}

} // namespace

// Codes outside 50..125 return 0, the same value as a timed state without an item, so callers
// cannot tell the two apart.
int32_t CInterfaceManager::ItemCodeOfListChar(int nCode) {
    if (nCode < kFirstTimedState || nCode > kLastTimedState)
        return 0;
    return kTimedStateItems[static_cast<size_t>(nCode - kFirstTimedState)];
}

// Takes the first free entry, where 0 means free. The list is not searched for the code first, so
// adding a code twice uses two entries. False means the list is full and nothing was stored.
bool CInterfaceManager::AddBuffItemCode(uint32_t dwCode) {
    for (uint32_t& c : m_BuffItemCodes) {
        if (c == 0) {
            c = dwCode;
            return true;
        }
    }
    return false;
}

bool CInterfaceManager::HasBuffItemCode(uint32_t dwCode) const {
    for (uint32_t c : m_BuffItemCodes)
        if (c == dwCode)
            return true;
    return false;
}

// Frees the first match only, so a code that was added twice needs two removals. The other entries
// stay where they are, and the gap is reused by the next AddBuffItemCode.
bool CInterfaceManager::RemoveBuffItemCode(uint32_t dwCode) {
    for (uint32_t& c : m_BuffItemCodes) {
        if (c == dwCode) {
            c = 0;
            return true;
        }
    }
    return false;
}

// The message is eight bytes: the number 401 in the first two, the rest zero.
void CInterfaceManager::SendCM_401() {
    uint8_t msg[8] = {};
    std::memcpy(msg, &kCM_401, sizeof(kCM_401));
    g_Session.m_NetClient.Send(msg, sizeof(msg));
}

// Byte 8 is the state and byte 9 its value. Byte 10 is read for state 8 alone, and the player id
// at bytes 12..15 matters only for states 2, 4 and 6, which change another player's entry.
void CInterfaceManager::OnSM_401(const uint8_t* pMsg) {
    const int s = pMsg[8];
    const int v = pMsg[9];
    const int w = pMsg[10];
    int32_t nId = 0;
    std::memcpy(&nId, pMsg + 12, sizeof(nId));
    CPcManager& pc = g_Pc;

    // This test must come before the switch: a timed state that got through would reach the
    // default case and clear the skill and item bonuses.
    if (s >= kFirstTimedState && s <= kLastTimedState && s != kAutoPlayResetState) {
        SetTimedState(s, v == 1);
        return;
    }
    switch (s) {
    case 0:
        m_nSkillBonusA = static_cast<uint8_t>(v);
        return;
    case 1:
        // The own item bonus is kept twice, here and in the own player entry, and both must change
        // together. State 2 sets the same entry field for another player.
        m_nItemBonus = static_cast<uint8_t>(v);
        pc.m_MyEntry.byCommonLevel = static_cast<uint8_t>(v);
        return;
    case 2:
        if (const int i = PresentPc(nId); i >= 0)
            pc.m_PcTable[i].byCommonLevel = static_cast<uint8_t>(v);
        return;
    case 3:
        SwitchBodyKind(pc.m_MyCharacter, pc.m_MyEntry, v);
        return;
    case 4:
        if (const int i = PresentPc(nId); i >= 0)
            SwitchBodyKind(pc.m_PcCharacter[i], pc.m_PcTable[i], v);
        return;
    case 5:
        // The flag is the inverse of the value: 0 sets it, 1 clears it, and other values leave it
        // alone.
        if (v == 0 || v == 1)
            pc.m_MyEntry.byCombatFlag = v == 0 ? 1 : 0;
        return;
    case 6:
        if (const int i = PresentPc(nId); i >= 0) {
            if (v == 1)
                pc.m_PcTable[i].byCombatFlag = 0;
            else if (v == 0)
                pc.m_PcTable[i].byCombatFlag = pc.m_bOperatorMode == 1 ? 0 : 1;
        }
        return;
    case 7:
        m_nSkillBonusB = static_cast<uint8_t>(v);
        return;
    case 8:
        m_nSkillBonusA = static_cast<uint8_t>(v);
        m_nSkillBonusB = static_cast<uint8_t>(w);
        return;
    // Acts whatever the value byte says.
    case kAutoPlayResetState:
        m_AutoPlay.Reset();
        m_NoticePanel.ClearChannel(5);
        return;
    default: // 9..49 and above 125
        m_nSkillBonusA = m_nSkillBonusB = m_nItemBonus = 0;
        return;
    }
}

// Switching on puts the code into the first free entry with its expiry time; switching off clears
// the code. A state that is already held is not added again, and its expiry is not renewed.
void CInterfaceManager::SetTimedState(int nCode, bool bOn) {
    const uint8_t byCode = static_cast<uint8_t>(nCode);
    if (bOn) {
        bool bHeld = false;
        for (uint8_t c : m_TimedStateCode)
            bHeld = bHeld || c == byCode;
        if (!bHeld) {
            // When all entries are taken the loop ends without storing the state, but the cooldown
            // step after it still runs.
            for (int k = 0; k < kTimedStates; ++k) {
                if (m_TimedStateCode[k] != 0)
                    continue;
                m_TimedStateCode[k] = byCode;
                const int nRecord = nCode - kFirstTimedState;
                // The duration table is indexed from state 50, so code 117 reads record 67. A
                // state beyond the table's end counts as having no duration.
                const uint16_t wMinutes =
                    nRecord >= 0 && nRecord < kItemBuffCount ? g_ItemBuffTable[nRecord].wMinutes : 0;
                // An entry freed earlier keeps its old expiry; a state
                // without a duration must not show it.
                m_TimedStateShowTime[k] = wMinutes != 0 ? 1 : 0;
                if (wMinutes != 0)
                    m_TimedStateTime[k] =
                        static_cast<int32_t>(plat::TickCount() + uint32_t{wMinutes} * 60000u);
                break;
            }
        }
        // Outside the held test, so a repeated switch-on sets the limit to 1 again. Switching the
        // state off sets it to 2.
        if (nCode == kFastCooldownState)
            m_byCooldownLimit = 1;
        return;
    }
    for (uint8_t& c : m_TimedStateCode)
        if (c == byCode)
            c = 0;
    if (nCode == kFastCooldownState)
        m_byCooldownLimit = 2;
}
