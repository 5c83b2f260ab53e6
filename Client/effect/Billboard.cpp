/*
 * Runs a single billboard from its start delay to its last cycle. Process drives a frame: it
 * copies the owning effect's position, has Update build m_matWorld from the target's anchor, then
 * has Render draw with that matrix, so the two must run in this order. The cycle clock moves on
 * only after the draw. Elapsed time, the batch, meshes, scratch vertices and the pending removal
 * request come from g_BillboardManager. A true or non-zero result passed up through Process means
 * the billboard is finished.
 */
#include "effect/Billboard.h"

#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "effect/BillboardData.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/MMTManager.h"
#include "platform/GfxDevice.h"
#include "platform/GfxLighting.h"
#include "platform/MathOps.h"
#include "platform/Untraced.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Where an NPC's effect set puts its billboards: the point at half height
// (or the feet for bFeet) moved by dx, dz.
struct NpcSetOffset {
    // Matched against the owning effect instance's set number; a set missing from the table keeps
    // the NPC matrix's translation as its anchor.
    int nSet;
    float dx;
    bool bFeet;
    float dz;
};

// NpcAnchor takes the first row that matches, so a set number should appear once. Set 136 has zero
// offsets but still matters: it lifts the anchor from the matrix origin to half height.
constexpr NpcSetOffset kNpcSetOffsets[] = {
    {119, 0, false, -15},  {120, 0, false, 15},  {121, 0, false, -20},  {122, -15, false, 0},
    {123, 15, false, -20}, {124, 15, false, 15}, {136, 0, false, 0},    {137, 0, false, 5},
    {138, 0, false, -5},   {139, 5, false, 5},   {140, -5, false, -5},  {141, 5, false, -5},
    {142, -5, false, 5},   {154, 0, true, -25},  {155, -33, true, 0},   {156, 0, true, 36},
    {157, 35, true, 0},    {158, 0, true, -29},  {159, -22, true, -26}, {160, 0, true, 0},
    {161, 29, true, -38},  {162, 28, true, 23},  {163, -30, true, 0},
};

plat::Matrix4 RotationX(float fAngle) {
    return plat::RotationYawPitchRoll(0.0f, fAngle, 0.0f);
}

// Both ranges include their ends. Process gives these numbers inverse source alpha as destination
// blend for their draw.
bool IsBlendSwitchKind(int nNumber) {
    return (nNumber >= 87 && nNumber <= 91) || (nNumber >= 111 && nNumber <= 113);
}

// t is not clamped: a value above 1 carries on past b.
plat::Vec3 Lerp(const plat::Vec3& a, const plat::Vec3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The line comes from the caller, since __LINE__ in here would name this helper for each failure.
void LogMissingData(int nLine) {
    ErrorLogLocation(__FILE__, nLine);
    ErrorLogPrintf("m_pBillboardData==NULL");
}

} // namespace

// A clock of 0.5 in a cycle of 2 seconds gives 0.25. A zero, negative, infinite or NaN cycle time
// gives 0, which holds spin, scale and movement still and avoids the division. The result can pass
// 1 when a removal request has set the clock beyond the cycle time.
float CBillboard::CycleFraction() const {
    const float fCycleTime = m_pBillboardData != nullptr ? m_pBillboardData->m_Attr.m_fCycleTime : 0.0f;
    if (!std::isfinite(fCycleTime) || fCycleTime <= 0.0f)
        return 0.0f;
    return m_fCycleClock / fCycleTime;
}

// The alpha falls linearly over the cycle: at 1.5 of 2 seconds it is 0.25. Without the fade flag,
// or with an unusable cycle time, the billboard stays opaque.
float CBillboard::FadeAlpha() const {
    if (m_pBillboardData == nullptr || m_pBillboardData->m_Attr.m_bFadeOut == 0)
        return 1.0f;
    const float fCycleTime = m_pBillboardData->m_Attr.m_fCycleTime;
    if (!std::isfinite(fCycleTime) || fCycleTime <= 0.0f)
        return 1.0f;
    return (fCycleTime - m_fCycleClock) / fCycleTime;
}

