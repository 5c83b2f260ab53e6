#pragma once

#include <cstdint>

// The link record of a character: its horse and its unite partner.
struct CharLinkInfo {
    uint8_t byDisplay = 0;
    uint8_t link = 0;   // 1: rides its horse
    int32_t lkIdx = -1; // NPC slot of the horse, 256 on a horse carrying the own character
    uint8_t unite = 0;
    int32_t uniteUniq = -1; // unique id of the unite partner, -1 none
    uint8_t uniteReq = 0;

    void Clear() { *this = CharLinkInfo{}; }
};
