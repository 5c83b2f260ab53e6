#pragma once

#include "EngineLibs/OBJ/Character.h"
#include "effect/ParticleManager.h"
#include "platform/GfxTypes.h"
#include "platform/MathTypes.h"
#include "platform/Result.h"
#include "world/DecorationList.h"
#include "world/GrassInstance.h"
#include "world/GroundMark.h"
#include "world/GroundTileGrid.h"
#include "world/MapEffectMesh.h"
#include "world/MapFile.h"
#include "world/MapObject.h"
#include "world/NpcInfo.h"
#include "world/Terrain.h"
#include "world/TerrainTileGroups.h"
#include "world/WaveGrid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

// The map's NPC table, placed objects and effects.
class CTerrainLod;
class CClearTexels;

class CMapBase {
public:
    CMapBase();
    virtual ~CMapBase();
    CMapBase(const CMapBase&) = delete;
    CMapBase& operator=(const CMapBase&) = delete;

    // The slot table; only FreeMap (by the map load), RenderEnvironment and
    // RenderEffects are called through it.
    virtual bool InitDeviceObjects(plat::GfxDevice* pDevice);
    virtual bool RestoreDeviceObjects() { return true; }
    virtual void FreeMap();
    virtual void DeleteDeviceObjects();
    virtual void SetVisibleArea(int nCellX, int nCellZ);
    virtual void Render();
    // The frustum test of the objects' instances (nothing calls it in the
    // running map: the object quadtree sets the visible bytes there).
    virtual void FrameMove() { UpdateObjectVisibility(); }
    // The decoration table's draw states (MapDecorationTable.cpp): kFail
    // without decorations or device.
    virtual plat::HResult RenderEnvironment();
    // The visibility test of the placed effects (CMap's answers true).
    virtual bool RenderEffects();

    // Map loading: the placed objects, the map's effects, the NPCs.
    void ClearObjects();
    void ClearMapEffects();
    void DeleteAllNpcs();
    void ClearNpcTable();

    // The NPC table (MapNpcTable.cpp). Lookups answer 256 when the NPC is
    // absent (GetNpcKindAtCell, GetNpcCell and GetNpcSlot -1); a link index
    // of -1 is not compared.
    int FindNpc(int nKind, int nUnique, int nLinkIndex = -1) const;
    int FindNpcByKindAndMaster(int nKind, int nMasterUnique) const;
    int FindNpcByKind(int nKind) const;
    int FindFreeNpcSlot() const;
    int FindHorse(int nKind, int nUnique) const;
    int GetNpcKindAtCell(int nCell) const;
    int GetNpcCell(int nKind, int nUnique) const;
    int GetNpcSlot(int nKind, int nUnique) const;
    bool NpcExists(int nKind, int nUnique) const;
    // Accessors of the NPC (kind, unique id); an absent one reads the spare
    // character (identity matrix, heading -1).
    plat::Matrix4 GetNpcMatrix(int nKind, int nUnique);
    plat::Vec3 GetNpcWorldPosition(int nKind, int nUnique);
    plat::Vec3 GetNpcBoundsMax(int nKind, int nUnique);
    float GetNpcBoundsRadius(int nKind, int nUnique);
    float GetNpcFacing(int nKind, int nUnique);
    int GetNpcFacingInt(int nKind, int nUnique);
    bool IsNpcInView(int nKind, int nUnique);
    // By slot; a slot outside 0..255 is absent (the flag reads -1).
    int GetNpcEffectFlag(int nSlot) const;
    void SetNpcEffectFlag(int nSlot, uint8_t byFlag);
    bool IsNpcMount(int nSlot) const;
    bool IsNpcAlive(int nSlot) const;
    bool CanTargetNpc(int nSlot) const;
    // An attack action (294) on the NPC; uniq -1 when it cannot be targeted.
    void GetNpcTarget(int nKind, int nUnique, CharAction& action);
    // The record's cell and position from its NPC; false when absent or dying.
    bool RefreshNpcTarget(CharAction& action);
    void OnNpcDamageTextDone(int nKind, int nUnique);

