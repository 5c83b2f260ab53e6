// Loading a map file into the map: read and checked without the world lock,
// applied under it.
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/LoaderThreads.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "platform/TextEncoding.h"
#include "world/Map.h"
#include "world/SkyDome.h"
#include "world/TileTextureSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Loads a map in two phases. StageMap reads the file, groups its placements and loads two pictures
// into a Staging buffer; ApplyStagedMap then frees the current map and moves the staged data into
// CMap and several globals while LoadMap holds the world lock. The quadtree comes last: it is
// built from the applied objects and swapped in under a second, short lock. A file that could not
// be read still reaches the apply step, which leaves the map freed under the new number. A missing
// picture does not stop the load, it only turns the result false.
constexpr int kMaxObjectIds = 512;
constexpr int kMaxInstances = 512;

// "%s -> %d 맵을 로딩할 수 없습니다" with the path and the map number.
std::string MapLoadFailureText(const char* pszPath, int nMapId) {
    // Converted once, on the first call. The translated text must keep %s before %d, to match the
    // order of the arguments below.
    static const std::string format = plat::Cp949FromUtf8("%s -> %d 맵을 로딩할 수 없습니다");
    char szText[400];
    std::snprintf(szText, sizeof(szText), format.c_str(), pszPath, nMapId);
    return szText;
}

// The logged location is that of this helper, the same for every caller, so the text has to tell
// the failures apart. It goes through "%s" so that a percent sign in a path or reader error is not
// taken as a format.
void LogMapError(const char* pszText) {
    ErrorLogLocation(__FILE__, __LINE__);
    ErrorLogPrintf("%s", pszText);
}

// Groups the placements by object id in order of first appearance; returns
// the ids and the placements left out.
void GroupPlacements(const MapFileData& file, std::vector<CMap::Staging::ObjectGroup>& groups,
                     int& nDroppedIds, int& nDroppedPlacements) {
    // One entry for each possible 16-bit id: -1 not seen yet, -2 turned away, otherwise the index
    // in groups. The id limit keeps the indexes below 512, well within int16_t.
    std::vector<int16_t> groupOf(65536, -1);
    nDroppedIds = nDroppedPlacements = 0;
    for (size_t i = 0; i < file.placements.size(); ++i) {
        const uint16_t id = file.placements[i].objectId;
        if (groupOf[id] < 0) {
            // The 513th distinct id is marked -2 and counted once as a dropped id. Its first
            // placement is counted here, its later ones in the -2 branch below.
            if (static_cast<int>(groups.size()) >= kMaxObjectIds) {
                ++nDroppedPlacements;
                ++nDroppedIds;
                groupOf[id] = -2;
                continue;
            }
            groupOf[id] = static_cast<int16_t>(groups.size());
            groups.push_back({id, {}});
        } else if (groupOf[id] == -2) {
            ++nDroppedPlacements;
            continue;
        }
        auto& group = groups[static_cast<size_t>(groupOf[id])];
        // Placement 513 of an accepted id is left out, but the id itself does not count as
        // dropped.
        if (static_cast<int>(group.placements.size()) >= kMaxInstances) {
            ++nDroppedPlacements;
            continue;
        }
        // Only the index into file.placements is kept, so that vector must stay unchanged until
        // PlaceObjects has run.
        group.placements.push_back(static_cast<int>(i));
    }
}

} // namespace

