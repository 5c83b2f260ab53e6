/*
 * Draws the masked minimap window around the player's cell, the larger area view and the quest
 * search view, and keeps the NPC marks that messages deliver. Create must succeed first: it makes
 * the sprites, font and layers, and keeps pixel copies of the mask and arrow for later use. Each
 * Render then builds the layers in memory, sends them to textures and draws those through the
 * sprites. The window and dot layers are sent again only when their contents change, while the
 * marks are sent each time the area view is drawn. The views count rows from the top, so world Z
 * is flipped.
 */
#include "world/MiniMap.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/CharacterShown.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/MathOps.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Set when OnNpcLocation stores a mark and left at 1 when the marks are cleared. While it is 0,
// IsAreaViewAvailable refuses the area view.
uint8_t g_bNpcMarksReceived = 0;

namespace {

constexpr const char* kPictures[4] = {"interface\\tex\\pcdir.tga", "interface\\tex\\npcdir.tga",
                                      "interface\\tex\\minimapmask.tga", "interface\\tex\\minimapborder.tga"};
// The window's place: the minimap control of the interface's window 5.
constexpr int kMiniMapMenu = 5;
constexpr int kMiniMapControl = 25;
constexpr int kNpcRemoved = 298;
constexpr int kBlinkMs = 500;
// The colours are ARGB. An alpha of 0xb4 is 180 of 255, about 71 percent opaque; 0xdc below is
// 220, about 86 percent.
constexpr uint32_t kAreaImageColour = 0xb4ffffffu;
constexpr uint32_t kLabelColour = 0xff000014u;
constexpr uint32_t kSearchImageColour = 0xdcffffffu;
constexpr uint32_t kSearchBarColour = 0xb4000000u;
constexpr uint32_t kSearchTextColour = 0xffffff14u;
// Short interface texts: the channel word, the search view's label and its
// close word.
constexpr int kChannelWord = 239;
constexpr int kSearchLabelWord = 340;
constexpr int kSearchCloseWord = 342;
// The inventory items one of which opens the area view on maps that need one.
constexpr int kMapItems[4] = {0x100f9f06, 0x100f9f1d, 0x100f9f39, 0x100f9f3d};

// Alpha is masked off, so 0x00ffffff counts as white just like 0xffffffff. One step off in any
// colour channel already fails.
bool IsWhite(uint32_t argb) {
    return (argb & 0x00ffffffu) == 0x00ffffffu;
}

// Whether the map asks for a map item before its area view opens. No data
// names such maps yet.
bool MapNeedsMapItem(int /*nMap*/) {
    return false;
}

const char* ShortText(int nEntry) {
    // A missing text becomes an empty string, so the result can go straight to a %s in snprintf.
    const char* psz = g_InterfaceManager.GetInterfaceText(0, nEntry);
    return psz != nullptr ? psz : "";
}

// The character of a player id: the own one, a present player, or null.
const CCharacter* PlayerOfId(int nId) {
    // Negative ids name nobody. The player table marks an unused entry with -1, so such an id must
    // not reach the search.
    if (nId < 0)
        return nullptr;
    if (nId == g_Pc.GetMyUniqueId())
        return &g_Pc.m_MyCharacter;
    const int index = g_Pc.FindPcIndex(nId);
    return index >= 0 && index < CPcManager::kMaxPcs ? &g_Pc.m_PcCharacter[index] : nullptr;
}

// Decides whether an NPC slot gets a dot in BuildDotLayer. A slot counts as empty when both idx
// and uniq are -1 or its character is inactive; the tests after that hide occupied slots by their
// state.
bool IsNpcDotShown(int slot) {
    const NpcInfo& info = g_Map.m_NpcInfo[slot];
    const CCharacter& c = g_Map.m_NpcTable[slot];
    if ((info.idx == -1 && info.uniq == -1) || c.m_bActive == 0)
        return false;
    const CCharacter& own = g_Pc.m_MyCharacter;
    // While the own character has a link, the NPC in the slot named by lkIdx gets no dot.
    if (own.m_LinkInfo.link != 0 && own.m_LinkInfo.lkIdx == slot)
        return false;
    if (c.m_Action.code == kNpcRemoved || c.GetMode() == 1)
        return false;
    // These two races follow a master's state: the dot goes when the master's link is 2, or when
    // it is 1 and byState is 1. If the master is not found, the dot stays.
    if (info.race == -4 || info.race == -5) {
        if (const CCharacter* pMaster = PlayerOfId(info.masterUniq)) {
            const int index = pMaster->m_nTableIndex;
            // PlayerOfId may return the own character, which lives outside the player table. An
            // index out of range therefore reads the own entry and not an array element.
            const uint8_t byState = index >= 0 && index < CPcManager::kMaxPcs ? g_Pc.m_PcTable[index].byState
                                                                              : g_Pc.m_MyEntry.byState;
            if (pMaster->m_LinkInfo.link == 2 || (pMaster->m_LinkInfo.link == 1 && byState == 1))
                return false;
        }
    }
    return true;
}

uint32_t NpcDotColour(int slot) {
    const NpcInfo& info = g_Map.m_NpcInfo[slot];
    // The range check on idx comes before the attribute lookup, so a bad model number reads
    // nothing and falls back to the plain NPC colour.
    const bool bMonster = info.race == -1 && info.idx >= 0 && info.idx < Player_Manager::kNpcModelCount &&
                          g_Player_Manager.m_NpcAttr[info.idx].monster == 1;
    return bMonster ? CMiniMap::kMonsterDot : CMiniMap::kNpcDot;
}

bool IsLeftPressIn(const plat::GfxRect& rc) {
    const auto& mouse = g_InterfaceManager.m_ptMouse;
    // Right and bottom edges are excluded, so two rectangles that share an edge never both take
    // the same press.
    return g_Input.m_pMouse && g_Input.m_pMouse->IsButtonDown(0) && mouse.x >= rc.left &&
           mouse.x < rc.right && mouse.y >= rc.top && mouse.y < rc.bottom;
}

// Window coordinates of a character's cell; false outside the dot range.
bool DotPlace(const CCharacter& c, int nLeft, int nTop, int nMapWidth, int& x, int& y) {
    float fX = 0.0f, fZ = 0.0f;
    c.GetPosXZ(fX, fZ);
    // A NaN or infinite position has no cell, and converting one to an integer is undefined in
    // C++, so such a character is dropped first.
    if (!std::isfinite(fX) || !std::isfinite(fZ))
        return false;
    const int column = plat::WorldCell(fX);
    // Z grows upward on the map while rows grow downward. With a map width of 256, Z cell 100
    // becomes row 156, the same flip as in OwnPictureCell, so dots and picture agree.
    const int row = nMapWidth - plat::WorldCell(fZ);
    x = column - nLeft;
    y = row - nTop;
    return x >= CMiniMap::kDotMin && x <= CMiniMap::kDotMax && y >= CMiniMap::kDotMin &&
           y <= CMiniMap::kDotMax;
}

// The size of the screen the views are placed on: the back buffer's.
void ScreenSize(int& w, int& h) {
    w = g_App.CreationWidth();
    h = g_App.CreationHeight();
    // The creation size serves only while there is no device. With one, the back buffer's size
    // replaces it.
    if (g_pDevice != nullptr) {
        w = g_pDevice->BackBufferWidth();
        h = g_pDevice->BackBufferHeight();
    }
}

void Toggle(uint32_t& dwStamp, uint8_t& bFlag, uint32_t dwNow) {
    // Unsigned subtraction keeps the interval right when the clock wraps: from 0xffffff00 to 0x100
    // gives 512 ms and flips the flag. After a long pause the flag flips once and does not catch
    // up on missed intervals.
    if (dwNow - dwStamp >= static_cast<uint32_t>(kBlinkMs)) {
        dwStamp = dwNow;
        bFlag ^= 1;
    }
}

} // namespace

