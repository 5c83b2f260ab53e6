/*
 * Enciphers and deciphers network buffers by XOR with a key byte taken from a 32-bit running
 * state. Encode, Decode and DecodeWord pass the five constants in a CipherValues to the same word
 * routine; EncodeBody and DecodeBody call the first two for the bytes behind the header skip. Only
 * that skip is atomic, so the constants must be set while no other thread encodes or decodes.
 */
#include "net/StreamCipher.h"

#include "app/ServerSettings.h"

namespace {

// The callers fill this by position, so the order of the members must match their brace lists.
struct CipherValues {
    uint32_t seed, multiplier, addend, factor, shift;
};

// One word, in address order. The state always advances with the enciphered
// byte: the output when enciphering, the input when deciphering.
template <bool bEncode> inline void CipherWord(uint8_t* p, const CipherValues& v) {
    uint32_t state = v.seed;
    for (int i = 0; i < 4; ++i) {
        uint8_t in = p[i];
        uint8_t out = static_cast<uint8_t>(in ^ static_cast<uint8_t>(state >> v.shift));
        p[i] = out;
        uint32_t c = bEncode ? out : in;
        state = (c + v.factor * state) * v.multiplier - v.addend;
    }
}

template <bool bEncode> void CipherBuffer(void* pBuffer, int nLength, const CipherValues& v) {
    // The length test also stops negative lengths, for which end would lie before p and the loop
    // would never meet it.
    if (pBuffer == nullptr || nLength < 4)
        return;
    uint8_t* p = static_cast<uint8_t*>(pBuffer);
    uint8_t* end = p + (nLength & ~3);
    for (; p != end; p += 4)
        CipherWord<bEncode>(p, v);
}

} // namespace

CStreamCipher::CStreamCipher() : m_nHeaderSkip(4) {}

CStreamCipher::CStreamCipher(const CServerSettings& settings)
    : CStreamCipherBase(settings), m_nHeaderSkip(4) {}

CStreamCipher::~CStreamCipher() = default;

void CStreamCipher::Encode(void* pBuffer, int nLength) const {
    CipherBuffer<true>(pBuffer, nLength, {m_dwSeed, m_dwMultiplier, m_dwAddend, m_dwFactor, m_dwShift});
}

void CStreamCipher::Decode(void* pBuffer, int nLength) const {
    CipherBuffer<false>(pBuffer, nLength, {m_dwSeed, m_dwMultiplier, m_dwAddend, m_dwFactor, m_dwShift});
}

uint32_t CStreamCipher::DecodeWord(const uint8_t* pWord) const {
    uint8_t w[4] = {pWord[0], pWord[1], pWord[2], pWord[3]};
    CipherWord<false>(w, {m_dwSeed, m_dwMultiplier, m_dwAddend, m_dwFactor, m_dwShift});
    return uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
}

void CStreamCipher::SetParameters(uint32_t dwMultiplier, uint32_t dwAddend, uint32_t dwSeed) {
    m_dwMultiplier = dwMultiplier;
    m_dwAddend = dwAddend;
    m_dwSeed = dwSeed;
}

void CStreamCipher::ApplySettings(const CServerSettings& settings) {
    TakeSettings(settings);
}

void CStreamCipher::EncodeBody(void* pBuffer, int nLength) const {
    // Read once, so that pointer and length agree even if SetHeaderSkip runs meanwhile. With skip
    // 4 and length 14, Encode gets 10 bytes and changes bytes 4 to 11.
    int skip = GetHeaderSkip();
    if (pBuffer == nullptr || skip < 0 || nLength <= skip)
        return;
    Encode(static_cast<uint8_t*>(pBuffer) + skip, nLength - skip);
}

void CStreamCipher::DecodeBody(void* pBuffer, int nLength) const {
    int skip = GetHeaderSkip();
    if (pBuffer == nullptr || skip < 0 || nLength <= skip)
        return;
    Decode(static_cast<uint8_t*>(pBuffer) + skip, nLength - skip);
}
