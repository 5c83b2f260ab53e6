#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <span>
#include <vector>

// The "fmt " chunk of a wave file as it is stored: the 16 bytes every format
// has, then the size of the extra bytes that formats other than PCM carry.
#pragma pack(push, 1)
struct WaveFormatEx {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatEx) == 18);

constexpr uint16_t kWaveFormatPcm = 1;

// A RIFF WAVE file read from a copy of its bytes: the format from the "fmt "
// chunk and the samples of the "data" chunk. Every size in the file is
// bounded by the bytes present: a chunk that claims more than the file holds
// is cut at its end.
class CRiffWave {
public:
    static constexpr int kModeRead = 1;

    CRiffWave();
    ~CRiffWave();
    CRiffWave(const CRiffWave&) = delete;
    CRiffWave& operator=(const CRiffWave&) = delete;

    // Copies a whole wave file and reads its header; the samples can then be
    // read from the start. kFail for a file that is not a wave this reader
    // knows, kInvalidArg for no bytes.
    plat::HResult OpenFromMemory(const void* pData, uint32_t nSize);
    // The "fmt " chunk inside "RIFF"/"WAVE".
    plat::HResult ReadHeader();
    // Back to the first sample of the "data" chunk.
    plat::HResult ResetFile();
    // Copies up to nSize further samples; *pRead is the count copied.
    plat::HResult Read(uint8_t* pBuffer, uint32_t nSize, uint32_t* pRead);
    void Close();

    // Bytes of samples in the "data" chunk.
    uint32_t GetSize() const { return m_nDataSize; }
    // Null until a header was read.
    const WaveFormatEx* GetFormat() const { return m_bHasFormat ? &m_Format : nullptr; }
    // The cbSize extra bytes of a format other than PCM.
    std::span<const uint8_t> GetFormatExtra() const { return m_FormatExtra; }

private:
    // Finds the chunk nId among the chunks from nStart up to nEnd; its data
    // offset and the size the file gives for it.
    bool FindChunk(uint32_t nId, uint64_t nStart, uint64_t nEnd, uint64_t& nDataOffset,
                   uint32_t& nDeclaredSize) const;
    uint32_t ReadU32(uint64_t nOffset) const;
    uint16_t ReadU16(uint64_t nOffset) const;

    std::vector<uint8_t> m_Bytes; // the copy of the file
    int m_nMode = 0;
    uint64_t m_nRiffEnd = 0;   // end of the "RIFF" chunk, within the file
    uint64_t m_nDataStart = 0; // first sample
    uint32_t m_nDataSize = 0;
    uint32_t m_nLeft = 0; // samples not yet read
    WaveFormatEx m_Format = {};
    std::vector<uint8_t> m_FormatExtra;
    bool m_bHasFormat = false;
};
