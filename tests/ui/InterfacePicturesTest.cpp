// The interface's pictures: the seven resource pictures, the loading
// picture, the map-name banner, the trade window's "changed" notice, and the
// steps of the window creation.
#include "InterfaceResources.h"
#include "UiFixture.h"
#include "fixtures/ImageFiles.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/ObservedCalls.h"
#include "platform/GfxTexture.h"
#include "platform/Random.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"
#include "world/Map.h"
#include "world/SceneStartTime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Kept in step with ResourcePictures(): index i names the same picture in both, and the first test
// relies on that order to tell which ones were loaded before a gap.
const char* const kPictures[] = {
    "Interface\\Etc\\BlueInvenTex.tga",  "Interface\\Etc\\RedInvenTex.tga",
    "Interface\\Etc\\GreenInvenTex.tga", "Interface\\Etc\\chgext.tga",
    "Interface\\Etc\\back.tga",          "Interface\\Etc\\hammer.tga",
    "Interface\\Etc\\changed.tga",
};

// The manager is a global, so a picture or table loaded by one test would still be there for the
// next. TearDown therefore releases the resources, and does so ahead of the base fixture's own
// teardown.
class InterfacePicturesTest : public uitest::UiFixture {
protected:
    void TearDown() override {
        uitest::ReleaseInterfaceResources(ui);
        uitest::UiFixture::TearDown();
    }
    // Borrowed pointers, null where a picture is not loaded. They dangle once the manager's owners
    // are reset, so fetch the list again after each load.
    std::vector<plat::GfxTexture*> ResourcePictures() {
        return {ui.m_pInvenTex[0].get(), ui.m_pInvenTex[1].get(), ui.m_pInvenTex[2].get(),
                ui.m_pChgExtTex.get(),   ui.m_pBackTex.get(),     ui.m_pHammerTex.get(),
                ui.m_pChangedTex.get()};
    }
    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(InterfacePicturesTest, ResourcesStopAtTheFirstMissingPicture) {
    // The picture numbered missing is left out of the archive; 7 leaves out none. With missing = 3
    // the archive still holds 4 to 6, yet only 0 to 2 may be loaded, which shows that the load
    // stops instead of skipping the gap.
    for (int missing = 0; missing <= 7; ++missing) {
        uitest::Members members;
        for (int i = 0; i < 7; ++i)
            if (i != missing)
                members.emplace_back(kPictures[i], uitest::Tga(2 + i, 2, 0xFF000000u));
        UseArchive(members);
        // Set to 40 before the load, so that a 10 found afterwards can only have come from the
        // load itself.
        ui.m_EditBox[0].SetLimit(40, true);
        EXPECT_EQ(ui.LoadInterfaceResources(), missing < 7 ? plat::kFail : plat::kOk) << missing;
        const auto pictures = ResourcePictures();
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(pictures[i] != nullptr, i < missing) << missing << " " << i;
            if (pictures[i] != nullptr) {
                // Picture i was made 2 + i pixels wide, so a file loaded into the wrong member
                // shows up as a wrong width.
                EXPECT_EQ(pictures[i]->Width(), 2 + i);
                EXPECT_EQ(pictures[i]->ReadPixels()[0] >> 24, 0u) << "opaque black is keyed out";
            }
        }
        // The login id box is limited to 10 characters only when all loaded.
        EXPECT_EQ(ui.m_EditBox[0].m_nLimit, missing < 7 ? 40 : 10) << missing;
        // Without these resets a picture left from the previous round would pass the null checks
        // of the next one even if that load had done nothing.
        for (auto& t : ui.m_pInvenTex)
            t.reset();
        for (auto* t : {&ui.m_pChgExtTex, &ui.m_pBackTex, &ui.m_pHammerTex, &ui.m_pChangedTex})
            t->reset();
    }
}

// The archive holds no picture, so the load has to fail; whatever is still found changed must have
// been done before the first picture. That covers the emptied shop and inventory slots, the level
// table and the skill lists.
TEST_F(InterfacePicturesTest, ResourcesLoadTheTablesInOrder) {
    ui.m_NpcShop[1].slots[3].m_Item.nItemCode = 5;
    ui.m_Inventory[2].slots[1].m_Item.nItemCode = 6;
    UseArchive({{"nb.dat", "0\t0\r\n1\t250\r\n"}});
    TakeObservedCalls();
    EXPECT_EQ(ui.LoadInterfaceResources(), plat::kFail);
    EXPECT_EQ(ui.m_NpcShop[1].slots[3].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_Inventory[2].slots[1].m_Item.nItemCode, 0);
    // The archive's second line, 1 and 250, puts 250 at index 1.
    EXPECT_EQ(ui.m_LevelTable[1], 250);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(ui.m_LearnLists[18][9], 309) << "the learnable-skill lists are filled";
    EXPECT_EQ(ui.m_LearnLists[18][10], -1);
}

