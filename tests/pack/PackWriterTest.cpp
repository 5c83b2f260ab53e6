/*
 * Exercises the writing side of CPackArchive: adding, deleting, renaming, copying and merging. The
 * fixture creates and opens an empty archive in a temporary folder, and tests that need a second
 * archive build it in that same folder. Results are judged by the return value, by the entry names
 * joined into one string and by member bytes read back, in several tests through a second object
 * that opens the file afresh. An archive must be created before it can be opened, and opened
 * before a writer call succeeds.
 */
#include "pack/PackArchive.h"
#include "pack/TestArchive.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace packtest;

namespace {

// Puts '|' after each name in list order, so one comparison checks membership and order together.
// The root entry "." is part of the list.
std::string Listing(const CPackArchive& archive) {
    std::string out;
    for (int i = 0; i < archive.GetListCount(); ++i)
        out += std::string(archive.GetListEntry(i)->GetName()) + "|";
    return out;
}

// A path that cannot be opened gives "<null>". The bytes are copied by their size, zeros included,
// and before CloseFile ends the use of the file's buffer.
std::string Read(CPackArchive& archive, const char* path) {
    CPackFile* file = archive.OpenFile(path);
    if (file == nullptr)
        return "<null>";
    std::string out(reinterpret_cast<const char*>(file->m_pData), static_cast<size_t>(file->m_nSize));
    archive.CloseFile(file);
    return out;
}

class PackWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(archive.Create(path.c_str()), 1);
        ASSERT_EQ(archive.Open(path.c_str()), 1);
    }
    // The order of the members matters: path calls dir.File while it is initialised, and
    // destruction runs backwards, so the archive object is gone before the folder is removed.
    TempDir dir;
    std::string path = dir.File("w.cvf");
    CPackArchive archive;
};

// Runs each operation on a new archive holding a.txt and the folder d. The return value and the
// listing are checked separately because 1 does not mean that something changed: adding empty data
// and deleting a missing entry both give 1 and leave ".|a.txt|d|".
TEST_F(PackWriterTest, NameRules) {
    struct Case {
        const char* what;
        int (*op)(CPackArchive&);
        int want;
        const char* listing;
    } cases[] = {
        {"empty data adds nothing", [](CPackArchive& a) { return a.AddData("e.dat", "", 0); }, 1,
         ".|a.txt|d|"},
        {"same name twice", [](CPackArchive& a) { return a.AddData("a.txt", "2", 1); }, 0, ".|a.txt|d|"},
        {"same name, other case", [](CPackArchive& a) { return a.AddData("A.TXT", "2", 1); }, 0,
         ".|a.txt|d|"},
        {"file over a folder name", [](CPackArchive& a) { return a.AddData("D", "2", 1); }, 0, ".|a.txt|d|"},
        {"raw data of no size", [](CPackArchive& a) { return a.AddRawData("r", "", 0, 5); }, 1, ".|a.txt|d|"},
        {"name from a path", [](CPackArchive& a) { return a.AddData("x\\y/b.txt", "b", 1); }, 1,
         ".|a.txt|d|b.txt|"},
        {"rename to itself in capitals", [](CPackArchive& a) { return a.RenameEntry("a.txt", "A.txt"); }, 0,
         ".|a.txt|d|"},
        {"rename onto another entry", [](CPackArchive& a) { return a.RenameEntry("a.txt", "d"); }, 0,
         ".|a.txt|d|"},
        {"rename the root", [](CPackArchive& a) { return a.RenameEntry(".", "x"); }, 0, ".|a.txt|d|"},
        {"rename a missing entry", [](CPackArchive& a) { return a.RenameEntry("zz", "x"); }, 0, ".|a.txt|d|"},
        {"rename", [](CPackArchive& a) { return a.RenameEntry("A.TXT", "c.txt"); }, 1, ".|c.txt|d|"},
        {"delete a missing entry", [](CPackArchive& a) { return a.DeleteEntry("zz"); }, 1, ".|a.txt|d|"},
        {"delete the root", [](CPackArchive& a) { return a.DeleteEntry("."); }, 0, ".|a.txt|d|"},
        {"delete", [](CPackArchive& a) { return a.DeleteEntry("A.txt"); }, 1, ".|d|"},
        {"folder name with a separator", [](CPackArchive& a) { return a.MakeDir("x/y"); }, 0, ".|a.txt|d|"},
        {"empty folder name", [](CPackArchive& a) { return a.MakeDir(""); }, 0, ".|a.txt|d|"},
    };
    EXPECT_EQ(archive.Create(path.c_str()), 0) << "never empties the open archive";
    for (const Case& c : cases) {
        // The same disk name serves all cases, so Create has to replace the file the last case
        // left; with the old a.txt still in it, the AddData below would give 0.
        const std::string other = dir.File("t.cvf");
        CPackArchive a;
        ASSERT_EQ(a.Create(other.c_str()), 1);
        ASSERT_EQ(a.Open(other.c_str()), 1);
        ASSERT_EQ(a.AddData("a.txt", "a", 1), 1);
        ASSERT_EQ(a.MakeDir("d"), 1);
        EXPECT_EQ(c.op(a), c.want) << c.what;
        EXPECT_EQ(Listing(a), c.listing) << c.what;
        // What the file says, read back fresh.
        CPackArchive check;
        // The archive a is still open here, so a change has to be in the file by the time the
        // operation returns, not when the object closes.
        ASSERT_EQ(check.Open(other.c_str()), 1);
        EXPECT_EQ(Listing(check), c.listing) << c.what;
    }
}

