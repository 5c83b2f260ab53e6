// What the application draws itself: the loading screen, the version line,
// the statistics text and the software cursor; and the sprite and fonts they use.
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/ServerSettings.h"
#include "app/SoftwareCursor.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "ui/InterfaceManager.h"

#include <cstdio>
#include <string>

namespace {

// The layout the loading picture is made for.
constexpr float kLayoutWidth = 1920.0f;
constexpr float kLayoutHeight = 1080.0f;

// The login screen's version line as last made.
struct VersionLine {
    // The version -1 differs from the client's 108, so the first draw makes the text.
    bool bTestServer = false;
    int nVersion = -1;
    std::string strSite;
    std::string strText;
};

} // namespace

// Makes a new sprite on every call but a font only when there is none, so a repeated call keeps
// the fonts. Only a missing device or sprite is a failure; the text methods check their font
// themselves and draw nothing without it.
plat::HResult CClientApp::CreateFrameObjects() {
    if (!m_pDevice)
        return plat::kFail;
    m_pSprite = m_pDevice->CreateSprite();
    if (!m_pSprite)
        return plat::kFail;
    if (!m_pStatsFont)
        m_pStatsFont = m_pDevice->CreateFont({"Courier", -13, plat::kFontBold});
    if (!m_pFont) {
        // An empty first face falls back to a Korean one, whose name is converted from UTF-8 to
        // code page 949 first.
        const std::string face = m_szFontFace[0][0] != '\0' ? m_szFontFace[0] : plat::Cp949FromUtf8("돋움체");
        m_pFont = m_pDevice->CreateFont({face, 12, plat::kFontNormal});
    }
    return plat::kOk;
}

void CClientApp::ReleaseFrameObjects() {
    m_pSprite.reset();
    m_pStatsFont.reset();
    m_pFont.reset();
}

void CClientApp::ResetLoadingBar() {
    m_LoadingBar.Reset(plat::TickCount());
}

void CClientApp::RenderLoadingScreen(bool bBackground) {
    // Loader threads set the step, so it is read once under the loading lock.
    const int nStep = GetLoadingStep();
    float sx = GetLayoutMetric(0), sy = GetLayoutMetric(1);
    float ox = GetLayoutMetric(2), oy = GetLayoutMetric(3);
    if (bBackground && m_pDevice) {
        // The whole 1920 x 1080 picture fills the client area, whatever its
        // size and shape; the bar keeps its place on the picture.
        sx = static_cast<float>(m_pDevice->BackBufferWidth()) / kLayoutWidth;
        // The two scales are independent: a 1280 x 1024 buffer gives about 0.667 and 0.948, and
        // the picture is stretched without borders.
        sy = static_cast<float>(m_pDevice->BackBufferHeight()) / kLayoutHeight;
        ox = oy = 0.0f;
    }
    // Stepped before the sprite is checked, so the bar's progress goes on even when nothing can be
    // drawn.
    const float fWidth = m_LoadingBar.Step(nStep, plat::TickCount(), sx);
    if (!m_pSprite)
        return;
    if (bBackground && m_pLogoTextures[0] != nullptr) {
        const plat::GfxRect layout{0, 0, static_cast<int>(kLayoutWidth), static_cast<int>(kLayoutHeight)};
        const plat::GfxVec2 scale{sx, sy}, move{ox, oy};
        m_pSprite->Draw(m_pLogoTextures[0], &layout, &scale, nullptr, 0.0f, &move, 0xFFFFFFFFu);
    }
    if (m_pLogoTextures[1] != nullptr) {
        // A piece one pixel wide and two high, so the x scale is the bar's width in screen pixels
        // and the height becomes 9.6 times sy.
        const plat::GfxRect bar{2, 2, 3, 4};
        const plat::GfxVec2 scale{fWidth, sy * 4.8f};
        // Without the background the bar lies 60 layout pixels lower. With it, a 960 x 540 buffer
        // puts the bar at x 359.5, y 431.
        const plat::GfxVec2 move{sx * 719.0f + ox, sy * (bBackground ? 862.0f : 922.0f) + oy};
        m_pSprite->Draw(m_pLogoTextures[1], &bar, &scale, nullptr, 0.0f, &move, 0xFFFFFFFFu);
    }
}

