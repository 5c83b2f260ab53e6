#include "ui/windows/ItemMallBrowser.h"

#include "app/Placeholder.h"

void CItemMallBrowser::LoadLinks(const char* /*pszGameDir*/, void* /*hMainWnd*/) {
    // TODO: the item mall's page addresses (the item mall is not built yet).
    PlaceholderCall("CItemMallBrowser::LoadLinks()");
}