CMiniMap::CMiniMap() {
    // Zero means a free entry, so this starts the list empty.
    std::memset(m_NpcMarks, 0, sizeof(m_NpcMarks));
}

// Defined here, where the texture type is complete, because destroying the unique_ptr members
// needs that.
CMiniMap::~CMiniMap() = default;

// Fails without a device, or when the sprites, font or one of the five made textures cannot be
// created. A picture that does not load is only logged, and the code that draws it checks for it.
plat::HResult CMiniMap::Create() {
    plat::GfxDevice* pDevice = g_pDevice;
    if (pDevice == nullptr)
        return plat::kFail;
    if (plat::Failed(RestoreDeviceObjects(pDevice)))
        return plat::kFail;
    m_pDotLayer = pDevice->CreateTexture(kWindowSize, kWindowSize, plat::GfxFormat::A8R8G8B8);
    m_pAreaLayer = pDevice->CreateTexture(kAreaLayerSize, kAreaLayerSize, plat::GfxFormat::A8R8G8B8);
    m_pWindowImage = pDevice->CreateTexture(kWindowSize, kWindowSize, plat::GfxFormat::A8R8G8B8);
    m_pArrowLayer = pDevice->CreateTexture(kWindowSize, kWindowSize, plat::GfxFormat::A8R8G8B8);
    m_pWhite = pDevice->CreateTexture(1, 1, plat::GfxFormat::A8R8G8B8);
    if (!m_pDotLayer || !m_pAreaLayer || !m_pWindowImage || !m_pArrowLayer || !m_pWhite)
        return plat::kFail;
    // One white pixel is enough for the text bars: RenderSearchView stretches it to the size of
    // the bar and tints it.
    m_pWhite->Fill(0xffffffffu);
    // The new layer textures hold nothing yet, so the flags are cleared to make the next
    // RenderWindow send each layer.
    m_bWindowShown = m_bDotsShown = m_bArrowShown = false;
    // The order must match kPictures, since both are walked with the same index.
    std::unique_ptr<plat::GfxTexture>* targets[4] = {&m_pOwnArrow, &m_pNpcArrow, &m_pMask, &m_pBorder};
    for (int i = 0; i < 4; ++i) {
        *targets[i] = LoadPackTexture(kPictures[i], plat::kImageFilterTriangle, 0);
        if (!*targets[i]) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("minimap: \"%s\" is missing or unreadable", kPictures[i]);
        }
    }
    // The pixels are copied once because BuildWindowImage tests the mask pixel by pixel in memory.
    // Without a mask the sizes stay as they were, and after Release they are zero, which leaves
    // the window fully transparent.
    if (m_pMask) {
        m_MaskPixels = m_pMask->ReadPixels();
        m_nMaskW = m_pMask->Width();
        m_nMaskH = m_pMask->Height();
    }
    if (m_pOwnArrow) {
        m_ArrowPixels = m_pOwnArrow->ReadPixels();
        m_nArrowW = m_pOwnArrow->Width();
        m_nArrowH = m_pOwnArrow->Height();
    }
    m_rcWindow = {0, 0, kWindowSize, kWindowSize};
    m_rcLayer = {0, 0, kWindowSize, kWindowSize};
    m_rcArrow = {0, 0, kArrowSize, kArrowSize};
    return plat::kOk;
}

