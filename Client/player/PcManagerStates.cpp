// The character state message: lasting conditions, skill effects, summoned
// creatures, the countdown and one-shot effects over a character, with the
// own skill timers kept in step.
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "player/PcManager.h"
#include "player/PcStateTarget.h"
#include "sound/SoundSystem.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <cstring>

namespace {

// Life passed for effects that last until a later RemoveEffect call ends them. The short ones in
// RunOneShot pass 2.0f or 5.0f instead.
constexpr float kLasting = 101.0f;

// One effect of a row: set, instance kind and start delay.
struct RowEffect {
    // Set and kind together name the instance for RemoveEffect, so an effect has to be removed
    // with the kind it was added with. Members left out of a row take the defaults: {60} is set
    // 60, kind 0, no delay.
    int nSet;
    int nKind = 0;
    float fDelay = 0.0f;
};

// Category 0: a condition's effect, the state kind set after it (0 none)
// and whether the character's current action is cleared.
struct ConditionRow {
    int nCode;
    RowEffect effect;
    // Where it is not 0 it equals the row's own code, and SetPcStateByte receives it for players.
    int nStateKind = 0;
    bool bClearsAction = false;
};

// Row {8, {88, 18, 1.0f}, 8} reads: code 8 runs set 88 of kind 18 after a delay of 1.0, sets state
// kind 8 and leaves the action alone. Codes 1, 5, 9, 11, 15 and 23 are absent because RunCondition
// handles them before the lookup. Some codes share an effect, such as 6 and 10 with set 50, so
// ending one also removes what the other started.
constexpr ConditionRow kConditionRows[] = {
    {2, {60}, 0, true},
    {4, {48}, 0, true},
    {6, {50}, 0, true},
    {7, {63}},
    {8, {88, 18, 1.0f}, 8},
    {10, {50}},
    {12, {179}},
    {13, {180}},
    {14, {177, 18, 1.0f}, 14},
    {16, {197, 98}, 16},
    {17, {198, 98}, 17},
    {18, {199, 98}, 18},
    {19, {208}, 0, true},
    {20, {208}, 0, true},
    {21, {230}},
    {22, {221}},
    {24, {279, 98}, 24},
    {25, {280, 98}},
    {26, {381}},
    {27, {263}},
    {100, {263}},
    {28, {384}},
    {29, {380}},
    {30, {388}},
    {31, {392}},
    {32, {394}},
    {33, {440}},
};

// Category 1: the effects of a lasting skill (one or two).
struct SkillRow {
    int nCode;
    RowEffect effect[2];
    // Has to be 2 when a second effect is listed; with the default of 1 the loop in
    // RunLastingSkill would never reach effect[1].
    int nCount = 1;
};

// Row 150 starts set 45 of kind 17 and set 46 of kind 0, both after 0.25. A second set can be
// shared, as 130 is by codes 113, 114 and 158, so ending one of these skills removes it for the
// others too. Codes 34 and 63 must stay out of the table: a match returns before their own
// branches are reached.
constexpr SkillRow kSkillRows[] = {
    {16, {{273}}},
    {259, {{273}}},
    {313, {{273}}},
    {360, {{273}}},
    {410, {{273}}},
    {33, {{176, 18}}},
    {312, {{176, 18}}},
    {359, {{176, 18}}},
    {409, {{176, 18}}},
    {504, {{176, 18}}},
    {37, {{176, 19}}},
    {64, {{176, 19}}},
    {35, {{271}}},
    {36, {{272}}},
    {85, {{272}}},
    {260, {{272}}},
    {510, {{271}, {272}}, 2},
    {84, {{269}}},
    {86, {{278, 19}}},
    {131, {{278, 19}}},
    {88, {{405}}},
    {105, {{184}}},
    {113, {{106}, {130}}, 2},
    {114, {{107}, {130}}, 2},
    {117, {{108, 98}, {132}}, 2},
    {118, {{109, 98}, {133}}, 2},
    {158, {{110}, {130}}, 2},
    {159, {{111, 98}, {131}}, 2},
    {130, {{274}}},
    {132, {{275}}},
    {178, {{275}}},
    {133, {{386}}},
    {182, {{386}}},
    {134, {{424}}},
    {150, {{45, 17, 0.25f}, {46, 0, 0.25f}}, 2},
    {156, {{183}}},
    {173, {{200, 98}}},
    {174, {{293}}},
    {175, {{294}}},
    {176, {{171}}},
    {177, {{270}}},
    {460, {{270}}},
    {252, {{205, 18}}},
    {256, {{210}}},
    {258, {{251}}},
    {311, {{251}}},
    {358, {{251}}},
    {408, {{251}}},
    {263, {{426, 18}}},
    {264, {{404, 18}}},
    {304, {{213}}},
    {305, {{215}}},
    {506, {{215}}},
    {316, {{427, 18}}},
    {354, {{223}}},
    {355, {{224}}},
    {364, {{389}}},
    {404, {{229}}},
    {455, {{237}}},
    {457, {{241}}},
    {459, {{252}}},
    {509, {{252}}},
    {462, {{277}}},
    {503, {{244}}},
    {511, {{336}}},
    {512, {{337}}},
    {514, {{395}}},
    {557, {{253}}},
    {2000, {{292}}},
    {2001, {{292}}},
};

// N is deduced from the array, so a table can grow without a count to maintain. The search is
// linear and the first match wins; row order matters only if a code is listed twice. The result
// points into the static table, or is null for an unlisted code.
template <typename Row, size_t N> const Row* FindRow(const Row (&rows)[N], int nCode) {
    for (const Row& r : rows)
        if (r.nCode == nCode)
            return &r;
    return nullptr;
}

// The row's effect removed and, on switch 1, started again.
void SwitchEffect(const StateTarget& t, const RowEffect& e, int nSwitch) {
    // Removing first makes a repeated switch 1 restart the effect instead of adding a second
    // instance. A switch other than 1, including 2, therefore just ends it.
    g_EffectManager.RemoveEffect(e.nSet, e.nKind, t.nId, t.nIndex);
    if (nSwitch == 1)
        g_EffectManager.AddEffect(e.fDelay, e.nSet, e.nKind, kLasting, t.nId, t.nIndex);
}

void StartEffect(const StateTarget& t, int nSet, float fLife = kLasting, float fDelay = 0.0f) {
    g_EffectManager.AddEffect(fDelay, nSet, 0, fLife, t.nId, t.nIndex);
}

// Matches StartEffect, which adds kind 0. Effects of another kind have to go through SwitchEffect,
// which passes the row's kind.
void EndEffect(const StateTarget& t, int nSet) {
    g_EffectManager.RemoveEffect(nSet, 0, t.nId, t.nIndex);
}

// Code 1 on a player: the aura of some bodies is hidden while transparent.
void TransparentAura(const StateTarget& t, int nSwitch) {
    // pEntry is filled in for players and not for NPCs, so the caller checks IsPlayer first.
    const int model = t.pEntry->nIndex;
    if (model == 2) {
        // The aura is removed for any switch value and added back on 0 alone, so a repeated end
        // message leaves one aura and not two. PlaceMyCharacterOnMap adds the same three ids for
        // model 2.
        g_ParticleManager.RemoveParticleSys(7, t.nId, -1, -1, 100.0f);
        g_BillboardManager.RemoveBillboard(29, t.nId, -1, -1, 100.0f);
        g_BillboardManager.RemoveBillboard(30, t.nId, -1, -1, 100.0f);
        if (nSwitch == 0) {
            g_ParticleManager.AddParticleSys(7, t.nId, -1, -1, 0.0f, 100.0f, 0.0f, -1);
            g_BillboardManager.AddBillboard(0.0f, 29, t.nId, -1, -1);
            g_BillboardManager.AddBillboard(0.0f, 30, t.nId, -1, -1);
        }
    } else if ((model == 3 || model == 4) && t.pChr->m_LinkInfo.link == 2) {
        // Effect 32 is the one OnSM_456 adds when a rider changes link mode. Link 2 is what that
        // handler stores for a byValue of 0; riders with another link value keep their effect
        // untouched.
        g_EffectManager.RemoveEffect(32, 0, t.nId, -1);
        if (nSwitch == 0)
            g_EffectManager.AddEffect(0.0f, 32, 0, kLasting, t.nId, -1);
    }
}

// Category 0; true when the character's current action is to be cleared.
bool RunCondition(const StateTarget& t, int nCode, int nSwitch) {
    switch (nCode) {
    case 1:
        if (t.IsPlayer())
            TransparentAura(t, nSwitch);
        return false;
    case 5:
    case 11:
        // An NPC's textures are refreshed on any switch value, a player's on 0 and 1. The player's
        // action is cleared here on 1, and the false returned below keeps OnSM_335 from also
        // clearing it when the condition ends.
        if (!t.IsPlayer()) {
            t.pChr->RefreshPartTextures();
        } else if (nSwitch == 0 || nSwitch == 1) {
            t.pChr->RefreshPartTextures();
            if (nSwitch == 1)
                t.pChr->m_Action.Clear();
        }
        return false;
    case 9:
    case 15:
    case 23:
        // Codes 9, 15 and 23 share particle system 94, so ending one of them removes it even if
        // another had started it.
        g_ParticleManager.RemoveParticleSys(94, t.nId, t.nIndex, -1, 100.0f);
        if (nSwitch == 1)
            g_ParticleManager.AddParticleSys(94, t.nId, t.nIndex, -1, 1.2f, 100.0f, 0.0f, -1);
        return false;
    default:
        break;
    }
    const ConditionRow* row = FindRow(kConditionRows, nCode);
    if (row == nullptr)
        return false;
    SwitchEffect(t, row->effect, nSwitch);
    // The state bytes belong to players: an NPC's id may be a player's.
    if (row->nStateKind != 0 && t.IsPlayer())
        g_Pc.SetPcStateByte(t.nId, row->nStateKind, nSwitch);
    // Returned whatever the switch is, so a row such as code 2 clears the action when the
    // condition ends as well as when it starts.
    return row->bClearsAction;
}

// Category 1.
void RunLastingSkill(const StateTarget& t, int nCode, int nSwitch) {
    // Blocks starts only. A switch of 0 still passes, so effects begun before the player united
    // can be ended.
    if (nSwitch == 1 && t.IsPlayer() && t.pChr->m_LinkInfo.unite == 1 && t.pChr->GetUniteKind() == 101)
        return;
    if (const SkillRow* row = FindRow(kSkillRows, nCode)) {
        for (int i = 0; i < row->nCount; ++i)
            SwitchEffect(t, row->effect[i], nSwitch);
        return;
    }
    // The rest acts on players only.
    if (!t.IsPlayer())
        return;
    // Players may have no state block, so its flags are written only after a null check, while the
    // effects below do not depend on it.
    CharPcState* state = t.pChr->m_pPcState.get();
    if (nCode == 34) {
        if (state != nullptr)
            state->flags[10] = nSwitch == 1 ? 1 : 0;
        return;
    }
    if (nCode == 63) {
        // Set 203 goes away on any switch, but flags[11] changes on 0 and 1 alone; another switch
        // value leaves the flag as it was.
        g_EffectManager.RemoveEffect(203, 98, t.nId, -1);
        if (nSwitch == 0 && state != nullptr) {
            state->flags[11] = 0;
        } else if (nSwitch == 1) {
            if (state != nullptr)
                state->flags[11] = 1;
            g_EffectManager.AddEffect(0.0f, 203, 98, kLasting, t.nId, -1);
        }
        return;
    }
    // A player's code found neither in the table nor in the branches above is treated as a ground
    // mark type.
    PutGroundMarkForSkill(t, nCode, nSwitch, true);
}

// Category 2: a summoned creature beside its master.
void RunSummon(const StateTarget& t, int nCode, int nSwitch) {
    // Maps the two summoning skills to their creature kinds: 453 gives 297 and 461 gives 109. Any
    // other code yields -1 and nothing is summoned or deleted.
    const int kind = nCode == 453 ? 297 : nCode == 461 ? 109 : -1;
    if (kind < 0)
        return;
    if (nSwitch == 1)
        g_Map.CreateSummon(kind, -1, 0, t.nId, 1);
    else if (nSwitch == 0)
        g_Map.DeleteSummon(kind, t.nId);
}

// Category 3: effects 299..308 are the countdown's steps, 297 its frame.
void EndCountdownSteps(const StateTarget& t) {
    // Ends all ten steps without asking which one is showing, so it also works when an earlier
    // step's message never arrived.
    for (int set = 308; set >= 299; --set)
        EndEffect(t, set);
}

void RunCountdown(const StateTarget& t, int nCode, int nSwitch) {
    // A single value held by g_Pc, not one per target. It is a reference, so the assignment at the
    // end of the function updates the manager.
    int32_t& last = g_Pc.m_nLastCountdown;
    switch (nSwitch) {
    case 1:
        StartEffect(t, nCode);
        StartEffect(t, 297);
        break;
    case 2:
        // The old step goes before the new one starts; in the other order the sweep would remove
        // the new step too. Frame 297 stays up between steps.
        EndCountdownSteps(t);
        StartEffect(t, nCode);
        break;
    case 3:
        EndCountdownSteps(t);
        EndEffect(t, 297);
        break;
    case 4:
        // last still holds the code of the previous countdown message here, which may lie outside
        // 299..308 and would then be missed by the sweep.
        EndEffect(t, last);
        StartEffect(t, nCode);
        EndCountdownSteps(t);
        EndEffect(t, 297);
        break;
    default:
        break;
    }
    // Stored after the switch because case 4 needs the previous code, and stored for every switch
    // value.
    last = nCode;
}

// Categories 4 and 6 play on any switch value. Categories 5 and 7 first remove their effects and
// start them again only on switch 1.
void RunOneShot(const StateTarget& t, int nCategory, int nCode, int nSwitch) {
    switch (nCategory) {
    case 4:
        StartEffect(t, 343, 2.0f);
        g_SoundSystem.PlaySound(95, 0.0f, 0.0f, 0.0f);
        break;
    case 5:
        EndEffect(t, 478);
        EndEffect(t, 479);
        if (nSwitch == 1) {
            g_SoundSystem.PlaySound(130, 0.0f, 0.0f, 0.0f);
            StartEffect(t, 478, 2.0f);
            // Set 479 follows set 478 after a delay of 1.0 and has a life of 5.0.
            StartEffect(t, 479, 5.0f, 1.0f);
        }
        break;
    case 6:
        EndEffect(t, 480);
        g_SoundSystem.PlaySound(128, 0.0f, 0.0f, 0.0f);
        StartEffect(t, 480, 2.0f);
        break;
    case 7:
        // Codes 0 to 3 select sets 483 to 486, so code 2 uses 485. Outside that range state byte
        // 99 is left alone too.
        if (nCode < 0 || nCode > 3)
            break;
        EndEffect(t, 482);
        EndEffect(t, 483 + nCode);
        if (nSwitch == 1) {
            StartEffect(t, 482, 2.0f);
            StartEffect(t, 483 + nCode);
        }
        if (t.IsPlayer())
            g_Pc.SetPcStateByte(t.nId, 99, nSwitch);
        break;
    default:
        break;
    }
}

// Copies the bytes because an offset into the message need not be aligned for an int32_t. No
// length is checked: four bytes from p + at must be readable.
int32_t IntAt(const uint8_t* p, size_t at) {
    int32_t v;
    std::memcpy(&v, p + at, sizeof(v));
    return v;
}

} // namespace

