#pragma once

#include <cstdint>

class CCharacter;
struct NpcInfo;
struct PcTableEntry;

// The character a state or aura message is about: the own character, a
// table player (pEntry set) or an NPC of the map (pNpc set, nIndex its kind).
struct StateTarget {
    CCharacter* pChr = nullptr;
    PcTableEntry* pEntry = nullptr;
    NpcInfo* pNpc = nullptr;
    int nId = -1;
    int nIndex = -1; // the effects' target index: the NPC kind, -1 a player
    bool bOwn = false;

    bool IsPlayer() const { return pEntry != nullptr; }
};

// A skill's ground mark under a player (byMarkState follows): switch 1 puts
// a mark of the code's type; 0 puts the mark the player's state asks for
// instead or, with bRemove, removes the code's marks; any other switch does
// nothing. Nothing for an NPC.
void PutGroundMarkForSkill(const StateTarget& t, int nCode, int nSwitch, bool bRemove);