void CMiniMap::Release() {
    InvalidateDeviceObjects();
    for (auto* p : {&m_pDotLayer, &m_pAreaLayer, &m_pOwnArrow, &m_pMask, &m_pWindowImage, &m_pArrowLayer,
                    &m_pBorder, &m_pNpcArrow, &m_pWhite})
        p->reset();
    m_MaskPixels.clear();
    m_ArrowPixels.clear();
    m_nMaskW = m_nMaskH = m_nArrowW = m_nArrowH = 0;
    // Forgetting the source makes RefreshPicture read the map's picture again after the next
    // Create, even if the texture object is still the same.
    m_pPictureSource = nullptr;
    m_PicturePixels.clear();
    m_nPictureW = m_nPictureH = 0;
    m_bWindowShown = m_bDotsShown = m_bArrowShown = false;
}

// Creates only what is absent, so it can be called repeatedly and again after
// InvalidateDeviceObjects. A failure part way keeps the sprites already made, and a later call
// goes on from there.
plat::HResult CMiniMap::RestoreDeviceObjects(plat::GfxDevice* pDevice) {
    if (pDevice == nullptr)
        return plat::kFail;
    for (auto& pSprite : m_pSprite) {
        if (!pSprite)
            pSprite = pDevice->CreateSprite();
        if (!pSprite)
            return plat::kFail;
    }
    if (!m_pFont) {
        const char* pszFace = g_App.m_szFontFace[0];
        const std::string face = pszFace[0] != '\0' ? pszFace : plat::Cp949FromUtf8("돋움체");
        m_pFont = pDevice->CreateFont({face, 12, plat::kFontHeavy});
    }
    return m_pFont ? plat::kOk : plat::kFail;
}

// Drops the sprites and font but keeps the textures. Until they are restored, Render skips the
// views and still draws the quest panels.
void CMiniMap::InvalidateDeviceObjects() {
    for (auto& pSprite : m_pSprite)
        pSprite.reset();
    m_pFont.reset();
}

void CMiniMap::OnNpcLocation(const uint8_t* pMsg) {
    if (pMsg == nullptr)
        return;
    int32_t nKind = 0, nValue = 0;
    // The kind sits at byte 8 and the value at byte 12, so the caller must pass at least 16 bytes.
    // Copying with memcpy needs no alignment of the message. Kind 1 empties the list, kind 2 adds
    // a cell.
    std::memcpy(&nKind, pMsg + 8, 4);
    std::memcpy(&nValue, pMsg + 12, 4);
    if (nKind == 1) {
        std::memset(m_NpcMarks, 0, sizeof(m_NpcMarks));
        return;
    }
    // A mark is a cell of the map: anything beyond the largest grid would
    // overflow the picture arithmetic.
    constexpr int32_t kCellEnd = CMapBase::kGridSide * CMapBase::kGridSide;
    if (nKind != 2 || nValue < 0 || nValue >= kCellEnd)
        return;
    // The first free entry takes the mark. The same cell sent twice fills two entries, and once
    // the list is full further marks are dropped.
    for (int32_t& mark : m_NpcMarks) {
        if (mark != 0)
            continue;
        mark = nValue;
        g_bNpcMarksReceived = 1;
        char szLine[64];
        std::snprintf(szLine, sizeof(szLine), " Npc_Location =  %d \n", nValue);
        WriteDebugOutput(szLine);
        return;
    }
}

void CMiniMap::ClearNpcLocations() {
    std::memset(m_NpcMarks, 0, sizeof(m_NpcMarks));
    WriteDebugOutput(" Npc_Location =  0 \n");
}

