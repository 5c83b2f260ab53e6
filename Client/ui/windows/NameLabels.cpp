// The screen points of characters' heads and feet, and the labels over
// them: name tags, guild marks, the PK mark and the own gauges.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Source pixels of a full gauge strip. At kBarScale the own gauges come out 56 * 1.5 = 84 pixels
// wide, which is why they start 42 left of the feet.
constexpr int kGaugeWidth = 56;
// The same limit from which CNameTagCache::GetTagFlags turns a name red, so by PK value the mark
// and the red name appear together.
constexpr int kPkMarkFrom = 30;
constexpr float kBarScale = 1.5f;

// A whole pixel of a projected coordinate: + 0.5, truncated; 0 when it is
// not finite or beyond the int range.
int32_t ChatPixelOf(float v) {
    // The cast truncates toward zero: 10.6 becomes 11.1 and then 11, while -3.2 becomes -2.7 and
    // then -2.
    const float p = v + 0.5f;
    // The range test has to come before the cast, because converting a float that does not fit an
    // int is undefined.
    if (!std::isfinite(p) || p <= -2147483648.0f || p >= 2147483648.0f)
        return 0;
    return static_cast<int32_t>(p);
}

// A model point through the world matrix, the camera's view and projection
// and the back buffer's viewport.
ScreenPos ProjectModelPoint(const plat::Vec3& point, const plat::Matrix4& world) {
    if (g_pDevice == nullptr)
        return {};
    // Points are row vectors, so the matrices apply from left to right: world, then view, then
    // projection. Swapping the operands would give a different transform.
    const plat::Matrix4 m = plat::Multiply(plat::Multiply(world, g_Camera.m_matView), g_Camera.m_matProj);
    const plat::Vec4 clip = plat::Transform(point, m);
    // The divisions below need a w other than zero.
    if (clip.w == 0.0f)
        return {};
    const float w = static_cast<float>(g_pDevice->BackBufferWidth());
    const float h = static_cast<float>(g_pDevice->BackBufferHeight());
    // Maps -1..1 to the back buffer, with y turned round because screen rows grow downwards. On a
    // 1024 x 768 buffer, x/w = 0.5 gives 768 and y/w = 0.5 gives 192.
    return {ChatPixelOf((1.0f + clip.x / clip.w) * w * 0.5f),
            ChatPixelOf((1.0f - clip.y / clip.w) * h * 0.5f)};
}

// Both -1 and the real unique id stand for the own player. Callers ask this before searching the
// player table, where -1 marks free entries.
bool IsOwnPlayer(int nId) {
    return nId == -1 || nId == g_Pc.m_MyEntry.nUnique;
}

// A 128 x 32 name tag centred over the anchor.
void DrawTag(plat::GfxSprite* sprite, plat::GfxTexture* tag, const ScreenPos& anchor) {
    if (sprite == nullptr || tag == nullptr)
        return;
    // 64 is half the tag's width; 38 is its height of 32 plus a gap of 6 pixels above the anchor.
    const plat::GfxVec2 at{static_cast<float>(anchor.x - 64), static_cast<float>(anchor.y - 38)};
    sprite->Draw(tag, nullptr, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFFu);
}

void DrawPiece(plat::GfxSprite* sprite, plat::GfxTexture* texture, const plat::GfxRect& source, int x, int y,
               const plat::GfxVec2* scaling) {
    // An empty source is skipped, so a gauge of width 0 draws nothing.
    if (sprite == nullptr || texture == nullptr || source.right <= source.left)
        return;
    const plat::GfxVec2 at{static_cast<float>(x), static_cast<float>(y)};
    sprite->Draw(texture, &source, scaling, nullptr, 0.0f, &at, 0xFFFFFFFFu);
}

// Counts within the field, so a name that fills it without a terminator is not read past its end.
int NameLength(const char* pszName, size_t nSize) {
    return static_cast<int>(strnlen(pszName, nSize));
}

