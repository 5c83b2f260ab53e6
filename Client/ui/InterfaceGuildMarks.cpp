// The guild-mark editor and colour picker: the mark list of window 65, the
// canvas of window 66 and the gradient and hue bar of windows 64 and 66.
#include "ui/InterfaceManager.h"

#include "app/D3DApplication.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "ui/windows/GuildManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kCreateWindow = 64;
constexpr int kEditorWindow = 66;
constexpr int kCanvasSize = 256;
constexpr int kGradientSize = 128;
// kCell times kMarkSide must equal kCanvasSpan. The window drawing code repeats 144 and 150 as
// plain numbers, so changes here have to be carried over there.
constexpr int kCell = 9;         // canvas pixels per mark pixel
constexpr int kCanvasSpan = 144; // 16 cells of 9
// The life-size preview shares the canvas texture, 6 pixels to the right of the enlarged mark,
// which ends at 144.
constexpr int kPreviewX = 150;
constexpr int kMarkSide = 16;
// Five rows of eleven cells.
constexpr int kListCells = 55;
constexpr int kListColumns = 11;
constexpr int kListCellSize = 26;
// White with zero alpha. Sending drops the alpha, so an unpainted pixel goes out as plain white.
constexpr uint32_t kBlankPixel = 0x00FFFFFFu;
constexpr float kInv127 = 0.007874016f;

// One channel of the gradient formula.
uint32_t GradientChannel(uint32_t c, int x, int y) {
    // Moving right blends the channel towards 255, moving down darkens it to 0 at row 127. For a
    // channel of 200 at x 0 and y 64, v stays 200 and fy is 63/127, so the result is 99.
    const float fx = static_cast<float>(x) * kInv127;
    const float fy = static_cast<float>(127 - y) * kInv127;
    const float v =
        static_cast<float>(static_cast<int>(static_cast<float>(c) + static_cast<float>(255 - c) * fx));
    return static_cast<uint32_t>(static_cast<int>(v * fy)) & 0xFFu;
}