// A cell index is the Z cell times the width plus the column. With width 256, index 25700 is 100 *
// 256 + 100, giving column 100 and row 156. For indices on the map the row runs from the width
// down to 1.
void CMiniMap::OwnPictureCell(int nCellIndex, int nMapWidth, int& nColumn, int& nRow) {
    if (nMapWidth <= 0) {
        nColumn = nRow = 0;
        return;
    }
    nColumn = nCellIndex % nMapWidth;
    nRow = nMapWidth - nCellIndex / nMapWidth;
}

// One window pixel shows one picture pixel. The result has three cases: transparent where the mask
// is not white, kOutsideMap beyond the picture, and otherwise the picture's colour forced opaque.
// pOut must hold kWindowSize squared pixels.
void CMiniMap::BuildWindowImage(const uint32_t* pPicture, int nPictureW, int nPictureH, const uint32_t* pMask,
                                int nMaskW, int nMaskH, int nLeft, int nTop, uint32_t* pOut) {
    for (int y = 0; y < kWindowSize; ++y) {
        for (int x = 0; x < kWindowSize; ++x) {
            uint32_t& out = pOut[y * kWindowSize + x];
            const bool bWhite = pMask != nullptr && x < nMaskW && y < nMaskH &&
                                IsWhite(pMask[static_cast<size_t>(y) * nMaskW + x]);
            if (!bWhite) {
                out = 0;
                continue;
            }
            // Near a map edge nLeft or nTop goes negative, so both ends are checked before the
            // picture is indexed.
            const int px = nLeft + x, py = nTop + y;
            if (pPicture == nullptr || px < 0 || py < 0 || px >= nPictureW || py >= nPictureH)
                out = kOutsideMap;
            else
                out = pPicture[static_cast<size_t>(py) * nPictureW + px] | 0xff000000u;
        }
    }
}

// Paints a 3 x 3 dot with a white centre, clipped to the layer: at (0, 0) just four pixels are
// written. A later dot overwrites an earlier one.
void CMiniMap::PutDot(uint32_t* pLayer, int nSize, int x, int y, uint32_t dwColour) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= nSize || py >= nSize)
                continue;
            pLayer[py * nSize + px] = dx == 0 && dy == 0 ? 0xffffffffu : dwColour;
        }
    }
}

// NPCs go in first and players second, so where dots overlap the player stays on top. The own
// character is not drawn from m_MyCharacter here; RenderWindow gives it the arrow.
void CMiniMap::BuildDotLayer(int nLeft, int nTop, int nMapWidth, uint32_t* pOut) {
    std::fill(pOut, pOut + kWindowSize * kWindowSize, 0u);
    int x = 0, y = 0;
    for (int slot = 0; slot < CMapBase::kNpcSlots; ++slot) {
        if (!IsNpcDotShown(slot) || !DotPlace(g_Map.m_NpcTable[slot], nLeft, nTop, nMapWidth, x, y))
            continue;
        PutDot(pOut, kWindowSize, x, y, NpcDotColour(slot));
    }
    for (int i = 0; i < CPcManager::kMaxPcs; ++i) {
        const CCharacter& c = g_Pc.m_PcCharacter[i];
        if (g_Pc.m_PcTable[i].nUnique == -1 || c.m_bActive == 0 || !IsCharacterShown(&c))
            continue;
        if (!DotPlace(c, nLeft, nTop, nMapWidth, x, y))
            continue;
        PutDot(pOut, kWindowSize, x, y, g_InterfaceManager.IsInMyParty(i) ? kPartyDot : kPlayerDot);
    }
}

void CMiniMap::BuildAreaLayer(int nMapWidth, uint32_t* pOut) const {
    std::fill(pOut, pOut + kAreaLayerSize * kAreaLayerSize, 0u);
    if (nMapWidth <= 0)
        return;
    for (const int32_t mark : m_NpcMarks) {
        if (mark == 0)
            continue;
        // Rows from the picture's top, as the window counts them.
        int column = mark % nMapWidth, row = nMapWidth - mark / nMapWidth;
        // A 512-cell map is stored at half resolution. Mark 51300 is column 100, row 412, and
        // lands at (50, 206); RenderAreaView doubles the layer's scale to make up for it.
        if (nMapWidth == 512) {
            column /= 2;
            row /= 2;
        }
        if (column < 0 || row < 0 || column >= kAreaLayerSize || row >= kAreaLayerSize)
            continue;
        PutDot(pOut, kAreaLayerSize, column, row, kMonsterDot);
    }
}

// Needs at least one mark to have been received, then the map-item rule; holding one of the listed
// items is enough.
bool CMiniMap::IsAreaViewAvailable() const {
    if (g_bNpcMarksReceived == 0)
        return false;
    if (!MapNeedsMapItem(g_Map.m_nLoadedMap))
        return true;
    for (const int code : kMapItems)
        if (g_InterfaceManager.CountInventoryItems(code, true) != 0)
            return true;
    return false;
}

