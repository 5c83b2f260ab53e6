/*
 * Shows the hit marks, critical banners, damage numbers and miss pictures of a fight. The Add
 * functions take a free slot in a fixed pool and stamp it with a start time on the frame clock;
 * when the pool is full the request is dropped. Render ages the entries whose start has come,
 * moves and draws them, and frees the spent ones at the end. Each pool has a count of busy slots
 * that ends the scans early, so it must match the slots whose life is not kFree. An entry whose
 * picture is missing is not drawn but still ages and runs out.
 */
#include "effect/CombatText.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "app/GfxBuilders.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"
#include "ui/windows/ChatManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A file's place in this list is its slot in m_pTexture; the order of loading is set apart from it
// below.
constexpr const char* kCombatTextureFiles[CCombatText::kTextureCount] = {
    "interface\\tex\\hit-blu.tga", "Interface\\tex\\hit-red.tga",      "interface\\tex\\criticalhit.tga",
    "interface\\tex\\Defense.tga", "interface\\tex\\criticalline.tga", "interface\\tex\\hit-gray.tga",
    "interface\\tex\\block.tga",   "interface\\tex\\miss.tga",         "interface\\tex\\RedNumber.tga",
    "interface\\tex\\Number.tga",  "interface\\tex\\BlueNumber.tga"};
// Slot 5 is loaded last. Each slot from 0 to 10 has to appear once, or its texture stays null and
// what uses it is not drawn.
constexpr int kCombatTextureOrder[CCombatText::kTextureCount] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 5};

// Triangle filter with mirroring, as the pictures are made.
constexpr uint32_t kCombatTextureFilter = 0x70000u | plat::kImageFilterTriangle;

// Lives are in seconds, since Render's fDelta is taken off them.
constexpr float kHitMarkLife = 1.5f;
constexpr float kBannerLife = 1.0f;
constexpr float kTextLife = 1.7f;
constexpr float kHitMarkSpeed = 90.0f;
constexpr float kHitMarkGravity = 196.0f;
// Ground more than this above the last contact is a wall; up to it, it is floor.
constexpr float kHitMarkWall = 3.0f;
// A mark that meets the floor at this vertical speed or faster downward bounces; a slower one
// rests.
constexpr float kHitMarkRestSpeed = -5.0f;
// Negative to turn the speed round, keeping 70 percent of it.
constexpr float kHitMarkBounce = -0.7f;
constexpr float kMaxTilt = 0.34906557f;
constexpr float kFullTurn = 6.28318f;
constexpr int kGlyphWidth = 16;
constexpr int kGlyphHeight = 20;
// The glyphs stand in one column, 20 pixels each: digits 0 to 9 fill rows 0 to 199 and the minus
// sign follows.
constexpr int kMinusGlyphTop = 200;

// The frame clock at which an item added now with fDelay ms starts.
uint32_t CombatStartTime(float fDelay) {
    double delay = std::isfinite(fDelay) ? std::round(static_cast<double>(fDelay)) : 0.0;
    delay = std::clamp(delay, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max()));
    return LoadFrameTime() + static_cast<uint32_t>(delay);
}

// An entry is due while it lives and the clock has reached its start.
template <typename Entry> bool CombatEntryRuns(const Entry& e, uint32_t dwNow) {
    return e.fLife > 0.0f && static_cast<int32_t>(dwNow - e.dwStart) >= 0;
}

// The slot found is not reserved until the caller sets its life, so it must be filled before the
// next search. The exact comparison works because kFree is assigned and not computed.
template <typename Entry> Entry* FirstFreeEntry(Entry* pPool) {
    for (int i = 0; i < CCombatText::kPoolSize; ++i)
        if (pPool[i].fLife == CCombatText::kFree)
            return &pPool[i];
    return nullptr;
}

// Entries whose life has run out are free again.
template <typename Entry> void FreeExpiredEntries(Entry* pPool, int& nCount) {
    for (int i = 0; i < CCombatText::kPoolSize && nCount > 0; ++i) {
        Entry& e = pPool[i];
        if (e.fLife != CCombatText::kFree && e.fLife <= 0.0f) {
            e.fLife = CCombatText::kFree;
            --nCount;
        }
    }
}

