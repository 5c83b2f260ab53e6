// The background music on the recording device: which track plays for a map
// and game mode, its volume, its loop and its failures.
#include "SoundTestKit.h"

#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "platform/MessageQueue.h"
#include "sound/MusicPlayer.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

// Filled by ObserveInterface. It is global because the observer hook takes a plain function
// pointer, which cannot carry a reference to the fixture.
std::vector<std::string> g_Notices;

// Keeps the notices and drops every other call reported to it, so a test can compare the whole
// list with the notices it expects.
void ObserveInterface(const char* pszCall) {
    const std::string call = pszCall;
    if (call.starts_with("CInterfaceManager::PostNotice("))
        g_Notices.push_back(call);
}

class MusicPlayerTest : public SoundFixture {
protected:
    // The tracks, message handler and notice observer are in place before the device opens, so
    // nothing a test triggers is missed. Each track gets its own pitch: 300 Hz for the first, 400
    // Hz for the second and so on.
    void SetUp() override {
        SoundFixture::SetUp();
        saved = g_App.m_Settings;
        g_App.m_Settings.sMusicLevel = 2;
        g_App.m_Settings.nMusicVolume = -1000;
        for (int i = 0; i < CMusicPlayer::kTrackCount; ++i)
            WriteTrack(CMusicPlayer::kTrackFiles[i], Mp3Tone(200, 300.0 + 100.0 * i));
        plat::ResetMessageQueue();
        // The handler has no captures and goes through g_App, as the game's own messages do. The
        // end of a track therefore reaches the player only when a test calls DispatchMessages.
        plat::SetMessageHandler(
            [](const plat::Message& m) -> intptr_t { return g_App.MsgProc(m.msg, m.wParam, m.lParam); });
        g_Notices.clear();
        g_InterfaceManager.m_pfnMessageObserver = ObserveInterface;
        // A fresh recording device for each test.
        ASSERT_EQ(g_SoundSystem.Initialize(2, 22050, 16), plat::kOk);
        recorder = Recorder(g_SoundSystem);
        ASSERT_NE(recorder, nullptr);
    }

    // The track goes before the device that plays it. Messages still queued are then dispatched
    // while the handler is set, so that no late end of a track reaches the next test.
    void TearDown() override {
        g_SoundSystem.m_MusicPlayer.ReleaseGraph();
        g_SoundSystem.Release();
        plat::DispatchMessages();
        plat::SetMessageHandler(nullptr);
        g_InterfaceManager.m_pfnMessageObserver = nullptr;
        g_App.m_Settings = saved;
        SoundFixture::TearDown();
    }

    // The stream is a temporary, so the file is flushed and closed when the statement ends and the
    // player can open it straight away. An existing track is replaced.
    void WriteTrack(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.File(name), std::ios::binary | std::ios::trunc) << bytes;
    }

    // PlayMusic receives only the force flag and the map. The mode has to be stored in g_App
    // first, since the choice of track depends on it too.
    void Play(int nMode, int nMap, int bForce = 0) {
        g_App.m_nGameMode = nMode;
        g_SoundSystem.PlayMusic(bForce, nMap);
    }

    // The paths of the tracks opened since the events were last cleared, oldest first. A track
    // opened twice is listed twice.
    std::vector<std::string> Opened() const {
        std::vector<std::string> paths;
        for (const plat::AudioEvent& e : EventsOf(*recorder, Kind::OpenMusic))
            paths.push_back(e.path);
        return paths;
    }

    // The volumes set on the tracks so far.
    std::vector<int32_t> Volumes() const {
        std::vector<int32_t> volumes;
        for (const plat::AudioEvent& e : EventsOf(*recorder, Kind::SetMusicVolume))
            volumes.push_back(e.volume);
        return volumes;
    }

    CGameSettings saved;
    plat::RecordingAudioDevice* recorder = nullptr;
};

