#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace plat {
class GfxDevice;
class GfxFont;
class GfxSprite;
class GfxTexture;
class TextFont;
} // namespace plat

// One choice of a talk page. The text "NULL" marks an empty slot.
struct TalkOption {
    char szText[128] = {};
    int16_t nNextPage = -1; // -1 stays on the page
    int16_t nAction = -1;   // -1 none; 100..199 quest actions
    int16_t nParam = -1;
};

struct TalkPage {
    static constexpr int kOptionCount = 7;
    char szText[512] = {};
    uint8_t byLoadedOptions = 0; // the count of the file's ':' line
    uint8_t byShownOptions = 0;  // one more while a quest option is appended
    TalkOption Options[kOptionCount];
};

// A page of a quest talk file, merged behind the talk pages.
struct QuestTalkPage {
    char szText[512] = {};
    uint8_t byOptionCount = 0;
    TalkOption Options[5];
};

// Reads the talk pages of a "Npc\\npctalk.dat" image into pages (615 of
// them). A ':' line naming a page outside 0..614 is dropped with its 'T' and
// 'A' lines; option counts above 7 read 7 and 'A' lines after the seventh
// are ignored; texts are cut at 511 and 127 bytes on a character boundary; a
// missing number reads -1. Returns the highest page number plus one (1 for a
// file without pages).
int ReadTalkPages(std::string_view file, TalkPage* pages, int nPageCount);

// What a quest talk file gives besides its pages: the page count (the last
// ':' page plus one) and the accept and decline pages of its action-102
// option (-1 none).
struct QuestTalkResult {
    int nPageCount = 0;
    int nAcceptPage = -1;
    int nDeclinePage = -1;
};

// Reads a ".qtk" image into pages (13 of them, emptied first). A ':' line
// naming a page outside 0..12 is dropped with its lines; option counts above
// 5 read 5 and further 'A' lines are ignored; texts are cut at 511 and 127
// bytes on a character boundary; a missing next page or action reads -1.
// The accept and decline pages are talk page nTalkPages + n - 2, -1 when
// that lies outside the talk pages.
QuestTalkResult ReadQuestTalkPages(std::string_view file, QuestTalkPage* pages, int nTalkPages);

// True while the own character's PK value is below the limit; else system
// message 154 and false.
bool IsStandingBelow(int nLimit);

// The conversation window of the NPCs and its service menu.
class CNpcTalkWindow {
public:
    static constexpr int kPageCount = 615;
    static constexpr int kQuestPageCount = 13;
    static constexpr int kPortraitTextures = 17;
    static constexpr int kWidth = 514;
    static constexpr int kHeight = 276;
    static constexpr int kKindCount = 650; // rows of the NPC attribute table
    static constexpr int kExpandSize = 512;
    static constexpr int kWrapLines = 10;

    CNpcTalkWindow();
    ~CNpcTalkWindow();
    CNpcTalkWindow(const CNpcTalkWindow&) = delete;
    CNpcTalkWindow& operator=(const CNpcTalkWindow&) = delete;

    // Loading: the frame, portraits, sprite, font and position (1, 0 when the
    // frame texture or the sprite fails, kFail when the font cannot be made);
    // the talk pages (1, 0 when the file is missing).
    int CreateResources(plat::GfxDevice* pDevice);
    int LoadTalkData();
    // Before the device goes.
    void Release();

    // A click on the picked NPC of the map (its kind and unique id).
    void TalkToNpc(int nKind, int nUniqueId);
    // The first page by the NPC kind; false when the NPC does not talk.
    bool StartTalk(int nKind, int nUniqueId);
    void UpdateHover();
    void ChooseOption();
    bool IsMouseOver();
    void CloseOnClickOutside();
    void Close();
    // After a quest command: the accept (true) or decline page.
    void GoToPage(bool bAccepted);
    // Shows talk page n when it is a loaded page; else the shown page stays.
    void ShowTalkPage(int nPage);
    // The next page of option nAnswer of the shown page, -1 without one.
    int GetAnswerPage(int nAnswer) const;
    // True when the inventory holds the quest letter of the NPC kind.
    bool HasNpcQuestItem(int nKind) const;

