// The fixed bonus tables of items and horses: the upgrade bonus by item
// category, the horse level bonus, the bonus of a horse's equipment and the
// equipment group of an item type.
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <algorithm>
#include <array>

namespace {

// Supplies fixed bonus numbers for upgraded items and for horses. EnchantBonus maps a category to
// a row of four level sequences and reads the same level from each, while HorseLevelBonus picks a
// row by horse kind first and by category group second. The equipment bonus of a horse is found at
// run time: the grade in the gear's item code leads through FindHorseItemIndex to a record of the
// item table, whose value is summed. Several paths leave output elements untouched, so callers
// must initialise the arrays they pass.
constexpr int kEnchantLevels = 40;
using EnchantSequence = std::array<int, kEnchantLevels>;

// Levels 1..20 from a rule, 21..30 from a rule, 31..40 listed.
template <class First, class Second>
constexpr EnchantSequence MakeSequence(First first, Second second, const std::array<int, 10>& last) {
    // Level l is stored at index l - 1, so level 21 is s[20] and the listed values start at s[30].
    EnchantSequence s{};
    for (int l = 1; l <= 20; ++l)
        s[l - 1] = first(l);
    for (int l = 21; l <= 30; ++l)
        s[l - 1] = second(l);
    for (int i = 0; i < 10; ++i)
        s[30 + i] = last[i];
    return s;
}

// The sum 1 + 2 + ... + l: level 4 gives 10 and level 20 gives 210.
constexpr int Triangle(int l) {
    return l * (l + 1) / 2;
}
constexpr int TriangleThenSteps(int l) {
    // Continues from the 210 that Triangle reaches at level 20: level 21 gives 240 and level 30
    // gives 510.
    return 210 + 30 * (l - 20);
}

constexpr EnchantSequence kS1 =
    MakeSequence(Triangle, TriangleThenSteps, {550, 600, 700, 800, 1000, 1200, 1400, 1600, 1800, 2000});
// Equal to kS1 up to level 35 and lower from level 36 on, where it gives 1100 instead of 1200.
constexpr EnchantSequence kS1b =
    MakeSequence(Triangle, TriangleThenSteps, {550, 600, 700, 800, 1000, 1100, 1200, 1300, 1400, 1500});
constexpr EnchantSequence kS2 = MakeSequence([](int l) { return l; }, [](int l) { return 20 + 5 * (l - 20); },
                                             {100, 150, 200, 350, 500, 650, 800, 950, 1100, 1250});
constexpr EnchantSequence kS3 = {0,   1,   3,   5,   7,   10,  14,  18,  22,  27,  33,  39,  45,  52,
                                 60,  68,  76,  85,  95,  105, 115, 125, 135, 146, 157, 168, 180, 192,
                                 204, 217, 250, 300, 350, 400, 500, 600, 700, 800, 900, 1000};
constexpr EnchantSequence kS4 = {2,   4,   6,   9,   10,  17,  21,  26,  32,   38,   44,   51,  59,  67,
                                 75,  84,  94,  104, 114, 125, 150, 175, 200,  225,  250,  275, 300, 325,
                                 350, 375, 430, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300};
// Checks the joins of the rules: 20 * 21 / 2 = 210, 210 + 30 * 10 = 510 and 20 + 5 * 10 = 70.
static_assert(kS1[19] == 210 && kS1[29] == 510 && kS2[29] == 70);

bool IsAnyOf(int n, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), n) != values.end();
}

// The even categories 40..46, 60..66, 80..86 and 100..106: their group 1..4,
// 0 for any other category.
int EvenCategoryGroup(int nCategory) {
    for (int g = 0; g < 4; ++g) {
        // The bases are 40, 60, 80 and 100. Category 84 falls in 80..86 and is even, giving group
        // 3; 85 lies in the same range but is odd and gives 0.
        const int base = 40 + 20 * g;
        if (nCategory >= base && nCategory <= base + 6 && nCategory % 2 == 0)
            return g + 1;
    }
    return 0;
}

