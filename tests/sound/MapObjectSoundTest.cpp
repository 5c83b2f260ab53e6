// The repeating sound of a map object: heard at the instance's place once
// per interval, and only while the instance is visible.
#include "SoundTestKit.h"

#include "app/FrameTime.h"
#include "effect/EffectObjectDraw.h"
#include "platform/MathOps.h"
#include "sound/SoundSystem.h"
#include "world/MapObject.h"

#include <gtest/gtest.h>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

class MapObjectSoundTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            UseArchive({{"sound\\ATTR.dat", AttrTable()}, {"sound\\0030.wav", Tone(100)}}));
        g_SoundSystem.Init();
        recorder = Recorder(g_SoundSystem);
        ASSERT_NE(recorder, nullptr);
        m_dwSavedFrame = g_dwFrameTime;
        StoreFrameTime(900000);
    }
    void TearDown() override {
        StoreFrameTime(m_dwSavedFrame);
        g_SoundSystem.Release();
        SoundFixture::TearDown();
    }

    plat::RecordingAudioDevice* recorder = nullptr;
    uint32_t m_dwSavedFrame = 0;
};

TEST_F(MapObjectSoundTest, HeardOncePerIntervalOnlyWhileVisible) {
    CMapObject object;
    object.m_fKeyDuration = 250.0f;
    object.m_nSound = 30;
    object.m_nSoundInterval = 1000;
    CMapObjectPart part;
    part.m_matBase = plat::Translation(30.0f, 5.0f, 40.0f);
    part.m_nKeyClock = part.m_nSoundClock = static_cast<int32_t>(g_dwFrameTime);
    const struct {
        const char* what;
        uint32_t ms; // frame clock moved on by
        uint8_t bVisible;
        size_t plays;         // so far
        int32_t nSoundBehind; // now - sound clock afterwards
    } steps[] = {
        {"before the interval", 999, 1, 0, 999},
        {"at the interval", 1, 1, 1, 0},
        {"hidden at the interval: silent, the clock restarts", 1000, 0, 1, 0},
        {"visible again, within the interval", 500, 1, 1, 500},
        {"visible at the interval", 500, 1, 2, 0},
        {"long hidden", 5000, 0, 2, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        part.m_bVisible = s.bVisible;
        StoreFrameTime(g_dwFrameTime + s.ms);
        AdvancePart(object, part);
        EXPECT_EQ(EventsOf(*recorder, Kind::Play).size(), s.plays);
        EXPECT_EQ(static_cast<int32_t>(g_dwFrameTime) - part.m_nSoundClock, s.nSoundBehind);
    }
    // Played at the placement, seen from the point the camera looks at.
    const auto sources = EventsOf(*recorder, Kind::SetSource3D);
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(sources.back().source.position.x, 30.0f);
    EXPECT_EQ(sources.back().source.position.z, 40.0f);

    // Sound number 0: nothing, and the sound clock stays.
    object.m_nSound = 0;
    part.m_bVisible = 1;
    const int32_t nClock = part.m_nSoundClock;
    StoreFrameTime(g_dwFrameTime + 3000);
    AdvancePart(object, part);
    EXPECT_EQ(EventsOf(*recorder, Kind::Play).size(), 2u);
    EXPECT_EQ(part.m_nSoundClock, nClock);
}

} // namespace
