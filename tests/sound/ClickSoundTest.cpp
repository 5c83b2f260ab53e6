// The interface's click sound: sound 47 for the main bar's control 24 and
// the skill window's controls 13..16, only on a click that ends where it
// began.
#include "SoundTestKit.h"

#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"

#include <gtest/gtest.h>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

constexpr int kClickSound = 47;

class ClickSoundTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            UseArchive({{"sound\\ATTR.dat", AttrTable()}, {"sound\\0047.wav", Tone(100)}}));
        g_SoundSystem.Init();
        recorder = Recorder(g_SoundSystem);
        ASSERT_NE(recorder, nullptr);
    }
    void TearDown() override {
        g_SoundSystem.Release();
        g_InterfaceManager.Reset();
        SoundFixture::TearDown();
    }
    // The sounds one press and release played.
    std::vector<int> Click(int nWindow, int nPressed, int nReleased) {
        recorder->ClearEvents();
        g_InterfaceManager.PressControl(nWindow, nPressed);
        g_InterfaceManager.OnControlClick(nWindow, nReleased);
        std::vector<int> out;
        for (const plat::AudioEvent& e : EventsOf(*recorder, Kind::Play))
            out.push_back(e.clip);
        return out;
    }
    plat::RecordingAudioDevice* recorder = nullptr;
};

TEST_F(ClickSoundTest, ClickSoundOnTheMainBarAndTheSkillWindow) {
    struct Case {
        int window, pressed, released;
        bool sound;
    };
    const Case cases[] = {
        {5, 24, 24, true},   {17, 13, 13, true}, {17, 16, 16, true}, {5, 23, 23, false}, {17, 12, 12, false},
        {17, 17, 17, false}, {6, 24, 24, false}, {5, 24, 23, false}, // released elsewhere: no click at all
    };
    for (const Case& c : cases) {
        const size_t plays = Click(c.window, c.pressed, c.released).size();
        EXPECT_EQ(plays, c.sound ? 1u : 0u) << c.window << "," << c.pressed << "," << c.released;
    }
}

} // namespace
