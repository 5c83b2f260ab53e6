#pragma once

#include "EngineLibs/OBJ/ChrModelInfo.h"
#include "EngineLibs/OBJ/ChrTables.h"
#include "EngineLibs/OBJ/FlyingItem.h"
#include "EngineLibs/OBJ/ItemModel.h"
#include "EngineLibs/OBJ/ResAni.h"
#include "EngineLibs/OBJ/ResMesh.h"
#include "EngineLibs/OBJ/ResTexture.h"

#include "platform/MathTypes.h"
#include "platform/MessageQueue.h"

#include <cstddef>
#include <memory>
#include <vector>

class CCharacter;
class CPackFile;
struct MapResourceFile;
namespace plat {
class GfxTexture;
}

// An entry of the character draw-order list (bPC 255: free).
struct ChrSortEntry {
    uint8_t bPC = 255;
    int16_t tbIdx = 0;
    uint8_t state = 0;
};

// One model's cached skinned positions of a mesh for frames 0..11 of the
// idle animations (two slots per frame).
struct SkinCacheEntry {
    static constexpr int kFrames = 12;
    struct Frame {
        uint8_t bStored[2] = {};
        std::vector<float> positions[2]; // vertex count x 3 floats
    };
    int32_t nKey = -1; // mesh index, -1 free
    Frame frames[kFrames];
};

// The character resource manager: models, animations and textures of the
// characters, the draw order of the character list, flying items and the
// shadow maps of the characters.
class Player_Manager {
public:
    // Texture table: 0..999 character textures, 1000..1449 NPC textures
    // (NPC texture n at 1000 + n). The other tables split the same way.
    static constexpr int kTextureCount = 1450;
    static constexpr int kNpcTextureBase = 1000;
    static constexpr int kMeshCount = 2600;
    static constexpr int kNpcMeshBase = 2250;
    static constexpr int kAniCount = 2400;
    static constexpr int kNpcAniBase = 600;
    static constexpr int kItemModelCount = 6500;
    static constexpr int kNpcItemBase = 6000;
    static constexpr int kPlayerModelCount = 5;
    static constexpr int kNpcModelCount = 650;
    static constexpr int kMotionCount = 255;
    static constexpr int kBalanceRows = 12;
    static constexpr int kSortEntryCount = 512;
    static constexpr int kFlyingItemCount = 32;
    static constexpr int kSkinCacheEntries = 16;
    static constexpr int kShadowSize = 64;
    // Posted to the main window when "chr\\balance.txt" is missing.
    static constexpr uint32_t kMsgBalanceMissing = plat::kMsgApp + 0x20;

    Player_Manager();
    ~Player_Manager();
    Player_Manager(const Player_Manager&) = delete;
    Player_Manager& operator=(const Player_Manager&) = delete;

    // The number of disk entries matching the folder text followed by the
    // pattern ("C:\\game\\map\\" and "*.cdm"); 0 when none matches.
    static int CountFiles(const char* pszFolder, const char* pszPattern);

    // Loads every player mesh, animation and item model, the tables and the
    // model information; once, from the start-up loader.
    void Create(const char* pszFolder);

    // Table readers; true when the file opened and its first line was read.
    // The folder is not used: the files have fixed pack paths.
    bool LoadItemAttr(const char* pszFolder);
    bool LoadChrAttr(const char* pszFolder);
    bool LoadNpcAttr(const char* pszFolder, const char* pszPath, int nUnused);
    bool LoadNpcSpeech(const char* pszFolder);
    bool LoadChrAni(const char* pszPath, int nModel);
    bool SetTextureAttr(const char* pszFolder);
    bool LoadBalance(const char* pszFolder);
    // The same readers over a member already open (null: false).
    enum class ChrTable { ItemAttr, ChrAttr, NpcAttr, NpcSpeech, ChrAni, TexAttr, Balance };
    bool ReadChrTable(ChrTable table, CPackFile* pFile, int nModel = 0);

