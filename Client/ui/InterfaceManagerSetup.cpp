// The interface manager's construction, set-up and tear-down.
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/GuildSkin.h"
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/DebugConsole.h"
#include "app/GameOptions.h"
#include "app/RmwTable.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "platform/TextEncoding.h"
#include "ui/ListScrollBars.h"
#include "ui/windows/GuildUI.h"
#include "ui/windows/ItemIndexRecord.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Runs one step of the window creation and logs its text with the
// milliseconds it took (a UTF-8 text is logged as its code page 949 bytes).
template <class Step> void TimedStep(const char* pszUtf8Text, Step&& step) {
    const uint32_t dwStart = plat::TickCount();
    step();
    // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0 and
    // an end of 0x10 give 32 ms.
    g_DebugConsole.Log("%s (%d)", plat::Cp949Literal(pszUtf8Text).c_str(),
                       static_cast<int>(plat::TickCount() - dwStart));
}

} // namespace

CInterfaceManager::CInterfaceManager() {
    // The copy of the latest message 461 starts with its type.
    m_ListWindows.detail[0] = 461 & 0xFF;
    // 461 is 0x01CD, so the bytes are 0xCD and then 0x01, low byte first.
    m_ListWindows.detail[1] = 461 >> 8;
    std::memset(m_ServerList.slotMap, ServerList::kNoServer, sizeof(m_ServerList.slotMap));
    Reset();
}

// The final Reset also drops the background, explanation and mark textures, which are not in the
// list of releases above it.
CInterfaceManager::~CInterfaceManager() {
    ReleaseItemTable();
    m_hFont.reset();
    m_pFont.reset();
    m_pSprite.reset();
    for (auto& tex : m_pInvenTex)
        tex.reset();
    m_pChangedTex.reset();
    m_pChgExtTex.reset();
    m_pLoadingTex.reset();
    m_pMapNameTex.reset();
    m_pHammerTex.reset();
    m_pBackTex.reset();
    m_DigitCounters.Release();
    m_pGuildUI.reset();
    m_pGameOptions.reset();
    FreeCreateCharState();
    Reset();
}

// Assigning a fresh InterfaceState resets every field of that base at once. Fields outside it keep
// their values unless a line below sets them, so a new field of the manager itself needs its own
// line here. The constructor and the destructor both call this.
void CInterfaceManager::Reset() {
    static_cast<InterfaceState&>(*this) = InterfaceState{};
    m_Service = ServiceWindowState{};
    m_bSlotHoverEnabled = 1;
    m_nStorageMoney = 0;
    m_nNpcShopId = -1;
    m_dwChangedNoticeEnd = 0;
    m_pInterfaceMenu[5].m_Controls[64].m_bHidden = 1;
    m_pBackTexture.reset();
    m_pExplanTexture.reset();
    for (auto& tex : m_pMarkTextures)
        tex.reset();
}

// Needs the graphics device. Makes what the first screens use, with windows 0, 4 and 12;
// CreateInterface makes the others. A missing sprite or font ends it with kFail, and what was made
// before that stays.
plat::HResult CInterfaceManager::Init(const char* pszGameDir) {
    if (g_pDevice == nullptr)
        return plat::kFail;
    m_pSprite = g_pDevice->CreateSprite();
    if (!m_pSprite)
        return plat::kFail;
    m_pGuildUI = std::make_unique<CGuildUI>();
    m_HourTimer = CIntervalTimer(); // the hour counts from the first frame
    m_pScrollBars = std::make_unique<CListScrollBars>();
    m_pGameOptions = std::make_unique<CGameOptions>();
    m_pGameOptions->CopyFromSettings();
    m_pBackTexture = LoadPackTexture("interface\\tex\\img_bg.tga", plat::kImageFilterTriangle, 0xFF000000u);
    m_pExplanTexture = LoadPackTexture("interface\\tex\\ExplanTex.tga", plat::kImageFilterNone, 0xFF000001u);
    LoadGuildSkinBases();
    for (int n : {0, 4, 12})
        m_pInterfaceMenu[n].Create(pszGameDir, n);
    // Must follow the creation of window 12, whose controls it hides.
    HideMessageBox();

    const char* face = g_App.m_szFontFace[0];
    // An empty first font face falls back to Courier. The same description opens both the text
    // font and the device font.
    plat::FontDesc desc{face[0] != '\0' ? std::string(face) : std::string("Courier"), 12, plat::kFontNormal,
                        6, true};
    m_hFont = plat::TextFont::Open(desc);
    m_pFont = g_pDevice->CreateFont(desc);
    if (!m_pFont)
        return plat::kFail;
    m_NoticePanel.Init(g_pDevice);
    // The texts must be loaded before the horse loop, because Reset takes the default name from
    // them.
    LoadTextTables();
    // Empty own-horse entries take their default name from the texts.
    for (HorseInfo& horse : g_HorseList.m_Horse)
        if (horse.state == 255)
            horse.Reset();
    RememberAccountId(0);
    return plat::kOk;
}

