/*
 * Loads item and journey data from the game pack into two maps, then answers price and durability
 * questions from them. Load must run first; without it each item counts as unlisted and each
 * journey as free. The pricing methods start from FindItem and branch on the item class, on the
 * category in bits 16 to 19 of the code, or on fixed code ranges. They change no state, so their
 * results depend only on the loaded tables and the arguments.
 */
#include "ZoneGameData.h"

#include "pack/PackArchive.h"
#include "pack/PackFile.h"
#include "pack/TextTable.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// A row must have all 23 columns to count; Load reads columns 1, 3, 20 and 21, counted from 0.
constexpr int kItemColumns = 23;

// For these codes SellingValue takes off a twentieth of the value per point of durability instead
// of a tenth.
bool IsListedCharge(int32_t nCode) {
    return nCode == 0x10009D22 || nCode == 0x10009D23 || (nCode >= 0x10009D28 && nCode <= 0x10009D2B) ||
           nCode == 0x10009D39 || nCode == 0x10009D3A;
}

// Gives 0 to 3 for the four codes of the range and -1 for others, which SellingValue passes on as
// no price.
int SpecialGrade(int32_t nCode) {
    return nCode >= 0x10003400 && nCode <= 0x10003403 ? nCode - 0x10003400 : -1;
}

// What an item that no item table lists costs (without a game folder).
constexpr int64_t kUnlistedPrice = 100;

// Charged and graded items keep the byte the server's uses count down.
constexpr uint8_t kUsesByte = 100;

bool IsCategory1(int32_t nCode) {
    // The shift binds tighter than the mask: 0x10013400 gives 1, 0x10003400 gives 0.
    return (static_cast<uint32_t>(nCode) >> 16 & 0xF) == 1;
}

} // namespace

bool CZoneGameData::Load(const std::string& gameDir, std::string& error) {
    const std::string path = (std::filesystem::path(gameDir) / "main.cvf").string();
    CPackArchive pack;
    if (pack.Open(path.c_str()) == 0) {
        error = "no pack " + path;
        return false;
    }
    CPackFile* items = pack.OpenFile("interface\\item\\Item_Index.dat");
    if (items == nullptr) {
        error = "no item table in " + path;
        return false;
    }
    char line[1025];
    char* fields[kItemColumns];
    bool bCount = false;
    while (items->ReadLine(line, 1024) != nullptr) {
        if (TextTableIsComment(line))
            continue;
        const int n = TextTableSplit(line, fields, kItemColumns);
        // A row without fields ends the table, so rows after it are not read.
        if (n == 0)
            break;
        // The first row that is not a comment holds no item and is passed over.
        if (!bCount) {
            bCount = true;
            continue;
        }
        if (n < kItemColumns)
            continue;
        Item item;
        item.nRequiredLevel = TextTableNumber(fields[3]);
        item.nPrice = TextTableNumber(fields[20]);
        item.nItemClass = TextTableNumber(fields[21]);
        // emplace keeps the first row when a code appears twice.
        m_Items.emplace(TextTableNumber(fields[1]), item);
    }
    pack.CloseFile(items);

    // Journeys: the first "-" line starts kind 0, every further one the
    // next (the line after it is a title); other lines are id, map, price,
    // name and marker.
    if (CPackFile* journeys = pack.OpenFile("teleport.dat")) {
        // A missing teleport.dat is no error; the journeys then have no prices. The data is copied
        // so that the file can be closed before the parsing.
        const std::string file(reinterpret_cast<const char*>(journeys->m_pData),
                               static_cast<size_t>(std::max(journeys->m_nSize, 0)));
        pack.CloseFile(journeys);
        int kind = 0, entry = 0;
        bool bTitle = false, bStarted = false;
        size_t pos = 0;
        while (pos < file.size()) {
            size_t end = file.find('\n', pos);
            if (end == std::string::npos)
                end = file.size();
            // At most 99 characters of a line are kept, but pos moves past the whole line, so the
            // rest is not taken for a new one.
            std::string text = file.substr(pos, std::min<size_t>(end - pos, 99));
            const bool bEmpty = end == pos;
            pos = end + 1;
            if (bEmpty || text[0] == ';')
                continue;
            if (text[0] == '-') {
                kind = bStarted ? kind + 1 : 0;
                bStarted = true;
                entry = 0;
                bTitle = true;
                continue;
            }
            // Empty lines and ';' lines were skipped above, so they do not use up the title.
            if (bTitle) {
                bTitle = false;
                continue;
            }
            char* parts[5];
            if (TextTableSplit(text.data(), parts, 5) < 5)
                continue;
            // Lines with too few fields do not take a number. The second full line under the third
            // "-" gets the key {2, 1}.
            m_Journeys[{kind, entry++}] = TextTableNumber(parts[2]);
        }
    }
    return true;
}

