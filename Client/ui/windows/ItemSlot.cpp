// Item icons and the drawing of an item in its slot.
#include "ui/windows/ItemSlot.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/Cursor.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/GfxStates.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Loads item pictures on first use and draws a slot's background, icon and held picture through
// the interface manager's one sprite. The icon queries and the drawing methods reach an item's
// pictures through IconRecordOf, which runs LoadIcon the first time a table record is asked for.
// GetSlotColor decides between the two background pictures from the usability tests, and
// DrawSlotBackground then picks the tint. The drawing methods read the slot's own position, so
// that has to be set before they are called.
constexpr uint32_t kSlotWhite = 0xFFFFFFFFu;
constexpr uint32_t kSlotSetAside = 0xFF000000u;
constexpr uint32_t kFrameLight = 0xFFF0F080u;
constexpr uint32_t kFrameDark = 0xFF010101u;
constexpr uint32_t kFrameBorder = 0xFFCCCC80u;

// The icon's part of the picture by size kind: (1, 1) to (w, h).
plat::GfxRect IconSource(int nSizeKind) {
    // Kinds 3 and 4 share the 62 by 62 block that the drawing methods scale down to one cell. An
    // unknown kind falls back to the single cell, as does the 0 that a code outside the table
    // gives.
    switch (nSizeKind) {
    case 1:
        return {1, 1, 62, 31};
    case 2:
        return {1, 1, 93, 31};
    case 3:
    case 4:
        return {1, 1, 62, 62};
    default:
        return {1, 1, 31, 31};
    }
}

bool IsTallIcon(int nSizeKind) {
    return nSizeKind == 3 || nSizeKind == 4;
}

bool SameItem(const ItemRecord& a, const ItemRecord& b) {
    return a.nItemCode == b.nItemCode && a.nSerial == b.nSerial;
}

// Empty slots are not skipped: a record with code 0 and serial 0 matches a default slot, so the
// answer means something just for a real item.
template <size_t N> bool AnySlotHolds(const CItemSlot (&slots)[N], const ItemRecord& item) {
    for (const CItemSlot& slot : slots)
        if (SameItem(slot.m_Item, item))
            return true;
    return false;
}

// An inventory item that another window has taken up (drawn black).
bool IsItemSetAside(const ItemRecord& item) {
    const CInterfaceManager& ui = g_InterfaceManager;
    // The shop's item is known here by serial alone. The test against 0 keeps items with serial 0
    // from matching while no serial is set.
    const int serial = ui.m_PrivateShop.m_nShopItemSerial;
    return AnySlotHolds(ui.m_TradeOwn.slots, item) || AnySlotHolds(ui.m_UpgradeWindow.slots, item) ||
           AnySlotHolds(ui.m_Charm.groups[0], item) || AnySlotHolds(ui.m_Charm.groups[1], item) ||
           AnySlotHolds(ui.m_PrivateShop.m_PrivateShopGrid, item) ||
           AnySlotHolds(ui.m_AutoPlay.m_Potions, item) || (serial != 0 && item.nSerial == serial);
}

bool IsHeldItem(const ItemRecord& item) {
    return SameItem(item, g_InterfaceManager.m_HeldItem.m_Item);
}

// Draws nothing when the sprite or the texture is null, so callers may pass the null picture of an
// item without an icon.
void DrawWithSprite(plat::GfxTexture* pTexture, const plat::GfxRect& source, float fScale, float x, float y,
                    uint32_t colour) {
    plat::GfxSprite* pSprite = g_InterfaceManager.m_pSprite.get();
    if (pSprite == nullptr || pTexture == nullptr)
        return;
    const plat::GfxVec2 scaling{fScale, fScale};
    const plat::GfxVec2 position{x, y};
    pSprite->Draw(pTexture, &source, &scaling, nullptr, 0.0f, &position, colour);
}

// The cursor picture's frame in its top-left n x n pixels: a pointer in the
// corner and a frame around the icon.
void PaintCursorFrame(std::vector<uint32_t>& pixels, int nWidth, int nHeight, int n) {
    // Clips to the smaller of n and the picture, so a small picture is not written past its end
    // and n = 0 paints nothing.
    const auto set = [&](int x, int y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < std::min(n, nWidth) && y < std::min(n, nHeight))
            pixels[static_cast<size_t>(y) * static_cast<size_t>(nWidth) + static_cast<size_t>(x)] = colour;
    };
    // With n = 32, q is 8: row 1 is light in columns 1 to 6 and dark at column 8, while row 7 has
    // just the dark pixel at column 2.
    const int q = n / 4;
    for (int r = 1; r <= q - 1; ++r) {
        for (int c = 1; c <= q - 1 - r; ++c)
            set(c, r, kFrameLight);
        set(q + 1 - r, r, kFrameDark);
        if (n == 64)
            set(q + 2 - r, r, kFrameDark);
    }
    if (n == 32) {
        for (int i = 0; i < n; ++i) {
            set(i, 0, kFrameBorder);
            set(i, n - 1, kFrameBorder);
            set(0, i, kFrameBorder);
            set(n - 1, i, kFrameBorder);
        }
        // The top and left lines start at q, to the side of and below the pointer painted above.
        for (int i = q; i <= n - 3; ++i) {
            set(i, 1, kFrameDark);
            set(1, i, kFrameDark);
        }
        for (int i = 1; i <= n - 2; ++i) {
            set(i, n - 2, kFrameDark);
            set(n - 2, i, kFrameDark);
        }
    } else if (n == 64) {
        // The large frame has no light border. Its side lines are two pixels wide, as is the
        // pointer's dark edge.
        for (int i = q; i <= n - 4; ++i)
            set(i, 2, kFrameDark);
        for (int i = q; i <= n - 5; ++i) {
            set(2, i, kFrameDark);
            set(3, i, kFrameDark);
        }
        for (int i = 0; i < n; ++i) {
            set(i, n - 4, kFrameDark);
            set(n - 4, i, kFrameDark);
            set(n - 3, i, kFrameDark);
        }
    }
}

