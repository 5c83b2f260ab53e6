/*
 * Shows skill names as picture strips: a skill code is turned into a texture slot and a row, and
 * Render moves, flashes and fades that piece of the picture. LoadTextures must have run for the
 * own character's model, as a slot without a picture draws nothing. Show then arms a single
 * display slot, and Render counts down first its delay and then its life, from which it works out
 * place, column and opacity. When no strip is running, Render falls back to the name of a state
 * skill active on the own character. The texture slot numbers in the tables index both the file
 * table and m_pTexture, so the order of the files must not change alone.
 */
#include "effect/SkillNameStrip.h"

#include "EngineLibs/OBJ/CharPcState.h"
#include "app/ClientApp.h"
#include "platform/GfxDevice.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"
#include "ui/windows/SkillManager.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Strip files by texture slot: for model indexes 0 and 1, for 2, for any other.
struct StripFiles {
    // A null in any of the three means that those models have no picture in this slot.
    const char* pszLow;
    const char* pszTwo;
    const char* pszOther;
};
constexpr StripFiles kStripFiles[CSkillNameStrip::kTextureCount] = {
    {"knightskilltxt.tga", nullptr, nullptr},
    {"archerskilltxt.tga", nullptr, nullptr},
    {nullptr, "elliadenskilltxt.tga", nullptr},
    {nullptr, "roielskilltxt.tga", nullptr},
    {"etc_skilltxt.tga", "etc_skilltxt.tga", "etc_skilltxt.tga"},
    {"tian2ndskilltxt.tga", nullptr, nullptr},
    {nullptr, "fairy2ndskilltxt.tga", nullptr},
    {"2ndknightskilltxt.tga", nullptr, nullptr},
    {"2ndarcherskilltxt.tga", nullptr, nullptr},
    {nullptr, "reprechaunskilltxt.tga", nullptr},
    {nullptr, "eriesisskilltxt.tga", nullptr},
    {nullptr, nullptr, "Fight warrior.tga"},
    {nullptr, nullptr, "knight warrior.tga"},
    {nullptr, nullptr, "Dark Assassin.tga"},
    {nullptr, nullptr, "Soul Hunter.tga"},
    {nullptr, nullptr, "Summoner.tga"},
    {nullptr, nullptr, "Shamon.tga"},
    {nullptr, nullptr, "all.tga"},
    {"2ndknightskilltxt2.tga", nullptr, nullptr},
    {"archerskilltxt2.tga", nullptr, nullptr},
    {"LordMaster.tga", nullptr, nullptr},
    {"BladeMaster.tga", nullptr, nullptr},
    {"PhantomMaster.tga", nullptr, nullptr},
    {"TreasureMaster.tga", nullptr, nullptr},
    {nullptr, "ElementalMaster.tga", nullptr},
    {nullptr, "HolyMaster.tga", nullptr},
    {nullptr, nullptr, "ArcAssassin.tga"},
    {nullptr, nullptr, "ArcFighter.tga"},
    {nullptr, nullptr, "ArcHunterl.tga"},
    {nullptr, nullptr, "ArcKnight.tga"},
    {nullptr, nullptr, "ArcMage.tga"},
    {nullptr, nullptr, "ArcSummoner.tga"},
};

