// Whether the own character may use a skill now (riding, weapons, state
// flags), the state-code lists of the characters with the own buff counters,
// the own lasting skills when a state ends and the automatic item use.
#include "EngineLibs/OBJ/ItemModel.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace {

constexpr int kSkillAllowed = 1;
constexpr int kSkillNotRiding = 11;
constexpr int kSkillOnlyRiding = 12;
constexpr int kSkillBadState = 13;

constexpr int kNotWhileRiding[] = {1,   3,   4,   5,   32,  34,  50,  52,  54,  82, 253,
                                   255, 262, 303, 308, 352, 353, 356, 361, 403, 411};
constexpr int kOnlyWhileRiding[] = {8, 15, 17, 66, 112, 132, 178, 179};

// Riding skills that need a learned level.
struct RidingLevel {
    int nSkill;
    int nLevel;
};
constexpr RidingLevel kRidingLevels[] = {{62, 5}, {81, 5}, {63, 4}};

// The skills a state flag leaves: flag 7 these alone, flag 8 these alone.
constexpr int kFlag7Skills[] = {54, 61};
constexpr int kFlag8Skills[] = {0, 8, 52, 53, 54, 56, 61, 62, 63, 64, 65, 66, 67, 68, 69};

// The lasting skill that a state of the own character belongs to (state 1
// depends on the body model and is looked up apart).
struct StateSkill {
    int nState;
    int nSkill;
};
constexpr StateSkill kStateSkills[] = {{3, 106},  {7, 107},  {8, 54},   {12, 124}, {13, 125}, {14, 61},
                                       {16, 174}, {17, 175}, {18, 171}, {24, 511}, {25, 512}};

// This item is not used automatically while state flag 2 is set.
constexpr int32_t kAutoUseRestingItem = 269328152;

template <size_t N> bool IsIn(const int (&list)[N], int nValue) {
    return std::find(std::begin(list), std::end(list), nValue) != std::end(list);
}

// An attribute byte of a held item's model; -1 for no item (a model index
// outside the table counts as none), so that it matches no kind.
int HeldKind(const CCharacter& chr, int nHand, int nAttr) {
    const int model = chr.GetHeldItem(nHand);
    if (model < 0 || model >= Player_Manager::kItemModelCount)
        return -1;
    return g_Player_Manager.m_ItemModels[model].m_Attr[nAttr];
}
int FirstKind(const CCharacter& chr, int nHand) {
    return HeldKind(chr, nHand, CItemModel::kAttrType);
}
int WeaponKind(const CCharacter& chr, int nHand) {
    return HeldKind(chr, nHand, CItemModel::kAttrSubType);
}

// The own buff counter of a code, null for other codes.
uint8_t* BuffCounterOf(CMyCharacter& me, int nCode) {
    switch (nCode) {
    case 33:
    case 156:
    case 174:
        return &me.m_byBuffCountA;
    case 173:
        return &me.m_byBuffCountB;
    case 125:
    case 175:
    case 176:
        return &me.m_byBuffCountC;
    case 104:
        return &me.m_byBuffCountD;
    default:
        return nullptr;
    }
}

// The automatic use of an inventory item, found by its key: the right-click
// use of the cell it lies in; nothing when the inventory does not hold it.
void UseInventoryItemByKey(int nItemCode, int nSerial) {
    CInterfaceManager& ui = g_InterfaceManager;
    int page = -1, slot = -1;
    ui.FindInventoryItem(page, slot, nItemCode, nSerial);
    if (page < 0 || page >= 3 || slot < 0 || slot >= CInventoryPage::kSlotCount)
        return;
    ui.UseInventoryItem(0, page * CInventoryPage::kSlotCount + slot);
}

} // namespace

int CPcManager::CheckSkillMount(int nSkill, int nRiding) const {
    if (nRiding == 0)
        return IsIn(kOnlyWhileRiding, nSkill) ? kSkillOnlyRiding : kSkillAllowed;
    if (IsIn(kNotWhileRiding, nSkill))
        return kSkillNotRiding;
    for (const RidingLevel& r : kRidingLevels)
        if (r.nSkill == nSkill)
            return g_SkillManager.GetSkillLevel(nSkill) < r.nLevel ? kSkillNotRiding : kSkillAllowed;
    return kSkillAllowed;
}

int CPcManager::CheckSkillWeapon(int nSkill) const {
    const int w = g_SkillManager.GetSkillWeaponType(nSkill);
    const CCharacter& me = m_MyCharacter;
    switch (w) {
    case -1: // the skill table's "no weapon needed", read as a number
    case 255:
        return 1;
    case 252: {
        int job = m_MyEntry.nJob;
        if (job == 47 && nSkill != 315 && nSkill != 316 && nSkill != 317)
            job = 32;
        const int first = FirstKind(me, 0);
        return (first == 1 || first == 2) && g_SkillManager.GetSkillKind(nSkill) == job ? 1 : 0;
    }
    case 253:
        return FirstKind(me, 0) == 0 ? 1 : 0;
    case 254:
        if (me.GetHeldItem(0) < 0)
            return 0;
        return FirstKind(me, 1) == 1 ? 1 : 0;
    default:
        break;
    }
    if (w < 0 || w > 6)
        return 0;
    if (m_MyEntry.nIndex == 3 || m_MyEntry.nIndex == 4)
        return WeaponKind(me, 0) == w ? 1 : 0;
    return WeaponKind(me, 0) == w || WeaponKind(me, 1) == w ? 1 : 0;
}

