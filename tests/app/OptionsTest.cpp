// The options object: what Apply changes, what Save writes, the radio
// states of the options window.
#include "AppFixture.h"

#include "app/GameOptions.h"
#include "app/GameSettings.h"
#include "app/ServerSettings.h"
#include "platform/GfxDevice.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <functional>
#include <map>

namespace {

// Records what the options ask of the rest of the game.
class RecordingHost : public CGameOptions::Host {
public:
    // Calls are kept as text in one list, so a test compares their order and arguments together.
    // Button states go to a map instead, where a later state replaces an earlier one and the
    // controls come out in ascending order.
    void ShowSystemMessage(int n) override { calls.push_back("message " + std::to_string(n)); }
    void ApplyMusicVolume(int32_t v) override { calls.push_back("music volume " + std::to_string(v)); }
    void PlayMapMusic() override { calls.push_back("map music"); }
    void RecreateCursors(uint8_t sys) override { calls.push_back("cursors " + std::to_string(sys)); }
    void CreateShadowTargets() override { calls.push_back("shadow targets"); }
    void SetButton(int c, bool on) override { buttons[c] = on; }
    std::vector<std::string> calls;
    std::map<int, bool> buttons; // the last state set
};

// Clients built in these tests can read a [Server] section, as the one with LoginPort=4100 does,
// and g_ServerSettings outlives them. TearDown reads it again from a file name that no test here
// writes, so such a value is not carried into the next test.
class OptionsTest : public AppTest {
protected:
    void TearDown() override {
        ReadServerSettings((dir / "none.ini").string(), g_ServerSettings);
        AppTest::TearDown();
    }
};

// Each row changes one or two options on a fresh client and lists the exact host calls Apply may
// make. An empty list is as strict as a full one: the change has to reach the settings without a
// call to the host.
TEST_F(OptionsTest, ApplyActsOnlyOnWhatDiffers) {
    using Change = std::function<void(CGameOptions&, CClientApp&)>;
    struct Case {
        const char* what;
        Change change;
        std::vector<std::string> calls;
        Change check; // EXPECTs on the settings afterwards
    } cases[] = {
        {"nothing", [](CGameOptions&, CClientApp&) {}, {}, [](CGameOptions&, CClientApp&) {}},
        {"screen",
         [](CGameOptions& o, CClientApp&) { o.m_byScreen = 4; },
         {"message 330"},
         [](CGameOptions&, CClientApp& a) {
             EXPECT_EQ(a.m_Settings.byScreen, 4);
             // The index in use keeps the starting value 2 while the stored setting moves to 4, so
             // the running client does not switch size.
             EXPECT_EQ(a.m_nResolutionIndex, 2); // the new size takes effect at the next start
         }},
        {"screen and window mode",
         [](CGameOptions& o, CClientApp&) {
             // Screen and window mode are compared separately and each asks for the message, hence
             // two of them in the expected list.
             o.m_byScreen = 8;
             o.m_nWindowMode = 1;
         },
         {"message 330", "message 330"},
         [](CGameOptions&, CClientApp& a) { EXPECT_EQ(a.m_Settings.nWindowMode, 1); }},
        {"music level",
         [](CGameOptions& o, CClientApp&) { o.m_byMusicLevel = 3; },
         {"music volume -500"},
         [](CGameOptions&, CClientApp& a) {
             EXPECT_EQ(a.m_Settings.sMusicLevel, 3);
             EXPECT_EQ(a.m_Settings.nMusicVolume, -500);
         }},
        {"music level while muted",
         [](CGameOptions& o, CClientApp& a) {
             // The mute flag is set on the client, not in the options. A changed level clears it,
             // and the map music is asked for after the new volume is set, so it does not start at
             // the old one.
             a.m_nMusicMuted = 1;
             o.m_byMusicLevel = 2;
         },
         {"music volume -1000", "map music"},
         [](CGameOptions&, CClientApp& a) { EXPECT_EQ(a.m_nMusicMuted, 0); }},
        {"a music level without a volume",
         [](CGameOptions& o, CClientApp&) { o.m_byMusicLevel = 9; },
         {},
         [](CGameOptions&, CClientApp& a) {
             // Level 9 is stored as it is, but it has no volume: the earlier -1500 stays and the
             // host hears nothing.
             EXPECT_EQ(a.m_Settings.sMusicLevel, 9);
             EXPECT_EQ(a.m_Settings.nMusicVolume, -1500);
         }},
        {"effect level",
         [](CGameOptions& o, CClientApp&) { o.m_byEffectLevel = 0; },
         {},
         [](CGameOptions&, CClientApp& a) { EXPECT_EQ(a.m_Settings.nEffectVolume, -10000); }},
        {"system mouse",
         [](CGameOptions& o, CClientApp&) { o.m_bySysMouse = 0; },
         {"cursors 0"},
         [](CGameOptions&, CClientApp& a) { EXPECT_EQ(a.m_Settings.bySysMouse, 0); }},
        {"shadow 2",
         [](CGameOptions& o, CClientApp&) { o.m_byShadow = 2; },
         {"shadow targets"},
         [](CGameOptions&, CClientApp& a) { EXPECT_EQ(a.m_Settings.sShadow, 2); }},
        {"shadow 0",
         [](CGameOptions& o, CClientApp&) { o.m_byShadow = 0; },
         {},
         [](CGameOptions&, CClientApp& a) { EXPECT_EQ(a.m_Settings.sShadow, 0); }},
        {"effect and game type",
         [](CGameOptions& o, CClientApp&) {
             o.m_byEffect = 0;
             o.m_byGameType = 1;
         },
         {},
         [](CGameOptions&, CClientApp& a) {
             EXPECT_EQ(a.m_Settings.byEffect, 0);
             EXPECT_EQ(a.m_Settings.byGameType, 1);
             // A game type is stored twice, as the setting and as the applied value, and Apply has
             // to move both.
             EXPECT_EQ(a.m_Settings.sAppliedGameType, 1);
         }},
    };
    for (const Case& c : cases) {
        // Apply saves, so without this removal a row would start from the file of the row before
        // it. The screen row would leave screen=4 behind, for example.
        std::filesystem::remove(dir / "Verholt.ini");
        CClientApp app(dir.string());
        RecordingHost host;
        CGameOptions options(app, &host);
        options.CopyFromSettings();
        // Set by hand, so that the 0 expected after Apply shows that Apply cleared it, in the row
        // that changes nothing too.
        options.m_bChanged = 1;
        c.change(options, app);
        options.Apply();
        EXPECT_EQ(host.calls, c.calls) << c.what;
        c.check(options, app);
        EXPECT_EQ(options.m_bChanged, 0) << c.what;
        // Whatever changed, the file holds the settings now.
        CClientApp reread(dir.string());
        // A second client reads the same folder from scratch, which proves the values went to the
        // file and not just to memory.
        EXPECT_EQ(reread.m_Settings.byScreen, app.m_Settings.byScreen) << c.what;
        EXPECT_EQ(reread.m_Settings.sShadow, app.m_Settings.sShadow) << c.what;
        EXPECT_EQ(reread.m_Settings.byGameType, app.m_Settings.byGameType) << c.what;
    }
}

TEST_F(OptionsTest, ShadowTargetsAreMadeOnceAndKept) {
    CClientApp app(dir.string());
    RecordingHost host;
    CGameOptions options(app, &host);
    // The setting starts at 1. The first 2 is a change and asks for targets, the second 2 is not,
    // going back to 1 asks for nothing, and the last 2 is a change again: two calls in four
    // rounds. A repeated value must not reach the host.
    for (int shadow : {2, 2, 1, 2}) {
        options.CopyFromSettings();
        options.m_byShadow = static_cast<uint8_t>(shadow);
        options.Apply();
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"shadow targets", "shadow targets"}));
}

