/*
 * Reads a line-based zone script and plays it to each connection on that connection's own copy of
 * the NPCs. Load fills the NPC list and the time-ordered steps; SetPosition copies the list into a
 * View, Arrive announces what is near and starts the clock, and Tick then runs due steps,
 * respawns, attacks and patrols. The view's known set links them: it holds the NPCs the client has
 * been told of and decides whether most changes are sent. False from the sender stops the work and
 * is passed up; true also covers having nothing to do.
 */
#include "ZoneNpcs.h"
#include "ZoneCommunity.h"
#include "ZoneDrops.h"
#include "ZoneFile.h"
#include "ZoneMessage.h"
#include "ZoneServices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr int kMountKind = 14; // the pony, sent with its body look

// "4,7": the attack kinds an aggressive NPC uses in turn.
bool ParseAttackKinds(const std::string& text, std::vector<int>& out) {
    // "4,7," also gives 4 and 7, because getline yields no piece after a final comma. A bad piece
    // can leave earlier kinds in out; the caller then gives up the whole NPC.
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        int kind = 0;
        if (!ParseZoneInt(item, 0, 7, kind))
            return false;
        out.push_back(kind);
    }
    return !out.empty();
}

} // namespace

bool CZoneNpcs::Load(const std::string& path, std::string& error) {
    // NPCs and steps gather in locals and reach the members only after the last check, while the
    // map, width, patrol time and health are stored as their lines are read.
    std::vector<Npc> npcs;
    std::vector<Step> steps;
    const bool bRead =
        ForEachZoneLine(path, error, [&](const std::string& where, const std::vector<std::string>& w) {
            // Empty lines, and the players' lines (read by CZonePlayers).
            if (!w.empty() && w[0] == "playerhits") {
                // The rest of the line is read by CZonePlayers.
                if (std::find(w.begin(), w.end(), "npc358") != w.end())
                    m_bOldNpcHitAnswer = true;
                return true;
            }
            // Lines meant for other readers of the same file must be let through here, because a
            // first word nobody claims ends the load as an unknown line.
            if (w.empty() || w[0] == "bot" || w[0] == "botstep" || w[0] == "block" || w[0] == "tameresult" ||
                w[0] == "friendsearch" || w[0] == "skillrefused")
                return true;
            if (w[0] == "horse" || w[0] == "horsestep") // read by CZoneHorses
                return true;
            if (w[0] == "refusedhorsename" || w[0] == "ridebot" || w[0] == "ridestep") // CZoneHorseRules
                return true;
            if (w[0] == "ownhealth") {
                // The character's health against the NPCs' attacks.
                if (w.size() != 2 || !ParseZoneInt(w[1], 1, 1000000, m_nOwnHealth, 0)) {
                    error = where + "ownhealth <1..1000000>";
                    return false;
                }
                return true;
            }
            if (CZoneDrops::IsDropLine(w[0]) || CZoneCommunity::IsCommunityLine(w[0]) ||
                CZoneServices::IsServiceLine(w[0]))
                return true;
            // "x,z" inside the map as a linear cell.
            auto cellOf = [&](const std::string& text, int& cell) {
                // Both coordinates are checked against the one width, so the map is square. The
                // width is the one read so far (64 by default), so the map line has to come before
                // the lines that name cells. With width 64, "3,2" becomes 2 * 64 + 3 = 131.
                const size_t comma = text.find(',');
                int x = 0, z = 0;
                if (comma == std::string::npos || !ParseZoneInt(text.substr(0, comma), 0, m_nWidth - 1, x) ||
                    !ParseZoneInt(text.substr(comma + 1), 0, m_nWidth - 1, z))
                    return false;
                cell = z * m_nWidth + x;
                return true;
            };
            if (w[0] == "map" && w.size() == 3) {
                if (!ParseZoneInt(w[1], 0, 127, m_nMap) || !ParseZoneInt(w[2], 2, 1024, m_nWidth)) {
                    error = where + "map <number 0..127> <width 2..1024>";
                    return false;
                }
            } else if (w[0] == "patrol" && w.size() == 2) {
                if (!ParseZoneInt(w[1], 100, 600000, m_nPatrolMs)) {
                    error = where + "patrol <milliseconds 100..600000>";
                    return false;
                }
            } else if (w[0] == "npc" && w.size() >= 6) {
                Npc npc;
                if (!ParseZoneInt(w[1], 0, 0x7FFFFFFF, npc.nUnique) ||
                    !ParseZoneInt(w[2], 0, 649, npc.nKind) || !cellOf(w[3], npc.nCell) ||
                    !ParseZoneInt(w[4], 1, 1000000, npc.nHealth) ||
                    (w[5] != "aggressive" && w[5] != "passive")) {
                    error = where + "npc <unique id> <kind 0..649> <x>,<z> <health> aggressive|passive ...";
                    return false;
                }
                npc.bAggressive = w[5] == "aggressive";
                size_t i = 6;
                for (; i < w.size() && w[i] != "patrol"; ++i) {
                    if (w[i] == "hidden") {
                        npc.bHidden = true;
                    } else if (w[i] == "silent") {
                        npc.bSilent = true;
                    } else if (w[i] == "attacks" && i + 1 < w.size()) {
                        // The ++i consumes the list after the word. An "attacks" that ends the
                        // line has no list and falls through to the unknown word error.
                        if (!ParseAttackKinds(w[++i], npc.attacks)) {
                            error = where + "attacks <kind 0..7>,...";
                            return false;
                        }
                    } else {
                        error = where + "unknown word " + w[i];
                        return false;
                    }
                }
                // The ++i steps over the word "patrol". Without that word i is already at the end,
                // and the loop does not run.
                for (++i; i < w.size(); ++i) {
                    int cell = 0;
                    if (!cellOf(w[i], cell)) {
                        error = where + "patrol point " + w[i] + " is not a cell of the map";
                        return false;
                    }
                    npc.patrol.push_back(cell);
                }
                // Spawn cell 10 with points 11 and 12 gives the list 11, 12, 10, so the first step
                // leaves the spawn cell and the loop closes on it. An NPC without points keeps an
                // empty list, which PatrolStep takes as standing still.
                if (!npc.patrol.empty())
                    npc.patrol.push_back(npc.nCell); // back to the start
                // The id is the key of the known set and of the lookups by steps and answers, so
                // two NPCs sharing one could not be told apart.
                const bool bTaken = std::any_of(
                    npcs.begin(), npcs.end(), [&](const Npc& other) { return other.nUnique == npc.nUnique; });
                if (bTaken) {
                    error = where + "unique id " + w[1] + " is used twice";
                    return false;
                }
                npcs.push_back(npc);
            } else if (w[0] == "step" && w.size() >= 3 && IsWorldStep(w[2])) {
                // World steps are matched before the NPC steps because their words follow other
                // rules: the third word of the line alone selects ParseWorldStep, and no NPC id is
                // expected.
                Step step;
                if (!ParseWorldStep(w, step)) {
                    error =
                        where +
                        "step <ms> weather <sub-type> <value> | drop <item code> <x>,<z> <flag> | notice "
                        "<text> | "
                        "learn <skill> | forget <skill> | skilllevel <skill> <level> | switch "
                        "<sub-operation> <value> "
                        "[<second value> [<id>|self]] | billing <item code> | service <kind> <money> "
                        "[<code>:<cell> ...] | "
                        "itemservice <sub-command> <value> [<name>|- ...] | servermsg <id> | charstate "
                        "<category> <npc kind>|-1 <id>|self <code> <switch> [<value>] | aura <id>|self "
                        "<skill> <switch> | playerdie <id>|self | npcdie <kind> <id> | job <value> | ammo "
                        "<level> <durability> | servernotice <text> | shout <name> <text> | stats <p1> <p2> "
                        "<p3> <e1> <e2> <e3> | level <level> | reward <value> <guild id> [<code>:<count> "
                        "...]";
                    return false;
                }
                steps.push_back(step);
            } else if (w[0] == "step" && w.size() >= 4) {
                Step step;
                step.strWhat = w[2];
                const bool bCell = step.strWhat == "place" || step.strWhat == "jump";
                const bool bState = step.strWhat == "state" || step.strWhat == "speak";
                const bool bPlain =
                    step.strWhat == "appear" || step.strWhat == "despawn" || step.strWhat == "search";
                const bool bFight = step.strWhat == "fight";
                const bool bStatus = step.strWhat == "status";
                // Counts the words of the whole line: "step 500 appear 7" has 4, "step 500 state 7
                // 3" has 5 and "step 500 fight 7 8 20" has 6.
                const size_t want = bPlain ? 4 : bFight || bStatus ? 6 : 5;
                bool ok = (bCell || bState || bPlain || bFight || bStatus) && w.size() == want &&
                          ParseZoneInt(w[1], 0, 3600000, step.nAtMs) &&
                          ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique);
                if (ok && bCell)
                    ok = cellOf(w[4], step.nValue);
                if (ok && bState)
                    ok = ParseZoneInt(w[4], 0, 255, step.nValue);
                if (ok && bFight)
                    ok = ParseZoneInt(w[4], 0, 0x7FFFFFFF, step.nOther) &&
                         ParseZoneInt(w[5], 0, 1000000, step.nValue);
                if (ok && bStatus) {
                    // Set beforehand because "self" skips the parse through the short circuit and
                    // must leave -1, not the field's default of 0.
                    step.nOther = -1;
                    ok = (w[4] == "self" || ParseZoneInt(w[4], 0, 0x7FFFFFFF, step.nOther)) &&
                         ParseZoneInt(w[5], 0, 255, step.nValue);
                }
                if (!ok) {
                    error =
                        where +
                        "step <ms> appear|despawn|search <id> | place|jump <id> <x>,<z> | state|speak <id> "
                        "<byte> | "
                        "fight <id> <target id> <damage> | status <id> <player id>|self <sub-code>";
                    return false;
                }
                steps.push_back(step);
            } else {
                error = where + "unknown line";
                return false;
            }
            return true;
        });
    if (!bRead)
        return false;
    // Checked after the whole file is read, so a step may stand above the line of the NPC it
    // names.
    for (const Step& step : steps) {
        if (IsWorldStep(step.strWhat))
            continue;
        const auto known = [&](int32_t id) {
            return std::any_of(npcs.begin(), npcs.end(), [&](const Npc& n) { return n.nUnique == id; });
        };
        // A fight has both ids checked. Other steps check their own id twice, so a status step's
        // player id is not mistaken for an unknown NPC.
        for (int32_t id : {step.nUnique, step.strWhat == "fight" ? step.nOther : step.nUnique}) {
            if (!known(id)) {
                error = path + ": a step names unknown NPC " + std::to_string(id);
                return false;
            }
        }
    }
    // Tick walks the steps by index and stops at the first one not yet due, so they must be in
    // time order. The stable sort keeps steps of equal time in file order.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.nAtMs < b.nAtMs; });
    m_Npcs = std::move(npcs);
    m_Steps = std::move(steps);
    m_bLoaded = true;
    return true;
}

