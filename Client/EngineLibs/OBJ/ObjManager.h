#pragma once

#include "EngineLibs/OBJ/ResAni.h"
#include "EngineLibs/OBJ/ResMesh.h"
#include "EngineLibs/OBJ/ResTexture.h"
#include "platform/MathOps.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>

namespace plat {
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

// A map's ".mif" file: the file numbers of its object and NPC resources.
// Lists are -1 past their counts.
struct MapResourceFile {
    static constexpr int kMaxList = 1024;
    enum List {
        kObjMeshes,
        kObjTextures,
        kObjAnis,
        kNpcMeshes,
        kNpcTextures,
        kNpcAnis,
        kNpcItems,
        kListCount
    };
    int16_t nCount[kListCount];
    int16_t nNumbers[kListCount][kMaxList];

    // Reads a file image: three object counts, their lists, four NPC counts,
    // their lists (signed 16-bit each). False when a count is outside
    // 0..1024 or the image ends before its lists do.
    bool Parse(std::span<const uint8_t> data);
};

// The meshes, textures and animations of one map's objects.
struct ObjectResourceSet {
    std::unique_ptr<CResMesh[]> pMeshes;
    std::unique_ptr<CResTexture[]> pTextures;
    std::unique_ptr<CResAni[]> pAnis;
    int16_t nMeshCount = 0;
    int16_t nTextureCount = 0;
    int16_t nAniCount = 0;
};

// A map's resources read beside the main thread, waiting to be swapped in.
// After the swap it holds the previous set, released with it.
struct MapResourceStaging {
    int nMap = -1;
    bool bReady = false;
    std::unique_ptr<MapResourceFile> pFile;
    ObjectResourceSet set;
};

// The object resource manager: the meshes, textures and animations of the
// current map's objects, the rules of "Obj\\info.dat", the view distances,
// the selection marker's resources and the title textures.
//
// Threads: the map loader builds a new set without any lock and swaps it in
// under the world lock and the set lock. The draw path (main thread, under
// the world lock) and the background worker reach texture records only under
// the set lock (shared) and each record's busy byte; mesh and animation
// lookups belong to the world lock's holder.
class CObjManager {
public:
    static constexpr int kRuleCount = 1024;
    static constexpr int kSelectionMeshes = 2;

    CObjManager();
    ~CObjManager();
    CObjManager(const CObjManager&) = delete;
    CObjManager& operator=(const CObjManager&) = delete;

    // On the background worker: loads object texture record nIndex by kind.
    void WorkerLoadTexture(int nKind, int nIndex);
    // Stamps the last use of every object texture with the frame time.
    void TouchTextures();
    // Unloads the object textures unused for their purge class's time.
    void PurgeTextures();

    // Loading stages: the title-screen textures, the selection scene and
    // information models, the resource set of the loaded map.
    void LoadTitleTextures();
    // Unloads the title textures (before the device goes).
    void ReleaseTitleTextures();
    // The selection marker's meshes, texture and model, "Obj\\info.dat" and
    // the map's far-model definitions.
    void LoadSelectionAndInfo();
    // The selection meshes and texture alone, and their release.
    bool LoadSelection();
    void ReleaseSelection();
    // Reads "Map\\%d.mif", replaces the object set and loads the NPC
    // resources it lists: false, with nothing changed, for the map read last
    // or a ".mif" that does not open or read.
    bool LoadMapResources(int nMap);
    // The object set in two steps: the files read without any lock (false as
    // above), then the swap, which the caller makes under the world lock
    // (the NPC lists stay in the staging for Player_Manager::LoadMapNpcData).
    bool StageMapResources(int nMap, MapResourceStaging& staging) const;
    void ApplyMapResources(MapResourceStaging& staging);
    // Releases every mesh, texture and animation of the set.
    void ReleaseSet();
    // ReleaseSet and the view distances.
    void Reset();
    // At exit: everything.
    void Cleanup();
    // The select scene's title textures released (the world is entered).
    void UnloadSharedTextures();

