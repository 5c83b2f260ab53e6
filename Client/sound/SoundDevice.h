#pragma once

#include "platform/AudioDevice.h"
#include "platform/Result.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class CRiffWave;
class CSoundClip;
class CSoundStream;
struct WaveFormatEx;

// The sound device: opens the platform's device, hands out its 3D listener
// and makes clips from the wave files of the pack.
class CSoundDevice {
public:
    // Buffer flags (the values the game passes).
    static constexpr uint32_t kBufferCtrl3D = 0x10;
    static constexpr uint32_t kBufferCtrlVolume = 0x80;

    // How a 3D clip is rendered. The platform's device renders every clip the
    // same way; the choice is kept for the callers that record it.
    enum class Sound3DAlgorithm { HrtfFull, NoVirtualization };
    // A success: the clip was made, but without the 3D algorithm asked for.
    // The platform's device renders every clip alike and never gives it.
    static constexpr plat::HResult kNoVirtualization = 0x0878000A;

    CSoundDevice();
    virtual ~CSoundDevice();
    CSoundDevice(const CSoundDevice&) = delete;
    CSoundDevice& operator=(const CSoundDevice&) = delete;

    // Releases an earlier device and opens the default one of the backend
    // (VERHOLT_SOUND), then sets the primary format. kFail without a device.
    plat::HResult Initialize(int nChannels, int nSamplesPerSec, int nBits);
    // Keeps the format the mix is asked for. The platform's device mixes at
    // its own rate and converts every clip, so nothing else changes.
    plat::HResult SetPrimaryBufferFormat(int nChannels, int nSamplesPerSec, int nBits);
    // The device's one listener.
    plat::HResult Get3DListener(plat::AudioDevice** ppListener);
    // A clip of the wave file at pszPath in the pack with nCount buffers.
    // kNotInitialized without a device, kInvalidArg for no path or no
    // buffers, kFail for a missing, malformed or empty wave.
    plat::HResult CreateSound(std::unique_ptr<CSoundClip>& pClip, const char* pszPath, uint32_t dwFlags,
                              Sound3DAlgorithm algorithm, int nCount);
    // The same from a wave file read from an open file (from its current
    // position), and from samples in memory in the given format.
    plat::HResult CreateSoundFromHandle(std::unique_ptr<CSoundClip>& pClip, std::FILE* pFile,
                                        uint32_t dwFlags, Sound3DAlgorithm algorithm, int nCount);
    plat::HResult CreateSoundFromMemory(std::unique_ptr<CSoundClip>& pClip, const void* pData, uint32_t nSize,
                                        const WaveFormatEx* pFormat, uint32_t dwFlags,
                                        Sound3DAlgorithm algorithm, int nCount);
    // A stream of the wave file named on disk (or a built-in wave of that
    // name): nNotifyCount blocks of nNotifySize bytes, refilled by
    // CSoundStream::HandleNotification.
    plat::HResult CreateStreamingSound(std::unique_ptr<CSoundStream>& pStream, const char* pszFileName,
                                       uint32_t dwFlags, Sound3DAlgorithm algorithm, int nNotifyCount,
                                       uint32_t nNotifySize);

    plat::AudioDevice* GetAudioDevice() const { return m_pDevice.get(); }
    // The device for the music: the open one, else the default one opened
    // now (2 channels, 22050 Hz, 16 bits); null when there is none.
    plat::AudioDevice* OpenMusicDevice();
    const plat::AudioFormat& GetPrimaryFormat() const { return m_PrimaryFormat; }

protected:
    void ReleaseDevice();

private:
    plat::HResult CreateSoundFromWave(std::unique_ptr<CSoundClip>& pClip, std::unique_ptr<CRiffWave> pWave,
                                      uint32_t dwFlags, int nCount);

private:
    std::unique_ptr<plat::AudioDevice> m_pDevice;
    plat::AudioFormat m_PrimaryFormat;
};
