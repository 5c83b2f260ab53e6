/*
 * GoogleTest cases that build small pack archives in a temporary folder and check how the file
 * manager opens, reads and renames their members. Most of them write an archive, open the main
 * object and then the folder objects, ask g_FileManager for a member by path and compare its bytes
 * with what was packed. g_FileManager and the archive objects are global, so the fixture closes
 * everything after each test. The line, seek and most language rule tests work on local objects
 * and need no archive.
 */
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "pack/TestArchive.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace packtest;

namespace {

// Tells which archive object served a file by address alone: the CPackFile slots lie inside the
// CPackArchive itself, so a slot's address falls within that object's bytes.
bool IsSlotOf(const CPackFile* file, const CPackArchive& archive) {
    const auto* p = reinterpret_cast<const char*>(file);
    const auto* a = reinterpret_cast<const char*>(&archive);
    return p >= a && p < a + sizeof(CPackArchive);
}

// A failed open yields the text "<null>" rather than a crash, so callers can compare the result
// directly and a null shows up as a mismatch.
std::string Image(const CPackFile* file) {
    return file == nullptr ? std::string("<null>")
                           : std::string(reinterpret_cast<const char*>(file->m_pData),
                                         static_cast<size_t>(file->m_nSize));
}

class FileManagerTest : public ::testing::Test {
protected:
    // Runs before dir is destroyed, so the archives are closed first. It also releases the slots
    // that some tests leave open on purpose.
    void TearDown() override { g_FileManager.CloseAll(); }
    // A failed ASSERT only returns from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Open(const Members& members) {
        ASSERT_NO_FATAL_FAILURE(BuildArchive(path, members));
        ASSERT_EQ(g_FileManager.OpenMainArchive(path.c_str()), 1);
        ASSERT_EQ(g_FileManager.OpenFolderArchives(path.c_str()), 1);
    }
    TempDir dir;
    // Must stay declared after dir, because its initializer calls dir and members are initialized
    // in declaration order.
    std::string path = dir.File("main.cvf");
};

TEST_F(FileManagerTest, RoutesFoldersToTheirObjects) {
    ASSERT_NO_FATAL_FAILURE(BuildArchive(path, {{"interface\\tex\\btn.tga", "btn"},
                                                {"interface\\tex\\sub\\deep.tga", "deep"},
                                                {"effect\\tex\\ani\\a.tga", "ani"},
                                                {"chr\\ani\\walk.ani", "walk"},
                                                {"etc\\url.dat", "url"}}));
    ASSERT_EQ(g_FileManager.OpenMainArchive(path.c_str()), 1);
    // Folder objects are closed until the menu stage opens them.
    EXPECT_EQ(g_FileManager.OpenDataFile("Interface\\Tex\\btn.tga"), nullptr);
    ASSERT_EQ(g_FileManager.OpenFolderArchives(path.c_str()), 1);
    EXPECT_STREQ(g_FolderArchives[4].GetCurrentPath(), "/chr/ani/");

    // Letter case does not matter for routing, but the separator and depth do. A file directly in
    // interface\tex comes from folder object 2, while the same path with forward slashes, or a
    // file one folder deeper, comes from the main object.
    struct Case {
        const char* path;
        const CPackArchive* object;
        const char* data;
    } cases[] = {
        {"Interface\\Tex\\BTN.TGA", &g_FolderArchives[2], "btn"},
        {"interface\\tex\\btn.tga", &g_FolderArchives[2], "btn"},
        {"interface/tex/btn.tga", &g_MainArchive, "btn"},
        {"interface\\tex\\sub\\deep.tga", &g_MainArchive, "deep"},
        {"EFFECT\\TEX\\ANI\\a.tga", &g_FolderArchives[10], "ani"},
        {"chr\\ani\\walk.ani", &g_FolderArchives[4], "walk"},
        {"etc\\url.dat", &g_MainArchive, "url"},
    };
    for (const Case& c : cases) {
        CPackFile* file = g_FileManager.OpenDataFile(c.path);
        ASSERT_NE(file, nullptr) << c.path;
        EXPECT_TRUE(IsSlotOf(file, *c.object)) << c.path;
        EXPECT_EQ(Image(file), c.data) << c.path;
        g_FileManager.CloseDataFile(file);
        // The pointer can still be read after closing because the slot is part of the global
        // archive object; closing only marks it free.
        EXPECT_TRUE(file->IsFree()) << c.path;
    }
    EXPECT_EQ(g_FileManager.OpenDataFile(std::string(300, 'a').c_str()), nullptr);
}

