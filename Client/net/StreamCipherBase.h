#pragma once

#include <cstdint>

struct CServerSettings;

// The constants of the traffic cipher that the client shares with its
// servers: multiplier, addend and seed of the state step, the small factor
// and the bit position of the key byte. They come from the server settings.
class CStreamCipherBase {
public:
    // Takes the values of g_ServerSettings as they are at construction.
    CStreamCipherBase();
    explicit CStreamCipherBase(const CServerSettings& settings);
    virtual ~CStreamCipherBase();

protected:
    void TakeSettings(const CServerSettings& settings);

    uint32_t m_dwMultiplier;
    uint32_t m_dwAddend;
    uint32_t m_dwSeed;
    uint32_t m_dwFactor;
    uint32_t m_dwShift; // 0..31
};
