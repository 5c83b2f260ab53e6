/*
 * Reads and writes RIFF wave files, and keeps a locked list of built-in waves that Open can fall
 * back to. For reading, the input is copied into m_Bytes, ReadHeader checks the tags and takes the
 * format, ResetFile finds the samples, and Read hands them out while m_nLeft counts down. For
 * writing, Open puts out a header with provisional sizes, ResetFile begins the data chunk, Write
 * appends to it, and Close goes back to fill in the sizes. m_nMode keeps the two paths apart, and
 * the public open calls begin with Close, so one object can be used again.
 */
#include "sound/RiffWave.h"

#include "platform/DiskPath.h"
#include "platform/Log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// Puts the first character in the lowest byte, so "RIFF" becomes 0x46464952. That is what ReadU32
// gets from those four bytes on a little-endian machine, so tags compare as plain integers.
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
constexpr uint32_t kIdFact = FourCc("fact");
constexpr uint32_t kPcmFormatSize = 16;
constexpr size_t kMaxWaveFile = size_t{256} << 20;

// Name and type are folded when stored, so a lookup can compare them exactly. The bytes are only a
// view of the caller's memory.
struct WaveResource {
    std::string name; // upper case
    std::string type;
    std::span<const uint8_t> bytes;
};

// A static inside a function is built on first use, so a wave can be registered from another
// file's static initializer.
std::mutex& WaveResourceLock() {
    static std::mutex s_lock;
    return s_lock;
}

std::vector<WaveResource>& WaveResources() {
    static std::vector<WaveResource> s_resources;
    return s_resources;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char above 127 can have.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool PutU32At(std::FILE* pFile, uint64_t nOffset, uint32_t nValue) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(nValue), static_cast<uint8_t>(nValue >> 8),
                              static_cast<uint8_t>(nValue >> 16), static_cast<uint8_t>(nValue >> 24)};
    return std::fseek(pFile, static_cast<long>(nOffset), SEEK_SET) == 0 &&
           std::fwrite(bytes, 1, sizeof(bytes), pFile) == sizeof(bytes);
}

// Size 0 succeeds without touching pData, which lets WriteHeader pass a null pointer when there
// are no extra bytes.
bool PutBytes(std::FILE* pFile, const void* pData, size_t nSize) {
    return nSize == 0 || std::fwrite(pData, 1, nSize, pFile) == nSize;
}

bool PutChunkHeader(std::FILE* pFile, uint32_t nId, uint32_t nSize) {
    const uint32_t header[2] = {nId, nSize};
    return PutBytes(pFile, header, sizeof(header));
}

} // namespace

void RegisterWaveResource(std::string_view name, std::string_view type, std::span<const uint8_t> bytes) {
    std::lock_guard guard(WaveResourceLock());
    WaveResources().push_back({UpperAscii(name), UpperAscii(type), bytes});
}

void ClearWaveResources() {
    std::lock_guard guard(WaveResourceLock());
    WaveResources().clear();
}

// The first match wins, so a later registration of the same name and type stays hidden behind the
// earlier one.
std::span<const uint8_t> FindWaveResource(std::string_view name, std::string_view type) {
    const std::string key = UpperAscii(name), kind = UpperAscii(type);
    std::lock_guard guard(WaveResourceLock());
    for (const WaveResource& resource : WaveResources()) {
        if (resource.name == key && resource.type == kind)
            return resource.bytes;
    }
    return {};
}

CRiffWave::CRiffWave() = default;

// The result of Close is lost here. A writer that must know whether the sizes reached the disk has
// to call Close itself.
CRiffWave::~CRiffWave() {
    Close();
}

// Does no bounds check: the caller must know that nOffset + 4 lies within m_Bytes. The memcpy
// allows offsets that are not aligned.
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

// nEnd must not lie beyond m_Bytes, as each header before it is read unchecked. The size handed
// back is the file's own claim, so callers have to cut it to the bytes present.
bool CRiffWave::FindChunk(uint32_t nId, uint64_t nStart, uint64_t nEnd, uint64_t& nDataOffset,
                          uint32_t& nDeclaredSize) const {
    // The position has 64 bits, so a huge claimed size moves it past nEnd and ends the search
    // instead of wrapping. A chunk at 12 with size 3 puts the next one at 12 + 8 + 3 + 1 = 24.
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
    return OpenRead();
}

// Expects m_Bytes to be filled. The mode is set first because ResetFile refuses to work without
// it, and a failure drops the copied bytes again.
plat::HResult CRiffWave::OpenRead() {
    m_nMode = kModeRead;
    plat::HResult hr = ReadHeader();
    if (plat::Succeeded(hr))
        hr = ResetFile();
    if (plat::Failed(hr))
        Close();
    return hr;
}