// Without a host argument the options act on the global game objects, so this test needs a
// graphics device behind g_pDevice. The null backend is enough for the shadows to count as made.
// The checks cover the player's own character and both ends of the table of other players.
TEST_F(OptionsTest, TheGamesOwnHostMakesTheShadowTargetsOfTheCharacters) {
    CClientApp app(dir.string());
    const auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    plat::GfxDevice* const saved = g_pDevice;
    g_pDevice = device.get();
    CGameOptions options(app); // the game's own objects
    options.CopyFromSettings();
    options.m_byShadow = 2;
    options.Apply();
    EXPECT_TRUE(g_Pc.m_MyCharacter.m_Shadow.IsMade());
    EXPECT_TRUE(g_Pc.m_PcCharacter[0].m_Shadow.IsMade());
    EXPECT_TRUE(g_Pc.m_PcCharacter[255].m_Shadow.IsMade());
    // These characters are globals and outlive the local device, so their shadows are released
    // while it still exists, before g_pDevice gets its old value back. The NPC table is released
    // as well, although no check above looks at it. The checks are EXPECTs, so a failed one does
    // not skip this.
    g_Pc.m_MyCharacter.m_Shadow.Release();
    for (CCharacter& chr : g_Pc.m_PcCharacter)
        chr.m_Shadow.Release();
    for (CCharacter& chr : g_Map.m_NpcTable)
        chr.m_Shadow.Release();
    g_pDevice = saved;
}

