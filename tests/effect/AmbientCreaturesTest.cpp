// The butterflies and the flock of birds around the own character: their
// rules, placement, flight and the draws they make.
#include "AmbientCreatureFixture.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "platform/GfxBuffer.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace effecttest;

namespace {

// The expected headings are built with this shortened pi. A fuller one would differ by about
// 0.0000027, which is more than EXPECT_FLOAT_EQ lets pass on a value near 2.36.
constexpr float kHeadingPi = 3.14159f;

using AmbientCreaturesTest = AmbientCreatureFixture;

// A logged call is its name followed by its arguments, so this tests for a prefix: rfind starting
// at 0 can match at position 0 alone.
bool IsCreatureDraw(const std::string& call) {
    return call.rfind("DrawIndexedPrimitive", 0) == 0;
}

int CountCreatureDraws(const std::vector<std::string>& calls) {
    int n = 0;
    for (const std::string& call : calls)
        n += IsCreatureDraw(call) ? 1 : 0;
    return n;
}

// (x, z) lies on the clock quarter q's side of (X, Z): fFar +- 5 out, at
// most fWide across.
::testing::AssertionResult EntersOnSide(uint32_t q, float x, float z, float X, float Z, float fFar,
                                        float fWide) {
    // Quarters 0 and 1 lie on the positive side, 2 and 3 on the negative one; even quarters are
    // measured along x, odd ones along z. With q 3, Z 100 and fFar 65, a point passes when z is 30
    // to 40 and x is within fWide of X.
    const float sign = q < 2 ? 1.0f : -1.0f;
    const float out = sign * (q % 2 == 0 ? x - X : z - Z);
    const float across = q % 2 == 0 ? z - Z : x - X;
    if (out < fFar - 5.0f || out > fFar + 5.0f || std::fabs(across) > fWide)
        return ::testing::AssertionFailure() << "q " << q << ": " << out << " out, " << across << " across";
    return ::testing::AssertionSuccess();
}

// The size of a step is held between 0.5 and 0.8 while its sign stays: 0.95 becomes 0.8 and -3
// becomes -0.8. Zero counts as negative and gives -0.5, so a clamped step never stands still.
TEST(AmbientCreatureRules, TheStepClampKeepsTheSign) {
    const struct {
        float v, want;
    } cases[] = {{0.3f, 0.5f},   {0.6f, 0.6f},   {0.95f, 0.8f}, {0.0f, -0.5f},
                 {-0.2f, -0.5f}, {-0.7f, -0.7f}, {-3.0f, -0.8f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CAmbientCreatures::ClampStep(c.v), c.want) << c.v;
}

// The heading is atan(vx / vz), moved by pi towards the other sign when vz is above 0. A zero vz
// is replaced by 0.00001 to avoid the division by zero, and a zero vx gives 0 whichever way vz
// points.
TEST(AmbientCreatureRules, TheHeadingByQuadrant) {
    const struct {
        float vx, vz, want;
    } cases[] = {
        {1, 1, std::atan(1.0f) - kHeadingPi},            // vx > 0, vz > 0
        {1, -1, std::atan(-1.0f)},                       // vx > 0, vz < 0
        {-1, 1, std::atan(-1.0f) + kHeadingPi},          // vx < 0, vz > 0
        {-1, -1, std::atan(1.0f)},                       // vx < 0, vz < 0
        {2, 0, std::atan(2.0f / 0.00001f) - kHeadingPi}, // vz 0 counts as a little above 0
        {-2, 0, std::atan(-2.0f / 0.00001f) + kHeadingPi},
        {0, 1, 0.0f}, // vx 0
        {0, -1, 0.0f},
        {0, 0, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CAmbientCreatures::Heading(c.vx, c.vz), c.want) << c.vx << "," << c.vz;
}

TEST(AmbientCreatureRules, TheSideChoiceEntersFromTheClocksQuarterAndStepsInward) {
    const float X = 300.0f, Z = 100.0f;
    for (uint32_t q = 0; q < 4; ++q) {
        // A fixed seed for the quarter makes the 200 random draws repeatable, so a failure named
        // by the trace can be reproduced.
        plat::CrtSrand(11 + q);
        for (int n = 0; n < 200; ++n) {
            SCOPED_TRACE(testing::Message() << "q " << q << " draw " << n);
            // 1000 divides by 4, so the clock 1000 + q falls in quarter q. The window centre is
            // off the origin and differs in x and z, which shows up swapped axes.
            const AmbientEntry e = CAmbientCreatures::ChooseSide(1000 + q, X, Z, 65.0f, 35.0f);
            EXPECT_TRUE(EntersOnSide(q, e.x, e.z, X, Z, 65.0f, 35.0f));
            // The inward part of the step runs along the axis the creature enters on, x for even
            // quarters and z for odd ones. For q 1 it enters at high z, so fStepZ has to be
            // negative.
            const float inward = q % 2 == 0 ? e.fStepX : e.fStepZ;
            const float sideways = q % 2 == 0 ? e.fStepZ : e.fStepX;
            const float sign = q < 2 ? 1.0f : -1.0f;
            EXPECT_LT(sign * inward, 0.0f) << "the step points back toward the centre";
            EXPECT_GE(std::fabs(inward), 0.5f);
            EXPECT_LE(std::fabs(inward), 0.8f);
            EXPECT_GE(std::fabs(sideways), 0.5f);
            EXPECT_LE(std::fabs(sideways), 0.8f);
            EXPECT_GE(e.fSinAngle, 0.0f);
            EXPECT_LE(e.fSinAngle, 1.0f);
        }
    }
}

TEST_F(AmbientCreaturesTest, AButterflyKeepsItsStepForOneToThreeSecondsThenTurns) {
    InitBoth();
    AmbientButterfly& b = ac.m_Butterfly[0];
    for (uint32_t seed : {3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        plat::CrtSrand(seed);
        b.x = kCentre;
        b.z = kCentre;
        b.y = Ground(b.x, b.z);
        b.bPlaced = 1;
        // NewDirection draws the step, the heading and the time to keep them. The values are
        // copied below because the frames overwrite them when the timer runs out.
        CAmbientCreatures::NewDirection(b);
        const float fTimer = b.fDirTimer;
        ASSERT_GE(fTimer, 1.0f);
        ASSERT_LE(fTimer, 3.0f);
        const float step[3] = {b.vStep[0], b.vStep[1], b.vStep[2]};
        EXPECT_FLOAT_EQ(b.fHeading, CAmbientCreatures::Heading(step[0], step[2]));
        uint32_t clock = 20001;
        float fSpent = 0.0f;
        int nFrames = 0;
        // A change of the step in x or z marks the turn. The limit of 100 frames, 5 s, ends the
        // loop if no turn comes; the time checks after it then fail.
        while (b.vStep[0] == step[0] && b.vStep[2] == step[2] && nFrames < 100) {
            const float x = b.x, z = b.z;
            // The clock and the elapsed time advance together by 50 ms, as they would in a running
            // frame loop.
            clock += 50;
            ASSERT_EQ(Frame(CAmbientCreatures::kButterflies, clock, 0.05f), plat::kOk);
            fSpent += 0.05f;
            ++nFrames;
            if (b.vStep[0] == step[0] && b.vStep[2] == step[2]) {
                // The step is added whole once a frame and is not scaled by the elapsed time, so
                // flight speed follows the frame rate.
                EXPECT_FLOAT_EQ(b.x, x + step[0]);
                EXPECT_FLOAT_EQ(b.z, z + step[2]);
            } else {
                EXPECT_FLOAT_EQ(b.x, x) << "the turning frame does not move";
            }
        }
        // The turn is seen at the end of a frame, so the time spent can pass the timer by up to
        // one frame of 0.05 s; the extra 0.001 is for rounding. A timer of 1.02 s ends at 1.05 s.
        EXPECT_NEAR(fSpent, fTimer, 0.051f);
        EXPECT_GE(fSpent, 1.0f);
        EXPECT_LE(fSpent, 3.05f);
    }
}

TEST_F(AmbientCreaturesTest, ACreatureOutsideItsWindowOrTheMapIsPlacedAgainAtTheWindowsEdge) {
    InitBoth();
    AmbientButterfly& b = ac.m_Butterfly[1];
    // The first two places leave the window around the character on one axis each. The other two
    // lie past the map's edge: 8 * 64 + 3 is 515, three units beyond 512.
    const struct {
        float x, z;
        const char* what;
    } cases[] = {
        {kCentre + 85.0f, kCentre, "east of the window"},
        {kCentre, kCentre - 81.0f, "south of the window"},
        {-20.0f, 40.0f, "off the map's west edge"},
        {40.0f, 8.0f * 64 + 3.0f, "off the map's north edge"},
    };
    for (uint32_t q = 0; q < 4; ++q)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", q " << q);
            b.x = c.x;
            b.z = c.z;
            // Two seconds left on the timer outlast the 0.02 s frame, so a new step comes from the
            // placement and not from an ordinary turn.
            b.fDirTimer = 2.0f;
            b.bPlaced = 1;
            // 30000 and 100 * q both divide by 4, so the clock's remainder is q and selects the
            // side of entry.
            ASSERT_EQ(Frame(CAmbientCreatures::kButterflies, 30000 + 100 * q + q, 0.02f), plat::kOk);
            EXPECT_TRUE(EntersOnSide(q, b.x, b.z, kCentre, kCentre, 65.0f, 35.0f));
            EXPECT_FLOAT_EQ(b.y, Ground(b.x, b.z));
            EXPECT_EQ(b.bPlaced, 1);
            EXPECT_FLOAT_EQ(b.fHeading, CAmbientCreatures::Heading(b.vStep[0], b.vStep[2]));
        }
}

TEST_F(AmbientCreaturesTest, TheFlutterChangesEveryTenthOfASecond) {
    InitBoth();
    AmbientButterfly& b = ac.m_Butterfly[0];
    b.x = kCentre;
    b.z = kCentre;
    b.y = 7.0f;
    // The six frames add up to 0.006 s, far below this timer, so no turn falls between the checks.
    b.fDirTimer = 3.0f;
    b.bPlaced = 1;
    const struct {
        uint32_t clock;
        float want;
    } cases[] = {{40000, std::sin(400.0f)}, {40050, std::sin(400.0f)}, {40099, std::sin(400.0f)},
                 {40100, std::sin(401.0f)}, {40199, std::sin(401.0f)}, {40200, std::sin(402.0f)}};
    // The sine is taken of the clock in whole tenths of a second: 40099 / 100 gives 400, as 40000
    // does, and 40100 gives 401. The height drawn is y + 10 plus that sine, while y itself stays
    // at the 7 set above, whatever the ground height is.
    for (const auto& c : cases) {
        ASSERT_EQ(Frame(CAmbientCreatures::kButterflies, c.clock, 0.001f), plat::kOk);
        EXPECT_NEAR(b.matWorld.m[3][1], 7.0f + 10.0f + c.want, 1e-5) << c.clock;
        EXPECT_FLOAT_EQ(b.matWorld.m[3][0], b.x);
        EXPECT_FLOAT_EQ(b.matWorld.m[3][2], b.z);
    }
}

TEST_F(AmbientCreaturesTest, BirdsAreNotPlacedOnAClockThatIsAMultipleOfTen) {
    InitBoth();
    SetFlock(kCentre + 200.0f, kCentre, 4); // out of its window
    // A climb other than 0 makes the reset visible when the flock is placed at last.
    ac.m_Flock.fClimb = 5.0f;
    for (uint32_t clock : {50000u, 50010u, 50990u}) {
        ASSERT_EQ(Frame(CAmbientCreatures::kBirds, clock, 0.02f), plat::kOk);
        EXPECT_FLOAT_EQ(ac.m_Flock.x, kCentre + 200.0f) << clock;
        EXPECT_EQ(ac.m_Flock.nCount, 4);
        EXPECT_EQ(ac.m_Flock.bShown, 0) << "a flock outside its window is not drawn";
    }
    // One millisecond later the clock is no multiple of ten and the flock is placed: its climb
    // restarts at 0 and the clock is kept as its start time.
    ASSERT_EQ(Frame(CAmbientCreatures::kBirds, 50991, 0.02f), plat::kOk);
    EXPECT_NE(ac.m_Flock.x, kCentre + 200.0f);
    EXPECT_FLOAT_EQ(ac.m_Flock.fClimb, 0.0f);
    EXPECT_FLOAT_EQ(ac.m_Flock.fInitTime, 50991.0f);
}

TEST_F(AmbientCreaturesTest, AFlockLeavingItsWindowIsReplacedByOneEnteringAtGroundHeightPlus60) {
    InitBoth();
    for (uint32_t q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        // 170 south of the character is outside the birds' window, so the next frame has to
        // replace the flock.
        SetFlock(kCentre, kCentre - 170.0f, 2);
        // The four clocks are 60004, 60101, 60202 and 60303. Their remainders by 4 are 0 to 3, and
        // none ends in 0, which would put the placement off.
        const uint32_t clock = 60001 + 100 * q + (q + 3) % 4; // clock % 4 == q, never a multiple of 10
        ASSERT_EQ(clock % 4, q);
        ASSERT_EQ(Frame(CAmbientCreatures::kBirds, clock, 0.02f), plat::kOk);
        const AmbientFlock& f = ac.m_Flock;
        ASSERT_EQ(f.bPlaced, 1);
        // The frame that places a flock does not draw it; it is shown from the following frame on.
        EXPECT_EQ(f.bShown, 0);
        EXPECT_GE(f.nCount, 1);
        EXPECT_LE(f.nCount, 5);
        EXPECT_TRUE(EntersOnSide(q, f.x, f.z, kCentre, kCentre, 145.0f, 115.0f));
        EXPECT_FLOAT_EQ(f.y, Ground(f.x, f.z));
        // The clock's parity chooses the way the flock turns: even clocks give a positive factor,
        // odd ones a negative one.
        EXPECT_FLOAT_EQ(f.vTurn[0], (clock % 2 == 0 ? 0.01f : -0.01f) * f.fSinAngle);
        // A dot product of 0 in x and z means the turn changes the direction of flight rather than
        // pushing along it.
        EXPECT_NEAR(f.vTurn[0] * f.vVelocity[0] + f.vTurn[2] * f.vVelocity[2], 0.0f, 1e-6)
            << "the turn is across the velocity";
        for (int i = 0; i < f.nCount; ++i) {
            EXPECT_LE(std::fabs(ac.m_Bird[i].fOffsetX), 2.0f);
            EXPECT_LE(std::fabs(ac.m_Bird[i].fOffsetZ), 2.0f);
        }

        // The next frame flies it in: ten wobbling units around ground + climb + 60.
        const float x0 = f.x, z0 = f.z, vx = f.vVelocity[0], vz = f.vVelocity[2];
        ASSERT_EQ(Frame(CAmbientCreatures::kBirds, clock + 40, 0.04f), plat::kOk);
        EXPECT_EQ(f.bShown, 1);
        // Unlike a butterfly's step, the flock's velocity is scaled by the elapsed time: 50 * 0.04
        // * 0.667 makes 1.334 times the velocity for this frame. The velocity used is the one from
        // before the frame.
        EXPECT_FLOAT_EQ(f.x, x0 + vx * 50.0f * 0.04f * 0.667f);
        EXPECT_FLOAT_EQ(f.z, z0 + vz * 50.0f * 0.04f * 0.667f);
        for (int i = 0; i < f.nCount; ++i) {
            // The phase is the clock in seconds plus the bird's index, so neighbours wobble one
            // radian apart. The 0.04 in the height is the climb gained in this one frame.
            const double p = (clock + 40) * 0.001 + i;
            EXPECT_NEAR(ac.m_Bird[i].y, 10.0 * std::cos(p) + f.y + 0.04 + 60.0, 1e-3) << i;
            EXPECT_FLOAT_EQ(ac.m_Bird[i].x, f.x + ac.m_Bird[i].fOffsetX);
        }
    }
}

TEST_F(AmbientCreaturesTest, TheFlockClimbsOneUnitASecond) {
    InitBoth();
    SetFlock(kCentre, kCentre, 1);
    // At this velocity a frame moves the flock 0.5 * 50 * 0.05 * 0.667, about 0.83 an axis. That
    // is some 33 units in 40 frames, so the flock is not replaced, which would reset the climb.
    ac.m_Flock.vVelocity[0] = ac.m_Flock.vVelocity[2] = 0.5f;
    uint32_t clock = 70001;
    for (int n = 0; n < 40; ++n) {
        clock += 50;
        ASSERT_EQ(Frame(CAmbientCreatures::kBirds, clock, 0.05f), plat::kOk);
    }
    // Forty frames of 0.05 s make 2 s and so a climb of 2 units. The bird's wobble is taken at the
    // clock of the last frame.
    EXPECT_NEAR(ac.m_Flock.fClimb, 2.0f, 1e-4);
    EXPECT_NEAR(ac.m_Bird[0].y, 10.0 * std::cos(clock * 0.001) + ac.m_Flock.y + 2.0 + 60.0, 1e-3);
}

// The phase is cut to a whole number before the test, so a bird changes between gliding and
// flapping on whole seconds. At clock 2999 bird 0 still counts as 2; two milliseconds later it
// counts as 3 and bird 1 as 4.
TEST_F(AmbientCreaturesTest, BirdsGlideOnTheFirstHalfOfTheirPhase) {
    InitBoth();
    // Phase p = clock / 1000 + i; gliding while ((trunc(p) * 100) % 628) / 100 < 3.14.
    const struct {
        uint32_t clock;
        uint8_t want[5];
    } cases[] = {
        {1, {1, 1, 1, 1, 0}},     // trunc(p) 0..4: 0, 1, 2, 3, 4
        {2999, {1, 1, 0, 0, 0}},  // 2..6
        {3001, {1, 0, 0, 0, 1}},  // 3..7: 700 % 628 = 72
        {4001, {0, 0, 0, 1, 1}},  // 4..8
        {62831, {0, 1, 1, 1, 1}}, // 62..66: 6200 % 628 = 548
    };
    for (const auto& c : cases) {
        SetFlock(kCentre, kCentre, 5);
        // An elapsed time of 0 leaves the flock where SetFlock put it, so the clock alone decides
        // who glides.
        ASSERT_EQ(Frame(CAmbientCreatures::kBirds, c.clock, 0.0f), plat::kOk);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ac.m_Bird[i].m_bGliding, c.want[i]) << c.clock << " bird " << i;
    }
}

TEST_F(AmbientCreaturesTest, OutsideTheWorldNothingMovesOrDraws) {
    InitBoth();
    const AmbientButterfly before = ac.m_Butterfly[0];
    const AmbientFlock flock = ac.m_Flock;
    // Both kinds return kFail in these modes before a single device call. The half second passed
    // in would show in the timer and the climb if either were updated.
    for (int mode : {CClientApp::kModeWorldLoaded, 0, 3}) {
        g_App.m_nGameMode = mode;
        device->ClearCallLog();
        EXPECT_EQ(Frame(CAmbientCreatures::kButterflies, 80001, 0.5f), plat::kFail);
        EXPECT_EQ(Frame(CAmbientCreatures::kBirds, 80001, 0.5f), plat::kFail);
        EXPECT_TRUE(device->CallLog().empty()) << mode;
        EXPECT_FLOAT_EQ(ac.m_Butterfly[0].x, before.x);
        EXPECT_FLOAT_EQ(ac.m_Butterfly[0].fDirTimer, before.fDirTimer);
        EXPECT_FLOAT_EQ(ac.m_Flock.x, flock.x);
        EXPECT_FLOAT_EQ(ac.m_Flock.fClimb, flock.fClimb);
    }
}

TEST_F(AmbientCreaturesTest, WithMapFlagOneTheEffectPassDrawsNoCreatureAndTheyKeepTheirState) {
    InitBoth();
    SetClock(90001);
    // The manager's last frame time is set to the clock, so the first Render sees 20 ms and not
    // the whole time since start.
    g_EffectManager.m_dwLastFrameTime = 90001;
    SetClock(90021);
    g_EffectManager.Render(); // brings them to the own character
    SetFlock(kCentre, kCentre, 3);
    // The flag is set first and cleared second, so the second pass also shows that the creatures
    // go on from the state they kept.
    for (uint8_t flag : {1, 0}) {
        SCOPED_TRACE(int(flag));
        g_Map.m_byMapFlag = flag;
        const AmbientButterfly before = ac.m_Butterfly[0];
        const AmbientFlock flock = ac.m_Flock;
        device->ClearCallLog();
        SetClock(flag == 1 ? 90041 : 90061);
        g_EffectManager.Render();
        if (flag == 1) {
            EXPECT_EQ(CountCreatureDraws(device->CallLog()), 0);
            EXPECT_FLOAT_EQ(ac.m_Butterfly[0].x, before.x);
            EXPECT_FLOAT_EQ(ac.m_Butterfly[0].fDirTimer, before.fDirTimer);
            EXPECT_FLOAT_EQ(ac.m_Flock.x, flock.x);
        } else {
            // Two wings are drawn for each of the 2 butterflies and 3 birds, 10 draws in all.
            EXPECT_EQ(CountCreatureDraws(device->CallLog()), 2 * (2 + 3));
            EXPECT_NE(ac.m_Flock.x, flock.x);
        }
    }
}

TEST_F(AmbientCreaturesTest, StartUpPlacementIsBoundedForEveryQuarter) {
    // Around (0, 0) half the sides lie off the map: the placement gives up
    // after its draws and the first frames in the world place them again.
    for (int nWidth : {64, 0}) {
        for (uint32_t q = 0; q < 4; ++q) {
            SCOPED_TRACE(testing::Message() << "width " << nWidth << ", q " << q);
            g_Pc.m_nMapWidth = nWidth;
            // A fresh flock keeps the placed flag of the round before from passing for a result of
            // this one.
            ac.m_Flock = AmbientFlock{};
            SetClock(100 + q);
            InitBoth();
            // Butterflies start at +-(65 +- 5) + 4 by the quarter's signs.
            for (const AmbientButterfly& b : ac.m_Butterfly) {
                // Both axes are 60 to 70 away from 4, with the signs chosen by the quarter: q 0
                // starts near (69, 69) and q 3 near (-61, -61).
                EXPECT_NEAR(std::fabs(b.x - 4.0f), 65.0f, 5.0f);
                EXPECT_NEAR(std::fabs(b.z - 4.0f), 65.0f, 5.0f);
                EXPECT_EQ(b.x > 0, q < 2);
                EXPECT_EQ(b.z > 0, q % 2 == 0);
            }
            // Quarters 2 and 3 enter at negative x or z, off the map. In quarters 0 and 1 the
            // sideways offset may still be negative in each draw, so a flock may be placed but
            // need not be.
            const bool bCanFit = nWidth > 0 && q < 2;
            if (!bCanFit) {
                EXPECT_EQ(ac.m_Flock.bPlaced, 0);
            } else if (ac.m_Flock.bPlaced) {
                EXPECT_TRUE(CAmbientCreatures::IsOnMap(ac.m_Flock.x, ac.m_Flock.z));
            }
        }
    }
    // In the world the flock is placed around the own character.
    g_Pc.m_nMapWidth = 64;
    // The clock is no multiple of ten, so the birds may be placed now. The limit of 150 below is
    // the greatest entry distance, 145 + 5.
    ASSERT_EQ(Frame(CAmbientCreatures::kBirds, 100003, 0.02f), plat::kOk);
    EXPECT_EQ(ac.m_Flock.bPlaced, 1);
    EXPECT_LE(std::fabs(ac.m_Flock.x - kCentre), 150.0f);
    EXPECT_LE(std::fabs(ac.m_Flock.z - kCentre), 150.0f);
}

TEST_F(AmbientCreaturesTest, AMissingTextureFailsAndItsKindStaysStill) {
    ac.Release();
    // The entry exists but its bytes cannot be decoded, so loading fails at the picture and not at
    // the file name.
    Members none = {{"Effect\\tex\\butterfly.tga", "not a picture"}};
    UseArchive(none);
    EXPECT_EQ(ac.Init("game", CAmbientCreatures::kButterflies), plat::kFail);
    EXPECT_EQ(ac.Init("game", CAmbientCreatures::kBirds), plat::kFail);
    EXPECT_NE(ac.m_pWingVB[0], nullptr) << "the wings are made before the textures";
    device->ClearCallLog();
    EXPECT_EQ(Frame(CAmbientCreatures::kButterflies, 110001, 0.02f), plat::kFail);
    EXPECT_EQ(CountCreatureDraws(device->CallLog()), 0);
    EXPECT_EQ(ac.Init("game", 3), plat::kFail);
}

TEST_F(AmbientCreaturesTest, TheRecordedDrawsWingsAThenWingsB) {
    InitBoth();
    // Creatures start around the origin, so one frame in the world is needed to bring them into
    // the window before positions are set by hand.
    ASSERT_EQ(Frame(CAmbientCreatures::kButterflies, 120001, 0.02f), plat::kOk); // to the own character
    ASSERT_TRUE(ac.m_Butterfly[0].bPlaced && ac.m_Butterfly[1].bPlaced);
    for (AmbientButterfly& b : ac.m_Butterfly) {
        // The timer outlasts the recorded frame, so the butterflies keep their heading and are not
        // caught turning.
        b.fDirTimer = 2.0f;
        b.x = kCentre + 5.0f;
    }
    SetFlock(kCentre, kCentre, 3);
    ASSERT_EQ(Frame(CAmbientCreatures::kBirds, 120002, 0.02f), plat::kOk);

    // For bird 0, 12300 % 628 is 368, and the whole-number division by 100 makes it 3, below 3.14.
    // Birds 1 and 2 get 468 and 568, so 4 and 5, and flap.
    const uint32_t clock = 123001; // bird 0 glides (p 123), birds 1 and 2 flap (p 124, 125)
    for (int nKind : {CAmbientCreatures::kButterflies, CAmbientCreatures::kBirds}) {
        SCOPED_TRACE(nKind);
        device->ClearCallLog();
        recorder->worlds.clear();
        recorder->materials.clear();
        ASSERT_EQ(Frame(nKind, clock, 0.02f), plat::kOk);
        const bool bButterflies = nKind == CAmbientCreatures::kButterflies;
        const int n = bButterflies ? 2 : 3;
        // Material, texture and vertex format are set once for the kind. Buffers change once for
        // each wing, and inside that each creature has a transform and a draw, which makes 15
        // calls for the butterflies and 19 for three birds.
        std::vector<std::string> want = {"SetMaterial", "SetTexture 0 32x32", "SetVertexShader 274"};
        for (int w = 0; w < 2; ++w) {
            want.push_back("SetStreamSource 0 32");
            want.push_back("SetIndices 0");
            for (int i = 0; i < n; ++i) {
                want.push_back("SetTransform 256");
                want.push_back("DrawIndexedPrimitive 4 0 4 0 2");
            }
        }
        EXPECT_EQ(device->CallLog(), want);

        ASSERT_EQ(recorder->materials.size(), 1u);
        const plat::GfxMaterial& m = recorder->materials[0];
        const float r = bButterflies ? 1.0f : 0.8f, g = bButterflies ? 1.0f : 0.5f,
                    b = bButterflies ? 0.0f : 0.3f;
        for (const plat::GfxColourValue& v : {m.diffuse, m.ambient}) {
            EXPECT_FLOAT_EQ(v.r, r);
            EXPECT_FLOAT_EQ(v.g, g);
            EXPECT_FLOAT_EQ(v.b, b);
            EXPECT_FLOAT_EQ(v.a, 1.0f);
        }
        EXPECT_FLOAT_EQ(
            m.specular.r + m.specular.g + m.specular.b + m.emissive.r + m.emissive.g + m.emissive.b, 0.0f);

        // The flap angle is itself a sine, so a wing swings up to one radian either way. The two
        // wings take opposite angles and move as mirror images.
        const double s = std::sin(clock * (bButterflies ? 0.01 : 0.0125));
        const plat::Matrix4 flap[2] = {plat::RotationZ(static_cast<float>(s)),
                                       plat::RotationZ(static_cast<float>(-s))};
        ASSERT_EQ(recorder->worlds.size(), static_cast<size_t>(2 * n));
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < n; ++i) {
                SCOPED_TRACE(testing::Message() << "wing " << w << ", creature " << i);
                plat::Matrix4 body;
                bool bFlaps = true;
                if (bButterflies) {
                    const AmbientButterfly& bf = ac.m_Butterfly[i];
                    body = plat::Multiply(plat::RotationY(bf.fHeading),
                                          plat::Translation(bf.x, bf.y + 10.0f + std::sin(1230.0f), bf.z));
                } else {
                    const AmbientBird& bird = ac.m_Bird[i];
                    body = plat::Multiply(plat::RotationY(ac.m_Flock.fHeading),
                                          plat::Translation(bird.x, bird.y, bird.z));
                    bFlaps = i != 0;
                    EXPECT_EQ(bird.m_bGliding, i == 0 ? 1 : 0);
                }
                // The flap comes first in the product, so a wing turns about the body's own axis
                // before the heading and position apply. A gliding bird leaves it out and holds
                // both wings flat.
                const plat::Matrix4 want = bFlaps ? plat::Multiply(flap[w], body) : body;
                // Matrices were recorded wing by wing, so creature i of wing w is at w * n + i:
                // with three birds, bird 0's second wing is entry 3.
                EXPECT_TRUE(SameMatrix(recorder->worlds[static_cast<size_t>(w * n + i)], want));
            }
    }
}