void CZoneNpcs::SetPosition(int nConnection, int nMap, int nCell) {
    View& v = m_Views[nConnection];
    // The reset below would lose the character's id, which has to outlive a warp.
    const int32_t character = v.nCharacter;
    v = View{};
    v.nCharacter = character;
    v.nConnection = nConnection;
    v.nMap = nMap;
    v.nCell = nCell;
    // A fresh copy puts cells, health and the hidden and silent flags back to the zone's list.
    // With bArrived false again, Tick does nothing for this view until Arrive.
    v.npcs = m_Npcs;
}

void CZoneNpcs::Forget(int nConnection) {
    m_Views.erase(nConnection);
}

void CZoneNpcs::SetCharacter(int nConnection, int32_t nId) {
    // Creates the view if there is none yet. Its map is -1 until SetPosition, which keeps this id.
    m_Views[nConnection].nCharacter = nId;
}

bool CZoneNpcs::IsNear(const View& v, int nCell, int nCells) const {
    if (v.nMap != m_nMap || v.nCell < 0)
        return false;
    // Cells are split into x and z first, since neighbouring numbers need not be neighbouring
    // cells: at width 64, cells 63 and 64 are 63 columns apart. The larger of the two distances
    // counts, so the area is a square.
    const int dx = std::abs(nCell % m_nWidth - v.nCell % m_nWidth);
    const int dz = std::abs(nCell / m_nWidth - v.nCell / m_nWidth);
    return dx <= nCells && dz <= nCells;
}