// Types 5, 6, 8, 9 and numbers outside the mesh range all fall to the last pair, so a caller must
// check the range itself. Render does not use these counts; it sizes its draw by the mesh's own
// vectors.
void CBillboard::DrawCounts(int nMeshType, uint32_t& nVertices, uint32_t& nTriangles) {
    switch (nMeshType) {
    case 0:
        nVertices = 6;
        nTriangles = 4;
        return;
    case 1:
    case 2:
    case 3:
    case 4:
        nVertices = 4;
        nTriangles = 2;
        return;
    case 7:
        nVertices = 97;
        nTriangles = 168;
        return;
    default:
        nVertices = 50;
        nTriangles = 48;
        return;
    }
}

bool CBillboard::Process() {
    m_fElapsed = g_BillboardManager.m_fElapsed;
    if (m_pBillboardData == nullptr) {
        LogMissingData(__LINE__);
        return true;
    }
    const BillboardAttr& attr = m_pBillboardData->m_Attr;
    // Numbers 1 and 2 show only in moods 0, 4 and 5. In another mood they pause rather than end:
    // neither the delay nor the cycle clock runs until the mood changes back.
    const int nMood = g_SceneTint.m_nMood;
    if ((attr.m_iNumber == 1 || attr.m_iNumber == 2) && nMood != 0 && nMood != 4 && nMood != 5)
        return false;
    // The test includes 0, so a delay of 0 still costs a frame: it drops below zero here and
    // drawing starts on the next call. Time left over from the delay is not added to the cycle
    // clock.
    if (m_fDelay >= 0.0f) {
        m_fDelay -= m_fElapsed;
        return false;
    }
    // Tested before the draw, so the frame that completes the last cycle is still shown and the
    // deletion follows one call later. A cycle count of 0 ends the billboard without a draw.
    if (m_nCycle >= attr.m_iCycleCount)
        return true;
    // The billboard follows its owner through this copy. When the owner's kind is 0 or 98 the last
    // copied position stays in use.
    if (m_nOwner >= 0 && m_nOwner < CEffectManager::kInstanceCount) {
        const CEffectInstance& owner = g_EffectManager.m_Instance[m_nOwner];
        if (owner.m_nKind != 0 && owner.m_nKind != 98)
            m_vPos = {owner.m_vPos[0], owner.m_vPos[1], owner.m_vPos[2]};
    }
    if (m_bRefused != 0)
        return true;
    CEffectBatch& batch = g_BillboardManager.m_Batch;
    const bool bBlendSwitch = IsBlendSwitchKind(attr.m_iNumber) && g_pDevice != nullptr;
    if (bBlendSwitch) {
        batch.SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
        batch.SetRenderState(plat::rs::kDestBlend, plat::kBlendInvSrcAlpha);
    }
    if (Update() != 0 || Render() != 0)
        return true;
    // These are fixed factors, not values saved before the draw, so whatever blend the batch held
    // earlier is replaced.
    if (bBlendSwitch) {
        batch.SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
        batch.SetRenderState(plat::rs::kDestBlend, plat::kBlendDestAlpha);
    }
    m_fCycleClock += m_fElapsed;
    // The overshoot is dropped: a clock of 0.99 plus 0.03 in a cycle of 1 second restarts at 0,
    // not 0.02. An endless billboard never counts the cycle, so the cycle count cannot stop it,
    // yet its bounce directions still flip.
    if (m_fCycleClock >= attr.m_fCycleTime) {
        if (attr.m_bEndless == 0)
            ++m_nCycle;
        m_fCycleClock = 0.0f;
        if (attr.m_bScaleBounce != 0)
            m_bScaleForward = !m_bScaleForward;
        if (attr.m_bMoveBounce != 0)
            m_bMoveForward = !m_bMoveForward;
    }
    return false;
}

// Both outputs are set to -1 before the owner check. Update ignores the result and relies on -1
// matching none of its set or kind tests.
bool CBillboard::OwnerSetAndKind(int& nSet, int& nKind) const {
    nSet = -1;
    nKind = -1;
    if (m_nOwner < 0 || m_nOwner >= CEffectManager::kInstanceCount)
        return false;
    const CEffectInstance& owner = g_EffectManager.m_Instance[m_nOwner];
    nSet = owner.m_nSet;
    nKind = owner.m_nKind;
    return true;
}