// Laid out for row vectors: the y axis turns into (0, c, s).
plat::Matrix4 CombatRotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, c, s, 0.0f}, {0.0f, -s, c, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

// Mostly upward, leaning at most 20 degrees, from four draws of rand.
plat::Vec3 RandomUpwardDirection() {
    // Drawn in separate statements to fix their order; within one expression the compiler could
    // choose which call runs first.
    const int r1 = plat::CrtRand();
    const int r2 = plat::CrtRand();
    const int r3 = plat::CrtRand();
    const int r4 = plat::CrtRand();
    // The difference of two draws lies between -1 and 1 and is more often near 0, so small leans
    // are more common than large ones.
    const float tilt = static_cast<float>(r1 - r2) / static_cast<float>(plat::kCrtRandMax) * kMaxTilt;
    const float heading = static_cast<float>(r3 - r4) / static_cast<float>(plat::kCrtRandMax) * kFullTurn;
    return {std::sin(tilt) * std::cos(heading), std::cos(tilt), std::sin(tilt) * std::sin(heading)};
}

// Asked once, when an entry is added, so the text stays at that screen point even if the actor or
// the camera moves afterwards.
plat::GfxVec2 HeadScreenPoint(int nId, int nKind) {
    ScreenPos pos;
    g_ChatManager.GetActorScreenPos(pos, nId, nKind, 1);
    return {static_cast<float>(pos.x), static_cast<float>(pos.y)};
}

bool CombatTargetVisible(int nKind, int nId) {
    return nKind == -1 ? g_Pc.IsPcVisible(nId) : g_Map.IsNpcInView(nKind, nId);
}

// Base alpha of a rising text: full until 0.85 s remain, then fading.
int RisingTextAlpha(float fLife) {
    if (fLife >= 0.85f)
        return 255;
    const float a = fLife * 300.0f;
    return a > 0.0f ? std::min(static_cast<int>(a), 255) : 0;
}

// Ages a running entry by fDelta: the life it has now, which the frame draws
// with. A life that runs out is kept as 0, so that it is freed at the end of
// the frame (a spent life of exactly -1 would read as free and never be
// counted off its pool).
float AgeCombatLife(float& fLife, float fDelta) {
    const float life = fLife - fDelta;
    fLife = life > 0.0f ? life : 0.0f;
    return life;
}

// Runs fn(entry, life now) on every running entry of a pool after ageing it
// by fDelta; the scan stops once it has met the pool's count of busy entries.
template <typename Entry, typename Fn>
void ForEachRunningEntry(Entry* pPool, int nCount, float fDelta, uint32_t dwNow, Fn fn) {
    int met = 0;
    for (int i = 0; i < CCombatText::kPoolSize && met < nCount; ++i) {
        Entry& e = pPool[i];
        if (e.fLife == CCombatText::kFree)
            continue;
        ++met;
        if (CombatEntryRuns(e, dwNow))
            fn(e, AgeCombatLife(e.fLife, fDelta));
    }
}

// A terrain cell coordinate of a world coordinate; -1 (outside the map) for
// one that is not finite or beyond the int range.
int CombatCellOf(float v) {
    if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f)
        return -1;
    return static_cast<int>(v) / 8;
}

} // namespace

CCombatText::CCombatText() = default;
CCombatText::~CCombatText() = default;

// Does nothing after a success. The flag is set last, so after a failure the next call starts over
// and replaces the textures already loaded.
plat::HResult CCombatText::LoadTextures() {
    if (m_bTexturesLoaded != 0)
        return plat::kOk;
    for (int slot : kCombatTextureOrder) {
        std::unique_ptr<plat::GfxTexture> texture =
            LoadPackTexture(kCombatTextureFiles[slot], kCombatTextureFilter, 0xFF000000u);
        if (!texture)
            return plat::kFail;
        m_pTexture[slot] = std::move(texture);
    }
    if (!CreateCentredQuadBuffers(g_pDevice, m_pQuadVB, m_pQuadIB))
        return plat::kFail;
    m_bTexturesLoaded = 1;
    return plat::kOk;
}

// Lowest digit first: 305 gives 5, 0, 3 and returns 3. The loop runs at least once, so 0 gives a
// single digit 0; values above 99999999 are shown as that.
int CCombatText::SplitDigits(int64_t nValue, int (&digits)[kMaxDigits]) {
    int64_t v = std::clamp<int64_t>(nValue, 0, 99999999);
    int n = 0;
    do {
        digits[n++] = static_cast<int>(v % 10);
        v /= 10;
    } while (v > 0 && n < kMaxDigits);
    return n;
}

