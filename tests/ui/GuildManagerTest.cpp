// The guild manager in a temporary game folder: guild records, the mark
// bitmaps it writes and reads, the guild messages, the dungeon list and the
// saved friend list.
#include "UiFixture.h"
#include "fixtures/FileSizeLimit.h"
#include "fixtures/SampleFolder.h"

#include "EngineLibs/OBJ/GuildFlag.h"
#include "EngineLibs/OBJ/GuildSkin.h"
#include "fixtures/ObservedCalls.h"

#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "platform/DiskPath.h"
#include "platform/GfxTexture.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/DungeonList.h"
#include "ui/windows/GuildManager.h"
#include "world/Map.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Holds the calls reported through Observe, oldest first. SetUp empties it, and tests that compare
// the whole vector clear it again before the step they check.
std::vector<std::string> g_Shown;

// A plain function with no context argument, so what it receives has to go into the file-level
// g_Shown.
void Observe(const char* pszCall) {
    g_Shown.emplace_back(pszCall);
}

// Builds the text the observer receives for a message, so a whole sequence can be compared at
// once: Msg(130) gives "CInterfaceManager::ShowSystemMessage(130)".
std::string Msg(int id) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(id) + ")";
}

// Copies the value in the machine's own byte order, which matches the low-byte-first fields of
// messages and bitmaps on a little-endian machine. memcpy also allows unaligned offsets. Nothing
// checks the range: at + 2 must not exceed the size of b.
void Put16(Bytes& b, size_t at, uint16_t v) {
    std::memcpy(b.data() + at, &v, 2);
}
void Put32(Bytes& b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}
int32_t Get32(const Bytes& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A mark whose pixel i has red i, green 255 - i and blue i * 7.
MarkPlanes Pattern() {
    // The three colours lie one after another: red in bytes 0 to 255, green in 256 to 511, blue in
    // 512 to 767. Neighbouring pixels differ, so a swapped channel or a flipped row shows up in a
    // comparison. Blue wraps at 256: pixel 37 gives 259, stored as 3.
    MarkPlanes p;
    for (int i = 0; i < 256; ++i) {
        p[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        p[static_cast<size_t>(256 + i)] = static_cast<uint8_t>(255 - i);
        p[static_cast<size_t>(512 + i)] = static_cast<uint8_t>(i * 7);
    }
    return p;
}

// The 54-byte headers of a bitmap.
Bytes BitmapHeader(int width, int height, int bits, uint32_t offset, int compression = 0) {
    // The file size at offset 2 stays zero here, because it depends on what the caller appends.
    // Callers that need it fill it in afterwards.
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, static_cast<int32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, width);
    Put32(b, 22, height);
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<uint16_t>(bits));
    Put32(b, 30, compression);
    return b;
}

// An 8-bit 16 x 16 bitmap: palette entry e is (blue e, green 2e, red 255 - e),
// the pixel at column x of picture row r holds index r * 16 + x.
Bytes EightBitMark() {
    // The pixels start after 256 palette entries of four bytes, at 54 + 1024 = 1078.
    Bytes b = BitmapHeader(16, 16, 8, 54 + 1024);
    for (int e = 0; e < 256; ++e) {
        b.push_back(static_cast<uint8_t>(e));
        // Wraps for entries from 128 up: entry 200 gives 400, stored as 144.
        b.push_back(static_cast<uint8_t>(2 * e));
        b.push_back(static_cast<uint8_t>(255 - e));
        b.push_back(0);
    }
    // Rows are stored from the bottom up, so the first file row (f = 0) holds picture row 15 with
    // indices 240 to 255. Sixteen one-byte pixels are already a multiple of four, so no row needs
    // padding.
    for (int f = 0; f < 16; ++f)
        for (int x = 0; x < 16; ++x)
            b.push_back(static_cast<uint8_t>((15 - f) * 16 + x));
    // The size is known once everything is appended: 54 + 1024 + 256 = 1334 bytes.
    Put32(b, 2, static_cast<int32_t>(b.size()));
    return b;
}

