/*
 * Plays clips and streams through OpenAL, either on a real output or on a loopback device mixed by
 * a thread of its own when the default output is the null one. One AlContext is shared by the
 * device, its clips and its streams, so the OpenAL device closes only after the last of them is
 * gone. Work on sources and buffers runs under the lock that Bind returns, and Check turns
 * OpenAL's error state into results. Starting a voice resumes a paused device; stopping or polling
 * a voice and setting the listener may pause it again once nothing plays.
 */
#include "platform/AudioOpenAl.h"

#include "platform/CrashHandler.h"
#include "platform/Log.h"
#include "platform/MusicFeeder.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace plat {

namespace {

// Sources the context is asked for: every voice of every clip may hold one.
constexpr ALCint kMonoSources = 1024;
constexpr ALCint kStereoSources = 64;
constexpr int kMaxErrorLines = 16;
// How often a running device looks whether any of its sources still plays.
constexpr std::chrono::milliseconds kSilenceCheck{1000};

// The silent output's mixing step: sources advance in steps of this length.
constexpr std::chrono::milliseconds kSilentPeriod{50};
// A stalled silent mixer catches up at most this much of the time it lost.
constexpr std::chrono::milliseconds kSilentCatchUp{250};
// At this rate one 50 ms period is 2205 frames and the 250 ms catch-up limit is 11025 frames.
constexpr ALCint kSilentRate = 44100;
// The name OpenAL Soft gives its null output.
constexpr const char* kNullOutputName = "No Output";

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Front and top must be usable directions that are not parallel.
bool ValidOrientation(const Vec3& front, const Vec3& top) {
    if (!Finite(front) || !Finite(top))
        return false;
    // The cross product is zero when the two are parallel or either one is zero. Front (0, 0, 1)
    // with top (0, 1, 0) gives (-1, 0, 0), squared length 1, and passes; front (0, 1, 0) with top
    // (0, 2, 0) gives 0 and is refused.
    const float cx = front.y * top.z - front.z * top.y;
    const float cy = front.z * top.x - front.x * top.z;
    const float cz = front.x * top.y - front.y * top.x;
    return cx * cx + cy * cy + cz * cz > 1e-12f;
}

// Mixes a loopback device on the real clock for no listener, a period at a
// time: the sources play on time (to within kSilentPeriod), queued blocks come
// back, and the thread wakes 20 times a second instead of the twice a mixing
// period of OpenAL Soft's own null output. It starts paused.
class SilentMixer {
    using Clock = std::chrono::steady_clock;

public:
    // The device must outlive the mixer, which does not own it. The buffer holds one stereo
    // period: 44100 * 50 / 1000 * 2 = 4410 floats. The thread starts in the body, after the
    // members it reads have been set up.
    SilentMixer(ALCdevice* device, LPALCRENDERSAMPLESSOFT render, ALCint rate)
        : m_device(device), m_render(render), m_rate(rate),
          m_buffer(static_cast<size_t>(rate) * kSilentPeriod.count() / 1000 * 2) {
        m_thread = std::thread([this] {
            plat::PrepareThreadCrashStack();
            Run();
        });
    }

