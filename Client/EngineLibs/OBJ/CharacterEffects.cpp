// Per-frame effects of a character: the weapon trail, the riding dust, the
// horse-area marker and the weapon glow's tick.
#include "EngineLibs/OBJ/CharacterEffects.h"

#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/ItemModel.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "EngineLibs/OBJ/TrailSpline.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cstring>

namespace {

// Runs the effects that follow a character from frame to frame. Two anchor points per weapon are
// stored in the player state; during an attack or combo they pass through the hand matrix into a
// short history, which is fitted with splines and drawn as a textured strip. The anchors must
// therefore be computed before the trail is updated, and resetting the history count starts a
// fresh trail. Dust and glow advance for players, while NPCs take a separate branch that adds or
// removes a marker as they enter or leave a fixed area.
constexpr int kMoveAction = 257;
constexpr int kAttackAction = 294;
constexpr int kComboAction = 377;
constexpr int kHorseMarker = 84;
constexpr float kEffectLife = 100.0f; // until removed

int EffectItemAttr(int nModel, int nAttr) {
    if (nModel < 0 || nModel >= Player_Manager::kItemModelCount)
        return -1;
    return g_Player_Manager.m_ItemModels[nModel].m_Attr[nAttr];
}

bool WeaponLeavesTrail(int nModel) {
    // An empty hand's -1 must be refused here: EffectItemAttr would turn it into type -1 and the
    // default case would answer true.
    if (nModel < 0)
        return false;
    const int type = EffectItemAttr(nModel, CItemModel::kAttrType);
    const int sub = EffectItemAttr(nModel, CItemModel::kAttrSubType);
    switch (type) {
    case 0:
        return sub != 4;
    case 1:
        return sub != 2 && sub != 3;
    case 3:
        return false;
    default:
        return true;
    }
}

// The client's one trail texture: the effect manager's first trail slot.
plat::GfxTexture* MapTrailTexture() {
    return g_EffectManager.m_Trails.m_pTexture[0].get();
}

void Store(float (&out)[3], const plat::Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Samples, fits and draws one blade's trail.
void UpdateBladeTrail(CharTrailBlock& b, const plat::Matrix4& matHand) {
    // A count out of its range starts a new history.
    if (b.historyCount < -1 || b.historyCount > 4)
        b.historyCount = -1;
    // historyCount is the index of the newest sample, so -1 means none and 4 means five are held.
    // Once full, the arrays shift down by one and the new sample takes slot 4.
    if (b.historyCount < 4) {
        ++b.historyCount;
    } else {
        std::memmove(b.tipHistory[0], b.tipHistory[1], sizeof(b.tipHistory) - sizeof(b.tipHistory[0]));
        std::memmove(b.baseHistory[0], b.baseHistory[1], sizeof(b.baseHistory) - sizeof(b.baseHistory[0]));
    }
    const int count = b.historyCount;
    const plat::Vec3 a{b.anchorA[0], b.anchorA[1], b.anchorA[2]};
    const plat::Vec3 c{b.anchorB[0], b.anchorB[1], b.anchorB[2]};
    Store(b.tipHistory[count], plat::TransformCoord(a, matHand));
    Store(b.baseHistory[count], plat::TransformCoord(c, matHand));
    // A single sample has no segment to fit, so nothing is drawn until the next call.
    if (count == 0) {
        b.columnCount = 0;
        return;
    }

    SplineSegment tip[3][4];
    SplineSegment base[3][4];
    // Each coordinate is fitted on its own, starting at component k and stepping three floats to
    // the next sample.
    for (int k = 0; k < 3; ++k) {
        SolveTrailSpline(&b.tipHistory[0][k], count, tip[k], 3);
        SolveTrailSpline(&b.baseHistory[0][k], count, base[k], 3);
    }
    // Eight columns per segment plus the starting one: two samples give 1 * 8 + 1 = 9, five give
    // 33.
    const int columns = count * 8 + 1;
    b.columnCount = columns;
    // Columns run from newest to oldest, so the oldest sample takes the last one. With count 2
    // there are 17 columns: s = 0, j = 1 writes column 15, and s = 1, j = 8 writes column 0.
    std::memcpy(b.tipColumn[columns - 1], b.tipHistory[0], sizeof(b.tipColumn[0]));
    std::memcpy(b.baseColumn[columns - 1], b.baseHistory[0], sizeof(b.baseColumn[0]));
    for (int s = 0; s < count; ++s)
        for (int j = 1; j <= 8; ++j) {
            const float t = static_cast<float>(j) / 8.0f;
            const int col = columns - 1 - (s * 8 + j);
            for (int k = 0; k < 3; ++k) {
                const SplineSegment& p = tip[k][s];
                const SplineSegment& q = base[k][s];
                // The cubic a + bt + ct^2 + dt^3 in nested form. j starts at 1 because t = 0 would
                // repeat the end of the previous segment.
                b.tipColumn[col][k] = p.a + t * (p.b + t * (p.c + t * p.d));
                b.baseColumn[col][k] = q.a + t * (q.b + t * (q.c + t * q.d));
            }
        }
    for (int i = 0; i < columns; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(columns);
        b.strip[2 * i] = {b.tipColumn[i][0], b.tipColumn[i][1], b.tipColumn[i][2], 0xFFFFFFFFu, u, 0.0f};
        b.strip[2 * i + 1] = {
            b.baseColumn[i][0], b.baseColumn[i][1], b.baseColumn[i][2], 0xFFFFFFFFu, u, 1.0f};
    }
    if (g_pDevice == nullptr)
        return;
    g_pDevice->SetTexture(0, MapTrailTexture());
    // A strip has two triangles fewer than vertices: 9 columns are 18 vertices and 16 triangles.
    g_pDevice->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, static_cast<uint32_t>(2 * columns - 2),
                               b.strip, sizeof(CharTrailVertex));
}

} // namespace

