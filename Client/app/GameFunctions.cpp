/*
 * Summons client-side NPCs for chat keywords and special action codes, tests the own character's
 * state flags against time and level limits, and checks code page 949 text and locale names. Both
 * kinds of summon spawn under the same unique number, then find the slot again by kind and number
 * before they set motion, action and effects. The waits compare g_dwFrameTime with a stored mark.
 * The text tests share one walker over the bytes and differ only in the test they hand it.
 */
#include "app/GameFunctions.h"

#include "EngineLibs/OBJ/CharPcState.h"
#include "EngineLibs/OBJ/Character.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "net/DbcsText.h"
#include "platform/Clock.h"
#include "platform/MathTypes.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// One past the last slot index, so it can not be mistaken for a real slot. The results of FindNpc
// and FindNpcByKind are compared with it.
constexpr int kNoSummon = CMapBase::kNpcSlots;
constexpr int kSummonedUnique = 256; // NPCs the client spawns itself
// Three minutes, used by both the state wait and the mode-3 wait.
constexpr uint32_t kStateWaitMs = 180000;

// The keyword table: second-section interface text, NPC kind, sound (-1
// none) and the scale the creature grows by.
struct ChatKeyword {
    int nEntry;
    int nKind;
    int nSound;
    float fScale;
};
constexpr ChatKeyword kChatKeywords[] = {
    {1, 87, 31, 10.0f},
    {48, 175, 176, 1.5f},
    {49, 173, 175, 5.0f},
    {50, 212, -1, 5.0f},
};
constexpr int kKeywordSection = 2;
constexpr int kKeywordTint = 200;
// Handed to the scene tint and to the camera shake alike, so the two stay matched when it changes.
constexpr int kKeywordEventMs = 6000;
constexpr int kKeywordSound = 88;

// The own character's state flag: the last of its sixteen flags.
bool OwnStateFlagSet() {
    const CharPcState* pState = g_Pc.m_MyCharacter.m_pPcState.get();
    return pState != nullptr && pState->flags[15] != 0;
}

// The table's order decides, not the place in the text: a line that holds the words of entries 48
// and 1 gives entry 1. At most 4096 bytes of the line are searched.
const ChatKeyword* FindChatKeyword(const char* pszText) {
    const int nLength = static_cast<int>(::strnlen(pszText, 4096));
    for (const ChatKeyword& keyword : kChatKeywords) {
        const char* pszWord = g_InterfaceManager.GetInterfaceText(kKeywordSection, keyword.nEntry);
        const int nWord = static_cast<int>(std::strlen(pszWord));
        if (nWord > 0 && DbcsFind(pszText, nLength, 0, pszWord, nWord) >= 0)
            return &keyword;
    }
    return nullptr;
}

// The world point of a cell's centre on the terrain.
plat::Vec3 SummonCellCentre(int nX, int nZ) {
    // A cell is 8 units wide and the 4 moves to its middle: cell 3 has its centre at 3 * 8 + 4 =
    // 28.
    return {static_cast<float>(nX) * 8.0f + 4.0f, g_Map.GetTerrainHeight(nX, nZ),
            static_cast<float>(nZ) * 8.0f + 4.0f};
}

// Seconds of the summoned NPC's motion 19.
float SummonMotionSeconds(const CCharacter& npc) {
    return npc.GetMotionTimeOf(19, 0) * 0.001f;
}

// The effects of one ring position of a special summon by its code.
void StartRingPositionEffects(int nCode, float c, const plat::Vec3& p, int nNpcKind) {
    struct Timed {
        float fAfter; // seconds after c
        int nSet;
        float fParam;
    };
    // Delays count from the position's own start: with c = 2.0 the row {0.35, 160, 0.8} starts set
    // 160 at 2.35 s. Each position on the map adds all fifteen rows.
    static constexpr Timed k203[] = {
        {0.0f, 153, 2.0f}, {0.3f, 154, 0.6f}, {0.35f, 160, 0.8f}, {0.4f, 161, 0.8f},  {0.5f, 155, 0.6f},
        {0.6f, 162, 0.8f}, {0.7f, 156, 0.6f}, {0.8f, 163, 0.8f},  {0.85f, 160, 0.8f}, {0.9f, 157, 0.6f},
        {1.0f, 154, 0.6f}, {1.1f, 158, 0.8f}, {1.2f, 155, 0.6f},  {1.3f, 159, 0.8f},  {1.4f, 160, 0.8f},
    };
    const auto add = [&](float fDelay, int nSet, float fParam) {
        g_EffectManager.AddEffect(fDelay, nSet, 0, fParam, kSummonedUnique, nNpcKind, p.x, p.y, p.z);
    };
    switch (nCode) {
    // Sets 99 and 100 start twice: at a fixed 5.04 s, the same for every position, and again at c,
    // when the walk reaches this position.
    case 201:
        add(5.04f, 99, 2.0f);
        add(5.04f, 100, 2.0f);
        add(c, 99, 2.0f);
        add(c, 100, 2.0f);
        break;
    case 202:
        add(c, 93, 2.0f);
        break;
    case 203:
        for (const Timed& t : k203)
            add(c + t.fAfter, t.nSet, t.fParam);
        break;
    default:
        break;
    }
}

} // namespace

