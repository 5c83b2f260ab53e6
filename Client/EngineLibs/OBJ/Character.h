#pragma once

#include "EngineLibs/OBJ/CharAction.h"

#include <cstdint>

// A visible being of the world: another player, an NPC, a horse, and as
// CMyCharacter the own character.
// TODO: the character object (model, animation, equipment, actions); until
// then it holds the action record and the motion number only.
class CCharacter {
public:
    // Starts motion nMotion (a row of the model's motion table); 0.
    int SetMotion(int nMotion);

    int m_nTableIndex = -1; // slot of m_PcTable or the map's NPC table, 256 own
    CharAction m_Action = {};
    int m_nMotion = 0;
};
