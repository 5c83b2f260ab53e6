/*
 * Creates the chat fonts, draws the chat window and the system lines in the world, and handles
 * clicks on sender names. DrawChatWindow goes through the visible rows of the view log and passes
 * each line with a sender to HandleNameHover, which draws inside the font batch that
 * DrawChatWindow has begun. Both drawing methods use font 0 and place themselves by the same
 * control of the main bar. Without that font the chat window still handles names and the scroll
 * thumb, while the system lines are skipped.
 */
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/TextFont.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr int kChatMainBar = 5;
constexpr int kChatAnchorControl = 28; // of the main bar
constexpr int kChatHoldControl = 29;   // of the main bar: pressed, names are not hovered
constexpr int kChatNamePopup = 88;
constexpr uint32_t kChatNameClickGapMs = 200;
constexpr uint32_t kChatHeaderColours[2] = {0xFFFAFA64u, 0xFF00FA00u};
constexpr uint32_t kChatShadowColour = 0xFF000000u;
constexpr uint32_t kChatHoverNameColour = 0xFFFF0000u;
constexpr uint32_t kChatSystemLineColour = 0xFFFA9504u;

// A control coordinate as a whole pixel, truncated; 0 when it is not a
// number within the int range.
int ChatPixel(float v) {
    // Tested before the cast, because converting a float outside the int range is undefined
    // behaviour.
    if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f)
        return 0;
    return static_cast<int>(v);
}

struct ChatFontSpec {
    int height;
    int width;
    int weight;
    int face; // the application's font face 0 or 1
};
constexpr ChatFontSpec kChatFontSpecs[CChatManager::kFonts] = {
    {12, 6, plat::kFontNormal, 0},
    {12, 6, plat::kFontNormal, 0},
    {12, 6, plat::kFontHeavy, 1},
    {14, 7, plat::kFontHeavy, 1},
};

bool IsChatLeftButtonDown() {
    return g_Input.m_pMouse && g_Input.m_pMouse->IsButtonDown(CMouse::kLeftButton);
}

// Window 88 at (x, y), its control 6 hidden, opened.
void OpenChatNamePopup(CInterfaceManager& ui, int x, int y) {
    CInterfaceMenu& popup = ui.m_pInterfaceMenu[kChatNamePopup];
    popup.m_nOffsetX = x;
    popup.m_nOffsetY = y - ChatPixel(popup.m_Controls[2].m_fY);
    popup.m_Controls[6].m_bHidden = 1;
    ui.OpenWindow(kChatNamePopup);
}

} // namespace

plat::HResult CChatManager::CreateFonts(const char* /*pszGameDir*/) {
    for (int i = 0; i < kFonts; ++i) {
        const ChatFontSpec& spec = kChatFontSpecs[i];
        const char* face = g_App.m_szFontFace[spec.face];
        plat::FontDesc desc;
        // The length is bounded by the field's size, so a face name that fills the field is not
        // read past its end; an empty one falls back to Courier.
        desc.face = face[0] != '\0' ? std::string(face, strnlen(face, sizeof(g_App.m_szFontFace[0])))
                                    : std::string("Courier");
        desc.height = spec.height;
        desc.width = spec.width;
        desc.weight = spec.weight;
        desc.bFixedPitch = true;
        // On a repeated call the old device font goes before the text font it was made from, the
        // same order as in the destructor.
        m_pFonts[i].reset();
        m_hFonts[i] = plat::TextFont::Open(desc);
        if (m_hFonts[i] && g_pDevice != nullptr)
            m_pFonts[i] = g_pDevice->CreateFont(desc);
        // This one test covers a text font that did not open, an absent device and a device font
        // that was not made.
        if (!m_pFonts[i])
            return plat::kFail;
    }
    return plat::kOk;
}

const plat::TextFont* CChatManager::TextFontAt(int n) const {
    return n >= 0 && n < kFonts ? m_hFonts[n].get() : nullptr;
}

bool CChatManager::DrawChatWindow() {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return true;
    CInterfaceManager& ui = g_InterfaceManager;
    const MenuControl& anchor = ui.m_pInterfaceMenu[kChatMainBar].m_Controls[kChatAnchorControl];
    const int rows = Rows();
    const int ax = ChatPixel(anchor.m_fX);
    int ay = ChatPixel(anchor.m_fY);
    if (m_nSizeClass > 0)
        ay += kRowHeight * (6 - rows); // the window grows upwards
    plat::GfxFont* font = m_pFonts[0].get();
    if (font != nullptr) {
        font->Begin();
        if (ui.m_nChatOpacity > 100) {
            for (int h = 0; h < 2; ++h) {
                const char* text = ui.GetInterfaceText(1, 39 + h);
                font->DrawText(text != nullptr ? text : "",
                               {ax + (h == 0 ? 21 : 85), ay - 99, ax + 817, ay - 79}, 0,
                               kChatHeaderColours[h]);
            }
        }
    }
    // Cleared on each draw and set again by HandleNameHover, so it tells about the present mouse
    // position only.
    ui.m_bMouseOverChatName = 0;
    // A view that is not full is filled from the bottom: with 6 rows and 2 shown, drawing starts
    // at row 4.
    const int first = std::max(0, rows - m_nShownRows);
    for (int i = first; i < rows; ++i) {
        const int y = ay + kRowHeight * i - 72;
        const int slot = m_nViewPos + i;
        // ViewLine clamps its slot, so without this test a row outside the log would repeat the
        // line at its end.
        if (slot < 0 || slot >= kLogSize)
            continue;
        const ChatLine& line = ViewLine(slot);
        // Skips empty slots, whose type is -1, and keeps the index into kTypeColours within its
        // seven entries.
        if (line.type < kNormal || line.type > kChannelShout)
            continue;
        if (font != nullptr) {
            // The shadow lies one pixel to the right and below, and is drawn first so that the
            // text covers it.
            if (ui.m_nChatOpacity < 100)
                font->DrawText(line.text, {ax + 22, y - 11, ax + 818, y + 1}, 0, kChatShadowColour);
            font->DrawText(line.text, {ax + 21, y - 12, ax + 817, y}, 0, kTypeColours[line.type]);
        }
        if (line.type != kSystem && line.noSender != 1)
            HandleNameHover(line, ax, y);
    }
    if (font != nullptr)
        font->End();
    // AppendLine changes the line count without moving the thumb, so the thumb is brought up to
    // date here.
    UpdateScrollThumb();
    return true;
}

