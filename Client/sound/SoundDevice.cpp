/*
 * Owns the platform audio device and turns wave data into clips and streams that play on it. The
 * clip makers check the device and their arguments, read their source (a pack file, an open file
 * or bare samples) into a CRiffWave and meet in CreateSoundFromWave, which makes the buffers and
 * hands the wave to the new clip. The streaming maker gives its wave to a CSoundStream instead,
 * which goes on reading it during play. The makers return kNotInitialized until Initialize or
 * OpenMusicDevice has opened a device.
 */
#include "sound/SoundDevice.h"

#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "sound/RiffWave.h"
#include "sound/SoundClip.h"
#include "sound/SoundStream.h"

CSoundDevice::CSoundDevice() = default;

CSoundDevice::~CSoundDevice() = default;

void CSoundDevice::ReleaseDevice() {
    m_pDevice.reset();
}

plat::HResult CSoundDevice::Initialize(int nChannels, int nSamplesPerSec, int nBits) {
    // The old device goes before the new one is opened, so a failed opening leaves no device at
    // all. Raw pointers handed out earlier by Get3DListener or GetAudioDevice end here and must be
    // fetched again.
    ReleaseDevice();
    m_pDevice = plat::OpenAudioDevice(plat::AudioBackendFromEnvironment());
    if (m_pDevice == nullptr)
        return plat::kFail;
    // The result can be ignored: the call fails only without a device, which the check above has
    // ruled out.
    SetPrimaryBufferFormat(nChannels, nSamplesPerSec, nBits);
    return plat::kOk;
}

plat::AudioDevice* CSoundDevice::OpenMusicDevice() {
    // An open device is returned as it is, whatever its primary format, so starting the music does
    // not cut off clips made on it.
    if (m_pDevice == nullptr)
        Initialize(2, 22050, 16);
    return m_pDevice.get();
}

plat::HResult CSoundDevice::SetPrimaryBufferFormat(int nChannels, int nSamplesPerSec, int nBits) {
    if (m_pDevice == nullptr)
        return plat::kNotInitialized;
    plat::AudioFormat format;
    format.formatTag = kWaveFormatPcm;
    format.channels = static_cast<uint16_t>(nChannels);
    format.samplesPerSec = static_cast<uint32_t>(nSamplesPerSec);
    format.bitsPerSample = static_cast<uint16_t>(nBits);
    // Bytes per sample frame: 16 bits and 2 channels give 16 / 8 * 2 = 4, and at 22050 Hz the next
    // line gives 88200 bytes per second.
    format.blockAlign = static_cast<uint16_t>(nBits / 8 * nChannels);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    m_PrimaryFormat = format;
    return plat::kOk;
}

// The device itself acts as the listener. The pointer is borrowed and lasts only as long as the
// device; on failure *ppListener is left untouched.
plat::HResult CSoundDevice::Get3DListener(plat::AudioDevice** ppListener) {
    if (ppListener == nullptr)
        return plat::kInvalidArg;
    if (m_pDevice == nullptr)
        return plat::kNotInitialized;
    *ppListener = m_pDevice.get();
    return plat::kOk;
}

namespace {

plat::AudioFormat AudioFormatOf(const WaveFormatEx& wave) {
    plat::AudioFormat format;
    format.formatTag = wave.wFormatTag;
    format.channels = wave.nChannels;
    format.samplesPerSec = wave.nSamplesPerSec;
    format.avgBytesPerSec = wave.nAvgBytesPerSec;
    format.blockAlign = wave.nBlockAlign;
    format.bitsPerSample = wave.wBitsPerSample;
    return format;
}

} // namespace

// Takes the wave over even when it fails, but assigns pClip only on success, so a failed call
// leaves the caller's clip as it was. m_pDevice is not checked here; the callers have done so.
plat::HResult CSoundDevice::CreateSoundFromWave(std::unique_ptr<CSoundClip>& pClip,
                                                std::unique_ptr<CRiffWave> pWave, uint32_t dwFlags,
                                                int nCount) {
    if (pWave->GetSize() == 0)
        return plat::kFail;
    std::unique_ptr<plat::AudioClip> pBuffers;
    // The buffers are sized for the whole wave. Of the flags only the 3D bit counts: 0x90 & 0x10
    // is not zero and asks for a 3D clip, while 0x80 alone does not.
    const plat::HResult hr = m_pDevice->CreateClip(AudioFormatOf(*pWave->GetFormat()), pWave->GetSize(),
                                                   nCount, (dwFlags & kBufferCtrl3D) != 0, pBuffers);
    if (plat::Failed(hr))
        return hr;
    pClip = std::make_unique<CSoundClip>(std::move(pBuffers), std::move(pWave));
    return plat::kOk;
}

