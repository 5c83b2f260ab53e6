// A map object's draw: the level of detail of its instances, the meshes with
// their key and bone animation, the far model and the selection marker.
#include "EngineLibs/OBJ/GuildFlag.h"
#include "EngineLibs/OBJ/ObjManager.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "effect/EffectObjectDraw.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <cstring>

namespace {

// Draws the instances of an object: the distance decides between a number of meshes, the far model
// or nothing, then the part is advanced and each mesh is textured, posed, lit and drawn. A pose
// lands in the part's world matrix or, for a skinned mesh, in the mesh's own vertex buffer. Parts
// of one object share that buffer, so posing and drawing have to follow each other mesh by mesh.
// The selection marker takes a shorter path with its own meshes and texture, and a far model
// borrows material, scale and position from the placed part.
constexpr float kDrawNearDistance = 1500.0f;
constexpr float kDrawFarDistance = 3000.0f;
// The level of detail's answer: no mesh, or the far model.
constexpr int kDrawNothing = -1;
constexpr int kDrawFarModel = -2;

// Lets DrawMesh skip the posing of distant parts in the world mode. Such a part keeps its last
// world matrix, and a skinned mesh is drawn with whatever pose its buffer holds.
bool InWorldBeyondNear(const CMapObjectPart& part) {
    return g_App.m_nGameMode == CClientApp::kModeWorld && part.m_fDistance > kDrawNearDistance;
}

// The meshes to draw at distance d by the distance rule.
int MeshesAtDistance(int nRule, float d, int nMeshes) {
    // Band 0 ends below 1500, band 1 below 3000, and band 2 takes the rest. A NaN distance fails
    // both comparisons and lands in band 2.
    const int nBand = d < kDrawNearDistance ? 0 : d < kDrawFarDistance ? 1 : 2;
    if (nBand == 0 || nRule == -1)
        return nMeshes;
    // With four meshes at distance 2000, rules -2 and -5 draw three, -3 none, a positive rule the
    // far model and the others all four. At 3500 only rule -5 still draws here, again all four.
    switch (nRule) {
    case -2:
        // An object with a single mesh gets 0 here and draws nothing. One without meshes gets -1,
        // which is the same value as kDrawNothing.
        return nBand == 1 ? nMeshes - 1 : kDrawNothing;
    case -3:
        return kDrawNothing;
    case -5:
        return nBand == 1 ? nMeshes - 1 : nMeshes;
    default:
        if (nRule > 0)
            return nBand == 1 ? kDrawFarModel : kDrawNothing;
        return nBand == 1 ? nMeshes : kDrawNothing;
    }
}

// Key k of a list of n keys, clamped to the last one.
template <typename Key> const Key& ClampedKey(const std::vector<Key>& keys, int64_t k) {
    // The list must not be empty, since the upper bound would then be -1 and there is no key to
    // return; the callers check this first. A track shorter than the object's key range holds its
    // last key.
    return keys[static_cast<size_t>(std::clamp<int64_t>(k, 0, static_cast<int64_t>(keys.size()) - 1))];
}

// Rotation of the slerped key pair with the lerped position.
plat::Matrix4 KeyPairMatrix(const AniKey& a, const AniKey& b, float t) {
    plat::Matrix4 m =
        plat::RotationFromQuat(plat::Slerp({a.qx, a.qy, a.qz, a.qw}, {b.qx, b.qy, b.qz, b.qw}, t));
    // The translation sits in the fourth row of the matrix. A fraction of 0.25 between x 10 and x
    // 20 gives 12.5.
    m.m[3][0] = a.px + (b.px - a.px) * t;
    m.m[3][1] = a.py + (b.py - a.py) * t;
    m.m[3][2] = a.pz + (b.pz - a.pz) * t;
    return m;
}

// Moves a keyed matrix to the placement without multiplying by it, so the rotation and scale of
// the base stay out of the result.
void AddBaseTranslation(plat::Matrix4& world, const plat::Matrix4& base) {
    world.m[3][0] += base.m[3][0];
    world.m[3][1] += base.m[3][1];
    world.m[3][2] += base.m[3][2];
}

// Expects the transform, material and texture to be set by the caller. A mesh without buffers,
// faces or vertices is left out before the device's streams are touched.
void DrawObjectMesh(plat::GfxDevice& d, const CResMesh& mesh) {
    if (!mesh.m_pVB || !mesh.m_pIB || mesh.m_Header.nFaceCount <= 0 || mesh.m_Header.nVertexCount <= 0)
        return;
    d.SetIndices(mesh.m_pIB.get(), 0);
    d.SetStreamSource(0, mesh.m_pVB.get(), sizeof(plat::MeshVertex));
    d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0,
                           static_cast<uint32_t>(mesh.m_Header.nVertexCount), 0,
                           static_cast<uint32_t>(mesh.m_Header.nFaceCount));
}

