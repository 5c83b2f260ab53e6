// Files and folders by game path: letter case, listing by suffix, reading a
// prefix, whole-or-nothing replacement and textures from files on disk.
#include "fixtures/FileSizeLimit.h"
#include "platform/DiskPath.h"
#include "platform/GfxTextureFile.h"
#include "platform/NullDevice.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Gives each test an empty temporary folder as the game folder, so that the relative game paths
// below resolve inside it. The game folder is shared state, so the earlier one is saved first and
// put back before the temporary folder is deleted.
class DiskFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/verholt-diskfile-XXXXXX";
        dir = ::mkdtemp(tmpl);
        saved = plat::GameFolder();
        plat::SetGameFolder(dir.string());
    }
    void TearDown() override {
        plat::SetGameFolder(saved);
        fs::remove_all(dir);
    }
    // Writes through the standard library and not the code under test, so the name on disk has
    // exactly the case given. The folder must exist already, and zero bytes in text are kept.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    fs::path dir;
    std::string saved;
};

TEST_F(DiskFileTest, FoldersAreMadeOnceAndOnlyWhereTheyCanBe) {
    EXPECT_TRUE(plat::CreateDiskFolder("NGuild"));
    EXPECT_TRUE(plat::CreateDiskFolder("nguild"));    // exists in another case
    EXPECT_TRUE(plat::CreateDiskFolder("NGUILD\\3")); // made inside the existing one
    EXPECT_TRUE(fs::is_directory(dir / "NGuild" / "3"));
    EXPECT_FALSE(fs::exists(dir / "nguild"));
    EXPECT_FALSE(plat::CreateDiskFolder("Missing\\Deeper")); // parents are not made
    Write("file", "x");
    EXPECT_FALSE(plat::CreateDiskFolder("file"));
}

TEST_F(DiskFileTest, ListingTakesRegularFilesOfTheSuffixInAnyCase) {
    // A folder whose name ends in .bmp has to be left out, while the link below counts because it
    // leads to a regular file.
    fs::create_directories(dir / "Marks" / "folder.bmp");
    for (const char* name : {"Marks/1.bmp", "Marks/2.BMP", "Marks/3.bmpx", "Marks/4.txt"})
        Write(name, "x");
    fs::create_symlink(dir / "Marks" / "1.bmp", dir / "Marks" / "link.bmp");
    std::vector<std::string> names = plat::ListDiskFiles("marks", ".bmp");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1.bmp", "2.BMP", "link.bmp"}));
    EXPECT_TRUE(plat::ListDiskFiles("None", ".bmp").empty());
}

TEST_F(DiskFileTest, ReadingGivesAtMostTheAskedBytes) {
    Write("Data.bin", "0123456789");
    Bytes bytes;
    ASSERT_TRUE(plat::ReadDiskFile("DATA.BIN", bytes, 100));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
    ASSERT_TRUE(plat::ReadDiskFile("data.bin", bytes, 4));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");
    EXPECT_FALSE(plat::ReadDiskFile("none.bin", bytes, 4));
    // The vector still held "0123" from the read before, so a failed read has to clear it.
    EXPECT_TRUE(bytes.empty());
    fs::create_directory(dir / "sub");
    EXPECT_FALSE(plat::ReadDiskFile("sub", bytes, 4));
}

TEST_F(DiskFileTest, WritingReplacingAndDeleting) {
    const Bytes first = {1, 2, 3};
    const Bytes second(5000, 7);
    ASSERT_TRUE(plat::WriteDiskFile("a.dat", first));
    Bytes back;
    ASSERT_TRUE(plat::ReadDiskFile("A.DAT", back, 10000));
    EXPECT_EQ(back, first);
    ASSERT_TRUE(plat::ReplaceDiskFile("a.DAT", second)); // the existing "a.dat"
    ASSERT_TRUE(plat::ReadDiskFile("a.dat", back, 10000));
    EXPECT_EQ(back, second);
    // One entry also shows that a.DAT replaced a.dat under its existing name instead of adding a
    // second file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // no temporary left
    EXPECT_EQ(fs::status(dir / "a.dat").permissions() & fs::perms::owner_read, fs::perms::owner_read);
    EXPECT_FALSE(plat::ReplaceDiskFile("Missing\\b.dat", first));
    EXPECT_FALSE(plat::WriteDiskFile("Missing\\b.dat", first));
    EXPECT_TRUE(plat::DeleteDiskFile("A.dat"));
    EXPECT_FALSE(fs::exists(dir / "a.dat"));
    EXPECT_FALSE(plat::DeleteDiskFile("a.dat"));
}