    // Blocks until the thread has left Run, so no render call is under way once this returns. The
    // flag is set under the mutex: otherwise it could change between the thread's test and its
    // wait, and the wake would be lost.
    ~SilentMixer() {
        {
            std::lock_guard lock(m_mutex);
            m_bQuit = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    SilentMixer(const SilentMixer&) = delete;
    SilentMixer& operator=(const SilentMixer&) = delete;

    // Sends no wake: the thread sees the flag when its current period ends and then waits without
    // a timeout. A render already under way still finishes, as it runs outside the lock.
    void Pause() {
        std::lock_guard lock(m_mutex);
        m_bPaused = true;
    }

    void Resume() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_bPaused)
                return;
            m_bPaused = false;
            // The paused time is not mixed afterwards.
            m_start = Clock::now();
            m_done = 0;
        }
        m_wake.notify_one();
    }

private:
    void Run() {
        ::pthread_setname_np(::pthread_self(), "silent mixer");
        const int64_t periodFrames = static_cast<int64_t>(m_buffer.size() / 2);
        const int64_t catchUpFrames = int64_t{m_rate} * kSilentCatchUp.count() / 1000;
        std::unique_lock lock(m_mutex);
        while (!m_bQuit) {
            if (m_bPaused) {
                m_wake.wait(lock, [this] { return m_bQuit || !m_bPaused; });
                continue;
            }
            // Sleeps until a whole period is due beyond the frames already mixed. How many to mix
            // is then read off the clock, so a late wake mixes more and the sources stay on time.
            m_wake.wait_until(lock, m_start + FramesToTime(m_done + periodFrames),
                              [this] { return m_bQuit || m_bPaused; });
            if (m_bQuit || m_bPaused)
                continue;
            const int64_t due = TimeToFrames(Clock::now() - m_start);
            // After a stall the oldest frames are skipped. With m_done at 0 and a wake after 1
            // second, due is 44100, m_done moves up to 33075 and 11025 frames are mixed, in five
            // renders of 2205.
            if (due - m_done > catchUpFrames)
                m_done = due - catchUpFrames;
            int64_t frames = due - m_done;
            m_done = due;
            // Whole seconds move into the start, so the counts stay small.
            m_start += std::chrono::seconds(m_done / m_rate);
            m_done %= m_rate;
            // Rendering runs without the lock so that callers of Pause and Resume do not wait for
            // it.
            lock.unlock();
            while (frames > 0) {
                // The buffer holds only one period, so a longer debt is mixed in pieces. Each
                // render overwrites the last, as no one reads the samples.
                const int64_t n = std::min(frames, periodFrames);
                m_render(m_device, m_buffer.data(), static_cast<ALCsizei>(n));
                frames -= n;
            }
            lock.lock();
        }
    }

    // Whole seconds and the remainder are scaled apart because ns * m_rate in one step would pass
    // the int64 range after about 58 hours at 44100 Hz. 1.5 s gives 44100 + 22050 = 66150 frames.
    int64_t TimeToFrames(Clock::duration d) const {
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
        return ns / 1000000000 * m_rate + ns % 1000000000 * m_rate / 1000000000;
    }
    // Multiplies first to keep the fraction: 2205 frames are exactly 50000000 ns. The product fits
    // because Run keeps m_done below one second of frames.
    Clock::duration FramesToTime(int64_t frames) const {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(frames * 1000000000 / m_rate));
    }

    ALCdevice* m_device;
    LPALCRENDERSAMPLESSOFT m_render;
    ALCint m_rate;
    std::vector<float> m_buffer; // one period of stereo frames
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bPaused = true;
    bool m_bQuit = false;
    Clock::time_point m_start{}; // set by Resume
    int64_t m_done = 0;          // frames mixed since m_start
    std::thread m_thread;
};

// The device and its context, shared by the clips so that no source or
// buffer outlives them.
struct AlContext {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool efx = false;
    // The rolloff last set by the listener; AlClip::Source gives it to voices made later.
    float rolloff = 1.0f;
    // The live sources of all clips and streams, so that a new rolloff and the silence check reach
    // them. An owner must take its source out when deleting it.
    std::vector<ALuint> sources;
    std::recursive_mutex mutex;
    int errorLines = 0;
    // A device with nothing to play is paused so that its mixer does not run.
    LPALCDEVICEPAUSESOFT pauseDevice = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice = nullptr;
    // The silent output's mixer, in place of the device's own.
    std::unique_ptr<SilentMixer> silent;
    bool paused = false;
    std::chrono::steady_clock::time_point lastSilenceCheck{};

    // The order matters: the mixer's thread renders from the device and has to end first, the
    // context must not be current when it is destroyed, and the device closes last. This also
    // cleans up after an open that failed halfway, so each handle is tested.
    ~AlContext() {
        silent.reset();
        if (context != nullptr) {
            if (alcGetCurrentContext() == context)
                alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device != nullptr)
            alcCloseDevice(device);
    }