// The marker's mesh numbers index this separate table and not the meshes that GetMesh returns.
// Null stands for a number out of range or a mesh that is not loaded.
const CResMesh* SelectionMesh(int nMesh) {
    if (nMesh < 0 || nMesh >= CObjManager::kSelectionMeshes)
        return nullptr;
    const CResMesh& mesh = g_ObjManager.m_SelectionMeshes[nMesh];
    return mesh.m_bLoaded ? &mesh : nullptr;
}

} // namespace

void CMapObject::DrawPart(int nPart) {
    CMapObjectPart* pPart = GetPart(nPart);
    if (pPart == nullptr || pPart->m_bVisible == 0)
        return;
    CMapObjectPart& part = *pPart;
    const int nMeshes = MeshesAtDistance(m_nDistanceRule, part.m_fDistance, m_nMeshCount);
    if (nMeshes == kDrawFarModel) {
        // The far model is drawn with the placed part's material, so light and fading alpha must
        // be in it before the call.
        LightPart(part);
        g_Map.DrawDefinitionFarModel(m_nDistanceRule, nPart, *this);
        return;
    }
    if (nMeshes == kDrawNothing)
        return;
    // Reached only when the part's own meshes are used; a part shown by its far model or not at
    // all is not advanced here.
    AdvancePart(*this, part);
    for (int i = 0; i < nMeshes; ++i)
        DrawMesh(part, i);
}

// Draws all meshes of the visible parts at whatever distance, without the level of detail that
// DrawPart applies. The blended pass uses it for the selection point.
void CMapObject::DrawAllParts() {
    for (int i = 0; i < m_nPartCount; ++i) {
        CMapObjectPart* pPart = GetPart(i);
        if (pPart == nullptr)
            return;
        if (pPart->m_bVisible == 0)
            continue;
        AdvancePart(*this, *pPart);
        for (int m = 0; m < m_nMeshCount; ++m)
            DrawMesh(*pPart, m);
    }
}

