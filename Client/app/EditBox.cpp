/*
 * Runs a text box over a hidden input field. The field holds the text being typed, and m_szText is
 * a buffer that GetText refills from it. CreateWindow makes the field, hooks WndProc and sends the
 * limit; CreateFont must also succeed before anything is drawn. Draw and DrawPlain both end in
 * DrawText, which builds the visible string with composition, mask and caret and reports its place
 * to the input method.
 */
#include "app/EditBox.h"

#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/InputManager.h"
#include "platform/GfxDevice.h"
#include "platform/Ime.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr int kLineHeight = 15;
constexpr int kPasswordCharWidth = 15;
constexpr int kCharWidth = 20;

// The own guild's name from the guild records, empty when not known.
std::string OwnGuildName() {
    return g_GuildManager.GuildName(g_GuildManager.FindGuild(g_Pc.m_MyEntry.nGuild));
}

} // namespace

CEditBox::CEditBox() = default;

CEditBox::~CEditBox() {
    RestoreWndProc();
}

bool CEditBox::WndProc(plat::EditMessage message, uint32_t code) {
    // The input method's messages are logged by name only: the box may hold
    // a password.
    using M = plat::EditMessage;
    static constexpr const char* kNotifyNames[] = {"\nIMN_CLOSESTATUSWINDOW",
                                                   "\nIMN_OPENSTATUSWINDOW",
                                                   "\nIMN_CHANGECANDIDATE",
                                                   "\nIMN_CLOSECANDIDATE",
                                                   "\nIMN_OPENCANDIDATE",
                                                   "\nIMN_SETCONVERSIONMODE",
                                                   "\nIMN_SETSENTENCEMODE",
                                                   "\nIMN_SETOPENSTATUS",
                                                   "\nIMN_SETCANDIDATEPOS",
                                                   "\nIMN_SETCOMPOSITIONFONT",
                                                   "\nIMN_SETCOMPOSITIONWINDOW",
                                                   "\nIMN_SETSTATUSWINDOWPOS",
                                                   "\nIMN_GUIDELINE",
                                                   "\nIMN_PRIVATE"};
    const char* name = nullptr;
    switch (message) {
    case M::Char:
        // Tab moves the focus at once, so text typed after it goes to the
        // box it moved to.
        if (code == '\t')
            g_InterfaceManager.OnEditBoxTab();
        // True marks the character as taken, so it does not enter the text; 27 is Escape.
        return code == '\t' || code == '\r' || code == 27 || code == '%';
    case M::ImeStartComposition:
        name = "\nWM_IME_STARTCOMPOSITION";
        break;
    case M::ImeEndComposition:
        name = "\nWM_IME_ENDCOMPOSITION";
        break;
    case M::ImeComposition:
        name = "\nWM_IME_COMPOSITION";
        break;
    case M::ImeSetContext:
        name = "\nWM_IME_SETCONTEXT";
        break;
    case M::ImeControl:
        name = "\nWM_IME_CONTROL";
        break;
    case M::ImeCompositionFull:
        name = "\nWM_IME_COMPOSITIONFULL";
        break;
    case M::ImeSelect:
        name = "\nWM_IME_SELECT";
        break;
    case M::ImeChar:
        name = "\nWM_IME_CHAR";
        break;
    case M::ImeKeyDown:
        name = "\nWM_IME_KEYDOWN";
        break;
    case M::ImeKeyUp:
        name = "\nWM_IME_KEYUP";
        break;
    case M::ImeNotify:
        // Codes start at 1 and the table at 0: code 1 logs the first name, code 14 the last, and
        // other codes log nothing.
        if (code >= 1 && code <= std::size(kNotifyNames))
            name = kNotifyNames[code - 1];
        break;
    }
    if (name != nullptr)
        g_DebugConsole.Log("%s", name);
    return false;
}

void CEditBox::CreateWindow(bool bDigitsOnly) {
    m_hWnd = std::make_unique<plat::ImeEditField>(bDigitsOnly);
    m_hWnd->SetHook(&CEditBox::WndProc);
    m_bFocus = 0;
    m_GdiFont = BoxFont();
    // A new field does not know the box's limit yet, so one set before this call is sent again
    // here.
    SendLimit(m_nLimit);
}

plat::FontDesc CEditBox::BoxFont() {
    const char* face = g_App.m_szFontFace[0];
    return {face[0] != '\0' ? std::string(face) : plat::Cp949FromUtf8("돋움체"), 12, plat::kFontNormal};
}

void CEditBox::Create(int nIndex) {
    CreateWindow(nIndex >= kFirstDigitsBox && nIndex <= kLastDigitsBox);
}

plat::HResult CEditBox::CreateFont(plat::GfxDevice* pDevice) {
    if (pDevice == nullptr)
        return plat::kFail;
    // Covers a box whose font is made before CreateWindow has set the face.
    if (m_GdiFont.face.empty())
        m_GdiFont = {plat::Cp949FromUtf8("돋움체"), 12, plat::kFontNormal};
    // The old font is replaced even on failure; DrawText then draws nothing.
    m_pFont = pDevice->CreateFont(m_GdiFont);
    return m_pFont ? plat::kOk : plat::kFail;
}

void CEditBox::ReleaseFont() {
    m_pFont.reset();
}

int CEditBox::TextCapacity() const {
    // One byte is kept for the terminating zero: limit 50 gives 49, limit 100 is held to the
    // buffer and gives 51, limit 0 gives 0.
    return std::max(0, std::min(m_nLimit, kTextSize) - 1);
}

void CEditBox::SendLimit(int nLimit) {
    // With limit 10 the field gets 9, so typing stops where GetText would cut.
    if (m_hWnd)
        m_hWnd->SetLimit(std::clamp(nLimit, 0, TextCapacity()));
}

