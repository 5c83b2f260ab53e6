#pragma once

#include "platform/AudioDevice.h"
#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

class CRiffWave;

// One wave in a set of buffers (the voices of a platform clip) so that the
// same sound can play several times at once. Owns the wave it was filled from.
class CSoundClip {
public:
    // Play flag: play looping until stopped.
    static constexpr uint32_t kPlayLooping = 1;
    // Where a positioned play sounds from: the distances around the point.
    static constexpr float kMinDistance = 1.0f;
    static constexpr float kMaxDistance = 1.2f;

    // Fills the buffers from the wave (without repeat) and rewinds them.
    CSoundClip(std::unique_ptr<plat::AudioClip> pBuffers, std::unique_ptr<CRiffWave> pWave);
    virtual ~CSoundClip();
    CSoundClip(const CSoundClip&) = delete;
    CSoundClip& operator=(const CSoundClip&) = delete;

    // Plays a free buffer from its start (a random one when all play), at the
    // position when one is given, with the volume in hundredths of a decibel.
    // The priority is not used by the device.
    plat::HResult Play(uint32_t dwPriority, uint32_t dwFlags, const plat::Vec3* pPosition, int32_t nVolume);
    // Stops every buffer; the results OR-ed.
    plat::HResult Stop();
    // Every buffer to its first sample.
    plat::HResult Reset();
    bool IsPlaying();
    // The first buffer that does not play; when all play, one chosen with the
    // game's random generator. -1 when there is none.
    int GetFreeBuffer();
    // The device never loses a buffer: nothing to restore. 1 (nothing was
    // lost, bRestored false) for a buffer of the clip, kInvalidArg otherwise.
    plat::HResult RestoreBuffer(int nBuffer, bool& bRestored) const;
    // Copies the wave into the buffers from its start. A wave shorter than the
    // buffer is repeated (bRepeat) or followed by silence; an empty wave
    // leaves the buffers as they were.
    plat::HResult FillBuffer(bool bRepeat);

    int GetCount() const { return m_nCount; }
    const CRiffWave* GetWave() const { return m_pWave.get(); }
    uint32_t GetBufferSize() const { return m_dwBufferSize; }
    // The buffer of the last positioned play (-1 before one) and its place.
    int Get3DBufferIndex() const { return m_n3DBuffer; }
    const plat::AudioSource3D& Get3DParams() const { return m_3DParams; }

private:
    std::unique_ptr<plat::AudioClip> m_pBuffers;
    uint32_t m_dwBufferSize;
    int m_nCount;
    std::unique_ptr<CRiffWave> m_pWave;
    int m_n3DBuffer = -1;
    plat::AudioSource3D m_3DParams;
};
