#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// The NPC kind whose deaths carry the speech flag (SM_298 +16): the wolves.
constexpr int32_t kSpeakingDeathKind = 0;

// A zone message of a type and size, zero-filled, and an int put into it.
inline std::vector<uint8_t> ZoneMessage(uint16_t wType, size_t nSize) {
    std::vector<uint8_t> m(nSize, 0);
    m[0] = static_cast<uint8_t>(wType & 0xFF);
    m[1] = static_cast<uint8_t>(wType >> 8);
    return m;
}

inline void PutZoneInt(std::vector<uint8_t>& m, size_t nAt, int32_t v) {
    std::memcpy(m.data() + nAt, &v, sizeof(v));
}