plat::HResult CRiffWave::Open(const char* pszFileName, const WaveFormatEx* pFormat, int nMode,
                              std::span<const uint8_t> formatExtra) {
    Close();
    if (pszFileName == nullptr)
        return plat::kInvalidArg;
    if (nMode == kModeWrite) {
        if (pFormat == nullptr)
            return plat::kInvalidArg;
        const std::string path = plat::ResolveDiskPath(pszFileName);
        m_pWriteFile = std::fopen(path.c_str(), "w+b");
        if (m_pWriteFile == nullptr) {
            plat::LogLine("wave: cannot create %s", path.c_str());
            return plat::kFail;
        }
        m_nMode = kModeWrite;
        // The order matters: ResetFile starts the data chunk, and after that WriteHeader refuses
        // to run.
        plat::HResult hr = WriteHeader(*pFormat, formatExtra);
        if (plat::Succeeded(hr))
            hr = ResetFile();
        if (plat::Failed(hr)) {
            // Closed directly, since Close would try to patch sizes into a file whose header is
            // incomplete. Positions left over are cleared by the Close that begins the next open.
            std::fclose(m_pWriteFile);
            m_pWriteFile = nullptr;
            m_nMode = 0;
        }
        return hr;
    }
    if (nMode != kModeRead)
        return plat::kInvalidArg;
    std::error_code error;
    // The error_code form reports trouble as false instead of throwing. Besides a missing file, a
    // directory, a failed read or an empty file also leads to the built-in wave.
    const bool bOnDisk = std::filesystem::is_regular_file(plat::ResolveDiskPath(pszFileName), error);
    if (!bOnDisk || !plat::ReadDiskFile(pszFileName, m_Bytes, kMaxWaveFile) || m_Bytes.empty()) {
        // No such file: the built-in wave of that name.
        std::span<const uint8_t> resource = FindWaveResource(pszFileName, "WAVE");
        if (resource.empty())
            resource = FindWaveResource(pszFileName, "WAV");
        if (resource.empty())
            return plat::kFail;
        m_Bytes.assign(resource.begin(), resource.end());
    }
    return OpenRead();
}

plat::HResult CRiffWave::OpenFromHandle(std::FILE* pFile) {
    Close();
    if (pFile == nullptr)
        return plat::kInvalidArg;
    uint8_t chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), pFile)) > 0) {
        // Tested before the insert, so m_Bytes never grows past the limit.
        if (m_Bytes.size() + n > kMaxWaveFile) {
            m_Bytes.clear();
            return plat::kFail;
        }
        m_Bytes.insert(m_Bytes.end(), chunk, chunk + n);
    }
    if (m_Bytes.empty())
        return plat::kFail;
    return OpenRead();
}

plat::HResult CRiffWave::OpenFromSamples(const void* pData, uint32_t nSize, const WaveFormatEx& format) {
    Close();
    if (pData == nullptr || nSize == 0)
        return plat::kInvalidArg;
    const auto* p = static_cast<const uint8_t*>(pData);
    m_Bytes.assign(p, p + nSize);
    m_nMode = kModeRead;
    // Makes ResetFile take all of m_Bytes as samples from offset 0 instead of searching for a
    // chunk. Mode and format must also be set before that call, or it fails.
    m_bRaw = true;
    m_Format = format;
    m_Format.cbSize = 0;
    m_bHasFormat = true;
    return ResetFile();
}