// The name an NPC's label shows: its kind's name, or a mount's own name.
const char* NpcLabelName(int nSlot) {
    // The slot is not checked here; callers pass one already tested against kNpcSlots.
    const NpcInfo& info = g_Map.m_NpcInfo[nSlot];
    if (info.race == -3 && info.masterUniq != -1)
        return info.name;
    if (info.idx < 0 || info.idx >= Player_Manager::kNpcModelCount)
        return "";
    return g_Player_Manager.m_NpcAttr[info.idx].szName;
}

} // namespace

// A kind of -1 looks nId up among the players, any other kind among the NPCs. nTop matters for
// players only: 1 takes the upper box point, anything else the lower one. When the character is
// not found, out keeps its default value and the caller gets no other sign of it.
void CChatManager::GetActorScreenPos(ScreenPos& out, int nId, int nNpcKind, int nTop) const {
    out = {};
    if (nNpcKind == -1) {
        if (!IsOwnPlayer(nId) && g_Pc.FindPcIndex(nId) >= CPcManager::kMaxPcs)
            return;
        // x and z stay 0, so the point lies on the model's own vertical axis and the matrix moves
        // it to the character's place.
        const float y = g_Pc.GetPcBoxPoint(nId, nTop == 1 ? 0 : 1).y;
        out = ProjectModelPoint({0.0f, y, 0.0f}, g_Pc.GetPcMatrix(nId));
        return;
    }
    if (g_Map.FindNpc(nNpcKind, nId) >= CMapBase::kNpcSlots)
        return;
    const float top = g_Map.GetNpcBoundsMax(nNpcKind, nId).y;
    out = ProjectModelPoint({0.0f, top, 0.0f}, g_Map.GetNpcMatrix(nNpcKind, nId));
}

void CChatManager::GetHeadScreenPosRaised(ScreenPos& out, int nId) const {
    out = {};
    if (!IsOwnPlayer(nId) && g_Pc.FindPcIndex(nId) >= CPcManager::kMaxPcs)
        return;
    // The lift grows with the model's height: a top at 2 stays at 2, a top at 3 goes to 3.5.
    const float y = g_Pc.GetPcBoxPoint(nId, 0).y * 1.5f - 1.0f;
    out = ProjectModelPoint({0.0f, y, 0.0f}, g_Pc.GetPcMatrix(nId));
}

// nFixedPoint decides what nSlot indexes: 0 means the NPC table, anything else the dropped items.
// On false, out holds its default and must not be used as a position.
bool CChatManager::GetNpcScreenPos(ScreenPos& out, int nSlot, int nFixedPoint) const {
    out = {};
    if (nFixedPoint != 0) {
        // The selected ground object: the dropped item in that slot, at the
        // top corner of its picking box.
        if (nSlot < 0 || nSlot >= CMap::kDroppedItems || g_Map.m_DroppedItems[nSlot].nItemCode == 0)
            return false;
        // The point is in the item's model space and is the same for every item; only the item's
        // matrix differs.
        out = ProjectModelPoint({2.78222f, 3.49028f, -2.17805f}, g_Map.m_DroppedItems[nSlot].matWorld);
        return true;
    }
    if (nSlot < 0 || nSlot >= CMapBase::kNpcSlots)
        return false;
    const NpcInfo& info = g_Map.m_NpcInfo[nSlot];
    // A slot counts as free only when both numbers are -1; one of them alone still leaves it in
    // use.
    if (info.idx == -1 && info.uniq == -1)
        return false;
    const CCharacter& npc = g_Map.m_NpcTable[nSlot];
    out = ProjectModelPoint({0.0f, npc.GetBoundMax().y, 0.0f}, npc.m_matWorld);
    return true;
}

// nIndex is a table index, not a unique id, and its meaning follows the game mode: own character
// or player table in the world, selection slot in character select. Other modes give false.
bool CChatManager::GetCharacterScreenPos(int nIndex, ScreenPos& out) const {
    out = {};
    const CCharacter* c = nullptr;
    if (g_App.m_nGameMode == CClientApp::kModeWorld) {
        if (nIndex == CPcManager::kOwnIndex)
            c = &g_Pc.m_MyCharacter;
        else if (nIndex >= 0 && nIndex < CPcManager::kMaxPcs && g_Pc.m_PcTable[nIndex].nUnique != -1)
            c = &g_Pc.m_PcCharacter[nIndex];
    } else if (g_App.m_nGameMode == CClientApp::kModeCharacterSelect) {
        if (nIndex >= 0 && nIndex < CPcManager::kSelectSlots)
            c = &g_Pc.m_SelectCharacter[nIndex];
    }
    if (c == nullptr)
        return false;
    out = ProjectModelPoint({0.0f, c->GetBoundMax().y, 0.0f}, c->m_matWorld);
    return true;
}

