/*
 * Answers the game's fixed questions from constant tables: light colours, motions for action
 * codes, indoor maps, mesh replacements, hair and face styles, item classes and colours. The
 * CGameRules constructor copies the light colours and builds the motion table, and the const
 * methods then only read them. Numbers outside a table give -1, null, false or a default instead
 * of an index. A few answers also depend on outside state: the game mode, the scene's mood and the
 * loaded item models.
 */
#include "app/GameRules.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "world/SceneTint.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

constexpr int kModeInWorld = 2;

struct LightKeyValues {
    float first[3];
    float second[3];
};

// Turns a colour byte into the 0..1 range: B(186) is about 0.729.
constexpr float B(int v) {
    return static_cast<float>(v) / 255.0f;
}

// The row number is the tint type. The constructor takes the first triple as diffuse and the
// second as ambient.
constexpr LightKeyValues kLightKeyValues[CGameRules::kLightKeyCount] = {
    {{0.4f, 0.8f, 0.6f}, {0.7f, 0.7f, 0.7f}},
    {{0.8f, 0.7f, 0.5f}, {0.7f, 0.7f, 0.7f}},
    {{0.8f, 0.7f, 0.3f}, {0.7f, 0.7f, 0.7f}},
    {{0.8f, 0.5f, 0.4f}, {0.7f, 0.7f, 0.7f}},
    {{0.4f, 0.8f, 0.6f}, {0.7f, 0.7f, 0.7f}},
    {{0.2f, 0.8f, 0.6f}, {0.7f, 0.7f, 0.7f}},
    {{B(186), B(118), B(63)}, {B(238), B(93), B(56)}},
    {{B(65), B(95), B(223)}, {B(63), B(186), B(138)}},
    {{B(46), B(30), B(24)}, {B(114), B(69), B(151)}},
    {{B(115), B(109), B(121)}, {B(225), B(126), B(39)}},
    {{B(240), B(240), B(240)}, {B(255), B(215), B(93)}},
};

struct Pair {
    int from;
    int to;
};

// Each "from" is used as an index into m_MotionTable without a check, so it must stay below
// kActionCount.
constexpr Pair kActionMotions[] = {
    {0, 0},   {1, 1},   {2, 4},     {7, 2},     {8, 5},     {13, 16},   {14, 19}, {15, 19},
    {16, 14}, {17, 17}, {18, 17},   {20, 7},    {21, 6},    {22, 13},   {23, 13}, {25, 8},
    {26, 9},  {27, 15}, {28, 18},   {29, 18},   {37, 10},   {38, 11},   {39, 39}, {40, 40},
    {60, 12}, {61, 3},  {140, 145}, {141, 146}, {142, 147}, {193, 193},
};

constexpr int kIndoorMaps[] = {0, 8, 9, 10, 21, 23, 29, 33, 34, 35};

constexpr Pair kWorldMeshesKind1[] = {
    {65, 221},    {66, 220},    {67, 224},    {68, 223},    {69, 229},    {70, 218},    {82, 228},
    {83, 219},    {121, 231},   {122, 226},   {123, 222},   {124, 227},   {125, 217},   {126, 225},
    {127, 230},   {135, 232},   {282, 284},   {287, 289},   {318, 320},   {341, 345},   {343, 346},
    {379, 385},   {380, 386},   {381, 387},   {411, 412},   {415, 417},   {436, 438},   {450, 451},
    {465, 467},   {571, 577},   {633, 634},   {912, 1022},  {1076, 1077}, {1106, 1107}, {1191, 1192},
    {1332, 1333}, {1395, 1396}, {1611, 1612}, {1718, 1719}, {1872, 1873}, {2002, 2003}, {2024, 2025},
    {2142, 2143},
};

constexpr Pair kWorldMeshesKind4[] = {
    {656, 657}, {706, 707}, {714, 715}, {722, 723}, {730, 731}, {738, 739}, {2030, 2031},
};

constexpr int kModelCount = 5;
// One row per model, one column per style; -1 marks a style the model does not have. Mesh 0 is a
// real entry.
constexpr int kHairStyles[kModelCount][6] = {
    {0, 57, 64, 65, 312, 491},      {421, 422, 492, 493, 494, 495}, {-1, -1, -1, -1, -1, -1},
    {1565, 1888, 1889, -1, -1, -1}, {1570, 1570, -1, -1, -1, -1},
};
constexpr int kFaceStyles[kModelCount][4] = {
    {1, 93, 94, 95}, {423, 480, 481, 482}, {12, 486, 487, -1}, {1564, 1890, 1891, -1}, {1569, 1892, 1893, -1},
};

