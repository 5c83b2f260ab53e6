#pragma once

// The own character on an empty map, a manual clock and the messages it
// sends, for the walking and request tests.
#include "NpcFixture.h"

#include "EngineLibs/OBJ/MyCharacterMessages.h"
#include "EngineLibs/OBJ/PathFinder.h"
#include "net/ClientSession.h"
#include "net/NetSlot.h"
#include "net/StreamCipher.h"
#include "platform/Clock.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace walktest {

using npctest::kNow;
using npctest::kOwnId;
using npctest::kOwnX;
using npctest::kOwnZ;
using npctest::NpcFixture;

using Bytes = std::vector<uint8_t>;

// Every message the session queued since the last call, deciphered.
inline std::vector<Bytes> TakeOwnSent() {
    std::vector<Bytes> out;
    static NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        Bytes b(slot.data, slot.data + slot.nLength);
        g_StreamCipher.Decode(b.data(), static_cast<int>(b.size()));
        out.push_back(std::move(b));
    }
    return out;
}

inline int32_t IntAt(const Bytes& b, size_t n) {
    int32_t v = 0;
    if (n + 4 <= b.size())
        std::memcpy(&v, b.data() + n, 4);
    return v;
}

inline uint16_t TypeOf(const Bytes& b) {
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

inline CharAction Event(int nCode, int nCellX, int nCellZ) {
    CharAction a = {};
    a.Clear();
    a.code = nCode;
    a.cellX = nCellX;
    a.cellZ = nCellZ;
    return a;
}

// The own character of the sample's first class at (100, 100) on an empty
// map of 128 cells a row, a manual clock for both time sources.
class OwnCharacterFixture : public NpcFixture {
protected:
    static constexpr int kW = 128;

    void SetUp() override {
        NpcFixture::SetUp();
        if (IsSkipped())
            return;
        plat::SetClock(&m_clock);
        m_clock.Advance(uint64_t{kNow} * 1000);
        ClearGrid();
        g_Pc.m_nMapWidth = kW;
        m_SavedEntry = g_Pc.m_MyEntry;
        PcTableEntry entry = {};
        CPcManager::InitPcEntry(entry);
        entry.nUnique = kOwnId;
        entry.nCell = kOwnZ * kW + kOwnX;
        g_Pc.CreateMyCharacter(entry);
        g_Pc.m_MyCharacter.ResetActions();
        g_Map.m_nHoveredDroppedItem = -1;
        TakeOwnSent();
        TakeObservedCalls();
    }
    void TearDown() override {
        if (!IsSkipped()) {
            g_Pc.m_MyCharacter.ResetActions();
            g_Pc.m_MyCharacter.m_LinkInfo.Clear();
            g_Pc.m_MyEntry = m_SavedEntry; // the class and state tests change
            ClearGrid();
            g_Map.m_nHoveredDroppedItem = -1;
            g_Map.m_DroppedItems[0] = DroppedItem{};
            TakeOwnSent();
        }
        plat::SetClock(nullptr);
        g_Pc.m_nMapWidth = 512;
        NpcFixture::TearDown();
    }
    PcTableEntry m_SavedEntry = {};

    static void ClearGrid() {
        for (int x = 0; x < CPathFinder::kSide; ++x)
            for (int z = 0; z < CPathFinder::kSide; ++z)
                g_Map.m_OccupancyGrid[x][z].Clear();
    }
    static CMyCharacter& Me() { return g_Pc.m_MyCharacter; }
    // Both clocks move on by ms.
    void Tick(uint32_t ms) {
        m_clock.Advance(uint64_t{ms} * 1000);
        StoreFrameTime(LoadFrameTime() + ms);
    }
    // Frames of 10 ms until the character stands (at most nMax frames); the
    // destination cells of the 256s sent on the way.
    std::vector<PathCell> WalkUntilIdle(
        int nMax = 20000, const std::function<void(int)>& onFrame = [](int) {}) {
        std::vector<PathCell> cells;
        for (int i = 0; i < nMax && Me().m_Action.code != 0; ++i) {
            Tick(10);
            onFrame(i);
            Me().UpdateMotionFrame();
            for (const Bytes& m : TakeOwnSent())
                if (TypeOf(m) == CM_MOVE)
                    cells.push_back({IntAt(m, 8) % kW, IntAt(m, 8) / kW});
        }
        return cells;
    }

    plat::ManualClock m_clock;
};

} // namespace walktest
