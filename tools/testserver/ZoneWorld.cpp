// The zone's world steps: the weather message, items on the ground, a
// notice text (SM_419, at most 12 bytes) and the own character's skill and
// state messages: a learned skill (SM_378), a forgotten skill (SM_409), a skill level (SM_421; level 0
// is the refusal) and a state switch (SM_401); a server message by number
// (SM_415); the banner's notices (SM_382 with its text as given, SM_420 with
// a name and a text), new stats (SM_318) and the own level (SM_313); the
// reward board (ZoneRewards.cpp).
#include "ZoneFile.h"
#include "ZoneMessage.h"
#include "ZoneNpcs.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t kDropUniqueBase = 900000;

} // namespace

bool CZoneNpcs::IsWorldStep(const std::string& strWhat) {
    return strWhat == "weather" || strWhat == "drop" || strWhat == "notice" || strWhat == "learn" ||
           strWhat == "forget" || strWhat == "skilllevel" || strWhat == "switch" ||
           IsItemServiceStep(strWhat) || strWhat == "servermsg" || IsStateStep(strWhat) ||
           IsBannerStep(strWhat) || IsRewardStep(strWhat);
}

bool CZoneNpcs::IsBannerStep(const std::string& strWhat) {
    return strWhat == "servernotice" || strWhat == "shout" || strWhat == "stats" || strWhat == "level";
}

bool CZoneNpcs::ParseBannerStep(const std::vector<std::string>& w, Step& step) const {
    // servernotice <text> (at most 63 bytes) | shout <name> <text> (11 and
    // 63 bytes): the words after, one blank between them.
    const auto words = [&w](size_t from) {
        std::string text;
        for (size_t i = from; i < w.size(); ++i)
            text += (i > from ? " " : "") + w[i];
        return text;
    };
    if (step.strWhat == "servernotice") {
        step.strText = words(3);
        return w.size() > 3 && step.strText.size() <= 63;
    }
    if (step.strWhat == "shout") {
        step.strName = w.size() > 3 ? w[3] : "";
        step.strText = words(4);
        return w.size() > 4 && step.strName.size() <= 11 && step.strText.size() <= 63;
    }
    if (step.strWhat == "level")
        return w.size() == 4 && ParseZoneInt(w[3], 0, 1000, step.nValue);
    // stats <p1> <p2> <p3> <e1> <e2> <e3>: the three main stats and their bonus parts.
    if (w.size() != 9)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!ParseZoneInt(w[3 + i], 0, 65535, step.stats[i]))
            return false;
    return true;
}

bool CZoneNpcs::RunBannerStep(const View& v, const Step& step, const Sender& send) {
    if (step.strWhat == "servernotice") {
        std::vector<uint8_t> m = ZoneMessage(382, 72);
        std::memcpy(m.data() + 8, step.strText.data(), step.strText.size());
        return send(m, "SM_382");
    }
    if (step.strWhat == "shout") {
        std::vector<uint8_t> m = ZoneMessage(420, 84);
        std::memcpy(m.data() + 8, step.strName.data(), step.strName.size());
        std::memcpy(m.data() + 20, step.strText.data(), step.strText.size());
        return send(m, "SM_420");
    }
    if (step.strWhat == "level") {
        std::vector<uint8_t> m = ZoneMessage(313, 24);
        PutZoneInt(m, 8, v.nCharacter);
        PutZoneInt(m, 12, step.nValue);
        m[20] = 0; // the own character's level
        return send(m, "SM_313");
    }
    // The main stats at +8, +10 and +14 (the client's first three values),
    // their bonus parts at +22..+26, mana and health maxima at +36 and +44.
    std::vector<uint8_t> m = ZoneMessage(318, 64);
    const int offsets[6] = {8, 10, 14, 22, 24, 26};
    for (int i = 0; i < 6; ++i) {
        m[offsets[i]] = static_cast<uint8_t>(step.stats[i] & 0xFF);
        m[offsets[i] + 1] = static_cast<uint8_t>(step.stats[i] >> 8);
    }
    PutZoneInt(m, 36, 300);
    PutZoneInt(m, 44, 500);
    return send(m, "SM_318");
}

