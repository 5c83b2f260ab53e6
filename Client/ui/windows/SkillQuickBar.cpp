// The quick-slot bar of window 5: slots, hotkeys, the per-character bar
// file, the hit test and the bar's drawing.
#include "ui/windows/SkillManager.h"

#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "platform/DiskPath.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr int kSelectSound = 47;
constexpr int kHorseMessage = 117;
constexpr int kSweepSize = 32;
constexpr uint32_t kSweepDuration = 0x64FF0000u;
constexpr uint32_t kSweepCover = 0xC8000000u;
constexpr uint32_t kOverlayColour = 0xB4FFFFFFu;
constexpr float kBoxSize = 38.0f;
constexpr float kSlotSize = 28.0f;

bool IsHorseSkill(int nCode) {
    return nCode == 0 || nCode == 109 || nCode == 550;
}

bool IsSelfTimedSkill(int nCode) {
    for (int c : {5, 15, 32, 262, 361, 403})
        if (c == nCode)
            return true;
    return false;
}

// The left and top edges count as inside and the right and bottom ones do not, so a square at 100
// with size 28 takes 100 to 127.
bool MouseIn(int x, int y, const SkillScreenPos& pos, float fSize) {
    return static_cast<float>(x) >= pos.x && static_cast<float>(x) < pos.x + fSize &&
           static_cast<float>(y) >= pos.y && static_cast<float>(y) < pos.y + fSize;
}

// The unite rule: a united character aims at its partner.
void AimAtUnitePartner() {
    const CMyCharacter& me = g_Pc.m_MyCharacter;
    // Without a partner the target the caller has just set stays, which is why the callers set
    // theirs before this runs.
    if (me.GetUniteKind() == 0 || me.m_LinkInfo.uniteUniq == -1)
        return;
    const int index = g_Pc.FindPcIndex(me.m_LinkInfo.uniteUniq);
    if (index >= 0 && index < CPcManager::kMaxPcs)
        g_Pc.m_wSkillTargetPc = static_cast<int16_t>(index);
}

// Chooses the target of the skill; false when the use stops here.
bool ChooseSkillTarget(int nCode) {
    CPcManager& pc = g_Pc;
    const CMyCharacter& me = pc.m_MyCharacter;
    // A negative index means that nothing is picked. Then both flags below are false, and several
    // cases keep the target of an earlier use.
    const int picked = pc.m_nTargetIndex;
    const bool bPickedPc = picked >= 0 && pc.m_bTargetIsPc == 1;
    const bool bPickedNpc = picked >= 0 && pc.m_bTargetIsPc == 0;
    if (IsHorseSkill(nCode)) {
        const int horse = me.m_LinkInfo.lkIdx;
        if (horse == -1)
            return true;
        const bool bHere = horse >= 0 && horse < CMapBase::kNpcSlots &&
                           g_Map.m_NpcInfo[horse].fromCell == g_Map.m_nLoadedMap;
        // The use is refused when link is 0 and the NPC does not come from the loaded map; any
        // other link lets it through wherever the NPC is.
        if (me.m_LinkInfo.link == 0 && !bHere) {
            g_InterfaceManager.ShowSystemMessage(kHorseMessage);
            return false;
        }
        g_Map.m_nSelectedNpc = horse;
        pc.m_wSkillTargetPc = -1;
        return true;
    }
    if (IsSelfTimedSkill(nCode)) {
        // A time of exactly zero ends the use without a message and before the targets are
        // touched.
        if (g_SkillManager.GetSkillDelayTime(nCode) == 0.0f)
            return false;
        pc.m_wSkillTargetPc = CPcManager::kOwnIndex;
        g_Map.m_nSelectedNpc = -1;
        AimAtUnitePartner();
        return true;
    }
    switch (g_SkillManager.GetSkillTargetType(nCode)) {
    case 0:
        pc.m_wSkillTargetPc = CPcManager::kOwnIndex;
        g_Map.m_nSelectedNpc = -1;
        AimAtUnitePartner();
        break;
    // Types 1 to 3 aim at a character. A picked one is taken; with nothing picked an earlier
    // target stays, and the own character fills in for -1. With an NPC picked the character target
    // stays as it was, unless the unite rule replaces it.
    case 1:
    case 2:
    case 3:
        g_Map.m_nSelectedNpc = -1;
        if (bPickedPc)
            pc.m_wSkillTargetPc = static_cast<int16_t>(picked);
        else if (picked < 0 && pc.m_wSkillTargetPc == -1)
            pc.m_wSkillTargetPc = CPcManager::kOwnIndex;
        AimAtUnitePartner();
        break;
    case 4:
        pc.m_wSkillTargetPc = -1;
        if (bPickedNpc)
            g_Map.m_nSelectedNpc = picked;
        break;
    // Type 5 takes either kind and clears the other. With nothing picked both keep their earlier
    // values.
    case 5:
        if (bPickedPc) {
            pc.m_wSkillTargetPc = static_cast<int16_t>(picked);
            g_Map.m_nSelectedNpc = -1;
        } else if (bPickedNpc) {
            g_Map.m_nSelectedNpc = picked;
            pc.m_wSkillTargetPc = -1;
        }
        break;
    default:
        break;
    }
    return true;
}