void CMapObject::DrawMesh(CMapObjectPart& part, int nMesh) {
    plat::GfxDevice* pDevice = g_pDevice;
    if (pDevice == nullptr || nMesh < 0 || nMesh >= m_nMeshCount ||
        static_cast<size_t>(nMesh) >= m_MeshNumber.size())
        return;
    plat::GfxDevice& d = *pDevice;
    const size_t i = static_cast<size_t>(nMesh);
    // The marker uses the object's material as it is: no texture cycle, no light and no distance
    // check on its pose.
    if (m_nId == kSelectionMarker) {
        AnimateSelectionMesh(part, nMesh);
        const CResMesh* pMesh = SelectionMesh(m_MeshNumber[i]);
        if (pMesh == nullptr)
            return;
        d.SetMaterial(m_Material);
        d.SetTransform(plat::kTransformWorld, part.m_matWorld);
        d.SetTexture(0, g_ObjManager.m_SelectionTexture.GetTexture());
        DrawObjectMesh(d, *pMesh);
        return;
    }

    int32_t nTexture = m_MeshTexture[i];
    // A cycle entry for this mesh replaces the mesh's fixed texture with the one at the cycle's
    // position.
    const auto cycle = std::find_if(part.m_Cycles.begin(), part.m_Cycles.end(),
                                    [nMesh](const TextureCycle& c) { return c.nMesh == nMesh; });
    if (cycle != part.m_Cycles.end()) {
        // Before its first step a cycle names no texture.
        if (cycle->nPosition < 0 || cycle->nPosition >= cycle->nCount ||
            cycle->nPosition >= kMaxCycleTextures)
            return;
        nTexture = cycle->nTexture[cycle->nPosition];
    }
    // A refusal ends the draw here, before work is spent on the pose.
    if (!g_ObjManager.RequestTexture(nTexture))
        return;

    const int32_t nKeyType = m_MeshKeyType[i];
    if (nKeyType == CResMesh::kKeysRotPos || nKeyType == CResMesh::kKeysRotPosScale) {
        if (!InWorldBeyondNear(part))
            AnimateMesh(part, nMesh);
        d.SetTransform(plat::kTransformWorld, part.m_matWorld);
    } else if (nKeyType == CResMesh::kKeysSkinned) {
        if (!InWorldBeyondNear(part))
            SkinMesh(part, nMesh);
        // The skinned vertices were written in object space, so the plain placement carries them
        // into the world.
        d.SetTransform(plat::kTransformWorld, part.m_matBase);
    } else if (m_nDistanceRule == -6) {
        // Rule -6 turns the mesh to the camera: only the position of the base is kept, its
        // rotation and scale are dropped.
        plat::Matrix4 facing = g_Camera.m_matBillboard;
        facing.m[3][0] = part.m_matBase.m[3][0];
        facing.m[3][1] = part.m_matBase.m[3][1];
        facing.m[3][2] = part.m_matBase.m[3][2];
        d.SetTransform(plat::kTransformWorld, facing);
    } else {
        d.SetTransform(plat::kTransformWorld, part.m_matBase);
    }
    if (!g_ObjManager.BindTexture(nTexture))
        return;

    // Starts again from the object's material, so that tint and alpha of an earlier mesh or frame
    // do not linger when LightPart is not called.
    part.m_Material = m_Material;
    bool bLight = true;
    if (g_App.m_nGameMode == CClientApp::kModeWorld) {
        const std::array<uint8_t, 4>& flags = m_MeshFlags[i];
        const bool bDim = g_SceneTint.IsDimMood();
        // On map type 1 objects stay unlit. Elsewhere the first flag switches the light off in a
        // dim mood, and the fourth flag does so outside one. An unlit mesh gets no distance or
        // see-through alpha either, as LightPart sets both.
        bLight = g_Map.m_nMapType != 1 && !(bDim && flags[0] == 1) && !(!bDim && flags[3] == 1);
    }
    if (bLight)
        LightPart(part);

    plat::GfxTexture* pFlag = nullptr;
    if (m_nId == kGuildFlagObject) {
        pFlag = CGuildFlag::GetOwnFlagTexture();
        d.SetTexture(1, pFlag);
        if (pFlag != nullptr) {
            // The flag is added to the colour of stage 0 and shares the first set of texture
            // coordinates with it.
            d.SetTextureStageState(1, plat::tss::kTexCoordIndex, 0);
            d.SetTextureStageState(1, plat::tss::kColorOp, plat::kTopAdd);
            d.SetTextureStageState(1, plat::tss::kMagFilter, plat::kFilterLinear);
            d.SetTextureStageState(1, plat::tss::kMinFilter, plat::kFilterLinear);
        }
    }
    d.SetMaterial(part.m_Material);
    if (const CResMesh* pMesh = g_ObjManager.GetMesh(m_MeshNumber[i]); pMesh != nullptr && pMesh->m_bLoaded)
        DrawObjectMesh(d, *pMesh);
    // Stage 1 is emptied again, or the flag would remain bound for the draws that follow.
    if (m_nId == kGuildFlagObject)
        d.SetTexture(1, nullptr);
}

