#include "app/EditBox.h"

#include <cstring>

void CEditBox::SetText(const char* pszText) {
    size_t len = pszText != nullptr ? strnlen(pszText, 49) : 0;
    std::memcpy(m_szText, pszText != nullptr ? pszText : "", len);
    m_szText[len] = '\0';
}