struct StripRow {
    short nCode;
    // A signed char is enough for slots up to 31 and rows up to 9; the codes go past 500 and need
    // the short.
    signed char nSlot;
    signed char nRow;
};
// Skill code: texture slot and row of its name.
constexpr StripRow kStripRows[] = {
    {1, 0, 0},    {2, 0, 1},    {3, 0, 2},    {4, 0, 3},    {5, 0, 4},    {50, 1, 1},   {51, 1, 0},
    {52, 1, 2},   {53, 1, 3},   {54, 1, 4},   {55, 1, 5},   {64, 1, 6},   {65, 1, 7},   {66, 1, 8},
    {101, 2, 0},  {102, 2, 1},  {103, 2, 2},  {104, 2, 3},  {105, 2, 4},  {106, 2, 5},  {107, 2, 6},
    {108, 2, 7},  {150, 3, 0},  {151, 3, 1},  {152, 3, 2},  {153, 3, 3},  {154, 3, 4},  {156, 3, 6},
    {200, 4, 0},  {201, 4, 1},  {202, 4, 2},  {203, 4, 3},  {8, 5, 0},    {9, 5, 1},    {56, 5, 2},
    {113, 6, 0},  {114, 6, 1},  {115, 6, 2},  {116, 6, 3},  {117, 6, 4},  {118, 6, 5},  {157, 6, 6},
    {158, 6, 7},  {159, 6, 8},  {160, 6, 9},  {12, 7, 0},   {13, 7, 1},   {15, 7, 2},   {31, 7, 3},
    {32, 7, 4},   {33, 7, 5},   {34, 7, 6},   {16, 7, 7},   {17, 7, 8},   {18, 7, 9},   {61, 8, 0},
    {62, 8, 1},   {81, 8, 1},   {63, 8, 2},   {82, 8, 3},   {83, 8, 4},   {121, 9, 0},  {123, 9, 1},
    {125, 9, 2},  {126, 9, 3},  {127, 9, 4},  {128, 9, 5},  {129, 9, 6},  {130, 9, 7},  {131, 9, 8},
    {132, 9, 9},  {171, 10, 0}, {172, 10, 1}, {173, 10, 2}, {174, 10, 3}, {175, 10, 4}, {176, 10, 5},
    {177, 10, 6}, {178, 10, 7}, {179, 10, 8}, {251, 11, 0}, {252, 11, 1}, {253, 11, 2}, {254, 11, 3},
    {255, 11, 4}, {256, 11, 5}, {259, 11, 6}, {260, 11, 7}, {261, 11, 8}, {302, 12, 0}, {303, 12, 1},
    {304, 12, 2}, {305, 12, 3}, {307, 12, 4}, {308, 12, 5}, {309, 12, 6}, {312, 12, 7}, {313, 12, 8},
    {314, 12, 9}, {351, 13, 0}, {352, 13, 1}, {353, 13, 2}, {354, 13, 3}, {355, 13, 4}, {356, 13, 5},
    {359, 13, 6}, {360, 13, 7}, {361, 13, 8}, {401, 14, 0}, {402, 14, 1}, {403, 14, 2}, {404, 14, 3},
    {405, 14, 4}, {406, 14, 5}, {409, 14, 6}, {410, 14, 7}, {411, 14, 8}, {450, 15, 0}, {452, 15, 1},
    {453, 15, 2}, {454, 15, 3}, {455, 15, 4}, {456, 15, 5}, {457, 15, 6}, {460, 15, 7}, {461, 15, 8},
    {462, 15, 9}, {501, 16, 0}, {502, 16, 1}, {503, 16, 2}, {504, 16, 3}, {505, 16, 4}, {506, 16, 5},
    {507, 16, 6}, {510, 16, 7}, {511, 16, 8}, {512, 16, 9}, {553, 17, 0}, {554, 17, 1}, {555, 17, 2},
    {258, 17, 3}, {311, 17, 3}, {358, 17, 3}, {408, 17, 3}, {459, 17, 4}, {509, 17, 4}, {557, 17, 5},
    {35, 18, 0},  {36, 18, 1},  {37, 18, 2},  {84, 19, 0},  {85, 19, 1},  {86, 19, 2},  {19, 20, 0},
    {20, 20, 1},  {21, 20, 2},  {38, 21, 0},  {39, 21, 1},  {40, 21, 2},  {87, 22, 0},  {88, 22, 1},
    {89, 22, 2},  {67, 23, 0},  {68, 23, 1},  {69, 23, 2},  {133, 24, 0}, {134, 24, 1}, {135, 24, 2},
    {180, 25, 0}, {181, 25, 1}, {182, 25, 2}, {362, 26, 0}, {363, 26, 1}, {364, 26, 2}, {262, 27, 0},
    {263, 27, 1}, {264, 27, 2}, {412, 28, 0}, {413, 28, 1}, {414, 28, 2}, {315, 29, 0}, {316, 29, 1},
    {317, 29, 2}, {513, 30, 0}, {514, 30, 1}, {515, 30, 2}, {463, 31, 0}, {464, 31, 1}, {465, 31, 2},
};
// Adding or dropping a row stops the build until this count is changed with it.
static_assert(std::size(kStripRows) == 189);

// The state skills whose names show while nothing flies: a state byte of
// the own character and the skill's code, slot and row.
struct StateStrip {
    int nStateByte;
    StripRow row;
};
// The order is the priority: with bytes 6 and 8 both set, the entry of byte 6 is shown. The rows
// repeat entries of kStripRows, so a name that moves in a picture has to be changed in both
// tables.
constexpr StateStrip kStateStrips[] = {{6, {1, 0, 0}},    {7, {12, 7, 0}},    {8, {54, 1, 4}},
                                       {9, {61, 8, 0}},   {13, {174, 10, 3}}, {14, {175, 10, 4}},
                                       {15, {173, 10, 2}}};

constexpr uint32_t kStripFilter = 0x70000u | plat::kImageFilterTriangle;
constexpr float kStripY = 180.0f;

