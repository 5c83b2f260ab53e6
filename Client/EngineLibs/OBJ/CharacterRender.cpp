// Drawing a posed character: its parts from the shared buffers, the texture
// passes, the held items, the shadow-map step and the dash afterimages.
#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/DrawHelpers.h"
#include "app/GameRules.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

// Counts the characters whose Render ran to its end; one that left early, such as an absent
// summon, is not included.
uint32_t CCharacter::s_nDrawnCount = 0;

namespace {

// For these skills the drawn height follows the terrain, and the afterimages are set back along
// the path.
bool RenderIsDashSkill(int nSkill) {
    for (int s : {5, 15, 32, 50, 82, 262, 361, 403})
        if (s == nSkill)
            return true;
    return false;
}

int RenderItemAttr(int nModel, int nAttr) {
    // An empty hand gives -1, which matches none of the types or classes the callers compare with.
    if (nModel < 0 || nModel >= Player_Manager::kItemModelCount)
        return -1;
    return g_Player_Manager.m_ItemModels[nModel].m_Attr[nAttr];
}

bool IsRenderWorld() {
    return g_App.m_nGameMode == CClientApp::kModeWorld;
}

// The scene tint's only flag: while its timed tint runs, characters keep
// their own material instead of the light key.
bool IsSceneTintOverride() {
    return g_SceneTint.m_bTimed != 0;
}

const NpcInfo* RenderNpcInfo(const CCharacter& c) {
    if (c.m_bPC || c.m_nTableIndex < 0 || c.m_nTableIndex >= CMapBase::kNpcSlots)
        return nullptr;
    return &g_Map.m_NpcInfo[c.m_nTableIndex];
}

const PcTableEntry* RenderPcEntry(const CCharacter& c) {
    if (!c.m_bPC)
        return nullptr;
    if (c.m_nTableIndex == CCharacter::kOwnIndex)
        return &g_Pc.m_MyEntry;
    if (c.m_nTableIndex >= 0 && c.m_nTableIndex < CPcManager::kMaxPcs)
        return &g_Pc.m_PcTable[c.m_nTableIndex];
    return nullptr;
}

bool IsOwn(const CCharacter& c) {
    return c.m_bPC && c.m_nTableIndex == CCharacter::kOwnIndex;
}

// Shared glow textures among the characters' textures.
constexpr int kUpgradeGlowBase = 5; // three sets of 12 frames
// The first index behind the upgrade glows: 5 + 3 * 12 = 41.
constexpr int kWeaponGlowTexture = 41;
constexpr int kNpcGlowTexture = 42;

// The texture passes around one part or held-item draw. On switches each
// pass that applies and remembers it; Off restores exactly those.
class PartPasses {
public:
    // Whether On would apply any pass for the part or item.
    static bool Apply(const CCharacter& c, int nItem);
    // Expects an object with no pass switched on, since Off undoes only what the flags record.
    void On(const CCharacter& c, int nItem);
    void Off();

private:
    uint8_t m_bHighlight = 0;
    uint8_t m_bLightingOff = 0;
    uint8_t m_bStage1 = 0; // a glow, the guild mark or the NPC glow
    // The stage 1 filters found by On; they mean something only while m_bFilters is set.
    uint32_t m_nMag = 0;
    uint32_t m_nMin = 0;
    uint8_t m_bFilters = 0;
};

bool HighlightApplies(const CCharacter& c) {
    // Without a target there is no highlight at all, not even for the action codes below.
    if (!IsRenderWorld() || IsOwn(c) || g_Pc.m_nTargetIndex == -1)
        return false;
    // Players and NPCs are indexed in separate tables, so the kind has to match as well as the
    // index.
    const bool bSelected = c.m_bPC == g_Pc.m_bTargetIsPc && c.m_nTableIndex == g_Pc.m_nTargetIndex;
    return bSelected || (c.m_Action.code >= 200 && c.m_Action.code <= 203);
}

void SetStage1Texture(plat::GfxTexture* pTexture, uint32_t nOp) {
    g_pDevice->SetTexture(1, pTexture);
    // Stage 1 reads the first set of texture coordinates, the same one the base texture uses. Off
    // sets the index back to 1.
    g_pDevice->SetTextureStageState(1, plat::tss::kTexCoordIndex, 0);
    g_pDevice->SetTextureStageState(1, plat::tss::kColorOp, nOp);
}

// Has to stay in step with On. QueuePartDraw keeps a part only when this says no, and
// FlushPartQueue draws without passes, so one missing here would be lost on queued parts.
bool PartPasses::Apply(const CCharacter& c, int nItem) {
    const NpcInfo* npc = RenderNpcInfo(c);
    if (HighlightApplies(c) || (npc != nullptr && npc->idx == 355) ||
        g_Player_Manager.IsItemModelFlagged(nItem))
        return true;
    if (!c.m_bPC)
        return false;
    const int wc = GetWeaponClass(nItem);
    if (c.m_LinkInfo.link >= 2 && wc == 2)
        return true;
    const PcTableEntry* entry = RenderPcEntry(c);
    // The flag hides the upgrade glow of other players only; the own character keeps it.
    const bool bNoGlow = !IsOwn(c) && entry != nullptr && entry->byCombatFlag == 1;
    return wc >= 0 && !bNoGlow && g_Pc.GetPcUpgradeLevel(c.m_nTableIndex, wc) >= 3;
}

// Stage 1 holds one texture, so the order decides: the upgrade glow replaces the weapon glow, and
// the NPC or guild overlay replaces both.
void PartPasses::On(const CCharacter& c, int nItem) {
    plat::GfxDevice& d = *g_pDevice;
    const bool bFlagged = g_Player_Manager.IsItemModelFlagged(nItem);
    const NpcInfo* npc = RenderNpcInfo(c);
    const bool bNpc355 = npc != nullptr && npc->idx == 355;
    if (HighlightApplies(c)) {
        // These draws need stage 1 for their overlay, so they are highlighted by switching the
        // lighting off instead of by the stage 1 blend.
        if (bFlagged || bNpc355) {
            d.SetRenderState(plat::rs::kLighting, 0);
            m_bLightingOff = 1;
        } else {
            d.SetTextureStageState(1, plat::tss::kColorArg1, plat::kTaCurrent);
            d.SetTextureStageState(1, plat::tss::kColorOp, plat::kTopModulateAlphaAddColor);
            m_bHighlight = 1;
        }
    }
    if (c.m_bPC) {
        const int wc = GetWeaponClass(nItem);
        if (c.m_LinkInfo.link >= 2 && wc == 2) {
            SetStage1Texture(g_Pc.GetCharacterTexture(kWeaponGlowTexture), plat::kTopModulate4x);
            m_bStage1 = 1;
        }
        const PcTableEntry* entry = RenderPcEntry(c);
        const bool bNoGlow = !IsOwn(c) && entry != nullptr && entry->byCombatFlag == 1;
        const int level = wc < 0 || bNoGlow ? 0 : g_Pc.GetPcUpgradeLevel(c.m_nTableIndex, wc);
        if (level >= 3) {
            // Levels 3 to 5 use set 0, 6 to 8 set 1, and 9 upwards set 2. Level 7 at frame 4 gives
            // texture 5 + 12 + 4 = 21.
            const int set = level >= 9 ? 2 : level >= 6 ? 1 : 0;
            // The clamp keeps the frame inside its set of 12, so it cannot run into the next set's
            // textures.
            const int frame = c.m_pPcState != nullptr ? std::clamp<int>(c.m_pPcState->glowFrame, 0, 11) : 0;
            SetStage1Texture(g_Pc.GetCharacterTexture(kUpgradeGlowBase + set * 12 + frame),
                             plat::kTopModulate4x);
            m_bStage1 = 1;
        }
    }
    plat::GfxTexture* overlay = nullptr;
    if (bNpc355)
        overlay = g_Pc.GetCharacterTexture(kNpcGlowTexture);
    else if (bFlagged)
        overlay = g_Player_Manager.GetGuildSkinTexture(g_Player_Manager.AssignGuildSkin(&c));
    if (bNpc355 || bFlagged) {
        // Read before the linear filters are set below, or Off would put back the wrong ones.
        m_nMag = d.GetTextureStageState(1, plat::tss::kMagFilter);
        m_nMin = d.GetTextureStageState(1, plat::tss::kMinFilter);
        m_bFilters = 1;
        SetStage1Texture(overlay, plat::kTopAdd);
        d.SetTextureStageState(1, plat::tss::kMagFilter, plat::kFilterLinear);
        d.SetTextureStageState(1, plat::tss::kMinFilter, plat::kFilterLinear);
        m_bStage1 = 1;
    }
}

void PartPasses::Off() {
    plat::GfxDevice& d = *g_pDevice;
    if (m_bFilters) {
        d.SetTextureStageState(1, plat::tss::kMagFilter, m_nMag);
        d.SetTextureStageState(1, plat::tss::kMinFilter, m_nMin);
    }
    // One reset is enough for glow and overlay alike, since both went through SetStage1Texture.
    if (m_bStage1) {
        d.SetTexture(1, nullptr);
        d.SetTextureStageState(1, plat::tss::kTexCoordIndex, 1);
        d.SetTextureStageState(1, plat::tss::kColorOp, plat::kTopModulate);
    }
    if (m_bHighlight) {
        d.SetTextureStageState(1, plat::tss::kColorArg1, plat::kTaTexture);
        d.SetTextureStageState(1, plat::tss::kColorOp, plat::kTopModulate);
    }
    if (m_bLightingOff)
        d.SetRenderState(plat::rs::kLighting, 1);
    *this = PartPasses{};
}

// Stands in where a texture could not be bound: the shape is drawn without colour but keeps its
// transparency.
CharMaterial BlackMaterial(float fAlpha) {
    CharMaterial m{};
    m.diffuse.a = fAlpha;
    return m;
}

// Part draws of the characters pass that need only their texture, material
// and world matrix, kept until the pass ends (or the ring starts anew) and
// then sent sorted by texture and mesh: alike parts follow one another and
// the device sends little between them. The settings they were kept under
// go with them.
struct QueuedPart {
    int nKind = 0; // texture kind and index as BindTexture takes them
    int nTexture = 0;
    int nMesh = 0;
    uint32_t nFirst = 0; // the posed positions' first vertex in the ring
    uint32_t nVertices = 0;
    uint32_t nFaces = 0;
    // Skinned by the device: the palette's first bone in the kept bones and
    // its count; the part's instance once the queue is sent.
    bool bGpu = false;
    uint32_t nPalette = 0;
    uint32_t nBones = 0;
    uint32_t nInstance = 0;
    CharMaterial mtrl{};
    plat::Matrix4 world;
};

// Mixes the four numbers in one by one, so their order counts too. The cast to unsigned keeps a
// negative number from filling the upper 32 bits.
struct PoseKeyHash {
    size_t operator()(const std::array<int32_t, 4>& k) const {
        uint64_t h = 0xcbf29ce484222325ull;
        for (const int32_t v : k)
            h = (h ^ static_cast<uint32_t>(v)) * 0x100000001b3ull;
        return static_cast<size_t>(h);
    }
};

// Kept parts refer to bones by offset, and palettes holds those same offsets. The three lists must
// therefore be emptied together, as FlushPartQueue does.
struct PartQueue {
    bool bOpen = false;
    std::vector<QueuedPart> parts;
    std::vector<uint32_t> order;
    // The bone palettes of the kept parts skinned by the device, one a pose.
    std::vector<plat::Matrix4> bones;
    std::unordered_map<std::array<int32_t, 4>, uint32_t, PoseKeyHash> palettes;
    std::vector<plat::GfxDevice::SkinInstance> instances;

