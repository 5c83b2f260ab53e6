// Characters walk to the cell their move names and stop there whatever the
// frame times: steady frames, frames of 50 to 200 ms, stalls of seconds; a
// move may come before the last one ended or interrupt another action, and
// a horse may wait for its rider. The moves come through the dispatcher, the
// frames through the tables' per-frame motion step.
#include "OwnCharacterFixture.h"

#include "platform/MathOps.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace walkarrival {

using namespace walktest;
using chrtest::ScopedPlayer;

struct FramePattern {
    const char* name;
    std::vector<uint32_t> ms; // frame times, repeated
};

const FramePattern kPatterns[] = {
    {"steady 16 ms", {16}},
    {"frames of 50-200 ms", {50, 200, 120, 75, 180, 60, 150, 95, 200, 50}},
    {"stalls of seconds", {16, 3000, 40, 16, 2200, 120, 16, 4500, 60, 200}},
};

// The cell centres a character may stand between: it never leaves the box
// of its start and its targets.
struct Box {
    float x0 = 1e9f, z0 = 1e9f, x1 = -1e9f, z1 = -1e9f;
    void Add(int nCellX, int nCellZ) {
        const float x = static_cast<float>(nCellX) * 8.0f + 4.0f,
                    z = static_cast<float>(nCellZ) * 8.0f + 4.0f;
        x0 = std::min(x0, x);
        z0 = std::min(z0, z);
        x1 = std::max(x1, x);
        z1 = std::max(z1, z);
    }
    bool Holds(float x, float z) const {
        constexpr float kTolerance = 0.01f;
        return x >= x0 - kTolerance && x <= x1 + kTolerance && z >= z0 - kTolerance && z <= z1 + kTolerance;
    }
};

struct Cell2 {
    int x, z;
};

class WalkArrivalTest : public OwnCharacterFixture {
protected:
    static constexpr int kWolf = 0, kFarmer = 4, kHorse = 5;

    void TearDown() override {
        for (int slot = 0; slot < CMapBase::kNpcSlots; ++slot) {
            if (g_Map.m_NpcInfo[slot].uniq >= 9000 && g_Map.m_NpcInfo[slot].uniq < 9100) {
                g_Map.m_NpcTable[slot].Destroy();
                g_Map.m_NpcInfo[slot] = NpcInfo{};
            }
        }
        OwnCharacterFixture::TearDown();
    }

    static int Linear(int x, int z) { return z * kW + x; }

    static void Send(const Bytes& m) {
        ASSERT_TRUE(g_Session.HandleMessage(m.data(), static_cast<int>(m.size())));
    }
    static void PutInt(Bytes& m, size_t at, int32_t v) { std::memcpy(m.data() + at, &v, sizeof(v)); }
    static Bytes Message(uint16_t type, size_t size) {
        Bytes m(size, 0);
        m[0] = static_cast<uint8_t>(type);
        m[1] = static_cast<uint8_t>(type >> 8);
        return m;
    }

    // An NPC announced by the server (SM_276); its table slot.
    int Appear(int nKind, int nUnique, int x, int z) {
        Bytes m = Message(276, 52);
        PutInt(m, 8, nKind);
        PutInt(m, 16, Linear(x, z));
        PutInt(m, 20, nUnique);
        Send(m);
        return g_Map.FindNpc(nKind, nUnique);
    }
    // The server moves an NPC (SM_277); walk mode 0 walks, 1 runs.
    static void MoveNpc(int nKind, int nUnique, Cell2 from, Cell2 to, uint8_t byWalkMode) {
        Bytes m = Message(277, 32);
        PutInt(m, 8, nKind);
        PutInt(m, 12, nUnique);
        PutInt(m, 16, Linear(from.x, from.z));
        PutInt(m, 20, Linear(to.x, to.z));
        m[28] = byWalkMode;
        Send(m);
    }
    // The server moves another player (SM_257).
    static void MovePlayer(int nUnique, Cell2 to) {
        Bytes m = Message(257, 20);
        PutInt(m, 8, nUnique);
        PutInt(m, 12, Linear(to.x, to.z));
        PutInt(m, 16, Linear(to.x, to.z));
        Send(m);
    }