// Fills the anchor A, height h and facing a of a player. An id that is neither the own character's
// nor in the player table gives false, on which Update ends the billboard.
bool CBillboard::PlayerAnchor(int nSet, int nOwnerKind, plat::Vec3& A, float& h, float& a) const {
    const int nId = m_lTargetUnique;
    CCharacter* pChr = nullptr;
    if (nId == g_Pc.m_MyEntry.nUnique) {
        pChr = &g_Pc.m_MyCharacter;
    } else {
        const int nIndex = g_Pc.FindPcIndex(nId);
        if (nIndex < 0 || nIndex >= CPcManager::kMaxPcs)
            return false;
        pChr = &g_Pc.m_PcCharacter[nIndex];
    }
    // q is a fraction of the actor's height: 0 for the feet, 0.5 for the middle. The -1 is the
    // same target index that marks a player in Update.
    const auto P = [nId](float q) { return g_Pc.GetActorPointAtHeight(-1, nId, q); };
    const int nNumber = m_pBillboardData->m_Attr.m_iNumber;
    const bool bUnited = pChr->IsUniteLinked();
    const bool bRiderSet = nSet >= 103 && nSet <= 105;
    // This branch leaves h as the caller set it. Update passes 0, so the height rate adds nothing
    // to an anchor that already sits 5 below half height.
    if (bUnited && (nSet == 59 || bRiderSet || nNumber == 29 || nNumber == 30)) {
        a = g_Pc.GetPcDirection(nId);
        A = P(0.5f);
        A.y -= 5.0f;
    } else {
        a = g_Pc.GetPcDirection(nId);
        const plat::Matrix4 m = g_Pc.GetPcMatrix(nId);
        A = {m.m[3][0], m.m[3][1], m.m[3][2]};
        h = g_Pc.GetPcHeight(nId);
        if (!bUnited && bRiderSet)
            A.y += g_Pc.IsRidingHorse(CPcManager::kOwnIndex) ? 5.0f : -5.0f;
    }
    // These sets replace only the anchor; h and a keep their values from above, so Update still
    // adds h times the height rate to the new point.
    switch (nSet) {
    case 136:
        A = P(0.5f);
        break;
    case 137:
        A = P(0.5f);
        A.z += 5.0f;
        break;
    case 138:
        A = P(0.5f);
        A.z -= 5.0f;
        break;
    case 139:
        A = P(0.5f);
        A.x += 5.0f;
        A.z += 5.0f;
        break;
    case 154:
    case 155:
    case 156:
    // x and z come from the middle point and y from the feet, with a shift of 5 for three of the
    // four sets: 154 goes to -z, 155 to -x, 156 to +z, and 157 stays centred.
    case 157: {
        const plat::Vec3 mid = P(0.5f);
        const float fFeet = P(0.0f).y;
        const float dx = nSet == 155 ? -5.0f : 0.0f;
        const float dz = nSet == 154 ? -5.0f : nSet == 156 ? 5.0f : 0.0f;
        A = {mid.x + dx, fFeet, mid.z + dz};
        break;
    }
    default:
        // A zero anchor makes m_vPos count from the world's origin instead of from the player.
        // Sets with a case above do not get here, whatever their owner's kind.
        if (nOwnerKind >= 18 && nOwnerKind <= 20)
            A = {0.0f, 0.0f, 0.0f};
        break;
    }
    return true;
}

bool CBillboard::NpcAnchor(int nSet, plat::Vec3& A, float& h, float& a) const {
    const int nKind = m_nTargetIndex, nId = m_lTargetUnique;
    // One look-up in the NPC table for the place, height and facing.
    const int slot = g_Map.FindNpc(nKind, nId);
    // False for an NPC that is no longer in the table; the check also keeps the index inside
    // m_NpcTable.
    if (slot < 0 || slot >= CMapBase::kNpcSlots)
        return false;
    const CCharacter& npc = g_Map.m_NpcTable[slot];
    const plat::Matrix4& m = npc.m_matWorld;
    A = {m.m[3][0], m.m[3][1], m.m[3][2]};
    h = g_Player_Manager.GetBoundMax(&npc).y;
    a = npc.m_fHeading;
    for (const NpcSetOffset& o : kNpcSetOffsets) {
        if (o.nSet != nSet)
            continue;
        const plat::Vec3 mid = g_Pc.GetActorPointAtHeight(nKind, nId, 0.5f);
        // Only y changes for bFeet; x and z still come from the half-height point. Set 155 thus
        // stands at foot level, 33 to the -x side of the middle.
        const float y = o.bFeet ? g_Pc.GetActorPointAtHeight(nKind, nId, 0.0f).y : mid.y;
        A = {mid.x + o.dx, y, mid.z + o.dz};
        break;
    }
    return true;
}

