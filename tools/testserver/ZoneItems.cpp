/*
 * Keeps the items, boosters and money of the run in one map by character id and one by account id.
 * Of and StorageOf fill an entry on first use and hand out the same entry afterwards; FillRecord
 * copies a character's kept state back into a record. The steps that name a serial go through
 * Find, which gives a pointer straight into the kept lists, so Gone, Worn and Equip change them in
 * place. Those steps, Put and the money calls do nothing for a character that Of has not made yet.
 * Spend and Earn report the new amount through MoneyChanged.
 */
#include "ZoneItems.h"

#include "CharacterRecords.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The stored items of a new account: page, entry, item code, cell.
struct StartStored {
    // nEntry is the index in the page's array and nCell the position byte shown for it; the two
    // are independent, as entry 1 at cell 12 shows.
    int nPage, nEntry;
    int32_t nCode;
    int nCell;
};
constexpr StartStored kStartStored[] = {
    {0, 0, 268475648, 0},
    {0, 1, 268475649, 12},
    {2, 5, 268448768, 40},
};
constexpr uint32_t kStartStorageMoney = 1234;

void Clear(PackedItem& item) {
    item = {0, 0, 0, 0, 0, PackedItem::kEmptyPosition};
}

// A cleared entry has serial 0 as well as code 0, so the code test keeps a search for serial 0
// from matching it.
template <size_t N> PackedItem* FindIn(PackedItem (&list)[N], int32_t nSerial, int& nIndex) {
    for (size_t i = 0; i < N; ++i)
        if (list[i].nItemCode != 0 && list[i].nSerial == nSerial) {
            nIndex = static_cast<int>(i);
            return &list[i];
        }
    return nullptr;
}

// The record keeps the used amount in hundredths for the large kinds of
// each slot, in tenths for the others.
int BoosterDivisor(int nSlot, uint8_t byKind) {
    // One row for each slot, so nSlot must be 0 or 1. Kind 40 gives 100 in slot 0 but 10 in slot
    // 1.
    const int large[2][3] = {{34, 40, 42}, {35, 41, 43}};
    for (int k : large[nSlot])
        if (byKind == k)
            return 100;
    return 10;
}

} // namespace

// The spent uses are kept beside the record's byte because that byte is capped: 3 uses of kind 34
// in slot 0 make 300, stored as 255, while a kind with divisor 10 stores 30.
void CZoneItems::SetBooster(int32_t nCharacter, int nSlot, uint8_t byKind, uint8_t bySpent) {
    auto it = m_Characters.find(nCharacter);
    if (it == m_Characters.end() || nSlot < 0 || nSlot > 1)
        return;
    Character& c = it->second;
    c.bBooster[nSlot] = true;
    c.bySpent[nSlot] = bySpent;
    c.byBooster[nSlot][0] = byKind;
    c.byBooster[nSlot][1] = static_cast<uint8_t>(std::min(255, bySpent * BoosterDivisor(nSlot, byKind)));
}

bool CZoneItems::HasBooster(int32_t nCharacter, int nSlot) const {
    const auto it = m_Characters.find(nCharacter);
    return it != m_Characters.end() && nSlot >= 0 && nSlot <= 1 && it->second.bBooster[nSlot];
}

bool CZoneItems::SpendBooster(int32_t nCharacter, int nSlot, uint8_t& byKind, uint8_t& bySpent) {
    auto it = m_Characters.find(nCharacter);
    if (it == m_Characters.end() || nSlot < 0 || nSlot > 1 || !it->second.bBooster[nSlot])
        return false;
    Character& c = it->second;
    // Stops at 255, since one more would wrap the byte to 0 and make the booster look unused.
    if (c.bySpent[nSlot] < 255)
        ++c.bySpent[nSlot];
    byKind = c.byBooster[nSlot][0];
    bySpent = c.bySpent[nSlot];
    // Writes the same kind back with the new count, which also recomputes the record's scaled
    // byte.
    SetBooster(nCharacter, nSlot, byKind, bySpent);
    return true;
}