    // Makes the context current and holds it for the caller: the music's
    // feeder thread uses the device beside the game's threads.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Bind() {
        // OpenAL's current context is one for the whole process, so the caller has to keep the
        // returned lock through its last OpenAL call. The mutex is recursive, so a thread that
        // holds it may bind again.
        std::unique_lock lock(mutex);
        if (alcGetCurrentContext() != context)
            alcMakeContextCurrent(context);
        return lock;
    }

    bool CanPause() const { return pauseDevice != nullptr || silent != nullptr; }

    void Pause() {
        if (!CanPause() || paused)
            return;
        if (silent != nullptr)
            silent->Pause();
        else
            pauseDevice(device);
        paused = true;
    }

    // Called before a source starts to play.
    void Resume() {
        if (!paused)
            return;
        if (silent != nullptr)
            silent->Resume();
        else
            resumeDevice(device);
        paused = false;
    }

    // Pauses the device once none of its sources plays; looks at most once
    // per kSilenceCheck.
    void PauseWhenSilent() {
        if (!CanPause() || paused)
            return;
        const auto now = std::chrono::steady_clock::now();
        // A stop that falls within a second of the last look is not examined now; a later call
        // finds the silence.
        if (now - lastSilenceCheck < kSilenceCheck)
            return;
        lastSilenceCheck = now;
        for (ALuint source : sources) {
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING || state == AL_PAUSED)
                return;
        }
        Pause();
    }

    // Logs the first errors of the context with what was being done.
    bool Check(const char* what) {
        // alGetError returns the recorded error and clears it. The error may stem from an earlier
        // call than the last one, so a step left unchecked would be blamed on the next step
        // checked.
        const ALenum error = alGetError();
        if (error == AL_NO_ERROR)
            return true;
        if (errorLines < kMaxErrorLines) {
            ++errorLines;
            const char* text = alGetString(error);
            LogLine("sound: %s failed: %s", what, text != nullptr ? text : "?");
        }
        return false;
    }
};

// Only integer PCM of 8 or 16 bits in mono or stereo maps to a format; the rest gives AL_NONE,
// which CreateClip and CreateStream turn into kInvalidArg. The rate limit also keeps the later
// cast to ALsizei in range.
ALenum AlFormat(const AudioFormat& format) {
    if (format.formatTag != 1 || format.samplesPerSec == 0 || format.samplesPerSec > 1000000)
        return AL_NONE;
    if (format.channels == 1 && format.bitsPerSample == 8)
        return AL_FORMAT_MONO8;
    if (format.channels == 1 && format.bitsPerSample == 16)
        return AL_FORMAT_MONO16;
    if (format.channels == 2 && format.bitsPerSample == 8)
        return AL_FORMAT_STEREO8;
    if (format.channels == 2 && format.bitsPerSample == 16)
        return AL_FORMAT_STEREO16;
    return AL_NONE;
}

// One OpenAL buffer with at most one source per voice. The context has a limited number of
// sources, so a voice gets its own only when it is first played, given a volume or placed as a
// positional voice. Without one it counts as stopped at its start, and IsPlaying, Stop and Rewind
// answer without calling OpenAL.
class AlClip : public AudioClip {
public:
    AlClip(std::shared_ptr<AlContext> context, ALuint buffer, uint32_t size, int voices, bool positional)
        : m_context(std::move(context)), m_buffer(buffer), m_size(size), m_positional(positional),
          m_sources(static_cast<size_t>(voices), 0) {}

    ~AlClip() override {
        const auto bound = m_context->Bind();
        // Sources go before the buffer, because OpenAL refuses to delete a buffer that a source
        // still uses. Each also leaves the shared list, or SetListener and PauseWhenSilent would
        // use a deleted name.
        for (ALuint source : m_sources) {
            if (source == 0)
                continue;
            alSourceStop(source);
            alDeleteSources(1, &source);
            std::erase(m_context->sources, source);
        }
        alDeleteBuffers(1, &m_buffer);
        m_context->Check("deleting a clip");
    }

    int VoiceCount() const override { return static_cast<int>(m_sources.size()); }
    uint32_t Size() const override { return m_size; }