bool CZoneNpcs::SendArrival(View& v, const Npc& npc, const Sender& send) {
    std::vector<uint8_t> m = ZoneMessage(276, 52);
    PutZoneInt(m, 8, npc.nKind);
    PutZoneInt(m, 16, npc.nCell);
    PutZoneInt(m, 20, npc.nUnique);
    m[49] = npc.bAggressive ? 1 : 0;
    if (npc.nKind == kMountKind) {
        m[36] = 0; // look: colour 0, grade 0
        m[37] = 2; // equipment state: the look is worn
    }
    // Being known is what lets later moves, states and despawns of this NPC go out. The callers
    // have already ruled out hidden, gone and dead NPCs.
    v.known.insert(npc.nUnique);
    return send(m, "SM_276");
}

bool CZoneNpcs::Refresh(View& v, const Sender& send) {
    for (Npc& npc : v.npcs) {
        if (npc.bHidden || npc.bGone || npc.bDead)
            continue;
        const bool bKnown = v.known.count(npc.nUnique) != 0;
        // The two limits differ so that an NPC on the border is not announced over and over: one
        // 31 cells away stays known if it was, but is not newly announced. At 32 it is forgotten
        // without a message, as the client drops it by itself.
        if (bKnown && !IsNear(v, npc.nCell, kForgetCells))
            v.known.erase(npc.nUnique);
        else if (!bKnown && !npc.bSilent && IsNear(v, npc.nCell, kAnnounceCells) &&
                 !SendArrival(v, npc, send))
            return false;
    }
    return true;
}