// The options hold levels in single bytes, which cannot carry these numbers: 300 becomes 300 - 256
// = 44 and 258 becomes 2. Apply must not take that narrowing for a change by the player, or it
// would store 44 as the music level and ask for shadow targets.
TEST_F(OptionsTest, OddValuesSurviveAnApplyThatChangesNothing) {
    WriteFile("Verholt.ini",
              "[Ruvo]\r\nscreen=9\r\nwindowmode=5\r\nBGMSound=300\r\nEffectSound=-1\r\nshadow=258\r\n");
    CClientApp app(dir.string());
    RecordingHost host;
    CGameOptions options(app, &host);
    options.CopyFromSettings();
    options.Apply();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(app.m_Settings.sMusicLevel, 300);
    EXPECT_EQ(app.m_Settings.sShadow, 258);
    // The file is rewritten even so. The odd numbers come back unchanged except windowmode, where
    // 5 becomes 1, and the three keys that were absent are added with their current values.
    EXPECT_EQ(ReadFile("Verholt.ini"),
              "[Ruvo]\r\nscreen=9\r\nwindowmode=1\r\nBGMSound=300\r\nEffectSound=-1\r\n"
              "shadow=258\r\nsysmouse=1\r\neffect=1\r\nGameType=0\r\n");
}

TEST_F(OptionsTest, SaveWritesSectionRuvoAndKeepsEverythingElse) {
    WriteFile("Verholt.ini",
              "; the player's notes\r\n[Server]\r\nLoginPort=4100\r\n\r\n[Ruvo]\r\nversion=108\r\n"
              "Language=1\r\nBGMSound=0\r\n\r\n[Other]\r\nscreen=5\r\n");
    CClientApp app(dir.string());
    RecordingHost host;
    CGameOptions options(app, &host);
    options.CopyFromSettings();
    options.m_byScreen = 3;
    options.Apply();
    // Keys already in [Ruvo] keep their place, so BGMSound stays ahead of screen and its 0 comes
    // out as 1. Absent keys go after the last one there, before the blank line. The comment,
    // version, Language and the other sections stay as they were, including the key also called
    // screen under [Other].
    EXPECT_EQ(
        ReadFile("Verholt.ini"),
        "; the player's notes\r\n[Server]\r\nLoginPort=4100\r\n\r\n[Ruvo]\r\nversion=108\r\nLanguage=1\r\n"
        "BGMSound=1\r\nscreen=3\r\nwindowmode=0\r\nEffectSound=1\r\nsysmouse=1\r\nshadow=1\r\neffect=1\r\n"
        "GameType=0\r\n\r\n[Other]\r\nscreen=5\r\n");
    // A missing file is made with the eight keys in order.
    std::filesystem::remove(dir / "Verholt.ini");
    // Save is called directly here, without Apply; screen=3 is still the value applied above.
    EXPECT_TRUE(options.Save());
    EXPECT_EQ(ReadFile("Verholt.ini"), "[Ruvo]\r\nscreen=3\r\nwindowmode=0\r\nBGMSound=1\r\nEffectSound=1\r\n"
                                       "sysmouse=1\r\nshadow=1\r\neffect=1\r\nGameType=0\r\n");
}

TEST_F(OptionsTest, ASaveThatCannotWriteSaysSo) {
    // The parent folder does not exist, so the settings file cannot be created.
    CClientApp app((dir / "missing" / "folder").string());
    RecordingHost host;
    CGameOptions options(app, &host);
    options.m_bChanged = 1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(options.Save());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be written"), std::string::npos);
    // The changed flag is cleared although nothing was written, so it cannot tell a caller whether
    // the save worked; the return value does.
    EXPECT_EQ(options.m_bChanged, 0);
}

