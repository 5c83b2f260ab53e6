// The application's small game functions: the user-data save and its file
// name, the random range, the code page 949 tests, the locale test and the
// three application routines.
#include "app/GameFunctions.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "e2e/ChildProcess.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Fixture for the save tests. It works on the program's global application, interface and player
// objects, so SetUp keeps the values it replaces and TearDown puts them back. The game folder
// points into a temporary folder for each test, which keeps the saves away from real user data.
class UserDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSavedMode = g_App.m_nGameMode;
        m_nSavedSlot = g_InterfaceManager.m_nSelectedSlot;
        // The old folder is copied out before the next line overwrites the buffer. Both strcpy
        // calls rely on the path fitting in the 128 bytes of m_szSavedDir.
        std::strcpy(m_szSavedDir, g_App.m_szGameDir);
        std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", m_dir.path.c_str());
        g_InterfaceManager.m_nSelectedSlot = 0;
        g_Pc.m_MyEntry.nUnique = 77;
    }
    void TearDown() override {
        g_App.m_nGameMode = m_nSavedMode;
        // The saved flag is cleared, not restored: left at 1, it would make the next test's first
        // save do nothing.
        g_App.m_bUserDataSaved = 0;
        g_InterfaceManager.m_nSelectedSlot = m_nSavedSlot;
        std::strcpy(g_App.m_szGameDir, m_szSavedDir);
        CPcManager::InitPcEntry(g_Pc.m_MyEntry);
    }
    // Writes the raw name bytes into the player entry. The field is zeroed first so that a shorter
    // name keeps no tail of a longer one, and a name that fills the field is left without a
    // terminator.
    static void SetName(const std::string& name) {
        std::memset(g_Pc.m_MyEntry.szName, 0, sizeof(g_Pc.m_MyEntry.szName));
        std::memcpy(g_Pc.m_MyEntry.szName, name.data(), std::min(name.size(), sizeof(g_Pc.m_MyEntry.szName)));
    }
    // The files of the "User" folder, emptied.
    std::vector<std::string> TakeSaves() {
        std::vector<std::string> saves;
        const std::filesystem::path user = m_dir.path / "User";
        // directory_iterator throws on a missing folder, and the folder is missing whenever
        // nothing has been saved.
        if (!std::filesystem::exists(user))
            return saves;
        for (const auto& entry : std::filesystem::directory_iterator(user))
            saves.push_back(entry.path().filename().string());
        // Removing the folder makes each call report only the saves written since the previous
        // call.
        std::filesystem::remove_all(user);
        return saves;
    }

    e2e::TempFolder m_dir{"verholt-userdata"};
    int m_nSavedMode = 0;
    int m_nSavedSlot = -1;
    char m_szSavedDir[128] = {};
};

TEST_F(UserDataTest, SavedOnceAStayInTheWorld) {
    SetName("Aria");
    // Outside the world nothing is saved and the byte stays clear.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    g_App.SaveUserData();
    EXPECT_TRUE(TakeSaves().empty());
    EXPECT_EQ(g_App.m_bUserDataSaved, 0);

    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_App.SaveUserData();
    EXPECT_EQ(TakeSaves(), (std::vector<std::string>{"Aria.dat"}));
    // The flag is still 1 from the save above and the folder was just removed, so an empty result
    // proves that this call wrote nothing.
    g_App.SaveUserData();
    EXPECT_TRUE(TakeSaves().empty()) << "once a stay";
    EXPECT_EQ(g_App.m_bUserDataSaved, 1);
    // A full twelve-byte name has no terminator in the entry.
    g_App.m_bUserDataSaved = 0;
    SetName("Twelve_Bytes");
    g_App.SaveUserData();
    EXPECT_EQ(TakeSaves(), (std::vector<std::string>{"Twelve_Bytes.dat"}));
}

TEST_F(UserDataTest, ANameThatIsNoFileNameWritesNoUserFile) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    // Path separators, double dots even inside a name, control bytes, DEL and the empty name. The
    // explicit length 2 counts the control byte as part of the name.
    const std::string names[] = {"a/b", "a\\b", "..", "x..y", std::string("a\x01", 2), "\x7F", ""};
    for (const std::string& name : names) {
        // Without this reset the once-a-stay rule would skip every name after the first, and the
        // empty folder would prove nothing about the name.
        g_App.m_bUserDataSaved = 0;
        SetName(name);
        g_App.SaveUserData();
        EXPECT_TRUE(TakeSaves().empty()) << name;
        EXPECT_EQ(g_App.m_bUserDataSaved, 1) << "the stay counts as saved";
    }
    // Korean names (code page 949 bytes) are file names, in UTF-8 on disk.
    g_App.m_bUserDataSaved = 0;
    // Two syllables of two bytes each, which become three bytes each in the UTF-8 file name.
    SetName("\xBF\xEB\xBB\xE7");
    g_App.SaveUserData();
    EXPECT_EQ(TakeSaves(), (std::vector<std::string>{"\xEC\x9A\xA9\xEC\x82\xAC.dat"}));
}