bool CZoneNpcs::Arrive(int nConnection, uint64_t qwNowMs, const Sender& send) {
    const auto it = m_Views.find(nConnection);
    // A repeated arrival changes nothing, so the scenario's clock is not restarted. Only
    // SetPosition makes a new start possible.
    if (it == m_Views.end() || it->second.bArrived)
        return true;
    View& v = it->second;
    v.bArrived = true;
    v.qwStartMs = qwNowMs;
    v.qwNextPatrolMs = qwNowMs + static_cast<uint64_t>(m_nPatrolMs);
    return Refresh(v, send);
}

bool CZoneNpcs::PatrolStep(View& v, Npc& npc, const Sender& send) {
    if (npc.patrol.empty() || npc.bHidden || npc.bGone || npc.bDead)
        return true;
    const int from = npc.nCell;
    // The NPC moves whether or not the client hears of it, so its place is right when it is
    // announced later. The modulo keeps the index inside the list.
    npc.nCell = npc.patrol[npc.nPatrolAt];
    npc.nPatrolAt = (npc.nPatrolAt + 1) % npc.patrol.size();
    const bool bKnown = v.known.count(npc.nUnique) != 0;
    // A silent NPC's move goes out unannounced while it is near.
    if (!bKnown && !(npc.bSilent && IsNear(v, npc.nCell, kAnnounceCells)))
        return true;
    std::vector<uint8_t> m = ZoneMessage(277, 32);
    PutZoneInt(m, 8, npc.nKind);
    PutZoneInt(m, 12, npc.nUnique);
    PutZoneInt(m, 16, from);
    PutZoneInt(m, 20, npc.nCell);
    return send(m, "SM_277");
}