// False means either an unread file or a missing picture; staging.bFileRead tells the two apart.
// LoadMap therefore ignores the result and lets ApplyStagedMap decide. This runs without the world
// lock, so it must write to staging and not to the map.
bool CMap::StageMap(int nMapId, Staging& staging) {
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "map\\%d.cdm", nMapId);
    CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
    if (pFile == nullptr) {
        LogMapError(MapLoadFailureText(szPath, nMapId).c_str());
        return false;
    }
    std::string error;
    // A negative size is raised to 0 first, since the cast to size_t would turn it into a huge
    // length. The pack file is closed right after, so staging.file must not point into its data.
    staging.bFileRead =
        ReadMapFile(pFile->m_pData, static_cast<size_t>(std::max(pFile->m_nSize, 0)), staging.file, error);
    g_FileManager.CloseDataFile(pFile);
    if (!staging.bFileRead) {
        LogMapError((MapLoadFailureText(szPath, nMapId) + ": " + error).c_str());
        // Throws away whatever the reader had filled in before it failed.
        staging.file = MapFileData{};
        return false;
    }

    int nDroppedIds = 0, nDroppedPlacements = 0;
    GroupPlacements(staging.file, staging.groups, nDroppedIds, nDroppedPlacements);
    // Entries over the limits are logged but do not fail the load.
    if (nDroppedPlacements != 0 || staging.file.nDroppedDecorations != 0 ||
        staging.file.nDroppedEffects != 0) {
        char szText[200];
        std::snprintf(szText, sizeof(szText),
                      "%s: %d placements (%d object ids), %d decoration areas and %d map effects left out",
                      szPath, nDroppedPlacements, nDroppedIds, staging.file.nDroppedDecorations,
                      staging.file.nDroppedEffects);
        LogMapError(szText);
    }

    // The far-terrain picture: full chain, managed, triangle filter
    // mirrored, opaque black keyed; the minimap picture with defaults.
    const plat::GfxImageLoad far = MapTextureLoad(plat::kGfxDefault, plat::GfxFormat::Unknown, 0xff000000u);
    const plat::GfxImageLoad mini;
    bool bPictures = true;
    // Pass 0 is the far terrain and pass 1 the minimap: map 5 asks for "5lod.tga" and
    // "5minimap.tga". The second is tried even when the first fails.
    for (int i = 0; i < 2; ++i) {
        char szPicture[64];
        std::snprintf(szPicture, sizeof(szPicture), i == 0 ? "%dlod.tga" : "%dminimap.tga", nMapId);
        auto& texture = i == 0 ? staging.pFarTerrainTexture : staging.pMiniMapTexture;
        texture = LoadPackTexture(m_pDevice, szPicture, i == 0 ? far : mini, error);
        if (!texture) {
            char szText[200];
            std::snprintf(szText, sizeof(szText), "map picture %s does not load: %s", szPicture,
                          error.c_str());
            LogMapError(szText);
            bPictures = false;
        }
    }
    return bPictures;
}

// Needs the world lock. It moves the textures out of staging, so one staging buffer serves one
// apply.
bool CMap::ApplyStagedMap(int nMapId, Staging& staging) {
    FreeMap();
    // Set before the file check, so the number names the requested map even after a failed read.
    // PlaceObjects compares it as well.
    m_nLoadedMap = nMapId;
    if (!staging.bFileRead)
        return false;
    const MapFileData& file = staging.file;
    const MapFileHeader& h = file.header;
    const int n = h.mapSize;

    m_Header = h;
    m_nMapType = h.mapType;
    m_byMapFlag = h.mapType;
    m_nNpcCount = h.skip16Count;
    m_nMapSize = n;
    g_wMapSize = static_cast<uint16_t>(n);
    m_nWaveTexture = h.waveTexture;
    m_bWaveGrid = h.waveGrid;
    g_nWaveAmplitude = h.waveAmplitude;
    // Copies the four bytes as they stand, with no numeric conversion.
    std::memcpy(&g_fWaterLevel, reinterpret_cast<const uint8_t*>(&h) + offsetof(MapFileHeader, waterLevel),
                sizeof(float));
    m_nMapEffectCount = static_cast<int>(file.effects.size());
    m_nDecorationCount = static_cast<int>(file.decorations.size());

    CreateFarTerrain();

    m_TerrainMaterial = plat::GfxMaterial{};
    m_TerrainMaterial.diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
    m_TerrainMaterial.ambient = {0.6f, 0.6f, 0.6f, 0.0f};
    if (m_nMapType == 1) {
        m_Light = plat::GfxLight{};
        m_Light.type = 3;
        m_Light.diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
        m_Light.ambient = {0.7f, 0.7f, 0.7f, 0.0f};
        m_Light.direction[0] = 100.0f;
        m_Light.direction[1] = -100.0f;
        m_Light.direction[2] = 100.0f;
        m_Light.range = 1000.0f;
    } else {
        ResetLight(0);
    }

    PlaceObjects(staging);

    // The grid has two cells per unit of map size on each side, stored row by row with z as the
    // row. With n = 4 a row has 8 cells, and row 3 starts at file cell 24.
    const int nCells = 2 * n;
    for (int z = 0; z < nCells; ++z)
        std::memcpy(m_HeightGrid[z], &file.cells[static_cast<size_t>(z) * nCells],
                    sizeof(HeightCell) * nCells);
    std::memcpy(m_GateTable, file.gates, sizeof(m_GateTable));

    // The occupancy is derived from the height grid, so that must be filled first. The index order
    // differs: [z][x] there, [x][z] here. Kinds 12, 13 and 14 from the file start as 0.
    ClearOccupancy();
    for (int z = 0; z < nCells; ++z)
        for (int x = 0; x < nCells; ++x) {
            const int8_t kind = m_HeightGrid[z][x].kind;
            m_OccupancyGrid[x][z].type = (kind == 12 || kind == 13 || kind == 14) ? 0 : kind;
        }

    BuildTerrainFromFile(file);

    m_DecorationList.SetAreas(file.decorations);
    for (size_t i = 0; i < m_DecorationList.m_Areas.size(); ++i) {
        m_DecorationList.m_Areas[i].active = 1;
        ScatterPlants(static_cast<int>(i));
    }

    for (int i = 0; i < m_nMapEffectCount; ++i) {
        const MapEffectRecord& record = file.effects[static_cast<size_t>(i)];
        CreateMapEffect(i, record.kind);
        // The matrix starts 4 bytes into the record. It is copied after CreateMapEffect, so the
        // file's value is the one that stays.
        std::memcpy(&m_MapEffects[i].m_matWorld, reinterpret_cast<const uint8_t*>(&record) + 4,
                    sizeof(plat::Matrix4));
    }

    if (m_bWaveGrid != 0)
        BuildWaveGrid(n);
    g_SkyDome.LoadForMap(nMapId);

    // Tested before the moves below, which take the textures out of staging.
    const bool bPictures = staging.pFarTerrainTexture && staging.pMiniMapTexture;
    m_pFarTerrainTexture = std::move(staging.pFarTerrainTexture);
    m_pMiniMapTexture = std::move(staging.pMiniMapTexture);
    // Set even when a picture is missing, so BuildQuadTree still goes ahead.
    m_bLoaded = 1;
    return bPictures;
}

