/*
 * Loads a script of bots and timed steps from a zone file and plays it to each connected client,
 * while also relaying the real players to one another. Load fills the shared bot list, step list
 * and settings. Enter then gives a connection its own view with a copy of the bots, and Arrive
 * starts that view's clocks. After that, Tick runs the due steps, the chatter and the walks, and
 * Move checks the client's own steps. Each view keeps a set of ids its client has been told about,
 * and the refresh methods compare that set with the distances to send arrivals and departures.
 * Leave drops the view and tells the clients that knew the player.
 */
#include "ZonePlayers.h"
#include "ZoneFile.h"
#include "ZoneMessage.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

constexpr int kMoveCells = 3; // the farthest accepted step from the last accepted cell
constexpr int kArrivalSize = 164;

// The type goes in low byte first, so 260 (0x0104) becomes 04 01. The remaining bytes are zero,
// and callers rely on that for the fields they don't set and for ending short texts. The size must
// be at least 2.
std::vector<uint8_t> PlayerMessage(uint16_t wType, size_t nSize) {
    std::vector<uint8_t> m(nSize, 0);
    m[0] = static_cast<uint8_t>(wType & 0xFF);
    m[1] = static_cast<uint8_t>(wType >> 8);
    return m;
}

// The common fields of an arrival: id, cell, the first 52 bytes of the
// entry (name, class step, body, class, looks, six part items), guild,
// level, the standard variant and the part levels.
struct ArrivalFields {
    int32_t nUnique;
    int nCell;
    // Borrowed, and read only up to nNameLen, so it needs no terminating zero.
    const char* pName;
    size_t nNameLen;
    int nClassStep, nBody, nJob;
    uint32_t dwStyle; // face bits 0..4, hair style 5..9, hair colour 10..14
    // Must point to six codes, since BuildArrival reads exactly that many.
    const int32_t* pItems;
    const uint8_t* pPartLevels; // null: 0
    int32_t nGuild;
    int nLevel;
};

// Writes fields at fixed offsets into a zeroed buffer. The bot overload of ArrivalOf patches its
// special states over the result, so the values set here are the defaults.
std::vector<uint8_t> BuildArrival(const ArrivalFields& f) {
    std::vector<uint8_t> m = PlayerMessage(260, kArrivalSize);
    PutZoneInt(m, 8, f.nUnique);
    PutZoneInt(m, 12, f.nCell);
    // Eleven bytes at most end at offset 30, which leaves byte 31 zero as the terminator before
    // the class step at 32.
    std::memcpy(m.data() + 20, f.pName, std::min<size_t>(f.nNameLen, 11));
    PutZoneInt(m, 32, f.nClassStep);
    PutZoneInt(m, 36, f.nBody);
    PutZoneInt(m, 40, f.nJob);
    // The shift binds before the mask. A style of 1091 (face 3, hair style 2, hair colour 1, that
    // is 3 + 2*32 + 1*1024) gives 2 here, then 1, then 3.
    m[44] = static_cast<uint8_t>(f.dwStyle >> 5 & 31);
    m[45] = static_cast<uint8_t>(f.dwStyle >> 10 & 31);
    m[46] = static_cast<uint8_t>(f.dwStyle & 31);
    for (int k = 0; k < 6; ++k)
        PutZoneInt(m, 48 + 4 * static_cast<size_t>(k), f.pItems[k]);
    // Zero cannot mean "none" here, because the zone file accepts 0 as a partner id.
    PutZoneInt(m, 108, -1); // no unite partner
    m[136] = 0;             // the standard billboards
    m[139] = 1;             // direction
    PutZoneInt(m, 140, f.nGuild);
    // SendArrival reads the level back from this offset for its check message, so the two must
    // change together.
    m[152] = static_cast<uint8_t>(f.nLevel);
    m[153] = 100;
    for (int k = 0; k < 6; ++k)
        m[154 + static_cast<size_t>(k)] = f.pPartLevels != nullptr ? f.pPartLevels[k] : 0;
    return m;
}

} // namespace

