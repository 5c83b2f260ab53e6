/*
 * Finds the index of an item code by binary search over sorted pairs of code and index. Find falls
 * back to a linear walk when the lookup is switched off, the table or its count differs from the
 * built one, or the record found no longer carries the code. Build must run again after codes in
 * the table change.
 */
#include "ui/ItemCodeLookup.h"

#include "ui/windows/ItemIndexRecord.h"

#include <algorithm>
#include <atomic>

namespace {

// One switch shared by all lookup objects. It guards no other data, so a relaxed load is enough.
std::atomic<bool> g_bItemLookupEnabled{true};

int WalkItemTable(const ItemIndexRecord* pTable, int nCount, int32_t nCode) {
    for (int i = 0; i < nCount; ++i)
        if (pTable[i].code == nCode)
            return i;
    return -1;
}

} // namespace

void ItemCodeLookup::SetEnabled(bool bEnabled) {
    g_bItemLookupEnabled = bEnabled;
}

void ItemCodeLookup::Build(const ItemIndexRecord* pTable, int nCount) {
    // Clearing first means that a null or empty table leaves no old pairs behind.
    Clear();
    if (pTable == nullptr || nCount <= 0)
        return;
    m_Sorted.reserve(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i)
        m_Sorted.emplace_back(pTable[i].code, i);
    // By code, then by index: the first of each code stays.
    std::sort(m_Sorted.begin(), m_Sorted.end());
    m_Sorted.erase(std::unique(m_Sorted.begin(), m_Sorted.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   m_Sorted.end());
    m_pTable = pTable;
    m_nCount = nCount;
}

void ItemCodeLookup::Clear() {
    m_pTable = nullptr;
    m_nCount = 0;
    m_Sorted.clear();
}

int ItemCodeLookup::Find(const ItemIndexRecord* pTable, int nCount, int32_t nCode) const {
    if (pTable == nullptr || nCount <= 0)
        return -1;
    if (!g_bItemLookupEnabled.load(std::memory_order_relaxed) || pTable != m_pTable || nCount != m_nCount)
        return WalkItemTable(pTable, nCount, nCode);
    // Pairing the code with the smallest index places the search in front of whatever index is
    // stored for that code.
    const auto it = std::lower_bound(m_Sorted.begin(), m_Sorted.end(), std::make_pair(nCode, INT32_MIN));
    if (it == m_Sorted.end() || it->first != nCode)
        return -1;
    // A record changed after the build: walk instead of answering another one.
    if (it->second >= nCount || pTable[it->second].code != nCode)
        return WalkItemTable(pTable, nCount, nCode);
    return it->second;
}
