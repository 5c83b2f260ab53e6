// The device cursor by kind: hot spots, pressed forms, the held item and
// the special cursor, the pictures from the pack and the window procedure.
#include "AppFixture.h"
#include "RecordingCursor.h"

#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/Cursor.h"
#include "ui/InterfaceManager.h"

namespace {

// The smallest useful TGA: an 18-byte header for an uncompressed 2 x 2 picture with 32 bits a
// pixel, rows from the top, then 2 * 2 * 4 = 16 bytes of pixels.
std::string Tga2x2() {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = 2;
    t[14] = 2;
    t[16] = 32;
    t[17] = 0x28;
    return t + std::string(16, '\x40');
}

// Runs a created app against a recording cursor device. Checks compare picture addresses, so each
// surface is replaced by an object of its own, whose contents do not matter.
class CursorTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Set before Create, so that the app finds the recorder when it starts.
        plat::SetCursorDevice(&cursor);
        app = std::make_unique<CClientApp>(dir.string());
        ASSERT_EQ(app->Create(), plat::kOk);
        WaitForStartupLoader();
        for (int i = 0; i < CClientApp::kCursorCount; ++i)
            app->m_CursorSurfaces[i] = std::make_unique<plat::CursorImage>(1, 1, std::vector<uint32_t>{0u});
        // Forgets what Create itself set and showed; the tests count from here.
        cursor.sets.clear();
        cursor.shows.clear();
    }
    void TearDown() override {
        // The interface manager is global and outlives this fixture, while the held picture is a
        // member of it.
        g_InterfaceManager.m_pHeldItemCursor = nullptr;
        // The app goes first, while the device is still there; the base class removes the folder
        // last.
        app->Shutdown();
        app.reset();
        plat::SetCursorDevice(nullptr);
        AppTest::TearDown();
    }
    // The surface index of a picture: 0..11, 100 the held item, -1 none.
    int SurfaceOf(const plat::CursorImage* image) {
        if (image == nullptr)
            return -1;
        if (image == &held)
            return 100;
        for (int i = 0; i < CClientApp::kCursorCount; ++i)
            if (app->m_CursorSurfaces[i].get() == image)
                return i;
        // No expectation contains -2, so a picture unknown to the test fails the comparison.
        return -2;
    }
    // The last (surface, hot x, hot y) set, or {} when nothing was set since
    // the last call.
    std::vector<int> Taken() {
        if (cursor.sets.empty())
            return {};
        RecordingCursor::Set s = cursor.sets.back();
        // Drops the earlier sets as well, so a bare Taken() gives the next check an empty start.
        cursor.sets.clear();
        return {SurfaceOf(s.image), s.x, s.y};
    }

    RecordingCursor cursor;
    std::unique_ptr<CClientApp> app;
    plat::CursorImage held{1, 1, {0xFFFFFFFFu}};
};

TEST_F(CursorTest, KindsAndTheirPressedForms) {
    using V = std::vector<int>;
    // The steps run in order on one app, each starting from the kind the last one left. A pressed
    // form is the surface after its kind: 6 shows 7, 2 shows 3, 0 shows 1. Asking for 1, 3, 7, 11
    // or 200 changes neither picture nor kind. In "kind 0 pressed" both calls come before the
    // check, so only the pressed picture is seen.
    struct Step {
        const char* what;
        int kind;     // >= 0: SetGameCursor(kind)
        int pressed;  // 0 / 1: SetPressedCursor, -1 none
        V shown;      // surface, hot x, hot y; empty: unchanged
        int recorded; // the recorded kind afterwards
    } steps[] = {
        {"kind 0", 0, -1, {0, 2, 2}, 0},
        {"kind 6", 6, -1, {6, 5, 5}, 6},
        {"pressed over 6", -1, 1, {7, 5, 5}, 6},
        {"released over 6", -1, 0, {6, 5, 5}, 6},
        {"pressed forms are not kinds", 1, -1, {}, 6},
        {"", 3, -1, {}, 6},
        {"", 7, -1, {}, 6},
        {"the special surface is not a kind", 11, -1, {}, 6},
        {"beyond the kinds", 200, -1, {}, 6},
        {"kind 2", 2, -1, {2, 2, 2}, 2},
        {"pressed over 2", -1, 1, {3, 2, 2}, 2},
        {"kind 0 pressed", 0, 1, {1, 2, 2}, 0},
        {"kind 4", 4, -1, {4, 2, 2}, 4},
        {"no pressed form of 4", -1, 1, {}, 4},
        {"kind 10", 10, -1, {10, 2, 2}, 10},
    };
    for (const Step& s : steps) {
        if (s.kind >= 0)
            app->SetGameCursor(static_cast<uint8_t>(s.kind));
        if (s.pressed >= 0)
            app->SetPressedCursor(s.pressed == 1);
        EXPECT_EQ(Taken(), s.shown) << s.what << " " << s.kind;
        EXPECT_EQ(app->m_nCursorKind, s.recorded) << s.what << " " << s.kind;
    }
}

