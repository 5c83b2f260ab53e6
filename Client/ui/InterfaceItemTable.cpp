// The item table, the level table and the NPC shop pages of the interface.
#include "app/ErrorLog.h"
#include "app/RmwTable.h"
#include "net/DbcsText.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "pack/TextTable.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <climits>
#include <cstring>

namespace {

// Lines of the item table hold at most 1023 characters and their line feed.
constexpr int kItemLineChars = 1024;
constexpr int kLevelLineChars = 256;
constexpr int kMaxItemCount = 32767;

// Copies the text into its field of N bytes, cut at a character boundary.
template <size_t N> void CopyField(char (&szDest)[N], const char* pszText) {
    const int nLength = static_cast<int>(std::strlen(pszText));
    // Taking at most N - 1 bytes leaves room for the terminator: a field of 8 bytes holds up to 7
    // bytes of text.
    const int nTake = DbcsCutLength(pszText, nLength, static_cast<int>(N) - 1);
    std::memcpy(szDest, pszText, static_cast<size_t>(nTake));
    // Zeroes the whole remainder, so the field is terminated and keeps nothing of an earlier,
    // longer text.
    std::memset(szDest + nTake, 0, N - static_cast<size_t>(nTake));
}

// A decimal 64-bit field: leading blanks, an optional sign, digits up to the
// first other character; 0 when there is none. Clamped to int64.
int64_t Number64(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool bNegative = false;
    if (*p == '+' || *p == '-')
        bNegative = *p++ == '-';
    uint64_t nValue = 0;
    // This is 2^63, the magnitude of INT64_MIN and one more than INT64_MAX, so one unsigned limit
    // serves both signs.
    constexpr uint64_t kLimit = uint64_t{INT64_MAX} + 1;
    // The size is tested before multiplying, so the unsigned product cannot wrap. Once the value
    // has reached kLimit, further digits leave it there.
    for (; *p >= '0' && *p <= '9'; ++p)
        nValue = nValue > (kLimit - 9) / 10 ? kLimit : nValue * 10 + static_cast<uint64_t>(*p - '0');
    if (nValue > kLimit)
        nValue = kLimit;
    // 2^63 does not fit int64_t, so the negative limit is returned directly instead of being cast
    // and negated.
    if (bNegative)
        return nValue == kLimit ? INT64_MIN : -static_cast<int64_t>(nValue);
    return nValue >= kLimit ? INT64_MAX : static_cast<int64_t>(nValue);
}

// Opens the member, runs the reader over it and closes it; false when missing.
template <class Read> bool ReadMember(const char* pszPath, Read&& read) {
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return false;
    // The result is kept so that the file is closed after a failed read as well as after a good
    // one.
    const bool bResult = read(*pFile);
    g_FileManager.CloseDataFile(pFile);
    return bResult;
}

} // namespace

void ItemIndexRecord::SetFromFields(const char* const* fields, int nFields) {
    // Columns count from 1, so column 1 is fields[0]. A column beyond the end of a short line
    // reads as 0, or as an empty text below.
    const auto number = [&](int nColumn) {
        return nColumn <= nFields ? TextTableNumber(fields[nColumn - 1]) : 0;
    };
    const auto text = [&](int nColumn) { return nColumn <= nFields ? fields[nColumn - 1] : ""; };
    CopyField(name, text(1));
    code = number(2);
    sizeKind = number(3);
    requiredLevel = number(4);
    jobClass = number(5);
    // The order here is the column order of the file, columns 6 to 23, and not the numbering of
    // the names: value5 and value6 come after value9, in columns 19 and 20. Moving an entry shifts
    // what is read into it.
    int32_t* const values[] = {&value1,   &value2,    &value3,      &value4,      &powBonus,
                               &dexBonus, &wisBonus,  &powRequired, &dexRequired, &wisRequired,
                               &value7,   &value8,    &value9,      &value5,      &value6,
                               &value10,  &itemClass, &upgradeClass};
    for (int i = 0; i < 18; ++i)
        *values[i] = number(6 + i);
    for (int i = 0; i < kOptionalCount; ++i)
        optional[i] = number(24 + i);
    // optional[2] is column 26. On a shorter line the loop above has set it to 0, so this must
    // come after the loop.
    if (nFields < 26)
        optional[2] = -1; // no skill: 0 is a skill id
    extraRequired = number(38);
    CopyField(text1, text(39));
    CopyField(text2, text(40));
    CopyField(text3, text(41));
}

bool CInterfaceManager::Open_Item(const char* /*pszGameDir*/) {
    return ReadMember("interface\\item\\Item_Index.dat",
                      [this](CPackFile& file) { return ReadItemIndex(file); });
}