// Repeats the placement arithmetic of RenderAreaView, so a change to one must be made in both.
// Enlarged on a 1024 x 768 screen, left is 256, top is (768 - 517) / 2 = 125, right is 770 and
// bottom is 642. rc is left untouched when the result is false.
bool CMiniMap::AreaViewRect(plat::GfxRect& rc) const {
    if (m_bVisible == 0 || !IsAreaViewAvailable())
        return false;
    const int S = g_InterfaceManager.m_bMiniMapEnlarged != 0 ? 512 : 256;
    int sw = 0, sh = 0;
    ScreenSize(sw, sh);
    rc.left = g_InterfaceManager.m_bMiniMapEnlarged != 0 ? (sw - S) / 2 : sw - S;
    rc.top = (sh - (S + 5)) / 2;
    rc.right = rc.left + S + 2;
    rc.bottom = rc.top + S + 5;
    return true;
}

// Yaw is subtracted from about half a turn, so a yaw of 0 turns the arrow picture upside down.
// While united with unite at 1, the partner's heading is used; a partner who is not found leaves
// the own one.
float CMiniMap::OwnArrowAngle() {
    const CCharacter& own = g_Pc.m_MyCharacter;
    const CCharacter* pHeading = &own;
    if (own.GetUniteKind() != 0 && own.m_LinkInfo.unite == 1)
        if (const CCharacter* pPartner = PlayerOfId(own.m_LinkInfo.uniteUniq))
            pHeading = pPartner;
    return 3.14f - pHeading->m_Pos.yaw;
}

bool CMiniMap::RefreshPicture() {
    const plat::GfxTexture* pPicture = g_Map.m_pMiniMapTexture.get();
    if (pPicture == nullptr) {
        // Once a call has seen no picture, the next one is read afresh even if it is allocated at
        // the same address.
        m_pPictureSource = nullptr;
        return false;
    }
    if (pPicture != m_pPictureSource) {
        m_PicturePixels = pPicture->ReadPixels();
        m_nPictureW = pPicture->Width();
        m_nPictureH = pPicture->Height();
        m_pPictureSource = pPicture;
        // The counter is part of the WindowKey, so a new picture forces a new window image even
        // when the player has not changed cell.
        ++m_nPictureCopy;
    }
    return !m_PicturePixels.empty();
}

// The result speaks for the area view alone: kFail means it is hidden or not available, even
// though the other views may have been drawn. The quest panels come last and do not depend on the
// sprites.
plat::HResult CMiniMap::Render() {
    if (m_pSprite[0] && m_pSprite[1]) {
        RenderWindow();
        if (g_InterfaceManager.m_bAreaMapShown != 0)
            RenderSearchView();
    }
    // The area view goes with the minimap: hiding it (M, Escape) also
    // uncovers what lies under the view.
    const plat::HResult hr = m_bVisible != 0 ? RenderAreaView() : plat::kFail;
    g_InterfaceManager.DrawAvailableQuestPanel();
    g_InterfaceManager.DrawAcceptedQuestPanel();
    return hr;
}

