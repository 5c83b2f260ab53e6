#include "app/NoticeEditBox.h"

#include <cstring>

CNoticeEditBox::CNoticeEditBox() = default;
CNoticeEditBox::~CNoticeEditBox() = default;

int CNoticeEditBox::TextCapacity() const {
    return kNoticeLimit;
}

char* CNoticeEditBox::GetText() {
    std::memset(m_szNoticeText, 0, sizeof(m_szNoticeText));
    if (m_hWnd)
        m_hWnd->GetText(m_szNoticeText, sizeof(m_szNoticeText));
    return m_szNoticeText;
}

void CNoticeEditBox::SetText(const char* pszText) {
    if (m_hWnd)
        m_hWnd->SetText(pszText != nullptr ? pszText : "");
}

int CNoticeEditBox::DrawWrapped(int x, int y, uint32_t colour, const char* pszText) {
    SendLimit(kNoticeLimit);
    m_nHalfLimit = kNoticeLimit;
    std::string shown;
    if (pszText != nullptr) {
        // The whole notice becomes the box's text (set again only when it
        // changed, so that the caret stays where it is).
        if (m_hWnd && m_hWnd->Text() != pszText)
            SetText(pszText);
        shown = pszText;
    } else {
        shown = DisplayText(GetText(), m_bFocus != 0, false);
    }
    DrawLines(x, y, colour, shown, kNoticeLineBytes, kNoticeMaxLines, kNoticeLineWidth);
    return 0;
}
