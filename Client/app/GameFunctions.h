#pragma once

// Free-standing game operations of the application core: the own
// character's state waits, the chat keywords and the special NPCs they
// summon, and small text and random routines.
#include <cstdint>
#include <string_view>

struct CharAction;
class CCharacter;

// Frame-clock marks of the own character's state, stamped by the player
// manager's state messages (the first is the one the state wait reads).
extern uint32_t g_dwStateMarkTime;
extern uint32_t g_dwStateMarkTime2;
// Both marks set to the frame clock.
void StampStateMarks();

// True when the own character's state flag is clear, or at least 180000 ms
// have passed since g_dwStateMarkTime.
bool IsStateWaitOver();
// False when the own character's state flag is set and its level is 30..60.
bool IsStateLevelFree();

// The combat wait of the mode-3 request: true when the own mode-3 flag is
// clear or at least 180000 ms have passed since the own character's last
// fight against a player (g_dwPlayerCombatTime of the player manager).
bool CheckModeThreeTimer();
// False when the own mode-3 flag is set and the own level is 30..60.
bool CheckModeThreeLevel();

// A chat line that holds one of the four event keywords (second-section
// interface texts 1, 48, 49, 50; the first found decides) summons that
// keyword's creature beside an NPC of its kind on the map, with the terrain
// tint, a camera shake and the sounds. The new NPC's slot, or 256 when no
// creature was summoned. An empty keyword never matches.
int CheckChatKeyword(const char* pszText);
// The interface text entry of the first keyword that the text holds, -1
// for none.
int FindChatKeywordEntry(const char* pszText);

// The NPC kind that a special summon code (200..203) calls; -1 for others.
int GetSpecialNpcKind(int nCode);
// The creature of a special summon (the record's skill is its code) at the
// record's cell with the acting character's world matrix, a ground mark
// and its effects. False for another code, a cell outside the map or when
// the NPC does not appear.
bool SpawnSpecialNpc(const CharAction& action, const CCharacter& actor);
// The rings of effects round the record's cell for codes 201..203: 4
// positions on ring 0 and 8 on each further ring, each 0.1 s after the one
// before, starting when the summoned NPC's motion 19 ends. Positions
// outside the map start nothing.
void PlaceSpecialNpcEffects(const CharAction& action, int nNpcSlot, int nRings);

// 0 when nStart >= nBound; else seeds the generator with the time and gives
// rand() % nBound for nStart -1, nStart + rand() % (nBound - nStart + 1)
// otherwise.
int RandomInRange(int nBound, int nStart);

// Code page 949 tests. A lead byte without its second byte fails each.
// Only Hangul: every character is double-byte in A4A1..A4FE or B0A1..C8FE.
bool IsHangulText(std::string_view text);
// Every double-byte character is a Hangul syllable (B0..C8, A1..FE).
bool HasOnlyHangulSyllables(std::string_view text);
// Every double-byte character is a Hangul syllable, a symbol (A1 or A2 with
// a second byte up to E5), a full-width character (A3) or a Hanja (CA..FD).
bool HasOnlyNameCharacters(std::string_view text);

// The locale number of a locale name ("zh_TW.UTF-8" 1028, "zh_CN" 2052,
// "zh_HK" 3076, "zh_SG" 4100; any other 0).
int ChineseLocaleId(std::string_view name);
// False when the system's default locale is one of the Chinese ones.
bool IsLocaleSupported();