void CChatManager::HandleNameHover(const ChatLine& line, int ax, int y) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int nSender = static_cast<int>(strnlen(line.sender, sizeof(line.sender)));
    // The right edge is measured from ax, not from the name's left edge: 5 bytes give ax + 21 to
    // ax + 50, and the minimum of 25 leaves a short name 4 pixels.
    const plat::GfxRect name{ax + 21, y - 12, ax + std::max(25, 10 * nSender), y};
    const int mx = ui.m_ptMouse.x, my = ui.m_ptMouse.y;
    if (mx < name.left || mx >= name.right || my < name.top || my >= name.bottom)
        return;
    if (ui.m_pInterfaceMenu[kChatMainBar].m_Controls[kChatHoldControl].m_nPressed != 0)
        return;
    // Set before the tests below, so the player's own name also counts as a name under the mouse,
    // though it is neither coloured nor opens the popup.
    ui.m_bMouseOverChatName = 1;
    const std::string_view sender(line.sender, static_cast<size_t>(nSender));
    const PcTableEntry& own = g_Pc.m_MyEntry;
    if (sender == std::string_view(own.szName, strnlen(own.szName, sizeof(own.szName))))
        return;
    const CInterfaceMenu& popup = ui.m_pInterfaceMenu[kChatNamePopup];
    // While one of these popup controls is pressed, the name under the mouse does not react, so
    // one press does not do both.
    for (int c = 3; c <= 5; ++c)
        if (popup.m_Controls[c].m_nPressed != 0)
            return;
    if (plat::GfxFont* font = m_pFonts[0].get())
        font->DrawText(sender, {ax + 21, y - 12, ax + 817, y}, 0, kChatHoverNameColour);
    if (!IsChatLeftButtonDown())
        return;
    const uint32_t now = plat::TickCount();
    const uint32_t last = ui.m_dwChatNameClickTime;
    // Without the gap, a button seen down in two successive frames would open the popup and close
    // it again. A click taken at 1000 blocks others up to 1199. The unsigned difference stays
    // right when the tick count wraps, and a stored time of 0 or 1 means no gap.
    if (last > 1 && now - last < kChatNameClickGapMs)
        return;
    ui.m_dwChatNameClickTime = now;
    const std::string_view held(ui.m_szChatPopupName,
                                strnlen(ui.m_szChatPopupName, sizeof(ui.m_szChatPopupName)));
    // A second click on the same name closes the popup; a click on another name goes on to move it
    // there.
    if (sender == held && ui.IsWindowShown(kChatNamePopup)) {
        ui.CloseWindow(kChatNamePopup);
        return;
    }
    // The copy below writes no terminator, and without the clearing the tail of a longer former
    // name would remain.
    std::memset(ui.m_szChatPopupName, 0, sizeof(ui.m_szChatPopupName));
    std::memcpy(ui.m_szChatPopupName, sender.data(), sender.size());
    OpenChatNamePopup(ui, mx, my);
}

bool CChatManager::DrawSystemLines() {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return true;
    plat::GfxFont* font = m_pFonts[0].get();
    if (font == nullptr)
        return true;
    const MenuControl& anchor =
        g_InterfaceManager.m_pInterfaceMenu[kChatMainBar].m_Controls[kChatAnchorControl];
    const int ax = ChatPixel(anchor.m_fX), ay = ChatPixel(anchor.m_fY);
    font->Begin();
    // Texts gather at the end of the array, so with a count of 2 drawing starts at index 4. The
    // count does not fall when a line expires; the blanked line is drawn as empty text.
    for (int j = std::max(0, kSystemLines - m_nSystemLineCount); j < kSystemLines; ++j) {
        const int y = ay + kRowHeight * j - 98;
        font->DrawText(m_szSystemLines[j], {ax + 11, y, ax + 807, y + 12}, 0, kChatShadowColour);
        font->DrawText(m_szSystemLines[j], {ax + 10, y - 1, ax + 806, y + 11}, 0, kChatSystemLineColour);
    }
    font->End();
    return true;
}
