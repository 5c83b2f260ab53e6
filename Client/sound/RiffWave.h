#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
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

// Waves built into the program, found by name (any letter case) and type
// ("WAVE" or "WAV"): where a wave file opened by name is missing, the built-in
// wave of that name stands in. The bytes must outlive their use.
void RegisterWaveResource(std::string_view name, std::string_view type, std::span<const uint8_t> bytes);
void ClearWaveResources();
std::span<const uint8_t> FindWaveResource(std::string_view name, std::string_view type);

// A RIFF WAVE file read from a copy of its bytes: the format from the "fmt "
// chunk and the samples of the "data" chunk. Every size in the file is
// bounded by the bytes present: a chunk that claims more than the file holds
// is cut at its end. In write mode it writes a new wave file on disk.
class CRiffWave {
public:
    static constexpr int kModeRead = 1;
    static constexpr int kModeWrite = 2;

    CRiffWave();
    ~CRiffWave();
    CRiffWave(const CRiffWave&) = delete;
    CRiffWave& operator=(const CRiffWave&) = delete;

    // Copies a whole wave file and reads its header; the samples can then be
    // read from the start. kFail for a file that is not a wave this reader
    // knows, kInvalidArg for no bytes.
    plat::HResult OpenFromMemory(const void* pData, uint32_t nSize);
    // A disk file by its game path. Read mode: the whole file, or when it is
    // missing the built-in wave of that name (type "WAVE", else "WAV").
    // Write mode: creates (or empties) the file and writes the header for
    // the format and its extra bytes (formats other than PCM).
    plat::HResult Open(const char* pszFileName, const WaveFormatEx* pFormat, int nMode,
                       std::span<const uint8_t> formatExtra = {});
    // Reads a wave file from an open file, from its current position to its
    // end (at most 256 MiB). The file stays open for its owner.
    plat::HResult OpenFromHandle(std::FILE* pFile);
    // Samples without a file around them: nSize bytes in the given format
    // (extra format bytes are not kept).
    plat::HResult OpenFromSamples(const void* pData, uint32_t nSize, const WaveFormatEx& format);
    // The "fmt " chunk inside "RIFF"/"WAVE".
    plat::HResult ReadHeader();
    // Back to the first sample of the "data" chunk.
    plat::HResult ResetFile();
    // Copies up to nSize further samples; *pRead is the count copied.
    plat::HResult Read(uint8_t* pBuffer, uint32_t nSize, uint32_t* pRead);
    // Write mode: the "RIFF"/"WAVE" chunk, the "fmt " chunk of the format
    // (16 bytes for PCM, else 18 and the extra bytes) and a "fact" chunk of
    // -1; Close corrects it. Before the first ResetFile only.
    plat::HResult WriteHeader(const WaveFormatEx& format, std::span<const uint8_t> extra = {});
    // Write mode: appends samples to the "data" chunk; *pWritten is the count.
    plat::HResult Write(uint32_t nSize, const uint8_t* pData, uint32_t* pWritten);
    // Read mode: forgets the file. Write mode: writes the chunk sizes and 0
    // into the "fact" chunk, then closes the file.
    plat::HResult Close();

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

    plat::HResult OpenRead();
    void CloseRead();

    std::vector<uint8_t> m_Bytes; // the copy of the file
    std::FILE* m_pWriteFile = nullptr;
    uint64_t m_nWriteDataStart = 0; // first sample in the written file
    uint64_t m_nFactValue = 0;      // the "fact" chunk's value in the written file
    uint64_t m_nWritten = 0;
    int m_nMode = 0;
    uint64_t m_nRiffEnd = 0;   // end of the "RIFF" chunk, within the file
    uint64_t m_nDataStart = 0; // first sample
    uint32_t m_nDataSize = 0;
    uint32_t m_nLeft = 0; // samples not yet read
    WaveFormatEx m_Format = {};
    std::vector<uint8_t> m_FormatExtra;
    bool m_bHasFormat = false;
    bool m_bRaw = false; // samples without a file around them
};