TEST_F(PackWriterTest, DeleteThenAddAppends) {
    ASSERT_EQ(archive.AddData("a.txt", "first", 5), 1);
    const auto before = std::filesystem::file_size(path);
    ASSERT_EQ(archive.DeleteEntry("a.txt"), 1);
    EXPECT_EQ(std::filesystem::file_size(path), before) << "nothing is reclaimed";
    EXPECT_EQ(Read(archive, "a.txt"), "<null>");
    ASSERT_EQ(archive.AddData("a.txt", "second", 6), 1);
    const int stored = archive.GetListEntry(archive.GetListCount() - 1)->m_Entry.nStoredSize;
    // The file grows by 276 bytes plus the stored size of the data. That size is read from the
    // entry, the last one in the list, because it need not equal the 6 bytes handed in.
    EXPECT_EQ(std::filesystem::file_size(path), before + 276 + static_cast<unsigned>(stored));
    EXPECT_EQ(Read(archive, "a.txt"), "second");
}

TEST_F(PackWriterTest, DeletingAFolderHidesItsTree) {
    ASSERT_TRUE(AddMember(archive, "d\\e\\x.txt", "x"));
    ASSERT_TRUE(AddMember(archive, "keep.txt", "k"));
    ASSERT_EQ(archive.DeleteEntry("d"), 1);
    EXPECT_EQ(Listing(archive), ".|keep.txt|");
    EXPECT_EQ(Read(archive, "d\\e\\x.txt"), "<null>");
    EXPECT_EQ(Read(archive, "keep.txt"), "k");
}

// The member takes its name from the path as it was asked for, so the file Disk.bin is listed as
// disk.BIN.
TEST_F(PackWriterTest, AddFileFromDisk) {
    WriteDiskFile(dir.File("Disk.bin"), "disk bytes");
    WriteDiskFile(dir.File("zero.bin"), "");
    EXPECT_EQ(archive.AddFile(dir.File("disk.BIN").c_str()), 1) << "disk names resolve in any case";
    EXPECT_EQ(archive.AddFile(dir.File("zero.bin").c_str()), 1);
    EXPECT_EQ(archive.AddFile(dir.File("missing.bin").c_str()), 0);
    EXPECT_EQ(Listing(archive), ".|disk.BIN|");
    EXPECT_EQ(Read(archive, "disk.bin"), "disk bytes");
}

