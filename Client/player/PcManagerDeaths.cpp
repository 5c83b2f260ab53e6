// The lasting skill auras of players, the deaths of players and of NPCs by
// the player code, the own class change and the ammunition of ranged attacks.
#include "EngineLibs/OBJ/ItemModel.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "player/PcManager.h"
#include "player/PcStateTarget.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/Guide.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

namespace {

constexpr float kAuraLife = 101.0f;

// The ten aura effects: set and instance kind.
struct AuraEffect {
    int nSet;
    int nKind;
};
// RemoveSkillAuras clears by this list, so each pair used in kAuraSkills must also stand here; a
// pair left out would stay on the player after the aura is switched off.
constexpr AuraEffect kAuraEffects[] = {{106, 0},  {107, 0}, {110, 0}, {108, 98}, {109, 98},
                                       {111, 98}, {130, 0}, {131, 0}, {132, 0},  {133, 0}};

// The aura skills and the two effects each shows.
struct AuraSkill {
    int nSkill;
    AuraEffect effect[2];
};
constexpr AuraSkill kAuraSkills[] = {
    {113, {{106, 0}, {130, 0}}},  {114, {{107, 0}, {130, 0}}}, {117, {{108, 98}, {132, 0}}},
    {118, {{109, 98}, {133, 0}}}, {158, {{110, 0}, {130, 0}}}, {159, {{111, 98}, {131, 0}}},
};

// Skills with one lasting effect that is removed and, when on, started again.
struct LastingSkill {
    int nSkill;
    AuraEffect effect;
};
constexpr LastingSkill kLastingSkills[] = {
    {33, {176, 18}}, {105, {184, 0}}, {174, {293, 0}},  {175, {294, 0}},
    {176, {171, 0}}, {156, {183, 0}}, {173, {200, 98}},
};

// The system message of each new class; 0 none.
int JobChangeMessage(int nJob) {
    // Classes 5 and 6 have their messages in reverse order, so these are listed singly. Class 4
    // has no message.
    switch (nJob) {
    case 1:
        return 159;
    case 2:
        return 160;
    case 3:
        return 161;
    case 5:
        return 163;
    case 6:
        return 162;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        // The last six classes run in step with their messages: class 7 gives 263 and class 12
        // gives 268.
        return 263 + (nJob - 7);
    default:
        return 0;
    }
}

constexpr int kEquipSlots = 10;
constexpr int kUsedUp = 250; // durability from which the ammunition is spent

// The model of an ammunition item has type 3 and sub-type 4 (codes 0x100034xx).
bool IsAmmunition(const ItemRecord& item) {
    // Code 0 is an empty slot. The range test on the model must come before its attributes are
    // read, since the lookup can give an index outside the table.
    if (item.nItemCode == 0)
        return false;
    const int model = g_Player_Manager.FindItemModel(static_cast<uint32_t>(item.nItemCode), nullptr);
    if (model < 0 || model >= Player_Manager::kItemModelCount)
        return false;
    const uint8_t* attr = g_Player_Manager.m_ItemModels[model].m_Attr;
    return attr[CItemModel::kAttrType] == 3 && attr[CItemModel::kAttrSubType] == 4;
}

} // namespace

// Takes off all ten effects without asking which are running, so callers need not know the active
// aura. The calls in OnSM_410 and OnSM_312 pass kind -1, which stands for a player.
void CPcManager::RemoveSkillAuras(int nId, int nKind) {
    for (const AuraEffect& e : kAuraEffects)
        g_EffectManager.RemoveEffect(e.nSet, e.nKind, nId, nKind);
}

