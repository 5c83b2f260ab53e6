#pragma once

#include "platform/AudioDevice.h"

#include <memory>
#include <string>
#include <vector>

// The device without sound: every call succeeds and is recorded with its
// arguments. A voice counts as playing from its Play until Stop, or, when it
// does not loop, until its clip's length has passed on the current clock. A
// stream plays its queued blocks one after another on the current clock.
// A music track is decoded once at open (a file that does not decode fails as
// on a real device) and then only recorded; EndMusic plays its end.
namespace plat {

struct AudioEvent {
    enum class Kind {
        CreateClip,
        Upload,
        Play,
        Stop,
        Rewind,
        SetVolume,
        SetSource3D,
        SetListener,
        CreateStream,
        QueueBlock,
        PlayStream,
        StopStream,
        SetStreamVolume,
        OpenMusic,
        RunMusic,
        StopMusic,
        RewindMusic,
        SetMusicVolume,
        CloseMusic,
    };

    Kind kind;
    int clip = -1;  // clips (and streams, apart) are numbered in creation order
    int voice = -1; // -1 for calls on a whole clip or the listener
    bool loop = false;
    int32_t volume = 0;
    uint32_t size = 0; // CreateClip and Upload
    std::string path;  // OpenMusic
    AudioSource3D source;
    AudioListener listener;
};

class RecordingAudioDevice : public AudioDevice {
public:
    RecordingAudioDevice();

    AudioBackend Backend() const override { return AudioBackend::Record; }
    const char* Name() const override { return "recorder"; }
    HResult CreateClip(const AudioFormat& format, uint32_t size, int voices, bool positional,
                       std::unique_ptr<AudioClip>& out) override;
    HResult CreateStream(const AudioFormat& format, uint32_t blockSize, int blocks,
                         std::unique_ptr<AudioStream>& out) override;
    HResult OpenMusic(const std::string& path, uint32_t notifyMessage,
                      std::unique_ptr<MusicTrack>& out) override;
    void GetListener(AudioListener& out) const override;
    HResult SetListener(const AudioListener& listener) override;

    const std::vector<AudioEvent>& Events() const;
    void ClearEvents();
    // The samples of a clip as last uploaded; empty for an unknown clip.
    std::vector<uint8_t> ClipData(int clip) const;
    // Every byte queued into a stream so far, in queue order.
    std::vector<uint8_t> StreamData(int stream) const;
    // Whether a voice of a clip that still exists plays now.
    bool IsVoicePlaying(int clip, int voice) const;
    // Music tracks are numbered in open order. Whether the track is open and
    // runs now.
    bool IsMusicRunning(int music) const;
    // The track reaches the end of its data: it keeps an end event and posts
    // its notify message. False for a track that is closed.
    bool EndMusic(int music);
    int MusicCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace plat
