#pragma once

#include "platform/GfxTexture.h"

#include <cstdint>
#include <memory>

class CPackFile;

namespace plat {
class GfxFont;
class GfxSprite;
} // namespace plat

// The guide for new players: a blinking button in the lower left corner
// that opens a box of five short notes for the own level (up to level 30).
// The notes come from a file chosen by the own class, one block of six lines
// per level after a title line.
class CGuide {
public:
    static constexpr int kNoteSize = 2048; // at most 2047 bytes and the terminator
    static constexpr int kSlots = 5;
    static constexpr int kLastLevel = 30;
    static constexpr int kNoteLineBytes = 64;

    enum BoxState : uint8_t { kHidden = 0, kButton = 1, kOpen = 2 };

    // The guide picture "Etc\\Guide\\0000.tex"; enabled once it loaded.
    void LoadImages();
    // The notes of the level for the own class; nothing above level 30 and
    // nothing new for the level read last.
    void LoadLevelNotes(int nLevel, int nClass);
    // Reads the level's notes from an open notes file.
    void ReadLevelNotes(CPackFile& file, int nLevel);
    // The button blinks again for the level.
    void ResetNoticeBox(int nLevel);
    void ToggleNoticeBox();
    int GetBoxState() const { return m_byBoxState; }
    void CloseNoticeBox();
    // Called beside LoadLevelNotes; nothing to do.
    void OnLevelChange(const char* pszFolder, int nClass);
    void Render(plat::GfxSprite* pSprite, plat::GfxFont* pFont);
    // A mouse event (nClick 1: a new press); true when it hit the button or
    // the close button and was used.
    bool HandleMouse(int nClick);

    // The notes file of a class.
    static const char* NotesFile(int nClass);

    uint8_t m_bEnabled = 0;
    uint8_t m_byBoxState = kHidden;
    uint8_t m_bButtonHover = 0;
    uint8_t m_bCloseHover = 0;
    uint32_t m_dwNextBlink = 0;
    uint8_t m_byBlinkPhase = 0;
    std::unique_ptr<plat::GfxTexture> m_pImage;
    int m_nImageInUse = 0;
    int m_nEntry = 0; // level - 1
    float m_fDrawX = 0.0f;
    float m_fDrawY = 0.0f;
    char m_szNotes[kSlots][kNoteSize] = {};
    int m_nNotesLevel = kLastLevel + 1; // none read yet
    char m_szTitle[kNoteSize] = {};

private:
    void DrawPiece(plat::GfxSprite& sprite, int left, int top, int right, int bottom, float x, float y,
                   float fScaleX = 1.0f, float fScaleY = 1.0f);
    void DrawBox(plat::GfxSprite& sprite);
    void DrawNotes(plat::GfxFont& font);
};

extern CGuide g_Guide;
