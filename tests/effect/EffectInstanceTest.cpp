// Effect instances: their life cycle, slots, and the parts each family
// creates and tears down.
#include "EffectInstanceFixture.h"

#include "app/ErrorLog.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "fixtures/ObservedCalls.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace effecttest;

namespace {

using Calls = std::vector<std::string>;

// Matching the start alone lets a test leave out trailing fields, such as life and entry index.
bool Has(const Calls& calls, const std::string& prefix) {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

// True for an empty list as well, so systems that are already gone count as ended.
bool AllEnding(const Calls& systems) {
    return std::all_of(systems.begin(), systems.end(),
                       [](const std::string& s) { return s.find(",ending") != std::string::npos; });
}

class EffectInstanceTest : public EffectInstanceFixture {};

TEST_F(EffectInstanceTest, AddStoresTheValuesInTheLowestFreeSlot) {
    // The kind alone marks a slot as taken, so the next effect must go to slot 1.
    Slot(0).m_nKind = 13; // busy
    g_EffectManager.AddEffect(0.5f, 12, 5, 2.0f, 77, 3, 1.0f, 2.0f, 3.0f, 0.25f, 1);
    const CEffectInstance& inst = Slot(1);
    EXPECT_EQ(inst.m_fDelay, 0.5f);
    EXPECT_EQ(inst.m_nSet, 12);
    EXPECT_EQ(inst.m_nKind, 5);
    EXPECT_EQ(inst.m_fLife, 2.0f);
    EXPECT_EQ(inst.m_lTargetUnique, 77);
    EXPECT_EQ(inst.m_nTargetIndex, 3);
    EXPECT_EQ(Pos(1).x, 1.0f);
    EXPECT_EQ(Pos(1).y, 2.0f);
    EXPECT_EQ(Pos(1).z, 3.0f);
    EXPECT_EQ(inst.m_fObjectYaw, 0.25f);
    EXPECT_EQ(inst.m_nTrailTexture, 1);
    // A trail is claimed when the effect starts, not when it is added.
    EXPECT_EQ(inst.m_nTrail, -1);
    EXPECT_EQ(inst.m_bStarted, 0);
    EXPECT_EQ(inst.m_fOrbitAngle, 0.0f);

    // A kind below 0 would look free: nothing is stored.
    g_EffectManager.AddEffect(0.0f, 12, -1, 2.0f, 77, 3);
    // Slot 2 is the one the refused effect would have taken.
    EXPECT_TRUE(Slot(2).IsFree());
    EXPECT_EQ(Slot(2).m_nSet, -1);
}

// Frames of 20 ms: the frame on which the parts appear and the one on which
// they are torn down.
TEST_F(EffectInstanceTest, LifeCycles) {
    // The parts appear on the frame after the delay, and the teardown comes life / 0.02 + 1 frames
    // later. For delay 0.5 and life 1 that is 25 + 1 = 26 and 26 + 50 + 1 = 77; for life 0.1 it is
    // 1 + 5 + 1 = 7.
    struct Row {
        const char* name;
        float fDelay, fLife;
        int nCreateFrame; // first frame with the parts
        int nEndFrame;    // frame of the teardown, 0 none within the run
    } rows[] = {
        {"delay 0.5, life 1", 0.5f, 1.0f, 26, 77},
        {"life 0", 0.0f, 0.0f, 1, 2},
        {"life 0.1", 0.0f, 0.1f, 1, 7},
        {"life 1000", 0.0f, 1000.0f, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A system torn down before its own delay has passed stays in the list, and would make the
        // next row look created at once.
        g_ParticleManager.RemoveAllParticleSys();
        g_EffectManager.AddEffect(r.fDelay, 10, 13, r.fLife, -1, -1, 8.0f, 0.0f, 16.0f);
        int created = 0, ended = 0;
        for (int frame = 1; frame <= 120 && ended == 0; ++frame) {
            Frame();
            const Calls systems = Particles();
            // The teardown is looked for only after the creation, because AllEnding() also holds
            // for the empty list of a waiting effect.
            if (created == 0 && !systems.empty())
                created = frame;
            else if (created != 0 && AllEnding(systems))
                ended = frame;
        }
        // One frame either way for the float steps.
        EXPECT_NEAR(created, r.nCreateFrame, 1);
        EXPECT_NEAR(ended, r.nEndFrame, 1);
        EXPECT_EQ(Slot(0).IsFree(), r.nEndFrame != 0);
        // Frees the slot of the row whose life never runs out; for the other rows it matches
        // nothing. Each row can then count on slot 0.
        g_EffectManager.RemoveEffect(10, 13, -1, -1);
        EXPECT_TRUE(Slot(0).IsFree());
    }
}

// The first of the 51 frames starts the effects and the other 50 take 50 * 0.02 = 1 s off the life
// of 100. The lives 1000 and 100.5 lie above the limit and stay as given. The targets 5, 6 and 7
// serve to tell the three apart on removal.
TEST_F(EffectInstanceTest, LivesAbove100NeverRunOutAndExactly100Counts) {
    g_EffectManager.AddEffect(0.0f, 10, 13, 1000.0f, 5, -1);
    g_EffectManager.AddEffect(0.0f, 10, 13, 100.0f, 6, -1);
    g_EffectManager.AddEffect(0.0f, 10, 13, 100.5f, 7, -1);
    Frames(51);
    EXPECT_EQ(Slot(0).m_fLife, 1000.0f);
    EXPECT_NEAR(Slot(1).m_fLife, 99.0f, 1e-3);
    EXPECT_EQ(Slot(2).m_fLife, 100.5f);
    g_EffectManager.RemoveEffect(10, 13, 5, -1);
    EXPECT_TRUE(Slot(0).IsFree());
    EXPECT_FALSE(Slot(1).IsFree());
    // No frame has run since the removal, so the systems of slot 0 are still listed, marked as
    // ending, while its billboard has gone at once. The systems show 100.00 whatever the life of
    // their instance.
    EXPECT_EQ(Particles(),
              (Calls{"ParticleAt(3,0.0,0.0,0.0,0,100.00,ending)", "ParticleAt(4,0.0,0.0,0.0,0,100.00,ending)",
                     "ParticleAt(3,0.0,0.0,0.0,1,100.00)", "ParticleAt(4,0.0,0.0,0.0,1,100.00)",
                     "ParticleAt(3,0.0,0.0,0.0,2,100.00)", "ParticleAt(4,0.0,0.0,0.0,2,100.00)"}));
    EXPECT_EQ(Billboards(), (Calls{"BillboardAt(5,0.0,0.0,0.0,1)", "BillboardAt(5,0.0,0.0,0.0,2)"}));
}

TEST_F(EffectInstanceTest, RemovalMatchesAllFourValuesAndAnyState) {
    // The 2 s delay is far longer than the two frames below, so slot 0 has no parts when it is
    // removed.
    g_EffectManager.AddEffect(2.0f, 10, 8, 1000.0f, kMyId, -1); // still waiting
    g_EffectManager.AddEffect(0.0f, 10, 8, 1000.0f, kMyId, 4);  // another index
    g_EffectManager.AddEffect(0.0f, 11, 8, 1000.0f, kMyId, -1); // another set
    Frames(2);
    EXPECT_FALSE(Has(PartCalls(), "CParticleManager::AddParticleSys(3,1001,-1,0"));
    g_EffectManager.RemoveEffect(10, 8, kMyId, -1);
    EXPECT_TRUE(Slot(0).IsFree());
    EXPECT_FALSE(Slot(1).IsFree());
    EXPECT_FALSE(Slot(2).IsFree());
    // Placements are handed out as the effects start: slot 1 got placement 0 and slot 2 placement
    // 1.
    EXPECT_EQ(Placements(), (Calls{"Object(7,0,1)", "Object(7,1,2)"})) << "the waiting one had none yet";
    // A removal that matches nothing changes nothing.
    g_EffectManager.RemoveEffect(10, 1, kMyId, 4);
    EXPECT_EQ(BusySlots(), 2);
}

TEST_F(EffectInstanceTest, TwoInstancesOfOneSetOnOneTargetKeepTheirOwnParts) {
    g_EffectManager.AddEffect(0.0f, 10, 0, 0.1f, kMyId, -1);
    g_EffectManager.AddEffect(0.0f, 10, 0, 1000.0f, kMyId, -1);
    // Nine frames are 180 ms. The first instance ends on about frame 7, when system 3 has passed
    // its 0.1 s and can go, while system 4 still waits for its 0.2 s. Only the owner tells the
    // parts of the two instances apart.
    Frames(9);
    EXPECT_TRUE(Slot(0).IsFree());
    EXPECT_FALSE(Slot(1).IsFree());
    // The first one's systems end (the one still waiting stays, ending);
    // the second one's run on.
    EXPECT_EQ(Particles(), (Calls{"Particle(4,1001,-1,0,100.00,-1,ending)", "Particle(3,1001,-1,1,100.00,-1)",
                                  "Particle(4,1001,-1,1,100.00,-1)"}));
    EXPECT_EQ(Billboards(), Calls{"Billboard(5,1001,-1,1)"});
}

TEST_F(EffectInstanceTest, AFullTableTakesNothingAndThenExactlyTheFreedSlot) {
    // Slots fill from the lowest up, so slot i holds target i and removing target 517 frees slot
    // 517.
    for (int i = 0; i < CEffectManager::kInstanceCount; ++i)
        g_EffectManager.AddEffect(0.0f, 10, 13, 1000.0f, i, -1);
    EXPECT_EQ(BusySlots(), CEffectManager::kInstanceCount);
    // With no free slot the effect is dropped; it must not push out a running one.
    g_EffectManager.AddEffect(0.0f, 11, 13, 1000.0f, 5000, -1);
    for (const CEffectInstance& inst : g_EffectManager.m_Instance)
        ASSERT_NE(inst.m_lTargetUnique, 5000);
    g_EffectManager.RemoveEffect(10, 13, 517, -1);
    g_EffectManager.AddEffect(0.0f, 11, 13, 1000.0f, 5000, -1);
    EXPECT_EQ(Slot(517).m_lTargetUnique, 5000);
    EXPECT_EQ(Slot(517).m_nSet, 11);
    EXPECT_EQ(BusySlots(), CEffectManager::kInstanceCount);
}

TEST_F(EffectInstanceTest, UnloadedSetsAndKindsAbove99ShowNothingAndEndByLife) {
    struct Row {
        int nSet, nKind;
        bool bMoves;
    } rows[] = {
        {kSets, 1, true}, // kind 1 still homes
        {-1, 1, true},
        {10, 100, false},
        {10, 150, false},
    };
    // kSets is the first number past the loaded sets. The position starts at 0 and the own
    // character stands at x 100, so an x other than 0 after three frames shows that the effect
    // moves. The 15 frames make 0.3 s, past the life of 0.2 s.
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.nSet << "/" << r.nKind);
        g_EffectManager.AddEffect(0.0f, r.nSet, r.nKind, 0.2f, kMyId, -1);
        Frames(3);
        EXPECT_EQ(Pos(0).x != 0.0f, r.bMoves);
        Frames(12);
        EXPECT_TRUE(Slot(0).IsFree());
        EXPECT_TRUE(PartCalls().empty());
    }
}

// Creation on the start frame and teardown at the end of life, per family.
// The systems emit nothing here, so one still waiting for its delay stays
// (ending when its removal matched) and one of nobody never runs out.
TEST_F(EffectInstanceTest, CreationAndTeardownByFamily) {
    // Each row is compared after frame 1 and again after frame 8, at 160 ms. By then system 3 has
    // started and, if its removal matched, is gone, while system 4 still waits for its 0.2 s and
    // is listed as ending. A life of 0.10 in a line is the instance's own; the other rows show
    // 100.00.
    struct Row {
        const char* name;
        int nSet, nKind;
        Calls create;
        std::string object, billboard;
        Calls teardown;
    } rows[] = {
        {"target family",
         10,
         8,
         {"Particle(3,1001,-1,0,100.00,-1)", "Particle(4,1001,-1,0,100.00,-1)"},
         "Object(7,0,0)",
         "Billboard(5,1001,-1,0)",
         {"Particle(4,1001,-1,0,100.00,-1,ending)"}},
        {"position family",
         10,
         13,
         {"ParticleAt(3,8.0,2.0,16.0,0,100.00)", "ParticleAt(4,8.0,2.0,16.0,0,100.00)"},
         "Object(7,0,0)",
         "BillboardAt(5,8.0,2.0,16.0,0)",
         {"ParticleAt(4,8.0,2.0,16.0,0,100.00,ending)"}},
        {"kind 98, set 108: the instance's, on the target",
         108,
         98,
         {"Particle(3,1001,-1,0,0.10,-1)", "Particle(4,1001,-1,0,0.10,-1)"},
         "Object(7,0,0)",
         "Billboard(5,1001,-1,0)",
         {"Particle(4,1001,-1,0,0.10,-1,ending)"}},
        {"kind 98, set 186: at the position",
         186,
         98,
         {"ParticleAt(3,8.0,2.0,16.0,0,100.00)", "ParticleAt(4,8.0,2.0,16.0,0,100.00)"},
         "Object(7,0,0)",
         "Billboard(5,1001,-1,0)",
         {"ParticleAt(4,8.0,2.0,16.0,0,100.00,ending)"}},
        {"kind 98, any other set: systems of nobody",
         12,
         98,
         {"Particle(3,1001,-1,-1,0.10,-1)", "Particle(4,1001,-1,-1,0.10,-1)"},
         "Object(7,0,0)",
         "Billboard(5,1001,-1,0)",
         {"Particle(3,1001,-1,-1,0.10,-1)", "Particle(4,1001,-1,-1,0.10,-1)"}},
        {"kind 98, set 179: created on the target, removed by position",
         179,
         98,
         {"Particle(3,1001,-1,0,0.10,-1)", "Particle(4,1001,-1,0,0.10,-1)"},
         "Object(7,0,0)",
         "Billboard(5,1001,-1,0)",
         // the removal misses; the started one ends with its instance
         {"Particle(4,1001,-1,0,0.10,-1)"}},
        {"kind 98, set 203: created for nobody, removed by target",
         203,
         98,
         {"Particle(3,1001,-1,-1,0.10,-1)", "Particle(4,1001,-1,-1,0.10,-1)"},
         "Object(7,0,0)",
         "Billboard(5,1001,-1,0)",
         {"Particle(3,1001,-1,-1,0.10,-1)", "Particle(4,1001,-1,-1,0.10,-1)"}},
        {"kind 99: particles with their entry indexes",
         10,
         99,
         {"Particle(3,1001,-1,0,100.00,0)", "Particle(4,1001,-1,0,100.00,1)"},
         "",
         "",
         {"Particle(4,1001,-1,0,100.00,1,ending)"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row leaves at least one waiting system behind, which would otherwise turn up in
        // the next row's list.
        g_ParticleManager.RemoveAllParticleSys();
        // Target and position are both given, so the lines reveal which of them the family used:
        // 1001 or 8, 2, 16.
        g_EffectManager.AddEffect(0.0f, r.nSet, r.nKind, 0.1f, kMyId, -1, 8.0f, 2.0f, 16.0f, 0.5f);
        Frame();
        EXPECT_EQ(Particles(), r.create);
        EXPECT_TRUE(PartCalls().empty());
        // An empty string stands for no line at all; Calls{""} would instead expect one empty
        // line.
        EXPECT_EQ(Placements(), r.object.empty() ? Calls{} : Calls{r.object});
        EXPECT_EQ(Billboards(), r.billboard.empty() ? Calls{} : Calls{r.billboard});
        // Six frames in all: the life of 0.1 s is used up but the slot is still held. The teardown
        // follows on frame 7, and the two frames below leave one to spare.
        Frames(5);
        EXPECT_FALSE(Slot(0).IsFree());
        Frames(2);
        EXPECT_TRUE(Slot(0).IsFree());
        EXPECT_EQ(Particles(), r.teardown);
        EXPECT_TRUE(Billboards().empty());
        EXPECT_TRUE(Placements().empty());
    }
}

TEST_F(EffectInstanceTest, PositionFlightsClaimATrailAndGiveItBack) {
    // Any count from 0 up marks a trail as taken, so the flight must claim trail 1.
    g_EffectManager.m_Trails.m_Trail[0].m_nPointCount = 3; // in use
    g_EffectManager.AddEffect(0.0f, 10, 5, 0.2f, kMyId, -1, 0.0f, 0.0f, 0.0f, 0.0f, 1);
    Frame();
    EXPECT_EQ(Slot(0).m_nTrail, 1);
    EXPECT_EQ(g_EffectManager.m_Trails.m_Trail[1].m_nPointCount, 0);
    EXPECT_EQ(g_EffectManager.m_Trails.m_nTextureIndex, 1);
    // The starting frame claims the trail with no points, and each of these three frames adds one.
    Frames(3);
    EXPECT_EQ(g_EffectManager.m_Trails.m_Trail[1].m_nPointCount, 3);
    // Fourteen frames make 0.28 s, past the life of 0.2 s. The end must release trail 1 and leave
    // trail 0, which the flight never owned, untouched.
    Frames(10);
    EXPECT_TRUE(Slot(0).IsFree());
    EXPECT_TRUE(g_EffectManager.m_Trails.m_Trail[1].IsFree());
    EXPECT_EQ(g_EffectManager.m_Trails.m_Trail[0].m_nPointCount, 3);

    // A slot outside 0..1 claims the trail and leaves the drawing slot.
    g_EffectManager.AddEffect(0.0f, 10, 5, 0.2f, kMyId, -1, 0.0f, 0.0f, 0.0f, 0.0f, 7);
    Frame();
    EXPECT_EQ(Slot(0).m_nTrail, 1);
    EXPECT_EQ(g_EffectManager.m_Trails.m_nTextureIndex, 1);
    const std::vector<std::string> lines = ErrorLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("trail texture slot 7 ") != std::string::npos;
    }));
    // Removal in mid-flight has to release the trail just as the end of life does.
    g_EffectManager.RemoveEffect(10, 5, kMyId, -1);
    EXPECT_TRUE(g_EffectManager.m_Trails.m_Trail[1].IsFree());
}

