// The zone's character-state steps: a state switched on a character
// (SM_335), a player's skill aura (SM_410), a player's death (SM_312), an
// NPC's death (SM_321), the own class change (SM_357) and the ammunition's
// values (SM_417).
#include "ZoneFile.h"
#include "ZoneMessage.h"
#include "ZoneNpcs.h"

#include <sstream>
#include <string>

namespace {

// An id word: "self" or a number not below 0.
bool IsIdWord(const std::string& word) {
    int v = 0;
    return word == "self" || ParseZoneInt(word, 0, 0x7FFFFFFF, v, 0);
}

// std::stol throws on a word that is not a number, so the word must have passed IsIdWord first.
int32_t IdOf(const std::string& word, int32_t nSelf) {
    return word == "self" ? nSelf : static_cast<int32_t>(std::stol(word));
}

} // namespace

// A name added here also needs a branch in ParseStateStep, which otherwise rejects it, and one in
// RunStateStep, which otherwise sends it as ammo.
bool CZoneNpcs::IsStateStep(const std::string& strWhat) {
    return strWhat == "charstate" || strWhat == "aura" || strWhat == "playerdie" || strWhat == "npcdie" ||
           strWhat == "job" || strWhat == "ammo";
}

// Only checks the words: the numbers parsed into v are thrown away, and the arguments are kept as
// text in step.strText for RunStateStep to convert again. The arguments start at w[3], after the
// time in w[1] and the step's name in w[2]. In each branch the size test comes first, so no
// missing word is read.
bool CZoneNpcs::ParseStateStep(const std::vector<std::string>& w, Step& step) {
    int v = 0;
    bool ok = false;
    if (step.strWhat == "charstate") {
        // charstate <category> <npc kind>|-1 <id>|self <code> <switch> [<value>]
        ok = (w.size() == 8 || w.size() == 9) && ParseZoneInt(w[3], 0, 255, v) &&
             ParseZoneInt(w[4], -1, 0x7FFFFFFF, v) && IsIdWord(w[5]) &&
             ParseZoneInt(w[6], -0x7FFFFFFF, 0x7FFFFFFF, v) && ParseZoneInt(w[7], 0, 255, v) &&
             (w.size() == 8 || ParseZoneInt(w[8], -0x7FFFFFFF, 0x7FFFFFFF, v));
    } else if (step.strWhat == "aura") {
        // aura <id>|self <skill> <switch>
        ok =
            w.size() == 6 && IsIdWord(w[3]) && ParseZoneInt(w[4], 0, 255, v) && ParseZoneInt(w[5], 0, 255, v);
    } else if (step.strWhat == "playerdie") {
        ok = w.size() == 4 && IsIdWord(w[3]);
    } else if (step.strWhat == "npcdie") {
        ok = w.size() == 5 && ParseZoneInt(w[3], 0, 0x7FFFFFFF, v) && ParseZoneInt(w[4], 0, 0x7FFFFFFF, v);
    } else if (step.strWhat == "job") {
        ok = w.size() == 4 && ParseZoneInt(w[3], 0, 255, v);
    } else if (step.strWhat == "ammo") {
        // ammo <upgrade level> <durability>
        ok = w.size() == 5 && ParseZoneInt(w[3], 0, 255, v) && ParseZoneInt(w[4], 0, 255, v);
    }
    if (!ok)
        return false;
    // Joins the arguments with single blanks: the words from w[3] on, "1 -1 self 40 1", become
    // exactly that text. It appends, so strText must be empty on entry.
    for (size_t i = 3; i < w.size(); ++i)
        step.strText += (i > 3 ? " " : "") + w[i];
    return true;
}

// Relies on ParseStateStep having accepted the step: the words are indexed and converted here
// without further checks, and std::stoi would throw on a bad one. A "self" id becomes the viewing
// character's.
bool CZoneNpcs::RunStateStep(const View& v, const Step& step, const Sender& send) {
    // Splitting the text again moves each index down by three: what was w[3] in ParseStateStep is
    // w[0] here.
    std::istringstream in(step.strText);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
        w.push_back(word);
    if (step.strWhat == "charstate") {
        std::vector<uint8_t> m = ZoneMessage(335, 32);
        // The parser limited this word to 0..255, so the cast to a byte loses nothing.
        m[8] = static_cast<uint8_t>(std::stoi(w[0]));
        PutZoneInt(m, 12, std::stoi(w[1]));
        PutZoneInt(m, 16, IdOf(w[2], v.nCharacter));
        PutZoneInt(m, 20, std::stoi(w[3]));
        m[24] = static_cast<uint8_t>(std::stoi(w[4]));
        // The value is optional: a step line of 8 words leaves 5 here and sends 0, one of 9 leaves
        // 6 and sends w[5].
        PutZoneInt(m, 28, w.size() > 5 ? std::stoi(w[5]) : 0);
        return send(m, "SM_335");
    }
    if (step.strWhat == "aura") {
        std::vector<uint8_t> m = ZoneMessage(410, 16);
        PutZoneInt(m, 8, IdOf(w[0], v.nCharacter));
        m[12] = static_cast<uint8_t>(std::stoi(w[1]));
        m[13] = static_cast<uint8_t>(std::stoi(w[2]));
        return send(m, "SM_410");
    }
    if (step.strWhat == "playerdie") {
        std::vector<uint8_t> m = ZoneMessage(312, 12);
        PutZoneInt(m, 8, IdOf(w[0], v.nCharacter));
        return send(m, "SM_312");
    }
    if (step.strWhat == "npcdie") {
        std::vector<uint8_t> m = ZoneMessage(321, 20);
        PutZoneInt(m, 8, std::stoi(w[0]));
        PutZoneInt(m, 12, std::stoi(w[1]));
        return send(m, "SM_321");
    }
    if (step.strWhat == "job") {
        std::vector<uint8_t> m = ZoneMessage(357, 12);
        m[8] = static_cast<uint8_t>(std::stoi(w[0]));
        return send(m, "SM_357");
    }
    // What is left is ammo; both values were limited to a byte by the parser.
    std::vector<uint8_t> m = ZoneMessage(417, 12);
    m[8] = static_cast<uint8_t>(std::stoi(w[0]));
    m[9] = static_cast<uint8_t>(std::stoi(w[1]));
    return send(m, "SM_417");
}