    // Item codes: bits 24..27 kind, 20..23 group, 16..19 class, 12..15 type,
    // 8..11 subtype, 0..7 number.
    static int GetItemKind(uint32_t dwCode) { return (dwCode >> 24) & 0xF; }
    static int GetItemGroup(uint32_t dwCode) { return (dwCode >> 20) & 0xF; }
    static int GetItemClass(uint32_t dwCode) { return (dwCode >> 16) & 0xF; }
    static int GetItemType(uint32_t dwCode) { return (dwCode >> 12) & 0xF; }
    static int GetItemSubType(uint32_t dwCode) { return (dwCode >> 8) & 0xF; }
    static int GetItemNumber(uint32_t dwCode) { return dwCode & 0xFF; }
    static bool IsType1Sub2Or3(uint32_t dwCode) {
        return GetItemType(dwCode) == 1 && (GetItemSubType(dwCode) == 2 || GetItemSubType(dwCode) == 3);
    }

    // Item model searches over the 6000 character item models; -1 when none.
    int FindItemModel(uint32_t dwCode, const CCharacter* pChr) const;
    int FindItemModelByKeys(uint8_t type, uint8_t subType, uint8_t number, uint8_t variant) const;
    int FindItemModelForKind(int nModel, int nKind) const;
    int FindTwinItemModel(int nModel) const;
    bool IsItemModelFlagged(int nModel) const;
    void MarkHorseItem(int nModel, uint8_t& bFlag) const;

    // Lookups by character (bPC 1: player model tables, 0: NPC model
    // tables). Without character or tables: -1, false or a zero vector.
    plat::Vec3 GetModelScale(const CCharacter* pChr) const;
    plat::Vec3 GetBoundMin(const CCharacter* pChr) const;
    plat::Vec3 GetBoundMax(const CCharacter* pChr) const;
    // Part count; with bHorse an NPC of horse code 6 or 182 has 2 more parts,
    // one of 295 3 more.
    int GetPartCount(const CCharacter* pChr, int bHorse) const;
    int GetDefaultPart(const CCharacter* pChr, int nPart) const;
    int GetPartItem(const CCharacter* pChr, int nPart) const;
    // Mesh and texture table index of part n: a player's part item (parts
    // beyond the model's count: its held items); an NPC's NPC item, offset
    // into the NPC meshes and textures. -1 when there is none.
    int GetPartMesh(const CCharacter* pChr, int nPart) const;
    int GetPartTexture(const CCharacter* pChr, int nPart) const;
    // Motion rows: NPC animations are offset to 600..; an NPC row without an
    // animation answers the character's current animation.
    int GetMotionAni(const CCharacter* pChr, int nMotion) const;
    int GetMotionSound(const CCharacter* pChr, int nMotion) const;
    int GetMotionFrames(const CCharacter* pChr, int nMotion) const;
    int GetMotionAniFrames(const CCharacter* pChr, int nMotion) const;
    // Bone of an attachment slot: 0..3 the model's (NPC) bones, 4..7 the
    // bones 13, 37, 7, 9; other values come back as they are.
    int GetAttachBone(const CCharacter* pChr, int nSlot) const;
    // The light offset of the character's shadow map; false: none.
    bool GetShadowLightOffset(const CCharacter* pChr, plat::Vec3& vOut) const;
    // Vertex count of a part's mesh: for a player the item model is the part
    // item (nSource 0), held item nPart (1) or nPart itself (other values);
    // NPCs as GetPartMesh. -1 when there is none.
    int GetPartVertexCount(const CCharacter* pChr, int nPart, int nSource) const;
    // The material of the part's item model; item model 0's without one.
    ItemMaterial GetPartMaterial(const CCharacter* pChr, int nPart) const;
    // False for an empty part and for part 1 of a tamed horse that carries
    // one of the covering saddles on part 2 or 3.
    bool IsPartShown(const CCharacter* pChr, int nPart) const;
    // Base matrix of a bone in a motion's animation; zero when there is none.
    plat::Matrix4 GetBoneBaseMatrix(const CCharacter* pChr, int nMotion, int nBone) const;
    // Bone nBone of animation nAni between key k and k + 1 by t: base x
    // rotation, with the interpolated key position as translation (key k
    // alone at the last key). False (zero matrix) when out of range.
    bool GetInterpolatedBoneMatrix(plat::Matrix4& mOut, int nAni, int nBone, int nKey, float t) const;
    // The rotation (x, y, z, w) and the position of a key; false when the
    // animation, bone or key does not exist.
    bool GetAniKeyRotation(float vOut[4], int nAni, int nBone, int nKey) const;
    bool GetAniKeyPosition(float vOut[3], int nAni, int nBone, int nKey) const;
    // A vertex of an item model's mesh; zero when there is none.
    plat::Vec3 GetItemVertexPosition(int nModel, int nVertex) const;
    // Footprint class of the NPC in a map slot (a live item uses NPC model
    // 2); -1 for a free or out-of-range slot.
    int GetNpcFootprint(int nSlot) const;
    // The part's item model has a number and type 2, 4, 5 or 6.
    bool IsPartType2Or4To6(const CCharacter* pChr, int nPart) const;
    // The first slot (0..9) of the interface's worn equipment whose item
    // has the item model's type and subtype; -1 when none (or no such model).
    int FindEquipSlotForItemModel(int nModel) const;