// A write killed part-way leaves the old file whole (or, for a new name,
// no file); the new file has the old one's permissions, whatever the umask.
TEST_F(DiskFileTest, AReplacedFileIsWholeAndKeepsItsMode) {
    const Bytes big(20000, 9);
    // The two cut-off writes get a folder of their own for what they leave behind, so the listing
    // of dir at the end shows just that folder's name.
    fs::create_directory(dir / "killed");
    Write("killed/keep.dat", "old contents");
    // big holds 20000 bytes against a limit of 1000, so the write stops long before its end. The
    // path is relative to the game folder here, while CreateFileOnDisk below gets a full disk
    // path.
    EXPECT_TRUE(fixtures::KilledWhileWriting(1000, [&] { plat::ReplaceDiskFile("killed\\keep.dat", big); }));
    Bytes back;
    ASSERT_TRUE(plat::ReadDiskFile("killed\\keep.dat", back, 100000));
    EXPECT_EQ(std::string(back.begin(), back.end()), "old contents");
    EXPECT_TRUE(fixtures::KilledWhileWriting(
        1000, [&] { plat::CreateFileOnDisk((dir / "killed" / "new.dat").string(), big); }));
    EXPECT_FALSE(fs::exists(dir / "killed" / "new.dat"));

    using fs::perms;
    // An old file's mode is kept whatever the umask: 0755 stays 0755 under 077. A new file starts
    // from 0644 with the umask's bits taken off, so 022 leaves 0644, 077 gives 0600, and even 0
    // adds no write right for group or others.
    const struct {
        int oldMode; // -1: no old file
        mode_t umask;
        perms mode;
    } cases[] = {
        {0600, 0, perms::owner_read | perms::owner_write},
        {0640, 0, perms::owner_read | perms::owner_write | perms::group_read},
        {0755, 077,
         perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec},
        {-1, 022, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read},
        {-1, 077, perms::owner_read | perms::owner_write},
        {-1, 0, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read},
    };
    for (const auto& c : cases) {
        // Without this the file from the last case would lend its mode to a case that wants no old
        // file.
        fs::remove(dir / "m.dat");
        if (c.oldMode >= 0) {
            Write("m.dat", "old");
            fs::permissions(dir / "m.dat", static_cast<perms>(c.oldMode));
        }
        {
            fixtures::ScopedUmask umask(c.umask);
            ASSERT_TRUE(plat::ReplaceDiskFile("m.dat", big));
        }
        EXPECT_EQ(fs::status(dir / "m.dat").permissions(), c.mode) << std::oct << c.oldMode << " " << c.umask;
    }
    ASSERT_TRUE(plat::ReadDiskFile("m.dat", back, 100000));
    EXPECT_EQ(back, big);

    // A new name only: an existing file stays as it was.
    errno = 0;
    EXPECT_FALSE(plat::CreateFileOnDisk((dir / "m.dat").string(), Bytes{1, 2}));
    EXPECT_EQ(errno, EEXIST);
    ASSERT_TRUE(plat::ReadDiskFile("m.dat", back, 100000));
    EXPECT_EQ(back, big);
    ASSERT_TRUE(plat::CreateFileOnDisk((dir / "fresh.dat").string(), Bytes{1, 2}));
    ASSERT_TRUE(plat::ReadDiskFile("fresh.dat", back, 100));
    EXPECT_EQ(back, (Bytes{1, 2}));
    // No temporary file stays behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fresh.dat", "killed", "m.dat"}));
}

