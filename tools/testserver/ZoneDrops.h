#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Items on the ground of the test server's zone, shared by every zone
// connection. A killed NPC with loot drops its money and its item on cells
// beside it; a connection on the zone's map hears SM_286 for each drop
// within 30 cells of its character (again after it went beyond 31 cells,
// where the client frees it itself). A pick-up (message 287, or message 308
// on a live item) of a drop at most 4 cells away in both axes answers the
// picker SM_307 (SM_305 for a live item) and tells the others who know it
// SM_289; a drop that lies 60 s leaves with SM_289. Only cells inside the
// map are ever sent.
//
// Zone file lines read here:
//   loot <NPC id> <money amount> <item code>   (what the NPC drops when killed)
//   liveitem <item code> ...                   (kinds that drop as live items)
//   summon <ms after arrival> <bot id> on|off  (SM_335: the bot's summoning, code 453)
//   droptime <ms>                              (how long a drop lies, 60000 unless given)
// A scenario step's kill drops once, whichever connection's copy of the
// scenario runs it first.
class CZoneDrops {
public:
    struct Drop {
        int32_t nCode = 0;
        int32_t nUnique = 0;
        int nCell = 0;
        int32_t nValue = 0; // money: the amount; items: the cell
        bool bLive = false;
        uint64_t qwLeaveMs = 0;
        std::set<int> told; // connections that know it
    };
    // A message to a connection: its bytes and its name for the log; false
    // when that connection cannot take it.
    using SendTo = std::function<bool(int nConnection, std::vector<uint8_t>& msg, const char* pszName)>;
    // Where a connection's character stands; false before its arrival.
    using Where = std::function<bool(int nConnection, int& nMap, int& nCell)>;

    static constexpr int kReachCells = 4;

    void Bind(SendTo sendTo, Where where) {
        m_SendTo = std::move(sendTo);
        m_Where = std::move(where);
    }
    // True for the first words of the lines read here.
    static bool IsDropLine(const std::string& word);
    // Reads the zone file's lines for drops; false with a message naming the line.
    bool Load(const std::string& path, std::string& error);

    // An NPC of the zone's map died on a cell, by a scenario step of that
    // time (-1: not by a step).
    void NpcKilled(int nMap, int32_t nNpc, int nCell, uint64_t qwNowMs, int nStepMs);
    // A scenario step of the connection put an item on the ground and told
    // it (SM_286): it lies like any drop, known to that connection; the same
    // step of another connection's scenario adds that one to those who know it.
    void StepDropped(int nConnection, int32_t nCode, int32_t nUnique, int nCell, bool bLive,
                     uint64_t qwNowMs);
    // Drops that leave, drops that come into the connection's view, summon
    // steps that are due.
    bool Tick(int nConnection, uint64_t qwNowMs);
    // Why a pick-up is refused.
    enum class Refusal { None, NotLying, TooFar };
    // A pick-up of (code, unique id) by the connection; false when the
    // picker's connection cannot take the answer. Nothing is taken when the
    // drop is unknown or (bLiveOnly) not a live item (NotLying), or lies out
    // of reach (TooFar); *pbTaken and *pRefusal tell.
    bool PickUp(int nConnection, int32_t nCode, int32_t nUnique, bool bLiveOnly, bool* pbTaken = nullptr,
                Refusal* pRefusal = nullptr);
    // The connection closed. (Away from the map, before its arrival, the
    // connection knows no drops; its summon steps restart with the arrival.)
    void Forget(int nConnection);

    const std::vector<Drop>& Drops() const { return m_Drops; }

private:
    struct Loot {
        int32_t nAmount = 0;
        int32_t nItem = 0;
    };
    struct SummonStep {
        int nAtMs = 0;
        int32_t nBot = 0;
        bool bOn = false;
    };
    struct View {
        bool bArrived = false;
        uint64_t qwStartMs = 0;
        size_t nNextStep = 0;
    };

    bool IsInside(int nCell) const { return nCell >= 0 && nCell < m_nWidth * m_nWidth; }
    static bool IsNear(int nFrom, int nTo, int nWidth, int nCells);
    // The cells of the map beside a cell: east, west, south, north.
    std::vector<int> CellsBeside(int nCell) const;
    std::vector<uint8_t> DropMessage(const Drop& d) const;
    void TellGone(Drop& d, int nExcept);
    bool RunSummonSteps(int nConnection, View& v, uint64_t qwNowMs);

    SendTo m_SendTo;
    Where m_Where;
    int m_nMap = 1;
    int m_nWidth = 64;
    std::map<int32_t, Loot> m_Loot;
    std::set<int32_t> m_LiveKinds;
    std::set<std::pair<int32_t, int>> m_DroppedSteps; // (NPC, step time) of kills that dropped
    std::vector<SummonStep> m_SummonSteps;
    std::vector<Drop> m_Drops;
    std::map<int, View> m_Views;
    int32_t m_nNextUnique = 800000;
    int m_nLieMs = 60000;
};
