#pragma once

#include <cstdint>

// The 136-byte horse record of message 427, passed by value.
struct HorseRecord {
    uint8_t bytes[136];
};

// An own-horse entry: its owner and its state byte.
// TODO: the name, level, progress values and the equipped items.
struct HorseInfo {
    int32_t nOwner = -1; // unique id of the owner, -1 none
    uint8_t byState = 0; // 0..5 usable; 20..254 count modulo 20
};

// The own horses and the horse messages.
// TODO: the horse list; until then its operations are placeholders.
class CHorseList {
public:
    static constexpr int kEntries = 11;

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

    int m_nShownPage = 0;    // the horse window's page, -1 none
    uint8_t m_byOwnMode = 0; // the own character's mode byte
    HorseInfo m_Horse[kEntries];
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
