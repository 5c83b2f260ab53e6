// The item windows' moves: inventory positions, unequipping, the storage
// pages and the stored money.
#include "ZoneItems.h"

#include <cstdint>

namespace {

// Positions run from 0 to 143. This limit applies to the position byte, not to the index of an
// entry in the inventory array.
constexpr int kClientInventoryCells = 144; // the client's three inventory pages
// A page's array has kStorageEntries, 97, entries but only cells 0 to 95 are accepted, so an
// entry's index is not its cell; the cell is kept in the position byte.
constexpr int kStorageCells = 96;

// The position must become kEmptyPosition and not 0, since 0 is a real position.
void Empty(PackedItem& item) {
    item = {0, 0, 0, 0, 0, PackedItem::kEmptyPosition};
}

// The items that stand for a horse keep their horse in a 32-bit value where
// other items keep their attributes; the storage's list carries only the
// attributes, so a stored horse would lose its horse.
bool IsHorseItem(int32_t nItemCode) {
    return nItemCode == 0x10009F23 || nItemCode == 0x10009F27 || nItemCode == 0x10009F49;
}

// Both tests are needed for an entry to count as taken: one with an item code but kEmptyPosition
// is treated as free and may be overwritten by FreeEntry's callers.
bool Holds(const PackedItem& item) {
    return item.nItemCode != 0 && item.byPosition != PackedItem::kEmptyPosition;
}

// No item but nSerial's holds the position.
template <size_t N> bool PositionFree(const PackedItem (&list)[N], int nPosition, int32_t nSerial) {
    // Callers that bring an item in from another list pass serial 0. A move within the same list
    // passes the item's own serial, so putting it back where it already lies succeeds.
    for (const PackedItem& p : list)
        if (Holds(p) && p.byPosition == nPosition && p.nSerial != nSerial)
            return false;
    return true;
}

// Gives the first unused array entry, whatever position the item will show. Null means the array
// is full, which callers check apart from the position being free.
template <size_t N> PackedItem* FreeEntry(PackedItem (&list)[N]) {
    for (PackedItem& p : list)
        if (!Holds(p))
            return &p;
    return nullptr;
}

template <size_t N> PackedItem* Stored(PackedItem (&list)[N], int32_t nSerial) {
    for (PackedItem& p : list)
        if (Holds(p) && p.nSerial == nSerial)
            return &p;
    return nullptr;
}

} // namespace

// The character must already have items. The item is a copy, so the caller's own stays as it was,
// and placed gets the version with the new position.
bool CZoneItems::PutAt(int32_t nCharacter, PackedItem item, int nPosition, PackedItem& placed) {
    auto it = m_Characters.find(nCharacter);
    if (it == m_Characters.end() || nPosition < 0 || nPosition >= kClientInventoryCells ||
        !PositionFree(it->second.inventory, nPosition, 0))
        return false;
    PackedItem* entry = FreeEntry(it->second.inventory);
    if (entry == nullptr)
        return false;
    item.byPosition = static_cast<uint8_t>(nPosition);
    *entry = item;
    placed = item;
    return true;
}

bool CZoneItems::MoveTo(int32_t nCharacter, int32_t nSerial, int nPosition) {
    Place place;
    // The checks run left to right: place is filled only once Find has succeeded, and that also
    // proves the character exists, so the operator[] lookup cannot create an empty one.
    if (nPosition < 0 || nPosition >= kClientInventoryCells || !Find(nCharacter, nSerial, place) ||
        place.list != List::Inventory ||
        !PositionFree(m_Characters[nCharacter].inventory, nPosition, nSerial))
        return false;
    place.pItem->byPosition = static_cast<uint8_t>(nPosition);
    return true;
}

// The item handed back is copied before the move, so its position byte is still the one it had
// while worn. The entry in the inventory gets nPosition.
bool CZoneItems::Unequip(int32_t nCharacter, int32_t nSerial, int nPosition, PackedItem& item) {
    Place place;
    if (nPosition < 0 || nPosition >= kClientInventoryCells || !Find(nCharacter, nSerial, place) ||
        place.list != List::Equipment)
        return false;
    Character& c = m_Characters[nCharacter];
    PackedItem* entry = FreeEntry(c.inventory);
    if (entry == nullptr || !PositionFree(c.inventory, nPosition, 0))
        return false;
    item = *place.pItem;
    *entry = item;
    entry->byPosition = static_cast<uint8_t>(nPosition);
    // Emptied last, because pItem points into the equipment array itself and the copies above read
    // from it.
    Empty(*place.pItem);
    return true;
}