// The steps form one session: each starts with the track the step before it left running, so their
// order matters. Map 3 in the world opens nothing only because map 5 has already started
// attack.mp3. In the login and character select modes the track is loading.mp3 even when a map is
// given, as with map 4.
TEST_F(MusicPlayerTest, TrackFollowsMapAndGameMode) {
    struct Step {
        int mode;
        int map;
        int force;
        int level;
        const char* opens; // null: the running track goes on
        int track;         // the current track afterwards
    } steps[] = {
        {CClientApp::kModeLogin, -1, 0, 2, "loading.mp3", 0},
        {CClientApp::kModeLogin, -1, 0, 2, nullptr, 0},
        {CClientApp::kModeMapLoading, 5, 0, 2, "attack.mp3", 2},
        {CClientApp::kModeMapLoading, 5, 0, 2, nullptr, 2}, // the same map loaded again
        {CClientApp::kModeWorld, 3, 0, 2, nullptr, 2},
        {CClientApp::kModeWorld, 1, 0, 2, "main.mp3", 1},
        {CClientApp::kModeWorld, 0, 0, 2, nullptr, 1},
        {CClientApp::kModeLogin, -1, 0, 0, nullptr, 1},   // music level 0: no change
        {CClientApp::kModeWorld, 0, 1, 2, "main.mp3", 1}, // forced: starts again
        {CClientApp::kModeCharacterSelect, 4, 0, 2, "loading.mp3", 0},
        {CClientApp::kModeWorld, 9, 0, 2, "attack.mp3", 2},
        {CClientApp::kModeLogin, -1, 0, 2, "loading.mp3", 0}, // after a logout
    };
    std::vector<std::string> expected;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "mode " << s.mode << " map " << s.map << " force " << s.force
                                        << " level " << s.level);
        g_App.m_Settings.sMusicLevel = static_cast<int16_t>(s.level);
        Play(s.mode, s.map, s.force);
        // The list grows only when a step should open a file, and the whole list is compared. A
        // needless restart of the right track therefore fails too: after the forced step main.mp3
        // must be there twice, after the repeated login loading.mp3 only once.
        if (s.opens != nullptr)
            expected.push_back(s.opens);
        EXPECT_EQ(Opened(), expected);
        EXPECT_EQ(g_SoundSystem.GetCurrentTrack(), s.track);
        // Only the last track is open, and it runs.
        const int last = recorder->MusicCount() - 1;
        EXPECT_TRUE(recorder->IsMusicRunning(last));
        for (int i = 0; i < last; ++i)
            EXPECT_FALSE(recorder->IsMusicRunning(i)) << "track " << i;
    }
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(MusicPlayerTest, VolumeOfNewTracksAndOfTheSettings) {
    // Volumes above 0 are cut to 0. With 250 in the settings the track starts at 0, and
    // ApplyMusicVolume sets 0 again and stores 0 back in the settings.
    struct Case {
        int32_t settings;
        int32_t start;   // the new track's volume
        int32_t applied; // ApplyMusicVolume's
    } cases[] = {{-1500, -1500, -1500}, {0, 0, 0}, {250, 0, 0}, {-10000, -10000, -10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Releasing both leaves no track, which the first check needs: 250 must stay 250 there
        // instead of being cut. Play then has to work without a call to Initialize.
        g_SoundSystem.m_MusicPlayer.ReleaseGraph();
        g_SoundSystem.Release();
        recorder->ClearEvents();
        // Without a track nothing is applied or stored back.
        g_App.m_Settings.nMusicVolume = c.settings;
        g_SoundSystem.ApplyMusicVolume();
        EXPECT_EQ(g_App.m_Settings.nMusicVolume, c.settings);

        Play(CClientApp::kModeLogin, -1);
        EXPECT_EQ(Volumes(), std::vector<int32_t>{c.start});
        g_SoundSystem.ApplyMusicVolume();
        EXPECT_EQ(Volumes(), (std::vector<int32_t>{c.start, c.applied}));
        EXPECT_EQ(g_App.m_Settings.nMusicVolume, c.applied);
    }
}

TEST_F(MusicPlayerTest, TheEndRewindsTheSameTrack) {
    Play(CClientApp::kModeLogin, -1);
    for (int loop = 1; loop <= 2; ++loop) {
        // EndMusic only reports the end. The rewind follows when the message is dispatched, and
        // the count equals the loop number because the events are not cleared between rounds.
        ASSERT_TRUE(recorder->EndMusic(0));
        plat::DispatchMessages();
        EXPECT_EQ(EventsOf(*recorder, Kind::RewindMusic).size(), static_cast<size_t>(loop));
        EXPECT_EQ(Opened().size(), 1u) << "no new decoder";
        EXPECT_TRUE(recorder->IsMusicRunning(0));
    }

    // The end of a track that has been replaced before its message arrived
    // leaves the new track alone.
    ASSERT_TRUE(recorder->EndMusic(0));
    Play(CClientApp::kModeWorld, 1);
    // Counted after the new track has started and before the late message is dispatched, so a
    // difference can only come from that message.
    const size_t rewinds = EventsOf(*recorder, Kind::RewindMusic).size();
    plat::DispatchMessages();
    EXPECT_EQ(EventsOf(*recorder, Kind::RewindMusic).size(), rewinds);
    EXPECT_TRUE(recorder->IsMusicRunning(1));
}

TEST_F(MusicPlayerTest, TrackFilesAreFoundInAnyLetterCase) {
    // On a file system that tells upper from lower case, the name the player asks for no longer
    // exists, so it has to find the file by a comparison that ignores case.
    std::filesystem::rename(dir.File("loading.mp3"), dir.File("Loading.MP3"));
    Play(CClientApp::kModeLogin, -1);
    EXPECT_EQ(g_SoundSystem.m_MusicPlayer.m_nRunState, CMusicPlayer::kStateRunning);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(MusicPlayerTest, ATrackThatDoesNotOpenIsLoggedAndNoticedOnce) {
    struct Case {
        const char* what;
        bool write;
        std::string bytes;
    } cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"not an mp3", true, std::string(4000, 'x')},
        {"cut after its first bytes", true, Mp3Tone(200).substr(0, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a current track the first Play below counts as a change of track and tries to
        // open the file. Otherwise the failed loading.mp3 of the previous case could still be
        // current.
        g_SoundSystem.m_MusicPlayer.ReleaseGraph();
        g_SoundSystem.Release();
        OpenErrorLogs();
        g_Notices.clear();
        // SetUp or the previous case left a file here, and the "missing" case needs it gone.
        std::filesystem::remove(dir.File("loading.mp3"));
        if (c.write)
            WriteTrack("loading.mp3", c.bytes);

        Play(CClientApp::kModeLogin, -1);
        // Silent until the next track change.
        Play(CClientApp::kModeLogin, -1);
        plat::DispatchMessages();
        // Two calls to Play give one pair of lines and one notice, because the failed track still
        // counts as the current one. A second attempt would double them.
        EXPECT_EQ(ErrorLines(), (std::vector<std::string>{"RenderFile Error", "PrepareMedia Error."}));
        EXPECT_EQ(g_Notices, std::vector<std::string>{"CInterfaceManager::PostNotice(RenderFile Error,0)"});
        EXPECT_EQ(g_SoundSystem.m_MusicPlayer.m_nRunState, CMusicPlayer::kStateStopped);

        OpenErrorLogs();
        // A failure must not block later tracks: main.mp3 opens and runs, and the notice count
        // stays at the one from before.
        Play(CClientApp::kModeWorld, 1);
        plat::DispatchMessages();
        EXPECT_TRUE(ErrorLines().empty());
        EXPECT_EQ(g_Notices.size(), 1u);
        EXPECT_EQ(g_SoundSystem.m_MusicPlayer.m_nRunState, CMusicPlayer::kStateRunning);
        EXPECT_EQ(Opened().back(), "main.mp3");
    }
}

} // namespace
