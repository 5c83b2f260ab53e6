#include "SampleEffects.h"
#include "SamplePicture.h"

#include "EngineLibs/OBJ/AniKey.h"
#include "effect/BillboardData.h"
#include "effect/EffectSet.h"
#include "effect/ParticleData.h"
#include "platform/GfxStates.h"
#include "world/MapObject.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

constexpr int kParticleTypes = 180;  // 0..172 and a few more
constexpr int kBillboardKinds = 120; // twelve of each mesh type
constexpr int kTextureSets = 4;
constexpr int kFramesPerSet = 4;
constexpr int kEffectSets = 457; // 0..456
constexpr int kNpcRows = 650;
constexpr float kPi = 3.14159265f;

template <typename T> void PutRecord(std::string& s, const T& v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

std::string FormatPath(const char* format, int n) {
    char path[96];
    std::snprintf(path, sizeof(path), format, n);
    return path;
}

// The particle and billboard pictures: a soft round spot, a ring, a streak
// and a puff, each on opaque black (keyed out when loaded).
std::string EffectPicture(int look, uint32_t argb) {
    SamplePicture p(32, 32);
    p.Fill(0xFF000000u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = (float(x) - 15.5f) / 16.0f, dy = (float(y) - 15.5f) / 16.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            bool on = false;
            switch (look) {
            case 0:
                on = r < 0.8f;
                break; // spot
            case 1:
                on = r > 0.6f && r < 0.9f;
                break; // ring
            case 2:
                on = std::fabs(dx) < 0.15f;
                break; // streak
            default:
                on = r < 0.9f && ((x / 4 + y / 4) % 2 == 0);
                break; // puff
            }
            if (on)
                p.Set(x, y, argb);
        }
    return p.Tga();
}

// An animated frame: its set and frame number on a coloured square. The
// half-sphere billboard maps only the picture's border, so the border is a
// darker shade of the square, never white.
std::string FramePicture(int set, int frame) {
    SamplePicture p(32, 32);
    const uint32_t colours[4] = {0xFFE04020u, 0xFF20C040u, 0xFF3060E0u, 0xFFE0C020u};
    const uint32_t colour = colours[frame % 4];
    p.Fill(colour);
    p.Outline(0, 0, 32, 32, 2, 0xFF000000u | ((colour >> 1) & 0x007F7F7Fu));
    p.Text(4, 10, 2, std::to_string(set) + "." + std::to_string(frame), 0xFFFFFFFFu);
    return p.Tga();
}

// A creature seen from above: one wing in each half of the picture (the
// left half drawn on the left wing), on opaque black.
std::string CreaturePicture(uint32_t wing, uint32_t edge) {
    SamplePicture p(32, 32);
    p.Fill(0xFF000000u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Each wing an oval over its half, widest near the hinge.
            const float dx = (float(x < 16 ? 15 - x : x - 16) - 6.5f) / 7.5f;
            const float dy = (float(y) - 15.5f) / 15.0f;
            const float r = dx * dx + dy * dy;
            if (r < 1.0f)
                p.Set(x, y, r > 0.7f ? edge : wing);
        }
    return p.Tga();
}

const char* const kTextures[] = {"spark.tga", "glow.tga", "smoke.tga", "ring.tga", "streak.tga", "hit.tga"};

// The particle types the world shows on its own: the scene sequence
// around the own character (0 gold sparks rising from a ring, 1 a blue glow
// circling, 2 white motes falling from above), the drop sparkle 19 and the
// action swirl 60, each with a look of its own.
void ShapeShownParticle(int n, ParticleAttr& a) {
    const auto colour = [&a](float r, float g, float b) {
        const float c[3] = {r, g, b};
        for (int i = 0; i < 3; ++i) {
            a.m_ColorStart[i] = c[i];
            a.m_ColorVar[i] = 0.05f;
            a.m_ColorEnd[i] = c[i] * 0.6f;
        }
    };
    const auto texture = [&a](const char* name) {
        a.m_bAniTexture = 0;
        a.m_iMMTIndex = 0;
        std::snprintf(a.m_szTexture, sizeof(a.m_szTexture), "%s", name);
    };
    switch (n) {
    case 0:
        texture("spark.tga");
        colour(1.0f, 0.8f, 0.2f);
        a.m_iRenderMode = kSpaceRender;
        a.m_bOneShot = 0;
        a.m_iEmitRate = 80;
        a.m_iEmitShape = 1;
        a.m_fRingRadius = 14.0f;
        a.m_fSpeed = 12.0f;
        a.m_fSpreadAngle = 10.0f;
        a.m_fLifeTime = 1.5f;
        a.m_fSizeStart = 3.0f;
        a.m_fSizeEnd = 1.0f;
        break;
    case 1:
        texture("glow.tga");
        colour(0.3f, 0.6f, 1.0f);
        a.m_iRenderMode = kSpaceRender;
        a.m_bOneShot = 0;
        a.m_iEmitRate = 60;
        a.m_bRotateEmitter = 1;
        a.m_iRotateDir = 0;
        a.m_iRotateAxis = 0;
        a.m_fRotateRadius = 10.0f;
        a.m_fRotateSpeed = 3.0f;
        a.m_fHeightRate = 0.5f;
        a.m_fSpeed = 2.0f;
        a.m_fLifeTime = 1.0f;
        a.m_fSizeStart = 6.0f;
        a.m_fSizeEnd = 2.0f;
        break;
    case 2:
        texture("smoke.tga");
        colour(1.0f, 1.0f, 1.0f);
        a.m_iRenderMode = kSpaceRender;
        a.m_bOneShot = 0;
        a.m_iEmitRate = 50;
        a.m_iEmitShape = 2;
        a.m_vBoxExtent[0] = a.m_vBoxExtent[2] = 20.0f;
        a.m_vBoxExtent[1] = 0.0f;
        a.m_fHeightRate = 2.0f;
        a.m_fSpreadAngle = 180.0f;
        a.m_fSpeed = 1.0f;
        a.m_vAccelStart[1] = a.m_vAccelEnd[1] = -10.0f;
        a.m_fLifeTime = 3.0f;
        a.m_fSizeStart = 2.0f;
        a.m_fSizeEnd = 2.0f;
        break;
    case 19:
        texture("spark.tga");
        colour(1.0f, 1.0f, 0.7f);
        a.m_iRenderMode = kSpaceRender;
        a.m_bOneShot = 0;
        a.m_iEmitRate = 40;
        a.m_iEmitShape = 2;
        a.m_vBoxExtent[0] = a.m_vBoxExtent[2] = 3.0f;
        a.m_fSpeed = 8.0f;
        a.m_fSpreadAngle = 20.0f;
        a.m_fLifeTime = 0.8f;
        a.m_fSizeStart = 2.5f;
        a.m_fSizeEnd = 0.5f;
        break;
    case 60:
        texture("ring.tga");
        colour(1.0f, 0.3f, 0.2f);
        a.m_iRenderMode = kSpaceRender;
        a.m_bOneShot = 0;
        a.m_iEmitRate = 60;
        a.m_bRotateEmitter = 1;
        a.m_iRotateDir = 1;
        a.m_iRotateAxis = 0;
        a.m_fRotateRadius = 6.0f;
        a.m_fRotateSpeed = 6.0f;
        a.m_fHeightRate = 0.3f;
        a.m_fSpeed = 6.0f;
        a.m_fLifeTime = 0.8f;
        a.m_fSizeStart = 4.0f;
        a.m_fSizeEnd = 1.0f;
        break;
    default:
        break;
    }
}

std::string ParticleFile(int n) {
    ParticleAttr a;
    std::memset(&a, 0, sizeof(a));
    const int look = n % 6;
    a.m_iParticleType = n;
    a.m_fLifeTime = 0.6f + 0.1f * float(look);
    a.m_fLifeTimeVar = 0.2f;
    a.m_fSpeed = look == 2 ? 4.0f : 20.0f;
    a.m_fSpeedVar = 5.0f;
    a.m_iEmitRate = look == 0 ? 60 : 30;
    a.m_fSpreadAngle = look == 5 ? 10.0f : 60.0f;
    a.m_fSizeStart = look == 1 ? 6.0f : 2.0f;
    a.m_fSizeVar = 0.5f;
    a.m_fSizeEnd = look == 2 ? 8.0f : 0.5f;
    a.m_vAccelStart[1] = look == 5 ? -40.0f : 5.0f;
    a.m_vAccelEnd[1] = look == 5 ? -40.0f : 0.0f;
    const float colours[6][3] = {{1.0f, 0.8f, 0.3f}, {0.4f, 0.7f, 1.0f}, {0.6f, 0.6f, 0.6f},
                                 {0.3f, 1.0f, 0.4f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.6f, 1.0f}};
    for (int c = 0; c < 3; ++c) {
        a.m_ColorStart[c] = colours[look][c];
        a.m_ColorVar[c] = 0.1f;
        a.m_ColorEnd[c] = colours[look][c] * 0.5f;
    }
    a.m_fAlphaStart = 1.0f;
    a.m_fAlphaEnd = 0.0f;
    a.m_bOneShot = look == 0 ? 1 : 0;
    a.m_iEmitShape = look == 3 ? 1 : look == 2 ? 2 : 0;
    a.m_fRingRadius = 8.0f;
    a.m_vBoxExtent[0] = a.m_vBoxExtent[2] = 4.0f;
    a.m_iRenderMode = look == 4 ? kPointRender : look == 5 ? kLineRender : kSpaceRender;
    if (look != 5)
        std::snprintf(a.m_szTexture, sizeof(a.m_szTexture), "%s", kTextures[look]);
    if (n % 10 == 7 && look != 5) {
        a.m_bAniTexture = 1;
        a.m_iMMTIndex = n % kTextureSets;
    }
    a.m_iRotateDir = 2;
    ShapeShownParticle(n, a);
    std::string s;
    PutRecord(s, a);
    return s;
}

// The billboards a player sees most: the hit sparks (10, 12, 13, 19 of the
// hit sets), the entry's 16..19 and the NPC death's ground ring 20, each with
// a look of its own.
void ShapeShownBillboard(int n, BillboardAttr& a) {
    const auto texture = [&a](const char* name) {
        a.m_bAniTexture = 0;
        a.m_iMMTIndex = -1;
        std::snprintf(a.m_szTexture, sizeof(a.m_szTexture), "%s", name);
    };
    const auto scale = [&a](float start, float end) {
        for (int c = 0; c < 3; ++c) {
            a.m_vStartScale[c] = start;
            a.m_vEndScale[c] = end;
        }
    };
    switch (n) {
    case 10:
    case 12:
    case 13: // a quick white spark facing the camera
        a.m_iType = 1;
        texture("spark.tga");
        a.m_bEndless = 0;
        a.m_iCycleCount = 1;
        a.m_fCycleTime = 0.3f;
        scale(3.0f, 9.0f);
        a.m_bScaleBounce = 0;
        a.m_bFadeOut = 1;
        a.m_bSpinY = 0;
        a.m_bFaceCamera = 1;
        a.m_iRotateOrder = 2;
        a.m_fHeightRate = 0.5f;
        a.m_vMove[1] = 0.0f;
        break;
    case 16: // a fading glow over the head whose size bounces
        a.m_iType = 1;
        texture("glow.tga");
        a.m_iCycleCount = 4;
        a.m_fCycleTime = 0.5f;
        scale(6.0f, 12.0f);
        a.m_bScaleBounce = 1;
        a.m_bFadeOut = 1;
        a.m_bFaceCamera = 1;
        a.m_iRotateOrder = 2;
        a.m_fHeightRate = 1.0f;
        break;
    case 17: // an animated half sphere round the body
        a.m_iType = 7;
        a.m_bAniTexture = 1;
        a.m_iMMTIndex = 1;
        a.m_iCycleCount = 2;
        a.m_fCycleTime = 1.0f;
        scale(8.0f, 8.0f);
        a.m_vAngle[0] = -kPi / 2;
        a.m_iRotateOrder = 0;
        a.m_bFadeOut = 0;
        break;
    case 18: // a rising column of streaks
        a.m_iType = 9;
        texture("streak.tga");
        a.m_iCycleCount = 2;
        a.m_fCycleTime = 0.75f;
        scale(5.0f, 5.0f);
        a.m_vMove[1] = 10.0f;
        a.m_bFadeOut = 1;
        a.m_bSpinY = 1;
        a.m_fSpinTurns = 0.5f;
        break;
    case 19: // a hit mark: a short ring facing the camera
        a.m_iType = 1;
        texture("hit.tga");
        a.m_iCycleCount = 1;
        a.m_fCycleTime = 0.4f;
        scale(4.0f, 12.0f);
        a.m_bFadeOut = 1;
        a.m_bSpinY = 0;
        a.m_bFaceCamera = 1;
        a.m_iRotateOrder = 2;
        a.m_fHeightRate = 0.5f;
        break;
    case 20: // the NPC death: a spinning ring on the ground that fades
        a.m_iType = 2;
        texture("ring.tga");
        a.m_bEndless = 0;
        a.m_iCycleCount = 2;
        a.m_fCycleTime = 1.0f;
        scale(6.0f, 18.0f);
        a.m_bScaleBounce = 0;
        a.m_bFadeOut = 1;
        a.m_bSpinY = 1;
        a.m_fSpinTurns = 0.5f;
        a.m_bFaceCamera = 0;
        a.m_fHeightRate = 0.0f;
        a.m_vMove[1] = 0.5f;
        break;
    default:
        break;
    }
}

std::string BillboardFile(int n) {
    BillboardAttr a;
    std::memset(&a, 0, sizeof(a));
    a.m_iNumber = n;
    a.m_iType = n % 10;
    const bool bAnimated = n % 7 == 3;
    if (bAnimated) {
        a.m_bAniTexture = 1;
        a.m_iMMTIndex = n % kTextureSets;
    } else {
        std::snprintf(a.m_szTexture, sizeof(a.m_szTexture), "%s", kTextures[(n / 10) % 5]);
    }
    a.m_bEndless = n % 11 == 0 ? 1 : 0;
    a.m_iCycleCount = 1 + n % 3;
    a.m_fCycleTime = 0.5f + 0.25f * float(n % 4);
    for (int c = 0; c < 3; ++c) {
        a.m_vStartScale[c] = 4.0f;
        a.m_vEndScale[c] = n % 2 == 0 ? 10.0f : 4.0f;
    }
    a.m_bScaleBounce = n % 5 == 0 ? 1 : 0;
    a.m_vMove[1] = n % 6 == 0 ? 6.0f : 0.0f;
    a.m_fHeightRate = n % 3 == 1 ? 0.5f : 0.0f;
    a.m_bFaceCamera = a.m_iType == 1 ? 1 : 0;
    a.m_bFadeOut = n % 3 == 0 ? 1 : 0;
    a.m_fSpinTurns = n % 4 == 1 ? 1.0f : 0.0f;
    a.m_bSpinY = n % 4 == 1 ? 1 : 0;
    a.m_iRotateOrder = n % 6;
    ShapeShownBillboard(n, a);
    std::string s;
    PutRecord(s, a);
    return s;
}

std::string MmtFile(int set) {
    std::string s;
    PutRecord(s, int32_t{kFramesPerSet});
    PutRecord(s, 0.1f);
    for (int f = 0; f < kFramesPerSet; ++f) {
        char name[256] = {};
        std::snprintf(name, sizeof(name), "mmt%d_%d.tga", set, f);
        s.append(name, sizeof(name));
    }
    return s;
}

// Set n: one particle system and one billboard of the set's own numbers;
// the hit sparks and a few sets of effect objects look different.
std::string EffectSetFile(int n) {
    std::vector<EffectSetEntry> particles, billboards, objects;
    // Sets the world starts by number (particle type, billboard kind, -1 none):
    // the ring burst's two rings, the delayed NPC effect, the chain's steps,
    // the action glow, the stray dog's ring, the rock giant's three glows and
    // the caster's and the thunder giant's attacks (44; 118, 126, 186, 234,
    // 256, 257).
    static const std::map<int, std::pair<int, int>> kShownSets = {
        {78, {21, -1}},  {79, {22, 19}},  {82, {25, 16}},  {136, {24, 10}}, {137, {30, 12}}, {138, {36, 13}},
        {139, {42, 10}}, {140, {48, 12}}, {141, {54, 13}}, {142, {66, 19}}, {143, {60, 16}}, {144, {33, 20}},
        {145, {25, -1}}, {146, {31, -1}}, {147, {37, 16}}, {44, {24, 13}},  {118, {30, 10}}, {126, {36, 12}},
        {186, {42, 20}}, {234, {48, 19}}, {256, {54, 16}}, {257, {66, 13}},
    };
    // The sets that character states and auras start (the condition 60, the
    // auras 106, 110 and 130, the lasting skill 176, the class change 196,
    // the countdown's frame 297 and its steps 299..308): a particle and a
    // billboard each, so that a screenshot shows them.
    static const std::map<int, std::pair<int, int>> kStateSets = {
        {60, {24, 13}},  {106, {30, 10}}, {110, {36, 12}}, {130, {42, 20}}, {176, {48, 19}}, {196, {54, 16}},
        {297, {66, 13}}, {299, {21, 10}}, {300, {22, 12}}, {301, {25, 13}}, {302, {30, 16}}, {303, {31, 19}},
        {304, {33, 20}}, {305, {36, 10}}, {306, {37, 12}}, {307, {42, 13}}, {308, {48, 16}},
    };
    if (const auto state = kStateSets.find(n); state != kStateSets.end()) {
        particles = {{state->second.first, 0.0f, {0, 0, 0}}};
        billboards = {{state->second.second, 0.0f, {0, 0, 0}}};
    } else if (const auto shown = kShownSets.find(n); shown != kShownSets.end()) {
        particles = {{shown->second.first, 0.0f, {0, 0, 0}}};
        if (shown->second.second >= 0)
            billboards = {{shown->second.second, 0.0f, {0, 0, 0}}};
    } else if (n == 9 || n == 10 || n == 52 || n == 53) {
        particles = {{n == 9    ? 0
                      : n == 10 ? 6
                      : n == 52 ? 12
                                : 18,
                      0.0f,
                      {0, 8, 0}},
                     {n == 53 ? 23 : 5, 0.05f, {0, 8, 0}}};
        billboards = {{10 + n % 10, 0.0f, {0, 0, 0}}};
    } else {
        particles = {{n % kParticleTypes, 0.0f, {0, 0, 0}}};
        billboards = {{n % kBillboardKinds, 0.1f, {0, 0, 0}}};
        if (n % 50 == 25)
            objects = {{(n / 50) % 2, 0.0f, {0, 0, 0}}};
    }
    std::string s;
    for (int32_t v :
         {int32_t(n % 3), int32_t(particles.size()), int32_t(billboards.size()), int32_t(objects.size())})
        PutRecord(s, v);
    for (const auto* list : {&particles, &billboards, &objects})
        for (const EffectSetEntry& e : *list)
            PutRecord(s, e);
    return s;
}

// Rows of the NPC effect table by NPC kind: attachment 0, 1, 2, follow,
// missile, impact.
std::string NpcEffectTable() {
    const std::map<int, std::array<int, 6>> rows = {
        {0, {30, -1, -1, 40, 60, 9}},      {1, {31, -1, -1, 41, -1, 10}},   {2, {-1, -1, -1, 42, -1, -1}},
        {3, {32, 33, -1, 43, 61, 52}},     {10, {-1, -1, -1, 144, -1, -1}}, // a ring at the stray dog's feet
        {11, {145, 146, 147, -1, -1, -1}},                                  // glows on the rock giant's bones
        {41, {-1, -1, -1, -1, 396, 397}}, // the skill action of kind 41: a missile and its hit
    };
    std::string s = "// code\tname\tattach 0\tattach 1\tattach 2\tfollow\tmissile\timpact\r\n";
    for (int kind = 0; kind < kNpcRows; ++kind) {
        std::array<int, 6> v{-1, -1, -1, -1, -1, -1};
        if (auto it = rows.find(kind); it != rows.end())
            v = it->second;
        char line[160];
        std::snprintf(line, sizeof(line), "%d\tnpc %d\t%d\t%d\t%d\t%d\t%d\t%d\r\n", kind, kind, v[0], v[1],
                      v[2], v[3], v[4], v[5]);
        s += line;
    }
    return s;
}

// ".msh" files of the effect objects: a flat ring rising by its own keys, a
// box pillar with its own turning keys, a small quad.
std::string EffectMesh(int n) {
    std::vector<plat::MeshVertex> vertices;
    std::vector<uint16_t> faces;
    int32_t keyType = 0;
    std::vector<AniKey> keys;
    if (n == 0) {
        for (int k = 0; k <= 16; ++k) {
            const float a = float(k) * 2.0f * kPi / 16.0f, s = std::sin(a), c = std::cos(a);
            vertices.push_back({8 * s, 0.2f, 8 * c, 0, 1, 0, float(k) / 16.0f, 0});
            vertices.push_back({12 * s, 0.2f, 12 * c, 0, 1, 0, float(k) / 16.0f, 1});
        }
        for (uint16_t k = 0; k < 16; ++k) {
            const uint16_t i = uint16_t(2 * k);
            for (uint16_t f :
                 {i, uint16_t(i + 1), uint16_t(i + 2), uint16_t(i + 2), uint16_t(i + 1), uint16_t(i + 3)})
                faces.push_back(f);
        }
        keyType = 1;
        for (int k = 0; k < 4; ++k)
            keys.push_back({0, 0, 0, 1, 0, 4.0f * float(k), 0});
    } else if (n == 1) {
        const float x[2] = {-2, 2}, y[2] = {0, 20}, z[2] = {-2, 2};
        for (int side = 0; side < 4; ++side)
            for (int corner = 0; corner < 4; ++corner) {
                const int cu = corner == 1 || corner == 2, cv = corner >= 2;
                float px = 0, pz = 0;
                switch (side) {
                case 0:
                    px = x[cu];
                    pz = z[0];
                    break;
                case 1:
                    px = x[1];
                    pz = z[cu];
                    break;
                case 2:
                    px = x[1 - cu];
                    pz = z[1];
                    break;
                default:
                    px = x[0];
                    pz = z[1 - cu];
                    break;
                }
                vertices.push_back({px, y[cv], pz, 0, 0, 1, float(cu), float(1 - cv)});
            }
        for (uint16_t side = 0; side < 4; ++side) {
            const uint16_t b = uint16_t(side * 4);
            for (uint16_t f : {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)})
                faces.push_back(f);
        }
        keyType = 1;
        for (int k = 0; k < 4; ++k) {
            const float half = float(k) * kPi / 4.0f;
            keys.push_back({0, std::sin(half), 0, std::cos(half), 0, 0, 0});
        }
    } else {
        vertices = {{-2, 0, 0, 0, 0, -1, 0, 1},
                    {-2, 4, 0, 0, 0, -1, 0, 0},
                    {2, 4, 0, 0, 0, -1, 1, 0},
                    {2, 0, 0, 0, 0, -1, 1, 1}};
        faces = {0, 1, 2, 0, 2, 3};
    }
    std::string s;
    for (int32_t v : {int32_t(vertices.size()), int32_t(faces.size() / 3), 0, 0, 0, int32_t(keys.size())})
        PutRecord(s, v);
    for (const plat::MeshVertex& v : vertices)
        PutRecord(s, v);
    for (size_t i = 0; i < vertices.size(); ++i)
        PutRecord(s, int32_t{0});
    for (uint16_t f : faces)
        PutRecord(s, f);
    PutRecord(s, keyType);
    for (const AniKey& k : keys)
        PutRecord(s, k);
    return s;
}

