// The item-serial check over the account's records, the storage and the
// own horses' gear (CM_132 and the select characters' held items), and the
// player-table dump "PCLOG.txt" against its golden file.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace pcserials {

using Bytes = std::vector<uint8_t>;

// Only equality of these codes matters to the check, together with the serials given in each case.
constexpr int kSword = 0x10001001;
constexpr int kBow = 0x10001002;

// Also used to throw away leftovers: a message from earlier work would otherwise count as a report
// of the check.
std::vector<Bytes> TakeSends() {
    std::vector<Bytes> out;
    NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        g_StreamCipher.Decode(slot.data, slot.nLength);
        out.emplace_back(slot.data, slot.data + slot.nLength);
    }
    return out;
}

int32_t IntAt(const Bytes& m, size_t at) {
    int32_t v;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// The position inside the record stays 0 throughout; where an item lies is decided by the array
// element it is assigned to.
PackedItem Item(int code, int serial) {
    PackedItem p = {};
    p.nItemCode = code;
    p.nSerial = serial;
    p.byPosition = 0;
    return p;
}

// The account: up to three records, the storage and the horses' gear.
struct Account {
    // These arrays are copied byte for byte into the session, so their layout and length must
    // match the session's own. The storage is one flat run of four blocks of 97, so entry 200 lies
    // in the third block.
    CharacterRecord record[3] = {};
    PackedItem storage[4 * 97] = {};
    ItemRecord gear[CHorseList::kEntryCount][4] = {};
    // The counts are separate from the contents, which lets a case fill a record or horse that the
    // check should not reach.
    int records = 3;
    int horses = 0;
};

class PcItemSerialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TakeSends();
        for (CMyCharacter& c : g_Pc.m_SelectCharacter) {
            c.CreatePcState();
            // The two hands get different values, neither of them -1, so a test can tell which
            // hand was emptied and which was left alone.
            c.m_pPcState->held[0] = 11;
            c.m_pPcState->held[1] = 12;
        }
    }
    void TearDown() override {
        // The session, horse list and select characters are global, so the account copied in by
        // Check() is wiped here.
        std::memset(g_Session.m_CharInfo, 0, sizeof(g_Session.m_CharInfo));
        std::memset(g_Session.m_Storage, 0, sizeof(g_Session.m_Storage));
        g_Session.m_nCharCount = 0;
        for (HorseInfo& h : g_HorseList.m_Horse)
            h.Reset();
        g_HorseList.m_byCount = 0;
        for (CMyCharacter& c : g_Pc.m_SelectCharacter)
            c.m_pPcState->Reset();
        TakeSends();
    }
    // Runs the check over the account; the report sent, if any.
    static std::vector<Bytes> Check(const Account& a) {
        // All three records and all horses are copied, even those beyond the counts, so that only
        // the counts can keep the check away from them.
        for (int r = 0; r < 3; ++r)
            std::memcpy(g_Session.m_CharInfo[r], &a.record[r], sizeof(CharacterRecord));
        g_Session.m_nCharCount = a.records;
        std::memcpy(g_Session.m_Storage, a.storage, sizeof(a.storage));
        for (int h = 0; h < CHorseList::kEntryCount; ++h)
            for (int g = 0; g < 4; ++g)
                g_HorseList.m_Horse[h].gear[g].m_Item = a.gear[h][g];
        g_HorseList.m_byCount = static_cast<uint8_t>(a.horses);
        // The result is 1 with or without repeats; only the message tells the two apart.
        EXPECT_EQ(g_Pc.CheckItemSerials(), 1);
        return TakeSends();
    }
    static int Held(int slot, int hand) { return g_Pc.m_SelectCharacter[slot].m_pPcState->held[hand]; }
};

