/*
 * Computes an MD5 digest in pieces: Update gathers input into 64-byte blocks, Transform mixes each
 * block into the four state words, and Final pads the message and turns the state into text. Bytes
 * short of a block wait in m_Buffer, and the bit count tells where they end. The starting state is
 * set only by the constructor, so each digest needs a new object and Final ends its use.
 */
#include "net/Md5.h"

#include <cstring>

namespace {

constexpr uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Per-step constants and shifts of the four rounds.
constexpr uint32_t kSine[64] = {
    0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u, 0xfd469501u,
    0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u, 0xa679438eu, 0x49b40821u,
    0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du, 0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u,
    0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu, 0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au,
    0xfffa3942u, 0x8771f681u, 0x6d9d6122u, 0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u,
    0x289b7ec6u, 0xeaa127fau, 0xd4ef3085u, 0x04881d05u, 0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u,
    0xf4292244u, 0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u,
    0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu, 0xeb86d391u};
// One row per round, its four shifts repeating through the 16 steps. None is 0, which would make
// RotateLeft shift by 32, undefined for this type.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

} // namespace

Md5::Md5() {
    std::memcpy(m_State, kInitialState, sizeof(m_State));
    m_Count[0] = m_Count[1] = 0;
    std::memset(m_Buffer, 0, sizeof(m_Buffer));
}

Md5::~Md5() = default;

void Md5::Update(const void* pData, uint32_t nCount) {
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    // The count is in bits; dividing by 8 and keeping the low six bits gives the number of bytes
    // waiting in m_Buffer.
    uint32_t index = (m_Count[0] >> 3) & 0x3F;
    const uint32_t bits = nCount << 3;
    m_Count[0] += bits;
    // A sum smaller than what was added means the low word wrapped, so one is carried.
    if (m_Count[0] < bits)
        ++m_Count[1];
    // These are the bits lost by the shift above: 0x20000000 bytes add 0 to the low word and 1 to
    // the high word.
    m_Count[1] += nCount >> 29;

    const uint32_t partLen = 64 - index;
    uint32_t i = 0;
    if (nCount >= partLen) {
        std::memcpy(&m_Buffer[index], p, partLen);
        Transform(m_Buffer);
        for (i = partLen; i + 63 < nCount; i += 64)
            Transform(&p[i]);
        index = 0;
    }
    // Keeps the tail for the next call. When no block was completed, i is still 0 and the bytes go
    // behind those already waiting.
    if (nCount > i)
        std::memcpy(&m_Buffer[index], &p[i], nCount - i);
}

const char* Md5::Final() {
    uint8_t bits[8];
    // The count must be saved before padding, because Update counts the padding too.
    for (int i = 0; i < 8; ++i)
        bits[i] = static_cast<uint8_t>(m_Count[i / 4] >> (8 * (i % 4)));
    static const uint8_t kPadding[64] = {0x80};
    const uint32_t index = (m_Count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving room for the count. An index of 3 takes 53 bytes; an
    // index of 60 takes 60 and fills a second block.
    Update(kPadding, index < 56 ? 56 - index : 120 - index);
    Update(bits, 8);

    std::memset(g_szMd5Text, 0, sizeof(g_szMd5Text));
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        const uint8_t b = static_cast<uint8_t>(m_State[i / 4] >> (8 * (i % 4)));
        g_szMd5Text[2 * i] = kHex[b >> 4];
        g_szMd5Text[2 * i + 1] = kHex[b & 0x0F];
    }
    return g_szMd5Text;
}

const char* Md5::Digest(const void* pData, uint32_t nCount) {
    Update(pData, nCount);
    return Final();
}

void Md5::Transform(const uint8_t* pBlock) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<uint32_t>(pBlock[4 * i]) | static_cast<uint32_t>(pBlock[4 * i + 1]) << 8 |
               static_cast<uint32_t>(pBlock[4 * i + 2]) << 16 |
               static_cast<uint32_t>(pBlock[4 * i + 3]) << 24;
    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = step;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            k = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * step) % 16;
            break;
        }
        // Step 18, for example, is in round 1: it uses word (5 * 18 + 1) % 16 = 11 and a shift of
        // 14.
        const uint32_t next = b + RotateLeft(a + f + kSine[step] + x[k], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
}