    // Table maintenance.
    void UpdateNpcVisibility();
    void UpdateNpcVisibilityOne(int nSlot);
    // Releases the NPCs whose death or leaving motion has ended.
    void RemoveFinishedNpcs();
    void RenderNpcs();
    void RenderNpcShadows();
    void RenderNpcShadowMaps();
    // The animation step of the live NPCs.
    void UpdateLiveNpcs();
    // Summoned creatures, horses and live items (MapSummons.cpp).
    // A creature of a player (type 1 beside its master, 2 beside a target
    // of kind nTargetKind, -1 a player): 1 when in place (or another type),
    // -1 refused, the slot when its character could not be set up.
    int CreateSummon(int nKind, int nTargetKind, int nTargetUnique, int nMasterUnique, int nType);
    // 1 when the first creature of the kind and master was deleted, 11 none.
    int DeleteSummon(int nKind, int nMasterUnique);
    // The slot of a new horse NPC (race -3) of the kind, or of the one
    // already present with that unique id; nValue goes to its equipItem0.
    // 256 when the table is full.
    int CreateHorse(int nKind, int nUnique, int nCell, int nValue);
    // The per-frame rules of a summoned creature in a slot after its frame
    // step reported nReport; true when it was deleted.
    bool FinishSummon(int nSlot, int nReport);
    // The tamed horse takes its ridden kind; its slot, 256 when absent.
    int ConvertHorse(int nKind, int nUnique);
    // A horse dies (mode 0 its death motion, else at once); nothing for a
    // slot that holds no horse.
    void OnHorseDeath(int nSlot, int nMode);
    // A sold horse leaves; with bClearCells its cells are cleared.
    void DeleteHorseNpc(int nSlot, int bClearCells);
    // A dropped item shown as a creature: the slot of the present one, else
    // the new slot (256 when none was made).
    int CreateLiveItem(int nItemCode, int nUnique, int nCell, int bAppear);
    // The live item is taken (mode 1 its death motion, else at once); an
    // unknown one is asked about.
    void LiveItemDeath(int nItemCode, int nUnique, int nMode);
    // A local NPC through an arrival record: byLook is its word at +12,
    // pBlock the 24 bytes at +24 (name, look, state bytes, two item codes),
    // nLinkIndex the link index of the lookup. The slot, or -1.
    int SpawnLocalNpc(int nKind, int nUnique, int nCell, uint8_t byLook, const uint8_t* pBlock,
                      int nLinkIndex);
    // Every NPC and the own horse removed (the world is left).
    void DeleteAllNpcsAndHorse();
    // Removes the NPC (also SM_375).
    void RemoveNpc(int nKind, int nUnique);
    // "NPCLOG.txt" in the game folder: both tables of the 256 slots.
    void WriteNpcLog();

    // NPC messages (MapNpcMessages.cpp, the fights in MapNpcFights.cpp).
    // OnSM_276 returns the slot or -1.
    void OnSM_275(int nKind, int nUnique, uint8_t byValue);
    int OnSM_276(const uint8_t* pMsg, int nLinkIndex);
    // Every NPC in view asks its quest mark again (after the quests changed).
    void RefreshNpcQuestMarks();
    void OnSM_277(int nKind, int nStartCell, int nTargetCell, int nStored, int nUnique, uint8_t byWalkMode);
    void OnSM_297(int nKind, int nCell, int nValue, int nUnique);
    void OnSM_298(int nKind, int nUnique, uint8_t byUnused);
    // An NPC attacks: a player target has target cell 0.
    void OnSM_302(int nKind, int nUnique, int nSkill, int nDamage, int nTargetUnique, int nTargetCell);
    void OnSM_306(int nKind, int nUnique, int nUnread, int nCell);
    // A timed hit; kind -1 names a player.
    void OnSM_358(int nAttackerKind, int nAttackerUnique, int nTargetKind, int nTargetUnique, int nDamage,
                  uint8_t byUnused, uint8_t byCritical, int nActionCode);
    void OnSM_383(int nKind, int nUnique, int nCell);
    void OnSM_395(int nKind, int nUnique, uint8_t byDuration);
    void OnSM_396(int nKind, int nUnique, uint8_t byState);
    void OnSM_397(int nPlayerUnique, int nKind, int nUnique, uint8_t bySubCode);
    // A player's creature acts (the whole message).
    void OnSM_447(const uint8_t* pMsg);
    // The NPC dies at once (the own character's blow).
    void KillNpc(int nKind, int nUnique);
    // The damage of the last creature act, shown when its action hits.
    int m_nLinkHitDamage = 0;