// Switch 1 puts down the skill's mark. Switch 0 falls back to a mark the player is still entitled
// to, and the mark is removed only if there is none and bRemove is set. Other switch values do
// nothing.
void PutGroundMarkForSkill(const StateTarget& t, int nCode, int nSwitch, bool bRemove) {
    if (!t.IsPlayer())
        return;
    const int id = t.nId;
    if (nSwitch == 1) {
        t.pEntry->byMarkState = static_cast<uint8_t>(nCode);
        g_Map.AddGroundMark(g_Pc.GetPcMatrix(id), nCode, -1, id);
    } else if (nSwitch == 0) {
        t.pEntry->byMarkState = 0;
        const CharPcState* state = t.pChr->m_pPcState.get();
        // The order sets the priority: mark 0 while flags[2] is 1, then mark 1 for a united player
        // whose body model is not 2. PlaceMyCharacterOnMap tests flags[2] for mark 0 in the same
        // way.
        if (state != nullptr && state->flags[2] == 1)
            g_Map.AddGroundMark(g_Pc.GetPcMatrix(id), 0, -1, id);
        else if (t.pEntry->nIndex != 2 && t.pChr->m_LinkInfo.uniteUniq != -1)
            g_Map.AddGroundMark(g_Pc.GetPcMatrix(id), 1, -1, id);
        else if (bRemove)
            g_Map.RemoveGroundMark(-1, id, nCode);
    }
}

