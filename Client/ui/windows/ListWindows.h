#pragma once

#include <cstdint>

// Records of the list windows 48 to 52 and of window 84, which the
// dispatcher fills and the interface draws. Texts are cut at their field
// and terminated.

struct ListWindowEntry {
    int32_t nId;
    char szText1[13];
    char szText2[25];
    int32_t nValue; // a letter's state: 0 unread, 1 read
    uint8_t byValue1;
    uint8_t byValue2; // a letter's days left
    int32_t bDone;    // 0 or 1
};

struct NameTableSlot {
    char szName[13];
    uint8_t byValue;
    int32_t bUsed; // 0 free, 1 used
};

// One 24-byte record of the list of type 464 (six ints).
struct ValueRecord {
    int32_t nValues[6];
};

struct Window84Record {
    int32_t bShown;
    int32_t nValues[12];
    int32_t nFirst[10];
    int32_t nSecond[10];
};

struct ListWindows {
    static constexpr int kMaxEntries = 50;
    static constexpr int kDetailSize = 464;
    static constexpr int kNameSlots = 20;
    static constexpr int kMaxValueRecords = 64;

    ListWindowEntry entries[kMaxEntries] = {};
    int32_t nEntryCount = 0;

    // The detail record of window 51 (the whole message 461) and the values taken from it.
    uint8_t detail[kDetailSize] = {};
    uint8_t byDetail452 = 0;
    uint8_t byDetail453 = 0;
    uint8_t byDetailHigh = 0; // high four bits of byte 454
    uint8_t byDetailLow = 0;  // low four bits of byte 454
    int32_t nDetail444 = 0;
    int32_t nDetail448 = 0;

    NameTableSlot names[kNameSlots] = {};
    uint8_t byNameCount = 0;

    ValueRecord records[kMaxValueRecords] = {};
    int32_t nRecordCount = 0;
    int32_t nRecordSum = 0;

    int32_t bWaitFlag = 0; // cleared by sub-code 10 of type 457
    int32_t nValue463 = 0; // kept from type 463

    Window84Record window84 = {};
};
