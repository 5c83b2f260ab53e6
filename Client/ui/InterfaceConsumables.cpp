// Consumables: their families, the booster slots' state and counters, the
// automatic use from the inventory, the cooldown timers and the two
// blinking indicators of window 5.
#include "app/GameRules.h"
#include "app/WorldInputMessages.h"
#include "net/ClientSession.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Lowest booster item code. GetPotionKind subtracts it and looks up the offset, so 0x10009D22 is
// offset 34 and belongs to family 1.
constexpr int kBoosterBase = 0x10009D00;
// Lies above 58, the highest offset GetPotionKind knows, so it cannot be mistaken for a kind that
// has a family.
constexpr uint8_t kSlotUnchanged = 200;
constexpr int kMsgSlot0Spent = 41;
constexpr int kMsgSlot1Spent = 42;
constexpr int kMsgNoFamily1 = 45;
constexpr int kMsgNoFamily2 = 46;
constexpr int kMsgNoSpecial = 115;
constexpr int kCm282 = 282;
constexpr float kTimer2Limit = 900.0f;
constexpr float kTimer3Limit = 18000.0f;
// TickBoosterTimers turns elapsed time into steps with a factor of 5.0, which is 1 / 0.2; change
// the two together.
constexpr float kBlinkTick = 0.2f;

#pragma pack(push, 1)
// Packed because the struct's bytes go out as they stand. The fields after the header take 12
// bytes, so the size check below also fixes the header at 8.
struct EquipConsumableMsg { // CM_282
    MsgHeader header;
    int32_t nItemCode;
    int32_t nSerial;
    uint8_t byGroup; // 2 booster slot 0, 3 booster slot 1
    uint8_t reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(EquipConsumableMsg) == 20);

