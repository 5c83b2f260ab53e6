#include "SampleSkills.h"

#include "SamplePicture.h"
#include "platform/TextEncoding.h"

#include <cstdint>
#include <map>

namespace {

using SkillMembers = std::vector<std::pair<std::string, std::string>>;

// One row of the skill table: the columns a sample skill sets; every other
// column is 0 and the prerequisites are "none" (65535).
struct SampleSkill {
    int code;
    const char* name; // UTF-8 here, code page 949 in the file
    std::map<int, int> columns;
    const char* desc;
};

enum Column : int {
    kJobClass = 2,
    kTimerKind = 4,
    kStateList = 5,
    kBase = 13,
    kTarget = 16,
    kPrereq = 17,
    kPrereqLevel = 18,
    kDelayMs = 23,
    kLearnLevel = 24,
    kRequiredLevel = 26,
    kPointCost = 27,
    kWeapon = 28,
    kRange = 29,
    kLevelMode = 30,
    kMotion = 34,
    kMaxLevel = 36,
    kRideUse = 37,
    kWalkUse = 38,
};

// An active skill of the knight's family at level 1 and up.
std::map<int, int> Active(std::map<int, int> extra) {
    std::map<int, int> c = {{kJobClass, 1},  {kBase, 10},   {kTarget, 1}, {kDelayMs, 1500}, {kLearnLevel, 1},
                            {kPointCost, 1}, {kWeapon, -1}, {kRange, 2},  {kMaxLevel, 10},  {kWalkUse, 1}};
    for (const auto& [k, v] : extra)
        c[k] = v;
    return c;
}

// An active blow at a monster or a player (target type 5).
std::map<int, int> Blow(std::map<int, int> extra) {
    extra.emplace(kTarget, 5);
    return Active(std::move(extra));
}

const SampleSkill kSkills[] = {
    {0,
     "말 타기",
     {{kJobClass, 4}, {kMaxLevel, 1}, {kRideUse, 1}, {kWalkUse, 1}, {kWeapon, -1}, {kLevelMode, 2}},
     "말에 오르고 내린다"},
    {1, "강타", Active({}), "한 번 세게 벤다"},
    {2, "연속 베기", Blow({{kDelayMs, 2500}, {kBase, 12}}), "두 번 연달아 벤다"},
    {5, "돌진", Active({{kTarget, 0}, {kDelayMs, 8000}, {kRange, 6}}), "적에게 달려간다"},
    {11, "검술 숙련", {{kJobClass, 0}, {kMaxLevel, 15}, {kPointCost, 1}, {kWeapon, -1}}, "검을 다루는 솜씨"},
    {13, "파워 스트라이크", Blow({{kPrereq, 11}, {kPrereqLevel, 1}, {kTimerKind, 2}, {kDelayMs, 3000}}),
     "검술 숙련이 필요하다"},
    {15, "방어 태세", Active({{kTimerKind, 1}, {kTarget, 0}, {kDelayMs, 10000}, {kMaxLevel, 15}}),
     "잠시 몸을 지킨다"},
    {19, "궁극의 일격", Blow({{kDelayMs, 60000}, {kMaxLevel, 20}, {kPointCost, 2}}), "가장 강한 기술"},
    {39, "천둥 베기", Blow({{kDelayMs, 30000}, {kMaxLevel, 20}}), "번개처럼 벤다"},
    {40, "대지 가르기", Blow({{kDelayMs, 45000}, {kMaxLevel, 20}}), "땅을 가른다"},
    {100, "휴식", {{kJobClass, 4}, {kMaxLevel, 1}, {kWalkUse, 1}, {kWeapon, -1}}, "앉아서 쉰다"},
    {173, "정령 소환", Active({{kJobClass, 3}, {kTarget, 0}, {kDelayMs, 20000}}), "정령을 불러낸다"},
    {200, "빠른 걸음", Active({{kStateList, 2}, {kTarget, 0}, {kDelayMs, 5000}}), "잠시 빨리 걷는다"},
    {250,
     "기사의 길",
     {{kJobClass, 0}, {kRequiredLevel, 20}, {kMaxLevel, 1}, {kLevelMode, 2}, {kWeapon, -1}},
     "기사가 된다"},
    {300,
     "궁수의 길",
     {{kJobClass, 0}, {kRequiredLevel, 20}, {kMaxLevel, 1}, {kLevelMode, 2}, {kWeapon, -1}},
     "궁수가 된다"},
    {301, "불의 가호", {{kJobClass, 0}, {kMaxLevel, 10}, {kWeapon, -1}}, "물의 가호와 함께 배울 수 없다"},
    {306, "물의 가호", {{kJobClass, 0}, {kMaxLevel, 10}, {kWeapon, -1}}, "불의 가호와 함께 배울 수 없다"},
    {511, "집중", Active({{kDelayMs, 12000}}), "정신을 모은다"},
};

std::string SkillLine(const SampleSkill& s) {
    std::string line = std::to_string(s.code);
    for (int c = 1; c < 40; ++c) {
        std::string value;
        if (c == 33)
            value = plat::Cp949FromUtf8(s.name);
        else if (c == 39)
            value = plat::Cp949FromUtf8(s.desc);
        else if (auto it = s.columns.find(c); it != s.columns.end())
            value = std::to_string(it->second);
        else
            value = (c == 17 || c == 19 || c == 21) ? "65535" : "0";
        line += "\t" + value;
    }
    return line + "\r\n";
}

std::string SkillTable() {
    std::string out = "// code\tparams\tjob class\t...\tname\tmotion\t...\tdescription\r\n";
    for (const SampleSkill& s : kSkills)
        out += SkillLine(s);
    return out + "// end of the sample skills\r\n";
}

// The code of a cell of a family's sheet (the cells of the first two
// families past 35 lie on sheets 12 and 13).
int CellCode(int group, int cell) {
    return group == 12 || group == 13 ? (group - 12) * 50 + cell + 36 : group * 50 + cell;
}

// A sheet of 65 cells of 38 x 38, 6 a row, each framed with its skill code.
std::string IconSheet(int group) {
    constexpr int kCell = 38;
    SamplePicture p(6 * kCell, 11 * kCell);
    p.Fill(0xFF000000u);
    const uint32_t hue = 0xFF000000u | (static_cast<uint32_t>(40 + group * 8) << 16) |
                         (static_cast<uint32_t>(160 - group * 4) << 8) | 0x60u;
    for (int cell = 0; cell < 65; ++cell) {
        const int x = cell % 6 * kCell, y = cell / 6 * kCell;
        p.Rect(x + 1, y + 1, kCell - 2, kCell - 2, hue);
        p.Outline(x + 1, y + 1, kCell - 2, kCell - 2, 1, 0xFFE0E0E0u);
        p.Text(x + 4, y + 14, 2, std::to_string(CellCode(group, cell)), 0xFFFFFFFFu);
    }
    return p.Tga();
}

// A strip of frames of w x w pixels: a ring that grows frame by frame.
std::string FrameStrip(int frames, int w, uint32_t argb) {
    SamplePicture p(frames * w, w);
    p.Fill(0xFF000000u);
    for (int f = 0; f < frames; ++f) {
        const int inset = w / 2 - (f + 1) * (w / 2 - 2) / frames;
        p.Outline(f * w + inset, inset, w - 2 * inset, w - 2 * inset, 2, argb);
    }
    return p.Tga();
}

} // namespace

SkillMembers SampleSkillMembers() {
    // Sheets 14..25 share their names with the skill-name strips of the
    // combat text, which the sample holds already.
    const char* const sheets[] = {
        "knightskill.tga", "archerskill.tga", "elliadenskill.tga", "roielskill.tga",   "etc_skill.tga",
        "daidskill_1.tga", "daidskill_2.tga", "daidskill_3.tga",   "daidskill_4.tga",  "daidskill_5.tga",
        "daidskill_6.tga", "daidskill_7.tga", "knightskill1.tga",  "archerskill1.tga",
    };
    SkillMembers out = {{"Interface\\Skill\\Skill.dat", SkillTable()}};
    for (int group = 0; group < 14; ++group)
        out.emplace_back(std::string("Interface\\skill\\") + sheets[group], IconSheet(group));
    out.emplace_back("Interface\\skill\\SkillDelaySucc.tga", FrameStrip(9, 128, 0xFFFFE060u));
    out.emplace_back("Interface\\skill\\SkillDelayCancel.tga", FrameStrip(11, 38, 0xFFFF4040u));
    return out;
}