// The automatic play's own checks before it uses a skill.
bool AutoPlayMayUse(int nCode) {
    const CSkillManager& sm = g_SkillManager;
    if (g_InterfaceManager.m_nGauge2Cur < sm.CalcSkillValue(nCode, sm.GetSkillBonusLevel(nCode)))
        return false;
    const SkillRecord* r = sm.GetRecord(nCode);
    if (r == nullptr)
        return false;
    const bool bRiding = g_Pc.IsRidingHorse(CPcManager::kOwnIndex);
    if (bRiding ? r->nRideUse != 1 : r->nWalkUse != 1)
        return false;
    if (sm.IsSkillSustained(nCode))
        return false;
    const int record = sm.FindSkill(nCode);
    const int count = std::clamp(sm.m_nDelayCount, 0, CSkillManager::kDelayEntries);
    for (int k = 0; k < count; ++k) {
        // End values of 0 and 1 do not block the skill; DrawActiveSkillIcons shows no time for
        // them either.
        if (sm.m_dwDelayEnd[k] <= 1)
            continue;
        // The delay list holds icon places, not codes, so the place is turned back into a code and
        // both sides are compared as record indexes.
        const SkillDelayEntry& e = sm.m_SkillDelays[k];
        if (sm.FindSkill(CSkillManager::GetIconSkill(e.nGroup, e.nCell)) == record)
            return false;
    }
    return true;
}

// Writes the high half of a byte first, so 0xB0 becomes b0. Without the unsigned cast a byte above
// 0x7F could be negative and index in front of kDigits.
void AppendHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
}

} // namespace

// Turns the selected character into the first index of m_QuickSlots and m_nCurrentSkill. A slot
// out of range gives -1, and the code here tests for that before it indexes.
int CSkillManager::BarSlot() {
    const int slot = g_InterfaceManager.m_nSelectedSlot;
    return slot >= 0 && slot < kQuickCharacters ? slot : -1;
}

// Using a skill takes two presses. If 15 is current and the slot holds 31, the first press makes
// 31 current and plays the sound; the next one picks the target and uses it. UseSkill takes no
// argument, so the current skill and the targets have to be in place before the call. The
// auto-play test comes after the target choice, so a use it refuses leaves the new targets set.
void CSkillManager::UseQuickSlot(int nSlot) {
    const int bar = BarSlot();
    if (bar < 0 || nSlot < 0 || nSlot >= kQuickSlots || m_nQuickPage < 0 || m_nQuickPage >= kQuickPages)
        return;
    // 1.
    const int code = m_QuickSlots[bar][m_nQuickPage][nSlot];
    // An empty slot has to stop here: the comparison below would otherwise make -1 the current
    // skill.
    if (code == -1)
        return;
    // 2. The first press chooses.
    if (code != m_nCurrentSkill[bar]) {
        m_nCurrentSkill[bar] = code;
        g_SoundSystem.PlaySound(kSelectSound, 0.0f, 0.0f, 0.0f);
        return;
    }
    // 3. The second uses: the target first.
    if (!ChooseSkillTarget(code))
        return;
    // 4.
    if (g_InterfaceManager.m_AutoPlay.m_bActive != 0 && !AutoPlayMayUse(code))
        return;
    // 5.
    g_Pc.UseSkill();
}

