// Drawing and visibility of the world's characters: the motion step of the
// players, the view test, the character pass with its unite transitions and
// weapon trails, the shadows, the over-head marks and the points in front.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/CharacterShown.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDeathEnded = 298;
constexpr int kLeaveEnded = 375;
constexpr int kMeshFvf = 274;  // position, normal, one texture pair
constexpr int kTrailFvf = 322; // position, colour, one texture pair
constexpr int kEmoticonTexture = 4;
constexpr int kMarkCell = 64;
constexpr uint32_t kMarkLife = 4000;

// Kind -1 is what marks a slot as free; the functions that add and draw marks test only that
// field.
constexpr OverheadMark kFreeMark{-1, 0, 0, -1};

plat::Vec3 Translation(const plat::Matrix4& m) {
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

bool IsTransparent(const CCharacter& c) {
    return c.GetMode() == 1;
}

// The camera follows the own unite partner and is rebuilt.
void FollowUnitePartner() {
    g_Camera.m_nFollowId = g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq;
    g_Camera.m_nFollowNpcKind = -1;
}

} // namespace

// Sorts the draw list, then moves the own character and after it the others by one frame. The own
// character's report is not used, so it is not removed here when its death ends.
void CPcManager::UpdatePcMotions() {
    g_Player_Manager.SortCharacters();
    m_MyCharacter.UpdateMotionFrame();
    for (int i = 0; i < kMaxPcs; ++i) {
        // A removal may empty another entry (a unite partner) during the loop.
        if (m_PcCharacter[i].m_bActive != 1)
            continue;
        const int report = m_PcCharacter[i].UpdateMotionFrame();
        // RemovePc takes the unique id and not the slot, so the id is read from the entry while it
        // is still filled.
        if (report == kDeathEnded || report == kLeaveEnded)
            RemovePc(m_PcTable[i].nUnique);
    }
}

// Places the character's bounds in the world and tests them against the camera. The distances are
// renewed only for a character in view; otherwise they keep their last values.
void CPcManager::UpdateOnePcVisibility(int nIndex) {
    if (nIndex < 0 || nIndex >= kMaxPcs)
        return;
    CCharacter& c = m_PcCharacter[nIndex];
    if (c.m_bActive != 1)
        return;
    const plat::Vec3 pos = Translation(c.m_matWorld);
    const plat::Vec3 a = g_Player_Manager.GetBoundMin(&c);
    const plat::Vec3 b = g_Player_Manager.GetBoundMax(&c);
    // The two bound corners may come in either order, so each axis is sorted. With a.x 5, b.x -5
    // and position 100 the box runs from 95 to 105.
    const plat::Vec3 lo{std::min(a.x, b.x) + pos.x, std::min(a.y, b.y) + pos.y, std::min(a.z, b.z) + pos.z};
    const plat::Vec3 hi{std::max(a.x, b.x) + pos.x, std::max(a.y, b.y) + pos.y, std::max(a.z, b.z) + pos.z};
    // The test takes one corner and three sizes, and the sizes are cut to whole numbers: 10.7
    // becomes 10.
    const bool visible = g_Camera.IsBoxInFrustumMinMax(lo.x, lo.y, lo.z, std::trunc(hi.x - lo.x),
                                                       std::trunc(hi.y - lo.y), std::trunc(hi.z - lo.z));
    c.m_bInView = visible ? 1 : 0;
    if (!visible)
        return;
    ++m_nVisiblePcCount;
    const plat::Vec3 own = Translation(m_MyCharacter.m_matWorld);
    // The camera's offset from its look-at point is laid on the own character, so the distance is
    // measured as if the camera were looking at the player, even while it follows someone else.
    const plat::Vec3 eye = plat::Add(own, plat::Subtract(g_Camera.m_vEye, g_Camera.m_vLookAt));
    c.m_fCamDist = plat::Length(plat::Subtract(eye, pos));
    // The distance to the own character is flat; height does not count.
    const float dx = own.x - pos.x, dz = own.z - pos.z;
    c.m_fOwnDist = std::sqrt(dx * dx + dz * dz);
}

void CPcManager::UpdatePcVisibility() {
    // The counter must be cleared first, because UpdateOnePcVisibility only adds to it.
    m_nVisiblePcCount = 0;
    for (int i = 0; i < kMaxPcs; ++i)
        UpdateOnePcVisibility(i);
}

