#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The NPCs of the test server's zone file and what each zone connection has
// been told about them. A connection learns an NPC by SM_276 when it comes
// within 30 cells of the character, forgets it beyond 31 cells (the client
// drops it there itself) and hears SM_277 for its patrol steps while it
// knows it. Scenario steps run at their time after a connection's first
// arrival on the zone's map: SM_297 (appear), SM_306 (place), SM_383
// (jump), SM_396 (state), SM_375 (despawn). Only cells inside the map are
// ever sent.
//
// Zone file (UTF-8, '#' starts a comment):
//   map <number> <width in cells>
//   patrol <milliseconds between steps>
//   npc <unique id> <kind> <x>,<z> <health> aggressive|passive [hidden] [silent] [attacks <a>,...]
//       [patrol <x>,<z> ...]
//   step <ms> appear|despawn <unique id>
//   step <ms> place|jump <unique id> <x>,<z>
//   step <ms> state <unique id> <state byte>
//   step <ms> fight <attacker id> <target id> <damage>
//   step <ms> status <NPC id> <player id>|self <sub-code>
//   step <ms> weather <sub-type> <value>
//   step <ms> drop <item code> <x>,<z> <flag byte>
//   step <ms> notice <text>
//   step <ms> learn <skill code>
//   step <ms> forget <skill code>
//   step <ms> skilllevel <skill code> <level>
//   step <ms> switch <sub-operation> <value> [<second value> [<id>|self]]
//   ownhealth <health>   (the NPCs' blows kill the character: SM_312, and
//                         SM_WARP to its entry cell 10 s later)
//   step <ms> charstate <category> <npc kind>|-1 <id>|self <code> <switch> [<value>]
//   step <ms> aura <id>|self <skill> <switch>
//   step <ms> playerdie <id>|self
//   step <ms> npcdie <kind> <id>
//   step <ms> job <value>
//   step <ms> ammo <upgrade level> <durability>
// Fights (ZoneFights.cpp): an aggressive NPC within 2 cells of the character
// attacks it every 2 s (SM_302, target cell 0; its attack kinds in turn,
// 0 without a list); a fight step has one NPC hit
// another (SM_302 with the target's cell, then SM_358); an NPC whose health
// reaches 0 dies (SM_298) and comes back at its spawn cell 10 s later
// (SM_297). A status step names a player beside an NPC (SM_397).
// "hidden" NPCs wait for their appear step; a "silent" one is never
// announced: its first patrol step reaches the client as a move of an NPC
// it does not know (the client then asks for it).
// World steps (ZoneWorld.cpp) name no NPC: a weather step sends SM_296, a
// drop step an item on the ground (SM_286; flag 0: newly dropped), a
// learn, forget, skilllevel or switch step SM_378, SM_409, SM_421 or SM_401.
class CZoneNpcs {
public:
    struct Npc {
        int32_t nUnique = 0;
        int32_t nKind = 0;
        int nCell = 0;
        int nHealth = 0;
        bool bAggressive = false;
        bool bHidden = false; // not spawned until its appear step
        bool bSilent = false;
        std::vector<int> patrol;  // cells, walked in a loop from the spawn cell
        std::vector<int> attacks; // attack kinds used in turn
        size_t nAttackAt = 0;
        size_t nPatrolAt = 0; // the next patrol point
        bool bGone = false;   // despawned
        bool bDead = false;   // killed, waiting for its respawn
    };
    struct Step {
        int nAtMs = 0;
        std::string strWhat;
        int32_t nUnique = 0;
        int nValue = 0;      // a cell, a state byte, a damage or a sub-code
        int32_t nOther = 0;  // the fight's target, the status's player (-1 self)
        std::string strText; // a notice's text
        std::string strName; // a shout's name
        int stats[6] = {};   // a stats step's main stats and bonus parts
    };

    // Reads the zone file; false with a message naming the line.
    bool Load(const std::string& path, std::string& error);
    bool IsLoaded() const { return m_bLoaded; }

