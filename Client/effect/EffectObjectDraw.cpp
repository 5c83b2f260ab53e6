/*
 * Advances the animation of one placed effect model and draws its meshes with the records held by
 * g_EffectManager. DrawEffectPart is the entry for a frame: it steps the clock through
 * AdvancePart, then gives each mesh a world matrix, from AnimateEffectMesh if it has keys or from
 * the base matrix if not. The two halves meet in the part's current key and key fraction, which
 * AdvancePart writes and AnimateEffectMesh blends with, so the step must come before the draw.
 */
#include "effect/EffectObjectDraw.h"

#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"
#include "sound/SoundSystem.h"

#include <cmath>
#include <cstdint>

namespace {

// Steps taken at most in one clock step (the key is taken modulo the key
// count anyway).
constexpr double kEffectPartMaxSteps = 1.0e9;

// Guards the index into both the mesh and the texture table, since the numbers come from the
// loaded model.
bool IsEffectResource(int32_t n) {
    return n >= 0 && n < CEffectManager::kResourceCount;
}

// The effect mesh of mesh entry nMesh, null when it is not loaded.
const CResMesh* EffectPartMesh(const CMapObject& object, int nMesh) {
    if (nMesh < 0 || static_cast<size_t>(nMesh) >= object.m_MeshNumber.size())
        return nullptr;
    const int32_t n = object.m_MeshNumber[static_cast<size_t>(nMesh)];
    if (!IsEffectResource(n) || g_EffectManager.m_EffectMesh[n].m_bLoaded == 0)
        return nullptr;
    return &g_EffectManager.m_EffectMesh[n];
}

// An entry without a key type gives 0, which DrawEffectPart treats as a mesh without animation.
int32_t EffectPartKeyType(const CMapObject& object, int nMesh) {
    if (nMesh < 0 || static_cast<size_t>(nMesh) >= object.m_MeshKeyType.size())
        return 0;
    return object.m_MeshKeyType[static_cast<size_t>(nMesh)];
}

float EffectPartLerp(float a, float b, float t) {
    return a + (b - a) * t;
}

} // namespace

