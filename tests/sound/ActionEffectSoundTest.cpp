// The action effects with a sound play it once, without a position.
#include "SoundTestKit.h"
#include "fixtures/AddedEffects.h"

#include "effect/EffectManager.h"
#include "sound/SoundSystem.h"

#include <gtest/gtest.h>
#include <vector>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

// Adds action effects through the global effect manager and reads the play events logged by a
// recording device. The fixture serves an archive with two wav files, starts the global sound
// system and keeps its recorder. The test then alternates one add with one call of Played, so
// every list belongs to the add just before it.
class ActionEffectSoundTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseArchive({{"sound\\ATTR.dat", AttrTable()},
                                            {"sound\\0195.wav", Tone(100)},
                                            {"sound\\0196.wav", Tone(150)}}));
        g_SoundSystem.Init();
        recorder = Recorder(g_SoundSystem);
        // Played dereferences the recorder; a fatal failure in SetUp keeps the test body from
        // running with a null one.
        ASSERT_NE(recorder, nullptr);
    }
    void TearDown() override {
        effecttest::TakeAddedEffects();
        g_SoundSystem.Release();
        SoundFixture::TearDown();
    }
    // The clips played since the last call.
    std::vector<int> Played() {
        std::vector<int> clips;
        for (const plat::AudioEvent& e : EventsOf(*recorder, Kind::Play))
            clips.push_back(e.clip);
        // Without this the list after the second sound would hold two clips and the size check
        // would fail.
        recorder->ClearEvents();
        return clips;
    }
    plat::RecordingAudioDevice* recorder = nullptr;
};

TEST_F(ActionEffectSoundTest, EachVariantPlaysItsSoundOnce) {
    g_EffectManager.AddActionEffect143(900, -1);
    EXPECT_TRUE(Played().empty());
    g_EffectManager.AddActionEffect143Sound195(900, -1, 0, 0);
    const std::vector<int> first = Played();
    ASSERT_EQ(first.size(), 1u);
    g_EffectManager.AddActionEffect143Sound196(900, -1, 0, 0);
    const std::vector<int> second = Played();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]) << "another sound";
    g_EffectManager.AddActionEffect143Sound195(900, -1, 0, 0);
    // Asking for sound 195 again must give the clip number of its first play.
    EXPECT_EQ(Played(), first);
    // One silent add and three with sound, 195, 196 and 195, make four.
    EXPECT_EQ(effecttest::TakeAddedEffects().size(), 4u);
    EXPECT_TRUE(ErrorLines().empty());
}

} // namespace
