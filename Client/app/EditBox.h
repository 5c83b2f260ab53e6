#pragma once

#include "platform/ImeEditField.h"
#include "platform/Result.h"
#include "platform/TextFont.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {
class GfxDevice;
class GfxFont;
} // namespace plat

// A text input box: a hidden text field that takes typed text while it has
// the keyboard focus (the input method's Hangul included), and a font that
// draws its text where the interface wants it. The limit counts bytes; the
// box keeps at most limit - 1 of them, which is what GetText gives back.
class CEditBox {
public:
    static constexpr int kTextSize = 52;
    static constexpr int kDefaultLimit = 50;
    static constexpr int kSetTextMax = 49; // SetText keeps this many bytes
    // Boxes 14 and 15 take digits only.
    static constexpr int kFirstDigitsBox = 14;
    static constexpr int kLastDigitsBox = 15;
    // Draw modes.
    static constexpr int kModePassword = 1;
    static constexpr int kModeRememberFocus = 3;

    CEditBox();
    virtual ~CEditBox();
    CEditBox(const CEditBox&) = delete;
    CEditBox& operator=(const CEditBox&) = delete;

    // Draws the text at (x, y) in the colour: mode 1 as one "*" a byte, the
    // caret "|" when the box has the focus. Returns 0.
    virtual int Draw(int x, int y, uint32_t colour, int nMode);
    // The box's text, at most limit - 1 bytes.
    virtual char* GetText();
    // Appends the text when the result stays below the limit.
    virtual void AppendText(const char* pszText);
    // Puts the text into the text buffer only; returns its length + 1.
    virtual int StoreText(const char* pszText);
    // Makes the box's field (digits only for boxes 14 and 15).
    virtual void Create(int nIndex);
    // The keyboard goes to this box; its focus flag alone is set.
    virtual void SetFocus();

    // The face of the text boxes: the application's first face, 12 pixels high.
    static plat::FontDesc BoxFont();
    // The font the box draws with; kFail when it cannot be made.
    plat::HResult CreateFont(plat::GfxDevice* pDevice);
    void ReleaseFont();
    // Sets the limit (and the half limit), emptying the text when bClear.
    void SetLimit(int nLimit, bool bClear);
    // Sets the text (at most 49 bytes) and puts the caret after it.
    void SetText(const char* pszText);
    void ClearText();
    // The box's window procedure no longer sees its messages.
    void RestoreWndProc();
    // Draw without the guild name, 15 pixels a character in every mode.
    int DrawPlain(int x, int y, uint32_t colour, int nMode);

    // Every box's window procedure: takes Tab, Enter, Escape and "%" (they
    // act through the hotkeys instead) and logs the input method's messages.
    static bool WndProc(plat::EditMessage message, uint32_t code);

    std::unique_ptr<plat::ImeEditField> m_hWnd; // the box's window
    plat::FontDesc m_GdiFont;                   // the face, 12 pixels high
    std::unique_ptr<plat::GfxFont> m_pFont;
    uint8_t m_bFocus = 0;       // the box has the keyboard focus; drawn with a caret
    uint8_t m_bFocusAtDraw = 0; // the focus flag when last drawn in mode 3
    int m_nLimit = kDefaultLimit;
    int m_nHalfLimit = (kDefaultLimit - 1) / 2; // double-byte characters that fit
    char m_szText[kTextSize] = {};

protected:
    // The most bytes GetText gives back; typing stops there.
    virtual int TextCapacity() const;
    // Tells the field the limit for typing (bounded by TextCapacity).
    void SendLimit(int nLimit);
    // Makes the field and sets the font face.
    void CreateWindow(bool bDigitsOnly);
    // The text as drawn: the composition at the caret, every byte a "*"
    // when bMask, then "|" at the caret when bCaret.
    std::string DisplayText(std::string_view text, bool bCaret, bool bMask) const;
    // The box's field tells the input method where the text is.
    void PlaceCandidates(int x, int y, int nWidth) const;

private:
    int DrawText(int x, int y, uint32_t colour, int nMode, bool bGuildName, int nCharWidth);
};