// N comes from the table, so hair allows styles 0..5 and faces 0..3. A style in range can still
// give -1 from an empty place, as hair style 3 of model 3 does.
template <size_t N> int LookUpStyle(const int (&table)[kModelCount][N], int nModel, int nStyle) {
    if (nModel < 0 || nModel >= kModelCount || nStyle < 0 || nStyle >= static_cast<int>(N))
        return -1;
    return table[nModel][nStyle];
}

} // namespace

CGameRules::CGameRules() {
    std::memset(m_LightKeys, 0, sizeof(m_LightKeys));
    for (int i = 0; i < kLightKeyCount; ++i) {
        for (int c = 0; c < 3; ++c) {
            m_LightKeys[i].fDiffuse[c] = kLightKeyValues[i].first[c];
            m_LightKeys[i].fAmbient[c] = kLightKeyValues[i].second[c];
        }
    }
    // Must come before the two fills below, so that every code they leave out reads as having no
    // motion.
    for (int16_t& entry : m_MotionTable)
        entry = -1;
    for (const Pair& p : kActionMotions)
        m_MotionTable[p.from] = static_cast<int16_t>(p.to);
    // Codes 100..129 stand for themselves. No pair above starts in that range, so this overwrites
    // none of them.
    for (int code = 100; code <= 129; ++code)
        m_MotionTable[code] = static_cast<int16_t>(code);
}

const LightKey* CGameRules::GetLightKey(int nTintType) const {
    if (nTintType < 0 || nTintType >= kLightKeyCount)
        return nullptr;
    return &m_LightKeys[nTintType];
}

int CGameRules::GetMotionIndex(int nActionCode, int nFlag) const {
    // With flag 1 these codes skip the table: 101..124 become 60..83, while without the flag 101
    // stays 101.
    if (nFlag == 1 && nActionCode >= 101 && nActionCode <= 124)
        return nActionCode - 41;
    if (nActionCode < 0 || nActionCode >= kActionCount)
        return -1;
    return m_MotionTable[nActionCode];
}

bool CGameRules::IsIndoorMap(int nMapId) const {
    for (int id : kIndoorMaps)
        if (id == nMapId)
            return true;
    return false;
}

// Replaces the id in place, and only in the world; in the other modes the caller's id stays. Kind
// 1 with mesh 65 leaves with 221.
void CGameRules::RemapPartMesh(int nModelKind, int& nMeshId) const {
    if (g_App.m_nGameMode != kModeInWorld)
        return;
    const Pair* begin = nullptr;
    const Pair* end = nullptr;
    if (nModelKind == 1) {
        begin = std::begin(kWorldMeshesKind1);
        end = std::end(kWorldMeshesKind1);
    } else if (nModelKind == 4) {
        begin = std::begin(kWorldMeshesKind4);
        end = std::end(kWorldMeshesKind4);
    }
    // For kinds other than 1 and 4 both pointers are null and the loop does not run. It returns at
    // the first match, so a replaced id is never looked up again.
    for (const Pair* p = begin; p != end; ++p) {
        if (p->from == nMeshId) {
            nMeshId = p->to;
            return;
        }
    }
}

bool CGameRules::IsHairStyleMesh(int nModel, int nMeshId) const {
    if (nModel < 0 || nModel >= kModelCount)
        return false;
    // The id >= 0 test keeps the -1 fillers out; without it mesh -1 would count as hair of model
    // 2.
    for (int id : kHairStyles[nModel])
        if (id >= 0 && id == nMeshId)
            return true;
    return false;
}

int CGameRules::GetHairStyleMesh(int nModel, int nStyle) const {
    return LookUpStyle(kHairStyles, nModel, nStyle);
}

int CGameRules::GetFaceStyleMesh(int nModel, int nStyle) const {
    return LookUpStyle(kFaceStyles, nModel, nStyle);
}

// Here t is the share the material keeps: 0 gives the key's colour, 1 leaves the material as it
// was. With key 0.8, material 0.4 and t 0.25 the result is 0.8 + 0.25 * (0.4 - 0.8) = 0.7. Alpha
// is not touched.
void CGameRules::BlendLightKey(plat::GfxMaterial& material, float t) const {
    const LightKey* key = GetLightKey(g_SceneTint.m_nMood);
    // A mood without a key falls back to row 1, which is always there, so key is not null below.
    if (key == nullptr)
        key = GetLightKey(1);
    float* diffuse[3] = {&material.diffuse.r, &material.diffuse.g, &material.diffuse.b};
    float* ambient[3] = {&material.ambient.r, &material.ambient.g, &material.ambient.b};
    for (int c = 0; c < 3; ++c) {
        // Exactly -1 is a signal to copy the key, not a share to blend with.
        if (t == -1.0f) {
            *diffuse[c] = key->fDiffuse[c];
            *ambient[c] = key->fAmbient[c];
        } else {
            *diffuse[c] = key->fDiffuse[c] + t * (*diffuse[c] - key->fDiffuse[c]);
            *ambient[c] = key->fAmbient[c] + t * (*ambient[c] - key->fAmbient[c]);
        }
    }
}