    // The palette of a pose among the kept bones (copied on its first part).
    uint32_t TakePalette(const int32_t* key, const plat::Matrix4* poseBones, uint32_t count) {
        const std::array<int32_t, 4> k{key[0], key[1], key[2], key[3]};
        // The offset is the number of bones kept so far: with 60 bones a pose, the first gets 0
        // and the second 60, and a later part in the first pose gets 0 again. For a known key the
        // bones passed in are ignored, so equal keys must mean equal bones.
        const auto [it, bNew] = palettes.try_emplace(k, static_cast<uint32_t>(bones.size()));
        if (bNew)
            bones.insert(bones.end(), poseBones, poseBones + count);
        return it->second;
    }
    uint32_t renderStates[plat::rs::kCount] = {};
    uint32_t stageStates[2][plat::tss::kCount] = {};
    plat::Matrix4 view, projection;

    // Whether the device's settings are those the kept parts were kept under.
    bool SameSettings(const plat::GfxDevice& d) const {
        // World matrix, material and texture are not compared, because each part carries its own.
        plat::Matrix4 v, p;
        d.GetTransform(plat::kTransformView, v);
        d.GetTransform(plat::kTransformProjection, p);
        return std::memcmp(renderStates, d.RenderStates(), sizeof(renderStates)) == 0 &&
               std::memcmp(stageStates[0], d.StageStates(0), sizeof(stageStates[0])) == 0 &&
               std::memcmp(stageStates[1], d.StageStates(1), sizeof(stageStates[1])) == 0 &&
               std::memcmp(&v, &view, sizeof(v)) == 0 && std::memcmp(&p, &projection, sizeof(p)) == 0;
    }
    // Called only while the queue is empty, so one set of settings holds for all the parts in it.
    void TakeSettings(const plat::GfxDevice& d) {
        std::memcpy(renderStates, d.RenderStates(), sizeof(renderStates));
        std::memcpy(stageStates[0], d.StageStates(0), sizeof(stageStates[0]));
        std::memcpy(stageStates[1], d.StageStates(1), sizeof(stageStates[1]));
        d.GetTransform(plat::kTransformView, view);
        d.GetTransform(plat::kTransformProjection, projection);
    }
};

// One queue for all characters, which is what lets parts of different characters be drawn
// together.
PartQueue g_PartQueue;

} // namespace

