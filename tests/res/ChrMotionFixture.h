#pragma once

// The character tables that motion choice and posing read: model records for
// the five player models and the NPC kinds, motion rows with an animation of
// their own per motion, item models by type and subtype; all put back after
// each test.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace chrtest {

class ChrMotionFixture : public ::testing::Test {
protected:
    // Motion m of every player model plays animation kPcAni + m, 5 frames.
    static constexpr int kPcAni = 200;
    static constexpr int kFrames = 5;
    // Item models made by Weapon.
    static constexpr int kFirstItem = 100;

    void SetUp() override {
        if (!g_Player_Manager.m_pPcModelInfo) {
            g_Player_Manager.m_pPcModelInfo =
                std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
            g_Player_Manager.m_pNpcModelInfo =
                std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
            m_bMadeInfo = true;
        }
        for (int m = 0; m < Player_Manager::kPlayerModelCount; ++m) {
            g_Player_Manager.m_pPcModelInfo[m].m_nPartCount = 1;
            for (int r = 0; r < Player_Manager::kMotionCount; ++r)
                g_Player_Manager.m_Motions[m][r] = {kPcAni + r, -1, kFrames};
        }
        // NPC kinds 0 (with a running row 8) and 1 (without); rows of 30.
        for (int kind : {0, 1, 3}) {
            std::vector<MotionRow>& rows = g_Player_Manager.m_pNpcModelInfo[kind].m_Motions;
            rows.assign(30, MotionRow{});
            for (int r = 0; r < 30; ++r)
                rows[static_cast<size_t>(r)] = {r, -1, 4};
        }
        g_Player_Manager.m_pNpcModelInfo[1].m_Motions[8] = MotionRow{};
        TakeObservedCalls();
    }

    void TearDown() override {
        for (int m = 0; m < Player_Manager::kPlayerModelCount; ++m)
            for (int r = 0; r < Player_Manager::kMotionCount; ++r)
                g_Player_Manager.m_Motions[m][r] = MotionRow{};
        for (int i = kFirstItem; i < m_nNextItem; ++i)
            g_Player_Manager.m_ItemModels[i].Release();
        if (m_bMadeInfo) {
            g_Player_Manager.m_pPcModelInfo.reset();
            g_Player_Manager.m_pNpcModelInfo.reset();
        } else {
            for (int kind : {0, 1, 3})
                g_Player_Manager.m_pNpcModelInfo[kind].m_Motions.clear();
        }
        g_Pc.m_MyCharacter.m_Action.Clear();
        TakeObservedCalls();
    }

    // A new item model of that type and subtype.
    int Item(int nType, int nSubtype) {
        const int n = m_nNextItem++;
        g_Player_Manager.m_ItemModels[n].m_Attr[CItemModel::kAttrType] = static_cast<uint8_t>(nType);
        g_Player_Manager.m_ItemModels[n].m_Attr[CItemModel::kAttrSubType] = static_cast<uint8_t>(nSubtype);
        return n;
    }

    // Holds a main-hand weapon of the subtype (-1: nothing held).
    void Weapon(CCharacter& c, int nSubtype) {
        c.CreatePcState().held[0] = nSubtype < 0 ? -1 : Item(0, nSubtype);
    }

    static void Flags(CCharacter& c, std::initializer_list<int> flags) {
        for (int f : flags)
            c.CreatePcState().flags[f] = 1;
    }

private:
    bool m_bMadeInfo = false;
    int m_nNextItem = kFirstItem;
};

} // namespace chrtest