// The two references change meaning: they come in as the horse's cell x and z and go out as two
// cell indices. With x 10, z 5 and width 100, horse direction 3 and approach 5 give 410 and 610;
// horse direction 1 gives 511 and 509.
void CGameRules::GetRideSideCells(int nHorseDir, int nApproachDir, int& nFirst, int& nSecond,
                                  int nMapWidth) const {
    // Copied first, because nFirst is overwritten while x is still needed for nSecond.
    const int x = nFirst;
    const int z = nSecond;
    const auto cell = [nMapWidth](int nX, int nZ) { return nX + nZ * nMapWidth; };
    if (nHorseDir == 3 || nHorseDir == 7) {
        const bool bFromBelow = nApproachDir >= 4 && nApproachDir <= 6;
        nFirst = cell(x, bFromBelow ? z - 1 : z + 1);
        nSecond = cell(x, bFromBelow ? z + 1 : z - 1);
    } else {
        nFirst = cell(x + 1, z);
        nSecond = cell(x - 1, z);
    }
}

plat::GfxColourValue CGameRules::GetPartColour(int n) const {
    // Hair colours of the creation screen's ten choices.
    static constexpr plat::GfxColourValue kColours[kPartColourCount] = {
        {0.20f, 0.16f, 0.12f, 1.0f}, {0.45f, 0.30f, 0.18f, 1.0f}, {0.70f, 0.55f, 0.30f, 1.0f},
        {0.90f, 0.80f, 0.55f, 1.0f}, {0.60f, 0.15f, 0.10f, 1.0f}, {0.85f, 0.40f, 0.20f, 1.0f},
        {0.55f, 0.55f, 0.60f, 1.0f}, {0.95f, 0.95f, 0.95f, 1.0f}, {0.20f, 0.25f, 0.55f, 1.0f},
        {0.30f, 0.50f, 0.25f, 1.0f},
    };
    // Any other number gets opaque white.
    if (n < 0 || n >= kPartColourCount)
        return {1.0f, 1.0f, 1.0f, 1.0f};
    return kColours[n];
}

int GetWeaponClass(int nItemModel) {
    if (nItemModel < 0 || nItemModel >= Player_Manager::kItemModelCount)
        return -1;
    const uint8_t* a = g_Player_Manager.m_ItemModels[nItemModel].m_Attr;
    // These two marks rule an item out before its type is looked at.
    if (a[CItemModel::kAttrNumber] == 255 || a[CItemModel::kAttrClass] == 15)
        return -1;
    switch (a[CItemModel::kAttrType]) {
    case 0:
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        // Type 3 counts only with sub type 6; its other sub types have no class.
        return a[CItemModel::kAttrSubType] == 6 ? 3 : -1;
    case 4:
        return 0;
    case 5:
        return 5;
    case 6:
        return 4;
    default:
        return -1;
    }
}

// The ids repeat the first three rows of kFaceStyles, so a change there has to be made here as
// well.
bool IsFaceStyleMesh(int nModel, int nMeshId) {
    switch (nModel) {
    case 0:
        return nMeshId == 1 || (nMeshId >= 93 && nMeshId <= 95);
    case 1:
        return nMeshId == 423 || (nMeshId >= 480 && nMeshId <= 482);
    case 2:
        return nMeshId == 12 || nMeshId == 486 || nMeshId == 487;
    default:
        return false;
    }
}

// The grade is the distance from the first of four consecutive codes: 0x10003402 gives 2.
int GetSpecialItemGrade(int nItemCode) {
    if (nItemCode >= 0x10003400 && nItemCode <= 0x10003403)
        return nItemCode - 0x10003400;
    return -1;
}

// Only the low byte counts: 286 is 256 + 30 and gives red, and so does -1, whose low byte is 255.
// Flag 1 gives red for any value. nDark matters only below 10, where it picks opaque black instead
// of white.
uint32_t GetValueBandColor(int nValue, int nFlag, int nDark) {
    const unsigned band = static_cast<unsigned>(nValue) & 0xFFu;
    if (nFlag == 1 || band >= 30)
        return 0xFFFF0000u;
    if (band >= 20)
        return 0xFFFF9600u;
    if (band >= 10)
        return 0xFFFFC800u;
    return nDark == 1 ? 0xFF000000u : 0xFFFFFFFFu;
}

int AtLeastOne(float fValue) {
    // Values outside the int range (and NaN) are clamped rather than converted.
    int n;
    if (std::isnan(fValue))
        n = 0;
    else if (fValue <= -2147483648.0f)
        n = -2147483647 - 1;
    else if (fValue >= 2147483648.0f)
        n = 2147483647;
    else
        n = static_cast<int>(fValue);
    return n == 0 ? 1 : n;
}
