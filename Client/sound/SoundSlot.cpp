/*
 * Carries one sound from binding to playing: Init ties the slot to a device and its listener, a
 * load makes the clip, and Play and Stop pass through to that clip. Init drops an existing clip,
 * so it has to come before the load. Slots keep their own listener blocks but write them into the
 * one listener of the device, so ApplyListener belongs right before Play, or the sound is heard
 * with another slot's settings.
 */
#include "sound/SoundSlot.h"

#include "sound/RiffWave.h"
#include "sound/SoundClip.h"
#include "sound/SoundDevice.h"

CSoundSlot::CSoundSlot() = default;

CSoundSlot::~CSoundSlot() {
    Release();
}

plat::HResult CSoundSlot::Init(CSoundDevice* pDevice) {
    if (pDevice == nullptr)
        return plat::kNotInitialized;
    m_pDevice = pDevice;
    const plat::HResult hr = pDevice->Get3DListener(&m_pListener);
    if (plat::Failed(hr))
        return hr;
    // The device's current values are read first, so that the fields not set here keep them; only
    // the position is moved.
    m_pListener->GetListener(m_ListenerParams);
    m_ListenerParams.position = {0.0f, 0.0f, 0.0f};
    m_pListener->SetListener(m_ListenerParams);
    if (m_pClip != nullptr) {
        m_pClip->Stop();
        m_pClip.reset();
    }
    m_bInitialized = 1;
    return plat::kOk;
}

plat::HResult CSoundSlot::Load(const char* pszFileName, uint32_t dwFlags, int nCount) {
    if (!m_bInitialized || m_pDevice == nullptr)
        return plat::kNotInitialized;
    // The old clip goes first, so a failed load leaves the slot empty and Play then returns
    // kNotInitialized.
    m_pClip.reset();
    plat::HResult hr = m_pDevice->CreateSound(m_pClip, pszFileName, dwFlags,
                                              CSoundDevice::Sound3DAlgorithm::HrtfFull, nCount);
    if (plat::Succeeded(hr)) {
        m_bHrtf = 1;
        return hr;
    }
    hr = m_pDevice->CreateSound(m_pClip, pszFileName, dwFlags,
                                CSoundDevice::Sound3DAlgorithm::NoVirtualization, nCount);
    // Other failure codes are flattened to kFail: the kInvalidArg that CreateSound returns for an
    // nCount of 0 does not reach the caller.
    if (plat::Failed(hr))
        return plat::kFail;
    m_bHrtf = 0;
    return hr;
}

plat::HResult CSoundSlot::LoadFromHandle(std::FILE* pFile, uint32_t dwFlags, int nCount) {
    if (!m_bInitialized || m_pDevice == nullptr)
        return plat::kNotInitialized;
    m_pClip.reset();
    // Reading the wave moves the file position, and a second attempt must start at the same
    // header. The -1 for a null file or a failed ftell rules that attempt out.
    const long nStart = pFile != nullptr ? std::ftell(pFile) : -1;
    plat::HResult hr = m_pDevice->CreateSoundFromHandle(m_pClip, pFile, dwFlags,
                                                        CSoundDevice::Sound3DAlgorithm::HrtfFull, nCount);
    if (plat::Succeeded(hr) && (dwFlags & CSoundDevice::kBufferCtrl3D) != 0) {
        // The format is known only once the wave has been read, so a stereo wave asked for in 3D
        // is made first and then dropped.
        const WaveFormatEx* pFormat = m_pClip->GetWave()->GetFormat();
        if (pFormat == nullptr || pFormat->wFormatTag != kWaveFormatPcm || pFormat->nChannels != 1) {
            m_pClip.reset();
            return plat::kFail;
        }
    }
    // This is a success code, so a clip already exists here and is dropped before the file is read
    // again.
    if (hr == CSoundDevice::kNoVirtualization && nStart >= 0 && std::fseek(pFile, nStart, SEEK_SET) == 0) {
        m_pClip.reset();
        hr = m_pDevice->CreateSoundFromHandle(m_pClip, pFile, dwFlags,
                                              CSoundDevice::Sound3DAlgorithm::NoVirtualization, nCount);
        m_bHrtf = 0;
        return hr;
    }
    m_bHrtf = plat::Succeeded(hr) ? 1 : 0;
    return hr;
}

plat::HResult CSoundSlot::Play(uint32_t dwFlags, const plat::Vec3* pPosition, int32_t nVolume) {
    if (m_pClip == nullptr)
        return plat::kNotInitialized;
    return m_pClip->Play(0, dwFlags, pPosition, nVolume);
}

plat::HResult CSoundSlot::Stop() {
    if (m_pClip == nullptr)
        return plat::kNotInitialized;
    return m_pClip->Stop();
}

plat::HResult CSoundSlot::ApplyListener() {
    if (m_pListener == nullptr)
        return plat::kNotInitialized;
    return m_pListener->SetListener(m_ListenerParams);
}

// May be called more than once: the destructor runs it again after an explicit call and then finds
// nothing left to stop.
void CSoundSlot::Release() {
    if (m_pClip != nullptr) {
        m_pClip->Stop();
        m_pClip.reset();
    }
    m_bInitialized = 0;
    m_bHrtf = 0;
    m_pDevice = nullptr;
    m_pListener = nullptr;
    m_ListenerParams = {};
}
