/*
 * Builds, places, dresses and draws the three characters of the select screen, and the single
 * preview character that takes their place. The slot number ties the state together: it indexes
 * m_SelectCharacter, m_SelectSlotUsed and the session's received records. A horse is an NPC of
 * g_Map tied to its rider through m_LinkInfo, so clearing and dressing reach it by that link.
 * m_nPreviewKind decides what is drawn: at -1 the slots, otherwise the preview. Slots must be
 * filled before the dressing methods find anything to work on. The own item lists are unpacked
 * here too.
 */
#include "player/PcManager.h"

#include "EngineLibs/OBJ/ChrMath.h"
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "net/ClientSession.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "player/CharacterRecord.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceMenu.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t kCharacterFvf = 0x112; // position, normal, one texture coordinate set
// Radians: 15 degrees at 0.01745 each.
constexpr float kSideTurn = 0.26175f;     // the outer select spots and the preview
constexpr float kDegreeToRadian = 0.01745f;

bool InSelectMode() {
    return g_App.m_nGameMode == CClientApp::kModeCharacterSelect;
}

// The rotation about the vertical axis, then the translation.
plat::Matrix4 Placement(float fAngle, float x, float y, float z) {
    plat::Matrix4 m = chrmath::RotationY(fAngle);
    // The fourth row holds the translation, so the model turns about its own origin and is moved
    // afterwards.
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// The spot of select slot nSlot; bTallHorse: with a horse and body model 3 or 4.
plat::Matrix4 SelectSpot(int nSlot, bool bTallHorse) {
    struct Row {
        float fAngle, x;
        float hx, hy, hz; // with a horse and body model 3 or 4
    };
    // Without a tall horse the slots stand 18 units apart around x 2093; with one they stand about
    // 20.6 apart. nSlot is not checked here, so it must be 0 to 2.
    static constexpr Row kRows[CPcManager::kSelectSlots] = {
        {-kSideTurn, 2075.0f, 2072.0f, 90.0f, 1916.0f},
        {0.0f, 2093.0f, 2092.6f, 90.0f, 1917.0f},
        {kSideTurn, 2111.0f, 2113.3f, 90.0f, 1918.0f},
    };
    const Row& row = kRows[nSlot];
    const float m9 = g_App.GetLayoutMetric(9), m10 = g_App.GetLayoutMetric(10),
                m11 = g_App.GetLayoutMetric(11);
    if (bTallHorse)
        return Placement(row.fAngle, row.hx + m9, row.hy + m10, row.hz + m11);
    // Metric 11 has no part here: only the tall-horse spot shifts in z.
    return Placement(row.fAngle, row.x + m9, 91.0f + m10, 1908.0f);
}

// Uses layout metrics 6 to 8, so the preview can be shifted separately from the slots, which use 9
// to 11.
plat::Matrix4 PreviewSpot(float fAngle) {
    return Placement(fAngle, 2085.5f + g_App.GetLayoutMetric(6), 93.5f + g_App.GetLayoutMetric(7),
                     1893.0f + g_App.GetLayoutMetric(8));
}

// The record of select slot nSlot as received.
CharacterRecord SlotRecord(int nSlot) {
    return ReadCharacterRecord(g_Session.m_CharInfo[nSlot]);
}

// The hair colour, hair style and face on one character.
void Dress(CCharacter& target, int nIndex, int nColour, int nHairStyle, int nFace, int nHairFlag) {
    // nIndex depends on the caller: a select slot, the preview kind, a player table index or
    // kOwnIndex.
    target.SetPartColour(nIndex, 4, nColour);
    target.SetHairStyle(nIndex, nHairStyle, nHairFlag);
    target.SetFaceStyle(nIndex, nFace);
}

// n packed items from bytes into records; an empty entry (position 0xFF)
// stays empty.
void UnpackList(const uint8_t* pBytes, ItemRecord* pOut, int n, bool bInventory) {
    for (int i = 0; i < n; ++i) {
        PackedItem item;
        // Copied out because an address inside the byte buffer need not be aligned for PackedItem.
        std::memcpy(&item, pBytes + i * sizeof(PackedItem), sizeof(item));
        // A skipped entry keeps whatever pOut held before, so the caller has to empty the list
        // first.
        if (item.byPosition != PackedItem::kEmptyPosition)
            pOut[i] = UnpackItem(item, bInventory);
    }
}

} // namespace