TEST_F(EffectInstanceTest, WithEveryTrailInUseAFlightHasNoneAndFreesNone) {
    // A count of 0 means claimed but without points, so no trail is free.
    for (CWeaponTrail& trail : g_EffectManager.m_Trails.m_Trail)
        trail.m_nPointCount = 0;
    for (int kind : {5, 21}) {
        SCOPED_TRACE(kind);
        g_EffectManager.AddEffect(0.0f, 10, kind, 0.2f, kMyId, -1, 0.0f, 0.0f, 0.0f, 0.0f, 0);
        Frames(4);
        EXPECT_EQ(Slot(0).m_nTrail, -1);
        EXPECT_NE(Pos(0).x, 0.0f) << "it still flies";
        Frames(10);
        EXPECT_TRUE(Slot(0).IsFree());
        // Still 0 everywhere: the flight added no points to a trail it did not own, and its end,
        // with m_nTrail at -1, reset none.
        for (const CWeaponTrail& trail : g_EffectManager.m_Trails.m_Trail)
            ASSERT_EQ(trail.m_nPointCount, 0);
    }
}

TEST_F(EffectInstanceTest, SlotOwnersFollowTheSlotNumber) {
    // These take slots 0, 1 and 2. Removing set 11 frees slot 1, which the effect on target 50
    // then takes, so its systems carry owner 1 although it was added last.
    for (int nSet : {10, 11, 12})
        g_EffectManager.AddEffect(0.0f, nSet, 8, 1000.0f, kMyId, -1);
    g_EffectManager.RemoveEffect(11, 8, kMyId, -1);
    g_EffectManager.AddEffect(0.0f, 10, 99, 1000.0f, 50, 6);
    Frame();
    const Calls systems = Particles();
    // The prefixes stop after the owner, since the entry index differs between kinds 8 and 99 and
    // does not matter here.
    EXPECT_TRUE(Has(systems, "Particle(3,1001,-1,0,"));
    EXPECT_TRUE(Has(systems, "Particle(3,50,6,1,"));
    EXPECT_TRUE(Has(systems, "Particle(3,1001,-1,2,"));
}

} // namespace