int CBillboard::Update() {
    if (m_pBillboardData == nullptr) {
        LogMissingData(__LINE__);
        return 1;
    }
    const BillboardAttr& attr = m_pBillboardData->m_Attr;
    // Advanced before Render, which picks the animated texture's frame from this time.
    if (m_AniClock.m_bAniClock != 0)
        m_AniClock.m_fAniTime += m_fElapsed;

    plat::Vec3 A = {0.0f, 0.0f, 0.0f};
    float h = 0.0f, a = 0.0f;
    int nSet = -1, nOwnerKind = -1;
    OwnerSetAndKind(nSet, nOwnerKind);
    // For these owner kinds, or without a target, the anchor, height and facing stay 0, so m_vPos
    // alone is the world position.
    const bool bStandsAtPos = nOwnerKind == 14 || nOwnerKind == 15 || nOwnerKind == 16 || nOwnerKind == 109 ||
                              m_lTargetUnique == -1;
    if (!bStandsAtPos) {
        const bool bFound =
            m_nTargetIndex == -1 ? PlayerAnchor(nSet, nOwnerKind, A, h, a) : NpcAnchor(nSet, A, h, a);
        if (!bFound) {
            // The count is filled up as well as returning 1, so a later Process call would also
            // find the billboard finished.
            m_nCycle = attr.m_iCycleCount;
            return 1;
        }
    }

    // With an anchor at y 10, a height of 20, a height rate of 0.5 and m_vPos.y of 3, the place is
    // at y 23.
    const plat::Vec3 p = {A.x + m_vPos.x, h * attr.m_fHeightRate + m_vPos.y + A.y, A.z + m_vPos.z};
    const float u = CycleFraction();
    // 6.28 stands for one full turn in radians: 2 turns at a quarter of the cycle give 3.14, half
    // a turn.
    const float w = u * attr.m_fSpinTurns * 6.28f;
    const CBillboardManager::CameraTurns& camera =
        g_BillboardManager.CameraTurnsFor(g_Camera.m_fYaw, g_Camera.m_fLookDownAngle);

    plat::Matrix4 Ry = plat::Matrix4::Identity();
    // The order of the tests is the priority: spin, then facing the camera, then the target's
    // facing, then the fixed angle. A spin starts from the fixed angle rather than from 0.
    if (attr.m_bSpinY != 0)
        Ry = plat::RotationY(w + attr.m_vAngle[1]);
    else if (attr.m_bFaceCameraYaw != 0 || attr.m_bFaceCamera != 0)
        Ry = camera.yaw;
    else if (attr.m_bFollowFacing != 0)
        Ry = plat::RotationY(a);
    else if (attr.m_vAngle[1] != 0.0f)
        Ry = plat::RotationY(attr.m_vAngle[1]);

    plat::Matrix4 Rx = plat::Matrix4::Identity();
    if (attr.m_bSpinX != 0)
        Rx = RotationX(w + attr.m_vAngle[0]);
    else if (attr.m_bFaceCameraPitch != 0 || attr.m_bFaceCamera != 0) {
        // While the billboard spins about y the camera's pitch is left out and Rx stays the
        // identity; the fixed x angle is not used either.
        if (attr.m_bSpinY == 0)
            Rx = camera.pitch;
    } else if (attr.m_vAngle[0] != 0.0f)
        Rx = RotationX(attr.m_vAngle[0]);

    plat::Matrix4 Rz = plat::Matrix4::Identity();
    if (attr.m_bSpinZ != 0)
        Rz = plat::RotationZ(w + attr.m_vAngle[2]);
    else if (attr.m_vAngle[2] != 0.0f)
        Rz = plat::RotationZ(attr.m_vAngle[2]);

    // With bounce on and the flag at 0 the scale runs from end to start: u of 0.25 gives 0.75.
    // Process flips the flag at each cycle's end, so the next cycle runs the other way.
    const float fScaleT = attr.m_bScaleBounce != 0 && m_bScaleForward == 0 ? 1.0f - u : u;
    const plat::Vec3 s = Lerp(m_vStartScale, m_vEndScale, fScaleT);
    const plat::Matrix4 S = plat::Scaling(s.x, s.y, s.z);

    using plat::Multiply;
    // The leftmost matrix acts on the vertex first, so scaling always precedes the turns and stays
    // along the mesh's own axes. An order outside 0 to 5 keeps the matrix's earlier rotation and
    // scale; only the translation is renewed below.
    switch (attr.m_iRotateOrder) {
    case 0:
        m_matWorld = Multiply(Multiply(Multiply(S, Rz), Ry), Rx);
        break;
    case 1:
        m_matWorld = Multiply(Multiply(Multiply(S, Ry), Rz), Rx);
        break;
    case 2:
        m_matWorld = Multiply(Multiply(Multiply(S, Rz), Rx), Ry);
        break;
    case 3:
        m_matWorld = Multiply(Multiply(Multiply(S, Rx), Rz), Ry);
        break;
    case 4:
        m_matWorld = Multiply(Multiply(Multiply(S, Ry), Rx), Rz);
        break;
    case 5:
        m_matWorld = Multiply(Multiply(Multiply(S, Rx), Ry), Rz);
        break;
    default:
        break;
    }

    // The pull is an offset along -z, turned by the target's facing or by the camera. It goes into
    // the translation only, so the billboard's own scale and spin do not change its length or
    // direction.
    const plat::Vec3 vPull = {0.0f, 0.0f, -m_fCameraPull};
    const plat::Vec3 o = attr.m_bFollowFacing != 0 ? plat::TransformNormal(vPull, plat::RotationY(a))
                                                   : plat::TransformNormal(vPull, camera.both);
    const float fMoveT = attr.m_bMoveBounce != 0 && m_bMoveForward == 0 ? 1.0f - u : u;
    const plat::Vec3 v = plat::Scale(m_vMove, fMoveT);
    // Written after the products above, which would otherwise overwrite the translation.
    m_matWorld.m[3][0] = p.x + o.x + v.x;
    m_matWorld.m[3][1] = p.y + o.y + v.y;
    m_matWorld.m[3][2] = p.z + o.z + v.z;
    return 0;
}

