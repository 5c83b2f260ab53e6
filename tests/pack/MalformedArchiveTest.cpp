/*
 * Damages archive files byte by byte and checks what the reader answers for each. The fixture
 * builds one intact archive, looks up where its entries lie and keeps its bytes; the table test
 * copies them per case, damages the copy, writes it to the same path and opens it with a fresh
 * archive object. What still works depends on where the damage lies: the root chain, the folder d
 * or the member a.txt. A separate test gives a tiny member a huge unpacked size and reads the
 * console output as well.
 */
#include "app/DebugConsole.h"
#include "pack/PackArchive.h"
#include "pack/TestArchive.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace packtest;

namespace {

// Offsets of the fixture's entries, taken from a listing of it.
struct Layout {
    int32_t dir = 0;    // "d" in the root
    int32_t dirDot = 0; // "d\\."
    int32_t file = 0;   // "a.txt" in the root
    int32_t inner = 0;  // "d\\b.txt"
    int32_t size = 0;
};

// Overwrites four bytes in place and never grows the string, so offset + 4 must not pass its size.
// Put32(b, 12 + 272, 12) changes bytes 284 to 287 and makes the first root entry point at itself.
void Put32(std::string& bytes, int64_t offset, int32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

class MalformedArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: d\b.txt goes in first, so d precedes a.txt in the root listing and
        // a.txt is the last entry in the file, which the truncation cases rely on. The macro ends
        // SetUp on a fatal failure in the helper, which by itself would only return from the
        // helper.
        ASSERT_NO_FATAL_FAILURE(
            BuildArchive(path, {{"d\\b.txt", TextLikeData(4000, 5)}, {"a.txt", TextLikeData(2000, 6)}}));
        CPackArchive archive;
        ASSERT_EQ(archive.Open(path.c_str()), 1);
        // The root lists ".", d and a.txt; the fixed indexes 1 and 2 below depend on this count.
        ASSERT_EQ(archive.GetListCount(), 3);
        layout.dir = archive.GetListEntry(1)->m_nEntryPos;
        layout.file = archive.GetListEntry(2)->m_nEntryPos;
        ASSERT_EQ(archive.ChangeDir("d"), 1);
        layout.dirDot = archive.GetListEntry(0)->m_nEntryPos;
        layout.inner = archive.GetListEntry(2)->m_nEntryPos;
        good = ReadDiskFile(path);
        // One past the last byte, the smallest offset that lies outside the file.
        layout.size = static_cast<int32_t>(good.size());
    }
    TempDir dir;
    std::string path = dir.File("bad.cvf");
    std::string good;
    Layout layout;
};

