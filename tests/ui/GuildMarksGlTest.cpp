// The guild-mark editor (window 66) with a painted mark, its gradient and
// swatch, the mark list (window 65) with the sample's marks and the grade
// window's labels (72), drawn on the GL backend (headless) from the
// sample's windows.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "pack/FileManager.h"
#include "platform/DiskPath.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 800, kH = 600;
// The top byte is alpha, which At() masks off, so an untouched pixel would read back as 0x203040.
constexpr uint32_t kGround = 0xFF203040u;

// Fixture that points the client's globals (g_pDevice, g_App, g_InterfaceManager and the game
// folder) at a headless GL device and a temporary sample folder. A test sets up state through ui,
// opens a window, and checks single pixels of the frame that Draw() returns.
class GuildMarksGlTest : public ::testing::Test {
protected:
    // The steps depend on one another: the video window comes before the GL device, and the sample
    // folder has to be filled before the menus are created from it. A failed ASSERT ends SetUp
    // early, but gtest still runs TearDown.
    void SetUp() override {
        ASSERT_TRUE(fixtures::OpenHeadlessWindow("guild marks test", kW, kH)) << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        ASSERT_TRUE(device) << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-guild-marks");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        // This is a plain pointer; the fixture's unique_ptr keeps ownership, so TearDown clears
        // the global before it destroys the device.
        g_pDevice = device.get();
        m_savedFolder = plat::GameFolder();
        plat::SetGameFolder(dir.string());
        m_nSavedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = 0;
        ui.Reset();
        ui.m_pSprite = device->CreateSprite();
        ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
        for (int w : {65, 66, 72})
            ui.m_pInterfaceMenu[w].Create(dir.string().c_str(), w);
    }
    // Menus, sprite, font and guild marks are let go while the device still exists; the device
    // follows, and video is shut down last.
    void TearDown() override {
        for (int w : {65, 66, 72})
            ui.m_pInterfaceMenu[w] = CInterfaceMenu();
        ui.Reset();
        ui.m_pSprite.reset();
        ui.m_pFont.reset();
        g_GuildManager.ReleaseMarks();
        for (GuildRecord& r : g_GuildManager.m_Guilds)
            r = GuildRecord{};
        g_App.m_nResolutionIndex = m_nSavedScreen;
        plat::SetGameFolder(m_savedFolder);
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        // The error_code overload keeps a failed delete from throwing. The path is still empty if
        // SetUp stopped before making the folder, and then there is nothing to remove.
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

    // Window w's controls and contents on the ground colour; the frame's pixels.
    std::vector<uint32_t> Draw(int w) {
        EXPECT_EQ(device->Clear(plat::kClearTarget, kGround, 1.0f, 0), plat::kOk);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        ui.m_pSprite->Begin();
        // The controls come first and the contents second, so marks and labels land on top of the
        // window's own pictures.
        ui.m_pInterfaceMenu[w].DrawControls(w);
        ui.DrawGuildWindowContents(w);
        ui.m_pSprite->End();
        EXPECT_EQ(device->EndScene(), plat::kOk);
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        EXPECT_EQ(px.size(), static_cast<size_t>(kW * kH));
        return px;
    }
    // Pixels are stored row by row, kW to a row. The result is 0xRRGGBB without alpha, and the
    // caller must keep x and y inside the frame.
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) {
        return px[static_cast<size_t>(y * kW + x)] & 0xFFFFFFu;
    }
    static const MenuControl& Ctl(int w, int c) { return ui.m_pInterfaceMenu[w].m_Controls[c]; }

    // It is static so that the static helper Ctl() can use it, and it names the one global manager
    // rather than a copy.
    static inline CInterfaceManager& ui = g_InterfaceManager;
    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    int m_nSavedScreen = 0;
    std::string m_savedFolder;
};

TEST_F(GuildMarksGlTest, EditorShowsThePaintedMarkGradientAndSwatch) {
    // Choice 0 with -1 in its list cell means no mark is chosen, which makes the editor start
    // blank.
    ui.m_nMarkListChoice = 0;
    ui.m_MarkList[0] = -1;
    ui.OpenWindow(66); // a blank mark, the gradient for yellow
    ASSERT_TRUE(ui.IsWindowShown(66));
    ui.m_nChosenColour = 0xFFE02020u;
    // PaintMarkCell takes pixel offsets within the canvas, and a cell is 9 pixels wide, so 9 * k
    // is the first pixel of cell k.
    for (int k = 0; k < 16; ++k)
        ui.PaintMarkCell(9 * k, 9 * k); // the diagonal
    ui.m_nChosenColour = 0xFF2040E0u;
    ui.PaintMarkCell(9 * 15, 0); // the top-right cell
    const std::vector<uint32_t> px = Draw(66);

    const int cx = Ctl(66, 1).m_rcScreen[0], cy = Ctl(66, 1).m_rcScreen[1];
    // Adding 4 samples the middle of a 9-pixel cell: cell 4 covers offsets 36 to 44, and 40 is its
    // centre.
    EXPECT_EQ(At(px, cx + 9 * 4 + 4, cy + 9 * 4 + 4), 0xE02020u) << "a diagonal cell";
    EXPECT_EQ(At(px, cx + 9 * 15 + 4, cy + 4), 0x2040E0u) << "the top-right cell";
    // A blank cell is clear: the window's panel shows through as beside the canvas.
    EXPECT_EQ(At(px, cx + 9 * 3 + 4, cy + 9 * 6 + 4), At(px, cx - 4, cy + 9 * 6 + 4)) << "a blank cell";
    // Control 2 shows the mark at one pixel per cell, so (7, 7) is on the diagonal, (15, 0) is the
    // top-right cell and (3, 9) is blank.
    const int mx = Ctl(66, 2).m_rcScreen[0], my = Ctl(66, 2).m_rcScreen[1];
    EXPECT_EQ(At(px, mx + 7, my + 7), 0xE02020u) << "the mark at its size";
    EXPECT_EQ(At(px, mx + 15, my), 0x2040E0u);
    EXPECT_EQ(At(px, mx + 3, my + 9), At(px, cx - 4, my + 9));
    const int gx = Ctl(66, 3).m_rcScreen[0], gy = Ctl(66, 3).m_rcScreen[1];
    EXPECT_EQ(At(px, gx, gy), 0xFFFF00u) << "the gradient's base hue";
    EXPECT_EQ(At(px, gx + 127, gy), 0xFFFFFFu);
    // Worked through: 255 * (127 - 32) / 127 = 190.7, cut to 190 (0xBE), for red and green; blue
    // is 190 * 64 / 127 = 95.7, cut to 95 (0x5F).
    EXPECT_EQ(At(px, gx + 64, gy + 32), 0xBEBE5Fu);
    EXPECT_EQ(At(px, gx + 10, gy + 127), 0x000000u);
    // The rectangle is left, top, right, bottom. The swatch follows the last colour chosen, so it
    // is blue although most painted cells are red.
    const int* sw = Ctl(66, 6).m_rcScreen;
    EXPECT_EQ(At(px, (sw[0] + sw[2]) / 2, (sw[1] + sw[3]) / 2), 0x2040E0u) << "the chosen colour";
}