// Walks the sorted list that UpdatePcMotions had rebuilt and draws NPCs, the own character and
// other players in that order of entries. The weapon trails follow in a second pass with their own
// vertex format and preset.
void CPcManager::RenderCharacters() {
    if (g_App.m_nGameMode != CClientApp::kModeWorld || g_pDevice == nullptr)
        return;
    plat::GfxDevice& d = *g_pDevice;
    d.CountPass("characters");
    d.SetVertexShader(kMeshFvf);
    CCharacter::OpenPartQueue();
    const ChrSortEntry* list = g_Player_Manager.m_pSortList.get();
    // A missing list skips only the loop; the part queue is still closed and the render preset
    // still restored below.
    for (int n = 0; list != nullptr && n < Player_Manager::kSortEntryCount; ++n) {
        const ChrSortEntry entry = list[n];
        // Unused entries are skipped rather than ending the loop, so used ones may stand behind
        // them.
        if (entry.bPC == 255 || entry.state == 0)
            continue;
        const int index = entry.tbIdx;
        if (entry.bPC == 0) {
            if (index < 0 || index >= CMapBase::kNpcSlots)
                continue;
            CCharacter& npc = g_Map.m_NpcTable[index];
            // The skeleton is animated last in the condition, so NPCs that are not shown cost no
            // pose work.
            if (npc.m_bActive != 0 && npc.m_bInView != 0 && IsCharacterShown(&npc) && npc.AnimateSkeleton())
                npc.Render(0, index);
            continue;
        }
        if (index == kOwnIndex) {
            CMyCharacter& own = m_MyCharacter;
            // A hidden own body is in a unite transition. While the fade gives 1 the body is
            // drawn; at -1 it is marked as shown and the camera passes to the partner.
            if (m_MyEntry.byShowBody == 0) {
                if (m_MyEntry.nIndex == 2) {
                    const int fade = own.UpdateUniteFade();
                    if (fade == -1) {
                        m_MyEntry.byShowBody = 1;
                        FollowUnitePartner();
                    } else if (fade == 1 && own.AnimateSkeleton()) {
                        own.Render(0, kOwnIndex);
                    }
                } else if (own.GetUniteKind() == 101) {
                    FollowUnitePartner();
                }
                // The view is rebuilt in each case of a hidden body, because the followed
                // character may have just changed.
                g_Camera.UpdateView();
            } else if (own.AnimateSkeleton()) {
                own.Render(0, kOwnIndex);
            }
            continue;
        }
        if (index < 0 || index >= kMaxPcs)
            continue;
        CCharacter& pc = m_PcCharacter[index];
        if (pc.m_bActive != 1 || !IsCharacterShown(&pc))
            continue;
        PcTableEntry& e = m_PcTable[index];
        const bool uniting = pc.GetUniteKind() == 101;
        if (e.nIndex == 2 && e.byShowBody == 0) {
            // The same fade as for the own character, but without touching the camera. At -1
            // nothing is drawn in this frame; the next one takes the branch for shown bodies.
            const int fade = pc.UpdateUniteFade();
            if (fade == -1)
                e.byShowBody = 1;
            else if (fade == 1 && !uniting && pc.AnimateSkeleton())
                pc.Render(0, index);
        } else if (e.byShowBody == 1) {
            // The skeleton is animated before the unite test, so it keeps moving for a united
            // player whose body is left out.
            if (pc.AnimateSkeleton() && !(uniting && pc.m_LinkInfo.unite == 1))
                pc.Render(0, index);
        }
    }

    // The queue is closed while the mesh format is still set; the state for the trails may only
    // follow after it.
    CCharacter::ClosePartQueue();
    // With an identity world matrix the trail points are taken as world coordinates and not moved
    // by the last character's matrix.
    d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    d.SetVertexShader(kTrailFvf);
    g_Map.SetRenderPreset(18);
    m_MyCharacter.UpdateWeaponTrail();
    for (int i = 0; i < kMaxPcs; ++i) {
        CCharacter& pc = m_PcCharacter[i];
        if (pc.m_bInView != 0 && pc.m_bActive == 1 && m_PcTable[i].byShowBody == 1)
            pc.UpdateWeaponTrail();
    }
    g_Map.SetRenderPreset(19);
    d.CountPass("world");
}

// Hidden bodies cast no shadow. Other players must also be in view and not transparent; the own
// character is tested for neither.
void CPcManager::RenderPcShadows() {
    if (m_MyEntry.byShowBody == 1)
        m_MyCharacter.RenderShadow();
    for (int i = 0; i < kMaxPcs; ++i) {
        CCharacter& pc = m_PcCharacter[i];
        if (pc.m_bInView != 0 && pc.m_bActive == 1 && m_PcTable[i].byShowBody == 1 && !IsTransparent(pc))
            pc.RenderShadow();
    }
}

// Heading 0 looks along negative z: from (100, 0, 100) a distance of 10 gives (100, 0, 90). The
// angle is in radians and is added to the heading, and the height stays that of the character.
void CPcManager::GetPointInFront(plat::Vec3& out, int nId, float fDist, float fAngle) const {
    const float h = GetPcDirection(nId) + fAngle;
    const plat::Vec3 p = Translation(GetPcMatrix(nId));
    out = {p.x - fDist * std::sin(h), p.y, p.z - fDist * std::cos(h)};
}

void CPcManager::GetNpcPointInFront(plat::Vec3& out, int nId, int nKind, float fDist, float fAngle) const {
    const float h = g_Map.GetNpcFacing(nKind, nId) + fAngle;
    const plat::Vec3 p = Translation(g_Map.GetNpcMatrix(nKind, nId));
    out = {p.x - fDist * std::sin(h), p.y, p.z - fDist * std::cos(h)};
    // NPCs of this kind get their point 20 units higher.
    if (nKind == 174)
        out.y += 20.0f;
}

