// The wire form of an item and of the appearance word.
#include "player/CharacterRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(CharacterRecord, PackedItemsUnpack) {
    struct Case {
        const char* what;
        PackedItem item;
        bool inventory;
        ItemRecord expected; // code, serial, position, durability, r4, r5, r6
    };
    // An ordinary item splits its fifth byte: 0xA3 gives 10 and 3. A value item in the inventory
    // reads its last four bytes as one number, lowest byte first, so 78 56 34 12 becomes
    // 0x12345678. The last byte is still the position as well. Outside the inventory the same
    // bytes are split in the ordinary way.
    const Case cases[] = {
        {"ordinary", {77, 3000, 90, 5, 0xA3, 12}, false, {3000, 77, 12, 90, 10, 5, 3}},
        {"ordinary in the inventory", {77, 3000, 90, 5, 0xA3, 12}, true, {3000, 77, 12, 90, 10, 5, 3}},
        {"first value item",
         {8, kValueItemA, 0x78, 0x56, 0x34, 0x12},
         true,
         {kValueItemA, 8, 0x12, 0, 0x12345678, 0, 0}},
        {"second value item",
         {9, kValueItemB, 0xFF, 0xFF, 0xFF, 0x7F},
         true,
         {kValueItemB, 9, 0x7F, 0, 0x7FFFFFFF, 0, 0}},
        {"value item outside the inventory",
         {8, kValueItemA, 0x78, 0x56, 0x34, 0x12},
         false,
         {kValueItemA, 8, 0x12, 0x78, 3, 0x56, 4}},
        {"empty entry", {0, 0, 0, 0, 0, 0xFF}, false, {0, 0, 255, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ItemRecord r = UnpackItem(c.item, c.inventory);
        EXPECT_EQ(r.nItemCode, c.expected.nItemCode) << c.what;
        EXPECT_EQ(r.nSerial, c.expected.nSerial) << c.what;
        EXPECT_EQ(r.nPosition, c.expected.nPosition) << c.what;
        EXPECT_EQ(r.nDurability, c.expected.nDurability) << c.what;
        // For a value item this field holds the whole 32-bit number and not a nibble.
        EXPECT_EQ(r.nNibbleHigh, c.expected.nNibbleHigh) << c.what;
        EXPECT_EQ(r.nUpgradeLevel, c.expected.nUpgradeLevel) << c.what;
        EXPECT_EQ(r.nNibbleLow, c.expected.nNibbleLow) << c.what;
    }
}

TEST(CharacterRecord, StyleWordFields) {
    // The face starts at bit 0, the hair style at bit 5 and the hair colour at bit 10, so the low
    // half is 0x453E. The upper half is filled with ones to show that it does not leak into the
    // colour.
    const StyleFields f = SplitStyleWord(0xFFFF0000u | 17u << 10 | 9u << 5 | 30u);
    EXPECT_EQ(f.nFace, 30);
    EXPECT_EQ(f.nHairStyle, 9);
    EXPECT_EQ(f.nHairColour, 17);
}

} // namespace