bool CInterfaceManager::ReadItemIndex(CPackFile& file) {
    // The old table goes first, so a file with a bad count line leaves an empty table, not the
    // previous one.
    ReleaseItemTable();
    char szLine[kItemLineChars + 1];
    char* fields[ItemIndexRecord::kColumns];

    // The count line: the first line that is no comment.
    const char* pszLine = nullptr;
    while ((pszLine = file.ReadLine(szLine, kItemLineChars)) != nullptr && TextTableIsComment(pszLine)) {
    }
    if (pszLine == nullptr || TextTableSplit(szLine, fields, 1) == 0)
        return false;
    const int nCount = TextTableNumber(fields[0]);
    // Checked before the allocation: a negative count would turn into a huge size_t.
    if (nCount < 1 || nCount > kMaxItemCount) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("interface\\item\\Item_Index.dat: record count %d outside 1..%d", nCount,
                       kMaxItemCount);
        return false;
    }
    m_pItemIndex = std::make_unique<ItemIndexRecord[]>(static_cast<size_t>(nCount));
    m_nItemIndexCount = nCount;

    bool bResult = true;
    // k grows only when a record is stored, so comment lines do not use up the count. Reading
    // stops at nCount records; a file that ends sooner is not treated as an error.
    for (int k = 0; k < nCount && file.ReadLine(szLine, kItemLineChars) != nullptr;) {
        if (TextTableIsComment(szLine))
            continue;
        const int nFields = TextTableSplit(szLine, fields, ItemIndexRecord::kColumns);
        // A line without fields ends the reading with false, but the records read so far stay and
        // the lookup is still built over them.
        if (nFields == 0) {
            bResult = false;
            break;
        }
        // The texts are copied into the record here, before the next ReadLine overwrites szLine.
        m_pItemIndex[k++].SetFromFields(fields, nFields);
    }
    m_ItemLookup.Build(m_pItemIndex.get(), m_nItemIndexCount);
    return bResult;
}

void CInterfaceManager::ReleaseItemTable() {
    m_ItemLookup.Clear();
    m_pItemIndex.reset();
    m_nItemIndexCount = 0;
}

int CInterfaceManager::FindItemIndexNumber(int nItemCode) const {
    return m_ItemLookup.Find(m_pItemIndex.get(), m_nItemIndexCount, nItemCode);
}

// The pointer leads into the table itself, so it is valid only until ReleaseItemTable, which each
// ReadItemIndex also calls. An unknown code gives null.
const ItemIndexRecord* CInterfaceManager::FindItemIndex(int nItemCode) const {
    const int i = FindItemIndexNumber(nItemCode);
    return i >= 0 ? &m_pItemIndex[i] : nullptr;
}

bool CInterfaceManager::LoadLevelTable(const char* /*pszGameDir*/) {
    // Cleared here as well as in the reader, because the reader does not run when the file cannot
    // be opened.
    std::memset(m_LevelTable, 0, sizeof(m_LevelTable));
    return ReadMember("nb.dat", [this](CPackFile& file) { return ReadLevelTable(file); });
}

bool CInterfaceManager::ReadLevelTable(CPackFile& file) {
    std::memset(m_LevelTable, 0, sizeof(m_LevelTable));
    char szLine[kLevelLineChars + 1];
    char* fields[2];
    int nRead = 0;
    while (nRead < kLevelCount && file.ReadLine(szLine, kLevelLineChars) != nullptr) {
        if (TextTableIsComment(szLine))
            continue;
        const int nFields = TextTableSplit(szLine, fields, 2);
        if (nFields == 0)
            break;
        // The line's order alone decides the index; the first column is not looked at. The third
        // data line fills m_LevelTable[2], and a line with a single field stores 0.
        m_LevelTable[nRead++] = nFields > 1 ? Number64(fields[1]) : 0;
    }
    // One row is enough for success; levels without a row keep 0.
    return nRead > 0;
}

void CInterfaceManager::ClearNpcShopPages() {
    for (CNpcShopPage& page : m_NpcShop)
        page.Clear();
}

void CInterfaceManager::FillNpcShopGrid(int nShop) {
    m_nNpcShopId = nShop;
    const MenuControl& frame = m_pInterfaceMenu[9].m_Controls[0];
    for (int p = 0; p < 3; ++p) {
        CNpcShopPage& page = m_NpcShop[p];
        for (int s = 0; s < CNpcShopPage::kSlotCount; ++s) {
            const int nCode = RmwShopCode(nShop, p, s);
            CItemSlot& slot = page.slots[s];
            // A filled slot is left alone, so the pages must be cleared before another shop's
            // goods can take the same slots.
            if (nCode == 0 || slot.m_Item.nItemCode != 0)
                continue;
            slot.m_Item.nItemCode = nCode;
            slot.m_Item.nSerial = 0;
            slot.m_Item.nPosition = 0;
            page.cells[s] = {1, s};
            // Seven columns with a step of 31 pixels, measured from the frame's position at the
            // time of the call. Slot 9 is column 2, row 1: 62 + 9 = 71 right of the frame's corner
            // and 31 + 8 = 39 below it.
            slot.m_nX = static_cast<int32_t>(static_cast<float>(s % 7 * 31) + frame.m_fX + 9.0f);
            slot.m_nY = static_cast<int32_t>(static_cast<float>(s / 7 * 31) + frame.m_fY + 8.0f);
        }
    }
}