void CMapObject::AnimateMesh(CMapObjectPart& part, int nMesh) {
    const CResMesh* pMesh = nMesh >= 0 && static_cast<size_t>(nMesh) < m_MeshNumber.size()
                                ? g_ObjManager.GetMesh(m_MeshNumber[static_cast<size_t>(nMesh)])
                                : nullptr;
    if (pMesh == nullptr || pMesh->m_Keys.empty()) {
        // Without keys the mesh stands at its plain placement, here with full rotation and scale.
        part.m_matWorld = part.m_matBase;
        return;
    }
    const int64_t nCurrent = part.m_nCurrentKey;
    // After the last key the pair wraps to the start: with m_nLastKey 10, key 9 blends into 10 and
    // key 10 into 0.
    const int64_t nNext = nCurrent + 1 > m_nLastKey ? 0 : nCurrent + 1;
    const AniKey& a = ClampedKey(pMesh->m_Keys, nCurrent);
    const AniKey& b = ClampedKey(pMesh->m_Keys, nNext);
    plat::Matrix4 world = KeyPairMatrix(a, b, part.m_fKeyFraction);
    // The yaw comes before the base position is added, so the keyed mesh turns about the placement
    // and not about the world's origin. An object of one mesh goes without it.
    if (part.m_bHasYaw != 0 && m_nMeshCount > 1)
        world = plat::Multiply(world, part.m_matYaw);
    AddBaseTranslation(world, part.m_matBase);
    part.m_matWorld = world;
}

void CMapObject::AnimateSelectionMesh(CMapObjectPart& part, int nMesh) {
    const CResMesh* pMesh = nMesh >= 0 && static_cast<size_t>(nMesh) < m_MeshNumber.size()
                                ? SelectionMesh(m_MeshNumber[static_cast<size_t>(nMesh)])
                                : nullptr;
    if (pMesh == nullptr || pMesh->m_Keys.empty()) {
        part.m_matWorld = part.m_matBase;
        return;
    }
    const int64_t nCurrent = part.m_nCurrentKey;
    // Unlike in AnimateMesh the last key pairs with itself, so the marker holds its end pose and
    // does not blend back to key 0.
    const int64_t nNext = nCurrent >= m_nLastKey ? nCurrent : nCurrent + 1;
    plat::Matrix4 world = KeyPairMatrix(ClampedKey(pMesh->m_Keys, nCurrent), ClampedKey(pMesh->m_Keys, nNext),
                                        part.m_fKeyFraction);
    AddBaseTranslation(world, part.m_matBase);
    part.m_matWorld = world;
}