TEST_F(GuildMarksGlTest, ListShowsTheSampleMarksAndTheChosenOneEnlarged) {
    g_GuildManager.m_nServerGroup = 0;
    g_GuildManager.LoadGuildData();
    ui.OpenWindow(65);
    ASSERT_EQ(ui.m_MarkList[1], 0); // guild 7
    ASSERT_EQ(ui.m_MarkList[2], 1); // guild 8
    ASSERT_EQ(ui.m_MarkList[5], 4); // guild 11
    ASSERT_EQ(ui.m_MarkList[6], -1);
    // The offset is relative to the list. Cells are 26 pixels wide, so x = 29 falls in column 1 of
    // row 0, which is cell 1.
    ui.PickMarkListCell(26 * 1 + 3, 3);
    ASSERT_EQ(ui.m_nMarkListChoice, 1);
    const std::vector<uint32_t> px = Draw(65);

    // A 16-pixel mark sits centred in its 26-pixel cell, which leaves a margin of (26 - 16) / 2 =
    // 5 pixels.
    const int lx = Ctl(65, 8).m_rcScreen[0] + 5, ly = Ctl(65, 8).m_rcScreen[1] + 5;
    // Guild 7's shield (cell 1): red at (5, 5), the cross white at (7, 3).
    EXPECT_EQ(At(px, lx + 26 + 5, ly + 5), 0xC82828u);
    EXPECT_EQ(At(px, lx + 26 + 7, ly + 3), 0xFFFFFFu);
    // Guild 8's ring (cell 2) and guild 9's stripes (cell 3).
    EXPECT_EQ(At(px, lx + 52 + 1, ly + 7), 0x285ADCu);
    EXPECT_EQ(At(px, lx + 52 + 7, ly + 7), 0x141414u);
    EXPECT_EQ(At(px, lx + 78 + 0, ly + 0), 0x28B43Cu);
    EXPECT_EQ(At(px, lx + 78 + 4, ly + 0), 0x141414u);
    // Cells 0 and 6 hold no mark: the list's own field shows.
    const uint32_t field = At(px, lx + 5, ly + 5);
    EXPECT_EQ(At(px, lx + 26 * 6 + 5, ly + 5), field);
    // Without this check the comparison above would also pass if guild 7's mark were drawn in both
    // empty cells.
    EXPECT_NE(field, 0xC82828u);
    // The chosen mark (guild 7) 2.5 times its size at control 6.
    const int bx = Ctl(65, 6).m_rcScreen[0], by = Ctl(65, 6).m_rcScreen[1];
    // At 2.5 times the size, 13 / 2.5 = 5.2 falls in mark pixel 5, and 1 / 2.5 = 0.4 falls in
    // pixel 0.
    EXPECT_EQ(At(px, bx + 13, by + 13), 0xC82828u) << "mark pixel (5, 5)";
    EXPECT_EQ(At(px, bx + 1, by + 1), 0x1E1E1Eu) << "mark pixel (0, 0)";
}

TEST_F(GuildMarksGlTest, GradeWindowLabelsItsThreeGrades) {
    ui.LoadTextTables();
    // An empty label text would leave nothing to draw, so a missing text table is reported here
    // rather than as a pixel count.
    ASSERT_STRNE(ui.GetInterfaceText(0, 286), "");
    ui.m_byGradeMember = 255;
    ui.OpenWindow(72);
    const std::vector<uint32_t> px = Draw(72);
    // Each label field (light) holds dark text pixels.
    for (int c = 1; c <= 3; ++c) {
        // The scan stays 2 pixels inside the field so that its border is not counted as text.
        const int* r = Ctl(72, c).m_rcScreen;
        int dark = 0;
        for (int y = r[1] + 2; y < r[3] - 2; ++y)
            for (int x = r[0] + 2; x < r[2] - 2; ++x)
                dark += (At(px, x, y) & 0xFF) < 0x60 ? 1 : 0;
        // Dark means a low byte (blue) under 0x60; asking for more than 20 such pixels keeps a few
        // stray ones from passing as a label.
        EXPECT_GT(dark, 20) << c;
    }
}

} // namespace