    // "Obj\\info.dat": false when it does not open or holds no line at all.
    bool LoadInfo(const char* pszPath);
    // The same over a file image.
    bool ParseInfo(std::span<const uint8_t> data);

    // The title textures in load order: "Wide", "game_logo", "game_logo_0"
    // to "game_logo_3", "background_00".
    enum TitleTexture { kTitleWide, kTitleLogo, kTitleLogoFrame0, kTitleBackground = 6, kTitleCount };
    CResTexture m_TitleTextures[kTitleCount];
    // The level-of-detail and light rules of an object number ("Obj\\info.dat").
    int GetDistanceRule(int nObject) const;
    uint8_t GetLightRule(int nObject) const;
    // The title texture, null when it is not loaded.
    plat::GfxTexture* GetTitleTexture(int nIndex) const;

    // Lookups by mesh number (the first record, compared as unsigned
    // 16-bit); an absent mesh has counts 0, no buffers, bone 0, position 0.
    void SetMeshIndices(int nMesh) const;
    void SetMeshStream(int nMesh) const;
    int GetMeshFaceCount(int nMesh) const;
    int GetMeshVertexCount(int nMesh) const;
    plat::GfxVertexBuffer* GetMeshVertexBuffer(int nMesh) const;
    int GetMeshVertexBone(int nMesh, int nVertex) const;
    plat::Vec3 GetMeshVertex(int nMesh, int nVertex) const;
    plat::Vec3 GetMeshKeyPosition(int nMesh, int nKey) const;
    plat::Quat GetMeshKeyRotation(int nMesh, int nKey) const;
    // Lookups by animation number: position zero, identity rotation, bone 0
    // when absent.
    // The records themselves (world lock's holder); null when absent.
    const CResMesh* GetMesh(int nMesh) const { return FindMesh(nMesh); }
    const CResAni* GetAni(int nAni) const { return FindAni(nAni); }
    plat::Vec3 GetAniKeyPosition(int nAni, int nBone, int nKey) const;
    plat::Quat GetAniKeyRotation(int nAni, int nBone, int nKey) const;
    int GetAniBoneNumber(int nAni, int nBone) const;

    // Object textures by number, each under the record's busy byte: false
    // when absent or busy. RequestTexture asks the background worker for a
    // texture that is not loaded and answers whether it is.
    bool RequestTexture(int nTexture);
    bool BindTexture(int nTexture);

    // Looks on disk for "<game folder>\\obj\\%04d.fnx_obj"; the found name
    // (bFound 1), or empty (bFound 0).
    std::string FindObjectFile(int nNumber, int& bFound) const;
    // The disk entries matching folder followed by pattern.
    int CountFiles(const char* pszFolder, const char* pszPattern) const;

    // The set (m_csSet guards the swap against the worker).
    std::unique_ptr<CResMesh[]> m_pMeshes;
    std::unique_ptr<CResTexture[]> m_pTextures;
    std::unique_ptr<CResAni[]> m_pAnis;
    int16_t m_nMeshCount = 0;
    int16_t m_nTextureCount = 0;
    int16_t m_nAniCount = 0;
    int16_t m_ObjectRules[kRuleCount] = {};
    int16_t m_TextureClasses[kRuleCount] = {};
    int32_t m_nNearDistance = 1500;
    int32_t m_nMiddleDistance = 1800;
    int32_t m_nFarDistance = 3000;
    CResMesh m_SelectionMeshes[kSelectionMeshes];
    CResTexture m_SelectionTexture;
    // The map whose ".mif" was read last, -1 before any (the loader's).
    int32_t m_nLastMifMap = -1;

private:
    const CResMesh* FindMesh(int nMesh) const;
    const CResAni* FindAni(int nAni) const;
    // The first texture record of the number, -1 when absent.
    int FindTexture(int nTexture) const;
    // The first record of the number with its busy byte taken (the set lock
    // held), null when absent or busy.
    CResTexture* LockTexture(int nTexture, int& nIndex);
    void SwapSet(ObjectResourceSet& set);

    mutable std::shared_mutex m_csSet;
};

extern CObjManager g_ObjManager;
