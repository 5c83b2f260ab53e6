#pragma once

#include <cstdint>

// The time left until a frame-clock time as "<label>:<n><unit>": seconds up
// to 60, else whole minutes plus one; a time already past shows 0 seconds.
// The text stays valid until the calling thread's next call (50 bytes).
const char* FormatRemainingTime(uint32_t dwTarget);
