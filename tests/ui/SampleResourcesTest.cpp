// The sample game folder's item tables, start-up tables and interface
// pictures: everything the window creation and the resource loading read
// is there and reads without an error.
#include "InterfaceResources.h"
#include "UiFixture.h"
#include "fixtures/SampleFolder.h"

#include "app/ClientApp.h"
#include "app/RmwTable.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "platform/Image.h"
#include "platform/Random.h"
#include "platform/TextEncoding.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"
#include "ui/ControlHelp.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceMenu.h"
#include "ui/MenuTexture.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/Guide.h"
#include "ui/windows/ItemIndexRecord.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A text with Korean characters that converts from code page 949 and back unchanged.
bool ReadableText(const char* psz) {
    const std::string utf8 = plat::Utf8FromCp949(psz);
    return utf8.size() > std::strlen(psz) && plat::Cp949FromUtf8(utf8) == psz;
}

class SampleResourcesTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        uitest::UiFixture::SetUp();
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
    }
    void TearDown() override {
        uitest::ReleaseInterfaceResources(ui);
        std::memset(g_MapEntryText, 0, sizeof(g_MapEntryText));
        std::memset(g_ItemBuffTable, 0, sizeof(g_ItemBuffTable));
        std::memset(g_LevelTips, 0, sizeof(g_LevelTips));
        std::memset(g_Pc.m_MapName, 0, sizeof(g_Pc.m_MapName));
        uitest::UiFixture::TearDown();
    }
    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(SampleResourcesTest, ItemTablesAndPicturesLoad) {
    ASSERT_TRUE(ui.Open_Item(""));
    ASSERT_GE(ui.m_nItemIndexCount, 40);
    std::set<int> codes;
    for (int i = 0; i < ui.m_nItemIndexCount; ++i) {
        EXPECT_TRUE(ReadableText(ui.m_pItemIndex[i].name)) << i;
        EXPECT_GT(ui.m_pItemIndex[i].value10, 0) << "a price " << i;
        codes.insert(ui.m_pItemIndex[i].code);
    }
    EXPECT_EQ(static_cast<int>(codes.size()), ui.m_nItemIndexCount);
    // The listed items of the text tables are in the item table.
    for (int code : {268475648, 268475649, 268448768})
        EXPECT_TRUE(codes.count(code)) << code;
    EXPECT_TRUE(ReadableText(ui.m_pItemIndex[4].text3));

    EXPECT_EQ(ui.LoadInterfaceResources(), plat::kOk);
    EXPECT_EQ(ui.m_LevelTable[500] > ui.m_LevelTable[499], true);
    EXPECT_GT(ui.m_LevelTable[500], int64_t{INT32_MAX});
    EXPECT_EQ(ui.m_pChangedTex->Width(), 256);
    // The digit counters' four strips: a turn of ten digits and the 0 again.
    ASSERT_TRUE(ui.m_DigitCounters.IsLoaded());
    for (const auto& strip : ui.m_DigitCounters.m_pStrips)
        EXPECT_GE(strip->Height(), 121);

    // Every code the shops sell is in the item table.
    EXPECT_EQ(g_RmwTable.nRows, 300); // shops 0..9, 30 rows each
    for (const auto& [shop, least] : {std::pair{0, 4}, std::pair{1, 4}, std::pair{9, 3}}) {
        ui.ClearNpcShopPages();
        ui.FillNpcShopGrid(shop);
        int sold = 0;
        for (const CNpcShopPage& page : ui.m_NpcShop)
            for (const CItemSlot& slot : page.slots)
                if (slot.m_Item.nItemCode != 0) {
                    ++sold;
                    EXPECT_TRUE(ReadableText(CItemSlot::GetName(slot.m_Item.nItemCode)))
                        << slot.m_Item.nItemCode;
                }
        EXPECT_GE(sold, least) << shop;
    }

    for (uint32_t seed = 1; seed <= 40; ++seed) {
        plat::CrtSrand(seed);
        ASSERT_EQ(ui.CreateLoadingTex(""), plat::kOk) << seed;
        EXPECT_EQ(ui.m_pLoadingTex->Width(), 1920); // the layout the loading screen scales
    }
    for (int map = 0; map <= 9; ++map) {
        g_Map.m_nRequestedMap = map;
        ASSERT_EQ(ui.LoadMapNameTex(""), plat::kOk) << map;
        EXPECT_EQ(ui.m_pMapNameTex->Width(), 512);
        EXPECT_GE(ui.m_pMapNameTex->Height(), 1000);
    }
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(SampleResourcesTest, EveryItemHasItsIconAndTheItemsTheWindowsNeed) {
    ASSERT_TRUE(ui.Open_Item(""));
    const auto hasCode = [&](int code) { return CItemSlot::FindIndex(code) >= 0; };
    std::set<int> jobs, kinds, sizes, tiers, charms;
    bool bShortLine = false, bFullLine = false, bLongText = false, bOptions = false, bGroup2 = false,
         bGroup3 = false, bExemptClass = false;
    for (int i = 0; i < ui.m_nItemIndexCount; ++i) {
        const ItemIndexRecord& r = ui.m_pItemIndex[i];
        SCOPED_TRACE(r.code);
        // The icon of its size kind, its outermost pixels transparent.
        plat::GfxTexture* icon = CItemSlot::GetIcon(r.code);
        ASSERT_NE(icon, nullptr);
        const int w = r.sizeKind == 1 ? 64 : (r.sizeKind == 2 ? 96 : (r.sizeKind >= 3 ? 64 : 32));
        EXPECT_EQ(icon->Width(), w);
        EXPECT_EQ(icon->Height(), r.sizeKind >= 3 ? 64 : 32);
        const std::vector<uint32_t> pixels = icon->ReadPixels(0);
        EXPECT_EQ(pixels[0], 0u);
        EXPECT_EQ(pixels[pixels.size() - 1], 0u);
        EXPECT_EQ(pixels[static_cast<size_t>(w) + 1] >> 24, 0xFFu);
        ASSERT_NE(CItemSlot::GetCursorIcon(r.code), nullptr);
        jobs.insert(r.jobClass);
        kinds.insert(static_cast<int>(static_cast<uint32_t>(r.code) >> 12 & 0xF));
        sizes.insert(r.sizeKind);
        tiers.insert(CItemSlot::GetCodeTier(r.code));
        bShortLine = bShortLine || r.text1[0] == '\0';
        bFullLine = bFullLine || r.text1[0] != '\0';
        bLongText = bLongText || std::strlen(r.text3) > 200;
        bOptions = bOptions || (CItemSlot::HasOptionalLines(r.code, 0) && r.optional[3] > 0);
        bGroup2 =
            bGroup2 || (r.dexRequired == 1 && r.wisRequired != 1 && CItemSlot::GetCodeTier(r.code) == 0);
        bGroup3 = bGroup3 || (r.dexRequired == 1 && r.wisRequired == 1);
        bExemptClass =
            bExemptClass || (r.itemClass == 1 && (static_cast<uint32_t>(r.code) >> 12 & 0xF) == 10);
        if (r.code >= 0x100F9F10 && r.code <= 0x100F9F14)
            charms.insert(r.code);
    }
    for (int job : {-1, -2, 0, 4, 30, 7, 31})
        EXPECT_TRUE(jobs.count(job)) << "job class " << job;
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        EXPECT_TRUE(kinds.count(kind)) << "item kind " << kind;
    EXPECT_EQ(sizes, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tiers, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(charms.size(), 2u);
    EXPECT_TRUE(bShortLine && bFullLine && bLongText && bOptions && bGroup2 && bGroup3 && bExemptClass);
    for (int code :
         {0x10009F23, 0x10009F27, 0x10009F49, 0x10009F24, 0x10009071, 0x10009072, 0x10009073, 0x10009D08,
          0x10009D35, 0x10009D10, 0x10009D22, 0x1000BB01, 0x100D9F19, 0x100F1001, 275854973, 286354006})
        EXPECT_TRUE(hasCode(code)) << std::hex << code;
    EXPECT_TRUE(CItemSlot::IsCategory1Code(0x10011000) && hasCode(0x10011000));
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(SampleResourcesTest, StartUpTablesOfThePlayerManager) {
    g_Pc.LoadMapTable();
    g_Pc.LoadItemBuffTable();
    g_Pc.LoadLevelTips();
    for (int map : {0, 1, 2, 3, 10})
        EXPECT_TRUE(ReadableText(g_Pc.GetMapName(map))) << map;
    EXPECT_STREQ(g_Pc.GetMapName(4), "");
    EXPECT_TRUE(ReadableText(g_MapEntryText[0]));
    EXPECT_TRUE(ReadableText(g_MapEntryText[1]));
    EXPECT_TRUE(ReadableText(g_ItemBuffTable[0].szName));
    EXPECT_GT(g_ItemBuffTable[0].wMinutes, 0);
    bool bUntimed = false;
    for (const ItemBuffEntry& e : g_ItemBuffTable)
        bUntimed = bUntimed || (e.szName[0] != '\0' && e.wMinutes == 0);
    EXPECT_TRUE(bUntimed);
    EXPECT_GT(g_ItemBuffTable[117 - 50].wMinutes, 0) << "the quick-cooldown state has a timer";
    EXPECT_EQ(g_LevelTips[0].nValues[0], 1);
    EXPECT_GE(g_LevelTips[3].nValues[0], 1);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(SampleResourcesTest, TheBalloonSignAndMarkPictures) {
    EXPECT_EQ(g_ChatManager.LoadTextures(), plat::kOk);
    g_ChatManager.ReleaseTextures();
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(SampleResourcesTest, TheSkillTableAndItsPictures) {
    CSkillManager& sm = g_SkillManager;
    sm.ClearSkillDelays();
    ASSERT_TRUE(plat::Succeeded(sm.Init("")));
    EXPECT_GE(sm.m_nSkillCount, 15);
    for (int i = 0; i < sm.m_nSkillCount; ++i) {
        const int code = sm.m_Skills[i].nCode;
        EXPECT_TRUE(ReadableText(sm.GetSkillName(code))) << code;
        EXPECT_TRUE(ReadableText(sm.GetSkillDescription(code))) << code;
        int group = -1, cell = -1;
        ASSERT_TRUE(CSkillManager::GetSkillIcon(code, group, cell)) << code;
        EXPECT_NE(sm.m_pIconTex[group], nullptr) << code;
    }
    // Sheets 14..25 are the skill-name strips of the same names.
    for (int group = 0; group < CSkillManager::kIconGroups; ++group) {
        ASSERT_NE(sm.m_pIconTex[group], nullptr) << group;
        if (group < 14) {
            EXPECT_EQ(sm.m_pIconTex[group]->Width(), 228) << group;
        }
    }
    // A picture that is a skill-name strip and an icon sheet is loaded once:
    // the strips of body model 0 that are sheets 14..17 (LordMaster ..
    // TreasureMaster) hold the sheets' own textures.
    CSkillNameStrip& strip = g_InterfaceManager.m_SkillNameStrip;
    const int32_t nSavedModel = g_Pc.m_MyEntry.nIndex;
    g_Pc.m_MyEntry.nIndex = 0;
    strip.LoadTextures();
    int nShared = 0;
    for (const auto& texture : strip.m_pTexture)
        for (const auto& sheet : sm.m_pIconTex)
            nShared += texture != nullptr && texture == sheet;
    EXPECT_EQ(nShared, 4);
    for (auto& texture : strip.m_pTexture)
        texture.reset();
    g_Pc.m_MyEntry.nIndex = nSavedModel;
    ASSERT_NE(sm.m_pDelaySuccTex, nullptr);
    EXPECT_EQ(sm.m_pDelaySuccTex->Width(), 9 * 128);
    ASSERT_NE(sm.m_pDelayCancelTex, nullptr);
    EXPECT_EQ(sm.m_pDelayCancelTex->Width(), 11 * 38);
    EXPECT_TRUE(ErrorLines().empty());
    sm.ReleaseTextures();
    sm.ClearTable();
}

TEST_F(SampleResourcesTest, LoginScreensHaveEveryButtonTheirClicksRead) {
    // The highest control each window's clicks read.
    struct Expected {
        int nWindow;
        uint32_t nControls;
    };
    for (const Expected& e : {Expected{0, 7}, Expected{1, 13}, Expected{47, 11}, Expected{2, 15},
                              Expected{18, 4}, Expected{3, 23}, Expected{12, 3}, Expected{59, 6}}) {
        CInterfaceMenu menu;
        menu.Create("", e.nWindow);
        EXPECT_GE(menu.m_nControlCount, e.nControls) << e.nWindow;
    }
    // The trade window's one lock that acts is the own (3); the partner's
    // (5) only shows his state and is no button to press.
    CInterfaceMenu trade;
    trade.Create("", 10);
    ASSERT_GE(trade.m_nControlCount, 6u);
    EXPECT_EQ(trade.m_Controls[3].m_bButton, 1);
    EXPECT_EQ(trade.m_Controls[5].m_bButton, 0);
    EXPECT_EQ(trade.m_Controls[5].m_bPush, 0);
    // A character slot is its figure and its name plate (drawn 316 pixels
    // below the slot's top, its guild line 87..102 pixels under that): a
    // click on either chooses the slot, at each screen size.
    for (int nScreen : {0, 2}) {
        const int savedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = nScreen;
        CInterfaceMenu select;
        select.Create("", 2);
        g_App.m_nResolutionIndex = savedScreen;
        const float s = nScreen >= 2 ? 1.28f : 1.0f, d = nScreen >= 2 ? 30.0f : 0.0f;
        for (int k = 0; k < 3; ++k) {
            const MenuControl& slot = select.m_Controls[k];
            const int x0 = static_cast<int>(slot.m_fX + 7.0f * s),
                      y0 = static_cast<int>(slot.m_fY + 316.0f * s + d);
            EXPECT_EQ(select.HitTest(x0 + 60, y0 + 20, 2), k) << "name, screen " << nScreen;
            EXPECT_EQ(select.HitTest(x0 + 100, y0 + 95, 2), k) << "guild line, screen " << nScreen;
            EXPECT_EQ(select.HitTest(static_cast<int>(slot.m_fX) + 70, static_cast<int>(slot.m_fY) + 150, 2),
                      k)
                << "figure, screen " << nScreen;
        }
    }

    // The message box's own button is a button.
    CInterfaceMenu box;
    box.Create("", 12);
    EXPECT_EQ(box.m_Controls[0].m_bButton, 1);

    // Window 6 by the chosen character's body model: "6_d.menu" for 3 and 4.
    const int savedSlot = ui.m_nSelectedSlot;
    ui.m_nSelectedSlot = 0;
    std::string names[2];
    for (int model : {0, 3}) {
        g_Pc.m_SelectBodyModel[0] = model;
        CInterfaceMenu inventory;
        inventory.Create("", 6);
        EXPECT_GE(inventory.m_nControlCount, 25u) << model;
        names[model == 3 ? 1 : 0] = inventory.m_Textures[0].m_szName;
    }
    g_Pc.m_SelectBodyModel[0] = 0;
    ui.m_nSelectedSlot = savedSlot;
    EXPECT_EQ(names[0], "sample6.tga");
    EXPECT_EQ(names[1], "sample6_d.tga");
    EXPECT_TRUE(ErrorLines().empty());
}

// Window 63 stands over the mall page, which covers the game from 14 rows
// below the window's top (the client presents only that strip of its own):
// the close button lies in the strip, at each screen size.
TEST_F(SampleResourcesTest, TheMallWindowsCloseButtonLiesAboveThePage) {
    for (int nScreen : {0, 2}) {
        const int savedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = nScreen;
        CInterfaceMenu mall;
        mall.Create("", 63);
        g_App.m_nResolutionIndex = savedScreen;
        ASSERT_GE(mall.m_nControlCount, 2u) << nScreen;
        mall.CalcControlRect(0);
        mall.CalcControlRect(1);
        const int32_t* panel = mall.m_Controls[0].m_rcScreen;
        const int32_t* close = mall.m_Controls[1].m_rcScreen;
        EXPECT_EQ(panel[1], nScreen == 0 ? 0 : 70) << nScreen;
        EXPECT_EQ(mall.m_Controls[1].m_bButton, 1);
        EXPECT_GE(close[1], panel[1]) << nScreen;
        EXPECT_LE(close[3], panel[1] + 14) << nScreen;
        EXPECT_GT(close[2] - close[0], 8) << nScreen;
        EXPECT_LE(panel[3], panel[1] + 14) << nScreen;
    }
    EXPECT_TRUE(ErrorLines().empty());
}

// The windows of a texture set draw from the one picture the first of them
// loads: every menu of a set names the same file, and each window's pieces
// lie inside it apart from the other windows' pieces (the main bar once drew
// the chat log's tabs in place of its own buttons).
// A window file whose button lies over the inventory grid (as the sample's
// once did): an item drawn over the button is what a click at the item's
// middle meets and lifts.
TEST_F(SampleResourcesTest, AClickOnAnInventoryItemDrawnOverAButtonLiftsIt) {
    ASSERT_TRUE(ui.Open_Item(""));
    CInterfaceMenu& inventory = ui.m_pInterfaceMenu[6];
    inventory.Create("", 6);
    ASSERT_GT(inventory.m_nControlCount, 23u);
    ui.m_nScreenMode = 6;
    ui.OpenWindow(6);
    // Button 23 over the first three cells of the grid's second row.
    constexpr int kButton = 23;
    inventory.m_Controls[kButton].m_fX = inventory.m_Controls[0].m_fX + 9.0f;
    inventory.m_Controls[kButton].m_fY = inventory.m_Controls[0].m_fY + 315.0f + 28.0f + 4.0f;
    ItemRecord item = {};
    item.nItemCode = ui.m_pItemIndex[0].code;
    item.nSerial = 77;
    item.nPosition = 9; // the second row
    ui.PutInventoryItem(item);
    const CItemSlot& drawn = ui.m_Inventory[0].slots[9];
    const int x = drawn.m_nX + 14, y = drawn.m_nY + 14;
    int w = -1, c = -1;
    ui.FindHover(x, y, w, c);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(c, 16) << "the grid, not the button under the item";
    ui.m_ptMouse = {x, y};
    ui.m_nHoverWindow = w;
    ui.m_nHoverControl = c;
    ui.HoverEquipment();
    ui.PickUpFromGrids();
    EXPECT_EQ(ui.m_bItemHeld, 1);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 77);
    // Beside the item the button answers as before.
    ui.FindHover(static_cast<int>(inventory.m_Controls[0].m_fX) + 20, y, w, c);
    EXPECT_EQ(c, kButton);
    ui.ClearHeldItem();
    ui.ClearInventoryPages();
    ui.CloseWindow(6);
    ui.m_nScreenMode = 0;
    ui.ReleaseItemTable();
}

TEST_F(SampleResourcesTest, WindowsThatShareATextureFindTheirPiecesInIt) {
    for (int nWindow : {4, 12, 14, 21, 22, 24, 26, 35, 37}) {
        int partners[2];
        const int nPartners = MenuTexturePartners(nWindow, partners);
        ASSERT_GE(nPartners, 1) << nWindow;
        std::vector<int> set = {nWindow};
        set.insert(set.end(), partners, partners + nPartners);
        std::string name;
        std::vector<std::pair<int, plat::GfxRect>> pieces;
        for (int n : set) {
            CInterfaceMenu menu;
            menu.Create("", n);
            ASSERT_GT(menu.m_nControlCount, 0u) << n;
            const plat::GfxTexture* pTexture = menu.m_Textures[0].m_pTexture.get();
            ASSERT_NE(pTexture, nullptr) << n;
            if (name.empty())
                name = menu.m_Textures[0].m_szName;
            EXPECT_EQ(name, menu.m_Textures[0].m_szName) << "window " << n << " of the set of " << nWindow;
            for (uint32_t c = 0; c < menu.m_nControlCount; ++c) {
                const int32_t* r = menu.m_Controls[c].m_rcSource;
                if (r[2] <= r[0] || r[3] <= r[1])
                    continue;
                EXPECT_LE(r[2], pTexture->Width()) << n << " control " << c;
                EXPECT_LE(r[3], pTexture->Height()) << n << " control " << c;
                pieces.push_back({n, plat::GfxRect{r[0], r[1], r[2], r[3]}});
            }
        }
        for (const auto& [a, ra] : pieces)
            for (const auto& [b, rb] : pieces) {
                const bool bOverlap = a < b && ra.left < rb.right && rb.left < ra.right &&
                                      ra.top < rb.bottom && rb.top < ra.bottom;
                EXPECT_FALSE(bOverlap) << "a piece of window " << a << " overlaps one of window " << b;
            }
    }
    EXPECT_TRUE(ErrorLines().empty());
}

// The world's pictures as the player sees them: the map-loading pictures are
// made for the 1920 x 1080 layout the loading screen scales (a smaller one
// covered only the top-left corner); the message box's buttons sit right
// under the text's bubble (channels 1 to 3 end at y 166), centred on it; and
// the entry effect's pictures draw no white solid: the half sphere maps the
// border of its animated frames, the column wraps the streak round itself.
TEST_F(SampleResourcesTest, LoadingPicturesMessageBoxAndEntryEffectsLookRight) {
    const auto decode = [](const char* pszPath, plat::DecodedImage& image) {
        CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
        if (pFile == nullptr)
            return false;
        std::string error;
        const bool bDecoded = plat::DecodeImage(reinterpret_cast<const uint8_t*>(pFile->m_pData),
                                                static_cast<size_t>(pFile->m_nSize), image, error);
        g_FileManager.CloseDataFile(pFile);
        return bDecoded && !image.levels.empty();
    };
    for (int n = 0; n < 5; ++n) {
        const std::string path = "Interface\\Etc\\maploading" + std::to_string(n) + ".jpg";
        plat::DecodedImage image;
        ASSERT_TRUE(decode(path.c_str(), image)) << path;
        EXPECT_EQ(image.width, 1920) << path;
        EXPECT_EQ(image.height, 1080) << path;
    }

    CInterfaceMenu box;
    box.Create("", 12);
    ASSERT_GE(box.m_nControlCount, 3u);
    const float fCentre = static_cast<float>(MenuScreen::ForSize(g_App.m_nResolutionIndex).nWidth) * 0.5f;
    const auto centre = [&box](int c) {
        const MenuControl& k = box.m_Controls[c];
        return k.m_fX + static_cast<float>(k.m_rcSource[2] - k.m_rcSource[0]) * 0.5f;
    };
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(box.m_Controls[c].m_fY, 166.0f) << c;
        EXPECT_LE(box.m_Controls[c].m_fY, 176.0f) << c;
    }
    EXPECT_NEAR(centre(0), fCentre, 2.0f);
    EXPECT_NEAR((centre(1) + centre(2)) * 0.5f, fCentre, 2.0f);
    EXPECT_LT(centre(1), centre(2));

    // White texels of a picture, as a share of its pixels; and of its border.
    const auto whiteShare = [](const plat::DecodedImage& image, bool bBorderOnly) {
        int nWhite = 0, nAll = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                if (bBorderOnly && x > 0 && y > 0 && x < image.width - 1 && y < image.height - 1)
                    continue;
                const uint32_t p = image.levels[0][static_cast<size_t>(y * image.width + x)];
                ++nAll;
                nWhite += (p & 0xFFFFFFu) == 0xFFFFFFu && (p >> 24) != 0 ? 1 : 0;
            }
        return nAll > 0 ? static_cast<double>(nWhite) / nAll : 1.0;
    };
    for (int set = 0; set < 4; ++set)
        for (int f = 0; f < 4; ++f) {
            const std::string path =
                "Effect\\tex\\ani\\mmt" + std::to_string(set) + "_" + std::to_string(f) + ".tga";
            plat::DecodedImage image;
            ASSERT_TRUE(decode(path.c_str(), image)) << path;
            EXPECT_EQ(whiteShare(image, true), 0.0) << path;
        }
    plat::DecodedImage streak;
    ASSERT_TRUE(decode("Effect\\tex\\streak.tga", streak));
    EXPECT_LT(whiteShare(streak, false), 0.25);
}

} // namespace

namespace {

// The conversation window's talk pages, frame and portraits: the pages of
// the sample's talking kinds are there in Korean, the macros of page 32
// expand, and all seventeen portrait sheets load.
TEST_F(SampleResourcesTest, TheConversationWindowLoads) {
    CNpcTalkWindow& talk = g_NpcTalk;
    ASSERT_EQ(talk.LoadTalkData(), 1);
    ASSERT_EQ(talk.CreateResources(device.get()), 1);
    for (int n = 0; n < CNpcTalkWindow::kPortraitTextures; ++n)
        EXPECT_NE(talk.PortraitTexture(n), nullptr) << n;
    EXPECT_GT(talk.m_nPageCount, 300);
    for (int page : {0, 1, 8, 20, 23, 31, 32, 47, 49, 138}) {
        EXPECT_TRUE(ReadableText(talk.m_Pages[page].szText)) << page;
        EXPECT_GT(talk.m_Pages[page].byLoadedOptions, 0) << page;
    }
    EXPECT_STREQ(talk.m_Pages[0].Options[2].szText, "NULL");
    ui.LoadTextTables();
    talk.m_nCurrentPageNumber = 32;
    char out[CNpcTalkWindow::kExpandSize];
    EXPECT_EQ(talk.ExpandMacros(talk.m_Pages[32].szText, out, true), 1);
    EXPECT_TRUE(ReadableText(out));
    // No macro word is drawn as written: not on a page that does not expand
    // macros, nor as a text's first word (which is never replaced).
    static constexpr const char* kMacros[] = {"[Pet]",  "[HorseName]",       "[HorseColor1]", "[HorseColor2]",
                                              "[Time]", "[NextTime]",        "[OpenTime]",    "[Tax]",
                                              "[ruvo]", "[DungeonGuildName]"};
    for (int page = 0; page < CNpcTalkWindow::kPageCount; ++page) {
        const TalkPage& p = talk.m_Pages[page];
        talk.m_nCurrentPageNumber = page;
        // What the window draws: the expansion, else the text as written.
        std::vector<std::string> texts;
        texts.push_back(talk.ExpandMacros(p.szText, out, true) == 1 ? out : p.szText);
        for (int o = 0; o < p.byLoadedOptions && o < TalkPage::kOptionCount; ++o)
            texts.push_back(talk.ExpandMacros(p.Options[o].szText, out, false) == 1 ? out
                                                                                    : p.Options[o].szText);
        for (const std::string& text : texts)
            for (const char* macro : kMacros)
                EXPECT_EQ(text.find(macro), std::string::npos) << "page " << page << ": " << text;
    }
    talk.m_nCurrentPageNumber = -1;
    talk.Release();
}

} // namespace

namespace {

TEST_F(SampleResourcesTest, UpgradeAndCharmTablesRead) {
    CItemUpgradeWindow& w = ui.m_UpgradeWindow;
    ASSERT_TRUE(w.Load());
    // Grade g on line g, with a Korean label; 255 ends each recipe.
    for (int g = 0; g <= 12; ++g) {
        EXPECT_EQ(w.m_Materials[g].grade, g);
        EXPECT_TRUE(ReadableText(w.m_Materials[g].label)) << g;
        EXPECT_EQ(w.GetMaterialGrade(w.m_Materials[g].materialCode), g);
    }
    bool classes[3] = {};
    for (const auto& recipe : w.m_Recipes)
        if (recipe.targetClass >= 0 && recipe.targetClass <= 2)
            classes[recipe.targetClass] = true;
    EXPECT_TRUE(classes[0] && classes[1] && classes[2]);

    CharmBlock& charm = ui.m_Charm;
    ASSERT_TRUE(charm.LoadTable());
    for (int code = 0x100F9F9B; code <= 0x100F9FA2; ++code)
        EXPECT_EQ(charm.FindRow(code), code - 0x100F9F9B);
    EXPECT_EQ(charm.rows[10].charmCode, 0) << "nothing after the comment line";
    // The charm windows hold the controls their marks and scroll bar move.
    for (int n : {35, 36}) {
        CInterfaceMenu menu;
        menu.Create("", n);
        EXPECT_EQ(menu.m_nControlCount, 35u) << n;
    }
    ui.m_UpgradeWindow = {};
    charm = CharmBlock{};
}

} // namespace

namespace {

// The sample's help entries, the help picture, the guide picture, its notes
// for each class file and the notes' headings.
TEST_F(SampleResourcesTest, HelpAndGuideDataLoad) {
    ui.LoadTextTables();
    ui.m_pExplanTexture =
        LoadPackTexture("interface\\tex\\ExplanTex.tga", plat::kImageFilterNone, 0xFF000001u);
    ASSERT_TRUE(ui.m_pExplanTexture);
    EXPECT_GE(ui.m_pExplanTexture->Width(), 200);
    EXPECT_GE(ui.m_pExplanTexture->Height(), 282);
    g_ControlHelp.Reset();
    ASSERT_TRUE(g_ControlHelp.Load());
    for (auto [w, c] : {std::pair{5, 1}, {5, 3}, {4, 3}, {5, 17}, {5, 20}, {5, 46}}) {
        bool found = false;
        for (int i = 0; i < CControlHelp::kEntries; ++i)
            found = found || (g_ControlHelp.Entry(i).nWindow == w && g_ControlHelp.Entry(i).nControl == c &&
                              ReadableText(g_ControlHelp.Entry(i).szTitle));
        EXPECT_TRUE(found) << w << "," << c;
    }
    g_ControlHelp.Reset();
    ui.m_pExplanTexture.reset();

    CGuide guide;
    guide.LoadImages();
    EXPECT_EQ(guide.m_bEnabled, 1);
    for (int nClass : {0, 2, 3, 6, 7}) {
        for (int level : {1, 30}) {
            guide.LoadLevelNotes(level, nClass);
            for (const char* note : guide.m_szNotes)
                EXPECT_TRUE(ReadableText(note)) << nClass << " " << level;
        }
        EXPECT_TRUE(ReadableText(guide.m_szTitle)) << nClass;
    }
    for (int n = 275; n <= 279; ++n)
        EXPECT_TRUE(ReadableText(ui.GetInterfaceText(0, n))) << n;
}

} // namespace

namespace {

// A system message without a text shows an empty notice box that stays over
// the scene. The ids the client shows from a choice or a constant (the
// skill's riding refusal, the upgrade forms' refusals, the horse list's
// notices, the guild mark's refusals, the logout, the trade and the item
// billing answers) all have their text in the sample.
TEST_F(SampleResourcesTest, EverySystemMessageTheClientShowsByChoiceHasItsText) {
    ui.LoadTextTables();
    const int shown[] = {1,   6,   9,   17,  18,  33,  36,  38,  39,  41,  42,  43,  45,  46,  47,  49,
                         50,  51,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  72,  73,  74,  75,
                         76,  79,  80,  84,  103, 104, 106, 109, 110, 115, 117, 118, 129, 130, 131, 132,
                         134, 137, 141, 142, 146, 147, 148, 149, 165, 166, 167, 170, 171, 172, 173, 177,
                         180, 211, 214, 224, 225, 226, 251, 284, 288, 291, 292, 301, 302, 330};
    for (const int id : shown)
        EXPECT_TRUE(ReadableText(ui.m_SysMsgTable[id].szText)) << "system message " << id;
}

} // namespace