// The four sequences of a category, null for a category that no row names.
const std::array<const EnchantSequence*, 4>* EnchantRow(int nCategory) {
    // The order inside a row is the order of out[0..3] in EnchantBonus. kRowSwapped exchanges the
    // two sequences of each pair for category groups 3 and 4.
    static constexpr std::array<const EnchantSequence*, 4> kRow0 = {&kS1, &kS2, &kS1b, &kS2};
    static constexpr std::array<const EnchantSequence*, 4> kRow1 = {&kS3, &kS4, &kS3, &kS4};
    static constexpr std::array<const EnchantSequence*, 4> kRowMount = {&kS1, &kS2, &kS1, &kS2};
    static constexpr std::array<const EnchantSequence*, 4> kRowSwapped = {&kS2, &kS1, &kS2, &kS1};
    if (IsAnyOf(nCategory, {0, 2, 4, 20, 22, 24}))
        return &kRow0;
    if (IsAnyOf(nCategory, {1, 3, 5, 21, 23, 25}))
        return &kRow1;
    switch (EvenCategoryGroup(nCategory)) {
    case 1:
    case 2:
        return &kRowMount;
    case 3:
    case 4:
        return &kRowSwapped;
    default:
        return nullptr;
    }
}

constexpr int kHorseLevelFirst = 15;
constexpr int kHorseLevels = 16; // 15..30
using HorseRow = std::array<int, kHorseLevels>;
// In this row and the ones below, index 0 stands for level 15 and index 15 for level 30.
constexpr HorseRow kR1 = {50, 70, 100, 140, 190, 250, 50, 70, 90, 110, 130, 150, 170, 190, 210, 230};
constexpr HorseRow kR2 = {25, 35, 50, 70, 95, 125, 50, 70, 100, 140, 190, 250, 50, 70, 90, 110};
constexpr HorseRow kR3 = {5, 9, 13, 17, 21, 25, 15, 20, 25, 30, 35, 40, 25, 35, 50, 70};
constexpr HorseRow kR4 = {15, 20, 25, 30, 35, 40, 25, 35, 50, 70, 95, 125, 50, 70, 100, 140};
constexpr HorseRow kR5 = {50, 70, 90, 110, 130, 150, 170, 190, 210, 230, 250, 250, 250, 250, 250, 250};
constexpr HorseRow kR6 = {10, 15, 20, 25, 30, 35, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40};

// The job group of the own job for the horse items: 4, 30 or 0.
int HorseJobGroup() {
    // The result is compared with the jobClass of item records, so a job outside both lists
    // matches records of class 0.
    const int j = g_Pc.m_MyEntry.nJob;
    if (IsAnyOf(j, {4, 5, 6, 11, 12, 44, 45}))
        return 4;
    if ((j >= 30 && j <= 36) || (j >= 46 && j <= 51))
        return 30;
    return 0;
}

constexpr int kRaceWithOwnHorseKinds = 2; // body model 2 wears horse kinds 14 and 15

} // namespace

// Fills out with the four bonuses of the level and returns the last one. Category 0 at level 25
// gives 360, 45, 360, 45 and returns 45. For a category without a row, only out[0] and out[1] are
// zeroed; out[2] and the returned out[3] are what the caller put there.
int EnchantBonus(uint8_t byCategory, uint8_t byLevel, int out[4]) {
    const auto* row = EnchantRow(byCategory);
    if (row == nullptr) {
        out[0] = out[1] = 0;
        return out[3];
    }
    const int level = std::min<int>(byLevel, kEnchantLevels);
    // Level 0 has no entry in the sequences and would index -1, so it gives zeros.
    for (int i = 0; i < 4; ++i)
        out[i] = level == 0 ? 0 : (*(*row)[i])[level - 1];
    return out[3];
}