void CCombatText::AddMissMark(int nTarget, int nId, uint32_t dwStart) {
    MissMark* m = FirstFreeEntry(m_MissMark);
    if (m == nullptr)
        return;
    *m = MissMark{};
    m->nTarget = nTarget;
    m->nUnique = nId;
    m->fLife = kTextLife;
    m->dwStart = dwStart;
    m->vAnchor = HeadScreenPoint(nId, nTarget);
    m->vScale = {1.0f, 1.0f};
    m->vPos = {m->vAnchor.x - 32.0f, m->vAnchor.y - 32.0f};
    ++m_nMissMarks;
}

// Returns false when the pool is full, so that the caller leaves out the critical banner as well.
bool CCombatText::AddHit(HitMark* pPool, int& nCount, int nTarget, int nId, uint32_t dwStart,
                         const plat::Vec3& vStart) {
    HitMark* m = FirstFreeEntry(pPool);
    if (m == nullptr)
        return false;
    *m = HitMark{};
    m->nTarget = nTarget;
    m->nUnique = nId;
    // Cleared on the first frame the mark runs, when the actor is told of the hit; a delayed hit
    // is thus reported at its start and not on adding.
    m->bPending = 1;
    m->fLife = kHitMarkLife;
    m->dwStart = dwStart;
    m->vPos = vStart;
    m->vPrev = vStart;
    const plat::Vec3 dir = RandomUpwardDirection();
    m->vVel = {dir.x * kHitMarkSpeed, dir.y * kHitMarkSpeed, dir.z * kHitMarkSpeed};
    ++nCount;
    return true;
}

// With bPending set, the banner reports to the map on its first running frame. The callers set it
// for NPCs and not for players, as that report is about NPCs.
void CCombatText::AddBanner(int nTarget, int nId, uint32_t dwStart, uint8_t bPending) {
    Banner* b = FirstFreeEntry(m_Banner);
    if (b == nullptr)
        return;
    *b = Banner{};
    b->nTarget = nTarget;
    b->nUnique = nId;
    b->bPending = bPending;
    b->fLife = kBannerLife;
    b->dwStart = dwStart;
    // Starting values; RenderBanners replaces both while more than 0.2 s of life remain.
    b->vPos = {150.0f, 250.0f};
    b->vScale = {0.0f, 0.0f};
    ++m_nBanners;
}

void CCombatText::AddHitMarkOnPlayer(int nValue, int nId, float fDelay, uint8_t byCritical) {
    const uint32_t start = CombatStartTime(fDelay);
    // The value only decides between a miss and a hit here; the number itself is added by
    // AddDamageOnPlayer.
    if (nValue == 0) {
        AddMissMark(-1, nId, start);
        return;
    }
    const plat::Vec3 at = g_Pc.GetActorPointAtHeight(-1, nId, 0.5f);
    if (!AddHit(m_OwnHitMark, m_nOwnHitMarks, -1, nId, start, at))
        return;
    if (byCritical != 0)
        AddBanner(-1, nId, start, 0);
}

void CCombatText::AddHitMark(int nValue, int nKind, int nId, float fDelay, uint8_t byCritical) {
    const uint32_t start = CombatStartTime(fDelay);
    if (nValue == 0) {
        AddMissMark(nKind, nId, start);
        return;
    }
    // Tested after the miss case, so a miss mark is added even for an NPC that does not exist,
    // while a hit is dropped.
    if (!g_Map.NpcExists(nKind, nId))
        return;
    const plat::Vec3 at = g_Pc.GetActorPointAtHeight(nKind, nId, 0.5f);
    if (!AddHit(m_NpcHitMark, m_nNpcHitMarks, nKind, nId, start, at))
        return;
    if (byCritical != 0)
        AddBanner(nKind, nId, start, 1);
}

