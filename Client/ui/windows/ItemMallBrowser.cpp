#include "ui/windows/ItemMallBrowser.h"

#include "app/Placeholder.h"

void CItemMallBrowser::LoadLinks(const char* /*pszGameDir*/, void* /*hMainWnd*/) {
    // TODO: the page addresses.
    PlaceholderCall("CItemMallBrowser::LoadLinks()");
}