namespace {

// pOwner is the billboard pointer Render hands to the batch, so that billboard must still exist
// when this is called. The flag makes the next Process return true before another draw.
void RefusedBillboardDraw(void* pOwner, int nType) {
    ErrorLogLocation(__FILE__, __LINE__);
    ErrorLogPrintf("Render:: [%s]:m_pBillboardData->m_Attr.m_iType ERROR:[%d]", "D3DERR_INVALIDCALL", nType);
    static_cast<CBillboard*>(pOwner)->m_bRefused = 1;
}

// A mesh vertex moved into world space by an affine matrix, held in named
// fields: in the sanitizer build each subscript of a matrix row is a
// checked (and, in the fuzz build, traced) pointer step.
struct BillboardVertexPlacer {
    float m00, m01, m02, m10, m11, m12, m20, m21, m22, m30, m31, m32;
    // Copied into each placed vertex. PlaceMesh sets it once when the light is the same
    // everywhere; otherwise it stays 0 and the vertex's diffuse is overwritten after placing.
    uint32_t colour;

    explicit BillboardVertexPlacer(const plat::Matrix4& m)
        : m00(m.m[0][0]), m01(m.m[0][1]), m02(m.m[0][2]), m10(m.m[1][0]), m11(m.m[1][1]), m12(m.m[1][2]),
          m20(m.m[2][0]), m21(m.m[2][1]), m22(m.m[2][2]), m30(m.m[3][0]), m31(m.m[3][1]), m32(m.m[3][2]),
          colour(0) {}

