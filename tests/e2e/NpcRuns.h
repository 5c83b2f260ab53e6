#pragma once
// Scripted runs at the sample's NPCs, on the sample zone of the test server
// (tools/testserver/zone.txt), each after the login road of its account
// (e2e::ToCharacterSelectAs). They start the first character, play as a
// player would (walks by cell clicks, NPCs by clicks on them, the
// conversation's lines by clicks) and wait for what the player sees.
//
// At 1024 x 768 the conversation window's corner is (257, 240); its line k
// (from 0) lies from y 394 + 15 k, so a click at (300, 401 + 15 k) chooses it.

namespace e2e {

// Handa (account handin) at the guard who fights the young wolf (NPC 5051,
// kind 1, at 16,19): the guard's first page gets the quest line as its
// fifth line (line 4). Quest 101 is reported done ("다 했다고 알린다", the
// quest page's line 1: CP_Quest 3) and its reward notice shows; the
// repeatable quest 502 is handed in by action 102 on the same line and the
// conversation closes; then, with no quest of the guard held, the letter
// line (line 4 again) leads to the offered quest 121, which is accepted
// (line 0, action 100).
inline constexpr const char* kHandInRun = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
cell 18 21
wait at 18 21
cell 15 20
wait at 15 20
npc 1 5051
wait log NpcTalk : open kind(1) page(0)
point 300 461
wait log NpcTalk : page(
point 300 416
wait notice 보상 아이템을 받았습니다.
wait quest 101 0
mark reported
point 300 401
wait log NpcTalk : close
npc 1 5051
wait log NpcTalk : open kind(1) page(0)
point 300 461
wait log NpcTalk : page(
point 300 416
wait notice 활의 길 퀘스트를 마쳤습니다.
wait quest 502 0
wait log NpcTalk : close
mark repeated
npc 1 5051
wait log NpcTalk : open kind(1) page(0)
point 300 461
wait log NpcTalk : page(
point 300 401
wait notice 개 쫓기 퀘스트를 받았습니다.
wait quest 121 1
mark lettered
)";

// Charmer (account charm, level 10: 10000 money) at the charm maker (NPC
// 5090, kind 137, at 17,23, near the start): its page's first line (action
// 31) opens the charm window (35) beside the inventory. The first product
// line chooses the shining stone, whose material is the mana crystal; a
// click on the third material slot fills three crystals from the
// inventory (positions 32..34); MAKE asks for the fee of 1000 (message box,
// window 12) and OK sends the request. The server takes the crystals and
// the fee and puts the stone at the first free inventory position (2).
inline constexpr const char* kCharmRun = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
wait money 10000
npc 137 5090
wait log NpcTalk : open kind(137) page(103)
point 300 401
wait window 35
wait window 6
frames 5
click 35 21
click 35 14
click 35 7
wait window 12
click 12 1
wait notice 부적을 만들었습니다.
wait item inventory 2 1000000003
wait item inventory 32 0
wait item inventory 33 0
wait item inventory 34 0
wait money 9000
mark made
)";

} // namespace e2e
