// Skeletal animation: the pose of a character for the current frame, skinned
// on the processor, its shadow camera and the matrices of held items.
#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "world/Map.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Twelve bytes are three floats, matching the position-only format the ring is created with and
// the byte offsets StagePartPositions locks.
constexpr uint32_t kPartBufferBytes = CCharacter::kPartRingVertices * 12;

// One float more than the vertices need: a posed vertex is stored as four
// floats, the fourth overwritten by the next vertex.
float g_SkinnedPositions[CCharacter::kParts][CCharacter::kMaxPartVertices * 3 + 1];
// Null until AnimateSkeleton first runs with a device, and again after ReleaseSharedPartBuffers;
// StagePartPositions returns false while it is null.
std::unique_ptr<plat::GfxVertexBuffer> g_pPartRing;
// Where in the ring the next posed vertices go, and where each part's last
// ones went.
uint32_t g_nPartRingNext = 0;
// Counted in vertices, not bytes. A part's entry is replaced whenever any character stages or
// shares that part, so it must be read before the next character does so.
uint32_t g_nPartRingLast[CCharacter::kParts] = {};
// One bit per mesh keeps SkinPart from writing the same error line again on every frame.
std::bitset<Player_Manager::kMeshCount> g_OversizedLogged;
// The meshes whose vertex buffer a part draw made (dropped with the rings).
std::vector<int> g_PartMeshBuffersMade;
// How often the ring started at its front: places in it from before are gone.
uint32_t g_nPartRingStarts = 0;
// The vertices and indices of the part meshes skinned by the device, all
// in one buffer each (made anew when a mesh joins), so that draws of other
// meshes change no buffer: each mesh's place in them by mesh.
struct SkinStore {
    // Sized once for all meshes on the first request, so pointers handed out by PartSkinPlace stay
    // good while further meshes join, until the whole store is replaced.
    std::vector<CCharacter::SkinPlace> places;
    std::vector<CCharacter::SkinVertex> vertices;
    std::vector<uint16_t> indices;
    std::unique_ptr<plat::GfxVertexBuffer> vb;
    std::unique_ptr<plat::GfxIndexBuffer> ib;
    // Set when PartSkinPlace appends a mesh, cleared by SetSkinStore only after both buffers hold
    // the new contents.
    bool bChanged = false;
};
SkinStore g_SkinStore;

// The poses met this frame with their bones, and the places in the ring of
// the part meshes posed in them (a few of each are kept).
struct PoseShare {
    struct Pose {
        // Animation index, frame, next frame and the bit pattern of the blend fraction, as
        // AnimateSkeleton fills them. Poses match only when the fraction is equal to the last bit.
        int32_t key[4];
        uint32_t boneCount;
        std::vector<plat::Matrix4> bones;
    };
    struct Part {
        int32_t key[4];
        int mesh;
        uint32_t first;
        // The value of g_nPartRingStarts when the vertices were placed. Once the ring has started
        // over, FindPart no longer returns the entry, because its vertices may have been
        // overwritten.
        uint32_t ringStart;
    };
    // The limits bound the linear searches below. When a list is full, further poses or places are
    // just not recorded, and the characters in them do their own work.
    static constexpr size_t kPoses = 64;
    static constexpr size_t kPartPlaces = 384;
    bool bOpen = false; // within a characters pass
    // A character remembers the pass it was animated in, so one last animated in an earlier pass
    // can neither offer nor take places in this one.
    uint32_t pass = 0;  // grows with every pass
    std::vector<Pose> poses;
    std::vector<Part> parts;
    static bool Same(const int32_t* a, const int32_t* b) {
        return std::memcmp(a, b, 4 * sizeof(int32_t)) == 0;
    }
    // The pointer lasts until poses grows or is cleared. AnimateSkeleton adds a pose only when
    // this search returned null, so it never holds a pointer across its own push.
    const Pose* FindPose(const int32_t* key) const {
        for (const Pose& p : poses)
            if (Same(p.key, key))
                return &p;
        return nullptr;
    }
    const Part* FindPart(const int32_t* key, int mesh) const {
        for (const Part& p : parts)
            if (p.mesh == mesh && p.ringStart == g_nPartRingStarts && Same(p.key, key))
                return &p;
        return nullptr;
    }
};
PoseShare g_PoseShare;

// Whether posed positions may come from another character's place in the
// ring: on GL, where no one reads a part's own posed positions afterwards.
bool SharesPartPositions() {
    return g_pDevice != nullptr && g_pDevice->Backend() == plat::GfxBackend::Gl;
}

// Four floats that the compiler keeps in one vector register.
typedef float Float4 __attribute__((vector_size(16)));

// Called for each animated character, but does work only while there is a device and no ring, so
// the ring comes back by itself after a release.
void CreatePartBuffers() {
    if (g_pDevice == nullptr || g_pPartRing != nullptr)
        return;
    (void)g_pDevice->CreateVertexBuffer(kPartBufferBytes, plat::kUsageDynamic | plat::kUsageWriteOnly,
                                        plat::kFvfXyz, plat::GfxPool::Default, g_pPartRing);
}

// During these skills PoseHeldItem places the item at terrain height instead of at the character's
// own height.
bool IsHeightSkill(int nSkill) {
    for (int s : {5, 15, 32, 50, 82, 262, 361, 403})
        if (s == nSkill)
            return true;
    return false;
}

// An index outside the models, such as -1 for an empty slot, gives -1, which equals none of the
// types or subtypes tested here. The attribute number itself is not checked.
int ItemAttr(int nModel, int nAttr) {
    if (nModel < 0 || nModel >= Player_Manager::kItemModelCount)
        return -1;
    return g_Player_Manager.m_ItemModels[nModel].m_Attr[nAttr];
}

int ItemType(int nModel) {
    return ItemAttr(nModel, CItemModel::kAttrType);
}

int ItemSubtype(int nModel) {
    return ItemAttr(nModel, CItemModel::kAttrSubType);
}

// Model-index bit masks of the sheath rows.
constexpr uint8_t kModels01 = 0x03;
// Bit n stands for model index n: 0x07 covers models 0, 1 and 2, and 0x18 covers 3 and 4.
constexpr uint8_t kModels012 = 0x07;
constexpr uint8_t kModels34 = 0x18;

// A row of the sheath matrices: models, slot (main hand or the others), the
// item's type (-1 any; bTypeNot: any type but this) and subtypes (bit mask),
// then yaw, pitch, roll, an optional translation and the 0.93 scaling.
struct SheathRow {
    uint8_t models;
    bool bMain;
    int nType;
    bool bTypeNot;
    // Bit n admits subtype n. A row with kAnySubtype skips the subtype test altogether, so it also
    // admits a subtype of -1.
    uint32_t subtypes;
    float ypr[3];
    bool bTranslate;
    float tr[3];
    bool bScale;
};

constexpr uint32_t kAnySubtype = 0xFFFFFFFFu;
// n must lie in 0 to 31, as a wider or negative shift is undefined; SheathMatrix checks the range
// before calling it with an item's subtype.
constexpr uint32_t Sub(int n) {
    return 1u << n;
}

