/*
 * Checks how CSoundSystem turns a sound number into a loaded clip, a voice, a 3D place and a
 * volume. Most tests begin with Start, which packs an attribute table and tones into an archive,
 * runs Init and takes the recording audio device from the system. Play then clears the recorder
 * and returns the events of a single play, which the tests sort by kind. Results also hang on
 * state outside the fixture, such as game mode, quitting flag, effect level and volume, camera and
 * frame time, so a test that depends on one of these sets it before it plays.
 */
#include "SoundTestKit.h"
#include "fixtures/SampleFolder.h"

#include "app/ClientApp.h"
#include "pack/FileManager.h"
#include "sound/SoundClip.h"
#include "sound/SoundInputs.h"
#include "sound/SoundSystem.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

class SoundSystemTest : public SoundFixture {
protected:
    // The archive with the attribute table and waves for the given numbers,
    // then Init.
    void Start(const std::string& attr, std::vector<int> waves, int toneMs = 500) {
        Members members = {{"sound\\ATTR.dat", attr}};
        for (int n : waves) {
            char name[32];
            // Wave names carry the number in four digits, so sound 5 is looked for as 0005.wav.
            std::snprintf(name, sizeof(name), "sound\\%04d.wav", n);
            members.push_back({name, Tone(toneMs, 300.0 + n)});
        }
        // The archive must be in place before Init, which reads the table and preloads the marked
        // sounds from it. The recorder can be fetched only afterwards.
        ASSERT_NO_FATAL_FAILURE(UseArchive(members));
        sounds.Init();
        recorder = Recorder(sounds);
        ASSERT_NE(recorder, nullptr);
        ASSERT_EQ(sounds.GetSlotCount(), CSoundSystem::kSoundCount);
    }

    // Plays and returns the events of that play.
    std::vector<plat::AudioEvent> Play(int n, float x, float y, float z) {
        // Drops the events of Init and of earlier plays, so that only those of this play are
        // returned.
        recorder->ClearEvents();
        sounds.PlaySound(n, x, y, z);
        return recorder->Events();
    }

    CSoundSystem sounds;
    // Null until a test fetches it after Init. The Play helper uses it unchecked, so a test
    // without a device must call sounds directly.
    plat::RecordingAudioDevice* recorder = nullptr;
};

TEST_F(SoundSystemTest, AttributeLinesFillRecordsInDataLineOrder) {
    // The tokens after the first are buffer count, loop, three unused values and preload kind.
    // Comment lines take up no record.
    const std::string attr = "// header\r\n"
                             "// second comment\r\n"
                             "99 2 1 7 8 9 2\r\n" // record 0, whatever its first token says
                             "// between\r\n"
                             "/5\t4  0\t0 0 0\t1\r\n" // a single '/' is data: record 1
                             "7 300 -1 1 2\r\n"       // record 2: low 8 bits, non-zero loop, missing tokens
                             "3 1 256 0 0 0 258 extra\r\n" // record 3
                             "\r\n"                        // no first token: the end
                             "4 9 9 9 9 9 9\r\n";
    ASSERT_NO_FATAL_FAILURE(Start(attr, {}));
    struct Expect {
        int record;
        uint8_t buffers, loop, unused0, unused1, unused2, preload;
    } expects[] = {
        {0, 2, 1, 7, 8, 9, 2},          {1, 4, 0, 0, 0, 0, 1}, {2, 300 & 0xFF, 1, 1, 2, 0, 0},
        {3, 1, 1, 0, 0, 0, 258 & 0xFF}, {4, 0, 0, 0, 0, 0, 0},
    };
    // 300 keeps its low byte, 44. The loop value is tested as a whole number before any cut: 256
    // gives 1 although its low byte is 0. Record 4 stays all zero because the empty line ended the
    // table.
    for (const Expect& e : expects) {
        const SoundAttr* a = sounds.GetAttr(e.record);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->byBufferCount, e.buffers) << e.record;
        EXPECT_EQ(a->byLoop, e.loop) << e.record;
        EXPECT_EQ(a->abyUnused[0], e.unused0) << e.record;
        EXPECT_EQ(a->abyUnused[1], e.unused1) << e.record;
        EXPECT_EQ(a->abyUnused[2], e.unused2) << e.record;
        EXPECT_EQ(a->byPreloadKind, e.preload) << e.record;
    }
    // Record 0 asked for preloading, but there is no wave 0: logged once.
    const auto lines = ErrorLines();
    // Record 3 is marked as well, since 258 becomes 2, but the failure at record 0 ends the
    // preloading and so there is only one line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sound\\0000.wav"), std::string::npos) << lines[0];
}