void CCombatText::AddNumber(Number* pPool, int& nCount, int nValue, int nKind, int nId, uint32_t dwStart,
                            uint8_t byCritical, uint32_t dwColour) {
    Number* n = FirstFreeEntry(pPool);
    if (n == nullptr)
        return;
    *n = Number{};
    // Negated in 64 bits: the most negative int has no positive twin.
    int64_t v = nValue;
    if (v < 0) {
        n->bNegative = 1;
        v = -v;
    }
    n->nDigits = SplitDigits(v, n->digit);
    n->nTarget = nKind;
    n->nUnique = nId;
    n->fLife = kTextLife;
    n->dwStart = dwStart;
    n->dwColour = dwColour;
    n->vAnchor = HeadScreenPoint(nId, nKind);
    // Only a value of exactly 1 enlarges the number, whereas for the banners any nonzero value
    // counts as critical.
    n->vScale = byCritical == 1 ? plat::GfxVec2{1.5f, 1.5f} : plat::GfxVec2{1.0f, 1.0f};
    // Digit 0 is the units, so a higher index lies further left. With three digits and the anchor
    // at x 100 the places are 108, 92 and 76, a row from 76 to 124 centred on the anchor.
    const float half = static_cast<float>(n->nDigits) / 2.0f;
    for (int i = 0; i < n->nDigits; ++i)
        n->vDigitPos[i] = {n->vAnchor.x - (static_cast<float>(i + 1) - half) * kGlyphWidth, n->vAnchor.y};
    ++nCount;
}

void CCombatText::AddDamageOnPlayer(int nValue, int nId, float fDelay, uint8_t byCritical) {
    // The colour is stored but has no effect, as RenderNumbers draws this pool in white.
    AddNumber(m_OwnNumber, m_nOwnNumbers, nValue, -1, nId, CombatStartTime(fDelay), byCritical, 0xFFFFFFu);
}

void CCombatText::AddDamage(int nValue, int nKind, int nId, float fDelay, uint8_t byCritical,
                            uint32_t dwColour) {
    AddNumber(m_OtherNumber, m_nOtherNumbers, nValue, nKind, nId, CombatStartTime(fDelay), byCritical,
              dwColour);
}

// Outside the world mode nothing ages or is freed, so entries keep the life they had. Hit marks
// are device quads and are drawn before the sprite batch opens; the other kinds are sprites and
// need Begin and End around them.
void CCombatText::Render(float fDelta) {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return;
    // One clock reading serves the whole frame, so a mark, its banner and its number with the same
    // start begin together.
    const uint32_t now = LoadFrameTime();
    g_Map.SetRenderPreset(22);
    RenderHitMarks(m_NpcHitMark, m_nNpcHitMarks, true, fDelta, now);
    RenderHitMarks(m_OwnHitMark, m_nOwnHitMarks, false, fDelta, now);

    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    // Without a sprite the calls below still run, so entries age and pending reports go out.
    if (sprite != nullptr)
        sprite->Begin();
    RenderBanners(fDelta, now);
    RenderNumbers(m_OwnNumber, m_nOwnNumbers, true, fDelta, now);
    RenderNumbers(m_OtherNumber, m_nOtherNumbers, false, fDelta, now);
    RenderMissMarks(fDelta, now);
    if (sprite != nullptr)
        sprite->End();
    FreeExpired();
}

// Moves by the speed from the previous step and applies gravity last. Rising at 90 with a step of
// 0.1 s, the mark climbs 9 and its speed then drops by 19.6 to 70.4.
void CCombatText::StepHitMark(HitMark& mark, float fDelta) {
    mark.vPrev = mark.vPos;
    mark.vPos.x += mark.vVel.x * fDelta;
    mark.vPos.y += mark.vVel.y * fDelta;
    mark.vPos.z += mark.vVel.z * fDelta;
    const float g = g_Map.GetTerrainHeight(CombatCellOf(mark.vPos.x), CombatCellOf(mark.vPos.z));
    if (g > mark.vPos.y) {
        mark.fGround = g;
        // The first contact has no earlier ground to compare with, so it takes its own.
        if (mark.fBounceGround == kNoGround)
            mark.fBounceGround = g;
        // After a contact at height 10, ground at 12 is floor and ground at 14 is a wall. The
        // first contact counts as floor whatever its height.
        if (mark.fGround <= mark.fBounceGround + kHitMarkWall || mark.nBounces == 0) {
            // The floor: bounce while falling fast enough, else rest on it.
            if (mark.vVel.y <= kHitMarkRestSpeed) {
                // Back to the height before this step, so the bounce does not start from below the
                // ground. A fall of -20 becomes a rise of 14.
                mark.vPos.y = mark.vPrev.y;
                mark.vVel.y *= kHitMarkBounce;
            } else {
                mark.vPos.y = g;
                // Gravity still acts at the end of the step. At 60 frames a second that leaves
                // about -3.3, slower than the bounce limit, so the mark rests again next frame.
                mark.vVel.y = 0.0f;
            }
        } else {
            // A step too high: a wall that throws the mark back.
            mark.vPos.y = mark.vPrev.y;
            mark.vVel = {mark.vVel.x * kHitMarkBounce, mark.vVel.y * kHitMarkBounce,
                         mark.vVel.z * kHitMarkBounce};
        }
        // Follows each contact, so ground that rises by small steps stays floor all the way up.
        mark.fBounceGround = mark.fGround;
        ++mark.nBounces;
    }
    mark.vVel.y -= kHitMarkGravity * fDelta;
}

