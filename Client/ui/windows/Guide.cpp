/*
 * Shows short notes for new players: a blinking button that opens a box, drawn from one picture
 * and two fonts. LoadImages must succeed before anything is drawn or clicked, and LoadLevelNotes
 * fills the title and the five notes that DrawNotes prints. The box state ties the rest together:
 * HandleMouse, ToggleNoticeBox, CloseNoticeBox and ResetNoticeBox change it, and Render picks the
 * button or the open box by it. Mouse and drawing work in the world mode only.
 */
#include "ui/windows/Guide.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/TextFont.h"
#include "ui/ControlHelp.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"
#include "ui/windows/ChatManager.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kGuideBlinkMs = 500;
constexpr uint32_t kGuideHeading = 0xff00d2d2u;
constexpr uint32_t kGuideLine = 0xffffffffu;
constexpr uint32_t kGuideTitle = 0xfffa6e6eu;
constexpr uint32_t kGuideTextFlags = plat::kTextLeft | plat::kTextSingleLine | plat::kTextNoPrefix;
// The notes slots in the order of a level's five lines.
constexpr int kGuideSlotOrder[CGuide::kSlots] = {1, 2, 0, 3, 4};
// The button and the close button, edges included.
constexpr plat::GfxRect kGuideButton{0, 431, 27, 458};
constexpr plat::GfxRect kGuideClose{408, 1, 426, 19};

bool GuideInWorld() {
    return g_App.m_nGameMode == CClientApp::kModeWorld;
}

bool InsideGuideRect(const plat::GfxRect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// The line without its line end, cut to a note (2047 bytes at a character boundary).
void CopyGuideLine(char* pszOut, const char* pszLine) {
    int n = static_cast<int>(std::strcspn(pszLine, "\r\n"));
    if (n > CGuide::kNoteSize - 1) {
        n = CGuide::kNoteSize - 1;
        // A cut at 2047 can fall inside a two-byte character; stepping back to 2046 drops its
        // first byte as well.
        if (!IsDbcsCharBoundary(pszLine, n))
            --n;
    }
    std::memcpy(pszOut, pszLine, static_cast<size_t>(n));
    pszOut[n] = '\0';
}

} // namespace

// Classes 3, 4 and 5 share a file; values below 1 use that of class 1, and values above 6 the last
// one.
const char* CGuide::NotesFile(int nClass) {
    if (nClass <= 1)
        return "Etc\\guide\\ninfo_0000.dat";
    if (nClass == 2)
        return "Etc\\guide\\ninfo_0001.dat";
    if (nClass <= 5)
        return "Etc\\guide\\ninfo_0002.dat";
    if (nClass == 6)
        return "Etc\\guide\\ninfo_0003.dat";
    return "Etc\\guide\\ninfo_0010.dat";
}

void CGuide::LoadImages() {
    if (m_bEnabled != 0)
        return;
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "Etc\\Guide\\%04d.tex", 0);
    m_pImage = LoadPackTexture(szPath, plat::kImageFilterNone, 0xFF000000u);
    m_nImageInUse = 0;
    m_bEnabled = m_pImage ? 1 : 0;
}

void CGuide::LoadLevelNotes(int nLevel, int nClass) {
    if (nLevel < 1)
        nLevel = 1;
    if (nLevel > kLastLevel) {
        // The level is kept although no notes are read: ToggleNoticeBox uses it to refuse opening
        // above level 30.
        m_nNotesLevel = nLevel;
        return;
    }
    if (nLevel == m_nNotesLevel)
        return;
    // Stored before the file is opened, so a failed read is not repeated until the level changes.
    m_nNotesLevel = nLevel;
    CPackFile* pFile = g_FileManager.OpenDataFile(NotesFile(nClass));
    if (pFile == nullptr)
        return;
    ReadLevelNotes(*pFile, nLevel);
    g_FileManager.CloseDataFile(pFile);
}

void CGuide::ReadLevelNotes(CPackFile& file, int nLevel) {
    char line[kNoteSize + 1];
    if (file.ReadLine(line, kNoteSize) == nullptr)
        return;
    CopyGuideLine(m_szTitle, line);
    // The earlier levels' blocks and this block's heading.
    const int nSkip = 6 * (nLevel - 1) + 1;
    for (int i = 0; i < nSkip; ++i)
        if (file.ReadLine(line, kNoteSize) == nullptr)
            return;
    // The third line of the block's notes lands in slot 0 and is therefore drawn first.
    for (int slot : kGuideSlotOrder) {
        if (file.ReadLine(line, kNoteSize) == nullptr)
            return;
        CopyGuideLine(m_szNotes[slot], line);
    }
}

void CGuide::ResetNoticeBox(int nLevel) {
    m_nEntry = nLevel > 1 ? nLevel - 1 : 0;
    // Outside the world the button is set for levels up to 1 only; at higher levels the state
    // there stays as it was. An open box falls back to the button.
    if (GuideInWorld() || nLevel <= 1)
        m_byBoxState = kButton;
    m_bButtonHover = 0;
    m_nImageInUse = 0;
}

void CGuide::ToggleNoticeBox() {
    if (m_nNotesLevel > kLastLevel) {
        m_byBoxState = kHidden;
        return;
    }
    // A hidden box opens just as the button does; closing here hides both, while the close button
    // in HandleMouse brings the button back.
    if (m_byBoxState == kOpen) {
        m_byBoxState = kHidden;
        return;
    }
    m_byBoxState = kOpen;
    m_bCloseHover = 0;
}

void CGuide::CloseNoticeBox() {
    m_byBoxState = kHidden;
    m_bButtonHover = 0;
    m_bCloseHover = 0;
}