bool CZoneNpcs::RunStep(View& v, const Step& step, const Sender& send) {
    if (IsWorldStep(step.strWhat))
        return RunWorldStep(v, step, send);
    const auto npc =
        std::find_if(v.npcs.begin(), v.npcs.end(), [&](const Npc& n) { return n.nUnique == step.nUnique; });
    // A step for a despawned or dead NPC is skipped as done; false would tell the caller that
    // sending failed.
    if (npc == v.npcs.end() || npc->bGone || npc->bDead)
        return true;
    // Handed over before the hidden check below, so RunFightStep also receives steps whose NPC is
    // still hidden.
    if (step.strWhat == "fight" || step.strWhat == "status")
        return RunFightStep(v, step, send);
    if (step.strWhat == "search")
        return SendLocations(v, npc->nKind, send);
    const bool bKnown = v.known.count(npc->nUnique) != 0;
    if (step.strWhat == "appear") {
        if (!npc->bHidden)
            return true;
        npc->bHidden = false;
        // Too far to be told now: the NPC is spawned all the same, and unless it is silent,
        // Refresh announces it with SM_276 once it comes near.
        if (!IsNear(v, npc->nCell, kAnnounceCells))
            return true;
        std::vector<uint8_t> m = ZoneMessage(297, 28);
        PutZoneInt(m, 8, npc->nKind);
        PutZoneInt(m, 12, npc->nUnique);
        PutZoneInt(m, 16, npc->nCell);
        v.known.insert(npc->nUnique);
        return send(m, "SM_297");
    }
    if (npc->bHidden)
        return true;
    if (step.strWhat == "speak") {
        // SM_310: line N of the NPC kind's speech over it.
        if (!bKnown)
            return true;
        std::vector<uint8_t> m = ZoneMessage(310, 20);
        PutZoneInt(m, 8, npc->nKind);
        PutZoneInt(m, 12, npc->nUnique);
        m[16] = static_cast<uint8_t>(step.nValue);
        return send(m, "SM_310");
    }
    if (step.strWhat == "despawn") {
        npc->bGone = true;
        // Whether to send was read into bKnown earlier, so erasing here does not suppress the
        // message. The gone flag then makes later steps skip this NPC.
        v.known.erase(npc->nUnique);
        if (!bKnown)
            return true;
        std::vector<uint8_t> m = ZoneMessage(375, 16);
        PutZoneInt(m, 8, npc->nKind);
        PutZoneInt(m, 12, npc->nUnique);
        return send(m, "SM_375");
    }
    if (step.strWhat == "state") {
        if (!bKnown)
            return true;
        std::vector<uint8_t> m = ZoneMessage(396, 20);
        PutZoneInt(m, 8, npc->nKind);
        PutZoneInt(m, 12, npc->nUnique);
        m[16] = static_cast<uint8_t>(step.nValue);
        return send(m, "SM_396");
    }
    // place or jump
    npc->nCell = step.nValue;
    // A client that knows the NPC gets the new cell even when it is out of range. Refresh then
    // forgets it there, or announces an NPC that was unknown and has come near.
    if (bKnown) {
        const bool bJump = step.strWhat == "jump";
        std::vector<uint8_t> m = ZoneMessage(bJump ? 383 : 306, 24);
        PutZoneInt(m, 8, npc->nKind);
        PutZoneInt(m, 12, npc->nUnique);
        PutZoneInt(m, 16, npc->nCell);
        if (!send(m, bJump ? "SM_383" : "SM_306"))
            return false;
    }
    return Refresh(v, send);
}

bool CZoneNpcs::Tick(int nConnection, uint64_t qwNowMs, const Sender& send) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    View& v = it->second;
    // Runs all overdue steps in one call: with a start at 10000, a step at 500 is due from 10500.
    // The index advances before the step is run, so a failed send does not repeat it.
    while (v.nNextStep < m_Steps.size() &&
           v.qwStartMs + static_cast<uint64_t>(m_Steps[v.nNextStep].nAtMs) <= qwNowMs) {
        if (!RunStep(v, m_Steps[v.nNextStep++], send))
            return false;
    }
    // Respawns and attacks are looked at on each tick, ahead of the patrol timer, because they do
    // not follow its interval.
    if (!Respawn(v, qwNowMs, send) || !AttackNearby(v, qwNowMs, send))
        return false;
    if (qwNowMs < v.qwNextPatrolMs)
        return true;
    // Counted from now, not from the missed time, so a late tick does not cause a burst: with 1500
    // ms, a step due at 1500 but run at 4000 is followed by one at 5500.
    v.qwNextPatrolMs = qwNowMs + static_cast<uint64_t>(m_nPatrolMs);
    for (Npc& npc : v.npcs)
        if (!PatrolStep(v, npc, send))
            return false;
    // Comes after the moves, so an NPC walking out of range still has its last step sent before it
    // is forgotten, and one walking in is announced at its new cell.
    return Refresh(v, send);
}

bool CZoneNpcs::Answer(int nConnection, int nUnique, const Sender& send) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end())
        return true;
    View& v = it->second;
    for (Npc& npc : v.npcs) {
        // Distance is not checked: a spawned NPC on the character's map is described wherever it
        // stands, even if it is already known.
        if (npc.nUnique != nUnique || npc.bHidden || npc.bGone || npc.bDead || v.nMap != m_nMap)
            continue;
        // Changes this view's copy only. The client asks after seeing an unannounced move; from
        // here on Refresh treats the NPC like the others, until SetPosition copies the zone anew.
        npc.bSilent = false; // announced from now on
        return SendArrival(v, npc, send);
    }
    return true;
}