const CZoneGameData::Item* CZoneGameData::FindItem(int32_t nCode) const {
    const auto it = m_Items.find(nCode);
    return it == m_Items.end() ? nullptr : &it->second;
}

int64_t CZoneGameData::ShopPrice(int32_t nCode, int nShop, const uint8_t (&rates)[9]) const {
    const Item* item = FindItem(nCode);
    const int64_t price = item != nullptr ? item->nPrice : kUnlistedPrice;
    if ((nShop >= 8 && nShop <= 11) || nShop == 24) {
        // Shops 8 to 11 use rates 0 to 3, shop 24 uses rate 8. As 0.01f lies just below 0.01, a
        // price of 1000 at rate 5 comes to 1049, not 1050.
        const int rate = rates[nShop == 24 ? 8 : nShop - 8];
        // The rate's factor is the single-precision 0.01; the sum is cut.
        return static_cast<int64_t>(static_cast<double>(price) +
                                    static_cast<double>(price) * rate * static_cast<double>(0.01f));
    }
    return price;
}

int64_t CZoneGameData::SellingValue(int32_t nCode, int nDurability, int nUpgrade) const {
    const Item* item = FindItem(nCode);
    if (item == nullptr)
        return kUnlistedPrice / 2;
    const int64_t price = item->nPrice;
    switch (item->nItemClass) {
    case 1: {
        const int64_t q = price / 5 * 2;
        // With a price of 1000, q is 400; durability 3 leaves 400 - 40 * 3 = 280, or 340 for a
        // listed charge. The floor of 0 covers high durabilities.
        return std::max<int64_t>(q - q / (IsListedCharge(nCode) ? 20 : 10) * nDurability, 0);
    }
    case 2: {
        const int64_t grade = SpecialGrade(nCode);
        if (grade < 0)
            return -1;
        const double base = static_cast<double>(price) * 0.4;
        // Here a higher durability or upgrade lowers the payment. Price 1000, grade 1, durability
        // 99, upgrade 0: 400 * 100 * 1 / 500 = 80 is taken off, leaving 320.
        const double share =
            base * (nDurability + 1) * (nUpgrade + 1) / static_cast<double>((grade + 1) * 250);
        return std::max<int64_t>(
            static_cast<int64_t>(base - static_cast<double>(static_cast<int64_t>(share))), 0);
    }
    default:
        return price / 5 * 2;
    }
}

uint8_t CZoneGameData::NewDurability(int32_t nCode) const {
    const Item* item = FindItem(nCode);
    if (item == nullptr || item->nItemClass == 1 || item->nItemClass == 2)
        return kUsesByte;
    // Level 90 gives 90 in category 1 and 45 elsewhere; level 12 outside category 1 gives 6,
    // raised to 10. The clamp also keeps the result within a byte.
    const int level = IsCategory1(nCode) ? std::min(item->nRequiredLevel, 250) : item->nRequiredLevel / 2;
    return static_cast<uint8_t>(std::clamp(level, 10, 255));
}

int64_t CZoneGameData::RepairCost(int32_t nCode, int nDurability, int nUpgrade) const {
    const Item* item = FindItem(nCode);
    if (item == nullptr || (static_cast<uint32_t>(nCode) >> 16 & 0xF) == 15)
        return 0;
    const int level = item->nRequiredLevel;
    const int64_t costLevel = std::max(IsCategory1(nCode) ? std::min(level, 250) : level / 2, 10);
    // Level 100 outside category 1, durability 30, upgrade 2: (50 - 30) * 13 * 100 = 26000.
    // Widening to 64 bits before multiplying keeps the product from overflowing.
    return (costLevel - std::clamp(nDurability, 0, 255)) *
           (2 * static_cast<int64_t>(std::clamp(nUpgrade, 0, 255)) + 9) * std::clamp(level, -250, 250);
}

bool CZoneGameData::IsRepairable(int32_t nCode) const {
    const Item* item = FindItem(nCode);
    return item != nullptr && item->nItemClass == 0 && (static_cast<uint32_t>(nCode) >> 16 & 0xF) != 15;
}

int32_t CZoneGameData::JourneyPrice(int nKind, int nLine) const {
    const auto it = m_Journeys.find({nKind, nLine});
    return it == m_Journeys.end() ? 0 : it->second;
}
