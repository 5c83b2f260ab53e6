#include "sound/SoundDevice.h"

#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "sound/RiffWave.h"
#include "sound/SoundClip.h"

CSoundDevice::CSoundDevice() = default;

CSoundDevice::~CSoundDevice() = default;

void CSoundDevice::ReleaseDevice() {
    m_pDevice.reset();
}

plat::HResult CSoundDevice::Initialize(int nChannels, int nSamplesPerSec, int nBits) {
    ReleaseDevice();
    m_pDevice = plat::OpenAudioDevice(plat::AudioBackendFromEnvironment());
    if (m_pDevice == nullptr)
        return plat::kFail;
    SetPrimaryBufferFormat(nChannels, nSamplesPerSec, nBits);
    return plat::kOk;
}

plat::HResult CSoundDevice::SetPrimaryBufferFormat(int nChannels, int nSamplesPerSec, int nBits) {
    if (m_pDevice == nullptr)
        return plat::kNotInitialized;
    plat::AudioFormat format;
    format.formatTag = kWaveFormatPcm;
    format.channels = static_cast<uint16_t>(nChannels);
    format.samplesPerSec = static_cast<uint32_t>(nSamplesPerSec);
    format.bitsPerSample = static_cast<uint16_t>(nBits);
    format.blockAlign = static_cast<uint16_t>(nBits / 8 * nChannels);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    m_PrimaryFormat = format;
    return plat::kOk;
}

plat::HResult CSoundDevice::Get3DListener(plat::AudioDevice** ppListener) {
    if (ppListener == nullptr)
        return plat::kInvalidArg;
    if (m_pDevice == nullptr)
        return plat::kNotInitialized;
    *ppListener = m_pDevice.get();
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
    plat::HResult hr = plat::kFail;
    if (pFile->m_pData != nullptr && pFile->m_nSize > 0)
        hr = pWave->OpenFromMemory(pFile->m_pData, static_cast<uint32_t>(pFile->m_nSize));
    g_FileManager.CloseDataFile(pFile);
    if (plat::Failed(hr))
        return hr;
    if (pWave->GetSize() == 0)
        return plat::kFail;

    const WaveFormatEx& wave = *pWave->GetFormat();
    plat::AudioFormat format;
    format.formatTag = wave.wFormatTag;
    format.channels = wave.nChannels;
    format.samplesPerSec = wave.nSamplesPerSec;
    format.avgBytesPerSec = wave.nAvgBytesPerSec;
    format.blockAlign = wave.nBlockAlign;
    format.bitsPerSample = wave.wBitsPerSample;
    std::unique_ptr<plat::AudioClip> pBuffers;
    hr = m_pDevice->CreateClip(format, pWave->GetSize(), nCount, (dwFlags & kBufferCtrl3D) != 0, pBuffers);
    if (plat::Failed(hr))
        return hr;
    pClip = std::make_unique<CSoundClip>(std::move(pBuffers), std::move(pWave));
    return plat::kOk;
}