bool CSkillManager::IsQuickBarSkill(int nSkillCode) {
    static constexpr int kNotOnBar[] = {7,   10,  11,  14,  30,  57,  60,  80,  110, 111, 112, 120,
                                        122, 123, 170, 250, 257, 300, 301, 306, 310, 350, 357, 363,
                                        400, 407, 413, 450, 451, 458, 500, 508, 551, 552, 556};
    return std::find(std::begin(kNotOnBar), std::end(kNotOnBar), nSkillCode) == std::end(kNotOnBar);
}

void CSkillManager::AddToQuickBar(int nSkillCode) {
    const int bar = BarSlot();
    if (bar < 0 || m_nQuickPage < 0 || m_nQuickPage >= kQuickPages || !IsQuickBarSkill(nSkillCode))
        return;
    for (int32_t& slot : m_QuickSlots[bar][m_nQuickPage]) {
        if (slot != -1)
            continue;
        slot = nSkillCode;
        // Being current already, such a skill is used by the first press of its slot instead of
        // the second.
        if (IsHorseSkill(nSkillCode))
            m_nCurrentSkill[bar] = nSkillCode;
        return;
    }
}

void CSkillManager::RemoveHoveredQuickSlot() {
    const int bar = BarSlot();
    if (bar < 0 || m_nQuickPage < 0 || m_nQuickPage >= kQuickPages)
        return;
    // HitTestSlots gives a slot its index plus one as the kind; 0 and 255 stand for a list row and
    // the current skill's box. The current skill stays, even if it was the one removed.
    if (m_nHoverKind >= 1 && m_nHoverKind <= kQuickSlots)
        m_QuickSlots[bar][m_nQuickPage][m_nHoverKind - 1] = -1;
}

// The bar file.

std::string CSkillManager::UserFileName(std::string_view name) {
    bool bPlain = !name.empty() && name != "." && name != "..";
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // A byte by byte test is enough, since the second byte of a CP949 character has none of
        // these values.
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            bPlain = false;
    }
    std::string utf8;
    if (bPlain) {
        // Bytes that do not convert come back as '?', so the round trip differs.
        utf8 = plat::Utf8FromCp949(name);
        bPlain = !utf8.empty() && plat::Cp949FromUtf8(utf8) == name &&
                 utf8.find_first_of("/\\") == std::string::npos;
    }
    if (!bPlain) {
        // The digits come from the original bytes and not from the converted text: a/b gives
        // x612f62.dat, and an empty name gives x.dat.
        utf8.assign(1, 'x');
        AppendHex(utf8, name);
    }
    utf8 += ".dat";
    return utf8;
}

std::string CSkillManager::UserFilePath(std::string_view gameDir, std::string_view name) {
    namespace fs = std::filesystem;
    // Without a game folder of its own the path is relative to the game folder.
    const std::string folder =
        plat::ResolveDiskPath(gameDir.empty() ? std::string("User") : std::string(gameDir) + "\\User");
    const fs::path path = fs::path(folder) / UserFileName(name);
    // Where paths have drive letters, joining a name that begins with another drive drops the
    // folder, as d:a.dat would, and the parents then differ. The comparison works on the text of
    // the paths and does not need the file to exist.
    if (path.lexically_normal().parent_path() != fs::path(folder).lexically_normal()) {
        g_DebugConsole.Log("\n UserFilePath : the bar file would lie outside the User folder, none used");
        return {};
    }
    return path.string();
}

