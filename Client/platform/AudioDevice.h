#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <string>

// The sound device: clips of PCM samples, each with a fixed number of voices
// that play its samples independently, placed in 3D around one listener.
// Positions, directions and volumes are given as the game has them: a
// left-handed world (z grows into the screen) and volumes in hundredths of a
// decibel (0 full, -10000 silent). Backends: "openal" (OpenAL Soft; headless
// with ALSOFT_DRIVERS=null), "record" (plays nothing and records the calls,
// for tests) and "none" (no device).
namespace plat {

// The device or the clip is missing.
constexpr HResult kNotInitialized = static_cast<HResult>(0x800401F0u);

constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kVolumeMax = 0;

enum class AudioBackend { OpenAl, Record, None };

// The backend named by VERHOLT_SOUND ("openal", "record" or "none"); openal
// when unset or unknown.
AudioBackend AudioBackendFromEnvironment();
const char* AudioBackendName(AudioBackend backend);

// Sample layout of a clip, as a wave file's "fmt " chunk gives it.
struct AudioFormat {
    uint16_t formatTag = 1; // 1: integer PCM
    uint16_t channels = 1;
    uint32_t samplesPerSec = 22050;
    uint32_t avgBytesPerSec = 44100;
    uint16_t blockAlign = 2;
    uint16_t bitsPerSample = 16;
};

// The one listener of a device.
struct AudioListener {
    Vec3 position = {0.0f, 0.0f, 0.0f};
    Vec3 velocity = {0.0f, 0.0f, 0.0f};
    Vec3 front = {0.0f, 0.0f, 1.0f};
    Vec3 top = {0.0f, 1.0f, 0.0f};
    float distanceFactor = 1.0f; // metres per unit
    float rolloffFactor = 1.0f;  // 0: distance does not change the volume
    float dopplerFactor = 1.0f;
};

// Where one voice sounds from.
struct AudioSource3D {
    Vec3 position = {0.0f, 0.0f, 0.0f};
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
};

// Linear gain of a volume: 10^(v / 2000); -10000 and below is silence, above
// 0 is full.
float AudioGainFromVolume(int32_t volume);
// A left-handed point or direction in the right-handed frame of the backend.
Vec3 AudioRightHanded(const Vec3& v);

// One clip: sample memory shared by its voices.
class AudioClip {
public:
    virtual ~AudioClip() = default;

    virtual int VoiceCount() const = 0;
    // Bytes of sample memory (fixed at creation, whole frames).
    virtual uint32_t Size() const = 0;
    // Replaces all the samples (size must be Size()); the voices stop.
    virtual HResult Upload(const uint8_t* data, uint32_t size) = 0;

    virtual bool IsPlaying(int voice) = 0;
    // Plays the voice from the start of the samples, once or looping; a voice
    // that plays already starts again.
    virtual HResult Play(int voice, bool loop) = 0;
    virtual HResult Stop(int voice) = 0;
    // Moves the voice's play position to the start without stopping it.
    virtual HResult Rewind(int voice) = 0;
    virtual HResult SetVolume(int voice, int32_t volume) = 0;
    // Places a voice of a positional clip (others ignore it); the voice keeps
    // the place until the next call.
    virtual HResult SetSource3D(int voice, const AudioSource3D& source) = 0;
};

// A stream: blocks of samples played one after another as they are queued.
// A block is free again once it has been played; the owner refills it and
// queues it after the others. A stream sounds straight ahead.
class AudioStream {
public:
    virtual ~AudioStream() = default;

    virtual int BlockCount() const = 0;
    virtual uint32_t BlockSize() const = 0;
    // The blocks that may be queued now: all of them at first and after Stop,
    // later each block that has been played.
    virtual int FreeBlocks() = 0;
    // Queues size bytes (BlockSize()) into a free block; kFail when none is free.
    virtual HResult QueueBlock(const uint8_t* data, uint32_t size) = 0;
    // Plays the queued blocks from the first not yet played; playing stops by
    // itself once every queued block has been played.
    virtual HResult Play() = 0;
    // Stops and drops every queued block; the played bytes start again at 0.
    virtual HResult Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual HResult SetVolume(int32_t volume) = 0;
    // Bytes of whole blocks played since the stream was made or last stopped.
    virtual uint64_t PlayedBytes() = 0;
};

// One mp3 track opened for playing as background music. A fresh track is
// stopped at its start. At the end of its data it stops being fed, keeps one
// end event and posts the notify message given at open to the main thread;
// Rewind then plays it on from its start.
class MusicTrack {
public:
    static constexpr int kEventComplete = 1;

    virtual ~MusicTrack() = default;

    // Plays from the current position.
    virtual HResult Run() = 0;
    // Stops where it is.
    virtual HResult Stop() = 0;
    // The next sample played is the first.
    virtual HResult Rewind() = 0;
    virtual HResult SetVolume(int32_t volume) = 0;
    // Takes the oldest event; false when none waits.
    virtual bool TakeEvent(int& code) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    virtual AudioBackend Backend() const = 0;
    // The device's own name (logged at start).
    virtual const char* Name() const = 0;

    // A clip of size bytes of silence, cut to whole sample frames, with
    // voices voices. A positional clip's voices sound from their 3D place
    // relative to the listener; the others sound straight ahead. kInvalidArg
    // for a format the device cannot play or less than one frame.
    virtual HResult CreateClip(const AudioFormat& format, uint32_t size, int voices, bool positional,
                               std::unique_ptr<AudioClip>& out) = 0;

    // A stream of blocks blocks of size bytes each (whole frames, at least
    // one). kInvalidArg for a format the device cannot play.
    virtual HResult CreateStream(const AudioFormat& format, uint32_t blockSize, int blocks,
                                 std::unique_ptr<AudioStream>& out) = 0;

    // The mp3 track at a game path (resolved on disk, any letter case).
    // kFail (the reason logged) when the file is missing or no frame of it
    // decodes.
    virtual HResult OpenMusic(const std::string& path, uint32_t notifyMessage,
                              std::unique_ptr<MusicTrack>& out) = 0;

    virtual void GetListener(AudioListener& out) const = 0;
    // Applies the whole listener at once to every voice.
    virtual HResult SetListener(const AudioListener& listener) = 0;
};

// Opens the default device of the backend; null (logged) when there is none.
std::unique_ptr<AudioDevice> OpenAudioDevice(AudioBackend backend);

} // namespace plat
