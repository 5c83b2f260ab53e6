#pragma once

#include "platform/GfxTypes.h"
#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

namespace plat {
class GfxIndexBuffer;
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

// Combat text: the hit marks that jump out of a struck character and bounce
// on the ground, the rising damage numbers and miss marks, and the critical
// banner. Items live in fixed pools of 100; each can start after a delay so
// that it shows when the blow lands. Main thread only.
class CCombatText {
public:
    static constexpr int kPoolSize = 100;
    static constexpr int kTextureCount = 11;
    static constexpr int kMaxDigits = 8;
    static constexpr float kFree = -1.0f;
    static constexpr float kNoGround = -1000.0f;

    // Texture slots.
    static constexpr int kTexHitBlue = 0;
    static constexpr int kTexHitRed = 1;
    static constexpr int kTexCritical = 2;
    static constexpr int kTexMiss = 7;
    static constexpr int kTexRedNumber = 8;
    static constexpr int kTexNumber = 9;
    static constexpr int kTexBlueNumber = 10;

    // Every entry starts with its remaining life (seconds, kFree when free)
    // and its start time (frame clock, ms); it runs while life is above 0
    // and the clock has reached the start.
    struct HitMark {
        float fLife = kFree;
        uint32_t dwStart = 0;
        uint8_t bPending = 0; // the struck character's hit reaction is due
        int nTarget = -1;     // NPC kind; -1 in the own pool
        int nUnique = 0;
        int nTexture = 0;
        float fBounceGround = kNoGround; // ground height at the last bounce
        float fGround = 0.0f;            // ground height now
        int nBounces = 0;
        plat::Vec3 vPrev{};
        plat::Vec3 vPos{};
        plat::Vec3 vVel{}; // world units a second
        plat::Matrix4 matWorld = plat::Matrix4::Identity();
    };
    struct Banner {
        float fLife = kFree;
        uint32_t dwStart = 0;
        uint8_t bPending = 0;
        int nTarget = -1; // NPC kind, -1 a player
        int nUnique = 0;
        plat::GfxVec2 vPos{};
        plat::GfxVec2 vScale{};
        plat::GfxRect source{0, 0, 256, 64};
    };
    struct Number {
        float fLife = kFree;
        uint32_t dwStart = 0;
        int nTarget = -1; // NPC kind, -1 a player
        int nUnique = 0;
        uint8_t bNegative = 0;
        int nDigits = 0;
        int digit[kMaxDigits] = {}; // least significant first
        plat::GfxVec2 vDigitPos[kMaxDigits] = {};
        plat::GfxVec2 vAnchor{};
        plat::GfxVec2 vScale{};
        uint32_t dwColour = 0; // RGB; the pool over others
    };
    struct MissMark {
        float fLife = kFree;
        uint32_t dwStart = 0;
        int nTarget = -1; // NPC kind, -1 a player
        int nUnique = 0;
        plat::GfxVec2 vAnchor{};
        plat::GfxVec2 vPos{};
        plat::GfxVec2 vScale{};
        plat::GfxRect source{0, 0, 64, 32};
    };

    CCombatText();
    ~CCombatText();
    CCombatText(const CCombatText&) = delete;
    CCombatText& operator=(const CCombatText&) = delete;

    // The eleven pictures and the unit quad: 0 (also when already loaded),
    // or kFail at the first picture or buffer that fails (what loaded stays;
    // the next call starts again from the first picture).
    plat::HResult LoadTextures();

    // A hit mark (value 0: a miss mark) over the own character or a player
    // (nId), and over an NPC (kind, unique id) or, with kind -1, a miss mark
    // over another player. fDelay in ms; a critical hit adds the banner.
    void AddHitMarkOnPlayer(int nValue, int nId, float fDelay, uint8_t byCritical);
    void AddHitMark(int nValue, int nKind, int nId, float fDelay, uint8_t byCritical);
    // A damage number over a player (nId) / an NPC (kind, unique id) or,
    // with kind -1, another player; dwColour RGB.
    void AddDamageOnPlayer(int nValue, int nId, float fDelay, uint8_t byCritical);
    void AddDamage(int nValue, int nKind, int nId, float fDelay, uint8_t byCritical, uint32_t dwColour);

    // Ages, moves and draws everything in the world (game mode 2 only; else
    // nothing changes). Called outside the interface sprite's batch.
    void Render(float fDelta);

    // The digits of a value, least significant first: at most eight (a value
    // of 100,000,000 or more gives 99999999), 0 the one digit 0. The count.
    static int SplitDigits(int64_t nValue, int (&digits)[kMaxDigits]);

    HitMark m_NpcHitMark[kPoolSize];
    HitMark m_OwnHitMark[kPoolSize];
    Banner m_Banner[kPoolSize];
    Number m_OwnNumber[kPoolSize];
    Number m_OtherNumber[kPoolSize];
    MissMark m_MissMark[kPoolSize];
    int m_nNpcHitMarks = 0;
    int m_nOwnHitMarks = 0;
    int m_nBanners = 0;
    int m_nOwnNumbers = 0;
    int m_nOtherNumbers = 0;
    int m_nMissMarks = 0;
    uint8_t m_bTexturesLoaded = 0;

    std::unique_ptr<plat::GfxTexture> m_pTexture[kTextureCount];
    std::unique_ptr<plat::GfxVertexBuffer> m_pQuadVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pQuadIB;

private:
    void AddMissMark(int nTarget, int nId, uint32_t dwStart);
    void AddNumber(Number* pPool, int& nCount, int nValue, int nKind, int nId, uint32_t dwStart,
                   uint8_t byCritical, uint32_t dwColour);
    bool AddHit(HitMark* pPool, int& nCount, int nTarget, int nId, uint32_t dwStart,
                const plat::Vec3& vStart);
    void AddBanner(int nTarget, int nId, uint32_t dwStart, uint8_t bPending);
    void RenderHitMarks(HitMark* pPool, int nCount, bool bNpcPool, float fDelta, uint32_t dwNow);
    void StepHitMark(HitMark& mark, float fDelta);
    void RenderBanners(float fDelta, uint32_t dwNow);
    void RenderNumbers(Number* pPool, int nCount, bool bOwnPool, float fDelta, uint32_t dwNow);
    void RenderMissMarks(float fDelta, uint32_t dwNow);
    void FreeExpired();
};