// Switches the lasting effect of one skill on or off for a player; only the value 1 counts as on.
// The skill is looked up in the two tables first, then in the single cases, and what is left
// becomes a ground mark.
void CPcManager::OnSM_410(int nId, uint8_t bySkill, uint8_t bySwitch) {
    StateTarget t;
    if (!FindStateTarget(-1, nId, t))
        return;
    const int skill = bySkill;
    const bool on = bySwitch == 1;
    CEffectManager& fx = g_EffectManager;
    // Effects 45 and 46 belong to skill 150. They are removed on a message for any skill, which is
    // why the branch for 150 has only a switch-on part.
    fx.RemoveEffect(45, 17, nId, -1);
    fx.RemoveEffect(46, 0, nId, -1);
    auto start = [&](const AuraEffect& e, float fDelay = 0.0f) {
        fx.AddEffect(fDelay, e.nSet, e.nKind, kAuraLife, nId, -1);
    };

    const AuraSkill* aura = nullptr;
    for (const AuraSkill& a : kAuraSkills)
        if (a.nSkill == skill)
            aura = &a;
    const LastingSkill* lasting = nullptr;
    for (const LastingSkill& l : kLastingSkills)
        if (l.nSkill == skill)
            lasting = &l;
    // The state block may be absent, so each use of its flags below is guarded.
    CharPcState* state = t.pChr->m_pPcState.get();

    if (aura != nullptr) {
        // Clearing all auras first means that a player shows one aura skill at a time: switching
        // on 117 also takes away the effects of 113.
        RemoveSkillAuras(nId, -1);
        if (on) {
            start(aura->effect[0]);
            start(aura->effect[1]);
        }
    } else if (lasting != nullptr) {
        // Removal also comes before a switch-on, so a repeated message restarts the effect instead
        // of adding a second one.
        fx.RemoveEffect(lasting->effect.nSet, lasting->effect.nKind, nId, -1);
        // The Part removes 156's effect twice: one removal takes every instance.
        if (on)
            start(lasting->effect);
    } else if (skill == 8 || skill == 17 || skill == 66) {
        if (on)
            start({50, 0});
        else
            fx.RemoveEffect(50, 0, nId, -1);
    } else if (skill == 34) {
        if (state != nullptr)
            state->flags[10] = on ? 1 : 0;
    } else if (skill == 63) {
        fx.RemoveEffect(203, 98, nId, -1);
        if (state != nullptr)
            state->flags[11] = on ? 1 : 0;
        if (on)
            start({203, 98});
    } else if (skill == 115) {
        if (on)
            g_ParticleManager.AddParticleSys(94, nId, -1, -1, 1.2f, 100.0f, 0.0f, -1);
        else
            g_ParticleManager.RemoveParticleSys(94, nId, -1, -1, 100.0f);
    } else if (skill == 150) {
        if (on) {
            start({45, 17}, 0.25f);
            start({46, 0}, 0.25f);
        }
    } else {
        PutGroundMarkForSkill(t, skill, on ? 1 : 0, false);
    }

    // Only the own character has skill delays to keep. They get the raw switch value, not the
    // on/off result used above.
    if (t.bOwn)
        g_SkillManager.SetSkillDelay(skill, bySwitch, 0);
}

// Starts the death of a player. The action is only queued here; for other players the table entry
// stays until UpdatePcMotions receives the report that the death has ended.
void CPcManager::OnSM_312(int nId) {
    if (nId < 0)
        return;
    // Done before the player is looked up, so auras also go from an id that is no longer in the
    // table.
    RemoveSkillAuras(nId, -1);
    const bool own = IsMe(nId);
    // For the own character the index stays -1, so the own flag must be tested before the index is
    // used on a table.
    const int index = own ? -1 : FindPresent(nId);
    if (!own && index < 0)
        return;
    const PcTableEntry& entry = own ? m_MyEntry : m_PcTable[index];
    CharAction death;
    death.Clear();
    death.code = CharAction::kDeath;
    death.firstPhase = 0;
    // The hit value is the delay in milliseconds that OnSM_345 stored with the last damaging blow,
    // so the fall waits until that blow lands. With frame time 50000 and hit value 600 the death
    // is due at 50600.
    death.time = static_cast<float>(LoadFrameTime()) + entry.nHitValue;

    CInterfaceManager& ui = g_InterfaceManager;
    if (own) {
        g_SkillManager.ClearSkillDelays();
        g_dwPlayerCombatTime = 0;
        ClearTarget();
        ui.m_nUniteDisplay = 1;
        ui.m_bSlotHoverEnabled = 0;
        // Earlier actions are cleared before the death is entered; in the reverse order the reset
        // would act on the death as well.
        m_MyCharacter.ResetActions();
        m_MyCharacter.SetActionEvent(death);
        g_ParticleManager.RemoveParticleSysOfTarget(nId, -1, 100.0f);
        g_BillboardManager.RemoveBillboardsOfTarget(nId, -1, 100.0f);
        return;
    }
    CCharacter& chr = m_PcCharacter[index];
    if (!chr.m_bActive)
        return;
    chr.SetActionEvent(death);
    // The partner's death puts the unite display back just as the own death does.
    if (nId == m_nUnitePartner) {
        ui.m_nUniteDisplay = 1;
        ui.m_bSlotHoverEnabled = 0;
    }
    g_ParticleManager.RemoveParticleSysOfTarget(nId, -1, 100.0f);
    g_BillboardManager.RemoveBillboardsOfTarget(nId, -1, 100.0f);
}

