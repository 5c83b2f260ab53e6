#pragma once

#include <atomic>
#include <cstdint>

// The attributes of one sound number, one data line of "sound\\ATTR.dat".
// All zero before the file is read.
struct SoundAttr {
    uint8_t byLoop;        // 1: plays looping (the play flags)
    uint8_t byBufferCount; // how many copies can sound at once
    uint8_t abyUnused[3];  // fields 4, 5 and 6 of the line
    uint8_t byPreloadKind; // 2: loaded at start-up, else on first play
    uint8_t byLoaded;      // 1 once the sound was loaded
    // Frame clock of the last stamp (written by the background loader).
    std::atomic<int32_t> nLastPlayTime;
};
