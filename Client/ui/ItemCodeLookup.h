#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct ItemIndexRecord;

// The item table's records by code: the index of the first record with a
// code, as a walk through the table in file order finds it. It answers for
// the table it was built for (same records, same count); for any other it
// walks the table.
class ItemCodeLookup {
public:
    void Build(const ItemIndexRecord* pTable, int nCount);
    void Clear();
    // Index of the first record with the code, -1 when none.
    int Find(const ItemIndexRecord* pTable, int nCount, int32_t nCode) const;

    // Off: every lookup walks the table (for measuring).
    static void SetEnabled(bool bEnabled);

private:
    const ItemIndexRecord* m_pTable = nullptr;
    int m_nCount = 0;
    std::vector<std::pair<int32_t, int32_t>> m_Sorted; // (code, first index), by code
};
