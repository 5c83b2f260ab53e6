#pragma once

#include "Accounts.h"

#include "player/CharacterRecord.h"

// A whole character record of a test character: name, level, class, body,
// class step, guild, appearance, position, the six visible parts with their
// upgrade levels, a few inventory items among empty entries, the second and
// third lists, no quests.
CharacterRecord BuildCharacterRecord(const TestCharacter& character);

// The start values the record and the zone's status messages share, by the
// character's level: the money, the progress value (SM_316) and status value
// i (0..6) as the client keeps it from SM_318 (whose third and fourth values
// are its fourth and third).
uint32_t StartMoney(int nLevel);
int64_t StartProgress(int nLevel);
uint16_t StartStatusValue(int i, int nLevel);
// The u16 SM_318 carries at offset 8 + 2 k (k 0..6).
uint16_t Sm318StatusValue(int k, int nLevel);