// The old mark is removed first, so a character has one mark at a time and its time starts anew.
// If no slot is free, the new mark is dropped.
void CPcManager::AddOverheadMark(int nNpcIndex, int nId, int nKind) {
    RemoveOverheadMarks(nNpcIndex, nId);
    for (OverheadMark& mark : m_OverheadMark)
        if (mark.nKind == -1) {
            // Kinds above 6 move down by one cell: 7 is drawn from cell 6 and 8 from cell 7, while
            // 6 stays at 6.
            mark = {nNpcIndex, nId, LoadFrameTime() + kMarkLife, nKind > 6 ? nKind - 1 : nKind};
            return;
        }
}

void CPcManager::ShowEmoticonMark(int nId, int nIndex) {
    RemoveOverheadMarks(-1, nId);
    for (OverheadMark& mark : m_OverheadMark)
        if (mark.nKind == -1) {
            // NPC index -1 says that the id is a player's. The emoticon index is used as the cell
            // directly, without the shift made in AddOverheadMark.
            mark = {-1, nId, LoadFrameTime() + kMarkLife, nIndex};
            return;
        }
}

void CPcManager::RemoveOverheadMarks(int nNpcIndex, int nId) {
    // Both fields must match, since an NPC and a player may carry the same id.
    for (OverheadMark& mark : m_OverheadMark)
        if (mark.nNpcIndex == nNpcIndex && mark.nUnique == nId)
            mark = kFreeMark;
}

// Draws the running marks and frees those whose time is over. A mark whose character cannot be
// placed on the screen is passed over but kept, so it can appear again before it ends.
void CPcManager::DrawOverheadMarks() {
    if (g_App.m_nGameMode != CClientApp::kModeWorld || !g_App.m_pSprite)
        return;
    plat::GfxSprite& sprite = *g_App.m_pSprite;
    plat::GfxTexture* sheet = GetCharacterTexture(kEmoticonTexture);
    const uint32_t now = LoadFrameTime();
    sprite.Begin();
    for (OverheadMark& mark : m_OverheadMark) {
        if (mark.nKind == -1)
            continue;
        // The signed difference survives a wrap of the clock: an end of 100 with a current time of
        // 0xFFFFFF9C leaves 200 ms.
        const int32_t left = static_cast<int32_t>(mark.dwEndTime - now);
        if (left <= 0) {
            // Expiry is checked before the position, so marks of characters out of sight also give
            // back their slot.
            mark = kFreeMark;
            continue;
        }
        int x = 0, y = 0;
        if (mark.nNpcIndex == -1) {
            const int index = mark.nUnique == m_MyEntry.nUnique ? kOwnIndex : FindPcIndex(mark.nUnique);
            // The own index lies outside the player table and must be let through before the range
            // is judged.
            if (index >= kMaxPcs && index != kOwnIndex)
                continue;
            const CCharacter& c = index == kOwnIndex ? m_MyCharacter : m_PcCharacter[index];
            ScreenPos pos;
            if (c.m_bActive == 0 || !g_ChatManager.GetCharacterScreenPos(index, pos))
                continue;
            x = pos.x;
            y = pos.y;
            // Another player's mark is lifted by 40 pixels while that player rides.
            if (index != kOwnIndex && IsRidingHorse(index))
                y -= 40;
        } else {
            // The slot holds the mark's NPC while its unique id is the mark's.
            const int slot = mark.nNpcIndex;
            if (slot < 0 || slot >= CMapBase::kNpcSlots || g_Map.m_NpcInfo[slot].uniq != mark.nUnique)
                continue;
            const CCharacter& npc = g_Map.m_NpcTable[slot];
            ScreenPos pos;
            if (npc.m_bActive == 0 || !g_ChatManager.GetNpcScreenPos(pos, slot, 0))
                continue;
            x = pos.x;
            y = pos.y;
        }
        // The sheet has cells 0 to 15 in a row. This test stands at the end so that, even without
        // the sheet, old marks are still freed.
        if (sheet == nullptr || mark.nKind < 0 || mark.nKind > 15)
            continue;
        // The two pictures change every 200 ms: with 3700 ms left, 300 have passed and frame 1
        // shows; with 3500 left it is frame 0 again.
        const int frame = static_cast<int>(((kMarkLife - static_cast<uint32_t>(left)) / 200) % 2);
        // Kind 3 in frame 1 is cut from x 192 to 256 and y 64 to 128.
        const plat::GfxRect cell{mark.nKind * kMarkCell, frame * kMarkCell, (mark.nKind + 1) * kMarkCell,
                                 (frame + 1) * kMarkCell};
        // Half a cell to the left centres the picture, and 69 up leaves its lower edge 5 pixels
        // above the point.
        const plat::GfxVec2 at{static_cast<float>(x - 32), static_cast<float>(y - 69)};
        sprite.Draw(sheet, &cell, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFFu);
    }
    sprite.End();
}