std::string EffectDataTexture(int n) {
    SamplePicture p(32, 32);
    const uint32_t colours[3] = {0xFF60C0FFu, 0xFFC08040u, 0xFFF0F060u};
    p.Gradient(colours[n % 3], 0xFF303030u);
    p.Outline(0, 0, 32, 32, 1, 0xFFFFFFFFu);
    p.Text(6, 11, 2, "E" + std::to_string(n), 0xFFFFFFFFu);
    return p.Tga();
}

// The weapon trails' texture: a soft band, bright at u 0 and fading along u.
std::string TrailPicture() {
    SamplePicture p(64, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            const float across = std::sin(kPi * (float(y) + 0.5f) / 16.0f);
            const float along = 1.0f - float(x) / 64.0f;
            const uint32_t a = uint32_t(255.0f * across * along);
            const uint32_t c = uint32_t(128.0f + 127.0f * along);
            p.Set(x, y, a << 24 | c << 16 | c << 8 | 0xFFu);
        }
    return p.Tga();
}

// Effect-object models: 0 the ring (mesh 0) rising by its keys, 1 the
// key-animated pillar (mesh 1) with a texture cycle and a spark attachment.
std::string EffectObjectFile(int n) {
    std::string s;
    PutRecord(s, int32_t{3}); // last key
    PutRecord(s, 0.25f);      // seconds per key
    for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})
        PutRecord(s, f);
    const float box[6] = {-12, 0, -12, 12, n == 1 ? 20.0f : 1.0f, 12};
    for (float f : box)
        PutRecord(s, f);
    PutRecord(s, int32_t{-1});
    PutRecord(s, int32_t{1});
    ObjectFileMesh mesh{};
    mesh.nMesh = n;
    mesh.nKeyType = 1;
    mesh.nTextureSlot = 0;
    for (int i = 0; i < 4; ++i)
        mesh.fMaterial[i] = mesh.fMaterial[4 + i] = 1.0f;
    PutRecord(s, mesh);
    PutRecord(s, int32_t{2}); // texture table
    PutRecord(s, int32_t{n});
    PutRecord(s, int32_t{2});
    PutRecord(s, int32_t{n == 1 ? 1 : 0}); // cycles
    if (n == 1)
        PutRecord(s, ObjectFileCycle{0, 2, {0, 1, 0, 0, 0}});
    PutRecord(s, int32_t{0}); // no sound
    PutRecord(s, int32_t{n == 1 ? 1 : 0});
    if (n == 1)
        PutRecord(s, ObjectAttachment{0, 0, {0, 20, 0}});
    for (float f : {0.0f, 0.0f, 0.0f})
        PutRecord(s, f);
    PutRecord(s, int32_t{0});
    return s;
}

} // namespace