TEST_F(SoundSystemTest, OnlyTheFirst247DataLinesAreUsed) {
    std::string attr;
    for (int n = 0; n < 300; ++n)
        attr += AttrLine(n, n % 7 + 1);
    ASSERT_NO_FATAL_FAILURE(Start(attr, {}));
    // Record 246 is the last one and has its own line's count: 246 % 7 + 1 = 2. The next number
    // has no record at all.
    EXPECT_EQ(sounds.GetAttr(246)->byBufferCount, 246 % 7 + 1);
    EXPECT_EQ(sounds.GetAttr(247), nullptr);
}

TEST_F(SoundSystemTest, AFailingPreloadEndsThePreloading) {
    // Sounds 3 and 5 are both marked for preloading, but only sound 5 gets a wave.
    const std::string attr = AttrTable({{3, AttrLine(3, 2, 0, 2)}, {5, AttrLine(5, 2, 0, 2)}});
    ASSERT_NO_FATAL_FAILURE(Start(attr, {5}));
    // A slot is initialized before its wave is loaded, so slot 3 counts as initialized even though
    // its load failed. Nothing after it is touched.
    for (int n = 0; n <= 3; ++n)
        EXPECT_EQ(sounds.GetSlot(n)->m_bInitialized, 1) << n;
    for (int n = 4; n < CSoundSystem::kSoundCount; ++n)
        ASSERT_EQ(sounds.GetSlot(n)->m_bInitialized, 0) << n;
    EXPECT_EQ(sounds.GetSlot(5)->m_pClip, nullptr);
    EXPECT_EQ(sounds.GetAttr(3)->byLoaded, 0);
    EXPECT_EQ(sounds.GetAttr(5)->byLoaded, 0);

    // Sound 5 loads on its first play.
    EXPECT_TRUE(EventsOf(*recorder, Kind::CreateClip).empty());
    // Init never reached slot 5, so this play has to make the slot ready as well as load the wave.
    Play(5, 0, 0, 0);
    EXPECT_EQ(sounds.GetAttr(5)->byLoaded, 1);
    ASSERT_NE(sounds.GetSlot(5)->m_pClip, nullptr);
    EXPECT_EQ(EventsOf(*recorder, Kind::Play).size(), 1u);

    // Sound 3 stays silent and is tried again on every play; once its file
    // is there it loads.
    for (int i = 0; i < 2; ++i) {
        Play(3, 0, 0, 0);
        EXPECT_EQ(sounds.GetSlot(3)->m_pClip, nullptr);
        EXPECT_TRUE(EventsOf(*recorder, Kind::Play).empty());
        EXPECT_TRUE(EventsOf(*recorder, Kind::CreateClip).empty());
    }
    // Gives the running system an archive with the missing wave, without a new Init. The next play
    // must find it.
    ASSERT_NO_FATAL_FAILURE(UseArchive({{"sound\\0003.wav", Tone(100)}}));
    Play(3, 0, 0, 0);
    EXPECT_EQ(EventsOf(*recorder, Kind::Play).size(), 1u);
    EXPECT_EQ(sounds.GetAttr(3)->byLoaded, 1);

    // One line for sound 3 however often it failed.
    const auto lines = ErrorLines();
    // Preloading and two plays all failed for sound 3, yet the failure is logged once.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sound\\0003.wav"), std::string::npos) << lines[0];
}

TEST_F(SoundSystemTest, PreloadLoadsTheMarkedSounds) {
    const std::string attr = AttrTable({{10, AttrLine(10, 4, 0, 2)}, {20, AttrLine(20, 1, 0, 2)}});
    ASSERT_NO_FATAL_FAILURE(Start(attr, {10, 20, 30}));
    const auto created = EventsOf(*recorder, Kind::CreateClip);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(sounds.GetSlot(10)->m_pClip->GetCount(), 4);
    EXPECT_EQ(sounds.GetSlot(20)->m_pClip->GetCount(), 1);
    // Sound 30 has a wave but no mark in the table, so it stays unloaded.
    EXPECT_EQ(sounds.GetSlot(30)->m_pClip, nullptr);
    EXPECT_EQ(sounds.GetAttr(10)->byLoaded, 1);
    EXPECT_EQ(sounds.GetSlot(10)->m_bHrtf, 1);
    // With no failing preload the pass runs to the end and each slot is initialized, loaded or
    // not.
    for (int n = 0; n < CSoundSystem::kSoundCount; ++n)
        ASSERT_EQ(sounds.GetSlot(n)->m_bInitialized, 1) << n;
}