void StampStateMarks() {
    g_dwStateMarkTime = g_dwFrameTime;
    g_dwStateMarkTime2 = g_dwFrameTime;
}

bool IsStateWaitOver() {
    if (!OwnStateFlagSet())
        return true;
    // The unsigned difference stays right when the clock wraps: mark 0xFFFFFF00 and clock 0x100
    // give 512 ms.
    return g_dwFrameTime - g_dwStateMarkTime >= kStateWaitMs;
}

// Both ends belong to the closed band: with the flag set, levels 29 and 61 pass while 30 and 60 do
// not.
bool IsStateLevelFree() {
    const int level = g_Pc.m_MyEntry.byLevel;
    return !(OwnStateFlagSet() && level >= 30 && level <= 60);
}

namespace {

// The mode-3 flag: the player-versus-player state, the first state flag.
bool OwnModeThreeFlagSet() {
    const CharPcState* pState = g_Pc.m_MyCharacter.m_pPcState.get();
    return pState != nullptr && pState->flags[0] != 0;
}

} // namespace

// Same length of wait as IsStateWaitOver, but with the first state flag and the combat time in
// place of the last flag and the state mark.
bool CheckModeThreeTimer() {
    return !OwnModeThreeFlagSet() || g_dwFrameTime - g_dwPlayerCombatTime >= kStateWaitMs;
}

bool CheckModeThreeLevel() {
    const int level = g_Pc.m_MyEntry.byLevel;
    return !(OwnModeThreeFlagSet() && level >= 30 && level <= 60);
}

// Runs the search of CheckChatKeyword without its effects, so a caller can learn the entry and
// summon nothing.
int FindChatKeywordEntry(const char* pszText) {
    const ChatKeyword* keyword = pszText != nullptr ? FindChatKeyword(pszText) : nullptr;
    return keyword != nullptr ? keyword->nEntry : -1;
}

int CheckChatKeyword(const char* pszText) {
    if (pszText == nullptr)
        return kNoSummon;
    const ChatKeyword* keyword = FindChatKeyword(pszText);
    if (keyword == nullptr)
        return kNoSummon;
    // Comes before the tint, shake and sounds, so a keyword on a map without an NPC of its kind
    // does nothing at all.
    const int beside = g_Map.FindNpcByKind(keyword->nKind);
    if (beside == kNoSummon)
        return kNoSummon;
    g_SceneTint.Apply(kKeywordTint, kKeywordEventMs);
    g_Camera.StartShake(1.0f, kKeywordEventMs);
    if (keyword->nSound >= 0)
        g_SoundSystem.PlaySound(keyword->nSound, 0.0f, 0.0f, 0.0f);
    g_SoundSystem.PlaySound(kKeywordSound, 0.0f, 0.0f, 0.0f);

    // A creature still summoned by an earlier line starts again at its size.
    const bool bPresent = g_Map.FindNpc(keyword->nKind, kSummonedUnique) != kNoSummon;
    g_Map.SpawnLocalNpc(keyword->nKind, kSummonedUnique, g_Map.m_NpcInfo[beside].cell, 0, nullptr, -1);
    // The slot is looked up after the spawn; from here on a failure returns kNoSummon although the
    // tint, shake and sounds have already started.
    const int slot = g_Map.FindNpc(keyword->nKind, kSummonedUnique);
    if (slot == kNoSummon)
        return kNoSummon;
    CCharacter& npc = g_Map.m_NpcTable[slot];
    npc.SetMotion(18);
    // The scale is multiplied in place, so growing a creature that is already there would
    // compound: kind 87 would stand at 100 times its size after a second line instead of 10.
    if (!bPresent)
        for (float& s : npc.m_vScale)
            s *= keyword->fScale;
    npc.m_Action.time = 0.3f;
    npc.m_Action.SetCode(200);
    return slot;
}