// A part with a negative key clock is stopped: neither its keys nor its sound advance. While a key
// is still running only the fraction changes; once its time is up, the cycles and keys move on and
// the clock is set again.
void AdvancePart(const CMapObject& object, CMapObjectPart& part) {
    if (part.m_nKeyClock < 0)
        return;
    const uint32_t dwNow = g_dwFrameTime;
    // Milliseconds since the key began; a clock set after now counts as 0.
    int32_t nElapsed = static_cast<int32_t>(dwNow - static_cast<uint32_t>(part.m_nKeyClock));
    if (nElapsed < 0)
        nElapsed = 0;
    const float fDuration = object.m_fKeyDuration;
    // A duration that is zero, negative, infinite or not a number counts as untimed, and the part
    // then moves on one key at each call.
    const bool bTimed = std::isfinite(fDuration) && fDuration > 0.0f;
    if (bTimed && static_cast<float>(nElapsed) < fDuration) {
        part.m_fKeyFraction = static_cast<float>(nElapsed) / fDuration;
    } else {
        for (TextureCycle& cycle : part.m_Cycles) {
            // The cycles move one position per call, however many keys have gone by in that time.
            ++cycle.nPosition;
            if (cycle.nPosition >= cycle.nCount || cycle.nPosition < 0)
                cycle.nPosition = 0;
        }
        if (object.m_bKeyAnimation != 0) {
            // A long frame may pass several keys. With a duration of 100, 250 ms elapsed, key 3
            // and last key 4, two steps give a total of 5, and 5 modulo 5 returns to key 0.
            double steps = bTimed ? std::floor(static_cast<double>(nElapsed) / fDuration) : 1.0;
            // A tiny duration could give a quotient too large for the integer conversion below, so
            // it is capped first.
            if (steps > kEffectPartMaxSteps)
                steps = kEffectPartMaxSteps;
            // Held at 0 or more so that the divisor nLast + 1 is at least 1.
            const int64_t nLast = object.m_nLastKey > 0 ? object.m_nLastKey : 0;
            int64_t nKey = part.m_nCurrentKey;
            if (nKey < 0 || nKey > nLast)
                nKey = 0;
            const int64_t nTotal = nKey + static_cast<int64_t>(steps);
            part.m_nCurrentKey = static_cast<int32_t>(nTotal % (nLast + 1));
            if (nTotal > nLast && object.m_nId == CMapObject::kSelectionMarker)
                part.m_bVisible = 0; // the marker plays once
        }
        // The remainder below needs a whole number of milliseconds. A duration under 1, such as
        // 0.5, becomes 0 and takes the branch that avoids dividing by zero.
        const int32_t nDuration =
            bTimed && fDuration < 2.0e9f ? static_cast<int32_t>(fDuration) : (bTimed ? INT32_MAX : 0);
        if (nDuration == 0)
            part.m_nKeyClock = static_cast<int32_t>(dwNow);
        else
            part.m_nKeyClock = static_cast<int32_t>(dwNow - static_cast<uint32_t>(nElapsed % nDuration));
        // The call that changes the key shows it from its start; the time carried over appears in
        // the fraction from the next call on.
        part.m_fKeyFraction = 0.0f;
    }
    if (object.m_nSound != 0 &&
        static_cast<int32_t>(dwNow - static_cast<uint32_t>(part.m_nSoundClock)) >= object.m_nSoundInterval) {
        // The sound clock restarts for a hidden part too, so the interval keeps running and only
        // the playing is left out.
        part.m_nSoundClock = static_cast<int32_t>(dwNow);
        if (part.m_bVisible != 0)
            g_SoundSystem.PlaySound(object.m_nSound, part.m_matBase.m[3][0], part.m_matBase.m[3][1],
                                    part.m_matBase.m[3][2]);
    }
}

void AnimateEffectMesh(const CMapObject& object, CMapObjectPart& part, int nMesh) {
    const plat::Matrix4& base = part.m_matBase;
    // The base matrix is the result unless both keys are found below.
    part.m_matWorld = base;
    const CResMesh* pMesh = EffectPartMesh(object, nMesh);
    const int32_t nKeyType = EffectPartKeyType(object, nMesh);
    const int64_t nCurrent = part.m_nCurrentKey;
    // After the last key the blend runs towards key 0, which closes the loop; with a single key it
    // blends with itself.
    const int64_t nNext = nCurrent + 1 > object.m_nLastKey ? 0 : nCurrent + 1;
    const size_t nKeys = pMesh == nullptr                         ? 0
                         : nKeyType == CResMesh::kKeysRotPos      ? pMesh->m_Keys.size()
                         : nKeyType == CResMesh::kKeysRotPosScale ? pMesh->m_ScaledKeys.size()
                                                                  : 0;
    // The model's last key and the mesh's key list are separate data, so both indices are checked
    // against the list actually used.
    if (nCurrent >= 0 && static_cast<uint64_t>(nCurrent) < nKeys && static_cast<uint64_t>(nNext) < nKeys) {
        const bool bScaled = nKeyType == CResMesh::kKeysRotPosScale;
        const AniKey& a = bScaled ? pMesh->m_ScaledKeys[static_cast<size_t>(nCurrent)].key
                                  : pMesh->m_Keys[static_cast<size_t>(nCurrent)];
        const AniKey& b = bScaled ? pMesh->m_ScaledKeys[static_cast<size_t>(nNext)].key
                                  : pMesh->m_Keys[static_cast<size_t>(nNext)];
        const float t = part.m_fKeyFraction;
        const plat::Quat q = plat::Slerp({a.qx, a.qy, a.qz, a.qw}, {b.qx, b.qy, b.qz, b.qw}, t);
        plat::Matrix4 world = plat::RotationFromQuat(q);
        world.m[3][0] = EffectPartLerp(a.px, b.px, t);
        world.m[3][1] = EffectPartLerp(a.py, b.py, t);
        world.m[3][2] = EffectPartLerp(a.pz, b.pz, t);
        // The key's position is turned by the base without its translation, and the base position
        // is added afterwards. Under an unturned base at (100, 0, 50), a key position of (1, 0, 0)
        // ends at (101, 0, 50).
        plat::Matrix4 turn = base;
        turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0.0f;
        world = plat::Multiply(world, turn);
        world.m[3][0] += base.m[3][0];
        world.m[3][1] += base.m[3][1];
        world.m[3][2] += base.m[3][2];
        if (bScaled) {
            const AniKeyScaled& sa = pMesh->m_ScaledKeys[static_cast<size_t>(nCurrent)];
            const AniKeyScaled& sb = pMesh->m_ScaledKeys[static_cast<size_t>(nNext)];
            // With the scale on the left it acts in the mesh's own space, before rotation and
            // translation, so it changes the size but not the position.
            world =
                plat::Multiply(plat::Scaling(EffectPartLerp(sa.sx, sb.sx, t), EffectPartLerp(sa.sy, sb.sy, t),
                                             EffectPartLerp(sa.sz, sb.sz, t)),
                               world);
        }
        part.m_matWorld = world;
    }
    if (g_pDevice != nullptr)
        g_pDevice->SetTransform(plat::kTransformWorld, part.m_matWorld);
}

