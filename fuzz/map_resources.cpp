// The map resource lists "Map\\%d.mif" (CObjManager::LoadMapResources): seven
// counts within 0..1024 and their lists. The input is the file; the set is
// built from an archive holding it alone (every mesh, texture and
// animation it names is missing), then the next map's lists replace it.
// Seeds: fuzz/corpus/map_resources/ holds lists of every kind.
#include "FuzzSupport.h"

#include "EngineLibs/OBJ/ObjManager.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 15))
        return 0;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    if (!fuzz::OpenGameData({{"Map\\3.mif", file}}))
        return 0;
    MapResourceFile parsed;
    const bool bParsed = parsed.Parse({data, size});
    g_ObjManager.m_nLastMifMap = -1;
    const bool bLoaded = g_ObjManager.LoadMapResources(3);
    if (bLoaded != bParsed)
        __builtin_trap();
    if (bLoaded) {
        if (g_ObjManager.m_nLastMifMap != 3 ||
            g_ObjManager.m_nMeshCount != parsed.nCount[MapResourceFile::kObjMeshes] ||
            g_ObjManager.m_nTextureCount != parsed.nCount[MapResourceFile::kObjTextures] ||
            g_ObjManager.m_nAniCount != parsed.nCount[MapResourceFile::kObjAnis])
            __builtin_trap();
        for (int l = 0; l < MapResourceFile::kListCount; ++l)
            for (int i = parsed.nCount[l]; i < MapResourceFile::kMaxList; ++i)
                if (parsed.nNumbers[l][i] != -1)
                    __builtin_trap();
        // Lookups of every listed texture find a record that does not load.
        for (int i = 0; i < g_ObjManager.m_nTextureCount; ++i)
            if (g_ObjManager.RequestTexture(parsed.nNumbers[MapResourceFile::kObjTextures][i]))
                __builtin_trap();
    }
    if (g_ObjManager.LoadMapResources(3))
        __builtin_trap(); // the same map again
    g_ObjManager.ReleaseSet();
    g_FileManager.CloseAll();
    return 0;
}