// These are the four kinds of the keyword table. As both paths also use kSummonedUnique, a
// creature spawned by one is found by the other's FindNpc call.
int GetSpecialNpcKind(int nCode) {
    switch (nCode) {
    case 200:
        return 87;
    case 201:
        return 173;
    case 202:
        return 175;
    case 203:
        return 212;
    default:
        return -1;
    }
}

bool SpawnSpecialNpc(const CharAction& action, const CCharacter& actor) {
    const int kind = GetSpecialNpcKind(action.skill);
    if (kind < 0)
        return false;
    // The record's cell comes from the server.
    const int w = g_Pc.m_nMapWidth;
    // Each axis is tested by itself because the index below would hide an overrun: with w = 256,
    // cellX = 256 in row 0 gives 256, the first cell of row 1.
    if (w <= 0 || action.cellX < 0 || action.cellZ < 0 || action.cellX >= w || action.cellZ >= w)
        return false;
    g_Map.SpawnLocalNpc(kind, kSummonedUnique, action.cellZ * w + action.cellX, 0, nullptr, -1);
    const int slot = g_Map.FindNpc(kind, kSummonedUnique);
    if (slot == kNoSummon)
        return false;
    CCharacter& npc = g_Map.m_NpcTable[slot];
    npc.SetWorldMatrix(actor.m_matWorld, 0);
    npc.SetMotion(19);
    npc.m_Action.time = 0.5f;
    npc.m_Action.SetCode(action.skill);
    g_Map.AddGroundMark(actor.m_matWorld, action.skill, kind, kSummonedUnique);

    // The delay that holds back sets 67 and 72 until motion 19 has run its length.
    const float d = SummonMotionSeconds(npc);
    switch (kind) {
    case 87: {
        g_EffectManager.AddEffect(0.0f, 61, 0, 3.0f, kSummonedUnique, kind);
        plat::Matrix4 bone;
        // The fourth row of the matrix holds the bone's position. Without the bone only the two
        // effects placed at it are left out; sets 61 and 66 start regardless.
        if (npc.GetBoneMatrix(2, bone)) {
            const float x = bone.m[3][0], y = bone.m[3][1], z = bone.m[3][2];
            g_EffectManager.AddEffect(d, 67, 30, 0.6f, kSummonedUnique, kind, x, y, z);
            g_EffectManager.AddEffect(d, 72, 30, 0.6f, kSummonedUnique, kind, x, y, z);
        }
        g_EffectManager.AddEffect(1.5f, 66, 29, 1.0f, kSummonedUnique, kind);
        break;
    }
    case 173:
    case 175:
    case 212:
        // Five rings are 4 + 4 * 8 = 36 positions, so the last one starts 3.5 s after the first.
        PlaceSpecialNpcEffects(action, slot, 5);
        break;
    default:
        break;
    }
    return true;
}

void PlaceSpecialNpcEffects(const CharAction& action, int nNpcSlot, int nRings) {
    const int code = action.skill;
    if (code < 201 || code > 203 || nNpcSlot < 0 || nNpcSlot >= CMapBase::kNpcSlots)
        return;
    const int w = g_Pc.m_nMapWidth;
    const int kind = g_Map.m_NpcInfo[nNpcSlot].idx;
    float c = SummonMotionSeconds(g_Map.m_NpcTable[nNpcSlot]);
    for (int i = 0; i < nRings; ++i) {
        // The walk round ring i: one step right, then up, left, left, down,
        // down, right, right; ring 0 stays on the centre.
        int x = action.cellX, z = action.cellZ;
        // On ring 0 each step adds zero, so its four positions repeat the centre cell 0.1 s apart.
        const int positions = i == 0 ? 4 : 8;
        // The steps add up, so their order matters. Ring 2 round cell (10, 10) visits (12, 10),
        // (12, 12), (10, 12), (8, 12), (8, 10), (8, 8), (10, 8), (12, 8).
        for (int p = 0; p < positions; ++p) {
            switch (p) {
            case 1:
                z += i;
                break;
            case 2:
            case 3:
                x -= i;
                break;
            case 4:
            case 5:
                z -= i;
                break;
            default:
                x += i;
                break;
            }
            if (x >= 0 && z >= 0 && x < w && z < w)
                StartRingPositionEffects(code, c, SummonCellCentre(x, z), kind);
            // Also advanced for positions outside the map, so the remaining ones keep their times
            // near an edge.
            c += 0.1f;
        }
    }
}

