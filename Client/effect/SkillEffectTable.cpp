// The NPC attack effects, row by row. m is the NPC's motion time (s), M the
// same in milliseconds; "on N" binds an effect to the NPC, otherwise it is
// bound to the attacked player.
#include "effect/SkillEffectTable.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {
// The table's notation, kept apart from other files' helpers in unity builds.
namespace skill_fx_rows {

// Maps an NPC kind and an attack kind to the list of effect steps for that attack. Builder
// functions such as E, P and Strikes each fill one SkillFxStep, and chained modifiers set its
// binding, delay, place and repeats. MakeSkillFxRows writes the table with them, and
// MakeSkillFxIndex spreads it over a grid of pointers so that a lookup needs no search. The grid
// points into the rows, so these have to be built first and must not change afterwards; the local
// statics in SkillFxRows and FindSkillFxSteps see to that order. Times stay formulas in m and are
// not evaluated here.
constexpr SkillFxTime Sec(float c) {
    return {c, 0.0f};
}
// m + c
constexpr SkillFxTime Mot(float c = 0.0f) {
    // It also serves as a life: E(68, 29, Mot(-1.0f)) after Sec(1.0f) starts at 1 s and lasts m -
    // 1, so it ends exactly at m. With m = 2.5 that is from 1.0 to 2.5 s, when the effect delayed
    // by Mot() takes over. For m below 1 the value is negative, as nothing here clamps it.
    return {c, 1.0f};
}
// M, in milliseconds
constexpr SkillFxTime kSkillFxMotionMs{0.0f, 1000.0f};
// M * 0.0002 (m / 5)
constexpr SkillFxTime kSkillFxFifthOfMotion{0.0f, 0.2f};

// A step with the modifiers of the table's notation.
struct SkillFxMake : SkillFxStep {
    // Changes the binding and leaves the place alone. The two are independent: set 102 of kind 163
    // is bound to the NPC yet placed at the target's middle.
    SkillFxMake& OnN() {
        on = SkillFxOn::Npc;
        return *this;
    }
    // Overwrites an earlier delay. The unit depends on the step: milliseconds for a shake, seconds
    // for the others.
    SkillFxMake& After(SkillFxTime t) {
        delay = t;
        return *this;
    }
    // Leaves dist and angle untouched, so Front should be set through AtF, which fills in all
    // three.
    SkillFxMake& At(SkillFxAt p) {
        at = p;
        return *this;
    }
    // F(d, a)
    SkillFxMake& AtF(float d, float a) {
        // The angle is in radians relative to the NPC's heading; 0 is straight ahead. With Times
        // it is the angle of the first run.
        at = SkillFxAt::Front;
        dist = d;
        angle = a;
        return *this;
    }
    // n counts the first run too: Times(4, 0.2f) after m runs at m, m + 0.2, m + 0.4 and m + 0.6.
    // With both steps left at 0 the runs coincide in time and place, as with Times(2) on set 44.
    // The count is stored in 8 bits, so it must not exceed 255.
    SkillFxMake& Times(int n, float fDelayStep = 0.0f, float fAngleStep = 0.0f) {
        repeat = static_cast<uint8_t>(n);
        delayStep = fDelayStep;
        angleStep = fAngleStep;
        return *this;
    }
};

// E(set/kind/life)
SkillFxMake E(int nSet, int nKind, SkillFxTime life) {
    // Without modifiers the step is bound to the target, starts at once and has the place Zero.
    // Set and kind are narrowed to 16 bits.
    SkillFxMake s;
    s.op = SkillFxOp::Effect;
    s.a = static_cast<int16_t>(nSet);
    s.b = static_cast<int16_t>(nKind);
    s.life = life;
    return s;
}
// Takes a fixed life in seconds; a life that follows the motion goes through the overload above.
SkillFxMake E(int nSet, int nKind, float fLife) {
    return E(nSet, nKind, Sec(fLife));
}

// P(type) with its life
SkillFxMake P(int nType, float fLife) {
    // A particle step has no kind, so b stays 0.
    SkillFxMake s;
    s.op = SkillFxOp::Particle;
    s.a = static_cast<int16_t>(nType);
    s.life = Sec(fLife);
    return s;
}

// ring(after d, life)
SkillFxMake Ring(SkillFxTime delay, float fLife) {
    // A ring has neither set nor kind, just a time and a place. Its place must be added with At,
    // since it starts out as Zero.
    SkillFxMake s;
    s.op = SkillFxOp::Ring;
    s.delay = delay;
    s.life = Sec(fLife);
    return s;
}

// shake(d, D), both in milliseconds
SkillFxMake Shake(SkillFxTime delayMs, float fDurationMs) {
    // The delay is in milliseconds here, which is why the rows pass kSkillFxMotionMs and not
    // Mot(). With m = 1.2 the former gives 1200, while Mot() would give 1.2 and the shake would
    // come almost at once.
    SkillFxMake s;
    s.op = SkillFxOp::Shake;
    s.delay = delayMs;
    s.life = Sec(fDurationMs);
    return s;
}
// Sec serves as a plain container here, so 500.0f means 500 ms and not 500 s.
SkillFxMake Shake(float fDelayMs, float fDurationMs) {
    return Shake(Sec(fDelayMs), fDurationMs);
}

// checkerboard(set, d) around a centre
SkillFxMake Checkerboard(int nSet, float fDelay, SkillFxCentre centre) {
    SkillFxMake s;
    s.op = SkillFxOp::Checkerboard;
    s.a = static_cast<int16_t>(nSet);
    // This delay is in seconds and independent of m. Where a shake goes with it the two numbers
    // differ in unit: Shake(600.0f, ...) and a delay of 0.6 are the same moment.
    s.delay = Sec(fDelay);
    s.centre = centre;
    return s;
}

// The strike triple (s; d1, d2, d3) with d(k+1) = d1 + k * step.
SkillFxMake Strikes(float fSide, SkillFxTime first, float fStep) {
    // Fills both time series alike, so in each strike set a and set b start together.
    // Strikes(-1.0f, Mot(0.3f), 0.3f) strikes at m + 0.3, m + 0.6 and m + 0.9. The number three
    // belongs to the operation and is not stored: repeat stays 1.
    SkillFxMake s;
    s.op = SkillFxOp::Strikes;
    s.a = 126;
    s.b = 118;
    // Strikes has no turn of its own, so the angle field carries the side instead, as +1 or -1.
    s.angle = fSide;
    s.delay = first;
    s.delayStep = fStep;
    s.delay2 = first;
    s.delayStep2 = fStep;
    return s;
}

// The operation alone says everything; the set is part of its meaning, so a stays 0 and changing a
// would not select another set.
SkillFxMake Line30() {
    SkillFxMake s;
    s.op = SkillFxOp::Line;
    return s;
}

// with bone k: the next n steps
SkillFxMake WithBone(int nSlot, int nSteps) {
    SkillFxMake s;
    s.op = SkillFxOp::BoneGate;
    s.a = static_cast<int16_t>(nSlot);
    // This counts table steps, not runs: in attack 0 of kind 172 a count of 1 covers a particle
    // step that runs fifteen times, and set 94 after it plays with or without the bone. The count
    // is kept by hand, so inserting or removing a step behind a gate means adjusting it. Steps
    // placed at Bone or BoneMoved take their point from the gate and have to stand behind one.
    s.b = static_cast<int16_t>(nSteps);
    return s;
}

constexpr SkillFxAt kTmid = SkillFxAt::TargetMid;
constexpr SkillFxAt kNmid = SkillFxAt::NpcMid;
// kFt and kFn share the distance in front of the NPC and differ in height alone: the target's
// middle against the NPC's own ground.
constexpr SkillFxAt kFt = SkillFxAt::FrontAtTarget;
constexpr SkillFxAt kFn = SkillFxAt::FrontOnGround;
constexpr SkillFxCentre kAroundNpc = SkillFxCentre::NpcCell;
constexpr SkillFxCentre kAroundTarget = SkillFxCentre::TargetCell;

// The sixteen points of a circle: the angle step and the first angle.
constexpr float kCircleStep = 0.4187f;
// About minus a quarter of pi, so the circle begins 45 degrees to one side of straight ahead.
constexpr float kCircleFirst = -0.785f;
// The number of runs, i = 0 to 14. Fifteen steps of 0.4187 add up to 6.28, a full turn, so one
// more run would land practically on the first point. Changing the count means changing the angle
// step with it, or the circle gets a gap or an overlap.
constexpr int kCirclePoints = 15;

// One effect on the target after 0.6 s at the NPC's middle, as most of the
// later kinds start them.
SkillFxMake Late(int nSet, int nKind = 0) {
    // Bound to the target although it starts at the NPC, and independent of m: it runs from 0.6 to
    // 2.1 s. Several in one branch start together, as the five sets in attack 4 of kind 524 do.
    return E(nSet, nKind, 1.5f).After(Sec(0.6f)).At(kNmid);
}

// The braces nest as row {kinds, branches} and branch {attacks, steps}. Kinds in one row share its
// branches, and attacks in one branch share its steps, so an edit there affects every pair listed.
// To change a single kind, take it out of the shared row and give it its own. A pair that no
// branch names plays nothing. SkillFxMake adds no fields, so storing its objects as plain
// SkillFxStep loses nothing.
std::vector<SkillFxRow> MakeSkillFxRows() {
    // Delays are chosen so that steps join up: in attack 7 of kind 375, set 6 lives 0.4 s from the
    // start and set 7 begins at 0.4 s. Circles come in two forms. In attack 4 of kind 160 the
    // points follow each other by 0.015 s, the last at m + 0.21; in attack 4 of kind 172 the delay
    // step is 0, so all of them appear at m + 0.015. A negative angle step runs the circle the
    // other way round.
    return {
        {{12, 188}, {{{4}, {E(87, 32, 0.3f).OnN().After(Mot())}}}},
        {{21, 192},
         {
             {{0}, {E(81, 32, 0.2f).OnN().After(Mot())}},
             {{4}, {E(83, 29, 1.0f).OnN().After(Mot())}},
         }},
        {{22},
         {
             {{0}, {E(81, 32, 0.2f).OnN().After(Mot())}},
             {{4, 7}, {E(81, 29, 0.2f).OnN().After(Mot())}},
         }},
        {{30, 189}, {{{5}, {E(81, 32, 1.0f).OnN().After(Mot())}}}},
        {{36, 195}, {{{0, 4}, {E(82, 32, 0.2f).OnN().After(Mot())}}}},
        {{58, 190}, {{{4}, {E(82, 32, 1.0f).OnN().After(Mot())}}}},
        {{59}, {{{0}, {E(82, 32, 0.2f).OnN().After(Mot())}}}},
        {{84, 193},
         {
             {{0}, {E(82, 32, 0.2f).OnN().After(Mot()), E(84, 29, 0.5f).OnN().After(Mot())}},
             {{2}, {E(82, 32, 0.2f).OnN().After(Mot()), E(85, 29, 0.5f).OnN().After(Mot())}},
         }},
        {{86, 205, 270, 286},
         {
             {{5},
              {WithBone(2, 2), Ring(Mot(0.3f), 1.0f).At(kTmid), E(69, 30, 0.6f).After(Mot()).At(kTmid),
               E(68, 29, Mot(-1.0f)).OnN().After(Sec(1.0f))}},
             {{7}, {E(71, 32, 1.0f).OnN().After(Mot()), Shake(kSkillFxMotionMs, 2000.0f)}},
         }},
        {{87, 206},
         {
             {{5},
              {WithBone(2, 3), Ring(Mot(0.3f), 1.0f).At(kTmid), E(67, 30, 0.6f).After(Mot()).At(kTmid),
               E(72, 30, 0.6f).After(Mot()).At(kTmid), E(66, 29, Mot(-1.0f)).OnN().After(Sec(1.0f))}},
             {{7}, {E(73, 32, 1.0f).OnN().After(Mot()), Shake(kSkillFxMotionMs, 2000.0f)}},
         }},
        {{160},
         {
             {{0}, {WithBone(1, 1), P(85, 100.0f).At(kTmid).After(Mot())}},
             {{1}, {WithBone(0, 1), P(85, 100.0f).At(kTmid).After(Mot())}},
             {{4},
              {P(23, 100.0f)
                   .AtF(40.0f, kCircleFirst)
                   .After(Mot())
                   .Times(kCirclePoints, 0.015f, kCircleStep)}},
         }},
        {{161}, {{{5}, {E(44, 0, 2.0f).After(Mot()).At(kTmid)}}}},
        {{162}, {{{5}, {WithBone(0, 1), E(44, 0, 2.0f).After(Mot()).At(kTmid)}}}},
        {{163, 164, 200},
         {
             {{0}, {E(44, 0, 2.0f).After(Mot(-1.0f)).At(kTmid)}},
             {{1}, {P(94, 0.5f).At(kTmid).After(Mot())}},
             {{2}, {E(102, 0, 2.0f).OnN().After(Mot(0.3f)).At(kTmid)}},
         }},
        {{172, 207, 271, 287},
         {
             {{0},
              {WithBone(0, 1),
               P(23, 100.0f).AtF(15.0f, kCircleFirst).After(Mot()).Times(kCirclePoints, 0.015f, -kCircleStep),
               E(94, 0, 2.0f).OnN().After(Mot())}},
             {{4},
              {P(23, 100.0f)
                   .AtF(15.0f, kCircleFirst)
                   .After(Mot(0.015f))
                   .Times(kCirclePoints, 0.0f, -kCircleStep)}},
             {{7},
              {WithBone(2, 3), Ring(Mot(0.5f), 0.5f).At(kTmid), E(96, 30, 0.6f).After(Mot()).At(kTmid),
               E(97, 30, 0.6f).After(Mot()).At(kTmid)}},
         }},
        {{173, 208},
         {
             {{0}, {WithBone(0, 0)}},
             {{1},
              {WithBone(1, 3), E(7, 0, 1.0f).After(Mot()).At(kTmid), P(87, 1.0f).At(kTmid).After(Mot()),
               E(90, 0, 1.0f).After(Mot()).At(kTmid)}},
             {{4},
              {Shake(kSkillFxMotionMs, 2000.0f), E(94, 0, 2.0f).OnN().After(Mot()).Times(4, 0.2f),
               WithBone(1, 2), P(85, 100.0f).At(SkillFxAt::Bone).After(Mot()),
               P(85, 100.0f).At(SkillFxAt::BoneMoved).After(Mot())}},
             {{7},
              {WithBone(2, 3), Ring(Mot(0.5f), 1.0f).At(kTmid), E(67, 30, 0.6f).After(Mot()),
               E(72, 30, 0.6f).After(Mot()), E(66, 29, Mot(-1.0f)).OnN().After(Sec(1.0f))}},
         }},
        {{174, 209},
         {
             {{4},
              {P(89, 100.0f).AtF(50.0f, kCircleFirst).After(Mot()).Times(kCirclePoints, 0.015f, kCircleStep),
               E(98, 0, 2.0f).OnN().After(Mot()).At(kTmid)}},
             {{5}, {E(44, 0, 2.0f).After(Mot()).At(kTmid).Times(2)}},
         }},
        {{175, 210, 272, 298},
         {
             {{5},
              {WithBone(0, 2), P(88, 1.0f).At(kTmid).After(Mot()), E(95, 0, 1.0f).After(Mot()).At(kTmid)}},
             {{7}, {E(93, 0, 2.0f).At(kTmid).After(Mot()).Times(4, 0.2f)}},
         }},
        {{197},
         {
             {{5}, {E(36, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}},
             {{7}, {E(39, 0, 2.0f).After(Mot()).At(kTmid)}},
         }},
        {{203}, {{{1}, {E(135, 0, 2.0f).OnN().After(Mot())}}}},
        {{212, 214},
         {
             {{0},
              {E(136, 0, 2.0f).After(Mot()).At(kTmid), E(137, 0, 2.0f).After(Mot(0.15f)).At(kTmid),
               E(138, 0, 2.0f).After(Mot(0.3f)).At(kTmid), E(139, 0, 2.0f).After(Mot(0.45f)).At(kTmid)}},
             {{5},
              {E(154, 0, 1.0f).After(Mot()).At(kTmid), E(155, 0, 1.0f).After(Mot(0.2f)).At(kTmid),
               E(156, 0, 1.0f).After(Mot(0.4f)).At(kTmid), E(157, 0, 1.0f).After(Mot(0.6f)).At(kTmid)}},
             {{7},
              {E(154, 0, 1.0f).After(Mot()).At(kTmid), E(155, 0, 1.0f).After(Mot(0.2f)).At(kTmid),
               E(156, 0, 1.0f).After(Mot(0.6f)).At(kTmid), E(157, 0, 1.0f).After(Mot(0.6f)).At(kTmid)}},
         }},
        {{352},
         {
             {{0, 1, 2, 3}, {E(256, 0, 2.0f).After(Sec(0.0f)).At(kTmid)}},
             {{4}, {Checkerboard(186, 0.0f, kAroundNpc), Strikes(1.0f, Sec(0.0f), 0.3f)}},
             {{5, 6}, {Shake(500.0f, 1000.0f), Strikes(-1.0f, Mot(0.3f), 0.3f)}},
             // In front of the NPC: 4 units straight ahead.
             {{7}, {E(234, 1, 0.4f).After(Mot()).AtF(4.0f, 0.0f), E(257, 0, 2.0f).After(Mot()).At(kTmid)}},
         }},
        {{361, 363, 365, 385},
         {
             {{4}, {Shake(500.0f, 1000.0f), E(258, 0, 0.4f).OnN().After(Mot())}},
             {{7},
              {Shake(600.0f, 1000.0f), E(260, 1, 0.5f).After(Sec(0.0f)).At(kFt),
               Checkerboard(268, 0.6f, kAroundTarget)}},
         }},
        {{372}, {{{1}, {E(24, 1, 0.4f).After(Sec(0.0f)).At(kFn), Shake(400.0f, 1000.0f)}}}},
        {{375},
         {
             {{5}, {E(36, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}},
             {{6}, {Shake(500.0f, 1000.0f), Strikes(-1.0f, Mot(0.3f), 0.3f)}},
             {{7}, {E(6, 1, 0.4f).After(Sec(0.0f)).At(kFt), E(7, 0, 1.0f).After(Sec(0.4f))}},
         }},
        {{376},
         {
             {{5}, {E(36, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}},
             {{6}, {E(44, 0, 2.0f).After(Sec(0.0f))}},
             {{7}, {Line30()}},
         }},
        {{377},
         {
             {{5}, {E(36, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}},
             {{6}, {E(276, 0, 0.4f).After(Sec(0.0f))}},
             {{7}, {E(230, 0, 0.4f).After(Sec(0.0f))}},
         }},
        {{395}, {{{2}, {E(143, 0, 3.0f).OnN().After(Sec(0.0f))}}}},
        {{396},
         {
             {{1}, {E(143, 0, 3.0f).OnN().After(Sec(0.0f))}},
             {{2}, {E(6, 1, 0.4f).After(Sec(0.0f)).At(kFt), E(7, 0, 1.0f).After(Sec(0.4f))}},
         }},
        {{397},
         {
             {{5}, {Shake(500.0f, 1000.0f), Strikes(-1.0f, Mot(0.3f), 0.3f)}},
             {{6},
              {Shake(600.0f, 1000.0f), E(126, 1, 0.5f).After(Sec(0.0f)).At(kFt),
               Checkerboard(186, 0.6f, kAroundTarget)}},
         }},
        {{398},
         {
             {{5}, {Line30()}},
             {{6},
              {Shake(600.0f, 1000.0f), E(260, 1, 0.5f).After(Sec(0.0f)).At(kFt),
               Checkerboard(268, 0.6f, kAroundTarget)}},
         }},
        {{399},
         {
             {{4}, {E(194, 98, 2.0f).After(Sec(0.0f)), E(185, 98, 2.0f).After(Sec(0.0f))}},
             {{5}, {E(44, 0, 2.0f).After(Sec(0.0f))}},
         }},
        {{402},
         {
             {{5, 6}, {E(283, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}},
             {{7}, {E(286, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}},
         }},
        {{405},
         {
             {{5, 6}, {E(284, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}},
             {{7}, {E(285, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}},
         }},
        {{411, 443},
         {
             {{5}, {E(287, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}},
             {{6}, {E(288, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}},
         }},
        {{441, 442}, {{{5, 6}, {E(36, 12, 0.4f).After(Sec(0.0f)).At(kNmid)}}}},
        {{494}, {{{5, 6}, {Late(319), Shake(800.0f, 1000.0f)}}}},
        {{505},
         {
             {{0, 2, 4}, {E(323, 0, 1.5f).After(Sec(0.5f)).At(kNmid), Shake(800.0f, 1000.0f)}},
             {{6}, {E(326, 0, 1.5f).After(Sec(1.0f)).At(kNmid)}},
         }},
        {{507},
         {
             {{0, 1, 2, 3, 5, 6}, {E(326, 1, 0.4f).After(Sec(0.5f)).At(kFn)}},
             {{4, 7}, {E(315, 0, 1.5f).After(Sec(0.0f)).At(kNmid)}},
         }},
        {{508},
         {
             {{5, 6}, {Late(316)}},
             {{7}, {Late(318)}},
         }},
        {{509}, {{{2, 4, 7}, {E(317, 0, 1.5f).After(Sec(0.5f)).At(kNmid), Shake(500.0f, 1000.0f)}}}},
        {{511},
         {
             {{0, 1, 2, 3}, {E(328, 0, 1.5f).After(Sec(0.5f)).At(kNmid)}},
             {{4}, {E(327, 0, 1.5f).After(Sec(0.8f)).At(kNmid)}},
             {{5, 6, 7}, {Late(329)}},
         }},
        {{517},
         {
             {{0}, {Late(349)}},
             {{1}, {Late(347)}},
             {{2, 3}, {Late(39)}},
         }},
        {{518},
         {
             {{0, 1, 2, 3}, {Late(371)}},
             {{4}, {E(370, 30, 1.5f).After(Sec(0.6f)).At(kTmid)}},
             {{5}, {Late(372)}},
             {{6}, {Late(369)}},
         }},
        {{519},
         {
             {{6}, {E(344, 30, 1.5f).After(Sec(0.6f)).At(kTmid)}},
             {{7},
              {Shake(500.0f, 1000.0f),
               [] {
                   // The three 345s at once after m / 5, the k-th 354 0.1 x k later.
                   SkillFxMake s = Strikes(-1.0f, kSkillFxFifthOfMotion, 0.0f);
                   // Replaces the sets 126 and 118 that Strikes fills in by default.
                   s.a = 345;
                   s.b = 354;
                   // Means 0.1 + m / 5. The factor 0.2 has to match kSkillFxFifthOfMotion, or the
                   // gap between the two sets would change with m.
                   s.delay2 = {0.1f, 0.2f};
                   // With m = 1 the three 345s start at 0.2 s, and the 354s follow at 0.3, 0.4 and
                   // 0.5 s. The step of 0 passed to Strikes still holds for the first series.
                   s.delayStep2 = 0.1f;
                   return s;
               }()}},
         }},
        {{520},
         {
             {{5}, {Late(354)}},
             {{6}, {Late(355)}},
             {{7}, {Late(356)}},
         }},
        {{522},
         {
             {{2}, {Late(192)}},
             {{3, 4, 5, 6, 7}, {Late(363)}},
         }},
        {{523},
         {
             {{0, 2}, {Late(364)}},
             {{3, 4, 5}, {Late(377)}},
         }},
        {{524, 530, 531, 532, 533, 534, 535, 536, 537, 538, 539, 540},
         {
             {{4}, {Late(390), Late(367), Late(366), Late(361), Late(362)}},
             {{5}, {Late(367), Late(366), Late(361), Late(362)}},
             {{6}, {Late(366), Late(361), Late(362)}},
             {{7}, {Late(361), Late(362)}},
         }},
        {{542}, {{{0, 1, 2, 3, 4, 5, 6, 7}, {Late(409)}}}},
        {{543}, {{{0, 1, 2, 3, 4, 5, 6, 7}, {Late(411)}}}},
        {{545}, {{{0, 1, 2, 3, 4, 5, 6, 7}, {E(407, 0, 0.4f).OnN().After(Sec(1.0f))}}}},
        {{557}, {{{5}, {Late(434), E(433, 32, 0.4f).After(Sec(0.5f)).At(kFn)}}}},
        {{583, 610},
         {
             {{0}, {E(35, 14, 1.0f).OnN().After(Sec(0.0f))}},
             {{1}, {E(35, 15, 1.0f).OnN().After(Sec(0.0f))}},
             {{3}, {E(421, 0, 2.0f).OnN().After(Sec(0.6f))}},
             {{4}, {E(419, 30, 0.6f).After(Sec(0.2f)).At(kTmid)}},
         }},
        {{584, 611},
         {
             {{0}, {E(420, 0, 1.0f).After(Sec(0.0f)).At(kNmid)}},
             {{1}, {E(417, 0, 1.0f).After(Sec(0.0f)).At(kNmid)}},
             {{2}, {E(422, 0, 2.0f).OnN().After(Sec(0.6f))}},
             {{3}, {E(418, 1, 2.0f).OnN().After(Sec(0.0f))}},
         }},
        {{585, 612},
         {
             {{0}, {E(52, 0, 1.0f).After(Sec(0.0f)).At(kNmid)}},
             {{1}, {E(371, 0, 1.0f).After(Sec(0.0f)).At(kNmid)}},
         }},
        {{587, 603, 613, 617},
         {
             {{0}, {E(441, 0, 0.0f).After(Sec(0.6f)).At(kNmid)}},
             {{2}, {E(443, 0, 1.0f).After(Sec(1.0f)).At(kNmid)}},
             {{3}, {E(444, 0, 1.0f).After(Sec(0.6f)).At(kNmid)}},
         }},
        {{589, 604, 615, 618},
         {
             {{1}, {E(452, 0, 0.0f).After(Sec(0.5f)).At(kNmid)}},
             {{2}, {E(453, 0, 0.0f).After(Sec(0.7f)).At(kNmid)}},
             {{3}, {E(456, 0, 0.0f).After(Sec(0.3f)).At(kNmid)}},
         }},
    };
}

// Branch lookup: NPC kinds 0..649, attack kinds 0..7.
constexpr int kSkillFxKinds = 650;
// Sizes the grid and bounds both the filling and the lookup. A table entry beyond these limits is
// left out silently, so a row for NPC kind 650 or higher needs kSkillFxKinds raised first. The
// highest kind in the table is 618.
constexpr int kSkillFxAttacks = 8;
using SkillFxIndex = std::array<std::array<const std::vector<SkillFxStep>*, kSkillFxAttacks>, kSkillFxKinds>;

// The cells hold addresses of step vectors inside rows, not copies. The rows must therefore
// outlive the index, and adding to or reordering them afterwards would leave it dangling. If a
// pair were listed twice, the later entry would win.
SkillFxIndex MakeSkillFxIndex(const std::vector<SkillFxRow>& rows) {
    // The braces set every cell to null, which is what marks a pair without effects; without them
    // the unlisted cells would hold garbage.
    SkillFxIndex index{};
    for (const SkillFxRow& row : rows)
        for (int kind : row.kinds)
            for (const SkillFxBranch& branch : row.branches)
                for (int attack : branch.attacks)
                    if (kind >= 0 && kind < kSkillFxKinds && attack >= 0 && attack < kSkillFxAttacks)
                        index[static_cast<size_t>(kind)][static_cast<size_t>(attack)] = &branch.steps;
    return index;
}

} // namespace skill_fx_rows
} // namespace

// Built on the first call and kept for the rest of the program, which the addresses in the index
// rely on.
const std::vector<SkillFxRow>& SkillFxRows() {
    static const std::vector<SkillFxRow> rows = skill_fx_rows::MakeSkillFxRows();
    return rows;
}

const std::vector<SkillFxStep>* FindSkillFxSteps(int nNpcKind, int nAttackKind) {
    // Calling SkillFxRows() here forces the rows to exist before the index is filled. The grid is
    // made once; later calls go straight to the range check.
    static const skill_fx_rows::SkillFxIndex index = skill_fx_rows::MakeSkillFxIndex(SkillFxRows());
    // Has to come before the casts below: a negative kind turned into size_t would become a huge
    // index and read outside the grid.
    if (nNpcKind < 0 || nNpcKind >= skill_fx_rows::kSkillFxKinds || nAttackKind < 0 ||
        nAttackKind >= skill_fx_rows::kSkillFxAttacks)
        return nullptr;
    // Null here means the pair is in range but not listed: kind 59 has steps for attack 0 and null
    // for attack 1. Callers get the same null as for a kind out of range and need just one check.
    // The vector belongs to the table and must not be freed.
    return index[static_cast<size_t>(nNpcKind)][static_cast<size_t>(nAttackKind)];
}
