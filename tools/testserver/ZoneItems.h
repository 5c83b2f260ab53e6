#pragma once

#include "Accounts.h"

#include "player/CharacterRecord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The items of the run: every character's equipment, inventory, second and
// third lists, boosters and money, and every account's storage pages and
// stored money. A character's or account's items are made on first use (the
// start set of BuildCharacterRecord; three stored items) and kept until the
// server stops, so the records, the storage pages and the item steps all
// see the same items. Every item has a serial unique in the run: a
// character's start set takes id * 100 + 1.., everything else a run
// counter from 1,000,000,000.
class CZoneItems {
public:
    static constexpr int kStoragePages = 4;
    static constexpr int kStorageEntries = 97;
    static constexpr int kNoPosition = 1000;
    static constexpr int32_t kBoosterBase = 0x10009D00; // booster kind k is item code base + k
    static constexpr int kLastBoosterKind = 58;

    struct Character {
        PackedItem equipment[CharacterRecord::kEquipment];
        PackedItem inventory[CharacterRecord::kInventory];
        PackedItem secondList[CharacterRecord::kSecondList];
        PackedItem thirdList[CharacterRecord::kThirdList];
        uint8_t byBooster[2][2]; // kind, used amount as the record keeps it
        bool bBooster[2];        // the slot holds a booster
        uint8_t bySpent[2];      // its spent uses
        uint32_t dwMoney;
    };
    struct Storage {
        PackedItem pages[kStoragePages][kStorageEntries]; // position byte: the cell, 255 none
        uint32_t dwMoney;
    };
    // Where an item of a character lies.
    enum class List { Equipment, Inventory, Second, Third };
    struct Place {
        List list;
        int nIndex;
        PackedItem* pItem;
    };

    Character& Of(const TestCharacter& character);
    Storage& StorageOf(const TestAccount& account);
    // The record's item lists and boosters from the character's items.
    void FillRecord(const TestCharacter& character, CharacterRecord& record);

    // The character's item of the serial; false when it owns none (a
    // character without items yet owns none).
    bool Find(int32_t nCharacter, int32_t nSerial, Place& place);

    // The server's item steps; each false (changing nothing) when the
    // character owns no item of the serial. Gone: the item leaves the
    // character (SM_285). Worn (SM_404 with the value): an equipped item
    // leaves; an inventory item takes value byte 0 as its durability and
    // byte 1 as its upgrade level, or leaves when byte 0 is 0. Equip: an
    // inventory item goes into equipment slot 0..9; the item worn there
    // takes the freed inventory position (nReturnPosition, kNoPosition when
    // the slot was empty).
    bool Gone(int32_t nCharacter, int32_t nSerial, PackedItem& item);
    bool Worn(int32_t nCharacter, int32_t nSerial, int32_t nValue, PackedItem& item);
    bool Equip(int32_t nCharacter, int32_t nSerial, int nSlot, PackedItem& item, int& nReturnPosition);

    // A booster slot (0 or 1) of the character takes a kind with its spent
    // uses (the item it held is gone). SpendBooster spends one use of a
    // filled slot (up to 255) and answers the kind and the spent uses; false
    // for an empty slot.
    void SetBooster(int32_t nCharacter, int nSlot, uint8_t byKind, uint8_t bySpent);
    bool SpendBooster(int32_t nCharacter, int nSlot, uint8_t& byKind, uint8_t& bySpent);
    // True when the character's booster slot (0 or 1) holds a booster.
    bool HasBooster(int32_t nCharacter, int nSlot) const;

    // The item into the first free of the character's first nPositions
    // inventory positions, with its position set there; false when the
    // character has no items yet or no free position.
    bool Put(int32_t nCharacter, PackedItem item, int nPositions, PackedItem& placed);
    // Takes the amount from the character's money; false (nothing taken)
    // when it has less.
    bool Spend(int32_t nCharacter, uint32_t dwAmount);
    void Earn(int32_t nCharacter, uint32_t dwAmount);

    // The item windows' moves (ZoneItemMoves.cpp), each false (changing
    // nothing) when the item or the place is not the character's or not
    // free. An inventory position is taken when no other inventory item
    // has it; a storage cell when no other stored item of the page has it.
    // PutAt: a new item at an inventory position. MoveTo: an inventory
    // item to another position. Unequip: a worn item to an inventory
    // position.
    bool PutAt(int32_t nCharacter, PackedItem item, int nPosition, PackedItem& placed);
    bool MoveTo(int32_t nCharacter, int32_t nSerial, int nPosition);
    bool Unequip(int32_t nCharacter, int32_t nSerial, int nPosition, PackedItem& item);
    // The account's storage: an inventory item stored at a page and cell,
    // a stored item taken out to an inventory position, moved to another
    // page and cell; the money moved between the character and the storage.
    // A horse item is never stored.
    bool Deposit(int32_t nCharacter, Storage& storage, int32_t nSerial, int nPage, int nCell,
                 PackedItem& item);
    bool Withdraw(int32_t nCharacter, Storage& storage, int32_t nSerial, int nPosition, PackedItem& item);
    bool MoveStored(Storage& storage, int32_t nSerial, int nPage, int nCell, PackedItem& item);
    bool DepositMoney(int32_t nCharacter, Storage& storage, uint32_t dwAmount);
    bool WithdrawMoney(int32_t nCharacter, Storage& storage, uint32_t dwAmount);
    // The character's money, 0 for one without items yet.
    uint32_t MoneyOf(int32_t nCharacter) const;

    int32_t NewSerial() { return m_nNextSerial++; }

    // Called with the character's money after every change of it.
    std::function<void(int32_t nCharacter, uint32_t dwMoney)> m_OnMoneyChanged;

private:
    void MoneyChanged(int32_t nCharacter) const {
        if (m_OnMoneyChanged)
            m_OnMoneyChanged(nCharacter, MoneyOf(nCharacter));
    }

    std::map<int32_t, Character> m_Characters;
    std::map<std::string, Storage> m_Storage;
    int32_t m_nNextSerial = 1000000000;
};
