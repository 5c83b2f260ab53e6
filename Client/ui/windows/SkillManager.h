#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace plat {
class GfxTexture;
}
class CPackFile;
struct CharacterRecord;

// One row of the skill table ("Interface\\Skill\\Skill.dat"), with the
// skill's run-time timers.
struct SkillRecord {
    static constexpr int kNameSize = 32;
    static constexpr int kDescSize = 512;
    static constexpr int kNoPrereq = 65535;
    static constexpr int kPrereqHeroSkill = 60000; // the level of skill 303 or 308

    int32_t nCode = -1; // -1: an empty record
    int32_t nParam1 = 0;
    int32_t nJobClass = 0;
    int32_t nParam3 = 0;
    int32_t nStateListKind = 0; // 2: the server's timed states enter the delay list
    int32_t nParams5[7] = {};
    int32_t nBaseValue = 0;
    int32_t nParams13[2] = {};
    int32_t nTargetType = 0; // 0..5; 0 acts on the own character
    int32_t nPrereqSkill[3] = {};
    int32_t nPrereqLevel[3] = {};
    float fDelayTime = 0.0f; // base re-use delay in seconds
    uint8_t byTimerKind = 0; // 0 no timers, 1 delay and duration, 2 delay only
    int32_t nLearnLevel = 0;
    int32_t nParam25 = 0;
    int32_t nRequiredLevel = 0;
    int32_t nPointCost = 0;
    int32_t nWeaponKind = 0;
    int32_t nRange = 0;     // map cells
    int32_t nLevelMode = 0; // 2: a single-level skill
    int32_t nParams31[2] = {};
    char szName[kNameSize] = {};
    int32_t nMotion = 0; // the character plays motion nMotion + 100
    uint8_t byActionFlag = 0;
    float fDelayTimer = 0.0f; // running re-use delay, 0 idle
    int32_t nMaxLevel = 0;
    int32_t nRideUse = 0; // 1: usable while riding
    int32_t nWalkUse = 0; // 1: usable when not riding
    char szDesc[kDescSize] = {};
    uint8_t bOn = 0;             // a lasting skill is switched on
    float fDurationTimer = 0.0f; // 0 idle, ends at 1 s
    float fReadyAnim = 0.0f;     // frame counter of the ready animation, 0 idle
    float fCancelAnim = 0.0f;    // frame counter of the cancel animation, 0 idle
};

// A timed skill state of the server, shown as the skill's icon.
struct SkillDelayEntry {
    int32_t nGroup = -1; // -1 empty
    int32_t nCell = -1;
};

struct SkillIconCell {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

struct SkillScreenPos {
    float x = 0.0f, y = 0.0f;
};

// The per-character quick-bar file: 72 raw little-endian bytes.
struct QuickBarFile {
    uint32_t dwUnique;    // the own character's unique id
    int32_t nCurrent;     // the current skill, -1 none
    int32_t nSlots[2][8]; // pages 0 and 1
};
static_assert(sizeof(QuickBarFile) == 72);

// The skill system: the skill table, the own character's learned skills,
// the skills' timers, the server's timed skill states and the quick bar.
class CSkillManager {
public:
    static constexpr int kMaxSkills = 300;
    static constexpr int kIconGroups = 26;
    static constexpr int kIconCells = 65;
    static constexpr int kIconCellsPerGroup = 50;
    static constexpr int kIconedCodes = kIconGroups * kIconCellsPerGroup; // codes 0..1299 have an icon
    static constexpr int kOverlays = 9;
    static constexpr int kLearnedListSize = 60;
    static constexpr int kStoredSkills = 40;
    static constexpr int kDelayEntries = 25;
    static constexpr int kQuickCharacters = 3;
    static constexpr int kQuickPages = 2;
    static constexpr int kQuickSlots = 8;
    static constexpr int kReadyFrames = 9;
    static constexpr int kCancelFrames = 11;

    CSkillManager();
    ~CSkillManager();
    CSkillManager(const CSkillManager&) = delete;
    CSkillManager& operator=(const CSkillManager&) = delete;