bool CZoneNpcs::ParseWorldStep(const std::vector<std::string>& w, Step& step) const {
    step.strWhat = w[2];
    if (!ParseZoneInt(w[1], 0, 3600000, step.nAtMs))
        return false;
    if (IsItemServiceStep(step.strWhat))
        return ParseItemServiceStep(w, step);
    if (IsStateStep(step.strWhat))
        return ParseStateStep(w, step);
    if (IsBannerStep(step.strWhat))
        return ParseBannerStep(w, step);
    if (IsRewardStep(step.strWhat))
        return ParseRewardStep(w, step);
    if (step.strWhat == "notice") {
        // notice <text>: the words after the time, one blank between them.
        for (size_t i = 3; i < w.size(); ++i)
            step.strText += (i > 3 ? " " : "") + w[i];
        return w.size() > 3 && step.strText.size() <= 12;
    }
    if (step.strWhat == "forget" || step.strWhat == "learn")
        return w.size() == 4 && ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique);
    if (step.strWhat == "servermsg") // SM_415 with any id, those out of range included
        return w.size() == 4 && ParseZoneInt(w[3], -0x7FFFFFFF, 0x7FFFFFFF, step.nUnique);
    if (step.strWhat == "skilllevel")
        return w.size() == 5 && ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique) &&
               ParseZoneInt(w[4], 0, 255, step.nValue);
    if (step.strWhat == "switch") {
        // switch <sub-operation> <value> [<second value> [<id>|self]]: the
        // id in strText ("" for 0).
        if (w.size() < 5 || w.size() > 7 || !ParseZoneInt(w[3], 0, 255, step.nUnique) ||
            !ParseZoneInt(w[4], 0, 255, step.nValue))
            return false;
        if (w.size() >= 6 && !ParseZoneInt(w[5], 0, 255, step.nOther))
            return false;
        int id = 0;
        if (w.size() == 7 && w[6] != "self" && !ParseZoneInt(w[6], -0x7FFFFFFF, 0x7FFFFFFF, id))
            return false;
        step.strText = w.size() == 7 ? w[6] : "";
        return true;
    }
    if (step.strWhat == "weather")
        return w.size() == 5 && ParseZoneInt(w[3], -0x7FFFFFFF, 0x7FFFFFFF, step.nValue) &&
               ParseZoneInt(w[4], -0x7FFFFFFF, 0x7FFFFFFF, step.nOther);
    // drop <item code> <x>,<z> <flag>: the code in nUnique, the cell in nValue.
    if (w.size() != 6 || !ParseZoneInt(w[3], 0, 0x7FFFFFFF, step.nUnique, 0))
        return false;
    const size_t comma = w[4].find(',');
    int x = 0, z = 0, flag = 0;
    if (comma == std::string::npos || !ParseZoneInt(w[4].substr(0, comma), 0, m_nWidth - 1, x) ||
        !ParseZoneInt(w[4].substr(comma + 1), 0, m_nWidth - 1, z) || !ParseZoneInt(w[5], 0, 255, flag))
        return false;
    step.nValue = z * m_nWidth + x;
    step.nOther = flag;
    return true;
}

bool CZoneNpcs::RunWorldStep(const View& v, const Step& step, const Sender& send) {
    if (IsItemServiceStep(step.strWhat))
        return RunItemServiceStep(step, send);
    if (IsStateStep(step.strWhat))
        return RunStateStep(v, step, send);
    if (IsBannerStep(step.strWhat))
        return RunBannerStep(v, step, send);
    if (IsRewardStep(step.strWhat))
        return RunRewardStep(step, send);
    if (step.strWhat == "learn") {
        std::vector<uint8_t> m = ZoneMessage(378, 12);
        PutZoneInt(m, 8, step.nUnique);
        return send(m, "SM_378");
    }
    if (step.strWhat == "forget") {
        std::vector<uint8_t> m = ZoneMessage(409, 12);
        PutZoneInt(m, 8, step.nUnique);
        return send(m, "SM_409");
    }
    if (step.strWhat == "servermsg") {
        std::vector<uint8_t> m = ZoneMessage(415, 12);
        PutZoneInt(m, 8, step.nUnique);
        return send(m, "SM_415");
    }
    if (step.strWhat == "skilllevel") {
        std::vector<uint8_t> m = ZoneMessage(421, 16);
        PutZoneInt(m, 8, step.nUnique);
        m[12] = static_cast<uint8_t>(step.nValue);
        return send(m, "SM_421");
    }
    if (step.strWhat == "switch") {
        std::vector<uint8_t> m = ZoneMessage(401, 16);
        m[8] = static_cast<uint8_t>(step.nUnique);
        m[9] = static_cast<uint8_t>(step.nValue);
        m[10] = static_cast<uint8_t>(step.nOther);
        const int32_t id = step.strText == "self" ? v.nCharacter
                           : step.strText.empty() ? 0
                                                  : static_cast<int32_t>(std::stol(step.strText));
        PutZoneInt(m, 12, id);
        return send(m, "SM_401");
    }
    if (step.strWhat == "notice") {
        std::vector<uint8_t> m = ZoneMessage(419, 72);
        std::memcpy(m.data() + 60, step.strText.data(), step.strText.size());
        return send(m, "SM_419");
    }
    if (step.strWhat == "weather") {
        std::vector<uint8_t> m = ZoneMessage(296, 16);
        PutZoneInt(m, 8, step.nValue);
        PutZoneInt(m, 12, step.nOther);
        return send(m, "SM_296");
    }
    std::vector<uint8_t> m = ZoneMessage(286, 32);
    PutZoneInt(m, 8, step.nUnique);
    PutZoneInt(m, 12, kDropUniqueBase + step.nValue); // one item per cell
    PutZoneInt(m, 16, step.nValue);
    m[24] = static_cast<uint8_t>(step.nOther);
    PutZoneInt(m, 28, step.nValue); // an item's value is its cell
    if (!send(m, "SM_286"))
        return false;
    // The items on the ground know it from here, so that it can be picked up.
    if (m_OnDrop)
        m_OnDrop(v.nConnection, step.nUnique, kDropUniqueBase + step.nValue, step.nValue, step.nOther == 1,
                 v.qwStartMs + static_cast<uint64_t>(step.nAtMs));
    return true;
}