plat::HResult CRiffWave::ReadHeader() {
    m_bHasFormat = false;
    m_Format = {};
    m_FormatExtra.clear();
    const uint64_t nFileSize = m_Bytes.size();
    if (nFileSize < kFirstChunk || ReadU32(0) != kIdRiff || ReadU32(8) != kIdWave)
        return plat::kFail;
    // The RIFF size leaves out its own 8-byte header: 992 means an end at 1000. A 1000-byte file
    // that claims 5000 is cut to 1000.
    m_nRiffEnd = std::min<uint64_t>(kChunkHeader + ReadU32(4), nFileSize);

    uint64_t nFmt = 0;
    uint32_t nFmtSize = 0;
    if (!FindChunk(kIdFmt, kFirstChunk, m_nRiffEnd, nFmt, nFmtSize) || nFmtSize < kPcmFormatSize)
        return plat::kFail;
    // FindChunk returns an offset no greater than the file size, so the subtraction cannot wrap.
    // With the data at 20 in a 40-byte file, at most 20 bytes count as present.
    const uint64_t nFmtPresent = std::min<uint64_t>(nFmtSize, nFileSize - nFmt);
    if (nFmtPresent < kPcmFormatSize)
        return plat::kFail;
    WaveFormatEx format = {};
    // Only the common 16 bytes are copied, so cbSize stays 0 unless the branch below reads it.
    std::memcpy(&format, m_Bytes.data() + nFmt, kPcmFormatSize);

    if (format.wFormatTag != kWaveFormatPcm && nFmtPresent >= sizeof(WaveFormatEx)) {
        // The extra bytes must lie inside the chunk; a 16-byte chunk has none.
        format.cbSize = ReadU16(nFmt + kPcmFormatSize);
        // Added in 64 bits against the bytes really present: a 50-byte chunk can hold a cbSize of
        // 32, while 33 is refused.
        if (sizeof(WaveFormatEx) + uint64_t{format.cbSize} > nFmtPresent)
            return plat::kFail;
        const uint8_t* pExtra = m_Bytes.data() + nFmt + sizeof(WaveFormatEx);
        m_FormatExtra.assign(pExtra, pExtra + format.cbSize);
    }
    // Stored only after all checks, so a header that is refused leaves GetFormat returning null.
    m_Format = format;
    m_bHasFormat = true;
    return plat::kOk;
}

plat::HResult CRiffWave::ResetFile() {
    if (m_nMode == kModeWrite) {
        if (m_pWriteFile == nullptr)
            return plat::kFail;
        // In write mode only the first call does anything; later ones neither go back nor drop
        // samples.
        if (m_nWriteDataStart != 0)
            return plat::kOk;
        // The size of 0 is a placeholder that Close overwrites, 4 bytes before the first sample.
        // For PCM the header takes 48 bytes, so the samples begin at 56.
        if (std::fseek(m_pWriteFile, 0, SEEK_END) != 0 || !PutChunkHeader(m_pWriteFile, kIdData, 0))
            return plat::kFail;
        m_nWriteDataStart = static_cast<uint64_t>(std::ftell(m_pWriteFile));
        m_nWritten = 0;
        return plat::kOk;
    }
    if (m_nMode != kModeRead || !m_bHasFormat)
        return plat::kFail;
    if (m_bRaw) {
        m_nDataStart = 0;
        m_nDataSize = static_cast<uint32_t>(m_Bytes.size());
        m_nLeft = m_nDataSize;
        return plat::kOk;
    }
    uint64_t nData = 0;
    uint32_t nDeclared = 0;
    if (!FindChunk(kIdData, kFirstChunk, m_nRiffEnd, nData, nDeclared))
        return plat::kFail;
    m_nDataStart = nData;
    // Cut to the bytes in the file, so Read can copy anything within m_nDataSize without a further
    // check.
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
    // The part already read is m_nDataSize - m_nLeft, which gives the source offset below. With
    // 100 bytes of samples, calls for 60 return 60, 40 and then 0; the end is kOk with a count of
    // 0, not a failure.
    const uint32_t n = std::min(nSize, m_nLeft);
    if (n > 0)
        std::memcpy(pBuffer, m_Bytes.data() + m_nDataStart + (m_nDataSize - m_nLeft), n);
    m_nLeft -= n;
    *pRead = n;
    return plat::kOk;
}

plat::HResult CRiffWave::WriteHeader(const WaveFormatEx& format, std::span<const uint8_t> extra) {
    // The samples follow the header once they have begun.
    if (m_nMode != kModeWrite || m_pWriteFile == nullptr || m_nWriteDataStart != 0)
        return plat::kFail;
    const bool bPcm = format.wFormatTag == kWaveFormatPcm;
    // cbSize has only 16 bits, so a longer block could not be described in the header.
    if (!bPcm && extra.size() > 0xFFFF)
        return plat::kInvalidArg;
    WaveFormatEx header = format;
    header.cbSize = static_cast<uint16_t>(bPcm ? 0 : extra.size());
    // 32 extra bytes give 18 + 32 = 50, while PCM leaves out cbSize and stays at 16.
    const uint32_t nFmtSize =
        bPcm ? kPcmFormatSize : static_cast<uint32_t>(sizeof(WaveFormatEx) + extra.size());
    const uint32_t nMinusOne = 0xFFFFFFFFu;
    bool ok = std::fseek(m_pWriteFile, 0, SEEK_SET) == 0 && PutChunkHeader(m_pWriteFile, kIdRiff, 0) &&
              PutBytes(m_pWriteFile, &kIdWave, 4) && PutChunkHeader(m_pWriteFile, kIdFmt, nFmtSize) &&
              PutBytes(m_pWriteFile, &header, bPcm ? kPcmFormatSize : sizeof(WaveFormatEx)) &&
              PutBytes(m_pWriteFile, bPcm ? nullptr : extra.data(), bPcm ? 0 : extra.size());
    // 3 extra bytes make a chunk of 21, so one pad byte puts "fact" on an even offset. The pad is
    // not counted in nFmtSize.
    if (ok && (nFmtSize & 1u) != 0)
        ok = PutBytes(m_pWriteFile, "", 1);
    ok = ok && PutChunkHeader(m_pWriteFile, kIdFact, 4);
    // Noted before the value is written, because Close needs the place where it starts: 44 for
    // PCM.
    if (ok)
        m_nFactValue = static_cast<uint64_t>(std::ftell(m_pWriteFile));
    ok = ok && PutBytes(m_pWriteFile, &nMinusOne, 4);
    if (!ok)
        return plat::kFail;
    m_Format = header;
    m_bHasFormat = true;
    return plat::kOk;
}