// The tests come before the first write, so a refused file leaves the bar as it was. The bytes are
// copied into a local struct because the span need not be aligned for it.
bool CSkillManager::ReadQuickBar(std::span<const uint8_t> bytes, uint32_t dwUnique) {
    const int bar = BarSlot();
    QuickBarFile file;
    if (bar < 0 || bytes.size() < sizeof(file))
        return false;
    std::memcpy(&file, bytes.data(), sizeof(file));
    if (file.dwUnique != dwUnique)
        return false;
    m_nCurrentSkill[bar] = file.nCurrent;
    std::memcpy(m_QuickSlots[bar], file.nSlots, sizeof(file.nSlots));
    return true;
}

void CSkillManager::LoadQuickBar() {
    const PcTableEntry& me = g_Pc.m_MyEntry;
    const std::string path =
        UserFilePath(g_App.m_szGameDir, std::string_view(me.szName, ::strnlen(me.szName, sizeof(me.szName))));
    std::vector<uint8_t> bytes;
    if (path.empty() || !plat::ReadDiskFile(path, bytes, sizeof(QuickBarFile)) ||
        bytes.size() != sizeof(QuickBarFile))
        return;
    ReadQuickBar(bytes, static_cast<uint32_t>(me.nUnique));
}

void CSkillManager::SaveQuickBar() {
    const PcTableEntry& me = g_Pc.m_MyEntry;
    SaveUserFile(std::string_view(me.szName, ::strnlen(me.szName, sizeof(me.szName))));
}

// The name chooses the file and nothing else: the contents are the bar of the selected character
// and the number of the own one. An empty name is turned away here, as UserFileName would make
// x.dat of it.
void CSkillManager::SaveUserFile(std::string_view name) {
    const int bar = BarSlot();
    if (bar < 0 || name.empty())
        return;
    const std::string path = UserFilePath(g_App.m_szGameDir, name);
    if (path.empty())
        return;
    QuickBarFile file;
    file.dwUnique = static_cast<uint32_t>(g_Pc.m_MyEntry.nUnique);
    file.nCurrent = m_nCurrentSkill[bar];
    std::memcpy(file.nSlots, m_QuickSlots[bar], sizeof(file.nSlots));
    plat::CreateDiskFolder(std::filesystem::path(path).parent_path().string());
    // A file that cannot be written is skipped without a message.
    plat::ReplaceDiskFile(path, std::span(reinterpret_cast<const uint8_t*>(&file), sizeof(file)));
}

// The hit test and the positions.

int CSkillManager::HitTestSlots() {
    // The list rows come first, then the current skill's box, then the slots. Callers have to mind
    // the result: a row gives a record index, a slot gives a skill code, and the box gives -1 like
    // a miss. m_nHoverKind tells them apart.
    const CInterfaceManager& ui = g_InterfaceManager;
    const int x = ui.m_ptMouse.x, y = ui.m_ptMouse.y;
    if (ui.m_bSkillWindowOpen != 0) {
        for (int r = 0; r < 4; ++r) {
            if (!MouseIn(x, y, m_RowPos[r], kBoxSize))
                continue;
            const int code = GetListEntry(m_nSkillWindowTop + r);
            const int record = FindSkill(code);
            if (record < 0)
                return -1;
            if (IsSkillLearned(code)) {
                m_nHoverSkill = code;
                m_nHoverKind = 0;
                return record;
            }
        }
    }
    if (MouseIn(x, y, m_CurrentPos, kBoxSize)) {
        m_nHoverSkill = GetCurrentSkill();
        m_nHoverKind = 255;
        return -1;
    }
    const int bar = BarSlot();
    for (int k = 0; k < kQuickSlots; ++k) {
        if (!MouseIn(x, y, m_SlotPos[k], kSlotSize))
            continue;
        const bool bPage = bar >= 0 && m_nQuickPage >= 0 && m_nQuickPage < kQuickPages;
        m_nHoverSkill = bPage ? m_QuickSlots[bar][m_nQuickPage][k] : -1;
        m_nHoverKind = k + 1;
        return m_nHoverSkill;
    }
    m_nHoverSkill = m_nHoverKind = -1;
    return -1;
}

