// Message 403: the effect kinds 2, 3 and 4 on a present character play sound
// 246 once each; a reaction kind and an absent character play nothing.
#include "SoundTestKit.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace soundtest;

namespace {

constexpr int kOwn = 1234;

// Builds the 16 bytes of the message: the number 403 (0x193) low byte first as 0x93 0x01, the
// character's id at offset 8 and the effect kind at offset 12.
std::vector<uint8_t> Msg403(int32_t id, uint8_t kind) {
    std::vector<uint8_t> m(16, 0);
    m[0] = 403 & 0xFF;
    m[1] = 403 >> 8;
    std::memcpy(m.data() + 8, &id, 4);
    m[12] = kind;
    m[13] = 1;
    return m;
}

class ReactionSoundTest : public SoundFixture {
protected:
    // The archive must be ready before Init, which reads from it. It holds no sound but 246.
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            UseArchive({{"sound\\ATTR.dat", AttrTable()}, {"sound\\0246.wav", Tone(300)}}));
        g_SoundSystem.Init();
        recorder = Recorder(g_SoundSystem);
        ASSERT_NE(recorder, nullptr);
        StoreFrameTime(plat::TickCount());
        m_nSavedId = g_Pc.m_MyEntry.nUnique;
        // Gives the player's own character the id the messages name, which makes it the present
        // character.
        g_Pc.m_MyEntry.nUnique = kOwn;
    }
    // The effects and the action started by the messages live in global objects, so they are
    // cleared here to keep them out of later tests.
    void TearDown() override {
        for (CEffectInstance& inst : g_EffectManager.m_Instance)
            inst.Clear();
        g_Pc.m_MyEntry.nUnique = m_nSavedId;
        g_Pc.m_MyCharacter.m_Action.Clear();
        g_SoundSystem.Release();
        SoundFixture::TearDown();
    }
    size_t Plays() const { return EventsOf(*recorder, plat::AudioEvent::Kind::Play).size(); }

    plat::RecordingAudioDevice* recorder = nullptr;
    int m_nSavedId = -1;
};

TEST_F(ReactionSoundTest, EffectKindsPlayTheirSoundOnce) {
    ASSERT_EQ(g_App.m_nGameMode, CClientApp::kModeWorld);
    const struct {
        int32_t id;
        uint8_t kind;
        size_t plays;
    } cases[] = {{kOwn, 2, 1}, {kOwn, 3, 1}, {kOwn, 4, 1}, {kOwn + 1, 2, 0}, {kOwn, 0, 0}, {kOwn, 9, 0}};
    // Clearing the events makes each count belong to one message. The id 1235 matches no
    // character, so even kind 2 is silent there.
    for (const auto& c : cases) {
        recorder->ClearEvents();
        g_Pc.OnSM_403(Msg403(c.id, c.kind).data());
        EXPECT_EQ(Plays(), c.plays) << c.id << " kind " << int(c.kind);
    }
}

} // namespace