// Parts are kept only between this call and ClosePartQueue; outside it QueuePartDraw refuses and
// they are drawn at once.
void CCharacter::OpenPartQueue() {
    g_PartQueue.bOpen = true;
    OpenPoseShare();
}

void CCharacter::ClosePartQueue() {
    // Sent before the queue closes, so no part of this pass is left for the next one.
    FlushPartQueue();
    g_PartQueue.bOpen = false;
    ClosePoseShare();
}

// Switches the device to the kept settings, sorts the parts, draws them and puts the former
// settings back. It can therefore run in the middle of other drawing, as QueuePartDraw and
// RenderShadowPass call it.
void CCharacter::FlushPartQueue() {
    PartQueue& q = g_PartQueue;
    if (q.parts.empty() || g_pDevice == nullptr) {
        q.parts.clear();
        q.bones.clear();
        q.palettes.clear();
        return;
    }
    plat::GfxDevice& d = *g_pDevice;
    // The settings of the kept parts, where others are set now; put back
    // afterwards with the transforms, material and texture of now.
    std::vector<std::pair<uint32_t, uint32_t>> renderBack, stageBack[2];
    // Only states that differ are set and noted, so the way back touches just those.
    for (uint32_t i = 0; i < plat::rs::kCount; ++i)
        if (d.RenderStates()[i] != q.renderStates[i]) {
            renderBack.emplace_back(i, d.RenderStates()[i]);
            d.SetRenderState(i, q.renderStates[i]);
        }
    for (uint32_t stage = 0; stage < 2; ++stage)
        for (uint32_t i = 0; i < plat::tss::kCount; ++i)
            if (d.StageStates(stage)[i] != q.stageStates[stage][i]) {
                stageBack[stage].emplace_back(i, d.StageStates(stage)[i]);
                d.SetTextureStageState(stage, i, q.stageStates[stage][i]);
            }
    plat::Matrix4 world, view, projection;
    d.GetTransform(plat::kTransformWorld, world);
    d.GetTransform(plat::kTransformView, view);
    d.GetTransform(plat::kTransformProjection, projection);
    d.SetTransform(plat::kTransformView, q.view);
    d.SetTransform(plat::kTransformProjection, q.projection);
    // Material and first texture change with the parts below, so the present ones are noted here.
    const CharMaterial mtrl = d.GetMaterial();
    plat::GfxTexture* texture = d.GetTexture(0);

    q.order.resize(q.parts.size());
    for (uint32_t i = 0; i < q.order.size(); ++i)
        q.order[i] = i;
    // Sorts indices rather than the parts themselves. Parts alike in everything compared keep the
    // order they came in, and those skinned by the device follow the others of the same mesh, so
    // they form one unbroken run.
    std::stable_sort(q.order.begin(), q.order.end(), [&](uint32_t a, uint32_t b) {
        const QueuedPart& x = q.parts[a];
        const QueuedPart& y = q.parts[b];
        if (x.nTexture != y.nTexture)
            return x.nTexture < y.nTexture;
        if (x.nKind != y.nKind)
            return x.nKind < y.nKind;
        if (x.nMesh != y.nMesh)
            return x.nMesh < y.nMesh;
        return x.bGpu < y.bGpu;
    });
    d.SetVertexShader(plat::kFvfMeshVertex);
    // Positions of all kept parts are read from this one buffer, so nFirst has to be a place in
    // it.
    plat::GfxVertexBuffer* ring = SharedPartBuffer(0);
    const QueuedPart* last = nullptr;
    bool bBound = false;
    // The instances of the parts skinned by the device, in the order drawn:
    // alike parts follow one another and go in one draw.
    q.instances.clear();
    for (const uint32_t i : q.order) {
        QueuedPart& part = q.parts[i];
        if (!part.bGpu)
            continue;
        // The texture is bound here only to learn whether it binds, since the instance's material
        // depends on that.
        if (last == nullptr || last->nTexture != part.nTexture || last->nKind != part.nKind)
            bBound = g_Player_Manager.BindTexture(part.nKind, part.nTexture);
        part.nInstance = static_cast<uint32_t>(q.instances.size());
        q.instances.push_back(plat::GfxDevice::MakeSkinInstance(
            part.world, bBound ? part.mtrl : BlackMaterial(part.mtrl.diffuse.a), part.nPalette, part.nBones));
        last = &part;
    }
    const bool bSkinData =
        !q.instances.empty() &&
        plat::Succeeded(d.SetSkinData(q.bones.data(), static_cast<uint32_t>(q.bones.size()),
                                      q.instances.data(), static_cast<uint32_t>(q.instances.size())));
    // The loop above left its own last texture bound, so the first part here has to bind again.
    last = nullptr;
    for (size_t k = 0; k < q.order.size(); ++k) {
        const QueuedPart& part = q.parts[q.order[k]];
        const CResMesh& mesh = g_Player_Manager.m_Meshes[part.nMesh];
        plat::GfxVertexBuffer* vb = part.bGpu ? nullptr : PartMeshBuffer(part.nMesh);
        // A part whose buffers are absent is passed over, and last stays with the part drawn
        // before.
        if (mesh.m_pIB == nullptr || (!part.bGpu && (ring == nullptr || vb == nullptr)))
            continue;
        if (last == nullptr || last->nTexture != part.nTexture || last->nKind != part.nKind)
            bBound = g_Player_Manager.BindTexture(part.nKind, part.nTexture);
        last = &part;
        if (part.bGpu) {
            // The run of alike parts: one draw of their instances.
            size_t end = k + 1;
            // Instances were numbered in this same order, so a run is one unbroken range. If k is
            // 4 and positions 4 to 6 are alike, end becomes 7 and three instances are drawn.
            while (end < q.order.size()) {
                const QueuedPart& next = q.parts[q.order[end]];
                if (!next.bGpu || next.nTexture != part.nTexture || next.nKind != part.nKind ||
                    next.nMesh != part.nMesh)
                    break;
                ++end;
            }
            const SkinPlace* place = PartSkinPlace(part.nMesh);
            if (bSkinData && place != nullptr && SetSkinStore(*place)) {
                // Each instance brings its own world matrix, so the device's must add nothing.
                d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
                (void)d.DrawSkinned(offsetof(SkinVertex, bone), place->nVertices, place->nFirstIndex,
                                    place->nFaces, part.nInstance, static_cast<uint32_t>(end - k));
            }
            // The loop's own increment then lands on end, the first part behind the run.
            k = end - 1;
            continue;
        }
        d.SetMaterial(bBound ? part.mtrl : BlackMaterial(part.mtrl.diffuse.a));
        d.SetTransform(plat::kTransformWorld, part.world);
        // The mesh's own buffer supplies the rest of each vertex, while the ring supplies the
        // posed positions.
        d.SetStreamSource(0, vb, sizeof(plat::MeshVertex));
        d.SetPositionStream(ring, part.nFirst);
        d.SetIndices(mesh.m_pIB.get(), 0);
        DrawIndexedTriangles(static_cast<int>(part.nVertices), static_cast<int>(part.nFaces));
    }
    // Ends the skinned drawing only where SetSkinData began it.
    if (bSkinData)
        d.EndSkinnedDraws();
    q.parts.clear();
    q.bones.clear();
    q.palettes.clear();
    // Later draws must take their positions from their own buffer again.
    d.SetPositionStream(nullptr, 0);
    d.SetTexture(0, texture);
    d.SetMaterial(mtrl);
    d.SetTransform(plat::kTransformWorld, world);
    d.SetTransform(plat::kTransformView, view);
    d.SetTransform(plat::kTransformProjection, projection);
    for (const auto& [state, value] : renderBack)
        d.SetRenderState(state, value);
    for (uint32_t stage = 0; stage < 2; ++stage)
        for (const auto& [type, value] : stageBack[stage])
            d.SetTextureStageState(stage, type, value);
}