TEST_F(InterfacePicturesTest, LoadingPictureIsOneOfFiveChosenByTheGenerator) {
    uitest::Members members;
    for (int n = 0; n < 5; ++n) {
        // The picture's number is coded in its width, 8 to 40 pixels, because a lossy JPEG's pixel
        // values would be a poor mark.
        const std::vector<uint32_t> black(static_cast<size_t>(8 * (n + 1) * 8), 0xFF000000u);
        members.emplace_back("Interface\\Etc\\maploading" + std::to_string(n) + ".jpg",
                             imagefiles::Jpeg(black, 8 * (n + 1), 8, false));
    }
    UseArchive(members);
    for (uint32_t seed : {1u, 2u, 7u, 12345u}) {
        plat::CrtSrand(seed);
        // The expected picks come from the same seed, one number modulo 5 per picture.
        // CreateLoadingTex must draw exactly one number for each call, as an extra draw would
        // shift the rest of the sequence.
        std::vector<int> expected;
        for (int i = 0; i < 12; ++i)
            expected.push_back(plat::CrtRand() % 5);
        plat::CrtSrand(seed);
        std::vector<int> chosen;
        for (int i = 0; i < 12; ++i) {
            ASSERT_EQ(ui.CreateLoadingTex(""), plat::kOk);
            ASSERT_TRUE(ui.m_pLoadingTex);
            // Turns the width back into the number: 24 pixels give 24 / 8 - 1 = 2.
            chosen.push_back(ui.m_pLoadingTex->Width() / 8 - 1);
            // No colour key: black stays opaque.
            EXPECT_EQ(ui.m_pLoadingTex->ReadPixels()[0] >> 24, 0xFFu);
        }
        EXPECT_EQ(chosen, expected) << seed;
    }
    ui.ReleaseLoadingTex();
    EXPECT_FALSE(ui.m_pLoadingTex);

    UseArchive({});
    EXPECT_EQ(ui.CreateLoadingTex(""), plat::kFail);
    EXPECT_FALSE(ui.m_pLoadingTex);
}

TEST_F(InterfacePicturesTest, MapNameBannerFileByTensOfTheMapNumber) {
    UseArchive({{"Interface\\Etc\\mapname_00.tga", uitest::Tga(4, 4, 0xFFFFFFFFu)},
                {"Interface\\Etc\\mapname_01.tga", uitest::Tga(8, 4, 0xFFFFFFFFu)},
                {"Interface\\Etc\\mapname_12.tga", uitest::Tga(16, 4, 0xFFFFFFFFu)}});
    // The file number is the map number divided by 10, in two digits: 125 gives 12. Map 20 needs
    // 02, which the archive lacks. Maps -1 and -9 would give 0 by integer division and find file
    // 00, so they have to be refused before the division.
    const struct {
        int map;
        plat::HResult result;
        int width; // 0: no picture
    } cases[] = {
        {0, plat::kOk, 4},    {9, plat::kOk, 4},    {10, plat::kOk, 8},
        {19, plat::kOk, 8},   {125, plat::kOk, 16}, {20, plat::kFail, 0},
        {-1, plat::kFail, 0}, {-9, plat::kFail, 0}, {2147483647, plat::kFail, 0},
    };
    for (const auto& c : cases) {
        // Drops the previous case's picture, since the width check of a failing case expects none.
        ui.m_pMapNameTex.reset();
        g_Map.m_nRequestedMap = c.map;
        EXPECT_EQ(ui.LoadMapNameTex(""), c.result) << c.map;
        EXPECT_EQ(ui.m_pMapNameTex ? ui.m_pMapNameTex->Width() : 0, c.width) << c.map;
    }

    // Starting the banner stamps the scene's start time with the stored frame time, not with a
    // clock read of its own.
    StoreFrameTime(4242);
    ui.m_bMapNameBanner = 0;
    ui.StartMapNameBanner();
    EXPECT_EQ(ui.m_bMapNameBanner, 1);
    EXPECT_EQ(g_dwSceneStartTime, 4242u);
    g_Map.m_nRequestedMap = 3;
    ASSERT_EQ(ui.LoadMapNameTex(""), plat::kOk);
    ui.ReleaseMapNameTex();
    EXPECT_FALSE(ui.m_pMapNameTex);
}