// Eight opens of one member take eight separate slots of its folder object. The ninth returns null
// at once instead of blocking, and closing any one makes room again.
TEST_F(FileManagerTest, NinthMemberOfOneFolderWaits) {
    ASSERT_NO_FATAL_FAILURE(Open({{"map\\1.mif", "m"}, {"etc\\x.dat", "x"}}));
    std::vector<CPackFile*> open;
    for (int i = 0; i < 8; ++i)
        open.push_back(g_FileManager.OpenDataFile("map\\1.mif"));
    for (CPackFile* file : open)
        ASSERT_NE(file, nullptr);
    EXPECT_EQ(g_FileManager.OpenDataFile("Map\\1.mif"), nullptr);
    EXPECT_NE(g_FileManager.OpenDataFile("etc\\x.dat"), nullptr) << "other objects have their own slots";
    g_FileManager.CloseDataFile(open.back());
    EXPECT_NE(g_FileManager.OpenDataFile("map\\1.mif"), nullptr);
}

TEST_F(FileManagerTest, ReopeningFolderObjectsKeepsOpenMembers) {
    ASSERT_NO_FATAL_FAILURE(Open({{"npc\\a.dat", "npc data"}}));
    CPackFile* file = g_FileManager.OpenDataFile("npc\\a.dat");
    ASSERT_NE(file, nullptr);
    // Opening the folder objects a second time must succeed and leave the image of an already open
    // member intact.
    ASSERT_EQ(g_FileManager.OpenFolderArchives(path.c_str()), 1);
    EXPECT_EQ(Image(file), "npc data");
    g_FileManager.CloseDataFile(file);
}

// endPos matters as much as the lines, since a null return can still consume input. In the first
// case "a\tb\n" ends at 4, then the bare line feed is consumed and ends the loop at 5. With CR LF
// the empty line holds a CR, so it counts as a line.
TEST_F(FileManagerTest, ReadLine) {
    struct Case {
        const char* what;
        std::string image;
        int limit;
        std::vector<std::string> lines;
        int endPos;
    } cases[] = {
        {"line feeds stop at an empty line", "a\tb\n\nc\n", 256, {"a\tb\n"}, 5},
        {"CR LF reads past empty lines", "a\r\n\r\nc\r\n", 256, {"a\r\n", "\r\n", "c\r\n"}, 8},
        {"a last line without a line feed is lost", "one\ntwo", 256, {"one\n"}, 7},
        {"a line longer than the limit ends", "abcdef\nxy\n", 4, {}, 4},
        {"a line of exactly the limit", "abc\nxy\n", 4, {"abc\n", "xy\n"}, 7},
        {"empty image", "", 256, {}, 0},
    };
    for (const Case& c : cases) {
        CPackFile file;
        // The extra byte keeps the request above zero for the empty image, where malloc(0) might
        // return null.
        file.m_pData = static_cast<uint8_t*>(std::malloc(c.image.size() + 1));
        std::memcpy(file.m_pData, c.image.data(), c.image.size());
        file.m_nSize = static_cast<int32_t>(c.image.size());
        std::vector<std::string> lines;
        // The limit counts the line feed but not the terminator: "abc\n" fits a limit of 4 and
        // fills five bytes, hence the extra one.
        char buffer[CPackFile::kMaxLine + 1];
        while (file.ReadLine(buffer, c.limit) != nullptr)
            lines.emplace_back(buffer);
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(file.m_nReadPos, c.endPos) << c.what;
    }
}

