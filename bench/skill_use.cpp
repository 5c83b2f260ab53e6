// One burst of fight messages through the dispatcher: 20 skill uses (377)
// of the own character, two of them area casts at radius 7, and 80 hits
// (294, 309, 345) of players on NPCs and players, with the real effect
// manager on the null device and three players and three NPCs present.
//   BM_SkillUseBurst  the 100 messages, per burst. Target: at most 2 ms.
#include "app/ClientApp.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "net/MessageSizeTable.h"
#include "platform/NullDevice.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 64;
constexpr int kOwn = 1001;
constexpr int kPlayers[3] = {2001, 2002, 2003};
constexpr int kNpcKind = 41;
constexpr int kNpcs[3] = {7001, 7002, 7003};

using Msg = std::vector<uint8_t>;

// Makes a zeroed message as long as the size table says, with the type in the first two bytes, low
// byte first: 377 = 0x179 becomes 0x79, 0x01. The table must have been filled before this is
// called.
Msg Make(int type) {
    Msg m(static_cast<size_t>(g_MessageSizeTable[type]), 0);
    m[0] = static_cast<uint8_t>(type);
    m[1] = static_cast<uint8_t>(type >> 8);
    return m;
}

// Writes four bytes in the host's order. memcpy allows any alignment, but nothing checks the
// range: at + 4 must not exceed the message's length.
void Put(Msg& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

// Row by row numbering: cell (30, 30) is 30 x 64 + 30 = 1950.
int Cell(int x, int z) {
    return z * kWidth + x;
}

// Queues the whole batch first and then makes a single ProcessMessages call, so the dispatcher
// finds all of the messages waiting.
void Feed(const std::vector<Msg>& messages) {
    for (const Msg& m : messages)
        g_Session.m_NetClient.InjectReceived(m.data(), static_cast<int>(m.size()));
    g_Session.ProcessMessages();
}

// The own character, three players and three NPCs around (30, 30).
void SetUpWorld() {
    // Has to come before the first Make, which takes its lengths from this table.
    CClientSession::InitMessageSizes();
    plat::NullDevice::KeepCallLogs(false);
    g_App.m_nGameMode = CClientApp::kModeWorld;
    // The map size counts blocks of two cells a side, hence half the cell width.
    g_Map.m_nMapSize = kWidth / 2;
    g_Pc.m_nMapWidth = kWidth;
    g_Pc.m_MyEntry.nUnique = kOwn;
    g_Pc.m_MyEntry.nCell = g_Pc.m_MyEntry.nPrevCell = g_Pc.m_nMyGridCell = Cell(30, 30);
    g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
    g_Pc.m_MyCharacter.CreatePcState();
    // The middle of cell 30 at 8 units per cell, 30 x 8 + 4 = 244, on both axes, so that the world
    // position agrees with the cell set above.
    g_Pc.m_MyCharacter.m_matWorld.m[3][0] = g_Pc.m_MyCharacter.m_matWorld.m[3][2] = 30 * 8.0f + 4.0f;
    std::vector<Msg> arrivals;
    for (int i = 0; i < 3; ++i) {
        Msg m = Make(260);
        Put(m, 8, kPlayers[i]);
        // The players arrive in cells (28, 26), (30, 26) and (32, 26); the NPCs below in (26, 34),
        // (30, 34) and (34, 34).
        Put(m, 12, Cell(28 + 2 * i, 26));
        std::memcpy(m.data() + 20, "Bench", 5);
        Put(m, 108, -1);
        arrivals.push_back(m);
        Msg n = Make(276);
        Put(n, 8, kNpcKind);
        Put(n, 16, Cell(26 + 4 * i, 34));
        Put(n, 20, kNpcs[i]);
        arrivals.push_back(n);
    }
    Feed(arrivals);
    // Table indices exist only once the arrivals have been dispatched. The view flag is set by
    // hand because no frame is drawn here that could set it.
    for (int id : kPlayers) {
        const int i = g_Pc.FindPcIndex(id);
        if (i >= 0 && i < CPcManager::kMaxPcs)
            g_Pc.m_PcCharacter[i].m_bInView = 1;
    }
}

std::vector<Msg> Burst() {
    std::vector<Msg> out;
    // One skill for each k from 0 to 17. The last two messages take the area skill instead, so the
    // index never runs past the array.
    const int skills[18] = {2, 39, 55, 66, 103, 160, 89, 100, 13, 20, 31, 51, 102, 115, 127, 135, 180, 251};
    for (int k = 0; k < 20; ++k) {
        Msg m = Make(377);
        const bool area = k >= 18;
        Put(m, 12, area ? 128 : skills[k]);
        Put(m, 16, kOwn);
        Put(m, 20, -1);
        Put(m, 24, kPlayers[k % 3]);
        Put(m, 28, -1);
        out.push_back(m);
    }
    for (int k = 0; k < 80; ++k) {
        // k % 3 picks the pair as well as the message type, so each type always has the same
        // attacker and target. The 80 hits split into 27, 27 and 26.
        const int player = kPlayers[k % 3], npc = kNpcs[k % 3];
        Msg m;
        switch (k % 3) {
        case 0:
            m = Make(294);
            // k % 3 is 0 in this case, which makes this (26, 34), the cell where the first NPC was
            // placed.
            Put(m, 8, Cell(26 + 4 * (k % 3), 34));
            Put(m, 12, npc);
            Put(m, 16, player);
            Put(m, 20, 12);
            Put(m, 24, 66);
            break;
        case 1:
            m = Make(309);
            Put(m, 8, player);
            Put(m, 12, kNpcKind);
            Put(m, 16, npc);
            Put(m, 20, 66);
            Put(m, 24, 12);
            break;
        default:
            m = Make(345);
            Put(m, 8, player);
            // k % 3 is 2 here, so the third player hits the first and never itself.
            Put(m, 12, kPlayers[(k + 1) % 3]);
            Put(m, 16, 66);
            Put(m, 20, 12);
            break;
        }
        out.push_back(m);
    }
    return out;
}

void BM_SkillUseBurst(benchmark::State& state) {
    SetUpWorld();
    const std::vector<Msg> burst = Burst();
    int64_t count = 0;
    int effects = 0;
    for (auto _ : state) {
        Feed(burst);
        count += static_cast<int64_t>(burst.size());
        // Counting and clearing stay outside the measured time. Without the clearing, effects of
        // earlier bursts would still hold instances and later bursts would start from a fuller
        // table.
        state.PauseTiming();
        // Reset on each pass, so the counter reported at the end belongs to the last burst alone
        // and not to the sum.
        effects = 0;
        for (CEffectInstance& inst : g_EffectManager.m_Instance) {
            effects += inst.IsFree() ? 0 : 1;
            inst.Clear();
        }
        g_ParticleManager.RemoveAllParticleSys();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(count);
    state.counters["effects"] = effects; // started by one burst
    // Checked after the run: a value below 6 means that some of the targets were missing and the
    // burst measured less work than intended.
    int present = 0;
    for (int id : kNpcs)
        present += g_Map.NpcExists(kNpcKind, id) ? 1 : 0;
    for (int id : kPlayers)
        present += g_Pc.FindPcIndex(id) < CPcManager::kMaxPcs ? 1 : 0;
    state.counters["present"] = present; // of 6
}

} // namespace

BENCHMARK(BM_SkillUseBurst)->Unit(benchmark::kMicrosecond);