// Common ground for the guild tests. The manager, the player entry, the map and the interface are
// globals that outlive a test, so Reset runs both before and after each one. The helpers build raw
// server messages and pass them through the session, so the message handlers are tested along with
// the manager.
class GuildManagerTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        CClientSession::InitMessageSizes();
        Reset();
        g_Shown.clear();
        // Installed last, so that messages shown during the set-up are not recorded.
        ui.m_pfnMessageObserver = Observe;
    }
    void TearDown() override {
        // Taken off first, so that nothing done by the clean-up below reaches Observe.
        ui.m_pfnMessageObserver = nullptr;
        Reset();
        UiFixture::TearDown();
    }
    // Puts back the shared state that most tests here touch. It does not cover the skin slots, the
    // rows of m_PcTable or the member list; tests that change those clean up after themselves.
    static void Reset() {
        for (GuildRecord& r : gm.m_Guilds)
            r = GuildRecord{};
        for (FriendEntry& f : gm.m_Friends)
            f = FriendEntry{};
        // The value -1 means that no guild holds the dungeon. Zero would not do, since it could be
        // taken for a guild index.
        for (int32_t& g : gm.m_nDungeonGuild)
            g = -1;
        gm.ReleaseMarks();
        gm.m_nServerGroup = 0;
        g_Pc.m_MyEntry.nGuild = -1;
        // The ground mark tests use this number as the owner of the player's own mark.
        g_Pc.m_MyEntry.nUnique = 77;
        g_Map.ClearGroundMarks();
        g_Map.m_nLoadedMap = -1;
        g_nGuildBonus = 0;
    }

    void Write(const std::string& name, const Bytes& bytes) {
        // The stream is a temporary, so the file is flushed and closed before the function
        // returns. The folder must already exist: a failed open is not reported.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A missing file gives an empty vector, so a comparison with expected bytes fails rather than
    // throws.
    Bytes Read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) { return std::filesystem::exists(dir / name); }

    // An SM_259 of the guild.
    static Bytes Sm259(int nGuild, const char* pszName, const std::string& notice, int nVersion,
                       const MarkPlanes& planes) {
        // Layout: type at 0, guild at 8, name in 12 to 23, notice in 24 to 151, mark version at
        // 152, colour in 156 to 158, and the 768 plane bytes from 160, which makes 928.
        Bytes m(928, 0);
        Put16(m, 0, 259);
        Put32(m, 8, nGuild);
        // A name of 12 characters or more fills the field with no terminator. "  Blades of x" has
        // 13, so its final x is cut off.
        std::memcpy(m.data() + 12, pszName, std::min<size_t>(std::strlen(pszName), 12));
        // A notice of 128 characters or more likewise leaves no terminator, which makes the
        // receiver responsible for ending the string.
        std::memcpy(m.data() + 24, notice.data(), std::min<size_t>(notice.size(), 128));
        Put32(m, 152, nVersion);
        m[156] = 10;
        m[157] = 20;
        m[158] = 30;
        std::memcpy(m.data() + 160, planes.data(), planes.size());
        return m;
    }
    static Bytes Sm433(int nGuild, int nVersion, const MarkPlanes& planes) {
        // A 16-byte head followed by the 768 plane bytes.
        Bytes m(784, 0);
        Put16(m, 0, 433);
        Put32(m, 8, nGuild);
        Put32(m, 12, nVersion);
        std::memcpy(m.data() + 16, planes.data(), planes.size());
        return m;
    }
    static void Dispatch(const Bytes& m) {
        // The size is passed as built, so a helper whose length does not suit its message type
        // makes this expectation fail.
        EXPECT_TRUE(g_Session.HandleMessage(m.data(), static_cast<int>(m.size())));
    }
    // Writes a record straight into the table, without any message. The name must fit szName with
    // its terminator, as strcpy checks nothing. The default version -1 differs from the versions
    // the tests send, so the first mark that arrives counts as new.
    static void AddGuild(int nSlot, int nId, const char* pszName, int nVersion = -1) {
        GuildRecord& r = gm.m_Guilds[nSlot];
        r.nGuildId = nId;
        r.nMarkVersion = nVersion;
        std::strcpy(r.szName, pszName);
    }

    static inline CGuildManager& gm = g_GuildManager;
    static inline CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(GuildManagerTest, MarkBitmapIsTheFixedTwentyFourBitFile) {
    const MarkPlanes planes = Pattern();
    Bytes expected = BitmapHeader(16, 16, 24, 54);
    // 54 header bytes, 768 pixel bytes and two closing zero bytes make 824. The image size at
    // offset 34 counts the pixels alone.
    Put32(expected, 2, 824);
    Put32(expected, 34, 768);
    // Offsets 38 and 42 are the horizontal and vertical resolution in pixels per metre.
    Put32(expected, 38, 3780);
    Put32(expected, 42, 3780);
    for (int f = 0; f < 16; ++f) {
        const int row = 15 - f; // bottom-up
        for (int x = 0; x < 16; ++x) {
            const int i = row * 16 + x;
            // A 24-bit bitmap stores blue, green, red, the reverse of the plane order. The first
            // pixel in the file is therefore number 240, the left end of the bottom row.
            expected.push_back(planes[static_cast<size_t>(512 + i)]);
            expected.push_back(planes[static_cast<size_t>(256 + i)]);
            expected.push_back(planes[static_cast<size_t>(i)]);
        }
    }
    // These two bytes lie beyond the pixel data but belong to the file, so leaving them out would
    // break the byte-for-byte comparison.
    expected.push_back(0);
    expected.push_back(0);
    ASSERT_EQ(expected.size(), 824u);

    // The name is relative while Read looks in dir, so this also relies on the test folder being
    // the current one.
    ASSERT_TRUE(WriteMarkBitmap("mark.bmp", planes));
    EXPECT_EQ(Read("mark.bmp"), expected);
    // A kill during the next write leaves this mark whole.
    EXPECT_TRUE(fixtures::KilledWhileWriting(100, [] { WriteMarkBitmap("mark.bmp", MarkPlanes{}); }));
    // The interrupted write carried an all-zero mark, so any of its pixels in mark.bmp would
    // differ from the pattern.
    EXPECT_EQ(Read("mark.bmp"), expected);

    MarkPlanes back{};
    EXPECT_EQ(ReadMarkBitmap("mark.bmp", back), kMarkOk);
    EXPECT_EQ(back, planes);
}

TEST_F(GuildManagerTest, EightBitMarkGivesItsPaletteColours) {
    MarkPlanes planes{};
    ASSERT_EQ(ReadMarkBitmapBytes(EightBitMark(), planes), kMarkOk);
    // Pixel i holds index i, so each plane shows palette entry i directly. Entry 17 gives red 238,
    // green 34 and blue 17; at 128 green wraps from 256 to 0.
    for (int i : {0, 1, 17, 128, 255}) {
        EXPECT_EQ(planes[static_cast<size_t>(i)], 255 - i) << i;
        EXPECT_EQ(planes[static_cast<size_t>(256 + i)], static_cast<uint8_t>(2 * i)) << i;
        EXPECT_EQ(planes[static_cast<size_t>(512 + i)], i) << i;
    }
}