void CMiniMap::RenderWindow() {
    const int W = g_Pc.m_nMapWidth;
    // RefreshPicture stands first in the condition, so the pixel copy follows the map's picture
    // even in frames where the window itself is not drawn.
    if (!RefreshPicture() || g_Map.m_bLoaded.load() == 0 || g_App.m_nGameMode != CClientApp::kModeWorld ||
        m_bVisible == 0 || W <= 0 || !m_pWindowImage || !m_pDotLayer)
        return;
    // 1. The own cell and the window around it.
    int column = 0, row = 0;
    OwnPictureCell(g_Pc.m_MyEntry.nCell, W, column, row);
    m_nCellLeft = column - kWindowSize / 2;
    m_nCellRight = column + kWindowSize / 2;
    m_nCellTop = row - kWindowSize / 2;
    m_nCellBottom = row + kWindowSize / 2;
    // Without the interface control the window falls back to the screen's top left corner.
    // Otherwise it starts 3 pixels up and left of the control.
    float fScreenX = 0.0f, fScreenY = 0.0f;
    if (CInterfaceMenu* pMenu = g_InterfaceManager.Menu(kMiniMapMenu))
        if (const MenuControl* pControl = pMenu->Control(kMiniMapControl)) {
            fScreenX = static_cast<float>(pControl->m_rcScreen[0] - 3);
            fScreenY = static_cast<float>(pControl->m_rcScreen[1] - 3);
        }
    // 2. The window image through the mask, made again when the window
    // moves to another cell or the picture changes; 3. the dot layer, sent
    // to its texture when a dot moved.
    const WindowKey window{m_nCellLeft, m_nCellTop, m_nPictureCopy};
    if (!m_bWindowShown || !(window == m_WindowShown)) {
        m_WindowBuffer.resize(kWindowSize * kWindowSize);
        BuildWindowImage(m_PicturePixels.data(), m_nPictureW, m_nPictureH, m_MaskPixels.data(), m_nMaskW,
                         m_nMaskH, m_nCellLeft, m_nCellTop, m_WindowBuffer.data());
        // A failed upload leaves the flag false, so the next frame builds and sends the image
        // again. The dot layer below retries in the same way.
        m_bWindowShown = plat::Succeeded(m_pWindowImage->Update(m_WindowBuffer.data(), kWindowSize));
        m_WindowShown = window;
    }
    // The dots are built every frame and compared with the last set sent. Swapping the two buffers
    // reuses their storage, so no pixels are copied and nothing is allocated once both have grown.
    m_LayerScratch.resize(kWindowSize * kWindowSize);
    BuildDotLayer(m_nCellLeft, m_nCellTop, W, m_LayerScratch.data());
    if (!m_bDotsShown || m_LayerScratch != m_LayerBuffer) {
        m_LayerBuffer.swap(m_LayerScratch);
        m_bDotsShown = plat::Succeeded(m_pDotLayer->Update(m_LayerBuffer.data(), kWindowSize));
    }

    // 4. Both turned with the view, then the own arrow at the centre.
    const plat::GfxVec2 centre{63.5f, 63.5f};
    const plat::GfxVec2 at{fScreenX, fScreenY};
    plat::GfxSprite& sprite = *m_pSprite[0];
    sprite.Begin();
    sprite.Draw(m_pWindowImage.get(), &m_rcWindow, nullptr, &centre, -g_Camera.m_fYaw, &at, 0xffffffffu);
    sprite.Draw(m_pDotLayer.get(), &m_rcLayer, nullptr, &centre, -g_Camera.m_fYaw, &at, 0xffffffffu);
    if (m_pArrowLayer && !m_ArrowPixels.empty()) {
        // The arrow picture in the middle of the layer, made once.
        if (!m_bArrowShown) {
            std::vector<uint32_t> arrow(kWindowSize * kWindowSize, 0u);
            // The arrow is set into a layer as large as the window so that it can turn about the
            // window's own centre. Both loops stop at the smaller of kArrowSize and the picture,
            // and the rest stays transparent.
            const int x0 = kWindowSize / 2 - kArrowSize / 2, y0 = kWindowSize / 2 - kArrowSize / 2;
            for (int y = 0; y < kArrowSize && y < m_nArrowH; ++y)
                for (int x = 0; x < kArrowSize && x < m_nArrowW; ++x)
                    arrow[(y0 + y) * kWindowSize + x0 + x] =
                        m_ArrowPixels[static_cast<size_t>(y) * m_nArrowW + x];
            m_bArrowShown = plat::Succeeded(m_pArrowLayer->Update(arrow.data(), kWindowSize));
        }
        sprite.Draw(m_pArrowLayer.get(), &m_rcLayer, nullptr, &centre, OwnArrowAngle(), &at, 0xffffffffu);
    }
    sprite.End();
}

