/*
 * Fills the global shop table from a text file in the pack, one row per data line, and answers
 * lookups by shop, page and slot.
 */
#include "app/RmwTable.h"

#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "pack/TextTable.h"

#include <cstring>

namespace {

constexpr int kLineChars = 512;

} // namespace

bool LoadRmwTable() {
    CPackFile* pFile = g_FileManager.OpenDataFile("interface\\item\\RMW.dat");
    if (pFile == nullptr)
        return false;
    const bool bResult = ReadRmwTable(*pFile);
    g_FileManager.CloseDataFile(pFile);
    return bResult;
}

bool ReadRmwTable(CPackFile& file) {
    RmwTable& t = g_RmwTable;
    // This also resets nRows, and it leaves the missing columns of a short line at 0.
    std::memset(&t, 0, sizeof(t));
    char szLine[kLineChars + 1];
    char* fields[RmwTable::kColumns];
    while (t.nRows < RmwTable::kRows && file.ReadLine(szLine, kLineChars) != nullptr) {
        // Comment lines take up no row, so they do not shift the shops below them.
        if (TextTableIsComment(szLine))
            continue;
        const int nFields = TextTableSplit(szLine, fields, RmwTable::kColumns);
        if (nFields == 0)
            return false;
        for (int i = 0; i < nFields; ++i)
            t.codes[t.nRows][i] = TextTableNumber(fields[i]);
        ++t.nRows;
    }
    return true;
}

int RmwShopCode(int nShop, int nPage, int nSlot) {
    if (nShop < 0 || nShop >= RmwTable::kShops || nPage < 0 || nPage > 2 || nSlot < 0 ||
        nSlot >= 10 * RmwTable::kColumns)
        return 0;
    // Shop 2, page 1, slot 9 is row 60 + 10 + 1 = 71, column 2.
    const int nRow = RmwTable::kRowsPerShop * nShop + 10 * nPage + nSlot / RmwTable::kColumns;
    return nRow < g_RmwTable.nRows ? g_RmwTable.codes[nRow][nSlot % RmwTable::kColumns] : 0;
}