void DrawEffectPart(const CMapObject& object, CMapObjectPart& part, float fAlpha) {
    plat::GfxDevice* d = g_pDevice;
    if (d != nullptr) {
        d->SetRenderState(plat::rs::kAlphaTestEnable, 1);
        d->SetRenderState(plat::rs::kAlphaRef, 0);
        // With a reference of 0, this drops pixels that are fully transparent. These states are
        // not restored at the end.
        d->SetRenderState(plat::rs::kAlphaFunc, plat::kCmpNotEqual);
        d->SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
        d->SetRenderState(plat::rs::kDestBlend, plat::kBlendInvSrcAlpha);
    }
    // Runs before the device check, so keys and sounds go on even when there is no device to draw
    // with.
    AdvancePart(object, part);
    if (d == nullptr)
        return;
    // A copy, because the material belongs to the model and is shared by all its placements.
    plat::GfxMaterial material = object.m_Material;
    material.diffuse.a = fAlpha;
    d->SetMaterial(material);
    const int nMeshes = object.m_nMeshCount;
    for (int i = 0; i < nMeshes; ++i) {
        const CResMesh* pMesh = EffectPartMesh(object, i);
        if (pMesh == nullptr || static_cast<size_t>(i) >= object.m_MeshTexture.size())
            continue;
        const int32_t nTexture = object.m_MeshTexture[static_cast<size_t>(i)];
        plat::GfxTexture* pTexture =
            IsEffectResource(nTexture) ? g_EffectManager.m_EffectTexture[nTexture].GetTexture() : nullptr;
        if (pTexture == nullptr || !pMesh->m_pVB || !pMesh->m_pIB || pMesh->m_Header.nFaceCount <= 0)
            continue;
        const int32_t nKeyType = EffectPartKeyType(object, i);
        if (nKeyType == CResMesh::kKeysRotPos || nKeyType == CResMesh::kKeysRotPosScale)
            AnimateEffectMesh(object, part, i);
        else
            d->SetTransform(plat::kTransformWorld, part.m_matBase);
        d->SetTexture(0, pTexture);
        d->SetStreamSource(0, pMesh->m_pVB.get(), sizeof(plat::MeshVertex));
        d->SetIndices(pMesh->m_pIB.get(), 0);
        d->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0,
                                static_cast<uint32_t>(pMesh->m_Header.nVertexCount), 0,
                                static_cast<uint32_t>(pMesh->m_Header.nFaceCount));
    }
}
