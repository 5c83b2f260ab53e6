/*
 * Keeps the books of a sound device without playing anything. The device makes clip, stream and
 * music handles that hold an index into the vectors of one shared State, where their data lives.
 * Those vectors only grow, so an index stays good after its handle is gone and is never given out
 * twice. A recorded call appends an event through State::Add and then fills its details into the
 * last one. Nothing runs in the background: whether something still plays is worked out from the
 * current tick count at the moment someone asks.
 */
#include "platform/AudioRecorder.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MessageQueue.h"
#include "platform/MusicDecoder.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace plat {

namespace {

// The flag stays set after a one-shot has run out, so State::Playing has to be asked. The start is
// the tick of the last Play or Rewind.
struct Voice {
    bool playing = false;
    bool loop = false;
    uint32_t start = 0;
};

// Outlives its RecordingClip: the handle's destructor only clears alive, and the bytes can still
// be read by number. The size of data is fixed at creation.
struct RecordedClip {
    int id = -1;
    bool alive = true;
    uint32_t lengthMs = 0;
    std::vector<uint8_t> data;
    std::vector<Voice> voices;
};

struct RecordedStream {
    uint32_t blockSize = 0;
    int blockCount = 0;
    uint64_t bytesPerSecond = 1;
    std::vector<uint8_t> data; // everything queued
    int queued = 0;            // blocks queued and not yet played
    bool playing = false;
    uint32_t start = 0;    // when the current play began
    uint64_t consumed = 0; // blocks of the current play already counted as played
    uint64_t played = 0;   // bytes since made or stopped
};

} // namespace

// The queued codes wait here until the track's owner takes them; notify is the message that
// EndMusic posts.
struct RecordedMusic {
    bool open = true;
    bool running = false;
    uint32_t notify = 0;
    std::deque<int> events;
};

// Owned jointly by the device and its handles, so a handle may outlive the device and still reach
// its record.
struct RecordingAudioDevice::State {
    // Music is played from the loader threads beside the main thread's
    // effect sounds.
    mutable std::recursive_mutex mutex;
    std::vector<AudioEvent> events;
    std::vector<RecordedMusic> music;
    std::vector<RecordedClip> clips;
    std::vector<RecordedStream> streams;
    AudioListener listener;

    // Leaves the other fields at their defaults. Callers set them through events.back() right
    // afterwards, so no other event may come in between.
    void Add(AudioEvent::Kind kind, int clip, int voice) {
        // The mutex is recursive because music calls already hold it here, to keep the last event
        // theirs until its details are filled in.
        std::lock_guard lock(mutex);
        AudioEvent event{};
        event.kind = kind;
        event.clip = clip;
        event.voice = voice;
        events.push_back(event);
    }

    // The voice must have been checked by the caller; the index is used as it is.
    bool Playing(const RecordedClip& clip, int voice) const {
        const Voice& v = clip.voices[static_cast<size_t>(voice)];
        if (!v.playing)
            return false;
        // The unsigned difference survives the wrap of the tick count: a start of 0xFFFFFFF0 and a
        // tick of 0x10 give 32 ms. A one-shot of 500 ms plays at 499 and has ended at 500.
        return v.loop || TickCount() - v.start < clip.lengthMs;
    }
};

namespace {

class RecordingClip : public AudioClip {
public:
    RecordingClip(std::shared_ptr<RecordingAudioDevice::State> state, int id)
        : m_state(std::move(state)), m_id(id) {}
    ~RecordingClip() override { Clip().alive = false; }

    int VoiceCount() const override { return static_cast<int>(Clip().voices.size()); }
    uint32_t Size() const override { return static_cast<uint32_t>(Clip().data.size()); }

    // Takes only the whole clip, in the size left after CreateClip rounded it down to full frames.
    HResult Upload(const uint8_t* data, uint32_t size) override {
        RecordedClip& clip = Clip();
        if (data == nullptr || size != clip.data.size())
            return kInvalidArg;
        std::copy(data, data + size, clip.data.begin());
        // New samples silence every voice; this shows in the voices but adds no Stop events.
        for (Voice& v : clip.voices)
            v.playing = false;
        m_state->Add(AudioEvent::Kind::Upload, m_id, -1);
        m_state->events.back().size = size;
        return kOk;
    }

    bool IsPlaying(int voice) override { return Valid(voice) && m_state->Playing(Clip(), voice); }

    HResult Play(int voice, bool loop) override {
        if (!Valid(voice))
            return kInvalidArg;
        Voice& v = Clip().voices[static_cast<size_t>(voice)];
        // Playing a voice again restarts it from now, with the new loop flag.
        v = {true, loop, TickCount()};
        m_state->Add(AudioEvent::Kind::Play, m_id, voice);
        m_state->events.back().loop = loop;
        return kOk;
    }

