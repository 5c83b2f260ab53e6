// A camera shake is heard: sound 177 is stopped and played again when a
// shake starts, and stopped when it ends.
#include "SoundTestKit.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "sound/SoundSystem.h"
#include "world/Camera.h"

#include <gtest/gtest.h>
#include <vector>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

// Steps the global camera through shakes on a simulated clock and compares the order of plays and
// stops in the device's log. SetUp resets the camera after storing the frame time, and TearDown
// resets it again because it is shared by the process. RunFor moves time and updates the shake;
// PlaysAndStops reads the whole log since it was last cleared.
class CameraShakeSoundTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            UseArchive({{"sound\\ATTR.dat", AttrTable()}, {"sound\\0177.wav", Tone(200)}}));
        g_SoundSystem.Init();
        recorder = Recorder(g_SoundSystem);
        ASSERT_NE(recorder, nullptr);
        StoreFrameTime(plat::TickCount());
        g_Camera = CCamera();
        g_Camera.m_nFollowNpcKind = 0;
    }
    void TearDown() override {
        g_Camera = CCamera();
        g_SoundSystem.Release();
        SoundFixture::TearDown();
    }
    void RunFor(int ms) {
        for (int t = 0; t < ms; t += 10) {
            clock.Advance(10000);
            // The frame time is a stored copy of the tick count, so it is refreshed after the
            // clock moves and before the shake is updated.
            StoreFrameTime(plat::TickCount());
            g_Camera.UpdateShake();
        }
    }
    // The plays and stops of the recorder, in order; a stop of the sound's
    // voices one after another counts once.
    std::vector<Kind> PlaysAndStops() const {
        std::vector<Kind> out;
        for (const plat::AudioEvent& e : recorder->Events()) {
            // Stop, Stop, Play becomes Stop, Play; a stop after a play is still kept.
            if (e.kind == Kind::Stop && !out.empty() && out.back() == Kind::Stop)
                continue;
            if (e.kind == Kind::Play || e.kind == Kind::Stop)
                out.push_back(e.kind);
        }
        return out;
    }

    plat::RecordingAudioDevice* recorder = nullptr;
};

TEST_F(CameraShakeSoundTest, StoppedReplayedAndStopped) {
    // The two times add up to 1500 ms: the sound must still be on after 1400 and be stopped once
    // the next 100 have run.
    g_Camera.StartShake(500.0f, 1000);
    RunFor(1400);
    EXPECT_EQ(PlaysAndStops(), std::vector<Kind>{Kind::Play}) << "plays through the shake";
    RunFor(100);
    EXPECT_EQ(PlaysAndStops(), (std::vector<Kind>{Kind::Play, Kind::Stop})) << "stops at its end";

    recorder->ClearEvents();
    // No frame runs before the check below, so both the stop and the play must come from this
    // call.
    g_Camera.StartShake(0.0f, 300);
    EXPECT_EQ(PlaysAndStops(), (std::vector<Kind>{Kind::Stop, Kind::Play}))
        << "a new shake starts its sound again";
    RunFor(300);
    // The log was not cleared after the start, so the final stop is appended to the earlier pair.
    EXPECT_EQ(PlaysAndStops(), (std::vector<Kind>{Kind::Stop, Kind::Play, Kind::Stop}));
    EXPECT_TRUE(ErrorLines().empty());
}

} // namespace
