#pragma once

#include "Accounts.h"

#include "player/CharacterRecord.h"

// A whole character record of a test character: name, level, class, body,
// class step, guild, appearance, position, the six visible parts with their
// upgrade levels, a few inventory items among empty entries, the second and
// third lists, no quests.
CharacterRecord BuildCharacterRecord(const TestCharacter& character);
