#pragma once

#include "net/StreamCipherBase.h"

#include <atomic>
#include <cstdint>

// The traffic cipher: every message is enciphered as a whole, in 4-byte
// words from its first byte; the last length % 4 bytes stay as they are.
// Each word starts afresh from the seed, so any word can be deciphered
// alone. The object keeps no state between words: several threads may
// encode and decode at once without a lock.
//
// The values come from g_ServerSettings: the process-wide g_StreamCipher is
// defined after g_ServerSettings and takes the defaults at construction; the
// settings reader calls ApplySettings once it has filled the settings, before
// any connection or updater block is handled.
class CStreamCipher : public CStreamCipherBase {
public:
    CStreamCipher();
    explicit CStreamCipher(const CServerSettings& settings);
    ~CStreamCipher() override;

    void Encode(void* pBuffer, int nLength) const;
    void Decode(void* pBuffer, int nLength) const;

    // One word deciphered from 4 bytes (not changed), as a little-endian value.
    uint32_t DecodeWord(const uint8_t* pWord) const;

    // Replaces multiplier, addend and seed.
    void SetParameters(uint32_t dwMultiplier, uint32_t dwAddend, uint32_t dwSeed);
    // Replaces all five values.
    void ApplySettings(const CServerSettings& settings);

    void SetHeaderSkip(int nBytes) { m_nHeaderSkip.store(nBytes, std::memory_order_relaxed); }
    int GetHeaderSkip() const { return m_nHeaderSkip.load(std::memory_order_relaxed); }

    // Encode / Decode of the bytes behind the first GetHeaderSkip() bytes.
    void EncodeBody(void* pBuffer, int nLength) const;
    void DecodeBody(void* pBuffer, int nLength) const;

private:
    std::atomic<int> m_nHeaderSkip;
};

extern CStreamCipher g_StreamCipher;