    // The held weapon of a player character (kind 1, 256 own): its first
    // held item model when that has type 0, else its second when that has
    // type 1 or 3; -1 otherwise.
    int GetHeldWeaponModel(uint8_t bPC, int nIndex) const;
    // The item value of that weapon, -1 when none.
    int GetHeldWeaponValue(int nIndex) const;
    // The own character holds a type-0 first or a type-1 second item model.
    bool HasOwnWeaponReady() const;
    // The mode-4 check (drawing the weapon): the same test.
    bool CanUseModeFour() const { return HasOwnWeaponReady(); }

    // Motion rows of a player model (-1 or the row's value; a motion or
    // model out of range gives -1).
    int GetPlayerMotionAni(int nModel, int nMotion) const;
    int GetPlayerMotionFrames(int nModel, int nMotion) const;
    // The animation table index of an NPC model's motion, -1 when the row
    // holds none or is out of range.
    int GetNpcMotionAni(int nNpcModel, int nMotion) const;
    // The shadow-map light offset of an NPC model; false when it casts none.
    bool GetNpcShadowLightOffset(int nNpcModel, float vOut[3]) const;
    // The model information records (null before Create or out of range).
    const ChrModelInfo* GetPlayerModelInfo(int nModel) const;
    const ChrModelInfo* GetNpcModelInfo(int nNpcModel) const;

    // Empties the draw-order list of the characters; with nClearAll 0 the
    // own character's entry stays.
    void ResetChrSortList(int nClearAll);
    // Orders the list (at most every 2000 ms): missing and hidden characters,
    // then visible ones from the farthest to the nearest, then free entries.
    void SortCharacters();
    // 1: a goes after b, -1: a goes first; (dx, dz) is the horizontal
    // viewing direction.
    int CompareChrDepth(const ChrSortEntry& a, const ChrSortEntry& b, float dx, float dz) const;
    // Kind 0: the map NPC of that slot; kind 1: 256 the own character, else
    // the player character of that slot; null otherwise.
    CCharacter* GetCharacter(uint8_t bPC, int nIndex) const;
    // Puts a character into the first free entry (nothing when full).
    void AddChrSortEntry(uint8_t bPC, int16_t tbIdx);
    // Frees the first entry of that character.
    void RemoveChrSortEntry(uint8_t bPC, int16_t tbIdx);
    // True unless the checked entry's character is nearer than d (an entry
    // that is far enough has its state cleared).
    bool TestSortEntryDistance(float d);