// Bots and steps are gathered in local lists and replace the members only once the whole file has
// passed. The plain settings and the blocked cells are written as their lines are read.
bool CZonePlayers::Load(const std::string& path, std::string& error) {
    std::vector<Bot> bots;
    std::vector<Step> steps;
    const bool bRead =
        ForEachZoneLine(path, error, [&](const std::string& where, const std::vector<std::string>& w) {
            if (w.empty())
                return true;
            // Turns "x,z" into one cell number, row by row: with a width of 256, "10,3" is 3 * 256
            // + 10 = 778. Both parts are bounded by the same width, so the map is square. The
            // width in force at this moment is used, so the map line has to stand before any line
            // that names a cell.
            auto cellOf = [&](const std::string& text, int& cell) {
                const size_t comma = text.find(',');
                int x = 0, z = 0;
                if (comma == std::string::npos ||
                    !ParseZoneInt(text.substr(0, comma), 0, m_nWidth - 1, x, 0) ||
                    !ParseZoneInt(text.substr(comma + 1), 0, m_nWidth - 1, z, 0))
                    return false;
                cell = z * m_nWidth + x;
                return true;
            };
            if (w[0] == "map" && w.size() == 3) {
                // Checked by the NPC reader; the width bounds the cells here.
                if (!ParseZoneInt(w[1], 0, 127, m_nMap, 0) || !ParseZoneInt(w[2], 2, 1024, m_nWidth, 0)) {
                    error = where + "map <number 0..127> <width 2..1024>";
                    return false;
                }
            } else if (w[0] == "patrol" && w.size() == 2) {
                if (!ParseZoneInt(w[1], 100, 600000, m_nWalkMs, 0)) {
                    error = where + "patrol <milliseconds 100..600000>";
                    return false;
                }
            } else if (w[0] == "block") {
                for (size_t i = 1; i < w.size(); ++i) {
                    int cell = 0;
                    if (!cellOf(w[i], cell)) {
                        error = where + "block <x>,<z> ...: " + w[i] + " is not a cell of the map";
                        return false;
                    }
                    m_Blocked.insert(cell);
                }
            } else if (w[0] == "bot" && w.size() >= 7) {
                Bot bot;
                if (!ParseZoneInt(w[1], 0, 0x7FFFFFFF, bot.nUnique, 0) ||
                    !ParseZoneInt(w[3], 0, 51, bot.nJob, 0) || !ParseZoneInt(w[4], 0, 1, bot.nBody, 0) ||
                    !ParseZoneInt(w[5], 1, 255, bot.nLevel, 0) || !cellOf(w[6], bot.nCell)) {
                    error = where + "bot <id> <name> <class 0..51> <body 0..1> <level 1..255> <x>,<z> ...";
                    return false;
                }
                // The length limit counts bytes after the conversion. A Korean syllable takes two
                // bytes in this code page, so five of them fit (10 bytes) and six do not.
                bot.strName = plat::Cp949FromUtf8(w[2].c_str());
                if (bot.strName.size() > 11) {
                    error = where + "the name " + w[2] + " is longer than 11 bytes";
                    return false;
                }
                for (size_t i = 7; i < w.size(); ++i) {
                    if (w[i] == "riding") {
                        bot.bRiding = true;
                    } else if (w[i] == "dead") {
                        bot.bDead = true;
                    } else if (w[i] == "transparent") {
                        bot.bTransparent = true;
                    } else if (w[i] == "combatflag") {
                        bot.bCombatFlag = true;
                    } else if (w[i] == "unites") {
                        bot.bUnites = true;
                    } else if (w[i] == "unite" && i + 1 < w.size() &&
                               ParseZoneInt(w[i + 1], 0, 0x7FFFFFFF, bot.nPartner, 0)) {
                        // Steps over the number that the condition has already parsed. Without a
                        // valid number the condition fails, and the word ends up in the unknown
                        // word error below.
                        ++i;
                    } else if (w[i] == "guild" && i + 1 < w.size() &&
                               ParseZoneInt(w[i + 1], -1, 0x7FFFFFFF, bot.nGuild, 0)) {
                        ++i;
                    } else if (w[i] == "items" && i + 1 < w.size()) {
                        std::istringstream codes(w[++i]);
                        int k = 0;
                        for (std::string code; std::getline(codes, code, ',');) {
                            // The count is tested before the parse writes to nItems[k], so a
                            // seventh code is refused without touching memory past the array.
                            if (k >= 6 || !ParseZoneInt(code, 0, 0x7FFFFFFF, bot.nItems[k], 0)) {
                                error = where + "items: at most six item codes";
                                return false;
                            }
                            ++k;
                        }
                    } else if (w[i] == "route") {
                        // Takes every remaining word as a cell, so route has to be the last option
                        // on a bot line.
                        for (++i; i < w.size(); ++i) {
                            int cell = 0;
                            if (!cellOf(w[i], cell)) {
                                error = where + "route point " + w[i] + " is not a cell of the map";
                                return false;
                            }
                            bot.route.push_back(cell);
                        }
                    } else {
                        error = where + "unknown word " + w[i];
                        return false;
                    }
                }
                // Closing the loop lets WalkBot simply wrap its index: a bot at cell 5 with route
                // 6, 7 gets 6, 7, 5 and walks that circle for good. An empty route stays empty,
                // which marks a bot that stands still.
                if (!bot.route.empty())
                    bot.route.push_back(bot.nCell); // back to the start
                // FindBot and the sets of known ids go by id alone, so two bots sharing one could
                // not be told apart.
                if (std::any_of(bots.begin(), bots.end(),
                                [&](const Bot& b) { return b.nUnique == bot.nUnique; })) {
                    error = where + "bot id " + w[1] + " is used twice";
                    return false;
                }
                bots.push_back(bot);
            } else if (w[0] == "tameresult" && w.size() == 2) {
                if (!ParseZoneInt(w[1], 1, 6, m_nTameResult, 0)) {
                    error = where + "tameresult <1..6>";
                    return false;
                }
            } else if (w[0] == "playerhits" && w.size() >= 2) {
                // Several words may share one line, and each only switches its option on.
                for (size_t i = 1; i < w.size(); ++i) {
                    if (w[i] == "old358") {
                        m_bOldHitAnswer = true;
                    } else if (w[i] == "strikeback") {
                        m_bBotsStrikeBack = true;
                    } else if (w[i] != "npc358") { // npc358: read by CZoneNpcs
                        error = where + "playerhits old358|strikeback|npc358 ...";
                        return false;
                    }
                }
            } else if (w[0] == "skillrefused" && w.size() == 2) {
                if (!ParseZoneInt(w[1], 0, 65535, m_nRefusedSkill, 0)) {
                    error = where + "skillrefused <0..65535>";
                    return false;
                }
            } else if (w[0] == "friendsearch" && w.size() == 2) {
                if (!ParseZoneInt(w[1], 0, 255, m_nFriendSearch, 0)) {
                    error = where + "friendsearch <0..255>";
                    return false;
                }
            } else if (w[0] == "botstep" && w.size() >= 3 && IsItemStep(w[2])) {
                // Item steps, like the other special kinds below, have to be tried before the last
                // botstep branch, which takes any line of four or more words and rejects the kinds
                // it doesn't know.
                Step step;
                if (!ParseItemStep(w, step)) {
                    error = where +
                            "botstep <ms> wear <id> <item code> <level> | takeoff <id> <item code> | itemoff "
                            "<id> <item code> <serial>";
                    return false;
                }
                steps.push_back(step);
            } else if (w[0] == "botstep" && w.size() >= 4 &&
                       (w[2] == "strike" || w[2] == "npchit" || w[2] == "react")) {
                Step step;
                step.strWhat = w[2];
                // Self is stored as -1, which no written id can equal because the accepted range
                // starts at 0. A failed parse may leave a value in id, but the whole step is then
                // thrown away.
                const auto idOrSelf = [](const std::string& text, int32_t& id) {
                    if (text == "self") {
                        id = -1;
                        return true;
                    }
                    int v = 0;
                    const bool ok = ParseZoneInt(text, 0, 0x7FFFFFFF, v, 0);
                    id = v;
                    return ok;
                };
                // The checks are chained with && so that each branch tests the word count before
                // it reads the later words. Getting here guarantees only four words, so reordering
                // the chain could read past the end of the line.
                bool ok = ParseZoneInt(w[1], 0, 3600000, step.nAtMs, 0);
                if (step.strWhat == "strike") {
                    int damage = 0;
                    ok = ok && (w.size() == 6 || (w.size() == 7 && w[6] == "critical")) &&
                         ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique, 0) && idOrSelf(w[4], step.nTarget) &&
                         ParseZoneInt(w[5], -100000, 100000, damage, 0);
                    step.nValue = damage;
                    step.nExtra = w.size() == 7 ? 1 : 0;
                } else if (step.strWhat == "npchit") {
                    int kind = 0, npc = 0, damage = 0;
                    ok = ok && w.size() == 7 && ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique, 0) &&
                         ParseZoneInt(w[4], 0, 0x7FFFFFFF, kind, 0) &&
                         ParseZoneInt(w[5], 0, 0x7FFFFFFF, npc, 0) &&
                         ParseZoneInt(w[6], -100000, 100000, damage, 0);
                    // The step's fields change meaning with its kind. For npchit, nUnique is the
                    // attacker, nExtra the NPC's kind, nTarget its id and nValue the damage; for
                    // strike, nExtra is the critical mark instead.
                    step.nExtra = kind;
                    step.nTarget = npc;
                    step.nValue = damage;
                } else {
                    int kind = 0, flag = 0;
                    ok = ok && w.size() == 6 && idOrSelf(w[3], step.nUnique) &&
                         ParseZoneInt(w[4], 0, 255, kind, 0) && ParseZoneInt(w[5], 0, 255, flag, 0);
                    step.nExtra = kind;
                    step.nValue = flag;
                }
                if (!ok) {
                    error = where + "botstep <ms> strike <id> <target id>|self <damage> [critical] | npchit "
                                    "<attacker id> "
                                    "<npc kind> <npc id> <damage> | react <id>|self <kind> <flag>";
                    return false;
                }
                steps.push_back(step);
            } else if (w[0] == "botstep" && w.size() >= 3 && w[2] == "npcblow") {
                // A player's hit on an NPC by its cell (SM_294).
                Step step;
                step.strWhat = w[2];
                int damage = 0;
                // The word count comes first, since this branch guarantees only three words and
                // the tests after it read up to the seventh.
                if ((w.size() != 7 && (w.size() != 8 || w[7] != "critical")) ||
                    !ParseZoneInt(w[1], 0, 3600000, step.nAtMs, 0) ||
                    !ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique, 0) ||
                    !ParseZoneInt(w[4], 0, 0x7FFFFFFF, step.nTarget, 0) || !cellOf(w[5], step.nCell) ||
                    !ParseZoneInt(w[6], -100000, 100000, damage, 0)) {
                    error = where + "botstep <ms> npcblow <attacker id> <npc id> <x>,<z> <damage> [critical]";
                    return false;
                }
                step.nValue = damage;
                step.nExtra = w.size() == 8 ? 1 : 0;
                steps.push_back(step);
            } else if (w[0] == "botstep" && w.size() >= 3 && w[2] == "skill") {
                // A bot's skill use (SM_377): the code, then the target's NPC
                // kind (-1 a player) and id (or self), or a leap's landing cell.
                Step step;
                step.strWhat = w[2];
                int kind = -1;
                // A comma in the fifth argument word tells a landing cell from a kind: "12,40" is
                // read as a cell and leaves the kind at -1, "-1" also leaves it there, and "300"
                // becomes kind 300.
                const bool leapCell = w.size() == 7 && w[5].find(',') != std::string::npos;
                if (w.size() != 7 || !ParseZoneInt(w[1], 0, 3600000, step.nAtMs, 0) ||
                    !ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique, 0) ||
                    !ParseZoneInt(w[4], 0, 65535, step.nValue, 0) ||
                    !(leapCell ? cellOf(w[5], step.nCell)
                               : w[5] == "-1" || ParseZoneInt(w[5], 0, 649, kind, 0)) ||
                    !(w[6] == "self" || w[6] == "-1" || ParseZoneInt(w[6], 0, 0x7FFFFFFF, step.nTarget, 0))) {
                    error = where +
                            "botstep <ms> skill <bot id> <code> <target kind>|-1|<x>,<z> <target id>|self";
                    return false;
                }
                step.nKind = kind;
                // The condition above accepts these two words without parsing them, so the target
                // has not been set yet.
                if (w[6] == "self" || w[6] == "-1")
                    step.nTarget = -1;
                steps.push_back(step);
            } else if (w[0] == "botstep" && w.size() >= 3 && w[2] == "cast") {
                // A skill motion (SM_341): the actor and the target, each an
                // NPC kind or -1 for a player, and an id or self.
                Step step;
                step.strWhat = w[2];
                // "-1" is matched as text because the number range starts at 0. The default of v
                // then supplies the -1.
                const auto kindOf = [](const std::string& text, int32_t& kind) {
                    int v = -1;
                    const bool ok = text == "-1" || ParseZoneInt(text, 0, 0x7FFFFFFF, v, 0);
                    kind = v;
                    return ok;
                };
                const auto idOf = [](const std::string& text, int32_t& id) {
                    int v = -1;
                    const bool ok = text == "self" || ParseZoneInt(text, 0, 0x7FFFFFFF, v, 0);
                    id = v;
                    return ok;
                };
                // A cast needs two kinds, so the actor's goes into nExtra and the target's into
                // nKind, with their ids in nUnique and nTarget.
                if (w.size() != 7 || !ParseZoneInt(w[1], 0, 3600000, step.nAtMs, 0) ||
                    !kindOf(w[3], step.nExtra) || !idOf(w[4], step.nUnique) || !kindOf(w[5], step.nKind) ||
                    !idOf(w[6], step.nTarget)) {
                    error = where + "botstep <ms> cast <actor kind>|-1 <actor id>|self <target kind>|-1 "
                                    "<target id>|self";
                    return false;
                }
                steps.push_back(step);
            } else if (w[0] == "botstep" && w.size() >= 5 &&
                       (w[2] == "unite" || w[2] == "part" || w[2] == "link")) {
                Step step;
                step.strWhat = w[2];
                const auto idOrSelf = [](const std::string& text, int32_t& id) {
                    int v = -1;
                    const bool ok = text == "self" || ParseZoneInt(text, 0, 0x7FFFFFFF, v, 0);
                    id = v;
                    return ok;
                };
                bool ok = ParseZoneInt(w[1], 0, 3600000, step.nAtMs, 0);
                // A link keeps its 0 or 1 in nKind and does not accept self. The other two need
                // two different characters, and since self is -1 on both sides, "self self" is
                // refused by the same comparison. Only part carries a sixth word, the cell.
                if (step.strWhat == "link")
                    ok = ok && w.size() == 6 && ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique, 0) &&
                         ParseZoneInt(w[4], 0, 1, step.nKind, 0) &&
                         ParseZoneInt(w[5], 0, 255, step.nValue, 0);
                else
                    ok = ok && w.size() == (step.strWhat == "part" ? 6u : 5u) &&
                         idOrSelf(w[3], step.nUnique) && idOrSelf(w[4], step.nTarget) &&
                         step.nUnique != step.nTarget &&
                         (step.strWhat == "unite" || cellOf(w[5], step.nCell));
                if (!ok) {
                    error =
                        where +
                        "botstep <ms> unite <host id>|self <joining id>|self | part <host id>|self <joining "
                        "id>|self <x>,<z> | link <id> 0|1 <value>";
                    return false;
                }
                steps.push_back(step);
            } else if (w[0] == "botstep" && w.size() >= 4) {
                // The remaining kinds share one check of word count, time and bot id, and then
                // each parses its own extra words.
                Step step;
                step.strWhat = w[2];
                const bool bValue =
                    step.strWhat == "state" || step.strWhat == "variant" || step.strWhat == "head";
                const bool bPlain = step.strWhat == "reset" || step.strWhat == "leave";
                const bool bRide = step.strWhat == "mount" || step.strWhat == "dismount";
                const bool bMode = step.strWhat == "mode";
                const bool bSay = step.strWhat == "say";
                // Counts include "botstep", the time, the kind and the id, so "botstep 500 state 7
                // 3" has five. The count for say is not used, as its text may run to any number of
                // words.
                const size_t words = bValue ? 5u : bRide ? 7u : bMode ? 6u : 4u;
                // A kind matching none of the flags fails here, so a misspelt step is reported
                // instead of being passed over as a line for the NPCs.
                bool ok = (bValue || bPlain || bRide || bMode || bSay) &&
                          (bSay ? w.size() >= 5 : w.size() == words) &&
                          ParseZoneInt(w[1], 0, 3600000, step.nAtMs, 0) &&
                          ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique, 0);
                if (ok && bValue)
                    ok = ParseZoneInt(w[4], 0, 0xFFFF, step.nValue, 0);
                // Mount lists the horse before the cell and dismount lists the cell first, but
                // both fill the same fields: nValue the kind, nOther the id, nCell the cell.
                if (ok && step.strWhat == "mount")
                    ok = ParseZoneInt(w[4], 0, 649, step.nValue, 0) &&
                         ParseZoneInt(w[5], 0, 0x7FFFFFFF, step.nOther, 0) && cellOf(w[6], step.nCell);
                if (ok && step.strWhat == "dismount")
                    ok = cellOf(w[4], step.nCell) && ParseZoneInt(w[5], 0, 649, step.nValue, 0) &&
                         ParseZoneInt(w[6], 0, 0x7FFFFFFF, step.nOther, 0);
                if (ok && bSay) {
                    std::string text;
                    // The words are joined again with single spaces before the text is converted
                    // as a whole.
                    for (size_t k = 4; k < w.size(); ++k)
                        text += (k > 4 ? " " : "") + w[k];
                    step.strText = plat::Cp949FromUtf8(text);
                }
                // The text comparison limits the value to exactly 1 or 15; the range in the parse
                // alone would let 2 to 14 through.
                if (ok && bMode)
                    ok = (w[4] == "1" || w[4] == "15") && ParseZoneInt(w[4], 1, 15, step.nValue, 0) &&
                         ParseZoneInt(w[5], 0, 1, step.nKind, 0);
                if (!ok) {
                    error =
                        where +
                        "botstep <ms> state|variant|head <id> <value> | reset|leave <id> | mount <id> "
                        "<horse kind> <horse id> <x>,<z> | dismount <id> <x>,<z> <new kind> <new id> | mode "
                        "<id> 1|15 0|1 | say <id> <text>";
                    return false;
                }
                steps.push_back(step);
            }
            // Other lines are the NPCs'.
            return true;
        });
    if (!bRead)
        return false;
    // Looks in the local list, since m_Bots still holds the earlier content. Running after the
    // whole file is read allows a botstep to stand above the line of its bot.
    const auto isBot = [&](int32_t id) {
        return std::any_of(bots.begin(), bots.end(), [&](const Bot& b) { return b.nUnique == id; });
    };
    for (const Step& step : steps) {
        // A blow on an NPC may name any attacker (the client asks about one
        // it does not know); a skill motion may name any character.
        const bool bPair = step.strWhat == "unite" || step.strWhat == "part";
        // Here -1 means that nothing is wrong. It doubles as the stored form of self, which is why
        // self is skipped before each lookup. For a pair, the first id is checked before the
        // second.
        const int32_t unknown = step.strWhat == "npchit" || step.strWhat == "cast"    ? -1
                                : step.nUnique != -1 && !isBot(step.nUnique)          ? step.nUnique
                                : bPair && step.nTarget != -1 && !isBot(step.nTarget) ? step.nTarget
                                                                                      : -1;
        if (unknown != -1) {
            error = path + ": a botstep names unknown bot " + std::to_string(unknown);
            return false;
        }
    }
    // Tick walks the list with one index and stops at the first step not yet due, so the times
    // must ascend. A stable sort keeps steps with equal times in file order, so two steps at 500
    // run as written.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.nAtMs < b.nAtMs; });
    // From here nothing can fail. Views that already exist keep the bot copies they were given by
    // Enter.
    m_Bots = std::move(bots);
    m_Steps = std::move(steps);
    return true;
}

