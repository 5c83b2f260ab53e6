#pragma once

#include "EngineLibs/OBJ/Character.h"

// The own character (and the characters of the select and creation screens):
// a character that turns the player's input into requests.
class CMyCharacter : public CCharacter {
public:
    // The automatic action tick of every world update.
    void UpdateAutoAction();
    // Sets the character up from its record: mode 0 the own character, 1 a
    // select-screen character (table index = slot), 2 the creation preview.
    void CreatePlayer(int nMode);
    // Resets the local state and empties the character.
    void Destroy();
    // The own character's local state (pending moves and requests) cleared.
    void ResetLocalState();
    // Advances the motion.
    void UpdateMotionFrame();
};