    HResult Upload(const uint8_t* data, uint32_t size) override;
    bool IsPlaying(int voice) override;
    HResult Play(int voice, bool loop) override;
    HResult Stop(int voice) override;
    HResult Rewind(int voice) override;
    HResult SetVolume(int voice, int32_t volume) override;
    HResult SetSource3D(int voice, const AudioSource3D& source) override;

    // Set by CreateClip right after construction; Upload refills the buffer with this same layout.
    ALenum format = AL_NONE;
    ALsizei rate = 0;

private:
    bool Valid(int voice) const { return voice >= 0 && voice < VoiceCount(); }
    // The voice's source, made on first use; 0 when none can be made.
    ALuint Source(int voice);

    std::shared_ptr<AlContext> m_context;
    ALuint m_buffer;
    uint32_t m_size;
    bool m_positional;
    std::vector<ALuint> m_sources;
};

ALuint AlClip::Source(int voice) {
    // The reference stays valid because m_sources keeps the size given at construction. Callers
    // must have checked the voice and bound the context.
    ALuint& source = m_sources[static_cast<size_t>(voice)];
    if (source != 0)
        return source;
    alGenSources(1, &source);
    if (!m_context->Check("making a voice")) {
        source = 0;
        return 0;
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(m_buffer));
    alSourcef(source, AL_ROLLOFF_FACTOR, m_context->rolloff);
    alSourcef(source, AL_MAX_DISTANCE, 1.0e9f);
    // A voice that is not positional sits on the listener and moves with it. A positional one
    // stays at the world's origin until SetSource3D moves it.
    if (!m_positional) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    m_context->Check("setting up a voice");
    m_context->sources.push_back(source);
    return source;
}

HResult AlClip::Upload(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size != m_size)
        return kInvalidArg;
    const auto bound = m_context->Bind();
    // OpenAL does not refill a buffer that is attached to a source, and a source must be stopped
    // before its buffer can change. So the voices are stopped and detached, then attached again
    // below even if the filling failed.
    for (ALuint source : m_sources) {
        if (source != 0) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
    }
    alBufferData(m_buffer, format, data, static_cast<ALsizei>(size), rate);
    const bool ok = m_context->Check("filling a clip");
    for (ALuint source : m_sources) {
        if (source != 0)
            alSourcei(source, AL_BUFFER, static_cast<ALint>(m_buffer));
    }
    return ok ? kOk : kFail;
}

