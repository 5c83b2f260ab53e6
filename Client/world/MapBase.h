#pragma once

#include "EngineLibs/OBJ/Character.h"
#include "platform/GfxTypes.h"
#include "platform/MathTypes.h"
#include "world/GroundMark.h"
#include "world/MapFile.h"
#include "world/MapObject.h"
#include "world/NpcInfo.h"
#include "world/WaveGrid.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

// The map's NPC table, placed objects and effects.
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
    virtual void Render() {}
    virtual void FrameMove() {}
    virtual void RenderEnvironment() {}
    virtual bool RenderEffects() { return true; }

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
    // The slot of a new horse NPC (race -3) of the kind, or of the one
    // already present with that unique id; nValue goes to its equipItem0.
    // 256 when the table is full.
    int CreateHorse(int nKind, int nUnique, int nCell, int nValue);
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

    // NPC messages (MapNpcMessages.cpp). OnSM_276 returns the slot or -1.
    void OnSM_275(int nKind, int nUnique, uint8_t byValue);
    int OnSM_276(const uint8_t* pMsg, int nLinkIndex);
    void OnSM_277(int nKind, int nStartCell, int nTargetCell, int nStored, int nUnique, uint8_t byWalkMode);
    void OnSM_297(int nKind, int nCell, int nValue, int nUnique);
    void OnSM_298(int nA, int nB, uint8_t byC);
    void OnSM_302(int nA, int nB, int nC, int nD, int nE, int nF);
    void OnSM_306(int nKind, int nUnique, int nUnread, int nCell);
    void OnSM_358(int nA, int nB, int nC, int nD, int nE, uint8_t byF, uint8_t byG, int nH);
    void OnSM_383(int nKind, int nUnique, int nCell);
    void OnSM_395(int nKind, int nUnique, uint8_t byDuration);
    void OnSM_396(int nKind, int nUnique, uint8_t byState);
    void OnSM_397(int nA, int nB, int nC, uint8_t byD);
    void OnSM_447(const uint8_t* pMsg);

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
    GroundMark m_GroundMarks[kGroundMarks];

    static constexpr int kNpcSlots = 256;
    // Slot n: its record and its character; character 256 is a spare that
    // stays empty.
    NpcInfo m_NpcInfo[kNpcSlots];
    CCharacter m_NpcTable[kNpcSlots + 1];

    // The far terrain of the loaded map.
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
    CMapObject m_Objects[kObjectDefinitions];

    int m_nNpcCount = 0;
    int m_nSelectedNpc = -1;
    int m_nHoveredNpc = -1;
    // Message types whose out-of-range field was logged (bit per handler).
    uint32_t m_dwNpcFieldLogged = 0;

    int m_nDecorationCount = 0;

    uint8_t m_nWaveTexture = 0;
    int32_t m_bWaveGrid = 0;
    CWaveGrid m_WaveGrid;

    CMapEffectMesh m_MapEffects[kMapMaxEffects];
    int m_nMapEffectCount = 0;

    MapFileHeader m_Header{};
    // "Map\\%d.cdm" for each ".cdm" on disk at device init; nothing reads it.
    std::vector<std::array<char, 128>> m_MapNames;
};

// The terrain blocks of the loaded map are built (the world render and the
// visible window wait for it).
extern std::atomic<uint8_t> g_bTerrainReady;
// The loaded map's water level and wave amplitude, and its size as 16 bits.
extern float g_fWaterLevel;
extern int g_nWaveAmplitude;
extern uint16_t g_wMapSize;