plat::HResult CRiffWave::Write(uint32_t nSize, const uint8_t* pData, uint32_t* pWritten) {
    if (pData == nullptr || pWritten == nullptr)
        return plat::kInvalidArg;
    *pWritten = 0;
    // A data start of 0 means that ResetFile has not begun the data chunk yet.
    if (m_nMode != kModeWrite || m_pWriteFile == nullptr || m_nWriteDataStart == 0)
        return plat::kFail;
    // The chunk sizes are 32 bits.
    if (m_nWritten + nSize > 0xFFFFFFF0u - m_nWriteDataStart)
        return plat::kFail;
    if (std::fseek(m_pWriteFile, static_cast<long>(m_nWriteDataStart + m_nWritten), SEEK_SET) != 0)
        return plat::kFail;
    const size_t n = std::fwrite(pData, 1, nSize, m_pWriteFile);
    // A short write still counts the bytes that went out, so a later Write goes on after them and
    // Close records their true number, although this call fails.
    m_nWritten += n;
    *pWritten = static_cast<uint32_t>(n);
    return n == nSize ? plat::kOk : plat::kFail;
}

plat::HResult CRiffWave::Close() {
    plat::HResult hr = plat::kOk;
    if (m_nMode == kModeWrite && m_pWriteFile != nullptr) {
        bool ok = true;
        if (m_nWriteDataStart != 0) {
            uint64_t nEnd = m_nWriteDataStart + m_nWritten;
            // The pad byte counts in the RIFF size but not in the data size. With samples from 56
            // and 101 bytes written, nEnd goes from 157 to 158, the data size is 101 and the RIFF
            // size is 150.
            if ((m_nWritten & 1u) != 0) {
                ok = std::fseek(m_pWriteFile, static_cast<long>(nEnd), SEEK_SET) == 0 &&
                     PutBytes(m_pWriteFile, "", 1);
                ++nEnd;
            }
            ok = ok && PutU32At(m_pWriteFile, m_nWriteDataStart - 4, static_cast<uint32_t>(m_nWritten));
            ok = ok && PutU32At(m_pWriteFile, 4, static_cast<uint32_t>(nEnd - kChunkHeader));
        }
        if (m_nFactValue != 0)
            ok = ok && PutU32At(m_pWriteFile, m_nFactValue, 0);
        // Buffered bytes may reach the disk only now, so a failing fclose makes the whole Close
        // fail.
        if (std::fclose(m_pWriteFile) != 0)
            ok = false;
        m_pWriteFile = nullptr;
        hr = ok ? plat::kOk : plat::kFail;
    }
    // Cleared in either mode, since a nonzero start would make the next WriteHeader refuse and
    // ResetFile skip its data header.
    m_nWriteDataStart = 0;
    m_nFactValue = 0;
    m_nWritten = 0;
    m_bRaw = false;
    CloseRead();
    return hr;
}

// Close runs this for both modes, and it is what sets m_nMode back to 0. The format members are
// not touched, so GetFormat keeps its answer until the next header or sample format is taken.
void CRiffWave::CloseRead() {
    m_Bytes.clear();
    // clear alone keeps the memory reserved; this asks for it to be given back.
    m_Bytes.shrink_to_fit();
    m_nMode = 0;
    m_nRiffEnd = 0;
    m_nDataStart = 0;
    m_nDataSize = 0;
    m_nLeft = 0;
}