// The first matching row wins, so rows for single subtypes must stand before the kAnySubtype row
// of the same models and slot. For model 3's main hand, subtype 2 takes its own row, while subtype
// 4 passes all four single rows and ends at the general one. Some cases have no row, such as the
// main hand of model 2, and get the identity.
constexpr SheathRow kSheathRows[] = {
    {kModels01, true, -1, false, Sub(1), {0.7f, 2.8f, 1.25f}, true, {-0.5f, 2.0f, 0.5f}, true},
    {kModels01, true, -1, false, kAnySubtype, {1.09f, -0.5f, 1.56f}, false, {}, false},
    {kModels34, true, -1, false, Sub(1), {0.3f, 0.95f, 1.6f}, false, {}, true},
    {kModels34, true, -1, false, Sub(2), {0.1f, 1.0f, -4.1f}, false, {}, true},
    {kModels34, true, -1, false, Sub(3), {0.1f, -0.3f, 2.1f}, false, {}, false},
    {kModels34, true, -1, false, Sub(5), {0.0f, -0.4f, 2.1f}, false, {}, false},
    {kModels34, true, -1, false, kAnySubtype, {1.09f, -0.5f, 1.56f}, false, {}, false},
    {kModels012, false, 1, false, Sub(2), {3.0f, -0.85f, -0.29f}, true, {0.2f, 3.23f, 0.14f}, false},
    {kModels012, false, 1, false, Sub(3), {-0.26f, -0.88f, 0.78f}, false, {}, false},
    {kModels012, false, 1, true, kAnySubtype, {-1.85f, 0.76f, -1.09f}, false, {}, false},
    {kModels34, false, 0, true, kAnySubtype, {-1.85f, 0.76f, -1.09f}, false, {}, false},
    {kModels34, false, 0, false, Sub(3), {1.5f, -1.0f, 0.9f}, false, {}, false},
};

// Sheathed bones by model index: the main hand's and the other slots'.
constexpr int kSheathBoneMain[5] = {49, 60, 0, 39, 41};
// Both tables have five entries; GetHeldItemBone checks the model index against 0 to 4 before
// reading them.
constexpr int kSheathBoneOther[5] = {51, 62, 32, 37, 43};

} // namespace

// Searches kSheathRows from the top and builds the matrix of the first row that fits. An unknown
// model or a case without a row gives the identity, which leaves the item as the bone places it.
// PoseHeldItem multiplies the result in front of the bone's matrix.
plat::Matrix4 CCharacter::SheathMatrix(int nModelIndex, bool bMainSlot, int nType, int nSubtype) {
    if (nModelIndex < 0 || nModelIndex > 4)
        return plat::Matrix4::Identity();
    for (const SheathRow& r : kSheathRows) {
        if (!(r.models & (1u << nModelIndex)) || r.bMain != bMainSlot)
            continue;
        // Skips when the type comparison equals the negation flag. For a row of type 1 with
        // bTypeNot, an item of type 1 gives true == true and is skipped, while type 0 gives false
        // == true and stays. Without bTypeNot the two outcomes swap.
        if (r.nType >= 0 && ((nType == r.nType) == r.bTypeNot))
            continue;
        // The range test comes before the shift, so a subtype of -1 rejects the row instead of
        // shifting by a negative count.
        if (r.subtypes != kAnySubtype && (nSubtype < 0 || nSubtype > 31 || !(r.subtypes & Sub(nSubtype))))
            continue;
        plat::Matrix4 m = plat::RotationYawPitchRoll(r.ypr[0], r.ypr[1], r.ypr[2]);
        if (r.bTranslate)
            m = plat::Multiply(m, plat::Translation(r.tr[0], r.tr[1], r.tr[2]));
        // Scaling comes after the translation and so shrinks the offset too: in the first row 2.0
        // along y becomes 1.86.
        if (r.bScale)
            m = plat::Multiply(m, plat::Scaling(0.93f, 0.93f, 0.93f));
        return m;
    }
    return plat::Matrix4::Identity();
}

// Picks the bone an item hangs on: by model table when sheathed, from the player manager for a
// non-player, from the hold bones in the player state otherwise. It returns -1 when there is none,
// which BlendBone rejects, so PoseHeldItem then leaves the matrix alone.
int CCharacter::GetHeldItemBone(int nSlot, bool bSheathed) const {
    const CCharacter& c = *this;
    const int model = c.GetModelIndex();
    if (bSheathed) {
        if (model < 0 || model > 4)
            return -1;
        return nSlot == 0 ? kSheathBoneMain[model] : kSheathBoneOther[model];
    }
    if (!c.m_bPC)
        return g_Player_Manager.GetAttachBone(&c, nSlot);
    if (c.m_pPcState == nullptr)
        return -1;
    const CharPcState& st = *c.m_pPcState;
    // An item of subtype 2 in slot 1 hangs on the first hold bone, the one slot 0 uses; any other
    // item there takes the second.
    if (nSlot == 1)
        return ItemSubtype(st.held[1]) == 2 ? st.holdBone[0] : st.holdBone[1];
    return st.holdBone[0];
}

// Points into one array shared by all characters, three floats per vertex. The contents last only
// until the next character poses the same part.
float* CCharacter::SkinnedPositions(int nPart) {
    return nPart >= 0 && nPart < kParts ? g_SkinnedPositions[nPart] : nullptr;
}

bool CCharacter::s_bGpuSkinning = true;

// Needs both the switch and a device that can do it. AnimateSkeleton asks again for each pose, so
// changing the switch takes effect at a character's next animation.
bool CCharacter::SkinsOnGpu() {
    return s_bGpuSkinning && g_pDevice != nullptr && g_pDevice->SkinsOnGpu();
}

