// Uniting two players and the rider's link mode on the test server.
#include "ZoneMessage.h"
#include "ZonePlayers.h"

namespace {

// The host comes first. The pair -1, -1 is used below as the refusal.
std::vector<uint8_t> UniteMessage(int32_t nHost, int32_t nJoining) {
    std::vector<uint8_t> m = ZoneMessage(325, 16);
    PutZoneInt(m, 8, nHost);
    PutZoneInt(m, 12, nJoining);
    return m;
}

std::vector<uint8_t> PartMessage(int32_t nHost, int32_t nJoining, int nCell) {
    std::vector<uint8_t> m = ZoneMessage(327, 20);
    PutZoneInt(m, 8, nHost);
    PutZoneInt(m, 12, nJoining);
    PutZoneInt(m, 16, nCell);
    return m;
}

} // namespace

// Sends once to both players and to every view that knows at least one of them. Only a failed send
// to nFirst makes the result false; failures to the others are ignored. Both connections must be
// in m_Views, as operator[] would add an empty view for a missing one.
bool CZonePlayers::SendToPair(int nFirst, int nSecond, const std::vector<uint8_t>& msg, const char* pszName) {
    const int32_t a = m_Views[nFirst].record.nUnique;
    const int32_t b = m_Views[nSecond].record.nUnique;
    bool bOk = true;
    for (const auto& [id, w] : m_Views) {
        if (id != nFirst && id != nSecond && w.known.count(a) == 0 && w.known.count(b) == 0)
            continue;
        if (!Send(id, msg, pszName) && id == nFirst)
            bOk = false;
    }
    return bOk;
}

int CZonePlayers::ConnectionOf(int32_t nUnique) const {
    for (const auto& [id, v] : m_Views)
        if (v.bArrived && v.record.nUnique == nUnique)
            return id;
    return -1;
}

// Another player is only asked, and the union waits for AnswerUnite; a bot that unites joins at
// once as host. A player who is already united gets no reply, while an unsuitable target gets the
// refusal.
bool CZonePlayers::AskUnite(int nConnection, int32_t nTarget) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    View& v = it->second;
    const int32_t id = v.record.nUnique;
    if (v.nUnitedWith != -1)
        return true;
    const int other = ConnectionOf(nTarget);
    // Naming oneself does not count as another player and goes on to the bot lookup.
    if (other >= 0 && other != nConnection) {
        View& w = m_Views[other];
        if (w.nMap != v.nMap || w.nUnitedWith != -1)
            return Send(nConnection, UniteMessage(-1, -1), "SM_325");
        // Only one question is held: a later asker replaces the earlier one, whose id AnswerUnite
        // then no longer accepts.
        w.nUniteAsker = id;
        std::vector<uint8_t> ask = ZoneMessage(323, 12);
        PutZoneInt(ask, 8, id);
        return Send(other, ask, "SM_323");
    }
    Bot* bot = FindBot(v, nTarget);
    if (bot == nullptr || !bot->bUnites || v.known.count(nTarget) == 0)
        return Send(nConnection, UniteMessage(-1, -1), "SM_325");
    v.nUnitedWith = nTarget;
    v.bUniteHost = false;
    // The joining side takes the host's cell, so both stand in one place.
    v.nCell = bot->nCell;
    std::vector<uint8_t> m = UniteMessage(nTarget, id);
    return SendToWatchers(nConnection, v, m, "SM_325");
}

bool CZonePlayers::AnswerUnite(int nConnection, bool bAccept, int32_t nAsker) {
    const auto it = m_Views.find(nConnection);
    // -1 means that no question is pending, so it is excluded; otherwise an answer naming -1 would
    // match a view that nobody asked.
    if (it == m_Views.end() || !it->second.bArrived || it->second.nUniteAsker != nAsker || nAsker == -1)
        return true;
    View& host = it->second;
    // Cleared before the outcome is known, so a second answer to the same question does nothing.
    host.nUniteAsker = -1;
    const int asker = ConnectionOf(nAsker);
    if (asker < 0 || asker == nConnection)
        return true;
    View& joining = m_Views[asker];
    // Either side may have united with someone else since the question, so both are tested again.
    // On refusal both get the message, but only the answering connection's send decides the
    // result.
    if (!bAccept || joining.nUnitedWith != -1 || host.nUnitedWith != -1) {
        Send(asker, UniteMessage(-1, -1), "SM_325");
        return Send(nConnection, UniteMessage(-1, -1), "SM_325");
    }
    const int32_t hostId = host.record.nUnique;
    host.nUnitedWith = nAsker;
    host.bUniteHost = true;
    joining.nUnitedWith = hostId;
    joining.bUniteHost = false;
    joining.nCell = host.nCell;
    return SendToPair(nConnection, asker, UniteMessage(hostId, nAsker), "SM_325");
}

