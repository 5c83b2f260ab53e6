#include "platform/MusicFeeder.h"

#include "platform/CrashHandler.h"
#include "platform/Log.h"
#include "platform/MessageQueue.h"
#include "platform/MusicDecoder.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace plat {

namespace {

// A second of music in four blocks. The device tells nothing when a block
// has been played: the feeder looks again after one block's time, when at
// least two blocks (half a second) are still queued; it wakes four times a
// second.
constexpr int kBlocks = 4;
constexpr uint32_t kBlocksPerSecond = 4;
constexpr std::chrono::milliseconds kRefillWait{1000 / kBlocksPerSecond};
// Blocks a start decodes on the caller's thread; the feeder decodes the rest.
constexpr int kStartBlocks = 2;

class FedMusic : public MusicTrack {
public:
    FedMusic(std::unique_ptr<MusicDecoder> decoder, std::unique_ptr<AudioStream> stream, std::string name,
             uint32_t notifyMessage)
        : m_decoder(std::move(decoder)), m_stream(std::move(stream)), m_name(std::move(name)),
          m_notify(notifyMessage), m_block(m_stream->BlockSize()) {
        m_thread = std::thread([this] {
            plat::PrepareThreadCrashStack();
            Feed();
        });
    }

    ~FedMusic() override {
        {
            std::lock_guard lock(m_mutex);
            m_bQuit = true;
        }
        m_wake.notify_all();
        m_thread.join();
        // The stream (its source) goes before the decoder and the device.
        m_stream->Stop();
        m_stream.reset();
    }

    HResult Run() override {
        std::lock_guard lock(m_mutex);
        m_bRunning = true;
        Pump(kStartBlocks);
        m_bKick = true;
        m_wake.notify_all();
        return kOk;
    }

    HResult Stop() override {
        std::lock_guard lock(m_mutex);
        m_bRunning = false;
        m_nFill = 0;
        return m_stream->Stop();
    }

    HResult Rewind() override {
        std::lock_guard lock(m_mutex);
        if (!m_decoder->Rewind())
            return kFail;
        // The feeder decodes the rewound track, block by block as they play
        // (the blocks queued still play the track's end meanwhile).
        m_bDrained = false;
        m_bKick = true;
        m_wake.notify_all();
        return kOk;
    }

    HResult SetVolume(int32_t volume) override {
        std::lock_guard lock(m_mutex);
        return m_stream->SetVolume(volume);
    }

    bool TakeEvent(int& code) override {
        std::lock_guard lock(m_mutex);
        if (m_events.empty())
            return false;
        code = m_events.front();
        m_events.pop_front();
        return true;
    }

private:
    // Queues decoded blocks into the free ones (at most nMost) and keeps the
    // stream playing. The samples at the end of the track that do not fill a
    // block wait there: the rewound track fills the rest, so a loop has no
    // gap. Called with the lock held.
    void Pump(int nMost = kBlocks) {
        if (!m_bRunning)
            return;
        bool bQueued = false;
        for (int n = 0; n < nMost && !m_bDrained && m_stream->FreeBlocks() > 0; ++n) {
            m_nFill += m_decoder->Read(m_block.data() + m_nFill, m_block.size() - m_nFill);
            if (m_nFill < m_block.size()) {
                m_bDrained = true;
                if (m_decoder->Broken() && !m_bBrokenLogged) {
                    m_bBrokenLogged = true;
                    LogLine("music: %s breaks off: %s", m_name.c_str(), m_decoder->BrokenReason().c_str());
                }
                m_events.push_back(kEventComplete);
                PostMessage(m_notify, 0, 0);
                break;
            }
            m_nFill = 0;
            if (Failed(m_stream->QueueBlock(m_block.data(), static_cast<uint32_t>(m_block.size()))))
                break;
            bQueued = true;
        }
        if (bQueued && !m_stream->IsPlaying())
            m_stream->Play();
    }

    void Feed() {
        ::pthread_setname_np(::pthread_self(), "music feeder");
        std::unique_lock lock(m_mutex);
        while (!m_bQuit) {
            // Idle (stopped, or every block decoded) until told otherwise.
            if (!m_bRunning || m_bDrained)
                m_wake.wait(lock, [this] { return m_bQuit || (m_bRunning && !m_bDrained); });
            else
                m_wake.wait_for(lock, kRefillWait, [this] { return m_bQuit || m_bKick; });
            m_bKick = false;
            if (!m_bQuit)
                Pump();
        }
    }

    std::unique_ptr<MusicDecoder> m_decoder;
    std::unique_ptr<AudioStream> m_stream;
    std::string m_name;
    uint32_t m_notify;
    std::vector<uint8_t> m_block;
    size_t m_nFill = 0; // decoded bytes at the start of m_block
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<int> m_events;
    bool m_bRunning = false;
    bool m_bDrained = false;
    bool m_bQuit = false;
    bool m_bKick = false; // a start or a rewind: fill the free blocks now
    bool m_bBrokenLogged = false;
    std::thread m_thread;
};

} // namespace

HResult MakeFedMusic(AudioDevice& device, std::unique_ptr<MusicDecoder> decoder, const std::string& name,
                     uint32_t notifyMessage, std::unique_ptr<MusicTrack>& out) {
    out.reset();
    const AudioFormat& format = decoder->Format();
    uint32_t block = format.samplesPerSec / kBlocksPerSecond * format.blockAlign;
    if (block == 0)
        block = format.blockAlign;
    std::unique_ptr<AudioStream> stream;
    const HResult hr = device.CreateStream(format, block, kBlocks, stream);
    if (Failed(hr)) {
        LogLine("music: no stream for %s (%u Hz, %u channels)", name.c_str(), format.samplesPerSec,
                format.channels);
        return hr;
    }
    LogLine("music: opened %s (%u Hz, %u channels)", name.c_str(), format.samplesPerSec, format.channels);
    out = std::make_unique<FedMusic>(std::move(decoder), std::move(stream), name, notifyMessage);
    return kOk;
}

HResult OpenFedMusic(AudioDevice& device, const std::string& path, uint32_t notifyMessage,
                     std::unique_ptr<MusicTrack>& out) {
    out.reset();
    auto decoder = std::make_unique<MusicDecoder>();
    if (!OpenMusicFile(path, *decoder))
        return kFail;
    return MakeFedMusic(device, std::move(decoder), path, notifyMessage, out);
}

} // namespace plat