// Makes the windows from 5 up first, then the item data, and windows 1, 2 and 3 after that. Each
// step is timed and logged on its own, which shows where a slow start spends its time.
void CInterfaceManager::CreateInterface(const char* pszGameDir) {
    TimedStep("\n m_pInterfaceMenu[i].Create(dir, i);", [&] {
        for (int n = 5; n < kWindowCount; ++n)
            m_pInterfaceMenu[n].Create(pszGameDir, n);
    });
    TimedStep("\n 창고창 준비", [&] {
        for (CWarehousePage& page : m_Warehouse)
            page = {};
        m_ServiceGrid = {};
    });
    TimedStep("\n Open_Item", [&] { Open_Item(pszGameDir); });
    TimedStep("\n 서버 인터페이스 준비", [&] { m_pInterfaceMenu[1].Create(pszGameDir, 1); });
    TimedStep("\n 캐릭터 인터페이스 준비", [&] { m_pInterfaceMenu[2].Create(pszGameDir, 2); });
    TimedStep("\n 캐릭터만들기 인터페이스", [&] { m_pInterfaceMenu[3].Create(pszGameDir, 3); });
    TimedStep("\n CreateLoadingTex", [&] { CreateLoadingTex(pszGameDir); });
    // Comes last, when the windows have been created.
    LayoutListScrollBars();
}

// Uses the same five windows as ReleaseLoginWindowTextures; the two lists must stay equal, or a
// window would be left without its first texture.
void CInterfaceManager::RecreateLoginWindows() {
    for (int n : {0, 1, 2, 18, 3})
        m_pInterfaceMenu[n].Create(g_App.m_szGameDir, n);
}

// Only the first texture of each window is dropped; the controls and other textures stay.
// RecreateLoginWindows builds the windows again.
void CInterfaceManager::ReleaseLoginWindowTextures() {
    for (int n : {0, 1, 2, 18, 3})
        m_pInterfaceMenu[n].m_Textures[0].m_pTexture.reset();
}

// Clears the item grids, loads the tables and then the pictures. Only a picture that does not load
// makes the result kFail.
plat::HResult CInterfaceManager::LoadInterfaceResources() {
    const char* pszGameDir = g_App.m_szGameDir;
    ClearInventoryPages();
    ClearNpcShopPages();
    m_BoosterSlots.ClearGrid();

    // Tables whose results do not stop the loading.
    m_UpgradeWindow.Load();
    m_Charm.LoadTable();
    m_CombatText.LoadTextures();
    m_DigitCounters.LoadTextures(pszGameDir);
    LoadLevelTable(pszGameDir);
    LoadRmwTable();
    LoadQuestList();
    LoadAutoBuffItems(pszGameDir);
    InitSlotCodeTables();

    // The pictures, up to the first that does not load.
    struct Picture {
        const char* pszPath;
        // A reference to the manager's own pointer, so the loop below stores each texture straight
        // into its member.
        std::unique_ptr<plat::GfxTexture>& texture;
    };
    const Picture pictures[] = {
        {"Interface\\Etc\\BlueInvenTex.tga", m_pInvenTex[0]},
        {"Interface\\Etc\\RedInvenTex.tga", m_pInvenTex[1]},
        {"Interface\\Etc\\GreenInvenTex.tga", m_pInvenTex[2]},
        {"Interface\\Etc\\chgext.tga", m_pChgExtTex},
        {"Interface\\Etc\\back.tga", m_pBackTex},
        {"Interface\\Etc\\hammer.tga", m_pHammerTex},
        {"Interface\\Etc\\changed.tga", m_pChangedTex},
    };
    for (const Picture& picture : pictures) {
        // The first missing picture ends the loading: those before it stay loaded, and those after
        // it and the edit box limit are not reached.
        picture.texture = LoadPackTexture(picture.pszPath, plat::kImageFilterTriangle, 0xFF000000u);
        if (!picture.texture)
            return plat::kFail;
    }

    m_EditBox[0].SetLimit(10, true);
    return plat::kOk;
}

