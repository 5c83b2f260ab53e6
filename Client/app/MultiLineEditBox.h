#pragma once

#include "app/EditBox.h"

#include <string>
#include <string_view>

// A text box for long texts (700 bytes), drawn as wrapped lines.
class CMultiLineEditBox : public CEditBox {
public:
    static constexpr int kMultiTextSize = 700;
    static constexpr int kLineWidth = 502; // pixels of a drawn line
    static constexpr int kLineBytes = 40;
    static constexpr int kMaxLines = 12;

    CMultiLineEditBox();
    ~CMultiLineEditBox() override;

    using CEditBox::Create;
    using CEditBox::Draw;

    char* GetText() override;
    void AppendText(const char* pszText) override;
    int StoreText(const char* pszText) override;

    // Draws the given text, or (null) the box's text with the caret, as at
    // most 12 lines of at most 40 bytes. Returns 0.
    virtual int Draw(int x, int y, uint32_t colour, const char* pszText);
    // Cuts the line that starts at pos: one space at its start is skipped;
    // it ends at a carriage return (skipped with a line feed after it) or
    // after maxBytes, one less when that would split a double-byte
    // character. Returns where the next line starts.
    static size_t CopyLine(std::string_view text, size_t pos, size_t maxBytes, std::string& line);
    // Makes the box's field (typing stops at the limit like the other boxes).
    virtual void Create();

    char m_szMultiText[kMultiTextSize] = {};

protected:
    int TextCapacity() const override;
    // Draws the text as wrapped lines.
    void DrawLines(int x, int y, uint32_t colour, std::string_view text, size_t maxBytes, int nMaxLines,
                   int nLineWidth);
};
