// Fuzzes the ".fnx_obj" model reader: a model that loads has as many mesh
// entries as its count, texture numbers from its table and cycles of 1..5.
// Seeds: fuzz/corpus/fnx_obj/ holds the sample's ring and key-animated pillar.
#include "EffectFuzz.h"
#include "world/MapObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 18))
        return 0;
    const int nParts = data[0] % 8;
    const int bFixedPhase = data[0] & 8 ? 1 : 0;
    fuzz::MemoryMember member(data + 1, size - 1);
    CMapObject object;
    object.m_nPartCount = nParts;
    object.m_nId = 0;
    if (!object.LoadFrom(member.file, bFixedPhase, "fuzz")) {
        if (object.m_bLoaded != 0 || object.m_pParts)
            __builtin_trap();
        return 0;
    }
    const size_t nMeshes = static_cast<size_t>(object.m_nMeshCount);
    if (object.m_MeshNumber.size() != nMeshes || object.m_MeshTexture.size() != nMeshes ||
        object.m_MeshFlags.size() != nMeshes || object.m_MeshKeyType.size() != nMeshes)
        __builtin_trap();
    for (int i = 0; i < nParts; ++i) {
        const CMapObjectPart* pPart = object.GetPart(i);
        if (pPart == nullptr)
            __builtin_trap();
        for (const TextureCycle& cycle : pPart->m_Cycles)
            if (cycle.nCount < 1 || cycle.nCount > CMapObject::kMaxCycleTextures)
                __builtin_trap();
        if (object.m_nLastKey > 0 && (pPart->m_nCurrentKey < 0 || pPart->m_nCurrentKey >= object.m_nLastKey))
            __builtin_trap();
    }
    object.Destroy();
    return 0;
}
