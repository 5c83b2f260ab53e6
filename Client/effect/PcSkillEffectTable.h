#pragma once

// What a player's skill shows, as data: rows of skill codes, each a list of
// steps that CPcManager::PlaySkillAction runs in order.
#include <cstdint>
#include <vector>

// A time as c + k * T, T the caster's motion time in seconds. Shake delays
// are these times in seconds (the player code turns them into milliseconds);
// shake durations are milliseconds.
struct PcSkillTime {
    float c = 0.0f;
    float k = 0.0f;
};

enum class PcSkillOp : uint8_t {
    Effect,     // set a, kind b, life, delay; bound to `on`; placed by `from`
    JobMissile, // kind 12 from `from` to the target: set a for a job 11 or 12 target, else set b
    Line,       // a line of set a to the target's feet after delay, then set a there and b on it
    Shower,     // three waves of set a falling on the target, each with set 118
    Spark,      // particle type a at a random point around `on`, linked to the caster
    Area,       // set a on every other cell around the target's cell
    Shake,      // the camera shakes after delay (seconds) for life.c milliseconds
    Particle,   // particle system a on `on`, delay, life
    GroundFan,  // fifteen particle systems in front of the caster: a on water, b on land
    Summon,     // a summoned creature of NPC kind a beside the target
    NpcOnly,    // the rest of the row only for NPC targets
};

// Whom a step is bound to.
enum class PcSkillOn : uint8_t { Caster, Target };

// Where a placed step starts.
struct PcSkillFrom {
    uint8_t used = 0;       // 0: at (0, 0, 0)
    float dist = 0.0f;      // in front of the caster; 0 the caster's own point
    float fraction = 0.0f;  // of the caster's height
    float raise = 0.0f;     // added to the height
    uint8_t riderRaise = 0; // 10 more while the caster rides
};

struct PcSkillStep {
    PcSkillOp op = PcSkillOp::Effect;
    int16_t a = 0;
    int16_t b = 0;
    PcSkillTime delay;
    PcSkillTime life;
    PcSkillOn on = PcSkillOn::Target;
    PcSkillFrom from;
    int8_t trail = -1;     // trail texture, -1 none
    uint8_t casterYaw = 0; // the caster's heading as the object yaw
};

struct PcSkillRow {
    std::vector<int> skills;
    std::vector<PcSkillStep> steps;
};

// The rows; a skill code stands in one row at most.
const std::vector<PcSkillRow>& PcSkillRows();

// The steps of a skill code; null for a code without a row.
const std::vector<PcSkillStep>* FindPcSkillSteps(int nSkill);