    void RenderTalk();
    void RenderServiceMenu(plat::GfxTexture* pLabelTexture);
    // Wraps at nWidth bytes (10 lines) and draws from (x, y), 15 px apart.
    void WrapAndDrawText(const char* pszText, int nWidth, float x, float y, uint32_t dwColour);
    // Writes the text with its macros replaced (at most 511 bytes and a NUL)
    // into pszOut; 1 when a macro word was met.
    int ExpandMacros(const char* pszText, char* pszOut, bool bPageText) const;

    // The service menu: the server's answer to a service request (result 0
    // a shop, 1 a service of the kind), its end.
    void OnSM_272(uint8_t byResult, uint8_t byKind);
    void EndService();
    // List kinds draw their destinations in the conversation window, map
    // kinds mark them on the area map (window 13).
    static bool IsListKind(int nKind) { return nKind == 5 || (nKind >= 17 && nKind <= 21) || nKind >= 23; }
    // The options' actions and the quest talk files.
    void DoServiceAction(int nCode, int nParam);
    void DoQuestAction(int nCode);
    void LoadQuestTalk(int nQuest);
    void MergeQuestPages(int nState, bool bAddOption);

    // The texture of portrait sheet n (0..16), null when not loaded.
    plat::GfxTexture* PortraitTexture(int n) const;
    // The window's top-left corner.
    float X() const { return m_fX; }
    float Y() const { return m_fY; }
    // The window's sprite and font (the help popups draw with them too).
    plat::GfxSprite* Sprite() const { return m_pSprite.get(); }
    plat::GfxFont* Font() const { return m_pFont.get(); }

    TalkPage m_Pages[kPageCount];
    TalkPage* m_pCurrentPage = nullptr;
    QuestTalkPage m_QuestPages[kQuestPageCount];
    int m_nPageCount = 0;
    int m_nQuestPageCount = 0;
    int m_nQuestAcceptPage = -1;
    int m_nQuestDeclinePage = -1;
    uint8_t m_bQuestReport = 0; // quest action 103 sent its command
    uint8_t m_bKeepOpen = 0;    // a click outside leaves the window open
    int m_nNpcKind = -1;
    uint8_t m_byDungeon = 0; // 0..3 or 8

private:
    std::unique_ptr<plat::GfxTexture> m_pPortraits[kPortraitTextures];
    std::unique_ptr<plat::GfxTexture> m_pFrame;
    std::unique_ptr<plat::GfxFont> m_pFont;
    std::unique_ptr<plat::GfxSprite> m_pSprite;
    float m_fX = 143.0f;
    float m_fY = 156.0f;
    std::unique_ptr<plat::TextFont> m_hFont;

public:
    // Service menu (open flag, service kind, hovered line, close-button
    // hover, service NPC kind).
    uint8_t m_bServiceOpen = 0;
    int m_nServiceKind = -1; // -1 none
    int m_nServiceHover = -1;
    uint8_t m_bServiceCloseHover = 0;
    uint16_t m_wServiceNpcKind = 0;

    uint8_t m_bTalkOpen = 0;
    int m_nHoveredOption = -1;
    int m_nPortrait = 0;
    int m_nNpcKindIndex = 0;
    int m_nCurrentPageNumber = -1;
    uint8_t m_bCursorOver = 0; // set by IsMouseOver

private:
    // Appends one option to the shown page when it has room; the new option.
    TalkOption* AppendOption();
    void AddQuestLetter(int nKind);
    void DrawFrame(float x, float y);
    void DrawNamePlate(float x, float y);
    // The service menu's parts of the hover and the click; true when the
    // menu took them.
    bool UpdateServiceHover();
    bool ChooseServiceLine();
    void RenderServiceList(float x, float y);
    void RenderServiceMarkers(plat::GfxTexture* pLabelTexture);
    // The action table's rows that depend on the own character.
    void DoClassAction(int nCode);
    void DoHorseAction(int nCode);
    void DoGuildAction(int nCode);
    void ShowPageNumbered(int nPage);

    std::bitset<kPageCount> m_LongPageLogged; // pages whose text needed more lines
};

// The last NPC with a service: its kind and unique id.
extern int g_nLastServiceNpcKind;
extern int g_nLastServiceNpcId;

extern CNpcTalkWindow g_NpcTalk;
