/*
 * Runs the archive class and the file manager against real archive files: members are written and
 * read back through the different opens, and folders are reached by several spellings of their
 * path. An archive object carries state from call to call, namely a current folder, the folder
 * remembered from the last open and eight member slots, and many checks look at what one call
 * leaves behind for the next. The file manager and the debug console are globals, so the fixture
 * closes the one after each test and the test that enables the other restores it.
 */
#include "pack/PackArchive.h"
#include "app/DebugConsole.h"
#include "pack/FileManager.h"
#include "pack/TestArchive.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <zlib.h>

using namespace packtest;

namespace {

const std::string kKorean = "\xc7\xd1\xb1\xdb"; // two CP949 characters
// Two UHC characters whose trail bytes are 'A' and 'a': different names.
const std::string kTrailUpper = "\x81\x41";
// Bytewise lower-casing turns 0x41 into 0x61 and so the first name into this one; a case fold that
// ignores lead bytes would make the two members collide.
const std::string kTrailLower = "\x81\x61";

// Ends each name with '|' and keeps list order, so one string comparison checks names, count and
// order: a newly created archive gives ".|".
std::string Listing(const CPackArchive& archive) {
    std::string out;
    for (int i = 0; i < archive.GetListCount(); ++i)
        out += std::string(archive.GetListEntry(i)->GetName()) + "|";
    return out;
}

// Takes the length from m_nSize, so zero bytes inside a member are compared too; a null file gives
// a text that differs from the expected data instead of a crash.
std::string Image(const CPackFile* file) {
    return file == nullptr ? std::string("<null>")
                           : std::string(reinterpret_cast<const char*>(file->m_pData),
                                         static_cast<size_t>(file->m_nSize));
}

// Access mode of the descriptor this process holds on path (-1: none).
int OpenModeOf(const std::string& path) {
    // On Linux each entry here is a symbolic link to what the descriptor refers to, so path must
    // be spelled exactly as the kernel gives it.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(fd.path(), ec) != std::filesystem::path(path))
            continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        std::string key;
        // The text holds pairs such as "flags: 0100002"; the number is octal, and masked with
        // O_ACCMODE this one leaves 2, which is O_RDWR.
        while (info >> key) {
            if (key == "flags:") {
                std::string octal;
                info >> octal;
                return static_cast<int>(std::stol(octal, nullptr, 8)) & O_ACCMODE;
            }
        }
    }
    return -1;
}

class PackArchiveTest : public ::testing::Test {
protected:
    // The global file manager outlives the fixture; closing it here happens before dir and path
    // are destroyed.
    void TearDown() override { g_FileManager.CloseAll(); }
    TempDir dir;
    std::string path = dir.File("main.cvf");
};

TEST_F(PackArchiveTest, RoundTripThroughFileManager) {
    // The set mixes names and contents that are easily mangled: two-byte characters, mixed case,
    // deep folders, zero bytes at both ends of a member, and 10 MiB of data. The explicit length 5
    // is needed because the literal alone would end at its first zero.
    const Members members = {
        {"root.txt", "in the root"},
        {kKorean + ".dat", TextLikeData(3000, 1)},
        {"Data\\" + kKorean + "\\" + kKorean + "2.txt", "korean folder"},
        {"a\\b\\c\\d\\deep.bin", std::string("\0\1\2\3\0", 5)},
        {"Interface\\Tex\\Button.tga", TextLikeData(70000, 2)},
        {"interface\\tex\\sub\\below.tga", "below a routed folder"},
        {"effect\\tex\\ani\\spark.tga", "routed three deep"},
        {"Chr\\Ani\\walk.ani", "chr ani"},
        {"big\\ten.bin", TextLikeData(10 * 1024 * 1024, 3)},
        {kTrailUpper + ".dat", "trail A"},
        {kTrailLower + ".dat", "trail a"},
    };
    ASSERT_NO_FATAL_FAILURE(BuildArchive(path, members));
    {
        CPackArchive archive;
        ASSERT_EQ(archive.Open(path.c_str()), 1);
        ASSERT_EQ(archive.AddData("empty.dat", "", 0), 1) << "an empty file adds nothing";
        EXPECT_EQ(archive.Exists("empty.dat"), 0);
    }

    ASSERT_EQ(g_FileManager.OpenMainArchive(path.c_str()), 1);
    ASSERT_EQ(g_FileManager.OpenFolderArchives(path.c_str()), 1);
    for (const auto& [name, data] : members) {
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Lookup ignores letter case and accepts both separators, so the four spellings must find
        // the same member.
        for (const std::string& variant : {name, UpperAscii(name), lower, slashed}) {
            if (variant != name &&
                (name.find(kTrailUpper) != std::string::npos || name.find(kTrailLower) != std::string::npos))
                continue; // lower-casing bytewise would change the character itself
            CPackFile* file = g_FileManager.OpenDataFile(variant.c_str());
            ASSERT_NE(file, nullptr) << variant;
            EXPECT_EQ(file->m_nSize, static_cast<int>(data.size())) << variant;
            // EXPECT_TRUE keeps a failure from printing both images, up to 10 MiB each.
            EXPECT_TRUE(Image(file) == data) << variant;
            EXPECT_EQ(file->m_nReadPos, 0);
            // The loop makes dozens of opens, while an archive has eight member slots, so each one
            // is given back.
            g_FileManager.CloseDataFile(file);
        }
    }
    EXPECT_EQ(g_FileManager.OpenDataFile("empty.dat"), nullptr);
    EXPECT_EQ(g_FileManager.OpenDataFile("missing.dat"), nullptr);
    EXPECT_EQ(g_FileManager.OpenDataFile("nofolder\\root.txt"), nullptr);
}