    // Flying items: the first free of the 32 slots (slot 0 when all fly).
    void AddFlyingItem(uint8_t bTargetKind, int nTarget, uint8_t byBone, const plat::Vec3& vStart,
                       const plat::Vec3& vOffset, int nDelay, int nItemModel);
    // Moves every flight and draws each with its own item model.
    void RenderFlyingItems();
    // Frees the flights aimed at that character.
    void RemoveFlyingItemsOf(uint8_t bTargetKind, int nTarget);

    // Skinned positions of player meshes in the idle animations, kept per
    // frame so that they need not be skinned again. nFloats is the length of
    // pPositions (the mesh's vertex count x 3 is stored).
    void StoreSkinnedVertices(const CCharacter* pChr, int nPart, const float* pPositions, size_t nFloats);
    // Entry 0..15 of the character's model that holds part n's positions for
    // its frame, the cache slot in nSlot; -1 when none.
    int FindSkinnedVertices(const CCharacter* pChr, int& nSlot, int nPart) const;
    // The own character in the world: forgets the positions of a mesh.
    void ClearSkinnedVertices(const CCharacter* pChr, int nMesh);
    // The stored positions of an entry's frame and slot; null when none.
    const std::vector<float>* GetSkinnedVertices(int nModel, int nEntry, int nFrame, int nSlot) const;

    // The resources of one NPC model that are not loaded yet: its default
    // parts' item models, their meshes and textures, and the animations of
    // its motion rows. Main thread.
    void LoadNpcData(int nNpcModel);
    // The NPC resources a map's ".mif" lists, in the order meshes, textures,
    // animations, item models (loaded ones stay loaded). Map loader, without
    // the world lock. Always true.
    bool LoadMapNpcData(const MapResourceFile& file);
    // One NPC item model, mesh, texture or animation by file number when it
    // is not loaded yet, under the world lock (textures: their busy byte). A
    // number outside the NPC range is skipped with one error-log line
    // (false); false too when a loader asked to stop gave the lock up. NPC
    // meshes get their vertex buffer and keep their vertex copy.
    bool LoadNpcItemModel(int nItem);
    bool LoadNpcMesh(int nMesh);
    bool LoadNpcTexture(int nTexture);
    bool LoadNpcAni(int nAni);

    // Shadow maps (64 x 64) for every player character, the own character
    // and every map NPC that has none; done by Create when "shadow" is 2.
    void CreateShadowTargets();
    // Main thread: the message box of a missing "chr\\balance.txt".
    static void ShowBalanceMessage();

    // Draws item model nItem at the matrix (Player_ManagerItemDraw.cpp):
    // nMesh / nTexture -1 take the item model's; without nFlag 1 the item's
    // own vertex buffer is the stream (none: nothing drawn). Nothing for
    // item -1 or a texture that does not bind.
    void DrawItemModel(uint8_t byKind, const plat::Matrix4& mat, int nItem, int nMesh, int nTexture,
                       int nFlag);
    // The item at a resting player's feet and the pose item of state flag 9.
    void DrawRestItem(const CCharacter* pChr, float fAlpha);
    void DrawPoseItem(const CCharacter* pChr);
    // The guild skin a character wears: 0..9 a shared slot, 10 the own
    // guild's skin, -1 none (GuildSkin.cpp).
    int AssignGuildSkin(const CCharacter* pChr);
    // The texture of skin 0..10; null when it shows no guild.
    plat::GfxTexture* GetGuildSkinTexture(int nSkin) const;
    // The NPC number of the first NPC record whose name up to "-" equals the
    // name (ASCII case folded); 0 when an empty name comes first, -1 none.
    int FindNpcNumberByName(const char* pszName) const;
    // The index of the first NPC kind whose name's first word equals the
    // name (ASCII case folded); -1 when none (the search ends at the first
    // kind without a name).
    int FindNpcKindByName(const char* pszName) const;
    // Number pairs (key, value): the first free of 128 entries takes the pair
    // (nothing when all are used); the value of a key or -1; a key's entry
    // freed.
    static constexpr int kIdPairCount = 128;
    void AddIdPair(int nKey, int nValue);
    int FindPair(int nKey) const;
    void RemovePair(int nKey);

