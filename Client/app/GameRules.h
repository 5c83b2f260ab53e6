#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>

// The tint of a material under one scene-tint type: a diffuse colour triple
// and, 16 bytes from the start, an ambient colour triple.
struct LightKey {
    float fDiffuse[3];
    float fReserved0;
    float fAmbient[3];
    float fReserved1;
};
static_assert(sizeof(LightKey) == 32);

// Fixed game tables that the character, map and interface code ask about.
// Filled once at start and never changed.
class CGameRules {
public:
    static constexpr int kLightKeyCount = 11;
    static constexpr int kActionCount = 256;

    CGameRules();

    // The light key of a scene-tint type (0..10); null for any other type.
    const LightKey* GetLightKey(int nTintType) const;

    // The motion of an action code: linked (flag 1) actions 101..124 use the
    // motion code - 41; otherwise the table entry, -1 when there is none.
    int GetMotionIndex(int nActionCode, int nFlag) const;

    bool IsIndoorMap(int nMapId) const;

    // In the world, some part meshes of model kinds 1 and 4 are replaced by
    // their in-world variants; other ids, kinds and game modes stay.
    void RemapPartMesh(int nModelKind, int& nMeshId) const;

    // Hair and face styles of the character models (mesh ids, -1 when none).
    bool IsHairStyleMesh(int nModel, int nMeshId) const;
    int GetHairStyleMesh(int nModel, int nStyle) const;
    int GetFaceStyleMesh(int nModel, int nStyle) const;

    // Tints a material by the light key of the scene's mood (a mood outside
    // 0..10: mood 1): t -1 takes the key's colours, other t blend
    // key + t x (material - key). Alphas stay.
    void BlendLightKey(plat::GfxMaterial& material, float t) const;
    // The two cells beside a horse that a rider mounts from. On entry nFirst
    // holds the horse's column and nSecond its row; on return both hold
    // linear cells (x + z x nMapWidth), the first the preferred one.
    void GetRideSideCells(int nHorseDir, int nApproachDir, int& nFirst, int& nSecond, int nMapWidth) const;
    // The diffuse and ambient colour of hair colour n (0..9); white outside.
    static constexpr int kPartColourCount = 10;
    plat::GfxColourValue GetPartColour(int n) const;

    LightKey m_LightKeys[kLightKeyCount];
    int16_t m_MotionTable[kActionCount]; // by action code, -1 = none
};

// True for the face meshes of model indexes 0 to 2 (3 and 4 answer false).
bool IsFaceStyleMesh(int nModel, int nMeshId);

// The weapon class 0..5 of an item model by its attributes, -1 for none.
int GetWeaponClass(int nItemModel);

class CCharacter;

// The unite partner of a character that has a unite kind: before uniting
// the NPC it is linked with, afterwards the player of its partner id. Its
// linear cell (0 when absent) and its facing made whole (0 when absent).
int GetUnitePartnerCell(const CCharacter* pChr);
int GetUnitePartnerDirection(const CCharacter* pChr);
// Once per motion step: a united companion follows its partner's action
// and moves; a riding one only changes its state.
void SyncUnitePartner(CCharacter* pChr);

// 0..3 for the item codes 0x10003400..0x10003403, -1 for any other code.
int GetSpecialItemGrade(int nItemCode);

// ARGB colour of a value band, by the low byte of the value.
uint32_t GetValueBandColor(int nValue, int nFlag, int nDark);

// The value truncated to an integer, 0 becoming 1.
int AtLeastOne(float fValue);

extern CGameRules g_GameRules;