// Returns false where the part cannot wait, and the caller then has to draw it at once. The world
// matrix must already be set on the device, since it is copied from there.
bool CCharacter::QueuePartDraw(int nPart, int nKind, int nTexture, const CharMaterial& mtrl, bool bGpu,
                               bool bSkinned) {
    PartQueue& q = g_PartQueue;
    if (!q.bOpen || g_pDevice == nullptr)
        return false;
    plat::GfxDevice& d = *g_pDevice;
    // Parts with their own passes, or drawn over what is behind them, go
    // in order; so do those with a second stage's texture set.
    if (mtrl.diffuse.a < 1.0f || d.GetTexture(1) != nullptr ||
        PartPasses::Apply(*this, m_bPC ? m_nPartItem[nPart] : -1))
        return false;
    const int meshIdx = g_Player_Manager.GetPartMesh(this, nPart);
    if (meshIdx < 0 || meshIdx >= Player_Manager::kMeshCount)
        return false;
    const CResMesh& mesh = g_Player_Manager.m_Meshes[meshIdx];
    // A part skinned by the device needs a place in the skin store; the others need their vertex
    // copy and the posed positions in the ring.
    const SkinPlace* place = bGpu ? PartSkinPlace(meshIdx) : nullptr;
    const size_t count = bGpu ? (place != nullptr ? place->nVertices : 0) : mesh.m_Vertices.size();
    if (!mesh.m_bLoaded || mesh.m_pIB == nullptr || count == 0 ||
        count > static_cast<size_t>(kMaxPartVertices) ||
        (!bGpu && (PartMeshBuffer(meshIdx) == nullptr || SharedPartBuffer(nPart) == nullptr)))
        return false;
    // Other settings than those kept mean the waiting parts are sent first. That empties the
    // queue, so the new settings are taken right below.
    if (!q.parts.empty() && !q.SameSettings(d))
        FlushPartQueue();
    if (q.parts.empty())
        q.TakeSettings(d);
    QueuedPart part;
    part.nKind = nKind;
    part.nTexture = nTexture;
    part.nMesh = meshIdx;
    if (bGpu) {
        part.bGpu = true;
        part.nBones = bSkinned ? PoseBoneCount() : 0;
        // Must come after the flush above, which empties the palettes. An unskinned part has no
        // bones and leaves its palette at 0.
        part.nPalette = bSkinned ? q.TakePalette(m_PoseKey, m_matBone, part.nBones) : 0;
    } else {
        // Points at the positions staged last for this part, so they have to be in the ring
        // already.
        part.nFirst = LastPartRingVertex(nPart);
    }
    part.nVertices = static_cast<uint32_t>(count);
    part.nFaces = static_cast<uint32_t>(std::max(mesh.m_Header.nFaceCount, 0));
    part.mtrl = mtrl;
    d.GetTransform(plat::kTransformWorld, part.world);
    q.parts.push_back(part);
    return true;
}

// Scales first and then places by m_matWorld. For a linked character it can also move the unite
// effect on, so a call is not always without side effects.
plat::Matrix4 CCharacter::GetRenderMatrix() {
    plat::Matrix4 m = plat::Multiply(plat::Scaling(m_vScale[0], m_vScale[1], m_vScale[2]), m_matWorld);
    if (IsUniteLinked()) {
        if (m_pUniteEffect != nullptr) {
            // During a move the effect steps only once it lags 4 units behind.
            const plat::Matrix4& at = m_pUniteEffect->matWorld;
            const bool lags =
                std::fabs(at.m[3][0] - m.m[3][0]) >= 4.0f || std::fabs(at.m[3][2] - m.m[3][2]) >= 4.0f;
            // Outside action 257 the effect is updated on each call. Within it, a lag of 3 units
            // on both axes leaves the effect alone, and 4 on either one moves it.
            if (m_Action.code != 257 || lags) {
                // A copy goes in, so m keeps its rotation and scale whatever the call does to its
                // argument.
                plat::Matrix4 step = m;
                UpdateUniteEffect(step);
            }
            m.m[3][0] = m_pUniteEffect->matWorld.m[3][0];
            m.m[3][1] = m_pUniteEffect->matWorld.m[3][1];
            m.m[3][2] = m_pUniteEffect->matWorld.m[3][2];
        }
    } else if (RenderIsDashSkill(m_Action.skill)) {
        // Dashing characters stay on the ground of the cell they are drawn over.
        m.m[3][1] = g_Map.GetTerrainHeight(plat::WorldCell(m.m[3][0]), plat::WorldCell(m.m[3][2]));
    }
    return m;
}

