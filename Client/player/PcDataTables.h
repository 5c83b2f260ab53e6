#pragma once

#include <cstdint>

// The player manager's start-up tables that the interface shows.

// One timed state of the buff table: entry i is the state with code 50 + i.
struct ItemBuffEntry {
    char szName[50];   // always terminated: at most 49 bytes, cut at a character boundary
    int32_t nValue;    // the first number of the line
    uint16_t wMinutes; // 0: the state has no timer
};

// One level tip: the character level first (below 1 ends the table), then
// five numbers that the guide and quest lists compare.
struct LevelTipEntry {
    int32_t nValues[6];
};

constexpr int kItemBuffCount = 100;
constexpr int kLevelTipCount = 150;
constexpr int kMapEntryRows = 2;
constexpr int kMapEntryTextSize = 128;

extern ItemBuffEntry g_ItemBuffTable[kItemBuffCount];
extern LevelTipEntry g_LevelTips[kLevelTipCount];
// The map-entry lines: row 0 is written on a warp, row 1 on message 425.
extern char g_MapEntryText[kMapEntryRows][kMapEntryTextSize];
