#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CPackFile;
namespace plat {
class GfxTexture;
}

// A billboard definition: the whole of one ".eb" file (408 bytes).
#pragma pack(push, 1)
struct BillboardAttr {
    int32_t m_iType;
    char m_szTexture[256];
    uint8_t m_bAniTexture;
    uint8_t m_Pad0[3];
    int32_t m_iMMTIndex;
    uint8_t m_bEndless;
    uint8_t m_Pad1[3];
    int32_t m_iCycleCount;
    float m_fCycleTime;
    uint8_t m_bScaleBounce;
    uint8_t m_Pad2[3];
    float m_vStartScale[3];
    float m_vEndScale[3];
    uint8_t m_bMoveBounce;
    uint8_t m_Pad3[3];
    float m_fHeightRate;
    float m_vMove[3];
    float m_fCameraPull;
    uint8_t m_bFollowFacing;
    uint8_t m_bFaceCameraYaw;
    uint8_t m_bFaceCameraPitch;
    uint8_t m_bFaceCamera;
    float m_fSpinTurns;
    uint8_t m_bSpinX;
    uint8_t m_bSpinY;
    uint8_t m_bSpinZ;
    uint8_t m_Pad4;
    int32_t m_iRotateOrder;
    float m_vAngle[3];
    uint8_t m_bFadeOut;
    uint8_t m_Pad5[3];
    int32_t m_iNumber;
    uint8_t m_Reserved[40];
};
#pragma pack(pop)
static_assert(sizeof(BillboardAttr) == 408);
static_assert(offsetof(BillboardAttr, m_bAniTexture) == 260);
static_assert(offsetof(BillboardAttr, m_iCycleCount) == 272);
static_assert(offsetof(BillboardAttr, m_vStartScale) == 284);
static_assert(offsetof(BillboardAttr, m_bMoveBounce) == 308);
static_assert(offsetof(BillboardAttr, m_vMove) == 316);
static_assert(offsetof(BillboardAttr, m_bFollowFacing) == 332);
static_assert(offsetof(BillboardAttr, m_fSpinTurns) == 336);
static_assert(offsetof(BillboardAttr, m_iRotateOrder) == 344);
static_assert(offsetof(BillboardAttr, m_bFadeOut) == 360);
static_assert(offsetof(BillboardAttr, m_iNumber) == 364);

// One billboard kind, shared by every billboard of that kind.
class CBillboardData {
public:
    CBillboardData();
    ~CBillboardData();
    CBillboardData(const CBillboardData&) = delete;
    CBillboardData& operator=(const CBillboardData&) = delete;

    // Reads the attribute block from an open ".eb" member; as
    // CParticleData::Read.
    bool Read(CPackFile& file);

    // The texture; for an animated kind, the set frame drawn last.
    plat::GfxTexture* m_pTexture = nullptr;
    // The texture loaded for the definition, which m_pTexture starts as.
    std::unique_ptr<plat::GfxTexture> m_pLoadedTexture;
    BillboardAttr m_Attr;
    // 0: the definition file was missing; billboards of this kind are not added.
    uint8_t m_bPresent = 0;
};
