// Particle systems: spawning, a new particle's values, motion, ending,
// removal and drawing, on the null device.
#include "ParticleFixture.h"

#include "app/DebugConsole.h"
#include "effect/EffectManager.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>

using namespace effecttest;

namespace {

size_t CountOf(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

// Writes a call just as the device log does, so that expected calls can be compared as whole
// strings.
std::string State(uint32_t state, uint32_t value) {
    return "SetRenderState " + std::to_string(state) + " " + std::to_string(value);
}

// Whether the calls hold these in this order (others may lie between).
bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& wanted) {
    auto it = calls.begin();
    for (const std::string& w : wanted) {
        it = std::find(it, calls.end(), w);
        if (it == calls.end())
            return false;
        // Steps past the match, so one call cannot stand for two wanted ones: asking for the same
        // call twice needs two of them in the log.
        ++it;
    }
    return true;
}

// Held while the observer adds a line. The test clears the list before it sets the observer and
// reads it after taking the observer off.
std::mutex g_consoleLock;
std::vector<std::string> g_console;

void KeepConsoleText(const char* pszText) {
    std::lock_guard lock(g_consoleLock);
    // Stores a copy of the text, so the list does not depend on how long the caller's buffer
    // lives.
    g_console.emplace_back(pszText);
}

using ParticleSystemTest = ParticleFixture;

TEST_F(ParticleSystemTest, SpawningFollowsTheRateTheCarryAndTheClampedFrameTime) {
    struct Case {
        const char* what;
        int32_t nRate;
        float fExtra;
        std::vector<float> frames;
        std::vector<size_t> counts; // live particles after each frame
    } cases[] = {
        {"rate 10, 0.25 s frames: 2 carrying 0.5, then 3", 10, 0.0f, {0.25f, 0.25f}, {2, 5}},
        {"a 0.6 s frame spawns as 0.5 s", 10, 0.0f, {0.6f}, {5}},
        {"a 0 s frame spawns as 0.02 s", 100, 0.0f, {0.0f}, {2}},
        {"a negative frame spawns as 0.02 s", 100, 0.0f, {-1.0f}, {2}},
        {"the extra per frame joins the sum", 10, 0.5f, {0.1f, 0.1f}, {1, 3}},
        {"rate 300: only the extra, without carry", 300, 1.5f, {0.25f, 0.25f}, {1, 2}},
        {"a negative rate is 300 or more unsigned", -1, 0.0f, {0.25f}, {0}},
        {"a NaN extra spawns nothing", 10, std::numeric_limits<float>::quiet_NaN(), {0.25f, 0.25f}, {0, 0}},
        {"a huge extra is held at 1000 a frame", 0, 1.0e9f, {0.1f, 0.1f}, {1000, 2000}},
    };
    for (const Case& c : cases) {
        Def(3).m_iEmitRate = c.nRate;
        Def(3).m_fExtraPerFrame = c.fExtra;
        // A new system for each case, since the carry belongs to the system and would leak into
        // the next one.
        CParticleSystem& sys = AddAt(3, {0.0f, 0.0f, 0.0f});
        for (size_t f = 0; f < c.frames.size(); ++f) {
            Step(c.frames[f]);
            // Checked before sys is read, because the reference is valid only while the manager
            // still holds the system.
            ASSERT_EQ(Systems().size(), 1u) << c.what;
            EXPECT_EQ(sys.m_Particles.size(), c.counts[f]) << c.what << ", frame " << f;
        }
        g_ParticleManager.RemoveAllParticleSys();
    }
}

// Two steps must give two lines, so the message is not limited to the first time. A rate of
// exactly 300 already counts as too high.
TEST_F(ParticleSystemTest, ARateOf300OrMoreIsLoggedOnTheConsoleEveryFrame) {
    g_console.clear();
    g_DebugConsole.SetTextObserver(KeepConsoleText);
    Def(3).m_iEmitRate = 300;
    AddAt(3, {0.0f, 0.0f, 0.0f});
    Step(0.1f);
    Step(0.1f);
    g_DebugConsole.SetTextObserver(nullptr);
    // The console text is in code page 949, so the expected line is converted before the bytes are
    // compared.
    const std::string line = plat::Cp949Literal("생성 파티클 : 300");
    EXPECT_EQ(std::count_if(g_console.begin(), g_console.end(),
                            [&](const std::string& s) { return s.find(line) != std::string::npos; }),
              2);
}

// The extra asks for far more than the 1000 a frame that are allowed, so twelve frames would make
// 12000. They cover just 0.12 s of a 10 s life, so it is the cap, not deaths, that holds the
// count.
TEST_F(ParticleSystemTest, ASystemKeepsAtMostTenThousandParticles) {
    Def(3).m_fExtraPerFrame = 1.0e9f;
    CParticleSystem& sys = AddAt(3, {0.0f, 0.0f, 0.0f});
    for (int f = 0; f < 12; ++f)
        Step(0.01f);
    EXPECT_EQ(sys.m_Particles.size(), static_cast<size_t>(CParticleSystem::kMaxParticles));
}

// Replays the generator to pin both the formulas and the order of the draws: life, three colours,
// alpha, size, one number shared by the three acceleration axes, the place on the path, the turn,
// the tilt and the speed. That is eleven draws for a particle. Adding, dropping or swapping one in
// the spawning code shifts all that follow.
TEST_F(ParticleSystemTest, ANewParticleDrawsItsRandomFactorsInOrder) {
    ParticleAttr& a = Def(3);
    // With rate 0, an extra of 1 spawns exactly one particle in the frame, so the replay starts at
    // the first random number.
    a.m_fExtraPerFrame = 1.0f;
    a.m_fLifeTime = 2.0f, a.m_fLifeTimeVar = 1.0f;
    const float colour[3] = {0.5f, 1.0f, 1.5f};
    for (int c = 0; c < 3; ++c) {
        a.m_ColorStart[c] = colour[c];
        a.m_ColorVar[c] = 0.25f;
        a.m_ColorEnd[c] = 0.0f;
    }
    a.m_fAlphaStart = 0.8f, a.m_fAlphaVar = 0.1f, a.m_fAlphaEnd = 0.0f;
    a.m_fSizeStart = 2.0f, a.m_fSizeVar = 0.5f, a.m_fSizeEnd = 4.0f;
    a.m_vAccelStart[1] = -1.0f;
    a.m_vAccelVar[0] = a.m_vAccelVar[1] = a.m_vAccelVar[2] = 0.5f;
    a.m_vAccelEnd[1] = 1.0f;
    a.m_fSpreadAngle = 30.0f;
    a.m_fSpeed = 5.0f, a.m_fSpeedVar = 2.0f;
    a.m_fHeightRate = 0.5f;
    CParticleSystem& sys = AddAt(3, {10.0f, 20.0f, 30.0f});
    // Set before the step, because a particle takes the scale in when it is made. It doubles size,
    // acceleration, velocity and the rates of the first two, but not the offset of the starting
    // position.
    sys.m_fScale = 2.0f;
    Step(0.1f);
    ASSERT_EQ(sys.m_Particles.size(), 1u);
    const CParticle& p = sys.m_Particles[0];

    plat::CrtSrand(1);
    // Maps 0 to 32767 onto -1 to 1, so a variation of 0.5 around 2 gives 1.5 to 2.5.
    auto r = [] { return (static_cast<float>(plat::CrtRand()) / 32767.0f - 0.5f) * 2.0f; };
    // A life is held between 0.1 and 30 s, which also keeps the rates below from dividing by zero.
    const float life = std::clamp(2.0f + r() * 1.0f, 0.1f, 30.0f);
    EXPECT_EQ(p.m_fLifeTime, life);
    EXPECT_EQ(p.m_fAge, 0.0f) << "made after the step of the live ones";
    for (int c = 0; c < 3; ++c) {
        const float v = std::clamp(colour[c] + r() * 0.25f, 0.0f, 3.0f);
        EXPECT_EQ(p.m_Color[c], v) << c;
        // A rate carries the value from its start to its end over the life; the end colour here is
        // 0, so it is minus the start divided by the life.
        EXPECT_FLOAT_EQ(p.m_ColorRate[c], -v / life) << c;
    }
    EXPECT_EQ(p.m_Color[3], 3.0f);
    const float alpha = 0.8f + r() * 0.1f;
    EXPECT_EQ(p.m_fAlpha, alpha);
    const float size = 2.0f + r() * 0.5f;
    EXPECT_FLOAT_EQ(p.m_fSize, size * 2.0f);
    // The end size is not varied: the rate runs from the varied start to exactly 4, and the scale
    // comes in last.
    EXPECT_FLOAT_EQ(p.m_fSizeRate, (4.0f - size) / life * 2.0f);
    const float ra = r();
    EXPECT_FLOAT_EQ(p.m_vAccel.x, ra * 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(p.m_vAccel.y, (-1.0f + ra * 0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(p.m_vAccelRate.y, (1.0f - (-1.0f + ra * 0.5f)) / life * 2.0f);
    // The number is thrown away but must be drawn, or each value below would use the one before
    // its own.
    r(); // along the emitter's path: no path for a point emitter
    const float f = r() * 6.28318f;
    // Tilt away from straight up, in radians: 30 degrees x 0.01745 is about 0.52 at most. With
    // spread 0 the direction is exactly (0, 1, 0), which other tests rely on.
    const float polar = r() * 30.0f * 0.01745f;
    const plat::Vec3 dir = {std::sin(polar) * std::cos(f), std::cos(polar), std::sin(polar) * std::sin(f)};
    const float speed = 5.0f + r() * 2.0f;
    EXPECT_FLOAT_EQ(p.m_vVel.x, dir.x * speed * 2.0f);
    EXPECT_FLOAT_EQ(p.m_vVel.y, dir.y * speed * 2.0f);
    EXPECT_FLOAT_EQ(p.m_vVel.z, dir.z * speed * 2.0f);
    // A particle starts one unit from the emitter along its direction, and the scale of 2 does not
    // stretch that unit.
    EXPECT_FLOAT_EQ(p.m_vPos.x, 10.0f + dir.x);
    EXPECT_FLOAT_EQ(p.m_vPos.y, 20.0f + dir.y) << "no target: no height";
    EXPECT_FLOAT_EQ(p.m_vPos.z, 30.0f + dir.z);
    EXPECT_LE(std::fabs(polar), 30.0f * 0.01745f);
}

// One step of 0.5 s against flat ground. In the first case 10.05 - 0.1 falls below 10, so the
// particle is put on the ground at a tenth of its speed. A fast one keeps its height and leaves
// with 0.4 of its vertical speed turned upward. With the ground h above the emitter, the sideways
// factors fit 0.4 x (1 - h / 5): 0.08 for 4, -0.16 for 7 and -0.4 for 10 or more.
TEST_F(ParticleSystemTest, ParticlesSettleOrBounceOnTheTerrain) {
    struct Case {
        const char* what;
        int16_t nGround;
        float fSystemY;
        plat::Vec3 pos, vel;
        plat::Vec3 wantPos, wantVel;
    } cases[] = {
        {"slow: settles on the ground with a tenth of its speed",
         10,
         0.0f,
         {4.0f, 10.05f, 4.0f},
         {1.0f, -0.2f, 1.0f},
         {4.5f, 10.0f, 4.5f},
         {0.1f, -0.02f, 0.1f}},
        {"ground 4 above the emitter: lateral 0.08",
         4,
         0.0f,
         {4.0f, 4.5f, 4.0f},
         {1.0f, -2.0f, 1.0f},
         {4.5f, 4.5f, 4.5f},
         {0.08f, 0.8f, 0.08f}},
        {"ground 7 above: lateral reversed, -0.16",
         7,
         0.0f,
         {4.0f, 7.5f, 4.0f},
         {1.0f, -2.0f, -1.0f},
         {4.5f, 7.5f, 3.5f},
         {-0.16f, 0.8f, 0.16f}},
        {"ground 20 above: the height counts as 10",
         20,
         0.0f,
         {4.0f, 20.5f, 4.0f},
         {1.0f, -2.0f, 1.0f},
         {4.5f, 20.5f, 4.5f},
         {-0.4f, 0.8f, -0.4f}},
        {"ground below the emitter: only the vertical bounce",
         4,
         10.0f,
         {4.0f, 4.5f, 4.0f},
         {1.0f, -2.0f, 1.0f},
         {4.5f, 4.5f, 4.5f},
         {1.0f, 0.8f, 1.0f}},
        {"above the ground: free flight",
         4,
         0.0f,
         {4.0f, 6.0f, 4.0f},
         {0.0f, -2.0f, 0.0f},
         {4.0f, 5.0f, 4.0f},
         {0.0f, -2.0f, 0.0f}},
        {"far outside the map: ground 0",
         4,
         0.0f,
         {1.0e12f, -1.0f, 4.0f},
         {0.0f, -0.1f, 0.0f},
         {1.0e12f, 0.0f, 4.0f},
         {0.0f, -0.01f, 0.0f}},
    };
    Def(3).m_bGroundCollide = 1;
    // This system is not in the manager's list; the particle is updated directly with the frame
    // time set below, so spawning and drawing play no part.
    CParticleSystem sys;
    sys.m_pData = g_ParticleManager.GetData(3);
    sys.m_fElapsed = 0.5f;
    for (const Case& c : cases) {
        // One cell is enough, since the positions from 3.5 to 4.5 all read their ground from it.
        // The case far outside must not read the grid at all and gets ground 0.
        g_Map.m_HeightGrid[0][0].height = c.nGround;
        sys.m_vPos = {0.0f, c.fSystemY, 0.0f};
        CParticle p;
        p.m_fLifeTime = 10.0f;
        p.m_vPos = c.pos;
        p.m_vVel = c.vel;
        EXPECT_FALSE(p.Update(&sys)) << c.what;
        EXPECT_FLOAT_EQ(p.m_vPos.x, c.wantPos.x) << c.what;
        EXPECT_FLOAT_EQ(p.m_vPos.y, c.wantPos.y) << c.what;
        EXPECT_FLOAT_EQ(p.m_vPos.z, c.wantPos.z) << c.what;
        EXPECT_FLOAT_EQ(p.m_vVel.x, c.wantVel.x) << c.what;
        EXPECT_FLOAT_EQ(p.m_vVel.y, c.wantVel.y) << c.what;
        EXPECT_FLOAT_EQ(p.m_vVel.z, c.wantVel.z) << c.what;
    }
    // The definition belongs to the manager and was only borrowed, so it is let go before the
    // local system is destroyed.
    sys.m_pData = nullptr;
}

// The pull changes the velocity before the position moves: 2 x 0.5 s = 1, then 1 x 0.5 s = 0.5.
TEST_F(ParticleSystemTest, AttractionPullsTowardTheAttractorButNotOnIt) {
    Def(3).m_bAttract = 1;
    Def(3).m_fAttractForce = 2.0f;
    CParticleSystem sys;
    sys.m_pData = g_ParticleManager.GetData(3);
    sys.m_fElapsed = 0.5f;
    sys.m_vAttractor = {0.0f, 0.0f, 10.0f};
    CParticle p;
    p.m_fLifeTime = 10.0f;
    EXPECT_FALSE(p.Update(&sys));
    EXPECT_FLOAT_EQ(p.m_vPos.z, 0.5f);
    EXPECT_FLOAT_EQ(p.m_vVel.z, 1.0f);
    CParticle on;
    on.m_fLifeTime = 10.0f;
    // At distance zero there is no direction to pull in, and dividing by the length would give
    // NaN; the particle has to stay at rest.
    on.m_vPos = sys.m_vAttractor;
    EXPECT_FALSE(on.Update(&sys));
    EXPECT_EQ(on.m_vPos.z, 10.0f);
    EXPECT_EQ(on.m_vVel.z, 0.0f);
    EXPECT_TRUE(on.Update(nullptr)) << "no system: dead";
    sys.m_pData = nullptr;
}

// Each ramp adds its rate times 0.25 s: alpha 1 - 0.5, size 1 + 1, green 0 + 0.25, vertical
// acceleration 0 + 2. The second step would bring the age to 0.25 + 0.25 = 0.5, the whole life, so
// reaching the life is enough to end it.
TEST_F(ParticleSystemTest, TheRampsAndTheEndOfALife) {
    CParticleSystem sys;
    sys.m_pData = g_ParticleManager.GetData(3);
    sys.m_fElapsed = 0.25f;
    CParticle p;
    p.m_fLifeTime = 0.5f;
    p.m_fAlpha = 1.0f, p.m_fAlphaRate = -2.0f;
    p.m_fSize = 1.0f, p.m_fSizeRate = 4.0f;
    p.m_ColorRate[1] = 1.0f;
    p.m_vAccelRate = {0.0f, 8.0f, 0.0f};
    EXPECT_FALSE(p.Update(&sys));
    EXPECT_FLOAT_EQ(p.m_fAlpha, 0.5f);
    EXPECT_FLOAT_EQ(p.m_fSize, 2.0f);
    EXPECT_FLOAT_EQ(p.m_Color[1], 0.25f);
    EXPECT_FLOAT_EQ(p.m_vAccel.y, 2.0f);
    EXPECT_TRUE(p.Update(&sys)) << "age + frame reaches the life";
    EXPECT_EQ(p.m_fAge, -1.0f);
    CParticle lost;
    lost.m_fLifeTime = 1.0f;
    // Comparisons with NaN are false, so a plain test for age past life would keep such a particle
    // forever.
    lost.m_fAge = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(lost.Update(&sys)) << "a NaN age ends the particle";
    sys.m_pData = nullptr;
}

// The first frame makes 100 x 0.1 = 10 particles and switches the system off. They have age 0
// then, 0.1 and 0.2 after the next two frames, and in the fourth 0.3 passes the life of 0.25. The
// empty system is removed in that same step, so sys must not be used after it.
TEST_F(ParticleSystemTest, AOneShotSystemSpawnsOnceAndEndsWhenEmpty) {
    Def(3).m_bOneShot = 1;
    Def(3).m_iEmitRate = 100;
    Def(3).m_fLifeTime = 0.25f;
    CParticleSystem& sys = AddAt(3, {0.0f, 0.0f, 0.0f}, 100.0f);
    const size_t counts[] = {10, 10, 10};
    for (size_t want : counts) {
        Step(0.1f);
        ASSERT_EQ(Systems().size(), 1u);
        EXPECT_EQ(sys.m_Particles.size(), want);
        EXPECT_EQ(sys.m_bActive, 0);
    }
    Step(0.1f); // the particles reach their life: the system goes
    EXPECT_TRUE(Systems().empty());
}

TEST_F(ParticleSystemTest, RemovalRequestsSetTheLifeOrEndTheSystem) {
    Def(3).m_iEmitRate = 10;
    Def(3).m_fLifeTime = 0.35f;
    // The list holds pointers, so this reference stays valid when the next system is added.
    CParticleSystem& sys = AddAt(3, {1.0f, 2.0f, 3.0f}, 100.0f);
    AddAt(4, {1.0f, 2.0f, 3.0f}, 100.0f);
    Step(0.1f);
    ASSERT_EQ(sys.m_Particles.size(), 1u);

    // A request with a life other than 100 only swaps the remaining life, from which the next step
    // takes 0.1. The request with 100 further down ends the system instead.
    g_ParticleManager.RemoveParticleSysAt(3, {1.0f, 2.0f, 3.0f}, -1, 0.5f);
    EXPECT_EQ(sys.m_fLife, 0.5f) << "another life replaces the remaining one";
    Step(0.1f);
    EXPECT_FLOAT_EQ(sys.m_fLife, 0.4f);
    g_ParticleManager.RemoveParticleSysAt(3, {1.0f, 2.0f, 3.0f}, -1, 150.0f);
    Step(0.1f);
    EXPECT_EQ(sys.m_fLife, 150.0f) << "a later life of 100 or more is endless";

    g_ParticleManager.RemoveParticleSysAt(3, {1.0f, 2.0f, 3.0f}, -1, 100.0f);
    EXPECT_EQ(sys.m_bEnding, 1);
    EXPECT_EQ(Systems().size(), 2u) << "life 100 lingers";
    // Three particles by now, aged 0.2, 0.1 and 0. The next step brings the oldest to 0.3, still
    // under 0.35, so an unchanged count shows that spawning has stopped.
    const size_t live = sys.m_Particles.size();
    Step(0.1f);
    EXPECT_EQ(sys.m_Particles.size(), live) << "no more spawning; none old enough to die";
    int frames = 0;
    // One particle dies in each of the next three steps, and the system goes with the last. The
    // limit of 20 keeps a system that stays from hanging the test.
    while (Systems().size() == 2 && frames < 20) {
        Step(0.1f);
        ++frames;
    }
    ASSERT_EQ(Systems().size(), 1u);
    EXPECT_EQ(Systems()[0]->m_pData->m_Attr.m_iParticleType, 4) << "the other type is kept";
    EXPECT_EQ(Systems()[0]->m_bEnding, 0);
}

// The position is compared exactly: nextafter moves a coordinate by the smallest step a float has,
// and that is already another place. The position given when adding must therefore be kept and
// passed again unchanged.
TEST_F(ParticleSystemTest, RemovalsMatchTypeTargetOwnerAndExactPosition) {
    struct Case {
        const char* what;
        int nType;
        plat::Vec3 pos;
        int nOwner;
        bool bMatch;
    } at[] = {
        {"the same", 3, {1.5f, 2.0f, 3.0f}, -1, true},
        {"x a step off", 3, {std::nextafter(1.5f, 2.0f), 2.0f, 3.0f}, -1, false},
        {"z a step off", 3, {1.5f, 2.0f, std::nextafter(3.0f, 2.0f)}, -1, false},
        {"another owner", 3, {1.5f, 2.0f, 3.0f}, 7, false},
        {"another type", 4, {1.5f, 2.0f, 3.0f}, -1, false},
    };
    for (const Case& c : at) {
        CParticleSystem& sys = AddAt(3, {1.5f, 2.0f, 3.0f}, 100.0f);
        g_ParticleManager.RemoveParticleSysAt(c.nType, c.pos, c.nOwner, 100.0f);
        EXPECT_EQ(sys.m_bEnding, c.bMatch ? 1 : 0) << c.what;
        EXPECT_EQ(g_ParticleManager.m_RemoveRequest.nType, c.nType) << "stored, matched or not";
        g_ParticleManager.RemoveAllParticleSys();
    }

    // Bound systems: type, unique id, index and owner all count.
    g_ParticleManager.AddParticleSys(3, kMe, -1, -1, 0.0f, 100.0f, 1.0f, -1);
    g_ParticleManager.AddParticleSys(3, kMe, -1, 5, 0.0f, 100.0f, 1.0f, -1);
    g_ParticleManager.AddParticleSys(4, kMe, -1, -1, 0.0f, 100.0f, 1.0f, -1);
    // A system without data matches no request. It survives the removal by target, which only
    // changes lives, but is dropped by the removal by type.
    Systems().push_back(std::make_unique<CParticleSystem>()); // no data
    g_ParticleManager.RemoveParticleSysOfTarget(kMe, -1, 2.0f);
    EXPECT_EQ(Systems().size(), 4u) << "never shortens the list";
    // Removal by target does not look at the type, so the systems of types 3 and 4 both get the
    // new life.
    EXPECT_EQ(Systems()[0]->m_fLife, 2.0f);
    EXPECT_EQ(Systems()[2]->m_fLife, 2.0f);
    g_ParticleManager.RemoveParticleSys(3, kMe, -1, -1, 100.0f);
    ASSERT_EQ(Systems().size(), 3u) << "the system without data goes";
    EXPECT_EQ(Systems()[0]->m_bEnding, 1);
    EXPECT_EQ(Systems()[1]->m_bEnding, 0) << "owner 5";
    // The dropped system was the last of the list, so type 4 is still at index 2.
    EXPECT_EQ(Systems()[2]->m_bEnding, 0) << "type 4";
}

// Kind and old id must both match: the second system has another id, the third another kind, and
// both keep what they had.
TEST_F(ParticleSystemTest, ChangeTargetUniqueMovesTheMatchingSystems) {
    PlaceNpc(0, 5, 10, {0.0f, 0.0f, 0.0f});
    g_ParticleManager.AddParticleSys(3, 10, 5, -1, 0.0f, 100.0f, 1.0f, -1);
    g_ParticleManager.AddParticleSys(3, 11, 5, -1, 0.0f, 100.0f, 1.0f, -1);
    g_ParticleManager.AddParticleSys(3, 10, 6, -1, 0.0f, 100.0f, 1.0f, -1);
    g_ParticleManager.ChangeTargetUnique(5, 10, 20);
    EXPECT_EQ(Systems()[0]->m_lTargetUnique, 20);
    EXPECT_EQ(Systems()[1]->m_lTargetUnique, 11);
    EXPECT_EQ(Systems()[2]->m_lTargetUnique, 10);
    EXPECT_EQ(g_ParticleManager.m_TargetChange.lNewUnique, 20);
}

// A scale of 0 asks for one from the size of the target. Index -1 means a player and another index
// an NPC kind. The expected values use the same radius functions as the game, so the test pins the
// factors and the special cases, not the radii. A missing player prevents the system, while a
// missing NPC gives scale 1.
TEST_F(ParticleSystemTest, TheScaleComesFromTheTargetWhenZero) {
    PlaceNpc(3, 40, 500, {8.0f, 0.0f, 8.0f});
    g_Pc.m_PcTable[2].nUnique = 2002;
    const float own = g_Pc.GetPcBoxRadius(kMe) * 0.1200708f;
    const float npc = g_Map.GetNpcBoundsRadius(40, 500);
    struct Case {
        const char* what;
        int nType, lUnique, nIndex;
        float fScale;
        bool bAdded;
        float fWant;
    } cases[] = {
        {"given scale", 3, kMe, -1, 2.5f, true, 2.5f},
        {"no target: the given 0", 3, -1, -1, 0.0f, true, 0.0f},
        {"own character", 3, kMe, -1, 0.0f, true, own},
        {"a player of the table", 3, 2002, -1, 0.0f, true, g_Pc.GetPcBoxRadius(2002) * 0.1200708f},
        {"an absent player adds nothing", 3, 4004, -1, 0.0f, false, 0.0f},
        {"an NPC", 3, 500, 40, 0.0f, true, npc * 0.06010757f},
        {"type 53 on an NPC: root, at least 1", 53, 500, 40, 0.0f, true,
         std::max(1.0f, std::sqrt(npc * 0.1200708f))},
        {"an absent NPC: 1", 3, 501, 40, 0.0f, true, 1.0f},
    };
    for (const Case& c : cases) {
        // Cleared at the start of each case, so that a size of 0 or 1 speaks for this case alone.
        g_ParticleManager.RemoveAllParticleSys();
        g_ParticleManager.AddParticleSys(c.nType, c.lUnique, c.nIndex, -1, 0.0f, 100.0f, c.fScale, -1);
        ASSERT_EQ(Systems().size(), c.bAdded ? 1u : 0u) << c.what;
        if (c.bAdded) {
            EXPECT_FLOAT_EQ(Last().m_fScale, c.fWant) << c.what;
        }
    }
    EXPECT_TRUE(ErrorLines().empty()) << "nothing reported";
}

// Valid types run from 0 to 59. Six calls use three bad types, 60, -1 and 1000, so three lines are
// expected. The type -1 comes in through three overloads and is still reported once, so they share
// the memory of what was logged.
TEST_F(ParticleSystemTest, ATypeOutOfRangeIsLoggedOncePerTypeAndAddsNothing) {
    for (int n : {kDefinitions, -1, kDefinitions, 1000})
        g_ParticleManager.AddParticleSys(n, {0.0f, 0.0f, 0.0f}, -1, 0.0f, 1.0f);
    g_ParticleManager.AddParticleSys(-1, {0.0f, 0.0f, 0.0f}, 7);
    g_ParticleManager.AddParticleSys(-1, kMe, -1, -1, 0.0f, 1.0f, 1.0f, -1);
    EXPECT_TRUE(Systems().empty());
    const auto lines = ErrorLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("AddParticleSys"), std::string::npos);
    EXPECT_NE(lines[0].find("[60]"), std::string::npos);
}

// Life is spent by drawing: three drawn frames leave 1.0 - 0.3 = 0.7. A delay of 0.15 s is used up
// during the second frame, so only the third counts and 0.9 is left. A type hidden by the map
// still pays, or it would outlast the same system on another map.
TEST_F(ParticleSystemTest, TheLifeCountsDownOnlyInFramesThatDrawParticles) {
    struct Case {
        const char* what;
        int nType;
        int32_t nRate;
        float fDelay;
        uint8_t byMapFlag;
        float fWantLife; // after three frames of 0.1 s
        bool bDrawn;
    } cases[] = {
        {"drawn from the first frame", 3, 10, 0.0f, 0, 0.7f, true},
        {"no particle: nothing counted", 3, 0, 0.0f, 0, 1.0f, false},
        {"delayed for two frames", 3, 10, 0.15f, 0, 0.9f, true},
        {"type 5 hidden on a flag-1 map: counted as if drawn", 5, 10, 0.0f, 1, 0.7f, false},
        {"type 2 on a flag-1 map is drawn", 2, 10, 0.0f, 1, 0.7f, true},
        {"type 5 on another map", 5, 10, 0.0f, 2, 0.7f, true},
    };
    for (const Case& c : cases) {
        Def(c.nType).m_iEmitRate = c.nRate;
        g_Map.m_byMapFlag = c.byMapFlag;
        g_ParticleManager.AddParticleSys(c.nType, {0.0f, 0.0f, 0.0f}, -1, c.fDelay, 1.0f);
        // Empties the log, so the search for a draw below sees these three frames only.
        TakeCalls();
        for (int f = 0; f < 3; ++f)
            Step(0.1f);
        ASSERT_EQ(Systems().size(), 1u) << c.what;
        EXPECT_NEAR(Last().m_fLife, c.fWantLife, 1e-5f) << c.what;
        const auto calls = TakeCalls();
        // Primitive 4 is a triangle list, the form in which quads are drawn.
        EXPECT_EQ(std::any_of(calls.begin(), calls.end(),
                              [](const std::string& call) { return call.starts_with("DrawPrimitiveUP 4 "); }),
                  c.bDrawn)
            << c.what;
        g_ParticleManager.RemoveAllParticleSys();
    }
}

TEST_F(ParticleSystemTest, AnExpiredLifeEndsTheSystemOnceItsParticlesAreGone) {
    for (uint8_t byFlag : {0, 1}) {
        g_Map.m_byMapFlag = byFlag;
        Def(5).m_iEmitRate = 10;
        Def(5).m_fLifeTime = 0.25f;
        AddAt(5, {0.0f, 0.0f, 0.0f}, 0.15f);
        Step(0.1f);
        Step(0.1f);
        EXPECT_EQ(Last().m_bEnding, 1) << int(byFlag);
        const size_t live = Last().m_Particles.size();
        EXPECT_GT(live, 0u);
        int frames = 0;
        while (!Systems().empty() && frames < 10) {
            Step(0.1f);
            ++frames;
        }
        EXPECT_TRUE(Systems().empty()) << "map flag " << int(byFlag);
        EXPECT_EQ(frames, 3) << int(byFlag);
    }
}

TEST_F(ParticleSystemTest, ALineSystemDrawsUnlitUntexturedWithZWritesAndNoTurn) {
    Def(3).m_iRenderMode = kLineRender;
    Def(3).m_iEmitRate = 10;
    g_Camera.m_fPitch = 0.5f;
    g_Camera.m_fYaw = 1.0f;
    CParticleSystem& sys = AddAt(3, {0.0f, 0.0f, 0.0f});
    const auto texture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    // A texture is bound on purpose, so that null at the draw proves the system unbinds it itself.
    device->SetTexture(0, texture.get());
    TakeCalls();
    // The log holds only what was set since the last look. The values read here stand in for a
    // state that the step does not set before its draw.
    const auto before = [this](uint32_t state) { return device->GetRenderState(state); };
    const uint32_t lighting = before(plat::rs::kLighting), blend = before(plat::rs::kAlphaBlendEnable),
                   zWrite = before(plat::rs::kZWriteEnable);
    Step(0.1f);
    const auto calls = TakeCalls();
    // One line list primitive of 16-byte vertices: a position of 12 bytes and a colour of 4.
    ASSERT_EQ(DrawsWithTexture(calls),
              (std::vector<std::pair<std::string, std::string>>{{"DrawPrimitiveUP 2 1 16", "null"}}))
        << ::testing::PrintToString(calls);
    EXPECT_EQ(StateAtDraws(calls, plat::rs::kLighting, lighting), std::vector<uint32_t>{0});
    EXPECT_EQ(StateAtDraws(calls, plat::rs::kAlphaBlendEnable, blend), std::vector<uint32_t>{0});
    EXPECT_EQ(StateAtDraws(calls, plat::rs::kZWriteEnable, zWrite), std::vector<uint32_t>{1});
    EXPECT_TRUE(InOrder(calls, {"DrawPrimitiveUP 2 1 16", "SetStreamSource 0 16"}));
    // These are fixed values that the line system leaves for whatever draws next, not the ones it
    // found.
    EXPECT_EQ(device->GetRenderState(plat::rs::kLighting), 1u);
    EXPECT_EQ(device->GetRenderState(plat::rs::kAlphaBlendEnable), 1u);
    EXPECT_EQ(device->GetRenderState(plat::rs::kZWriteEnable), 0u);
    EXPECT_EQ(device->GetTexture(0), nullptr);
    ASSERT_EQ(sys.m_Particles.size(), 1u);
    // The camera is pitched and turned, so a matrix without rotation shows that lines ignore it.
    // The position is in the fourth row.
    const plat::Matrix4& m = sys.m_Particles[0].m_matWorld;
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[1][2], 0.0f) << "not turned toward the camera";
    EXPECT_EQ(m.m[3][1], sys.m_Particles[0].m_vPos.y);
}

// The order of the two turns matters. Up is tilted by the pitch to cos 0.5, about 0.88, and the
// turn about y leaves that height alone. Right is untouched by the pitch and turns to about (0.54,
// 0, 0.84).
TEST_F(ParticleSystemTest, QuadsTurnTowardTheCamera) {
    Def(3).m_iEmitRate = 10;
    g_Camera.m_fPitch = 0.5f;
    g_Camera.m_fYaw = 1.0f;
    CParticleSystem& sys = AddAt(3, {0.0f, 0.0f, 0.0f});
    Step(0.1f);
    ASSERT_EQ(sys.m_Particles.size(), 1u);
    // Pitch about x first, then -yaw about y.
    const plat::Vec3 up = plat::TransformNormal({0.0f, 1.0f, 0.0f}, sys.m_matBillboard);
    EXPECT_NEAR(up.y, std::cos(0.5f), 1e-6f);
    const plat::Vec3 right = plat::TransformNormal({1.0f, 0.0f, 0.0f}, sys.m_matBillboard);
    EXPECT_NEAR(right.x, std::cos(-1.0f), 1e-6f);
    EXPECT_NEAR(right.z, -std::sin(-1.0f), 1e-6f);
    const auto calls = TakeCalls();
    // The draw takes 24-byte vertices with a colour, lighting being off; the calls after it bring
    // back lighting, the world matrix, the material and the 20-byte stream for later code.
    EXPECT_TRUE(InOrder(calls, {State(plat::rs::kLighting, 0), "DrawPrimitiveUP 4 2 24",
                                State(plat::rs::kLighting, 1), "SetTransform 256", "SetMaterial",
                                "SetIndices 0", "SetStreamSource 0 20"}))
        << ::testing::PrintToString(calls);
}

// Three particles go out as one draw of 6 triangles. A single draw has a single world matrix, so
// the corners are moved to world space beforehand, and a single material, so the colour is worked
// out per vertex.
TEST_F(ParticleSystemTest, AQuadSystemGoesToTheDeviceInOneStreamInWorldSpacePreLit) {
    Def(3).m_iEmitRate = 30;
    Def(3).m_fSizeStart = Def(3).m_fSizeEnd = 2.0f;
    const float colour[3] = {1.0f, 0.5f, 2.0f};
    for (int c = 0; c < 3; ++c)
        Def(3).m_ColorStart[c] = Def(3).m_ColorEnd[c] = colour[c];
    Def(3).m_fAlphaStart = Def(3).m_fAlphaEnd = 0.5f;
    Def(3).m_fSpeed = 4.0f;
    g_Camera.m_fPitch = 0.5f;
    g_Camera.m_fYaw = 1.0f;
    // Each channel gets a different value, so swapped channels would show.
    device->SetRenderState(plat::rs::kAmbient, 0xFF804020u);
    CParticleSystem& sys = AddAt(3, {10.0f, 2.0f, -4.0f});
    TakeCalls();
    Step(0.1f);
    const auto calls = TakeCalls();
    ASSERT_EQ(sys.m_Particles.size(), 3u);
    EXPECT_EQ(CountOf(calls, "DrawPrimitiveUP 4 6 24"), 1u) << ::testing::PrintToString(calls);
    const std::vector<EffectLitTexVertex>& batch = g_ParticleManager.m_QuadBatch;
    ASSERT_EQ(batch.size(), 18u);
    // 1 x 0x80, 0.5 x 0x40, 2 x 0x20 of the scene's ambient; alpha 0.5.
    const uint32_t want = 0x80802040u;
    for (size_t i = 0; i < batch.size(); ++i) {
        // Six vertices to a particle, in the order of the quad's index table: vertex 7 is the
        // second corner of particle 1.
        const CParticle& p = sys.m_Particles[i / 6];
        const EffectTexVertex& corner = kParticleQuad[kParticleQuadIndices[i % 6]];
        const plat::Vec3 at =
            plat::TransformCoord({corner.x, corner.y, corner.z}, p.DrawMatrix(kSpaceRender));
        EXPECT_NEAR(batch[i].x, at.x, 1e-5f) << i;
        EXPECT_NEAR(batch[i].y, at.y, 1e-5f) << i;
        EXPECT_NEAR(batch[i].z, at.z, 1e-5f) << i;
        EXPECT_EQ(batch[i].u, corner.u);
        EXPECT_EQ(batch[i].v, corner.v);
        EXPECT_EQ(batch[i].diffuse, want) << std::hex << batch[i].diffuse;
    }
    // Left as one draw per particle leaves it.
    plat::Matrix4 world;
    device->GetTransform(plat::kTransformWorld, world);
    EXPECT_EQ(world.m[3][0], sys.m_Particles.back().DrawMatrix(kSpaceRender).m[3][0]);
    EXPECT_EQ(device->GetMaterial().diffuse.a, 0.5f);
    EXPECT_EQ(device->GetRenderState(plat::rs::kLighting), 1u);
    EXPECT_EQ(device->GetVertexShader(), plat::kFvfXyz | (1u << plat::kFvfTexCountShift));
}

// Two particles (20 x 0.1) make one point list draw. The vertex is 20 bytes: position 12, size 4
// and colour 4. The two sprite states must be off again before other geometry is drawn.
TEST_F(ParticleSystemTest, PointSpritesAreOnOnlyAroundAPointSystem) {
    Def(3).m_iRenderMode = kPointRender;
    Def(3).m_iEmitRate = 20;
    Def(3).m_fSizeStart = Def(3).m_fSizeEnd = 0.75f;
    AddAt(3, {0.0f, 0.0f, 0.0f});
    TakeCalls();
    Step(0.1f);
    const auto calls = TakeCalls();
    const std::string size = State(plat::rs::kPointSize, std::bit_cast<uint32_t>(0.75f));
    // The sizes go in the vertices; the size state is left as the system set it.
    const std::string sized =
        "SetVertexShader " + std::to_string(plat::kFvfXyz | plat::kFvfPSize | plat::kFvfDiffuse);
    EXPECT_TRUE(InOrder(calls, {State(plat::rs::kPointSpriteEnable, 1), State(plat::rs::kPointScaleEnable, 1),
                                sized, "DrawPrimitiveUP 1 2 20", State(plat::rs::kPointSpriteEnable, 0),
                                State(plat::rs::kPointScaleEnable, 0), size, "SetStreamSource 0 12"}))
        << ::testing::PrintToString(calls);
    EXPECT_EQ(CountOf(calls, "DrawPrimitiveUP 1 2 20"), 1u) << "two points: one draw";
    EXPECT_EQ(device->GetRenderState(plat::rs::kPointSpriteEnable), 0u);
}

// Scale factors of 1, 0 and 0 make a scaled point's size independent of distance, and the maximum
// of 64 is the one the GL test runs into. These states hold floats, so they are compared as bit
// patterns.
TEST_F(ParticleSystemTest, AFreshDeviceHasThePointSpriteDefaults) {
    const std::pair<uint32_t, float> defaults[] = {
        {plat::rs::kPointSize, 1.0f},   {plat::rs::kPointSizeMin, 1.0f}, {plat::rs::kPointScaleA, 1.0f},
        {plat::rs::kPointScaleB, 0.0f}, {plat::rs::kPointScaleC, 0.0f},  {plat::rs::kPointSizeMax, 64.0f},
    };
    for (const auto& [state, value] : defaults)
        EXPECT_EQ(device->GetRenderState(state), std::bit_cast<uint32_t>(value)) << state;
    EXPECT_EQ(device->GetRenderState(plat::rs::kPointSpriteEnable), 0u);
    EXPECT_EQ(device->GetRenderState(plat::rs::kPointScaleEnable), 0u);
}

// Types 5, 9 and 52 draw with source alpha and inverse source alpha. Afterwards only the
// destination factor changes, to destination alpha, and the source factor stays at source alpha.
// The other types tried touch neither.
TEST_F(ParticleSystemTest, SomeTypesDrawWithAlphaBlendingAndRestoreTheAdditiveSetting) {
    struct Case {
        int nType;
        bool bSwitch;
    } cases[] = {{5, true}, {9, true}, {52, true}, {3, false}, {10, false}};
    for (const Case& c : cases) {
        // Both factors start at one, which differs from what the switch sets and from what it
        // leaves behind, so either step would be noticed if it were missing.
        device->SetRenderState(plat::rs::kSrcBlend, plat::kBlendOne);
        device->SetRenderState(plat::rs::kDestBlend, plat::kBlendOne);
        Def(c.nType).m_iEmitRate = 10;
        AddAt(c.nType, {0.0f, 0.0f, 0.0f});
        TakeCalls();
        Step(0.1f);
        const auto calls = TakeCalls();
        const uint32_t src = c.bSwitch ? plat::kBlendSrcAlpha : plat::kBlendOne;
        EXPECT_EQ(StateAtDraws(calls, plat::rs::kSrcBlend, plat::kBlendOne), std::vector<uint32_t>{src})
            << c.nType;
        EXPECT_EQ(StateAtDraws(calls, plat::rs::kDestBlend, plat::kBlendOne),
                  std::vector<uint32_t>{c.bSwitch ? plat::kBlendInvSrcAlpha : plat::kBlendOne})
            << c.nType;
        EXPECT_EQ(device->GetRenderState(plat::rs::kSrcBlend), src) << c.nType;
        EXPECT_EQ(device->GetRenderState(plat::rs::kDestBlend),
                  c.bSwitch ? plat::kBlendDestAlpha : plat::kBlendOne)
            << c.nType;
        g_ParticleManager.RemoveAllParticleSys();
    }
    // Restored also when the step deletes the system (an absent target).
    g_ParticleManager.AddParticleSys(5, 4040, -1, -1, 0.0f, 100.0f, 1.0f, -1);
    TakeCalls();
    Step(0.1f);
    EXPECT_TRUE(Systems().empty());
    EXPECT_EQ(device->GetRenderState(plat::rs::kDestBlend), plat::kBlendDestAlpha);
}

// The quads of one system share a draw, so when the device refuses it, all three particles go but
// the system stays and can spawn again. The second system draws lines and keeps its three. The log
// names the type stored in the definition, 42, not its index 3.
TEST_F(ParticleSystemTest, AnInvalidCallDropsTheParticlesOfTheRefusedDrawWithOneLogLine) {
    Def(3).m_iEmitRate = 30;
    Def(3).m_iParticleType = 42;
    Def(4).m_iEmitRate = 30;
    Def(4).m_iRenderMode = kLineRender; // a draw of its own
    CParticleSystem& refused = AddAt(3, {0.0f, 0.0f, 0.0f});
    CParticleSystem& drawn = AddAt(4, {5.0f, 0.0f, 0.0f});
    // Armed before the step, so it hits the first draw, that of the system added first.
    device->AnswerInvalidCallAt(1);
    Step(0.1f);
    EXPECT_EQ(refused.m_Particles.size(), 0u);
    EXPECT_EQ(drawn.m_Particles.size(), 3u);
    EXPECT_EQ(Systems().size(), 2u) << "the systems go on";
    const auto lines = ErrorLines();
    ASSERT_EQ(lines.size(), 1u) << "location and text on one line";
    EXPECT_NE(lines[0].find("Particle(191)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Render:: [D3DERR_INVALIDCALL]:SPACE_RENDER ERROR:[42]System"), std::string::npos)
        << lines[0];
}

// The place is read from the target's world matrix in each step. With spread 0 a particle starts
// one unit above it, so the NPC at height 2 gives 3 and the player at height 1 gives 2.
TEST_F(ParticleSystemTest, ASystemFollowsItsTargetAndGoesWithIt) {
    PlaceNpc(7, 40, 500, {16.0f, 2.0f, 24.0f});
    Def(3).m_iEmitRate = 10;
    g_ParticleManager.AddParticleSys(3, 500, 40, -1, 0.0f, 100.0f, 1.0f, -1);
    g_Pc.m_PcTable[4].nUnique = 2002;
    g_Pc.m_PcCharacter[4].m_matWorld = plat::Translation(-8.0f, 1.0f, 4.0f);
    g_ParticleManager.AddParticleSys(3, 2002, -1, -1, 0.0f, 100.0f, 1.0f, -1);
    Step(0.1f);
    ASSERT_EQ(Systems().size(), 2u);
    // Spread 0: one unit straight up from the target's place.
    const CParticle& np = Systems()[0]->m_Particles[0];
    EXPECT_NEAR(np.m_vPos.x, 16.0f, 1e-5f);
    EXPECT_NEAR(np.m_vPos.y, 3.0f, 1e-5f);
    EXPECT_NEAR(np.m_vPos.z, 24.0f, 1e-5f);
    const CParticle& pp = Systems()[1]->m_Particles[0];
    EXPECT_NEAR(pp.m_vPos.x, -8.0f, 1e-5f);
    EXPECT_NEAR(pp.m_vPos.y, 2.0f, 1e-5f);

    // Clearing the ids is what makes a target vanish. Unlike an expired life, this does not wait
    // for the particles, which had most of their 10 s left.
    g_Map.m_NpcInfo[7] = NpcInfo();
    g_Pc.m_PcTable[4].nUnique = -1;
    Step(0.1f);
    EXPECT_TRUE(Systems().empty()) << "both targets vanished: deleted at once with their particles";
}

// When the effect that owns a system is freed, spawning stops and the particles live out their
// 0.25 s. An owner index past the table is handled the same way, but that system had no particles
// yet and so goes in its first step.
TEST_F(ParticleSystemTest, AFreedOwnerEndsTheSystemAndALiveOneMovesIt) {
    Def(3).m_iEmitRate = 10;
    Def(3).m_fLifeTime = 0.25f;
    CEffectInstance& owner = g_EffectManager.m_Instance[12];
    owner.m_nKind = 13;
    owner.m_nSet = 1;
    owner.m_vPos[0] = 5.0f;
    g_ParticleManager.AddParticleSys(3, {0.0f, 0.0f, 0.0f}, 12, 0.0f, 100.0f);
    g_ParticleManager.AddParticleSys(3, {0.0f, 0.0f, 0.0f}, 3000, 0.0f, 100.0f); // past the instances
    Step(0.1f);
    ASSERT_EQ(Systems().size(), 1u) << "an owner past the instances counts as freed: no particle, gone";
    EXPECT_EQ(Systems()[0]->m_vPos.x, 5.0f) << "kind 13 copies the owner's position";
    EXPECT_NEAR(Systems()[0]->m_Particles[0].m_vPos.x, 5.0f, 1e-5f);
    owner.Clear();
    Step(0.1f);
    // The system is still in the list here, since the particle from the first frame has only
    // reached 0.1 s.
    EXPECT_EQ(Systems()[0]->m_bEnding, 1);
    // The check for an empty list ends the loop early; five more steps are more than a life of
    // 0.25 s needs.
    for (int f = 0; f < 5 && !Systems().empty(); ++f)
        Step(0.1f);
    EXPECT_TRUE(Systems().empty());
}

// In this overload the third argument is the id of a player. The step looks the player up and
// takes a point at height 0.5 as the attractor, so the particles follow when the player moves.
TEST_F(ParticleSystemTest, TheLinkedPlayerFeedsTheAttractorOfType11) {
    Def(11).m_iParticleType = 11;
    g_Pc.m_PcTable[1].nUnique = 2002;
    g_Pc.m_PcCharacter[1].m_matWorld = plat::Translation(8.0f, 0.0f, 16.0f);
    g_ParticleManager.AddParticleSys(11, {0.0f, 0.0f, 0.0f}, 2002);
    EXPECT_EQ(Last().m_fLife, 100.0f);
    EXPECT_EQ(Last().m_nLinkedId, 2002);
    Step(0.1f);
    const plat::Vec3 want = g_Pc.GetActorPointAtHeight(-1, 2002, 0.5f);
    EXPECT_EQ(Last().m_vAttractor.x, want.x);
    EXPECT_EQ(Last().m_vAttractor.z, want.z);
}

// Two of the five systems go in one step for different reasons, one ending without particles and
// one without data. They are not neighbours, so a removal that skips an entry or swaps in the last
// one would change the types found at the three places.
TEST_F(ParticleSystemTest, FrameMoveKeepsTheOrderOfTheSystemsLeft) {
    for (int n = 0; n < 5; ++n)
        g_ParticleManager.AddParticleSys(10 + n, {0.0f, 0.0f, 0.0f}, -1, 0.0f, 100.0f);
    Systems()[1]->m_bEnding = 1;
    Systems()[3]->m_pData = nullptr;
    Step(0.1f);
    ASSERT_EQ(Systems().size(), 3u);
    EXPECT_EQ(Systems()[0]->m_pData->m_Attr.m_iParticleType, 10);
    EXPECT_EQ(Systems()[1]->m_pData->m_Attr.m_iParticleType, 12);
    EXPECT_EQ(Systems()[2]->m_pData->m_Attr.m_iParticleType, 14);
}

// With no set loaded, index 0 is out of range just like -1 and 5. The system must go before it
// tries to draw a frame that does not exist.
TEST_F(ParticleSystemTest, AnAnimatedDefinitionOutsideTheSetsIsDeleted) {
    for (int32_t nIndex : {-1, 0, 5}) {
        Def(3).m_bAniTexture = 1;
        Def(3).m_iMMTIndex = nIndex;
        Def(3).m_iEmitRate = 10;
        AddAt(3, {0.0f, 0.0f, 0.0f});
        Step(0.1f);
        EXPECT_TRUE(Systems().empty()) << nIndex << ": no animated set is loaded";
    }
}

TEST_F(ParticleSystemTest, TheEmitterShapesAndTheFacing) {
    Def(3).m_iEmitRate = 10;
    Def(3).m_iEmitShape = 1;
    Def(3).m_fRingRadius = 4.0f;
    CParticleSystem& ring = AddAt(3, {0.0f, 0.0f, 0.0f});
    Step(0.1f);
    // The angle on the ring is random, so only the distance from the centre and the flat height
    // can be checked.
    EXPECT_NEAR(std::hypot(ring.m_vEmitOffset.x, ring.m_vEmitOffset.z), 4.0f, 1e-4f);
    EXPECT_EQ(ring.m_vEmitOffset.y, 0.0f);
    g_ParticleManager.RemoveAllParticleSys();

    // Rotating about y: the angle grows by speed x time x 50 degrees.
    Def(3).m_bRotateEmitter = 1;
    Def(3).m_fRotateRadius = 2.0f;
    Def(3).m_fRotateSpeed = 18.0f; // 90 degrees in 0.1 s
    Def(3).m_iRotateAxis = 0;
    CParticleSystem& rot = AddAt(3, {0.0f, 0.0f, 0.0f});
    // Set to 0, so the offset expected below comes from the rotation angle alone.
    rot.m_fFacing = 0.0f;
    Step(0.1f);
    // 18 x 0.1 s x 50 = 90 degrees. The second angle begins at 180 and grows by 18 x 0.1 s x 30 =
    // 54.
    EXPECT_FLOAT_EQ(rot.m_fRotAngle1, 90.0f);
    EXPECT_FLOAT_EQ(rot.m_fRotAngle2, 180.0f + 54.0f);
    // At 90 degrees the whole radius lies along x, so the sine goes to x and the cosine to z.
    EXPECT_NEAR(rot.m_vEmitOffset.x, 2.0f, 1e-3f);
    EXPECT_NEAR(rot.m_vEmitOffset.z, 0.0f, 1e-3f);
    Step(0.1f);
    Step(0.1f);
    Step(0.1f); // 360 loses 360 once
    EXPECT_NEAR(rot.m_fRotAngle1, 0.0f, 1e-3f);
}

} // namespace

namespace {

// The list is shared by the whole program, so its size is read under its own lock.
size_t TrackedCount() {
    std::lock_guard lock(g_TrackedObjects.mutex);
    return g_TrackedObjects.objects.size();
}

// The list keeps addresses of live clocks, so a copied system has to enter its own clock, and
// destroying the first must take out one entry only. Counts are compared with the number at the
// start, because other objects may already be listed.
TEST(TrackedObjectTest, EveryClockEntersTheListAndLeavesIt) {
    const size_t before = TrackedCount();
    {
        auto a = std::make_unique<CParticleSystem>();
        CParticleSystem b = *a; // a copy is a clock of its own
        EXPECT_EQ(TrackedCount(), before + 2);
        a.reset();
        EXPECT_EQ(TrackedCount(), before + 1);
        EXPECT_EQ(b.m_AniClock.m_bAniClock, 1) << "made running";
        EXPECT_EQ(b.m_AniClock.m_fAniTime, 0.0f);
    }
    EXPECT_EQ(TrackedCount(), before);
}

} // namespace
