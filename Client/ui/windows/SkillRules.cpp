// The skill rules by code: the cost of a use, the re-use delay, the bonus
// levels, the points to raise a level, the prerequisites and the icons.
#include "ui/InterfaceManager.h"
#include "ui/ItemContainers.h"
#include "ui/windows/ItemSlot.h"
#include "ui/windows/SkillManager.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace {

bool SkillIn(int nCode, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), nCode) != codes.end();
}

struct SkillRange {
    int nFirst, nLast;
};

bool SkillInRanges(int nCode, std::initializer_list<SkillRange> ranges) {
    for (const SkillRange& r : ranges)
        if (nCode >= r.nFirst && nCode <= r.nLast)
            return true;
    return false;
}

// The top skills of each family: no status bonus, a cap of 20 levels.
bool IsTopSkill(int nCode) {
    // Twelve runs of three codes. GetSkillPointCost makes their price grow with the level.
    return SkillInRanges(nCode, {{19, 21},
                                 {38, 40},
                                 {67, 69},
                                 {87, 89},
                                 {133, 135},
                                 {180, 182},
                                 {262, 264},
                                 {315, 317},
                                 {362, 364},
                                 {412, 414},
                                 {463, 465},
                                 {513, 515}});
}

// The worn items (the equipment and the 8-slot set) whose item-table record
// names the skill.
int CountEquippedSkillItems(int nSkillCode) {
    // Group 0 is read for kSlotCount slots and group 1 for 8. An item code of 0 is an empty slot
    // and is passed over before the lookup.
    const CInterfaceManager& ui = g_InterfaceManager;
    int n = 0;
    for (int g = 0; g < 2; ++g) {
        for (int i = 0; i < (g == 0 ? CEquipGroup::kSlotCount : 8); ++i) {
            const int32_t nItem = ui.m_Equipment[g].slots[i].m_Item.nItemCode;
            if (nItem != 0 && CItemSlot::GetBoostSkill(nItem) == nSkillCode)
                ++n;
        }
    }
    return n;
}

} // namespace

