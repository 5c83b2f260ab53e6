#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// What the server takes from the game folder's pack: the item table's
// prices and classes, and the journeys' prices, so that it charges and pays
// what the client shows. An item the table does not list costs 100 and
// sells for 50; a journey it does not list is free.
class CZoneGameData {
public:
    struct Item {
        int32_t nRequiredLevel = 0;
        int32_t nPrice = 0;
        int32_t nItemClass = 0;
    };

    // Reads "main.cvf" of the folder; false (with the reason) when the pack
    // or its item table is missing.
    bool Load(const std::string& gameDir, std::string& error);
    const Item* FindItem(int32_t nCode) const;
    // The NPC shop's price: the price column, raised by the guild dungeon's
    // rate (percent) in the shops that add one.
    int64_t ShopPrice(int32_t nCode, int nShop, const uint8_t (&rates)[9]) const;
    // What the shop pays for an item by its class: class 1 less the spent
    // uses (its durability), class 2 by durability and upgrade level
    // against the special grade, others two fifths of the price; -1 when
    // it has no price.
    int64_t SellingValue(int32_t nCode, int nDurability, int nUpgrade) const;
    // The durability a new worn item starts with: its cost level (half its
    // level, at least 10), as the shop shows it.
    uint8_t NewDurability(int32_t nCode) const;
    // Mending an item to its cost level, as the client's repair window
    // reckons it: (cost level - durability) x (2 x upgrade level + 9) x the
    // required level (at most 250); negative for an item above its cost
    // level, 0 for category 15 and for an unlisted item. Repairable: listed
    // with item class 0 and not of category 15.
    int64_t RepairCost(int32_t nCode, int nDurability, int nUpgrade) const;
    bool IsRepairable(int32_t nCode) const;
    // The price of line nLine of journey kind nKind; 0 when not listed.
    int32_t JourneyPrice(int nKind, int nLine) const;

private:
    std::map<int32_t, Item> m_Items;
    std::map<std::pair<int, int>, int32_t> m_Journeys;
};