// Runs one upload per file. Most of the bad files are a good one with a single field changed or
// its end cut off, so each result can be traced to one check.
TEST_F(GuildManagerTest, UploadShowsTheMessageOfEachReadResult) {
    const auto arr = BuildMarkBitmap(Pattern());
    const Bytes good(arr.begin(), arr.end());
    Bytes notBm = good;
    notBm[1] = 'X';
    Bytes compressed = good;
    Put32(compressed, 30, 1);
    Bytes fourBits = good;
    Put16(fourBits, 28, 4);
    Bytes big = BitmapHeader(32, 32, 24, 54);
    // The pixel data is complete for 32 x 32 (3126 bytes in all), so the size is the reason for
    // refusal and not a short file.
    big.resize(54 + 32 * 32 * 3);
    Bytes farPixels = good;
    // Near the top of the signed range: adding the 768 pixel bytes would overflow a signed 32-bit
    // sum.
    Put32(farPixels, 10, 0x7FFFFFF0);
    Bytes wrapPixels = good;
    // Read as unsigned this is 0xFFFFFFFF. Adding 768 in 32 bits wraps to 767, which is less than
    // the 824 bytes of the file, so a plain end-of-data check would let it through.
    Put32(wrapPixels, 10, -1);
    const Bytes eight = EightBitMark();
    // Keeps 600 of the 1024 palette bytes, that is 150 entries out of 256.
    const Bytes shortPalette(eight.begin(), eight.begin() + 54 + 600);
    // One byte short, 1333 of 1334, to test the exact limit.
    const Bytes shortRows(eight.begin(), eight.end() - 1);
    const struct {
        const char* name;
        Bytes file;
        int result;
        // The number of the message shown on refusal; -1 stands for a successful upload that shows
        // none.
        int message;
    } cases[] = {
        {"24-bit", good, kMarkOk, -1},
        {"8-bit", eight, kMarkOk, -1},
        {"not BM", notBm, kMarkNotBitmap, 130},
        {"header cut", Bytes(good.begin(), good.begin() + 40), kMarkNotBitmap, 130},
        {"rows cut", Bytes(good.begin(), good.begin() + 600), kMarkNotBitmap, 130},
        {"pixels past the end", farPixels, kMarkNotBitmap, 130},
        {"pixel offset wraps", wrapPixels, kMarkNotBitmap, 130},
        {"8-bit palette cut", shortPalette, kMarkNotBitmap, 130},
        {"8-bit rows cut", shortRows, kMarkNotBitmap, 130},
        {"compressed", compressed, kMarkCompressed, 131},
        {"4 bits", fourBits, kMarkBadDepth, 137},
        {"32 x 32", big, kMarkBadSize, 146},
    };
    std::filesystem::create_directory(dir / "NGuild");
    for (const auto& c : cases) {
        // The caller passes the bare stem "up"; the folder and the extension are added by the
        // upload. Each case overwrites the same file.
        Write("NGuild/up.bmp", c.file);
        g_Shown.clear();
        // Drops messages left unread, so that the count below belongs to this case alone.
        uitest::TakeSentMessages();
        EXPECT_EQ(gm.UploadGuildMark("up"), c.result) << c.name;
        const auto sent = uitest::TakeSentMessages();
        if (c.message < 0) {
            EXPECT_TRUE(g_Shown.empty()) << c.name;
            ASSERT_EQ(sent.size(), 1u) << c.name;
            // An 8-byte header and the 768 plane bytes.
            ASSERT_EQ(sent[0].size(), 776u);
            EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 432);
            MarkPlanes expected{};
            // The expected planes come from reading the same bytes in memory, so this checks that
            // the upload sends what the reader produced. The reader's own correctness is covered
            // by the two tests above.
            ReadMarkBitmapBytes(c.file, expected);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sent[0].begin() + 8)) << c.name;
        } else {
            EXPECT_EQ(g_Shown, std::vector<std::string>{Msg(c.message)}) << c.name;
            EXPECT_TRUE(sent.empty()) << c.name;
        }
    }
}

TEST_F(GuildManagerTest, UploadStemNeverLeavesTheGuildFolder) {
    const auto arr = BuildMarkBitmap(Pattern());
    // With a valid mark here, a stem such as "../x" that was simply joined to the folder would
    // succeed with kMarkOk instead of passing unnoticed as a missing file.
    Write("x.bmp", Bytes(arr.begin(), arr.end())); // a real mark one folder up
    std::filesystem::create_directory(dir / "NGuild");
    // Covers both separators, an absolute path, a drive prefix, the parent folder itself, an
    // absent file and an empty name. They all have to end like the absent file, with message 129
    // and nothing sent.
    for (const char* stem : {"../x", "..\\x", "/tmp/x", "sub\\x", "c:x", "..", "missing", ""}) {
        g_Shown.clear();
        EXPECT_EQ(gm.UploadGuildMark(stem), kMarkMissing) << stem;
        EXPECT_EQ(g_Shown, std::vector<std::string>{Msg(129)}) << stem;
        EXPECT_TRUE(uitest::TakeSentMessages().empty()) << stem;
    }
}