// Works the places out from where the menu controls are now. RenderQuickBar and RenderSkillWindow
// call it before they draw, and HitTestSlots relies on what the last call left.
void CSkillManager::InitSlotPositions() {
    CInterfaceManager& ui = g_InterfaceManager;
    const MenuControl& row = ui.m_pInterfaceMenu[17].m_Controls[0];
    for (int r = 0; r < 4; ++r)
        m_RowPos[r] = {row.m_fX + 14.0f, row.m_fY + 60.0f + 55.0f * static_cast<float>(r)};
    const MenuControl& box = ui.m_pInterfaceMenu[5].m_Controls[24];
    m_CurrentPos = {box.m_fX + 4.0f, box.m_fY + 4.0f};
    m_CurrentReadyPos = {m_CurrentPos.x - 45.0f, m_CurrentPos.y - 45.0f};
    for (int k = 0; k < kQuickSlots; ++k) {
        m_SlotPos[k] = {box.m_fX + 48.0f + 29.0f * static_cast<float>(k), box.m_fY + 15.0f};
        m_SlotReadyPos[k] = {m_SlotPos[k].x - 32.0f, m_SlotPos[k].y - 32.0f};
    }
    const MenuControl& delays = ui.m_pInterfaceMenu[5].m_Controls[16];
    for (int i = 0; i < kDelayEntries; ++i)
        m_DelayIconPos[i] = {delays.m_fX + 24.0f * static_cast<float>(i), delays.m_fY + 20.0f};
}

// Drawing.

bool CSkillManager::DrawDelaySweep(int nOverlay, int nSkillCode) {
    // The sweep is drawn only while t, the time reached, lies strictly between 0 and the full
    // delay T. A T of 0, which GetSkillDelay gives for an unknown code, therefore draws nothing.
    const float t = GetSkillDelayTime(nSkillCode), T = GetSkillDelay(nSkillCode);
    if (nOverlay < 0 || nOverlay >= kOverlays || !(t > 0.0f && t < T) || !m_pOverlayTex[nOverlay])
        return false;
    // The pixels of each of the 360 lines from the centre, worked out once.
    struct SweepLines {
        uint16_t at[360][31];
        SweepLines() {
            for (int i = 0; i < 360; ++i) {
                const double a = (i - 90) * 3.14159265358979323846 / 180.0;
                const double ex = 15.0 * std::cos(a), ey = 15.0 * std::sin(a);
                for (int s = 0; s <= 30; ++s) {
                    const int px =
                        std::clamp(16 + static_cast<int>(std::lround(ex * s / 30.0)), 0, kSweepSize - 1);
                    const int py =
                        std::clamp(16 + static_cast<int>(std::lround(ey * s / 30.0)), 0, kSweepSize - 1);
                    at[i][s] = static_cast<uint16_t>(py * kSweepSize + px);
                }
            }
        }
    };
    static const SweepLines s_lines;
    std::vector<uint32_t> pixels(kSweepSize * kSweepSize, 0u);
    // Lines share pixels near the centre and the last one drawn wins, so the full circle has to go
    // before the partial one.
    const auto line = [&pixels](int i, uint32_t colour) {
        for (const uint16_t at : s_lines.at[i])
            pixels[at] = colour;
    };
    const float u = GetSkillDurationTime(nSkillCode);
    if (u != 0.0f) {
        for (int i = 0; i < 360; ++i)
            line(i, kSweepDuration);
        for (int i = 0; static_cast<float>(i) < u * 360.0f && i < 360; ++i)
            line(i, kSweepCover);
    } else {
        // Otherwise the cover opens clockwise: with t = 3 and T = 12 the first 90 lines, the upper
        // right quarter, are cleared.
        for (int i = 0; i < 360; ++i)
            line(i, kSweepCover);
        for (int i = 0; static_cast<float>(i) < t * 360.0f / T && i < 360; ++i)
            line(i, 0u);
    }
    m_pOverlayTex[nOverlay]->Update(pixels.data(), kSweepSize);
    return true;
}

