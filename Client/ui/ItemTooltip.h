#pragma once

#include <cstdint>

// The item the tooltip describes: code, serial, upgrade level, durability,
// the record value after the durability, and the four bytes of the item's
// wire form (durability, upgrade level, nibble byte, position code).
struct TooltipItem {
    int32_t nItemCode = 0;
    int32_t nSerial = 0;
    int32_t nUpgradeLevel = 0;
    int32_t nDurability = 0;
    int32_t nValue = 0;
    uint8_t bytes[4] = {};
};

// The second item the tooltip shows below the first: code, serial and the
// four bytes.
struct TooltipCompare {
    int32_t nItemCode = 0;
    int32_t nSerial = 0;
    uint8_t bytes[4] = {};
};

// The item tooltip beside the cursor, drawn once per frame from the
// interface's tooltip state.
void BuildItemTooltip();