void CCombatText::RenderHitMarks(HitMark* pPool, int nCount, bool bNpcPool, float fDelta, uint32_t dwNow) {
    plat::GfxDevice* device = g_pDevice;
    ForEachRunningEntry(pPool, nCount, fDelta, dwNow, [&](HitMark& mark, float life) {
        mark.nTexture = bNpcPool ? kTexHitBlue : kTexHitRed;
        // Reported before the visibility test, so an actor out of view gets its report too.
        if (mark.bPending != 0) {
            if (bNpcPool)
                g_Map.OnNpcDamageTextDone(mark.nTarget, mark.nUnique);
            else
                g_Pc.OnPcHitShown(mark.nUnique);
            mark.bPending = 0;
        }
        // Unseen marks move as well, so one that comes into view is where its flight has taken it.
        StepHitMark(mark, fDelta);
        const bool visible =
            bNpcPool ? g_Map.IsNpcInView(mark.nTarget, mark.nUnique) : g_Pc.IsPcVisible(mark.nUnique);
        if (!visible || device == nullptr || !m_pQuadVB || !m_pQuadIB || !m_pTexture[mark.nTexture])
            return;
        // Applied from left to right: size, tilt, turn against the camera's yaw, then place.
        // Moving the translation forward would swing the mark around the world origin.
        mark.matWorld =
            plat::Multiply(plat::Multiply(plat::Multiply(plat::Scaling(4.725f, 3.15f, 1.0f),
                                                         CombatRotationX(g_Camera.m_fLookDownAngle)),
                                          plat::RotationY(-g_Camera.m_fYaw)),
                           plat::Translation(mark.vPos.x, mark.vPos.y, mark.vPos.z));
        plat::GfxMaterial material;
        // Above 1 for the first half of the life, 1 at 0.75 s, then down to 0 at the end.
        const float alpha = life * 4.0f / 3.0f;
        material.diffuse = {2.0f, 2.0f, 2.0f, alpha};
        material.ambient = {2.0f, 2.0f, 2.0f, alpha};
        material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
        material.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
        device->SetTransform(plat::kTransformWorld, mark.matWorld);
        device->SetMaterial(material);
        device->SetTexture(0, m_pTexture[mark.nTexture].get());
        device->SetStreamSource(0, m_pQuadVB.get(), sizeof(GridVertex));
        device->SetIndices(m_pQuadIB.get(), 0);
        device->SetVertexShader(kGridVertexFvf);
        device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2);
    });
}

void CCombatText::RenderBanners(float fDelta, uint32_t dwNow) {
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    ForEachRunningEntry(m_Banner, m_nBanners, fDelta, dwNow, [&](Banner& b, float life) {
        if (b.bPending != 0) {
            g_Map.OnNpcDamageTextDone(b.nTarget, b.nUnique);
            b.bPending = 0;
        }
        // The place follows from the remaining life and is not summed up frame by frame, so the
        // frame rate does not change the path. With 0.1 s left x is 86 - 250 = -164.
        if (life > 0.2f) {
            b.vScale = {1.0f, 1.0f};
            b.vPos = {86.0f, 234.0f};
        } else {
            // The last 0.2 s: out to the left at 2500 pixels a second.
            b.vPos.x = 86.0f - (0.2f - life) * 2500.0f;
        }
        if (sprite != nullptr && m_pTexture[kTexCritical] && CombatTargetVisible(b.nTarget, b.nUnique))
            sprite->Draw(m_pTexture[kTexCritical].get(), &b.source, &b.vScale, nullptr, 0.0f, &b.vPos,
                         0xFFFFFFFFu);
    });
}