TEST_F(PackArchiveTest, OpensReadOnlyAndWritesOnlyWhenAsked) {
    ASSERT_NO_FATAL_FAILURE(BuildArchive(path, {{"a.txt", "a"}}));
    // Without write permission an open for writing fails for an ordinary user, so success here
    // already points to a read-only open.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    CPackArchive archive;
    ASSERT_EQ(archive.Open(path.c_str()), 1);
    EXPECT_EQ(OpenModeOf(path), O_RDONLY);
    CPackFile* file = archive.OpenFile("a.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Image(file), "a");
    // The descriptor in use stays read-only whatever the permissions become; MakeDir has to open
    // the file again to write, which the second mode check shows.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(archive.MakeDir("new"), 1);
    EXPECT_EQ(OpenModeOf(path), O_RDWR);
}

TEST_F(PackArchiveTest, CreatedArchiveListsOnlyItsRoot) {
    CPackArchive archive;
    ASSERT_EQ(archive.Create(path.c_str()), 1);
    // The 12-byte magic and one 276-byte entry, the root's ".", make 288 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 12u + 276u);
    EXPECT_FALSE(archive.IsOpen()) << "Create does not open";
    ASSERT_EQ(archive.Open(path.c_str()), 1);
    EXPECT_EQ(Listing(archive), ".|");
    EXPECT_STREQ(archive.GetCurrentPath(), "/");
    EXPECT_EQ(archive.ChangeDir(".."), 0);
    EXPECT_EQ(Listing(archive), ".|");

    ASSERT_EQ(archive.MakeDir("dir"), 1);
    EXPECT_EQ(archive.MakeDir("DIR"), 1) << "an existing name counts as made";
    EXPECT_EQ(Listing(archive), ".|dir|");
    ASSERT_EQ(archive.ChangeDir("dir"), 1);
    EXPECT_EQ(Listing(archive), ".|..|");
    EXPECT_STREQ(archive.GetCurrentPath(), "/dir/");
    ASSERT_EQ(archive.ChangeDir(".."), 1);
    EXPECT_EQ(Listing(archive), ".|dir|");
}

TEST_F(PackArchiveTest, ChangeDirSpellingsReachTheSameFolder) {
    ASSERT_NO_FATAL_FAILURE(BuildArchive(path, {{"a\\b\\x.txt", "x"}, {"a\\y.txt", "y"}}));
    CPackArchive archive;
    ASSERT_EQ(archive.Open(path.c_str()), 1);
    for (const char* spelling : {"a/b", "a\\b\\", "/a/b", "A\\B", "a//b/", "a\\.\\b", "a/b/../b"}) {
        // Spellings without a leading separator count from the current folder, so each round
        // starts at the root.
        ASSERT_EQ(archive.ChangeDir("/"), 1);
        ASSERT_EQ(archive.ChangeDir(spelling), 1) << spelling;
        // The path is built from the stored names: A\B also gives /a/b/.
        EXPECT_STREQ(archive.GetCurrentPath(), "/a/b/") << spelling;
        EXPECT_EQ(Listing(archive), ".|..|x.txt|") << spelling;
    }
    // A missing second component fails and keeps where it started.
    ASSERT_EQ(archive.ChangeDir("/a"), 1);
    EXPECT_EQ(archive.ChangeDir("b\\missing"), 0);
    EXPECT_EQ(archive.ChangeDir("y.txt"), 0) << "a file is not a folder";
    EXPECT_STREQ(archive.GetCurrentPath(), "/a/");
    EXPECT_EQ(Listing(archive), ".|..|b|y.txt|");
    EXPECT_EQ(archive.ChangeDir(""), 1);
    EXPECT_EQ(archive.ChangeDir(nullptr), 1);
    EXPECT_STREQ(archive.GetCurrentPath(), "/a/");
}

TEST_F(PackArchiveTest, RelativeChangesWriteAConsoleLine) {
    ASSERT_NO_FATAL_FAILURE(BuildArchive(path, {{"etc\\x.txt", "x"}, {"etc\\y.txt", "y"}}));
    CPackArchive archive;
    ASSERT_EQ(archive.Open(path.c_str()), 1);
    const bool wasEnabled = g_DebugConsole.IsEnabled();
    g_DebugConsole.SetEnabled(true);
    ::testing::internal::CaptureStderr();
    archive.ChangeDir("/");
    const std::string absolute = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    archive.ChangeDir("etc");
    const std::string relative = ::testing::internal::GetCapturedStderr();
    // One listing for consecutive opens in one folder; the same folder in
    // other letters is listed again.
    ::testing::internal::CaptureStderr();
    archive.ChangeDir("/");
    for (const char* name : {"etc\\x.txt", "etc\\y.txt", "ETC\\x.txt"})
        archive.CloseFile(archive.OpenFile(name));
    const std::string opens = ::testing::internal::GetCapturedStderr();
    g_DebugConsole.SetEnabled(wasEnabled);

    EXPECT_EQ(absolute, "");
    // rfind with position 0 can match only at the start, so this is a starts-with test; what
    // follows in the line is a time that varies.
    EXPECT_EQ(relative.rfind("\n  ChangeDir : etc [time : ", 0), 0u) << relative;
    EXPECT_NE(opens.find("ChangeDir : etc\\ ["), std::string::npos) << opens;
    EXPECT_NE(opens.find("ChangeDir : ETC\\ ["), std::string::npos) << opens;
    // Searches again from one past the first hit; finding nothing proves that the two etc opens
    // caused a single line.
    EXPECT_EQ(opens.find("ChangeDir : etc\\ [", opens.find("ChangeDir : etc\\ [") + 1), std::string::npos)
        << opens;
}

TEST_F(PackArchiveTest, EightMemberSlots) {
    ASSERT_NO_FATAL_FAILURE(BuildArchive(path, {{"a.txt", "aaaa"}, {"sub\\x", "x"}}));
    CPackArchive archive;
    ASSERT_EQ(archive.Open(path.c_str()), 1);
    EXPECT_EQ(archive.OpenFile("sub"), nullptr) << "a folder is never a member";
    // Eight opens of one member fill the slots; the ninth below must give null instead of taking
    // over a slot in use.
    CPackFile* open[8];
    for (CPackFile*& file : open) {
        file = archive.OpenFile("a.txt");
        ASSERT_NE(file, nullptr);
    }
    EXPECT_NE(open[0], open[1]);
    EXPECT_NE(open[0]->m_pData, open[1]->m_pData);
    open[0]->m_pData[0] = 'z';
    EXPECT_EQ(Image(open[1]), "aaaa") << "each open has its own image";
    EXPECT_EQ(archive.OpenFile("a.txt"), nullptr);
    archive.CloseFile(open[3]);
    EXPECT_TRUE(open[3]->IsFree());
    EXPECT_EQ(open[3]->m_pData, nullptr);
    // The freed slot is the only one available, so the same pointer comes back.
    EXPECT_EQ(archive.OpenFile("a.txt"), open[3]);
    archive.Close();
    for (CPackFile* file : open)
        EXPECT_TRUE(file->IsFree());
}

TEST_F(PackArchiveTest, RawAndHereOpensComeBack) {
    ASSERT_NO_FATAL_FAILURE(BuildArchive(path, {{"root.txt", "root"}, {"sub\\x.txt", "xxxxxxxx"}}));
    CPackArchive archive;
    ASSERT_EQ(archive.Open(path.c_str()), 1);
    ASSERT_NE(archive.OpenFile("root.txt"), nullptr);

    CPackFile* raw = archive.OpenFileRaw("sub\\x.txt");
    ASSERT_NE(raw, nullptr);
    // A raw open leaves the member compressed: m_nSize counts the stored bytes, while the entry
    // keeps the unpacked size that a caller needs to inflate them.
    EXPECT_EQ(raw->m_nSize, raw->m_Entry.nStoredSize);
    EXPECT_EQ(raw->m_Entry.nUnpackedSize, 8);
    std::string inflated(8, '\0');
    uLongf outLen = 8;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &outLen, raw->m_pData,
                         static_cast<uLong>(raw->m_nSize)),
              Z_OK);
    EXPECT_EQ(inflated, "xxxxxxxx");
    EXPECT_STREQ(archive.GetCurrentPath(), "/");

    CPackFile* here = archive.OpenFileHere("sub\\x.txt");
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(Image(here), "xxxxxxxx");

    // A miss inside a folder still comes back, so the next open in the
    // remembered (root) folder finds its file.
    EXPECT_EQ(archive.OpenFileRaw("sub\\missing.txt"), nullptr);
    EXPECT_STREQ(archive.GetCurrentPath(), "/");
    EXPECT_NE(archive.OpenFile("root.txt"), nullptr);
}