// Builds the arrival of a real player. The two local arrays need to live only until BuildArrival
// returns, as it copies their values into the message.
std::vector<uint8_t> CZonePlayers::ArrivalOf(const CharacterRecord& r, int nCell) {
    int32_t items[6];
    uint8_t levels[6];
    for (int k = 0; k < 6; ++k) {
        items[k] = r.equipment[k].nItemCode;
        levels[k] = r.equipment[k].byAttr1;
    }
    // strnlen stops at the end of the array, so a name that fills szName without a terminating
    // zero is still measured correctly.
    return BuildArrival({r.nUnique, nCell, r.szName, strnlen(r.szName, sizeof(r.szName)), r.byClassStep,
                         r.byGender, r.byJob, r.dwAppearance, items, levels, r.nGuild, r.byLevel});
}

// Bots have no class step, style or part levels, so these go out as 0. The states from the bot
// line are then written over the standard message.
std::vector<uint8_t> CZonePlayers::ArrivalOf(const Bot& bot) const {
    std::vector<uint8_t> m =
        BuildArrival({bot.nUnique, bot.nCell, bot.strName.data(), bot.strName.size(), 0, bot.nBody, bot.nJob,
                      0, bot.nItems, nullptr, bot.nGuild, bot.nLevel});
    // Ids from 0 up count as a partner. This replaces the -1 that BuildArrival wrote.
    if (bot.nPartner >= 0) {
        m[92] = 1;
        PutZoneInt(m, 108, bot.nPartner);
    }
    if (bot.bRiding) {
        m[103] = 1; // the horse is out, ridden
        // Nine letters are copied without a terminator; the zeroed bytes from 121 on end the name.
        std::memcpy(m.data() + 112, "Nightmane", 9);
        m[124] = 1; // horse kind
        m[125] = 1; // tamed
    }
    if (bot.bDead)
        m[105] = 1;
    if (bot.bTransparent)
        m[137] = 1;
    if (bot.bCombatFlag)
        m[161] = 1;
    return m;
}

