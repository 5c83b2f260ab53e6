#pragma once

#include "platform/GfxTypes.h"
#include "platform/MathTypes.h"
#include "world/BoundingBox.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CPackFile;

// A texture cycle of one mesh: up to five texture numbers shown in turn.
struct TextureCycle {
    int32_t nMesh;
    int32_t nPosition; // -1 before the first step
    int32_t nTexture[5];
    int32_t nCount; // 1..5
};

// A particle or billboard attached to a model, the same in the file.
#pragma pack(push, 1)
struct ObjectAttachment {
    int32_t nType;
    int32_t nUnused;
    float vOffset[3];
};
#pragma pack(pop)
static_assert(sizeof(ObjectAttachment) == 20);

// The head of a ".fnx_obj" file and its mesh entries.
#pragma pack(push, 1)
struct ObjectFileHead {
    int32_t nLastKey;
    float fSecondsPerKey;
    float vSkipped[3];
    float vSecond[3];
    float fBox[6];
    int32_t nAnimation;
    int32_t nMeshCount;
};
struct ObjectFileMesh {
    int32_t nMesh;
    int32_t nKeyType;
    int32_t nTextureSlot;
    float fMaterial[17]; // diffuse, ambient, specular, emissive, power
    uint8_t flags[4];
};
struct ObjectFileCycle {
    int32_t nMesh;
    int32_t nCount;
    int32_t nSlot[5];
};
#pragma pack(pop)
static_assert(sizeof(ObjectFileHead) == 64);
static_assert(offsetof(ObjectFileHead, fBox) == 32);
static_assert(sizeof(ObjectFileMesh) == 84);
static_assert(sizeof(ObjectFileCycle) == 28);

// One instance of a map-object model: its placement, animation phase and
// fades.
class CMapObjectPart {
public:
    CMapObjectPart() { Init(); }
    // Identity matrices, scale 1, key 0, clocks at the system timer, not
    // visible, light and fade states 2, no attachments.
    void Init();
    // Frees the cycles and attachment copies, then Init.
    void Destroy();
    // The placement as it is.
    void SetMatrix(const plat::Matrix4& matrix);
    // The placement with its uniform scale (from the determinant) and its
    // turn about the vertical axis.
    void SetTransform(const plat::Matrix4& matrix);
    // The placement raised by 0.5.
    void SetMatrixRaised(const plat::Matrix4& matrix);

    std::vector<TextureCycle> m_Cycles;
    std::vector<ObjectAttachment> m_Particles;
    std::vector<ObjectAttachment> m_Billboards;
    plat::Matrix4 m_matBase;
    plat::Matrix4 m_matWorld;
    plat::Matrix4 m_matYaw;
    plat::GfxMaterial m_Material;
    float m_fScale;
    uint8_t m_bHasYaw;
    int32_t m_nCurrentKey;
    float m_fKeyFraction;
    int32_t m_nKeyClock;
    int32_t m_nSoundClock;
    uint8_t m_bVisible;
    float m_fDistance;
    uint8_t m_byLightState;
    int32_t m_nLightFadeEnd;
    uint8_t m_bParticlesAttached;
    uint8_t m_bBillboardsAttached;
    uint8_t m_byFadeState;
    int32_t m_nFadeEnd;
};

// One model read from a ".fnx_obj" file and its instances. The mesh and
// texture numbers inside index the owner's resource records.
class CMapObject {
public:
    static constexpr int32_t kMaxTextureTable = 10;
    static constexpr int32_t kMaxCycleTextures = 5;
    static constexpr int32_t kSelectionMarker = 1024;

    CMapObject() { Clear(); }
    CMapObject(const CMapObject&) = delete;
    CMapObject& operator=(const CMapObject&) = delete;

    // The empty state: no instances (count 1), no meshes, not loaded.
    void Clear();
    // Reads the model at the pack path into m_nPartCount instances; bFixedPhase
    // 0 starts each instance at a random key. False when the member does not
    // open or breaks the file's bounds (counts past the bytes present, a
    // texture table above 10, a cycle of other than 1..5 textures, a texture
    // slot outside 0..9); the object then stays empty.
    bool Load(const char* pszPath, int bFixedPhase);
    // The same from an open member (pszPath names it in the log).
    bool LoadFrom(CPackFile& file, int bFixedPhase, const char* pszPath);
    // Frees the instances and the per-mesh lists, then Clear.
    void Destroy();
    // The instance, null outside the instances.
    CMapObjectPart* GetPart(int nIndex) const;

    // Per frame (MapObjectFrame.cpp), main thread.
    // The instance's material: the light key of the mood, the light fades,
    // the alpha of the distance rule and the see-through fade.
    void LightPart(CMapObjectPart& part) const;
    // Attaches the particle systems (billboards) of the visible instances
    // within 1500 and detaches those of the others.
    void UpdateParticles();
    void UpdateBillboards();
    // The draw (MapObjectDraw.cpp), main thread. DrawPart: the instance by
    // the level of detail of the distance rule; DrawAllParts: every visible
    // instance, all meshes.
    void DrawPart(int nPart);
    void DrawAllParts();
    // One mesh of one instance: texture, animation, light and the draw.
    void DrawMesh(CMapObjectPart& part, int nMesh);
    // The world matrix of a mesh moved by its own keys (the selection
    // marker's holds its last key).
    void AnimateMesh(CMapObjectPart& part, int nMesh);
    void AnimateSelectionMesh(CMapObjectPart& part, int nMesh);
    // The vertices of a mesh posed by the object's animation, one bone a
    // vertex, written into the mesh's vertex buffer.
    void SkinMesh(CMapObjectPart& part, int nMesh);
    // Draws this model's first mesh facing the camera as the far model of
    // the placed object's instance.
    void DrawFarModel(const CMapObject& placed, const CMapObjectPart& part);
    // Skinned meshes hold at most this many vertices.
    static constexpr int kMaxSkinnedVertices = 2560;
    static constexpr int kGuildFlagObject = 755;

    // True when a mesh has flag byte 1 set.
    bool HasFlaggedMesh() const;
    // The bounding box at a visible instance in the world: once per mesh,
    // or once.
    void DrawPartBounds(const CMapObjectPart& part);
    void DrawPartBox(const CMapObjectPart& part, int nKey);

    float m_vVector[3];
    std::unique_ptr<CMapObjectPart[]> m_pParts;
    int32_t m_nPartCount;
    int32_t m_nMeshCount;
    std::vector<int32_t> m_MeshTexture;
    std::vector<std::array<uint8_t, 4>> m_MeshFlags;
    plat::GfxMaterial m_Material;
    std::vector<int32_t> m_MeshNumber;
    std::vector<int32_t> m_MeshKeyType;
    int32_t m_nAnimation;
    int32_t m_nSoundInterval; // milliseconds
    int32_t m_nSound;
    int32_t m_nDistanceRule;
    uint8_t m_byLightRule;
    uint8_t m_bKeyAnimation;
    float m_fKeyDuration; // milliseconds per key
    int32_t m_nLastKey;
    float m_fBox[6];
    float m_vSecond[3];
    uint8_t m_bLoaded;
    int32_t m_nId; // the object number, set by the owner before the load
    CBoundingBox m_BoundingBox;
};