    // The terrain tint: a colour (-1 switches it off), a tint at a cell
    // with a duration (-1.0 off) and an end offset (-1.0 no end), and the
    // per-frame check of its end.
    void SetTerrainTintColour(int nRed, int nGreen, int nBlue);
    void SetTerrainTint(int nCellX, int nCellZ, int nRed, int nGreen, int nBlue, float fDuration,
                        float fEndOffset);
    void UpdateTerrainTint();

    // Ground marks (MapGroundMarks.cpp).
    static constexpr int kGroundMarks = 256;
    // Takes the first free slot for the key pair (other marks of the pair
    // go); nothing when all are used.
    void AddGroundMark(const plat::Matrix4& matWorld, int nType, int nKey1, int nKey2);
    // The first slot with the key pair, -1 when none.
    int FindGroundMark(int nKey1, int nKey2) const;
    // Frees the marks of the key pair (of that type unless nType is -1).
    void RemoveGroundMark(int nKey1, int nKey2, int nType);
    // Frees the guild-dungeon marks (types 200..208).
    void RemoveDungeonMarks();
    void ClearGroundMarks();
    // The per-frame pass of the world render (game mode 2): puts the own and
    // the other players' marks, moves and draws every mark, then the
    // characters' shadows.
    void RenderGroundMarks();
    // Projects one mark onto the terrain blocks round it; a mark whose
    // centre lies outside the map is freed.
    void DrawGroundMark(GroundMark& mark);
    // Which of a window block's two triangles may show some of the picture
    // (false: it would read only clear pixels of it); toTexture takes a
    // terrain position to the picture's projected coordinates.
    void ClearTrianglesOfBlock(const TerrainBlock& block, bool bWater, const plat::Matrix4& toTexture,
                               const CClearTexels& clear, bool (&bDraw)[2]) const;
    // The scale of a mark's picture and the half-width in blocks it covers.
    static float GroundMarkScale(const GroundMark& mark);
    static int GroundMarkReach(const GroundMark& mark);
    // The texture matrix of stage 1 that projects a mark from above.
    static plat::Matrix4 GroundMarkTextureMatrix(const plat::Matrix4& matInvView, const GroundMark& mark);
    // Only AddGroundMark fills a free slot; writes elsewhere change marks in
    // use or free them.
    GroundMark m_GroundMarks[kGroundMarks];
    // Every slot from here on is free: the lookups stop here. Lowered past
    // freed slots at the end by the removals and the per-frame pass.
    int m_nGroundMarkEnd = 0;
    int GroundMarkEnd() const { return std::clamp(m_nGroundMarkEnd, 0, kGroundMarks); }
    void TrimGroundMarkEnd();

    // The editable ground grid; empty unless filled.
    CGroundTileGrid m_GroundTileGrid;

    static constexpr int kNpcSlots = 256;
    // Slot n: its record and its character; character 256 is a spare that
    // stays empty.
    NpcInfo m_NpcInfo[kNpcSlots];
    CCharacter m_NpcTable[kNpcSlots + 1];

    // The far terrain of the loaded map: its level of detail (made by each
    // load, MapFarTerrain.cpp) and the visible flag of the patch holding a
    // cell (true while there is no far terrain).
    std::unique_ptr<CTerrainLod> m_pTerrainLod;
    bool IsTerrainPatchVisible(int nCellX, int nCellZ) const;
    std::unique_ptr<plat::GfxVertexBuffer> m_pFarTerrainVB; // 2,400,000 bytes, made once
    std::unique_ptr<plat::GfxTexture> m_pFarTerrainTexture;
    std::unique_ptr<plat::GfxTexture> m_pMiniMapTexture;
    plat::Matrix4 m_matFarTerrain = plat::Matrix4::Identity();
    uint8_t m_bFarTerrainMade = 0;

    // The device and the terrain buffers of the visible window.
    plat::GfxDevice* m_pDevice = nullptr;
    std::unique_ptr<plat::GfxVertexBuffer> m_pTerrainVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pTerrainIB;
    int m_nTerrainVertices = 0;
    int m_nTerrainIndices = 0;
    plat::Matrix4 m_matTerrain = plat::Matrix4::Identity();
    std::unique_ptr<plat::GfxVertexBuffer> m_pShadowVB;
    int m_nShadowVertices = 0;
    plat::Matrix4 m_matShadow = plat::Matrix4::Identity();