// A write killed part-way leaves its temporary file beside the name; the
// next write of the name removes it (and those of the kind before), but not
// the temporary of a write under way (it holds a lock), another file's or a
// name that only looks like one.
TEST_F(DiskFileTest, TemporariesLeftByAKillGoAtTheNextWrite) {
    const Bytes big(20000, 9);
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir))
            found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    // Counts the names made of the file's name, a dot, six letters or digits and ".tmp". 1 + 6 + 4
    // gives the 11 extra characters, so for keep.dat a match is 8 + 11 = 19 long.
    const auto temporaries = [&](const std::string& of) {
        size_t n = 0;
        for (const std::string& name : names())
            n += name.size() == of.size() + 11 && name.starts_with(of + ".") && name.ends_with(".tmp") &&
                 std::all_of(name.begin() + static_cast<std::ptrdiff_t>(of.size()) + 1, name.end() - 4,
                             [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        return n;
    };
    Write("keep.dat", "old contents");
    ASSERT_TRUE(fixtures::KilledWhileWriting(1000, [&] { plat::ReplaceDiskFile("keep.dat", big); }));
    ASSERT_EQ(temporaries("keep.dat"), 1u) << "a kill leaves its temporary";
    std::string first;
    // The exact name is remembered because a count of 1 after the second kill does not tell the
    // old temporary from a new one.
    for (const std::string& name : names())
        if (name.starts_with("keep.dat.") && name.ends_with(".tmp"))
            first = name;
    // Shows the order inside a write: leftovers are removed before the new data is complete, since
    // this write is killed too and the first temporary is gone all the same.
    ASSERT_TRUE(fixtures::KilledWhileWriting(1000, [&] { plat::ReplaceDiskFile("keep.dat", big); }));
    EXPECT_EQ(temporaries("keep.dat"), 1u)
        << "the next write removed the first kill's, the second kill left its own";
    EXPECT_FALSE(fs::exists(dir / first));
    ASSERT_TRUE(
        fixtures::KilledWhileWriting(1000, [&] { plat::CreateFileOnDisk((dir / "new.dat").string(), big); }));
    ASSERT_EQ(temporaries("new.dat"), 1u);
    // Not stale: a write under way (its temporary locked), another name's
    // temporary and names of other shapes.
    Write("keep.dat.Ab12Cd.tmp", "a write under way");
    // A flock lock belongs to the open file and not to the process, so it also stands against a
    // second descriptor opened by the write under test in this same process.
    const int held = ::open((dir / "keep.dat.Ab12Cd.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Each name misses the pattern for keep.dat in one way: no ".tmp", five characters, a '-',
    // something before the name, a letter in place of the dot, and another file's name.
    for (const char* other : {"keep.dat.backup", "keep.dat.Ab12C.tmp", "keep.dat.Ab-2Cd.tmp",
                              "xkeep.dat.Ab12Cd.tmp", "keep.datAAb12Cd.tmp", "other.dat.Ab12Cd.tmp"})
        Write(other, "kept");

    ASSERT_TRUE(plat::ReplaceDiskFile("keep.dat", Bytes{1, 2, 3}));
    EXPECT_EQ(temporaries("keep.dat"), 1u) << "the killed write's goes, the held one stays";
    EXPECT_TRUE(fs::exists(dir / "keep.dat.Ab12Cd.tmp"));
    EXPECT_EQ(temporaries("new.dat"), 1u) << "only the name written is cleaned";
    for (const char* other : {"keep.dat.backup", "keep.dat.Ab12C.tmp", "keep.dat.Ab-2Cd.tmp",
                              "xkeep.dat.Ab12Cd.tmp", "keep.datAAb12Cd.tmp", "other.dat.Ab12Cd.tmp"})
        EXPECT_TRUE(fs::exists(dir / other)) << other;
    ::close(held);
    ASSERT_TRUE(plat::CreateFileOnDisk((dir / "new.dat").string(), Bytes{4}));
    EXPECT_EQ(temporaries("new.dat"), 0u);
    // Closing the descriptor dropped the lock, so keep.dat.Ab12Cd.tmp now counts as stale.
    ASSERT_TRUE(plat::ReplaceDiskFile("keep.dat", Bytes{5}));
    EXPECT_EQ(temporaries("keep.dat"), 0u) << "the write that held its temporary is gone";
    Bytes back;
    ASSERT_TRUE(plat::ReadDiskFile("keep.dat", back, 100));
    EXPECT_EQ(back, Bytes{5});
    ASSERT_TRUE(plat::ReadDiskFile("new.dat", back, 100));
    EXPECT_EQ(back, Bytes{4});
}

TEST_F(DiskFileTest, TextureFromABitmapOnDisk) {
    // A 2 x 1 24-bit bitmap: blue, then red (rows padded to 4 bytes).
    std::string bmp = "BM";
    // Appends the low n bytes of v, lowest first, as bitmap headers store numbers: put(62, 4)
    // gives 3E 00 00 00.
    const auto put = [&bmp](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // File size, reserved, pixel offset; header size, width, height, planes,
    // bits, compression, image size; then 16 zero bytes.
    for (const auto& [value, bytes] : {std::pair{62u, 4},
                                       {0u, 4},
                                       {54u, 4},
                                       {40u, 4},
                                       {2u, 4},
                                       {1u, 4},
                                       {1u, 2},
                                       {24u, 2},
                                       {0u, 4},
                                       {8u, 4}})
        put(value, bytes);
    // Completes the 40-byte header, of which the fields above fill 24. With the 14 bytes before it
    // the pixels start at 54, and 8 bytes of pixels make the file size of 62.
    bmp.append(16, '\0');
    // Pixels are stored blue, green, red; two of them take 6 bytes and 2 more pad the row to 8.
    // The explicit length keeps the zeros, where a plain literal would end at the first.
    bmp += std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8);
    Write("Pic.bmp", bmp);
    plat::NullDevice device(plat::GfxCreateParams{64, 64});
    std::unique_ptr<plat::GfxTexture> texture;
    ASSERT_EQ(plat::CreateTextureFromDiskFile(device, "pic.BMP", plat::GfxImageLoad{}, texture), plat::kOk);
    const std::vector<uint32_t> pixels = texture->ReadPixels();
    ASSERT_EQ(pixels.size(), 2u);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pixels[1] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(plat::CreateTextureFromDiskFile(device, "none.bmp", plat::GfxImageLoad{}, texture),
              plat::kFail);
    // texture held the picture loaded above, so a failed load has to reset it.
    EXPECT_EQ(texture, nullptr);
    Write("Bad.bmp", "BMxx");
    EXPECT_NE(plat::CreateTextureFromDiskFile(device, "bad.bmp", plat::GfxImageLoad{}, texture), plat::kOk);
}

} // namespace