void CMiniMap::RenderSearchView() {
    CInterfaceManager& ui = g_InterfaceManager;
    int sw = 0, sh = 0;
    ScreenSize(sw, sh);
    const float left = static_cast<float>((sw - 512) / 2), top = static_cast<float>((sh - 517) / 2);
    // Entry 0 is the NPC's model index, 1 the map, and 2 and 3 the X and Y on a 512 x 512 image
    // with Y counted from the bottom.
    const int* slot = g_App.m_QuestLocation[1];
    plat::GfxSprite& sprite = *m_pSprite[1];
    sprite.Begin();
    // 1. The area-map image at 512 x 512.
    if (plat::GfxTexture* pImage = ui.m_pAreaMapTexture.get()) {
        // The image may have any size and is scaled to 512 x 512. The lower limit of 1 prevents a
        // division by zero.
        const plat::GfxVec2 scale{512.0f / static_cast<float>(std::max(1, pImage->Width())),
                                  512.0f / static_cast<float>(std::max(1, pImage->Height()))};
        const plat::GfxVec2 at{left, top};
        sprite.Draw(pImage, nullptr, &scale, nullptr, 0.0f, &at, kSearchImageColour);
    }
    // 2. The blinking arrows.
    Toggle(m_dwSearchBlinkStamp, m_bSearchBlink, LoadFrameTime());
    // On a 1024 x 768 screen the view's corner is (256, 125), so a location of X 100, Y 200 is
    // marked at (356, 437).
    const float markX = left + static_cast<float>(slot[2]), markY = top + static_cast<float>(512 - slot[3]);
    if (m_bSearchBlink != 0) {
        if (m_pNpcArrow) {
            const plat::GfxVec2 at{markX - static_cast<float>(m_pNpcArrow->Width()) / 2.0f,
                                   markY - static_cast<float>(m_pNpcArrow->Height()) / 2.0f};
            sprite.Draw(m_pNpcArrow.get(), nullptr, nullptr, nullptr, 0.0f, &at, 0xffffffffu);
        }
        const int W = g_Pc.m_nMapWidth;
        float fX = 0.0f, fZ = 0.0f;
        g_Pc.m_MyCharacter.GetPosXZ(fX, fZ);
        const float fMapSize = static_cast<float>(W) * 8.0f;
        // The own arrow appears only when the searched map is the one loaded and the position lies
        // on it. A cell is 8 units wide: 256 cells make 2048 units, and X 1024 falls 256 pixels
        // from the left.
        if (m_pOwnArrow && slot[1] == g_Map.m_nLoadedMap && W > 0 && fX >= 0.0f && fZ >= 0.0f &&
            fX < fMapSize && fZ < fMapSize) {
            const plat::GfxVec2 at{left + fX / fMapSize * 512.0f - kArrowSize / 2.0f,
                                   top + 512.0f - fZ / fMapSize * 512.0f - kArrowSize / 2.0f};
            const plat::GfxVec2 centre{kArrowSize / 2.0f, kArrowSize / 2.0f};
            sprite.Draw(m_pOwnArrow.get(), &m_rcArrow, nullptr, &centre, OwnArrowAngle(), &at, 0xffffffffu);
        }
    }
    // 3. The bar with its texts; 4. the name under the marker.
    if (plat::GfxTexture* pBar = m_pWhite.get()) {
        const plat::GfxVec2 barScale{512.0f, 22.0f};
        const plat::GfxVec2 barAt{left, top};
        sprite.Draw(pBar, nullptr, &barScale, nullptr, 0.0f, &barAt, kSearchBarColour);
    }
    const char* pszName = slot[0] >= 0 && slot[0] < Player_Manager::kNpcModelCount
                              ? g_Player_Manager.m_NpcAttr[slot[0]].szName
                              : "";
    char szName[NpcAttr::kNameSize + 1] = {};
    // The length is capped at kNameSize in case the name fills its field without a terminator; the
    // zeroed extra byte then ends the copy.
    std::memcpy(szName, pszName, strnlen(pszName, NpcAttr::kNameSize));
    // Estimates the bar's width at 7 pixels a byte plus 5, so a 10-byte name gets 75 pixels. The
    // text is not measured.
    const int nNameWidth = 7 * static_cast<int>(std::strlen(szName)) + 5;
    if (plat::GfxTexture* pBar = m_pWhite.get()) {
        const plat::GfxVec2 scale{static_cast<float>(nNameWidth), 17.0f};
        const plat::GfxVec2 at{markX - static_cast<float>(nNameWidth) / 2.0f, markY + 10.0f};
        sprite.Draw(pBar, nullptr, &scale, nullptr, 0.0f, &at, kSearchBarColour);
    }
    // The sprite batch is closed before the texts are drawn, so they come out on top of the bars.
    sprite.End();
    if (!m_pFont)
        return;
    const int l = static_cast<int>(left), t = static_cast<int>(top);
    char szText[160];
    std::snprintf(szText, sizeof(szText), "%s: %s - X%d,Y%d", ShortText(kSearchLabelWord),
                  g_Pc.GetMapName(slot[1]), slot[2], slot[3]);
    const plat::GfxRect rcLabel{l + 8, t + 20, l + 250, t + 43};
    m_pFont->DrawText(szText, rcLabel, plat::kTextLeft | plat::kTextSingleLine, kSearchTextColour);
    std::snprintf(szText, sizeof(szText), "(%s)", ShortText(kSearchCloseWord));
    // This rectangle both places the close text and is tested for the press, so the two move
    // together.
    const plat::GfxRect rcClose{l + 460, t + 20, l + 500, t + 43};
    m_pFont->DrawText(szText, rcClose, plat::kTextRight | plat::kTextSingleLine, kSearchTextColour);
    const int mx = static_cast<int>(markX), my = static_cast<int>(markY);
    // The extra 1 makes up for halving an odd width: 75 gives 37 on the left and 38 on the right.
    const plat::GfxRect rcName{mx - nNameWidth / 2, my + 10, mx + nNameWidth / 2 + 1, my + 27};
    m_pFont->DrawText(szName, rcName, plat::kTextCenter | plat::kTextSingleLine, kSearchTextColour);
    // A press on the close text ends the search.
    if (IsLeftPressIn(rcClose))
        ui.m_bAreaMapShown = 0;
}