    // Texture access, from the drawing code, the loaders and the background
    // worker. Each takes the record's busy byte for its work and answers
    // false (doing nothing) while another thread holds it; an index outside
    // the table does nothing.
    bool TryLockTexture(int nIndex);
    void SetTextureLock(int nIndex, uint8_t value);
    // Loads record nIndex by kind and that number.
    void LoadTexture(int nKind, int nIndex);
    // Character textures (below 1000) only: unloads when unused long enough.
    void PurgeTexture(int nIndex);
    // Binds the texture to stage 0; false when busy or not drawable now.
    bool BindTexture(int nKind, int nIndex);
    // In the world loads at once; elsewhere loads a record that is not loaded
    // (an NPC request below 1000 meaning 1000 + index). Always true.
    bool RequestTexture(int nKind, int nIndex);
    // Stamps the last use of every texture with the frame time.
    void TouchAllTextures();

    CResTexture m_Textures[kTextureCount];
    CResMesh m_Meshes[kMeshCount];
    CResAni m_Anis[kAniCount];
    CItemModel m_ItemModels[kItemModelCount];
    std::unique_ptr<ChrModelInfo[]> m_pPcModelInfo;  // 5, null before Create
    std::unique_ptr<ChrModelInfo[]> m_pNpcModelInfo; // 650, null before Create
    ChrAttr m_ChrAttr[kPlayerModelCount] = {};
    NpcAttr m_NpcAttr[kNpcModelCount] = {};
    MotionRow m_Motions[kPlayerModelCount][kMotionCount];
    MotionSoundRow m_MotionSounds[kPlayerModelCount][kMotionCount];
    BalanceRow m_Balance[kBalanceRows] = {};
    uint8_t m_bBalanceMissing = 0; // "chr\\balance.txt" was not found
    uint32_t m_dwNextSortTime = 0;
    uint32_t m_dwSortResetTime = 0;
    int32_t m_nSortCheck = -1;
    std::unique_ptr<ChrSortEntry[]> m_pSortList; // 512, null before Create
    CFlyingItem m_FlyingItems[kFlyingItemCount];
    SkinCacheEntry m_SkinCache[kPlayerModelCount][kSkinCacheEntries];
    struct IdPair {
        int32_t nKey = -1; // -1 free
        int32_t nValue = -1;
    };
    IdPair m_IdPairs[kIdPairCount];

private:
    // The first of the 6000 item models (-1 none) whose leading kKeyBytes
    // attributes equal the key's where the mask's bytes are set.
    static constexpr int kKeyBytes = 8;
    int FindMaskedKey(const uint8_t* pKey, const uint8_t* pMask) const;
    const ChrModelInfo* GetModelInfo(const CCharacter* pChr) const;
    int GetPartItemModel(const CCharacter* pChr, int nPart) const;
    const MotionRow* GetMotionRow(const CCharacter* pChr, int nMotion) const;
    bool ReadPackTable(ChrTable table, const char* pszPath, int nModel);
    bool ReadItemAttr(CPackFile* pFile);
    bool ReadChrAttr(CPackFile* pFile);
    bool ReadNpcAttr(CPackFile* pFile);
    bool ReadNpcSpeech(CPackFile* pFile);
    bool ReadChrAni(CPackFile* pFile, int nModel);
    bool ReadTexAttr(CPackFile* pFile);
    bool ReadBalance(CPackFile* pFile);
};

extern Player_Manager g_Player_Manager;
