#pragma once

#include "platform/Ime.h"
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

// A text input that does the input method's work itself: it takes the
// composition and result strings of the input method, keeps its own text
// (code page 949, at most 50 bytes) and edits double-byte text itself. The
// desktop's input method shows its own candidate window.
class CImeTextInput : public plat::ImeTextSink {
public:
    static constexpr int kTextSize = 50;
    static constexpr int kCompositionSize = 30;
    static constexpr int kDisplaySize = 80;
    static constexpr int kDefaultLimit = 50;
    static constexpr int kModePassword = 1;

    CImeTextInput();
    ~CImeTextInput() override;
    CImeTextInput(const CImeTextInput&) = delete;
    CImeTextInput& operator=(const CImeTextInput&) = delete;

    // The input method's result string: entered character by character.
    virtual void OnResultString(std::string_view text);
    // The composition string (empty: none). One that would not fit the limit
    // after the text is refused.
    virtual void OnCompositionString(std::string_view text);
    // The current candidate character (at most 2 bytes).
    virtual void SetCandidateText(std::string_view text);
    virtual void OnNotify() {}
    // Enters the text character by character, as typed.
    virtual void AppendText(std::string_view text);

    // Takes the keyboard and the input method (the face of the
    // application's first font); Detach gives them back.
    void Attach();
    void Detach();
    bool HasFocus() const;

    // A typed character: a byte, or a double-byte character as lead << 8 |
    // trail. Codes 3, 7, 9, 13, 24 and 26 do nothing; 8 and 27 remove the
    // last character (both bytes of a double-byte one).
    void OnChar(uint32_t code);

    // The text, then the composition while one is in progress and it fits.
    const std::string& GetDisplayText();
    const std::string& GetText() const { return m_strText; }
    const std::string& GetComposition() const { return m_strComposition; }
    const std::string& GetCandidate() const { return m_strCandidate; }
    int GetDoubleByteCount() const { return m_nDoubleByteCount; }

    // The limit (at most the 50 bytes of the text) and half of limit - 1,
    // emptying the text when bClear.
    void SetLimit(int nLimit, bool bClear);
    int GetLimit() const { return m_nLimit; }
    int GetHalfLimit() const { return m_nHalfLimit; }
    void Clear();

    // The font the text is drawn with; kFail when it cannot be made.
    plat::HResult CreateFont(plat::GfxDevice* pDevice);
    void ReleaseFont();
    // Draws the display text at (x, y): mode 1 as one "*" a byte, the caret
    // "|" while it has the focus, 15 pixels a character. Returns 0.
    int Draw(int x, int y, uint32_t colour, int nMode);

    uint8_t m_bCleared = 0; // the text was emptied by Clear

    // plat::ImeTextSink
    void OnImeComposition(std::string_view text) override { OnCompositionString(text); }
    void OnImeResult(std::string_view text) override { OnResultString(text); }
    void OnImeChar(uint32_t code) override { OnChar(code); }

private:
    // What the next byte with the high bit set is.
    enum class ByteState { Lead, Trail, DroppedTrail };

    void Append(std::string_view bytes);

    std::string m_strText;
    std::string m_strComposition;
    std::string m_strDisplay;
    std::string m_strCandidate;
    int m_nLimit = kDefaultLimit;
    int m_nHalfLimit = (kDefaultLimit - 1) / 2;
    int m_nDoubleByteCount = 0;
    ByteState m_ByteState = ByteState::Lead;
    plat::FontDesc m_GdiFont;
    std::unique_ptr<plat::GfxFont> m_pFont;
};