void CPcManager::OnSM_321(int nKind, int nId) {
    g_Map.KillNpc(nKind, nId);
}

void CPcManager::OnSM_357(const uint8_t* pMsg) {
    const int job = pMsg[8];
    // With these two values the message changes nothing: the class, the quest lists and the guide
    // stay as they are.
    if (job == 252 || job == 254)
        return;
    // Stored before the quest lists and the guide are rebuilt, so anything there that reads the
    // own entry meets the new class.
    m_MyEntry.nJob = job;
    CInterfaceManager& ui = g_InterfaceManager;
    if (const int message = JobChangeMessage(job); message != 0)
        ui.ShowSystemMessage(message);
    g_SoundSystem.PlaySound(171, 0.0f, 0.0f, 0.0f);
    ui.LoadQuestList();
    const int level = m_MyEntry.byLevel;
    g_Guide.OnLevelChange(g_App.m_szGameDir, job);
    g_Guide.LoadLevelNotes(level, job);
    g_Guide.ResetNoticeBox(level);
    g_EffectManager.AddEffect(0.0f, 196, 98, 2.0f, m_MyEntry.nUnique, -1);
    ui.BuildAvailableQuestList();
}

// Gives the first ammunition item among the ten equipment slots, or null. The pointer leads into
// m_MyItem0 itself, so OnSM_417 changes the worn item through it.
ItemRecord* CPcManager::FindAmmunition() {
    for (int i = 0; i < kEquipSlots; ++i)
        if (IsAmmunition(m_MyItem0[i]))
            return &m_MyItem0[i];
    return nullptr;
}

void CPcManager::OnSM_417(uint8_t byDurability, uint8_t byLevel) {
    ItemRecord* item = FindAmmunition();
    if (item == nullptr || GetSpecialItemGrade(item->nItemCode) < 0)
        return;
    // The record and the equipment display each hold these two values, so both must be updated
    // together.
    item->nDurability = byDurability;
    item->nUpgradeLevel = byLevel;
    g_InterfaceManager.SetEquipDurability(item->nItemCode, byDurability);
    g_InterfaceManager.SetEquipUpgradeLevel(item->nItemCode, byLevel);
}

// Unlike FindAmmunition, the search goes on past an item that is spent, so a usable one in a later
// slot still counts.
bool CPcManager::HasAmmunition() const {
    for (int i = 0; i < kEquipSlots; ++i) {
        const ItemRecord& item = m_MyItem0[i];
        if (!IsAmmunition(item))
            continue;
        const int grade = GetSpecialItemGrade(item.nItemCode);
        // An ammunition item without a grade ends the search at once, and later slots are not
        // looked at.
        if (grade < 0)
            return false;
        // With grade 3, an item of level 3 and durability 249 can be used; durability 250 or level
        // 4 rules it out.
        if (item.nUpgradeLevel <= grade && item.nDurability < kUsedUp)
            return true;
    }
    return false;
}