void CSkillManager::DrawSkillIcon(int nSkillCode, float x, float y, float fScale, uint32_t dwColour) {
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    int group = 0, cell = 0;
    // GetSkillIcon has to stand before the range tests, since it fills group and cell. An icon
    // without a place or a texture is left out silently.
    if (sprite == nullptr || !GetSkillIcon(nSkillCode, group, cell) || group < 0 || group >= kIconGroups ||
        cell < 0 || cell >= kIconCells || !m_pIconTex[group])
        return;
    const SkillIconCell& c = m_IconCells[cell];
    const plat::GfxRect source{static_cast<int>(c.left), static_cast<int>(c.top), static_cast<int>(c.right),
                               static_cast<int>(c.bottom)};
    const plat::GfxVec2 scale{fScale, fScale}, pos{x, y};
    sprite->Draw(m_pIconTex[group].get(), &source, &scale, nullptr, 0.0f, &pos, dwColour);
}

void CSkillManager::RenderQuickBar() {
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    const int bar = BarSlot();
    if (sprite == nullptr || bar < 0 || m_nQuickPage < 0 || m_nQuickPage >= kQuickPages)
        return;
    // The windows may have moved since the skill system was set up.
    InitSlotPositions();
    const auto frame = [&](plat::GfxTexture* tex, const SkillIconCell& c, SkillScreenPos at, float fScale) {
        if (tex == nullptr)
            return;
        const plat::GfxRect source{static_cast<int>(c.left), static_cast<int>(c.top),
                                   static_cast<int>(c.right), static_cast<int>(c.bottom)};
        const plat::GfxVec2 scale{fScale, fScale}, pos{at.x, at.y};
        sprite->Draw(tex, &source, &scale, nullptr, 0.0f, &pos, 0xFFFFFFFFu);
    };
    const auto place = [&](int code, int overlay, SkillScreenPos at, SkillScreenPos ready, float fIcon,
                           float fOverlay) {
        // The sweep has to be in the texture before the sprite draws it. The icon goes first, the
        // sweep over it, and the ready and cancel pictures on top.
        const bool bSweep = DrawDelaySweep(overlay, code);
        DrawSkillIcon(code, at.x, at.y, fIcon, 0xFFFFFFFFu);
        if (bSweep) {
            const plat::GfxVec2 scale{fOverlay, fOverlay}, pos{at.x, at.y};
            sprite->Draw(m_pOverlayTex[overlay].get(), nullptr, &scale, nullptr, 0.0f, &pos, kOverlayColour);
        }
        const int r = static_cast<int>(GetReadyAnimFrame(code));
        if (r > 0 && r < kReadyFrames)
            frame(m_pDelaySuccTex.get(), m_ReadyFrames[r], ready, fIcon);
        const int c = static_cast<int>(GetCancelAnimFrame(code));
        if (c > 0 && c < kCancelFrames)
            frame(m_pDelayCancelTex.get(), m_CancelFrames[c], at, fIcon);
    };
    // Overlay 0 belongs to the current skill and k + 1 to slot k, so a skill that shows in both
    // places has a texture for each.
    if (m_nCurrentSkill[bar] != -1)
        place(m_nCurrentSkill[bar], 0, m_CurrentPos, m_CurrentReadyPos, 1.0f, 1.15f);
    for (int k = 0; k < kQuickSlots; ++k) {
        const int code = m_QuickSlots[bar][m_nQuickPage][k];
        if (code != -1)
            place(code, k + 1, m_SlotPos[k], m_SlotReadyPos[k], 0.7f, 0.8f);
    }
}
