/*
 * Plays one wave through a fixed set of buffers. The constructor copies the wave into them once,
 * and each Play then picks a buffer, places it if a position is given, sets its volume and starts
 * it. Buffer size and count are taken from the platform clip at construction and bound the loops
 * afterwards. Without a platform clip the calls report failure or false instead of using it.
 */
#include "sound/SoundClip.h"

#include "platform/Random.h"
#include "sound/RiffWave.h"

#include <cstring>
#include <vector>

// Size and count are read from m_pBuffers after the move, so that member must stay declared before
// them.
CSoundClip::CSoundClip(std::unique_ptr<plat::AudioClip> pBuffers, std::unique_ptr<CRiffWave> pWave)
    : m_pBuffers(std::move(pBuffers)), m_dwBufferSize(m_pBuffers != nullptr ? m_pBuffers->Size() : 0),
      m_nCount(m_pBuffers != nullptr ? m_pBuffers->VoiceCount() : 0), m_pWave(std::move(pWave)) {
    FillBuffer(false);
    Reset();
}

CSoundClip::~CSoundClip() {
    Stop();
}

int CSoundClip::GetFreeBuffer() {
    if (m_pBuffers == nullptr || m_nCount <= 0)
        return -1;
    for (int i = 0; i < m_nCount; ++i) {
        if (!m_pBuffers->IsPlaying(i))
            return i;
    }
    // A buffer chosen here is still sounding, so the new play takes over a voice in use.
    return plat::CrtRand() % m_nCount;
}

plat::HResult CSoundClip::Play(uint32_t, uint32_t dwFlags, const plat::Vec3* pPosition, int32_t nVolume) {
    if (m_pBuffers == nullptr)
        return plat::kNotInitialized;
    const int nBuffer = GetFreeBuffer();
    if (nBuffer < 0)
        return plat::kFail;
    bool bRestored = false;
    if (plat::Succeeded(RestoreBuffer(nBuffer, bRestored)) && bRestored) {
        FillBuffer(false);
        Reset();
    }
    if (pPosition != nullptr) {
        m_n3DBuffer = nBuffer;
        m_3DParams.position = *pPosition;
        m_3DParams.minDistance = kMinDistance;
        m_3DParams.maxDistance = kMaxDistance;
        // Placed before it is started; if that fails, nothing plays, though m_n3DBuffer already
        // names this buffer.
        const plat::HResult hr = m_pBuffers->SetSource3D(nBuffer, m_3DParams);
        if (plat::Failed(hr))
            return hr;
    }
    m_pBuffers->SetVolume(nBuffer, nVolume);
    return m_pBuffers->Play(nBuffer, (dwFlags & kPlayLooping) != 0);
}

plat::HResult CSoundClip::Stop() {
    if (m_pBuffers == nullptr)
        return plat::kNotInitialized;
    plat::HResult hr = plat::kOk;
    // Goes on after a failure so that each buffer gets its stop. Several codes may be mixed in the
    // result, so test it with plat::Failed rather than against one code.
    for (int i = 0; i < m_nCount; ++i)
        hr |= m_pBuffers->Stop(i);
    return hr;
}

plat::HResult CSoundClip::Reset() {
    if (m_pBuffers == nullptr)
        return plat::kNotInitialized;
    plat::HResult hr = plat::kOk;
    for (int i = 0; i < m_nCount; ++i)
        hr |= m_pBuffers->Rewind(i);
    return hr;
}

bool CSoundClip::IsPlaying() {
    if (m_pBuffers == nullptr)
        return false;
    for (int i = 0; i < m_nCount; ++i) {
        if (m_pBuffers->IsPlaying(i))
            return true;
    }
    return false;
}

plat::HResult CSoundClip::RestoreBuffer(int nBuffer, bool& bRestored) const {
    bRestored = false;
    if (m_pBuffers == nullptr || nBuffer < 0 || nBuffer >= m_nCount)
        return plat::kInvalidArg;
    return 1;
}

plat::HResult CSoundClip::FillBuffer(bool bRepeat) {
    if (m_pBuffers == nullptr || m_pWave == nullptr || m_pWave->GetFormat() == nullptr)
        return plat::kNotInitialized;
    std::vector<uint8_t> bytes(m_dwBufferSize);
    plat::HResult hr = m_pWave->ResetFile();
    if (plat::Failed(hr))
        return hr;
    uint32_t nRead = 0;
    hr = m_pWave->Read(bytes.data(), m_dwBufferSize, &nRead);
    if (plat::Failed(hr))
        return hr;
    if (nRead == 0)
        return plat::kOk;
    if (nRead < m_dwBufferSize) {
        if (bRepeat) {
            // A 4-byte wave in a 10-byte buffer is copied as 4, 4 and 2 bytes. A pass that yields
            // nothing ends the loop, which would otherwise never finish; the rest stays at the
            // vector's zeros.
            while (nRead < m_dwBufferSize) {
                uint32_t nMore = 0;
                if (plat::Failed(m_pWave->ResetFile()) ||
                    plat::Failed(m_pWave->Read(bytes.data() + nRead, m_dwBufferSize - nRead, &nMore)) ||
                    nMore == 0)
                    break;
                nRead += nMore;
            }
        } else {
            // 8-bit wave samples are unsigned with their middle at 128, while 16-bit ones are
            // signed around 0. Filling 8-bit sound with 0 would hold it at its lowest level
            // instead of silence.
            const uint8_t silence = m_pWave->GetFormat()->wBitsPerSample == 8 ? 128 : 0;
            std::memset(bytes.data() + nRead, silence, m_dwBufferSize - nRead);
        }
    }
    return m_pBuffers->Upload(bytes.data(), m_dwBufferSize);
}
