#pragma once

#include "EngineLibs/OBJ/Character.h"
#include "ui/windows/ItemSlot.h"

#include <cstddef>
#include <cstdint>

// The 136-byte horse record of message 427, passed by value.
struct HorseRecord {
    uint8_t bytes[136];
};

// One own horse (244 bytes). The state is 255 for an empty entry, else
// 0..5 (20 higher for an owner of model 2); look holds the colour in bits
// 0..4 and the grade in bits 5..7. Gear 0 and 1 are the ordinary items, 2
// and 3 the alternative ones.
struct HorseInfo {
    uint32_t ownerId; // 0 none
    char name[12];    // NUL-terminated
    uint8_t state;
    uint8_t level;
    uint8_t pace; // 80 or more: the ridden horse walks
    uint8_t b19;
    uint8_t b20;
    uint8_t grade;
    uint8_t b22;
    uint8_t look;
    uint8_t b24;
    uint8_t b25;
    uint8_t reserved[2];
    int32_t value28;
    int32_t value32;
    CItemSlot gear[4];
    int32_t value228;
    int32_t value232;
    uint32_t expNext; // experience for the next level
    uint8_t loaded;   // 1 once filled from the server
    uint8_t reserved2[3];

    HorseInfo() { Reset(); }
    // Empty: state 255, no owner, the default name, empty gear slots.
    void Reset();
};
static_assert(sizeof(HorseInfo) == 244);
static_assert(offsetof(HorseInfo, state) == 16 && offsetof(HorseInfo, look) == 23);
static_assert(offsetof(HorseInfo, value28) == 28 && offsetof(HorseInfo, gear) == 36);
static_assert(offsetof(HorseInfo, value228) == 228 && offsetof(HorseInfo, expNext) == 236);
static_assert(offsetof(HorseInfo, loaded) == 240);

// The horse record of the server (132 bytes, packed).
#pragma pack(push, 1)
struct HorseRecordFields {
    uint32_t ownerId;
    char name[12];
    uint8_t state;
    uint8_t level;
    uint8_t pace;
    uint8_t b19;
    uint8_t b20;
    uint8_t grade;
    uint8_t b22;
    uint8_t colour; // the whole look byte in message 427
    uint8_t b24;
    uint8_t b25;
    uint8_t unread26[2];
    int32_t value28;
    int32_t value32;
    uint8_t gear[4][12];
    uint8_t unread84[48];
};
#pragma pack(pop)
static_assert(sizeof(HorseRecordFields) == 132);
static_assert(offsetof(HorseRecordFields, gear) == 36);

// A 12-byte gear item of the record unpacked into an item record.
ItemRecord UnpackHorseGear(const uint8_t* pItem);
// The experience a horse of a level needs for the next (0 for level 0, the
// level-40 value above 40).
uint32_t HorseExpNext(int nLevel);

// The own horses and the horse messages.
class CHorseList {
public:
    static constexpr int kEntryCount = 11;

    CHorseList();

    // The current horse's entry, null without one.
    HorseInfo* Current() {
        return m_nCurrent >= 0 && m_nCurrent < kEntryCount ? &m_Horse[m_nCurrent] : nullptr;
    }
    // -2 without a current entry, -1 riding an entry not yet loaded, the
    // first own entry in state 2..5, else the state of the current entry.
    int GetRideState() const;
    // Validates and sends a horse name; closes window 30.
    void RequestSetName(const char* pszName, int nKind = 0);
    void OnSM_313(int nId, int nLevel);
    void SetCurrentValue(int nValue);
    // A horse's look, state or gear changes (+8 rider id, +12 sub-kind,
    // +16 value, +20 horse kind).
    void OnSM_338(const uint8_t* pMsg);
    // A rider leaves its horse; the horse NPC goes.
    void OnSM_368(int nId);
    // A rider mounts (+8 id, +12 the horse's name, +24 look, +25 mode, +28
    // and +32 the gear items); an absent rider is removed.
    void OnSM_370(const uint8_t* pMsg);
    // Another rider's horse changes its look, gear and name (+28 and +32 in
    // the opposite order from 370).
    void OnSM_428(const uint8_t* pMsg);
    // A horse is sent away for good.
    void OnSM_429(int nId);
    // The list messages: a record into the own entry (count 255) or into an
    // index (-1: the count), and the own entries collected.
    void UpdateEntry(const uint8_t* pRecord);
    int CollectOwnHorses();
    void LoadEntry(const uint8_t* pRecord, int nPos);
    // Index -1: the first empty entry; 11: none. Owner -1 keeps the owner.
    void SetCurrentHorse(int nIndex, int nOwnerId);
    // The answer to a naming request: state 255 refuses the name, else the
    // current entry takes the record.
    void OnSM_427(HorseRecord record);
    // The name of the current horse entry and of its ridden NPC.
    void RenameCurrent(const char* pszName);
    // The first entry of the owner in state 0..5, -1 none.
    int FindByOwner(int nOwnerId) const;
    // The horse kind of the current entry (its colour bits), -1 without one.
    int GetCurrentKind() const;
    // A character mounts: the current entry, or the first empty one.
    int PrepareCurrentEntry();
    // The own character got down: the ridden horse goes or stays by state.
    void ReleaseRiddenHorse();
    // The horse window's requests.
    void RequestHorseAction(int nKind, int nIndex);
    void RequestDismiss();
    bool UseHorseItem(int nItemCode, int nSerial);
    void UpdateWindow() {}
    void DrawWindow() {}
    // Poses and draws the horse linked to a rider of model index 2; false
    // for another model, without a horse or without a pose. Nothing calls it.
    bool DrawRiderHorse(const CCharacter& rider);

    int m_nShownPage = -1; // the horse window's page, -1 none
    int m_nCurrent = -1;   // the current horse's entry, -1 none
    uint8_t m_byCount = 0; // own horses
    HorseInfo m_Horse[kEntryCount];
    uint8_t m_byListed = 0; // own entries in index order
    int32_t m_nListed[kEntryCount] = {};
    // The horse shown by the horse window: built with the list, its owned
    // records released with it at exit. Nothing draws it.
    CCharacter m_Preview;
};

extern CHorseList g_HorseList;

// The horse codes: the ridden code of a free horse (any other kind
// unchanged; -1 gives 0), the free code of a horse type, the ridden code of
// a player by unique id.
int GetFreeNpcToLinkNpc(int nNpcKind);
int GetFreeHorseNpc(int nHorseType);
int GetLinkChrIdxById(int nId);
// Adds to an entry's state (20 more for an own model 2).
void AddHorseState(int nIndex, int nAmount);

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