// Gives a mesh's place in the shared store, appending the mesh on first use. Null can be temporary
// (no device, mesh not loaded) or lasting (bRefused), and a refusal holds until the store is
// released. Appending changes only the copies in memory; SetSkinStore sends them to the device.
const CCharacter::SkinPlace* CCharacter::PartSkinPlace(int nMesh) {
    if (nMesh < 0 || nMesh >= Player_Manager::kMeshCount || g_pDevice == nullptr)
        return nullptr;
    SkinStore& store = g_SkinStore;
    if (store.places.empty())
        store.places.resize(Player_Manager::kMeshCount);
    SkinPlace& place = store.places[static_cast<size_t>(nMesh)];
    // A stored mesh has at least one vertex, so a nonzero count marks a place already filled.
    if (place.nVertices != 0)
        return &place;
    if (place.bRefused)
        return nullptr;
    const CResMesh& mesh = g_Player_Manager.m_Meshes[nMesh];
    // Not a refusal: no flag is set, so a later call tries again once the mesh has loaded.
    if (!mesh.m_bLoaded || mesh.m_pIB == nullptr)
        return nullptr;
    // A mesh without its copy (an unskinned one) takes its buffer's.
    std::vector<plat::MeshVertex> kept;
    const std::vector<plat::MeshVertex>* vertices = &mesh.m_Vertices;
    if (mesh.m_Vertices.empty() && mesh.m_pVB != nullptr) {
        mesh.m_pVB->WithBytes([&](const std::vector<uint8_t>& bytes, uint64_t) {
            // The division drops an incomplete vertex at the end, and the copy below is sized by
            // whole vertices.
            kept.resize(bytes.size() / sizeof(plat::MeshVertex));
            std::memcpy(kept.data(), bytes.data(), kept.size() * sizeof(plat::MeshVertex));
        });
        vertices = &kept;
    }
    const size_t count = vertices->size();
    // Three indices per face; a negative face count becomes 0 and is refused below.
    const size_t indexCount = static_cast<size_t>(std::max(mesh.m_Header.nFaceCount, 0)) * 3;
    std::vector<uint16_t> indices(indexCount);
    bool bRead = false;
    mesh.m_pIB->WithBytes([&](const std::vector<uint8_t>& bytes, uint64_t) {
        // A buffer shorter than the face count calls for leaves bRead false, so the mesh is
        // refused rather than read past its end.
        if (bytes.size() >= indexCount * sizeof(uint16_t)) {
            std::memcpy(indices.data(), bytes.data(), indexCount * sizeof(uint16_t));
            bRead = true;
        }
    });
    // Every index within the mesh's vertices, the store within a buffer.
    const size_t total = store.vertices.size() + count;
    // A 16-bit index reaches 65536 vertices at most, and the vertex store may not pass 64 MiB.
    // With 100 vertices an index of 99 passes and 100 refuses the mesh, since it would reach into
    // the vertices of the next mesh in the store.
    if (!bRead || count == 0 || indexCount == 0 || count > 65536 ||
        total * sizeof(SkinVertex) > (64u << 20) ||
        std::any_of(indices.begin(), indices.end(), [count](uint16_t n) { return n >= count; })) {
        place.bRefused = true;
        return nullptr;
    }
    // Indices are kept relative to their own mesh, and this offset is given to SetIndices at the
    // draw. If the store holds 300 vertices when a mesh joins, its index 5 reads vertex 305.
    place.nFirstVertex = static_cast<uint32_t>(store.vertices.size());
    place.nVertices = static_cast<uint32_t>(count);
    place.nFirstIndex = static_cast<uint32_t>(store.indices.size());
    place.nFaces = static_cast<uint32_t>(indexCount / 3);
    // The bone number travels as a float behind each vertex. A vertex with no entry in the bone
    // list gets -1, meaning no bone.
    for (size_t v = 0; v < count; ++v)
        store.vertices.push_back({(*vertices)[v], v < mesh.m_VertexBones.size()
                                                      ? static_cast<float>(mesh.m_VertexBones[v])
                                                      : -1.0f});
    store.indices.insert(store.indices.end(), indices.begin(), indices.end());
    store.bChanged = true;
    return &place;
}

// Binds the shared buffers for a draw of the mesh at this place, remaking them first if a mesh has
// joined since the last upload. The place must come from PartSkinPlace. False means nothing was
// bound.
bool CCharacter::SetSkinStore(const SkinPlace& place) {
    SkinStore& store = g_SkinStore;
    if (g_pDevice == nullptr || store.vertices.empty())
        return false;
    plat::GfxDevice& d = *g_pDevice;
    if (store.bChanged || store.vb == nullptr || store.ib == nullptr) {
        // Both buffers are remade together, because a joining mesh lengthens vertices and indices
        // alike.
        store.vb.reset();
        store.ib.reset();
        const auto vertexBytes = static_cast<uint32_t>(store.vertices.size() * sizeof(SkinVertex));
        const auto indexBytes = static_cast<uint32_t>(store.indices.size() * sizeof(uint16_t));
        void* p = nullptr;
        if (plat::Failed(d.CreateVertexBuffer(vertexBytes, plat::kUsageWriteOnly, plat::kFvfMeshVertex,
                                              plat::GfxPool::Managed, store.vb)) ||
            plat::Failed(store.vb->Lock(0, 0, &p))) {
            store.vb.reset();
            return false;
        }
        std::memcpy(p, store.vertices.data(), vertexBytes);
        (void)store.vb->Unlock();
        if (plat::Failed(d.CreateIndexBuffer(indexBytes, plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                             plat::GfxPool::Managed, store.ib)) ||
            plat::Failed(store.ib->Lock(0, 0, &p))) {
            store.ib.reset();
            return false;
        }
        std::memcpy(p, store.indices.data(), indexBytes);
        (void)store.ib->Unlock();
        // Reached only when both uploads worked. After a failure on the way the flag stays set or
        // a buffer stays null, so the next call builds them again.
        store.bChanged = false;
    }
    // The stride is that of SkinVertex, mesh vertex plus bone number, not that of the plain mesh
    // vertex.
    d.SetStreamSource(0, store.vb.get(), sizeof(SkinVertex));
    // No separate position stream here: the store holds unposed positions, which the device moves
    // by the bones.
    d.SetPositionStream(nullptr, 0);
    d.SetIndices(store.ib.get(), place.nFirstVertex);
    d.SetVertexShader(plat::kFvfMeshVertex);
    return true;
}

// Drops the shared device buffers and forgets all places and refusals, so pointers from
// PartSkinPlace must not be used afterwards. Of the mesh vertex buffers only those recorded by
// PartMeshBuffer are released. The posed positions in g_SkinnedPositions stay.
void CCharacter::ReleaseSharedPartBuffers() {
    g_SkinStore = SkinStore{};
    g_pPartRing.reset();
    for (const int nMesh : g_PartMeshBuffersMade)
        g_Player_Manager.m_Meshes[nMesh].m_pVB.reset();
    g_PartMeshBuffersMade.clear();
    g_nPartRingNext = 0;
    std::memset(g_nPartRingLast, 0, sizeof(g_nPartRingLast));
}

// Reserves a run of vertices and returns its first index. A run is never split: with 100 places
// left, 100 vertices still fit at the end, while 101 start again at 0. A bad part number or a run
// longer than the ring returns 0 and reserves nothing.
uint32_t CCharacter::TakePartRing(int nPart, uint32_t nVertices) {
    if (nPart < 0 || nPart >= kParts || nVertices > kPartRingVertices)
        return 0;
    uint32_t& next = g_nPartRingNext;
    // next never exceeds the ring's size, so this unsigned subtraction cannot wrap around, as
    // adding nVertices to next might.
    if (nVertices > kPartRingVertices - next) {
        FlushPartQueue(); // the kept parts read the ring as it is
        next = 0;         // from the front again: the device gives the buffer a new store
        ++g_nPartRingStarts;
    }
    g_nPartRingLast[nPart] = next;
    next += nVertices;
    return g_nPartRingLast[nPart];
}

uint32_t CCharacter::LastPartRingVertex(int nPart) {
    return nPart >= 0 && nPart < kParts ? g_nPartRingLast[nPart] : 0;
}

// Copies the posed positions of the chosen parts into the ring back to back, under a single lock.
// nVertices is indexed by part number, not by position among the chosen bits. The parts must have
// been posed by SkinPart for this character, since the source array is shared. All counts are
// checked before any space is taken.
bool CCharacter::StagePartPositions(uint32_t nPartBits, const uint32_t* nVertices) {
    uint64_t total = 0;
    int first = -1;
    for (int i = 0; i < kParts; ++i) {
        if ((nPartBits & (1u << i)) == 0)
            continue;
        if (nVertices[i] > static_cast<uint32_t>(kMaxPartVertices))
            return false;
        total += nVertices[i];
        if (first < 0)
            first = i;
    }
    if (g_pPartRing == nullptr || first < 0 || total > kPartRingVertices)
        return false;
    const auto count = static_cast<uint32_t>(total);
    // The whole run is taken in the name of the first part; the loop below then records where each
    // part really begins. If it starts at 400 and parts 0 and 2 have 100 and 50 vertices, part 0
    // gets 400 and part 2 gets 500.
    uint32_t at = TakePartRing(first, count);
    void* p = nullptr;
    if (!plat::Succeeded(g_pPartRing->Lock(at * 12, count * 12, &p)))
        return false;
    auto* out = static_cast<uint8_t*>(p);
    for (int i = 0; i < kParts; ++i) {
        if ((nPartBits & (1u << i)) == 0)
            continue;
        std::memcpy(out, g_SkinnedPositions[i], size_t{nVertices[i]} * 12);
        out += size_t{nVertices[i]} * 12;
        g_nPartRingLast[i] = at;
        at += nVertices[i];
    }
    (void)g_pPartRing->Unlock();
    return true;
}