int CChatManager::GaugeWidth(int nValue, int nMax) {
    if (nMax <= 0)
        return 0;
    // Multiplied in 64 bits, since an int would overflow from a value of about 38 million.
    const int64_t w = static_cast<int64_t>(nValue) * kGaugeWidth / nMax;
    return static_cast<int>(std::clamp<int64_t>(w, 0, kGaugeWidth));
}

// Draws only the 16 x 16 mark; the guild's name is already part of the tag texture. False means
// that no mark was drawn.
bool CChatManager::DrawGuildLabel(int nGuild, int x, int y) {
    if (nGuild < 0)
        return false;
    const int slot = g_GuildManager.FindGuild(nGuild);
    if (slot < 0 || slot >= CGuildManager::kMaxGuilds)
        return false;
    const GuildRecord& record = g_GuildManager.m_Guilds[slot];
    plat::GfxTexture* mark = g_GuildManager.m_Marks[slot].pTexture.get();
    if (record.nMarkVersion < 0 || mark == nullptr)
        return false;
    char label[32];
    // The text is built only for its length, which includes the two brackets that the tag shows as
    // well.
    const int length = std::snprintf(label, sizeof(label), "<%.*s>",
                                     NameLength(record.szName, sizeof(record.szName)), record.szName);
    // Allows 6 pixels a character, so half the line is 3 * length, and 18 more hold the mark and a
    // 2 pixel gap. A five-letter guild has length 7 and its mark starts 39 pixels left of the
    // anchor.
    DrawPiece(g_InterfaceManager.m_pSprite.get(), mark, {0, 0, 16, 16}, x - (3 * length + 18), y - 36,
              nullptr);
    return true;
}

void CChatManager::DrawPkMark(int nPkValue, int x, int y, int nNameLength) {
    if (nPkValue < kPkMarkFrom)
        return;
    // Same spacing as the guild mark, but 16 pixels lower, beside the name row of the tag. The
    // length here has no brackets: eight letters put the mark 42 pixels to the left.
    DrawPiece(g_InterfaceManager.m_pSprite.get(), m_pPkMarkTexture.get(), {0, 0, 16, 16},
              x - (3 * nNameLength + 18), y - 20, nullptr);
}

// The result tells only whether the name tag was drawn. The gauges follow in any case, also when
// mode 1 suppresses the tag and marks.
bool CChatManager::DrawOwnLabel() {
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    const PcTableEntry& own = g_Pc.m_MyEntry;
    bool drawn = false;
    ScreenPos head;
    if (g_Pc.m_MyCharacter.GetMode() != 1 && GetCharacterScreenPos(CPcManager::kOwnIndex, head)) {
        plat::GfxTexture* tag =
            m_NameTags.GetTag(own.nUnique, CNameTagCache::GetTagFlags(CNameTagCache::kOwnIndex));
        DrawTag(sprite, tag, head);
        drawn = tag != nullptr;
        DrawGuildLabel(own.nGuild, head.x, head.y - 4);
        DrawPkMark(own.byPkValue, head.x, head.y - 4, NameLength(own.szName, sizeof(own.szName)));
    }
    // The own gauges under the feet.
    ScreenPos feet;
    // Kind -1 selects the player branch and 0 the lower box point, which is the feet.
    GetActorScreenPos(feet, own.nUnique, -1, 0);
    const CInterfaceManager& ui = g_InterfaceManager;
    plat::GfxTexture* ring = m_pSelectLifeTexture.get();
    const plat::GfxVec2 scale{kBarScale, kBarScale};
    const int bx = feet.x - 42, by = feet.y + 6;
    // The fill is drawn before its frame, so the frame lies on top. With a maximum of 0 the fill
    // is left out and the empty frame remains.
    if (ui.m_nGauge1Max > 0)
        DrawPiece(sprite, ring, {0, 16, GaugeWidth(ui.m_nGauge1Cur, ui.m_nGauge1Max), 19}, bx, by, &scale);
    DrawPiece(sprite, ring, {0, 9, 56, 14}, bx - 1, by - 2, &scale);
    // The second gauge repeats the first one 5 pixels lower, both fill and frame.
    if (ui.m_nGauge2Max > 0)
        DrawPiece(sprite, ring, {0, 23, GaugeWidth(ui.m_nGauge2Cur, ui.m_nGauge2Max), 26}, bx, by + 5,
                  &scale);
    DrawPiece(sprite, ring, {0, 9, 56, 14}, bx - 1, by + 3, &scale);
    return drawn;
}