TEST_F(CursorTest, TheHeldItemComesFirst) {
    app->SetGameCursor(6);
    Taken();
    g_InterfaceManager.m_pHeldItemCursor = &held;
    app->SetGameCursor(2);
    EXPECT_EQ(Taken(), (std::vector<int>{100, 1, 1}));
    app->SetPressedCursor(true);
    EXPECT_EQ(Taken(), (std::vector<int>{100, 1, 1}));
    // The request for kind 2 only showed the held item again; it was not recorded, so 6 is still
    // the kind.
    EXPECT_EQ(app->m_nCursorKind, 6);

    g_InterfaceManager.m_pHeldItemCursor = nullptr;
    app->SetGameCursor(4);
    EXPECT_EQ(Taken(), (std::vector<int>{4, 2, 2}));
    EXPECT_EQ(app->m_nCursorKind, 4);
}

TEST_F(CursorTest, NothingWithoutADeviceOrWithTheGamesOwnCursor) {
    app->m_Settings.bySysMouse = 0;
    app->SetGameCursor(2); // the kind is set whatever the setting says
    EXPECT_EQ(Taken(), (std::vector<int>{2, 2, 2}));
    // Unlike the kind, the pressed form does depend on the setting: with 0 nothing reaches the
    // device.
    app->SetPressedCursor(true);
    EXPECT_EQ(Taken(), std::vector<int>{});
    app->m_Settings.bySysMouse = 1;
    // TearDown calls Shutdown once more, so it has to bear a second call.
    app->Shutdown(); // the device goes
    app->SetGameCursor(0);
    app->SetPressedCursor(true);
    EXPECT_EQ(Taken(), std::vector<int>{});
}

TEST_F(CursorTest, PicturesComeFromThePackAndMissingOnesAreTheSystemArrow) {
    const std::string pack = (dir / "main.cvf").string();
    {
        // The inner block ends this archive object before the file manager opens the same file.
        CPackArchive archive;
        ASSERT_EQ(archive.Create(pack.c_str()), 1);
        ASSERT_EQ(archive.Open(pack.c_str()), 1);
        ASSERT_EQ(archive.MakeDir("etc"), 1);
        ASSERT_EQ(archive.ChangeDir("etc"), 1);
        ASSERT_EQ(archive.MakeDir("cursor"), 1);
        ASSERT_EQ(archive.ChangeDir("cursor"), 1);
        const std::string good = Tga2x2();
        for (int i = 0; i < 6; ++i) {
            const std::string name = std::to_string(i) + ".tga";
            ASSERT_EQ(archive.AddData(name.c_str(), good.data(), static_cast<int>(good.size())), 1);
        }
        // Present but not a picture: it must end up like 7 to 11, which are not in the pack at
        // all.
        ASSERT_EQ(archive.AddData("6.tga", "damaged", 7), 1);
    }
    ASSERT_EQ(g_FileManager.OpenMainArchive(pack.c_str()), 1);
    app->LoadCursors();
    // The pictures are checked with the pack closed, so they must not depend on it once loaded.
    g_FileManager.CloseAll();
    for (int i = 0; i < CClientApp::kCursorCount; ++i) {
        ASSERT_EQ(app->m_CursorSurfaces[i] != nullptr, i < 6) << i;
        if (i < 6) {
            EXPECT_EQ(app->m_CursorSurfaces[i]->Width(), 2) << i;
        }
    }
    EXPECT_EQ(Taken(), (std::vector<int>{0, 2, 2})); // kind 0 once loaded
    app->SetGameCursor(8);
    EXPECT_EQ(Taken(), (std::vector<int>{-1, 2, 2})); // the system's arrow
    EXPECT_EQ(app->m_nCursorKind, 8);
}