TEST_F(GuildManagerTest, LookupsByIdNameAndFreeSlot) {
    EXPECT_EQ(gm.FindGuild(-1), CGuildManager::kNotFound); // every free slot holds -1
    EXPECT_EQ(gm.FindFreeGuildSlot(), 0);
    AddGuild(0, 5, "First");
    // Leaves slots 1 and 2 free between two guilds, so the later search for a free slot must
    // return the first gap, 1, and not the slot after the last guild.
    AddGuild(3, 9, "Third");
    EXPECT_EQ(gm.FindGuild(9), 3);
    // FindGuild is not a pure query: it flags the record it returns. Record 0 was passed over on
    // the way to slot 3 and stays unflagged.
    EXPECT_EQ(gm.m_Guilds[3].byLookedUp, 1);
    EXPECT_EQ(gm.m_Guilds[0].byLookedUp, 0);
    EXPECT_EQ(gm.FindGuild(6), CGuildManager::kNotFound);
    EXPECT_EQ(gm.FindGuildByName("Third"), 3);
    // The whole name has to match, not just its beginning.
    EXPECT_EQ(gm.FindGuildByName("Thir"), CGuildManager::kNotFound);
    // Free slots have an empty name, so an empty search text must be refused or it would find one
    // of them.
    EXPECT_EQ(gm.FindGuildByName(""), CGuildManager::kNotFound);
    EXPECT_EQ(gm.FindFreeGuildSlot(), 1);
    for (int i = 0; i < CGuildManager::kMaxGuilds; ++i)
        gm.m_Guilds[i].nGuildId = 1000 + i;
    EXPECT_EQ(gm.FindFreeGuildSlot(), CGuildManager::kNotFound);
}

TEST_F(GuildManagerTest, Sm259StoresTheGuildAndWritesItsMark) {
    gm.m_nServerGroup = 3;
    gm.SetServerLine(2);
    EXPECT_EQ(gm.m_wServerLine, 2);
    ASSERT_TRUE(std::filesystem::is_directory(dir / "NGuild" / "3"));
    // The notice is kept for the player's own guild, so the player must belong to 7 before the
    // message arrives.
    g_Pc.m_MyEntry.nGuild = 7;
    const std::string notice(200, 'n');
    Dispatch(Sm259(7, "  Blades of x", notice, 4, Pattern()));

    const int nSlot = gm.FindGuild(7);
    ASSERT_EQ(nSlot, 0);
    const GuildRecord& r = gm.m_Guilds[nSlot];
    // Leading blanks are skipped and the name ends at the next blank, so "  Blades of x" becomes
    // "Blades".
    EXPECT_STREQ(r.szName, "Blades");
    EXPECT_EQ(r.nMarkVersion, 4);
    // The message field holds 128 characters without a terminator; the last place is given up for
    // one.
    EXPECT_EQ(std::string(r.szNotice), std::string(127, 'n'));
    EXPECT_EQ(r.byRed, 10);
    EXPECT_EQ(r.byGreen, 20);
    EXPECT_EQ(r.byBlue, 30);
    const auto expected = BuildMarkBitmap(Pattern());
    EXPECT_EQ(Read("NGuild/3/7.bmp"), Bytes(expected.begin(), expected.end()));
    ASSERT_EQ(gm.m_Marks[nSlot].bLoaded, 1);
    ASSERT_NE(gm.m_Marks[nSlot].pTexture, nullptr);
    const std::vector<uint32_t> pixels = gm.m_Marks[nSlot].pTexture->ReadPixels();
    ASSERT_EQ(pixels.size(), 256u);
    // The mask leaves the alpha out. Pixel 17 has red 17, green 238 and blue 119, so the value is
    // 0x11EE77.
    EXPECT_EQ(pixels[17] & 0xFFFFFF, 17u << 16 | (255u - 17) << 8 | (17u * 7 & 0xFF));

    // The same version again leaves the file; a new version replaces the mark.
    std::filesystem::remove(dir / "NGuild/3/7.bmp");
    Dispatch(Sm259(7, "Blades", "", 4, Pattern()));
    EXPECT_FALSE(Exists("NGuild/3/7.bmp"));
    MarkPlanes second{};
    second.fill(99);
    Dispatch(Sm259(7, "Blades", "", 5, second));
    const auto replaced = BuildMarkBitmap(second);
    EXPECT_EQ(Read("NGuild/3/7.bmp"), Bytes(replaced.begin(), replaced.end()));
    EXPECT_EQ(gm.m_Marks[nSlot].bLoaded, 1);
    // 99 is 0x63 in each colour, with full alpha.
    EXPECT_EQ(gm.m_Marks[nSlot].pTexture->ReadPixels()[0], 0xFF636363u);

    // Another guild keeps no notice; a name without a word stops the handler.
    Dispatch(Sm259(8, "Other", "text", 1, Pattern()));
    EXPECT_STREQ(gm.m_Guilds[1].szNotice, "");
    Dispatch(Sm259(9, "   ", "text", 1, Pattern()));
    // The record already has its index when the handler stops at the blank name, so the slot is
    // taken although no mark file follows.
    EXPECT_EQ(gm.m_Guilds[2].nGuildId, 9);
    EXPECT_FALSE(Exists("NGuild/3/9.bmp"));
    // A negative index names no guild.
    Dispatch(Sm259(-5, "Neg", "", 1, Pattern()));
    EXPECT_EQ(gm.FindGuild(-5), CGuildManager::kNotFound);
}

TEST_F(GuildManagerTest, Sm259OnAFullTableChangesNothing) {
    // Makes the folder, so the missing file below cannot be put down to a missing folder.
    gm.SetServerLine(0);
    for (int i = 0; i < CGuildManager::kMaxGuilds; ++i)
        AddGuild(i, 1000 + i, "G");
    // With no free slot the new guild is dropped; no existing record gives way to it.
    Dispatch(Sm259(5, "New", "", 1, Pattern()));
    EXPECT_EQ(gm.FindGuild(5), CGuildManager::kNotFound);
    EXPECT_FALSE(Exists("NGuild/0/5.bmp"));
}