// Lowest unused slot, or -1 when all are taken. With slots 0 and 2 in use it gives 1, so a cleared
// slot is filled again first.
int CPcManager::FirstFreeSelectSlot() const {
    for (int i = 0; i < kSelectSlots; ++i)
        if (m_SelectSlotUsed[i] == 0)
            return i;
    return -1;
}

// The record must already lie in m_CharInfo at the index of the first free slot, since one number
// serves as both. With no free slot nothing happens.
void CPcManager::AddSelectCharacter() {
    const int slot = FirstFreeSelectSlot();
    if (slot < 0)
        return;
    m_SelectSlotUsed[slot] = 1;
    // Ends a running preview; otherwise RenderSelectCharacters would skip the new character.
    m_nPreviewKind = -1;
    const CharacterRecord record = SlotRecord(slot);
    const int body = GetClassBodyModel(record.byJob, record.byGender, record.byClassStep);
    m_SelectBodyModel[slot] = body;

    CMyCharacter& character = m_SelectCharacter[slot];
    character.Init();
    character.m_nTableIndex = slot;
    character.CreatePlayer(1);
    // In select mode the key is the slot, not a unique id.
    ApplyStyleWord(record.dwAppearance, slot);

    const int horse = g_HorseList.FindByOwner(record.nUnique);
    const plat::Matrix4 spot = SelectSpot(slot, horse >= 0 && (body == 3 || body == 4));
    character.SetWorldMatrix(spot, 1);
    // A character without a horse, or whose horse has a state above 1, is finished here and stays
    // unlinked.
    if (horse < 0 || GetHorseState(horse) > 1)
        return;

    const int npc = g_Map.CreateHorse(GetLinkChrIdx(slot), slot, 0, horse);
    // The index goes into both NPC arrays below, so a failed or out-of-range result has to stop
    // here.
    if (npc < 0 || npc >= CMapBase::kNpcSlots)
        return;
    g_Map.m_NpcTable[npc].SetWorldMatrix(spot, 1);
    // ClearSelectCharacters and DressSelectHorses test link and lkIdx before they touch the horse,
    // so both are set only once the NPC exists.
    character.m_LinkInfo.link = 1;
    character.m_LinkInfo.lkIdx = npc;
    character.SetMotion(0);
    if (character.IsUniteLinked()) {
        static constexpr int kUniteColumn[kSelectSlots] = {259, 262, 264};
        // Cell number is row times map width plus column. On a map 512 wide, slot 1 would get 240
        // * 512 + 262 = 123142.
        g_Map.m_NpcInfo[npc].cell = 240 * m_nMapWidth + kUniteColumn[slot];
        character.StartUniteEffect();
    }
}

// With nAll 0 only the slot marked in m_nDeleteSlot goes, together with its record; with any other
// value every slot is cleared. Only the value 1 also resets the session's character count.
void CPcManager::ClearSelectCharacters(int nAll) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Kept in a local because m_nDeleteSlot is reset before the record is wiped at the end.
    const int marked = ui.m_nDeleteSlot;
    for (int slot = 0; slot < kSelectSlots; ++slot) {
        if (nAll == 0 && slot != marked)
            continue;
        CMyCharacter& character = m_SelectCharacter[slot];
        const int horse = character.m_LinkInfo.lkIdx;
        // The horse is removed while the character still holds the link to it.
        if (character.m_LinkInfo.link == 1 && horse >= 0 && horse < CMapBase::kNpcSlots) {
            g_Map.m_NpcTable[horse].Remove();
            g_Map.m_NpcInfo[horse] = NpcInfo{};
        }
        if (m_SelectSlotUsed[slot] != 0) {
            m_SelectSlotUsed[slot] = 0;
            character.Destroy();
        }
    }
    ui.m_nDeleteSlot = -1;
    if (nAll == 1)
        g_Session.m_nCharCount = 0;
    else if (nAll == 0 && marked >= 0 && marked < kSelectSlots)
        std::memset(g_Session.m_CharInfo[marked], 0, kCharRecordSize);
}

