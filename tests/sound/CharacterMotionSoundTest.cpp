// Footsteps: a moving character of the sample's tables on a small map plays
// the footstep of the ground under it (or of its mount) once at the motion's
// event frame, a runner a second one half a cycle later, with footstep
// particles on land and splashes on water.
#include "SoundTestKit.h"

#include "EngineLibs/OBJ/Character.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "app/Placeholder.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/CharacterWorld.h"
#include "platform/NullDevice.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

constexpr int kPony = 14;
constexpr int kSounds[] = {1, 25, 62, 64, 65, 67, 219, 220};

class CharacterMotionSoundTest : public SoundFixture {
protected:
    static void TearDownTestSuite() { chrworld::RemoveSampleFolder(); }
    void SetUp() override {
        SoundFixture::SetUp();
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
        savedDevice = g_pDevice;
        g_pDevice = device.get();
        StoreFrameTime(plat::TickCount());
        ASSERT_TRUE(chrworld::LoadSampleTables({kPony}));
        Members members = {{"sound\\ATTR.dat", AttrTable()}};
        for (int n : kSounds) {
            char name[32];
            std::snprintf(name, sizeof(name), "sound\\%04d.wav", n);
            members.emplace_back(name, Tone(30));
        }
        ASSERT_TRUE(chrworld::LoadSmallMap(dir.Path() / "main.cvf", device.get(), members));
        TakePlaceholderCalls();
    }
    void TearDown() override {
        g_SoundSystem.Release();
        chrworld::FreeSmallMap();
        chrworld::ResetTables();
        g_pDevice = savedDevice;
        device.reset();
        TakePlaceholderCalls();
        SoundFixture::TearDown();
    }

    // One cycle of the character's motion on a fresh sound system: each frame
    // twice through the motion events. The frames at which something played
    // and the sounds that were played.
    struct Heard {
        std::vector<int> frames;
        std::vector<int> sounds;
    };
    Heard Cycle(CCharacter& c) {
        g_SoundSystem.Release();
        g_SoundSystem.Init();
        const plat::RecordingAudioDevice* recorder = Recorder(g_SoundSystem);
        Heard heard;
        if (recorder == nullptr) {
            ADD_FAILURE() << "no recording device";
            return heard;
        }
        c.m_bMotionSound = c.m_bMotionSound2 = 0;
        for (int frame = 0; frame <= 30; ++frame) {
            c.m_nFrame = frame;
            const size_t before = EventsOf(*recorder, Kind::Play).size();
            c.PlayMotionEvents();
            c.PlayMotionEvents();
            const size_t after = EventsOf(*recorder, Kind::Play).size();
            for (size_t k = before; k < after; ++k)
                heard.frames.push_back(frame);
        }
        for (int n = 0; n < CSoundSystem::kSoundCount; ++n) {
            const CSoundSlot* slot = g_SoundSystem.GetSlot(n);
            if (slot != nullptr && slot->m_pClip != nullptr)
                heard.sounds.push_back(n);
        }
        return heard;
    }

    std::unique_ptr<plat::NullDevice> device;
    plat::GfxDevice* savedDevice = nullptr;
};

TEST_F(CharacterMotionSoundTest, FootstepByGroundOrMountOncePerCycle) {
    struct Case {
        const char* name;
        int model;
        int cellX, cellZ; // row 0 runs through the ground kinds 0..5
        bool walking;
        bool riding;
        std::vector<int> sounds;
        std::string particle; // the start of the particle call, "" none
    };
    const Case cases[] = {
        {"ground 0 walking", 0, 0, 0, true, false, {1}, "CParticleManager::AddParticleSys(5,3,100.0)"},
        {"ground 1", 0, 1, 0, true, false, {65}, "CParticleManager::AddParticleSys(5,3,100.0)"},
        {"ground 2, water",
         0,
         2,
         0,
         true,
         false,
         {67},
         "CParticleManager::AddParticleSysAt(55,20.0,3.5,4.0,"},
        {"the pond", 3, 1, 13, true, false, {67}, "CParticleManager::AddParticleSysAt(55,12.0,3.5,108.0,"},
        {"ground 3", 0, 3, 0, true, false, {62}, "CParticleManager::AddParticleSys(5,3,100.0)"},
        {"ground 4", 0, 4, 0, true, false, {64}, "CParticleManager::AddParticleSys(5,3,100.0)"},
        {"ground 5 keeps the motion's own (none)",
         0,
         5,
         0,
         true,
         false,
         {},
         "CParticleManager::AddParticleSys(5,3,100.0)"},
        {"running on ground 0", 0, 0, 0, false, false, {1}, "CParticleManager::AddParticleSys(5,3,100.0)"},
        {"model 0 riding", 0, 1, 0, true, true, {25}, ""},
        {"model 3 riding at a walk", 3, 1, 0, true, true, {220}, ""},
        {"model 3 riding at a run", 3, 1, 0, false, true, {219}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chrtest::ScopedPlayer p(3, c.model);
        chrtest::ScopedNpc horse(6, kPony);
        p.chr.CreatePcState();
        if (c.riding) {
            p.chr.m_LinkInfo.link = 1;
            p.chr.m_LinkInfo.lkIdx = 6;
        }
        p.chr.m_LinkInfo.byDisplay = c.walking ? 1 : 0;
        p.chr.PlaceAtCell(c.cellX, c.cellZ);
        ASSERT_EQ(p.chr.SetMotion(7), 0);
        p.chr.m_Action.Clear();
        p.chr.m_Action.code = 257;
        const int t = g_Player_Manager.GetMotionFrames(&p.chr, p.chr.m_nMotion);
        std::vector<int> frames;
        if (!c.sounds.empty()) {
            frames.push_back(t);
            if (!c.walking)
                frames.push_back(t + (p.chr.m_nFrameLast + 1) / 2); // the runner's second footstep
        }
        TakePlaceholderCalls();
        for (int cycle = 0; cycle < 2; ++cycle) {
            const Heard heard = Cycle(p.chr);
            EXPECT_EQ(heard.sounds, c.sounds) << cycle;
            EXPECT_EQ(heard.frames, frames) << cycle;
        }
        const std::vector<std::string> calls = TakePlaceholderCalls();
        const auto particles = std::count_if(calls.begin(), calls.end(), [](const std::string& s) {
            return s.rfind("CParticleManager::AddParticleSys", 0) == 0;
        });
        if (c.particle.empty()) {
            EXPECT_EQ(particles, 0);
        } else {
            EXPECT_EQ(particles, 2) << "once a cycle";
            EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                                    [&](const std::string& s) { return s.rfind(c.particle, 0) == 0; }));
        }
    }
}

TEST_F(CharacterMotionSoundTest, NothingOutsideTheWorldOrWithoutAction) {
    chrtest::ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    p.chr.PlaceAtCell(0, 0);
    ASSERT_EQ(p.chr.SetMotion(7), 0);
    EXPECT_TRUE(Cycle(p.chr).sounds.empty()) << "no action";
    p.chr.m_Action.code = 257;
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    EXPECT_TRUE(Cycle(p.chr).frames.empty());
    g_App.m_nGameMode = CClientApp::kModeWorld;
    EXPECT_EQ(Cycle(p.chr).sounds, std::vector<int>{1});
}

} // namespace