// The reference stays valid while other characters are added, as a std::map does not move its
// elements.
CZoneItems::Character& CZoneItems::Of(const TestCharacter& character) {
    auto it = m_Characters.find(character.nId);
    if (it != m_Characters.end())
        return it->second;
    const CharacterRecord start = BuildCharacterRecord(character);
    Character& c = m_Characters[character.nId];
    std::memcpy(c.equipment, start.equipment, sizeof(c.equipment));
    std::memcpy(c.inventory, start.inventory, sizeof(c.inventory));
    std::memcpy(c.secondList, start.secondList, sizeof(c.secondList));
    std::memcpy(c.thirdList, start.thirdList, sizeof(c.thirdList));
    std::memcpy(c.byBooster, start.byBooster, sizeof(c.byBooster));
    for (int slot = 0; slot < 2; ++slot) {
        // Loaded slots count as filled when either byte is set. Afterwards the flag decides alone,
        // so SetBooster can fill a slot with kind 0 and no spent uses.
        c.bBooster[slot] = c.byBooster[slot][0] != 0 || c.byBooster[slot][1] != 0;
        // The reverse of SetBooster's scaling, rounded down: 30 with divisor 10 gives 3 uses.
        c.bySpent[slot] =
            static_cast<uint8_t>(c.byBooster[slot][1] / BoosterDivisor(slot, c.byBooster[slot][0]));
    }
    c.dwMoney = StartMoney(character.nLevel);
    return c;
}

CZoneItems::Storage& CZoneItems::StorageOf(const TestAccount& account) {
    auto it = m_Storage.find(account.strId);
    if (it != m_Storage.end())
        return it->second;
    Storage& s = m_Storage[account.strId];
    // A new Storage is all zeros, and position 0 is a real cell, so each entry is first set to
    // kEmptyPosition.
    for (auto& page : s.pages)
        for (PackedItem& item : page)
            Clear(item);
    for (const StartStored& stored : kStartStored)
        s.pages[stored.nPage][stored.nEntry] = {
            NewSerial(), stored.nCode, 30, 1, 0x21, static_cast<uint8_t>(stored.nCell)};
    s.dwMoney = kStartStorageMoney;
    return s;
}

// Goes through Of, so filling a record is enough to create the character's items. Only the fields
// copied here are overwritten; the rest of the record stays as the caller made it.
void CZoneItems::FillRecord(const TestCharacter& character, CharacterRecord& record) {
    const Character& c = Of(character);
    std::memcpy(record.equipment, c.equipment, sizeof(c.equipment));
    std::memcpy(record.inventory, c.inventory, sizeof(c.inventory));
    std::memcpy(record.secondList, c.secondList, sizeof(c.secondList));
    std::memcpy(record.thirdList, c.thirdList, sizeof(c.thirdList));
    std::memcpy(record.byBooster, c.byBooster, sizeof(c.byBooster));
    // The money of the run, not the start's: a later entry shows what was
    // spent and earned.
    record.nStatus1 = static_cast<int32_t>(c.dwMoney);
}

// The first match wins, in the order equipment, inventory, second, third. The pointer refers to
// the entry and not to the item, so after a move it may show another item or none.
bool CZoneItems::Find(int32_t nCharacter, int32_t nSerial, Place& place) {
    auto it = m_Characters.find(nCharacter);
    if (it == m_Characters.end())
        return false;
    Character& c = it->second;
    int index = 0;
    if (PackedItem* p = FindIn(c.equipment, nSerial, index))
        place = {List::Equipment, index, p};
    else if ((p = FindIn(c.inventory, nSerial, index)) != nullptr)
        place = {List::Inventory, index, p};
    else if ((p = FindIn(c.secondList, nSerial, index)) != nullptr)
        place = {List::Second, index, p};
    else if ((p = FindIn(c.thirdList, nSerial, index)) != nullptr)
        place = {List::Third, index, p};
    else
        return false;
    return true;
}

bool CZoneItems::Gone(int32_t nCharacter, int32_t nSerial, PackedItem& item) {
    Place place;
    if (!Find(nCharacter, nSerial, place))
        return false;
    // Copied before clearing, so the caller still learns what left and where it lay.
    item = *place.pItem;
    Clear(*place.pItem);
    return true;
}

