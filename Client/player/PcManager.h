#pragma once

#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/MyCharacter.h"
#include "player/PcManagerServices.h"
#include "player/PcTableEntry.h"
#include "ui/windows/ItemSlot.h"

#include <cstdint>

// The player manager: the own character, the table of 256 other players with
// their character objects, the character-select characters and the small
// values about the own player that the whole client reads. Index 256 stands
// for the own character wherever a table index is taken.
// TODO: the player manager's behaviour (appear and leave handlers, lookups,
// drawing); until then its tables stay in their constructed state.
class CPcManager : public CPcManagerServices {
public:
    static constexpr int kMaxPcs = 256;
    static constexpr int kOwnIndex = 256;

    CPcManager();

    // Puts the counters, the own entry, the table and the selection fields
    // into their start state; true.
    bool ResetState(int nUnused);
    // One entry to its empty state: ids, model index and cells -1, variant
    // 100, horse block cleared; name, class, looks, items, map and unite time stay.
    static void InitPcEntry(PcTableEntry& entry);
    // All 256 table entries to their empty state.
    void ResetPcTable();

    // The own character's cell column and row (the stored cell when bStored);
    // -1 when it has none.
    int GetMyCellX(bool bStored) const;
    int GetMyCellY(bool bStored) const;

    // Per-frame steps of the world.
    void UpdateFrame();
    void OnWorldFirstFrame(uint8_t byStored);
    void ProcessPendingRemovals();
    void DrawOverlays();

    PcTableEntry m_MyEntry;
    PcTableEntry m_WarpEntry;
    PcTableEntry m_PcTable[kMaxPcs];
    ItemRecord m_MyItem0[10] = {};
    ItemRecord m_MyItem1[8] = {};
    ItemRecord m_MyItem2[8] = {};
    ItemRecord m_MyItem3[145] = {};
    CMyCharacter m_MyCharacter;
    int32_t m_nMyGridCell = -1;
    CCharacter m_PcCharacter[kMaxPcs];
    int32_t m_nPcCount = 0;
    int32_t m_nMapWidth = 512; // map width in cells
    int32_t m_nMyCell = -1;
    int16_t m_nPickedPc = -1;
    uint8_t m_nQuestCount = 0;
    int32_t m_nPreviewKind = -1;
    int32_t m_PendingPcId[16];
    int32_t m_bBonusStatFlag = 0;
    uint8_t m_byWorldFirstFrame = 0; // handed to the first-frame step of each login
};

extern CPcManager g_Pc;