    // A message to a connection: its bytes and its name for the log.
    using Sender = std::function<bool(std::vector<uint8_t>& msg, const char* pszName)>;

    // The character of a connection is on map nMap at cell nCell (zone login
    // and warps); the scenario and the knowledge start afresh.
    void SetPosition(int nConnection, int nMap, int nCell);
    // The connection's client arrived (CM_WARP_READY): the NPCs near it.
    bool Arrive(int nConnection, uint64_t qwNowMs, const Sender& send);
    // Patrol and scenario steps that are due.
    bool Tick(int nConnection, uint64_t qwNowMs, const Sender& send);
    // CM_INFO_REQUEST sub-codes 1 and 2: SM_276 for a spawned NPC of that
    // unique id; nothing for others.
    bool Answer(int nConnection, int nUnique, const Sender& send);
    // The NPC search (ZoneNpcSearch.cpp): message 455 kind 1, then kind 2
    // with the cell of each NPC of the kind on the map.
    bool Locate(int nConnection, int nKind, const Sender& send);
    void Forget(int nConnection);
    // The kind of the zone file's NPC, -1 for an unknown id.
    int32_t KindOf(int32_t nUnique) const;
    // Told of every NPC death: the map, the NPC, its cell, the time and the
    // time of the scenario step that killed it (each connection runs its
    // own copy of the scenario; -1 for other deaths).
    using DeathHook =
        std::function<void(int nMap, int32_t nUnique, int nCell, uint64_t qwNowMs, int nStepMs)>;
    void SetDeathHook(DeathHook hook) { m_OnDeath = std::move(hook); }
    // Told of every drop step sent to a connection (after its SM_286): the
    // item code, its unique id, its cell, the live-item flag and the time.
    using DropHook = std::function<void(int nConnection, int32_t nCode, int32_t nUnique, int nCell,
                                        bool bLive, uint64_t qwNowMs)>;
    void SetDropHook(DropHook hook) { m_OnDrop = std::move(hook); }
    // Told when the connection's character, dead by the NPCs' blows, is to
    // come back at the cell where it entered the map (ownhealth lines).
    using ReviveHook = std::function<bool(int nConnection, int nMap, int nCell)>;
    void SetReviveHook(ReviveHook hook) { m_OnRevive = std::move(hook); }
    // The unique id of the connection's character (kept through warps).
    void SetCharacter(int nConnection, int32_t nId);
    // A free horse (kinds 5, 19, 20, 179..181, 294) of the connection's
    // zone beside the cell: its kind and cell, and it is no NPC of the zone
    // any more, for every connection (ZoneRiding.cpp). False when none.
    bool TakeFreeHorse(int nConnection, int32_t nUnique, int nFromCell, int32_t& nKind, int& nCell);
    // A tamed horse let go: an NPC of the zone again, of its free kind, at
    // the cell where its rider got down from it.
    void FreeHorse(int32_t nUnique, int32_t nKind, int nCell);

    // A message to any connection; false when that one cannot take it.
    using SenderTo = std::function<bool(int nConnection, std::vector<uint8_t>& msg, const char* pszName)>;
    // The connection's character hits an NPC (ZoneAttacks.cpp): with bReach,
    // only when it stands on nFromCell within 2 cells plus the NPC's
    // footprint. Every connection on the map loses nDamage of that NPC's
    // health; SM_294 (the NPC's cell and id, the attacker, the damage and
    // the motion) goes to those that know it, SM_358 (attacker -1 and the
    // character) under "playerhits npc358"; the NPC strikes back (SM_302) or
    // at 0 health dies (SM_298) and comes back 10 s later. bHit tells
    // whether it was hit; false when the hitting connection cannot be sent to.
    bool HitNpc(int nConnection, int32_t nUnique, int nFromCell, bool bReach, int nDamage, int nMotion,
                uint64_t qwNowMs, const SenderTo& send, bool& bHit);

private:
    struct View {
        int nConnection = -1;
        int nMap = -1;
        int nCell = 0;
        bool bArrived = false;
        uint64_t qwStartMs = 0;
        uint64_t qwNextPatrolMs = 0;
        size_t nNextStep = 0;
        std::vector<Npc> npcs; // this connection's copy of the zone
        std::set<int32_t> known;
        int32_t nCharacter = -1;
        uint64_t qwNextAttackMs = 0;
        std::map<int32_t, uint64_t> respawnAt; // killed NPCs by unique id
        int nOwnDamage = 0;                    // taken from the NPCs' blows since the arrival
        uint64_t qwReviveMs = 0;               // dead until then (0: alive)
    };

