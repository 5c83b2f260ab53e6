#pragma once

#include <cstdint>

// The body look of a horse: a look byte holds the colour in bits 0..4 and
// the grade in bits 5..7. Parts 0 and 1 carry the body's NPC item models.
struct HorseBodyItems {
    int part0; // -1: the part keeps its item
    int part1;
};

// The body items of a look; -1 for a part that the look leaves as it is.
HorseBodyItems GetHorseBodyItems(uint8_t byLook);

// The variant of the gear item models that go with a look.
int GetHorseGearVariant(uint8_t byLook);