// Either side can end the union, and both end up on the host's cell.
bool CZonePlayers::LeaveUnite(int nConnection) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived || it->second.nUnitedWith == -1)
        return true;
    View& v = it->second;
    const int32_t id = v.record.nUnique;
    const int32_t partner = v.nUnitedWith;
    // With host 7 and joining 9, the message names 7 first whichever of them leaves.
    const int32_t hostId = v.bUniteHost ? id : partner;
    const int32_t joiningId = v.bUniteHost ? partner : id;
    v.nUnitedWith = -1;
    int cell = v.nCell;
    const int other = ConnectionOf(partner);
    if (other >= 0) {
        View& w = m_Views[other];
        w.nUnitedWith = -1;
        // When the joining side leaves, the host's current cell counts, not the leaver's own.
        if (!v.bUniteHost)
            cell = w.nCell;
        w.nCell = cell;
        v.nCell = cell;
        return SendToPair(nConnection, other, PartMessage(hostId, joiningId, cell), "SM_327");
    }
    // A bot host gives its cell. If the partner is neither connected nor a bot, the player stays
    // on its own cell.
    if (const Bot* bot = FindBot(v, partner); bot != nullptr && !v.bUniteHost) {
        cell = bot->nCell;
    }
    v.nCell = cell;
    std::vector<uint8_t> m = PartMessage(hostId, joiningId, cell);
    return SendToWatchers(nConnection, v, m, "SM_327");
}

// Passes the two bytes on with the player's id; nothing is stored in the view.
bool CZonePlayers::LinkMode(int nConnection, uint8_t byKind, uint8_t byValue) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    View& v = it->second;
    std::vector<uint8_t> m = ZoneMessage(456, 16);
    m[8] = byKind;
    m[9] = byValue;
    PutZoneInt(m, 12, v.record.nUnique);
    return SendToWatchers(nConnection, v, m, "SM_456");
}

// Plays a scripted link, unite or parting for one viewer; any name other than the first two is a
// parting. In the step's ids -1 stands for the viewer: with own id 7, a unite of -1 and 50 makes 7
// the host of 50.
bool CZonePlayers::RunUniteStep(int nConnection, View& v, const Step& step) {
    const int32_t own = v.record.nUnique;
    const auto idOf = [&](int32_t id) { return id == -1 ? own : id; };
    const auto known = [&](int32_t id) { return id == -1 || v.known.count(id) != 0; };
    if (step.strWhat == "link") {
        if (!known(step.nUnique))
            return true;
        std::vector<uint8_t> m = ZoneMessage(456, 16);
        m[8] = static_cast<uint8_t>(step.nKind);
        m[9] = static_cast<uint8_t>(step.nValue);
        PutZoneInt(m, 12, step.nUnique);
        return Send(nConnection, m, "SM_456");
    }
    const int32_t host = idOf(step.nUnique);
    const int32_t joining = idOf(step.nTarget);
    if (step.strWhat == "unite") {
        // The state changes come before the visibility check, so they hold even when no message is
        // sent.
        if (step.nUnique == -1 || step.nTarget == -1) {
            v.nUnitedWith = step.nUnique == -1 ? joining : host;
            v.bUniteHost = step.nUnique == -1;
        }
        // A joining bot moves to the host's cell, whether that is a bot or the viewer; with any
        // other host it stays where it is.
        if (Bot* bot = FindBot(v, joining); bot != nullptr) {
            if (const Bot* h = FindBot(v, host); h != nullptr)
                bot->nCell = h->nCell;
            else if (host == own)
                bot->nCell = v.nCell;
        }
        if (!known(step.nUnique) || !known(step.nTarget))
            return true;
        return Send(nConnection, UniteMessage(host, joining), "SM_325");
    }
    // Both sides land on the step's cell, and the viewer, if it is one of them, is free again.
    for (int32_t id : {step.nUnique, step.nTarget}) {
        if (id == -1) {
            v.nCell = step.nCell;
            v.nUnitedWith = -1;
        } else if (Bot* bot = FindBot(v, id); bot != nullptr) {
            bot->nCell = step.nCell;
        }
    }
    if (!known(step.nUnique) || !known(step.nTarget))
        return true;
    return Send(nConnection, PartMessage(host, joining, step.nCell), "SM_327");
}