plat::Matrix4 CCharacter::GetSummonRenderMatrix() {
    plat::Matrix4 absent = plat::Matrix4::Identity();
    // An ordinary placement has 1 here, so -1 can mark a summon that is not to be drawn; Render
    // tests for it.
    absent.m[3][3] = -1.0f;
    if (m_bPC || m_nTableIndex < 0 || m_nTableIndex >= CMapBase::kNpcSlots)
        return absent;
    NpcInfo& info = g_Map.m_NpcInfo[m_nTableIndex];
    CCharacter* master = nullptr;
    const PcTableEntry* entry = nullptr;
    if (info.masterUniq == g_Pc.GetMyUniqueId()) {
        master = &g_Pc.m_MyCharacter;
        entry = &g_Pc.m_MyEntry;
    } else {
        const int index = g_Pc.FindPcIndex(info.masterUniq);
        if (index < 0 || index >= CPcManager::kMaxPcs)
            return absent;
        master = &g_Pc.m_PcCharacter[index];
        entry = &g_Pc.m_PcTable[index];
    }
    // The summon takes over its master's cells, so its table entry moves along with the master.
    info.fromCell = entry->nPrevCell;
    info.cell = entry->nCell;
    plat::Matrix4 follow = master->GetRenderMatrix();
    // Taken before m_matWorld changes below, so a race -4 summon is drawn where the previous call
    // put it and trails its master by one call.
    const plat::Matrix4 result = GetRenderMatrix();
    if (info.race == -4) {
        if (info.idx == 109) {
            // One cell to the side and one along z; 297 takes the opposite side, so the two do not
            // overlap.
            follow.m[3][0] += 8.0f;
            follow.m[3][2] -= 8.0f;
        } else if (info.idx == 297) {
            follow.m[3][0] -= 8.0f;
            follow.m[3][2] -= 8.0f;
        }
        m_matWorld = follow;
    }
    return result;
}

float CCharacter::GetDrawAlpha(float fAlpha) const {
    // Mode 1 comes before all else: neither the action nor the distance changes its quarter alpha.
    if (GetMode() == 1)
        return 0.25f;
    const int code = m_Action.code;
    if ((code >= 200 && code <= 203) || code == 297 || code == 298)
        return fAlpha;
    const PcTableEntry* entry = RenderPcEntry(*this);
    // Other players fade with distance only while byShowBody is 1; without that they keep the
    // alpha passed in.
    const bool bFades = !m_bPC || IsOwn(*this) || (entry != nullptr && entry->byShowBody == 1);
    if (!bFades)
        return fAlpha;
    // Fades from 192 to 320 units: at 256 the alpha is 1 - 64 / 128 = 0.5. Nearer than that the
    // result is 1, not the alpha passed in.
    if (m_fOwnDist > 192.0f)
        return std::clamp(1.0f - (m_fOwnDist - 192.0f) / 128.0f, 0.0f, 1.0f);
    return 1.0f;
}

// Sets the world matrix for a model 3 NPC and draws nothing itself. It replaces the matrix Render
// has set.
void CCharacter::DrawStaticNpc(int nMesh) {
    if (nMesh < 0 || nMesh >= Player_Manager::kMeshCount)
        return;
    int frame = 0, next = 0;
    if (m_nMotion == 23) {
        frame = std::max(m_nFrame, 0);
        // Frame -1 blends from key 0 to key 1. On the last frame next equals frame, so the pose
        // holds still.
        next = m_nFrame == -1 ? 1 : std::min(m_nFrame + 1, m_nFrameLast);
    } else {
        // Outside motion 23 the model rests on its first key.
        m_nFrame = 0;
    }
    const CResMesh& mesh = g_Player_Manager.m_Meshes[nMesh];
    plat::Matrix4 m = plat::Matrix4::Identity();
    const size_t keys = mesh.m_Keys.size();
    if (keys > 0) {
        const AniKey& k0 =
            mesh.m_Keys[static_cast<size_t>(std::clamp<int>(frame, 0, static_cast<int>(keys) - 1))];
        const AniKey& k1 =
            mesh.m_Keys[static_cast<size_t>(std::clamp<int>(next, 0, static_cast<int>(keys) - 1))];
        const float t = m_fFrac;
        m = plat::RotationFromQuat(
            plat::Slerp({k0.qx, k0.qy, k0.qz, k0.qw}, {k1.qx, k1.qy, k1.qz, k1.qw}, t));
        m.m[3][0] = k0.px + (k1.px - k0.px) * t;
        m.m[3][1] = k0.py + (k1.py - k0.py) * t;
        m.m[3][2] = k0.pz + (k1.pz - k0.pz) * t;
    }
    // Only the position of m_matWorld is added; its heading and the model scale do not enter here.
    m.m[3][0] += m_matWorld.m[3][0];
    m.m[3][1] += m_matWorld.m[3][1];
    m.m[3][2] += m_matWorld.m[3][2];
    g_pDevice->SetTransform(plat::kTransformWorld, m);
}

// Returns 0 for a part that does not go through the ring. Its tests match those of
// DrawPartVertices, so a part counted here can also be drawn there.
int CCharacter::PosedPartVertexCount(int nPart, int nModel) const {
    if (!m_bPC && nModel == 3)
        return 0;
    const int meshIdx = g_Player_Manager.GetPartMesh(this, nPart);
    if (meshIdx < 0 || meshIdx >= Player_Manager::kMeshCount)
        return 0;
    const CResMesh& mesh = g_Player_Manager.m_Meshes[meshIdx];
    const size_t count = mesh.m_Vertices.size();
    if (!mesh.m_bLoaded || mesh.m_pIB == nullptr || count == 0 ||
        count > static_cast<size_t>(kMaxPartVertices) || SharedPartBuffer(nPart) == nullptr ||
        PartMeshBuffer(meshIdx) == nullptr)
        return 0;
    return static_cast<int>(count);
}