// Poses the mesh on the CPU, each vertex by a single bone. The positions are read from m_Vertices,
// which stays unchanged, so a pose never builds on the one before it.
void CMapObject::SkinMesh(CMapObjectPart& part, int nMesh) {
    if (m_nAnimation == -1 || nMesh < 0 || static_cast<size_t>(nMesh) >= m_MeshNumber.size())
        return;
    const CResMesh* pMesh = g_ObjManager.GetMesh(m_MeshNumber[static_cast<size_t>(nMesh)]);
    const CResAni* pAni = g_ObjManager.GetAni(m_nAnimation);
    if (pMesh == nullptr || pAni == nullptr || !pMesh->m_pVB)
        return;
    const int nVertices = pMesh->m_Header.nVertexCount;
    if (nVertices > kMaxSkinnedVertices) {
        // One flag serves all objects, so only the first oversized mesh is logged and later frames
        // do not flood the log. The mesh is still drawn, with the vertices its buffer has.
        static bool bLogged = false;
        if (!bLogged) {
            bLogged = true;
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("object %d: skinned mesh %d has %d vertices (at most %d); not posed", m_nId,
                           m_MeshNumber[static_cast<size_t>(nMesh)], nVertices, kMaxSkinnedVertices);
        }
        return;
    }
    // The loop below reads both arrays and writes the buffer without further size checks, so they
    // must hold nVertices entries before the lock is taken.
    if (nVertices <= 0 || pMesh->m_Vertices.size() < static_cast<size_t>(nVertices) ||
        pMesh->m_VertexBones.size() < static_cast<size_t>(nVertices) ||
        pMesh->m_pVB->Length() < static_cast<uint32_t>(nVertices) * sizeof(plat::MeshVertex))
        return;
    void* pData = nullptr;
    if (plat::Failed(pMesh->m_pVB->Lock(0, 0, &pData)))
        return;
    auto* pOut = static_cast<uint8_t*>(pData);
    const int64_t nCurrent = part.m_nCurrentKey;
    const int64_t nNext = nCurrent + 1 > m_nLastKey ? 0 : nCurrent + 1;
    // One matrix a bone, made when a vertex first names it (kept between
    // calls so that a frame does not allocate).
    thread_local std::vector<plat::Matrix4> bones;
    thread_local std::vector<uint8_t> made;
    bones.resize(pAni->m_Bones.size());
    // The marks are cleared on each call because the matrices left in bones may belong to another
    // animation or key.
    made.assign(pAni->m_Bones.size(), 0);
    for (int v = 0; v < nVertices; ++v) {
        const int32_t nBone = pMesh->m_VertexBones[static_cast<size_t>(v)];
        if (nBone < 0 || static_cast<size_t>(nBone) >= bones.size())
            continue; // a bone the animation lacks leaves the vertex
        const size_t b = static_cast<size_t>(nBone);
        const std::vector<AniKey>& keys = pAni->m_Bones[b].keys;
        if (keys.empty())
            continue;
        if (made[b] == 0) {
            bones[b] =
                KeyPairMatrix(ClampedKey(keys, nCurrent), ClampedKey(keys, nNext), part.m_fKeyFraction);
            made[b] = 1;
        }
        const plat::MeshVertex& in = pMesh->m_Vertices[static_cast<size_t>(v)];
        const plat::Vec3 p = plat::TransformCoord({in.x, in.y, in.z}, bones[b]);
        const float xyz[3] = {p.x, p.y, p.z};
        // Only the three position floats are overwritten; the rest of the vertex keeps what the
        // buffer holds.
        std::memcpy(pOut + static_cast<size_t>(v) * sizeof(plat::MeshVertex), xyz, sizeof(xyz));
    }
    pMesh->m_pVB->Unlock();
}

// Runs on the far model's definition, not on the placed object, and uses just its first mesh and
// first texture.
void CMapObject::DrawFarModel(const CMapObject& /*placed*/, const CMapObjectPart& part) {
    plat::GfxDevice* pDevice = g_pDevice;
    if (pDevice == nullptr || m_MeshTexture.empty() || m_MeshNumber.empty() ||
        !g_ObjManager.BindTexture(m_MeshTexture[0]))
        return;
    const CResMesh* pMesh = g_ObjManager.GetMesh(m_MeshNumber[0]);
    if (pMesh == nullptr || !pMesh->m_bLoaded)
        return;
    // Scaling comes first, then the turn to the camera. The translation row is overwritten
    // afterwards, so the billboard matrix adds no offset of its own.
    plat::Matrix4 world =
        plat::Multiply(plat::Scaling(part.m_fScale, part.m_fScale, part.m_fScale), g_Camera.m_matBillboard);
    world.m[3][0] = part.m_matBase.m[3][0];
    world.m[3][1] = part.m_matBase.m[3][1];
    world.m[3][2] = part.m_matBase.m[3][2];
    pDevice->SetTransform(plat::kTransformWorld, world);
    pDevice->SetMaterial(part.m_Material);
    DrawObjectMesh(*pDevice, *pMesh);
}