int RandomInRange(int nBound, int nStart) {
    if (nStart >= nBound)
        return 0;
    plat::CrtSrand(plat::TickCount());
    const int64_t r = plat::CrtRand();
    // A bound of 0 passes the first test when nStart is -1; the check here keeps it from dividing
    // by zero.
    if (nStart == -1)
        return nBound > 0 ? static_cast<int>(r % nBound) : 0;
    // The bound itself can come up here, unlike with nStart -1: (10, 5) has a span of 6 and gives
    // 5..10, while (10, -1) gives 0..9. The 64-bit sum can not overflow for far apart bounds.
    const int64_t span = int64_t{nBound} - nStart + 1;
    return static_cast<int>(nStart + r % span);
}

namespace {

// Calls test(lead, trail) for each double-byte character; single bytes go
// to bSingleAllowed. False at the first refusal or a lead byte at the end.
template <typename Test> bool EachDoubleByte(std::string_view text, bool bSingleAllowed, Test test) {
    // Empty text passes, as no character refuses it. The index moves over the second byte inside
    // the test call, so that byte is never taken for a lead byte.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            if (!bSingleAllowed)
                return false;
            continue;
        }
        if (!IsDbcsLeadByte(lead) || i + 1 >= text.size())
            return false;
        if (!test(lead, static_cast<uint8_t>(text[++i])))
            return false;
    }
    return true;
}

// The 25 rows of 94 syllables, 2350 in all, of the KS X 1001 set. The further syllables that code
// page 949 adds outside this block do not count.
bool IsHangulSyllable(uint8_t lead, uint8_t trail) {
    return lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE;
}

} // namespace

bool IsHangulText(std::string_view text) {
    // Single bytes are refused, so a space or a digit fails the text. Lead byte A4 admits the
    // single Hangul letters, which the two tests below refuse.
    return EachDoubleByte(text, false, [](uint8_t lead, uint8_t trail) {
        return IsHangulSyllable(lead, trail) || (lead == 0xA4 && trail >= 0xA1 && trail <= 0xFE);
    });
}

bool HasOnlyHangulSyllables(std::string_view text) {
    return EachDoubleByte(text, true, IsHangulSyllable);
}

bool HasOnlyNameCharacters(std::string_view text) {
    return EachDoubleByte(text, true, [](uint8_t lead, uint8_t trail) {
        if (IsHangulSyllable(lead, trail))
            return true;
        // Code page 949 also has second bytes below A1; none of the symbol, full-width or Hanja
        // ranges below may take them.
        if (trail < 0xA1)
            return false;
        if (lead == 0xA1 || lead == 0xA2)
            return trail <= 0xE5;
        if (lead == 0xA3)
            return trail <= 0xFE;
        return lead >= 0xCA && lead <= 0xFD && trail <= 0xFE;
    });
}

int ChineseLocaleId(std::string_view name) {
    struct Known {
        std::string_view prefix;
        int id;
    };
    static constexpr Known kChinese[] = {{"zh_TW", 1028}, {"zh_CN", 2052}, {"zh_HK", 3076}, {"zh_SG", 4100}};
    // The code must end the name or be followed by '.' or '@': "zh_TW.UTF-8" gives 1028, "zh_TWN"
    // gives 0. The size is compared before the next character is read.
    for (const Known& k : kChinese)
        if (name.substr(0, k.prefix.size()) == k.prefix &&
            (name.size() == k.prefix.size() || name[k.prefix.size()] == '.' || name[k.prefix.size()] == '@'))
            return k.id;
    return 0;
}

bool IsLocaleSupported() {
    // The default locale as the C library chooses it from the environment.
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        // The first variable that is set and not empty decides alone: LC_ALL "C" with LANG "zh_CN"
        // counts as supported. With none set the answer is true.
        if (value != nullptr && value[0] != '\0')
            return ChineseLocaleId(value) == 0;
    }
    return true;
}