TEST_F(AmbientCreaturesTest, TheWingMeshes) {
    ASSERT_EQ(ac.LoadResources(), plat::kOk);
    const plat::GfxVertexBuffer* first = ac.m_pWingVB[0].get();
    // A second load must keep the buffers that exist, since both kinds draw with the same wings.
    ASSERT_EQ(ac.LoadResources(), plat::kOk);
    EXPECT_EQ(ac.m_pWingVB[0].get(), first) << "made once";
    const std::vector<uint8_t> a = ac.m_pWingVB[0]->ReadBytes(), b = ac.m_pWingVB[1]->ReadBytes();
    ASSERT_EQ(a.size(), 4 * sizeof(plat::MeshVertex));
    ASSERT_EQ(b.size(), 4 * sizeof(plat::MeshVertex));
    const auto* va = reinterpret_cast<const plat::MeshVertex*>(a.data());
    const auto* vb = reinterpret_cast<const plat::MeshVertex*>(b.data());
    for (int k = 0; k < 4; ++k) {
        EXPECT_GE(va[k].x, 0.0f);
        EXPECT_LE(vb[k].x, 0.0f);
        // Wing A spans x from 0 to 1 and so u from 0.5 to 1; wing B spans -1 to 0 and so u from 0
        // to 0.5. Together they show the whole picture, joined at the body line x = 0.
        EXPECT_FLOAT_EQ(va[k].u, 0.5f + 0.5f * va[k].x) << "wing A shows the right half";
        EXPECT_FLOAT_EQ(vb[k].u, 0.5f + 0.5f * vb[k].x) << "wing B shows the left half";
        for (const plat::MeshVertex* v : {&va[k], &vb[k]}) {
            EXPECT_FLOAT_EQ(v->y, 0.0f);
            EXPECT_FLOAT_EQ(std::fabs(v->z), 1.0f);
            EXPECT_FLOAT_EQ(v->ny, 1.0f);
            // The picture's top edge, v 0, lies at z = 1 and its bottom edge at z = -1.
            EXPECT_FLOAT_EQ(v->v, 0.5f - 0.5f * v->z);
        }
    }
    const std::vector<uint8_t> idx = ac.m_pWingIB[0]->ReadBytes();
    // Twelve bytes are six 16-bit indices: two triangles that share the edge between corners 1 and
    // 3.
    ASSERT_EQ(idx.size(), 12u);
    const auto* i16 = reinterpret_cast<const uint16_t*>(idx.data());
    EXPECT_EQ(std::vector<uint16_t>(i16, i16 + 6), (std::vector<uint16_t>{1, 2, 3, 3, 0, 1}));
}

} // namespace