TEST_F(PcItemSerialsTest, RepeatedPairsAreReported) {
    struct Case {
        const char* what;
        std::function<void(Account&)> build;
        int total;   // 0: nothing sent
        int entries; // byte 12
    };
    // The expected totals follow one pattern: each repeated item adds 1 plus the number of times a
    // place meets a later equal one. Two places meet once and give 2; three places meet three
    // times and give 4. Byte 12 is one more than the number of different repeated items.
    const Case cases[] = {
        {"one sword held by two characters",
         [](Account& a) {
             a.record[0].equipment[2] = Item(kSword, 7);
             a.record[1].equipment[2] = Item(kSword, 7);
         },
         2, 2},
        {"three places of three characters",
         [](Account& a) {
             for (CharacterRecord& r : a.record)
                 r.equipment[5] = Item(kSword, 7);
         },
         4, 2},
        {"an inventory item against a later position of its own record",
         [](Account& a) {
             // Both places are in one record, so the walk also compares a record with itself, and
             // it reaches position 144.
             a.record[1].inventory[3] = Item(kBow, 5);
             a.record[1].inventory[144] = Item(kBow, 5);
         },
         2, 2},
        {"the same code with other serials",
         [](Account& a) {
             // Code and serial must both agree: the sword differs in serial, and the bow shares
             // only the serial 7.
             a.record[0].equipment[2] = Item(kSword, 7);
             a.record[1].equipment[2] = Item(kSword, 8);
             a.record[2].inventory[0] = Item(kBow, 7);
         },
         0, 0},
        {"a lone second-list item", [](Account& a) { a.record[0].secondList[4] = Item(kBow, 3); }, 0, 0},
        {"the second list against the inventory",
         [](Account& a) {
             a.record[0].secondList[4] = Item(kBow, 3);
             a.record[0].inventory[9] = Item(kBow, 3);
         },
         2, 2},
        {"the third list is not walked",
         [](Account& a) {
             a.record[0].thirdList[0] = Item(kBow, 3);
             a.record[1].thirdList[0] = Item(kBow, 3);
         },
         0, 0},
        {"a record beyond the count is not walked",
         [](Account& a) {
             a.records = 2;
             a.record[0].equipment[1] = Item(kSword, 7);
             a.record[2].equipment[1] = Item(kSword, 7);
         },
         0, 0},
        {"storage against a horse's gear",
         [](Account& a) {
             // Storage and gear are compared although the records are empty. The second horse is
             // reached because the count is 2; the next case sets it to 1 and the same kind of
             // repeat goes unseen.
             a.storage[200] = Item(kBow, 9);
             a.horses = 2;
             a.gear[1][3] = {kBow, 9};
         },
         2, 2},
        {"gear of a horse beyond the count",
         [](Account& a) {
             a.storage[0] = Item(kBow, 9);
             a.horses = 1;
             a.gear[1][0] = {kBow, 9};
         },
         0, 0},
        {"two horses' gear",
         [](Account& a) {
             a.horses = 11;
             a.gear[0][0] = {kBow, 9};
             a.gear[10][3] = {kBow, 9};
         },
         2, 2},
        {"an empty place looked for is item 101",
         [](Account& a) {
             // An empty place counts as item 101 only when it is the one looked for, which is why
             // empty places never match each other. Here 163 + 5 = 168 meetings give the total of
             // 169.
             a.records = 1;
             a.record[0].equipment[0] = Item(0, 0);
             a.storage[5] = Item(101, 0);
         },
         // the 163 empty places of the record and the 5 storage entries
         // before it meet it
         169, 2},
        {"a full repeat table",
         [](Account& a) {
             // Of the 21 repeated bows only 20 are counted: 20 times 2 gives 40, and byte 12 stops
             // at 21. The last one finds the table full.
             for (int i = 0; i < 21; ++i) {
                 a.record[0].inventory[i] = Item(kBow, 100 + i);
                 a.record[1].inventory[i] = Item(kBow, 100 + i);
             }
         },
         40, 21},
    };
    for (const Case& c : cases) {
        Account a;
        c.build(a);
        const auto sent = Check(a);
        if (c.total == 0) {
            EXPECT_TRUE(sent.empty()) << c.what;
            continue;
        }
        // However many repeats there are, they go out in a single message.
        ASSERT_EQ(sent.size(), 1u) << c.what;
        ASSERT_EQ(sent[0].size(), 24u);
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 132);
        EXPECT_EQ(IntAt(sent[0], 8), c.total) << c.what;
        EXPECT_EQ(sent[0][12], c.entries) << c.what;
        EXPECT_EQ(sent[0][20], 11);
        for (int i : {13, 14, 15, 16, 17, 18, 19, 21, 22, 23})
            EXPECT_EQ(sent[0][i], 0) << c.what << " byte " << i;
    }
}