// Any map other than 50 is tested against the second rectangle, so callers must filter the map
// first, as UpdateFrameEffects does.
bool IsInHorseArea(int nCellX, int nCellZ, int nMapId) {
    if (nMapId == 50)
        return nCellX >= 350 && nCellX <= 385 && nCellZ >= 190 && nCellZ <= 315;
    return nCellX >= 87 && nCellX <= 148 && nCellZ >= 218 && nCellZ <= 283;
}

void CCharacter::UpdateFrameEffects() {
    if (m_bPC) {
        if (GetMode() != 1 && m_Action.code == kMoveAction && m_LinkInfo.byDisplay == 0 &&
            m_LinkInfo.link == 1 && m_nFrame % 2 == 0) {
            if (g_Map.GetCellType(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ) == 2) {
                // Over cell type 2 the effect takes the character's x and z but the water level as
                // its height, so it stays on the surface.
                const plat::Vec3 pos{m_matWorld.m[3][0], g_fWaterLevel, m_matWorld.m[3][2]};
                g_ParticleManager.AddParticleSys(55, pos, -1, 0.0f, 0.0f);
            } else {
                g_ParticleManager.AddParticleSys(6, GetUniqueId(), -1, -1, 0.0f, 0.0f, 0.0f, -1); // one puff
            }
        }
        if (m_pPcState != nullptr) {
            CharPcState& st = *m_pPcState;
            const uint32_t now = LoadFrameTime();
            // The signed difference keeps the comparison right when the 32-bit clock wraps around.
            if (static_cast<int32_t>(now - st.glowNext) >= 0) {
                st.glowNext = now + 100;
                if (st.glowDir == 0) {
                    // The frame swings between 0 and 11. Passing either end clamps it and turns
                    // the direction, so 11 and 0 each last two ticks and a full swing takes 24.
                    if (++st.glowFrame >= 12) {
                        st.glowFrame = 11;
                        st.glowDir = 1;
                    }
                } else if (--st.glowFrame < 0) {
                    st.glowFrame = 0;
                    st.glowDir = 0;
                }
            }
        }
        return;
    }
    const int map = g_Map.m_nLoadedMap;
    const int slot = m_nTableIndex;
    if ((map != 1 && map != 50) || slot < 0 || slot >= CMapBase::kNpcSlots || m_nFrame != 0)
        return;
    const NpcInfo& info = g_Map.m_NpcInfo[slot];
    if (info.race != -3)
        return;
    const bool inside = IsInHorseArea(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ, map);
    const int flag = g_Map.GetNpcEffectFlag(slot);
    // The flag remembers whether the marker is on, so it is added once on entering and removed
    // once on leaving.
    if (flag == 0 && inside) {
        g_ParticleManager.AddParticleSys(kHorseMarker, info.uniq, info.idx, -1, 0.0f, kEffectLife, 0.0f, -1);
        g_Map.SetNpcEffectFlag(slot, 1);
    } else if (flag == 1 && !inside) {
        g_ParticleManager.RemoveParticleSys(kHorseMarker, info.uniq, info.idx, -1, 0.0f);
        g_Map.SetNpcEffectFlag(slot, 0);
    }
}

