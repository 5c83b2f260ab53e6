#include "sound/RiffWave.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t FourCc(const char (&id)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24;
}

constexpr uint32_t kIdRiff = FourCc("RIFF");
constexpr uint32_t kIdWave = FourCc("WAVE");
constexpr uint32_t kIdFmt = FourCc("fmt ");
constexpr uint32_t kIdData = FourCc("data");
constexpr uint64_t kChunkHeader = 8;
constexpr uint64_t kFirstChunk = 12; // after "RIFF", its size and "WAVE"
constexpr uint32_t kPcmFormatSize = 16;

} // namespace

CRiffWave::CRiffWave() = default;

CRiffWave::~CRiffWave() {
    Close();
}

uint32_t CRiffWave::ReadU32(uint64_t nOffset) const {
    uint32_t value = 0;
    std::memcpy(&value, m_Bytes.data() + nOffset, sizeof(value));
    return value;
}

uint16_t CRiffWave::ReadU16(uint64_t nOffset) const {
    uint16_t value = 0;
    std::memcpy(&value, m_Bytes.data() + nOffset, sizeof(value));
    return value;
}

bool CRiffWave::FindChunk(uint32_t nId, uint64_t nStart, uint64_t nEnd, uint64_t& nDataOffset,
                          uint32_t& nDeclaredSize) const {
    uint64_t pos = nStart;
    while (pos + kChunkHeader <= nEnd) {
        const uint32_t id = ReadU32(pos);
        const uint32_t size = ReadU32(pos + 4);
        if (id == nId) {
            nDataOffset = pos + kChunkHeader;
            nDeclaredSize = size;
            return true;
        }
        // Chunks start on even offsets: an odd size is followed by a pad byte.
        pos += kChunkHeader + size + (size & 1u);
    }
    return false;
}

plat::HResult CRiffWave::OpenFromMemory(const void* pData, uint32_t nSize) {
    Close();
    if (pData == nullptr || nSize == 0)
        return plat::kInvalidArg;
    const auto* p = static_cast<const uint8_t*>(pData);
    m_Bytes.assign(p, p + nSize);
    m_nMode = kModeRead;
    plat::HResult hr = ReadHeader();
    if (plat::Succeeded(hr))
        hr = ResetFile();
    if (plat::Failed(hr))
        Close();
    return hr;
}

plat::HResult CRiffWave::ReadHeader() {
    m_bHasFormat = false;
    m_Format = {};
    m_FormatExtra.clear();
    const uint64_t nFileSize = m_Bytes.size();
    if (nFileSize < kFirstChunk || ReadU32(0) != kIdRiff || ReadU32(8) != kIdWave)
        return plat::kFail;
    m_nRiffEnd = std::min<uint64_t>(kChunkHeader + ReadU32(4), nFileSize);

    uint64_t nFmt = 0;
    uint32_t nFmtSize = 0;
    if (!FindChunk(kIdFmt, kFirstChunk, m_nRiffEnd, nFmt, nFmtSize) || nFmtSize < kPcmFormatSize)
        return plat::kFail;
    const uint64_t nFmtPresent = std::min<uint64_t>(nFmtSize, nFileSize - nFmt);
    if (nFmtPresent < kPcmFormatSize)
        return plat::kFail;
    WaveFormatEx format = {};
    std::memcpy(&format, m_Bytes.data() + nFmt, kPcmFormatSize);

    if (format.wFormatTag != kWaveFormatPcm && nFmtPresent >= sizeof(WaveFormatEx)) {
        // The extra bytes must lie inside the chunk; a 16-byte chunk has none.
        format.cbSize = ReadU16(nFmt + kPcmFormatSize);
        if (sizeof(WaveFormatEx) + uint64_t{format.cbSize} > nFmtPresent)
            return plat::kFail;
        const uint8_t* pExtra = m_Bytes.data() + nFmt + sizeof(WaveFormatEx);
        m_FormatExtra.assign(pExtra, pExtra + format.cbSize);
    }
    m_Format = format;
    m_bHasFormat = true;
    return plat::kOk;
}

plat::HResult CRiffWave::ResetFile() {
    if (m_nMode != kModeRead || !m_bHasFormat)
        return plat::kFail;
    uint64_t nData = 0;
    uint32_t nDeclared = 0;
    if (!FindChunk(kIdData, kFirstChunk, m_nRiffEnd, nData, nDeclared))
        return plat::kFail;
    m_nDataStart = nData;
    m_nDataSize = static_cast<uint32_t>(std::min<uint64_t>(nDeclared, m_Bytes.size() - nData));
    m_nLeft = m_nDataSize;
    return plat::kOk;
}

plat::HResult CRiffWave::Read(uint8_t* pBuffer, uint32_t nSize, uint32_t* pRead) {
    if (pBuffer == nullptr || pRead == nullptr)
        return plat::kInvalidArg;
    *pRead = 0;
    if (m_nMode != kModeRead)
        return plat::kFail;
    const uint32_t n = std::min(nSize, m_nLeft);
    if (n > 0)
        std::memcpy(pBuffer, m_Bytes.data() + m_nDataStart + (m_nDataSize - m_nLeft), n);
    m_nLeft -= n;
    *pRead = n;
    return plat::kOk;
}

void CRiffWave::Close() {
    m_Bytes.clear();
    m_Bytes.shrink_to_fit();
    m_nMode = 0;
    m_nRiffEnd = 0;
    m_nDataStart = 0;
    m_nDataSize = 0;
    m_nLeft = 0;
}