TEST_F(InterfacePicturesTest, ChangedNoticeFadesInItsLastSecond) {
    UseArchive({{"Interface\\Etc\\changed.tga", uitest::Tga(256, 128, 0xFFFFFFFFu)}});
    ui.m_pChangedTex =
        LoadPackTexture("Interface\\Etc\\changed.tga", plat::kImageFilterTriangle, 0xFF000000u);
    ASSERT_TRUE(ui.m_pChangedTex);
    // This is 256 ms before the 32-bit clock wraps. A notice with 6000 ms left ends at 5744, a
    // smaller number than now, so the time left has to be taken as a signed difference and not by
    // comparing the two times.
    const uint32_t now = 0xFFFFFF00u; // the clock wraps during the notice
    const struct {
        int size;
        int32_t left; // ms to the end
        bool shown;
        uint32_t colour;
        float x, y;
    } cases[] = {
        {0, 6000, true, 0xFFFFFFFFu, 272.0f, 236.0f},
        {1, 1500, true, 0xFFFFFFFFu, 272.0f, 236.0f},
        {0, 1000, true, 0xFFFFFFFFu, 272.0f, 236.0f},
        {0, 999, true, 0xFEFFFFFFu, 272.0f, 236.0f},
        {0, 1, true, 0x00FFFFFFu, 272.0f, 236.0f},
        {0, 0, false, 0, 0, 0},
        {0, -5, false, 0, 0, 0},
        {2, 500, true, 0x7FFFFFFFu, 496.0f, 404.0f},
        {8, 1500, true, 0xFFFFFFFFu, 1392.0f, 716.0f},
    };
    for (const auto& c : cases) {
        SetScreenSize(c.size);
        StoreFrameTime(now);
        ui.m_dwChangedNoticeEnd = now + static_cast<uint32_t>(c.left);
        EXPECT_EQ(ui.IsChangedNoticeShown(), c.shown) << c.left;
        device->ClearCallLog();
        device->BeginScene();
        EXPECT_EQ(ui.DrawChangedNotice(), 0);
        device->EndScene();
        const auto& draws = device->SpriteDraws();
        ASSERT_EQ(draws.size(), c.shown ? 1u : 0u) << c.left;
        if (c.shown) {
            EXPECT_EQ(draws[0].colour, c.colour) << c.left;
            EXPECT_FLOAT_EQ(draws[0].translation.x, c.x) << c.size;
            EXPECT_FLOAT_EQ(draws[0].translation.y, c.y) << c.size;
            EXPECT_EQ(draws[0].source.right, 256);
            EXPECT_EQ(draws[0].source.bottom, 128);
        }
    }
}

TEST_F(InterfacePicturesTest, CreateInterfaceAndTheLoginWindows) {
    const std::string menu = uitest::MenuFile({"login.tga"}, {uitest::Ctl(0, 0, 4, 4)});
    uitest::Members members = {
        {"interface\\item\\Item_Index.dat", "1\r\nSword\t77\t0\t1\t-1\t0\t0\t0\t0\t0\t0\t0\t0\t"
                                            "0\t0\t0\t0\t0\t0\t0\t10\t0\t0\r\n"},
        {"Interface\\Etc\\maploading0.jpg", imagefiles::Jpeg({0xFF102030u}, 1, 1, false)},
        {"interface\\tex\\login.tga", uitest::Tga(4, 4, 0xFF808080u)}};
    for (int n : {0, 1, 2, 3, 18, 29, 41, 44, 90})
        members.emplace_back("interface\\" + std::to_string(n) + ".menu", menu);
    UseArchive(members);
    ui.m_Warehouse[3].slots[2].m_Item.nItemCode = 9;
    ui.m_ServiceGrid.slots[1].m_Item.nItemCode = 9;
    // The seed's first number tells which loading picture will be asked for. Since the archive
    // holds number 0 alone, the picture is expected only when that number is 0. The second seeding
    // puts the generator back to the same start.
    plat::CrtSrand(3);
    const int first = plat::CrtRand() % 5;
    plat::CrtSrand(3);
    TakeObservedCalls();
    ui.CreateInterface("");
    for (int n : {1, 2, 3, 18, 29, 90})
        EXPECT_EQ(ui.m_pInterfaceMenu[n].m_nControlCount, 1u) << n;
    // Both menu files are in the archive, so the zero counts mean that the creation leaves these
    // windows alone, not that their files could not be found.
    for (int n : {41, 44})
        EXPECT_EQ(ui.m_pInterfaceMenu[n].m_nControlCount, 0u) << n;
    EXPECT_EQ(ui.m_Warehouse[3].slots[2].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_ServiceGrid.slots[1].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_nItemIndexCount, 1);
    EXPECT_EQ(ui.m_pLoadingTex != nullptr, first == 0);
    EXPECT_TRUE(TakeObservedCalls().empty());

    ui.RecreateLoginWindows();
    for (int n : {0, 1, 2, 3, 18})
        EXPECT_TRUE(ui.m_pInterfaceMenu[n].m_Textures[0].m_pTexture) << n;
    ui.ReleaseLoginWindowTextures();
    for (int n : {0, 1, 2, 3, 18})
        EXPECT_FALSE(ui.m_pInterfaceMenu[n].m_Textures[0].m_pTexture) << n;
    // Window 90 is not one of the login windows, so releasing their textures must leave its
    // texture in place.
    EXPECT_TRUE(ui.m_pInterfaceMenu[90].m_Textures[0].m_pTexture);
}

} // namespace
