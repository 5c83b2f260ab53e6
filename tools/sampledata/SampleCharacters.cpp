#include "SampleCharacters.h"

#include "SamplePicture.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Player models: 0 and 1 wear kind-1 and kind-2 items of one people, 2 is
// the small companion, 3 and 4 the second people.
constexpr int kPlayerModels = 5;
constexpr float kModelSize[kPlayerModels] = {1.0f, 0.92f, 0.6f, 1.05f, 0.95f};
constexpr const char* kModelLabel[kPlayerModels] = {"human_m", "human_f", "spirit", "elf_m", "elf_f"};

// The six parts of a player model, with their item type.
// Model 0's hair and head are items 0 and 1: its hair style 0 and face 0.
enum Part { kHair, kHead, kBody, kLegs, kHands, kFeet, kPartCount };
constexpr int kPartType[kPartCount] = {4, 8, 2, 6, 5, 7};
// "chr\\ATTR.dat" lists the bare parts as: type 2, type 6, type 5, part 5,
// then hair and feet.
constexpr Part kAttrParts[kPartCount] = {kBody, kLegs, kHands, kHead, kHair, kFeet};
// The parts as ".fnx_chr" lists them.
constexpr Part kChrParts[kPartCount] = {kHair, kBody, kLegs, kHands, kFeet, kHead};

// Bones of the skeleton (numbered as their place): the body's 38, then the
// sheath bones up to 62 that a put-away weapon hangs on (on the back).
constexpr int kBoneCount = 38;
constexpr int kPlayerBoneCount = 63;
constexpr int kSpine = 1, kLegL = 2, kLegR = 3, kFootL = 4, kFootR = 5, kHandR = 7, kHandL = 9,
              kHeadBone = 13, kBack = 37;

// Numbers of the files: player model m's part p is item model m * 100 + p,
// mesh and texture m * 10 + its place in the ".fnx_chr" list; its motions are animations m * 10 + k.
int PartItem(int m, int p) {
    return m * 100 + p;
}
int PartMesh(int m, int p) {
    return m * 10 + static_cast<int>(std::find(std::begin(kChrParts), std::end(kChrParts), p) - kChrParts);
}
// The second body set: the bodies, legs and hands of models 0 and 3 for the
// other body kind (kind 2, the same codes), on the same meshes with
// textures of their own (item model + 50, texture 500 + mesh).
constexpr int kSecondSetModels[] = {0, 3};
constexpr Part kSecondSetParts[] = {kBody, kLegs, kHands};
int SecondSetItem(int m, int p) {
    return PartItem(m, p) + 50;
}
int SecondSetTexture(int m, int p) {
    return 500 + PartMesh(m, p);
}
// Guild armour: a body of each model (item model m * 100 + 20, number 1 of
// the body's code) on the bare body's texture, flagged for the guild
// overlay. Its mesh (60 + m) is the body whose every face shows the guild
// skin's mark area, (0, 176)-(16, 192) of 64 x 256.
int GuildArmourItem(int m) {
    return PartItem(m, 0) + 20;
}
int GuildArmourMesh(int m) {
    return 60 + m;
}
// The armour stands this far out of the bare body.
constexpr float kGuildArmourPad = 0.15f;
// The item models that the creation screen's hair styles and faces pick, by
// model and style (-1 none); those that are no bare part get items of their
// own: hair style s of model m on mesh and texture 110 + 10 m + s, face s on
// the model's head mesh with texture 160 + 10 m + s.
constexpr int kHairStyleItems[kPlayerModels][6] = {{0, 57, 64, 65, 312, 491},
                                                   {421, 422, 492, 493, 494, 495},
                                                   {-1, -1, -1, -1, -1, -1},
                                                   {1565, 1888, 1889, -1, -1, -1},
                                                   {1570, 1570, -1, -1, -1, -1}};
constexpr int kFaceItems[kPlayerModels][4] = {{1, 93, 94, 95},
                                              {423, 480, 481, 482},
                                              {12, 486, 487, -1},
                                              {1564, 1890, 1891, -1},
                                              {1569, 1892, 1893, -1}};
int HairStyleMesh(int m, int s) {
    return 110 + 10 * m + s;
}
int FaceTexture(int m, int s) {
    return 160 + 10 * m + s;
}
// Whether item is one of the sample's bare parts (then it has its file).
bool IsBarePart(int item) {
    return item >= 0 && item % 100 < 6 && item / 100 < 5;
}
constexpr float kMarkU1 = 16.0f / 64.0f, kMarkV0 = 176.0f / 256.0f, kMarkV1 = 192.0f / 256.0f;
// Weapons: item models, with the mesh and texture number they share.
struct Weapon {
    int item, kind, cls, type, subtype, variant, range, value, mesh;
};
constexpr Weapon kWeapons[] = {
    {3000, 1, 1, 0, 0, 0, 1, 12, 100}, // sword
    {3001, 2, 1, 0, 0, 0, 1, 12, 100}, // the same sword for models 1 and 4
    {3010, 1, 1, 1, 0, 0, 0, 5, 101},  // shield
    {3020, 1, 1, 0, 2, 2, 6, 9, 102},  // bow: launched from the first launch bone
    {3021, 1, 1, 1, 2, 2, 6, 9, 102},  // the archer's bow in the second hand: needs ammunition
    {3022, 2, 1, 1, 2, 2, 6, 9, 102},  // the same bow for models 1 and 4
    {3030, 1, 1, 0, 13, 0, 0, 0, 107}, // a crystal (sub-type 13): drawn with its own model when dropped
    {3040, 0, 0, 3, 4, 0, 0, 0, 101},  // ammunition (codes 0x100034nn, type 3, sub-type 4)
};
// Rigid items drawn on their own (type 0, a vertex buffer of their own) with
// the mesh and texture number they share: the arrow that flies (96), the pose
// items (90, 91) and rest items of models 0 and 1 (92, 667) and 2 (97, 674).
struct AttachItem {
    int item, mesh;
};
constexpr AttachItem kAttachItems[] = {{96, 103},  {90, 104}, {91, 104}, {92, 105},
                                       {667, 105}, {97, 106}, {674, 106}};

