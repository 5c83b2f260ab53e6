/*
 * Gives each test an empty skill table, four item models it may alter and an own character with a
 * state block, then undoes this on the way out. SetUp saves the globals before changing them, and
 * the static helpers write straight into those globals, so they may be used only between SetUp and
 * TearDown. Interface messages are routed through an observer into the recorded calls, which Calls
 * reads back as text. Derived fixtures must run this SetUp before their own changes and this
 * TearDown after their own cleanup.
 */
#pragma once

// Skill rows, held item models and the own character's state for the skill
// and attack tests; everything is put back when the fixture ends.
#include "EngineLibs/OBJ/ItemModel.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace skilltest {

// Item models far past those any other test uses.
constexpr int kItemBase = 4100;
constexpr int kItemModels = 4;

// The defaults describe a learned skill without a weapon condition, so a test can name just the
// code and the field it is about.
struct SkillRow {
    int code;
    int weapon = 255; // any weapon
    int kind = 0;
    int level = 1;
    int range = 3;
};

class SkillFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSavedCount = g_SkillManager.m_nSkillCount;
        m_nSavedSlot = g_InterfaceManager.m_nSelectedSlot;
        // This must be read before CreatePcState runs, since afterwards the pointer is set in
        // either case and TearDown could not tell whether the state block belongs to the fixture.
        m_bOwnPcState = g_Pc.m_MyCharacter.m_pPcState == nullptr;
        g_Pc.m_MyCharacter.CreatePcState();
        m_SavedEntry = g_Pc.m_MyEntry;
        m_bSavedActive = g_Pc.m_MyCharacter.m_bActive;
        g_Pc.m_MyCharacter.m_bActive = 1;
        for (int i = 0; i < kItemModels; ++i)
            std::copy(std::begin(Model(i).m_Attr), std::end(Model(i).m_Attr), m_SavedAttr[i]);
        // With the count at 0, AddSkill fills the table from row 0 and FindSkill has just the
        // test's rows to search.
        g_SkillManager.m_nSkillCount = 0;
        g_InterfaceManager.m_nSelectedSlot = 0;
        m_pfnSavedObserver = g_InterfaceManager.m_pfnMessageObserver;
        g_InterfaceManager.m_pfnMessageObserver = [](const char* pszCall) { RecordObservedCall(pszCall); };
        // Empties the record, so that calls made by earlier tests are not taken for this one's.
        TakeObservedCalls();
    }
    void TearDown() override {
        // The count still covers the rows added by the test, so the wipe has to come before the
        // saved count is put back.
        for (int i = 0; i < g_SkillManager.m_nSkillCount; ++i) {
            g_SkillManager.m_Skills[i] = SkillRecord{};
            g_SkillManager.m_nLevel[i] = 0;
        }
        g_SkillManager.m_nSkillCount = m_nSavedCount;
        g_SkillManager.m_nCurrentSkill[0] = -1;
        g_InterfaceManager.m_nSelectedSlot = m_nSavedSlot;
        g_InterfaceManager.m_pfnMessageObserver = m_pfnSavedObserver;
        for (int i = 0; i < kItemModels; ++i)
            std::copy(std::begin(m_SavedAttr[i]), std::end(m_SavedAttr[i]), Model(i).m_Attr);
        // A state block created by SetUp is released again; one that existed before stays
        // allocated and is reset.
        if (m_bOwnPcState)
            g_Pc.m_MyCharacter.m_pPcState.reset();
        else
            g_Pc.m_MyCharacter.m_pPcState->Reset();
        g_Pc.m_MyEntry = m_SavedEntry;
        g_Pc.m_MyCharacter.m_bActive = m_bSavedActive;
        std::fill(std::begin(g_Pc.m_MyCharacter.m_nCondition), std::end(g_Pc.m_MyCharacter.m_nCondition), 0);
        TakeObservedCalls();
    }

    static CItemModel& Model(int i) { return g_Player_Manager.m_ItemModels[kItemBase + i]; }
    // Item model i (0..3) with its first kind byte and weapon-kind byte.
    static int Item(int i, int first, int weapon) {
        // Changes the two bytes that a test cares about and returns the model's table index, which
        // can go straight into Hold. SetUp's copy of the attributes brings the old bytes back.
        Model(i).m_Attr[CItemModel::kAttrType] = static_cast<uint8_t>(first);
        Model(i).m_Attr[CItemModel::kAttrSubType] = static_cast<uint8_t>(weapon);
        return kItemBase + i;
    }
    // The own character's two held items (-1 none).
    static void Hold(int main, int off) {
        g_Pc.m_MyCharacter.m_pPcState->held[0] = main;
        g_Pc.m_MyCharacter.m_pPcState->held[1] = off;
    }
    static void Flag(int n, uint8_t v) { g_Pc.m_MyCharacter.m_pPcState->flags[n] = v; }
    static void AddSkill(const SkillRow& row) {
        // The level lives in a second array under the same index as the record, so both are
        // written together. The index is not checked against the table size.
        const int i = g_SkillManager.m_nSkillCount++;
        SkillRecord& r = g_SkillManager.m_Skills[i];
        r = SkillRecord{};
        r.nCode = row.code;
        r.nWeaponKind = row.weapon;
        r.nJobClass = row.kind;
        r.nRange = row.range;
        g_SkillManager.m_nLevel[i] = row.level;
    }
    // The result of FindSkill is used as an index without a check, so the code must have been
    // added first.
    static SkillRecord& Row(int code) { return g_SkillManager.m_Skills[g_SkillManager.FindSkill(code)]; }
    static void Current(int code) { g_SkillManager.m_nCurrentSkill[0] = code; }

    static std::string SystemMessage(int n) {
        return "CInterfaceManager::ShowSystemMessage(" + std::to_string(n) + ")";
    }
    // The calls recorded since the last look that begin with the prefix.
    static std::vector<std::string> Calls(const std::string& prefix) {
        // Taking the record empties it, so calls that do not match the prefix are lost too. A test
        // that wants two prefixes has to take the record once and filter it itself.
        std::vector<std::string> out;
        for (const std::string& c : TakeObservedCalls())
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

private:
    int m_nSavedCount = 0;
    int m_nSavedSlot = 0;
    void (*m_pfnSavedObserver)(const char*) = nullptr;
    bool m_bOwnPcState = false;
    uint8_t m_bSavedActive = 0;
    PcTableEntry m_SavedEntry{};
    uint8_t m_SavedAttr[kItemModels][CItemModel::kAttrCount] = {};
};

} // namespace skilltest