// kFail comes only from the availability rule. A missing sprite or a map width of zero returns kOk
// with nothing drawn.
plat::HResult CMiniMap::RenderAreaView() {
    // 1. The map-item rule.
    if (!IsAreaViewAvailable())
        return plat::kFail;
    const int W = g_Pc.m_nMapWidth;
    CInterfaceManager& ui = g_InterfaceManager;
    if (!m_pSprite[0] || W <= 0)
        return plat::kOk;
    // 2. Size and place.
    const bool bLarge = ui.m_bMiniMapEnlarged != 0;
    const int S = bLarge ? 512 : 256;
    int sw = 0, sh = 0;
    ScreenSize(sw, sh);
    const int x = bLarge ? (sw - S) / 2 : sw - S;
    const int y = (sh - (S + 5)) / 2;
    // 3. The marks.
    if (m_pAreaLayer) {
        m_AreaBuffer.resize(kAreaLayerSize * kAreaLayerSize);
        BuildAreaLayer(W, m_AreaBuffer.data());
        m_pAreaLayer->Update(m_AreaBuffer.data(), kAreaLayerSize);
    }
    plat::GfxSprite& sprite = *m_pSprite[0];
    sprite.Begin();
    // 4. The map picture, translucent, then the marks.
    // The view lies under the title bar: its corner is (x + 1, y + 16).
    const float fScale = static_cast<float>(S) / static_cast<float>(W);
    const float fx = static_cast<float>(x + 1), fy = static_cast<float>(y + 16);
    if (plat::GfxTexture* pPicture = g_Map.m_pMiniMapTexture.get()) {
        // The width cancels out, which leaves the view's size over the picture's, so the picture
        // need not have one pixel per cell.
        const plat::GfxVec2 scale{
            fScale * static_cast<float>(W) / static_cast<float>(std::max(1, pPicture->Width())),
            fScale * static_cast<float>(W) / static_cast<float>(std::max(1, pPicture->Height()))};
        const plat::GfxVec2 at{fx, fy};
        sprite.Draw(pPicture, nullptr, &scale, nullptr, 0.0f, &at, kAreaImageColour);
    }
    if (m_pAreaLayer) {
        // The layer holds cells at half resolution on a 512-cell map.
        const float fLayerScale = W == 512 ? fScale * 2.0f : fScale;
        const plat::GfxVec2 scale{fLayerScale, fLayerScale};
        const plat::GfxVec2 at{fx, fy};
        sprite.Draw(m_pAreaLayer.get(), nullptr, &scale, nullptr, 0.0f, &at, 0xffffffffu);
    }
    // 5. The blinking own arrow.
    Toggle(m_dwBlinkStamp, m_bBlink, LoadFrameTime());
    float fX = 0.0f, fZ = 0.0f;
    g_Pc.m_MyCharacter.GetPosXZ(fX, fZ);
    const float fMapSize = static_cast<float>(W) * 8.0f;
    if (m_bBlink != 0 && m_pOwnArrow && fX >= 0.0f && fZ >= 0.0f && fX < fMapSize && fZ < fMapSize) {
        // Multiplying by 0.125 turns units into cells. At a scale of 1 on a 256-cell map, X 800
        // and Z 800 give 100 pixels right and 156 down, less half an arrow so that its middle
        // marks the spot.
        const plat::GfxVec2 at{fx + fX * 0.125f * fScale - kArrowSize / 2.0f,
                               fy + (static_cast<float>(W) - fZ * 0.125f) * fScale - kArrowSize / 2.0f};
        const plat::GfxVec2 centre{kArrowSize / 2.0f, kArrowSize / 2.0f};
        sprite.Draw(m_pOwnArrow.get(), &m_rcArrow, nullptr, &centre, OwnArrowAngle(), &at, 0xffffffffu);
    }
    // 6. The border: the title bar, and in the normal form the middle row
    // stretched down both sides and the bottom.
    if (m_pBorder) {
        const float bx = static_cast<float>(x), by = static_cast<float>(y);
        const plat::GfxRect top{0, 0, 258, 22};
        const plat::GfxVec2 topAt{bx, by};
        sprite.Draw(m_pBorder.get(), &top, nullptr, nullptr, 0.0f, &topAt, 0xffffffffu);
        if (!bLarge) {
            const plat::GfxRect middle{0, 22, 258, 23};
            // One picture row is stretched to 254, which with the 22 rows of the title bar reaches
            // 276, where the bottom strip begins.
            const plat::GfxVec2 stretch{1.0f, 254.0f};
            const plat::GfxVec2 middleAt{bx, by + 22.0f};
            sprite.Draw(m_pBorder.get(), &middle, &stretch, nullptr, 0.0f, &middleAt, 0xffffffffu);
            const plat::GfxRect bottom{0, 23, 258, 28};
            const plat::GfxVec2 bottomAt{bx, by + 276.0f};
            sprite.Draw(m_pBorder.get(), &bottom, nullptr, nullptr, 0.0f, &bottomAt, 0xffffffffu);
        }
    }
    sprite.End();
    // 7. The own cell and the channel with the map's name.
    if (m_pFont) {
        char szText[96];
        std::snprintf(szText, sizeof(szText), "X%d,Y%d", plat::WorldCell(fX), plat::WorldCell(fZ));
        const plat::GfxRect rcCell{x + 180, y + 3, bLarge ? x + 754 : x + 254, y + 23};
        m_pFont->DrawText(szText, rcCell, plat::kTextCenter | plat::kTextSingleLine, kLabelColour);
        std::snprintf(szText, sizeof(szText), "%d%s %s", ui.m_nServerLine, ShortText(kChannelWord),
                      g_Pc.GetMapName(g_Map.m_nLoadedMap));
        const plat::GfxRect rcName{x + 20, y + 3, x + 180, y + 23};
        m_pFont->DrawText(szText, rcName, plat::kTextLeft | plat::kTextSingleLine, kLabelColour);
    }
    // 8. The corner the interface's mouse handling reads.
    m_nAreaLeft = static_cast<int>(fx);
    m_nAreaTop = static_cast<int>(fy);
    return plat::kOk;
}
