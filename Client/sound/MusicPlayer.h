#pragma once

#include "platform/AudioDevice.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CSoundDevice;

// The background music: one mp3 track of the game folder at a time, opened
// on the sound device, looping at its end. Used from the loader threads and
// the main thread: every call is made with Lock() held (the calls take it
// themselves). A failure is one "error.log" line with its text; the first
// failure of a track change also goes to the main thread as a notice.
class CMusicPlayer {
public:
    static constexpr int kTrackCount = 4;
    static constexpr const char* kTrackFiles[kTrackCount] = {"loading.mp3", "main.mp3", "attack.mp3",
                                                             "indoor.mp3"};
    static constexpr int kStateStopped = 0;
    static constexpr int kStateRunning = 2;
    // No track is open.
    static constexpr plat::HResult kNoInterface = static_cast<plat::HResult>(0x80004002u);
    static constexpr plat::HResult kNotImplemented = static_cast<plat::HResult>(0x80004001u);

    explicit CMusicPlayer(CSoundDevice& owner);
    ~CMusicPlayer();
    CMusicPlayer(const CMusicPlayer&) = delete;
    CMusicPlayer& operator=(const CMusicPlayer&) = delete;

    // PrepareMedia, then RunMedia.
    void Play(int nTrack);
    // A new graph with the track's file rendered, at the music volume of the
    // settings.
    plat::HResult PrepareMedia(int nTrack);
    plat::HResult RunMedia();
    // Takes the sound device (opened when the effect sounds have not yet).
    plat::HResult CreateGraph();
    // Stops and closes the track and lets go of the device.
    void ReleaseGraph();
    plat::HResult RenderFile(const char* pszPath);
    plat::HResult Run();
    plat::HResult Stop();
    // Stops the music and rewinds it.
    void StopAndRewind();
    // Handles the track's events (the music message of the main window): at
    // the end of the track it starts again from its beginning.
    void OnGraphEvent();
    // The volume of the open track (hundredths of a decibel); kNoInterface
    // without one.
    plat::HResult PutVolume(int32_t nVolume);
    bool HasTrack() const { return m_pTrack != nullptr; }

    std::recursive_mutex& Lock() { return m_Lock; }
    // The notice waiting for the main thread (empty when none), taken.
    std::string TakeNotice();

    int m_nRunState = kStateStopped;
    // In place of the graph: the device the tracks open on.
    plat::AudioDevice* m_pGraph = nullptr;
    // In place of the graph's control, seeking, event and audio interfaces:
    // the open track.
    std::unique_ptr<plat::MusicTrack> m_pTrack;

private:
    // One "error.log" line; the first of a track change is posted as a notice.
    void Fail(const char* pszText);

    CSoundDevice& m_Owner;
    std::recursive_mutex m_Lock;
    bool m_bNoticeSent = false;
    std::string m_strNotice;
};