// Motions of a player model: rows of "chr\\ANI_%d.dat".
enum Motion { kStand, kWalk, kRun, kAttack, kHit, kDie, kMotionKinds };
constexpr int kMotionFrames[kMotionKinds] = {16, 12, 8, 12, 8, 16};

// Non-player models (the row of "Npc\\NPC_ATTR.dat" is the kind): their
// parts (NPC item numbers; NPC item n uses NPC mesh and texture n) and the
// animation kind of each motion row (-1 none; row r plays NPC animation
// firstAni + r).
struct NpcModel {
    const char* name; // UTF-8
    int monster, appear, death, size, footprint, level;
    std::vector<int32_t> parts;
    std::vector<int> motions;
    int firstAni;
    float scale; // of the bounds
    bool shadow;
};
constexpr int kNoRow = -1;
// Rows of the later models: 0 appear, 3 stand, 4 and 5 idle, 7 walk, 10 and
// 11 attack, 15 hit, 19 and 23 death.
const std::vector<int> kFullMotions = {kStand, kNoRow, kNoRow,  kStand,  kStand, kStand, kNoRow, kWalk,
                                       kNoRow, kNoRow, kAttack, kAttack, kNoRow, kNoRow, kNoRow, kHit,
                                       kNoRow, kNoRow, kNoRow,  kDie,    kNoRow, kNoRow, kNoRow, kDie};
const NpcModel kNpcModels[] = {
    {"늑대", 1, 1, 1, 0, 1, 5, {0}, {kStand, kWalk, kRun, kAttack}, 0, 0.35f, true},
    {"경비병", 0, 0, 0, 0, 1, 30, {1, 2}, {kStand, kWalk}, 10, 1.1f, true},
    // What a live item is drawn with: it fades in on row 0 and dies on row 23.
    {"아이템", 0, 1, 2, 0, 0, 1, {3}, kFullMotions, 560, 0.07f, false},
    {"상인", 0, 0, 0, 0, 1, 0, {4, 5}, {kStand, kWalk}, 30, 1.0f, true}, // no level on its name tag
    {"농부", 0, 0, 0, 0, 0, 8, {6}, kFullMotions, 120, 0.95f, true},
    {"야생마", 2, 0, 0, 0, 1, 10, {16}, kFullMotions, 420, 0.6f, true}, // free horse kind 5
    {"말", 2, 0, 0, 0, 1, 10, {16}, kFullMotions, 420, 0.6f, true},     // ridden horse kind 6
    {"대장장이", 0, 0, 0, 0, 0, 25, {9}, kFullMotions, 210, 1.15f, true},
    {"약초꾼", 0, 0, 0, 0, 0, 12, {10}, kFullMotions, 240, 0.85f, true},
    {"순례자", 0, 0, 0, 0, 0, 16, {11}, kFullMotions, 270, 1.0f, true},
    {"들개", 1, 0, 2, 0, 0, 6, {12}, kFullMotions, 300, 0.3f, true},
    {"바위거인", 1, 1, 1, 2, 1, 40, {13}, kFullMotions, 330, 2.2f, true},
    {"나무꾼", 0, 0, 0, 0, 0, 11, {14}, kFullMotions, 360, 1.0f, true},
    {"이야기꾼", 0, 0, 0, 0, 0, 18, {15}, kFullMotions, 390, 0.9f, true},
    {"조랑말", 2, 0, 0, 0, 1, 10, {16}, kFullMotions, 420, 0.6f, true},
};

// The further horse kinds (5 and 6 are sample models): free horses standing
// in the world and ridden ones, all on the pony's model.
constexpr int kHorseModel = 14;
struct HorseKind {
    int kind;
    bool bRidden;
};
constexpr HorseKind kFurtherHorseKinds[] = {{19, false},  {20, false}, {179, false}, {180, false},
                                            {181, false}, {182, true}, {294, false}, {295, true}};

// The body items that a horse's look puts on its parts 0 and 1 (colour
// look & 31, grade look >> 5), by the texture they wear: items of grade 0
// take their colour's texture, those of grades 1 to 6 their colour row's
// (colours 0..2, 3..5, 6..8, 9..11, 13, 14). 28 and 39 are the mount's own.
struct HorseBodies {
    int texture;
    std::vector<int> items;
};
const HorseBodies kHorseBodies[] = {
    {28, {219, 220, 221, 222, 223, 224, 259, 260, 289, 290, 348, 349}},
    {29, {29, 40}},
    {30, {30, 41}},
    {97, {97, 98, 225, 226, 227, 228, 229, 230, 261, 262, 294, 295, 350, 351}},
    {99, {99, 100}},
    {101, {101, 102}},
    {157, {157, 158, 231, 232, 233, 234, 235, 236, 263, 264, 291, 292, 352, 353}},
    {159, {159, 160}},
    {161, {161, 162}},
    {164, {164, 165, 237, 238, 239, 240, 241, 242, 265, 266, 296, 297, 354}},
    {166, {166, 167}},
    {168, {168, 169}},
    {243, {243, 279, 280, 281, 293, 355}},
    {278, {278, 282, 283, 284, 298, 356}},
};
// The ridden kind 295 of the archer classes: the mount's figure in its own
// body (item 243, the body of its unnamed plain looks), so that the body is
// loaded with the model.
const NpcModel kRidden295 = {"말", 2, 0, 0, 0, 1, 10, {243}, kFullMotions, 420, 0.6f, true};

// NPC kinds whose attacks start effects of their own, on the model of a
// sample NPC (with its attachment bones): a caster and a thunder giant. The
// rows between the sample NPCs and these stay plain.
struct AttackEffectNpc {
    int kind;
    int model; // index into kNpcModels
    const char* name;
    int size, level;
};
const AttackEffectNpc kAttackEffectNpcs[] = {
    {161, 10, "주술사", 0, 22},
    {352, 11, "뇌신", 2, 45},
};