TEST_F(SoundSystemTest, EffectSoundsPlayOnlyInTheWorldWithTheLevelOnAndNotWhileClosing) {
    ASSERT_NO_FATAL_FAILURE(Start(AttrTable(), {1}));
    // Each silent case differs from the first one in a single value, so each condition is seen to
    // silence the sound on its own.
    struct Case {
        const char* name;
        int mode;
        int16_t level;
        uint8_t quitting;
        bool plays;
    } cases[] = {
        {"in the world", 2, 1, 0, true},      {"login", 3, 1, 0, false},
        {"character select", 5, 1, 0, false}, {"world loading", 6, 1, 0, false},
        {"effect level 0", 2, 0, 0, false},   {"closing", 2, 1, 1, false},
    };
    for (const Case& c : cases) {
        g_App.m_nGameMode = c.mode;
        SetEffectSoundLevel(c.level);
        g_App.m_bQuitting = c.quitting;
        EXPECT_EQ(sounds.IsEffectSoundOn(), c.plays) << c.name;
        Play(1, 0, 0, 0);
        EXPECT_EQ(EventsOf(*recorder, Kind::Play).size(), c.plays ? 1u : 0u) << c.name;
    }
    // Back to the state in which sounds play. Otherwise the numbers below would be silent for the
    // wrong reason.
    g_App.m_nGameMode = 2;
    g_App.m_bQuitting = 0;
    SetEffectSoundLevel(2);

    // Numbers outside the slots are ignored.
    for (int n : {-1, -100, 247, 1000}) {
        EXPECT_TRUE(Play(n, 0, 0, 0).empty()) << n;
        sounds.StopSound(n);
    }
}

TEST_F(SoundSystemTest, WithoutADeviceNothingPlays) {
    ::setenv("VERHOLT_SOUND", "none", 1);
    sounds.Init();
    EXPECT_EQ(sounds.m_bEnabled, 0);
    EXPECT_EQ(sounds.GetSlotCount(), 0);
    EXPECT_FALSE(sounds.IsEffectSoundOn());
    // With no slots and no device, each of these calls has to return without doing anything.
    sounds.PlaySound(1, 0, 0, 0);
    sounds.PlaySoundAt(1, nullptr);
    sounds.StopSound(1);
    sounds.StopAllSounds();
    sounds.StampPlayTimes();
    sounds.Release();
    // Release puts the flag back to 1, although Init had cleared it for want of a device.
    EXPECT_EQ(sounds.m_bEnabled, 1);
}