    // Life cycle. Init does nothing while the learned skills of this stay in
    // the world are loaded; otherwise it reads the table afresh and, once a
    // run, the textures (kFail when a texture does not decode; the next Init
    // tries again).
    plat::HResult Init(const char* pszGameDir);
    // Empties the table, the learned skills and the quick bar.
    void ClearTable();
    // Appends the file's records to the table.
    void ReadSkillTable(CPackFile& file);
    void ResetSkillTimers();
    void TickDelayTimers(float fDelta);
    void TickDurationTimers(float fDelta);
    void TickReadyAnimations();
    void TickCancelAnimations();
    void InitIconCells();
    // Frees the textures; the next Init loads them again.
    void ReleaseTextures();

    // Lookups by code; -1 as a default stands for the current skill.
    int FindSkill(int nSkillCode) const;
    const SkillRecord* GetRecord(int nSkillCode) const;
    int GetCurrentSkill() const;
    bool IsActiveSkill(int nSkillCode = -1) const;
    int GetSkillRange(int nSkillCode = -1) const; // in cells
    int GetSkillWeaponType(int nSkillCode = -1) const;
    const char* GetSkillName(int nSkillCode) const; // "" when absent
    int GetSkillKind(int nSkillCode) const;         // the job class
    const char* GetSkillKindName(int nSkillCode) const;
    int GetSkillBaseValue(int nSkillCode) const;
    int GetSkillRequiredLevel(int nSkillCode) const;
    const char* GetSkillDescription(int nSkillCode) const; // null when absent
    int GetSkillTargetType(int nSkillCode = -1) const;
    uint8_t GetSkillActionFlag(int nSkillCode) const;
    int GetSkillTimerKind(int nSkillCode) const; // -1 when absent
    // The skill's motion: its motion column + 100; -1 when absent.
    int GetSkillMotion(int nSkillCode) const;
    int GetSkillLevel(int nSkillCode) const;
    bool IsSkillLearned(int nSkillCode) const;
    float GetSkillDelayTime(int nSkillCode) const; // the running delay timer
    float GetSkillDurationTime(int nSkillCode) const;
    float GetReadyAnimFrame(int nSkillCode) const;
    float GetCancelAnimFrame(int nSkillCode) const;
    float GetSkillDelay(int nSkillCode) const; // re-use delay in seconds
    int CalcSkillValue(int nSkillCode, int nBonus) const;
    int GetSkillBonusLevel(int nSkillCode) const;
    // The part of the bonus level that the status switches give the skill's group.
    int GetSkillStatusBonus(int nSkillCode) const;
    int GetSkillPointCost(int nSkillCode) const;
    bool CanLearnSkill(int nSkillCode) const;
    bool IsSkillOn(int nSkillCode) const;
    bool IsSkillSustained(int nSkillCode) const;

    // Icons: a code's (group, cell), false for a code without one; and back.
    static bool GetSkillIcon(int nSkillCode, int& nGroup, int& nCell);
    static int GetIconSkill(int nGroup, int nCell);

    void StartSkillCooldown(int nSkillCode);
    void StartSkillDuration(int nSkillCode);
    void SetSkillOn(int nSkillCode);
    void SetSkillOff(int nSkillCode);

    // Learning.
    void LearnSkill(int nSkillCode);
    void SetSkillLevel(int nSkillCode, uint8_t byLevel);
    void ForgetSkill(int nSkillCode);
    void LoadLearnedSkills(int nSlot);
    void AddLearnedSkill(int nSkillCode);
    // The learned skill at a place of the list, -1 outside it.
    int GetListEntry(int nPosition) const;

    // The server's timed skill states.
    void SetSkillDelay(int nSkillCode, int nOp, int nSeconds);
    void ClearSkillDelays();