TEST_F(CursorTest, ChangingTheSysmouseSettingMakesTheCursorsAgain) {
    app->m_Settings.bySysMouse = 0;
    app->RecreateCursors();
    EXPECT_EQ(cursor.shows, std::vector<bool>{false});
    EXPECT_NE(app->m_CursorSurfaces[0], nullptr); // kept for a later change back
    app->m_Settings.bySysMouse = 1;
    app->RecreateCursors(); // no pack: every kind is the system's arrow
    // The list was not cleared in between: false comes from the first change and true from the
    // second.
    EXPECT_EQ(cursor.shows, (std::vector<bool>{false, true}));
    EXPECT_EQ(app->m_CursorSurfaces[0], nullptr);
    EXPECT_EQ(Taken(), (std::vector<int>{-1, 2, 2}));
}

TEST_F(CursorTest, TheWindowShowsTheDeviceCursorOnlyWithSysmouse) {
    // Relies on the setting being on after Create; the test does not turn it on itself.
    EXPECT_EQ(CClientApp::StaticWndProc(plat::kMsgSetCursor, 0, 0), 0);
    EXPECT_EQ(cursor.shows, std::vector<bool>{true});
    app->m_Settings.bySysMouse = 0;
    CClientApp::StaticWndProc(plat::kMsgSetCursor, 0, 0);
    // Still the one entry from the first message: with the setting off the second adds none.
    EXPECT_EQ(cursor.shows, std::vector<bool>{true});
}

TEST_F(CursorTest, ChangingTheSysmouseSettingMakesTheSheetAndTheSpriteAgain) {
    const std::string pack = (dir / "main.cvf").string();
    {
        CPackArchive archive;
        ASSERT_EQ(archive.Create(pack.c_str()), 1);
        ASSERT_EQ(archive.Open(pack.c_str()), 1);
        // Each folder is made inside the one before, which gives interface, then tex, then the
        // sheet.
        for (const char* folder : {"interface", "tex"}) {
            ASSERT_EQ(archive.MakeDir(folder), 1);
            ASSERT_EQ(archive.ChangeDir(folder), 1);
        }
        const std::string sheet = Tga2x2();
        ASSERT_EQ(archive.AddData("cursor.tga", sheet.data(), static_cast<int>(sheet.size())), 1);
    }
    ASSERT_EQ(g_FileManager.OpenMainArchive(pack.c_str()), 1);
    g_FileManager.OpenFolderArchives(pack.c_str()); // "interface\\tex" has an archive object of its own
    for (uint8_t sysMouse : {0, 1}) {
        app->m_Settings.bySysMouse = sysMouse;
        // Emptied first, so that finding them again proves RecreateCursors made them under either
        // setting.
        app->m_pSoftCursorTex.reset();
        app->m_pSprite.reset();
        // A wrong rectangle on purpose: the right edge must go from 128 to 300, which shows that
        // it is set anew.
        app->m_rcSoftCursor = {64, 64, 128, 128};
        app->RecreateCursors();
        ASSERT_NE(app->m_pSoftCursorTex, nullptr) << int(sysMouse);
        EXPECT_EQ(app->m_pSoftCursorTex->Width(), 2);
        EXPECT_NE(app->m_pSprite, nullptr) << int(sysMouse);
        EXPECT_EQ(app->m_rcSoftCursor.right, 300);
    }
    g_FileManager.CloseAll();
    EXPECT_EQ(cursor.shows, (std::vector<bool>{false, true}));
}

} // namespace
