#pragma once

#include <cstdint>

namespace plat {
class GfxTexture;
} // namespace plat

// An item as the item grids keep it: the item code, the serial, then the five
// packed values that the 12-byte wire form of an item carries.
// TODO: name the packed values (position code, durability, upgrade and option
// bytes) when the item grids are built.
struct ItemRecord {
    int32_t nItemCode = 0;
    int32_t nSerial = 0;
    int32_t nPosition = 0;
    int32_t nDurability = 0;
    int32_t nValues[3] = {};
};
static_assert(sizeof(ItemRecord) == 28);

// One slot of an item grid.
class CItemSlot {
public:
    static constexpr int kEmpty = 0;
    static constexpr int kOnHorse = 2;
    static constexpr int kNoSlot = 1000; // index of "no slot" in the grids

    // The item table's name of the item, an empty text when the code is not in the table.
    static const char* GetName(int nItemCode);
    // The item table's Dex requirement of the item, 0 when the code is not in the table.
    static int GetRequiredDex(int nItemCode);
    // Item-table queries and usability tests of the own character.
    static int GetCostLevel(int nItemCode);     // at least 10
    static int GetRequiredLevel(int nItemCode); // 0 when absent
    static int GetCodeTier(int nItemCode);      // horse equipment 1..8, else 0
    static int GetSpecialCategory(int nItemCode);
    static bool IsForOwnJob(int nItemCode, const CItemSlot* pSlot, int nMode);
    static bool MeetsLevel(int nItemCode);
    static bool MeetsPow(int nItemCode);
    static bool MeetsDex(int nItemCode);
    static bool MeetsWis(int nItemCode);
    static bool MeetsExtraRequirement(int nItemCode);
    // The item's icon picture (loaded on first use), null when none.
    static plat::GfxTexture* GetIcon(int nItemCode);

    ItemRecord m_Item;
    int32_t m_nState; // kEmpty, an item, or kOnHorse
    int32_t m_nReserved0;
    int32_t m_nX; // screen position
    int32_t m_nY;
    int32_t m_nReserved1;
};
static_assert(sizeof(CItemSlot) == 48);
