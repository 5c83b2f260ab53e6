// The item table's queries, the bit fields of an item code and the own
// character's usability tests.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/GameRules.h"
#include "player/PcManager.h"
#include "ui/DbcsWrap.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"
#include "ui/windows/ItemSlot.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Answers questions about an item code from three sources: the item table held by the interface
// manager, the bit fields of the code itself, and the state of the own character. Table queries
// look the record up anew on each call and turn an unknown code into a default instead of an
// error. The usability tests compare such a field with the character's or horse's values, so the
// choice of default decides how an unknown code fares. The last two methods belong to the
// interface manager and deal with job classes and stat names.
constexpr const char* kNoText = "0";

// "0" (and a column the line did not have) is no text.
bool HasItemText(const char* pszText) {
    return pszText[0] != '\0' && std::strcmp(pszText, kNoText) != 0;
}

const ItemIndexRecord* ItemRecordOf(int nItemCode) {
    return g_InterfaceManager.FindItemIndex(nItemCode);
}

// One field of the first record with the code, or the default.
template <class Field> int ItemField(int nItemCode, Field field, int nDefault = 0) {
    // Each call is a new lookup. Code that needs many fields should hold the record, as
    // CountTooltipLines does.
    const ItemIndexRecord* pRecord = ItemRecordOf(nItemCode);
    return pRecord != nullptr ? field(*pRecord) : nDefault;
}

bool IsAnyOf(int n, std::initializer_list<int> values) {
    for (int v : values)
        if (v == n)
            return true;
    return false;
}

int CodeBits(int nItemCode, int nShift) {
    // The unsigned cast keeps the sign bit from being shifted in. For 0x10009F23 a shift of 12
    // gives 9, 8 gives 15 and 16 gives 0.
    return static_cast<int>(static_cast<uint32_t>(nItemCode) >> nShift & 0xFu);
}

// Whether the own job j may use an item of job class c (c not -1, -2).
bool JobAccepts(int j, int c) {
    // A job accepts its own class here, so the cases below list just the further ones: job 40
    // takes 0, 1 and 7 besides 40.
    if (c == j)
        return true;
    switch (j) {
    case 0:
    case 4:
    case 30:
        return false;
    case 1:
    case 2:
        return c == 0;
    case 5:
    case 6:
        return c == 4;
    case 7:
    case 8:
        return c == 0 || c == 1;
    case 9:
    case 10:
        return c == 0 || c == 2;
    case 11:
        return c == 4 || c == 5;
    case 12:
        return c == 4 || c == 6;
    case 40:
        return IsAnyOf(c, {0, 1, 7});
    case 41:
        return IsAnyOf(c, {0, 1, 8});
    case 42:
        return IsAnyOf(c, {0, 2, 9});
    case 43:
        return IsAnyOf(c, {0, 2, 10});
    case 44:
        return IsAnyOf(c, {4, 5, 11});
    case 45:
        return IsAnyOf(c, {4, 6, 12});
    default:
        break;
    }
    if (j >= 31 && j <= 36)
        return c == 30;
    // Jobs 46 to 51 pair with classes 31 to 36 in order, so job 46 also takes 31 and job 51 takes
    // 36.
    if (j >= 46 && j <= 51)
        return c == 30 || c == j - 15;
    return true; // 3, 13..29, 37..39 and above 51
}

// Items that stay usable at durability 0.
bool UsableWithoutDurability(int nItemCode) {
    // One exemption is enough. A code outside the table has item class 0 and can still pass by its
    // bits, its number or its grade.
    if (CItemSlot::GetItemClass(nItemCode) == 1 || CItemSlot::GetSubKind11(nItemCode) != -1 ||
        IsItemKind12To15(nItemCode))
        return true;
    if ((nItemCode >= 0x10009D08 && nItemCode <= 0x10009D0A) || nItemCode == 0x10009D35 ||
        nItemCode == 0x10009D36)
        return true;
    return GetSpecialItemGrade(nItemCode) != -1;
}

// The largest level charm carried in the inventory, 0 none.
int CarriedLevelCharm() {
    int nBonus = 0;
    for (const CInventoryPage& page : g_InterfaceManager.m_Inventory) {
        for (const CItemSlot& slot : page.slots) {
            const int code = slot.m_Item.nItemCode;
            // The five codes stand for 10, 20, 30, 40 and 50 levels: 0x100F9F12 gives (2 + 1) * 10
            // = 30. Charms do not add up, so carrying a 10 and a 30 gives 30.
            if (code >= 0x100F9F10 && code <= 0x100F9F14)
                nBonus = std::max(nBonus, (code - 0x100F9F10 + 1) * 10);
        }
    }
    return nBonus;
}