bool AlClip::IsPlaying(int voice) {
    if (!Valid(voice) || m_sources[static_cast<size_t>(voice)] == 0)
        return false;
    const auto bound = m_context->Bind();
    ALint state = AL_STOPPED;
    alGetSourcei(m_sources[static_cast<size_t>(voice)], AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        m_context->PauseWhenSilent();
    return state == AL_PLAYING;
}

HResult AlClip::Play(int voice, bool loop) {
    if (!Valid(voice))
        return kInvalidArg;
    const auto bound = m_context->Bind();
    const ALuint source = Source(voice);
    if (source == 0)
        return kFail;
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // Resume comes before the play, because a paused device does not mix and the source would not
    // advance. The lock is held throughout, so no silence check can pause the device in between.
    m_context->Resume();
    alSourcePlay(source);
    return m_context->Check("playing a voice") ? kOk : kFail;
}

HResult AlClip::Stop(int voice) {
    if (!Valid(voice))
        return kInvalidArg;
    const ALuint source = m_sources[static_cast<size_t>(voice)];
    if (source == 0)
        return kOk;
    const auto bound = m_context->Bind();
    alSourceStop(source);
    const bool ok = m_context->Check("stopping a voice");
    m_context->PauseWhenSilent();
    return ok ? kOk : kFail;
}

HResult AlClip::Rewind(int voice) {
    if (!Valid(voice))
        return kInvalidArg;
    const ALuint source = m_sources[static_cast<size_t>(voice)];
    if (source == 0)
        return kOk;
    const auto bound = m_context->Bind();
    alSourcei(source, AL_SAMPLE_OFFSET, 0);
    return m_context->Check("rewinding a voice") ? kOk : kFail;
}

HResult AlClip::SetVolume(int voice, int32_t volume) {
    if (!Valid(voice))
        return kInvalidArg;
    const auto bound = m_context->Bind();
    // Making the source here lets a volume set before the first Play carry over into it.
    const ALuint source = Source(voice);
    if (source == 0)
        return kFail;
    alSourcef(source, AL_GAIN, AudioGainFromVolume(volume));
    return m_context->Check("setting a volume") ? kOk : kFail;
}

HResult AlClip::SetSource3D(int voice, const AudioSource3D& place) {
    // The distance tests are written as negated comparisons so that NaN fails them. The minimum
    // needs no test for infinity: it cannot exceed the maximum, which must be finite.
    if (!Valid(voice) || !Finite(place.position) || !(place.minDistance >= 0.0f) ||
        !(place.maxDistance >= place.minDistance) || !std::isfinite(place.maxDistance))
        return kInvalidArg;
    if (!m_positional)
        return kOk;
    const auto bound = m_context->Bind();
    const ALuint source = Source(voice);
    if (source == 0)
        return kFail;
    const Vec3 p = AudioRightHanded(place.position);
    alSource3f(source, AL_POSITION, p.x, p.y, p.z);
    // With OpenAL's default distance model a voice has full gain up to minDistance and falls from
    // there: for a minimum of 10 and a rolloff of 1, the gain at distance 20 is 10 / (10 + 10) =
    // 0.5. Beyond maxDistance it falls no further.
    alSourcef(source, AL_REFERENCE_DISTANCE, place.minDistance);
    alSourcef(source, AL_MAX_DISTANCE, place.maxDistance);
    return m_context->Check("placing a voice") ? kOk : kFail;
}

// One source fed from a fixed set of buffers that go round: QueueBlock hands a free one to the
// source, FreeBlocks brings it back once played, and Stop reclaims the whole set at once. A stream
// that runs dry stops, and queueing more does not start it: the owner has to call Play.
class AlStream : public AudioStream {
public:
    AlStream(std::shared_ptr<AlContext> context, ALuint source, std::vector<ALuint> buffers,
             uint32_t blockSize, ALenum format, ALsizei rate)
        : m_context(std::move(context)), m_source(source), m_buffers(std::move(buffers)), m_free(m_buffers),
          m_blockSize(blockSize), m_format(format), m_rate(rate) {
        // Changes the shared list without binding, so the caller must hold the context, as
        // CreateStream does.
        m_context->sources.push_back(m_source);
    }

    ~AlStream() override {
        const auto bound = m_context->Bind();
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
        std::erase(m_context->sources, m_source);
        alDeleteBuffers(static_cast<ALsizei>(m_buffers.size()), m_buffers.data());
        m_context->Check("deleting a stream");
    }

    int BlockCount() const override { return static_cast<int>(m_buffers.size()); }
    uint32_t BlockSize() const override { return m_blockSize; }

    int FreeBlocks() override {
        const auto bound = m_context->Bind();
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        // With one of four blocks free and three queued, two played ones raise the free count to 3
        // and m_played by two block sizes. Blocks all have the same size, so counting them is
        // enough.
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            if (!m_context->Check("taking back a played block"))
                break;
            m_free.push_back(buffer);
            m_played += m_blockSize;
        }
        return static_cast<int>(m_free.size());
    }

    HResult QueueBlock(const uint8_t* data, uint32_t size) override {
        if (data == nullptr || size != m_blockSize)
            return kInvalidArg;
        if (m_free.empty() && FreeBlocks() == 0)
            return kFail;
        const auto bound = m_context->Bind();
        const ALuint buffer = m_free.front();
        alBufferData(buffer, m_format, data, static_cast<ALsizei>(size), m_rate);
        alSourceQueueBuffers(m_source, 1, &buffer);
        if (!m_context->Check("queueing a block"))
            return kFail;
        // The block leaves the free list only after it was queued without an error. Taking from
        // the front while FreeBlocks adds at the back uses the buffers in turn.
        m_free.erase(m_free.begin());
        return kOk;
    }

    HResult Play() override {
        const auto bound = m_context->Bind();
        ALint state = AL_STOPPED;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        // alSourcePlay on a playing source would start its queue over, so a running stream is left
        // alone.
        if (state == AL_PLAYING)
            return kOk;
        m_context->Resume();
        alSourcePlay(m_source);
        return m_context->Check("playing a stream") ? kOk : kFail;
    }

    HResult Stop() override {
        const auto bound = m_context->Bind();
        alSourceStop(m_source);
        // A stopped source has played every queued block: all come back.
        alSourcei(m_source, AL_BUFFER, 0);
        const bool ok = m_context->Check("stopping a stream");
        m_free = m_buffers;
        m_played = 0;
        m_context->PauseWhenSilent();
        return ok ? kOk : kFail;
    }

    bool IsPlaying() override {
        const auto bound = m_context->Bind();
        ALint state = AL_STOPPED;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    HResult SetVolume(int32_t volume) override {
        const auto bound = m_context->Bind();
        alSourcef(m_source, AL_GAIN, AudioGainFromVolume(volume));
        return m_context->Check("setting a stream's volume") ? kOk : kFail;
    }

    uint64_t PlayedBytes() override {
        // The count grows only as played blocks are taken back, so they are collected first. It
        // moves in whole blocks, so a block partly played is not in it.
        FreeBlocks();
        return m_played;
    }

private:
    std::shared_ptr<AlContext> m_context;
    ALuint m_source;
    std::vector<ALuint> m_buffers;
    std::vector<ALuint> m_free;
    uint32_t m_blockSize;
    ALenum m_format;
    ALsizei m_rate;
    uint64_t m_played = 0;
};

class AlDevice : public AudioDevice {
public:
    AlDevice(std::shared_ptr<AlContext> context, std::string name)
        : m_context(std::move(context)), m_name(std::move(name)) {
        // Gives the context the same values that m_listener starts with, so GetListener is right
        // before the first outside call of SetListener.
        SetListener(m_listener);
    }

    AudioBackend Backend() const override { return AudioBackend::OpenAl; }
    const char* Name() const override { return m_name.c_str(); }

    HResult CreateClip(const AudioFormat& format, uint32_t size, int voices, bool positional,
                       std::unique_ptr<AudioClip>& out) override {
        out.reset();
        const ALenum alFormat = AlFormat(format);
        if (alFormat == AL_NONE || voices <= 0 || size > INT32_MAX)
            return kInvalidArg;
        // Stereo 16-bit has frames of 2 * 16 / 8 = 4 bytes, so 1003 bytes are cut to 1000.
        // AlFormat has already ruled out a frame of 0 bytes.
        const uint32_t frame = format.channels * format.bitsPerSample / 8u;
        size -= size % frame;
        if (size == 0)
            return kInvalidArg;
        const auto bound = m_context->Bind();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (!m_context->Check("making a clip"))
            return kFail;
        // 8-bit samples are unsigned with their middle at 128, while 16-bit samples are signed
        // around 0.
        std::vector<uint8_t> silence(size, format.bitsPerSample == 8 ? 128 : 0);
        const ALsizei rate = static_cast<ALsizei>(format.samplesPerSec);
        alBufferData(buffer, alFormat, silence.data(), static_cast<ALsizei>(size), rate);
        if (!m_context->Check("filling a clip")) {
            alDeleteBuffers(1, &buffer);
            return kFail;
        }
        auto clip = std::make_unique<AlClip>(m_context, buffer, size, voices, positional);
        clip->format = alFormat;
        clip->rate = rate;
        out = std::move(clip);
        return kOk;
    }

    HResult CreateStream(const AudioFormat& format, uint32_t blockSize, int blocks,
                         std::unique_ptr<AudioStream>& out) override {
        out.reset();
        const ALenum alFormat = AlFormat(format);
        const uint32_t frame = format.channels * format.bitsPerSample / 8u;
        // The order of the tests matters: an unknown format may have a frame of 0 bytes, and
        // testing alFormat first keeps the division at the end from running with it.
        if (alFormat == AL_NONE || blocks <= 0 || blocks > 64 || blockSize > INT32_MAX || blockSize == 0 ||
            blockSize % frame != 0)
            return kInvalidArg;
        const auto bound = m_context->Bind();
        ALuint source = 0;
        alGenSources(1, &source);
        if (!m_context->Check("making a stream"))
            return kFail;
        std::vector<ALuint> buffers(static_cast<size_t>(blocks), 0);
        alGenBuffers(blocks, buffers.data());
        if (!m_context->Check("making a stream's blocks")) {
            // No AlStream owns the source yet, so it has to be deleted here.
            alDeleteSources(1, &source);
            return kFail;
        }
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        m_context->Check("setting up a stream");
        out = std::make_unique<AlStream>(m_context, source, std::move(buffers), blockSize, alFormat,
                                         static_cast<ALsizei>(format.samplesPerSec));
        return kOk;
    }

    HResult OpenMusic(const std::string& path, uint32_t notifyMessage,
                      std::unique_ptr<MusicTrack>& out) override {
        return OpenFedMusic(*this, path, notifyMessage, out);
    }

    void GetListener(AudioListener& out) const override { out = m_listener; }

    // Each part is judged alone: a bad position or velocity is left out and makes the result
    // kInvalidArg, while the other parts still apply. Unusable orientations and factors are
    // skipped without changing the result.
    HResult SetListener(const AudioListener& listener) override {
        const auto bound = m_context->Bind();
        bool ok = true;
        if (Finite(listener.position)) {
            const Vec3 p = AudioRightHanded(listener.position);
            alListener3f(AL_POSITION, p.x, p.y, p.z);
        } else {
            ok = false;
        }
        if (Finite(listener.velocity)) {
            const Vec3 v = AudioRightHanded(listener.velocity);
            alListener3f(AL_VELOCITY, v.x, v.y, v.z);
        } else {
            ok = false;
        }
        // A degenerate orientation (the camera looking straight down gives a
        // flat front of length 0) keeps the one before.
        if (ValidOrientation(listener.front, listener.top)) {
            const Vec3 f = AudioRightHanded(listener.front);
            const Vec3 t = AudioRightHanded(listener.top);
            const ALfloat orientation[6] = {f.x, f.y, f.z, t.x, t.y, t.z};
            alListenerfv(AL_ORIENTATION, orientation);
        }
        if (std::isfinite(listener.dopplerFactor) && listener.dopplerFactor >= 0.0f)
            alDopplerFactor(listener.dopplerFactor);
        // AL_METERS_PER_UNIT belongs to the EFX extension and must be above zero. The clamp lifts
        // denormal values such as 1e-40 to FLT_MIN.
        if (m_context->efx && std::isfinite(listener.distanceFactor) && listener.distanceFactor > 0.0f)
            alListenerf(AL_METERS_PER_UNIT, std::clamp(listener.distanceFactor, FLT_MIN, FLT_MAX));
        if (std::isfinite(listener.rolloffFactor) && listener.rolloffFactor >= 0.0f &&
            listener.rolloffFactor != m_context->rolloff) {
            // OpenAL keeps the rolloff per source, so a change is written to the live ones here.
            // Comparing first spares the loop when the value stays the same.
            m_context->rolloff = listener.rolloffFactor;
            for (ALuint source : m_context->sources)
                alSourcef(source, AL_ROLLOFF_FACTOR, m_context->rolloff);
        }
        // Check is called first so that it clears the error state even when ok is already false.
        ok = m_context->Check("setting the listener") && ok;
        // A game that updates the listener regularly thereby also polls for silence.
        m_context->PauseWhenSilent();
        m_listener = listener;
        return ok ? kOk : kInvalidArg;
    }

private:
    std::shared_ptr<AlContext> m_context;
    std::string m_name;
    AudioListener m_listener;
};

} // namespace