TEST_F(SoundSystemTest, ListenerAndAttenuation) {
    ASSERT_NO_FATAL_FAILURE(Start(AttrTable(), {1}));
    const plat::Vec3 eye = {5.0f, 20.0f, 5.0f};
    const plat::Vec3 lookAt = {5.0f, 0.0f, 40.0f};
    SetSoundCamera(eye, lookAt);
    SetEffectSoundVolume(-1000);

    // The source is the position less the look-at point, with the height set to 0: (105, 20, 5)
    // less (5, 0, 40) gives (100, 0, -35). The volume is the base of -1000 plus a loss that
    // depends on the distance to the eye, height included. A position of all zeros means no
    // position. At the look-at point there is no loss, though the eye is some 280 units away.
    struct Case {
        const char* name;
        plat::Vec3 at;
        bool positioned;
        plat::Vec3 source;
        float distanceFactor;
        int32_t volume;
    } cases[] = {
        {"no position", {0, 0, 0}, false, {}, 100.0f, -1000},
        {"the look-at point, any height", {5, 300, 40}, true, {0, 0, 0}, 1000.0f, -1000},
        {"100 units from the eye", {105, 20, 5}, true, {100, 0, -35}, 1000.0f, -1050},
        {"10 units: less than one hundredth", {5, 30, 5}, true, {0, 0, -35}, 1000.0f, -1000},
        {"632 units", {5, 20, 637}, true, {0, 0, 597}, 1000.0f, -1000 - 1997},
        {"633 units: clamped", {5, 20, 638}, true, {0, 0, 598}, 1000.0f, -3000},
        {"1000 units: clamped", {5, 20, 1005}, true, {0, 0, 965}, 1000.0f, -3000},
    };
    for (const Case& c : cases) {
        Play(1, c.at.x, c.at.y, c.at.z);
        const auto listeners = EventsOf(*recorder, Kind::SetListener);
        const auto places = EventsOf(*recorder, Kind::SetSource3D);
        const auto volumes = EventsOf(*recorder, Kind::SetVolume);
        // (the first play also loads the sound, whose slot sets the listener first)
        ASSERT_FALSE(listeners.empty()) << c.name;
        ASSERT_EQ(volumes.size(), 1u) << c.name;
        const plat::AudioListener& l = listeners.back().listener;
        EXPECT_EQ(l.distanceFactor, c.distanceFactor) << c.name;
        // The device gets no rolloff; the loss over distance is already in the volume.
        EXPECT_EQ(l.rolloffFactor, 0.0f) << c.name;
        EXPECT_EQ(l.position.x, 0.0f);
        EXPECT_EQ(l.position.y, 0.0f);
        EXPECT_EQ(l.position.z, 0.0f);
        EXPECT_EQ(volumes[0].volume, c.volume) << c.name;
        ASSERT_EQ(places.size(), c.positioned ? 1u : 0u) << c.name;
        if (c.positioned) {
            EXPECT_EQ(places[0].source.position.x, c.source.x) << c.name;
            EXPECT_EQ(places[0].source.position.y, c.source.y) << c.name;
            EXPECT_EQ(places[0].source.position.z, c.source.z) << c.name;
        }
    }

    // A positioned play turns the listener along the camera, flat; the
    // plays without a position and at the look-at point keep that front.
    Play(1, 105, 20, 5);
    for (const plat::Vec3 at : {plat::Vec3{0, 0, 0}, plat::Vec3{5, 1, 40}}) {
        Play(1, at.x, at.y, at.z);
        const plat::AudioListener l = EventsOf(*recorder, Kind::SetListener)[0].listener;
        EXPECT_EQ(l.front.x, 0.0f);
        EXPECT_EQ(l.front.y, 0.0f);
        EXPECT_EQ(l.front.z, 35.0f);
    }

    // The volume never goes below silence.
    SetEffectSoundVolume(-9000);
    Play(1, 5, 20, 1005);
    // The position is 1000 units from the eye, so the loss is the full 2000. -9000 less 2000 would
    // be -11000, which is held at -10000.
    EXPECT_EQ(EventsOf(*recorder, Kind::SetVolume)[0].volume, -10000);
}