    // The quick bar (SkillQuickBar.cpp). Every bar operation acts on the
    // bar of the chosen character slot and does nothing without one.
    void UseQuickSlot(int nSlot);
    // A skill into the first free slot of the page shown (0, 109 and 550
    // also become current); nothing for a skill that may not stand there.
    void AddToQuickBar(int nSkillCode);
    static bool IsQuickBarSkill(int nSkillCode);
    // The hovered quick slot (hover kind 1..8) emptied; the box and the
    // skill-window rows keep theirs.
    void RemoveHoveredQuickSlot();
    // The per-user file of the own character: read only when all 72 bytes
    // are there and it names the own unique id.
    void LoadQuickBar();
    void SaveQuickBar();
    // The file's bytes into the bar; false (the bar unchanged) for another
    // id or a short file.
    bool ReadQuickBar(std::span<const uint8_t> bytes, uint32_t dwUnique);
    // Writes the bar file of the character name (code page 949), replacing
    // the old file as a whole.
    void SaveUserFile(std::string_view name);
    // The file name of a character name's bar: its UTF-8 form plus ".dat",
    // or "x" and the hex of its bytes when it does not convert or cannot be
    // a file name of its own.
    static std::string UserFileName(std::string_view name);
    // The disk path of that file directly in the game folder's "User"
    // folder; empty (one log line) when it would lie elsewhere.
    static std::string UserFilePath(std::string_view gameDir, std::string_view name);
    // What is under the mouse: a skill-window row gives its record index, a
    // quick slot its code (-1 empty), the box and nothing -1; sets the hover.
    int HitTestSlots();
    void InitSlotPositions();
    // The bar's icons, delay sweeps and animations (needs the interface
    // sprite).
    void RenderQuickBar();
    // The delay sweep of a skill into overlay nOverlay; false when none runs.
    bool DrawDelaySweep(int nOverlay, int nSkillCode);
    // A skill's icon (38 x 38) at the position, scaled.
    void DrawSkillIcon(int nSkillCode, float x, float y, float fScale, uint32_t dwColour);

    // The interface render's drawing steps (SkillWindowRender.cpp): the
    // delay-list row, the dragged icon, the tooltips and window 17's page.
    void DrawActiveSkillIcons();
    void DrawDraggedSkill();
    void ShowSkillTooltip(int nSkillCode);
    void ShowLearnTooltip(int nSkillCode);
    void RenderSkillWindow();

    // Members in their order.
    std::shared_ptr<plat::GfxTexture> m_pIconTex[kIconGroups]; // a skill-name strip's file shares its texture
    std::unique_ptr<plat::GfxTexture> m_pOverlayTex[kOverlays];
    std::unique_ptr<plat::GfxTexture> m_pDelaySuccTex;
    std::unique_ptr<plat::GfxTexture> m_pDelayCancelTex;
    uint8_t m_bLearnedLoaded = 0;
    int32_t m_nCurrentSkill[kQuickCharacters] = {};
    int32_t m_QuickSlots[kQuickCharacters][kQuickPages][kQuickSlots] = {};
    int32_t m_nQuickPage = 0;
    int32_t m_nDragSkill = -1;
    SkillRecord m_Skills[kMaxSkills];
    int32_t m_nSkillCount = 0;
    uint8_t m_bLearned[kMaxSkills] = {};
    int32_t m_nLevel[kMaxSkills] = {};
    SkillIconCell m_IconCells[kIconCells];
    int32_t m_LearnedList[kLearnedListSize] = {};
    int32_t m_nLearnedCount = 0;
    int32_t m_nSkillWindowTop = 0;
    SkillScreenPos m_RowPos[4];
    SkillScreenPos m_CurrentPos;
    SkillScreenPos m_SlotPos[kQuickSlots];
    SkillScreenPos m_DelayIconPos[kDelayEntries];
    SkillScreenPos m_CurrentReadyPos;
    SkillScreenPos m_SlotReadyPos[kQuickSlots];
    SkillIconCell m_ReadyFrames[kReadyFrames];
    SkillIconCell m_CancelFrames[kCancelFrames];
    uint8_t m_bDragging = 0;
    int32_t m_nHoverSkill = -1;
    int32_t m_nHoverKind = -1; // 0 a skill-window row, 255 the current skill, 1..8 a slot, -1 none
    int32_t m_nDragFrom = -1;
    SkillDelayEntry m_SkillDelays[kDelayEntries];
    int32_t m_nDelayCount = 0;
    uint32_t m_dwDelayEnd[kDelayEntries] = {};
    // The textures are loaded (once a run).
    uint8_t m_bTexturesLoaded = 0;

private:
    // The chosen character slot 0..2, -1 when none.
    static int BarSlot();
    SkillRecord* Record(int nSkillCode);
    int LevelOf(int nSkillCode) const;
    plat::HResult LoadTextures();
};

extern CSkillManager g_SkillManager;
