#pragma once

#include <cstdint>

class CPackFile;

// The NPC shops' stock "interface\item\RMW.dat": seven item codes a row. Shop
// S owns rows 30 * S .. 30 * S + 29, ten rows for each of its three pages;
// slot s of page p is column s % 7 of row 30 * S + 10 * p + s / 7. Code 0 is
// an empty slot. Rows that a shop number 0..255 reaches are kept; further
// lines are not stored.
struct RmwTable {
    static constexpr int kShops = 256;
    static constexpr int kRowsPerShop = 30;
    static constexpr int kRows = kShops * kRowsPerShop;
    static constexpr int kColumns = 7;

    int32_t codes[kRows][kColumns];
    int32_t nRows; // rows read from the file
};

extern RmwTable g_RmwTable;

// Reads the stock table from the pack: true when read to the end of the
// file; false when it is missing or a line has no field (the rows read so
// far stay).
bool LoadRmwTable();
// The same over an open member.
bool ReadRmwTable(CPackFile& file);

// The code of slot nSlot (0..69) of page nPage (0..2) of shop nShop; 0 for
// an empty slot, a row not loaded and any number out of range.
int RmwShopCode(int nShop, int nPage, int nSlot);