TEST_F(GuildManagerTest, SameMarkVersionIsNotWrittenAgain) {
    gm.SetServerLine(0);
    AddGuild(4, 7, "Seven");
    Dispatch(Sm433(7, 2, Pattern()));
    ASSERT_TRUE(Exists("NGuild/0/7.bmp"));
    // Marks share the index of their guild's record, here slot 4.
    ASSERT_EQ(gm.m_Marks[4].bLoaded, 1);
    std::filesystem::remove(dir / "NGuild/0/7.bmp");
    Dispatch(Sm433(7, 2, Pattern()));
    EXPECT_FALSE(Exists("NGuild/0/7.bmp"));
    Dispatch(Sm433(7, 3, Pattern()));
    EXPECT_TRUE(Exists("NGuild/0/7.bmp"));
    EXPECT_EQ(gm.m_Guilds[4].nMarkVersion, 3);
    EXPECT_TRUE(g_Shown.empty());
}

TEST_F(GuildManagerTest, MarkOfAnUnknownGuildIsAskedForAndAnUnwritableOneShows128) {
    Dispatch(Sm433(11, 6, Pattern()));
    const auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& m = sent[0];
    EXPECT_EQ(m[0] | m[1] << 8, CM_INFO_REQUEST);
    // Kind 4 asks about a guild that has no record; the requests for known guilds below use kind
    // 3.
    EXPECT_EQ(m[8], 4);
    EXPECT_EQ(Get32(m, 12), 11);
    EXPECT_EQ(Get32(m, 16), 6);

    AddGuild(0, 11, "Eleven");
    Dispatch(Sm433(11, 6, Pattern())); // the folder was never made
    EXPECT_EQ(g_Shown, std::vector<std::string>{Msg(128)});
    // The mark is not loaded when its file could not be written.
    EXPECT_EQ(gm.m_Marks[0].bLoaded, 0);
}