    plat::GfxMaterial m_TerrainMaterial;
    plat::GfxMaterial m_BlockMaterials[2];
    float m_fLightSteps[8] = {};

    uint8_t m_nMapType = 0; // 1 indoor
    int32_t m_GateTable[kMapGateCount][2];

    static constexpr int kGridSide = 512;
    // Heights and attributes of the loaded map, [z][x].
    HeightCell m_HeightGrid[kGridSide][kGridSide];

    static constexpr int kObjectDefinitions = 512;
    int m_nObjectCount = 0;
    int m_nPlacementCount = 0;
    int m_nCurrentObject = -1;
    CMapObject m_Objects[kObjectDefinitions];

    // The placed objects' passes (MapObjectPasses.cpp). The part list holds
    // an (object, instance) pair a placement: made by the map loader, filled
    // at the first pass, re-sorted at most every 3000 ms (invisible parts
    // first, then far to near).
    struct ObjectPartRef {
        int32_t nObject;
        int32_t nPart;
    };
    static constexpr uint32_t kPartListSortMs = 3000;
    std::vector<ObjectPartRef> m_PartList;
    int m_nPartListLength = 0;
    uint32_t m_dwPartListSortTime = 0;
    uint8_t m_bPartListBuilt = 0;
    int m_nPartListMap = -1; // the map number the list was made for
    // Pass 0: solid parts; pass 1: see-through parts, then the selection
    // marker.
    void RenderObjects();
    void RenderObjectsBlended();
    // Attaches and detaches the particle systems and billboards of the
    // objects' instances.
    void UpdateObjectEffects();
    // Whether the part goes to the pass: outside the world to both; on map
    // 0 to pass 0 only; else see-through and returning parts to pass 1 and
    // solid ones to pass 0. False for an object without parts.
    bool IsPartInPass(int nObject, int nPart, int nPass) const;
    // Fills the part list with every instance of the loaded objects.
    void BuildPartList();
    // Sorts the part list along the camera's horizontal view direction.
    void SortPartList();
    // Draws the far model loaded for nId at the instance of the placed
    // object; nothing when none was loaded for it.
    void DrawDefinitionFarModel(int nId, int nPart, CMapObject& placed);
    // The frustum test of every instance into its visible byte.
    void UpdateObjectVisibility();
    // The selection marker (object 1024), loaded with the object manager's
    // selection resources.
    CMapObject m_SelectionPoint;
    // Far models (MapObjectDefinitions.cpp): loaded for the far-model numbers
    // of "Obj\\info.dat", at most 32; the definition of an id, null when
    // none was loaded for it.
    static constexpr int kFarModelDefinitions = 32;
    void LoadObjectDefinitions();
    CMapObject* FindObjectDefinition(int nId);
    CMapObject m_FarModels[kFarModelDefinitions];
    int16_t m_nFarModelCount = 0;

    int m_nNpcCount = 0;
    int m_nSelectedNpc = -1;
    int m_nHoveredNpc = -1;
    // How deep along the pick ray the hovered NPC stands (PickDepth).
    float m_fHoveredNpcDist = 0.0f;
    // Message types whose out-of-range field was logged (bit per handler).
    uint32_t m_dwNpcFieldLogged = 0;

    // The decoration table and its brush (MapDecorationTable.cpp). CMap
    // uses the count for its decoration areas, the kind for the kind it
    // scatters and the visible count for the active areas it examined.
    static constexpr int kDecorationRecords = 1024;
    // The brush takes plant kind nKind (-1 and kinds without a definition:
    // none).
    void SetDecorationKind(int nKind);
    // Brush emptied, no kind, nothing selected; -1.
    int ResetDecorationBrush();
    // The brush stands on the picked cell at its ground height.
    void PlaceDecorationBrush();
    // The lowest empty record takes the brush's kind and matrix; false
    // without a kind or when all records are in use.
    bool AddDecoration();
    // The frustum test (half extents 8) of the records below the count that
    // have a definition; true.
    bool CullDecorations();
    // The selected record emptied (the count goes down when it was in use).
    void RemoveSelectedDecoration();
    // The selected record goes back into the brush (nothing when it is empty).
    void TakeBackSelectedDecoration();
    // Every record and the brush emptied, count 0, no kind.
    void ClearDecorations();
    int m_nDecorationCount = 0;
    int m_nDecorationKind = -1;     // the brush's kind, -1 none
    int m_nSelectedDecoration = -1; // -1 none
    int m_nVisibleDecorations = 0;
    DecorationRecord m_Decorations[kDecorationRecords];
    DecorationRecord m_DecorationBrush;
    // Grass of its own: built with the map, never loaded nor drawn by it.
    static constexpr int kGrassInstances = 1024;
    CGrassInstance m_GrassInstances[kGrassInstances];
    CGrassInstance m_GrassInstance;

