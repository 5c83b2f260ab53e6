#pragma once

#include <cstdint>

// One action of a character (48 bytes): its code (as a rule the number of the
// message that started it), its target and when its next phase is due.
struct CharAction {
    int32_t code;
    int32_t target; // table index (256 own), < 0 for an NPC named by kind and uniq
    int32_t kind;
    int32_t uniq;
    float time; // frame-clock milliseconds of the next phase
    int32_t cellX;
    int32_t cellZ;
    int32_t skill;
    uint8_t firstPhase;
    uint8_t level;
    uint8_t reserved[2];
    float step[3];
};
static_assert(sizeof(CharAction) == 48);