// Starts a pass in which characters in the same pose share bones and posed parts. The raised pass
// number invalidates what characters remember from earlier passes.
void CCharacter::OpenPoseShare() {
    g_PoseShare.bOpen = true;
    ++g_PoseShare.pass;
    g_PoseShare.poses.clear();
    g_PoseShare.parts.clear();
}

// The pass number stays as it is, so a character animated in this pass still matches it; that is
// why the sharing methods test bOpen as well.
void CCharacter::ClosePoseShare() {
    g_PoseShare.bOpen = false;
    g_PoseShare.poses.clear();
    g_PoseShare.parts.clear();
}

// Offers this character's parts to later ones in the same pose. It must follow StagePartPositions,
// because it records the places that method left in g_nPartRingLast, and m_PoseKey must come from
// this pass.
void CCharacter::ShareStagedParts(uint32_t nPartBits) {
    if (!SharesPartPositions() || !g_PoseShare.bOpen || m_nSharedPass != g_PoseShare.pass)
        return;
    for (int i = 0; i < kParts; ++i) {
        if ((nPartBits & (1u << i)) == 0 || g_PoseShare.parts.size() >= PoseShare::kPartPlaces)
            continue;
        const int mesh = g_Player_Manager.GetPartMesh(this, i);
        // The first place recorded for a pose and mesh is kept; a second copy would hold the same
        // positions.
        if (g_PoseShare.FindPart(m_PoseKey, mesh) != nullptr)
            continue;
        PoseShare::Part part{{m_PoseKey[0], m_PoseKey[1], m_PoseKey[2], m_PoseKey[3]},
                             mesh,
                             g_nPartRingLast[i],
                             g_nPartRingStarts};
        g_PoseShare.parts.push_back(part);
    }
}

// Makes the places AnimateSkeleton found for shared parts the current ones, as if this character
// had staged them. It returns false and changes nothing if the ring has started over since,
// because those vertices may be gone. m_nSharedFirst is filled only for bits set in
// m_nSharedParts, so nPartBits must stay within them.
bool CCharacter::TakeSharedParts(uint32_t nPartBits) {
    if (m_nSharedRingStart != g_nPartRingStarts || !g_PoseShare.bOpen || m_nSharedPass != g_PoseShare.pass)
        return false;
    for (int i = 0; i < kParts; ++i)
        if ((nPartBits & (1u << i)) != 0)
            g_nPartRingLast[i] = m_nSharedFirst[i];
    return true;
}

// All parts live in the one ring, so the part number is only checked for range; LastPartRingVertex
// tells where in it a part begins.
plat::GfxVertexBuffer* CCharacter::SharedPartBuffer(int nPart) {
    return nPart >= 0 && nPart < kParts ? g_pPartRing.get() : nullptr;
}

// Returns the mesh's vertex buffer, making it from the copy in memory if it has none. The result
// is null without a device, without vertices or when creation fails; a failure leaves nothing
// recorded, so the next call tries again.
plat::GfxVertexBuffer* CCharacter::PartMeshBuffer(int nMesh) {
    if (nMesh < 0 || nMesh >= Player_Manager::kMeshCount)
        return nullptr;
    CResMesh& mesh = g_Player_Manager.m_Meshes[nMesh];
    if (mesh.m_pVB != nullptr || g_pDevice == nullptr || mesh.m_Vertices.empty())
        return mesh.m_pVB.get();
    // Made once: only the positions change from pose to pose.
    const auto bytes = static_cast<uint32_t>(mesh.m_Vertices.size() * sizeof(plat::MeshVertex));
    void* p = nullptr;
    if (plat::Failed(g_pDevice->CreateVertexBuffer(bytes, plat::kUsageWriteOnly, plat::kFvfMeshVertex,
                                                   plat::GfxPool::Managed, mesh.m_pVB)) ||
        plat::Failed(mesh.m_pVB->Lock(0, 0, &p))) {
        mesh.m_pVB.reset();
        return nullptr;
    }
    std::memcpy(p, mesh.m_Vertices.data(), bytes);
    (void)mesh.m_pVB->Unlock();
    // Lets ReleaseSharedPartBuffers drop exactly the buffers made here and leave those that came
    // from elsewhere.
    g_PartMeshBuffersMade.push_back(nMesh);
    return mesh.m_pVB.get();
}

// Not a plain query: during action 403 in its first phase it moves m_nFrame from 20 or later back
// to 12, so the animation loops over that stretch. Code that must not disturb the frame calls
// PlaysForward instead.
bool CCharacter::IsPlayingForward() {
    if (m_bPC && m_Action.code == 403 && m_Action.firstPhase == 1 && m_nFrame >= 20)
        m_nFrame = 12;
    return PlaysForward();
}

// Only a player can play backwards: in action 351 always, and in action 407 for kind 4 without
// state flag 4 or kind 5 without state flag 1.
bool CCharacter::PlaysForward() const {
    if (!m_bPC)
        return true;
    switch (m_Action.code) {
    case 351:
        return false;
    case 407:
        if (m_Action.kind == 4)
            return HasStateFlag(4);
        if (m_Action.kind == 5)
            return HasStateFlag(1);
        return true;
    default:
        return true;
    }
}

// Returns the frame to blend towards. It does not advance the animation, but it does turn the
// not-started value -1 into frame 0 and may loop the frame through IsPlayingForward, so m_nFrame
// has to be read after this call.
int CCharacter::GetNextFrame() {
    if (m_nFrame == -1) {
        m_nFrame = 0;
        return m_Action.firstPhase ? 1 : 0;
    }
    // Kept as its own statement because it may change m_nFrame, and the order in which call
    // arguments are evaluated is not fixed.
    const bool forward = IsPlayingForward();
    return NextFrameOf(m_nFrame, forward);
}

// Steps one frame without changing the character. Backwards it stops at 0. Forwards past the last
// frame it wraps to 0 in the first phase and otherwise stays: with last frame 10, frame 10 leads
// to 0 or to 10.
int CCharacter::NextFrameOf(int nFrame, bool bForward) const {
    if (nFrame == -1)
        return m_Action.firstPhase ? 1 : 0;
    int next = nFrame + (bForward ? 1 : -1);
    if (next == -1)
        next = 0;
    if (next > m_nFrameLast)
        next = m_Action.firstPhase ? 0 : nFrame;
    return next;
}