// Picks the mesh vertices furthest along x in both directions as tip and base, in mesh space.
// Without a usable mesh both stay at the origin. Otherwise the base becomes the sum of both points
// times the factor: tip x 80 and base x -20 with 0.3 give 18.
void CCharacter::ComputeTrailAnchors(int nHand, int nItemModel, float fFactor) {
    if (m_pPcState == nullptr || nHand < 0 || nHand > 1 || nItemModel < 0 ||
        nItemModel >= Player_Manager::kItemModelCount)
        return;
    CharTrailBlock& b = m_pPcState->trail[nHand];
    float a[3] = {0.0f, 0.0f, 0.0f};
    float c[3] = {0.0f, 0.0f, 0.0f};
    const int nMesh = g_Player_Manager.m_ItemModels[nItemModel].m_nMesh;
    if (nMesh >= 0 && nMesh < Player_Manager::kMeshCount) {
        // Models 0..2 hold the blade along +x, models 3..4 along -x.
        const bool bFlipped = GetModelIndex() == 3 || GetModelIndex() == 4;
        for (const plat::MeshVertex& v : g_Player_Manager.m_Meshes[nMesh].m_Vertices) {
            const bool bAbove = bFlipped ? v.x < a[0] : v.x > a[0];
            const bool bBelow = bFlipped ? v.x > c[0] : v.x < c[0];
            if (bAbove) {
                a[0] = v.x;
                a[1] = v.y;
                a[2] = v.z;
            }
            if (bBelow) {
                c[0] = v.x;
                c[1] = v.y;
                c[2] = v.z;
            }
        }
    }
    // A factor of 1 keeps the base point as found.
    if (fFactor != 1.0f)
        for (int k = 0; k < 3; ++k)
            c[k] = (a[k] + c[k]) * fFactor;
    std::memcpy(b.anchorA, a, sizeof(a));
    std::memcpy(b.anchorB, c, sizeof(c));
}

void CCharacter::UpdateWeaponTrail() {
    if (GetModelIndex() == 2 || m_pPcState == nullptr || !HasStateFlag(4) || HasStateFlag(5) ||
        HasStateFlag(6))
        return;
    if (m_Action.code != kAttackAction && m_Action.code != kComboAction)
        return;
    const int weapon = g_Player_Manager.GetHeldWeaponModel(m_bPC, m_nTableIndex);
    if (!WeaponLeavesTrail(weapon) || m_nFrame <= 2)
        return;
    CharPcState& st = *m_pPcState;
    // A damaged column count ends the trail for this frame.
    for (CharTrailBlock& b : st.trail)
        if (b.columnCount < 0 || b.columnCount >= CharTrailBlock::kColumns) {
            b.columnCount = 0;
            return;
        }
    UpdateBladeTrail(st.trail[0], m_matHand[0]);
    const int model = GetModelIndex();
    // Only these bodies carry a twin in the off hand, placed there by EquipHands for subtype 3.
    if ((model == 3 || model == 4) && EffectItemAttr(weapon, CItemModel::kAttrSubType) == 3)
        UpdateBladeTrail(st.trail[1], m_matHand[1]);
}

// With -1 the next sample lands in slot 0, so the new trail isn't joined to the old one's last
// position.
void CCharacter::ResetTrailMarkers() {
    if (m_pPcState == nullptr)
        return;
    for (CharTrailBlock& b : m_pPcState->trail)
        b.historyCount = -1;
}

// The unite transition is the parts' appear fade on the entry's unite time.
int CCharacter::UpdateUniteFade() {
    return UpdatePartFade();
}
