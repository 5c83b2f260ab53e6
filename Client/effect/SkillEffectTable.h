#pragma once

// The effects of NPC attacks as data: rows of NPC kinds, branches of attack
// kinds, each a list of steps that CEffectManager::PlaySkillEffect runs in
// order.
#include <cstdint>
#include <vector>

// A time as c + k * m, m the NPC's motion time in seconds; shake delays are
// milliseconds (k 1000 for the motion time in ms).
struct SkillFxTime {
    float c = 0.0f;
    float k = 0.0f;
};

enum class SkillFxOp : uint8_t {
    Effect,       // AddEffect(delay, a = set, b = kind, life) bound and placed
    Particle,     // a particle system of type a at the point, delay, life
    Ring,         // AddRingBurst(delay, life) at the point
    Shake,        // the camera shakes after delay (ms) for life (ms)
    Checkerboard, // set a, kind 98, life 2 on every other cell around a centre
    Strikes,      // three strikes: set a above and beside the target, set b on it
    Line,         // the line of set 30 from in front of the NPC to the target's feet
    BoneGate,     // without attachment bone slot a the next b steps are skipped
};

// Whom an effect is bound to.
enum class SkillFxOn : uint8_t { Target, Npc };

// Where a step is placed.
enum class SkillFxAt : uint8_t {
    Zero,
    TargetMid,     // the target's middle point
    NpcMid,        // the NPC's middle point
    Front,         // dist units in front of the NPC, turned by angle
    FrontAtTarget, // 4 in front of the NPC at the target's middle height
    FrontOnGround, // 4 in front of the NPC at the NPC's own height
    Bone,          // the gate's bone
    BoneMoved,     // the gate's bone, 40 further along z
};

// The centre of a checkerboard.
enum class SkillFxCentre : uint8_t { NpcCell, TargetCell };

struct SkillFxStep {
    SkillFxOp op = SkillFxOp::Effect;
    int16_t a = 0;
    int16_t b = 0;
    SkillFxTime delay;
    SkillFxTime life;
    SkillFxOn on = SkillFxOn::Target;
    SkillFxAt at = SkillFxAt::Zero;
    SkillFxCentre centre = SkillFxCentre::NpcCell;
    float dist = 0.0f;  // Front: the distance
    float angle = 0.0f; // Front: the turn (rad); Strikes: the side, +1 or -1
    // The step runs `repeat` times, the i-th later by i * delayStep and
    // turned further by i * angleStep. Strikes: the k-th strike's set a after
    // delay + k * delayStep, its set b after delay2 + k * delayStep2.
    uint8_t repeat = 1;
    float delayStep = 0.0f;
    float angleStep = 0.0f;
    SkillFxTime delay2;
    float delayStep2 = 0.0f;
};

struct SkillFxBranch {
    std::vector<int> attacks;
    std::vector<SkillFxStep> steps;
};

struct SkillFxRow {
    std::vector<int> kinds;
    std::vector<SkillFxBranch> branches;
};

// The rows, in the order of the NPC kinds.
const std::vector<SkillFxRow>& SkillFxRows();

// The steps of an NPC kind's attack kind; null when the pair plays nothing.
const std::vector<SkillFxStep>* FindSkillFxSteps(int nNpcKind, int nAttackKind);