// Each line holds a label and an item code separated by tabs; "Potion\t1234" stores 1234 and the
// label is dropped. Returns 0 when the file does not open or a line has no label, otherwise 1.
int CInterfaceManager::LoadAutoBuffItems(const char* /*pszGameDir*/) {
    // The zeros mark the end of the list for IsAutoBuffItem, so they must be in place even when
    // the file is missing.
    std::memset(m_AutoBuffItems, 0, sizeof(m_AutoBuffItems));
    CPackFile* pFile = g_FileManager.OpenDataFile("interface\\item\\AutoBuffItem.dat");
    if (pFile == nullptr)
        return 0;
    int result = 1;
    char line[513];
    // n grows only when a code is stored, so comment lines use up no entry. Reading stops at
    // kMaxAutoBuffItems, which keeps n inside the table.
    for (int n = 0; n < kMaxAutoBuffItems && pFile->ReadLine(line, 512) != nullptr;) {
        if (line[0] == '/' && line[1] == '/')
            continue;
        char* save = nullptr;
        const char* label = ::strtok_r(line, "\t\r\n", &save);
        // strtok_r finds no label in an empty line or one of separators only. Reading ends there,
        // the codes already stored remain, and the file is still closed below.
        if (label == nullptr) {
            result = 0;
            break;
        }
        const char* code = ::strtok_r(nullptr, "\t\r\n", &save);
        m_AutoBuffItems[n++] = code != nullptr ? std::atoi(code) : 0;
    }
    g_FileManager.CloseDataFile(pFile);
    return result;
}

// The first 0 ends the search, so item code 0 is never reported as a buff item. A full table has
// no 0 and is searched to its end.
bool CInterfaceManager::IsAutoBuffItem(int nItemCode) const {
    for (int32_t code : m_AutoBuffItems) {
        if (code == 0)
            return false;
        if (code == nItemCode)
            return true;
    }
    return false;
}

// Hides window 12 and each of its controls, then empties notice channels 0 to 4 and the queue, so
// no waiting notice appears afterwards. The controls' hidden flags are separate from m_bShown and
// must be cleared on their own.
void CInterfaceManager::HideMessageBox() {
    CInterfaceMenu& box = m_pInterfaceMenu[12];
    box.m_bShown = 0;
    for (MenuControl& c : box.m_Controls)
        c.m_bHidden = 1;
    for (int channel = 0; channel <= 4; ++channel)
        m_NoticePanel.ClearChannel(channel);
    m_NoticePanel.ClearQueue();
}

// Draws the message box first, then the notices and the banner text, so the later ones lie on top.
// Everything must stay between Begin and End of the sprite. Without a sprite nothing is drawn; the
// result is 0 either way.
int CInterfaceManager::RenderInterfaceOverlay() {
    if (!m_pSprite)
        return 0;
    m_pSprite->Begin();
    if (IsWindowShown(12))
        m_pInterfaceMenu[12].DrawControls(12);
    const MenuScreen screen = MenuScreen::ForSize(g_App.m_nResolutionIndex);
    // The panel gets the screen size, mouse position, sprite and font anew on every call, before
    // Draw uses them. The sprite and font remain owned by the manager.
    m_NoticePanel.SetScreen(screen.nWidth, screen.nHeight, screen.nSize);
    m_NoticePanel.SetMouse(m_ptMouse.x, m_ptMouse.y);
    m_NoticePanel.SetDrawing(m_pSprite.get(), m_pFont.get());
    m_NoticePanel.Draw(m_fFrameDelta);
    DrawBannerText(m_fFrameDelta);
    m_pSprite->End();
    return 0;
}

// Finds the topmost window and control under the point; both results are -1 when nothing is hit.
// The order built here must match the drawing order, or a click would reach a window hidden behind
// another.
void CInterfaceManager::FindHover(int x, int y, int& nWindow, int& nControl) {
    nWindow = -1;
    nControl = -1;
    // The windows in the order they are drawn: the last hit is the one on top.
    std::array<int, kWindowCount> order{};
    int nCount = 0;
    for (int n : {0, 1, 2, 3, 47, 18})
        if (IsWindowShown(n))
            order[static_cast<size_t>(nCount++)] = n;
    std::array<int, kWindowCount> stacked{};
    // The stacked windows lie between the fixed lower group and windows 15 and 12. Each window may
    // enter the order only once, since the array has room for kWindowCount entries.
    const int nStacked = StackedWindows(stacked);
    for (int i = 0; i < nStacked; ++i)
        order[static_cast<size_t>(nCount++)] = stacked[static_cast<size_t>(i)];
    for (int n : {15, 12})
        if (IsWindowShown(n))
            order[static_cast<size_t>(nCount++)] = n;
    // A later hit replaces an earlier one: if windows 2, 6 and 9 are tested in that order and all
    // are hit, the result is 9. A negative control means a miss and keeps the previous hit.
    for (int i = 0; i < nCount; ++i) {
        const int n = order[static_cast<size_t>(i)];
        const int c = m_pInterfaceMenu[n].HitTest(x, y, n);
        if (c >= 0 && nWindow != 12) {
            nWindow = n;
            nControl = c;
        }
    }
    // The inventory's items are drawn over its buttons: a click on one meets
    // the item, as it is seen.
    if (nWindow == 6 && IsInventoryItemDrawnAt(x, y))
        nControl = 16;
}
