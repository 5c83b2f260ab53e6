#pragma once

#include <cstdint>

// One action of a character (48 bytes): its code (as a rule the number of the
// message that started it), its target and when its next phase is due.
struct CharAction {
    static constexpr int32_t kDeath = 312;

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

    // Empties the action; the skill and the step vector stay.
    void Clear();
    // Stores the code; false (and nothing changes) while the action is a death.
    bool SetCode(int32_t nCode);
};
static_assert(sizeof(CharAction) == 48);
