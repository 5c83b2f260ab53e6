// The server-select and character-select screens of the sample game folder
// drawn by the interface render on the GL backend (headless) at 1024 x 768,
// compared with the committed pictures in tests/ui/golden. After an intended
// change, VERHOLT_UPDATE_GOLDEN=1 writes the pictures anew.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "net/ClientSession.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/Image.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"
#include "ui/windows/GuildManager.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each test fills the global interface, session and guild state by hand, renders one frame from it
// with no login or server behind it, and hands the pixels to an image comparison. The fixture
// opens a headless window, makes the GL device on it, opens the sample folder and then loads
// textures and menus. RenderFrame clears, draws and reads back; MatchGolden checks the size before
// it compares. What a test sets lives in globals that outlast it, so TearDown puts them back and
// lets go of the sprite, font and textures before the device.
constexpr int kGoldenW = 1024, kGoldenH = 768;
// A pixel differs when a channel is more than kChannelSlack apart; a picture
// matches while at most kDifferingShare of its pixels differ.
constexpr int kChannelSlack = 24;
// Of the 1024 x 768 = 786432 pixels, 0.003 is 2359.3, so 2359 may differ and 2360 may not.
constexpr double kDifferingShare = 0.003;
constexpr int kLoginWindows[] = {1, 2, 47};

std::string Cp949(const char* pszUtf8) {
    return plat::Cp949FromUtf8(pszUtf8);
}

// Copies the CP949 bytes, cut at nSize, and writes no terminator. A Hangul syllable takes two
// bytes there, so the six of 하늘빛검술사 fill a 12-byte name field with no zero after them. A shorter
// name leaves the rest of the field as it was, so the field should be zeroed beforehand.
void CopyName(char* pDest, size_t nSize, const char* pszUtf8) {
    const std::string name = Cp949(pszUtf8);
    std::memcpy(pDest, name.data(), std::min(name.size(), nSize));
}

class LoginScreensGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fixtures::OpenHeadlessWindow("login screens golden test", kGoldenW, kGoldenH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kGoldenW, kGoldenH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-golden");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        // The global only borrows the device, which the fixture owns; TearDown therefore nulls the
        // global before it frees the device.
        g_pDevice = device.get();
        savedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = 2;
        // A constant instead of a clock reading, so that whatever the render derives from the
        // frame time is the same in each run.
        StoreFrameTime(1000000);

        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_pSprite = device->CreateSprite();
        ui.m_pFont = device->CreateFont({Cp949("굴림"), 12, plat::kFontNormal});
        ASSERT_TRUE(ui.m_pFont);
        ui.LoadTextTables();
        ui.m_pBackTexture =
            LoadPackTexture("interface\\tex\\img_bg.tga", plat::kImageFilterTriangle, 0xFF000000u);
        ui.m_pExplanTexture =
            LoadPackTexture("interface\\tex\\ExplanTex.tga", plat::kImageFilterNone, 0xFF000001u);
        ASSERT_TRUE(ui.m_pExplanTexture);
        for (int n : kLoginWindows) {
            ui.m_pInterfaceMenu[n].Create("", n);
            // A window without controls would draw nothing, so this stops the test here, with the
            // window's number, instead of at a puzzling picture mismatch.
            ASSERT_GT(ui.m_pInterfaceMenu[n].m_nControlCount, 0u) << n;
        }
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        // Assigning an empty menu drops the window's textures while the device that made them
        // still exists.
        for (int n : kLoginWindows)
            ui.m_pInterfaceMenu[n] = CInterfaceMenu();
        ui.m_ServerList = ServerList();
        ui.m_nScreenMode = 0;
        ui.m_nSelectedSlot = -1;
        ui.m_pBackTexture.reset();
        ui.m_pExplanTexture.reset();
        ui.m_pFont.reset();
        ui.m_pSprite.reset();
        std::memset(g_Pc.m_SelectSlotUsed, 0, sizeof(g_Pc.m_SelectSlotUsed));
        std::memset(g_Session.m_CharInfo, 0, sizeof(g_Session.m_CharInfo));
        g_GuildManager.m_Guilds[0] = GuildRecord();
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        g_App.m_nResolutionIndex = savedScreen;
        // GoogleTest runs TearDown after a skipped or failed SetUp too, so dir may still be empty
        // here. The error code keeps a failed removal from throwing.
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

    // One pass of the render over a grey background; the back buffer.
    std::vector<uint32_t> RenderFrame() {
        device->Clear(plat::kClearTarget, 0xFF707C88u, 1.0f, 0);
        // EXPECT, not ASSERT: an ASSERT returns without a value and does not compile in a function
        // that returns one. A failed read-back is therefore caught by the size check in
        // MatchGolden.
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        g_InterfaceManager.RenderInterface();
        EXPECT_EQ(device->EndScene(), plat::kOk);
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }

    // Compares with the committed picture, or writes it when asked to.
    static void MatchGolden(const std::vector<uint32_t>& px, const char* pszName) {
        ASSERT_EQ(px.size(), static_cast<size_t>(kGoldenW * kGoldenH));
        const std::filesystem::path file =
            std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "ui" / "golden" / pszName;
        fixtures::MatchGoldenImage(px, kGoldenW, kGoldenH, file, kChannelSlack, kDifferingShare);
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    int savedScreen = 0;
};

TEST_F(LoginScreensGoldenTest, ServerSelectWithTenServers) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 1;
    ServerList& list = ui.m_ServerList;
    const char* groups[] = {"바람 서버군", "새벽 서버군", "고요 서버군"};
    list.byGroupCount = 3;
    for (int g = 0; g < 3; ++g) {
        list.groups[g].nValue = 100 * (g + 1);
        CopyName(list.groups[g].szName, 22, groups[g]);
    }
    list.nServerCount = 10;
    for (int j = 0; j < 10; ++j) {
        CopyName(list.servers[j].szName, 22, ("바람 " + std::to_string(j + 1)).c_str());
        // The states run through 0 to 4 twice, servers 0 and 5 having state 0 and servers 4 and 9
        // state 4, so one picture covers five states.
        list.servers[j].byState = static_cast<uint8_t>(j % 5);
        // Group 0, the one chosen below, lists the servers in their own order: slot j leads to
        // server j. The other two groups get no entries here and lend only their names and values.
        list.slotMap[0][j] = static_cast<uint8_t>(j);
    }
    ui.m_nServerGroup = 0;
    ui.m_pInterfaceMenu[1].m_bShown = 1;
    ui.m_pInterfaceMenu[1].m_Controls[3].m_nPressed = 1;
    ui.m_pInterfaceMenu[47].m_bShown = 1;
    ui.m_pInterfaceMenu[47].m_Controls[3].m_nPressed = 1;
    MatchGolden(RenderFrame(), "server_select.png");
}

TEST_F(LoginScreensGoldenTest, CharacterSelectWithThreeSlots) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 2;
    // Id 7 is the one the second character below carries, so that slot has a guild record to
    // match.
    g_GuildManager.m_Guilds[0].nGuildId = 7;
    CopyName(g_GuildManager.m_Guilds[0].szName, 12, "은빛칼날");
    // The guild ids cover three cases: -1, the id 7 of the record set above, and 12345, for which
    // this test sets no record.
    const struct {
        const char* pszName;
        uint16_t wLevel;
        uint8_t byJob;
        int32_t nGuild;
    } slots[] = {{"용사", 20, 0, -1}, {"하늘빛검술사", 15, 4, 7}, {"별빛궁수", 9, 30, 12345}};
    for (int k = 0; k < 3; ++k) {
        uint8_t* r = g_Session.m_CharInfo[k];
        CopyName(reinterpret_cast<char*>(r + offsetof(CharacterRecord, szName)), 12, slots[k].pszName);
        // The session keeps each character as raw bytes, so fields are reached by their offset in
        // CharacterRecord. Wider values go in by memcpy because the byte array promises no
        // alignment for them.
        std::memcpy(r + offsetof(CharacterRecord, wLevel), &slots[k].wLevel, 2);
        r[offsetof(CharacterRecord, byJob)] = slots[k].byJob;
        std::memcpy(r + offsetof(CharacterRecord, nGuild), &slots[k].nGuild, 4);
        g_Pc.m_SelectSlotUsed[k] = 1;
    }
    // Slots count from 0, so this selects the second character, the one whose guild is found.
    ui.m_nSelectedSlot = 1;
    ui.m_pInterfaceMenu[2].m_bShown = 1;
    MatchGolden(RenderFrame(), "character_select.png");
}

} // namespace
