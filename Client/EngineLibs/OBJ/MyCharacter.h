#pragma once

#include "EngineLibs/OBJ/Character.h"

// The own character (and the characters of the select and creation screens):
// a character that turns the player's input into requests.
class CMyCharacter : public CCharacter {
public:
    // The automatic action tick of every world update.
    void UpdateAutoAction();
};
