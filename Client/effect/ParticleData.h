#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CPackFile;
namespace plat {
class GfxTexture;
}

// Render modes of a particle definition.
constexpr int32_t kPointRender = 1;
constexpr int32_t kLineRender = 2;
constexpr int32_t kSpaceRender = 3;

// A particle definition: the whole of one ".nb" file (504 bytes).
#pragma pack(push, 1)
struct ParticleAttr {
    float m_fLifeTime;
    float m_fLifeTimeVar;
    float m_fSpeed;
    float m_fSpeedVar;
    int32_t m_iEmitRate;
    float m_fSpreadAngle;
    float m_fSizeStart;
    float m_fSizeVar;
    float m_fSizeEnd;
    float m_vAccelStart[3];
    float m_vAccelVar[3];
    float m_vAccelEnd[3];
    float m_ColorStart[4];
    float m_ColorVar[4];
    float m_ColorEnd[4];
    float m_fAlphaStart;
    float m_fAlphaVar;
    float m_fAlphaEnd;
    uint8_t m_bGroundCollide;
    uint8_t m_bAttract;
    uint8_t m_bRotateEmitter;
    uint8_t m_bOneShot;
    int32_t m_iEmitShape;
    float m_fRingRadius;
    float m_vBoxExtent[3];
    float m_fHeightRate;
    int32_t m_iRenderMode;
    uint8_t m_Reserved0[4];
    float m_fRotateRadius;
    float m_fRotateSpeed;
    char m_szTexture[256];
    uint8_t m_bAniTexture;
    uint8_t m_Pad0[3];
    int32_t m_iMMTIndex;
    float m_fExtraPerFrame;
    int32_t m_iRotateDir;
    float m_fAttractForce;
    int32_t m_iRotateAxis;
    int32_t m_bSwapAngles;
    int32_t m_iParticleType;
    uint8_t m_Reserved1[40];
};
#pragma pack(pop)
static_assert(sizeof(ParticleAttr) == 504);
static_assert(offsetof(ParticleAttr, m_vAccelStart) == 36);
static_assert(offsetof(ParticleAttr, m_ColorStart) == 72);
static_assert(offsetof(ParticleAttr, m_fAlphaStart) == 120);
static_assert(offsetof(ParticleAttr, m_bGroundCollide) == 132);
static_assert(offsetof(ParticleAttr, m_iEmitShape) == 136);
static_assert(offsetof(ParticleAttr, m_iRenderMode) == 160);
static_assert(offsetof(ParticleAttr, m_fRotateRadius) == 168);
static_assert(offsetof(ParticleAttr, m_szTexture) == 176);
static_assert(offsetof(ParticleAttr, m_bAniTexture) == 432);
static_assert(offsetof(ParticleAttr, m_iMMTIndex) == 436);
static_assert(offsetof(ParticleAttr, m_iRotateAxis) == 452);
static_assert(offsetof(ParticleAttr, m_iParticleType) == 460);

// One particle type, shared by every system of that type.
class CParticleData {
public:
    CParticleData();
    ~CParticleData();
    CParticleData(const CParticleData&) = delete;
    CParticleData& operator=(const CParticleData&) = delete;

    // Reads the attribute block from an open ".nb" member. A short file
    // keeps what it holds and zeroes the rest (false); the texture name
    // always ends within its field.
    bool Read(CPackFile& file);

    // The texture (none for LINE_RENDER); for an animated definition, the
    // frame drawn last.
    plat::GfxTexture* m_pTexture = nullptr;
    // The texture loaded for the definition, which m_pTexture starts as.
    std::unique_ptr<plat::GfxTexture> m_pLoadedTexture;
    ParticleAttr m_Attr;
};