    // Row-vector order with the translation in the fourth row: x of 1 under a scale of 2 and a
    // translation of 10 becomes 12. The source and target must be different vertices of their own
    // types; u and v pass through unchanged.
    [[gnu::always_inline]] void Place(const EffectTexVertex& q, EffectLitTexVertex& o) const {
        const float x = q.x, y = q.y, z = q.z;
        o.x = x * m00 + y * m10 + z * m20 + m30;
        o.y = x * m01 + y * m11 + z * m21 + m31;
        o.z = x * m02 + y * m12 + z * m22 + m32;
        o.diffuse = colour;
        o.u = q.u;
        o.v = q.v;
    }
};

// Field by field: the sanitizer build sends a whole-vertex copy through a
// checked memcpy call. Both helpers inline into the untraced loops below.
[[gnu::always_inline]] inline void CopyLitVertex(const EffectLitTexVertex& s, EffectLitTexVertex& d) {
    d.x = s.x;
    d.y = s.y;
    d.z = s.z;
    d.diffuse = s.diffuse;
    d.u = s.u;
    d.v = s.v;
}

// The mesh's vertices in world space with their light into lit, then its
// triangles' corners from them into out (both of the mesh's sizes).
VERHOLT_UNTRACED void PlaceMesh(const BillboardMesh& mesh, const plat::Matrix4& world,
                                const plat::NormalFreeLighting& lighting, const plat::GfxMaterial& material,
                                EffectLitTexVertex* lit, EffectLitTriangle* out) {
    const size_t nVertices = mesh.vertices.size(), nTriangles = mesh.triangles.size();
    const EffectTexVertex* q = mesh.vertices.data();
    BillboardVertexPlacer placer(world);
    // Light that depends on position needs the vertex's world place, so Place has to run before
    // Colour. Otherwise one colour serves the whole mesh and is computed a single time.
    if (lighting.DependsOnPosition()) {
        for (size_t i = 0; i < nVertices; ++i) {
            placer.Place(q[i], lit[i]);
            lit[i].diffuse = lighting.Colour(material, {lit[i].x, lit[i].y, lit[i].z});
        }
    } else {
        placer.colour = lighting.Colour(material, {0.0f, 0.0f, 0.0f});
        for (size_t i = 0; i < nVertices; ++i)
            placer.Place(q[i], lit[i]);
    }
    // A triangle a step, its corners by name.
    const BillboardTriangle* tri = mesh.triangles.data();
    for (size_t t = 0; t < nTriangles; ++t) {
        const BillboardTriangle& from = tri[t];
        EffectLitTriangle& to = out[t];
        // Shared vertices are copied out per corner, so the draw needs no indices: 4 vertices in 2
        // triangles become 6 corners. The indices are not checked here and must lie below the
        // mesh's vertex count.
        CopyLitVertex(lit[from.a], to.a);
        CopyLitVertex(lit[from.b], to.b);
        CopyLitVertex(lit[from.c], to.c);
    }
}

} // namespace

