/*
 * Drives the state handler with raw messages and reads the resulting effects back as text. A test
 * creates its actors with Bot or Npc, calls State, which builds message 335 and passes it to g_Pc,
 * and then compares EffectsOn with the expected lines. The actors live in the global player and
 * NPC tables, so StateFixture clears these, the effects, ground marks, particles and billboards
 * around each test. It extends SkillFixture, whose SetUp runs first and whose TearDown runs last.
 */
#pragma once

// The own character, table players and an NPC for the state, aura and death
// handlers; the effect instances on a character read back as text.
#include "SkillFixture.h"
#include "fixtures/ScopedEffectTypes.h"

#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "platform/Clock.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace statetest {

using Bytes = std::vector<uint8_t>;
using Effects = std::vector<std::string>;

constexpr int kOwnId = 1000;
constexpr int kBotId = 2001;
constexpr int kNpcKind = 50;
constexpr int kNpcId = 3001;

// Copies the four bytes in the machine's own order; memcpy also works where the offset is not
// aligned. The buffer must already reach to at + 4.
inline void Put(Bytes& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

// Lays the message out in 32 bytes: the number in bytes 0 and 1, low byte first (335 is 0x4F,
// 0x01), single bytes at 8 and 24, and 32-bit values at 12, 16, 20 and 28. The bytes between stay
// zero.
inline Bytes Msg335(int category, int kind, int id, int code, int sw, int value = 0) {
    Bytes m(32, 0);
    m[0] = 335 & 0xFF;
    m[1] = 335 >> 8;
    m[8] = static_cast<uint8_t>(category);
    Put(m, 12, kind);
    Put(m, 16, id);
    Put(m, 20, code);
    m[24] = static_cast<uint8_t>(sw);
    Put(m, 28, value);
    return m;
}

// The message is a temporary that is gone once the call returns, so the handler has to finish
// reading it within the call.
inline void State(int category, int kind, int id, int code, int sw, int value = 0) {
    g_Pc.OnSM_335(Msg335(category, kind, id, code, sw, value).data());
}

// "set/kind@delay life" of the busy instances on a character, in slot order.
inline Effects EffectsOn(int id, int index = -1) {
    Effects out;
    for (const CEffectInstance& inst : g_EffectManager.m_Instance) {
        if (inst.IsFree() || inst.m_lTargetUnique != id || inst.m_nTargetIndex != index)
            continue;
        char line[64];
        std::snprintf(line, sizeof(line), "%d/%d@%.2f %.0f", inst.m_nSet, inst.m_nKind, inst.m_fDelay,
                      inst.m_fLife);
        out.emplace_back(line);
    }
    return out;
}

inline void ClearEffects() {
    for (CEffectInstance& inst : g_EffectManager.m_Instance)
        inst.Clear();
}

class StateFixture : public skilltest::SkillFixture {
protected:
    void SetUp() override {
        // The base saves m_MyEntry and creates the own character's state block, so it has to run
        // before the entry is given its test id and index below.
        SkillFixture::SetUp();
        g_Pc.ResetPcTable();
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.byState = 0;
        g_Pc.m_MyEntry.byMarkState = 0;
        g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyCharacter.m_Action.Clear();
        g_Pc.m_nLastCountdown = 0;
        g_SkillManager.ClearSkillDelays();
        ClearEffects();
        g_Map.ClearGroundMarks();
    }
    void TearDown() override {
        // The cleanup reaches table indexes 0 to 3, so Bot should be given an index in that range.
        for (int i = 0; i < 4; ++i) {
            g_Pc.m_PcCharacter[i].m_bActive = 0;
            g_Pc.m_PcCharacter[i].m_pPcState.reset();
            g_Pc.m_PcCharacter[i].m_LinkInfo.Clear();
            std::fill(std::begin(g_Pc.m_PcCharacter[i].m_nCondition),
                      std::end(g_Pc.m_PcCharacter[i].m_nCondition), 0);
        }
        g_Pc.ResetPcTable();
        g_Map.m_NpcTable[0].m_bActive = 0;
        g_Map.m_NpcInfo[0] = NpcInfo{};
        g_Map.ClearGroundMarks();
        g_ParticleManager.RemoveAllParticleSys();
        g_BillboardManager.RemoveAllBillboards();
        g_SkillManager.ClearSkillDelays();
        ClearEffects();
        g_Pc.m_nLastCountdown = 0;
        // Runs last, because it puts back the own entry that this fixture's SetUp overwrote.
        SkillFixture::TearDown();
    }
    // A created table player at index i.
    static CCharacter& Bot(int i, int id, int model, int job = 0) {
        // The entry and the character share index i: the entry carries id, model and job, the
        // character its activity and state block. InitPcEntry comes first, as it would otherwise
        // wipe the values set here.
        PcTableEntry& e = g_Pc.m_PcTable[i];
        CPcManager::InitPcEntry(e);
        e.nUnique = id;
        e.nIndex = model;
        e.nJob = job;
        e.byState = 0;
        CCharacter& chr = g_Pc.m_PcCharacter[i];
        chr.m_bPC = 1;
        chr.m_nTableIndex = i;
        chr.m_bActive = 1;
        chr.CreatePcState();
        chr.m_Action.Clear();
        return chr;
    }
    // Uses slot 0 of both NPC tables, the slot TearDown clears, so a second call replaces the
    // first NPC.
    static CCharacter& Npc() {
        NpcInfo& info = g_Map.m_NpcInfo[0];
        info = NpcInfo{};
        info.race = -1;
        info.idx = kNpcKind;
        info.uniq = kNpcId;
        CCharacter& chr = g_Map.m_NpcTable[0];
        chr.m_bPC = 0;
        chr.m_nTableIndex = 0;
        chr.m_bActive = 1;
        chr.m_Action.Clear();
        return chr;
    }
    static CharAction Busy() {
        CharAction a;
        a.Clear();
        a.code = 294;
        return a;
    }
};

} // namespace statetest