// The item handed back shows the state before the change. For an inventory item the value 0x0550
// sets durability 0x50, which is 80, and upgrade level 5. Items in the other three lists leave
// whatever the value is.
bool CZoneItems::Worn(int32_t nCharacter, int32_t nSerial, int32_t nValue, PackedItem& item) {
    Place place;
    if (!Find(nCharacter, nSerial, place))
        return false;
    item = *place.pItem;
    const uint8_t durability = static_cast<uint8_t>(nValue & 0xFF);
    if (place.list == List::Inventory && durability != 0) {
        place.pItem->byAttr0 = durability;
        place.pItem->byAttr1 = static_cast<uint8_t>((nValue >> 8) & 0xFF);
    } else {
        Clear(*place.pItem);
    }
    return true;
}

bool CZoneItems::Equip(int32_t nCharacter, int32_t nSerial, int nSlot, PackedItem& item,
                       int& nReturnPosition) {
    Place place;
    if (nSlot < 0 || nSlot >= CharacterRecord::kEquipment || !Find(nCharacter, nSerial, place) ||
        place.list != List::Inventory)
        return false;
    Character& c = m_Characters[nCharacter];
    item = *place.pItem;
    // Both items are copied before either entry is written, since each goes into the place of the
    // other. An item from position 7 put into a filled slot sends the worn one to position 7, and
    // nReturnPosition is 7.
    const PackedItem worn = c.equipment[nSlot];
    c.equipment[nSlot] = item;
    c.equipment[nSlot].byPosition = static_cast<uint8_t>(nSlot);
    if (worn.nItemCode != 0) {
        nReturnPosition = item.byPosition;
        *place.pItem = worn;
        place.pItem->byPosition = item.byPosition;
    } else {
        nReturnPosition = kNoPosition;
        Clear(*place.pItem);
    }
    return true;
}

bool CZoneItems::Put(int32_t nCharacter, PackedItem item, int nPositions, PackedItem& placed) {
    auto it = m_Characters.find(nCharacter);
    if (it == m_Characters.end())
        return false;
    Character& c = it->second;
    // One flag for each value of the position byte. Inventory order does not matter, because the
    // flags are gathered over all entries before a position is chosen.
    bool used[256] = {};
    PackedItem* entry = nullptr;
    for (PackedItem& p : c.inventory) {
        if (p.nItemCode != 0 && p.byPosition != PackedItem::kEmptyPosition)
            used[p.byPosition] = true;
        else if (entry == nullptr)
            entry = &p;
    }
    // Capped at 255 so that the highest position given out is 254 and never kEmptyPosition. A
    // count of 0 or less leaves no position, and Put fails.
    const int limit = std::clamp(nPositions, 0, 255);
    // Takes the lowest gap: with 0, 1 and 3 used, the item gets 2.
    const auto free = std::find(std::begin(used), std::begin(used) + limit, false);
    if (entry == nullptr || free == std::begin(used) + limit)
        return false;
    item.byPosition = static_cast<uint8_t>(free - std::begin(used));
    *entry = item;
    placed = item;
    return true;
}

bool CZoneItems::Spend(int32_t nCharacter, uint32_t dwAmount) {
    auto it = m_Characters.find(nCharacter);
    // The amounts are unsigned, so a shortage must be caught before the subtraction, which would
    // otherwise wrap to a huge sum.
    if (it == m_Characters.end() || it->second.dwMoney < dwAmount)
        return false;
    it->second.dwMoney -= dwAmount;
    MoneyChanged(nCharacter);
    return true;
}

// Gives no sign of failure: for a character without items the amount is dropped and the callback
// is not called.
void CZoneItems::Earn(int32_t nCharacter, uint32_t dwAmount) {
    auto it = m_Characters.find(nCharacter);
    if (it == m_Characters.end())
        return;
    it->second.dwMoney += dwAmount;
    MoneyChanged(nCharacter);
}