TEST_F(FileManagerTest, SeekAndReadBytes) {
    CPackFile file;
    EXPECT_EQ(file.Seek(0, 0), -1) << "no image";
    char out[16];
    EXPECT_EQ(file.ReadBytes(out, 4), 0);
    file.m_pData = static_cast<uint8_t*>(std::malloc(10));
    std::memcpy(file.m_pData, "0123456789", 10);
    file.m_nSize = 10;
    // The cases form a chain, each starting from the position the previous one left, so their
    // order matters. Mode 0 counts from the start, 1 from the current position and 2 from the end;
    // the end itself, 10, is a valid target. A refused seek returns -1 and leaves the position
    // alone: -11 from the end would give -1, so it stays at 9.
    struct Case {
        int offset, mode, result, pos;
    } cases[] = {
        {10, 0, 0, 10}, {11, 0, -1, 10}, {-1, 2, 0, 9}, {-11, 2, -1, 9}, {-9, 1, 0, 0},
        {-1, 1, -1, 0}, {3, 1, 0, 3},    {0, 3, -1, 3}, {1, 2, -1, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file.Seek(c.offset, c.mode), c.result) << c.offset << "/" << c.mode;
        EXPECT_EQ(file.m_nReadPos, c.pos) << c.offset << "/" << c.mode;
    }
    // The chain left the position at 3, so four bytes give "3456" and move it to 7. Asking for 16
    // then yields just the 3 that remain.
    EXPECT_EQ(file.ReadBytes(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "3456");
    EXPECT_EQ(file.ReadBytes(out, 16), 3);
    EXPECT_EQ(file.ReadBytes(out, 16), 0);
    EXPECT_EQ(file.ReadBytes(out, -1), 0);
}

TEST_F(FileManagerTest, LanguageConvertRules) {
    CFileManager manager;
    // The match texts are arrays rather than literals because the call writes to them.
    char match1[] = "SysMsg.DAT";
    manager.AddLanguageConvertRule(match1, 2, "", "sysmsg_eng.dat");
    EXPECT_STREQ(match1, "sysmsg.dat") << "the match text is lower-cased in place";
    char match2[] = "title.tga";
    manager.AddLanguageConvertRule(match2, 2, "", "title_eng.tga");
    char match3[] = "\\logo.tga";
    // Kind 1 replaces the folder and keeps the file name, while kind 2 replaces the file name and
    // keeps the folder. The unknown kind 7 below leaves its path unchanged.
    manager.AddLanguageConvertRule(match3, 1, "interface\\eng", "");
    char match4[] = "odd.dat";
    manager.AddLanguageConvertRule(match4, 7, "x", "y");

    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Interface\\SysMsg.dat", "interface\\sysmsg_eng.dat"},
        {"etc\\title.tga", "etc\\title_eng.tga"},
        {"title.tga", "title_eng.tga"},
        {"etc\\subtitle.tga", "etc\\subtitle.tga"}, // longer file name: kind 2 does not apply
        {"Login\\Logo.tga", "interface\\eng\\logo.tga"},
        {"etc\\odd.dat", "etc\\odd.dat"},
        {"Interface\\Button.BMP", "Interface\\Button.BMP"}, // no converted extension: not even lower-cased
        {"Etc\\Title.TGA", "Etc\\Title.TGA"},               // extensions are compared as written
    };
    manager.SetLanguageConvert(1);
    for (const Case& c : cases) {
        // The path is rewritten in place and may grow, as sysmsg.dat does by four characters, so
        // the buffer needs spare room.
        char buffer[CPackArchive::kPathSize];
        std::strcpy(buffer, c.in);
        manager.ApplyLanguageConvert(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    manager.SetLanguageConvert(0);
    for (const Case& c : cases) {
        char buffer[CPackArchive::kPathSize];
        std::strcpy(buffer, c.in);
        manager.ApplyLanguageConvert(buffer);
        EXPECT_STREQ(buffer, c.in) << "disabled";
    }
}

// 300 rules are offered and 256 kept. The 64 messages match one for each rule accepted beyond the
// 192nd, with none for the 44 refused.
TEST_F(FileManagerTest, RuleTableWarnsThenFills) {
    CFileManager manager;
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 300; ++i) {
        char match[32];
        std::snprintf(match, sizeof(match), "r%d.dat", i);
        manager.AddLanguageConvertRule(match, 2, "", "x.dat");
    }
    const std::string boxes = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager.GetLanguageConvertRuleCount(), 256);
    size_t count = 0;
    for (size_t at = boxes.find("LanguageConvert"); at != std::string::npos;
         at = boxes.find("LanguageConvert", at + 1))
        ++count;
    EXPECT_EQ(count, 256u - 192u);
}