// The mesh goes to the pass in world space, lit on the way (it has no
// normals: only the ambient terms and the material's emissive light it),
// so that neighbours of one texture and blend join into one draw. The
// settings are left as the billboard's own draw left them.
int CBillboard::Render() {
    if (m_pBillboardData == nullptr) {
        LogMissingData(__LINE__);
        return 1;
    }
    CBillboardData& data = *m_pBillboardData;
    const int nType = data.m_Attr.m_iType;
    // Returning 0 keeps the billboard alive undrawn: its cycles go on counting and it ends on
    // time.
    if (g_pDevice == nullptr || nType < 0 || nType >= kMeshTypes)
        return 0;
    const float fAlpha = FadeAlpha();
    plat::GfxMaterial material;
    material.diffuse = {1.0f, 1.0f, 1.0f, fAlpha};
    material.ambient = {1.0f, 1.0f, 1.0f, fAlpha};
    material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
    material.power = 0.0f;
    // Must precede SetTexture below. The frame is looked up again at each draw, and a missing set
    // leaves the texture null.
    if (data.m_Attr.m_bAniTexture != 0) {
        const CMMTSet* pSet = g_MMTManager.GetSet(data.m_Attr.m_iMMTIndex);
        data.m_pTexture = pSet != nullptr ? pSet->GetFrameTexture(m_AniClock.m_fAniTime) : nullptr;
    }
    CBillboardManager& mgr = g_BillboardManager;
    CEffectBatch& batch = mgr.m_Batch;
    const BillboardMesh& mesh = mgr.m_Meshes[nType];
    // Read before it is switched off below: it decides whether the vertices get the manager's
    // light, and it is put back after the draw.
    const uint32_t lightingState = batch.GetRenderState(plat::rs::kLighting);
    const plat::NormalFreeLighting unlit(*g_pDevice, false);
    const plat::NormalFreeLighting& lighting = lightingState != 0 ? mgr.LitLighting() : unlit;
    // Each mesh vertex in world space once, then the triangles' corners
    // from them.
    const size_t nVertices = mesh.vertices.size(), nTriangles = mesh.triangles.size();
    // These buffers belong to the manager and are reused between billboards. They only grow, so
    // after a larger mesh they hold stale entries past the current one; the draw must go by the
    // mesh's counts, not by size().
    std::vector<EffectLitTexVertex>& lit = mgr.m_LitVertices;
    std::vector<EffectLitTriangle>& out = mgr.m_LitMesh;
    if (lit.size() < nVertices)
        lit.resize(nVertices);
    if (out.size() < nTriangles)
        out.resize(nTriangles);
    PlaceMesh(mesh, m_matWorld, lighting, material, lit.data(), out.data());
    batch.SetTexture(data.m_pTexture);
    // The vertices already carry light and world positions. Leaving lighting on or the world
    // matrix set would apply either of them twice.
    batch.SetRenderState(plat::rs::kLighting, 0);
    batch.SetWorld(plat::Matrix4::Identity());
    // The format must match the layout of EffectLitTexVertex: position, diffuse colour, one pair
    // of texture coordinates.
    batch.SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse | (1u << plat::kFvfTexCountShift));
    batch.Draw(plat::GfxPrimitive::TriangleList, static_cast<uint32_t>(nTriangles), out.data(),
               sizeof(EffectLitTexVertex), this, &RefusedBillboardDraw, nType);
    batch.SetRenderState(plat::rs::kLighting, lightingState);
    batch.SetWorld(m_matWorld);
    batch.SetMaterial(material);
    batch.SetVertexShader(plat::kFvfXyz | (1u << plat::kFvfTexCountShift));
    batch.SetIndices(mgr.m_pIB[nType].get());
    batch.SetStreamSource(mgr.m_pVB[nType].get(), sizeof(EffectTexVertex));
    return 0;
}

// A life of exactly 100 means delete now. Another value becomes the cycle clock and the billboard
// lives on: 2.5 in a cycle of 3 seconds leaves half a second of that cycle.
bool CBillboard::MatchedWithLife() {
    const float fLife = g_BillboardManager.m_RemoveRequest.fLife;
    if (fLife == 100.0f)
        return true;
    m_fCycleClock = fLife;
    return false;
}

// A billboard without data matches any request, so it is cleared away at the first one. Otherwise
// number, target and owner must all agree.
bool CBillboard::MatchRemoveRequest() {
    if (m_pBillboardData == nullptr)
        return true;
    const EffectRemoveRequest& r = g_BillboardManager.m_RemoveRequest;
    if (r.nType != m_pBillboardData->m_Attr.m_iNumber || r.lTargetUnique != m_lTargetUnique ||
        r.nTargetIndex != m_nTargetIndex || r.nOwner != m_nOwner)
        return false;
    return MatchedWithLife();
}

// Positions are compared exactly, so the request must carry the very floats held in m_vPos. For a
// billboard that follows its owner those are the ones copied in its last frame. The target is not
// compared.
bool CBillboard::MatchRemoveRequestAt() {
    if (m_pBillboardData == nullptr)
        return true;
    const EffectRemoveRequest& r = g_BillboardManager.m_RemoveRequest;
    if (r.nType != m_pBillboardData->m_Attr.m_iNumber || r.vPos[0] != m_vPos.x || r.vPos[1] != m_vPos.y ||
        r.vPos[2] != m_vPos.z || r.nOwner != m_nOwner)
        return false;
    return MatchedWithLife();
}

// Ignores number and owner, so one request reaches all kinds of billboard on the target. The
// billboard's data is not read, hence no null test.
bool CBillboard::MatchRemoveRequestOfTarget() {
    const EffectRemoveRequest& r = g_BillboardManager.m_RemoveRequest;
    if (r.lTargetUnique != m_lTargetUnique || r.nTargetIndex != m_nTargetIndex)
        return false;
    return MatchedWithLife();
}