namespace {

// The context on the opened device; false (logged) when it cannot be made.
bool MakeContext(AlContext& context, const std::vector<ALCint>& attributes) {
    // The attribute list must end with a 0. After a failure the callers drop the AlContext, whose
    // destructor releases what was made.
    context.context = alcCreateContext(context.device, attributes.data());
    if (context.context == nullptr || alcMakeContextCurrent(context.context) == ALC_FALSE) {
        LogLine("sound: no OpenAL context (error 0x%x)", static_cast<unsigned>(alcGetError(context.device)));
        return false;
    }
    alGetError();
    context.efx = alcIsExtensionPresent(context.device, "ALC_EXT_EFX") == ALC_TRUE;
    return true;
}

// The list is left without its closing 0 so that callers can add attributes of their own; each
// must append the 0.
std::vector<ALCint> SourceAttributes() {
    return {ALC_MONO_SOURCES, kMonoSources, ALC_STEREO_SOURCES, kStereoSources};
}

// Gives null when loopback is not supported or a step fails, and OpenOpenAlDevice then falls back
// to the library's own output. A loopback device mixes only when it is asked to render, so the
// mixer thread decides how often work is done.
std::unique_ptr<AudioDevice> OpenSilentDevice(std::string name) {
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE)
        return nullptr;
    const auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    const auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (open == nullptr || render == nullptr)
        return nullptr;
    auto context = std::make_shared<AlContext>();
    context->device = open(nullptr);
    if (context->device == nullptr)
        return nullptr;
    // Stereo floats as the null output mixes; no limiter, as no one listens.
    std::vector<ALCint> attributes = SourceAttributes();
    attributes.insert(attributes.end(),
                      {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                       ALC_FREQUENCY, kSilentRate, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0});
    if (!MakeContext(*context, attributes))
        return nullptr;
    try {
        context->silent = std::make_unique<SilentMixer>(context->device, render, kSilentRate);
    } catch (const std::system_error&) {
        return nullptr; // no thread: the library's own null output then
    }
    context->paused = true; // nothing plays yet
    return std::make_unique<AlDevice>(context, std::move(name));
}

} // namespace