struct SkillWindowCode {
    int32_t codes[2];
    int32_t number;
};
// Two item codes share each number. No code appears twice, so the order of the rows does not
// matter.
constexpr SkillWindowCode kSkillWindowCodes[] = {
    {{275854973, 275854974}, 16},  {{286354006, 286354010}, 17},  {{286354007, 286354011}, 32},
    {{286354008, 286354012}, 65},  {{286354009, 286354013}, 82},  {{287402621, 287402627}, 255},
    {{287402622, 287402628}, 314}, {{287402623, 287402629}, 352}, {{287402624, 287402630}, 403},
    {{287402625, 287402631}, 452}, {{287402626, 287402632}, 507}, {{319896659, 319896661}, 150},
    {{319908432, 319908434}, 102}, {{319908433, 319908435}, 101},
};

} // namespace

int CItemSlot::FindIndex(int nItemCode) {
    return g_InterfaceManager.FindItemIndexNumber(nItemCode);
}

const char* CItemSlot::GetName(int nItemCode) {
    const ItemIndexRecord* pRecord = ItemRecordOf(nItemCode);
    return pRecord != nullptr ? pRecord->name : "";
}

int CItemSlot::GetSizeKind(int nItemCode) {
    return ItemField(nItemCode, [](const ItemIndexRecord& r) { return r.sizeKind; });
}

int CItemSlot::GetRequiredLevel(int nItemCode) {
    return ItemField(nItemCode, [](const ItemIndexRecord& r) { return r.requiredLevel; });
}

// The default -1 is the class for every job, so a code outside the table passes the job test.
int CItemSlot::GetJobClass(int nItemCode) {
    return ItemField(
        nItemCode, [](const ItemIndexRecord& r) { return r.jobClass; }, -1);
}

// Defines one query per line with the default 0. A field that needs another default is written out
// by hand, like GetJobClass and GetBoostSkill.
#define ITEM_FIELD_QUERY(Name, field)                                                                        \
    int CItemSlot::Name(int nItemCode) {                                                                     \
        return ItemField(nItemCode, [](const ItemIndexRecord& r) { return r.field; });                       \
    }
ITEM_FIELD_QUERY(GetStatValue1, value1)
ITEM_FIELD_QUERY(GetStatValue2, value2)
ITEM_FIELD_QUERY(GetStatValue3, value3)
ITEM_FIELD_QUERY(GetStatValue4, value4)
ITEM_FIELD_QUERY(GetStatValue5, value5)
ITEM_FIELD_QUERY(GetStatValue6, value6)
ITEM_FIELD_QUERY(GetStatValue7, value7)
ITEM_FIELD_QUERY(GetStatValue8, value8)
ITEM_FIELD_QUERY(GetStatValue9, value9)
ITEM_FIELD_QUERY(GetStatValue10, value10)
ITEM_FIELD_QUERY(GetPowBonus, powBonus)
ITEM_FIELD_QUERY(GetDexBonus, dexBonus)
ITEM_FIELD_QUERY(GetWisBonus, wisBonus)
ITEM_FIELD_QUERY(GetRequiredPow, powRequired)
ITEM_FIELD_QUERY(GetRequiredDex, dexRequired)
ITEM_FIELD_QUERY(GetRequiredWis, wisRequired)
ITEM_FIELD_QUERY(GetItemClass, itemClass)
ITEM_FIELD_QUERY(GetUpgradeTargetKind, optional[0])
ITEM_FIELD_QUERY(GetOptional2, optional[1])
ITEM_FIELD_QUERY(GetExtraRequired, extraRequired)
#undef ITEM_FIELD_QUERY

int CItemSlot::GetBoostSkill(int nItemCode) {
    // Skill 0 counts as a real skill in the tooltip tests, so the default has to be -1.
    return ItemField(
        nItemCode, [](const ItemIndexRecord& r) { return r.optional[2]; }, -1);
}

