#pragma once

#include "EngineLibs/OBJ/Character.h"
#include "ui/windows/ItemSlot.h"

#include <cstdint>

// The 136-byte horse record of message 427, passed by value.
struct HorseRecord {
    uint8_t bytes[136];
};

// One entry of the horse list: the owner, the name, the state, level and
// kind bytes (kind: low 5 bits, variant: high 3 bits) and the four item
// slots of the horse (state 0 empty, 2 filled).
struct HorseEntry {
    int32_t nOwnerId = -1;
    char szName[13] = {};
    uint8_t byState = 255;
    uint8_t byLevel = 0;
    uint8_t byKind = 0;
    CItemSlot slots[4] = {};
};

// The own horses and the horse messages.
// TODO: the horse list; until then its operations are placeholders.
class CHorseList {
public:
    static constexpr int kEntryCount = 11;

    // The current horse's entry, null without one.
    HorseEntry* Current() {
        return m_nCurrent >= 0 && m_nCurrent < kEntryCount ? &m_Entries[m_nCurrent] : nullptr;
    }
    // -2 without a current slot, -1 riding with the entry flag clear, else
    // the state of the current horse.
    int GetRideState() const;
    // Validates and sends a horse name; closes window 30.
    void RequestSetName(const char* pszName);
    void OnSM_313(int nA, int nB);
    void SetCurrentValue(int nValue);
    void OnSM_338(const uint8_t* pMsg);
    void OnSM_368(int nA);
    void OnSM_370(const uint8_t* pMsg);
    void OnSM_428(const uint8_t* pMsg);
    void OnSM_429(int nA);
    void UpdateEntry(const uint8_t* pRecord);
    int CollectOwnHorses();
    void LoadEntry(const uint8_t* pRecord, int nPos);
    void OnSM_427(HorseRecord record);
    // The name of the current horse entry and of its ridden NPC.
    void RenameCurrent(const char* pszName);
    // The first entry of the owner in state 0..5, -1 none.
    int FindByOwner(int nOwnerId) const;
    // The horse kind of the current entry, -1 without one.
    int GetCurrentKind() const;

    int m_nShownPage = 0; // the horse window's page, -1 none
    int m_nCurrent = -1;  // the current horse's entry, -1 none
    HorseEntry m_Entries[kEntryCount];
    uint8_t m_byOwnMode = 0; // the own character's mode byte
    CCharacter m_Preview;    // the horse shown by the horse window
};

extern CHorseList g_HorseList;

// The horse code (6, 182 or 295) of the NPC in a slot of the map's NPC
// table, -1 for any other NPC, a free or an out-of-range slot.
int GetLinkNpcIdx(int nSlot);

// The state of an own-horse entry (20..254 reduced modulo 20); 0 outside
// the list.
int GetHorseState(int nIndex);

// The NPC kind of the horse that the character of a table index rides
// (6, 182 or 295), -1 none.
int GetLinkChrIdx(int nTableIndex);

// The same state byte unreduced; 0 outside the list.
int GetHorseStateRaw(int nIndex);