    bool IsNear(const View& v, int nCell, int nCells) const;
    bool SendArrival(View& v, const Npc& npc, const Sender& send);
    bool RunStep(View& v, const Step& step, const Sender& send);
    bool PatrolStep(View& v, Npc& npc, const Sender& send);
    // Who may be told about an NPC now: near and on the zone's map.
    bool Refresh(View& v, const Sender& send);
    // World steps (ZoneWorld.cpp): true for their names; the parse of the
    // words after the time (false: not a valid world step).
    static bool IsWorldStep(const std::string& strWhat);
    static bool IsBannerStep(const std::string& strWhat);
    // Item steps (ZoneItemService.cpp): "billing <item code>" (SP_Item_Billing
    // 4), "service <kind> <money> [<code>:<cell> ...]" (SM_449 0) and
    // "itemservice <sub-command> <value> [<name>|- ...]" (SM_448; the ten
    // dungeon names of sub-command 6, "-" for an empty one).
    static bool IsItemServiceStep(const std::string& strWhat);
    // Character-state steps (ZoneStates.cpp): "charstate <category> <npc
    // kind>|-1 <id>|self <code> <switch> [<value>]" (SM_335), "aura
    // <id>|self <skill> <switch>" (SM_410), "playerdie <id>|self" (SM_312),
    // "npcdie <kind> <id>" (SM_321), "job <value>" (SM_357), "ammo <upgrade
    // level> <durability>" (SM_417); the words after the name in strText.
    static bool IsStateStep(const std::string& strWhat);
    static bool ParseStateStep(const std::vector<std::string>& w, Step& step);
    static bool RunStateStep(const View& v, const Step& step, const Sender& send);
    static bool ParseItemServiceStep(const std::vector<std::string>& w, Step& step);
    // The reward board (ZoneRewards.cpp): "reward <value> <guild id>
    // [<code>:<count> ...]" (SM_479 kind 1); the rewards in strText.
    static bool IsRewardStep(const std::string& strWhat);
    static bool ParseRewardStep(const std::vector<std::string>& w, Step& step);
    static bool RunRewardStep(const Step& step, const Sender& send);
    static bool RunItemServiceStep(const Step& step, const Sender& send);
    bool ParseWorldStep(const std::vector<std::string>& w, Step& step) const;
    bool ParseBannerStep(const std::vector<std::string>& w, Step& step) const;
    bool RunBannerStep(const View& v, const Step& step, const Sender& send);
    bool RunWorldStep(const View& v, const Step& step, const Sender& send);
    // Fights (ZoneFights.cpp).
    bool RunFightStep(View& v, const Step& step, const Sender& send);
    bool AttackNearby(View& v, uint64_t qwNowMs, const Sender& send);
    bool Respawn(View& v, uint64_t qwNowMs, const Sender& send);
    bool SendLocations(View& v, int nKind, const Sender& send);

    bool m_bLoaded = false;
    bool m_bOldNpcHitAnswer = false; // playerhits npc358
    int m_nMap = 1;
    int m_nWidth = 64;
    int m_nPatrolMs = 1500;
    std::vector<Npc> m_Npcs;
    std::vector<Step> m_Steps;
    std::map<int, View> m_Views;
    DeathHook m_OnDeath;
    DropHook m_OnDrop;
    ReviveHook m_OnRevive;
    int m_nOwnHealth = 0; // 0: the NPCs' blows never kill the character
};