// NPC kinds that talk (their start pages, "Npc\\npctalk.dat"), on the
// model of a sample NPC: a shopkeeper with a service, a horse keeper that
// keeps its heading (appear 3), a dungeon keeper that stays silent (class
// 1) and a charm maker (kind 137, the charm windows' service).
struct TalkingNpc {
    int kind;
    int model; // index into kNpcModels
    const char* name;
    int monster, appear;
};
const TalkingNpc kTalkingNpcs[] = {
    {55, 12, "잡화상인", 0, 0},
    {57, 4, "마구간지기", 0, 3},
    {85, 1, "던전지기", 1, 0},
    {137, 8, "부적장인", 0, 0},
};

// The creatures that the chat keywords and the special summons call, at
// their NPC kinds (rows of "Npc\\NPC_ATTR.dat" between are empty): motion 18
// (called by a keyword) and 19 (summoned) besides standing.
struct SummonedModel {
    int kind;
    NpcModel model;
};
const std::vector<int> kSummonMotions = {kStand, kNoRow, kNoRow, kStand, kNoRow,  kNoRow, kNoRow,
                                         kNoRow, kNoRow, kNoRow, kNoRow, kNoRow,  kNoRow, kNoRow,
                                         kNoRow, kNoRow, kNoRow, kNoRow, kAttack, kAttack};
const std::vector<int> kSkillSummonMotions = {kStand, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow,
                                              kNoRow, kNoRow, kNoRow, kNoRow, kDie};
// Their NPC items (300..304) stay clear of the horse bodies (kHorseBodies).
const SummonedModel kSummonedModels[] = {
    {87, {"불새", 1, 0, 0, 1, 0, 50, {300}, kSummonMotions, 450, 1.3f, true}},
    {173, {"얼음정령", 1, 0, 0, 1, 0, 50, {301}, kSummonMotions, 470, 1.1f, true}},
    {175, {"바람정령", 1, 0, 0, 1, 0, 50, {302}, kSummonMotions, 490, 1.0f, true}},
    {212, {"대지정령", 1, 0, 0, 1, 0, 50, {303}, kSummonMotions, 510, 1.2f, true}},
    // The summoning skill's creature: standing (row 0) and its end (row 10).
    {297, {"소환수", 1, 0, 0, 1, 0, 50, {304}, kSkillSummonMotions, 530, 1.0f, true}},
};