// The right edge the strips fly in from.
float StripBase() {
    // Strips rest 300 to the left of this edge, at 475 or 699.
    return g_App.m_nResolutionIndex < 2 ? 775.0f : 999.0f;
}

plat::GfxRect StripRect(int nRow, int nColumn) {
    // Row 2, column 1 covers x 324 to 648 and y 92 to 138.
    return {CSkillNameStrip::kColumnWidth * nColumn, CSkillNameStrip::kRowHeight * nRow,
            CSkillNameStrip::kColumnWidth * (nColumn + 1), CSkillNameStrip::kRowHeight * (nRow + 1)};
}

bool OwnCharacterTransparent() {
    return g_Pc.m_MyCharacter.GetMode() == 1;
}

// State byte n counts from 1: state flag n - 1.
bool OwnStateByte(int n) {
    const CharPcState* state = g_Pc.m_MyCharacter.m_pPcState.get();
    // The state may not exist yet, and n is held to the size of the flags; n 6 reads flags[5].
    return state != nullptr && n >= 1 && n <= static_cast<int>(sizeof(state->flags)) &&
           state->flags[n - 1] != 0;
}

} // namespace

const char* CSkillNameStrip::StripFileName(int nSlot, int nModelIndex) {
    if (nSlot < 0 || nSlot >= kTextureCount)
        return nullptr;
    const StripFiles& f = kStripFiles[nSlot];
    // Slot 2 has a file for model 2 only, so models 0 and 1 and those above 2 get null there; slot
    // 4 names one file for every model.
    return nModelIndex == 0 || nModelIndex == 1 ? f.pszLow : nModelIndex == 2 ? f.pszTwo : f.pszOther;
}

// A linear search in which the first match wins; on false both outputs keep what they held.
bool CSkillNameStrip::FindSkillRow(int nSkillCode, int& nSlot, int& nRow) {
    for (const StripRow& r : kStripRows)
        if (r.nCode == nSkillCode) {
            nSlot = r.nSlot;
            nRow = r.nRow;
            return true;
        }
    return false;
}

plat::HResult CSkillNameStrip::LoadTextures() {
    // A strip still running refers to its picture by slot number, which would mean another
    // character's picture after the reload, so the display starts empty.
    for (Slot& slot : m_Slot)
        slot = Slot{};
    const int model = g_Pc.m_MyEntry.nIndex;
    for (int i = 0; i < kTextureCount; ++i) {
        // The earlier character's strips go; a race without a file keeps none.
        m_pTexture[i].reset();
        const char* pszFile = StripFileName(i, model);
        if (pszFile == nullptr)
            continue;
        char szPath[128];
        std::snprintf(szPath, sizeof(szPath), "Interface\\Skill\\%s", pszFile);
        m_pTexture[i] = SharedPackTexture(szPath, kStripFilter, 0xFF000000u);
    }
    // The result does not depend on single pictures; DrawSlot passes over a slot that has none.
    return plat::kOk;
}

void CSkillNameStrip::Show(float fDelay, int nSkillCode) {
    // Cleared before the code is looked up, so a skill without a name still takes the earlier name
    // off the screen.
    for (Slot& slot : m_Slot) {
        slot.fDelay = -1.0f;
        slot.fLife = -1.0f;
        slot.nTexture = -1;
    }
    int texture = 0, row = 0;
    if (!FindSkillRow(nSkillCode, texture, row))
        return;
    // Only the first slot is ever armed, so one name flies at a time.
    Slot& slot = m_Slot[0];
    slot.fDelay = fDelay;
    // The life starts to run only once the delay has been used up in Render.
    slot.fLife = kLife;
    slot.vPos = {g_App.m_nResolutionIndex < 2 ? 800.0f : 1024.0f, kStripY};
    // Of this rectangle only the row lasts: Render reads it back and sets the column and the
    // position anew for every frame.
    slot.source = StripRect(row, 0);
    slot.nTexture = texture;
}

bool CSkillNameStrip::FindRunningStateSkill(int& nCode, int& nSlot, int& nRow) {
    StripRow found{};
    // Transparency comes before the state bytes: with it on, the job alone decides, and a job not
    // listed shows no name even when a state byte is set.
    if (OwnCharacterTransparent()) {
        switch (g_Pc.m_MyEntry.nJob) {
        case 9:
        case 10:
        case 42:
        case 43:
            // Code, slot and row here and in the two cases below repeat entries of kStripRows and
            // must agree with them.
            found = {52, 1, 2};
            break;
        case 33:
        case 48:
            found = {353, 13, 2};
            break;
        case 34:
        case 49:
            found = {411, 14, 8};
            break;
        default:
            return false;
        }
    } else {
        // Takes the first entry whose state byte is set.
        const StateStrip* s = std::find_if(std::begin(kStateStrips), std::end(kStateStrips),
                                           [](const StateStrip& e) { return OwnStateByte(e.nStateByte); });
        if (s == std::end(kStateStrips))
            return false;
        found = s->row;
    }
    nCode = found.nCode;
    nSlot = found.nSlot;
    nRow = found.nRow;
    return true;
}

