// The effects of players' skills, row by row. T is the caster's motion time
// (s); an effect is bound to the target unless it says Caster().
#include "effect/PcSkillEffectTable.h"

#include <algorithm>
#include <utility>

namespace {
// The table's notation, kept apart from other files' helpers in unity builds.
namespace pc_skill_rows {

// Builds the table that turns a skill code into a list of effect steps, and looks codes up in it.
// Small functions each fill one PcSkillStep, chained modifiers adjust it, and Row ties a step list
// to one or more codes. MakePcSkillRows writes the irregular rows out and generates the regular
// ones in loops. The result is built once, on the first call to PcSkillRows, and is constant from
// then on, so FindPcSkillSteps can hand out pointers into it. Times are stored as formulas in T
// and stay unevaluated here.
constexpr PcSkillTime Sec(float c) {
    return {c, 0.0f};
}
// T + c
constexpr PcSkillTime Mot(float c = 0.0f) {
    // The factor 1 on T makes this relative to the caster's motion: with T = 1.5, Mot(-1.0f)
    // stands for 0.5 s and Mot(0.4f) for 1.9 s. Nothing here clamps the sum, so Mot(-1.0f) is
    // negative for a T below 1.
    return {c, 1.0f};
}

// The start point S: 4 in front of the caster at half its height.
constexpr PcSkillFrom kFront{1, 4.0f, 0.5f, 0.0f, 0};
// The caster's middle.
constexpr PcSkillFrom kMiddle{1, 0.0f, 0.5f, 0.0f, 0};

// Adds modifiers but no data members, so copying it into a vector of PcSkillStep loses nothing. A
// field added here instead of in PcSkillStep would be cut off by that copy. The modifiers return a
// reference to the same object, which lets them be chained on a temporary; the step is copied out
// before that temporary dies.
struct PcSkillMake : PcSkillStep {
    PcSkillMake& Caster() {
        on = PcSkillOn::Caster;
        return *this;
    }
    // Replaces the delay and does not add to it, so calling it on a Missile drops the T that
    // Missile had set.
    PcSkillMake& After(PcSkillTime t) {
        delay = t;
        return *this;
    }
    // Writes field b, which is a kind for Effect steps only. On a Line or JobMissile step it would
    // overwrite the second set.
    PcSkillMake& Kind(int k) {
        b = static_cast<int16_t>(k);
        return *this;
    }
    PcSkillMake& From(PcSkillFrom f) {
        from = f;
        return *this;
    }
    PcSkillMake& Trail(int t) {
        trail = static_cast<int8_t>(t);
        return *this;
    }
    PcSkillMake& Yaw() {
        casterYaw = 1;
        return *this;
    }
};

// Fields not passed here keep the struct's defaults: bound to the target, no delay, no life, no
// start point, no trail. Both numbers are narrowed to 16 bits.
PcSkillMake Step(PcSkillOp op, int a, int b = 0) {
    PcSkillMake s;
    s.op = op;
    s.a = static_cast<int16_t>(a);
    s.b = static_cast<int16_t>(b);
    return s;
}

// Effect set/kind 0 with its life.
PcSkillMake Fx(int nSet, PcSkillTime life) {
    PcSkillMake s = Step(PcSkillOp::Effect, nSet);
    s.life = life;
    return s;
}
// For a life that does not depend on T; Fx(15, Mot()) picks the other overload and lasts as long
// as the motion.
PcSkillMake Fx(int nSet, float fLife) {
    return Fx(nSet, Sec(fLife));
}

// From S to the target after T, kind 1.
PcSkillMake Missile(int nSet, float fLife = 0.4f) {
    // The default life also times the hit that follows: in skill 102 the missile starts at T and
    // lives 0.4 s, and set 7 starts at T + 0.4, just as it ends.
    return Fx(nSet, fLife).Kind(1).After(Mot()).From(kFront);
}

PcSkillMake JobMissile(int nSetJob, int nSetOther) {
    PcSkillMake s = Step(PcSkillOp::JobMissile, nSetJob, nSetOther);
    s.life = Sec(0.4f);
    return s.After(Mot()).From(kMiddle);
}

// fDelay counts from the end of the motion, not from the start of the skill: 0.8 means T + 0.8.
PcSkillMake Line(int nSet, int nEndSet, float fDelay) {
    PcSkillMake s = Step(PcSkillOp::Line, nSet, nEndSet);
    s.delay = Mot(fDelay);
    return s;
}

PcSkillMake Shower(int nSet) {
    return Step(PcSkillOp::Shower, nSet);
}

PcSkillMake Spark(int nType, PcSkillOn around) {
    PcSkillMake s = Step(PcSkillOp::Spark, nType);
    s.on = around;
    return s;
}

PcSkillMake Area(int nSet) {
    return Step(PcSkillOp::Area, nSet);
}

// The camera shakes after the delay (s) for fDurationMs.
PcSkillMake Shake(PcSkillTime delay, float fDurationMs) {
    PcSkillMake s = Step(PcSkillOp::Shake, 0);
    s.delay = delay;
    // Sec converts nothing and merely stores the number in life.c, so this life is in milliseconds
    // while the delay above is in seconds. Shake(Sec(0.5f), 1000.0f) waits half a second and then
    // shakes for one.
    s.life = Sec(fDurationMs);
    return s;
}

PcSkillMake Particle(int nType, float fLife) {
    PcSkillMake s = Step(PcSkillOp::Particle, nType);
    s.life = Sec(fLife);
    return s;
}

// One code: its steps.
PcSkillRow Row(std::vector<int> codes, std::vector<PcSkillStep> steps) {
    return {std::move(codes), std::move(steps)};
}

// Each code may stand in one row only, because the lookup stops at the first match and a second
// row for it would never be reached.
std::vector<PcSkillRow> MakePcSkillRows() {
    // Step order matters where a step governs those after it: in the row for 150, NpcOnly has to
    // come before the effect it restricts. Timing comes from the delays. For skill 2 with T = 1.5,
    // set 15 lasts 1.5 s on the caster, set 8 starts at 0.5 s and the shake at 1.5 s.
    std::vector<PcSkillRow> rows = {
        Row({2}, {Fx(15, Mot()).Caster(), Fx(8, 1.5f).After(Mot(-1.0f)), Shake(Mot(), 1000.0f)}),
        Row({18}, {Fx(15, Mot()).Caster(), Fx(281, 1.5f).After(Mot(-1.0f)), Shake(Mot(), 1000.0f)}),
        Row({3}, {Fx(43, Mot(0.5f)).Caster().After(Mot())}),
        Row({4}, {Fx(16, 0.3f).Caster().After(Mot()), Step(PcSkillOp::GroundFan, 55, 23)}),
        Row({13}, {Fx(192, 1.5f).Caster(), Fx(193, 1.5f).After(Sec(0.3f))}),
        Row({31}, {Fx(194, 2.0f).Kind(98).Caster(), Fx(185, 2.0f).Kind(98)}),
        Row({33}, {Fx(176, 2.0f).Caster()}),
        Row({34}, {Fx(174, 2.5f).Caster()}),
        Row({62, 81}, {Fx(172, 3.0f).Kind(98).Caster()}),
        Row({121, 171}, {Fx(181, 3.0f).Kind(98).Caster()}),
        Row({83}, {Fx(178, 1.5f).Caster()}),
        Row({39}, {Missile(396)}),
        Row({414}, {Missile(391)}),
        Row({452}, {Missile(234)}),
        Row({505}, {Missile(245, 0.9f)}),
        Row({51},
            {Fx(14, Mot()).Kind(7).Caster(),
             Fx(24, 0.4f).Kind(12).After(Mot()).From({1, 4.0f, 0.6f, 0.0f, 1}), Shake(Mot(0.4f), 1000.0f)}),
        Row({54, 61, 354}, {Spark(57, PcSkillOn::Caster)}),
        Row({553}, {Fx(248, 3.0f).Kind(18).Caster(), Spark(171, PcSkillOn::Target)}),
        Row({554}, {Fx(249, 3.0f).Kind(18).Caster(), Spark(172, PcSkillOn::Target)}),
        Row({66}, {Line(476, 477, 0.8f)}),
        Row({103}, {Line(30, 26, 0.0f)}),
        Row({308}, {Line(217, 217, 0.0f)}),
        // From the caster's middle to the target after T, kind 12.
        Row({100}, {JobMissile(201, 1), Fx(2, 0.4f).After(Mot(0.5f))}),
        Row({101}, {Fx(5, 1.8f).After(Mot())}),
        Row({102}, {Missile(6), Fx(7, 1.0f).After(Mot(0.4f))}),
        Row({104, 105, 156}, {Fx(4, 0.6f).After(Mot())}),
        Row({108}, {Fx(101, 0.6f).Caster().After(Mot())}),
        Row({115}, {Shake(Sec(0.5f), 1000.0f), Fx(113, 1.5f).Caster(), Shower(126)}),
        Row({128}, {Area(186), Shower(126)}),
        Row({129}, {Area(191), Shower(189)}),
        Row({127}, {Missile(189), Fx(190, 2.0f).Kind(98).After(Mot(1.0f))}),
        Row({135}, {Missile(187), Fx(188, 2.0f).Kind(98).After(Mot(1.0f))}),
        Row({150}, {Step(PcSkillOp::NpcOnly, 0), Fx(56, 2.0f)}),
        Row({152}, {Fx(57, 1.8f).After(Mot())}),
        Row({157}, {Particle(60, 1.8f), Fx(5, 1.8f).After(Mot())}),
        Row({172}, {Fx(182, 1.8f).Kind(98).After(Mot())}),
        Row({179}, {Fx(276, 0.6f).After(Mot())}),
        Row({261}, {Fx(272, 0.6f).After(Mot())}),
        Row({89}, {Fx(396, 0.4f).Kind(12).After(Mot()).From(kFront), Fx(397, 1.0f).After(Mot(0.4f)),
                   Shake(Mot(0.5f), 1000.0f)}),
        Row({180}, {Fx(385, 2.0f).Caster(), Fx(385, 2.0f)}),
        Row({182}, {Fx(386, 2.0f)}),
        Row({251}, {Fx(143, 3.0f).Caster(), Fx(232, 3.0f).After(Mot())}),
        Row({351, 401}, {Fx(143, 3.0f).Caster(), Fx(218, 3.0f)}),
        Row({253}, {Fx(206, 3.0f).Kind(18).Caster()}),
        Row({255}, {Fx(209, 3.0f).Kind(18).Caster()}),
        Row({352, 65}, {Fx(220, 4.0f).Kind(18).Caster()}),
        Row({355}, {Fx(225, 3.0f).Kind(18).Caster(), Fx(225, 3.0f).Kind(19).Caster()}),
        Row({258, 311, 358, 408}, {Fx(251, 2.5f).Caster()}),
        Row({459, 509}, {Fx(252, 2.5f).Caster()}),
        Row({557}, {Fx(253, 2.5f).Caster()}),
        Row({555}, {Fx(231, 1.5f).Caster()}),
        // Bound to the target, from in front of the caster, turned with it.
        Row({406}, {Fx(240, 0.6f).Kind(1).From({1, 4.0f, 0.0f, 15.0f, 0}).Yaw()}),
        Row({454}, {Step(PcSkillOp::Summon, 296), Fx(239, 3.0f).After(Sec(1.0f)), Fx(226, 3.0f)}),
        Row({501}, {Fx(5, 1.8f).After(Mot()), Fx(241, 3.0f)}),
        Row({502}, {Fx(243, 3.0f)}),
    };

    // One effect on the target, life 2.0.
    const std::pair<int, int> kOnTarget[] = {{19, 400},  {20, 402},  {21, 399},  {38, 378},  {40, 379},
                                             {67, 383},  {69, 382},  {87, 398},  {88, 428},  {151, 44},
                                             {315, 387}, {317, 406}, {364, 389}, {514, 395}, {362, 430}};
    // These start at once, with kind 0 and no start point. A skill needing a delay or a second
    // step has to be written out above instead.
    for (const auto& [code, set] : kOnTarget)
        rows.push_back(Row({code}, {Fx(set, 2.0f)}));

    // One effect on the caster, life 3.0.
    const std::pair<int, int> kOnCaster[] = {{254, 207}, {302, 211}, {303, 212}, {305, 214}, {309, 217},
                                             {353, 222}, {411, 222}, {356, 226}, {450, 226}, {453, 226},
                                             {361, 228}, {403, 228}, {402, 227}, {456, 238}, {500, 241},
                                             {503, 244}, {506, 246}, {507, 247}};
    for (const auto& [code, set] : kOnCaster)
        rows.push_back(Row({code}, {Fx(set, 3.0f).Caster()}));

    // Nine streams from 1 in front of the caster, each of its own kind, then
    // the hit; all with trail texture 0.
    const int kStreamKinds[9] = {5, 27, 25, 28, 22, 24, 23, 6, 26};
    std::vector<PcSkillStep> streams;
    // The streams start at 0.05, 0.10 and so on to 0.45 s, whatever T is.
    for (int i = 0; i < 9; ++i)
        streams.push_back(Fx(62, 0.4f)
                              .Kind(kStreamKinds[i])
                              .After(Sec(0.05f * static_cast<float>(i + 1)))
                              .From({1, 1.0f, 0.5f, 0.0f, 0})
                              .Trail(0));
    // 0.45 s is when the first stream ends (0.05 + 0.4) and the ninth starts. It is a separate
    // constant, so a change to the number or spacing of the streams needs a change here too.
    streams.push_back(Fx(64, 1.0f).After(Sec(0.45f)).Trail(0));
    rows.push_back(Row({55}, std::move(streams)));

    // The series: 117 at once, then 118..124 every 0.2 s from 0.25 s.
    std::vector<PcSkillStep> series = {Shake(Sec(0.5f), 1000.0f), Fx(112, 1.5f).Caster(), Fx(117, 1.5f)};
    // The last one, set 124, starts at 0.25 + 6 * 0.2 = 1.45 s and ends at 2.95 s.
    for (int k = 0; k < 7; ++k)
        series.push_back(Fx(118 + k, 1.5f).After(Sec(0.25f + 0.2f * static_cast<float>(k))));
    rows.push_back(Row({160}, std::move(series)));
    return rows;
}

} // namespace pc_skill_rows
} // namespace

// The local static is built on the first call and never changed, so references and step pointers
// taken from it stay valid while the program runs.
const std::vector<PcSkillRow>& PcSkillRows() {
    static const std::vector<PcSkillRow> rows = pc_skill_rows::MakePcSkillRows();
    return rows;
}

// Scans the rows from the front on every call. The pointer belongs to the table: callers must not
// free it, and must check for null.
const std::vector<PcSkillStep>* FindPcSkillSteps(int nSkill) {
    for (const PcSkillRow& row : PcSkillRows())
        if (std::find(row.skills.begin(), row.skills.end(), nSkill) != row.skills.end())
            return &row.steps;
    return nullptr;
}