void CEditBox::SetLimit(int nLimit, bool bClear) {
    m_nLimit = nLimit;
    // Limit 50 gives 24 double-byte characters, as 49 bytes hold 24 pairs.
    m_nHalfLimit = (nLimit - 1) / 2;
    if (bClear)
        ClearText();
    SendLimit(nLimit);
}

char* CEditBox::GetText() {
    // Whatever the buffer held is lost, text from StoreText included; without a field the result
    // is empty.
    std::memset(m_szText, 0, sizeof(m_szText));
    if (m_hWnd)
        m_hWnd->GetText(m_szText, std::min(m_nLimit, kTextSize));
    return m_szText;
}

void CEditBox::SetText(const char* pszText) {
    const std::string_view text = pszText != nullptr ? pszText : "";
    const size_t n = plat::Cp949CutLength(text, kSetTextMax);
    std::memcpy(m_szText, text.data(), n);
    m_szText[n] = '\0';
    if (m_hWnd)
        m_hWnd->SetText(std::string_view(m_szText, n));
}

void CEditBox::ClearText() {
    if (m_hWnd)
        m_hWnd->SetText({});
}

void CEditBox::AppendText(const char* pszText) {
    if (pszText == nullptr)
        return;
    // Appended to what the box holds now, typing since the last read included.
    GetText();
    const size_t len = std::strlen(m_szText), add = std::strlen(pszText);
    // All or nothing: at limit 50, 45 bytes plus 4 fit, while 45 plus 5 leaves the box unchanged.
    if (len + add > static_cast<size_t>(TextCapacity()))
        return;
    std::memcpy(m_szText + len, pszText, add + 1);
    SetText(m_szText);
}

int CEditBox::StoreText(const char* pszText) {
    const std::string_view text = pszText != nullptr ? pszText : "";
    // The field is not touched, so the text lasts only until the next GetText. The bound is the
    // whole buffer less the zero, 51 bytes, not the box's limit.
    const size_t n = plat::Cp949CutLength(text, sizeof(m_szText) - 1);
    std::memcpy(m_szText, text.data(), n);
    m_szText[n] = '\0';
    return static_cast<int>(n) + 1;
}

void CEditBox::SetFocus() {
    // Comes before the flag is set, so that this box is the one left with the focus.
    g_InterfaceManager.ClearEditBoxFocus();
    m_bFocus = 1;
    g_Input.SetFocusWindow(m_hWnd.get());
}

void CEditBox::RestoreWndProc() {
    if (m_hWnd)
        m_hWnd->SetHook(nullptr);
}

std::string CEditBox::DisplayText(std::string_view text, bool bCaret, bool bMask) const {
    std::string shown(text);
    size_t caret = shown.size();
    if (m_hWnd) {
        // Bounded by the text's length, since inserting past the end of a string throws.
        caret = std::min(m_hWnd->Caret(), shown.size());
        // The composition shows where it will enter, while it would fit.
        const std::string& composition = m_hWnd->Composition();
        // Compared in bytes: with a field limit of 49, a 2-byte composition shows after 47 bytes
        // of text but not after 48.
        if (!composition.empty() &&
            text.size() + composition.size() <= static_cast<size_t>(m_hWnd->Limit())) {
            shown.insert(caret, composition);
            caret += composition.size();
        }
    }
    // Masking comes after the composition, so that is hidden too, and before the caret, so the bar
    // stays visible: "abcd" with the caret at 2 becomes "**|**".
    if (bMask)
        std::fill(shown.begin(), shown.end(), '*');
    if (bCaret)
        shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(caret), '|');
    return shown;
}

void CEditBox::PlaceCandidates(int x, int y, int nWidth) const {
    // Several boxes may be drawn in a frame; only the focused one may set the rectangle.
    if (m_hWnd && m_hWnd->HasFocus())
        plat::SetTextInputRect({x, y, x + nWidth, y + kLineHeight});
}

int CEditBox::DrawText(int x, int y, uint32_t colour, int nMode, bool bGuildName, int nCharWidth) {
    if (nMode == kModeRememberFocus)
        m_bFocusAtDraw = m_bFocus;
    std::string shown;
    // The guild name stands in for the typed text, which stays in the field unread. The field's
    // caret position does not apply to it, so the bar goes at the end.
    if (bGuildName && g_InterfaceManager.m_bShowGuildName) {
        shown = OwnGuildName();
        if (nMode == kModePassword)
            std::fill(shown.begin(), shown.end(), '*');
        if (m_bFocus)
            shown += '|';
    } else {
        shown = DisplayText(GetText(), m_bFocus != 0, nMode == kModePassword);
    }
    if (!m_pFont)
        return 0;
    // Counts bytes, caret included: 5 bytes at 15 pixels make 75. A double-byte character
    // therefore gets two widths.
    const int nWidth = nCharWidth * static_cast<int>(shown.size());
    PlaceCandidates(x, y, nWidth);
    m_pFont->Begin();
    m_pFont->DrawText(shown, {x, y, x + nWidth, y + kLineHeight}, plat::kTextLeft | plat::kTextNoPrefix,
                      colour);
    m_pFont->End();
    return 0;
}

int CEditBox::Draw(int x, int y, uint32_t colour, int nMode) {
    // The width per character sets only the size of the rectangle for the text and the input
    // method, not the font's size.
    return DrawText(x, y, colour, nMode, true, nMode == kModePassword ? kPasswordCharWidth : kCharWidth);
}

int CEditBox::DrawPlain(int x, int y, uint32_t colour, int nMode) {
    return DrawText(x, y, colour, nMode, false, kPasswordCharWidth);
}