// Takes a table index or kOwnIndex. For the own character it draws the tag and marks without the
// gauges, which belong to DrawOwnLabel.
bool CChatManager::DrawPlayerLabel(int nIndex) {
    if (nIndex == CPcManager::kOwnIndex) {
        if (g_Pc.m_MyCharacter.GetMode() == 1)
            return false;
    } else if (nIndex < 0 || nIndex >= CPcManager::kMaxPcs || g_Pc.m_PcTable[nIndex].nUnique == -1 ||
               g_Pc.m_PcCharacter[nIndex].m_bActive == 0 || g_Pc.m_PcCharacter[nIndex].GetMode() == 1) {
        return false;
    }
    ScreenPos head;
    if (!GetCharacterScreenPos(nIndex, head))
        return false;
    const PcTableEntry& entry = nIndex == CPcManager::kOwnIndex ? g_Pc.m_MyEntry : g_Pc.m_PcTable[nIndex];
    // The flags are looked up by table index, the tag by unique id; the two numbers must not be
    // mixed up.
    plat::GfxTexture* tag = m_NameTags.GetTag(entry.nUnique, CNameTagCache::GetTagFlags(nIndex));
    DrawTag(g_InterfaceManager.m_pSprite.get(), tag, head);
    DrawGuildLabel(entry.nGuild, head.x, head.y - 4);
    DrawPkMark(entry.byPkValue, head.x, head.y - 4, NameLength(entry.szName, sizeof(entry.szName)));
    return tag != nullptr;
}

bool CChatManager::DrawNpcLabels() {
    bool drawn = false;
    for (int slot = 0; slot < CMapBase::kNpcSlots; ++slot) {
        const NpcInfo& info = g_Map.m_NpcInfo[slot];
        const CCharacter& npc = g_Map.m_NpcTable[slot];
        if ((info.idx == -1 && info.uniq == -1) || npc.m_bActive == 0 || npc.m_bInView == 0)
            continue;
        const bool mount = info.race == -3 && info.masterUniq != -1;
        // Label mode 2 differs from mode 1 here: it leaves out mounts that have a master.
        if (mount && m_byNameLabelMode == 2)
            continue;
        ScreenPos anchor;
        if (!GetNpcScreenPos(anchor, slot, 0))
            continue;
        plat::GfxTexture* tag =
            m_NpcNameTags.GetTag(NpcLabelName(slot), NpcTagColourKind(info.idx), info.idx);
        DrawTag(g_InterfaceManager.m_pSprite.get(), tag, anchor);
        drawn = drawn || tag != nullptr;
    }
    return drawn;
}

