// The music from a loader thread while the options window changes its level
// on the main thread (run under ThreadSanitizer).
#include "AppFixture.h"
#include "SampleMusic.h"

#include "app/GameOptions.h"
#include "app/GameSettings.h"
#include "platform/AudioRecorder.h"
#include "sound/MusicPlayer.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// Runs track changes and volume changes against the same sound system from two threads, then
// checks what a recording audio device saw. The fixture encodes a small tune for each track into a
// temporary game folder and starts the global sound system on the recorder. In the test a loader
// thread calls PlayMusic while the main thread applies options, and the results are read after the
// join. Global settings, mode, mute flag and folder are saved first and put back last.
class MusicThreadsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ::setenv("VERHOLT_SOUND", "record", 1);
        plat::SetGameFolder(dir.string());
        std::memcpy(savedDir, g_App.m_szGameDir, sizeof(savedDir));
        std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", dir.c_str());
        saved = g_App.m_Settings;
        savedMode = g_App.m_nGameMode;
        savedMuted = g_App.m_nMusicMuted;
        for (int i = 0; i < CMusicPlayer::kTrackCount; ++i) {
            std::string bytes;
            std::string error;
            ASSERT_TRUE(EncodeMp3(SampleTune(i), kSampleMusicRate, kSampleMusicKbps, bytes, error)) << error;
            WriteFile(CMusicPlayer::kTrackFiles[i], bytes);
        }
        ASSERT_EQ(g_SoundSystem.Initialize(2, 22050, 16), plat::kOk);
        // The cast gives null for another kind of device, so the next line stops the test if the
        // record setting did not take effect before Initialize.
        recorder = dynamic_cast<plat::RecordingAudioDevice*>(g_SoundSystem.GetAudioDevice());
        ASSERT_NE(recorder, nullptr);
    }

    void TearDown() override {
        g_SoundSystem.m_MusicPlayer.ReleaseGraph();
        g_SoundSystem.Release();
        g_App.m_Settings = saved;
        g_App.m_nGameMode = savedMode;
        g_App.m_nMusicMuted = savedMuted;
        std::memcpy(g_App.m_szGameDir, savedDir, sizeof(savedDir));
        ::unsetenv("VERHOLT_SOUND");
        AppTest::TearDown();
    }

    CGameSettings saved;
    int savedMode = 0;
    int savedMuted = 0;
    char savedDir[sizeof(g_App.m_szGameDir)] = {};
    // Points at the sound system's own device; it must not be used after Release.
    plat::RecordingAudioDevice* recorder = nullptr;
};

TEST_F(MusicThreadsTest, LoaderPlaysWhileTheOptionsApplyAVolume) {
    constexpr int kRounds = 60;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_App.m_Settings.sMusicLevel = 2;
    g_App.m_nMusicMuted = 0;
    // Maps 1 and 5 in turn: every call changes the track.
    std::thread loader([] {
        for (int i = 0; i < kRounds; ++i)
            g_SoundSystem.PlayMusic(0, i % 2 == 0 ? 1 : 5);
    });
    int nLevel = 2;
    for (int i = 0; i < kRounds; ++i) {
        CGameOptions options;
        options.CopyFromSettings();
        // Levels run 1, 2, 3, 4 and around again, so each round differs from the one before and
        // from the starting 2. The last round, i = 59, gives 1 + 3 = 4.
        nLevel = 1 + i % 4;
        options.m_byMusicLevel = static_cast<uint8_t>(nLevel);
        options.Apply();
    }
    loader.join();

    int32_t expected = 0;
    ASSERT_TRUE(LevelToVolume(nLevel, expected));
    EXPECT_EQ(g_App.m_Settings.nMusicVolume, expected);
    const int count = recorder->MusicCount();
    // One started track per call: with a change each time, 60 calls make 60 tracks, and just the
    // newest may still be running.
    EXPECT_EQ(count, kRounds);
    EXPECT_TRUE(recorder->IsMusicRunning(count - 1));
    for (int i = 0; i + 1 < count; ++i)
        EXPECT_FALSE(recorder->IsMusicRunning(i)) << "track " << i;
    EXPECT_EQ(g_SoundSystem.GetCurrentTrack(), 2) << "the last request was map 5 in the world";
    // Every volume a track got is one of the levels'.
    for (const plat::AudioEvent& e : recorder->Events()) {
        if (e.kind == plat::AudioEvent::Kind::SetMusicVolume) {
            EXPECT_TRUE(e.volume == -1500 || e.volume == -1000 || e.volume == -500 || e.volume == 0)
                << e.volume;
        }
    }
}

} // namespace