TEST_F(FileManagerTest, RulesFileFromTheArchive) {
    // Only two of these lines become rules: the heading, the line with too few columns and the
    // blank line are skipped, and reading goes on after the blank one. A dash fills a column the
    // rule's kind does not use.
    const std::string rules = "// no\tmatch\tkind\tfolder\tfile\r\n"
                              "1\tsysmsg.dat\t2\t-\tsysmsg_eng.dat\r\n"
                              "2\tshort line\r\n"
                              "\r\n"
                              "3\t\\menu.tga\t1\tinterface\\eng\t-\r\n";
    ASSERT_NO_FATAL_FAILURE(Open({{"LanguageConvert_eng.dat", rules},
                                  {"interface\\sysmsg_eng.dat", "english"},
                                  {"interface\\sysmsg.dat", "korean"},
                                  {"interface\\eng\\menu.tga", "english menu"}}));
    CFileManager& manager = g_FileManager;
    manager.SetLanguageConvert(1);
    // Counts and indexes are taken relative to this value, so the test does not rely on the global
    // table being empty.
    const int before = manager.GetLanguageConvertRuleCount();
    ASSERT_EQ(manager.LoadLanguageConvertFile(), 1);
    ASSERT_EQ(manager.GetLanguageConvertRuleCount(), before + 2);
    EXPECT_STREQ(manager.GetLanguageConvertRule(before).szFileName, "sysmsg_eng.dat");
    EXPECT_EQ(manager.GetLanguageConvertRule(before + 1).byKind, 1);

    CPackFile* file = manager.OpenDataFile("Interface\\SysMsg.dat");
    EXPECT_EQ(Image(file), "english");
    manager.CloseDataFile(file);
    file = manager.OpenDataFile("Login\\Menu.tga");
    EXPECT_EQ(Image(file), "english menu");
    manager.CloseDataFile(file);
    // The loaded rules stop applying once conversion is off, so the same path now opens the
    // unconverted member.
    manager.SetLanguageConvert(0);
    file = manager.OpenDataFile("Interface\\SysMsg.dat");
    EXPECT_EQ(Image(file), "korean");
    manager.CloseDataFile(file);
}

TEST_F(FileManagerTest, MissingRulesFile) {
    ASSERT_NO_FATAL_FAILURE(Open({{"a.dat", "a"}}));
    EXPECT_EQ(g_FileManager.LoadLanguageConvertFile(), 0);
}

// Threads open, read and close members at once; ThreadSanitizer runs this.
TEST_F(FileManagerTest, ThreadsShareTheFileManager) {
    Members members;
    // Sizes and the second argument differ between members, so an image delivered for the wrong
    // name is caught by the comparison.
    for (int i = 0; i < 6; ++i) {
        members.push_back(
            {"interface\\tex\\t" + std::to_string(i) + ".tga", TextLikeData(5000 + 100 * i, i)});
        members.push_back({"etc\\e" + std::to_string(i) + ".dat", TextLikeData(3000 + 100 * i, 50 + i)});
        members.push_back({"data" + std::to_string(i) + "\\d.dat", TextLikeData(2000 + 100 * i, 90 + i)});
    }
    ASSERT_NO_FATAL_FAILURE(Open(members));
    std::atomic<int> failures{0};
    auto worker = [&](int seed) {
        for (int round = 0; round < 60; ++round) {
            // 7 shares no factor with the 18 members, so each thread visits all of them within any
            // 18 rounds, and the seed makes the threads start at different members.
            const auto& [name, data] = members[static_cast<size_t>(round * 7 + seed) % members.size()];
            CPackFile* file = g_FileManager.OpenDataFile(name.c_str());
            // Four is below the eight slots of one object, so a null can't be blamed on full slots
            // and counts as a failure through "<null>".
            if (Image(file) != data) // at most four members are open at once
                ++failures;
            if (file != nullptr)
                g_FileManager.CloseDataFile(file);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(worker, t);
    // Reopens the folder objects from this thread while the workers may be using them, which must
    // not disturb their reads.
    g_FileManager.OpenFolderArchives(path.c_str());
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