TEST_F(SoundSystemTest, AttenuationArithmetic) {
    const plat::Vec3 eye = {0.0f, 0.0f, 0.0f};
    struct Case {
        plat::Vec3 at;
        int32_t a;
    } cases[] = {
        {{0, 0, 0}, 0},        {{100, 0, 0}, -50},   {{0, 60, 80}, -50},     {{14.2f, 0, 0}, -1},
        {{1000, 0, 0}, -2000}, {{632, 0, 0}, -1997}, {{1e30f, 0, 0}, -2000}, {{0, 0, -1e20f}, -2000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSoundSystem::DistanceAttenuation(eye, c.at), c.a)
            << c.at.x << "," << c.at.y << "," << c.at.z;
}

TEST_F(SoundSystemTest, LoopingSoundPlaysUntilStopped) {
    // The third value of AttrLine is the loop flag, so sound 7 loops and sound 8 plays once.
    const std::string attr = AttrTable({{7, AttrLine(7, 2, 1)}, {8, AttrLine(8, 2, 0)}});
    ASSERT_NO_FATAL_FAILURE(Start(attr, {7, 8}, 100));
    Play(7, 0, 0, 0);
    Play(8, 0, 0, 0);
    ASSERT_NE(sounds.GetSlot(7)->m_pClip, nullptr);
    ASSERT_NE(sounds.GetSlot(8)->m_pClip, nullptr);
    // Ten seconds is a hundred times the length of the tone, so only a looping sound can still be
    // playing.
    clock.Advance(10 * 1000 * 1000);
    EXPECT_TRUE(sounds.GetSlot(7)->m_pClip->IsPlaying());
    EXPECT_FALSE(sounds.GetSlot(8)->m_pClip->IsPlaying());

    sounds.StopSound(7);
    EXPECT_FALSE(sounds.GetSlot(7)->m_pClip->IsPlaying());

    // Stopped and finished sounds can both be started again. The clock stands still from here on,
    // so only StopAllSounds can end sound 8.
    Play(7, 0, 0, 0);
    Play(8, 0, 0, 0);
    EXPECT_TRUE(sounds.GetSlot(7)->m_pClip->IsPlaying());
    EXPECT_TRUE(sounds.GetSlot(8)->m_pClip->IsPlaying());
    sounds.StopAllSounds();
    EXPECT_FALSE(sounds.GetSlot(7)->m_pClip->IsPlaying());
    EXPECT_FALSE(sounds.GetSlot(8)->m_pClip->IsPlaying());
}

TEST_F(SoundSystemTest, StopSoundOnlyStopsALoadedSound) {
    ASSERT_NO_FATAL_FAILURE(Start(AttrTable({{7, AttrLine(7, 2, 1)}}), {7}));
    Play(7, 0, 0, 0);
    // A clip whose loaded flag was never set is left alone.
    sounds.GetAttr(7)->byLoaded = 0;
    // StopSound goes by the loaded flag and not by the clip, so the looping sound keeps playing
    // until the flag is set again.
    sounds.StopSound(7);
    EXPECT_TRUE(sounds.GetSlot(7)->m_pClip->IsPlaying());
    sounds.GetAttr(7)->byLoaded = 1;
    sounds.StopSound(7);
    EXPECT_FALSE(sounds.GetSlot(7)->m_pClip->IsPlaying());
}

TEST_F(SoundSystemTest, StampPlayTimesAndRelease) {
    sounds.StampPlayTimes(); // no slots yet
    ASSERT_NO_FATAL_FAILURE(Start(AttrTable(), {1}));
    // The frame time is a global that outlives this test, so its value is kept and put back.
    const uint32_t saved = g_dwFrameTime;
    g_dwFrameTime = 123456;
    sounds.StampPlayTimes();
    // Each record gets the stamp, including those of sounds that were never loaded or played.
    for (int n = 0; n < CSoundSystem::kSoundCount; ++n)
        ASSERT_EQ(sounds.GetAttr(n)->nLastPlayTime.load(), 123456) << n;
    g_dwFrameTime = saved;

    Play(1, 0, 0, 0);
    // A track number other than the reset value, so that the check for -2 below proves that
    // Release wrote it.
    sounds.m_nCurrentTrack = 4;
    sounds.Release();
    EXPECT_EQ(sounds.GetSlotCount(), 0);
    EXPECT_EQ(sounds.m_pSlots, nullptr);
    EXPECT_EQ(sounds.m_pAttrs, nullptr);
    EXPECT_EQ(sounds.m_nCurrentTrack, -2);
    EXPECT_EQ(sounds.m_bEnabled, 1);
    EXPECT_TRUE(Play(1, 0, 0, 0).empty());

    // Init again starts over with fresh slots.
    sounds.Init();
    EXPECT_EQ(sounds.GetSlotCount(), CSoundSystem::kSoundCount);
    // The recorder is fetched again because the old pointer belongs to the time before Release.
    recorder = Recorder(sounds);
    EXPECT_EQ(EventsOf(*Recorder(sounds), Kind::Play).size(), 0u);
    Play(1, 0, 0, 0);
    EXPECT_EQ(EventsOf(*recorder, Kind::Play).size(), 1u);
}

} // namespace

namespace {

// Uses a sample folder in place of the archive that Start would build, so Init and the recorder
// are handled here by hand.
TEST_F(SoundSystemTest, SampleDataSoundsLoad) {
    const std::string game = dir.File("game");
    ASSERT_TRUE(fixtures::OpenSampleFolder(game));
    sounds.Init();
    recorder = Recorder(sounds);
    ASSERT_NE(recorder, nullptr);
    // These sounds are loaded before any play, so Init must have preloaded them, each with three
    // buffers.
    for (int n : {0, 44, 45, 47, 48}) {
        ASSERT_EQ(sounds.GetAttr(n)->byLoaded, 1) << n;
        EXPECT_EQ(sounds.GetSlot(n)->m_pClip->GetCount(), 3) << n;
    }
    Play(44, 0, 0, 0);
    EXPECT_EQ(EventsOf(*recorder, Kind::Play).size(), 1u);
    // A failed preload would have left a line here, so the list must be empty.
    EXPECT_TRUE(ErrorLines().empty());
}

} // namespace
