// The zone's world steps: the weather message, items on the ground, a
// notice text (SM_419, at most 12 bytes) and the own character's skill and
// state messages: a forgotten skill (SM_409), a skill level (SM_421; level 0
// is the refusal) and a state switch (SM_401); a server message by number
// (SM_415).
#include "ZoneFile.h"
#include "ZoneMessage.h"
#include "ZoneNpcs.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t kDropUniqueBase = 900000;

} // namespace

bool CZoneNpcs::IsWorldStep(const std::string& strWhat) {
    return strWhat == "weather" || strWhat == "drop" || strWhat == "notice" || strWhat == "forget" ||
           strWhat == "skilllevel" || strWhat == "switch" || IsItemServiceStep(strWhat) ||
           strWhat == "servermsg" || IsStateStep(strWhat);
}

bool CZoneNpcs::ParseWorldStep(const std::vector<std::string>& w, Step& step) const {
    step.strWhat = w[2];
    if (!ParseZoneInt(w[1], 0, 3600000, step.nAtMs))
        return false;
    if (IsItemServiceStep(step.strWhat))
        return ParseItemServiceStep(w, step);
    if (IsStateStep(step.strWhat))
        return ParseStateStep(w, step);
    if (step.strWhat == "notice") {
        // notice <text>: the words after the time, one blank between them.
        for (size_t i = 3; i < w.size(); ++i)
            step.strText += (i > 3 ? " " : "") + w[i];
        return w.size() > 3 && step.strText.size() <= 12;
    }
    if (step.strWhat == "forget")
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