    uint8_t m_nWaveTexture = 0;
    int32_t m_bWaveGrid = 0;
    CWaveGrid m_WaveGrid;

    // Placed map effects and the ambient particles (MapEffects.cpp).
    // Stops the ambient emission (its particles live on); true.
    bool StopAmbientParticles();
    // The editing operations: the preview placed at a cell, re-made with a
    // kind, animated; a slot added from it (the slot, -1 when all are used)
    // and the last one taken back into it (false when none); the preview
    // released; the ambient particles restarted or moved.
    void PlaceEffectPreview(int nCellX, int nCellZ);
    void RecreateEffectPreview(int16_t nKind);
    void AnimateEffectPreview();
    void AnimateMapEffects();
    int AddMapEffect();
    bool UndoMapEffect();
    void ReleaseEffectPreview();
    void RestartAmbientParticles();
    void MoveAmbientParticles(const plat::Vec3& vPoint);
    // The ground height of a cell from its block's four corner heights by
    // the cell's parity (MapCellHeight.cpp); 0 outside the map.
    float GetCellHeight(int nCellX, int nCellZ);

    // The terrain editing layer (MapTerrainEdit.cpp), for an editor: the
    // ground tile grid over the whole map, built from 8-byte cell records
    // (2N x 2N, row by row) whose kinds and heights also go into the height
    // grid; false when N is 0, the records are too few or a buffer is not
    // made.
    bool BuildEditSurface(std::span<const uint8_t> records);
    // The grid's quads of the visible window in view, drawn with the texture.
    void DrawEditSurface(plat::GfxTexture* pTexture);
    // Every height-grid height from the grid's quads (the midpoint of two
    // opposite corners).
    void CopyEditHeights();
    // The picked cell's tile: set to a type (the kind it had is kept),
    // cleared to type 0, the kept kind put back into the height grid.
    void SetEditTile(int nType);
    void ClearEditTile();
    void RestoreEditKind();
    // The height brush on the block corners round world point (x, z), by
    // one unit up, or down with m_bEditLower. Mode 0 levels the corners of
    // the square of radius nRadius (in corners) to the centre corner, mode 1
    // raises them by the step, mode 2 by (radius - ring) steps, a cone. Each
    // corner is changed in every block that shares it.
    void BrushEditHeights(float fX, float fZ, int nRadius, int nMode);
    uint8_t m_bEditLower = 0;
    uint8_t m_byEditSavedKind = 0;

    // Picking (MapPick.cpp). The ray/triangle test of both sides (t along
    // the direction, barycentric u, v); the sided form also gives the side,
    // 1 when the triangle faces the ray.
    static bool IntersectRayTriangle(const plat::Vec3& vStart, const plat::Vec3& vDir, const plat::Vec3& a,
                                     const plat::Vec3& b, const plat::Vec3& c, float* pT, float* pU,
                                     float* pV);
    static bool IntersectRayTriangleSided(const plat::Vec3& vStart, const plat::Vec3& vDir,
                                          const plat::Vec3& a, const plat::Vec3& b, const plat::Vec3& c,
                                          float* pT, float* pU, float* pV, int* pSide);
    // The box of two corners as its minimum and maximum.
    static void OrderBoxCorners(plat::Vec3& vMin, plat::Vec3& vMax);
    // The ray hits one of the box's four sides or its top (never its bottom).
    static bool IntersectPickBox(const plat::Vec3& vStart, const plat::Vec3& vDir, const plat::Vec3& vMin,
                                 const plat::Vec3& vMax);
    // How far along the ray (in ray lengths) the box's middle lies: which of
    // the characters under the cursor stands nearer the eye (their boxes may
    // reach far beyond their bodies, so their sides do not tell).
    static float PickDepth(const plat::Vec3& vStart, const plat::Vec3& vDir, const plat::Vec3& vMin,
                           const plat::Vec3& vMax);