TEST_F(OptionsTest, DefaultsAndResetLeaveTheSettingsAlone) {
    WriteFile("Verholt.ini",
              "[Ruvo]\r\nscreen=6\r\nwindowmode=1\r\nBGMSound=4\r\nshadow=0\r\nGameType=1\r\n");
    CClientApp app(dir.string());
    RecordingHost host;
    CGameOptions options(app, &host);
    options.CopyFromSettings();
    options.m_bChanged = 1;
    // SetDefaults works on the options object alone. The client still has screen 6 afterwards, and
    // that is what lets Reset bring 6 and music level 4 back from the settings.
    options.SetDefaults();
    EXPECT_EQ(options.m_byScreen, 2);
    EXPECT_EQ(options.m_nWindowMode, 1); // the window mode stays
    EXPECT_EQ(options.m_byMusicLevel, 2);
    EXPECT_EQ(options.m_byShadow, 1);
    EXPECT_EQ(options.m_byGameType, 0);
    EXPECT_EQ(options.m_bChanged, 0);
    EXPECT_EQ(app.m_Settings.byScreen, 6);
    options.Reset();
    EXPECT_EQ(options.m_byScreen, 6);
    EXPECT_EQ(options.m_byMusicLevel, 4);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(OptionsTest, UpdateButtonsShowsTheOptions) {
    // Most groups count up from a first control: music level 4 is 22 + 4 = 26, effect level 4 is
    // 12 + 4 = 16, shadow 2 is 34 + 2 = 36. Screens do not: 0 and 1 share 47, 2 and 3 share 48, 4
    // is 49 and 8 is 53. An unknown screen such as 9 or 200 falls back to 47, where the other
    // groups would show nothing.
    struct Case {
        int screen, windowMode, music, effect, sysMouse, shadow, effectOn, gameType;
        std::vector<int> on;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, {47, 10, 22, 12, 32, 34, 38, 40}},
        {1, 1, 4, 4, 1, 2, 1, 1, {47, 11, 26, 16, 33, 36, 39, 41}},
        {2, 0, 2, 3, 1, 1, 1, 0, {48, 10, 24, 15, 33, 35, 39, 40}},
        {3, 0, 2, 3, 1, 1, 1, 0, {48, 10, 24, 15, 33, 35, 39, 40}},
        {4, 0, 2, 3, 1, 1, 1, 0, {49, 10, 24, 15, 33, 35, 39, 40}},
        {8, 0, 2, 3, 1, 1, 1, 0, {53, 10, 24, 15, 33, 35, 39, 40}},
        {9, 0, 2, 3, 1, 1, 1, 0, {47, 10, 24, 15, 33, 35, 39, 40}},
        {200, 0, 2, 3, 1, 1, 1, 0, {47, 10, 24, 15, 33, 35, 39, 40}},
        // Values no button stands for leave their group all off.
        {2, 0, 7, 5, 1, 3, 1, 2, {48, 10, 33, 39}},
    };
    CClientApp app(dir.string());
    for (const Case& c : cases) {
        // A new host for each row, so no button state is left over from the row before.
        RecordingHost host;
        CGameOptions options(app, &host);
        options.m_byScreen = static_cast<uint8_t>(c.screen);
        options.m_nWindowMode = c.windowMode;
        options.m_byMusicLevel = static_cast<uint8_t>(c.music);
        options.m_byEffectLevel = static_cast<uint8_t>(c.effect);
        options.m_bySysMouse = static_cast<uint8_t>(c.sysMouse);
        options.m_byShadow = static_cast<uint8_t>(c.shadow);
        options.m_byEffect = static_cast<uint8_t>(c.effectOn);
        options.m_byGameType = static_cast<uint8_t>(c.gameType);
        options.UpdateButtons();
        std::vector<int> on;
        for (const auto& [control, state] : host.buttons)
            if (state)
                on.push_back(control);
        std::vector<int> want = c.on;
        // The rows list controls group by group, while the map gives them in ascending order, so
        // the wanted list is sorted before the two are compared.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(on, want) << "screen " << c.screen;
        // Every radio control of the window is set each time.
        std::vector<int> all;
        for (int b : {10, 11, 32, 33, 38, 39, 40, 41})
            all.push_back(b);
        for (int b = 47; b <= 53; ++b)
            all.push_back(b);
        for (int i = 0; i < 5; ++i) {
            all.push_back(12 + i);
            all.push_back(22 + i);
        }
        for (int i = 0; i < 3; ++i)
            all.push_back(34 + i);
        std::sort(all.begin(), all.end());
        std::vector<int> touched;
        for (const auto& [control, state] : host.buttons)
            touched.push_back(control);
        // Compares the controls that were set at all, on or off: 8 + 7 + 10 + 3 = 28 of them. A
        // control left out would keep its old state in the window, and the check of the lit
        // buttons alone would miss it.
        EXPECT_EQ(touched, all);
    }
}

} // namespace