void CClientApp::DrawVersionLine() {
    if (m_nGameMode != kModeLogin || !m_pFont)
        return;
    plat::GfxRect shadow, text;
    // The rectangles are fixed pixels near the bottom left for the four lowest indexes; any other
    // index shows no version line. The shadow is the text moved one pixel right and down.
    if (m_nResolutionIndex == 0 || m_nResolutionIndex == 1) {
        shadow = {11, 581, 401, 596};
        text = {10, 580, 400, 595};
    } else if (m_nResolutionIndex == 2 || m_nResolutionIndex == 3) {
        shadow = {11, 749, 401, 764};
        text = {10, 748, 400, 763};
    } else {
        return;
    }
    // The text is made again only when what it says changes (drawn on the
    // main thread only).
    static VersionLine line;
    const bool bTestServer = g_Session.HasLoginAddress() != 0;
    const std::string& site = g_ServerSettings.strVersionSite;
    // The site counts only when it is shown. For a test server strSite is stored empty, so
    // comparing it there would make the text again on every frame.
    if (line.nVersion != m_nClientVersion || line.bTestServer != bTestServer ||
        (!bTestServer && line.strSite != site)) {
        char szText[128];
        // Version 108 splits into 1 and 8 and is shown as "1.08".
        const int major = m_nClientVersion / 100, minor = m_nClientVersion % 100;
        if (bTestServer)
            std::snprintf(szText, sizeof(szText), "test server - Version %d.%02d", major, minor);
        else
            std::snprintf(szText, sizeof(szText), "%s - Version %d.%02d", site.c_str(), major, minor);
        line = {bTestServer, m_nClientVersion, bTestServer ? std::string() : site, szText};
    }
    // Black goes first, so that the white text lies over its shadow.
    m_pFont->DrawText(line.strText, shadow, plat::kTextLeft, 0xFF000000u);
    m_pFont->DrawText(line.strText, text, plat::kTextLeft, 0xFFFFFFFFu);
}

void CClientApp::DrawStatsText(int x, int y, const char* pszText) {
    if (!m_pStatsFont || !m_pDevice || pszText == nullptr)
        return;
    // The text starts at (x, y) and may run to the right and bottom edges of the back buffer.
    const plat::GfxRect rect{x, y, m_pDevice->BackBufferWidth(), m_pDevice->BackBufferHeight()};
    m_pStatsFont->DrawText(pszText, rect, plat::kTextLeft | plat::kTextNoPrefix, 0xFF000000u);
}

void CClientApp::DrawSoftwareCursor() {
    // The held item at the mouse, under the cursor; before the world was
    // first drawn it stands for the cursor.
    if (g_InterfaceManager.DrawHeldItemAtCursor() && !m_bWorldDrawn)
        return;
    int x = 0, y = 0;
    g_Input.GetCursorPos(x, y);
    // Kind 6 changes its frame once more than 400 ms have passed. The unsigned difference stays
    // right when the frame clock wraps.
    if (m_nSoftCursorKind == 6 && g_dwFrameTime - m_dwSoftCursorToggle > 400) {
        m_nSoftCursorFrame ^= 1;
        m_dwSoftCursorToggle = g_dwFrameTime;
    }
    // The cell last drawn goes in and the new one replaces it, even when the sprite or sheet is
    // missing and nothing is drawn.
    m_rcSoftCursor =
        SoftwareCursorCell(m_nSoftCursorKind, m_bSoftCursorPressed, m_nSoftCursorFrame, m_rcSoftCursor);
    if (!m_pSprite || !m_pSoftCursorTex)
        return;
    // The cell is placed so that its point (5, 10) lies on the mouse: at (100, 100) it is drawn
    // from (95, 90).
    const plat::GfxVec2 move{static_cast<float>(x - 5), static_cast<float>(y - 10)};
    m_pSprite->Draw(m_pSoftCursorTex.get(), &m_rcSoftCursor, nullptr, nullptr, 0.0f, &move, 0xFFFFFFFFu);
}

void CClientApp::DrawLoadingText() {
    // One reading serves the percentage, the label and the shadow, so they agree even if a loader
    // moves on meanwhile.
    const int nStep = GetLoadingStep();
    // Stepped before the font and device are checked, so the progress does not depend on drawing.
    // A negative result means there is no text to show.
    const int nPercent = m_LoadingText.Step(nStep, plat::TickCount());
    if (nPercent < 0 || !m_pFont || !m_pDevice)
        return;
    // The labels follow each other in the interface texts: kFirstStep takes kFirstLabelEntry and
    // each later step the next entry.
    const std::string text =
        CLoadingText::Format(g_InterfaceManager.GetInterfaceText(0, CLoadingText::kFirstLabelEntry + nStep -
                                                                        CLoadingText::kFirstStep),
                             nPercent);
    const int w = m_dwCreationWidth, h = m_dwCreationHeight;
    // The middle half of the width, from 95 to 97.5 percent of the height: 200 to 600 and 570 to
    // 585 at 800 x 600.
    const plat::GfxRect band{w / 4, static_cast<int>(h * 0.95f), w * 3 / 4, static_cast<int>(h * 0.975f)};
    const uint32_t flags = plat::kTextCenter | plat::kTextNoPrefix;
    // Steps from kShadowBelowStep on get the white text alone.
    if (nStep < CLoadingText::kShadowBelowStep) {
        const plat::GfxRect shadow{band.left + 1, band.top + 1, band.right + 1, band.bottom + 1};
        m_pFont->DrawText(text, shadow, flags, 0xFF000000u);
    }
    m_pFont->DrawText(text, band, flags, 0xFFFFFFFFu);
}