TEST(RandomInRangeTest, BoundsAndTheEmptyRange) {
    // The upper bound comes first. A range whose upper bound is not above the lower gives 0, so
    // equal bounds of 5 give 0 and not 5.
    EXPECT_EQ(RandomInRange(5, 5), 0);
    EXPECT_EQ(RandomInRange(3, 9), 0);
    EXPECT_EQ(RandomInRange(0, -1), 0) << "no modulo by zero";
    // The results are random, so many draws are checked against the bounds. A second argument of
    // -1 means no lower bound and gives 0 up to the first argument minus one, here 0 to 9;
    // otherwise both ends are included, also for negative bounds.
    for (int i = 0; i < 200; ++i) {
        const int a = RandomInRange(10, -1);
        EXPECT_TRUE(a >= 0 && a < 10) << a;
        const int b = RandomInRange(12, 10);
        EXPECT_TRUE(b >= 10 && b <= 12) << b;
        const int c = RandomInRange(-3, -8);
        EXPECT_TRUE(c >= -8 && c <= -3) << c;
    }
    // The widest range does not overflow.
    const int w = RandomInRange(std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
    EXPECT_GE(w, std::numeric_limits<int>::min());
}

TEST(CodePageTextTest, HangulSyllablesSymbolsAndHanja) {
    // Each row gives the expected answers of the three tests in the order they are called below.
    // The empty text passes all three, and one bad byte fails the whole text even when a valid
    // syllable follows.
    const struct {
        const char* text;
        bool hangul, syllables, name;
    } rows[] = {
        {"\xB0\xA1\xC8\xFE", true, true, true},   // two syllables at the range ends
        {"\xA4\xA1\xA4\xFE", true, false, false}, // jamo: Hangul, not syllables
        {"Ab\xB0\xA1", false, true, true},        // single bytes allowed by the last two
        {"", true, true, true},
        {"\xA1\xE5", false, false, true},         // a symbol up to E5
        {"\xA2\xE6", false, false, false},        // beyond it
        {"\xA3\xC1", false, false, true},         // full-width
        {"\xCA\xA1\xFD\xFE", false, false, true}, // Hanja
        {"\xC9\xA1", false, false, false},        // between the syllables and Hanja
        {"\xB0\xA0", false, false, false},        // a trail byte below A1
        {"\xB0", false, false, false},            // a lead byte at the end
        {"\x80\xB0\xA1", false, false, false},    // 0x80 is no character
    };
    for (const auto& r : rows) {
        EXPECT_EQ(IsHangulText(r.text), r.hangul) << r.text;
        EXPECT_EQ(HasOnlyHangulSyllables(r.text), r.syllables) << r.text;
        EXPECT_EQ(HasOnlyNameCharacters(r.text), r.name) << r.text;
    }
}

TEST(LocaleTest, TheChineseLocalesAreRefused) {
    // The encoding after a dot and the modifier after an at sign are ignored, but the rest must
    // match in full, so zh_TWX is not taken for zh_TW. An id of 0 means the locale is not one of
    // the Chinese ones.
    const struct {
        const char* name;
        int id;
    } rows[] = {{"zh_TW.UTF-8", 1028},
                {"zh_CN", 2052},
                {"zh_HK.Big5HKSCS", 3076},
                {"zh_SG@x", 4100},
                {"ko_KR.UTF-8", 0},
                {"zh_TWX", 0},
                {"C", 0},
                {"", 0}};
    for (const auto& r : rows)
        EXPECT_EQ(ChineseLocaleId(r.name), r.id) << r.name;

    const char* saved = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell an unset variable from an empty one.
    const std::string kept = saved != nullptr ? saved : "";
    ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_FALSE(IsLocaleSupported());
    ::setenv("LC_ALL", "ko_KR.UTF-8", 1);
    EXPECT_TRUE(IsLocaleSupported());
    if (saved != nullptr)
        ::setenv("LC_ALL", kept.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

TEST(AppRoutinesTest, SwitchCounterAndTheInitStamp) {
    CClientApp& app = g_App;
    const uint8_t before = g_bAppSwitch;
    // FlipSwitch returns the value from before the flip, so two calls bring the switch back to
    // where it started.
    EXPECT_EQ(app.FlipSwitch(), before);
    EXPECT_NE(g_bAppSwitch, before);
    const uint8_t flipped = g_bAppSwitch;
    EXPECT_EQ(app.FlipSwitch(), flipped);
    EXPECT_EQ(g_bAppSwitch, before);
    EXPECT_EQ(app.m_bSwitch, before) << "the application's switch goes with it";

    app.m_nCycleCounter = 0;
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i)
        steps.push_back(app.StepCycleCounter());
    // The counter steps before it is returned and wraps at three: from 0 it gives 1, 2, 0, 1.
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0, 1}));

    const uint32_t savedFrame = g_dwFrameTime;
    app.m_dwInitStamp = 10000;
    // The limit is 3000 after the init stamp and is included: 13000 - 10000 = 3000 still counts as
    // soon, 3001 does not.
    g_dwFrameTime = 13000;
    EXPECT_TRUE(app.IsSoonAfterInit());
    g_dwFrameTime = 13001;
    EXPECT_FALSE(app.IsSoonAfterInit());
    EXPECT_EQ(app.m_dwLastStamp, 13001u);
    // The frame time is a global shared with other tests, so it is put back.
    g_dwFrameTime = savedFrame;
}

} // namespace