    HResult Stop(int voice) override {
        if (!Valid(voice))
            return kInvalidArg;
        Clip().voices[static_cast<size_t>(voice)].playing = false;
        m_state->Add(AudioEvent::Kind::Stop, m_id, voice);
        return kOk;
    }

    // Moves only the start: a stopped voice stays stopped, a playing one has its full length ahead
    // again.
    HResult Rewind(int voice) override {
        if (!Valid(voice))
            return kInvalidArg;
        Clip().voices[static_cast<size_t>(voice)].start = TickCount();
        m_state->Add(AudioEvent::Kind::Rewind, m_id, voice);
        return kOk;
    }

    HResult SetVolume(int voice, int32_t volume) override {
        if (!Valid(voice))
            return kInvalidArg;
        m_state->Add(AudioEvent::Kind::SetVolume, m_id, voice);
        m_state->events.back().volume = volume;
        return kOk;
    }

    HResult SetSource3D(int voice, const AudioSource3D& source) override {
        if (!Valid(voice))
            return kInvalidArg;
        m_state->Add(AudioEvent::Kind::SetSource3D, m_id, voice);
        m_state->events.back().source = source;
        return kOk;
    }

private:
    // Looked up on each call and not kept as a pointer, because creating another clip can move the
    // vector's elements.
    RecordedClip& Clip() const { return m_state->clips[static_cast<size_t>(m_id)]; }
    bool Valid(int voice) const { return voice >= 0 && voice < VoiceCount(); }

    std::shared_ptr<RecordingAudioDevice::State> m_state;
    int m_id;
};

class RecordingStream : public AudioStream {
public:
    RecordingStream(std::shared_ptr<RecordingAudioDevice::State> state, int id)
        : m_state(std::move(state)), m_id(id) {}

    int BlockCount() const override { return Stream().blockCount; }
    uint32_t BlockSize() const override { return Stream().blockSize; }

    // Blocks come free only when Advance counts the elapsed time, so that has to run before the
    // subtraction.
    int FreeBlocks() override {
        Advance();
        return Stream().blockCount - Stream().queued;
    }

    // Accepts exactly one block at a time and fails while all blocks are waiting. Queuing does not
    // start a stopped stream; that takes a Play.
    HResult QueueBlock(const uint8_t* data, uint32_t size) override {
        RecordedStream& s = Stream();
        if (data == nullptr || size != s.blockSize)
            return kInvalidArg;
        if (FreeBlocks() == 0)
            return kFail;
        s.data.insert(s.data.end(), data, data + size);
        ++s.queued;
        m_state->Add(AudioEvent::Kind::QueueBlock, m_id, -1);
        m_state->events.back().size = size;
        return kOk;
    }

    HResult Play() override {
        Advance();
        RecordedStream& s = Stream();
        // A stream already playing keeps its start and count, so repeated calls do not disturb its
        // timing. With nothing queued it stays stopped and needs another Play after the next
        // block.
        if (!s.playing) {
            s.playing = s.queued > 0;
            s.start = TickCount();
            s.consumed = 0;
        }
        m_state->Add(AudioEvent::Kind::PlayStream, m_id, -1);
        return kOk;
    }

    // Drops the waiting blocks and sets the played bytes back to zero, but keeps all data queued
    // so far for StreamData. The next Play resets the start and the consumed count.
    HResult Stop() override {
        RecordedStream& s = Stream();
        s.playing = false;
        s.queued = 0;
        s.played = 0;
        m_state->Add(AudioEvent::Kind::StopStream, m_id, -1);
        return kOk;
    }

    bool IsPlaying() override {
        Advance();
        return Stream().playing;
    }

    HResult SetVolume(int32_t volume) override {
        m_state->Add(AudioEvent::Kind::SetStreamVolume, m_id, -1);
        m_state->events.back().volume = volume;
        return kOk;
    }

    uint64_t PlayedBytes() override {
        Advance();
        return Stream().played;
    }

private:
    RecordedStream& Stream() const { return m_state->streams[static_cast<size_t>(m_id)]; }

    // Counts the blocks whose time has passed as played.
    void Advance() {
        RecordedStream& s = Stream();
        if (!s.playing)
            return;
        // Worked in 64 bits: at 176400 bytes per second a 32-bit product would overflow after
        // about 24 seconds. With blocks of 17640 bytes, 250 ms give 44100 bytes, so two blocks are
        // due and the half-played third still counts as queued.
        const uint64_t elapsed = uint64_t{TickCount() - s.start} * s.bytesPerSecond / 1000;
        const uint64_t due = elapsed / s.blockSize;
        // The due count runs from the start of this play, so consumed keeps a block from being
        // counted twice over several calls.
        while (s.consumed < due && s.queued > 0) {
            ++s.consumed;
            --s.queued;
            s.played += s.blockSize;
        }
        // A stream that runs dry stops. The next Play starts a new time base, so the silent gap is
        // not charged to blocks queued later.
        if (s.queued == 0)
            s.playing = false;
    }