int CItemSlot::GetOptional(int nNumber, int nItemCode) {
    // Numbers count from 1 and the array from 0: number 4 reads optional[3]. The upper bound keeps
    // the index inside the array, and columns 1 to 3 have queries of their own.
    if (nNumber < 4 || nNumber > ItemIndexRecord::kOptionalCount)
        return 0;
    return ItemField(nItemCode, [nNumber](const ItemIndexRecord& r) { return r.optional[nNumber - 1]; });
}

const char* CItemSlot::GetText1(int nItemCode) {
    const ItemIndexRecord* pRecord = ItemRecordOf(nItemCode);
    // The text belongs to the table record, so do not keep the pointer across a new reading of the
    // table.
    return pRecord != nullptr ? pRecord->text1 : kNoText;
}

const char* CItemSlot::GetText2(int nItemCode) {
    const ItemIndexRecord* pRecord = ItemRecordOf(nItemCode);
    return pRecord != nullptr ? pRecord->text2 : kNoText;
}

const char* CItemSlot::GetText3(int nItemCode) {
    const ItemIndexRecord* pRecord = ItemRecordOf(nItemCode);
    return pRecord != nullptr ? pRecord->text3 : kNoText;
}

// Not a plain query: while window 55 is shown, each call for an item from level 380 puts up the
// system message again. Avoid calling it repeatedly, for instance while drawing.
int CItemSlot::GetUpgradeClass(int nItemCode) {
    const ItemIndexRecord* pRecord = ItemRecordOf(nItemCode);
    if (pRecord == nullptr || GetSpecialCategory(nItemCode) == 15)
        return -1;
    if (!g_InterfaceManager.IsWindowShown(55))
        return pRecord->upgradeClass;
    if (pRecord->requiredLevel >= 380) {
        g_InterfaceManager.ShowSystemMessage(332);
        return pRecord->upgradeClass;
    }
    // Either field being 2 lets the item through, but the result is always upgradeClass:
    // optional[0] = 2 with class 1 returns 1, not 2.
    return pRecord->optional[0] == 2 || pRecord->upgradeClass == 2 ? pRecord->upgradeClass : -1;
}

bool CItemSlot::IsCategory1Code(int nItemCode) {
    return CodeBits(nItemCode, 16) == 1;
}

int CItemSlot::GetSpecialCategory(int nItemCode) {
    const int category = CodeBits(nItemCode, 16);
    return category == 13 || category == 15 ? category : 0;
}

int CItemSlot::GetCodeTier(int nItemCode) {
    const int kind = CodeBits(nItemCode, 12);
    if (kind < 12)
        return 0;
    const ItemIndexRecord* pRecord = ItemRecordOf(nItemCode);
    if (pRecord == nullptr)
        return 0;
    // A dexRequired of 1 works as a flag here that selects the upper four tiers. Kind 13 gives
    // tier 2 without it and tier 6 with it.
    return pRecord->dexRequired == 1 ? kind - 7 : kind - 11;
}

int CItemSlot::GetSubKind11(int nItemCode) {
    // Both digits must fit: a code ending in 0xAB00 has 11 in bits 8 to 11 and 10 in bits 12 to
    // 15, which gives 7.
    if (CodeBits(nItemCode, 8) != 11)
        return -1;
    switch (CodeBits(nItemCode, 12)) {
    case 7:
        return 6;
    case 10:
        return 7;
    case 11:
        return 8;
    default:
        return -1;
    }
}

void CItemSlot::SplitOptionBits(int nValue, uint8_t out[5]) {
    // Unsigned, so a negative value shifts in zeros; bits 24 to 31 are ignored. The value 0x12345
    // splits into 5, 4, 3, 9 and 0.
    const uint32_t v = static_cast<uint32_t>(nValue);
    out[0] = static_cast<uint8_t>(v & 0xFu);
    out[1] = static_cast<uint8_t>(v >> 4 & 0xFu);
    out[2] = static_cast<uint8_t>(v >> 8 & 0x1Fu);
    out[3] = static_cast<uint8_t>(v >> 13 & 0x1Fu);
    out[4] = static_cast<uint8_t>(v >> 18 & 0x3Fu);
}

int CItemSlot::GetCostLevel(int nItemCode) {
    const int level = GetRequiredLevel(nItemCode);
    // Level 300 costs as 250 in category 1 and as 150 otherwise. Level 15 outside category 1
    // halves to 7 and is raised to 10, which is also the result for an unknown code.
    const int cost = IsCategory1Code(nItemCode) ? std::min(level, 250) : level / 2;
    return std::max(cost, 10);
}

