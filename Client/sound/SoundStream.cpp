/*
 * Plays a long wave by keeping a ring of device blocks topped up. The constructor and Reset rewind
 * the wave and fill the free blocks, Play starts the device, and HandleNotification refills what
 * has been played and decides when the stream is over. Nothing here refills on its own, so the
 * owner has to call HandleNotification often enough during play. The silence flag links the two
 * halves: FillBlock sets it when the wave runs out, and HandleNotification needs it before it ends
 * the stream.
 */
#include "sound/SoundStream.h"

#include "sound/RiffWave.h"

#include <cstring>
#include <vector>

// m_pBlocks is declared before the two sizes and is therefore already set when their initialisers
// read it; the order of the members in the class must stay so. Without blocks both sizes are 0 and
// nothing is filled.
CSoundStream::CSoundStream(std::unique_ptr<plat::AudioStream> pBlocks, std::unique_ptr<CRiffWave> pWave)
    : m_pBlocks(std::move(pBlocks)), m_pWave(std::move(pWave)),
      m_dwNotifySize(m_pBlocks != nullptr ? m_pBlocks->BlockSize() : 0),
      m_dwBufferSize(m_pBlocks != nullptr
                         ? m_pBlocks->BlockSize() * static_cast<uint32_t>(m_pBlocks->BlockCount())
                         : 0) {
    if (m_pWave != nullptr)
        m_pWave->ResetFile();
    FillFreeBlocks(false);
}

CSoundStream::~CSoundStream() {
    Stop();
}

// With blocks of 4096 bytes and 1000 bytes of wave left, an unlooped call queues those 1000 bytes
// and 3096 of silence and sets the flag; a looped call rewinds and reads the 3096 bytes instead. A
// wave that ends exactly with a block does not set the flag in that block.
plat::HResult CSoundStream::FillBlock(bool bLooped) {
    std::vector<uint8_t> block(m_dwNotifySize);
    const WaveFormatEx* pFormat = m_pWave->GetFormat();
    // 8-bit PCM is unsigned and rests at 128; wider samples are signed and rest at 0.
    const uint8_t silence = pFormat != nullptr && pFormat->wBitsPerSample == 8 ? 128 : 0;
    uint32_t nFilled = 0;
    if (!m_bFillNextNotificationWithSilence) {
        plat::HResult hr = m_pWave->Read(block.data(), m_dwNotifySize, &nFilled);
        if (plat::Failed(hr))
            return hr;
        if (nFilled < m_dwNotifySize) {
            if (bLooped) {
                // Round again from the start; an empty wave gives silence.
                while (nFilled < m_dwNotifySize) {
                    uint32_t nMore = 0;
                    // A wave shorter than a block goes round several times: 1500 bytes fill 4096
                    // as 1500 + 1500 + 1096. Stopping on a failed or empty read keeps this from
                    // looping forever, and the memset below covers the rest.
                    if (plat::Failed(m_pWave->ResetFile()) ||
                        plat::Failed(
                            m_pWave->Read(block.data() + nFilled, m_dwNotifySize - nFilled, &nMore)) ||
                        nMore == 0)
                        break;
                    nFilled += nMore;
                }
            } else {
                m_bFillNextNotificationWithSilence = true;
            }
        }
    }
    std::memset(block.data() + nFilled, silence, m_dwNotifySize - nFilled);
    const plat::HResult hr = m_pBlocks->QueueBlock(block.data(), m_dwNotifySize);
    // Wraps at the ring's end: with 4 blocks of 4096, 12288 + 4096 becomes 0. A block that was not
    // queued does not move the offset.
    if (plat::Succeeded(hr))
        m_dwNextWriteOffset = (m_dwNextWriteOffset + m_dwNotifySize) % m_dwBufferSize;
    return hr;
}

plat::HResult CSoundStream::FillFreeBlocks(bool bLooped) {
    if (m_pBlocks == nullptr || m_pWave == nullptr || m_dwNotifySize == 0)
        return plat::kNotInitialized;
    // The number of free blocks is taken once, so blocks that finish during the refill wait for
    // the next call.
    for (int nFree = m_pBlocks->FreeBlocks(); nFree > 0; --nFree) {
        const plat::HResult hr = FillBlock(bLooped);
        if (plat::Failed(hr))
            return hr;
    }
    return plat::kOk;
}

plat::HResult CSoundStream::Play(uint32_t, uint32_t, int32_t nVolume) {
    if (m_pBlocks == nullptr)
        return plat::kNotInitialized;
    m_pBlocks->SetVolume(nVolume);
    const plat::HResult hr = m_pBlocks->Play();
    m_bStarted = plat::Succeeded(hr);
    return hr;
}

plat::HResult CSoundStream::Stop() {
    if (m_pBlocks == nullptr)
        return plat::kNotInitialized;
    m_bStarted = false;
    return m_pBlocks->Stop();
}

bool CSoundStream::IsPlaying() {
    return m_pBlocks != nullptr && (m_bStarted || m_pBlocks->IsPlaying());
}

plat::HResult CSoundStream::HandleNotification(bool bLooped) {
    if (m_pBlocks == nullptr || m_pWave == nullptr)
        return plat::kNotInitialized;
    // The device's blocks are never lost: nothing to restore.
    const plat::HResult hr = FillFreeBlocks(bLooped);
    if (plat::Failed(hr))
        return hr;
    m_nPlayProgress = m_pBlocks->PlayedBytes();
    // Being read to the end is not enough, as the last blocks may still be queued. A wave of 10000
    // bytes in blocks of 4096 is used up by its third block, but the stream stops only when 10000
    // bytes have played.
    if (m_bFillNextNotificationWithSilence && m_nPlayProgress >= m_pWave->GetSize()) {
        m_pBlocks->Stop();
        m_bStarted = false;
    } else if (m_bStarted && !m_pBlocks->IsPlaying()) {
        // Starved by a stall: the refilled blocks play on.
        m_pBlocks->Play();
    }
    return plat::kOk;
}

plat::HResult CSoundStream::Reset() {
    if (m_pBlocks == nullptr || m_pWave == nullptr)
        return plat::kNotInitialized;
    m_pBlocks->Stop();
    m_bStarted = false;
    m_nPlayProgress = 0;
    m_dwNextWriteOffset = 0;
    // Has to be cleared before the refill below, or the fresh blocks would hold silence instead of
    // the wave.
    m_bFillNextNotificationWithSilence = false;
    const plat::HResult hr = m_pWave->ResetFile();
    if (plat::Failed(hr))
        return hr;
    return FillFreeBlocks(false);
}