void CPcManager::RenderSelectCharacters() {
    if (!InSelectMode() || m_nPreviewKind != -1)
        return;
    CInterfaceManager& ui = g_InterfaceManager;
    plat::GfxSprite* sprite = ui.m_pSprite.get();
    // The first call only sets the flag; the backdrops are drawn from the second call on.
    if (m_bSelectDrawnOnce == 0) {
        m_bSelectDrawnOnce = 1;
    } else if (ui.IsWindowShown(2) && ui.m_pBackTexture && sprite != nullptr) {
        // Texel (1, 1) of the interface picture behind each of the three slots.
        const float s = MenuScreen::ForSize(g_App.m_nResolutionIndex).nSize >= 2 ? 1.28f : 1.0f;
        const plat::GfxRect source{1, 1, 2, 2};
        sprite->Begin();
        for (int i = 0; i < kSelectSlots; ++i) {
            const int32_t* rc = ui.m_pInterfaceMenu[2].m_Controls[i].m_rcScreen;
            // The source is a single texel, so the scale is the size in pixels. At s = 1 a control
            // from x 100 to 300 gives 196 which, starting at 102, leaves a margin of 2 on both
            // sides.
            const plat::GfxVec2 scale{static_cast<float>(rc[2] - rc[0] - 4) * s,
                                      static_cast<float>(rc[3] - rc[1] - 4) * s};
            const plat::GfxVec2 pos{static_cast<float>(rc[0] + 2), static_cast<float>(rc[1] + 2)};
            sprite->Draw(ui.m_pBackTexture.get(), &source, &scale, nullptr, 0.0f, &pos, 0xFFFFFFFFu);
        }
        sprite->End();
    }
    if (g_pDevice != nullptr)
        g_pDevice->SetVertexShader(kCharacterFvf);
    for (int slot = 0; slot < kSelectSlots; ++slot) {
        if (m_SelectSlotUsed[slot] == 0)
            continue;
        CMyCharacter& character = m_SelectCharacter[slot];
        character.UpdateMotionFrame();
        character.AnimateSkeleton();
        character.Render(1, slot);
    }
    // The select horses live in the map's NPC table, so they are advanced here; finished entries
    // are taken out before the rest are updated.
    g_Map.RemoveFinishedNpcs();
    g_Map.UpdateLiveNpcs();
}

// Finds whom nKey means, a slot in select mode and a unique id otherwise, then applies the hair
// and face fields of the word. A slot out of range or a player not present is ignored.
void CPcManager::ApplyStyleWord(uint32_t dwWord, int nKey) {
    const StyleFields style = SplitStyleWord(dwWord);
    CCharacter* target = nullptr;
    int index = -1;
    if (InSelectMode()) {
        if (nKey < 0 || nKey >= kSelectSlots)
            return;
        target = &m_SelectCharacter[nKey];
        index = nKey;
    } else if (nKey == m_MyEntry.nUnique) {
        target = &m_MyCharacter;
        index = kOwnIndex;
    } else {
        index = FindPresent(nKey);
        if (index < 0)
            return;
        target = &m_PcCharacter[index];
    }
    Dress(*target, index, style.nHairColour, style.nHairStyle, style.nFace, 0);
}

// Does the same from separate values, with nId -1 meaning the preview. Each value is cut to its
// low byte, so -1 becomes 255. Only other players get hair flag 1.
void CPcManager::SetPcAppearance(int nColour, int nHairStyle, int nFace, int nId) {
    const int colour = nColour & 0xFF, hair = nHairStyle & 0xFF, face = nFace & 0xFF;
    if (nId == -1) {
        Dress(m_PreviewCharacter, m_nPreviewKind, colour, hair, face, 0);
    } else if (nId == m_MyEntry.nUnique) {
        Dress(m_MyCharacter, kOwnIndex, colour, hair, face, 0);
    } else {
        const int index = FindPresent(nId);
        if (index >= 0)
            Dress(m_PcCharacter[index], index, colour, hair, face, 1);
    }
}