int CPcManager::CheckSkillState(int nSkill, int /*nUnused*/) const {
    if (m_MyCharacter.HasStateFlag(7)) {
        if (!IsIn(kFlag7Skills, nSkill))
            return kSkillNotRiding;
    } else if (m_MyCharacter.HasStateFlag(8) && !IsIn(kFlag8Skills, nSkill)) {
        return kSkillNotRiding;
    }
    switch (m_MyEntry.byState) {
    case 3:
        return nSkill == 106 ? kSkillAllowed : kSkillOnlyRiding;
    case 16:
    case 17:
    case 18:
        return nSkill == 109 ? kSkillBadState : kSkillAllowed;
    default:
        return kSkillAllowed;
    }
}

CCharacter* CPcManager::FindStateListOwner(int nId, int nNpcKind) {
    CCharacter* chr = nullptr;
    if (nNpcKind != -1) {
        const int slot = g_Map.FindNpc(nNpcKind, nId, -1);
        if (slot >= 0 && slot < CMapBase::kNpcSlots)
            chr = &g_Map.m_NpcTable[slot];
    } else if (IsMe(nId)) {
        chr = &m_MyCharacter;
    } else if (const int i = FindPresent(nId); i >= 0) {
        chr = &m_PcCharacter[i];
    }
    return chr != nullptr && chr->m_bActive ? chr : nullptr;
}

void CPcManager::UpdateStateList(int nId, int nNpcKind, int nCode, int nSwitch) {
    CCharacter* chr = FindStateListOwner(nId, nNpcKind);
    // 0 marks an empty entry: it is no code to add or remove.
    if (chr == nullptr || nCode == 0)
        return;
    int32_t(&list)[CCharacter::kConditions] = chr->m_nCondition;
    int change = 0;
    const bool bHeld = std::find(std::begin(list), std::end(list), nCode) != std::end(list);
    if (nSwitch == 1) {
        if (!bHeld) {
            int32_t* empty = std::find(std::begin(list), std::end(list), 0);
            if (empty != std::end(list)) {
                *empty = nCode;
                change = 1;
            }
        }
    } else if (bHeld) {
        std::replace(std::begin(list), std::end(list), nCode, 0);
        change = -1;
    }
    // The codes to the front in their order, the rest 0.
    std::stable_partition(std::begin(list), std::end(list), [](int32_t c) { return c != 0; });

    if (change == 0 || chr != &m_MyCharacter)
        return;
    if (uint8_t* counter = BuffCounterOf(m_MyCharacter, nCode)) {
        if (change > 0 && *counter < UINT8_MAX)
            ++*counter;
        else if (change < 0 && *counter > 0)
            --*counter;
    }
}

int CPcManager::HasStateCode(int nId, int nNpcKind, int nCode) {
    const CCharacter* chr = FindStateListOwner(nId, nNpcKind);
    if (chr == nullptr)
        return 0;
    for (int32_t c : chr->m_nCondition) {
        if (c == 0)
            break;
        if (c == nCode)
            return 1;
    }
    return 0;
}

void CPcManager::OnMyStateEnded(int nCode) {
    int skill = -1;
    if (nCode == 1) {
        switch (m_MyEntry.nIndex) {
        case 0:
        case 1:
            skill = 52;
            break;
        case 3:
        case 4:
            skill = g_SkillManager.IsSkillOn(411) ? 411 : 353;
            break;
        default:
            break;
        }
    } else {
        for (const StateSkill& s : kStateSkills)
            if (s.nState == nCode)
                skill = s.nSkill;
    }
    if (skill < 0 || !g_SkillManager.IsSkillOn(skill))
        return;
    g_SkillManager.StartSkillCooldown(skill);
    g_SkillManager.SetSkillOff(skill);
}

int CPcManager::RunAutoBuffStep() {
    constexpr int kRecords = static_cast<int>(std::extent_v<decltype(CAutoPlay::m_Potions)>);
    if (m_nAutoBuffIndex < 0 || m_nAutoBuffIndex >= kRecords)
        m_nAutoBuffIndex = 0;
    const CInterfaceManager& ui = g_InterfaceManager;
    const ItemRecord& item = ui.m_AutoPlay.m_Potions[m_nAutoBuffIndex].m_Item;
    int used = -1;
    if (item.nItemCode != 0) {
        const bool bShown =
            std::any_of(std::begin(ui.m_TimedStateCode), std::end(ui.m_TimedStateCode), [&](uint8_t c) {
                return c != 0 && CInterfaceManager::ItemCodeOfListChar(c) == item.nItemCode;
            });
        const bool bResting = item.nItemCode == kAutoUseRestingItem && m_MyCharacter.HasStateFlag(2);
        if (!bShown && !bResting) {
            used = item.nSerial;
            UseInventoryItemByKey(item.nItemCode, used);
        }
    }
    m_nAutoBuffIndex = (m_nAutoBuffIndex + 1) % kRecords;
    return used;
}

bool CPcManager::HasAmmunitionIfNeeded() const {
    // A second-hand item of kind 1 needs ammunition only when it shoots
    // (weapon kinds 2 and 3, as the attack's reach takes them); a shield
    // of that kind does not.
    const int weapon = WeaponKind(m_MyCharacter, 1);
    if ((m_MyEntry.nIndex == 0 || m_MyEntry.nIndex == 1) && FirstKind(m_MyCharacter, 1) == 1 &&
        (weapon == 2 || weapon == 3))
        return HasAmmunition();
    return true;
}

void CPcManager::RequestMode4IfAllowed() {
    if (!m_MyCharacter.HasStateFlag(4))
        RequestModeChange(4);
}

bool CPcManager::IsAutoPlayAllowed() const {
    return m_MyEntry.nJob != 0 && m_MyEntry.nJob != 1;
}