Members SampleEffectMembers() {
    Members m;
    char ini[128];
    std::snprintf(ini, sizeof(ini), "// particles/billboards/texture sets/effect sets\r\n%d/%d/%d/%d\r\n",
                  kParticleTypes, kBillboardKinds, kTextureSets, kEffectSets);
    m.emplace_back("effect\\effect.ini", ini);
    const uint32_t colours[] = {0xFFFFD060u, 0xFF80C0FFu, 0xFFA0A0A0u, 0xFF60FF80u, 0xFFFFFFFFu, 0xFFFF6040u};
    // The streak is a narrow band, not a spot: the column billboard wraps
    // the picture round itself, and a white spot made it a solid column.
    const int looks[] = {0, 1, 2, 3, 2, 1};
    for (int t = 0; t < 6; ++t)
        m.emplace_back(std::string("Effect\\tex\\") + kTextures[t], EffectPicture(looks[t], colours[t]));
    m.emplace_back("Effect\\tex\\butterfly.tga", CreaturePicture(0xFFFFE030u, 0xFFC08000u));
    m.emplace_back("Effect\\tex\\Bird.tga", CreaturePicture(0xFF805030u, 0xFF503018u));
    m.emplace_back("effect\\tex\\tail-02.tga", TrailPicture());
    for (int n = 0; n < kParticleTypes; ++n)
        m.emplace_back(FormatPath("Effect\\%d.nb", n), ParticleFile(n));
    for (int n = 0; n < kBillboardKinds; ++n)
        m.emplace_back(FormatPath("Effect\\%d.eb", n), BillboardFile(n));
    for (int set = 0; set < kTextureSets; ++set) {
        m.emplace_back(FormatPath("Effect\\tex\\ani\\%d.MMT", set), MmtFile(set));
        for (int f = 0; f < kFramesPerSet; ++f) {
            char name[64];
            std::snprintf(name, sizeof(name), "Effect\\tex\\ani\\mmt%d_%d.tga", set, f);
            m.emplace_back(name, FramePicture(set, f));
        }
    }
    for (int n = 0; n < kEffectSets; ++n)
        m.emplace_back(FormatPath("Effect\\%d.eff", n), EffectSetFile(n));
    m.emplace_back("NPC\\NPC_EFF.dat", NpcEffectTable());
    for (int n = 0; n < 3; ++n) {
        m.emplace_back(FormatPath("Effect\\Data\\%04d.msh", n), EffectMesh(n));
        m.emplace_back(FormatPath("Effect\\Data\\%04d.fnx_tex", n), EffectDataTexture(n));
    }
    for (int n = 0; n < 2; ++n)
        m.emplace_back(FormatPath("Effect\\%04d.fnx_obj", n), EffectObjectFile(n));
    return m;
}