// Placement j of a group goes to part j of that group's object. m_nLoadedMap must already hold the
// new number.
void CMap::PlaceObjects(const Staging& staging) {
    const MapFileData& file = staging.file;
    const bool bStartup = g_App.m_nGameMode == CClientApp::kModeStartup;
    m_nObjectCount = 0;
    m_nPlacementCount = 0;
    for (const Staging::ObjectGroup& group : staging.groups) {
        CMapObject& object = m_Objects[m_nObjectCount++];
        object.Destroy();
        object.m_nId = group.nId;
        object.m_nPartCount = static_cast<int32_t>(group.placements.size());
        char szPath[64];
        // Ids are padded to four digits: 7 becomes "Obj\0007.fnx_obj".
        std::snprintf(szPath, sizeof(szPath), "Obj\\%04d.fnx_obj", group.nId);
        object.Load(szPath, 0); // a model that does not load has no parts to place
        for (size_t j = 0; j < group.placements.size(); ++j) {
            CMapObjectPart* pPart = object.GetPart(static_cast<int>(j));
            if (pPart == nullptr)
                break;
            const MapPlacement& placement = file.placements[static_cast<size_t>(group.placements[j])];
            plat::Matrix4 matrix;
            std::memcpy(&matrix, reinterpret_cast<const uint8_t*>(&placement) + 4, sizeof(plat::Matrix4));
            pPart->SetTransform(matrix);
            pPart->m_bVisible = bStartup ? 1 : 0;
        }
        // Counts the whole group, even when the loop stopped early for want of parts.
        m_nPlacementCount += static_cast<int>(group.placements.size());
    }
    // Loading the same map again keeps the part list and its built flag. For another map the list
    // is sized by all placements in the file, including those left out of the groups.
    if (m_nLoadedMap != m_nPartListMap) {
        m_nPartListMap = m_nLoadedMap;
        m_bPartListBuilt = 0;
        m_nPartListLength = 0;
        m_PartList.assign(file.placements.size(), ObjectPartRef{-1, -1});
    }
}

bool CMap::LoadMap(int nMapId) {
    auto staging = std::make_unique<Staging>();
    StageMap(nMapId, *staging);
    bool bLoaded = false;
    {
        // Reading and picture loading are done by now, so the lock covers only the apply step.
        // Without the lock nothing is applied and the current map stays.
        std::unique_lock world = LockWorldForLoader(g_App);
        if (!world.owns_lock())
            return false;
        bLoaded = ApplyStagedMap(nMapId, *staging);
    }
    // Called after the block has released the lock, because it takes the lock itself.
    BuildQuadTree(nMapId);
    return bLoaded; // the staging buffers go here, outside the lock
}

void CMap::BuildQuadTree(int nMapId) {
    // Only the loader changes the objects and the main thread leaves them
    // alone while no tree is in: they are read here without the lock.
    if (!m_bLoaded || m_nLoadedMap != nMapId || m_bQuadTreeBuilt != 0)
        return;
    // Declared before the lock, so the lock is released first on every way out and the tree is
    // freed outside it.
    MapQuadtree tree;
    tree.Build(*this, m_nMapSize);
    // The map may have changed while the tree was being built without the lock, so the conditions
    // are tested again; a stale tree is dropped.
    std::unique_lock world = LockWorldForLoader(g_App);
    if (!world.owns_lock() || !m_bLoaded || m_nLoadedMap != nMapId || m_bQuadTreeBuilt != 0)
        return;
    std::swap(m_QuadTree, tree);
    m_bQuadTreeBuilt = 1;
    ++m_nQuadTreeBuilds;
    world.unlock();
    // The old tree goes here, outside the lock.
}
