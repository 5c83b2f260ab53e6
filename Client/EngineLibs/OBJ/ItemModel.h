#pragma once

#include "platform/GfxBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CResMesh;

// A material as item model files and the drawing code hold it: diffuse,
// ambient, specular and emissive colours (r, g, b, a) and the specular power.
struct ItemMaterial {
    float diffuse[4];
    float ambient[4];
    float specular[4];
    float emissive[4];
    float power;
};
static_assert(sizeof(ItemMaterial) == 68);

// A ".fnx_itm" file.
#pragma pack(push, 1)
struct ItemModelFile {
    int32_t nMesh;
    ItemMaterial material;
    int32_t nTexture;
    int32_t nExtra;
};
#pragma pack(pop)
static_assert(sizeof(ItemModelFile) == 80);

// An item model: the mesh, texture and material of an equipped, dropped or
// flying item and the attributes of its "chr\\ITEM_ATTR.dat" row. The mesh
// and texture numbers are what the file says: character table indices for
// character item models, NPC numbers for NPC item models.
class CItemModel {
public:
    // Attribute numbers (bytes of the attribute row).
    static constexpr int kAttrKind = 0;
    static constexpr int kAttrGroup = 1;
    static constexpr int kAttrVariant = 2;
    static constexpr int kAttrClass = 3;
    static constexpr int kAttrType = 4; // also what decides the own vertex buffer
    static constexpr int kAttrSubType = 5;
    static constexpr int kAttrNumber = 6; // 255: none
    static constexpr int kAttrRange = 7;
    static constexpr int kAttrExtra = 8;
    static constexpr int kAttrFlag = 9;
    static constexpr int kAttrCount = 10;
    static constexpr size_t kMaxPath = 63;

    CItemModel() { Init(); }
    CItemModel(const CItemModel&) = delete;
    CItemModel& operator=(const CItemModel&) = delete;

    // Not loaded, no mesh or texture (-1), no buffer, attributes cleared.
    void Init();
    // Releases the vertex buffer, then Init.
    void Release();

    // Reads the ".fnx_itm" file at the pack path. With bCreateBuffer 1 an
    // item of type 0, 1, 3 or 9 also gets a vertex buffer of its own, copied
    // from its character mesh's vertex copy. False when already loaded, when
    // the member does not open or holds less than a whole file (logged).
    // pMeshes are the character meshes of the owner (null: those of
    // g_Player_Manager).
    bool Load(const char* pszPath, int bCreateBuffer, const CResMesh* pMeshes = nullptr);
    // The same from a file image in memory (pszName names it in the log).
    bool LoadFromMemory(const uint8_t* pData, size_t nSize, int bCreateBuffer, const char* pszName,
                        const CResMesh* pMeshes = nullptr);
    // Items of these types are drawn from a buffer of their own.
    bool IsRigidType() const;

    // All attributes 0, number 255, value 0.
    void ClearAttributes() {
        for (uint8_t& a : m_Attr)
            a = 0;
        m_Attr[kAttrNumber] = 255;
        m_nValue = 0;
    }

    uint8_t m_bLoaded = 0;
    int32_t m_nMesh = -1;    // mesh number, -1 none
    int32_t m_nTexture = -1; // texture number, -1 none
    int32_t m_nExtra = 0;    // last value of the file, kept
    ItemMaterial m_Material = {};
    uint8_t m_Attr[kAttrCount];
    int32_t m_nValue;
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB; // 32-byte vertices, types 0, 1, 3 and 9
};