// Writes nothing below level 15 or when neither kind nor category group selects a row. The kind
// tests come first, so the group decides only for kinds not named in them.
void HorseLevelBonus(uint8_t byKind, uint8_t byCategory, uint8_t byLevel, int out[2]) {
    if (byLevel < kHorseLevelFirst)
        return;
    const int group = EvenCategoryGroup(byCategory);
    // Categories outside the four groups stop at level 20, the first six entries of a row. Kind 3
    // at level 28 gives kR1[5] = 250 there, but kR1[13] = 190 with category 40.
    const int level = std::min<int>(byLevel, group != 0 ? 30 : 20);
    const int i = level - kHorseLevelFirst;
    if (byKind == 3 || byKind == 9) {
        out[0] = kR1[i];
        out[1] = 0;
    } else if (byKind == 4 || byKind == 11) {
        out[0] = kR2[i];
        out[1] = kR3[i];
    } else if (byKind == 5 || byKind == 10) {
        out[0] = 0;
        out[1] = kR4[i];
    } else if (group == 1 || group == 2) {
        out[0] = kR5[i];
        out[1] = 0;
    } else if (group == 3 || group == 4) {
        out[0] = 0;
        out[1] = kR6[i];
    }
}

// Walks the item table for the first record of the given type, sub-type 4, number and own job
// group. A record whose model is not found is passed over and the walk goes on; -1 means none, as
// does grade 0xFF, the mark for an empty gear slot.
int CInterfaceManager::FindHorseItemIndex(int nKind, uint8_t byGrade) const {
    if (byGrade == 0xFF)
        return -1;
    const int group = HorseJobGroup();
    for (int i = 0; i < m_nItemIndexCount; ++i) {
        const ItemIndexRecord& r = m_pItemIndex[i];
        const uint32_t code = static_cast<uint32_t>(r.code);
        if (Player_Manager::GetItemType(code) != nKind || Player_Manager::GetItemSubType(code) != 4 ||
            Player_Manager::GetItemNumber(code) != byGrade || r.jobClass != group)
            continue;
        if (g_Player_Manager.FindItemModelByKeys(static_cast<uint8_t>(nKind), 4, byGrade,
                                                 static_cast<uint8_t>(group)) != -1)
            return i;
    }
    return -1;
}

int CInterfaceManager::GetHorseEquipBonus(int nIndex) const {
    if (nIndex < 0 || nIndex >= CHorseList::kEntryCount)
        return 0;
    const HorseInfo& horse = g_HorseList.m_Horse[nIndex];
    const bool bOwnKinds = g_Pc.m_MyEntry.nIndex == kRaceWithOwnHorseKinds;
    int sum = 0;
    for (int slot = 0; slot < 2; ++slot) {
        const int code = horse.gear[slot].m_Item.nItemCode;
        // The grade is the low byte of the item code; an empty slot gets 0xFF and so adds nothing.
        const uint8_t grade = code == 0 ? 0xFF : static_cast<uint8_t>(code & 0xFF);
        // The two gear slots map to consecutive kinds: 12 and 13 normally, 14 and 15 for body
        // model 2, which also reads its bonus from value3 instead of value1.
        const int index = FindHorseItemIndex((bOwnKinds ? 14 : 12) + slot, grade);
        if (index < 0)
            continue;
        const ItemIndexRecord& r = m_pItemIndex[index];
        sum += bOwnKinds ? r.value3 : r.value1;
    }
    return sum;
}

// Several types may share a group, such as 0 and 1 in group 2. Types without a case, for example 4
// and 9, give 0.
int CInterfaceManager::GetItemTypeGroup(int nItemType) const {
    switch (nItemType) {
    case 0:
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
    case 8:
        return 3;
    case 5:
        return 5;
    case 6:
        return 4;
    case 7:
        return 6;
    case 10:
        return 7;
    case 11:
        return 8;
    case 12:
        return 9;
    default:
        return 0;
    }
}
