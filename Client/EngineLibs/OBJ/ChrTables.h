#pragma once

#include <cstdint>

// Rows of the character text tables.

// A player model's row of "chr\\ATTR.dat": three bone numbers (the first two
// the launch bones of flying items) and its six bare part item models.
struct ChrAttr {
    uint8_t bone[3];
    int16_t part[6];
};

// An NPC model's row of "Npc\\NPC_ATTR.dat" with its speech lines of
// "Npc\\NPC_SPEECH.dat".
struct NpcAttr {
    static constexpr int kNameSize = 25;
    static constexpr int kSpeechCount = 12;
    static constexpr int kSpeechSize = 100;

    int16_t id;
    char szName[kNameSize];
    uint8_t monster;   // 1: can be attacked
    uint8_t appear;    // appearing kind
    uint8_t death;     // how the body leaves
    uint8_t size;      // 2: small
    uint8_t footprint; // occupancy class 0..4
    int16_t sound;
    char szSpeech[kSpeechCount][kSpeechSize];
    int16_t level;
};

// A row of "chr\\balance.txt": a class code and eight coefficients.
struct BalanceRow {
    int32_t nClass;
    int32_t coef[8];
};
static_assert(sizeof(BalanceRow) == 36);

// Splits pszLine in place at runs of the characters of pszDelims (no field is
// empty); at most nMaxFields fields. Returns the field count.
int ChrSplitFields(char* pszLine, const char* pszDelims, char* apszFields[], int nMaxFields);
