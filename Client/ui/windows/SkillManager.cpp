#include "ui/windows/SkillManager.h"

#include "app/Placeholder.h"

// TODO: every operation below is a placeholder until the skill windows are built.

int CSkillManager::FindSkill(int /*nSkillCode*/) const {
    return m_nMotionColumn >= 0 ? 0 : -1;
}

int CSkillManager::GetSkillMotion(int nSkillCode) const {
    return FindSkill(nSkillCode) < 0 ? -1 : m_nMotionColumn + 100;
}

bool CSkillManager::IsActiveSkill(int /*nSkillCode*/) const {
    return false;
}

int CSkillManager::GetSkillRange(int /*nSkillCode*/) const {
    return 0;
}

int CSkillManager::GetSkillLevel(int /*nSkillCode*/) const {
    return 0;
}

int CSkillManager::GetSkillWeaponType(int /*nSkillCode*/) const {
    return m_nWeaponTypeAnswer;
}

int CSkillManager::GetSkillTargetType(int /*nSkillCode*/) const {
    return 0;
}

int CSkillManager::GetSkillTimerKind(int /*nSkillCode*/) const {
    return 0;
}

uint8_t CSkillManager::GetSkillTrailFlag(int /*nSkillCode*/) const {
    // TODO: the afterimage byte of the skill's row.
    return m_byTrailFlag;
}

bool CSkillManager::CanLearnSkill(int /*nSkillCode*/) const {
    return true; // TODO: the skill table's requirements (not built yet)
}

void CSkillManager::StartSkillCooldown(int /*nSkillCode*/) {}

void CSkillManager::StartSkillDuration(int /*nSkillCode*/) {}

void CSkillManager::SetSkillOn(int /*nSkillCode*/) {}

bool CSkillManager::IsSkillOn(int /*nSkillCode*/) const {
    return false;
}

void CSkillManager::SetSkillOff(int /*nSkillCode*/) {}

void CSkillManager::UseQuickSlot(int nSlot) {
    PlaceholderCall("CSkillManager::UseQuickSlot(%d)", nSlot);
}

void CSkillManager::AddToQuickBar(const SkillSlot* /*pSlot*/) {}

int CSkillManager::HitTestSlots() {
    return -1;
}

void CSkillManager::ClearSkillDelays() {}

void CSkillManager::ResetDelayDisplay() {}

void CSkillManager::SaveUserFile(const char* pszPath) {
    // TODO: the learned skills and quick slots written to the per-user file.
    PlaceholderCall("CSkillManager::SaveUserFile(%s)", pszPath);
}

void CSkillManager::OnSM_409(int nSkillCode) {
    PlaceholderCall("CSkillManager::OnSM_409(%d)", nSkillCode);
}

void CSkillManager::SetSkillLevel(int nSkillCode, uint8_t byLevel) {
    PlaceholderCall("CSkillManager::SetSkillLevel(%d,%u)", nSkillCode, byLevel);
}

void CSkillManager::AddToQuickBar(int nSkillCode) {
    PlaceholderCall("CSkillManager::AddToQuickBar(%d)", nSkillCode);
}

float CSkillManager::GetSkillDelayTime(int /*nSkillCode*/) const {
    return m_fDelayTimeAnswer;
}

void CSkillManager::LearnSkill(int nSkillCode) {
    PlaceholderCall("CSkillManager::LearnSkill(%d)", nSkillCode);
}

const char* CSkillManager::GetSkillName(int nSkillCode) const {
    PlaceholderCall("CSkillManager::GetSkillName(%d)", nSkillCode);
    return nullptr; // TODO: the skill table (not built yet)
}

// TODO: the active skill list, the delay and duration timers, the icon
// counters, the dragged skill and the tooltips; until they are built the
// render's steps draw nothing.
void CSkillManager::DrawActiveSkillIcons() {}

void CSkillManager::TickSkillDelays(float /*fDelta*/) {}

void CSkillManager::TickSkillTimers(float /*fDelta*/) {}

void CSkillManager::AdvanceSlowCounters() {}

void CSkillManager::AdvanceFastCounters() {}

void CSkillManager::DrawDraggedSkill() {}

void CSkillManager::ShowSkillTooltip(int nSkillCode) {
    PlaceholderCall("CSkillManager::ShowSkillTooltip(%d)", nSkillCode);
}

void CSkillManager::ShowLearnTooltip(int nSkillCode) {
    PlaceholderCall("CSkillManager::ShowLearnTooltip(%d)", nSkillCode);
}

int CSkillManager::GetListEntry(int /*nPosition*/) const {
    return -1;
}