// Measures each axis on its own, so the range is a square and not a circle. With a width of 100,
// cells 505 and 808 are (5,5) and (8,8): 3 apart on both axes, and so near for nCells = 3.
bool CZonePlayers::IsNear(const View& v, int nCell, int nCells) const {
    // Cells are split with the width of the loaded map, so a view on another map is near to
    // nothing. Negative cells are ruled out before the division.
    if (v.nMap != m_nMap || v.nCell < 0 || nCell < 0)
        return false;
    const int dx = std::abs(nCell % m_nWidth - v.nCell % m_nWidth);
    const int dz = std::abs(nCell / m_nWidth - v.nCell / m_nWidth);
    return dx <= nCells && dz <= nCells;
}

// The result matters to the callers: a failed send to the connection being served mostly ends the
// call with false, while failures towards other connections are ignored so that one of them cannot
// stop the rest.
bool CZonePlayers::Send(int nConnection, std::vector<uint8_t> msg, const char* pszName) {
    return m_SendTo(nConnection, msg, pszName);
}

// The id, cell and level are read out of the finished message before it is moved away, so the
// check carries exactly the values the client was shown. Expects a message laid out by
// BuildArrival.
bool CZonePlayers::SendArrival(int nConnection, std::vector<uint8_t> arrival) {
    int32_t id = 0, cell = 0;
    std::memcpy(&id, arrival.data() + 8, sizeof(id));
    std::memcpy(&cell, arrival.data() + 12, sizeof(cell));
    const int level = arrival[152];
    if (!Send(nConnection, std::move(arrival), "SM_260"))
        return false;
    // Every shown player is checked: the client echoes the id, cell and
    // level back in CM_424.
    std::vector<uint8_t> check = PlayerMessage(423, 20);
    PutZoneInt(check, 8, id);
    PutZoneInt(check, 12, cell);
    PutZoneInt(check, 16, level);
    return Send(nConnection, check, "SM_423");
}