// A kind of -1 asks for a player, any other value for an NPC of that kind. False means absent or
// inactive, and out may then be partly filled, so callers must not use it.
bool CPcManager::FindStateTarget(int nNpcKind, int nId, StateTarget& out) {
    out = StateTarget{};
    out.nId = nId;
    if (nNpcKind == -1) {
        // The own character lives outside m_PcCharacter and m_PcTable, so it is tested before the
        // table search.
        if (IsMe(nId)) {
            out.pChr = &m_MyCharacter;
            out.pEntry = &m_MyEntry;
            out.bOwn = true;
        } else if (const int i = FindPresent(nId); i >= 0) {
            out.pChr = &m_PcCharacter[i];
            out.pEntry = &m_PcTable[i];
        }
    } else {
        const int slot = g_Map.FindNpc(nNpcKind, nId, -1);
        // The slot indexes both NPC arrays, so it is range-checked before either pointer is
        // formed.
        if (slot >= 0 && slot < CMapBase::kNpcSlots) {
            out.pChr = &g_Map.m_NpcTable[slot];
            out.pNpc = &g_Map.m_NpcInfo[slot];
            out.nIndex = nNpcKind;
        }
    }
    return out.pChr != nullptr && out.pChr->m_bActive;
}

// Reads fixed offsets up to byte 31, so the message must hold at least 32 bytes. The order is:
// find the target, store its state byte, update the state list, run the category, keep the own
// skill timers in step, then clear the action.
void CPcManager::OnSM_335(const uint8_t* pMsg) {
    const int category = pMsg[8];
    const int kind = IntAt(pMsg, 12);
    const int id = IntAt(pMsg, 16);
    const int code = IntAt(pMsg, 20);
    const int sw = pMsg[24];
    const int value = IntAt(pMsg, 28);

    StateTarget t;
    if (!FindStateTarget(kind, id, t))
        return;
    const uint8_t low = static_cast<uint8_t>(code);
    // NPCs have no pEntry, so the two kinds of target store the state separately. A player's
    // byState follows category 0 alone and ignores switch values above 1.
    if (t.pNpc != nullptr) {
        t.pNpc->effectFlag = sw == 0 && category == 0 ? 0 : low;
    } else if (category == 0) {
        if (sw == 1)
            t.pEntry->byState = low;
        else if (sw == 0)
            t.pEntry->byState = 0;
    }
    if (category == 0 || category == 1)
        UpdateStateList(id, t.IsPlayer() ? -1 : kind, code, sw);

    bool bClearAction = false;
    switch (category) {
    case 0:
        bClearAction = RunCondition(t, code, sw);
        break;
    case 1:
        RunLastingSkill(t, code, sw);
        break;
    case 2:
        RunSummon(t, code, sw);
        break;
    case 3:
        RunCountdown(t, code, sw);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        RunOneShot(t, category, code, sw);
        break;
    default:
        break;
    }

    if (t.bOwn) {
        if (category == 0 && sw == 0)
            OnMyStateEnded(code);
        // The cooldown starts when a running skill ends. Switch 0 ends any skill except 513, which
        // ends on switch 2; skill 34 ends on either. SetSkillOff then makes IsSkillOn fail, so a
        // repeated end message does not start the cooldown again.
        if (category == 1 && g_SkillManager.IsSkillOn(code) &&
            ((sw == 0 && code != 513) || (sw == 2 && (code == 34 || code == 513)))) {
            g_SkillManager.StartSkillCooldown(code);
            g_SkillManager.SetSkillOff(code);
        }
        // Runs for every category of message about the own character, not just for skills.
        g_SkillManager.SetSkillDelay(code, sw, value);
    }
    if (bClearAction && t.IsPlayer())
        t.pChr->m_Action.Clear();
}
