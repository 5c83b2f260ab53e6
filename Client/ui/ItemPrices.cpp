/*
 * Turns an item's price column into the amount the NPC shop asks or pays. ShopPrice adds the guild
 * dungeon rate on top. SellingValue starts from two fifths of the price and lowers that for wear
 * in classes 1 and 2; the class 1 divisor comes in from the caller, who gets it from
 * ChargeDivisor. No state is kept here: the shop and its rate are read from g_InterfaceManager.
 */
#include "ui/ItemPrices.h"

#include "app/GameRules.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemSlot.h"

namespace itemprice {

int ChargeDivisor(int nItemCode, bool bSecond) {
    const bool bListed = nItemCode == 0x10009D22 || nItemCode == 0x10009D23 ||
                         (nItemCode >= 0x10009D28 && nItemCode <= 0x10009D2B);
    if (bSecond)
        return bListed ? 100 : 10;
    return bListed || nItemCode == 0x10009D39 || nItemCode == 0x10009D3A ? 20 : 10;
}

int64_t ShopPrice(int nItemCode) {
    const int64_t P = CItemSlot::GetStatValue10(nItemCode);
    const int shop = g_InterfaceManager.m_nNpcShopId;
    if ((shop >= 8 && shop <= 11) || shop == 24) {
        const int r = g_InterfaceManager.m_GuildDungeonRate[shop == 24 ? 8 : shop - 8];
        // The rate's factor is the single-precision 0.01; the sum is cut.
        const double d = static_cast<double>(P) + static_cast<double>(P) * r * static_cast<double>(0.01f);
        // P = 1000 and r = 5 give a sum just under 1050, so the cut leaves 1049.
        return static_cast<int64_t>(d);
    }
    return P;
}

bool SellingValue(int nItemCode, int64_t nUsed, int nDivisor, int nDurability, int nUpgrade,
                  int64_t& nValue) {
    const int64_t P = CItemSlot::GetStatValue10(nItemCode);
    switch (CItemSlot::GetItemClass(nItemCode)) {
    case 1: {
        // Dividing first drops the remainder: P = 99 gives 19 * 2 = 38.
        const int64_t q = P / 5 * 2;
        nValue = q - q / (nDivisor > 0 ? nDivisor : 10) * nUsed;
        return true;
    }
    case 2: {
        const int64_t g = GetSpecialItemGrade(nItemCode);
        if (g < 0)
            return false;
        const double base = static_cast<double>(P) * 0.4;
        // P = 1000, g = 1, durability 124 and upgrade 0 give 400 * 125 / 500 = 100, so the value
        // is 300.
        const double share = base * (nDurability + 1) * (nUpgrade + 1) / static_cast<double>((g + 1) * 250);
        nValue = static_cast<int64_t>(base - static_cast<double>(static_cast<int64_t>(share)));
        return true;
    }
    default:
        nValue = P / 5 * 2;
        return true;
    }
}

} // namespace itemprice
