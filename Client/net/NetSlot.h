#pragma once

#include <cstdint>

// One message in a ring of the network client.
struct NetSlot {
    static constexpr int kCapacity = 4096; // largest message in either direction

    int32_t nLength;
    uint8_t data[kCapacity];
};

// A ring of message slots with its indices; guarded by its owner's lock.
template <int N> struct NetRing {
    static constexpr int kSlots = N;

    int nRead = 0;
    int nWrite = 0;
    int nCount = 0;
    NetSlot slots[N];

    void Clear() { nRead = nWrite = nCount = 0; }
};
