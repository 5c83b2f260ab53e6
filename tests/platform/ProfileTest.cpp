/*
 * Checks reading, writing and removing keys in INI text, on a real file in a temporary directory
 * made afresh for each test. A test usually writes exact bytes, calls the profile functions and
 * then compares either the value returned or the whole file. Comparing the whole file makes line
 * ends, comments and untouched sections part of the result.
 */
#include "platform/Profile.h"

#include "fixtures/FileSizeLimit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/verholt-profile-XXXXXX";
        dir = ::mkdtemp(tmpl);
        // Only the directory exists so far; the file appears with the first write, which the test
        // of file creation relies on.
        path = (dir / "Test.ini").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps CR LF and LF as given. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before the next profile call reads it.
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string Read() {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path dir;
    std::string path;
};

TEST_F(ProfileTest, ReadsLikeTheWindowsProfileFunctions) {
    Write("; comment\r\n[Ruvo]\r\nscreen=5\r\n  WindowMode =  1  \r\nname=\"quoted value\"\r\nempty=\r\n"
          "neg=-12abc\r\n[Other]\r\nscreen=7\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"Ruvo", "screen", "5"},          {"RUVO", "SCREEN", "5"},       {"ruvo", "windowmode", "1"},
        {"Ruvo", "name", "quoted value"}, {"Ruvo", "empty", ""},         {"Other", "screen", "7"},
        {"Ruvo", "missing", "dflt"},      {"Nowhere", "screen", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ReadProfileString(path, c.section, c.key, "dflt"), c.want)
            << c.section << "/" << c.key;
    // A number is read up to the first character that does not fit: "-12abc" gives -12, and
    // "quoted value", with no leading digits, gives 0. An empty value gives the default here,
    // although the string read above returns it as empty. A missing file also gives the default.
    EXPECT_EQ(plat::ReadProfileInt(path, "Ruvo", "screen", 2), 5);
    EXPECT_EQ(plat::ReadProfileInt(path, "Ruvo", "neg", 2), -12);
    EXPECT_EQ(plat::ReadProfileInt(path, "Ruvo", "name", 2), 0);
    EXPECT_EQ(plat::ReadProfileInt(path, "Ruvo", "empty", 2), 2);
    EXPECT_EQ(plat::ReadProfileInt(path, "Ruvo", "missing", 2), 2);
    EXPECT_EQ(plat::ReadProfileInt((dir / "none.ini").string(), "Ruvo", "screen", 3), 3);
}

TEST_F(ProfileTest, OddLinesAreSkippedAndTheFirstOfTwoWins) {
    // Comments, blank lines, a line without '=', duplicate keys and sections,
    // keys of another section, CR LF and LF mixed.
    Write("; screen=9\r\n\r\n[Ruvo]\r\n;screen=8\r\n\r\nscreen\r\n  \t\r\nshadow=2\nshadow=0\r\n"
          "[Other]\r\nsysmouse=0\r\n[ruvo]\r\nscreen=7\r\neffect=0\r\n");
    struct Case {
        const char* key;
        const char* want;
    } cases[] = {
        {"screen", "dflt"},   // the comment, the bare word and the second section do not count
        {"shadow", "2"},      // the first of two
        {"sysmouse", "dflt"}, // only in another section
        {"effect", "dflt"},   // in a second section of the same name
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ReadProfileString(path, "Ruvo", c.key, "dflt"), c.want) << c.key;
    EXPECT_EQ(plat::ReadProfileString(path, "Other", "sysmouse", "dflt"), "0");

    // Writing changes the first of two and keeps every other line, line ends included.
    ASSERT_TRUE(plat::WriteProfileString(path, "Ruvo", "shadow", "1"));
    // The bare word "screen" is not a key, so this adds a line instead of changing one. It lands
    // at the end of the first [Ruvo] section, after shadow=0, and ends in CR LF although the line
    // before it ends in LF alone.
    ASSERT_TRUE(plat::WriteProfileString(path, "Ruvo", "screen", "3"));
    EXPECT_EQ(Read(), "; screen=9\r\n\r\n[Ruvo]\r\n;screen=8\r\n\r\nscreen\r\n  \t\r\nshadow=1\nshadow=0\r\n"
                      "screen=3\r\n[Other]\r\nsysmouse=0\r\n[ruvo]\r\nscreen=7\r\neffect=0\r\n");
    EXPECT_EQ(plat::ReadProfileString(path, "Ruvo", "screen", "dflt"), "3");
}

TEST_F(ProfileTest, ALineFeedFileKeepsItsLineEnds) {
    Write("[Ruvo]\nscreen=2\n\n[Server]\nLoginPort=3100\n");
    // A new key goes after the section's last key and before the blank line that separates it from
    // [Server]; a new section goes to the end of the file.
    ASSERT_TRUE(plat::WriteProfileString(path, "Ruvo", "windowmode", "1"));
    ASSERT_TRUE(plat::WriteProfileString(path, "Third", "a", "b"));
    EXPECT_EQ(Read(), "[Ruvo]\nscreen=2\nwindowmode=1\n\n[Server]\nLoginPort=3100\n[Third]\na=b\n");
}

// Rewriting keeps the file's permissions (a private file stays private under
// any umask); a write killed part-way leaves the old file whole.
TEST_F(ProfileTest, RewritingKeepsTheModeAndTheOldFileOnAKill) {
    Write("[Ruvo]\r\nscreen=2\r\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    {
        // With a umask of 0, a newly created file would get wide permissions, so the owner-only
        // mode can survive only if the rewrite keeps it.
        fixtures::ScopedUmask umask(0);
        ASSERT_TRUE(plat::WriteProfileString(path, "Ruvo", "screen", "8"));
    }
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Read(), "[Ruvo]\r\nscreen=8\r\n");
    // The old text is 18 bytes and the new line would add 107 ("name=", 100 letters, CR LF). The
    // 125 bytes needed are well past the limit of 20, so the write cannot finish.
    EXPECT_TRUE(fixtures::KilledWhileWriting(
        20, [&] { plat::WriteProfileString(path, "Ruvo", "name", std::string(100, 'n').c_str()); }));
    EXPECT_EQ(Read(), "[Ruvo]\r\nscreen=8\r\n");
}