int CItemSlot::GetUpgradeBonus(int nItemCode, int nValue, int nLevel) {
    // In 64 bits: a table value times a level does not wrap.
    const int64_t value = nValue, level = nLevel;
    int64_t bonus = 0;
    // Category 1 grows with the square of the level and rounds to the nearest: value 100 at level
    // 4 gives 2000 * 0.025 = 50. The other codes grow evenly and drop the fraction: 100 at level 4
    // gives 40, and 15 at level 1 gives 1.
    if (IsCategory1Code(nItemCode))
        bonus = static_cast<int64_t>(static_cast<double>(level * (level + 1) * value) * 0.025 + 0.5);
    else
        bonus = value * level / 10;
    // Clamped before narrowing, so an oversized bonus stops at the int limit instead of changing
    // sign.
    return static_cast<int>(std::clamp<int64_t>(bonus, INT32_MIN, INT32_MAX));
}

int CItemSlot::GetSkillWindowNumber(int nItemCode) {
    for (const SkillWindowCode& entry : kSkillWindowCodes)
        if (entry.codes[0] == nItemCode || entry.codes[1] == nItemCode)
            return entry.number;
    return -1;
}

bool CItemSlot::HasOptionalLines(int nItemCode, int nIndex) {
    // A code other than 0 overrides the index passed in. The range check below also catches the -1
    // of an unknown code.
    if (nItemCode != 0)
        nIndex = FindIndex(nItemCode);
    if (nIndex < 0 || nIndex >= g_InterfaceManager.m_nItemIndexCount)
        return false;
    const ItemIndexRecord& r = g_InterfaceManager.m_pItemIndex[nIndex];
    for (int i = 3; i <= 12; ++i)
        if (r.optional[i] > 0)
            return true;
    // Column index 2 holds a skill, where 0 is valid and -1 means none, so it is tested apart from
    // the columns that need a value above 0.
    return r.optional[2] >= 0 || r.optional[13] > 0;
}

bool CItemSlot::IsForOwnJob(int nItemCode, const CItemSlot* pSlot, int nMode) {
    const int c = GetJobClass(nItemCode);
    // Class -1 ends the test at once, before job or durability is looked at.
    if (c == -1)
        return true;
    const int j = g_Pc.m_MyEntry.nJob;
    // Class -2 is settled here because JobAccepts handles neither negative class.
    if (c == -2) {
        if (IsAnyOf(j, {4, 5, 6, 11, 12}))
            return false;
    } else if (!JobAccepts(j, c)) {
        return false;
    }
    // Without a slot there is no durability to test, and mode 2 skips it. Otherwise an item at
    // durability 0 needs one of the exemptions.
    if (pSlot == nullptr || nMode == 2 || pSlot->m_Item.nDurability != 0)
        return true;
    return UsableWithoutDurability(nItemCode);
}

bool CItemSlot::MeetsLevel(int nItemCode) {
    int64_t level = g_InterfaceManager.m_Status.nLevel; // a server value: no overflow with a charm
    // These four codes are held to the bare level. For others a character of level 95 with a 10
    // charm meets a requirement of 105.
    if (nItemCode < 0x10009C14 || nItemCode > 0x10009C17)
        level += CarriedLevelCharm();
    return level >= GetRequiredLevel(nItemCode);
}

bool CItemSlot::MeetsHorseLevel(int nItemCode) {
    const HorseInfo* pHorse = g_HorseList.Current();
    return pHorse != nullptr && pHorse->level >= GetRequiredLevel(nItemCode);
}

bool CItemSlot::MeetsPow(int nItemCode) {
    // The status values are stored in the order pow, dex, wis and extra requirement, and this test
    // and the next three rely on it. An unknown code requires 0.
    return g_InterfaceManager.m_StatusValues[0] >= GetRequiredPow(nItemCode);
}

bool CItemSlot::MeetsDex(int nItemCode) {
    return g_InterfaceManager.m_StatusValues[1] >= GetRequiredDex(nItemCode);
}

bool CItemSlot::MeetsWis(int nItemCode) {
    return g_InterfaceManager.m_StatusValues[2] >= GetRequiredWis(nItemCode);
}

bool CItemSlot::MeetsExtraRequirement(int nItemCode) {
    return g_InterfaceManager.m_StatusValues[3] >= GetExtraRequired(nItemCode);
}

