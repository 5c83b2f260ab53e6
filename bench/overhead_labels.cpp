// What is drawn over characters' heads each frame on the null device: 200
// speech balloons, 200 private-shop signs and the name labels (mode 1) of
// 255 players and 256 NPCs, their tags cached by the first frame. Target:
// the three draws together under 1 ms a frame.
#include "BenchDevice.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Lays the characters out in rows of 16, a tenth apart, with every coordinate between -0.8 and
// 0.8. For i = 35 that is x = 0.3 - 0.8 = -0.5 and y = 0.2 - 0.8 = -0.6.
void Place(CCharacter& c, int i) {
    c.m_matWorld = plat::Matrix4::Identity();
    c.m_matWorld.m[3][0] = static_cast<float>(i % 16) * 0.1f - 0.8f;
    c.m_matWorld.m[3][1] = static_cast<float>(i / 16) * 0.1f - 0.8f;
    c.m_matWorld.m[3][2] = 0.5f;
    c.m_bActive = 1;
    c.m_bInView = 1;
}

// Fills the global tables that the three draws read. Balloons and signs refer to characters by
// their unique numbers, so the numbers given here and in the Add calls must agree.
void BuildWorld() {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Pc.m_MyEntry.nUnique = 1;
    std::snprintf(g_Pc.m_MyEntry.szName, sizeof(g_Pc.m_MyEntry.szName), "Own");
    g_Pc.m_MyCharacter.m_nTableIndex = CCharacter::kOwnIndex;
    g_Pc.m_MyEntry.nGuild = -1;
    for (int i = 0; i < 255; ++i) {
        PcTableEntry& e = g_Pc.m_PcTable[i];
        e.nUnique = 10000 + i;
        e.nGuild = -1;
        e.byState = 0;
        // Runs through 0 to 39, so the players do not all share one value.
        e.byPkValue = static_cast<uint8_t>(i % 40);
        std::snprintf(e.szName, sizeof(e.szName), "Player%d", i);
        CCharacter& c = g_Pc.m_PcCharacter[i];
        c.m_bPC = 1;
        c.m_nTableIndex = i;
        Place(c, i);
    }
    for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
        g_Map.m_NpcInfo[i].race = -1;
        g_Map.m_NpcInfo[i].idx = i % 20;
        g_Map.m_NpcInfo[i].uniq = 5000 + i;
        // The NPCs share 20 attribute records, the same i % 20 that idx holds; later NPCs write
        // the same text into them again.
        std::snprintf(g_Player_Manager.m_NpcAttr[i % 20].szName, NpcAttr::kNameSize, "Npc%d", i % 20);
        std::snprintf(g_Player_Manager.m_NpcAttr[i % 20].szSpeech[0], NpcAttr::kSpeechSize, "%s",
                      "a line of some length for the balloon");
        CCharacter& c = g_Map.m_NpcTable[i];
        c.m_bPC = 0;
        c.m_nTableIndex = i;
        Place(c, i + 3);
    }
    CChatManager& chat = g_ChatManager;
    // The chat manager is global, so balloons and signs of an earlier run would otherwise add to
    // the new ones.
    chat.ClearOverheads();
    for (int i = 0; i < 100; ++i)
        chat.AddSpeechBalloon(10000 + i, "hello there, this is a balloon line that wraps to two");
    for (int i = 0; i < 100; ++i)
        chat.AddNpcSpeechBalloon(5000 + i, i % 20, 0);
    // With 200 signs the remainder by 255 changes nothing, so each sign has its own player, and
    // the first 100 players carry a balloon as well. Odd signs have a message, even ones a title
    // only.
    for (int i = 0; i < 200; ++i)
        chat.AddShopSign(10000 + i % 255, "Shop title", i % 2 ? "and its message" : "", i % 4);
    chat.m_byNameLabelMode = 1;
    g_InterfaceManager.m_nGauge1Cur = 50;
    g_InterfaceManager.m_nGauge1Max = 100;
    g_InterfaceManager.m_nGauge2Cur = 10;
    g_InterfaceManager.m_nGauge2Max = 100;
}

void BM_OverheadDraws(benchmark::State& state) {
    std::unique_ptr<plat::GfxDevice> device = benchdevice::MakeDevice(false, "overhead labels");
    g_pDevice = device.get();
    g_InterfaceManager.m_pSprite = device->CreateSprite();
    if (g_ChatManager.CreateFonts("") != plat::kOk) {
        state.SkipWithError("no fonts");
        return;
    }
    BuildWorld();
    CChatManager& chat = g_ChatManager;
    // This call fills the tag caches off the clock, so the loop measures the steady cost of a
    // frame and not the making of 511 labels.
    chat.DrawNameLabels(); // the tags are made once
    device->BeginScene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(chat.DrawNameLabels());
        chat.DrawSpeechBalloons(0.0f);
        chat.DrawShopSigns(0.0f);
    }
    device->EndScene();
    // The counts have to be read before ClearOverheads empties the lists.
    state.counters["balloons"] = chat.BalloonCount();
    state.counters["signs"] = chat.SignCount();
    chat.ClearOverheads();
    // The tag caches and the sprite live in globals, while the device goes at the end of this
    // function. They are emptied while it still exists, and a further run makes its tags anew with
    // its own device.
    chat.m_NameTags.Clear();
    chat.m_NpcNameTags.Clear();
    g_InterfaceManager.m_pSprite.reset();
    g_pDevice = nullptr;
}
BENCHMARK(BM_OverheadDraws)->Unit(benchmark::kMicrosecond);

} // namespace
