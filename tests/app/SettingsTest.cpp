// The settings file: section "Ruvo" into the settings record, section
// "Server" into the server settings, and the sample folder's file.
#include "AppFixture.h"
#include "fixtures/SampleFolder.h"

#include "app/GameSettings.h"
#include "app/ServerSettings.h"
#include "net/StreamCipher.h"
#include "pack/FileManager.h"

#include <cstdio>

namespace {

// Every test here constructs a CClientApp, and that constructor alone reads Verholt.ini in dir.
// Besides the client's own m_Settings it writes process-wide state: g_ServerSettings, the key
// values of g_StreamCipher and the language switch of g_FileManager. That state outlives the
// client, so the fixture has to put it back after each test.
class SettingsTest : public AppTest {
protected:
    // none.ini is a name that no test here writes, so the first call reads a file that does not
    // exist. The cipher takes its values from g_ServerSettings and therefore has to follow that
    // read. The base teardown runs last because the path is still built from the fixture's dir.
    void TearDown() override {
        ReadServerSettings((dir / "none.ini").string(), g_ServerSettings);
        g_StreamCipher.ApplySettings(g_ServerSettings);
        g_FileManager.SetLanguageConvert(0);
        AppTest::TearDown();
    }
};

// The function returns whether the level maps, and it writes the volume only when it does. Levels
// 0 to 4 map; 5, -1 and 256 do not. 256 is a useful row because it would turn into level 0 if the
// level were ever cut to a byte.
TEST(LevelToVolume, FiveLevelsMapAndOthersLeaveTheVolume) {
    const struct {
        int level;
        bool maps;
        int32_t volume;
    } cases[] = {{0, true, -10000}, {1, true, -1500}, {2, true, -1000}, {3, true, -500},
                 {4, true, 0},      {5, false, 77},   {-1, false, 77},  {256, false, 77}};
    for (const auto& c : cases) {
        // Starts from 77, a value no level maps to, so a write on a rejected level would show.
        int32_t volume = 77;
        EXPECT_EQ(LevelToVolume(c.level, volume), c.maps) << c.level;
        EXPECT_EQ(volume, c.volume) << c.level;
    }
}

// Conversion skips leading blanks, accepts a sign and stops at the first character that is not a
// digit, so " \t3x" gives 3 and "abc" gives 0. Numbers too large for an int stop at its limits
// instead of wrapping. In the last check 126 zeros and the 1 fill the 127 bytes that are read; the
// 2 is byte 128 and is dropped, which leaves 1 and not 12.
TEST(SettingsValue, ConvertsLikeAtoi) {
    const struct {
        const char* text;
        int want;
    } cases[] = {{"5", 5},
                 {"", 0},
                 {"abc", 0},
                 {" \t3x", 3},
                 {"-12", -12},
                 {"+7", 7},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1},
                 {"0009", 9}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsValueToInt(c.text), c.want) << c.text;
    // Only the first 127 bytes are read.
    EXPECT_EQ(SettingsValueToInt(std::string(126, '0') + "12"), 1);
}