// Every damage gives the failure results (0 or null) and never a hang, a
// crash or a read outside the file.
TEST_F(MalformedArchiveTest, DamageGivesFailureResults) {
    // Field offsets within an entry: the name fills bytes 4 to 259, then four 4-byte numbers run
    // up to 276, where the stored data begins. So l.file + 276 + 2 is the first byte after the
    // two-byte zlib header, and cutting at l.file + 300 keeps the entry and 24 bytes of its data.
    constexpr int kNext = 272, kChild = 268, kStored = 260, kUnpacked = 264, kName = 4;
    struct Case {
        const char* what;
        std::function<void(std::string&, const Layout&)> damage;
        // Open follows the root chain to its end, so a bad next offset in a.txt, the last entry,
        // fails the archive. Wrong sizes or data of a.txt show only when that member is opened.
        bool opens;         // Open succeeds (root listing readable)
        bool rootFileOpens; // "a.txt" opens
        bool folderEnters;  // ChangeDir("d") succeeds
        bool innerOpens;    // "d\\b.txt" opens
    } cases[] = {
        {"intact", [](std::string&, const Layout&) {}, true, true, true, true},
        {"bad magic", [](std::string& b, const Layout&) { b[3] = 'x'; }, false, false, false, false},
        {"magic without its zero", [](std::string& b, const Layout&) { b[11] = 'M'; }, false, false, false,
         false},
        {"only the magic", [](std::string& b, const Layout&) { b.resize(12); }, false, false, false, false},
        {"empty file", [](std::string& b, const Layout&) { b.clear(); }, false, false, false, false},
        {"root chain loops to itself", [](std::string& b, const Layout&) { Put32(b, 12 + kNext, 12); }, false,
         false, false, false},
        {"root chain loops back", [](std::string& b, const Layout& l) { Put32(b, l.file + kNext, l.dir); },
         false, false, false, false},
        {"root next past the end", [](std::string& b, const Layout& l) { Put32(b, l.file + kNext, l.size); },
         false, false, false, false},
        {"root next negative", [](std::string& b, const Layout& l) { Put32(b, l.file + kNext, -276); }, false,
         false, false, false},
        {"root next into the magic", [](std::string& b, const Layout& l) { Put32(b, l.file + kNext, 4); },
         false, false, false, false},
        {"name without terminator",
         [](std::string& b, const Layout& l) { std::memset(b.data() + l.file + kName, 'n', 256); }, false,
         false, false, false},
        {"truncated inside the last entry",
         [](std::string& b, const Layout& l) { b.resize(static_cast<size_t>(l.file) + 100); }, false, false,
         false, false},
        {"truncated inside member data",
         [](std::string& b, const Layout& l) { b.resize(static_cast<size_t>(l.file) + 300); }, true, false,
         true, true},
        {"folder chain loops", [](std::string& b, const Layout& l) { Put32(b, l.inner + kNext, l.dirDot); },
         true, true, false, false},
        {"folder child past the end",
         [](std::string& b, const Layout& l) { Put32(b, l.dir + kChild, 0x7ffffff0); }, true, true, false,
         false},
        {"folder child zero", [](std::string& b, const Layout& l) { Put32(b, l.dir + kChild, 0); }, true,
         true, false, false},
        {"folder child into the middle of data",
         [](std::string& b, const Layout& l) { Put32(b, l.dir + kChild, l.inner + 300); }, true, true, false,
         false},
        {"bad zlib",
         [](std::string& b, const Layout& l) { std::memset(b.data() + l.file + 276 + 2, 0x55, 40); }, true,
         false, true, true},
        {"huge unpacked size",
         [](std::string& b, const Layout& l) { Put32(b, l.file + kUnpacked, 0x7fffffff); }, true, false, true,
         true},
        {"negative unpacked size", [](std::string& b, const Layout& l) { Put32(b, l.file + kUnpacked, -5); },
         true, false, true, true},
        {"unpacked size too small",
         [](std::string& b, const Layout& l) { Put32(b, l.file + kUnpacked, 100); }, true, false, true, true},
        {"stored size past the end",
         [](std::string& b, const Layout& l) { Put32(b, l.file + kStored, 0x7fffff00); }, true, false, true,
         true},
        {"negative stored size", [](std::string& b, const Layout& l) { Put32(b, l.file + kStored, -1); },
         true, false, true, true},
        {"stored size zero", [](std::string& b, const Layout& l) { Put32(b, l.file + kStored, 0); }, true,
         false, true, true},
        {"unpacked size beyond zlib's ratio",
         [](std::string& b, const Layout& l) { Put32(b, l.file + kUnpacked, 1 << 30); }, true, false, true,
         true},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes, layout);
        WriteDiskFile(path, bytes);
        CPackArchive archive;
        EXPECT_EQ(archive.Open(path.c_str()), c.opens ? 1 : 0) << c.what;
        // This and the calls below also run when Open failed; the archive must then answer with
        // null and 0.
        CPackFile* file = archive.OpenFile("a.txt");
        EXPECT_EQ(file != nullptr, c.rootFileOpens) << c.what;
        if (file != nullptr) {
            EXPECT_EQ(file->m_nSize, 2000) << c.what;
        }
        const int entered = archive.ChangeDir("d");
        EXPECT_EQ(entered, c.folderEnters ? 1 : 0) << c.what;
        if (c.opens) {
            EXPECT_STREQ(archive.GetCurrentPath(), entered ? "/d/" : "/") << c.what;
        }
        // The current folder may be d by now, yet the path from the root must still be found.
        EXPECT_EQ(archive.OpenFile("d\\b.txt") != nullptr, c.innerOpens) << c.what;
        archive.ChangeDir("/");
        // Shares the innerOpens column because no case damages b.txt's own sizes or data: a raw
        // open does not inflate, so such damage could give the two calls different answers.
        EXPECT_EQ(archive.OpenFileRaw("d\\b.txt") != nullptr, c.innerOpens) << c.what;
    }
}

// A few stored bytes that claim 1 GiB are refused before anything is
// allocated, with one console line naming the member.
TEST(PackMemberRatio, ClaimBeyondZlibRatioIsADamagedMember) {
    TempDir dir;
    const std::string path = dir.File("ratio.cvf");
    ASSERT_NO_FATAL_FAILURE(BuildArchive(path, {{"big.dat", "abc"}, {"ok.dat", std::string(5000, 'a')}}));
    std::string bytes = ReadDiskFile(path);
    // 0 stands for not found: that offset lies in the magic, so no entry can start there.
    int32_t entryPos = 0, stored = 0;
    {
        CPackArchive archive;
        ASSERT_EQ(archive.Open(path.c_str()), 1);
        for (int i = 0; i < archive.GetListCount(); ++i)
            if (std::strcmp(archive.GetListEntry(i)->m_Entry.szName, "big.dat") == 0) {
                entryPos = archive.GetListEntry(i)->m_nEntryPos;
                stored = archive.GetListEntry(i)->m_Entry.nStoredSize;
            }
    }
    ASSERT_GT(entryPos, 0);
    // Deflate expands at most about 1032 to 1, so under 16 stored bytes can give some 16 KB, far
    // below the 1073741824 bytes claimed next.
    ASSERT_LT(stored, 16);
    Put32(bytes, entryPos + 264, 1 << 30);
    WriteDiskFile(path, bytes);

    CPackArchive archive;
    ASSERT_EQ(archive.Open(path.c_str()), 1);
    const bool wasEnabled = g_DebugConsole.IsEnabled();
    g_DebugConsole.SetEnabled(true);
    ::testing::internal::CaptureStderr();
    CPackFile* big = archive.OpenFile("big.dat");
    const std::string console = ::testing::internal::GetCapturedStderr();
    // Put back before the results are checked, so a failed ASSERT below cannot leave the global
    // console switched on for later tests.
    g_DebugConsole.SetEnabled(wasEnabled);
    EXPECT_EQ(big, nullptr);
    EXPECT_NE(console.find("damaged member big.dat"), std::string::npos) << console;
    // The console text begins with a line break, so the search starts at index 1; a second break
    // would mean a second line.
    EXPECT_EQ(console.find('\n', 1), std::string::npos) << "one line: " << console;
    // 5000 bytes of one letter pack far below the limit and still open.
    CPackFile* ok = archive.OpenFile("ok.dat");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->m_nSize, 5000);
    // Raw opens take the stored bytes and make no claim.
    EXPECT_NE(archive.OpenFileRaw("big.dat"), nullptr);
}

} // namespace