// Zero-initialising the message also sends the reserved bytes as zero. Both callers have already
// lifted the item out of the inventory when they get here.
void SendEquipConsumable(int nCode, int nSerial, uint8_t byGroup) {
    EquipConsumableMsg msg = {};
    msg.header.wType = kCm282;
    msg.nItemCode = nCode;
    msg.nSerial = nSerial;
    msg.byGroup = byGroup;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

void SendSkill(int nSkill) {
    SkillRequestMsg msg = {};
    msg.header.wType = CM_SKILL_REQUEST;
    msg.byActive = g_SkillManager.IsActiveSkill(nSkill) ? 1 : 0;
    msg.nSkill = nSkill;
    msg.nKind = -1;
    msg.nUnique = -1;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// Lifts the first inventory item that passes the test into the held item.
template <class Test> bool LiftFirst(CInterfaceManager& ui, Test&& test, int& nCode, int& nSerial) {
    // Cleared first, so a caller gets 0 for both when nothing matches.
    nCode = nSerial = 0;
    for (int p = 0; p < 3; ++p) {
        CInventoryPage& page = ui.m_Inventory[p];
        for (int s = 0; s < CInventoryPage::kSlotCount; ++s) {
            CItemSlot& slot = page.slots[s];
            // Empty slots are skipped before the test runs, so a test can rely on a non-zero item
            // code.
            if (slot.m_Item.nItemCode == 0 || !test(slot))
                continue;
            ui.m_HeldItem.m_Item = slot.m_Item;
            // The origin is one flat index over the three pages: slot 4 of page 1 is kSlotCount +
            // 4.
            ui.m_nHeldFromPosition = p * CInventoryPage::kSlotCount + s;
            page.cells[s] = {};
            // Code and serial must be read before the slot is cleared below, because slot is a
            // reference into the page and not a copy.
            nCode = slot.m_Item.nItemCode;
            nSerial = slot.m_Item.nSerial;
            slot.m_Item.nItemCode = 0;
            slot.m_Item.nSerial = 0;
            return true;
        }
    }
    return false;
}

} // namespace

// Returns 1 or 2 for the family, which is also the booster slot number plus one, and 0 for
// anything else. Offsets inside the range but in neither table, such as 8 to 10 or 50 to 54, give
// 0 as well.
int CInterfaceManager::GetPotionKind(int nItemCode) const {
    static constexpr int kFamily1[] = {0,  1,  2,  3,  11, 12, 13, 14, 15, 16, 30,
                                       31, 34, 36, 38, 40, 42, 44, 46, 48, 55, 57};
    static constexpr int kFamily2[] = {4,  5,  6,  7,  17, 18, 19, 20, 21, 22, 32,
                                       33, 35, 37, 39, 41, 43, 45, 47, 49, 56, 58};
    // Range first: the difference of a code far below the base overflows.
    if (nItemCode < kBoosterBase || nItemCode > kBoosterBase + 58)
        return 0;
    const int k = nItemCode - kBoosterBase;
    if (std::find(std::begin(kFamily1), std::end(kFamily1), k) != std::end(kFamily1))
        return 1;
    if (std::find(std::begin(kFamily2), std::end(kFamily2), k) != std::end(kFamily2))
        return 2;
    return 0;
}

// Kinds the chosen slot does not list fall back to 10. The result is therefore never 0, which
// SetBoosterSlot needs because it divides by it.
int CInterfaceManager::GetBoosterMaxUses(int nSlot, int nKind) {
    if (nSlot == 0) {
        if (nKind == 34 || nKind == 36 || nKind == 40 || nKind == 42)
            return 100;
        return nKind == 57 ? 20 : 10;
    }
    if (nKind == 35 || nKind == 37 || nKind == 41 || nKind == 43)
        return 100;
    return nKind == 58 ? 20 : 10;
}

void CInterfaceManager::OnSM_385(uint8_t byKind0, uint8_t bySpent0, uint8_t byKind1, uint8_t bySpent1) {
    const uint8_t kinds[2] = {byKind0, byKind1};
    const uint8_t spent[2] = {bySpent0, bySpent1};
    for (int slot = 0; slot < 2; ++slot) {
        // The sender can update one slot and leave the other as it is; a skipped slot keeps its
        // state, counter and cooldown.
        if (kinds[slot] == kSlotUnchanged)
            continue;
        BoosterSlotState& state = m_BoosterState[slot];
        const int code = BoosterKindToItemCode(kinds[slot]);
        state.nItemCode = code;
        CItemSlot& booster = m_BoosterSlots.slots[slot];
        // The cooldown starts only when the same potion was already in the slot and its spent
        // count changed, so putting in a different potion does not start it. With 3 stored and 4
        // received for the same code, timer 0 or 1 starts. This has to run before SetBoosterSlot,
        // which overwrites both values compared here.
        if (spent[slot] != state.nSpent && code != 0 && booster.m_Item.nItemCode == code)
            StartCooldown(slot);
        SetBoosterSlot(slot, kinds[slot], spent[slot]);
    }
}

// Rebuilds everything a booster slot shows from its kind and spent uses. For slot 0, kind 34 and
// 25 spent, the maximum is 100, 75 uses are left and the counter gets three quarters of the kind's
// capacity.
void CInterfaceManager::SetBoosterSlot(int nSlot, int nKind, int nSpent) {
    if (nSlot < 0 || nSlot > 1)
        return;
    BoosterSlotState& state = m_BoosterState[nSlot];
    const int code = BoosterKindToItemCode(nKind);
    const int max = GetBoosterMaxUses(nSlot, nKind);
    state.nItemCode = code;
    state.nSpent = nSpent;
    CItemSlot& booster = m_BoosterSlots.slots[nSlot];
    booster.m_Item.nItemCode = code;
    booster.m_Item.nSerial = 0;
    // Durability counts upwards here: it holds the spent uses, with the maximum beside it in
    // nNibbleHigh.
    booster.m_Item.nDurability = nSpent;
    booster.m_Item.nNibbleHigh = max;
    booster.m_nState = code != 0 ? 1 : 0;
    // A used-up potion leaves the slot empty, but the state keeps its code. The held-item calls
    // below need that code and serial to recognise the potion. Kind 57 in slot 0 gets here at 20
    // spent uses.
    if (code != 0 && nSpent >= max) {
        booster.m_Item.nItemCode = 0;
        booster.m_nState = 0;
        ShowSystemMessage(nSlot == 0 ? kMsgSlot0Spent : kMsgSlot1Spent);
        ReleaseHeldIfKey(state.nItemCode, state.nSerial);
    }
    SetHeldDurabilityIfKey(state.nItemCode, state.nSerial, nSpent);
    SetBoosterSlotPosition(nSlot);
    // A spent count above the maximum would otherwise make the counter negative.
    const int left = std::max(0, max - nSpent);
    // The multiplication comes first on purpose: left / max alone is an integer division and would
    // give 0 for a partly used potion. Without an item code the capacity is not looked up at all.
    SetBoosterCounter(nSlot, code != 0 ? GetBoosterCapacity(nKind) * left / max : 0);
}

void CInterfaceManager::SetBoosterCounter(int nSlot, int nValue) {
    if (nSlot < 0 || nSlot > 1)
        return;
    // The number is stored and handed to the digit display together, so the two stay equal as long
    // as changes go through this method.
    m_nBoosterCounter[nSlot] = nValue;
    // Counter A shows slot 0, B slot 1.
    (nSlot == 0 ? m_DigitCounters.m_A : m_DigitCounters.m_B).SetValue(false, static_cast<float>(nValue));
}

// The record keeps the spent uses in hundredths for the large kinds, in
// tenths for the others. A zeroed pair and a kind of the other slot's family
// leave the slot empty.
void CInterfaceManager::SetBoostersFromRecord(const uint8_t (&byBooster)[2][2]) {
    static constexpr uint8_t kLarge[2][3] = {{34, 40, 42}, {35, 41, 43}};
    for (int slot = 0; slot < 2; ++slot) {
        const uint8_t kind = byBooster[slot][0];
        const uint8_t used = byBooster[slot][1];
        bool bLarge = false;
        for (uint8_t k : kLarge[slot])
            bLarge = bLarge || kind == k;
        // Slot 0 takes family 1 and slot 1 family 2, hence slot + 1. Kind 0 with a non-zero count
        // is not treated as empty here; it still goes through the family test.
        if ((kind == 0 && used == 0) || GetPotionKind(BoosterKindToItemCode(kind)) != slot + 1) {
            m_BoosterSlots.slots[slot].m_Item = {};
            m_BoosterSlots.slots[slot].m_nState = 0;
            m_BoosterState[slot] = {};
            SetBoosterCounter(slot, 0);
            continue;
        }
        // Integer division drops the remainder: kind 34 with 200 stored gives 2 spent uses, a
        // small kind with 57 stored gives 5.
        SetBoosterSlot(slot, kind, used / (bLarge ? 100 : 10));
    }
}

// The code and family are tested first, so the job and level checks run only for potions of the
// wanted family.
bool CInterfaceManager::IsUsableConsumable(const CItemSlot& slot, int nFamily) const {
    const int code = slot.m_Item.nItemCode;
    return code != 0 && GetPotionKind(code) == nFamily && CItemSlot::IsForOwnJob(code, &slot, 0) &&
           CItemSlot::MeetsLevel(code);
}

bool CInterfaceManager::LiftConsumable(int nFamily, int& nCode, int& nSerial) {
    return LiftFirst(
        *this, [&](const CItemSlot& slot) { return IsUsableConsumable(slot, nFamily); }, nCode, nSerial);
}

// nFlag picks family and slot together: 0 lifts a family 1 potion for group 2, 1 lifts a family 2
// potion for group 3. Other values do nothing.
void CInterfaceManager::AutoUsePotion(int nFlag) {
    if (nFlag != 0 && nFlag != 1)
        return;
    int code = 0, serial = 0;
    if (!LiftConsumable(nFlag + 1, code, serial)) {
        ShowSystemMessage(nFlag == 0 ? kMsgNoFamily1 : kMsgNoFamily2);
        return;
    }
    SendEquipConsumable(code, serial, static_cast<uint8_t>(2 + nFlag));
    // Set only after a request has gone out; the path that finds no potion returns earlier and
    // leaves the flag alone.
    m_bWaitingReply = 1;
}

bool CInterfaceManager::HasBoosterPotion(int nSlot) const {
    return (nSlot == 0 || nSlot == 1) && m_BoosterSlots.slots[nSlot].m_Item.nItemCode != 0;
}

void CInterfaceManager::UseBoosterPotion(int nSlot) {
    // Nothing is sent while the held item is itself a booster potion of either family.
    if (!HasBoosterPotion(nSlot) || GetPotionKind(m_HeldItem.m_Item.nItemCode) != 0)
        return;
    UseByKindMsg msg = {};
    msg.header.wType = CM_USE_BY_KIND;
    // Despite its name the field carries the booster slot number, 0 or 1.
    msg.nKind = nSlot;
    msg.nValue = m_BoosterSlots.slots[nSlot].m_Item.nSerial;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// Tries a special item first and sends it as group 3, the same group as family 2 potions. When
// none is found, modes 8 and 14 send a skill instead.
void CInterfaceManager::AutoUseConsumable() {
    int code = 0, serial = 0;
    if (LiftFirst(
            *this, [](const CItemSlot& slot) { return GetSpecialItemGrade(slot.m_Item.nItemCode) != -1; },
            code, serial)) {
        SendEquipConsumable(code, serial, 3);
        m_bWaitingReply = 1;
        return;
    }
    const uint8_t mode = g_Pc.m_MyCharacter.GetMode();
    if (mode == 8)
        SendSkill(54);
    else if (mode == 14)
        SendSkill(61);
    // Reached whenever no item was lifted, even if a skill was just sent, so the message appears
    // and automatic play ends in both cases.
    ShowSystemMessage(kMsgNoSpecial);
    if (m_AutoPlay.m_bActive != 0) {
        m_AutoPlay.Reset();
        m_NoticePanel.ClearChannel(5);
    }
}

// Timers count up from StartCooldown's small value, and exactly 0 means idle. The first loop turns
// negative values into 0 so that the equality tests below hold.
void CInterfaceManager::TickCooldowns(float fDelta) {
    for (float& timer : m_fCooldown)
        if (timer <= 0.0f)
            timer = 0.0f;
    // Timers 0 and 1 belong to the booster slots and share one limit; on reaching it they go back
    // to idle.
    for (int k = 0; k < 2; ++k) {
        if (m_fCooldown[k] == 0.0f)
            continue;
        m_fCooldown[k] += fDelta;
        if (m_fCooldown[k] >= static_cast<float>(m_byCooldownLimit))
            m_fCooldown[k] = 0.0f;
    }
    if (m_fCooldown[2] != 0.0f) {
        m_fCooldown[2] += fDelta;
        if (m_fCooldown[2] >= kTimer2Limit)
            m_fCooldown[2] = 0.0f;
    }
    // Timer 3 does not return to 0 at its limit but stops growing. With a base of 17990, 5 on the
    // timer and a delta of 6, the sum of 18001 is too large and the timer stays at 5.
    if (m_fCooldown[3] != 0.0f &&
        static_cast<float>(m_dwCooldown3Base) + m_fCooldown[3] + fDelta < kTimer3Limit)
        m_fCooldown[3] += fDelta;
}

// Starts at 0.01 because 0 would count as idle and never advance. Calling it again on a running
// timer restarts it.
void CInterfaceManager::StartCooldown(int n) {
    if (n >= 0 && n < kCooldownTimers)
        m_fCooldown[n] = 0.01f;
}

float CInterfaceManager::GetCooldown(int n) const {
    // Timer 3 is reported with its base added: base 600 and 30 on the timer give 630.
    if (n == 3)
        return static_cast<float>(m_dwCooldown3Base) + m_fCooldown[3];
    return n >= 0 && n < kCooldownTimers ? m_fCooldown[n] : 0.0f;
}

void CInterfaceManager::UpdateBoosterTimers() {
    const CharPcState* pState = g_Pc.m_MyCharacter.m_pPcState.get();
    // State bytes A and B (the 8th and 9th), which the state switches set.
    const uint8_t bytes[2] = {pState != nullptr ? pState->flags[7] : uint8_t{0},
                              pState != nullptr ? pState->flags[8] : uint8_t{0}};
    // Indicator 0 drives control 2 and indicator 1 drives control 0.
    static constexpr int kControls[2] = {2, 0};
    for (int i = 0; i < 2; ++i) {
        MenuControl& control = m_pInterfaceMenu[5].m_Controls[kControls[i]];
        if (bytes[i] != 0) {
            control.m_bHidden = 0;
            // Started only from idle, so repeated calls while the byte stays set do not restart
            // the blink.
            if (m_fIndicatorTimer[i] == 0.0f) {
                m_fIndicatorTimer[i] = 0.01f;
                m_nIndicatorStep[i] = 0;
            }
        } else {
            control.m_bHidden = 1;
            // Zero stops TickBoosterTimers for this indicator and lets the next activation begin
            // at step 0.
            m_fIndicatorTimer[i] = 0.0f;
        }
    }
}

void CInterfaceManager::TickBoosterTimers(float fDelta) {
    for (int i = 0; i < 2; ++i) {
        if (m_fIndicatorTimer[i] == 0.0f)
            continue;
        m_fIndicatorTimer[i] += fDelta;
        // The step is computed from the total time and not incremented, so a long frame skips
        // steps without falling behind. From 0.39 at step 1, a delta of 0.05 gives 0.44, passes
        // 0.4 and sets step 2.
        if (m_fIndicatorTimer[i] >= static_cast<float>(m_nIndicatorStep[i] + 1) * kBlinkTick)
            m_nIndicatorStep[i] = static_cast<int32_t>(std::floor(m_fIndicatorTimer[i] * 5.0f));
    }
}
