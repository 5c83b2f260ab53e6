// Fuzzes the ".msh" and ".ani" readers: the first byte chooses the reader
// (a mesh with or without its vertex buffer, or an animation), the rest is
// the file. A mesh that loads must have buffers that hold what it says, and
// every face index below the vertex count.
// Seeds: fuzz/corpus/mesh_ani/ holds a two-triangle mesh of each key type,
// a two-bone, two-frame animation and an animation whose counts (frames
// 2133725913, bones 308761441) once wrapped the size check, each behind its
// selector byte.
#include "EngineLibs/OBJ/ResAni.h"
#include "EngineLibs/OBJ/ResMesh.h"
#include "app/D3DApplication.h"
#include "platform/NullDevice.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::NullDevice device(plat::GfxCreateParams{16, 16});
    g_pDevice = &device;
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t selector = data[0] % 3;
    ++data;
    --size;
    if (selector == 2) {
        CResAni ani;
        if (ani.LoadFromMemory(data, size, "fuzz")) {
            if (ani.m_Bones.size() != ani.m_nBoneCount)
                __builtin_trap();
            for (const AniBone& bone : ani.m_Bones)
                if (bone.keys.size() != static_cast<size_t>(ani.m_nFrameCount))
                    __builtin_trap();
        }
        return 0;
    }
    CResMesh mesh;
    if (!mesh.LoadFromMemory(data, size, selector, "fuzz"))
        return 0;
    const int32_t V = mesh.m_Header.nVertexCount, F = mesh.m_Header.nFaceCount;
    if (F > 0) {
        if (!mesh.m_pIB || mesh.m_pIB->Length() != static_cast<uint32_t>(F) * 6)
            __builtin_trap();
        const std::vector<uint8_t> faces = mesh.m_pIB->ReadBytes();
        for (size_t i = 0; i + 1 < faces.size(); i += 2)
            if ((faces[i] | faces[i + 1] << 8) >= V)
                __builtin_trap();
    }
    if (selector == 1 && V > 0 && (!mesh.m_pVB || mesh.m_pVB->Length() != static_cast<uint32_t>(V) * 32))
        __builtin_trap();
    mesh.Release();
    return 0;
}
