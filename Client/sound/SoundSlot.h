#pragma once

#include "platform/AudioDevice.h"
#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class CSoundClip;
class CSoundDevice;

// One sound number: its clip (null until loaded) and the listener block that
// is written into the device's listener before each of its plays.
class CSoundSlot {
public:
    CSoundSlot();
    ~CSoundSlot();
    CSoundSlot(const CSoundSlot&) = delete;
    CSoundSlot& operator=(const CSoundSlot&) = delete;

    // Keeps the device, takes its listener with the position at the origin,
    // drops an earlier clip. kNotInitialized without a device.
    plat::HResult Init(CSoundDevice* pDevice);
    // Makes the clip from a wave of the pack with nCount copies (the full
    // HRTF algorithm first, then none). kNotInitialized before Init, kFail
    // when the clip cannot be made.
    plat::HResult Load(const char* pszFileName, uint32_t dwFlags, int nCount);
    // The same for a wave file read from an open file. A 3D sound must be
    // mono PCM (kFail otherwise); it is made again without virtualisation
    // only when the first result says the algorithm was not available.
    plat::HResult LoadFromHandle(std::FILE* pFile, uint32_t dwFlags, int nCount);
    plat::HResult Play(uint32_t dwFlags, const plat::Vec3* pPosition, int32_t nVolume);
    plat::HResult Stop();
    // Stops and drops the clip; back to the constructed state.
    void Release();
    // Writes the listener block into the device's listener.
    plat::HResult ApplyListener();

    int m_bInitialized = 0;
    int m_bHrtf = 0; // 1: the clip was made with the full HRTF algorithm
    CSoundDevice* m_pDevice = nullptr;
    plat::AudioDevice* m_pListener = nullptr;
    plat::AudioListener m_ListenerParams;
    std::unique_ptr<CSoundClip> m_pClip;
    bool m_bLoadFailureLogged = false;
};