// Each row is one whole file and the complete record expected from it. Music off is special:
// BGMSound=0 sets the muted flag but keeps level 1 and volume -1500. A level outside the table,
// such as 7 or -2, is stored as it stands and its volume becomes 0. An empty value counts as 0 and
// not as a missing key, so "screen=" gives 0 where no key gives 2.
TEST_F(SettingsTest, SectionRuvoFillsTheRecord) {
    struct Want {
        // The rows fill these fields by position, so a new field has to be added to every row and
        // to both vectors below in the same place.
        int screen, windowMode, music, effect, musicVolume, effectVolume, sysMouse, shadow, effectOn,
            gameType;
        int muted, language;
    };
    // The two volumes follow from the default sound level 1, which LevelToVolume maps to -1500.
    const Want defaults{2, 0, 1, 1, -1500, -1500, 1, 1, 1, 0, 0, 0};
    // The last row shows the narrowing to a byte: -1 is stored as 255, and 257 as 257 - 256 = 1.
    // Switches behave differently: sysmouse=-3 and windowmode=5 both become 1.
    struct Case {
        const char* what;
        const char* ini; // null: no file
        Want want;
    } cases[] = {
        {"no file", nullptr, defaults},
        {"no keys", "[Ruvo]\r\n; nothing\r\n", defaults},
        {"keys of another section", "[Other]\r\nscreen=5\r\nBGMSound=0\r\n", defaults},
        {"every key",
         "[Ruvo]\r\nscreen=8\r\nwindowmode=1\r\nBGMSound=4\r\nEffectSound=3\r\nsysmouse=0\r\n"
         "shadow=2\r\neffect=0\r\nGameType=1\r\nLanguage=1\r\n",
         {8, 1, 4, 3, 0, -500, 0, 2, 0, 1, 0, 1}},
        {"letter case of names",
         "[RUVO]\r\nSCREEN=4\r\nbgmsound=3\r\n",
         {4, 0, 3, 1, -500, -1500, 1, 1, 1, 0, 0, 0}},
        {"music off", "[Ruvo]\r\nBGMSound=0\r\n", {2, 0, 1, 1, -1500, -1500, 1, 1, 1, 0, 1, 0}},
        {"any non-zero is on",
         "[Ruvo]\r\nwindowmode=5\r\nsysmouse=-3\r\neffect=9\r\n",
         {2, 1, 1, 1, -1500, -1500, 1, 1, 1, 0, 0, 0}},
        {"odd values",
         "[Ruvo]\r\nscreen=9\r\nBGMSound=7\r\nEffectSound=-2\r\nshadow=abc\r\nGameType=3x\r\n",
         {9, 0, 7, -2, 0, 0, 1, 0, 1, 3, 0, 0}},
        {"empty and quoted values",
         "[Ruvo]\r\nscreen=\r\nEffectSound=\"4\"\r\n",
         {0, 0, 1, 4, -1500, 0, 1, 1, 1, 0, 0, 0}},
        {"a byte wraps",
         "[Ruvo]\r\nscreen=-1\r\nGameType=257\r\n",
         {255, 0, 1, 1, -1500, -1500, 1, 1, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        // All rows share one path, so a row without a file must remove what an earlier row left
        // there. On the first row there is nothing to remove, and std::filesystem::remove then
        // just returns false.
        if (c.ini)
            WriteFile("Verholt.ini", c.ini);
        else
            std::filesystem::remove(dir / "Verholt.ini");
        // Constructing the client is enough to load the settings; no window or device is created.
        // A new client per row keeps values of the previous row out of the record.
        CClientApp app(dir.string());
        const CGameSettings& s = app.m_Settings;
        const Want& w = c.want;
        // Both vectors list the values in the same order, and comparing them whole makes one
        // failure print every value of the row.
        std::vector<int> got = {s.byScreen,     s.nWindowMode,     s.sMusicLevel,
                                s.sEffectLevel, s.nMusicVolume,    s.nEffectVolume,
                                s.bySysMouse,   s.sShadow,         s.byEffect,
                                s.byGameType,   app.m_nMusicMuted, g_FileManager.m_nLanguageConvert};
        std::vector<int> want = {w.screen,      w.windowMode,   w.music,    w.effect,
                                 w.musicVolume, w.effectVolume, w.sysMouse, w.shadow,
                                 w.effectOn,    w.gameType,     w.muted,    w.language};
        EXPECT_EQ(got, want) << c.what;
        // After loading, the applied game type must already equal the chosen one, also for the
        // wrapped value of the last row.
        EXPECT_EQ(s.sAppliedGameType, s.byGameType) << c.what;
        EXPECT_EQ(app.m_nResolutionIndex, s.byScreen) << c.what;
        EXPECT_EQ(s.byDebug, 0) << c.what;
    }
}

// The settings keep a 9 as it is, one past the last index of the table. The fallback happens only
// when GetCreationSize turns the index into a size.
TEST_F(SettingsTest, AScreenOutsideTheTableGivesTheSmallestSize) {
    WriteFile("Verholt.ini", "[Ruvo]\r\nscreen=9\r\n");
    CClientApp app(dir.string());
    int w = 0, h = 0;
    CClientApp::GetCreationSize(app.m_nResolutionIndex, w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
}

// Every key gets a value of its own, so one stored in the wrong field would be noticed. Some names
// differ between file and record: LoginAddress fills strLiveLoginAddress and VersionWord fills
// strVersionWord2.
TEST_F(SettingsTest, SectionServerFillsTheServerSettings) {
    WriteFile("Verholt.ini",
              "[Ruvo]\r\nscreen=2\r\n[Server]\r\nLoginAddress=10.1.2.3\r\nTestLoginAddress=192.168.0.9\r\n"
              "LoginPort=4100\r\nConnectTimeoutMs=2500\r\nCipherSeed=0x01020304\r\n"
              "CipherMultiplier=12345\r\nCipherAddend=0xFFFFFFFF\r\nCipherFactor=5\r\nCipherShift=16\r\n"
              "AccountCheckFirst=-1\r\nAccountCheckRelogin=0x80000000\r\n"
              "LaunchTokenLetters=QWERTYUIOPASDFGHJKLZX\r\nVersionSite=Elsewhere Site\r\n"
              "VersionWord=ask\r\nClientLimit=3\r\nItemMallAddress=https://mall.example/login\r\n"
              "WikiPage=http://wiki.example/\r\nOperatorCode=1234\r\n");
    // Complaints about values go to stderr during construction, so the capture has to start before
    // the client exists. A valid file must print nothing at all.
    testing::internal::CaptureStderr();
    CClientApp app(dir.string());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const CServerSettings& s = g_ServerSettings;
    EXPECT_EQ(s.strLiveLoginAddress, "10.1.2.3");
    EXPECT_EQ(s.strTestLoginAddress, "192.168.0.9");
    EXPECT_EQ(s.nLoginPort, 4100);
    EXPECT_EQ(s.nConnectTimeoutMs, 2500);
    // Numbers may be written in hexadecimal with 0x or in decimal, as the multiplier below is.
    EXPECT_EQ(s.dwCipherSeed, 0x01020304u);
    EXPECT_EQ(s.dwCipherMultiplier, 12345u);
    EXPECT_EQ(s.dwCipherAddend, 0xFFFFFFFFu);
    EXPECT_EQ(s.dwCipherFactor, 5u);
    EXPECT_EQ(s.dwCipherShift, 16u);
    EXPECT_EQ(s.nAccountCheckFirst, -1);
    // 0x80000000 does not fit a positive int32_t. It is accepted as a bit pattern and becomes the
    // smallest negative value.
    EXPECT_EQ(s.nAccountCheckRelogin, INT32_MIN);
    EXPECT_EQ(s.strLaunchTokenLetters, "QWERTYUIOPASDFGHJKLZX");
    EXPECT_EQ(s.strVersionSite, "Elsewhere Site");
    EXPECT_EQ(s.strVersionWord2, "ask");
    EXPECT_EQ(s.nClientLimit, 3);
    EXPECT_EQ(s.strItemMallAddress, "https://mall.example/login");
    EXPECT_EQ(s.strWikiPage, "http://wiki.example/");
    EXPECT_EQ(s.nOperatorCode, 1234);

    // The traffic cipher took the new values.
    uint8_t ours[8] = {1, 2, 3, 4, 5, 6, 7, 8}, theirs[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Encode changes the buffer in place. The global cipher and a new one built from the same
    // settings must turn equal input into equal bytes.
    g_StreamCipher.Encode(ours, 8);
    CStreamCipher(s).Encode(theirs, 8);
    EXPECT_EQ(std::memcmp(ours, theirs, 8), 0);
    // The counter-check: a cipher with default settings must give other bytes, otherwise the
    // comparison above would also pass with the file's values ignored.
    uint8_t plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CStreamCipher(CServerSettings{}).Encode(plain, 8);
    EXPECT_NE(std::memcmp(ours, plain, 8), 0);
}

// Each row puts one bad value alone into section "Server". Many sit just past a limit: ports 0 and
// 65536, shift 32, a seed of 33 bits, and -2147483649, one below the smallest int32_t. Others have
// trailing characters, such as 31x, which must reject the value here although the settings of
// section "Ruvo" would read it as 31.
TEST_F(SettingsTest, AnInvalidServerValueKeepsItsDefaultAndIsNotLogged) {
    const CServerSettings defaults;
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"LoginAddress", "256.1.1.1"},
        {"LoginAddress", "1.2.3"},
        {"LoginAddress", "1.2.3.4.5"},
        {"LoginAddress", "host.example"},
        {"TestLoginAddress", "1..2.3"},
        {"TestLoginAddress", "01234.1.1.1"},
        {"LoginPort", "0"},
        {"LoginPort", "65536"},
        {"LoginPort", "31x"},
        {"ConnectTimeoutMs", "-5"},
        {"CipherSeed", "0x1FFFFFFFF"},
        {"CipherSeed", "0xZZ"},
        {"CipherMultiplier", "-1"},
        {"CipherShift", "32"},
        {"CipherFactor", "3.5"},
        {"AccountCheckFirst", "0x"},
        {"AccountCheckRelogin", "-2147483649"},
        {"LaunchTokenLetters", "AB CD"},
        {"LaunchTokenLetters", "AB/CD"},
        {"VersionWord", "two words"},
        {"VersionSite", "tab\there"},
        {"ClientLimit", "0"},
        {"ClientLimit", "1001"},
        {"ItemMallAddress", "file:///etc/passwd"},
        {"WikiPage", "wiki.example"},
        {"OperatorCode", "10000"},
        {"OperatorCode", "-1"},
    };
    for (const auto& c : cases) {
        WriteFile("Verholt.ini", std::string("[Server]\r\n") + c.key + "=" + c.value + "\r\n");
        testing::internal::CaptureStderr();
        CClientApp app(dir.string());
        const std::string log = testing::internal::GetCapturedStderr();
        // The message has to name the key so that a player can find the line to correct.
        EXPECT_NE(log.find(std::string("[Server] ") + c.key + " is not valid"), std::string::npos)
            << c.key << "=" << c.value << ": " << log;
        // Some of the values are a bare "0", so this search fails if anything captured on stderr
        // contains that digit, not only the message about the key.
        EXPECT_EQ(log.find(c.value), std::string::npos) << "the value reached the log: " << log;
        const CServerSettings& s = g_ServerSettings;
        // Fields of other keys are compared as well, so a rejected value that disturbs a neighbour
        // is caught too.
        EXPECT_TRUE(
            s.strLiveLoginAddress == defaults.strLiveLoginAddress &&
            s.strTestLoginAddress == defaults.strTestLoginAddress && s.nLoginPort == defaults.nLoginPort &&
            s.nConnectTimeoutMs == defaults.nConnectTimeoutMs && s.dwCipherSeed == defaults.dwCipherSeed &&
            s.dwCipherMultiplier == defaults.dwCipherMultiplier &&
            s.dwCipherShift == defaults.dwCipherShift && s.dwCipherFactor == defaults.dwCipherFactor &&
            s.nAccountCheckFirst == defaults.nAccountCheckFirst &&
            s.nAccountCheckRelogin == defaults.nAccountCheckRelogin &&
            s.strLaunchTokenLetters == defaults.strLaunchTokenLetters &&
            s.strVersionWord2 == defaults.strVersionWord2 && s.strVersionSite == defaults.strVersionSite &&
            s.nClientLimit == defaults.nClientLimit && s.strItemMallAddress.empty() &&
            s.strWikiPage.empty() && s.nOperatorCode == defaults.nOperatorCode)
            << c.key << "=" << c.value;
    }
}

TEST_F(SettingsTest, TheSampleFolderHoldsTheDefaults) {
    ASSERT_TRUE(fixtures::WriteSampleFolder(dir));
    testing::internal::CaptureStderr();
    CClientApp app(dir.string());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const CGameSettings s = app.m_Settings;
    // This folder is never created, so the second client finds no settings file and its record
    // holds the built-in defaults. Comparing with it avoids repeating those numbers here.
    CClientApp bare((dir / "nowhere").string());
    const CGameSettings& d = bare.m_Settings;
    EXPECT_EQ(std::vector<int>({s.byScreen, s.nWindowMode, s.sMusicLevel, s.sEffectLevel, s.nMusicVolume,
                                s.nEffectVolume, s.bySysMouse, s.sShadow, s.byEffect, s.byGameType}),
              std::vector<int>({d.byScreen, d.nWindowMode, d.sMusicLevel, d.sEffectLevel, d.nMusicVolume,
                                d.nEffectVolume, d.bySysMouse, d.sShadow, d.byEffect, d.byGameType}));
    const CServerSettings defaults;
    EXPECT_EQ(g_ServerSettings.strLiveLoginAddress, "127.0.0.1");
    EXPECT_EQ(g_ServerSettings.nLoginPort, 3100);
    EXPECT_EQ(g_ServerSettings.dwCipherSeed, defaults.dwCipherSeed);
    EXPECT_EQ(g_ServerSettings.nAccountCheckRelogin, defaults.nAccountCheckRelogin);
    EXPECT_EQ(g_ServerSettings.strLaunchTokenLetters, defaults.strLaunchTokenLetters);
    EXPECT_EQ(g_ServerSettings.nOperatorCode, 9827);
}

} // namespace