// With bStaged the positions are already in the ring and only drawn; without it they are written
// first. False means nothing was drawn.
bool CCharacter::DrawPartVertices(int nPart, int nModel, bool bStaged) {
    const int meshIdx = g_Player_Manager.GetPartMesh(this, nPart);
    if (meshIdx < 0 || meshIdx >= Player_Manager::kMeshCount)
        return false;
    const CResMesh& mesh = g_Player_Manager.m_Meshes[meshIdx];
    if (!mesh.m_bLoaded || mesh.m_pIB == nullptr)
        return false;
    int vertices = mesh.m_Header.nVertexCount;
    if (!m_bPC && nModel == 3) {
        // The static path reads the mesh's own buffer; a mesh loaded without
        // it is skipped.
        if (mesh.m_pVB == nullptr)
            return false;
        DrawStaticNpc(meshIdx);
        g_pDevice->SetStreamSource(0, mesh.m_pVB.get(), sizeof(plat::MeshVertex));
    } else {
        // The skinned path draws the mesh's own buffer (made from its vertex
        // copy on first use) with the posed positions beside it; a mesh
        // without the copy is skipped.
        const size_t count = mesh.m_Vertices.size();
        plat::GfxVertexBuffer* ring = SharedPartBuffer(nPart);
        plat::GfxVertexBuffer* vb = PartMeshBuffer(meshIdx);
        if (count == 0 || ring == nullptr || vb == nullptr || count > static_cast<size_t>(kMaxPartVertices))
            return false;
        // Only the part's positions are written (and copied to the card),
        // at the next place of the ring, unless they are there already.
        uint32_t first = LastPartRingVertex(nPart);
        if (!bStaged) {
            // A position is three floats, 12 bytes: 500 vertices from vertex 1000 lock 6000 bytes
            // at byte 12000.
            const uint32_t bytes = static_cast<uint32_t>(count * 12);
            first = TakePartRing(nPart, static_cast<uint32_t>(count));
            void* p = nullptr;
            // Without the lock there are no positions to draw from, so the part is left out.
            if (!plat::Succeeded(ring->Lock(first * 12, bytes, &p)))
                return false;
            std::memcpy(p, SkinnedPositions(nPart), bytes);
            (void)ring->Unlock();
        }
        g_pDevice->SetStreamSource(0, vb, sizeof(plat::MeshVertex));
        g_pDevice->SetPositionStream(ring, first);
        vertices = static_cast<int>(count);
    }
    g_pDevice->SetVertexShader(plat::kFvfMeshVertex);
    g_pDevice->SetIndices(mesh.m_pIB.get(), 0);
    PartPasses passes;
    // NPCs pass -1, since only a player's part codes are item models for the passes.
    passes.On(*this, m_bPC ? m_nPartItem[nPart] : -1);
    DrawIndexedTriangles(vertices, mesh.m_Header.nFaceCount);
    passes.Off();
    g_pDevice->SetPositionStream(nullptr, 0);
    return true;
}

// Draws one part as a single instance whose palette starts at bone 0. It serves the parts the
// queue does not take, so it runs the texture passes itself.
bool CCharacter::DrawGpuPart(int nPart, int nModel, const CharMaterial& mtrl) {
    plat::GfxDevice& d = *g_pDevice;
    const int meshIdx = g_Player_Manager.GetPartMesh(this, nPart);
    if (meshIdx < 0 || meshIdx >= Player_Manager::kMeshCount)
        return false;
    const SkinPlace* place = PartSkinPlace(meshIdx);
    plat::Matrix4 world;
    // Noted because the instance carries this matrix and the device's is set to identity for the
    // draw.
    d.GetTransform(plat::kTransformWorld, world);
    const uint32_t boneCount = PoseBoneCount();
    const plat::GfxDevice::SkinInstance instance =
        plat::GfxDevice::MakeSkinInstance(world, mtrl, 0, boneCount);
    bool bDrawn = false;
    // Tested in this order so that nothing is sent to the device for a mesh without a place in the
    // store.
    if (place != nullptr && place->nVertices <= static_cast<uint32_t>(kMaxPartVertices) &&
        plat::Succeeded(d.SetSkinData(m_matBone, boneCount, &instance, 1)) && SetSkinStore(*place)) {
        d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
        PartPasses passes;
        passes.On(*this, m_bPC ? m_nPartItem[nPart] : -1);
        bDrawn = plat::Succeeded(d.DrawSkinned(offsetof(SkinVertex, bone), place->nVertices,
                                               place->nFirstIndex, place->nFaces, 0, 1));
        d.EndSkinnedDraws();
        passes.Off();
        // Put back for the parts that follow, which read their matrix from the device.
        d.SetTransform(plat::kTransformWorld, world);
    }
    if (bDrawn)
        return true;
    // Where the device refuses (or the mesh is not in its buffers): posed
    // here (its bones are all blended).
    d.SetMaterial(mtrl);
    float mx = 0.0f, my = 0.0f;
    // Key numbers of the current pose come from m_PoseKey, so the part gets the same pose as on
    // the device.
    SkinPart(nPart, m_PoseKey[1], m_PoseKey[2], false, mx, my);
    return DrawPartVertices(nPart, nModel, false);
}

void CCharacter::DrawPart(int nPart, int nModel, const CharMaterial& mtrl, float fAlpha, bool bStaged) {
    const int item = g_Player_Manager.GetPartItem(this, nPart);
    uint8_t bHorse = 0;
    g_Player_Manager.MarkHorseItem(item, bHorse);
    const int tex = g_Player_Manager.GetPartTexture(this, nPart);
    // The player flag sits in the low byte and the horse flag in the next one: a horse part of an
    // NPC gives 256.
    const int kind = m_bPC | (bHorse << 8);
    const CharMaterial* used = &mtrl;
    if (!g_Player_Manager.BindTexture(kind, tex)) {
        g_pDevice->SetMaterial(BlackMaterial(fAlpha));
        // Null marks a part without its texture. Such a part is kept out of the queue, and its
        // black material is not replaced below.
        used = nullptr;
    } else if (nPart == 4 && nModel != 2 && g_GameRules.IsHairStyleMesh(nModel, m_nPartItem[4])) {
        // Hair keeps its own colours and takes only the character's transparency.
        m_PartMtrl[4].diffuse.a = fAlpha;
        used = &m_PartMtrl[4];
    }
    const bool bStatic = !m_bPC && nModel == 3;
    if (bStatic && used != nullptr && SkinsOnGpu()) {
        // An unskinned NPC's part waits for the alike ones, placed by its
        // world alone.
        const int meshIdx = g_Player_Manager.GetPartMesh(this, nPart);
        if (meshIdx >= 0 && meshIdx < Player_Manager::kMeshCount &&
            g_Player_Manager.m_Meshes[meshIdx].m_pVB != nullptr) {
            // Has to come first, because QueuePartDraw copies the world matrix from the device. If
            // the part is refused, DrawPartVertices sets it again.
            DrawStaticNpc(meshIdx);
            if (QueuePartDraw(nPart, kind, tex, *used, true, false))
                return;
        }
    }
    // Static NPCs have no bones to skin and go on to the ordinary path below.
    if (m_bGpuPose && !bStatic) {
        // Skinned by the device: waits for the alike parts, or goes now.
        if (used != nullptr && QueuePartDraw(nPart, kind, tex, *used, true))
            return;
        (void)DrawGpuPart(nPart, nModel, used != nullptr ? *used : BlackMaterial(fAlpha));
        return;
    }
    // A posed part already in the ring may wait for the alike ones.
    if (used != nullptr && bStaged && !bStatic && QueuePartDraw(nPart, kind, tex, *used, false))
        return;
    if (used != nullptr)
        g_pDevice->SetMaterial(*used);
    (void)DrawPartVertices(nPart, nModel, bStaged);
}

