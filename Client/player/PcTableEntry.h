#pragma once

#include <cstddef>
#include <cstdint>

// The record of one player character (156 bytes): the own entry and the 256
// entries of the player table. A free entry has nUnique -1.
struct PcTableEntry {
    char szName[12]; // code page 949, zero-padded
    int32_t nClassStep;
    int32_t nGender; // 0 or 1: the body choice within a class
    int32_t nJob;    // class code 0..51
    uint8_t byHairStyle;
    uint8_t byHairColour;
    uint8_t byFace;
    uint8_t byReserved0;
    int32_t nPartItem[6]; // item codes of the six visible parts
    uint8_t byHorseState; // 1: the horse is out
    uint8_t byReserved1[3];
    int32_t nHorseMode; // 0 mounted, 1 beside the rider
    int32_t nHorseKind;
    int32_t nHorseParamA;
    int32_t nHorseParamB;
    int32_t nHorseTamed;
    int32_t nIndex;  // body model 0..4, -1 until computed
    int32_t nUnique; // the key of every lookup, -1 free
    int32_t nGuild;  // -1 none
    int32_t nPrevCell;
    int32_t nCell; // row * map width + column
    int32_t nMap;
    uint32_t dwUniteTime;
    float nHitValue; // delay in ms of the last blow taken
    uint8_t byShowBody;
    uint8_t byCombatFlag;
    uint8_t byState; // 1: drawn transparent
    uint8_t byMarkState;
    uint8_t byAppearByte;
    uint8_t byLevel;
    uint8_t byVariant; // appearance variant 0..6, 100 default
    uint8_t byPartLevel[6];
    uint8_t byCommonLevel;
    uint8_t byMotionStage;
    uint8_t byPkValue; // written by the server's PK value
    uint8_t byReserved2[32];
};
static_assert(sizeof(PcTableEntry) == 156);
static_assert(offsetof(PcTableEntry, nPartItem) == 28);
static_assert(offsetof(PcTableEntry, nIndex) == 76);
static_assert(offsetof(PcTableEntry, byShowBody) == 108);