void CGuide::OnLevelChange(const char* /*pszFolder*/, int /*nClass*/) {}

bool CGuide::HandleMouse(int nClick) {
    if (!GuideInWorld() || m_bEnabled == 0 || m_byBoxState == kHidden)
        return false;
    int x = 0, y = 0;
    g_Input.GetCursorPos(x, y);
    if (m_byBoxState == kButton) {
        if (!InsideGuideRect(kGuideButton, x, y)) {
            m_bButtonHover = 0;
            return false;
        }
        if (nClick != 0) {
            ToggleNoticeBox();
            return true;
        }
        return false;
    }
    if (!InsideGuideRect(kGuideClose, x, y)) {
        m_bCloseHover = 0;
        return false;
    }
    if (nClick != 0) {
        m_byBoxState = kButton;
        m_bCloseHover = 0;
        return true;
    }
    m_bCloseHover = 1;
    return false;
}

void CGuide::DrawPiece(plat::GfxSprite& sprite, int left, int top, int right, int bottom, float x, float y,
                       float fScaleX, float fScaleY) {
    const plat::GfxRect source{left, top, right, bottom};
    const plat::GfxVec2 scale{fScaleX, fScaleY};
    const plat::GfxVec2 at{x, y};
    m_fDrawX = x;
    m_fDrawY = y;
    sprite.Draw(m_pImage.get(), &source, &scale, nullptr, 0.0f, &at, 0xFFFFFFFFu);
}

void CGuide::DrawBox(plat::GfxSprite& s) {
    // The background, one pixel stretched to 415 x 569, goes first so that the frame pieces cover
    // its edges.
    DrawPiece(s, 2, 47, 3, 48, 9.0f, 26.0f, 415.0f, 569.0f);
    DrawPiece(s, 0, 0, 103, 27, 2.0f, 0.0f);
    // Stretched from x 103 to 403, it overlaps both corner pieces, which reach to 105 and start at
    // 401, leaving no gap.
    DrawPiece(s, 106, 0, 107, 27, 103.0f, 0.0f, 300.0f, 1.0f);
    DrawPiece(s, 111, 0, 137, 27, 401.0f, 0.0f);
    DrawPiece(s, 23, 29, 32, 30, 2.0f, 25.0f, 1.0f, 570.0f);
    DrawPiece(s, 39, 29, 47, 30, 419.0f, 25.0f, 1.0f, 570.0f);
    DrawPiece(s, 35, 32, 36, 42, 6.0f, 592.0f, 418.0f, 1.0f);
    DrawPiece(s, 23, 32, 32, 42, 2.0f, 592.0f);
    DrawPiece(s, 39, 32, 47, 42, 419.0f, 592.0f);
    if (m_bCloseHover != 0)
        DrawPiece(s, 138, 18, 156, 36, 408.0f, 1.0f);
    else
        DrawPiece(s, 138, 0, 156, 18, 408.0f, 1.0f);
}

void CGuide::DrawNotes(plat::GfxFont& font) {
    plat::GfxFont* pHeadingFont = g_InterfaceManager.m_pFont ? g_InterfaceManager.m_pFont.get() : &font;
    // r counts the rows used so far by all slots. With two lines in slot 0, its heading is at 29,
    // the lines at 45 and 61, and the next heading at 29 + 16 * 3 = 77.
    int r = 0;
    const auto row = [&r](int nTop) { return plat::GfxRect{10, nTop + 16 * r, 420, nTop + 16 + 16 * r}; };
    for (int slot = 0; slot < kSlots; ++slot) {
        pHeadingFont->DrawText(g_InterfaceManager.GetInterfaceText(0, 275 + slot), row(29), kGuideTextFlags,
                               kGuideHeading);
        const char* p = m_szNotes[slot];
        while (*p != '\0') {
            p = helptext::LineStart(p);
            const int n = helptext::LineLength(p, kNoteLineBytes);
            if (n <= 0)
                break;
            font.DrawText(std::string_view(p, static_cast<size_t>(n)), row(45), kGuideTextFlags, kGuideLine);
            p += n;
            ++r;
        }
        ++r;
    }
    // r now stands after the last note, so the title is drawn right beneath it.
    if (m_nNotesLevel == 1)
        font.DrawText(m_szTitle, row(29), kGuideTextFlags, kGuideTitle);
}

void CGuide::Render(plat::GfxSprite* pSprite, plat::GfxFont* pFont) {
    if (!GuideInWorld() || m_bEnabled == 0 || !m_pImage || pSprite == nullptr || pFont == nullptr)
        return;
    if (m_byBoxState == kButton) {
        const uint32_t dwNow = g_dwFrameTime;
        // The signed difference stays right when the 32-bit clock wraps: now 5 against a due time
        // of 0xFFFFFFF0 gives 21, so the blink is due.
        if (static_cast<int32_t>(dwNow - m_dwNextBlink) >= 0) {
            m_byBlinkPhase ^= 1;
            m_dwNextBlink = dwNow + kGuideBlinkMs;
        }
        pSprite->Begin();
        if (m_byBlinkPhase == 1)
            DrawPiece(*pSprite, 47, 30, 74, 57, 1.0f, 431.0f);
        else
            DrawPiece(*pSprite, 74, 30, 101, 57, 1.0f, 431.0f);
        pSprite->End();
    } else if (m_byBoxState == kOpen) {
        pSprite->Begin();
        DrawBox(*pSprite);
        pSprite->End();
        pFont->Begin();
        DrawNotes(*pFont);
        pFont->End();
    }
}