// False comes only from a sheathed item without a twin model, and Render then ends at once. Items
// hidden on purpose return true, so shadow and trail still follow.
bool CCharacter::DrawHeldItems(float fAlpha) {
    (void)fAlpha;
    const CharPcState& st = *m_pPcState;
    const int model = GetModelIndex();
    const int main = st.held[0];
    const bool bHiddenKind =
        model == 2 || ((model == 3 || model == 4) && RenderItemAttr(main, CItemModel::kAttrType) == 0 &&
                       (RenderItemAttr(main, CItemModel::kAttrSubType) == 0 ||
                        RenderItemAttr(main, CItemModel::kAttrSubType) == 4));
    // These models show their items only while state flag 4 is set.
    if (bHiddenKind && !HasStateFlag(4))
        return true;
    // In this action the items appear after the first half: with a last frame of 20 they are
    // hidden up to frame 11.
    if (bHiddenKind && m_Action.code == 407 && m_Action.kind == 4 && m_nFrame <= m_nFrameLast / 2 + 1)
        return true;
    const int partCount = g_Player_Manager.GetPartCount(this, 1);
    // Slots 2 and 3 have no matrix of their own. They follow the last of slots 0 and 1 that was
    // not skipped, or hand 0 if both were.
    plat::Matrix4 mat = m_matHand[0];
    for (int s = 0; s < 4; ++s) {
        int item = st.held[s];
        if (item < 0 || item >= Player_Manager::kItemModelCount)
            continue;
        const int type = RenderItemAttr(item, CItemModel::kAttrType);
        const int sub = RenderItemAttr(item, CItemModel::kAttrSubType);
        // Job-8 players do not show their type-3 class-15 items.
        if (GetJob() == 8 && type == 3 && RenderItemAttr(item, CItemModel::kAttrClass) == 15)
            continue;
        if (s < 2)
            mat = m_matHand[s];
        // A copy, so the effect's offset is not added again for a slot that reuses mat.
        plat::Matrix4 at = mat;
        if (IsUniteLinked() && m_pUniteEffect != nullptr) {
            at.m[3][0] += m_pUniteEffect->matWorld.m[3][0];
            at.m[3][1] += m_pUniteEffect->matWorld.m[3][1];
            at.m[3][2] += m_pUniteEffect->matWorld.m[3][2];
        }
        // Held items are numbered behind the body parts: with 6 parts, slot 2 asks for mesh 8.
        int mesh = g_Player_Manager.GetPartMesh(this, partCount + s);
        // Worn kinds sit on the body: while in use they take the character's own matrix instead of
        // the hand's.
        const bool bWorn = ((model == 0 || model == 1) && type == 1 && sub == 3) ||
                           ((model == 3 || model == 4) && type == 0 && sub == 0);
        if (bWorn) {
            if (IsHeldItemSheathed(s)) {
                item = g_Player_Manager.FindTwinItemModel(item);
                if (item == -1)
                    return false;
                // The mesh looked up before belongs to the original item, not to its twin.
                mesh = -1;
            } else {
                at = m_matWorld;
            }
        }
        PartPasses passes;
        passes.On(*this, item);
        g_Player_Manager.DrawItemModel(m_bPC, at, item, mesh, -1, 0);
        passes.Off();
    }
    return true;
}

// Bit i of each mask stands for part i. Posed parts are split into shared ones, taken from another
// character, and own ones written here.
void CCharacter::RenderRingParts(int parts, int model, uint32_t shown, uint32_t posed,
                                 const uint32_t* vertices, const CharMaterial& mtrl, float alpha) {
    // Parts another character in this pose put into the ring are drawn from
    // there; where the ring started anew since, they are posed and staged
    // here after all.
    uint32_t shared = posed & m_nSharedParts;
    // Cleared at once, so the shared places serve this one drawing only.
    m_nSharedParts = 0;
    const auto poseHere = [&](uint32_t bits) {
        for (int i = 0; i < parts; ++i)
            if ((bits & (1u << i)) != 0) {
                float mx = 0.0f, my = 0.0f;
                SkinPart(i, m_PoseKey[1], m_PoseKey[2], false, mx, my);
            }
    };
    if (shared != 0 && !TakeSharedParts(shared)) {
        poseHere(shared);
        shared = 0;
    }
    // With parts 0 to 2 posed and part 1 shared, own holds parts 0 and 2.
    uint32_t own = posed & ~shared;
    // If staging fails, each own part is still drawn, writing its positions itself in
    // DrawPartVertices.
    bool bStaged = own == 0 || StagePartPositions(own, vertices);
    // Offered to others only once the positions are really in the ring.
    if (own != 0 && bStaged)
        ShareStagedParts(own);
    // Asked a second time because the staging in between may have voided the places found before.
    if (shared != 0 && !TakeSharedParts(shared)) {
        // The staging started the ring anew.
        poseHere(shared);
        bStaged = StagePartPositions(posed, vertices);
        // All posed parts were staged together just now, so all of them count as own.
        own = posed;
        shared = 0;
    }
    for (int i = 0; i < parts; ++i)
        if ((shown & (1u << i)) != 0)
            DrawPart(i, model, mtrl, alpha,
                     ((shared & (1u << i)) != 0) || (bStaged && (own & (1u << i)) != 0));
}

