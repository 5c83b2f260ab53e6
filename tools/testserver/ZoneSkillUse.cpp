// A character's skill use (CM_376) answered with SM_377.
#include "ZoneMessage.h"
#include "ZonePlayers.h"

namespace {

// The leap skills: their target field is the landing cell.
bool ZoneIsLeapSkill(int32_t nSkill) {
    switch (nSkill) {
    case 5:
    case 15:
    case 32:
    case 50:
    case 82:
    case 262:
    case 361:
    case 403:
        return true;
    default:
        return false;
    }
}

} // namespace

// A true return does not mean the skill was played: an unknown or not yet arrived connection and a
// bad landing cell also return true, with nothing sent and bPlayed false.
bool CZonePlayers::UseSkill(int nConnection, int32_t nSkill, int32_t nKindOrCell, int32_t nTarget,
                            bool& bPlayed) {
    bPlayed = false;
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    View& v = it->second;
    const bool leap = ZoneIsLeapSkill(nSkill);
    const int cells = m_nWidth * m_nWidth;
    // Checked before anything is sent, because a leap's cell becomes the character's own position
    // below.
    if (leap && (nKindOrCell < 0 || nKindOrCell >= cells))
        return true;
    bPlayed = nSkill != m_nRefusedSkill;
    // +8 outcome, +12 skill, +16 caster, +20 its NPC kind (-1), +24 target,
    // +28 the target's NPC kind or the landing cell.
    std::vector<uint8_t> m = ZoneMessage(377, 32);
    // A refused skill is still announced, with outcome 1, but the caster does not move.
    m[8] = bPlayed ? 0 : 1;
    PutZoneInt(m, 12, nSkill);
    PutZoneInt(m, 16, v.record.nUnique);
    PutZoneInt(m, 20, -1);
    // A leap names no target. Otherwise any negative target, such as -5, becomes the caster
    // itself.
    PutZoneInt(m, 24, leap ? -1 : nTarget < 0 ? v.record.nUnique : nTarget);
    PutZoneInt(m, 28, nKindOrCell);
    if (bPlayed && leap)
        v.nCell = nKindOrCell;
    return SendToWatchers(nConnection, v, m, "SM_377");
}

bool CZonePlayers::RunSkillStep(int nConnection, View& v, const Step& step) {
    Bot* bot = FindBot(v, step.nUnique);
    // A bot this player does not know yet is skipped, and its cell stays unchanged too.
    if (bot == nullptr || v.known.count(step.nUnique) == 0)
        return true;
    // Here the step's cell decides on a leap, not the skill list: 0 or more is a landing cell.
    const bool leap = step.nCell >= 0;
    std::vector<uint8_t> m = ZoneMessage(377, 32);
    PutZoneInt(m, 12, step.nValue);
    PutZoneInt(m, 16, step.nUnique);
    PutZoneInt(m, 20, -1);
    // Only -1 stands for the viewing player here; other values go out as given.
    PutZoneInt(m, 24, leap ? -1 : step.nTarget == -1 ? v.record.nUnique : step.nTarget);
    PutZoneInt(m, 28, leap ? step.nCell : step.nKind);
    if (leap)
        bot->nCell = step.nCell;
    return Send(nConnection, m, "SM_377");
}
