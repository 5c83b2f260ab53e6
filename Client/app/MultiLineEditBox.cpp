/*
 * Keeps a long text in a window field and draws it as wrapped lines. The field holds the live
 * text: GetText copies it into m_szMultiText, and AppendText builds on that copy before writing it
 * back. DrawLines asks CopyLine for one line after another until the text or the line allowance
 * runs out.
 */
#include "app/MultiLineEditBox.h"

#include "platform/GfxFont.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kLineHeight = 15;

} // namespace

CMultiLineEditBox::CMultiLineEditBox() {
    m_nLimit = kMultiTextSize;
    m_nHalfLimit = (kMultiTextSize - 1) / 2;
}

CMultiLineEditBox::~CMultiLineEditBox() = default;

void CMultiLineEditBox::Create() {
    CreateWindow(false);
}

int CMultiLineEditBox::TextCapacity() const {
    // One byte is kept for the terminating zero: the default limit of 700 gives 699, and a limit
    // of 0 gives 0 instead of -1.
    return std::max(0, std::min(m_nLimit, kMultiTextSize) - 1);
}

char* CMultiLineEditBox::GetText() {
    std::memset(m_szMultiText, 0, sizeof(m_szMultiText));
    if (m_hWnd)
        m_hWnd->GetText(m_szMultiText, std::min(m_nLimit, kMultiTextSize));
    return m_szMultiText;
}

void CMultiLineEditBox::AppendText(const char* pszText) {
    if (pszText == nullptr)
        return;
    GetText();
    const size_t len = std::strlen(m_szMultiText), add = std::strlen(pszText);
    // All or nothing: 690 bytes plus 10 exceed 699, so the addition is left out whole, not cut.
    if (len + add > static_cast<size_t>(TextCapacity()))
        return;
    std::memcpy(m_szMultiText + len, pszText, add + 1);
    if (m_hWnd)
        m_hWnd->SetText(m_szMultiText);
}

// Fills only the buffer, not the field, so the next GetText replaces it. The result counts the
// terminating zero: "abc" returns 4, null returns 1.
int CMultiLineEditBox::StoreText(const char* pszText) {
    const std::string_view text = pszText != nullptr ? pszText : "";
    const size_t n = plat::Cp949CutLength(text, sizeof(m_szMultiText) - 1);
    std::memcpy(m_szMultiText, text.data(), n);
    m_szMultiText[n] = '\0';
    return static_cast<int>(n) + 1;
}

size_t CMultiLineEditBox::CopyLine(std::string_view text, size_t pos, size_t maxBytes, std::string& line) {
    if (pos < text.size() && text[pos] == ' ')
        ++pos;
    // Clamping matters because substr throws when the position lies past the end.
    const std::string_view rest = text.substr(std::min(pos, text.size()));
    size_t n = 0;
    while (n < maxBytes && n < rest.size() && rest[n] != '\r')
        ++n;
    // A carriage return right at maxBytes still ends this line, so 40 full bytes followed by a
    // break do not produce an extra empty line.
    if (n < rest.size() && rest[n] == '\r') {
        line.assign(rest.substr(0, n));
        // Only a line feed goes with the carriage return: skipping any other
        // byte could cut a double-byte character in two.
        size_t next = n + 1;
        if (next < rest.size() && rest[next] == '\n')
            ++next;
        return pos + next;
    }
    if (n == maxBytes)
        n = plat::Cp949CutLength(rest, maxBytes);
    line.assign(rest.substr(0, n));
    return pos + n;
}

void CMultiLineEditBox::DrawLines(int x, int y, uint32_t colour, std::string_view text, size_t maxBytes,
                                  int nMaxLines, int nLineWidth) {
    if (!m_pFont)
        return;
    PlaceCandidates(x, y, nLineWidth);
    m_pFont->Begin();
    std::string line;
    size_t pos = 0;
    for (int i = 0; i < nMaxLines && pos < text.size(); ++i) {
        pos = CopyLine(text, pos, maxBytes, line);
        const int top = y + kLineHeight * i;
        m_pFont->DrawText(line, {x, top, x + nLineWidth, top + kLineHeight},
                          plat::kTextLeft | plat::kTextNoPrefix, colour);
    }
    m_pFont->End();
}

int CMultiLineEditBox::Draw(int x, int y, uint32_t colour, const char* pszText) {
    const std::string shown =
        pszText != nullptr ? std::string(pszText) : DisplayText(GetText(), m_bFocus != 0, false);
    DrawLines(x, y, colour, shown, kLineBytes, kMaxLines, kLineWidth);
    return 0;
}