// Works out material and place, draws parts, items, shadow and trail in that order, and counts the
// character last.
void CCharacter::Render(int /*nMode*/, int /*nIndex*/) {
    if (g_pDevice == nullptr)
        return;
    const int model = GetModelIndex();
    // A copy of the first part's material serves the whole body, so light and fading do not alter
    // the stored one.
    CharMaterial mtrl = m_PartMtrl[0];
    if (!IsSceneTintOverride())
        g_GameRules.BlendLightKey(mtrl, -1.0f);
    // Comes after the light key, so that the alpha it returns is the one finally used.
    mtrl.diffuse.a = GetDrawAlpha(mtrl.diffuse.a);
    const float alpha = mtrl.diffuse.a;

    const NpcInfo* npc = RenderNpcInfo(*this);
    plat::Matrix4 world;
    if (npc != nullptr && (npc->race == -4 || npc->race == -5)) {
        world = GetSummonRenderMatrix();
        if (world.m[3][3] == -1.0f)
            return;
    } else {
        world = GetRenderMatrix();
    }
    g_pDevice->SetTransform(plat::kTransformWorld, world);
    // Set before the shadow pass, which leaves at once without it.
    m_bDrawn = 1;

    // A model with more parts than slots (horses) draws its first six. Their
    // posed positions go into the ring together.
    const int parts = std::min(g_Player_Manager.GetPartCount(this, 1), static_cast<int>(kParts));
    uint32_t shown = 0, posed = 0;
    uint32_t vertices[kParts] = {};
    for (int i = 0; i < parts; ++i) {
        if (m_nPartItem[i] == -1 || !g_Player_Manager.IsPartShown(this, i))
            continue;
        // Shown holds the visible parts, posed only those whose positions go through the ring. A
        // part in shown alone is still handed to DrawPart.
        shown |= 1u << i;
        const int count = PosedPartVertexCount(i, model);
        if (count > 0) {
            posed |= 1u << i;
            vertices[i] = static_cast<uint32_t>(count);
        }
    }
    // Parts skinned by the device need no ring, so the staging is skipped; static NPCs take the
    // other way.
    if (m_bGpuPose && !(!m_bPC && model == 3)) {
        for (int i = 0; i < parts; ++i)
            if ((shown & (1u << i)) != 0)
                DrawPart(i, model, mtrl, alpha);
    } else {
        RenderRingParts(parts, model, shown, posed, vertices, mtrl, alpha);
    }

    // The parts may have left hair or black material on the device, so the body's is set again for
    // the items.
    g_pDevice->SetMaterial(mtrl);
    g_Player_Manager.DrawRestItem(this, alpha);
    g_Player_Manager.DrawPoseItem(this);
    if (IsPlayerNotResting() && !DrawHeldItems(alpha))
        return;

    RenderShadowPass();
    RenderDashTrail(mtrl);
    ++s_nDrawnCount;
}

// Interrupts the scene to draw the shadow map and resumes it after. View and projection are put
// back, while the world matrix stays at identity, so later draws must set their own.
void CCharacter::RenderShadowPass() {
    if (!IsRenderWorld() || !m_bDrawn)
        return;
    // The own character keeps its own entry rules.
    CMyCharacter* own = this == &g_Pc.m_MyCharacter ? &g_Pc.m_MyCharacter : nullptr;
    const auto renderMap = [&] {
        if (own != nullptr)
            own->RenderShadowMap();
        else
            RenderShadowMap();
    };
    if (!m_Shadow.IsMade()) {
        // Nothing to draw into: only the blob shadow of setting 1 is placed.
        renderMap();
        return;
    }
    // The kept parts are drawn before the scene ends.
    FlushPartQueue();
    plat::GfxDevice& d = *g_pDevice;
    plat::Matrix4 view, projection;
    d.GetTransform(plat::kTransformView, view);
    d.GetTransform(plat::kTransformProjection, projection);
    d.SetTransform(plat::kTransformView, plat::Matrix4::Identity());
    d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    // The map is drawn between EndScene and BeginScene, and presets 32 and 33 are set on either
    // side of it.
    d.EndScene();
    d.SetTexture(0, nullptr);
    g_Map.SetRenderPreset(32);
    d.SetVertexShader(plat::kFvfMeshVertex);
    renderMap();
    d.BeginScene();
    g_Map.SetRenderPreset(33);
    d.SetTransform(plat::kTransformView, view);
    d.SetTransform(plat::kTransformProjection, projection);
}

// Draws up to five earlier poses of a running dash, older ones fainter. It skins straight into its
// own draws, without the queue.
bool CCharacter::RenderDashTrail(const CharMaterial& mtrl) {
    if (!m_bPC || m_Action.code != 377 || g_SkillManager.GetSkillActionFlag(m_Action.skill) != 1 ||
        m_nFrame < 2)
        return false;
    const int parts = std::min(g_Player_Manager.GetPartCount(this, 1), static_cast<int>(kParts));
    // GetRenderMatrix reads m_matWorld, and the poses below use another fraction, so both members
    // are borrowed and put back at the end.
    const plat::Matrix4 savedWorld = m_matWorld;
    const float savedFrac = m_fFrac;
    g_Map.SetRenderPreset(34);
    // At frame 8 this runs over keys 3 to 7; at frame 2 only key 1 is left.
    for (int k = std::max(1, m_nFrame - 5); k <= m_nFrame - 1; ++k) {
        plat::Matrix4 world = savedWorld;
        if (RenderIsDashSkill(m_Action.skill)) {
            // The copy for key 3 at frame 8 lies 5 steps behind the character and the one for key
            // 7 a single step.
            const float back = static_cast<float>(m_nFrame - k);
            world.m[3][0] -= m_Action.step[0] * back;
            world.m[3][2] -= m_Action.step[2] * back;
            world.m[3][1] =
                g_Map.GetTerrainHeight(plat::WorldCell(world.m[3][0]), plat::WorldCell(world.m[3][2]));
        }
        m_matWorld = world;
        g_pDevice->SetTransform(plat::kTransformWorld, GetRenderMatrix());
        // Every bone anew at the half-key pose.
        std::memset(m_bBoneDone, 0, sizeof(m_bBoneDone));
        m_fFrac = 0.5f;
        CharMaterial faded = mtrl;
        // At frame 8 the alpha runs from 3 / 8 * 0.5, about 0.19, to 7 / 8 * 0.5, about 0.44.
        faded.diffuse.a = static_cast<float>(k) / static_cast<float>(m_nFrame) * 0.5f;
        g_pDevice->SetMaterial(faded);
        for (int i = 0; i < parts; ++i) {
            if (m_nPartItem[i] == -1 || !g_Player_Manager.IsPartShown(this, i))
                continue;
            float mx = 0.0f, my = 0.0f;
            // Poses between keys k - 1 and k, halfway by the fraction set above.
            SkinPart(i, k - 1, k, false, mx, my);
            (void)DrawPartVertices(i, GetModelIndex());
        }
    }
    // The bones stay marked: the next pose puts them back to identity.
    m_matWorld = savedWorld;
    m_fFrac = savedFrac;
    g_Map.SetRenderPreset(30);
    return true;
}
