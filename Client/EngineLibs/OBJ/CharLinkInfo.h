#pragma once

#include <cstdint>

// The link record of a character (20 bytes): its horse and its unite partner.
// The names are the column heads of the character dumps.
struct CharLinkInfo {
    uint8_t byDisplay = 0; // walking pace, copied to the ridden horse
    uint8_t link = 0;      // 1: rides its horse or is linked to an NPC
    int32_t lkIdx = -1;    // NPC slot of the horse, 256 the extra NPC object
    uint8_t unite = 0;
    int32_t uniteUniq = -1; // unique id of the unite partner, -1 none
    uint8_t uniteReq = 0;

    void Clear() { *this = CharLinkInfo{}; }
};
static_assert(sizeof(CharLinkInfo) == 20);
