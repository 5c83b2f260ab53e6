#pragma once

#include "platform/AudioDevice.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

class CRiffWave;

// A long wave played through a ring of notify-size blocks that are refilled
// from the wave as they are played (HandleNotification, called by its owner
// whenever it likes: every block played since the last call is refilled).
// Owns the wave it reads.
class CSoundStream {
public:
    // Fills every block from the start of the wave (silence after its end).
    CSoundStream(std::unique_ptr<plat::AudioStream> pBlocks, std::unique_ptr<CRiffWave> pWave);
    ~CSoundStream();
    CSoundStream(const CSoundStream&) = delete;
    CSoundStream& operator=(const CSoundStream&) = delete;

    // Plays from the first block not yet played at the volume (hundredths
    // of a decibel). The priority and the flags are not used by the device.
    plat::HResult Play(uint32_t dwPriority, uint32_t dwFlags, int32_t nVolume);
    plat::HResult Stop();
    bool IsPlaying();
    // Refills the played blocks: from the wave; at its end from its start
    // again (bLooped) or with silence, the wave then counting as read. Once
    // it is read and the whole wave has played, the stream stops.
    plat::HResult HandleNotification(bool bLooped);
    // Stops, clears the counters and fills every block from the wave's start.
    plat::HResult Reset();

    uint32_t GetBufferSize() const { return m_dwBufferSize; }
    uint32_t GetNotifySize() const { return m_dwNotifySize; }
    uint32_t GetNextWriteOffset() const { return m_dwNextWriteOffset; }
    uint64_t GetPlayProgress() const { return m_nPlayProgress; }
    bool IsFileFullyRead() const { return m_bFillNextNotificationWithSilence; }

private:
    // One block of the wave (or silence) into the stream's next free block.
    plat::HResult FillBlock(bool bLooped);
    plat::HResult FillFreeBlocks(bool bLooped);

    std::unique_ptr<plat::AudioStream> m_pBlocks;
    std::unique_ptr<CRiffWave> m_pWave;
    uint32_t m_dwNotifySize;
    uint32_t m_dwBufferSize;
    uint32_t m_dwNextWriteOffset = 0;
    uint64_t m_nPlayProgress = 0;
    bool m_bFillNextNotificationWithSilence = false;
    // Played and not stopped: a stall that let every queued block play out
    // stops the device's source, not the stream.
    bool m_bStarted = false;
};