    // One pass of the per-frame motion step, dt ms after the last.
    void Frame(uint32_t dt) {
        Tick(dt);
        g_Map.RemoveFinishedNpcs();
        g_Pc.UpdatePcMotions();
    }

    static std::string Where(const CCharacter& c) {
        float x, z;
        c.GetPosXZ(x, z);
        return "at " + std::to_string(x / 8.0f) + "," + std::to_string(z / 8.0f) + " action " +
               std::to_string(c.m_Action.code);
    }

    // Frames of the pattern for about nMs (a stall may run past it) or
    // until done() holds; every frame each watched character stays in its
    // box. False when a character left it.
    template <class Done>
    bool Run(const FramePattern& pattern, size_t& nAt, uint32_t nMs,
             const std::vector<std::pair<const CCharacter*, Box>>& watched, Done done) {
        for (uint32_t spent = 0; spent < nMs && !done();) {
            const uint32_t dt = pattern.ms[nAt++ % pattern.ms.size()];
            Frame(dt);
            spent += dt;
            for (const auto& [c, box] : watched) {
                float x, z;
                c->GetPosXZ(x, z);
                if (!box.Holds(x, z)) {
                    ADD_FAILURE() << pattern.name << ": left its way, " << Where(*c);
                    return false;
                }
            }
        }
        return true;
    }
    bool Run(const FramePattern& pattern, size_t& nAt, uint32_t nMs,
             const std::vector<std::pair<const CCharacter*, Box>>& watched) {
        return Run(pattern, nAt, nMs, watched, [] { return false; });
    }

    static void ExpectStandsOn(const CCharacter& c, Cell2 cell, const std::string& what) {
        float x, z;
        c.GetPosXZ(x, z);
        EXPECT_EQ(plat::WorldCell(x), cell.x) << what << " " << Where(c);
        EXPECT_EQ(plat::WorldCell(z), cell.z) << what << " " << Where(c);
    }
};

// The sample's patrolling NPCs, walking and running, with the server's
// steady pace of a leg every 1.5 s: a slow NPC gets its next move before it
// arrived. Each ends on its last cell and never leaves its patrol.
TEST_F(WalkArrivalTest, PatrollingNpcsStayOnTheirWayAndStopAtTheEnd) {
    const Cell2 square[] = {{kOwnX + 3, kOwnZ}, {kOwnX + 3, kOwnZ + 3}, {kOwnX, kOwnZ + 3},
                            {kOwnX, kOwnZ},     {kOwnX + 3, kOwnZ + 3}, {kOwnX - 2, kOwnZ + 1}};
    struct Mover {
        int kind;
        uint8_t walkMode;
    };
    const Mover movers[] = {{kWolf, 1}, {kWolf, 0}, {kFarmer, 1}, {kFarmer, 0}, {kHorse, 1}};
    for (const FramePattern& pattern : kPatterns) {
        for (const Mover& mover : movers) {
            const std::string what = std::string(pattern.name) + ", kind " + std::to_string(mover.kind) +
                                     (mover.walkMode == 0 ? " walking" : " running");
            const int unique = 9000 + mover.kind;
            const int slot = Appear(mover.kind, unique, kOwnX, kOwnZ);
            ASSERT_LT(slot, CMapBase::kNpcSlots) << what;
            const CCharacter& npc = g_Map.m_NpcTable[slot];
            Box box;
            box.Add(kOwnX, kOwnZ);
            for (const Cell2& c : square)
                box.Add(c.x, c.z);
            size_t at = 0;
            Cell2 from{kOwnX, kOwnZ};
            for (const Cell2& to : square) {
                MoveNpc(mover.kind, unique, from, to, mover.walkMode);
                ASSERT_TRUE(Run(pattern, at, 1500, {{&npc, box}})) << what;
                from = to;
            }
            ASSERT_TRUE(Run(pattern, at, 30000, {{&npc, box}}, [&] { return npc.m_Action.code == 0; }))
                << what;
            EXPECT_EQ(npc.m_Action.code, 0) << what << ": it arrived";
            ExpectStandsOn(npc, square[std::size(square) - 1], what);
            g_Map.RemoveNpc(mover.kind, unique);
        }
    }
}