// A bot that has left counts as absent although it stays in the list. The pointer leads into this
// view's own copy and ends with the view, for instance on Leave or SetPosition.
CZonePlayers::Bot* CZonePlayers::FindBot(View& v, int32_t nUnique) {
    const auto it =
        std::find_if(v.bots.begin(), v.bots.end(), [&](const Bot& b) { return b.nUnique == nUnique; });
    return it == v.bots.end() || it->bGone ? nullptr : &*it;
}

const CZonePlayers::Bot* CZonePlayers::FindBotOf(int nConnection, int32_t nUnique) {
    const auto it = m_Views.find(nConnection);
    return it == m_Views.end() ? nullptr : FindBot(it->second, nUnique);
}

// Names are stored after conversion to the client's code page, so strName must be in the same
// bytes. Names are not checked for duplicates; the first present bot with a match is returned.
const CZonePlayers::Bot* CZonePlayers::FindBotNamed(int nConnection, const std::string& strName) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end())
        return nullptr;
    for (const Bot& b : it->second.bots)
        if (!b.bGone && b.strName == strName)
            return &b;
    return nullptr;
}

// Dropping any earlier view first means that entering again starts from a fresh one, and that the
// others are told the old one is gone. The player is not shown to others until Arrive.
void CZonePlayers::Enter(int nConnection, const CharacterRecord& record, int nMap, int nCell) {
    Leave(nConnection);
    View& v = m_Views[nConnection];
    v.record = record;
    v.bEntered = true;
    v.nMap = nMap;
    v.nCell = nCell;
    // A copy for each connection lets bots walk, leave and change state for one client without
    // affecting another.
    v.bots = m_Bots;
}