// Changes nothing. A state skill counts here even when its delay time is 0, in which case Render
// draws no name for it.
bool CSkillNameStrip::IsDue() const {
    for (const Slot& slot : m_Slot)
        if (slot.fDelay > 0.0f || slot.fLife > 0.0f)
            return true;
    int code = 0, texture = 0, row = 0;
    return FindRunningStateSkill(code, texture, row);
}

void CSkillNameStrip::DrawSlot(const Slot& slot, uint32_t dwColour) const {
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    // Every way to have nothing to draw ends here: no sprite, a cleared slot with texture -1, or a
    // picture the character's model does not have.
    if (sprite == nullptr || slot.nTexture < 0 || slot.nTexture >= kTextureCount ||
        !m_pTexture[slot.nTexture])
        return;
    sprite->Draw(m_pTexture[slot.nTexture].get(), &slot.source, nullptr, nullptr, 0.0f, &slot.vPos, dwColour);
}

void CSkillNameStrip::Render(float fDelta) {
    const float base = StripBase();
    bool drawn = false;
    for (Slot& slot : m_Slot) {
        // The frame that uses up the delay still draws nothing; the strip starts with the next
        // call, and the time left over is not taken from its life.
        if (slot.fDelay > 0.0f) {
            slot.fDelay -= fDelta;
            continue;
        }
        if (slot.fLife <= 0.0f)
            continue;
        // Lowered before the drawing, so place and opacity belong to the end of this frame.
        slot.fLife -= fDelta;
        const float life = slot.fLife;
        // The top edge gives the row back: 92 / 46 is 2.
        const int row = slot.source.top / kRowHeight;
        int column = 1;
        float x = base - 300.0f;
        if (life > 1.1f) {
            // From base at life 1.5 to base - 380 at life 1.1, where the next phase takes over
            // without a jump.
            x = base + (life - kLife) * 950.0f; // flying in
            column = 0;
        } else if (life > 1.0f) {
            // Moves right again from base - 380 to about base - 250, then the strip settles at
            // base - 300.
            x = base - 380.0f + (1.1f - life) * 1300.0f; // springing back
            column = 0;
        } else if (life > 0.55f && life <= 0.6f) {
            column = 2; // the flash
        }
        uint32_t alpha = 255;
        // Fades over the last half second: life 0.5 gives 255, 0.25 gives 127. A life below 0 is
        // caught because turning a negative float into an unsigned value is undefined.
        if (life <= 0.5f)
            alpha = life > 0.0f ? static_cast<uint32_t>(life * 510.0f) : 0;
        slot.vPos = {x, kStripY};
        slot.source = StripRect(row, column);
        // The alpha goes into the top byte over plain white, so the picture keeps its own colours.
        DrawSlot(slot, alpha << 24 | 0xFFFFFFu);
        // Holds back the state skill's name for this frame, even if DrawSlot found no picture.
        drawn = true;
        // A finished strip rests at exactly 0, which the test above skips and IsDue does not
        // count.
        if (slot.fLife <= 0.0f)
            slot.fLife = 0.0f;
    }
    int code = 0, texture = 0, row = 0;
    // The checks run in this order so that the skill manager is asked only about a code that was
    // really found.
    if (!drawn && FindRunningStateSkill(code, texture, row) &&
        g_SkillManager.GetSkillDelayTime(code) != 0.0f) {
        for (Slot& slot : m_Slot) {
            // The name stands at the rest place in the rest column. fDelay and fLife are left
            // alone, so the slots do not count as running and the state is looked up afresh on the
            // next call.
            slot.vPos = {base - 300.0f, kStripY};
            slot.source = StripRect(row, 1);
            slot.nTexture = texture;
            DrawSlot(slot, 0xFFFFFFFFu);
        }
    }
    FreeExpired();
}

void CSkillNameStrip::FreeExpired() {
    for (Slot& slot : m_Slot)
        if (slot.fLife < 0.0f) {
            slot.fDelay = -1.0f;
            slot.fLife = -1.0f;
            slot.nTexture = -1;
        }
}
