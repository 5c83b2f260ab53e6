#pragma once

// A text input box of the interface.
// TODO: the box's input window, its font and drawing; until then it only
// keeps its text.
class CEditBox {
public:
    static constexpr int kTextSize = 52;

    // The box's text (at most kTextSize - 1 bytes).
    const char* GetText() const { return m_szText; }
    // Keeps at most 49 bytes of the text.
    void SetText(const char* pszText);
    void ClearText() { m_szText[0] = '\0'; }

private:
    char m_szText[kTextSize] = {};
};