std::unique_ptr<AudioDevice> OpenSilentOpenAlDevice() {
    return OpenSilentDevice(kNullOutputName);
}

std::unique_ptr<AudioDevice> OpenOpenAlDevice() {
    auto context = std::make_shared<AlContext>();
    context->device = alcOpenDevice(nullptr);
    if (context->device == nullptr) {
        LogLine("sound: no OpenAL device could be opened");
        return nullptr;
    }
    const bool bAll = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    const char* opened =
        alcGetString(context->device, bAll ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
    // Copied into a string because the device that the text came from may be closed below.
    const std::string name = opened != nullptr ? opened : "OpenAL";
    // The null output is mixed by a thread of ours at a fraction of its
    // mixer's wakes (nothing is heard from it either way).
    if (name == kNullOutputName) {
        // The handle is cleared after closing so that the destructor does not close it a second
        // time.
        alcCloseDevice(context->device);
        context->device = nullptr;
        if (auto silent = OpenSilentDevice(name))
            return silent;
        // The silent device could not be made, so the default output is opened again and mixed by
        // the library itself.
        context->device = alcOpenDevice(nullptr);
        if (context->device == nullptr) {
            LogLine("sound: no OpenAL device could be opened");
            return nullptr;
        }
    }
    // The mixer's period is the library's own (its period_size setting;
    // OpenAL Soft 1.19 ignores ALC_REFRESH): it sets both the effects'
    // latency and how often the mixer thread wakes.
    std::vector<ALCint> attributes = SourceAttributes();
    attributes.push_back(0);
    if (!MakeContext(*context, attributes))
        return nullptr;
    // OpenAL Soft's wave file writer (1.19) writes its mix over the file's
    // header when it is resumed: a recording device is never paused.
    const bool bWaveWriter = name.find("Wave File Writer") != std::string::npos;
    if (!bWaveWriter && alcIsExtensionPresent(context->device, "ALC_SOFT_pause_device") == ALC_TRUE) {
        context->pauseDevice =
            reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(context->device, "alcDevicePauseSOFT"));
        context->resumeDevice = reinterpret_cast<LPALCDEVICERESUMESOFT>(
            alcGetProcAddress(context->device, "alcDeviceResumeSOFT"));
        // A device that can be paused must also be able to resume, so both functions are needed.
        // Clearing pauseDevice makes CanPause false, and the device then runs all the time.
        if (context->pauseDevice == nullptr || context->resumeDevice == nullptr)
            context->pauseDevice = nullptr;
        // Nothing plays yet.
        context->Pause();
    }
    return std::make_unique<AlDevice>(context, name);
}

} // namespace plat