int CItemSlot::CountTooltipLines() const {
    const int code = m_Item.nItemCode;
    const ItemIndexRecord* pRecord = ItemRecordOf(code);
    if (pRecord == nullptr)
        return 1;
    const ItemIndexRecord& r = *pRecord;
    const auto count = [](std::initializer_list<bool> tests) {
        int n = 0;
        for (bool b : tests)
            n += b ? 1 : 0;
        return n;
    };
    // One line is there from the start, the same 1 that an unknown code returns. The thresholds
    // below differ by field: jobClass and value10 count from 0, value1 to value9 from 1.
    int lines = 1;
    lines += count({r.jobClass >= 0, r.powRequired > 0, r.requiredLevel >= 1});
    lines += count({r.wisRequired >= 1, r.value1 >= 1, r.value2 >= 1, r.value3 >= 1, r.value4 >= 1,
                    r.value5 >= 1, r.value6 >= 1, r.value7 >= 1, r.value8 >= 1, r.powBonus >= 1,
                    r.dexBonus >= 1, r.wisBonus >= 1});
    // Both texts share one line, while text3 adds a line of its own plus the number the wrapping
    // at 26 returns.
    if (HasItemText(r.text1) || HasItemText(r.text2))
        ++lines;
    if (HasItemText(r.text3))
        lines += 1 + WrapDbcsTextCopy(26, r.text3);
    const int special = GetSpecialCategory(code);
    lines += count({special == 15, special == 13});
    if (r.itemClass != 3 && r.value9 >= 1)
        ++lines;
    if (r.value10 >= 0)
        ++lines;
    // The upgrade line needs a level above 0 for this very item, found by code and serial, or a
    // tooltip preview in compare mode. Special categories and records with dexRequired 1 do not
    // get it.
    if (r.dexRequired != 1 && special == 0) {
        const CInterfaceManager& ui = g_InterfaceManager;
        if (ui.GetItemUpgradeLevel(code, m_Item.nSerial) > 0 ||
            (ui.m_nTooltipCompareMode != 0 && ui.m_bTooltipPreview != 0))
            ++lines;
    }
    for (int i = 3; i <= 12; ++i)
        lines += r.optional[i] >= 1 ? 1 : 0;
    lines += count({r.optional[2] >= 0, r.optional[13] >= 1, r.extraRequired >= 1});
    return lines;
}

// Asks whether the own job belongs to a class group, unlike JobAccepts, which asks what a job may
// use. Class 200 is group 0 without job 0, and 201 is group 4 without job 4.
bool CInterfaceManager::IsJobClassMatch(int nClass) const {
    const int j = g_Pc.m_MyEntry.nJob;
    switch (nClass) {
    case 0:
        return IsAnyOf(j, {0, 1, 2, 7, 8, 9, 10, 40, 41, 42, 43});
    case 4:
        return IsAnyOf(j, {4, 5, 6, 11, 12, 44, 45});
    case 30:
        return (j >= 30 && j <= 36) || (j >= 46 && j <= 51);
    case 200:
        return IsAnyOf(j, {1, 2, 7, 8, 9, 10, 40, 41, 42, 43});
    case 201:
        return IsAnyOf(j, {5, 6, 11, 12, 44, 45});
    default:
        break;
    }
    // Single classes match just the same job: class 7 does not match job 40, though JobAccepts
    // lets job 40 use class 7 items. A class in neither list, such as 3, matches no job.
    const bool bSingle = nClass == 1 || nClass == 2 || (nClass >= 5 && nClass <= 12) ||
                         (nClass >= 31 && nClass <= 36) || (nClass >= 40 && nClass <= 51);
    return bSingle && j == nClass;
}

const char* CInterfaceManager::GetStatTypeName(int nType) {
    static constexpr const char* kNames[] = {"None", "Pow", "Dex", "Wiz"};
    // The result lives in one member buffer that the next call overwrites, so copy it to keep it.
    // Types start at -1, hence the index plus 1: -1 gives "None", 0 gives "Pow", and a type out of
    // range gives an empty text.
    m_szStatTypeName[0] = '\0';
    if (nType >= -1 && nType <= 2)
        std::snprintf(m_szStatTypeName, sizeof(m_szStatTypeName), "%s", kNames[nType + 1]);
    return m_szStatTypeName;
}
