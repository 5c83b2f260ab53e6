// A map object's instances frame by frame: placement, light and
// transparency, attached particle systems and billboards.
#include "world/MapObject.h"

#include "app/ClientApp.h"
#include "app/GameRules.h"
#include "effect/BillboardManager.h"
#include "effect/ParticleManager.h"
#include "platform/MathOps.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the state of each instance that drawing depends on. Placing a part derives its scale and
// yaw from the matrix, lighting writes tint and alpha into the part's material, and the effect
// updates add or remove attachments as the part comes into range or leaves it. Light and
// see-through fades are stored as end times and measured against the frame time. Distance and
// visibility are only read here, so they must be current before lighting and effects run.
constexpr float kObjNearDistance = 1500.0f;
constexpr float kObjMiddleDistance = 1800.0f;
constexpr float kObjFarDistance = 3000.0f;
constexpr float kObjSeeThroughMs = 1420.0f;
// Attached effects end at once with this life.
constexpr float kObjAttachmentLife = 100.0f;

// Expands along the first row, in double precision. A uniform scale of 2 gives 8, which is why the
// scale is later found through a cube root.
double ObjDeterminant(const plat::Matrix4& matrix) {
    double a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            a[r][c] = matrix.m[r][c];
    const auto det3 = [&](int r0, int r1, int r2, int c0, int c1, int c2) {
        return a[r0][c0] * (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) -
               a[r0][c1] * (a[r1][c0] * a[r2][c2] - a[r1][c2] * a[r2][c0]) +
               a[r0][c2] * (a[r1][c0] * a[r2][c1] - a[r1][c1] * a[r2][c0]);
    };
    return a[0][0] * det3(1, 2, 3, 1, 2, 3) - a[0][1] * det3(1, 2, 3, 0, 2, 3) +
           a[0][2] * det3(1, 2, 3, 0, 1, 3) - a[0][3] * det3(1, 2, 3, 0, 1, 2);
}

// 0.5 below 0.125, else the first of 0.6, 0.7, ... whose cube exceeds det.
float ObjScaleOfDeterminant(double det) {
    // A mirrored matrix has a negative determinant and therefore gets 0.5 as well.
    if (det < 0.125)
        return 0.5f;
    // Starts at least a tenth below the cube root, so rounding cannot skip the first match. For
    // det 8 it starts at 19; 1.9 cubed is 6.859 and 2.0 cubed is 8, neither exceeds 8, so the
    // result is 2.1.
    double k = std::max(6.0, std::floor(std::cbrt(det) * 10.0) - 1.0);
    while (std::pow(k / 10.0, 3.0) <= det)
        k += 1.0;
    return static_cast<float>(k / 10.0);
}

// Serves adding and removing alike. Removal names an effect by type and position, so the placement
// has to stay the same while effects are attached.
plat::Vec3 ObjAttachmentPosition(const ObjectAttachment& attachment, const plat::Matrix4& matBase) {
    return plat::TransformCoord({attachment.vOffset[0], attachment.vOffset[1], attachment.vOffset[2]},
                                matBase);
}

} // namespace

void CMapObjectPart::SetTransform(const plat::Matrix4& matrix) {
    m_matBase = matrix;
    // A determinant of exactly 1 leaves m_fScale as it was; passed on, it would yield 1.1.
    const double det = ObjDeterminant(matrix);
    // A matrix of infinite or undefined entries keeps the scale.
    if (std::isfinite(det) && det != 1.0)
        m_fScale = ObjScaleOfDeterminant(det);
    // The rotation of the placement without its scale.
    plat::Matrix4 rotation = matrix;
    // The quaternion needs rows of unit length, otherwise the scale would distort its w and so the
    // angle.
    for (int r = 0; r < 3; ++r) {
        const plat::Vec3 row = plat::Normalize({matrix.m[r][0], matrix.m[r][1], matrix.m[r][2]});
        rotation.m[r][0] = row.x;
        rotation.m[r][1] = row.y;
        rotation.m[r][2] = row.z;
    }
    const plat::Quat q = plat::QuatFromRotation(rotation);
    // The clamp catches a w that rounding pushed past 1, where acos has no result. A w of 0.7071
    // gives about 1.5708, a quarter turn. This is the whole angle of the rotation, so it equals
    // the yaw only when the axis is vertical.
    float fYaw = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
    if (!std::isfinite(fYaw))
        fYaw = 0.0f;
    // The angle from acos has no sign; the direction of the turn comes from the y of the axis.
    if (q.y < 0.0f)
        fYaw = -fYaw;
    m_matYaw = plat::RotationY(fYaw);
    m_bHasYaw = fYaw != 0.0f ? 1 : 0;
}