TEST_F(PackWriterTest, CopyAndMergeArchives) {
    const Members members = {
        {"r.txt", "root"}, {"a\\x.txt", "ax"}, {"a\\b\\y.txt", TextLikeData(5000, 9)}, {"c\\z.txt", "cz"}};
    for (const auto& [name, data] : members)
        ASSERT_TRUE(AddMember(archive, name, data));
    // Copying from inside a\b shows that the copy takes the tree from the root and not from the
    // current folder.
    ASSERT_EQ(archive.ChangeDir("a\\b"), 1);

    const std::string copy = dir.File("copy.cvf");
    ASSERT_EQ(archive.CopyArchive(copy.c_str()), 1);
    EXPECT_STREQ(archive.GetCurrentPath(), "/a/b/") << "a copy comes back";
    EXPECT_EQ(archive.CopyArchive(path.c_str()), 0) << "never onto itself";
    CPackArchive copied;
    ASSERT_EQ(copied.Open(copy.c_str()), 1);
    for (const auto& [name, data] : members)
        EXPECT_EQ(Read(copied, name.c_str()), data) << name;

    // Merge into an archive that already has some of the names.
    const std::string other = dir.File("other.cvf");
    // r.txt and a\x.txt exist on both sides with different bytes, so reading them shows which side
    // won. The macro is needed because an ASSERT inside BuildArchive returns from that function
    // alone.
    ASSERT_NO_FATAL_FAILURE(
        BuildArchive(other, {{"r.txt", "old root"}, {"a\\x.txt", "old ax"}, {"only.txt", "mine"}}));
    ASSERT_EQ(archive.MergeArchive(other.c_str()), 1);
    EXPECT_STREQ(archive.GetCurrentPath(), "/") << "a merge ends at the root";
    CPackArchive merged;
    ASSERT_EQ(merged.Open(other.c_str()), 1);
    for (const auto& [name, data] : members)
        EXPECT_EQ(Read(merged, name.c_str()), data) << name;
    EXPECT_EQ(Read(merged, "only.txt"), "mine");
    EXPECT_EQ(archive.MergeArchive(path.c_str()), 0) << "never into itself";
}

TEST_F(PackWriterTest, CopyDirIntoAnotherObject) {
    ASSERT_TRUE(AddMember(archive, "a\\b\\y.txt", "y"));
    ASSERT_TRUE(AddMember(archive, "a\\x.txt", "x"));
    const std::string other = dir.File("o.cvf");
    CPackArchive target;
    ASSERT_EQ(target.Create(other.c_str()), 1);
    ASSERT_EQ(target.Open(other.c_str()), 1);
    ASSERT_EQ(archive.CopyDir(&target, "a"), 1);
    EXPECT_EQ(archive.CopyDir(&archive, "a"), 0);
    EXPECT_EQ(archive.CopyDir(&target, "missing"), 0);
    EXPECT_EQ(Read(target, "a\\b\\y.txt"), "y");
    EXPECT_EQ(Read(target, "a\\x.txt"), "x");
    ASSERT_EQ(target.ChangeDir("/"), 1);
    EXPECT_EQ(archive.CopyDir(&target, "a"), 0) << "the names are taken now";
    EXPECT_STREQ(archive.GetCurrentPath(), "/") << "a failed copy comes back";
    EXPECT_STREQ(target.GetCurrentPath(), "/");
    EXPECT_EQ(archive.MergeDir(&target, "a"), 1) << "a merge replaces them";
}

// path names a valid archive made by the fixture, so MergeArchive fails here because its source is
// closed and not because of the target.
TEST_F(PackWriterTest, WritersNeedAnOpenArchive) {
    CPackArchive closed;
    EXPECT_EQ(closed.MakeDir("d"), 0);
    EXPECT_EQ(closed.AddData("a", "a", 1), 0);
    EXPECT_EQ(closed.AddRawData("a", "a", 1, 1), 0);
    EXPECT_EQ(closed.DeleteEntry("a"), 0);
    EXPECT_EQ(closed.RenameEntry("a", "b"), 0);
    EXPECT_EQ(closed.CopyArchive(dir.File("x.cvf").c_str()), 0);
    EXPECT_EQ(closed.MergeArchive(path.c_str()), 0);
    EXPECT_EQ(closed.ChangeDir("/"), 0);
    EXPECT_EQ(closed.OpenFile("a"), nullptr);
}

} // namespace
