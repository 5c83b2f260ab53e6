#pragma once

#include "app/MultiLineEditBox.h"

// The guild notice box: 127 bytes, drawn as at most 5 lines of 35 bytes.
class CNoticeEditBox : public CMultiLineEditBox {
public:
    static constexpr int kNoticeTextSize = 128;
    static constexpr int kNoticeLimit = kNoticeTextSize - 1;
    static constexpr int kNoticeLineWidth = 250;
    static constexpr int kNoticeLineBytes = 35;
    static constexpr int kNoticeMaxLines = 5;

    CNoticeEditBox();
    ~CNoticeEditBox() override;

    char* GetText() override;
    // Sets the box's text (at most 127 bytes are read back).
    void SetText(const char* pszText);
    // Draws the given text (which also becomes the box's text), or (null) the
    // box's text with the caret, as at most 5 lines of at most 35 bytes.
    // Returns 0.
    int DrawWrapped(int x, int y, uint32_t colour, const char* pszText);

    char m_szNoticeText[kNoticeTextSize] = {};

protected:
    int TextCapacity() const override;
};
