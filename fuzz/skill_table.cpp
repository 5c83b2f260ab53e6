// The skill table "Interface\\Skill\\Skill.dat" (CSkillManager::Init, read
// from the game's data through the folder archive of "Interface\\Skill\\"):
// tab-separated lines of 40 columns, '//' lines are comments; at most 300
// records, names within 31 bytes and descriptions within 511. Every record
// read then answers its lookups and rules, learns, forgets and takes a
// timed state; the timers run a few frames.
// Seeds: fuzz/corpus/skill_table/ holds the sample's table.
#include "FuzzSupport.h"

#include "ui/windows/SkillManager.h"

#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    // The table lies in no folder archive: the main archive serves it.
    if (!fuzz::OpenGameData({{"Interface\\Skill\\Skill.dat", file}}, false))
        return 0;
    CSkillManager& sm = g_SkillManager;
    sm.ClearSkillDelays();
    sm.Init("");
    g_FileManager.CloseAll();
    if (sm.m_nSkillCount < 0 || sm.m_nSkillCount > CSkillManager::kMaxSkills)
        __builtin_trap();
    for (int i = 0; i < sm.m_nSkillCount; ++i) {
        const SkillRecord& r = sm.m_Skills[i];
        if (std::memchr(r.szName, 0, sizeof(r.szName)) == nullptr ||
            std::memchr(r.szDesc, 0, sizeof(r.szDesc)) == nullptr)
            __builtin_trap();
        const int code = r.nCode;
        sm.LearnSkill(code);
        sm.SetSkillLevel(code, static_cast<uint8_t>(i));
        sm.CalcSkillValue(code, i);
        sm.GetSkillDelay(code);
        sm.GetSkillBonusLevel(code);
        sm.GetSkillPointCost(code);
        sm.CanLearnSkill(code);
        sm.IsActiveSkill(code);
        sm.GetSkillKindName(code);
        sm.StartSkillCooldown(code);
        sm.StartSkillDuration(code);
        sm.SetSkillDelay(code, 1, r.nParam1);
        int group = 0, cell = 0;
        if (CSkillManager::GetSkillIcon(code, group, cell) &&
            (group < 0 || group >= CSkillManager::kIconGroups || cell < 0 ||
             cell >= CSkillManager::kIconCells))
            __builtin_trap();
    }
    for (int frame = 0; frame < 4; ++frame) {
        sm.TickDelayTimers(0.5f);
        sm.TickDurationTimers(0.5f);
        sm.TickReadyAnimations();
        sm.TickCancelAnimations();
    }
    for (int i = sm.m_nSkillCount - 1; i >= 0; --i) {
        sm.SetSkillDelay(sm.m_Skills[i].nCode, 0, 0);
        sm.ForgetSkill(sm.m_Skills[i].nCode);
    }
    if (sm.m_nLearnedCount < 0 || sm.m_nLearnedCount > CSkillManager::kLearnedListSize ||
        sm.m_nDelayCount < 0 || sm.m_nDelayCount > CSkillManager::kDelayEntries)
        __builtin_trap();
    return 0;
}
