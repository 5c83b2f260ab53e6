// Effect sets 58 and 175 on a target are heard: sound 44, without a position.
#include "SoundTestKit.h"

#include "effect/EffectManager.h"
#include "sound/SoundSystem.h"

#include <gtest/gtest.h>
#include <memory>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

// Adds effects by set and kind, runs one update and counts the plays in the recording device's
// log. The fixture fills the global effect manager with blank sets, so the outcome rests on the
// two numbers and not on loaded effect data. Rows share the manager and the recorder, so each
// clears the log first and removes its effect last.
class EffectSoundTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            UseArchive({{"sound\\ATTR.dat", AttrTable()}, {"sound\\0044.wav", Tone(200)}}));
        g_SoundSystem.Init();
        recorder = Recorder(g_SoundSystem);
        ASSERT_NE(recorder, nullptr);
        // 200 entries make 175 a valid index; both counts have to match the array.
        g_EffectManager.m_pEffectSet = std::make_unique<CEffectSet[]>(200);
        g_EffectManager.m_nEffectSetCount = g_EffectManager.m_iEffectSet_Data_Count = 200;
    }
    void TearDown() override {
        // Instances are cleared while the effect sets still exist, before ReleaseData.
        for (CEffectInstance& inst : g_EffectManager.m_Instance)
            inst.Clear();
        g_EffectManager.ReleaseData();
        g_SoundSystem.Release();
        SoundFixture::TearDown();
    }

    plat::RecordingAudioDevice* recorder = nullptr;
};

TEST_F(EffectSoundTest, TargetSets58And175PlaySound44) {
    const struct {
        // The set alone doesn't decide: 58 is heard with kind 0 but not with kind 13.
        int nSet, nKind;
        size_t plays;
    } rows[] = {
        {58, 0, 1},   {175, 8, 1}, {57, 0, 0}, {58, 13, 0}, // the position family is silent
        {175, 98, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.nSet << "/" << r.nKind);
        recorder->ClearEvents();
        g_EffectManager.AddEffect(0.0f, r.nSet, r.nKind, 1000.0f, -1, -1);
        g_EffectManager.UpdateInstances(0.02f);
        EXPECT_EQ(EventsOf(*recorder, Kind::Play).size(), r.plays);
        g_EffectManager.RemoveEffect(r.nSet, r.nKind, -1, -1);
    }
}

} // namespace
