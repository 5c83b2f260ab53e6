#pragma once

#include "platform/Cursor.h"
#include "platform/GfxTexture.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

// One record of the item table "interface\item\Item_Index.dat", in memory
// order. Built empty: numbers 0, texts empty, pictures null (the pictures
// are made on first use). Texts are code page 949 and always terminated.
struct ItemIndexRecord {
    static constexpr int kColumns = 41;         // columns of a full line
    static constexpr int kRequiredColumns = 23; // columns every line has
    static constexpr int kOptionalCount = 14;

    int32_t code = 0; // column 2, the search key
    std::unique_ptr<plat::GfxTexture> pIcon;
    std::unique_ptr<plat::CursorImage> pCursorIcon;
    std::unique_ptr<plat::GfxTexture> pCursorTexture; // pCursorIcon's pixels, for drawing it
    uint8_t bIconMissing = 0;                         // the icon file is missing or does not decode
    char name[64] = {};                               // column 1
    int32_t sizeKind = 0;                             // 3: icon size, 0 one cell .. 4 two by two
    int32_t requiredLevel = 0;                        // 4
    int32_t jobClass = 0;                             // 5: -1 every job, -2 every job but five
    int32_t unfilled[2] = {};                         // not in the file
    int32_t value1 = 0;                               // 6..9: attribute values 1..4
    int32_t value2 = 0;
    int32_t value3 = 0;
    int32_t value4 = 0;
    int32_t powBonus = 0; // 10..12
    int32_t dexBonus = 0;
    int32_t wisBonus = 0;
    int32_t powRequired = 0; // 13..15
    int32_t dexRequired = 0;
    int32_t wisRequired = 0;
    int32_t value7 = 0; // 16..18: the third is the durability maximum
    int32_t value8 = 0;
    int32_t value9 = 0;
    int32_t value5 = 0;                    // 19, 20: attribute values 5 and 6
    int32_t value6 = 0;                    //
    int32_t value10 = 0;                   // 21: the price
    int32_t itemClass = 0;                 // 22
    int32_t upgradeClass = 0;              // 23
    int32_t optional[kOptionalCount] = {}; // 24..37, 0 when the line ends before (26: -1)
    int32_t extraRequired = 0;             // 38
    char text1[32] = {};                   // 39, 40: upgrade names, "0" for none
    char text2[32] = {};
    char text3[512] = {}; // 41: the explanation

    // Fills the record from the fields of one line (fields[0] is column 1);
    // columns after nFields keep their empty values, but a line without
    // column 26 boosts no skill (-1). Overlong texts are cut at a character
    // boundary.
    void SetFromFields(const char* const* fields, int nFields);
    // Makes pIcon and the framed cursor picture from
    // "interface\item\%09d.tga"; kFail when missing or not decodable.
    plat::HResult LoadIcon(const char* pszPath);
};