    std::shared_ptr<RecordingAudioDevice::State> m_state;
    int m_id;
};

class RecordingMusic : public MusicTrack {
public:
    RecordingMusic(std::shared_ptr<RecordingAudioDevice::State> state, int id)
        : m_state(std::move(state)), m_id(id) {}
    // Closes the track but leaves its slot, so later tracks keep their numbers and EndMusic on
    // this one returns false.
    ~RecordingMusic() override {
        std::lock_guard lock(m_state->mutex);
        Music().open = false;
        Music().running = false;
        m_state->Add(AudioEvent::Kind::CloseMusic, m_id, -1);
    }

    HResult Run() override { return Set(AudioEvent::Kind::RunMusic, true); }
    HResult Stop() override { return Set(AudioEvent::Kind::StopMusic, false); }

    HResult Rewind() override {
        m_state->Add(AudioEvent::Kind::RewindMusic, m_id, -1);
        return kOk;
    }

    HResult SetVolume(int32_t volume) override {
        // Held across Add and the next line, or an event from another thread could become the last
        // one and get this volume.
        std::lock_guard lock(m_state->mutex);
        m_state->Add(AudioEvent::Kind::SetMusicVolume, m_id, -1);
        m_state->events.back().volume = volume;
        return kOk;
    }

    // Hands out each code once, oldest first; code is left untouched when none waits.
    bool TakeEvent(int& code) override {
        std::lock_guard lock(m_state->mutex);
        std::deque<int>& events = Music().events;
        if (events.empty())
            return false;
        code = events.front();
        events.pop_front();
        return true;
    }

private:
    RecordedMusic& Music() const { return m_state->music[static_cast<size_t>(m_id)]; }

    // Changes the flag and records the event under one lock, so another thread cannot see one
    // without the other.
    HResult Set(AudioEvent::Kind kind, bool running) {
        std::lock_guard lock(m_state->mutex);
        Music().running = running;
        m_state->Add(kind, m_id, -1);
        return kOk;
    }

    std::shared_ptr<RecordingAudioDevice::State> m_state;
    int m_id;
};

} // namespace

HResult RecordingAudioDevice::OpenMusic(const std::string& path, uint32_t notifyMessage,
                                        std::unique_ptr<MusicTrack>& out) {
    out.reset();
    // Used only to find out whether the file decodes, then thrown away. This happens before the
    // lock is taken, so a long decode does not hold up other threads, and a failed open uses up no
    // track number.
    MusicDecoder decoder;
    if (!OpenMusicFile(path, decoder))
        return kFail;
    std::lock_guard lock(m_state->mutex);
    m_state->music.push_back(RecordedMusic{true, false, notifyMessage, {}});
    const int id = static_cast<int>(m_state->music.size()) - 1;
    m_state->Add(AudioEvent::Kind::OpenMusic, id, -1);
    m_state->events.back().path = path;
    LogLine("music: opened %s (recorded as track %d)", path.c_str(), id);
    out = std::make_unique<RecordingMusic>(m_state, id);
    return kOk;
}

bool RecordingAudioDevice::IsMusicRunning(int music) const {
    std::lock_guard lock(m_state->mutex);
    return music >= 0 && music < static_cast<int>(m_state->music.size()) &&
           m_state->music[static_cast<size_t>(music)].open &&
           m_state->music[static_cast<size_t>(music)].running;
}

// Called from outside to play the part of the track's end; the running flag is left as it is until
// Stop or the handle's destruction.
bool RecordingAudioDevice::EndMusic(int music) {
    // Copied out so that the message is posted with the mutex released. The code is queued first,
    // so whoever receives the message finds it with TakeEvent.
    uint32_t notify = 0;
    {
        std::lock_guard lock(m_state->mutex);
        if (music < 0 || music >= static_cast<int>(m_state->music.size()) ||
            !m_state->music[static_cast<size_t>(music)].open)
            return false;
        RecordedMusic& track = m_state->music[static_cast<size_t>(music)];
        track.events.push_back(MusicTrack::kEventComplete);
        notify = track.notify;
    }
    PostMessage(notify, 0, 0);
    return true;
}

int RecordingAudioDevice::MusicCount() const {
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->music.size());
}

