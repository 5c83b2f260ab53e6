#pragma once

#include <cstdint>

namespace plat {
class GfxTexture;
class CursorImage;
} // namespace plat

// An item as the item grids keep it: the item code, the serial, then the five
// values the 12-byte wire form of an item carries.
struct ItemRecord {
    int32_t nItemCode = 0;   // 0: empty
    int32_t nSerial = 0;     // (code, serial) is the item's key
    int32_t nPosition = 0;   // position code in its container, 1000 nowhere
    int32_t nDurability = 0; // 0..255
    int32_t nNibbleHigh = 0; // 0..15; the packed horse data for the horse codes
    int32_t nUpgradeLevel = 0;
    int32_t nNibbleLow = 0; // 0..15
};
static_assert(sizeof(ItemRecord) == 28);

// The items that stand for a horse, one per group of body models.
constexpr int32_t kHorseItemCodes[3] = {0x10009F23, 0x10009F27, 0x10009F49};

// One slot of an item grid. The static members are the item-table queries:
// each finds the first record with the code and answers one of its fields, or
// a default for a code that is not in the table.
class CItemSlot {
public:
    static constexpr int kEmpty = 0;
    static constexpr int kOnHorse = 2;
    static constexpr int kNoSlot = 1000; // index of "no slot" in the grids
    static constexpr uint32_t kIconColourKey = 0xFF576B94u;
    static constexpr uint32_t kHeldTint = 0xAAFFFFFFu;

    // Index of the first record with the code, -1 when absent.
    static int FindIndex(int nItemCode);
    // The item table's name of the item, an empty text when the code is not in the table.
    static const char* GetName(int nItemCode);
    // The pictures, loaded on first use; null when absent or not loadable.
    static plat::GfxTexture* GetIcon(int nItemCode);
    static const plat::CursorImage* GetCursorIcon(int nItemCode);
    static int GetSizeKind(int nItemCode);      // 0
    static int GetRequiredLevel(int nItemCode); // 0
    static int GetJobClass(int nItemCode);      // -1: every job
    static int GetStatValue1(int nItemCode);
    static int GetStatValue2(int nItemCode);
    static int GetStatValue3(int nItemCode);
    static int GetStatValue4(int nItemCode);
    static int GetStatValue5(int nItemCode);
    static int GetStatValue6(int nItemCode);
    static int GetStatValue7(int nItemCode);
    static int GetStatValue8(int nItemCode);
    static int GetStatValue9(int nItemCode);
    static int GetStatValue10(int nItemCode);
    static int GetPowBonus(int nItemCode);
    static int GetDexBonus(int nItemCode);
    static int GetWisBonus(int nItemCode);
    static int GetRequiredPow(int nItemCode);
    static int GetRequiredDex(int nItemCode);
    static int GetRequiredWis(int nItemCode);
    static int GetItemClass(int nItemCode);
    static int GetUpgradeTargetKind(int nItemCode); // optional column 0
    static int GetOptional2(int nItemCode);
    static int GetBoostSkill(int nItemCode); // -1: none
    // Optional columns 3..13 by their number 4..14; 0 for another number.
    static int GetOptional(int nNumber, int nItemCode);
    static int GetOptional4(int nItemCode) { return GetOptional(4, nItemCode); }
    static int GetOptional5(int nItemCode) { return GetOptional(5, nItemCode); }
    static int GetOptional6(int nItemCode) { return GetOptional(6, nItemCode); }
    static int GetOptional7(int nItemCode) { return GetOptional(7, nItemCode); }
    static int GetOptional8(int nItemCode) { return GetOptional(8, nItemCode); }
    static int GetOptional9(int nItemCode) { return GetOptional(9, nItemCode); }
    static int GetOptional10(int nItemCode) { return GetOptional(10, nItemCode); }
    static int GetOptional11(int nItemCode) { return GetOptional(11, nItemCode); }
    static int GetOptional12(int nItemCode) { return GetOptional(12, nItemCode); }
    static int GetOptional13(int nItemCode) { return GetOptional(13, nItemCode); }
    static int GetOptional14(int nItemCode) { return GetOptional(14, nItemCode); }
    static int GetExtraRequired(int nItemCode);
    static const char* GetText1(int nItemCode); // "0" when absent
    static const char* GetText2(int nItemCode);
    static const char* GetText3(int nItemCode);

    // -1 for special category 15 and absent codes; while window 55 is shown
    // only the upgrade-class-2 items (system message 332 from level 380).
    static int GetUpgradeClass(int nItemCode);
    // Bit fields of the code.
    static bool IsCategory1Code(int nItemCode);   // bits 16..19 = 1
    static int GetSpecialCategory(int nItemCode); // 13 or 15, else 0
    static int GetCodeTier(int nItemCode);        // horse equipment 1..8, else 0
    static int GetSubKind11(int nItemCode);       // 6, 7, 8 or -1
    // Bits 0..3, 4..7, 8..12, 13..17 and 18..23 of the value.
    static void SplitOptionBits(int nValue, uint8_t out[5]);
    static int GetCostLevel(int nItemCode); // at least 10
    // What an upgrade level adds to an attribute value.
    static int GetUpgradeBonus(int nItemCode, int nValue, int nLevel);
    static int GetSkillWindowNumber(int nItemCode); // -1 for other codes
    // Whether the tooltip shows option lines; the index is looked up when
    // the code is not 0.
    static bool HasOptionalLines(int nItemCode, int nIndex);

    // Usability tests of the own character.
    static bool IsForOwnJob(int nItemCode, const CItemSlot* pSlot, int nMode);
    static bool MeetsLevel(int nItemCode);
    static bool MeetsHorseLevel(int nItemCode); // false without a current horse
    static bool MeetsPow(int nItemCode);
    static bool MeetsDex(int nItemCode);
    static bool MeetsWis(int nItemCode);
    static bool MeetsExtraRequirement(int nItemCode);

    // Draws the slot background, blue when the own character may use the
    // item, red when not; nothing for an empty slot.
    void GetSlotColor(int nMode);
    void DrawSlotBackground(bool bUsable, int nSizeKind, int nMode);
    // Draws the icon at the slot's position; leaves the alpha test on.
    void DrawIcon(float fScale, int nMode);
    // Draws the item as held (mode 0 the icon, else the cursor picture).
    void DrawHeld(float fScale, int nMode, int nFlag);
    // Puts the slot at the mouse position.
    void MoveToMouse();
    // Lines the item tooltip shows for the slot's item; 1 when absent.
    int CountTooltipLines() const;

    ItemRecord m_Item;
    int32_t m_nState;      // kEmpty, an item, or kOnHorse
    int32_t m_nTargetSlot; // the held item's equipment or horse slot
    int32_t m_nX;          // screen position
    int32_t m_nY;
    int32_t m_nSpare;
};
static_assert(sizeof(CItemSlot) == 48);