TEST_F(ProfileTest, GamePathsAreResolvedWithBackslashesAndLetterCase) {
    Write("[A]\nk=v\n");
    // The file on disk is Test.ini with section [A] and key k, so the separator, file name,
    // section and key all differ from what is asked for.
    EXPECT_EQ(plat::ReadProfileString(dir.string() + "\\TEST.INI", "a", "K", ""), "v");
}

TEST_F(ProfileTest, WritingKeepsEverythingElse) {
    Write("; keep me\r\n[Ruvo]\r\nscreen=2\r\nBGMSound=1\r\n\r\n[Server]\r\nport=3100\r\n");
    // The section header keeps its spelling in the file, but a rewritten key takes the caller's:
    // screen=2 becomes Screen=8.
    ASSERT_TRUE(plat::WriteProfileString(path, "RUVO", "Screen", "8"));
    ASSERT_TRUE(plat::WriteProfileString(path, "ruvo", "version", "108"));
    ASSERT_TRUE(plat::WriteProfileString(path, "New", "a", "1"));
    // A null value removes the key's line; the [Server] header stays, even with no keys left.
    ASSERT_TRUE(plat::WriteProfileString(path, "Server", "port", nullptr));
    EXPECT_EQ(Read(), "; keep me\r\n[Ruvo]\r\nScreen=8\r\nBGMSound=1\r\nversion=108\r\n\r\n[Server]\r\n"
                      "[New]\r\na=1\r\n");
}

TEST_F(ProfileTest, WritingCreatesTheFileWithCrLf) {
    ASSERT_TRUE(plat::WriteProfileString(path, "Ruvo", "version", "108"));
    EXPECT_EQ(Read(), "[Ruvo]\r\nversion=108\r\n");
    Write("[Ruvo]\r\nx=1"); // no line end on the last line
    // The unfinished last line must get its line end first, or the result would read x=1y=2.
    ASSERT_TRUE(plat::WriteProfileString(path, "Ruvo", "y", "2"));
    EXPECT_EQ(Read(), "[Ruvo]\r\nx=1\r\ny=2\r\n");
}

TEST_F(ProfileTest, RemovingASection) {
    Write("[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    // Removal matches the name without regard to case and takes the header with its keys, stopping
    // at the next header.
    ASSERT_TRUE(plat::RemoveProfileSection(path, "a"));
    EXPECT_EQ(Read(), "[B]\r\ny=2\r\n");
}

} // namespace
