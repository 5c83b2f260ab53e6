#pragma once

#include <cstdint>

class CPackFile;

namespace plat {
class GfxFont;
class GfxSprite;
class GfxTexture;
} // namespace plat

// The hover help of the interface's controls: a popup near the mouse with a
// title and a wrapped explanation, read from "Interface\\ItfExplan.dat". The
// popup appears from the second frame the mouse rests on a control with an
// entry and goes when it leaves. Its picture is the interface's
// "interface\\tex\\ExplanTex.tga".
class CControlHelp {
public:
    static constexpr int kEntries = 64;
    static constexpr int kTitleSize = 128; // at most 127 bytes and the terminator
    static constexpr int kInfoSize = 512;  // at most 511 bytes and the terminator
    static constexpr int kInfoLineBytes = 30;
    static constexpr int kMaxInfoLines = 10;

    struct HelpEntry {
        int nWindow = -1; // -1: the entry is free
        int nControl = -1;
        char szTitle[kTitleSize] = {};
        char szInfo[kInfoSize] = {};
    };

    CControlHelp();
    ~CControlHelp();
    CControlHelp(const CControlHelp&) = delete;
    CControlHelp& operator=(const CControlHelp&) = delete;

    void Reset();
    // Reads the entries and checks the picture; true once loaded (later calls
    // return true at once). A missing file or picture leaves it unloaded.
    bool Load();
    // Fills the entries from the help file; false when the file is missing.
    bool ReadEntries();
    // Called every frame with the hovered window and control (-1 none);
    // returns the entry shown or -1.
    int OnHover(int nWindow, int nControl);
    // The popup size of an entry.
    void CalcSize(int nEntry);
    // Draws the popup of the current entry (in the world only).
    void Render(plat::GfxSprite* pSprite, plat::GfxFont* pFont);
    void ClearHover();

    bool IsLoaded() const { return m_bLoaded != 0; }
    int CurrentEntry() const { return m_nCurrent; }
    const HelpEntry& Entry(int n) const { return m_Entries[n]; }
    float PopupX() const { return m_fX; }
    float PopupY() const { return m_fY; }
    float PopupWidth() const { return m_fWidth; }
    float PopupHeight() const { return m_fHeight; }

    // The help picture (the interface's), null when none is loaded.
    static plat::GfxTexture* Texture();

private:
    void ReadFile(CPackFile& file);
    void DrawInfo(plat::GfxFont& font, const char* pszInfo) const;

    int m_bLoaded = 0;
    int m_nCurrent = -1;
    HelpEntry m_Entries[kEntries];
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    uint32_t m_dwHoverStart = 0;
    uint32_t m_dwHoverCopy = 0;
    int m_nHoverWindow = -1;
    int m_nHoverControl = -1;
};

extern CControlHelp g_ControlHelp;

namespace helptext {
// Bytes of the next wrapped line of at most nWidth bytes from p (after the
// skipped blank, see LineStart): nWidth - 1 when nWidth would cut a two-byte
// character, less at the text's end.
int LineLength(const char* p, int nWidth);
// p past one leading blank (only a blank is skipped).
inline const char* LineStart(const char* p) {
    return *p == ' ' ? p + 1 : p;
}
} // namespace helptext