    // The terrain pick (MapTerrainPick.cpp): the cell under the mouse into
    // m_nPickedCellX / Z with m_bPickFound, and the cursor by its tile kind.
    // Always kFail; the callers read the members.
    plat::HResult PickTerrain();
    // The same along a given ray.
    plat::HResult PickTerrainAlong(const plat::Vec3& vStart, const plat::Vec3& vDir);
    // The blocks round the own character: kOk when a cell was found.
    plat::HResult PickNearTerrain();
    // The whole-map search over squares of cells.
    void PickTerrainRecursive(int nX0, int nZ0, int nSize);
    // The older four-way search (nothing calls it).
    void PickTerrainQuad(int nX0, int nZ0, int nSize);
    // Texture stage 0 for the block under a cell: water or its tile.
    void SetBlockTexture(int nCellX, int nCellZ);
    // The four height cells from (x, z) to (x + 1, z + 1) are all water.
    bool IsWaterQuad(int nCellX, int nCellZ) const;
    int m_nPickedCellX = 0;
    int m_nPickedCellZ = 0;
    uint8_t m_bPickFound = 0;
    float m_fPickBest = 0.0f; // distance of the best hit, 0 none yet
    plat::Vec3 m_vPickStart = {};
    plat::Vec3 m_vPickDir = {};

    CMapEffectMesh m_MapEffects[kMapMaxEffects];
    int m_nMapEffectCount = 0;
    CMapEffectMesh m_EffectPreview;
    int16_t m_nPreviewKind = 0;
    plat::Matrix4 m_matEffectPreview = plat::Matrix4::Identity();
    int16_t m_nLastMapEffect = -1;
    CParticleSystem m_AmbientParticles;

    MapFileHeader m_Header{};
    // "Map\\%d.cdm" for each ".cdm" on disk at device init; nothing reads it.
    std::vector<std::array<char, 128>> m_MapNames;

    // Terrain blocks (TerrainBlocks.cpp): built by each map load from the
    // map file's corner heights (N+1 x N+1), tile codes (N x N) and corner
    // colours (3 bytes a corner); false when a window buffer cannot be made.
    bool BuildTerrainBlocks(int nSize, const int16_t* pHeights, const uint16_t* pCodes,
                            const uint8_t* pColours);
    // The same from 32-bit heights and grey corner brightness (alpha 0xFF).
    bool BuildTerrainBlocks32(int nSize, const int32_t* pHeights, const uint16_t* pCodes,
                              const uint8_t* pBrightness);
    // The older builder: flat 16-unit blocks and its own small buffers.
    bool BuildPlainBlocks(int nSize);
    // The four texture coordinates of block (x, z) from its tile code.
    void SetBlockTexCoords(int nBlockX, int nBlockZ);