void CCombatText::RenderNumbers(Number* pPool, int nCount, bool bOwnPool, float fDelta, uint32_t dwNow) {
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    ForEachRunningEntry(pPool, nCount, fDelta, dwNow, [&](Number& n, float life) {
        // Two thirds of the text's alpha, so at most 170.
        const uint32_t a = static_cast<uint32_t>(RisingTextAlpha(life) * 2 / 3);
        // Alpha is the top byte, then red, green and blue. The other pool keeps only the red byte
        // of its colour and fills green and blue: 0xFF0000 comes out white and 0 cyan.
        const uint32_t colour =
            bOwnPool ? (a << 24 | 0xFFFFFFu) : (a << 24 | (n.dwColour & 0xFF0000u) | 0x00FFFFu);
        // Rises 50 pixels a second: with 1 s of life left the number is 35 above its anchor.
        const float y = n.vAnchor.y - (kTextLife - life) * 50.0f;
        for (int d = 0; d < n.nDigits; ++d)
            n.vDigitPos[d].y = y;
        // The sign goes before the pool, so a negative number uses the blue sheet in either one.
        const int sheet = n.bNegative != 0 ? kTexBlueNumber : bOwnPool ? kTexRedNumber : kTexNumber;
        if (sprite == nullptr || !m_pTexture[sheet] || !CombatTargetVisible(n.nTarget, n.nUnique))
            return;
        if (n.bNegative != 0) {
            const plat::GfxRect minus{0, kMinusGlyphTop, kGlyphWidth, kMinusGlyphTop + kGlyphHeight};
            // The last digit is the leftmost, and the minus sign goes one glyph further left. The
            // index holds because SplitDigits gives at least one digit.
            const plat::GfxVec2 at{n.vDigitPos[n.nDigits - 1].x - kGlyphWidth, y};
            sprite->Draw(m_pTexture[sheet].get(), &minus, &n.vScale, nullptr, 0.0f, &at, colour);
        }
        for (int d = 0; d < n.nDigits; ++d) {
            const int v = n.digit[d];
            const plat::GfxRect glyph{0, kGlyphHeight * v, kGlyphWidth, kGlyphHeight * v + kGlyphHeight};
            sprite->Draw(m_pTexture[sheet].get(), &glyph, &n.vScale, nullptr, 0.0f, &n.vDigitPos[d], colour);
        }
    });
}

void CCombatText::RenderMissMarks(float fDelta, uint32_t dwNow) {
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    ForEachRunningEntry(m_MissMark, m_nMissMarks, fDelta, dwNow, [&](MissMark& m, float life) {
        const uint32_t a = static_cast<uint32_t>(RisingTextAlpha(life) * 2 / 3);
        m.vScale = {1.0f, 1.0f};
        // Rises 100 pixels a second, twice as fast as the numbers, measured from the anchor
        // itself.
        m.vPos = {m.vAnchor.x - 32.0f, m.vAnchor.y - (kTextLife - life) * 100.0f};
        if (sprite != nullptr && m_pTexture[kTexMiss] && CombatTargetVisible(m.nTarget, m.nUnique))
            sprite->Draw(m_pTexture[kTexMiss].get(), &m.source, &m.vScale, nullptr, 0.0f, &m.vPos,
                         a << 24 | 0xFFFFFFu);
    });
}

// Runs after all pools are drawn. Entries that ran out this frame are still counted until here, as
// the scans expect.
void CCombatText::FreeExpired() {
    FreeExpiredEntries(m_NpcHitMark, m_nNpcHitMarks);
    FreeExpiredEntries(m_OwnHitMark, m_nOwnHitMarks);
    FreeExpiredEntries(m_Banner, m_nBanners);
    FreeExpiredEntries(m_OwnNumber, m_nOwnNumbers);
    FreeExpiredEntries(m_OtherNumber, m_nOtherNumbers);
    FreeExpiredEntries(m_MissMark, m_nMissMarks);
}
