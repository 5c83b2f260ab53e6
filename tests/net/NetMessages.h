/*
 * Builds test messages as an 8-byte header plus a patterned body, and runs the cipher on a
 * by-value copy, so the caller's own bytes stay unchanged for comparison.
 */
#pragma once

#include "net/MsgHeader.h"
#include "net/StreamCipher.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace nettest {

using Bytes = std::vector<uint8_t>;

// A plain message: header, then body bytes counted up from a marker.
inline Bytes MakeMessage(uint16_t type, int size, uint8_t marker, uint32_t seq = 0, uint16_t reserved = 0) {
    // size must cover the 8-byte header, which is copied in whole below.
    Bytes m(static_cast<size_t>(size));
    MsgHeader h{type, reserved, seq};
    std::memcpy(m.data(), &h, sizeof(h));
    // The pattern wraps at 256: marker 250 gives 2 at byte 8.
    for (int i = 8; i < size; ++i)
        m[static_cast<size_t>(i)] = static_cast<uint8_t>(marker + i);
    return m;
}

inline Bytes Enciphered(Bytes b, const CStreamCipher& cipher = g_StreamCipher) {
    cipher.Encode(b.data(), static_cast<int>(b.size()));
    return b;
}

inline Bytes Deciphered(Bytes b, const CStreamCipher& cipher = g_StreamCipher) {
    cipher.Decode(b.data(), static_cast<int>(b.size()));
    return b;
}

inline MsgHeader HeaderOf(const Bytes& plain) {
    MsgHeader h;
    std::memcpy(&h, plain.data(), sizeof(h));
    return h;
}

} // namespace nettest