TEST_F(GuildManagerTest, RequestsOfGuildInfoMembersAndDungeons) {
    gm.SetServerLine(0);
    AddGuild(0, 7, "Seven", 5);
    AddGuild(1, 8, "Eight", 6);
    // Raises the version of 7 from 5 to 9 and loads its mark. Guild 8 keeps version 6 in its
    // record but has no loaded mark.
    Dispatch(Sm433(7, 9, Pattern())); // 7 holds a loaded mark of version 9
    uitest::TakeSentMessages();
    // A negative guild sends nothing, so the six calls leave five messages.
    gm.RequestGuildInfo(-1, 3);
    gm.RequestGuildInfo(7, -1);
    // Sends -1 and not the recorded 6: a version is reported when the mark itself is loaded, as
    // for guild 7.
    gm.RequestGuildInfo(8, -1);
    gm.RequestGuildInfo(12, -1);
    gm.RequestGuildMembers(7);
    gm.RequestDungeonList(0);
    const auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 5u);
    const struct {
        int type;
        size_t size;
        int kind;
        int id;
        int value;
    } expected[] = {
        {CM_INFO_REQUEST, 20, 3, 7, 9},
        {CM_INFO_REQUEST, 20, 3, 8, -1},
        {CM_INFO_REQUEST, 20, 4, 12, -1},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Bytes& m = sent[i];
        EXPECT_EQ(m[0] | m[1] << 8, expected[i].type) << i;
        EXPECT_EQ(m.size(), expected[i].size) << i;
        EXPECT_EQ(m[8], expected[i].kind) << i;
        EXPECT_EQ(Get32(m, 12), expected[i].id) << i;
        EXPECT_EQ(Get32(m, 16), expected[i].value) << i;
    }
    // The header's sequence number (bytes 4..7) is the session's.
    const auto body = [](const Bytes& m) {
        Bytes b(m.begin(), m.begin() + 4);
        b.insert(b.end(), m.begin() + 8, m.end());
        return b;
    };
    // The type goes low byte first: 442 is 0x1BA, so the bytes are 0xBA and 0x01.
    EXPECT_EQ(body(sent[3]), (Bytes{442 & 0xFF, 442 >> 8, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(body(sent[4]), (Bytes{444 & 0xFF, 444 >> 8, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GuildManagerTest, LoadGuildDataReadsTheTableAndTheMarksOfItsGuilds) {
    gm.m_nServerGroup = 2;
    gm.SetServerLine(0);
    std::vector<GuildRecord> table(CGuildManager::kMaxGuilds);
    table[0].nGuildId = 7;
    table[0].nMarkVersion = 3;
    std::memset(table[0].szName, 'A', sizeof(table[0].szName)); // no terminator
    table[0].byLookedUp = 1;
    table[5].nGuildId = 9;
    table[6].nGuildId = -8; // no record may hold a negative id
    // Info.dat is the raw image of the record array, so the layout of GuildRecord is the file
    // format.
    const auto* p = reinterpret_cast<const uint8_t*>(table.data());
    Write("NGuild/2/Info.dat", Bytes(p, p + CGuildManager::kInfoFileSize));
    const auto mark = BuildMarkBitmap(Pattern());
    // Near misses for guild 7 and the free slots: leading zeros, a guild not in the table, a
    // letter in front, a second extension. "-1" would match every free slot if negative numbers
    // were accepted.
    for (const char* name :
         {"NGuild/2/007.bmp", "NGuild/2/12.bmp", "NGuild/2/x7.bmp", "NGuild/2/-1.bmp", "NGuild/2/7.bmp.bak"})
        Write(name, Bytes(mark.begin(), mark.end()));
    gm.LoadGuildData();
    for (const GuildMarkSlot& slot : gm.m_Marks)
        EXPECT_EQ(slot.bLoaded, 0); // no file is named by a guild's index
    Write("NGuild/2/7.bmp", Bytes(mark.begin(), mark.end()));
    Write("NGuild/2/9.BMP", {'B', 'M'}); // a broken file leaves its slot unloaded

    gm.LoadGuildData();
    EXPECT_EQ(gm.m_Guilds[0].nGuildId, 7);
    // The name filled its whole field in the file, so loading has to end it at 12 characters.
    EXPECT_EQ(std::string(gm.m_Guilds[0].szName), std::string(12, 'A'));
    // The flag was 1 in the file; it describes the running session and is cleared on loading.
    EXPECT_EQ(gm.m_Guilds[0].byLookedUp, 0);
    EXPECT_EQ(gm.m_Guilds[6].nGuildId, -1);
    EXPECT_EQ(gm.m_Marks[0].bLoaded, 1);
    EXPECT_EQ(gm.m_Marks[5].bLoaded, 0);
    for (int i = 1; i < CGuildManager::kMaxGuilds; ++i)
        EXPECT_EQ(gm.m_Marks[i].bLoaded, 0) << i;
}

TEST_F(GuildManagerTest, ShortFilesAreDeletedAndChangeNothing) {
    gm.SetServerLine(0);
    AddGuild(0, 7, "Seven");
    gm.m_Friends[0].nCharacterId = 40;
    // One byte short is enough to refuse the file. Its zeros would turn guild 7 into guild 0 if
    // any of it were copied.
    Write("NGuild/0/Info.dat", Bytes(CGuildManager::kInfoFileSize - 1, 0));
    Write("NGuild/0/friend.dat", Bytes(CGuildManager::kFriendFileSize - 20, 0));
    gm.LoadGuildTable();
    gm.LoadFriendList();
    EXPECT_FALSE(Exists("NGuild/0/Info.dat"));
    EXPECT_FALSE(Exists("NGuild/0/friend.dat"));
    EXPECT_EQ(gm.m_Guilds[0].nGuildId, 7);
    EXPECT_EQ(gm.m_Friends[0].nCharacterId, 40);
    // Missing files change nothing either.
    gm.LoadGuildTable();
    gm.LoadFriendList();
    EXPECT_EQ(gm.m_Guilds[0].nGuildId, 7);
}

TEST_F(GuildManagerTest, FriendListAndInfoCacheRoundTrip) {
    gm.m_nServerGroup = 1;
    gm.SetServerLine(0);
    gm.m_Friends[0].nCharacterId = 12;
    std::memcpy(gm.m_Friends[0].szName, "Friendname12", 12); // no terminator
    gm.m_Friends[0].byState = 1;
    gm.m_Friends[19].nCharacterId = 99;
    std::strcpy(gm.m_Friends[19].szName, "Last");
    gm.SaveFriendList();
    AddGuild(0, 7, "Seven", 2);
    AddGuild(511, 300, "End");
    std::strcpy(gm.m_Guilds[0].szNotice, "notice");
    gm.m_Guilds[0].byBlue = 200;
    // Sets byLookedUp, so the comparison below also shows that the flag does not survive saving
    // and loading.
    gm.FindGuild(7);
    gm.SaveInfoCache();
    EXPECT_EQ(std::filesystem::file_size(dir / "NGuild/1/Info.dat"), 90112u);
    EXPECT_EQ(std::filesystem::file_size(dir / "NGuild/1/friend.dat"), 400u);
    // Any other name, such as a working file left behind by a save, fails here.
    for (const auto& e : std::filesystem::directory_iterator(dir / "NGuild/1"))
        EXPECT_TRUE(e.path().filename() == "Info.dat" || e.path().filename() == "friend.dat") << e.path();

    // A separate manager that has seen none of the values above, so what it holds after loading
    // came from the files.
    auto fresh = std::make_unique<CGuildManager>();
    fresh->m_nServerGroup = 1;
    fresh->LoadGuildTable();
    fresh->LoadFriendList();
    for (int i = 0; i < CGuildManager::kMaxGuilds; ++i) {
        GuildRecord expected = gm.m_Guilds[i];
        // The one field allowed to differ; the rest of the record must match byte for byte.
        expected.byLookedUp = 0;
        EXPECT_EQ(std::memcmp(&fresh->m_Guilds[i], &expected, sizeof(expected)), 0) << i;
    }
    EXPECT_EQ(std::memcmp(fresh->m_Friends, gm.m_Friends, sizeof(gm.m_Friends)), 0);
}

TEST_F(GuildManagerTest, Sm353CreationResultsAndInvitation) {
    const struct {
        int result;
        std::vector<std::string> shown;
        int grade;
    } cases[] = {
        {0, {Msg(318)}, 100}, {1, {}, 0}, {2, {Msg(315)}, 0}, {3, {Msg(316)}, 0}, {9, {}, 0},
    };
    for (const auto& c : cases) {
        ui.m_GuildMembers[0].nGrade = 0;
        // Opened anew for each result, because every one of them, even the unknown 9, has to close
        // it.
        ui.OpenWindow(64);
        g_Shown.clear();
        gm.OnSM_353(0, static_cast<uint8_t>(c.result), 5);
        EXPECT_EQ(g_Shown, c.shown) << c.result;
        EXPECT_FALSE(ui.IsWindowShown(64)) << c.result;
        EXPECT_EQ(ui.m_GuildMembers[0].nGrade, c.grade) << c.result;
    }

    // With 1 as first argument the message is an invitation. A second argument of 1 opens nothing,
    // while 0 opens window 16.
    gm.OnSM_353(1, 1, 55);
    EXPECT_FALSE(ui.IsWindowShown(16));
    // A leftover value, to show that opening the invitation resets it to -1.
    ui.m_nInviteValues[0] = 3;
    gm.OnSM_353(1, 0, 55);
    ASSERT_TRUE(ui.IsWindowShown(16));
    const CInterfaceMenu& popup = *ui.Menu(16);
    for (int c : {0, 1, 2, 7})
        EXPECT_EQ(popup.m_Controls[c].m_bHidden, 1) << c;
    EXPECT_EQ(popup.m_Controls[8].m_bHidden, 0);
    EXPECT_EQ(ui.m_nInviteValues[0], -1);
    EXPECT_EQ(ui.m_nInviteValues[3], 55);
}

TEST_F(GuildManagerTest, BonusFlagAndSchedule) {
    const auto bonus = [](int nValue) {
        Bytes m(12, 0);
        Put16(m, 0, 432);
        Put32(m, 8, nValue);
        Dispatch(m);
    };
    // A positive value leaves the flag at 0; after -100 and 0 it stands at 1.
    bonus(5);
    EXPECT_EQ(g_nGuildBonus, 0);
    bonus(-100);
    bonus(0);
    EXPECT_EQ(g_nGuildBonus, 1);
    // Each byte from 2 on holds its own offset, so a copy taken from the wrong place shows: the
    // twelve stored bytes must run from 10 to 21.
    Bytes m(24, 0);
    for (int i = 2; i < 24; ++i)
        m[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    Put16(m, 0, 339);
    Dispatch(m);
    EXPECT_EQ(std::memcmp(gm.m_DungeonSchedule, m.data() + 10, 12), 0);
}

TEST_F(GuildManagerTest, ANewMarkRebuildsTheSkinsAndFlagsShowingTheGuild) {
    gm.SetServerLine(0);
    AddGuild(0, 7, "Seven");
    AddGuild(1, 8, "Eight");
    gm.m_Guilds[0].byRed = 255;
    gm.m_Guilds[1].byBlue = 255;
    constexpr uint32_t kBase = 0xFF808080u;
    CGuildSkin* skins[] = {&g_GuildSkinSlots[2], &g_GuildSkinSlots[4], &g_OwnGuildSkin};
    for (CGuildSkin* skin : skins) {
        skin->m_pTexture = std::make_unique<plat::GfxTexture>(16, 192, plat::GfxFormat::A8R8G8B8, 4);
        // A known grey over the whole texture: a corner that is still grey means the skin was not
        // rebuilt.
        skin->m_pTexture->Fill(kBase);
    }
    g_GuildSkinSlots[2].m_nGuildId = 7;
    g_GuildSkinSlots[4].m_nGuildId = 8;
    g_OwnGuildSkin.m_bBuilt = 1;
    g_Pc.m_MyEntry.nGuild = 7;
    g_Map.m_nLoadedMap = 39;
    const auto corner = [](const CGuildSkin& skin) { return skin.m_pTexture->ReadPixels()[0]; };
    Dispatch(Sm433(7, 1, Pattern()));
    // The corner takes the guild's colour, red 255 for guild 7, and not a pixel of the mark.
    EXPECT_EQ(corner(g_GuildSkinSlots[2]), 0xFFFF0000u);
    EXPECT_EQ(corner(g_OwnGuildSkin), 0xFFFF0000u);
    EXPECT_EQ(corner(g_GuildSkinSlots[4]), kBase);
    EXPECT_EQ(g_GuildFlag.m_bBuilt, 1);
    EXPECT_EQ(g_GuildFlag.m_nGuildId, 7);
    // Takes the flag down, so that m_bBuilt would become 1 again only if the mark of guild 8
    // rebuilt it.
    CGuildFlag::ReleaseOwnFlag();
    Dispatch(Sm433(8, 1, Pattern())); // another guild: its slot only
    EXPECT_EQ(corner(g_GuildSkinSlots[4]), 0xFF0000FFu);
    EXPECT_EQ(g_GuildFlag.m_bBuilt, 0);
    // The skins are globals that Reset does not touch, so their textures and guild numbers are
    // removed here.
    for (CGuildSkin* skin : skins) {
        skin->m_pTexture.reset();
        skin->m_nGuildId = -1;
    }
    g_OwnGuildSkin.m_bBuilt = 0;
}

class DungeonListTest : public GuildManagerTest {
protected:
    // Each number tells its table and place: the second value block holds 2000 + 10 * i + j, so i
    // = 4, j = 2 puts 2042 at offset 338. The nine 12-byte names fill 56 to 163, right up to the
    // byte table at 164.
    static Bytes Sm444(int nKind) {
        Bytes m(392, 0);
        Put16(m, 0, 444);
        m[8] = static_cast<uint8_t>(nKind);
        for (int i = 0; i < 9; ++i) {
            m[static_cast<size_t>(9 + i)] = static_cast<uint8_t>(50 + i);
            m[static_cast<size_t>(164 + i)] = static_cast<uint8_t>(70 + i);
            Put32(m, 20 + 4 * static_cast<size_t>(i), 100 + i);
            for (int j = 0; j < 3; ++j) {
                Put32(m, 174 + 12 * static_cast<size_t>(i) + 4 * static_cast<size_t>(j), 1000 + 10 * i + j);
                Put32(m, 282 + 12 * static_cast<size_t>(i) + 4 * static_cast<size_t>(j), 2000 + 10 * i + j);
            }
        }
        // Dungeons 2 and 5 are the named ones; the other name fields stay empty.
        std::memcpy(m.data() + 56 + 12 * 2, " Keep extra", 11);
        std::memcpy(m.data() + 56 + 12 * 5, "TwelveBytes!", 12); // no terminator
        return m;
    }
};

TEST_F(DungeonListTest, KindTwoFillsOnlyTheTwoByteTables) {
    Dispatch(Sm444(2));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ui.m_GuildDungeonRate[i], 50 + i);
        EXPECT_EQ(ui.m_GuildDungeonSecond[i], 70 + i);
        EXPECT_EQ(gm.m_nDungeonGuild[i], -1);
        EXPECT_EQ(gm.m_DungeonValues[i][0], 0);
        EXPECT_EQ(gm.m_DungeonNextValues[i][0], 0);
    }
}

TEST_F(DungeonListTest, KindZeroStoresTheListAndMovesTheOwnMark) {
    // The message gives dungeon i to guild 100 + i, so this guild holds dungeon 5.
    g_Pc.m_MyEntry.nGuild = 105;
    // The last two arguments are the pair FindGroundMark looks up later; 77 is the player's own
    // number from Reset.
    g_Map.AddGroundMark(plat::Matrix4::Identity(), 0, -1, 77);
    g_Map.AddGroundMark(plat::Matrix4::Identity(), 203, 4, 9);
    DungeonList(Sm444(0).data());
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(gm.m_nDungeonGuild[k], 100 + k);
        EXPECT_EQ(gm.m_DungeonNextValues[k][2], 2000 + 10 * k + 2);
        // The current values are stored for named dungeons and are zero for the rest: dungeon 2
        // gives 1021, dungeon 3 gives 0. The next values above are stored for all nine.
        const bool bNamed = k == 2 || k == 5;
        EXPECT_EQ(gm.m_DungeonValues[k][1], bNamed ? 1000 + 10 * k + 1 : 0) << k;
    }
    EXPECT_STREQ(gm.m_szDungeonName[2], "Keep");
    EXPECT_STREQ(gm.m_szDungeonName[5], "TwelveBytes!");
    EXPECT_STREQ(gm.m_szDungeonName[0], "");
    // The own guild holds dungeon 5: its mark is set apart to be put anew.
    EXPECT_EQ(g_Map.FindGroundMark(-1, 77), -1);
    EXPECT_EQ(g_Map.FindGroundMark(-2, 77), 0);
    EXPECT_EQ(g_Map.m_GroundMarks[0].nType, -1);
    EXPECT_EQ(g_Map.FindGroundMark(4, 9), 1);

    // Kind 1 drops the other mark as well, while the player's own stays under -2.
    DungeonList(Sm444(1).data());
    EXPECT_EQ(g_Map.FindGroundMark(4, 9), -1);
    EXPECT_EQ(g_Map.FindGroundMark(-2, 77), 0);
}

TEST_F(DungeonListTest, MarkTypeIsTheLastDungeonOfTheGuild) {
    for (int32_t& g : gm.m_nDungeonGuild)
        g = 40;
    gm.m_nDungeonGuild[2] = 7;
    gm.m_nDungeonGuild[5] = 7;
    g_Pc.m_MyEntry.nGuild = 7;
    g_Pc.m_PcTable[3].nGuild = 7;
    g_Pc.m_PcTable[4].nGuild = -1;
    g_Pc.m_PcTable[5].nGuild = 41;
    // Two dungeons belong to guild 7, and the later one decides: 200 + 5. Index 256 stands for the
    // player's own entry, smaller ones for rows of m_PcTable.
    EXPECT_EQ(gm.GetDungeonMarkType(256), 205);
    EXPECT_EQ(gm.GetDungeonMarkType(3), 205);
    EXPECT_EQ(gm.GetDungeonMarkType(4), -1);
    EXPECT_EQ(gm.GetDungeonMarkType(5), -1);
    EXPECT_EQ(gm.GetDungeonMarkType(-3), -1);
    // A free dungeon and a player without a guild both hold -1, so a bare comparison would return
    // 208.
    gm.m_nDungeonGuild[8] = -1;
    g_Pc.m_MyEntry.nGuild = -1;
    EXPECT_EQ(gm.GetDungeonMarkType(256), -1); // -1 is no guild, not dungeon 8's
    // Reset leaves m_PcTable alone, so the guild given to row 3 is taken out here.
    g_Pc.m_PcTable[3].nGuild = -1;
}

TEST_F(GuildManagerTest, GuildMasterIsTheFirstMemberOfGrade100) {
    ui.m_nGuildMemberCount = 3;
    ui.m_GuildMembers[0] = {};
    ui.m_GuildMembers[0].nGrade = 90;
    ui.m_GuildMembers[1].nGrade = 100;
    ui.m_GuildMembers[1].nUniqueId = 31;
    ui.m_GuildMembers[2].nGrade = 100;
    ui.m_GuildMembers[2].nUniqueId = 32;
    EXPECT_EQ(gm.GetGuildMasterId(), 31);
    // Members 1 and 2 still have grade 100 but now lie beyond the count, so the search must not
    // reach them.
    ui.m_nGuildMemberCount = 1;
    EXPECT_EQ(gm.GetGuildMasterId(), -1);
    // The member list belongs to the interface and is not covered by Reset.
    ui.m_nGuildMemberCount = 0;
    for (GuildMemberRecord& r : ui.m_GuildMembers)
        r = {};
}

} // namespace

namespace {

TEST_F(GuildManagerTest, SampleFolderNamesTheSampleGuild) {
    ASSERT_TRUE(fixtures::WriteSampleFolder(dir));
    gm.SetServerLine(0);
    gm.LoadGuildData();
    const int nSlot = gm.FindGuild(7);
    ASSERT_NE(nSlot, CGuildManager::kNotFound);
    // Names are kept in code page 949, where these four syllables take eight bytes, so the UTF-8
    // literal is converted before the comparison.
    EXPECT_EQ(std::string(gm.GuildName(nSlot)), plat::Cp949FromUtf8("은빛칼날"));
    EXPECT_EQ(gm.m_Marks[nSlot].bLoaded, 1);
    g_Pc.m_MyEntry.nGuild = 7;
    EXPECT_EQ(gm.FindGuildByName(plat::Cp949FromUtf8("은빛칼날").c_str()), nSlot);
}

} // namespace
