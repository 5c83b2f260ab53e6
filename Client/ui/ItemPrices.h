#pragma once

#include <cstdint>

// The NPC shop's prices: what it asks for an item and what it pays for one.
namespace itemprice {

// The divisor of the spent uses that lower a charged (class 1) item's value.
int ChargeDivisor(int nItemCode, bool bSecond);
// The shop's price: the item's price column, raised by the guild dungeon's
// rate in shops 8..11 and 24.
int64_t ShopPrice(int nItemCode);
// What the shop pays, by the item class: class 1 less the spent uses, class 2
// by the durability and upgrade level against the special grade; false for a
// class-2 item without a grade (it has no price).
bool SellingValue(int nItemCode, int64_t nUsed, int nDivisor, int nDurability, int nUpgrade, int64_t& nValue);

} // namespace itemprice