// The label for the modes that do not show all names. A selected player comes before a hovered
// NPC, so at most one label is drawn.
bool CChatManager::DrawSelectedLabel() {
    const int pc = g_Pc.m_wSkillTargetPc;
    if (pc >= 0 && pc <= CPcManager::kOwnIndex)
        return DrawPlayerLabel(pc);
    const int slot = g_Map.m_nHoveredNpc;
    // The NPC that is the current target is left out, because DrawNpcTargetLabel draws its label
    // afterwards.
    if (slot < 0 || slot >= CMapBase::kNpcSlots || (g_Pc.m_bTargetIsPc == 0 && g_Pc.m_nTargetIndex == slot))
        return false;
    const NpcInfo& info = g_Map.m_NpcInfo[slot];
    ScreenPos anchor;
    if (!GetNpcScreenPos(anchor, slot, 0))
        return false;
    plat::GfxTexture* tag = m_NpcNameTags.GetTag(NpcLabelName(slot), NpcTagColourKind(info.idx), info.idx);
    DrawTag(g_InterfaceManager.m_pSprite.get(), tag, anchor);
    return tag != nullptr;
}

bool CChatManager::DrawGroundLabel() {
    const int slot = g_Map.m_nHoveredDroppedItem;
    ScreenPos anchor;
    // This call also checks the slot's range and that it holds an item, so the array access below
    // depends on it coming first.
    if (!GetNpcScreenPos(anchor, slot, 1))
        return false;
    plat::GfxTexture* tag =
        m_NpcNameTags.GetTag(DroppedItemName(g_Map.m_DroppedItems[slot].nItemCode), kGroundLabelKind, -1);
    DrawTag(g_InterfaceManager.m_pSprite.get(), tag, anchor);
    return tag != nullptr;
}

bool CChatManager::DrawNpcTargetLabel() {
    const int slot = g_Pc.m_nTargetIndex;
    if (g_Pc.m_bTargetIsPc == 1 || slot < 0 || slot >= CMapBase::kNpcSlots)
        return false;
    const NpcInfo& info = g_Map.m_NpcInfo[slot];
    ScreenPos anchor;
    if (!GetNpcScreenPos(anchor, slot, 0))
        return false;
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    const char* name = NpcLabelName(slot);
    plat::GfxTexture* tag = m_NpcNameTags.GetTag(name, NpcTagColourKind(info.idx), info.idx);
    DrawTag(sprite, tag, anchor);
    if (g_Pc.m_bTargetMarked != 0) {
        plat::GfxTexture* ring = m_pSelectLifeTexture.get();
        // Limited to 0..100 so the fill cannot outgrow the strip; 50 gives a width of 28.
        const int percent = std::clamp<int>(g_Pc.m_nTargetGauge, 0, 100);
        DrawPiece(sprite, ring, {0, 16, percent * kGaugeWidth / 100, 21}, anchor.x - 27, anchor.y - 18,
                  nullptr);
        DrawPiece(sprite, ring, {0, 1, 57, 8}, anchor.x - 28, anchor.y - 19, nullptr);
        const int length = NameLength(name, NpcAttr::kNameSize);
        // Here a character counts 8 pixels. For ten letters the left cap starts at -46 and the
        // right one at +38; each is 8 wide, so they end evenly at -46 and +46.
        const int capX = anchor.x - (4 * length + 6);
        DrawPiece(sprite, ring, {56, 15, 64, 24}, capX, anchor.y - 36, nullptr);
        DrawPiece(sprite, ring, {56, 15, 64, 24}, capX + 8 * length + 4, anchor.y - 36, nullptr);
    }
    return tag != nullptr;
}

// Outside the world mode nothing is drawn and the result is still true. In the world it tells
// whether at least one tag was drawn.
bool CChatManager::DrawNameLabels() {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return true;
    bool drawn = false;
    if (m_byNameLabelMode == 1 || m_byNameLabelMode == 2) {
        drawn = DrawOwnLabel();
        // The call stands left of || so that it runs even when drawn is already true. Turned
        // round, the labels after the first drawn one would be skipped. The same holds for the
        // lines below.
        for (int i = 0; i < CPcManager::kMaxPcs; ++i)
            drawn = DrawPlayerLabel(i) || drawn;
        drawn = DrawNpcLabels() || drawn;
    } else {
        drawn = DrawSelectedLabel();
    }
    drawn = DrawGroundLabel() || drawn;
    drawn = DrawNpcTargetLabel() || drawn;
    return drawn;
}

void CChatManager::EndNameTagBatch() {
    // The tags are drawn by the interface sprite; no text batch stays open.
}
