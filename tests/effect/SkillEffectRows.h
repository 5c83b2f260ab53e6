#pragma once

// A strict reader of the NPC attack effect rows (SkillEffectRows.txt) in the
// table's own shorthand, and what a row implies for one call: the effect
// instances, particle systems and camera shake it starts. It shares nothing
// with the game's own table.
#include "platform/MathTypes.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace skfxtest {

// A row's shorthand that the reader does not know.
struct RowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RowPoint {
    enum Kind { Zero, Tmid, Nmid, Front, Ft, Fn, Bone, BoneMoved } kind = Zero;
    std::string dist, angle; // Front
};

struct RowOp {
    enum Type { Effect, Particle, Ring, Shake, Board, Strikes, Line, Gate, EndGate } type = Effect;
    int a = 0; // set, particle type, bone slot
    int b = 0; // instance kind
    std::string life, delay;
    char on = 0; // 'N' or 'T'
    RowPoint at;
    bool atSet = false;
    bool loop = false;
    int loopFrom = 0, loopTo = 0;
    bool aroundTarget = false;
    double side = 0.0;
    std::string strikeDelay[3], hitDelay[3];
    int strikeSet = 126, hitSet = 118;
};

using RowBranches = std::map<std::pair<int, int>, std::vector<RowOp>>;

// Evaluates an expression over m, M and i (+, -, *, parentheses, numbers).
double EvalRowExpr(const std::string& text, double m, double i = 0.0);

// Reads the rows file; every (NPC kind, attack kind) pair that a row lists.
RowBranches ReadRows(const std::string& path);
// The ops of one row's third column.
std::vector<RowOp> ParseRowText(const std::string& text);

// True when a branch needs the NPC (its motion time, middle, front, bone or cell).
bool RowUsesNpc(const std::vector<RowOp>& ops);

struct WantEffect {
    int set, kind;
    double life, delay;
    int unique, index;
    plat::Vec3 pos;
    double yaw;
};
struct WantParticle {
    int type;
    plat::Vec3 pos;
    double delay, life;
};
struct WantShake {
    double delayMs;
    int durationMs;
};

struct Wanted {
    std::vector<WantEffect> effects;
    std::vector<WantParticle> particles;
    std::vector<WantShake> shakes;
};

// The world of one call, as the test built it.
struct RowWorld {
    int npcKind = 0, npcUnique = 0, target = 0;
    bool npcPresent = true;
    int npcCell = 0;
    double m = 0.0;
    bool bone[4] = {};
    plat::Vec3 bonePos[4] = {};
    // The target's cell; false for a target the client does not know.
    bool targetKnown = false;
    int targetCell = 0;
    int mapWidth = 0;
    float npcFacing = 0.0f;
};

// What the branch starts in that world (the world's points come from the
// player and map services).
Wanted Expect(const std::vector<RowOp>& ops, const RowWorld& world);

} // namespace skfxtest
