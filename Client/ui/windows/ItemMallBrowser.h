#pragma once

// The item mall's page addresses.
// TODO: the item mall; until then no address is known.
class CItemMallBrowser {
public:
    // Reads the page addresses of "Etc\\url.dat" once.
    void LoadLinks(const char* pszGameDir, void* hMainWnd);
};

extern CItemMallBrowser g_ItemMallBrowser;