void PutI32(std::string& s, int32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

void PutF(std::string& s, float v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

struct Box {
    float x0, y0, z0, x1, y1, z1;
    int bone;
};

// A ".msh" file made of boxes: four vertices (position, normal, texture
// coordinate) and two triangles a side, each vertex bound to its box's bone;
// key type 2 for skinned character parts, 0 for rigid items.
// The texture coordinates of every face span (u0, v0)-(u1, v1).
struct FaceUv {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

std::string Mesh(std::initializer_list<Box> boxes, int32_t keyType, FaceUv uv = {}) {
    std::string vertices, bones, faces;
    int32_t nVertices = 0, nFaces = 0;
    for (const Box& b : boxes) {
        const float lo[3] = {b.x0, b.y0, b.z0}, hi[3] = {b.x1, b.y1, b.z1};
        for (int axis = 0; axis < 3; ++axis) {
            for (int side = 0; side < 2; ++side) {
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                for (int corner = 0; corner < 4; ++corner) {
                    const int cu = corner == 1 || corner == 2, cv = corner >= 2;
                    float pos[3], normal[3] = {0, 0, 0};
                    pos[axis] = side ? hi[axis] : lo[axis];
                    pos[u] = cu ? hi[u] : lo[u];
                    pos[v] = cv ? hi[v] : lo[v];
                    normal[axis] = side ? 1.0f : -1.0f;
                    for (float f : {pos[0], pos[1], pos[2], normal[0], normal[1], normal[2],
                                    cu ? uv.u1 : uv.u0, cv ? uv.v1 : uv.v0})
                        PutF(vertices, f);
                    PutI32(bones, b.bone);
                }
                const uint16_t base = static_cast<uint16_t>(nVertices);
                const uint16_t tri[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                         base, uint16_t(base + 2), uint16_t(base + 3)};
                faces.append(reinterpret_cast<const char*>(tri), sizeof(tri));
                nVertices += 4;
                nFaces += 2;
            }
        }
    }
    std::string s;
    for (int32_t v : {nVertices, nFaces, 0, 0, 0, 0})
        PutI32(s, v);
    s += vertices + bones + faces;
    PutI32(s, keyType);
    return s;
}

// The boxes of a humanoid part, sized by the model; pad widens them on
// every side (an armour worn over the bare part).
std::string PartMeshFile(int part, float k, FaceUv uv = {}, float pad = 0.0f) {
    auto box = [k, pad](float x0, float y0, float z0, float x1, float y1, float z1, int bone) {
        return Box{(x0 - pad) * k,
                   (y0 - pad) * k,
                   (z0 - pad) * k,
                   (x1 + pad) * k,
                   (y1 + pad) * k,
                   (z1 + pad) * k,
                   bone};
    };
    switch (part) {
    case kHair:
        return Mesh({box(-1.7f, 18.5f, -1.7f, 1.7f, 20.0f, 1.7f, kHeadBone)}, 2);
    case kBody:
        return Mesh({box(-3.0f, 9.0f, -1.5f, 3.0f, 16.5f, 1.5f, kSpine)}, 2, uv);
    case kLegs:
        return Mesh({box(-2.5f, 1.0f, -1.2f, -0.3f, 9.0f, 1.2f, kLegL),
                     box(0.3f, 1.0f, -1.2f, 2.5f, 9.0f, 1.2f, kLegR)},
                    2);
    case kHands:
        return Mesh({box(-4.5f, 9.0f, -1.0f, -3.0f, 16.0f, 1.0f, kHandL),
                     box(3.0f, 9.0f, -1.0f, 4.5f, 16.0f, 1.0f, kHandR)},
                    2);
    case kFeet:
        return Mesh({box(-2.6f, 0.0f, -1.5f, -0.2f, 1.0f, 2.5f, kFootL),
                     box(0.2f, 0.0f, -1.5f, 2.6f, 1.0f, 2.5f, kFootR)},
                    2);
    default:
        return Mesh({box(-1.5f, 16.5f, -1.5f, 1.5f, 19.5f, 1.5f, kHeadBone)}, 2);
    }
}

// Hair style s: a cap that grows taller and wider with s, with a tail down
// the back for the odd styles, longer the higher s.
std::string HairStyleMeshFile(int s, float k) {
    const float w = 1.7f + 0.2f * static_cast<float>(s), top = 20.0f + 0.5f * static_cast<float>(s);
    const Box cap{-w * k, 18.5f * k, -w * k, w * k, top * k, w * k, kHeadBone};
    if (s % 2 == 0)
        return Mesh({cap}, 2);
    const float end = 18.0f - 1.5f * static_cast<float>(s);
    return Mesh({cap, {-0.6f * k, end * k, -w * k - 0.8f * k, 0.6f * k, 19.0f * k, -w * k, kHeadBone}}, 2);
}

std::string WeaponMeshFile(int mesh) {
    switch (mesh) {
    case 100: // blade and guard
        return Mesh({{-0.2f, 0.0f, -0.4f, 0.2f, 9.0f, 0.4f, 0}, {-0.3f, 0.5f, -1.5f, 0.3f, 1.0f, 1.5f, 0}},
                    0);
    case 101:
        return Mesh({{-2.5f, -3.0f, -0.3f, 2.5f, 3.0f, 0.3f, 0}}, 0);
    case 103: // arrow: a shaft along z with a head
        return Mesh({{-0.4f, -0.4f, -6.0f, 0.4f, 0.4f, 6.0f, 0}, {-0.9f, -0.9f, -7.5f, 0.9f, 0.9f, -6.0f, 0}},
                    0);
    case 104: // pose item: a fan in the hand
        return Mesh({{-1.5f, 0.0f, -0.1f, 1.5f, 3.0f, 0.1f, 0}}, 0);
    case 107: // crystal: a tall prism standing on the ground
        return Mesh({{-1.0f, 0.0f, -1.0f, 1.0f, 5.0f, 1.0f, 0}, {-0.6f, 5.0f, -0.6f, 0.6f, 6.5f, 0.6f, 0}},
                    0);
    case 105: // rest item: a mat at the feet
    case 106:
        return Mesh({{-4.0f, 0.0f, -4.0f, 4.0f, 0.6f, 4.0f, 0}}, 0);
    default: // limb and string
        return Mesh({{-0.2f, -5.0f, -0.2f, 0.2f, 5.0f, 0.2f, 0}, {0.6f, -4.8f, -0.05f, 0.7f, 4.8f, 0.05f, 0}},
                    0);
    }
}

// A ".ani" file of the skeleton: identity base matrices; every key turns the
// limbs about x and moves the body up and down as the motion does.
std::string AnimationFile(Motion motion, int32_t nBones) {
    const int32_t nFrames = kMotionFrames[motion];
    std::string s;
    PutI32(s, nFrames);
    PutI32(s, nBones);
    for (int32_t b = 0; b < nBones; ++b) {
        PutI32(s, b);
        for (int i = 0; i < 16; ++i)
            PutF(s, i % 5 == 0 ? 1.0f : 0.0f);
        const bool limb =
            b == kLegL || b == kLegR || b == kFootL || b == kFootR || b == kHandL || b == kHandR;
        const float swing = motion == kWalk ? 0.4f : motion == kRun ? 0.7f : motion == kAttack ? 0.9f : 0.05f;
        const float side = b == kLegL || b == kFootL || b == kHandR ? 1.0f : -1.0f;
        for (int32_t n = 0; n < nFrames; ++n) {
            const float t = float(n) / float(nFrames);
            float angle = limb ? side * swing * std::sin(2.0f * std::numbers::pi_v<float> * t) : 0.0f;
            float lift = 0.2f * std::sin(4.0f * std::numbers::pi_v<float> * t);
            if (motion == kHit)
                angle -= 0.3f * std::sin(std::numbers::pi_v<float> * t);
            if (motion == kDie) { // falls backwards and stays down
                angle = -1.5f * t;
                lift = -2.0f * t;
            }
            // A sheath bone sits on the back at the height of the chest.
            const bool sheath = b >= kBoneCount;
            for (float f : {std::sin(angle / 2), 0.0f, 0.0f, std::cos(angle / 2), 0.0f,
                            lift + (sheath ? 12.0f : 0.0f), sheath ? -2.0f : 0.0f})
                PutF(s, f);
        }
    }
    return s;
}

// A ".fnx_itm" file: mesh, white material, texture.
std::string ItemFile(int32_t mesh, int32_t texture) {
    std::string s;
    PutI32(s, mesh);
    for (float f : {1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 0.6f, 0.6f, 1.0f, 0.2f, 0.2f, 0.2f, 1.0f, 0.0f, 0.0f, 0.0f,
                    1.0f, 8.0f})
        PutF(s, f);
    PutI32(s, texture);
    PutI32(s, 0);
    return s;
}

// A later NPC's one part: a beast on four legs or a standing figure (body,
// head, legs, arms), scaled.
std::string NpcFigureMesh(bool bBeast, float k) {
    auto box = [k](float x0, float y0, float z0, float x1, float y1, float z1, int bone) {
        return Box{x0 * k, y0 * k, z0 * k, x1 * k, y1 * k, z1 * k, bone};
    };
    if (bBeast)
        return Mesh({box(-4.0f, 8.0f, -10.0f, 4.0f, 16.0f, 10.0f, kSpine),
                     box(-3.0f, 12.0f, 10.0f, 3.0f, 18.0f, 16.0f, kHeadBone),
                     box(-4.0f, 0.0f, -9.0f, -2.0f, 8.0f, -7.0f, kLegL),
                     box(2.0f, 0.0f, -9.0f, 4.0f, 8.0f, -7.0f, kLegR),
                     box(-4.0f, 0.0f, 7.0f, -2.0f, 8.0f, 9.0f, kFootL),
                     box(2.0f, 0.0f, 7.0f, 4.0f, 8.0f, 9.0f, kFootR)},
                    2);
    return Mesh({box(-3.0f, 9.0f, -1.5f, 3.0f, 16.5f, 1.5f, kSpine),
                 box(-1.5f, 16.5f, -1.5f, 1.5f, 19.5f, 1.5f, kHeadBone),
                 box(-2.5f, 0.0f, -1.2f, -0.3f, 9.0f, 1.2f, kLegL),
                 box(0.3f, 0.0f, -1.2f, 2.5f, 9.0f, 1.2f, kLegR),
                 box(-4.5f, 9.0f, -1.0f, -3.0f, 16.0f, 1.0f, kHandL),
                 box(3.0f, 9.0f, -1.0f, 4.5f, 16.0f, 1.0f, kHandR)},
                2);
}

// A ".fnx_chr" file: header, scale, bounds, motion rows (player files: 100
// unused rows; NPC files: 30 rows, row r of kind k playing animation
// firstAni + r), parts and, for NPC files, the attachment bones and the
// shadow light offset.
std::string ModelFile(float k, bool bPlayer, const std::vector<int32_t>& parts,
                      const std::vector<int>& npcMotions = {}, int npcFirstAni = 0, bool shadow = true) {
    std::string s;
    PutI32(s, 1);
    PutI32(s, 0);
    for (float f :
         {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, -4.5f * k, 0.0f, -1.7f * k, 4.5f * k, 20.0f * k, 2.5f * k})
        PutF(s, f);
    for (int r = 0; r < (bPlayer ? 100 : 30); ++r) {
        const int kind = !bPlayer && r < static_cast<int>(npcMotions.size()) ? npcMotions[r] : -1;
        PutI32(s, kind >= 0 ? npcFirstAni + r : -1);
        PutI32(s, -1);
        PutI32(s, kind >= 0 ? kMotionFrames[kind] : -1);
    }
    PutI32(s, static_cast<int32_t>(parts.size()));
    for (int32_t p : parts)
        PutI32(s, p);
    if (!bPlayer) {
        for (int32_t v : {-1, -1, -1, -1, kHandR, kHandL, kHeadBone, kBack})
            PutI32(s, v);
        // (-20, 20, -20) stands for the usual light; (0, 0, 0) casts no shadow.
        for (float f : {-20.0f, 20.0f, -20.0f})
            PutF(s, shadow ? f : 0.0f);
    }
    return s;
}

// A 32 x 32 texture: a gradient of a colour of its own, its number written on it.
std::string TextureFile(int n) {
    SamplePicture p(32, 32);
    const uint32_t r = 0x40 + (n * 53) % 0xA0, g = 0x40 + (n * 97) % 0xA0, b = 0x40 + (n * 29) % 0xA0;
    const uint32_t light = 0xFF000000u | (r + 0x30) << 16 | (g + 0x30) << 8 | (b + 0x30);
    p.Gradient(light, 0xFF000000u | r << 16 | g << 8 | b);
    p.Outline(0, 0, 32, 32, 1, 0xFF202020u);
    p.Text(3, 11, 2, std::to_string(n), 0xFFF8F8F8u);
    return p.Tga();
}

// A hair texture: light grey so that the hair colour tints it, its number
// written on it.
std::string HairTextureFile(int n) {
    SamplePicture p(32, 32);
    p.Gradient(0xFFF4F4F4u, 0xFFB8B8B8u);
    p.Outline(0, 0, 32, 32, 1, 0xFF606060u);
    p.Text(3, 11, 2, std::to_string(n), 0xFF303030u);
    return p.Tga();
}

std::string Path(const char* format, int n) {
    char path[64];
    std::snprintf(path, sizeof(path), format, n);
    return path;
}

std::string Line(const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof(line), format, values...);
    return line;
}

// The hair-style and face items that are no bare part, by item model.
struct StyleItem {
    int m, s;
    bool bHair;
    int Mesh() const { return bHair ? HairStyleMesh(m, s) : PartMesh(m, kHead); }
    int Texture() const { return bHair ? HairStyleMesh(m, s) : FaceTexture(m, s); }
};
std::map<int, StyleItem> StyleItems() {
    std::map<int, StyleItem> items;
    for (int m = 0; m < kPlayerModels; ++m) {
        for (int s = 0; s < 6; ++s)
            if (kHairStyleItems[m][s] >= 0 && !IsBarePart(kHairStyleItems[m][s]))
                items.try_emplace(kHairStyleItems[m][s], StyleItem{m, s, true});
        for (int s = 0; s < 4; ++s)
            if (kFaceItems[m][s] >= 0 && !IsBarePart(kFaceItems[m][s]))
                items.try_emplace(kFaceItems[m][s], StyleItem{m, s, false});
    }
    return items;
}

// "chr\\ITEM_ATTR.dat": index, kind, group, variant, class, type, subtype,
// number (255: a bare part), range, a further byte, flag, value.
std::string ItemAttrTable() {
    std::string t = "// item model\tkind group variant class type subtype number range - flag value\r\n";
    for (int m = 0; m < kPlayerModels; ++m)
        for (int p = 0; p < kPartCount; ++p)
            t += Line("%d %d 0 0 0 %d %d 255 0 0 0 0\r\n", PartItem(m, p), m == 1 || m == 4 ? 2 : 1,
                      kPartType[p], m);
    for (int m : kSecondSetModels)
        for (Part p : kSecondSetParts)
            t += Line("%d 2 0 0 0 %d %d 255 0 0 0 0\r\n", SecondSetItem(m, p), kPartType[p], m);
    for (int m = 0; m < kPlayerModels; ++m)
        t += Line("%d %d 0 0 0 %d %d 1 0 0 1 0\r\n", GuildArmourItem(m), m == 1 || m == 4 ? 2 : 1,
                  kPartType[kBody], m);
    for (const auto& [item, row] : StyleItems())
        t += Line("%d %d 0 0 0 %d %d 255 0 0 0 0\r\n", item, row.m == 1 || row.m == 4 ? 2 : 1,
                  kPartType[row.bHair ? kHair : kHead], row.m);
    for (const Weapon& w : kWeapons)
        t += Line("%d %d 0 %d %d %d %d 1 %d 0 0 %d\r\n", w.item, w.kind, w.variant, w.cls, w.type, w.subtype,
                  w.range, w.value);
    for (const AttachItem& a : kAttachItems)
        t += Line("%d 0 0 0 0 0 9 %d 0 0 0 0\r\n", a.item, a.item & 0xFF);
    return t;
}

// "chr\\ATTR.dat": label, the two launch bones and the back bone, the bare parts.
std::string ChrAttrTable() {
    std::string t = "// model\tlaunch bones\tbare parts\r\n";
    for (int m = 0; m < kPlayerModels; ++m) {
        t += Line("%s %d %d %d", kModelLabel[m], kHandL, kHandR, kBack);
        for (Part p : kAttrParts)
            t += Line(" %d", PartItem(m, p));
        t += "\r\n";
    }
    return t;
}

// The sample animation that a motion row plays: standing (idle, the idle
// motions 39 and 40, resting, poses, standing with a weapon), walking, running, attacking (the action
// motions and drawing the weapon), the hit reaction and the death; -1 for
// rows the sample leaves empty.
int SampleMotionKind(int nRow) {
    auto in = [nRow](int lo, int hi) { return nRow >= lo && nRow <= hi; };
    if (nRow == 0 || in(16, 19) || in(31, 40) || in(45, 46) || in(60, 64) || in(94, 95) || nRow == 171)
        return kStand;
    if (in(1, 6) || in(24, 29) || in(41, 42) || nRow == 108)
        return kWalk;
    if (in(7, 15) || in(43, 44) || nRow == 53 || in(55, 58) || nRow == 172)
        return kRun;
    if (in(47, 52) || in(65, 93) || in(96, 170))
        return kAttack;
    if (nRow == 174 || in(177, 184))
        return kHit;
    if (nRow == 21)
        return kDie;
    return -1;
}

// "chr\\ANI_%d.dat": per motion row the animation, sound, key frame and,
// for attacks, a second sound. The row is the motion number that the motion
// choice picks.
std::string ChrAniTable(int m) {
    std::string t = "// motion rows: animation\tsound\tframes\t(second sound\tframe)\r\n";
    for (int r = 0; r <= 184; ++r) {
        const int k = SampleMotionKind(r);
        if (k < 0) {
            t += "-1\t-1\t-1\r\n";
            continue;
        }
        const int ani = m * 10 + k;
        if (k == kAttack)
            t += Line("%d\t%d\t%d\t44\t%d\r\n", ani, r >= 47 && r <= 52 ? 47 : 0, kMotionFrames[k],
                      kMotionFrames[k] / 2);
        else
            t += Line("%d\t%d\t%d\r\n", ani, k == kDie ? 45 : -1, kMotionFrames[k]);
    }
    return t;
}

// "chr\\TexAttr.dat": line feeds only, the "//NPC" marker must be alone on its line.
std::string TexAttrTable() {
    std::string t = "// texture\tclass (0: 30 s, 1: 60 s)\n";
    for (int m = 0; m < kPlayerModels; ++m)
        for (int p = 0; p < kPartCount; ++p)
            t += Line("%d\t1\n", PartMesh(m, p));
    for (int m : kSecondSetModels)
        for (Part p : kSecondSetParts)
            t += Line("%d\t1\n", SecondSetTexture(m, p));
    for (const auto& [item, row] : StyleItems())
        t += Line("%d\t1\n", row.Texture());
    for (int n : {100, 101, 102, 103, 104, 105, 106})
        t += Line("%d\t0\n", n);
    t += "//NPC\n";
    for (int n = 0; n < 17; ++n)
        t += Line("%d\t0\n", n);
    for (const SummonedModel& summoned : kSummonedModels)
        t += Line("%d\t0\n", summoned.model.parts[0]);
    return t;
}

std::string NpcAttrRow(int id, const NpcModel& npc) {
    return Line("%d\t", id) + plat::Cp949FromUtf8(npc.name) +
           Line("\t%d\t%d\t%d\t%d\t%d\t0\t%d\r\n", npc.monster, npc.appear, npc.death, npc.size,
                npc.footprint, npc.level);
}

std::string NpcAttrTable() {
    std::string t = "// id\tname\tclass\tappear\tdeath\tsize\tfootprint\tsound\tlevel\r\n";
    int kind = 0;
    for (const NpcModel& npc : kNpcModels)
        t += NpcAttrRow(100 + kind++, npc);
    // The further kinds in kind order, plain rows between.
    std::vector<std::pair<int, std::string>> further;
    for (const SummonedModel& summoned : kSummonedModels)
        further.emplace_back(summoned.kind, NpcAttrRow(100 + summoned.kind, summoned.model));
    for (const HorseKind& horse : kFurtherHorseKinds)
        further.emplace_back(horse.kind, NpcAttrRow(100 + horse.kind, kNpcModels[horse.bRidden ? 6 : 5]));
    for (const AttackEffectNpc& npc : kAttackEffectNpcs) {
        const NpcModel& model = kNpcModels[npc.model];
        further.emplace_back(npc.kind, Line("%d\t", 100 + npc.kind) + plat::Cp949FromUtf8(npc.name) +
                                           Line("\t1\t%d\t%d\t%d\t%d\t0\t%d\r\n", model.appear, model.death,
                                                npc.size, model.footprint, npc.level));
    }
    for (const TalkingNpc& npc : kTalkingNpcs) {
        const NpcModel& model = kNpcModels[npc.model];
        further.emplace_back(npc.kind, Line("%d\t", 100 + npc.kind) + plat::Cp949FromUtf8(npc.name) +
                                           Line("\t%d\t%d\t%d\t%d\t%d\t0\t%d\r\n", npc.monster, npc.appear,
                                                model.death, model.size, model.footprint, model.level));
    }
    std::sort(further.begin(), further.end());
    for (const auto& [furtherKind, row] : further) {
        for (; kind < furtherKind; ++kind)
            t += Line("%d\t-\t0\t0\t0\t0\t0\t0\t1\r\n", 100 + kind);
        t += row;
        ++kind;
    }
    return t;
}

std::string NpcSpeechTable() {
    // The storyteller's lines 3..6: short, exactly 26 bytes, longer, and a
    // double-byte character starting at byte 25. The wolf speaks when it
    // appears (line 0) and when it dies (line 3).
    return plat::Cp949FromUtf8(
        "// model\tspeech lines\r\n"
        "0\t으르렁!\t크르릉...\t컹컹!\t깨갱...\r\n"
        "1\t멈춰라!\t마을에 온 것을 환영한다.\t조심해서 다니게.\r\n"
        "3\t어서 오세요.\t좋은 물건 많아요.\r\n"
        "13\t옛날 옛적에...\t이 언덕에는 거인이 산다네.\t밤에는 들개를 조심하게.\t어서 오게.\t"
        "옛날이야기 하나 들려줄까요\t밤이 되면 들개들이 마을로 내려온다네\t"
        "이 언덕에는 옛날부터 거인이 산다네 조심하게\r\n");
}

// "chr\\balance.txt": a class code and eight coefficients a line.
std::string BalanceTable() {
    return "// class\tcoefficients\n"
           "0 100 100 80 60 10 10 5 5\n"
           "1 80 120 60 80 8 12 5 5\n"
           "; the companion\n"
           "2 60 60 120 120 5 5 12 12\n"
           "\n"
           "3 90 90 100 70 9 9 8 6\n"
           "4 70 110 90 90 7 11 8 8\n"
           "5 100 80 70 110 10 8 6 10\n";
}

} // namespace

Members SampleCharacterMembers() {
    Members members = {
        {"chr\\ITEM_ATTR.dat", ItemAttrTable()}, {"chr\\ATTR.dat", ChrAttrTable()},
        {"chr\\TexAttr.dat", TexAttrTable()},    {"chr\\balance.txt", BalanceTable()},
        {"Npc\\NPC_ATTR.dat", NpcAttrTable()},   {"Npc\\NPC_SPEECH.dat", NpcSpeechTable()},
    };
    for (int m = 0; m < kPlayerModels; ++m) {
        std::vector<int32_t> parts;
        for (Part p : kChrParts)
            parts.push_back(PartItem(m, p));
        for (int p = 0; p < kPartCount; ++p) {
            members.emplace_back(Path("chr\\%04d.fnx_itm", PartItem(m, p)),
                                 ItemFile(PartMesh(m, p), PartMesh(m, p)));
            members.emplace_back(Path("chr\\data\\%04d.msh", PartMesh(m, p)), PartMeshFile(p, kModelSize[m]));
            members.emplace_back(Path("chr\\data\\%04d.fnx_tex", PartMesh(m, p)),
                                 p == kHair ? HairTextureFile(PartMesh(m, p)) : TextureFile(PartMesh(m, p)));
        }
        members.emplace_back(Path("chr\\%04d.fnx_chr", m), ModelFile(kModelSize[m], true, parts));
        members.emplace_back(Path("chr\\ANI_%d.dat", m), ChrAniTable(m));
        for (int k = 0; k < kMotionKinds; ++k)
            members.emplace_back(Path("chr\\ani\\%04d.ani", m * 10 + k),
                                 AnimationFile(Motion(k), kPlayerBoneCount));
    }
    for (const auto& [item, row] : StyleItems()) {
        members.emplace_back(Path("chr\\%04d.fnx_itm", item), ItemFile(row.Mesh(), row.Texture()));
        if (row.bHair) {
            members.emplace_back(Path("chr\\data\\%04d.msh", row.Mesh()),
                                 HairStyleMeshFile(row.s, kModelSize[row.m]));
            members.emplace_back(Path("chr\\data\\%04d.fnx_tex", row.Texture()),
                                 HairTextureFile(row.Texture()));
        } else {
            members.emplace_back(Path("chr\\data\\%04d.fnx_tex", row.Texture()), TextureFile(row.Texture()));
        }
    }
    for (int m = 0; m < kPlayerModels; ++m) {
        members.emplace_back(Path("chr\\%04d.fnx_itm", GuildArmourItem(m)),
                             ItemFile(GuildArmourMesh(m), PartMesh(m, kBody)));
        members.emplace_back(
            Path("chr\\data\\%04d.msh", GuildArmourMesh(m)),
            PartMeshFile(kBody, kModelSize[m], FaceUv{0.0f, kMarkV0, kMarkU1, kMarkV1}, kGuildArmourPad));
    }
    for (int m : kSecondSetModels)
        for (Part p : kSecondSetParts) {
            members.emplace_back(Path("chr\\%04d.fnx_itm", SecondSetItem(m, p)),
                                 ItemFile(PartMesh(m, p), SecondSetTexture(m, p)));
            members.emplace_back(Path("chr\\data\\%04d.fnx_tex", SecondSetTexture(m, p)),
                                 TextureFile(SecondSetTexture(m, p)));
        }
    for (const Weapon& w : kWeapons)
        members.emplace_back(Path("chr\\%04d.fnx_itm", w.item), ItemFile(w.mesh, w.mesh));
    for (const AttachItem& a : kAttachItems)
        members.emplace_back(Path("chr\\%04d.fnx_itm", a.item), ItemFile(a.mesh, a.mesh));
    for (int mesh : {100, 101, 102, 103, 104, 105, 106, 107}) {
        members.emplace_back(Path("chr\\data\\%04d.msh", mesh), WeaponMeshFile(mesh));
        members.emplace_back(Path("chr\\data\\%04d.fnx_tex", mesh), TextureFile(mesh));
    }

    for (const TalkingNpc& npc : kTalkingNpcs) {
        const NpcModel& m = kNpcModels[npc.model];
        members.emplace_back(Path("Npc\\%04d.fnx_chr", npc.kind),
                             ModelFile(m.scale, false, m.parts, m.motions, m.firstAni, m.shadow));
    }
    for (const AttackEffectNpc& npc : kAttackEffectNpcs) {
        const NpcModel& m = kNpcModels[npc.model];
        members.emplace_back(Path("Npc\\%04d.fnx_chr", npc.kind),
                             ModelFile(m.scale, false, m.parts, m.motions, m.firstAni, m.shadow));
    }
    // Models that share another's animations write them once.
    std::set<int> writtenAnis;
    const auto addModel = [&members, &writtenAnis](int n, const NpcModel& npc) {
        members.emplace_back(Path("Npc\\%04d.fnx_chr", n),
                             ModelFile(npc.scale, false, npc.parts, npc.motions, npc.firstAni, npc.shadow));
        if (!writtenAnis.insert(npc.firstAni).second)
            return;
        for (int r = 0; r < static_cast<int>(npc.motions.size()); ++r)
            if (npc.motions[r] >= 0)
                members.emplace_back(Path("Npc\\Ani\\%04d.ani", npc.firstAni + r),
                                     AnimationFile(Motion(npc.motions[r]), npc.shadow ? kBoneCount : 1));
    };
    for (const NpcModel& npc : kNpcModels)
        addModel(static_cast<int>(&npc - kNpcModels), npc);
    for (const SummonedModel& summoned : kSummonedModels)
        addModel(summoned.kind, summoned.model);
    for (const HorseKind& horse : kFurtherHorseKinds)
        addModel(horse.kind, horse.kind == 295 ? kRidden295 : kNpcModels[kHorseModel]);
    // NPC items: wolf, guard body, guard head, live item pouch, merchant body and head.
    const std::string npcMeshes[] = {
        Mesh({{-1.5f, 3.0f, -4.0f, 1.5f, 6.0f, 4.0f, kSpine},
              {-1.2f, 4.5f, 4.0f, 1.2f, 7.0f, 6.5f, kHeadBone},
              {-1.5f, 0.0f, -3.5f, -0.7f, 3.0f, -2.7f, kLegL},
              {0.7f, 0.0f, -3.5f, 1.5f, 3.0f, -2.7f, kLegR},
              {-1.5f, 0.0f, 2.7f, -0.7f, 3.0f, 3.5f, kFootL},
              {0.7f, 0.0f, 2.7f, 1.5f, 3.0f, 3.5f, kFootR}},
             2),
        PartMeshFile(kBody, 1.1f),
        PartMeshFile(kHead, 1.1f),
        Mesh({{-0.8f, 0.0f, -0.8f, 0.8f, 1.4f, 0.8f, 0}}, 0),
        PartMeshFile(kBody, 1.0f),
        PartMeshFile(kHead, 1.0f),
    };
    for (int n = 0; n < static_cast<int>(std::size(npcMeshes)); ++n) {
        members.emplace_back(Path("Npc\\%04d.fnx_itm", n), ItemFile(n, n));
        members.emplace_back(Path("Npc\\Data\\%04d.msh", n), npcMeshes[n]);
        members.emplace_back(Path("Npc\\Data\\%04d.fnx_tex", n), TextureFile(1000 + n));
    }
    // Models 4 and later: one skinned part each, four-legged for the beasts
    // and the mount, else a figure; NPC item n + 2.
    std::set<int> writtenFigures;
    const auto addFigure = [&members, &writtenFigures](const NpcModel& npc, bool bBeast) {
        const int n = npc.parts[0];
        if (!writtenFigures.insert(n).second)
            return;
        members.emplace_back(Path("Npc\\%04d.fnx_itm", n), ItemFile(n, n));
        members.emplace_back(Path("Npc\\Data\\%04d.msh", n), NpcFigureMesh(bBeast, npc.scale));
        members.emplace_back(Path("Npc\\Data\\%04d.fnx_tex", n), TextureFile(1000 + n));
    };
    for (int m = 4; m < static_cast<int>(std::size(kNpcModels)); ++m)
        addFigure(kNpcModels[m], kNpcModels[m].monster != 0);
    // The summoned creatures stand upright.
    for (const SummonedModel& summoned : kSummonedModels)
        addFigure(summoned.model, false);
    // The body items of look 0 (colour 0, grade 0) that the mount wears.
    const NpcModel& mount = kNpcModels[14];
    for (const int n : {28, 39}) {
        members.emplace_back(Path("Npc\\%04d.fnx_itm", n), ItemFile(n, n));
        members.emplace_back(Path("Npc\\Data\\%04d.msh", n), NpcFigureMesh(mount.monster != 0, mount.scale));
        members.emplace_back(Path("Npc\\Data\\%04d.fnx_tex", n), TextureFile(1000 + n));
    }
    // The bodies of the other looks, on the mount's figure (mesh 28) with a
    // texture of their colour.
    for (const HorseBodies& bodies : kHorseBodies) {
        if (bodies.texture != 28)
            members.emplace_back(Path("Npc\\Data\\%04d.fnx_tex", bodies.texture),
                                 TextureFile(1000 + bodies.texture));
        for (const int n : bodies.items)
            members.emplace_back(Path("Npc\\%04d.fnx_itm", n), ItemFile(28, bodies.texture));
    }
    return members;
}