// Gives what a use needs in the gauge: AutoPlayMayUse compares it with m_nGauge2Cur. Where a
// formula names a second skill, the levels of that skill bring the value down.
int CSkillManager::CalcSkillValue(int nCode, int nBonus) const {
    // Wide arithmetic: the base value comes from the data file.
    const int64_t a = nBonus;
    const int64_t L = LevelOf(nCode);
    const int64_t B = GetSkillBaseValue(nCode);
    const auto lv = [this](int nOther) { return int64_t{LevelOf(nOther)}; };
    int64_t v = 0;
    switch (nCode) {
    // With level 10, a bonus of 2, skill 11 at level 5 and a base of 30 this is 12 * 7 - 25 + 30 =
    // 89.
    case 13:
        v = (a + L) * 7 - 5 * lv(11) + B;
        break;
    case 15:
        v = (a + L) * 7 - 5 * lv(14) + B;
        break;
    case 31:
    case 32:
    case 33:
    case 34:
        v = (a + L) * 7 - 5 * lv(30) + B;
        break;
    case 63:
        v = (a + L) * 7 - 5 * lv(60) + B;
        break;
    case 82:
    case 83:
        v = (a + L) * 7 - 5 * lv(80) + B;
        break;
    // The second skill is subtracted inside the bracket and so weighs as much as the own level:
    // level 8 against 10 with a base of 40 gives -10 + 40 = 30.
    case 62:
        v = (a + L - lv(60)) * 5 + B;
        break;
    case 81:
        v = (a + L - lv(80)) * 5 + B;
        break;
    case 121:
        v = (a + L - lv(120)) * 5 + B;
        break;
    case 171:
        v = (a + L - lv(170)) * 5 + B;
        break;
    case 124:
        v = (a + L) * 10 - 5 * lv(122) + B;
        break;
    case 125:
        v = (a + L) * 10 - 5 * lv(123) + B;
        break;
    case 126:
        v = (a + L) * 20 - 5 * lv(122) + B;
        break;
    case 127:
        v = (a + L) * 20 - 5 * lv(123) + B;
        break;
    case 128:
        v = (a + L) * 50 - 20 * lv(122) + B;
        break;
    case 129:
        v = (a + L) * 50 - 20 * lv(123) + B;
        break;
    case 172:
        v = (a + L) * 50 - 30 * lv(170) + B;
        break;
    case 173:
    case 174:
    case 175:
        v = (a + L) * 100 - 70 * lv(170) + B;
        break;
    case 176:
        v = (a + L) * 20 - 5 * lv(170) + B;
        break;
    case 39:
        v = L * 295 + a + 100;
        break;
    default:
        // The codes of these three lists ignore the base value. In the first one, level 2 with a
        // bonus of 1 gives 3 * 195 + 100 = 685. A code in none of them multiplies its base by the
        // levels, so a base of 12 would give 36.
        if (SkillIn(nCode, {19, 21, 38, 67, 87, 180, 262, 315, 362, 412, 463, 513}))
            v = (a + L) * 195 + 100;
        else if (SkillIn(nCode, {20, 68, 88, 134, 181, 263, 316, 464, 514}))
            v = (a + L) * 295 + 100;
        else if (SkillIn(nCode, {40, 69, 89, 133, 135, 182, 264, 317, 364, 414, 465, 515}))
            v = (a + L) * 395 + 100;
        else
            v = (a + L) * B;
        break;
    }
    // A strong second skill can push the result below zero, which then counts as 0; the upper
    // limit keeps the cast to int in range.
    return static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

// Starts from the delay in the record and changes it by the level of the skill and, in some cases,
// of a second one. Codes that are not named below keep the record's value. Bonus levels are not
// counted here.
float CSkillManager::GetSkillDelay(int nCode) const {
    const SkillRecord* r = GetRecord(nCode);
    if (r == nullptr)
        return 0.0f;
    const float T = r->fDelayTime;
    const float L = static_cast<float>(LevelOf(nCode));
    const auto lv = [this](int nOther) { return static_cast<float>(LevelOf(nOther)); };
    float d = T;
    switch (nCode) {
    // Both levels shorten the delay: 20 with level 10 and skill 11 at level 5 gives 20 - (5 + 0.5)
    // = 14.5.
    case 13:
        d = T - (0.5f * L + 0.1f * lv(11));
        break;
    case 15:
        d = T - 0.5f * L + 0.1f * lv(14);
        break;
    case 32:
        d = T - 0.5f * L + 0.1f * lv(30);
        break;
    case 62:
        d = T - 0.5f * L + 0.1f * lv(60);
        break;
    case 81:
    case 82:
        d = T - 0.5f * L + 0.1f * lv(80);
        break;
    case 121:
        d = T - 0.5f * L + 0.1f * lv(120);
        break;
    case 31:
        d = T - (0.5f * L + 0.1f * lv(30));
        break;
    case 83:
        d = T - (0.5f * L + 0.1f * lv(80));
        break;
    case 33:
        d = T + (2.667f * L - lv(30));
        break;
    case 34:
        d = (T + (3.0f * L - lv(30))) * 0.9f;
        break;
    case 63:
        d = 1.4f * L - lv(60) + T;
        break;
    case 124:
        d = T + (3.0f * L - lv(122));
        break;
    case 125:
        d = T + (2.7f * L - lv(123));
        break;
    case 127:
        d = T - (0.1f * lv(123) + 0.5f * L);
        break;
    case 128:
        d = T - (0.3f * lv(122) + 0.6f * L);
        break;
    case 129:
        d = T - (0.6f * L + 0.3f * lv(123));
        break;
    case 135:
    case 463:
        d = T - (0.1f * lv(122) + 0.5f * L);
        break;
    case 171:
        d = 0.1f * lv(170) + (T - 0.5f * L);
        break;
    case 172:
        d = 0.5f * L - 0.7f * lv(170) + T;
        break;
    case 173:
    case 174:
    case 175:
        d = 0.5f * L - 0.2f * lv(170) + T;
        break;
    case 176:
        d = T - (0.1f * lv(170) + 0.2f * L);
        break;
    default:
        if (SkillIn(nCode, {16,  35,  36,  37,  64,  84,  85,  86,  130, 131, 132, 177, 178,
                            179, 259, 260, 312, 313, 359, 360, 409, 410, 460, 461, 462, 510}))
            d = T - 5.0f * L;
        else if (SkillIn(nCode, {17, 18, 65, 66, 261, 314, 361}))
            d = T - L;
        else if (nCode == 511 || nCode == 512)
            d = T - 3.0f * L;
        break;
    }
    // Levels can take off more than the record holds: a delay of 40 that loses 5 for a level would
    // be at -10 by level 10 and ends at 0. DrawDelaySweep then draws nothing.
    return std::max(d, 0.0f);
}

int CSkillManager::GetSkillBonusLevel(int nCode) const {
    const SkillRecord* r = GetRecord(nCode);
    if (r == nullptr)
        return 0;
    const int nStatus = GetSkillStatusBonus(nCode);
    // Skills of mode 2 get no levels from worn items.
    if (r->nLevelMode == 2)
        return nStatus;
    return nStatus + CountEquippedSkillItems(nCode);
}

int CSkillManager::GetSkillStatusBonus(int nCode) const {
    if (GetRecord(nCode) == nullptr)
        return 0;
    const CInterfaceManager& ui = g_InterfaceManager;
    // Value B applies unless the code is in the list for A or is a top skill. The two groups do
    // not overlap, 18 being followed by 19 for example, so the order of the tests does not matter.
    int nStatus = ui.m_nSkillBonusB;
    if (SkillInRanges(nCode, {{7, 10},
                              {16, 18},
                              {35, 37},
                              {56, 56},
                              {64, 66},
                              {84, 86},
                              {110, 118},
                              {130, 132},
                              {157, 160},
                              {177, 179},
                              {257, 261},
                              {310, 314},
                              {357, 361},
                              {407, 411},
                              {458, 462},
                              {508, 512},
                              {556, 557}}))
        nStatus = ui.m_nSkillBonusA;
    else if (IsTopSkill(nCode))
        nStatus = 0;
    return nStatus;
}

// Gives 0 at the level cap, which depends on the range of the code: 5, 15 or 20, and 10 for the
// rest. A code without a record costs 0 as well.
int CSkillManager::GetSkillPointCost(int nCode) const {
    const SkillRecord* r = GetRecord(nCode);
    const int nCost = r ? r->nPointCost : 0;
    const int L = LevelOf(nCode);
    if (SkillInRanges(nCode, {{9, 9}, {56, 56}, {113, 118}, {157, 160}}))
        return L == 5 ? 0 : nCost;
    if (SkillInRanges(nCode, {{11, 18},
                              {30, 37},
                              {60, 66},
                              {80, 86},
                              {120, 132},
                              {170, 179},
                              {258, 261},
                              {311, 314},
                              {358, 361},
                              {407, 411},
                              {459, 462},
                              {509, 512},
                              {556, 557}}))
        return L == 15 ? 0 : nCost;
    // The price rises with the level: a cost of 3 at level 4 gives 12, and level 0 gives 0. The
    // product is taken in 64 bits and held to the int range.
    if (IsTopSkill(nCode))
        return L == 20 ? 0 : static_cast<int>(std::clamp<int64_t>(int64_t{L} * nCost, INT32_MIN, INT32_MAX));
    return L == 10 ? 0 : nCost;
}

bool CSkillManager::CanLearnSkill(int nCode) const {
    const SkillRecord* r = GetRecord(nCode);
    if (r != nullptr) {
        for (int i = 0; i < 3; ++i) {
            const int nPrereq = r->nPrereqSkill[i];
            const int nNeeded = r->nPrereqLevel[i];
            // This marker decides the whole question: one of the two skills at the needed level is
            // enough, and neither later entries nor the rules below are looked at.
            if (nPrereq == SkillRecord::kPrereqHeroSkill)
                return LevelOf(303) >= nNeeded || LevelOf(308) >= nNeeded;
            if (nPrereq == SkillRecord::kNoPrereq)
                continue;
            if (LevelOf(nPrereq) < nNeeded)
                return false;
        }
    }
    constexpr int kFamilyStarts[] = {250, 300, 350, 400, 451, 500};
    // The six starts exclude each other: once one of them has a level, none of the six can be
    // learned, the same one included.
    if (SkillIn(nCode, {250, 300, 350, 400, 451, 500}))
        return std::none_of(std::begin(kFamilyStarts), std::end(kFamilyStarts),
                            [this](int c) { return LevelOf(c) > 0; });
    if (nCode == 301)
        return LevelOf(306) == 0;
    if (nCode == 306)
        return LevelOf(301) == 0;
    return true;
}

// Moves cells above 35 of groups 0 and 1 into groups 12 and 13, so cell 40 of group 0 becomes cell
// 4 of group 12. When it returns false the two outputs are left untouched.
bool CSkillManager::GetSkillIcon(int nSkillCode, int& nGroup, int& nCell) {
    if (nSkillCode < 0 || nSkillCode >= kIconedCodes)
        return false;
    nGroup = nSkillCode / kIconCellsPerGroup;
    nCell = nSkillCode % kIconCellsPerGroup;
    if (nCell > 35 && (nGroup == 0 || nGroup == 1)) {
        nGroup += 12;
        nCell -= 36;
    }
    return true;
}

// The reverse of GetSkillIcon, for lists that keep the icon place: cell 4 of group 12 gives 0 + 4
// + 36 = 40.
int CSkillManager::GetIconSkill(int nGroup, int nCell) {
    if (nGroup == 12 || nGroup == 13)
        return (nGroup - 12) * kIconCellsPerGroup + nCell + 36;
    return nGroup * kIconCellsPerGroup + nCell;
}