void CZonePlayers::SetPosition(int nConnection, int nMap, int nCell) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end())
        return;
    // The others forget the player until it arrives again.
    const CharacterRecord record = it->second.record;
    // Leave destroys the view that holds the record, so the copy taken above is what Enter gets.
    // The new view also has fresh bots at their starting cells, and its script waits for the next
    // Arrive.
    Leave(nConnection);
    Enter(nConnection, record, nMap, nCell);
}

// Brings the client's picture of the bots in line with their cells. kForgetCells must not be
// smaller than kAnnounceCells, or a bot between the two distances would arrive and depart on
// alternate calls.
bool CZonePlayers::RefreshBots(int nConnection, View& v) {
    for (Bot& bot : v.bots) {
        const bool bKnown = v.known.count(bot.nUnique) != 0;
        // A bot that has left is forgotten at any distance. Taking its id out of the known set
        // makes sure the departure is sent once.
        if (bKnown && (bot.bGone || !IsNear(v, bot.nCell, kForgetCells))) {
            v.known.erase(bot.nUnique);
            std::vector<uint8_t> leave = PlayerMessage(262, 20);
            PutZoneInt(leave, 8, bot.nUnique);
            if (!Send(nConnection, leave, "SM_262"))
                return false;
        } else if (!bKnown && !bot.bGone && IsNear(v, bot.nCell, kAnnounceCells)) {
            v.known.insert(bot.nUnique);
            if (!SendArrival(nConnection, ArrivalOf(bot)))
                return false;
        }
    }
    return true;
}

// Works in one direction only: it updates what the viewer sees of the other. Callers swap the
// arguments for the reverse view. The known set holds bot and player ids together.
void CZonePlayers::RefreshPair(int nViewer, View& viewer, const View& other) {
    const int32_t id = other.record.nUnique;
    const bool bKnown = viewer.known.count(id) != 0;
    // Both sides must have arrived. A viewer still loading gets no messages about others, and a
    // player still loading is not shown.
    const bool bThere = viewer.bArrived && other.bArrived && other.nMap == viewer.nMap;
    if (bKnown && (!bThere || !IsNear(viewer, other.nCell, kForgetCells))) {
        viewer.known.erase(id);
        std::vector<uint8_t> leave = PlayerMessage(262, 20);
        PutZoneInt(leave, 8, id);
        Send(nViewer, leave, "SM_262");
    } else if (!bKnown && bThere && IsNear(viewer, other.nCell, kAnnounceCells)) {
        viewer.known.insert(id);
        SendArrival(nViewer, ArrivalOf(other.record, other.nCell));
    }
}

// A repeated call does nothing, so the clocks are not restarted. Step times count from here: a
// step at 500 is due 500 ms after this arrival.
bool CZonePlayers::Arrive(int nConnection, uint64_t qwNowMs) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || it->second.bArrived)
        return true;
    View& v = it->second;
    // Has to be set before the loop, because RefreshPair shows nobody to or from a view that has
    // not arrived.
    v.bArrived = true;
    v.qwStartMs = qwNowMs;
    v.qwNextWalkMs = qwNowMs + static_cast<uint64_t>(m_nWalkMs);
    v.qwNextBotChatMs = qwNowMs + kBotChatMs;
    for (auto& [id, other] : m_Views) {
        if (id == nConnection)
            continue;
        RefreshPair(nConnection, v, other);
        RefreshPair(id, other, v);
    }
    return RefreshBots(nConnection, v);
}

