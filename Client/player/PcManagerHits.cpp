// Blows that players land (on NPCs and on players), reactions put on one
// character, and the refresh of the own character's player target records.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstring>

namespace {

constexpr int kBlowAttackAction = 294;
constexpr int kBlowDeathAction = CharAction::kDeath;
// On this map every hit mark and number shows, whatever the players' settings.
constexpr int kBlowArenaMap = 98;
constexpr uint32_t kBlowWhite = 0xFFFFFF;
constexpr int kBlowHitEffect = 52;
constexpr int kBlowOwnHitEffect = 53;
constexpr int kBlowNpcHitSparks = 14;
constexpr int kBlowReactionSound = 246;
constexpr uint8_t kStruckStateMarked = 7;

int32_t BlowInt(const uint8_t* p, int nAt) {
    int32_t v;
    // The field is copied byte by byte because its place in the message need not be aligned for an
    // int.
    std::memcpy(&v, p + nAt, sizeof(v));
    return v;
}

bool IsBlowArena() {
    return g_Map.m_nLoadedMap == kBlowArenaMap;
}

bool BlowEffectsOn() {
    return g_App.m_Settings.byEffect == 1;
}

CCombatText& BlowText() {
    return g_InterfaceManager.m_CombatText;
}

plat::Vec3 BlowTranslation(const plat::Matrix4& m) {
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

// The attack record a striking player plays: motion in word 7, the target's
// position and cell.
CharAction BlowAttackRecord(int nMotion, const plat::Vec3& vTarget, int nCell, int nMapWidth) {
    CharAction a{};
    a.Clear();
    a.code = kBlowAttackAction;
    a.skill = nMotion;
    a.step[0] = vTarget.x;
    a.step[1] = vTarget.y;
    a.step[2] = vTarget.z;
    // A cell number counts row by row: with width 256, cell 1030 is x 6 and z 4. Without a width
    // the division would fail, so the cell then keeps what Clear left.
    if (nMapWidth > 0 && nCell >= 0) {
        a.cellX = nCell % nMapWidth;
        a.cellZ = nCell / nMapWidth;
    }
    return a;
}

} // namespace

// Frame time of the last blow that counts as the player's own fighting. OnSM_345 sets it, and the
// own death in OnSM_312 puts it back to 0.
uint32_t g_dwPlayerCombatTime = 0;

// Shows a player's blow on an NPC. Another player first gets the attack action; number, hit mark
// and effect are then delayed so that they meet the moment of the blow.
void CPcManager::OnSM_309(int nKind, int nUnique, int nAttacker, int nMotion, int nDamage) {
    // A free slot carries kind -1: only a real kind can name an NPC.
    const int slot = nKind < 0 ? CMapBase::kNpcSlots : g_Map.FindNpc(nKind, nUnique);
    if (slot < 0 || slot >= CMapBase::kNpcSlots)
        return;
    const int kind = g_Map.m_NpcInfo[slot].idx;
    const plat::Vec3 middle = GetActorPointAtHeight(kind, nUnique, 0.5f);
    // The delay is in milliseconds and is taken from the own character's motion, whoever strikes.
    // Effects want seconds, hence the factor 0.001: 650 becomes 0.65.
    const float t = m_MyCharacter.GetMotionTimeOf(nMotion, 1);

    bool bShow = true;
    if (IsMe(nAttacker)) {
        // The own character plays its own attack.
    } else if (const int i = FindPresent(nAttacker); i >= 0) {
        CharAction attack = BlowAttackRecord(nMotion, BlowTranslation(g_Map.GetNpcMatrix(kind, nUnique)),
                                             g_Map.m_NpcInfo[slot].cell, m_nMapWidth);
        attack.kind = kind;
        attack.uniq = nUnique;
        m_PcCharacter[i].SetActionEvent(attack);
        // Outside the arena map the attacker's own flag decides whether others see the mark and
        // the number.
        bShow = IsBlowArena() || m_PcTable[i].byCombatFlag == 0;
    } else {
        // The blow of an unknown player is dropped whole; only the request for that player's data
        // goes out.
        g_Session.SendPlayerInfoRequest(nAttacker);
        return;
    }
    if (nDamage > 0) {
        if (BlowEffectsOn())
            g_EffectManager.AddEffect(t * 0.001f, kBlowHitEffect, 0, 0.4f, nUnique, kind);
        if (bShow)
            BlowText().AddDamage(nDamage, kind, nUnique, t, 0, kBlowWhite);
    }
    // The mark is also added for damage 0, which the number above is not.
    if (bShow)
        BlowText().AddHitMark(nDamage, kind, nUnique, t, 0);
    g_ParticleManager.AddParticleSys(kBlowNpcHitSparks, middle, -1, t * 0.001f, 100.0f);
}

// Handles a blow between two players, split by whether the own character strikes, is struck or
// only watches. The message holds attacker, struck, motion and damage as ints from byte 8 on, and
// the critical byte at 24.
void CPcManager::OnSM_345(const uint8_t* pMsg) {
    const int attacker = BlowInt(pMsg, 8);
    const int struck = BlowInt(pMsg, 12);
    const int motion = BlowInt(pMsg, 16);
    const int damage = BlowInt(pMsg, 20);
    const uint8_t critical = pMsg[24];
    const bool bOwnAttacker = IsMe(attacker);
    const bool bOwnStruck = IsMe(struck);
    const bool bArena = IsBlowArena();
    CCombatText& text = BlowText();

    // 1. A mounted archer's strike.
    {
        const int i = bOwnAttacker ? kOwnIndex : FindPresent(attacker);
        // Entry and character come from the same index, so the null test on the entry below covers
        // the character as well.
        const PcTableEntry* e = i == kOwnIndex ? &m_MyEntry : i >= 0 ? &m_PcTable[i] : nullptr;
        const CCharacter* chr = i == kOwnIndex ? &m_MyCharacter : i >= 0 ? &m_PcCharacter[i] : nullptr;
        if (e != nullptr && (e->nIndex == 3 || e->nIndex == 4) && chr->m_pPcState != nullptr &&
            chr->m_pPcState->flags[4] == 1) {
            const int model = chr->m_pPcState->held[0];
            if (model >= 0 && model < Player_Manager::kItemModelCount &&
                g_Player_Manager.m_ItemModels[model].m_Attr[CItemModel::kAttrType] == 5) {
                // The first effect is given the middle of the attacker's body as its start; the
                // second begins 0.4 later on the struck player.
                const plat::Vec3 p = GetActorPointAtHeight(-1, attacker, 0.5f);
                g_EffectManager.AddEffect(0.1f, 296, 1, 0.4f, struck, -1, p.x, p.y, p.z);
                g_EffectManager.AddEffect(0.5f, 7, 0, 0.4f, struck, -1);
            }
        }
    }

    PcTableEntry* struckEntry = bOwnStruck ? &m_MyEntry : nullptr;
    if (bOwnAttacker) {
        // 2. The own blow.
        if (const int j = bOwnStruck ? -1 : FindPresent(struck); j >= 0)
            struckEntry = &m_PcTable[j];
        const float t = m_MyCharacter.GetMotionTimeOf(motion, 1);
        // A player not in the table has no setting to hide the text by.
        const bool bShow = bArena || struckEntry == nullptr || struckEntry->byCombatFlag == 0;
        if (bShow)
            text.AddHitMarkOnPlayer(damage, struck, t, critical);
        if (damage > 0) {
            if (bShow)
                text.AddDamage(damage, -1, struck, t, critical, kBlowWhite);
            if (BlowEffectsOn())
                g_EffectManager.AddEffect(t * 0.001f, kBlowHitEffect, 0, 0.4f, struck, -1);
            // OnSM_312 reads this delay, so a death that follows starts only when the blow has
            // landed.
            if (struckEntry != nullptr)
                struckEntry->nHitValue = t;
        }
        // Set for a blow without damage as well: striking is enough to count as combat.
        g_dwPlayerCombatTime = LoadFrameTime();
    } else if (bOwnStruck) {
        // 3. A blow on the own character.
        const int i = FindPresent(attacker);
        // Without the attacker no motion time is known, so the text, the hit value and the last
        // step are left out.
        if (i < 0) {
            g_Session.SendPlayerInfoRequest(attacker);
            return;
        }
        CCharacter& chr = m_PcCharacter[i];
        chr.SetActionEvent(BlowAttackRecord(motion, BlowTranslation(m_MyCharacter.m_matWorld),
                                            m_MyEntry.nCell, m_nMapWidth));
        const float t = chr.GetMotionTimeOf(motion, 1);
        const bool bShow = bArena || m_PcTable[i].byCombatFlag == 0;
        if (bShow)
            text.AddHitMarkOnPlayer(damage, struck, t, 0);
        if (damage > 0) {
            if (bShow)
                text.AddDamageOnPlayer(damage, struck, t, critical);
            // On the own character the hit effect shows whatever the effect setting says; the
            // other cases ask for it.
            g_EffectManager.AddEffect(t * 0.001f, kBlowOwnHitEffect, 0, 0.4f, struck, -1);
            m_MyEntry.nHitValue = t;
        }
    } else {
        // 4. Two other players.
        const int i = FindPresent(attacker);
        const int j = FindPresent(struck);
        if (j >= 0)
            struckEntry = &m_PcTable[j];
        // Both players must be present, as the attack record needs the position and cell of the
        // struck one.
        if (i >= 0 && j >= 0) {
            CCharacter& chr = m_PcCharacter[i];
            chr.SetActionEvent(BlowAttackRecord(motion, BlowTranslation(m_PcCharacter[j].m_matWorld),
                                                m_PcTable[j].nCell, m_nMapWidth));
            const float t = chr.GetMotionTimeOf(motion, 1);
            // One of the two players with flag 0 is enough for the text to show.
            const bool bShow = bArena || m_PcTable[i].byCombatFlag == 0 || m_PcTable[j].byCombatFlag == 0;
            if (bShow)
                text.AddHitMarkOnPlayer(damage, struck, t, 0);
            if (damage > 0) {
                if (bShow)
                    text.AddDamage(damage, -1, struck, t, critical, kBlowWhite);
                if (BlowEffectsOn())
                    g_EffectManager.AddEffect(t * 0.001f, kBlowHitEffect, 0, 0.4f, struck, -1);
                m_PcTable[j].nHitValue = t;
            }
            // A blow by the unite partner counts as the own player's combat.
            if (attacker == m_MyCharacter.m_LinkInfo.uniteUniq || attacker == m_nUnitePartner)
                g_dwPlayerCombatTime = LoadFrameTime();
        }
    }

    // 5. A marked player that is struck.
    if (struckEntry != nullptr && struckEntry->byState == kStruckStateMarked)
        g_EffectManager.AddEffect(0.0f, 65, 0, 2.0f, struck, -1);
}

void CPcManager::OnSM_347(const uint8_t* /*pMsg*/) {}

void CPcManager::OnSM_349(const uint8_t* /*pMsg*/) {}

// Kinds 2 to 4 start short effects with one sound; any other kind is passed on as a pose flag and
// ends there. Outside the world mode, or for an absent player, nothing happens.
void CPcManager::OnSM_403(const uint8_t* pMsg) {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return;
    const int id = BlowInt(pMsg, 8);
    const uint8_t kind = pMsg[12];
    const uint8_t flag = pMsg[13];
    const bool bOwn = IsMe(id);
    // The index stays -1 for the own character, so the default case below must choose by the own
    // flag before it indexes the table.
    const int i = bOwn ? -1 : FindPresent(id);
    if (!bOwn && i < 0)
        return;

    struct SetLife {
        int nSet;
        float fLife;
    };
    const SetLife* sets = nullptr;
    int count = 0;
    static constexpr SetLife kKind2[] = {{77, 10.0f}, {152, 10.0f}};
    static constexpr SetLife kKind3[] = {{152, 10.0f}};
    static constexpr SetLife kKind4[] = {{295, 30.0f}};
    switch (kind) {
    case 2:
        sets = kKind2;
        count = 2;
        break;
    case 3:
        sets = kKind3;
        count = 1;
        break;
    case 4:
        sets = kKind4;
        count = 1;
        break;
    default:
        (bOwn ? static_cast<CCharacter&>(m_MyCharacter) : m_PcCharacter[i]).SetPoseFlag(kind, flag == 1);
        return;
    }
    for (int k = 0; k < count; ++k)
        g_EffectManager.AddEffect(0.0f, sets[k].nSet, 99, sets[k].fLife, id, -1);
    g_SoundSystem.PlaySound(kBlowReactionSound, 0.0f, 0.0f, 0.0f);
}

// Brings a target record up to the player's present position and cell. False tells the caller that
// the target is dead, absent or no longer the same entry; the record is then unchanged.
bool CPcManager::RefreshPcTarget(CharAction& record) const {
    const int id = record.uniq;
    const CCharacter* chr = nullptr;
    const PcTableEntry* e = nullptr;
    if (IsOwnId(id)) {
        if (m_MyCharacter.m_Action.code == kBlowDeathAction)
            return false;
        // An id of -1 names no player. The record is kept as it is and counts as valid while the
        // own character lives.
        if (id == -1)
            return true;
        chr = &m_MyCharacter;
        e = &m_MyEntry;
    } else {
        const int j = FindPresent(id);
        if (j < 0)
            return false;
        chr = &m_PcCharacter[j];
        e = &m_PcTable[j];
        // For a player target, kind holds the table index; a player who came back in another slot
        // is therefore refused.
        if (!chr->m_bActive || chr->m_nTableIndex != record.kind || chr->m_Action.code == kBlowDeathAction)
            return false;
    }
    record.step[0] = chr->m_matWorld.m[3][0];
    record.step[1] = chr->m_matWorld.m[3][1];
    record.step[2] = chr->m_matWorld.m[3][2];
    // Without a valid cell or map width the old cell stays, while the position above is already
    // new.
    if (m_nMapWidth > 0 && e->nCell >= 0) {
        record.cellX = e->nCell % m_nMapWidth;
        record.cellZ = e->nCell / m_nMapWidth;
    }
    return true;
}

void CPcManager::NoOpHook(uint8_t /*byFlag*/) {}