HResult RecordingAudioDevice::CreateStream(const AudioFormat& format, uint32_t blockSize, int blocks,
                                           std::unique_ptr<AudioStream>& out) {
    out.reset();
    // Bytes of one sample for all channels: 16-bit stereo gives 2 * 16 / 8 = 4. It is zero when
    // the format has less than one byte per frame.
    const uint32_t frame = uint32_t{format.channels} * format.bitsPerSample / 8u;
    // The zero test on frame must come before the remainder, which would otherwise divide by zero.
    // With a frame of 4, a block of 4096 bytes passes and one of 4098 does not.
    if (blocks <= 0 || frame == 0 || format.samplesPerSec == 0 || blockSize == 0 || blockSize % frame != 0)
        return kInvalidArg;
    RecordedStream stream;
    stream.blockSize = blockSize;
    stream.blockCount = blocks;
    stream.bytesPerSecond = uint64_t{format.samplesPerSec} * frame;
    m_state->streams.push_back(std::move(stream));
    const int id = static_cast<int>(m_state->streams.size()) - 1;
    m_state->Add(AudioEvent::Kind::CreateStream, id, -1);
    m_state->events.back().size = blockSize;
    out = std::make_unique<RecordingStream>(m_state, id);
    return kOk;
}

std::vector<uint8_t> RecordingAudioDevice::StreamData(int stream) const {
    if (stream < 0 || stream >= static_cast<int>(m_state->streams.size()))
        return {};
    return m_state->streams[static_cast<size_t>(stream)].data;
}

RecordingAudioDevice::RecordingAudioDevice() : m_state(std::make_shared<State>()) {}

// The unnamed flag, positional in the declaration, has no effect here: every clip takes
// SetSource3D.
HResult RecordingAudioDevice::CreateClip(const AudioFormat& format, uint32_t size, int voices, bool,
                                         std::unique_ptr<AudioClip>& out) {
    out.reset();
    const uint32_t frame = uint32_t{format.channels} * format.bitsPerSample / 8u;
    if (voices <= 0 || frame == 0 || format.samplesPerSec == 0)
        return kInvalidArg;
    // Rounds down to whole frames: 1003 bytes with a frame of 4 become 1000. A size below one
    // frame becomes zero and is refused.
    size -= size % frame;
    if (size == 0)
        return kInvalidArg;
    RecordedClip clip;
    // Taken before the push, so the number equals the clip's index.
    clip.id = static_cast<int>(m_state->clips.size());
    const uint64_t bytesPerSecond = uint64_t{format.samplesPerSec} * frame;
    // 88200 bytes at 176400 per second last 500 ms. The minimum of 1 keeps a tiny one-shot from
    // having ended on the very tick it starts.
    clip.lengthMs = static_cast<uint32_t>(std::max<uint64_t>(1, uint64_t{size} * 1000 / bytesPerSecond));
    // Silence until the first upload: 8-bit samples are unsigned with their middle at 128, wider
    // ones are centred on zero.
    clip.data.assign(size, format.bitsPerSample == 8 ? 128 : 0);
    clip.voices.resize(static_cast<size_t>(voices));
    m_state->clips.push_back(std::move(clip));
    const int id = m_state->clips.back().id;
    m_state->Add(AudioEvent::Kind::CreateClip, id, -1);
    m_state->events.back().size = size;
    out = std::make_unique<RecordingClip>(m_state, id);
    return kOk;
}

void RecordingAudioDevice::GetListener(AudioListener& out) const {
    out = m_state->listener;
}

HResult RecordingAudioDevice::SetListener(const AudioListener& listener) {
    m_state->listener = listener;
    m_state->Add(AudioEvent::Kind::SetListener, -1, -1);
    m_state->events.back().listener = listener;
    return kOk;
}

// Refers to the live list, which later calls extend and ClearEvents empties; copy it to keep a
// snapshot.
const std::vector<AudioEvent>& RecordingAudioDevice::Events() const {
    return m_state->events;
}

// Forgets the events only; clips, streams and tracks keep their state and numbers.
void RecordingAudioDevice::ClearEvents() {
    m_state->events.clear();
}

// Also answers for a clip whose handle has been destroyed.
std::vector<uint8_t> RecordingAudioDevice::ClipData(int clip) const {
    if (clip < 0 || clip >= static_cast<int>(m_state->clips.size()))
        return {};
    return m_state->clips[static_cast<size_t>(clip)].data;
}

bool RecordingAudioDevice::IsVoicePlaying(int clip, int voice) const {
    if (clip < 0 || clip >= static_cast<int>(m_state->clips.size()))
        return false;
    const RecordedClip& c = m_state->clips[static_cast<size_t>(clip)];
    return c.alive && voice >= 0 && voice < static_cast<int>(c.voices.size()) && m_state->Playing(c, voice);
}

} // namespace plat
