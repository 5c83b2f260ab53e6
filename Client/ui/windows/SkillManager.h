#pragma once

#include <cstdint>

struct SkillSlot;

// The skill manager: the own character's learned skills, quick slots and timers.
// TODO: the skill table, quick bar and timers; until then the own character knows no skill.
class CSkillManager {
public:
    // Row index of the skill, -1 when the own character lacks it.
    int FindSkill(int nSkillCode) const;
    // The skill's motion: its row's motion column + 100; -1 without a row.
    int GetSkillMotion(int nSkillCode) const;
    // TODO: the motion column every skill's row answers until the skill table
    // exists (-1: no skill has a row).
    int m_nMotionColumn = -1;
    bool IsActiveSkill(int nSkillCode) const;
    int GetSkillRange(int nSkillCode) const; // in cells
    int GetSkillLevel(int nSkillCode) const;
    int GetSkillWeaponType(int nSkillCode) const; // -1 when the skill needs no weapon
    // TODO: the weapon type every skill answers until the skill table exists
    // (-1: no skill needs a weapon).
    int m_nWeaponTypeAnswer = -1;
    int GetSkillTargetType(int nSkillCode) const;
    int GetSkillTimerKind(int nSkillCode) const; // 0 none, 1 delay and duration, 2 delay only
    uint8_t GetSkillTrailFlag(int nSkillCode) const;
    // TODO: the afterimage byte every skill answers until the skill table
    // exists (0: no afterimages).
    uint8_t m_byTrailFlag = 0;
    // Seconds left on the skill's running delay timer; 0 when none runs.
    float GetSkillDelayTime(int nSkillCode) const;
    // TODO: the delay every skill answers until the skill timers exist.
    float m_fDelayTimeAnswer = 0.0f;
    // The own character may learn the skill now.
    bool CanLearnSkill(int nSkillCode) const;

    void StartSkillCooldown(int nSkillCode);
    void StartSkillDuration(int nSkillCode);
    void SetSkillOn(int nSkillCode);
    // TODO: a lasting skill's on state and timers; until the skill timers
    // exist no skill is on.
    bool IsSkillOn(int nSkillCode) const;
    void SetSkillOff(int nSkillCode);

    void UseQuickSlot(int nSlot);
    void AddToQuickBar(const SkillSlot* pSlot);
    // A skill the own character has just learned, onto the quick bar.
    void AddToQuickBar(int nSkillCode);
    // Learns a skill from the server's word.
    void LearnSkill(int nSkillCode);
    // The skill's name from the skill table, null when it is not there.
    const char* GetSkillName(int nSkillCode) const;
    // The skill slot under the cursor, -1 when none.
    int HitTestSlots();
    void ClearSkillDelays();
    void ResetDelayDisplay();
    // Writes the per-user file at the path (the game's form, '\\' separators).
    void SaveUserFile(const char* pszPath);

    // The interface render's steps, in its order.
    void DrawActiveSkillIcons();
    void TickSkillDelays(float fDelta);
    void TickSkillTimers(float fDelta);
    void AdvanceSlowCounters();
    void AdvanceFastCounters();
    void DrawDraggedSkill();
    void ShowSkillTooltip(int nSkillCode);
    void ShowLearnTooltip(int nSkillCode);
    // The skill at a position of the skill window's list; negative for a
    // heading or an empty line. The list's first visible row.
    int GetListEntry(int nPosition) const;
    int m_nListTop = 0;

    void OnSM_409(int nSkillCode);
    void SetSkillLevel(int nSkillCode, uint8_t byLevel);
};

extern CSkillManager g_SkillManager;