// An NPC that appears and then runs 25 cells in one move, and one whose
// move interrupts its attack.
TEST_F(WalkArrivalTest, ALongMoveAndAMoveDuringAnAttackEndOnTheirCell) {
    for (const FramePattern& pattern : kPatterns) {
        for (const bool attacking : {false, true}) {
            const std::string what =
                std::string(pattern.name) + (attacking ? ", attacking" : ", a long move");
            const int slot = Appear(kFarmer, 9050, kOwnX - 10, kOwnZ + 5);
            ASSERT_LT(slot, CMapBase::kNpcSlots) << what;
            CCharacter& npc = g_Map.m_NpcTable[slot];
            const Cell2 to = attacking ? Cell2{kOwnX - 8, kOwnZ + 4} : Cell2{kOwnX + 15, kOwnZ - 3};
            Box box;
            box.Add(kOwnX - 10, kOwnZ + 5);
            box.Add(to.x, to.z);
            size_t at = 0;
            if (attacking) {
                CharAction attack = Event(294, kOwnX - 9, kOwnZ + 5);
                attack.skill = 0;
                npc.SetActionEvent(attack);
                ASSERT_EQ(npc.m_Action.code, 294) << what;
                Frame(100);
            }
            MoveNpc(kFarmer, 9050, {kOwnX - 10, kOwnZ + 5}, to, 1);
            ASSERT_TRUE(Run(pattern, at, 30000, {{&npc, box}}, [&] { return npc.m_Action.code == 0; }))
                << what;
            EXPECT_EQ(npc.m_Action.code, 0) << what;
            ExpectStandsOn(npc, to, what);
            g_Map.RemoveNpc(kFarmer, 9050);
        }
    }
}

// A horse whose rider is not there yet (an inactive player) does not end
// its move: it waits on its target cell, and ends the move once the rider
// is back.
TEST_F(WalkArrivalTest, AHorseWaitingForItsRiderStopsOnItsCell) {
    for (const FramePattern& pattern : kPatterns) {
        ScopedPlayer rider(30, 0); // not active
        const int slot = Appear(kHorse, 9060, kOwnX, kOwnZ);
        ASSERT_LT(slot, CMapBase::kNpcSlots) << pattern.name;
        CCharacter& horse = g_Map.m_NpcTable[slot];
        horse.m_LinkInfo.lkIdx = 30;
        const Cell2 to{kOwnX + 4, kOwnZ - 2};
        Box box;
        box.Add(kOwnX, kOwnZ);
        box.Add(to.x, to.z);
        size_t at = 0;
        MoveNpc(kHorse, 9060, {kOwnX, kOwnZ}, to, 1);
        ASSERT_TRUE(Run(pattern, at, 20000, {{&horse, box}})) << pattern.name;
        EXPECT_EQ(horse.m_Action.code, 257) << pattern.name << ": still waiting";
        ExpectStandsOn(horse, to, std::string(pattern.name) + ", waiting");

        horse.m_LinkInfo.lkIdx = -1;
        ASSERT_TRUE(Run(pattern, at, 20000, {{&horse, box}}, [&] { return horse.m_Action.code == 0; }))
            << pattern.name;
        EXPECT_EQ(horse.m_Action.code, 0) << pattern.name;
        ExpectStandsOn(horse, to, pattern.name);
        g_Map.RemoveNpc(kHorse, 9060);
    }
}