void CMapObject::LightPart(CMapObjectPart& part) const {
    if (g_App.m_nGameMode != CClientApp::kModeWorld) {
        g_GameRules.BlendLightKey(part.m_Material, -1.0f);
        return;
    }
    part.m_Material = m_Material;
    const uint32_t dwNow = g_dwFrameTime;
    if (g_Map.m_nMapType != 1) {
        float t = -1.0f;
        if (g_SceneTint.TintsObjects() && m_byLightRule <= 1) {
            // The unsigned difference read as signed stays right when the frame time wraps around.
            // Zero or less means that the fade is over.
            const int32_t nLeft = static_cast<int32_t>(static_cast<uint32_t>(part.m_nLightFadeEnd) - dwNow);
            if (nLeft > 0) {
                // State 0 raises t to 1 over the last 1000 ms and state 1 lowers it to 0: with 250
                // ms left they give 0.75 and 0.25.
                if (part.m_byLightState == 0)
                    t = 1.0f - static_cast<float>(nLeft) * 0.001f;
                else if (part.m_byLightState == 1)
                    t = static_cast<float>(nLeft) * 0.001f;
            } else if (part.m_byLightState == 0) {
                t = 1.0f;
            } else if (part.m_byLightState == 1) {
                // From state 2 on t stays at -1, the value also passed when no light fade applies.
                part.m_byLightState = 2;
            }
        }
        g_GameRules.BlendLightKey(part.m_Material, t);
    }

    float& fAlpha = part.m_Material.diffuse.a;
    const float d = part.m_fDistance;
    // These two rules also draw beyond 3000, so they keep the material's alpha and take neither
    // fade.
    if (m_nDistanceRule == -5 || m_nDistanceRule == -1)
        return;
    // The alpha falls from 1 at 1300 to 0 at 1500; at 1400 it is 100 * 0.005 = 0.5. Nearer than
    // 1300 the material's own alpha stands.
    if (m_nDistanceRule == -3) {
        // Beyond 1500 the instance is not drawn; its alpha stays at 0.
        if (kObjNearDistance - d <= 200.0f)
            fAlpha = std::max((kObjNearDistance - d) * 0.005f, 0.0f);
        return;
    }
    bool bDistanceFade = false;
    if (d >= kObjMiddleDistance && d <= kObjFarDistance) {
        // Runs from 1 at 1800 down to 0 at 3000, so 2400 gives 0.5.
        fAlpha = (kObjFarDistance - d) / (kObjFarDistance - kObjMiddleDistance);
        bDistanceFade = true;
    }
    // This fade overrides the distance alpha. With 710 ms left, state 0 gives 0.3 + 0.5 = 0.8 on
    // its way down to 0.3, and state 1 gives 0.5 on its way up to 1. After the end time the final
    // value is set again on each call.
    if (part.m_byFadeState < 2 && m_byLightRule == 0) {
        const int32_t nLeft = static_cast<int32_t>(static_cast<uint32_t>(part.m_nFadeEnd) - dwNow);
        if (nLeft > 0)
            fAlpha = part.m_byFadeState == 0 ? 0.3f + static_cast<float>(nLeft) / kObjSeeThroughMs
                                             : 1.0f - static_cast<float>(nLeft) / kObjSeeThroughMs;
        else
            fAlpha = part.m_byFadeState == 0 ? 0.3f : 1.0f;
    } else if (!bDistanceFade) {
        fAlpha = 1.0f;
    }
}

namespace {

// The twin steps of particle systems and billboards.
template <typename Add, typename Remove>
void UpdateObjAttachments(CMapObject& object, std::vector<ObjectAttachment> CMapObjectPart::*pList,
                          uint8_t CMapObjectPart::*pAttached, Add add, Remove remove) {
    for (int i = 0; i < object.m_nPartCount; ++i) {
        CMapObjectPart* pPart = object.GetPart(i);
        if (pPart == nullptr)
            break;
        CMapObjectPart& part = *pPart;
        const std::vector<ObjectAttachment>& list = part.*pList;
        uint8_t& bAttached = part.*pAttached;
        // The flag makes adding and removing happen once per change; without it a part in range
        // would gain new effects on each update.
        if (part.m_bVisible && !bAttached && !list.empty() && part.m_fDistance <= kObjNearDistance) {
            for (const ObjectAttachment& a : list)
                add(a.nType, ObjAttachmentPosition(a, part.m_matBase));
            bAttached = 1;
        } else if (bAttached && (!part.m_bVisible || part.m_fDistance >= kObjNearDistance)) {
            for (const ObjectAttachment& a : list)
                remove(a.nType, ObjAttachmentPosition(a, part.m_matBase));
            bAttached = 0;
        }
    }
}

} // namespace

void CMapObject::UpdateParticles() {
    UpdateObjAttachments(
        *this, &CMapObjectPart::m_Particles, &CMapObjectPart::m_bParticlesAttached,
        [](int nType, const plat::Vec3& v) {
            g_ParticleManager.AddParticleSys(nType, v, -1, 0.0f, kObjAttachmentLife);
        },
        [](int nType, const plat::Vec3& v) {
            g_ParticleManager.RemoveParticleSysAt(nType, v, -1, kObjAttachmentLife);
        });
}

void CMapObject::UpdateBillboards() {
    UpdateObjAttachments(
        *this, &CMapObjectPart::m_Billboards, &CMapObjectPart::m_bBillboardsAttached,
        [](int nType, const plat::Vec3& v) { g_BillboardManager.AddBillboard(0.0f, nType, v, -1); },
        [](int nType, const plat::Vec3& v) {
            g_BillboardManager.RemoveBillboardAt(nType, v, -1, kObjAttachmentLife);
        });
}

// Looks at the second flag byte alone; the light choice in DrawMesh reads the first and the
// fourth.
bool CMapObject::HasFlaggedMesh() const {
    return std::any_of(m_MeshFlags.begin(), m_MeshFlags.end(),
                       [](const auto& flags) { return flags[1] != 0; });
}

void CMapObject::DrawPartBounds(const CMapObjectPart& part) {
    if (!part.m_bVisible || g_App.m_nGameMode != CClientApp::kModeWorld)
        return;
    // The box is the same on each turn, so the mesh count only decides whether it appears: an
    // object without meshes shows none, while DrawPartBox still draws it.
    for (int i = 0; i < m_nMeshCount; ++i)
        m_BoundingBox.Render(part.m_matBase);
}

void CMapObject::DrawPartBox(const CMapObjectPart& part, int /*nKey*/) {
    if (!part.m_bVisible || g_App.m_nGameMode != CClientApp::kModeWorld)
        return;
    m_BoundingBox.Render(part.m_matBase);
}