    // The atlas brush (TerrainAtlas.cpp), for an editor: a tile code read as
    // 40 x set + 4 x row + column in an atlas of 10 sets of 4 x 10 tiles.
    // The block's coordinates from its atlas code; every block a random
    // plain code (26, 27, 30 or 31).
    void SetAtlasTexCoords(int nBlockX, int nBlockZ);
    void RandomizeAtlasTiles();
    // A block's class for a set: a transition type 0 to 11, full or other
    // (outside the map too).
    static constexpr int kAtlasOther = 12;
    static constexpr int kAtlasFull = 13;
    int ClassifyAtlasTile(int nBlockX, int nBlockZ, int nSet) const;
    // The transition type of a block from its neighbours' classes (full:
    // keep the code).
    int ChooseAtlasTransition(int nBlockX, int nBlockZ, int nSet) const;
    // Sets one of the type's two codes (type 0 to 11), then the coordinates.
    void ApplyAtlasTransition(int nBlockX, int nBlockZ, int nSet, int nType);
    // Paints m_nPaintSet at a block (the picked cell taken as block
    // coordinates), nothing within 2 blocks of the map's edge, and re-tiles
    // the eight neighbours; a saved code put back.
    void PaintTile(int nBlockX, int nBlockZ);
    void RestoreTile(int nBlockX, int nBlockZ, uint16_t wCode);
    int m_nPaintSet = 0;
    // Each channel scaled by the tint's (truncated); alpha kept.
    uint32_t TintColour(uint32_t dwColour) const;
    // The block window around a cell, clamped to the map (TerrainWindow.cpp).
    TerrainWindow WindowAround(int nCellX, int nCellZ) const;
    // Fills the window buffers from the blocks of m_VisibleArea, with the
    // tint and the edge fade when bShade; false when a buffer does not lock.
    bool FillTerrainWindow(bool bShade);
    // Shadow redraws around a character's cell (TerrainRender.cpp); the
    // shadow texture is on stage 1 already.
    void RenderBlobShadowBlocks(int nCellX, int nCellZ);
    // The blocks round a cell a blob shadow falls on: each inside the window
    // with the texture it is drawn with (the water's blend texture on water).
    template <typename Visit> void ForBlobShadowBlocks(int nCellX, int nCellZ, Visit visit);
    void RenderShadowMapBlocks(int nCellX, int nCellZ);
    // One pass of blob shadows (TerrainRender.cpp): between Begin and End
    // each character's redraw blocks go with its shadow transform into one
    // stream, drawn at the end in runs of one tile texture. Begin is false
    // (and Add too) when stage 1 is not set up to project camera-space
    // positions: the characters draw their blocks themselves.
    bool BeginBlobShadows();
    bool AddBlobShadow(const plat::Matrix4& matTexture, int nCellX, int nCellZ);
    void EndBlobShadows();
    struct BlobShadowBlock {
        plat::GfxTexture* texture;
        int16_t blockX, blockZ;
        uint8_t water;
        uint32_t transform; // into m_BlobShadowTransforms
    };
    std::vector<BlobShadowBlock> m_BlobShadowBlocks;
    std::vector<plat::Matrix4> m_BlobShadowTransforms;
    // Per terrain block, the last run of the pass holding it (-1: none);
    // kept between frames, only the touched entries are reset.
    std::vector<int> m_BlobShadowLastRun;
    std::unique_ptr<plat::GfxVertexBuffer> m_pBlobShadowVB;
    uint32_t m_nBlobShadowRingAt = 0;   // bytes: where the next pass writes
    bool m_bBlobShadowsTogether = true; // false: each character draws its own blocks
    bool m_bBlobShadowPass = false;
    // Triangles of the last pass drawn, and left out for reading only clear
    // pixels of the shadow's picture.
    uint32_t m_nBlobShadowTriangles = 0, m_nBlobShadowTrianglesLeftOut = 0;
    // Ground marks leave out the terrain triangles that would read only clear
    // pixels of their picture (false: every block drawn whole); the count of
    // the last pass.
    bool m_bGroundMarkCull = true;
    uint32_t m_nGroundMarkTrianglesLeftOut = 0;
    // Redraws the window's blocks under the box of two world corners.
    void RenderBlocksUnderBox(const plat::Vec3& vMin, const plat::Vec3& vMax);
    // The window vertex, index and shadow-receiver buffers.
    bool CreateTerrainBuffers();
    bool IsInsideWindow(int nBlockX, int nBlockZ) const;

    TerrainBlock m_TerrainBlocks[kTerrainMaxSize][kTerrainMaxSize];  // [z][x]
    FlatTerrainBlock m_FlatBlocks[kTerrainMaxSize][kTerrainMaxSize]; // [z][x]
    int m_nTerrainSize = 0;                                          // N of the built blocks
    TerrainWindow m_VisibleArea;
    TerrainTint m_TerrainTint;
    uint8_t m_bBadTileLogged = 0; // one line a map for a tile code past the tiles
    // The window's inner blocks (kTerrainFadeRings in from its border) all
    // have opaque vertices, as the last fill wrote them.
    bool m_bWindowCoreOpaque = false;
    // The inner blocks of a frame by tile texture (TerrainRender.cpp).
    CTerrainTileGroups m_TileGroups;
    // The older builder's buffers.
    std::unique_ptr<plat::GfxVertexBuffer> m_pPlainVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pPlainIB;
};

// The terrain blocks of the loaded map are built (the world render and the
// visible window wait for it).
extern std::atomic<uint8_t> g_bTerrainReady;
// The loaded map's water level and wave amplitude, and its size as 16 bits.
extern float g_fWaterLevel;
extern int g_nWaveAmplitude;
extern uint16_t g_wMapSize;