// Moves the bot one route cell on, even when the client does not know it, so that it can walk into
// range. The caller runs RefreshBots afterwards to announce or forget it.
bool CZonePlayers::WalkBot(int nConnection, View& v, Bot& bot) {
    if (bot.route.empty() || bot.bGone)
        return true;
    const int from = bot.nCell;
    bot.nCell = bot.route[bot.nRouteAt];
    // Wraps at the end: with three cells, index 2 is followed by (2 + 1) % 3 = 0.
    bot.nRouteAt = (bot.nRouteAt + 1) % bot.route.size();
    // A united partner without a route of its own goes along.
    if (bot.nPartner >= 0) {
        // Only the partner's cell changes and no message is sent for it. The new cell counts in
        // later distance checks and arrivals.
        Bot* partner = FindBot(v, bot.nPartner);
        if (partner != nullptr && partner->route.empty())
            partner->nCell = bot.nCell;
    }
    // A cell written twice in a row in a route moves the bot nowhere, so it works as a pause of
    // one patrol period without a message.
    if (v.known.count(bot.nUnique) == 0 || from == bot.nCell)
        return true;
    std::vector<uint8_t> m = PlayerMessage(257, 20);
    PutZoneInt(m, 8, bot.nUnique);
    PutZoneInt(m, 12, bot.nCell);
    PutZoneInt(m, 16, bot.nCell);
    return Send(nConnection, m, "SM_257");
}

// Passes a step to the method for its kind. A step whose bot is gone or not shown returns true,
// because false would end the caller's loop. The first three groups go out before the bot lookup,
// as their ids may be self or belong to no bot.
bool CZonePlayers::RunStep(int nConnection, View& v, const Step& step) {
    if (step.strWhat == "strike" || step.strWhat == "npchit" || step.strWhat == "react" ||
        step.strWhat == "cast" || step.strWhat == "npcblow")
        return RunFightStep(nConnection, v, step);
    if (step.strWhat == "unite" || step.strWhat == "part" || step.strWhat == "link")
        return RunUniteStep(nConnection, v, step);
    if (step.strWhat == "skill")
        return RunSkillStep(nConnection, v, step);
    Bot* bot = FindBot(v, step.nUnique);
    if (bot == nullptr)
        return true;
    if (step.strWhat == "leave") {
        // The entry stays in the list, so pointers and loops over it remain valid, and later steps
        // for this bot find nothing. RefreshBots sends the departure if the client knew it.
        bot->bGone = true;
        return RefreshBots(nConnection, v);
    }
    // Handed on before the known check, so RunRideStep is also called for bots that the client has
    // not been shown.
    if (step.strWhat == "mount" || step.strWhat == "dismount" || step.strWhat == "mode")
        return RunRideStep(nConnection, v, *bot, step);
    if (v.known.count(bot->nUnique) == 0)
        return true;
    if (IsItemStep(step.strWhat))
        return RunItemStep(nConnection, *bot, step);
    // The pause counts from the step's scheduled time, not from the current tick: with a start of
    // 10000 and a step at 5000, chatter waits until at least 15000 + kBotChatMs. Taking the larger
    // value keeps a pause that already reaches further.
    if (step.strWhat == "say") {
        // A scripted line counts as the minute's chatter.
        v.qwNextBotChatMs =
            std::max(v.qwNextBotChatMs, v.qwStartMs + static_cast<uint64_t>(step.nAtMs) + kBotChatMs);
        return Say(nConnection, *bot, step.strText);
    }
    if (step.strWhat == "head") {
        std::vector<uint8_t> m = PlayerMessage(393, 16);
        PutZoneInt(m, 8, bot->nUnique);
        m[12] = static_cast<uint8_t>(step.nValue);
        return Send(nConnection, m, "SM_393");
    }
    // Byte 12 carries either the state itself or a marker: 255 says that a 16-bit variant follows
    // at offset 14, and 254 stands for the reset.
    std::vector<uint8_t> m = PlayerMessage(398, 16);
    PutZoneInt(m, 8, bot->nUnique);
    if (step.strWhat == "state") {
        m[12] = static_cast<uint8_t>(step.nValue);
    } else if (step.strWhat == "variant") {
        m[12] = 255;
        const uint16_t value = static_cast<uint16_t>(step.nValue);
        std::memcpy(m.data() + 14, &value, sizeof(value));
    } else { // reset
        m[12] = 254;
    }
    return Send(nConnection, m, "SM_398");
}

// Does nothing until the view has arrived. Steps run before chatter and walking, so a step due now
// affects both in the same tick.
bool CZonePlayers::Tick(int nConnection, uint64_t qwNowMs) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    View& v = it->second;
    // Catches up on every step that has come due, so a late tick skips none of them.
    while (v.nNextStep < m_Steps.size() &&
           v.qwStartMs + static_cast<uint64_t>(m_Steps[v.nNextStep].nAtMs) <= qwNowMs) {
        // The index moves on before the step runs, so a step whose send fails is not run a second
        // time.
        if (!RunStep(nConnection, v, m_Steps[v.nNextStep++]))
            return false;
    }
    if (!BotChatter(nConnection, v, qwNowMs))
        return false;
    if (qwNowMs < v.qwNextWalkMs)
        return true;
    // Counted from now instead of from the missed time, so a long gap between ticks leads to one
    // walk and not a burst of them.
    v.qwNextWalkMs = qwNowMs + static_cast<uint64_t>(m_nWalkMs);
    for (Bot& bot : v.bots)
        if (!WalkBot(nConnection, v, bot))
            return false;
    return RefreshBots(nConnection, v);
}