// Other players walking and running a few legs, and a rider on its horse:
// the server's moves come every 0.8 s; each ends on its last cell.
TEST_F(WalkArrivalTest, PlayersAndRidersStopOnTheirLastCell) {
    const Cell2 legs[] = {
        {kOwnX + 2, kOwnZ}, {kOwnX + 2, kOwnZ + 2}, {kOwnX - 1, kOwnZ - 1}, {kOwnX + 3, kOwnZ + 1}};
    for (const FramePattern& pattern : kPatterns) {
        for (const int kind : {0, 1, 2}) { // running, walking, riding
            const std::string what = std::string(pattern.name) + (kind == 0   ? ", running"
                                                                  : kind == 1 ? ", walking"
                                                                              : ", riding");
            ScopedPlayer pc(31, 0);
            PcTableEntry& entry = g_Pc.m_PcTable[31];
            entry.nUnique = 3031;
            entry.nCell = Linear(kOwnX, kOwnZ);
            ASSERT_TRUE(pc.chr.CreateNonPlayer()) << what;
            pc.chr.CreatePcState();
            pc.chr.PlaceAtCell(kOwnX, kOwnZ);
            pc.chr.m_LinkInfo.byDisplay = kind == 1 ? 1 : 0;
            const CCharacter* horse = nullptr;
            if (kind == 2) {
                const int slot = Appear(kHorse, 9070, kOwnX, kOwnZ);
                ASSERT_LT(slot, CMapBase::kNpcSlots) << what;
                g_Map.m_NpcTable[slot].m_LinkInfo.lkIdx = 31;
                pc.chr.m_LinkInfo.link = 1;
                pc.chr.m_LinkInfo.lkIdx = slot;
                horse = &g_Map.m_NpcTable[slot];
            }
            Box box;
            box.Add(kOwnX, kOwnZ);
            for (const Cell2& c : legs)
                box.Add(c.x, c.z);
            std::vector<std::pair<const CCharacter*, Box>> watched{{&pc.chr, box}};
            size_t at = 0;
            for (const Cell2& to : legs) {
                MovePlayer(3031, to);
                ASSERT_TRUE(Run(pattern, at, 800, watched)) << what;
            }
            ASSERT_TRUE(Run(pattern, at, 60000, watched, [&] { return pc.chr.m_Action.code == 0; })) << what;
            EXPECT_EQ(pc.chr.m_Action.code, 0) << what;
            ExpectStandsOn(pc.chr, legs[std::size(legs) - 1], what);
            if (horse != nullptr) {
                EXPECT_FLOAT_EQ(horse->m_matWorld.m[3][0], pc.chr.m_matWorld.m[3][0])
                    << what << ": the horse is under it";
                EXPECT_FLOAT_EQ(horse->m_matWorld.m[3][2], pc.chr.m_matWorld.m[3][2]) << what;
                pc.chr.m_LinkInfo.link = 0;
                pc.chr.m_LinkInfo.lkIdx = -1;
                g_Map.RemoveNpc(kHorse, 9070);
            }
        }
    }
}

// The own character walks its path to the destination under every frame
// pattern and stops there.
TEST_F(WalkArrivalTest, TheOwnCharacterStopsOnItsDestination) {
    const Cell2 legs[] = {{kOwnX + 6, kOwnZ + 2}, {kOwnX + 1, kOwnZ - 3}, {kOwnX, kOwnZ}};
    for (const FramePattern& pattern : kPatterns) {
        for (const uint8_t walking : {0, 1}) {
            const std::string what = std::string(pattern.name) + (walking ? ", walking" : ", running");
            Me().m_LinkInfo.byDisplay = walking;
            size_t at = 0;
            Cell2 from{kOwnX, kOwnZ};
            for (const Cell2& to : legs) {
                Box box;
                box.Add(from.x, from.z);
                box.Add(to.x, to.z);
                Me().SetActionEvent(Event(257, to.x, to.z));
                ASSERT_TRUE(Run(pattern, at, 60000, {{&Me(), box}}, [] { return Me().m_Action.code == 0; }))
                    << what;
                EXPECT_EQ(Me().m_Action.code, 0) << what;
                ExpectStandsOn(Me(), to, what);
                TakeOwnSent();
                from = to;
            }
            Me().m_LinkInfo.byDisplay = 0;
        }
    }
}

} // namespace walkarrival