// Needs two separate things of the page: the cell must be free and the array must have an unused
// entry. The item handed back still carries its old inventory position.
bool CZoneItems::Deposit(int32_t nCharacter, Storage& storage, int32_t nSerial, int nPage, int nCell,
                         PackedItem& item) {
    Place place;
    // The page range is tested before storage.pages[nPage] is used as an index further along the
    // same condition.
    if (nPage < 0 || nPage >= kStoragePages || nCell < 0 || nCell >= kStorageCells ||
        !Find(nCharacter, nSerial, place) || place.list != List::Inventory ||
        IsHorseItem(place.pItem->nItemCode) || !PositionFree(storage.pages[nPage], nCell, 0))
        return false;
    PackedItem* entry = FreeEntry(storage.pages[nPage]);
    if (entry == nullptr)
        return false;
    item = *place.pItem;
    *entry = item;
    entry->byPosition = static_cast<uint8_t>(nCell);
    Empty(*place.pItem);
    return true;
}

bool CZoneItems::Withdraw(int32_t nCharacter, Storage& storage, int32_t nSerial, int nPosition,
                          PackedItem& item) {
    auto it = m_Characters.find(nCharacter);
    if (it == m_Characters.end() || nPosition < 0 || nPosition >= kClientInventoryCells ||
        !PositionFree(it->second.inventory, nPosition, 0))
        return false;
    // May be null for a full inventory; the loop tests it only once the serial is found, before
    // anything is written.
    PackedItem* entry = FreeEntry(it->second.inventory);
    // The caller gives no page, so the pages are searched from 0 up and the first entry with the
    // serial is taken.
    for (auto& page : storage.pages) {
        PackedItem* stored = Stored(page, nSerial);
        if (stored == nullptr)
            continue;
        if (entry == nullptr)
            return false;
        item = *stored;
        *entry = item;
        entry->byPosition = static_cast<uint8_t>(nPosition);
        Empty(*stored);
        return true;
    }
    return false;
}

// The item may come from any page. The target cell may be held by the item itself, but by no other
// item of that page.
bool CZoneItems::MoveStored(Storage& storage, int32_t nSerial, int nPage, int nCell, PackedItem& item) {
    if (nPage < 0 || nPage >= kStoragePages || nCell < 0 || nCell >= kStorageCells ||
        !PositionFree(storage.pages[nPage], nCell, nSerial))
        return false;
    for (auto& page : storage.pages) {
        PackedItem* stored = Stored(page, nSerial);
        if (stored == nullptr)
            continue;
        item = *stored;
        // Within one page only the cell byte changes, so the move works even when the page has no
        // unused entry. A move to another page needs one there.
        if (&page == &storage.pages[nPage]) {
            stored->byPosition = static_cast<uint8_t>(nCell);
            return true;
        }
        PackedItem* entry = FreeEntry(storage.pages[nPage]);
        if (entry == nullptr)
            return false;
        *entry = item;
        entry->byPosition = static_cast<uint8_t>(nCell);
        Empty(*stored);
        return true;
    }
    return false;
}

bool CZoneItems::DepositMoney(int32_t nCharacter, Storage& storage, uint32_t dwAmount) {
    // The room is tested by subtraction because the sum could wrap. With 4,294,967,000 stored and
    // 500 to add, the limit is 4,294,966,795, so it is refused. This test stands before Spend,
    // which takes the money at once.
    if (storage.dwMoney > UINT32_MAX - dwAmount || !Spend(nCharacter, dwAmount))
        return false;
    storage.dwMoney += dwAmount;
    return true;
}

bool CZoneItems::WithdrawMoney(int32_t nCharacter, Storage& storage, uint32_t dwAmount) {
    auto it = m_Characters.find(nCharacter);
    // Both balances are checked before either changes, so a refusal leaves the two amounts as they
    // were.
    if (it == m_Characters.end() || storage.dwMoney < dwAmount || it->second.dwMoney > UINT32_MAX - dwAmount)
        return false;
    storage.dwMoney -= dwAmount;
    it->second.dwMoney += dwAmount;
    // Comes after the addition, as MoneyChanged reads the current amount. DepositMoney needs no
    // such call because Spend makes it.
    MoneyChanged(nCharacter);
    return true;
}

uint32_t CZoneItems::MoneyOf(int32_t nCharacter) const {
    const auto it = m_Characters.find(nCharacter);
    return it == m_Characters.end() ? 0 : it->second.dwMoney;
}