TEST_F(PcItemSerialsTest, RepeatedHeldItemsLeaveTheSelectCharacters) {
    Account a;
    // The sword with serial 7 leaves both characters that hold it, not just the later one, and
    // each loses only the hand concerned. Character 1 keeps its sword because serial 8 is unique,
    // but loses the bow that also lies in the storage.
    a.record[0].equipment[2] = Item(kSword, 7); // main hand
    a.record[2].equipment[3] = Item(kSword, 7); // off hand
    a.record[1].equipment[2] = Item(kSword, 8); // its own sword
    a.record[1].equipment[3] = Item(kBow, 4);
    a.storage[0] = Item(kBow, 4);
    ASSERT_EQ(Check(a).size(), 1u);
    EXPECT_EQ(Held(0, 0), -1);
    EXPECT_EQ(Held(0, 1), 12);
    EXPECT_EQ(Held(1, 0), 11);
    EXPECT_EQ(Held(1, 1), -1);
    EXPECT_EQ(Held(2, 0), 11);
    EXPECT_EQ(Held(2, 1), -1);
}

TEST(PcLogTest, TheDumpMatchesItsGoldenFile) {
    const std::filesystem::path dir = std::filesystem::path(VERHOLT_BINARY_DIR) / "pclog-test";
    // An old log in this directory could pass for a new one if nothing were written.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    char savedDir[sizeof(g_App.m_szGameDir)];
    std::memcpy(savedDir, g_App.m_szGameDir, sizeof(savedDir));
    // The dump goes to the game directory, so that is pointed at the test's own one. The previous
    // path is put back afterwards.
    std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", dir.string().c_str());

    g_Pc.ClearAllPcs();
    g_Pc.ResetState(0);
    // The names are zeroed by hand so that none left by an earlier test reaches the dump.
    for (PcTableEntry& e : g_Pc.m_PcTable)
        std::memset(e.szName, 0, sizeof(e.szName));
    // The first and the last row are used, so a loop that starts late or stops early changes the
    // output.
    PcTableEntry& a = g_Pc.m_PcTable[0];
    std::memcpy(a.szName, "Brannoklinde", 12); // all 12 bytes
    a.nIndex = 1;
    a.nUnique = 2000;
    a.nMap = 7;
    PcTableEntry& b = g_Pc.m_PcTable[255];
    std::memcpy(b.szName, "\xB1\xE8\xC3\xB6\xBC\xF6", 6); // a code-page-949 name
    b.nIndex = 4;
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest int cannot
    // be written as a plain negated literal.
    b.nUnique = -2147483647 - 1;
    b.nMap = 127;
    CCharacter& c = g_Pc.m_PcCharacter[9];
    c.m_LinkInfo.link = 1;
    c.m_LinkInfo.lkIdx = 42;
    c.m_LinkInfo.unite = 1;
    c.m_LinkInfo.uniteUniq = 2000;
    c.m_LinkInfo.uniteReq = 3;
    g_Pc.WritePcLog();
    // The globals are restored before the first assertion, as a failing ASSERT leaves the test at
    // once.
    c.m_LinkInfo.Clear();
    g_Pc.ClearAllPcs();
    g_Pc.ResetState(0);
    std::memset(a.szName, 0, sizeof(a.szName));
    std::memset(b.szName, 0, sizeof(b.szName));
    std::memcpy(g_App.m_szGameDir, savedDir, sizeof(savedDir));

    // Binary mode keeps line ends as they are in the file, which the search for carriage returns
    // below depends on.
    std::ifstream written(dir / "PCLOG.txt", std::ios::binary);
    ASSERT_TRUE(written);
    const std::string got((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    const std::filesystem::path golden =
        std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests/player/golden/PCLOG.txt";
    const char* update = std::getenv("VERHOLT_UPDATE_GOLDEN");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read again. In such a run the comparison is with the text just written and
    // therefore matches.
    if (update != nullptr && std::string(update) == "1")
        std::ofstream(golden, std::ios::binary) << got;
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden << " is missing; VERHOLT_UPDATE_GOLDEN=1 writes it";
    const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first line that differs.
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    // Finds the line end before the first difference, so the message can show that line from its
    // start. Starting at at - 1 keeps a difference on a line end with the line it closes; the test
    // for 0 avoids wrapping below zero.
    const size_t from = got.rfind('\n', at == 0 ? 0 : at - 1);
    EXPECT_TRUE(got == want) << "differs at byte " << at << ": "
                             << got.substr(from == std::string::npos ? 0 : from + 1, 80);
    // Two tables of 256 rows, their headers and rules, no carriage returns.
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 1 + 256 + 2 + 2 + 256);
    EXPECT_EQ(got.find('\r'), std::string::npos);
    std::filesystem::remove_all(dir);
}

} // namespace pcserials