plat::HResult CSoundDevice::CreateSound(std::unique_ptr<CSoundClip>& pClip, const char* pszPath,
                                        uint32_t dwFlags, Sound3DAlgorithm, int nCount) {
    if (m_pDevice == nullptr)
        return plat::kNotInitialized;
    if (pszPath == nullptr || nCount <= 0)
        return plat::kInvalidArg;

    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return plat::kFail;
    auto pWave = std::make_unique<CRiffWave>();
    // Stays the result for a pack entry without data, which never reaches the wave parser.
    plat::HResult hr = plat::kFail;
    if (pFile->m_pData != nullptr && pFile->m_nSize > 0)
        hr = pWave->OpenFromMemory(pFile->m_pData, static_cast<uint32_t>(pFile->m_nSize));
    // Closed before the result is looked at, so that a malformed wave does not leave the pack file
    // open.
    g_FileManager.CloseDataFile(pFile);
    if (plat::Failed(hr))
        return hr;
    return CreateSoundFromWave(pClip, std::move(pWave), dwFlags, nCount);
}

// Does not close pFile. CSoundSlot::LoadFromHandle relies on that when it seeks back and reads the
// same file a second time.
plat::HResult CSoundDevice::CreateSoundFromHandle(std::unique_ptr<CSoundClip>& pClip, std::FILE* pFile,
                                                  uint32_t dwFlags, Sound3DAlgorithm, int nCount) {
    if (m_pDevice == nullptr)
        return plat::kNotInitialized;
    if (pFile == nullptr || nCount <= 0)
        return plat::kInvalidArg;
    auto pWave = std::make_unique<CRiffWave>();
    const plat::HResult hr = pWave->OpenFromHandle(pFile);
    if (plat::Failed(hr))
        return hr;
    return CreateSoundFromWave(pClip, std::move(pWave), dwFlags, nCount);
}

// The samples carry no header, so the format has to come from the caller.
plat::HResult CSoundDevice::CreateSoundFromMemory(std::unique_ptr<CSoundClip>& pClip, const void* pData,
                                                  uint32_t nSize, const WaveFormatEx* pFormat,
                                                  uint32_t dwFlags, Sound3DAlgorithm, int nCount) {
    if (m_pDevice == nullptr)
        return plat::kNotInitialized;
    if (pData == nullptr || pFormat == nullptr || nCount <= 0)
        return plat::kInvalidArg;
    auto pWave = std::make_unique<CRiffWave>();
    const plat::HResult hr = pWave->OpenFromSamples(pData, nSize, *pFormat);
    if (plat::Failed(hr))
        return hr;
    return CreateSoundFromWave(pClip, std::move(pWave), dwFlags, nCount);
}

plat::HResult CSoundDevice::CreateStreamingSound(std::unique_ptr<CSoundStream>& pStream,
                                                 const char* pszFileName, uint32_t, Sound3DAlgorithm,
                                                 int nNotifyCount, uint32_t nNotifySize) {
    if (m_pDevice == nullptr)
        return plat::kNotInitialized;
    if (pszFileName == nullptr || nNotifyCount <= 0 || nNotifySize == 0)
        return plat::kInvalidArg;
    auto pWave = std::make_unique<CRiffWave>();
    // The name goes straight to the wave reader and not through g_FileManager as in CreateSound.
    plat::HResult hr = pWave->Open(pszFileName, nullptr, CRiffWave::kModeRead);
    if (plat::Failed(hr))
        return hr;
    std::unique_ptr<plat::AudioStream> pBlocks;
    // CreateStream takes the block size before the count, the reverse of this method's own
    // parameters. A count of 4 and a size of 8192 ask for a ring of 32768 bytes.
    hr = m_pDevice->CreateStream(AudioFormatOf(*pWave->GetFormat()), nNotifySize, nNotifyCount, pBlocks);
    if (plat::Failed(hr))
        return hr;
    // The constructor already fills the free blocks from the wave, so the stream can be played as
    // soon as it is returned.
    pStream = std::make_unique<CSoundStream>(std::move(pBlocks), std::move(pWave));
    return plat::kOk;
}