void CPcManager::SetPreviewCharacter(int nKind) {
    // Asking for the kind already shown returns early, so the preview is not rebuilt and keeps its
    // turn.
    if (!InSelectMode() || nKind == m_nPreviewKind)
        return;
    // Stored before the -1 test, since storing -1 is what switches the preview off and the slots
    // back on.
    m_nPreviewKind = nKind;
    if (nKind == -1)
        return;
    m_PreviewCharacter.Init();
    m_PreviewCharacter.m_nTableIndex = kOwnIndex;
    m_PreviewCharacter.CreatePlayer(2);
    Dress(m_PreviewCharacter, nKind, 0, 0, 0, 0);
    m_PreviewCharacter.SetWorldMatrix(PreviewSpot(-kSideTurn), 1);
}

void CPcManager::TurnPreviewCharacter(int nDegrees) {
    if (!InSelectMode() || m_nPreviewKind == -1)
        return;
    // The angle is absolute, not added to the last one: 90 gives 1.5705 radians whatever the
    // preview's turn was.
    m_PreviewCharacter.SetWorldMatrix(PreviewSpot(static_cast<float>(nDegrees) * kDegreeToRadian), 1);
}

void CPcManager::RenderPreviewCharacter() {
    if (!InSelectMode() || m_nPreviewKind == -1)
        return;
    if (g_pDevice != nullptr)
        g_pDevice->SetVertexShader(kCharacterFvf);
    m_PreviewCharacter.UpdateMotionFrame();
    m_PreviewCharacter.AnimateSkeleton();
    m_PreviewCharacter.Render(2, m_nPreviewKind);
}

void CPcManager::SetMyItems(const uint8_t* pInventory, const uint8_t* pEquipment, const uint8_t* pSecond,
                            const uint8_t* pThird) {
    // Emptied first: nothing of an earlier character stays behind.
    std::fill(std::begin(m_MyItem0), std::end(m_MyItem0), ItemRecord{});
    std::fill(std::begin(m_MyItem1), std::end(m_MyItem1), ItemRecord{});
    std::fill(std::begin(m_MyItem2), std::end(m_MyItem2), ItemRecord{});
    std::fill(std::begin(m_MyItem3), std::end(m_MyItem3), ItemRecord{});
    // The parameter order differs from the list numbers: equipment goes to list 0 and the
    // inventory, though passed first, to list 3. Each pointer must supply its full count of packed
    // items.
    UnpackList(pEquipment, m_MyItem0, CharacterRecord::kEquipment, false);
    UnpackList(pSecond, m_MyItem1, CharacterRecord::kSecondList, false);
    UnpackList(pThird, m_MyItem2, CharacterRecord::kThirdList, false);
    UnpackList(pInventory, m_MyItem3, CharacterRecord::kInventory, true);
}

void CPcManager::DressSelectCharacters() {
    // The set-up reads the alternative-look byte: the check box sets it.
    m_bShowOverlayItems = m_bSelectShowCostume;
    if (!InSelectMode())
        return;
    for (int slot = 0; slot < kSelectSlots; ++slot) {
        if (m_SelectSlotUsed[slot] == 0)
            continue;
        CMyCharacter& character = m_SelectCharacter[slot];
        // Default parts come first, the slot's equipment goes over them, and hair and face are
        // applied last.
        character.SetupDefaultParts();
        character.EquipSlotRecord(slot);
        ApplyStyleWord(SlotRecord(slot).dwAppearance, slot);
    }
}

void CPcManager::DressSelectHorses() {
    m_bShowHorseOverlay = m_bSelectShowHorseCostume;
    if (!InSelectMode())
        return;
    for (int slot = 0; slot < kSelectSlots; ++slot) {
        const CharLinkInfo& link = m_SelectCharacter[slot].m_LinkInfo;
        // A slot whose rider was added without a horse fails the link test; the range test guards
        // the table access below.
        if (m_SelectSlotUsed[slot] == 0 || link.link != 1 || link.lkIdx < 0 ||
            link.lkIdx >= CMapBase::kNpcSlots)
            continue;
        CCharacter& horse = g_Map.m_NpcTable[link.lkIdx];
        if (horse.m_bActive == 0)
            continue;
        // The gear only: the body keeps its look.
        horse.SetupSelectHorseGear();
    }
}