// Checks a step against the last accepted cell and answers the mover first. Only then are the
// other players told, and last the bots are refreshed around the new cell.
bool CZonePlayers::Move(int nConnection, int nDestination, int nWaypoint) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bEntered)
        return true;
    View& v = it->second;
    const int32_t id = v.record.nUnique;
    // Tested first so that the distance is worked out only for a cell on the map. With a width of
    // 100, a step from 505 to 808 (3 and 3) passes, while one to 509 (4 along x) is refused.
    const bool bInside = nDestination >= 0 && nDestination < m_nWidth * m_nWidth;
    const bool bClose = bInside && std::abs(nDestination % m_nWidth - v.nCell % m_nWidth) <= kMoveCells &&
                        std::abs(nDestination / m_nWidth - v.nCell / m_nWidth) <= kMoveCells;
    std::vector<uint8_t> reply = PlayerMessage(257, 20);
    PutZoneInt(reply, 8, id);
    // A refusal sends back the last accepted cell with 0 in the final field, and the view's cell
    // stays as it was.
    if (!bClose || m_Blocked.count(nDestination) != 0) {
        PutZoneInt(reply, 12, v.nCell);
        PutZoneInt(reply, 16, 0);
        return Send(nConnection, reply, "SM_257");
    }
    // Must come before the refreshes below, which measure from this cell.
    v.nCell = nDestination;
    PutZoneInt(reply, 12, nDestination);
    // A waypoint of 0 is sent as 1, so that an accepted step cannot look like a refusal.
    PutZoneInt(reply, 16, nWaypoint != 0 ? nWaypoint : 1);
    if (!Send(nConnection, reply, "SM_257"))
        return false;
    for (auto& [otherId, other] : m_Views) {
        if (otherId == nConnection)
            continue;
        // Noted before RefreshPair changes the set. Only a client that knew the mover before and
        // still does needs the relay: a new one has just had the cell in the arrival, and one that
        // lost sight has had the departure.
        const bool bKnew = other.known.count(id) != 0;
        RefreshPair(otherId, other, v);
        if (bKnew && other.known.count(id) != 0) {
            std::vector<uint8_t> relay = PlayerMessage(257, 20);
            PutZoneInt(relay, 8, id);
            PutZoneInt(relay, 12, nDestination);
            PutZoneInt(relay, 16, nDestination);
            Send(otherId, relay, "SM_257");
        }
        // The reverse direction: the mover may have come into or out of range of the other player.
        RefreshPair(nConnection, v, other);
    }
    return RefreshBots(nConnection, v);
}

// Relays the code to the clients that have been shown this player. The player itself gets no echo,
// unlike in Chat.
bool CZonePlayers::HeadTurn(int nConnection, uint8_t byCode) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    const int32_t id = it->second.record.nUnique;
    for (auto& [otherId, other] : m_Views) {
        if (otherId == nConnection || other.known.count(id) == 0)
            continue;
        std::vector<uint8_t> m = PlayerMessage(393, 16);
        PutZoneInt(m, 8, id);
        m[12] = byCode;
        Send(otherId, m, "SM_393");
    }
    return true;
}

// Copies exactly 64 bytes, so pText must have that many to read even for a short text. Others hear
// it only if they know the speaker, and the speaker gets the same message back last.
bool CZonePlayers::Chat(int nConnection, const uint8_t* pText) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    const int32_t id = it->second.record.nUnique;
    std::vector<uint8_t> m = PlayerMessage(266, 76);
    PutZoneInt(m, 8, id);
    std::memcpy(m.data() + 12, pText, 64);
    // The text fills bytes 12 to 75, so this overwrites its last byte to guarantee an ending; 63
    // bytes of text remain at most.
    m[75] = 0;
    for (const auto& [otherId, other] : m_Views)
        if (otherId != nConnection && other.known.count(id) != 0)
            Send(otherId, m, "SM_266");
    return Send(nConnection, m, "SM_266");
}

// Sends the arrival of an id the client asks about, without looking at the distance. Bots are
// tried before players, and an id that matches neither gets no reply and still returns true.
bool CZonePlayers::Answer(int nConnection, int32_t nUnique) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    View& v = it->second;
    if (Bot* bot = FindBot(v, nUnique); bot != nullptr && v.nMap == m_nMap) {
        // Recording the id lets a later refresh send the departure if the bot turns out to be too
        // far away.
        v.known.insert(nUnique);
        return SendArrival(nConnection, ArrivalOf(*bot));
    }
    for (const auto& [otherId, other] : m_Views) {
        if (otherId != nConnection && other.bArrived && other.record.nUnique == nUnique &&
            other.nMap == v.nMap) {
            v.known.insert(nUnique);
            return SendArrival(nConnection, ArrivalOf(other.record, other.nCell));
        }
    }
    return true;
}

void CZonePlayers::Leave(int nConnection) {
    // A united player parts from its partner before it goes.
    LeaveUnite(nConnection);
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end())
        return;
    // Copied out because erasing the view destroys the record, and the loop still needs the id.
    const int32_t id = it->second.record.nUnique;
    m_Views.erase(it);
    for (auto& [otherId, other] : m_Views) {
        // erase returns how many entries it removed, so 0 means that this client was not showing
        // the player and needs no departure.
        if (other.known.erase(id) == 0)
            continue;
        std::vector<uint8_t> leave = PlayerMessage(262, 20);
        PutZoneInt(leave, 8, id);
        Send(otherId, leave, "SM_262");
    }
}
