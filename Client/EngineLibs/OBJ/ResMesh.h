#pragma once

#include "EngineLibs/OBJ/AniKey.h"
#include "platform/GfxBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The header of a ".msh" file.
struct MeshFileHeader {
    int32_t nVertexCount;
    int32_t nFaceCount;
    int32_t nReserved[3];
    int32_t nKeyCount;
};
static_assert(sizeof(MeshFileHeader) == 24);

// A mesh read from a ".msh" file: its vertices (position, normal, one texture
// coordinate), the bone of each vertex, its triangles in an index buffer and,
// by key type, keys of its own motion. Records live in fixed arrays of their
// owners and are loaded before anything draws them.
class CResMesh {
public:
    // Key types.
    static constexpr int32_t kKeysNone = 0;
    static constexpr int32_t kKeysRotPos = 1;
    static constexpr int32_t kKeysSkinned = 2; // vertices rewritten every frame on the processor
    static constexpr int32_t kKeysRotPosScale = 3;
    // Paths are at most this long.
    static constexpr size_t kMaxPath = 63;
    // Create-buffer value of Load: the vertex buffer and the vertex copy.
    static constexpr int kBufferAndCopy = 2;

    CResMesh() { Clear(); }
    CResMesh(const CResMesh&) = delete;
    CResMesh& operator=(const CResMesh&) = delete;

    // Reads the ".msh" file at the pack path and builds the index buffer;
    // with bCreateBuffer 1 also the vertex buffer (static meshes then drop
    // their vertex copy), with kBufferAndCopy the buffer and the copy. False when already loaded, when the
    // member does not open, and when the file does not hold what its counts say (logged once with the path;
    // the record stays empty).
    bool Load(const char* pszPath, int bCreateBuffer);
    // The same from a file image in memory (pszName names it in the log).
    bool LoadFromMemory(const uint8_t* pData, size_t nSize, int bCreateBuffer, const char* pszName);
    // Frees the copies and keys, releases both buffers, then Clear.
    void Release();
    // Not loaded, nothing held; the key type, file number and header stay.
    void Clear();

    uint8_t m_bLoaded = 0;
    int32_t m_nKeyType = 0;
    int16_t m_nFileNumber = -1;
    MeshFileHeader m_Header = {};
    std::vector<plat::MeshVertex> m_Vertices; // kept while the mesh needs its copy
    std::vector<int32_t> m_VertexBones;       // kept with the vertices
    std::vector<AniKey> m_Keys;               // key type 1
    std::vector<AniKeyScaled> m_ScaledKeys;   // key type 3
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB;
};