// Null means that the code is not in the table. A record whose load failed is still returned, so
// its pictures can be null.
ItemIndexRecord* IconRecordOf(int nItemCode) {
    const int i = g_InterfaceManager.FindItemIndexNumber(nItemCode);
    if (i < 0)
        return nullptr;
    ItemIndexRecord& record = g_InterfaceManager.m_pItemIndex[i];
    // LoadIcon sets its three pictures together, so a present icon stands for all three.
    if (!record.pIcon && record.bIconMissing == 0) {
        char szPath[64];
        // The code is written in decimal: 0x10009F23 gives 268476195.tga.
        std::snprintf(szPath, sizeof(szPath), "interface\\item\\%09d.tga", nItemCode);
        if (plat::Failed(record.LoadIcon(szPath))) {
            // Missing until the table is read again: one line, no retries.
            record.bIconMissing = 1;
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("%s: missing or not decodable; the item has no icon", szPath);
        }
    }
    return &record;
}

} // namespace

// The old pictures go first and the new ones are stored after the last check, so a failure leaves
// all three null. Without the system mouse the frame size depends on sizeKind, which must be
// filled in before this call.
plat::HResult ItemIndexRecord::LoadIcon(const char* pszPath) {
    pIcon.reset();
    pCursorIcon.reset();
    pCursorTexture.reset();
    if (g_pDevice == nullptr || pszPath == nullptr)
        return plat::kFail;
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return plat::kFail;
    const void* pData = pFile->m_pData;
    // A negative size would turn into a huge one in the cast, so it is raised to 0.
    const size_t size = static_cast<size_t>(std::max(pFile->m_nSize, 0));
    const bool bSysMouse = g_App.m_Settings.bySysMouse == 1;

    plat::GfxImageLoad iconLoad;
    iconLoad.mipLevels = 1;
    iconLoad.format = plat::GfxFormat::A8R8G8B8;
    iconLoad.pool = plat::GfxPool::Managed;
    iconLoad.filter = plat::kImageFilterTriangle;
    iconLoad.mipFilter = plat::kImageFilterTriangle;
    iconLoad.colourKey = CItemSlot::kIconColourKey;
    std::unique_ptr<plat::GfxTexture> icon;
    plat::HResult hr = g_pDevice->CreateTextureFromFileInMemory(pData, size, iconLoad, icon);

    std::unique_ptr<plat::GfxTexture> cursor;
    if (plat::Succeeded(hr)) {
        plat::GfxImageLoad cursorLoad = iconLoad;
        cursorLoad.colourKey = 0;
        // For the system mouse a picture of whatever size is scaled to 32 by 32. Otherwise it
        // keeps the icon's load size and is point filtered, without smoothing.
        if (bSysMouse) {
            cursorLoad.width = 32;
            cursorLoad.height = 32;
        } else {
            cursorLoad.filter = plat::kImageFilterPoint;
            cursorLoad.mipFilter = plat::kImageFilterPoint;
        }
        hr = g_pDevice->CreateTextureFromFileInMemory(pData, size, cursorLoad, cursor);
    }
    // Closed before the results are tested, so that success and failure both release the file.
    // pData must not be used after this.
    g_FileManager.CloseDataFile(pFile);
    if (plat::Failed(hr) || !icon || !cursor)
        return plat::kFail;

    const int w = cursor->Width(), h = cursor->Height();
    std::vector<uint32_t> pixels = cursor->ReadPixels(0);
    // PaintCursorFrame indexes by y * w + x and relies on exactly w * h pixels.
    if (pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return plat::kFail;
    // The system mouse picture is 32 wide for each size kind. In the other case kinds 1 and 2 get
    // 0, which leaves them without a frame.
    int n = 32;
    if (!bSysMouse)
        n = sizeKind == 0 ? 32 : (IsTallIcon(sizeKind) ? 64 : 0);
    PaintCursorFrame(pixels, w, h, n);
    // The texture has to take the painted pixels here, because the move into the cursor image
    // below empties the vector.
    cursor->UpdateLevel(0, pixels.data(), w);

    pIcon = std::move(icon);
    pCursorIcon = std::make_unique<plat::CursorImage>(w, h, std::move(pixels));
    pCursorTexture = std::move(cursor);
    return plat::kOk;
}

plat::GfxTexture* CItemSlot::GetIcon(int nItemCode) {
    ItemIndexRecord* pRecord = IconRecordOf(nItemCode);
    return pRecord != nullptr ? pRecord->pIcon.get() : nullptr;
}

const plat::CursorImage* CItemSlot::GetCursorIcon(int nItemCode) {
    ItemIndexRecord* pRecord = IconRecordOf(nItemCode);
    return pRecord != nullptr ? pRecord->pCursorIcon.get() : nullptr;
}

void CItemSlot::GetSlotColor(int nMode) {
    const int code = m_Item.nItemCode;
    bool bUsable = false;
    // These codes are measured against the current horse's level, the others against the
    // character's own level and three stats.
    if (IsItemKind12To15(code)) {
        bUsable = IsForOwnJob(code, this, nMode) && MeetsHorseLevel(code);
    } else {
        if (code == 0)
            return;
        bUsable = IsForOwnJob(code, this, nMode) && MeetsLevel(code) && MeetsPow(code) && MeetsDex(code) &&
                  MeetsWis(code);
    }
    DrawSlotBackground(bUsable, GetSizeKind(code), nMode);
}

void CItemSlot::DrawSlotBackground(bool bUsable, int /*nSizeKind*/, int nMode) {
    const int side = nMode == 2 || nMode == 3 ? 31 : 28;
    uint32_t colour = kSlotWhite;
    // The tint's alpha of 0xAA leaves the background about two thirds opaque.
    if ((nMode == 0 || nMode == 3 || nMode == 4) && IsHeldItem(m_Item))
        colour = kHeldTint;
    // Tested after the held tint, so black wins when an item is both held and set aside.
    if (nMode == 0 && IsItemSetAside(m_Item))
        colour = kSlotSetAside;
    plat::GfxTexture* pTexture = g_InterfaceManager.m_pInvenTex[bUsable ? 0 : 1].get();
    DrawWithSprite(pTexture, {0, 0, side, side}, 1.0f, static_cast<float>(m_nX - 1),
                   static_cast<float>(m_nY - 1), colour);
}

void CItemSlot::DrawIcon(float fScale, int nMode) {
    if (g_pDevice != nullptr) {
        // Set before the test for an empty slot, so even that call leaves the alpha test on.
        // Pixels with alpha 0 are dropped.
        g_pDevice->SetRenderState(plat::rs::kAlphaTestEnable, 1);
        g_pDevice->SetRenderState(plat::rs::kAlphaRef, 0);
        g_pDevice->SetRenderState(plat::rs::kAlphaFunc, plat::kCmpNotEqual);
    }
    const int code = m_Item.nItemCode;
    if (code == 0)
        return;
    const int kind = GetSizeKind(code);
    // The 62 pixel block at scale 1 is drawn at 0.5, about 31 pixels, which is one cell.
    if (IsTallIcon(kind))
        fScale *= 0.5f;
    const uint32_t colour = nMode == 0 && IsHeldItem(m_Item) ? kHeldTint : kSlotWhite;
    DrawWithSprite(GetIcon(code), IconSource(kind), fScale, static_cast<float>(m_nX),
                   static_cast<float>(m_nY), colour);
}

void CItemSlot::DrawHeld(float fScale, int nMode, int nFlag) {
    const int code = m_Item.nItemCode;
    if (code == 0)
        return;
    const int kind = GetSizeKind(code);
    // In mode 1 the cursor picture is shrunk just when the setting is 0, since the system mouse's
    // picture was already loaded at 32 by 32. Flag 1 keeps the caller's scale.
    if (nFlag != 1 && IsTallIcon(kind) && (nMode == 0 || (nMode == 1 && g_App.m_Settings.bySysMouse == 0)))
        fScale *= 0.49f;
    plat::GfxTexture* pTexture = nullptr;
    uint32_t colour = kSlotWhite;
    if (nMode == 0) {
        pTexture = GetIcon(code);
        if (IsHeldItem(m_Item))
            colour = kHeldTint;
    } else if (ItemIndexRecord* pRecord = IconRecordOf(code)) {
        pTexture = pRecord->pCursorTexture.get();
    }
    DrawWithSprite(pTexture, IconSource(kind), fScale, static_cast<float>(m_nX), static_cast<float>(m_nY),
                   colour);
}

// Call this before DrawHeld for the item to follow the mouse, since drawing uses the stored
// position.
void CItemSlot::MoveToMouse() {
    m_nX = g_InterfaceManager.m_ptMouse.x;
    m_nY = g_InterfaceManager.m_ptMouse.y;
}