// Returns the key at nFrame and sets k1 to the key at nNext. Frames beyond the keys are clamped:
// with 12 keys, frame 12 reads key 11. On null k1 is left untouched, so the result must be tested
// before k1 is used.
const AniKey* CCharacter::BoneKeys(int nAni, int nBone, int nFrame, int nNext, const AniKey*& k1) const {
    if (nAni < 0 || nAni >= Player_Manager::kAniCount)
        return nullptr;
    const CResAni& ani = g_Player_Manager.m_Anis[nAni];
    const size_t count = std::min<size_t>({ani.m_nBoneCount, ani.m_Bones.size(), kBones});
    if (nBone < 0 || static_cast<size_t>(nBone) >= count)
        return nullptr;
    const std::vector<AniKey>& keys = ani.m_Bones[static_cast<size_t>(nBone)].keys;
    if (keys.empty())
        return nullptr;
    const int last = static_cast<int>(keys.size()) - 1;
    k1 = &keys[static_cast<size_t>(std::clamp(nNext, 0, last))];
    return &keys[static_cast<size_t>(std::clamp(nFrame, 0, last))];
}

namespace {

// The bone's matrix from its turn q and the position between the keys by t.
void SetBoneMatrix(const plat::Quat& q, const AniKey& k0, const AniKey& k1, float t, plat::Matrix4& mOut) {
    // The rotation fills the whole matrix, so the position row has to be written after it.
    // Positions blend linearly: px going from 2 to 4 with t 0.25 gives 2.5.
    mOut = plat::RotationFromQuat(q);
    mOut.m[3][0] = k0.px + (k1.px - k0.px) * t;
    mOut.m[3][1] = k0.py + (k1.py - k0.py) * t;
    mOut.m[3][2] = k0.pz + (k1.pz - k0.pz) * t;
}

// The bones of animation nAni (0 when there is none).
uint32_t AniBoneCount(int nAni) {
    if (nAni < 0 || nAni >= Player_Manager::kAniCount)
        return 0;
    const CResAni& ani = g_Player_Manager.m_Anis[nAni];
    // The smallest of the three, so any bone number below it is valid in the animation's list and
    // in the kBones-sized arrays alike.
    return static_cast<uint32_t>(
        std::min<size_t>({ani.m_nBoneCount, ani.m_Bones.size(), CCharacter::kBones}));
}

// The bones below nCount not yet blended in this pose, listed in pTodo and
// marked done; their count.
int TakePendingBones(uint8_t* pDone, uint32_t nCount, uint8_t* pTodo) {
    // Bones are marked before they are blended, so the caller must pass the list to BlendBones at
    // once; otherwise their old matrices would count as current.
    int n = 0;
    for (uint32_t b = 0; b < nCount; ++b)
        if (!pDone[b]) {
            pDone[b] = 1;
            pTodo[n++] = static_cast<uint8_t>(b);
        }
    return n;
}

// One pass: each vertex by its bone's matrix, a bone outside the animation
// leaving the vertex where it is. With kShadow also the largest |x / z| and
// |y / z| of the moved vertices in the shadow camera s, without a division
// per vertex.
template <bool kShadow>
void SkinVertices(const plat::MeshVertex* src, const int32_t* bones, size_t count, uint32_t boneCount,
                  const plat::Matrix4* mats, float* __restrict out, const plat::Matrix4& s, float& fMaxX,
                  float& fMaxY) {
    static const plat::Matrix4 kUnmoved = plat::Matrix4::Identity();
    Float4 s0, s1, s2, s3;
    // memcpy loads the rows without requiring the matrices to be aligned to 16 bytes.
    std::memcpy(&s0, s.m[0], sizeof s0);
    std::memcpy(&s1, s.m[1], sizeof s1);
    std::memcpy(&s2, s.m[2], sizeof s2);
    std::memcpy(&s3, s.m[3], sizeof s3);
    typedef int32_t Int4 __attribute__((vector_size(16)));
    // Clearing the top bit of a float makes it positive, so one AND takes the absolute value of
    // all four lanes.
    const Int4 kAbs{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    // Starts from the caller's values, so the maxima run on over all parts of the character.
    float maxX = fMaxX, maxY = fMaxY;
    for (size_t v = 0; v < count; ++v) {
        // As an unsigned number a bone of -1 becomes the largest value, so the single comparison
        // with boneCount catches negative numbers as well.
        const auto b = static_cast<uint32_t>(bones[v]);
        const plat::Matrix4& m = b < boneCount ? mats[b] : kUnmoved;
        Float4 r0, r1, r2, r3;
        std::memcpy(&r0, m.m[0], sizeof r0);
        std::memcpy(&r1, m.m[1], sizeof r1);
        std::memcpy(&r2, m.m[2], sizeof r2);
        std::memcpy(&r3, m.m[3], sizeof r3);
        // The same sums in the same order as x * m00 + y * m10 + z * m20 + m30.
        const Float4 p = Float4{src[v].x, src[v].x, src[v].x, src[v].x} * r0 +
                         Float4{src[v].y, src[v].y, src[v].y, src[v].y} * r1 +
                         Float4{src[v].z, src[v].z, src[v].z, src[v].z} * r2 + r3;
        std::memcpy(out + v * 3, &p, sizeof p);
        if constexpr (kShadow) {
            // |(x, y, z)| in the shadow camera, each x * s0i + y * s1i + z * s2i + s3i.
            Float4 q = Float4{p[0], p[0], p[0], p[0]} * s0 + Float4{p[1], p[1], p[1], p[1]} * s1 +
                       Float4{p[2], p[2], p[2], p[2]} * s2 + s3;
            q = reinterpret_cast<Float4>(reinterpret_cast<Int4>(q) & kAbs);
            // All three are absolute values, so sx > maxX * sz says the same as sx / sz > maxX.
            // With maxX 0.5, sx 3 and sz 4, 3 exceeds 2 and maxX becomes 0.75. A depth of zero is
            // left out, as are vertices that follow no bone of the animation.
            const float sx = q[0], sy = q[1], sz = q[2];
            // Rare once the maxima have grown.
            if ((sx > maxX * sz || sy > maxY * sz) && sz != 0.0f && b < boneCount) {
                if (sx > maxX * sz)
                    maxX = sx / sz;
                if (sy > maxY * sz)
                    maxY = sy / sz;
            }
        }
    }
    fMaxX = maxX;
    fMaxY = maxY;
}

} // namespace

uint32_t CCharacter::PoseBoneCount() const {
    return AniBoneCount(m_nAniIdx);
}

// Blends one bone into mOut without touching m_matBone or the done marks, so it works for any
// frame. When the bone has no keys or does not exist it returns false and leaves mOut alone.
bool CCharacter::BlendBone(int nAni, int nBone, int nFrame, int nNext, float t, plat::Matrix4& mOut) const {
    const AniKey* k1 = nullptr;
    const AniKey* k0 = BoneKeys(nAni, nBone, nFrame, nNext, k1);
    if (k0 == nullptr)
        return false;
    SetBoneMatrix(
        plat::SlerpPolynomial({k0->qx, k0->qy, k0->qz, k0->qw}, {k1->qx, k1->qy, k1->qz, k1->qw}, t), *k0,
        *k1, t, mOut);
    return true;
}

void CCharacter::BlendBones(const uint8_t* pBones, int nCount, int nFrame, int nNext) {
    // Four bones at a time, their turns blended side by side.
    for (int i = 0; i < nCount; i += 4) {
        // The last group may be short: six bones make one group of four and one of two. Its spare
        // lanes get the neutral turn on both sides, and their results are not stored.
        const int n = std::min(4, nCount - i);
        const AniKey* k0[4] = {};
        const AniKey* k1[4] = {};
        plat::Quat a[4], b[4], q[4];
        for (int j = 0; j < 4; ++j) {
            const AniKey* p0 = j < n ? BoneKeys(m_nAniIdx, pBones[i + j], nFrame, nNext, k1[j]) : nullptr;
            k0[j] = p0;
            a[j] = p0 != nullptr ? plat::Quat{p0->qx, p0->qy, p0->qz, p0->qw}
                                 : plat::Quat{0.0f, 0.0f, 0.0f, 1.0f};
            b[j] = p0 != nullptr ? plat::Quat{k1[j]->qx, k1[j]->qy, k1[j]->qz, k1[j]->qw} : a[j];
        }
        plat::SlerpPolynomial4(a, b, m_fFrac, q);
        for (int j = 0; j < n; ++j) {
            plat::Matrix4& m = m_matBone[pBones[i + j]];
            // A bone without keys stays where it is.
            if (k0[j] == nullptr)
                m = plat::Matrix4::Identity();
            else
                SetBoneMatrix(q[j], *k0[j], *k1[j], m_fFrac, m);
        }
    }
}

// Poses one part into g_SkinnedPositions. Only the first part of a pose finds pending bones; later
// parts, or a pose copied from another character, find them all marked. With bShadow it also
// widens fMaxX and fMaxY, from which AnimateSkeleton fits the shadow projection.
void CCharacter::SkinPart(int nPart, int nFrame, int nNext, bool bShadow, float& fMaxX, float& fMaxY) {
    const int meshIdx = g_Player_Manager.GetPartMesh(this, nPart);
    if (meshIdx < 0 || meshIdx >= Player_Manager::kMeshCount)
        return;
    const CResMesh& mesh = g_Player_Manager.m_Meshes[meshIdx];
    // Vertices beyond the shorter list are not posed, since each needs both a position and a bone
    // number.
    const size_t count = std::min(mesh.m_Vertices.size(), mesh.m_VertexBones.size());
    if (count > static_cast<size_t>(kMaxPartVertices)) {
        if (!g_OversizedLogged.test(static_cast<size_t>(meshIdx))) {
            g_OversizedLogged.set(static_cast<size_t>(meshIdx));
            ErrorLogPrintf("mesh %d: %zu vertices are more than a part can pose", meshIdx, count);
        }
        return;
    }
    if (m_nAniIdx < 0 || m_nAniIdx >= Player_Manager::kAniCount)
        return;
    const CResAni& ani = g_Player_Manager.m_Anis[m_nAniIdx];
    if (!ani.m_bLoaded)
        return;
    const uint32_t boneCount = AniBoneCount(m_nAniIdx);
    const plat::MeshVertex* src = mesh.m_Vertices.data();
    const int32_t* bones = mesh.m_VertexBones.data();

    // The animation's bones not yet blended in this pose, before the
    // vertices (the first part posed blends them all).
    uint8_t todo[kBones];
    if (const int pending = TakePendingBones(m_bBoneDone, boneCount, todo); pending > 0)
        BlendBones(todo, pending, nFrame, nNext);

    float* __restrict out = g_SkinnedPositions[nPart];
    if (bShadow)
        SkinVertices<true>(src, bones, count, boneCount, m_matBone, out, m_matShadowViewProj, fMaxX, fMaxY);
    else
        SkinVertices<false>(src, bones, count, boneCount, m_matBone, out, m_matShadowViewProj, fMaxX, fMaxY);
}

// Poses an item that bends with the body, writing into the vertex buffer of the item model itself.
// That buffer is common to everyone with the item and holds the pose of whoever was written last.
void CCharacter::SkinWornItem(int nSlot, int nFrame, int nNext) {
    const int item = GetHeldItem(nSlot);
    if (item < 0 || item >= Player_Manager::kItemModelCount)
        return;
    plat::GfxVertexBuffer* vb = g_Player_Manager.m_ItemModels[item].m_pVB.get();
    const int partCount = g_Player_Manager.GetPartCount(this, 1);
    // The player manager numbers the item meshes after the body parts, so slot 0 comes right after
    // the last part.
    const int meshIdx = g_Player_Manager.GetPartMesh(this, partCount + nSlot);
    if (vb == nullptr || meshIdx < 0 || meshIdx >= Player_Manager::kMeshCount)
        return;
    const CResMesh& mesh = g_Player_Manager.m_Meshes[meshIdx];
    const size_t count = std::min({mesh.m_Vertices.size(), mesh.m_VertexBones.size(),
                                   static_cast<size_t>(vb->Length() / sizeof(plat::MeshVertex))});
    void* p = nullptr;
    if (count == 0 || !plat::Succeeded(vb->Lock(0, 0, &p)))
        return;
    // Each bone blended once (the parts of this pose have blended most).
    const uint32_t boneCount = AniBoneCount(m_nAniIdx);
    uint8_t todo[kBones];
    if (const int pending = TakePendingBones(m_bBoneDone, boneCount, todo); pending > 0)
        BlendBones(todo, pending, nFrame, nNext);
    const AniBone* aniBones = boneCount > 0 ? g_Player_Manager.m_Anis[m_nAniIdx].m_Bones.data() : nullptr;
    auto* dst = static_cast<plat::MeshVertex*>(p);
    for (size_t v = 0; v < count; ++v) {
        // The whole vertex is copied and written back, but only its position is moved by the bone.
        plat::MeshVertex out = mesh.m_Vertices[v];
        // A bone outside the animation or without keys leaves the vertex.
        const auto b = static_cast<uint32_t>(mesh.m_VertexBones[v]);
        if (b < boneCount && !aniBones[b].keys.empty()) {
            const plat::Vec4 q = plat::Transform({out.x, out.y, out.z}, m_matBone[b]);
            out.x = q.x;
            out.y = q.y;
            out.z = q.z;
        }
        dst[v] = out;
    }
    (void)vb->Unlock();
}

// The order of the tests matters. An item of type 3 and subtype 4 counts as sheathed in every
// state, and model 2 without state flag 4 is settled before the drawing action is looked at.
bool CCharacter::IsHeldItemSheathed(int nSlot) const {
    const int item = GetHeldItem(nSlot);
    if (ItemType(item) == 3 && ItemSubtype(item) == 4)
        return true;
    if (GetModelIndex() == 2 && !HasStateFlag(4))
        return true;
    if (HasStateFlag(1))
        return true;
    // The item changes place partway through the action. With state flag 4 the action plays
    // forwards and frames 0 to 3 are sheathed. Without it a player's action runs backwards, so the
    // item stays in hand down to frame 5 and is sheathed from 4.
    if (m_Action.code == 407 && m_Action.kind == 4)
        return m_nFrame < (HasStateFlag(4) ? 4 : 5);
    return !HasStateFlag(4);
}

// Poses the character for this frame, in a fixed order: frame pair, shadow camera, bones, parts,
// shadow projection, held items. Each step uses what the one before left in the members. It
// returns false only when no animation is set; a non-player of model 3 returns true with nothing
// posed.
bool CCharacter::AnimateSkeleton() {
    if (!m_bPC && GetModelIndex() == 3)
        return true;
    if (m_nAniIdx == -1)
        return false;
    CreatePartBuffers();
    UpdateFrameEffects();

    // Must come before m_nFrame is read below, because it can change it.
    const int next = GetNextFrame();
    const int frame = m_nFrame;

    // Doubles two particular frame times. The doubled values match neither test, so repeating this
    // on every frame does not slow the animation further.
    if (!m_bPC && HasConditionCode(354)) {
        if (m_fFrameTime == 84.0f)
            m_fFrameTime = 168.0f;
        else if (m_fFrameTime == 68.0f)
            m_fFrameTime = 136.0f;
    }

    plat::Vec3 light{};
    const bool bShadow = g_App.m_Settings.sShadow == 2 && g_Player_Manager.GetShadowLightOffset(this, light);
    float fMaxX = 0.0f, fMaxY = 0.0f;
    if (bShadow) {
        const plat::Vec3 pos{m_matWorld.m[3][0], m_matWorld.m[3][1], m_matWorld.m[3][2]};
        m_matShadowView = plat::LookAtLH(plat::Add(light, pos), pos, {0.0f, 1.0f, 0.0f});
        // Holds scale, world and view but no projection: SkinVertices measures the character's
        // extent with it, and the projection is fitted to that after the parts are posed.
        m_matShadowViewProj =
            plat::Multiply(plat::Multiply(plat::Scaling(m_vScale[0], m_vScale[1], m_vScale[2]), m_matWorld),
                           m_matShadowView);
    }

    // Every bone is blended anew (a bone's matrix is read only once blended),
    // unless another character took this pose this frame.
    std::memset(m_bBoneDone, 0, sizeof(m_bBoneDone));
    // The fraction is taken as raw bits so that the key can be compared byte by byte.
    const int32_t key[4] = {m_nAniIdx, frame, next, static_cast<int32_t>(std::bit_cast<uint32_t>(m_fFrac))};
    std::memcpy(m_PoseKey, key, sizeof(key));
    m_nSharedParts = 0;
    // Remembered so that TakeSharedParts can tell whether the ring started over between this
    // search and the draw.
    m_nSharedRingStart = g_nPartRingStarts;
    m_nSharedPass = g_PoseShare.pass;
    const uint32_t boneCount = AniBoneCount(m_nAniIdx);
    const PoseShare::Pose* pose = g_PoseShare.bOpen ? g_PoseShare.FindPose(key) : nullptr;
    // The shared bones are copied into this character's own array and marked done, so nothing
    // below blends them again.
    if (pose != nullptr && pose->boneCount == boneCount && pose->bones.size() == boneCount) {
        std::memcpy(m_matBone, pose->bones.data(), boneCount * sizeof(plat::Matrix4));
        std::memset(m_bBoneDone, 1, boneCount);
    }
    const bool bSharePositions = SharesPartPositions();
    // On the device every bone goes to the program; no part is posed here.
    m_bGpuPose = !bShadow && SkinsOnGpu() ? 1 : 0;
    // With a shadow the processor poses the parts even if the device could, because the shadow
    // projection needs the measured extents.
    if (m_bGpuPose) {
        uint8_t todo[kBones];
        if (const int pending = TakePendingBones(m_bBoneDone, boneCount, todo); pending > 0)
            BlendBones(todo, pending, frame, next);
    }

    const int partCount = std::min(g_Player_Manager.GetPartCount(this, 1), static_cast<int>(kParts));
    const bool bModel2Pc = m_bPC && GetModelIndex() == 2;
    for (int i = 0; i < partCount; ++i) {
        if (!g_Player_Manager.IsPartShown(this, i))
            continue;
        const int tex = g_Player_Manager.GetPartTexture(this, i);
        uint8_t bHorse = 0;
        g_Player_Manager.MarkHorseItem(g_Player_Manager.GetPartItem(this, i), bHorse);
        // The texture is requested before any of the shortcuts below, so parts posed on the device
        // or shared get their flag as well. The horse mark travels in the bits above the low byte.
        m_PartFlag[i].m_byValue = g_Player_Manager.RequestTexture(m_bPC | (bHorse << 8), tex) ? 1 : 0;
        if (m_bGpuPose)
            continue;
        // The last part of a model 2 player is posed like the others but does not widen the
        // shadow's extent.
        const bool bPartShadow = bShadow && !(bModel2Pc && i == partCount - 1);
        // A part whose extent must be measured is never shared, since a shared part is not gone
        // through vertex by vertex here.
        if (bSharePositions && pose != nullptr && !bPartShadow) {
            if (const PoseShare::Part* part =
                    g_PoseShare.FindPart(key, g_Player_Manager.GetPartMesh(this, i))) {
                m_nSharedParts |= 1u << i;
                m_nSharedFirst[i] = part->first;
                continue;
            }
        }
        SkinPart(i, frame, next, bPartShadow, fMaxX, fMaxY);
    }
    // Only a complete pose is kept. If no part was skinned, the bones may still be unblended, and
    // sharing them would hand stale matrices to the next character.
    if (g_PoseShare.bOpen && pose == nullptr && boneCount > 0 &&
        g_PoseShare.poses.size() < PoseShare::kPoses &&
        std::all_of(m_bBoneDone, m_bBoneDone + boneCount, [](uint8_t b) { return b != 0; }))
        g_PoseShare.poses.push_back({{key[0], key[1], key[2], key[3]},
                                     boneCount,
                                     std::vector<plat::Matrix4>(m_matBone, m_matBone + boneCount)});

    if (bShadow) {
        // The two scale entries are then replaced so that the farthest vertex lands at 0.96, just
        // inside the edge at 1. With fMaxX 0.5 the entry becomes 1.92, and 0.5 * 1.92 is 0.96. If
        // nothing was measured the plain perspective stays.
        m_matShadowProj = plat::PerspectiveFovLH(0.7853982f, 1.3f, 1.0f, 1000.0f);
        if (fMaxX > 0.0f)
            m_matShadowProj.m[0][0] = 0.96f / fMaxX;
        if (fMaxY > 0.0f)
            m_matShadowProj.m[1][1] = 0.96f / fMaxY;
    }

    if (m_bPC && m_pPcState != nullptr) {
        for (int s = 0; s < 4; ++s) {
            const int item = m_pPcState->held[s];
            if (item < 0 || item >= Player_Manager::kItemModelCount)
                continue;
            // An item whose texture request does not succeed is passed over, and its hand matrix
            // keeps the value it had.
            if (!g_Player_Manager.RequestTexture(1, g_Player_Manager.m_ItemModels[item].m_nTexture))
                continue;
            const bool sheathed = IsHeldItemSheathed(s);
            const int model = GetModelIndex();
            const int type = ItemType(item), sub = ItemSubtype(item);
            // These items bend with the body and are skinned vertex by vertex while in use.
            // Sheathed, they are placed by one matrix like any other item.
            const bool worn = !sheathed && (((model == 0 || model == 1) && type == 1 && sub == 3) ||
                                            ((model == 3 || model == 4) && type == 0 && sub == 0));
            if (worn)
                SkinWornItem(s, frame, next);
            else
                PoseHeldItem(s, sheathed, frame, next);
        }
        const uint8_t pose = m_pPcState->flags[9];
        if (pose == 1 || pose == 2)
            PoseHeldItem(4, false, frame, next);
    }
    return true;
}

// Builds the matrix that carries an item from its own space to the world: sheath offset if any,
// base matrix of the bone, the bone's turn and position, character scale, character rotation, then
// world position. The order of the multiplications is the order in which they act.
void CCharacter::PoseHeldItem(int nSlot, bool bSheathed, int nFrame, int nNext) {
    const int bone = GetHeldItemBone(nSlot, bSheathed);
    plat::Matrix4 r;
    if (!BlendBone(m_nAniIdx, bone, nFrame, nNext, m_fFrac, r))
        return;
    const int model = GetModelIndex();
    // Chooses the motion whose base matrix fits the way the item is held. For model 1, main
    // subtype 1 gives 61 whatever the off hand holds; failing that, off-hand subtype 2 gives 64,
    // and anything else 60. Models above 2 look only at the main hand, where subtype 2 gives 95.
    int baseMotion = 0;
    if (!bSheathed) {
        if (!m_bPC) {
            baseMotion = 3;
        } else {
            const int mainSub = ItemSubtype(GetHeldItem(0));
            const int offSub = ItemSubtype(GetHeldItem(1));
            if (model >= 0 && model <= 2)
                baseMotion = mainSub == 1 ? 61 : offSub == 2 ? 64 : 60;
            else
                baseMotion = mainSub == 1 ? 61 : mainSub == 2 ? 95 : 60;
        }
    }
    // The position is taken out before the product and written back after it, so the base matrix
    // contributes only its rotation part and its own position is dropped.
    const plat::Vec3 t{r.m[3][0], r.m[3][1], r.m[3][2]};
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
    plat::Matrix4 m = plat::Multiply(g_Player_Manager.GetBoneBaseMatrix(this, baseMotion, bone), r);
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
    // Applied with the bone's position already in place, so the distance from the character's
    // origin scales along with the item.
    m = plat::Multiply(m, plat::Scaling(m_vScale[0], m_vScale[1], m_vScale[2]));
    // Going through a quaternion brings in only the character's turn; the world position is added
    // separately below, and not at all while the character is linked.
    m = plat::Multiply(m, plat::RotationFromQuat(plat::QuatFromRotation(m_matWorld)));
    if (!IsUniteLinked()) {
        const float wx = m_matWorld.m[3][0], wz = m_matWorld.m[3][2];
        m.m[3][0] += wx;
        m.m[3][2] += wz;
        if (IsHeightSkill(m_Action.skill))
            m.m[3][1] += g_Map.GetTerrainHeight(plat::WorldCell(wx), plat::WorldCell(wz));
        else
            m.m[3][1] += m_matWorld.m[3][1];
    }
    if (bSheathed) {
        const int item = GetHeldItem(nSlot);
        // Multiplied in front, so the sheath offset acts in the item's own space before the bone
        // moves it.
        m = plat::Multiply(SheathMatrix(model, nSlot == 0, ItemType(item), ItemSubtype(item)), m);
    }
    const int hand = (m_bPC && nSlot == 1) ? 1 : nSlot == 4 ? 2 : 0;
    m_matHand[hand] = m;
}

// With nFrame -1 the matrix follows the current blended pose; any other value gives that exact key
// frame.
bool CCharacter::GetBoneMatrix(int nCode, plat::Matrix4& mOut, int nFrame) const {
    return BoneWorldMatrix(g_Player_Manager.GetAttachBone(this, nCode), mOut, nFrame);
}

// For codes 0 to 3 the bone number comes from the given model kind, while animation, base matrix
// and placing remain this character's own. Other codes use the character's own bone.
bool CCharacter::GetBoneMatrixOfModel(int nCode, plat::Matrix4& mOut, int nModelKind, int nFrame) const {
    int bone = g_Player_Manager.GetAttachBone(this, nCode);
    if (nCode >= 0 && nCode <= 3) {
        const ChrModelInfo* info = g_Player_Manager.GetNpcModelInfo(nModelKind);
        if (info == nullptr)
            return false;
        bone = info->m_nAttachBone[nCode];
    }
    return BoneWorldMatrix(bone, mOut, nFrame);
}

// Places a bone in the world much as PoseHeldItem does, but with a fixed base motion and always at
// the character's full world position. Bone 0 is refused along with negative numbers. mOut is
// written only on success.
bool CCharacter::BoneWorldMatrix(int bone, plat::Matrix4& mOut, int nFrame) const {
    if (m_nAniIdx == -1 || bone <= 0)
        return false;
    int frame = nFrame, next = nFrame;
    float t = 0.0f;
    if (nFrame == -1) {
        // Being const, it treats a not-started animation as frame 0 without storing that, and asks
        // PlaysForward, which leaves the frame alone.
        frame = std::max(m_nFrame, 0);
        next = NextFrameOf(m_nFrame, PlaysForward());
        t = m_fFrac;
    }
    plat::Matrix4 r;
    if (!BlendBone(m_nAniIdx, bone, frame, next, t, r))
        return false;
    const plat::Vec3 tr{r.m[3][0], r.m[3][1], r.m[3][2]};
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
    mOut = plat::Multiply(g_Player_Manager.GetBoneBaseMatrix(this, m_bPC ? 60 : 3, bone), r);
    mOut.m[3][0] = tr.x;
    mOut.m[3][1] = tr.y;
    mOut.m[3][2] = tr.z;
    mOut = plat::Multiply(mOut, plat::Scaling(m_vScale[0], m_vScale[1], m_vScale[2]));
    mOut = plat::Multiply(mOut, plat::RotationFromQuat(plat::QuatFromRotation(m_matWorld)));
    mOut.m[3][0] += m_matWorld.m[3][0];
    mOut.m[3][1] += m_matWorld.m[3][1];
    mOut.m[3][2] += m_matWorld.m[3][2];
    return true;
}

// For skill 182 the point is moved three units down the world's x axis, whichever way the
// character faces.
bool CCharacter::GetBoneMatrixAdjusted(int nCode, plat::Matrix4& mOut, int nSkill, int nFrame) const {
    if (!GetBoneMatrix(nCode, mOut, nFrame))
        return false;
    if (nSkill == 182)
        mOut.m[3][0] -= 3.0f;
    return true;
}

// The stored matrix is the one AnimateSkeleton last posed for the item. An item of type 3 and
// subtype 4 always counts as sheathed, so its matrix would point to the sheathed place; the hand
// bone is used instead, as it is for an empty hand.
void CCharacter::GetMainHandMatrix(plat::Matrix4& mOut) const {
    const int item = GetHeldItem(0);
    if (item != -1 && !(ItemType(item) == 3 && ItemSubtype(item) == 4)) {
        mOut = m_matHand[0];
        return;
    }
    GetBoneMatrix(0, mOut);
}

// Without state flag 4 the off-hand item may be sheathed, so the hand bone is used. It is used for
// type 1 and subtype 3 as well, because SkinWornItem can handle that item and writes no hand
// matrix.
void CCharacter::GetOffHandMatrix(plat::Matrix4& mOut) const {
    const int item = GetHeldItem(1);
    if (item != -1 && HasStateFlag(4) && !(ItemType(item) == 1 && ItemSubtype(item) == 3)) {
        mOut = m_matHand[1];
        return;
    }
    GetBoneMatrix(1, mOut);
}