TEST_F(PackArchiveTest, ShortStreamOpensWithItsOwnSize) {
    CPackArchive archive;
    ASSERT_EQ(archive.Create(path.c_str()), 1);
    ASSERT_EQ(archive.Open(path.c_str()), 1);
    const char text[] = "0123456789";
    uLongf packedLen = compressBound(10);
    std::string packed(packedLen, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedLen,
                       reinterpret_cast<const Bytef*>(text), 10),
              Z_OK);
    // The stream inflates to 10 bytes. A claim of 20 opens with the real size 10, while a claim of
    // 5 is too small for the data and the open fails.
    ASSERT_EQ(archive.AddRawData("short.bin", packed.data(), static_cast<int>(packedLen), 20), 1);
    ASSERT_EQ(archive.AddRawData("long.bin", packed.data(), static_cast<int>(packedLen), 5), 1);
    // The second name of the operation stores the same way and keeps its rules.
    ASSERT_EQ(archive.AddRawDataTwin("twin.bin", packed.data(), static_cast<int>(packedLen), 10), 1);
    // A name taken in other letters is refused with 0, whereas empty data returns 1 and adds
    // nothing.
    EXPECT_EQ(archive.AddRawDataTwin("TWIN.BIN", packed.data(), static_cast<int>(packedLen), 10), 0);
    EXPECT_EQ(archive.AddRawDataTwin("none.bin", packed.data(), 0, 10), 1);
    EXPECT_EQ(archive.OpenFile("none.bin"), nullptr);
    CPackFile* file = archive.OpenFile("short.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Image(file), "0123456789");
    file = archive.OpenFile("twin.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Image(file), "0123456789");
    EXPECT_EQ(archive.OpenFile("long.bin"), nullptr) << "more data than recorded does not fit";
}

TEST_F(PackArchiveTest, GetFileNameAndGetDirName) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    } cases[] = {
        {"interface\\tex\\a.tga", "interface\\tex\\", "a.tga"},
        {"a.tga", "", "a.tga"},
        {"etc/x\\y.txt", "etc/x\\", "y.txt"},
        {"folder\\", "folder\\", ""},
    };
    for (const Case& c : cases) {
        char dir[CPackArchive::kPathSize];
        char name[CPackArchive::kNameSize];
        CPackArchive::GetDirName(dir, c.path);
        CPackArchive::GetFileName(name, c.path);
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
    char name[CPackArchive::kNameSize];
    // Filled with 'x' so that a missing terminator cannot pass as a zero already in the buffer;
    // 300 letters are cut to 255 and the terminator.
    std::memset(name, 'x', sizeof(name));
    CPackArchive::GetFileName(name, std::string(300, 'n').c_str());
    EXPECT_EQ(std::strlen(name), 255u);
}

} // namespace