uint32_t GradientColour(uint32_t base, int x, int y) {
    // Positions outside the square take the colour of the nearest edge, so callers may pass raw
    // cursor offsets.
    x = std::clamp(x, 0, 127);
    y = std::clamp(y, 0, 127);
    const uint32_t r = GradientChannel((base >> 16) & 0xFF, x, y);
    const uint32_t g = GradientChannel((base >> 8) & 0xFF, x, y);
    const uint32_t b = GradientChannel(base & 0xFF, x, y);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

bool Inside(const MenuControl& c, int x, int y) {
    // The right and bottom edges are excluded, so controls that touch do not both claim the shared
    // edge.
    return x >= c.m_rcScreen[0] && x < c.m_rcScreen[2] && y >= c.m_rcScreen[1] && y < c.m_rcScreen[3];
}

// Fills a rectangle of a texture with one colour (only what lies inside it).
void FillRect(plat::GfxTexture& tex, int left, int top, int width, int height, uint32_t argb) {
    // Clipping covers the right and bottom edges only; left and top must not be negative, which
    // holds for the callers here.
    const int right = std::min(left + width, tex.Width()), bottom = std::min(top + height, tex.Height());
    if (right <= left || bottom <= top)
        return;
    const std::vector<uint32_t> pixels(static_cast<size_t>((right - left) * (bottom - top)), argb);
    const plat::GfxRect rect{left, top, right, bottom};
    tex.Update(pixels.data(), right - left, &rect);
}

// The 16 x 16 pixels of a guild's mark texture (0xAARRGGBB, rows from the
// top); pixels the texture lacks are 0.
std::vector<uint32_t> MarkTexturePixels(const plat::GfxTexture& tex) {
    std::vector<uint32_t> out(kMarkSide * kMarkSide, 0);
    const std::vector<uint32_t> src = tex.ReadPixels();
    const int w = tex.Width(), h = tex.Height();
    // The source is read with its own width as the row length, so a texture larger than 16 x 16
    // contributes its top-left corner.
    for (int y = 0; y < std::min(h, kMarkSide); ++y)
        for (int x = 0; x < std::min(w, kMarkSide); ++x)
            out[static_cast<size_t>(y * kMarkSide + x)] = src[static_cast<size_t>(y * w + x)];
    return out;
}

// The planes are 256 bytes each, in the order red, green, blue, with pixels in rows from the top.
void SendMarkPlanes(const MarkPlanes& planes) {
    Cm432Msg msg = {};
    msg.header.wType = CM_432;
    std::memcpy(msg.planes, planes.data(), planes.size());
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

} // namespace

// Creates only what is missing, so it can be called again after a failure and keeps a canvas that
// was already made.
plat::HResult CInterfaceManager::CreateMarkTextures() {
    if (g_pDevice == nullptr)
        return plat::kFail;
    if (!m_pMarkTextures[kMarkCanvas]) {
        m_pMarkTextures[kMarkCanvas] =
            g_pDevice->CreateTexture(kCanvasSize, kCanvasSize, plat::GfxFormat::A8R8G8B8);
        if (!m_pMarkTextures[kMarkCanvas])
            return plat::kFail;
    }
    if (!m_pMarkTextures[kMarkGradient]) {
        m_pMarkTextures[kMarkGradient] =
            g_pDevice->CreateTexture(kGradientSize, kGradientSize, plat::GfxFormat::A8R8G8B8);
        if (!m_pMarkTextures[kMarkGradient])
            return plat::kFail;
    }
    return plat::kOk;
}

int CInterfaceManager::BuildHueStrip() {
    // Zeroed before the texture test, so a missing picture leaves a black strip and not old
    // colours. The method returns 1 in that case too.
    std::fill(std::begin(m_HueStrip), std::end(m_HueStrip), 0u);
    const plat::GfxTexture* tex = m_pInterfaceMenu[kEditorWindow].m_Textures[0].m_pTexture.get();
    if (tex == nullptr)
        return 1;
    const int32_t* src = m_pInterfaceMenu[kEditorWindow].m_Controls[4].m_rcSource;
    const std::vector<uint32_t> pixels = tex->ReadPixels();
    // One column is enough: the colour varies by row, and GetHueStripColour ignores x.
    const int x = src[0];
    for (int i = 0; i < 128; ++i) {
        const int y = src[1] + i;
        // Rows outside the source rectangle or the picture give 0.
        if (y >= src[3] || x < 0 || x >= tex->Width() || y < 0 || y >= tex->Height())
            continue;
        m_HueStrip[i] = pixels[static_cast<size_t>(y * tex->Width() + x)];
    }
    return 1;
}

int CInterfaceManager::BuildColourGradient(uint32_t dwColour) {
    plat::GfxTexture* tex = m_pMarkTextures[kMarkGradient].get();
    if (tex == nullptr)
        return 0;
    // The base is kept so that GetGradientColour can work out a pixel by the same formula without
    // reading the texture back. If the texture is missing, the old base stays.
    m_nGradientBase = dwColour;
    std::vector<uint32_t> pixels(static_cast<size_t>(kGradientSize * kGradientSize));
    for (int y = 0; y < kGradientSize; ++y)
        for (int x = 0; x < kGradientSize; ++x)
            pixels[static_cast<size_t>(y * kGradientSize + x)] = GradientColour(dwColour, x, y);
    const plat::GfxRect rect{0, 0, kGradientSize, kGradientSize};
    tex->Update(pixels.data(), kGradientSize, &rect);
    return 1;
}

uint32_t CInterfaceManager::GetGradientColour(int x, int y) const {
    return GradientColour(m_nGradientBase, x, y);
}

uint32_t CInterfaceManager::GetHueStripColour(int /*x*/, int y) const {
    return m_HueStrip[std::clamp(y, 0, 127)];
}

// Rebuilds the visible list from the loaded marks: 0 starts over, 1 goes back, 2 goes forward. The
// current start is read from cell 1, so this must happen before the list is wiped.
void CInterfaceManager::FillMarkList(int nHow) {
    int first = m_MarkList[1];
    if (nHow == 0) {
        first = 0;
        m_nMarkListChoice = 0;
    } else if (nHow == 1) {
        // A list that already starts at slot 0 is left as it is. An empty list has -1 here, finds
        // nothing to step over and restarts at 0.
        if (first == 0)
            return;
        int nCount = 0;
        // Walks back over eleven loaded marks, passing unloaded slots. With every slot loaded and
        // a start of 30, the count reaches 11 at slot 19.
        int s = first - 1;
        for (; s >= 1; --s) {
            if (s < CGuildManager::kMaxGuilds && g_GuildManager.m_Marks[s].bLoaded &&
                ++nCount == kListColumns)
                break;
        }
        // Fewer than eleven marks before the start mean slot 0, except that a start of 1 stays at
        // 1.
        first = s >= 1 ? s : (first == 1 ? 1 : 0);
    } else if (nHow == 2) {
        // The mark in cell 11, the first of the second row, becomes the new start. An empty cell
        // there means there is nothing further to show.
        if (m_MarkList[kListColumns] != -1 && first < 457)
            first = m_MarkList[kListColumns];
    }
    std::fill(std::begin(m_MarkList), std::end(m_MarkList), -1);
    if (first < 0 || first >= CGuildManager::kMaxGuilds)
        return;
    // Cell 0 stays at -1. Choosing it makes LoadChosenMark open an empty canvas.
    int cell = 1;
    for (int s = first; s < CGuildManager::kMaxGuilds && cell < kListCells; ++s)
        if (g_GuildManager.m_Marks[s].bLoaded)
            m_MarkList[cell++] = s;
}

void CInterfaceManager::PickMarkListCell(int x, int y) {
    // Needed because integer division rounds towards zero: an x of -5 would otherwise count as
    // column 0.
    if (x < 0 || y < 0)
        return;
    // A click at (60, 30) is column 2 of row 1, cell 13.
    const int cell = x / kListCellSize + kListColumns * (y / kListCellSize);
    // A cell without a mark does not change the choice.
    if (cell < kListCells && m_MarkList[cell] != -1)
        m_nMarkListChoice = cell;
}

void CInterfaceManager::ClearMarkCanvas() {
    // The colour goes back to black even when there is no canvas texture to clear.
    m_nChosenColour = 0xFF000000u;
    plat::GfxTexture* tex = m_pMarkTextures[kMarkCanvas].get();
    if (tex == nullptr)
        return;
    FillRect(*tex, 0, 0, kCanvasSpan, kCanvasSpan, kBlankPixel);
    FillRect(*tex, kPreviewX, 0, kMarkSide, kMarkSide, kBlankPixel);
    // Kept in step with the texture, since SendEditedMark reads this array and not the canvas.
    std::fill(std::begin(m_MarkPixels), std::end(m_MarkPixels), kBlankPixel);
}

void CInterfaceManager::LoadChosenMark() {
    const int nChoice = std::clamp(m_nMarkListChoice, 0, kListCells - 1);
    // A cell value of -1 fails the range test below, so blank cells and unloaded marks both lead
    // to an empty canvas.
    const int g = m_MarkList[nChoice];
    const plat::GfxTexture* mark =
        g >= 0 && g < CGuildManager::kMaxGuilds && g_GuildManager.m_Marks[g].bLoaded
            ? g_GuildManager.m_Marks[g].pTexture.get()
            : nullptr;
    if (mark == nullptr) {
        ClearMarkCanvas();
        return;
    }
    const std::vector<uint32_t> src = MarkTexturePixels(*mark);
    // The pixel arrays are stored by column, x * 16 + y, while the texture comes in rows: pixel
    // (3, 2) moves from index 35 to 50. Alpha is forced to opaque.
    for (int y = 0; y < kMarkSide; ++y)
        for (int x = 0; x < kMarkSide; ++x)
            m_ChosenMarkPixels[x * kMarkSide + y] =
                0xFF000000u | (src[static_cast<size_t>(y * kMarkSide + x)] & 0xFFFFFFu);
    if (plat::GfxTexture* canvas = m_pMarkTextures[kMarkCanvas].get()) {
        std::vector<uint32_t> big(static_cast<size_t>(kCanvasSpan * kCanvasSpan));
        // Each 9 x 9 block repeats one mark pixel. Canvas point (40, 10) lies in cell (4, 1) and
        // reads index 65.
        for (int py = 0; py < kCanvasSpan; ++py)
            for (int px = 0; px < kCanvasSpan; ++px)
                big[static_cast<size_t>(py * kCanvasSpan + px)] =
                    m_ChosenMarkPixels[(px / kCell) * kMarkSide + py / kCell];
        const plat::GfxRect bigRect{0, 0, kCanvasSpan, kCanvasSpan};
        canvas->Update(big.data(), kCanvasSpan, &bigRect);
        std::vector<uint32_t> small(kMarkSide * kMarkSide);
        // Turns the column order back into rows for the preview upload.
        for (int y = 0; y < kMarkSide; ++y)
            for (int x = 0; x < kMarkSide; ++x)
                small[static_cast<size_t>(y * kMarkSide + x)] = m_ChosenMarkPixels[x * kMarkSide + y];
        const plat::GfxRect smallRect{kPreviewX, 0, kPreviewX + kMarkSide, kMarkSide};
        canvas->Update(small.data(), kMarkSide, &smallRect);
    }
    // Editing goes on in m_MarkPixels only, so the loaded mark stays unchanged beside it.
    std::memcpy(m_MarkPixels, m_ChosenMarkPixels, sizeof(m_MarkPixels));
}

// Updates the enlarged cell, the pixel array and the preview together so that they show the same
// mark. Point (40, 10) paints cell (4, 1), canvas pixels 36 to 44 across and 9 to 17 down. Without
// a canvas none of the three changes.
void CInterfaceManager::PaintMarkCell(int x, int y) {
    const int cx = std::clamp(x, 0, kCanvasSpan - 1) / kCell;
    const int cy = std::clamp(y, 0, kCanvasSpan - 1) / kCell;
    plat::GfxTexture* canvas = m_pMarkTextures[kMarkCanvas].get();
    if (canvas == nullptr)
        return;
    FillRect(*canvas, kCell * cx, kCell * cy, kCell, kCell, m_nChosenColour);
    m_MarkPixels[cx * kMarkSide + cy] = m_nChosenColour;
    FillRect(*canvas, kPreviewX + cx, cy, 1, 1, m_nChosenColour);
    UpdateColourSwatch();
}

void CInterfaceManager::PaintMarkAtMouse() {
    if (g_Input.m_pMouse == nullptr || !g_Input.m_pMouse->IsButtonDown(0) ||
        m_pInterfaceMenu[kEditorWindow].m_bShown == 0)
        return;
    int mx = 0, my = 0;
    g_Input.GetCursorPos(mx, my);
    const MenuControl& canvas = m_pInterfaceMenu[kEditorWindow].m_Controls[1];
    if (!Inside(canvas, mx, my))
        return;
    const int x = static_cast<int>(static_cast<float>(mx) - canvas.m_fX);
    const int y = static_cast<int>(static_cast<float>(my) - canvas.m_fY);
    // While the button is held this runs on every draw, so a cell just painted is skipped until
    // the cursor reaches another one. A click still repaints it, because the click handler calls
    // PaintMarkCell directly.
    if (x / kCell == m_nLastPaintedCell[0] && y / kCell == m_nLastPaintedCell[1])
        return;
    m_nLastPaintedCell[0] = x / kCell;
    m_nLastPaintedCell[1] = y / kCell;
    PaintMarkCell(x, y);
}

void CInterfaceManager::UpdateColourSwatch() {
    // Three pixels square although drawing samples only the middle one at (200, 1), so its
    // neighbours have the same colour when it is stretched.
    if (plat::GfxTexture* canvas = m_pMarkTextures[kMarkCanvas].get())
        FillRect(*canvas, 199, 0, 3, 3, m_nChosenColour);
}

void CInterfaceManager::HoverGradient() {
    const MenuControl* gradient = nullptr;
    // The editor wins if both windows are shown. The gradient is control 3 there and control 1 in
    // window 64.
    if (m_pInterfaceMenu[kEditorWindow].m_bShown != 0)
        gradient = &m_pInterfaceMenu[kEditorWindow].m_Controls[3];
    else if (m_pInterfaceMenu[kCreateWindow].m_bShown != 0)
        gradient = &m_pInterfaceMenu[kCreateWindow].m_Controls[1];
    if (gradient == nullptr)
        return;
    int mx = 0, my = 0;
    g_Input.GetCursorPos(mx, my);
    // Outside the gradient the last position is kept, so the enlarged colour does not jump.
    if (!Inside(*gradient, mx, my))
        return;
    m_nGradientHoverX = static_cast<int>(static_cast<float>(mx) - gradient->m_fX);
    m_nGradientHoverY = static_cast<int>(static_cast<float>(my) - gradient->m_fY);
}

void CInterfaceManager::SendGuildMarkOfSlot(int nSlot) {
    if (nSlot < 0 || nSlot >= CGuildManager::kMaxGuilds || !g_GuildManager.m_Marks[nSlot].pTexture)
        return;
    const std::vector<uint32_t> src = MarkTexturePixels(*g_GuildManager.m_Marks[nSlot].pTexture);
    MarkPlanes planes{};
    // Splits each pixel over the three planes: pixel 35 with colour 0x112233 puts 0x11 at 35, 0x22
    // at 291 and 0x33 at 547.
    for (int i = 0; i < kMarkSide * kMarkSide; ++i) {
        const uint32_t p = src[static_cast<size_t>(i)];
        planes[static_cast<size_t>(i)] = static_cast<uint8_t>(p >> 16);
        planes[static_cast<size_t>(256 + i)] = static_cast<uint8_t>(p >> 8);
        planes[static_cast<size_t>(512 + i)] = static_cast<uint8_t>(p);
    }
    SendMarkPlanes(planes);
}

void CInterfaceManager::SendEditedMark() {
    MarkPlanes planes{};
    // Reads the column-ordered pixels and writes rows, the order SendGuildMarkOfSlot uses too:
    // pixel (3, 2) goes from index 50 to plane offset 35.
    for (int y = 0; y < kMarkSide; ++y)
        for (int x = 0; x < kMarkSide; ++x) {
            const uint32_t p = m_MarkPixels[x * kMarkSide + y];
            const size_t i = static_cast<size_t>(y * kMarkSide + x);
            planes[i] = static_cast<uint8_t>(p >> 16);
            planes[256 + i] = static_cast<uint8_t>(p >> 8);
            planes[512 + i] = static_cast<uint8_t>(p);
        }
    SendMarkPlanes(planes);
}
