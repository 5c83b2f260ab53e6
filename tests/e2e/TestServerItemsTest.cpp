// The test server's items of the run, driven by scripted connections and
// its control lines: the records and storage pages come from them, the item
// lines send SM_285, SM_404 and SM_283 and change them for the next log-in,
// and lines about items a character does not own are refused.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"
#include "player/CharacterRecord.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace serveritemstest {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int32_t kAria = 1001;
// Aria's start set: serials 1001 * 100 + 1.. (equipment 0..7, then the
// inventory entries 0, 3 and 10 at positions 1, 3 and 0).
constexpr int32_t kShield = 100108, kFirst = 100109, kSecond = 100110;
constexpr int32_t kSword = 100107;

uint16_t TypeOf(const Msg& m) {
    return static_cast<uint16_t>(m[0] | m[1] << 8);
}

// Aria's record and the serials of the account's storage pages, from what a
// log-in received.
void ReadLogin(const ScriptedZoneClient& c, CharacterRecord& record, std::vector<int32_t>& stored) {
    stored.clear();
    for (const Msg& m : c.Seen()) {
        if (TypeOf(m) == LSM_CHARACTER_INFO && m.size() >= 16 + sizeof(CharacterRecord) &&
            ScriptedZoneClient::IntAt(m, 16) == kAria)
            record = ReadCharacterRecord(m.data() + 16);
        if (TypeOf(m) == LSM_CHARACTER_STORAGE)
            for (int e = 0; e < 97; ++e)
                if (m[8 + e * 12 + 11] != 255)
                    stored.push_back(ScriptedZoneClient::IntAt(m, 8 + static_cast<size_t>(e) * 12));
    }
}

class TestServerItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << "map 1 64\n";
        ASSERT_TRUE(
            zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort, true));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    // A control line; true once the server's output holds the text.
    bool Line(const std::string& line, const std::string& answer) {
        return server.Write(line + "\n") &&
               e2e::WaitForText(dir.path / "server.out", answer, server, e2e::kStartTimeoutMs);
    }
    std::string Out() { return e2e::ReadText(dir.path / "server.out"); }

    e2e::TempFolder dir{"verholt-testserver-items"};
    e2e::Child server;
    uint16_t loginPort = 0;
};

TEST_F(TestServerItemsTest, ItemLinesChangeTheItemsOfTheRun) {
    CharacterRecord before = {};
    std::vector<int32_t> storedBefore;
    {
        ScriptedZoneClient a;
        ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kAria) << Out();
        ReadLogin(a, before, storedBefore);
        ASSERT_EQ(before.inventory[3].nSerial, kSecond);
        ASSERT_EQ(before.equipment[7].nSerial, kShield);
        ASSERT_EQ(storedBefore.size(), 3u);

        // SM_285: the item leaves; a second line about it is refused.
        ASSERT_TRUE(Line("itemgone 1001 100110", "send SM_285")) << Out();
        const Msg gone = a.WaitFor(285);
        ASSERT_EQ(gone.size(), 16u);
        EXPECT_EQ(ScriptedZoneClient::IntAt(gone, 8), before.inventory[3].nItemCode);
        EXPECT_EQ(ScriptedZoneClient::IntAt(gone, 12), kSecond);
        EXPECT_TRUE(Line("itemgone 1001 100110", "refused: itemgone: character 1001 owns no item 100110"));

        // SM_404: the worn shield leaves; the first inventory item takes
        // durability 5 and upgrade level 3.
        ASSERT_TRUE(Line("itemworn 1001 100108 0", "itemworn: item 100108")) << Out();
        ASSERT_TRUE(Line("itemworn 1001 100109 773", "itemworn: item 100109")) << Out();
        for (const auto& [serial, value] : {std::pair{kShield, 0}, std::pair{kFirst, 773}}) {
            const Msg worn = a.WaitFor(404);
            ASSERT_EQ(worn.size(), 20u);
            EXPECT_EQ(ScriptedZoneClient::IntAt(worn, 12), serial);
            EXPECT_EQ(ScriptedZoneClient::IntAt(worn, 16), value);
        }

        // SM_283: the first inventory item (position 1) replaces the sword
        // in slot 6, which takes position 1.
        ASSERT_TRUE(Line("equip 1001 100109 6", "send SM_283")) << Out();
        const Msg equip = a.WaitFor(283);
        ASSERT_EQ(equip.size(), 28u);
        EXPECT_EQ(ScriptedZoneClient::IntAt(equip, 8), kAria);
        EXPECT_EQ(ScriptedZoneClient::IntAt(equip, 12), before.inventory[0].nItemCode);
        EXPECT_EQ(ScriptedZoneClient::IntAt(equip, 16), kFirst) << "the serial at +16";
        EXPECT_EQ(ScriptedZoneClient::IntAt(equip, 20), 1) << "the return position";
        EXPECT_EQ(equip[24], 6) << "the slot at +24";
        EXPECT_EQ(equip[25], 3) << "the upgrade level";

        // Refused: an item no longer in the inventory, a slot outside the
        // equipment, a character not in the zone, a line not of its form.
        EXPECT_TRUE(Line("equip 1001 100109 2", "refused: equip: character 1001 owns no item 100109"));
        EXPECT_TRUE(Line("equip 1001 100111 10", "refused: equip: character 1001 owns no item 100111"));
        EXPECT_TRUE(Line("itemgone 1002 100201", "refused: itemgone: character 1002 is not in the zone"));
        EXPECT_TRUE(Line("itemworn 1001 100111", "refused: item line \"itemworn 1001 100111\""));
        // A request about an item not owned (horse gear) is refused.
        ASSERT_TRUE(a.SendInts(338, 12, {{8, kSecond}}));
        EXPECT_TRUE(e2e::WaitForText(dir.path / "server.out", "refused: character 1001 owns no item 100110",
                                     server, e2e::kStartTimeoutMs));
    }

    // The next log-in sees the same items, changed.
    ScriptedZoneClient b;
    ASSERT_EQ(b.Enter(loginPort, "hero", "secret", 0), kAria) << Out();
    CharacterRecord after = {};
    std::vector<int32_t> storedAfter;
    ReadLogin(b, after, storedAfter);
    EXPECT_EQ(after.inventory[3].nItemCode, 0);
    EXPECT_EQ(after.equipment[7].nItemCode, 0);
    EXPECT_EQ(after.equipment[6].nSerial, kFirst);
    EXPECT_EQ(after.equipment[6].byAttr0, 5);
    EXPECT_EQ(after.equipment[6].byAttr1, 3);
    EXPECT_EQ(after.inventory[0].nSerial, kSword);
    EXPECT_EQ(after.inventory[0].byPosition, 1);
    EXPECT_EQ(storedAfter, storedBefore);

    // Every serial of the account's characters and storage is unique.
    std::set<int32_t> serials(storedAfter.begin(), storedAfter.end());
    size_t count = storedAfter.size();
    const auto add = [&](const PackedItem* list, int n) {
        for (int i = 0; i < n; ++i)
            if (list[i].nItemCode != 0) {
                serials.insert(list[i].nSerial);
                ++count;
            }
    };
    for (const Msg& m : b.Seen()) {
        if (TypeOf(m) != LSM_CHARACTER_INFO || m.size() < 16 + sizeof(CharacterRecord))
            continue;
        const CharacterRecord r = ReadCharacterRecord(m.data() + 16);
        add(r.equipment, CharacterRecord::kEquipment);
        add(r.inventory, CharacterRecord::kInventory);
        add(r.secondList, CharacterRecord::kSecondList);
        add(r.thirdList, CharacterRecord::kThirdList);
    }
    EXPECT_EQ(serials.size(), count);
    EXPECT_GT(count, 20u);
}

} // namespace serveritemstest

namespace serveritemstest {

// Flask (the vial account's second character) starts with both booster
// slots in use (kind 34, 2 spent; kind 35, 1 spent) and a consumable of
// each family at inventory positions 20 and 21.
TEST_F(TestServerItemsTest, BoostersAreEquippedAndSpent) {
    constexpr int32_t kFlask = 1171;
    constexpr int32_t kFamily2 = 0x10009D04, kFamily2Serial = 117113;
    const auto request = [](uint16_t type, size_t size) {
        Msg m(size, 0);
        m[0] = static_cast<uint8_t>(type);
        m[1] = static_cast<uint8_t>(type >> 8);
        return m;
    };
    const auto put = [](Msg& m, size_t at, int32_t v) { std::memcpy(m.data() + at, &v, 4); };
    CharacterRecord record = {};
    {
        ScriptedZoneClient a;
        ASSERT_EQ(a.Enter(loginPort, "vial", "vial", 1), kFlask) << Out();
        for (const Msg& m : a.Seen())
            if (TypeOf(m) == LSM_CHARACTER_INFO && m.size() >= 16 + sizeof(CharacterRecord) &&
                ScriptedZoneClient::IntAt(m, 16) == kFlask)
                record = ReadCharacterRecord(m.data() + 16);
        EXPECT_EQ(record.byBooster[0][0], 34);
        EXPECT_EQ(record.byBooster[0][1], 250);
        EXPECT_EQ(record.byBooster[1][0], 35);
        EXPECT_EQ(record.inventory[21].nItemCode, kFamily2);
        EXPECT_EQ(record.inventory[21].nSerial, kFamily2Serial);

        // A use of booster slot 0 (CM_319 kind 2) spends one use.
        Msg use = request(319, 16);
        use[8] = 2;
        ASSERT_TRUE(a.SendBytes(use.data(), static_cast<int>(use.size())));
        Msg state = a.WaitFor(385);
        ASSERT_EQ(state.size(), 12u) << Out();
        EXPECT_EQ((std::vector<uint8_t>{state[8], state[9], state[10], state[11]}),
                  (std::vector<uint8_t>{34, 3, 200, 0}));
        // So does kind 0, the quick potion key's use of slot 0.
        Msg quick = request(319, 16);
        ASSERT_TRUE(a.SendBytes(quick.data(), static_cast<int>(quick.size())));
        state = a.WaitFor(385);
        ASSERT_EQ(state.size(), 12u) << Out();
        EXPECT_EQ((std::vector<uint8_t>{state[8], state[9], state[10], state[11]}),
                  (std::vector<uint8_t>{34, 4, 200, 0}));

        // A consumable into booster slot 1: SM_283, then the slot's new kind.
        const auto equipRequest = [&] {
            Msg m = request(282, 20);
            put(m, 8, kFamily2);
            put(m, 12, kFamily2Serial);
            m[16] = 3;
            return m;
        };
        Msg equip = equipRequest();
        ASSERT_TRUE(a.SendBytes(equip.data(), static_cast<int>(equip.size())));
        const Msg placed = a.WaitFor(283);
        ASSERT_EQ(placed.size(), 28u) << Out();
        EXPECT_EQ(ScriptedZoneClient::IntAt(placed, 8), kFlask);
        EXPECT_EQ(ScriptedZoneClient::IntAt(placed, 12), kFamily2);
        EXPECT_EQ(ScriptedZoneClient::IntAt(placed, 16), kFamily2Serial);
        state = a.WaitFor(385, [](const Msg& m) { return m.size() == 12 && m[10] == 4; });
        ASSERT_FALSE(state.empty()) << Out();
        EXPECT_EQ(state[8], 200);
        EXPECT_EQ(state[11], 0);

        // The same item again is no longer owned there (a send ciphers its bytes: a new request).
        equip = equipRequest();
        ASSERT_TRUE(a.SendBytes(equip.data(), static_cast<int>(equip.size())));
        ASSERT_TRUE(e2e::WaitForText(dir.path / "server.out", "CM_282 refused: item 268475652", server,
                                     e2e::kStartTimeoutMs))
            << Out();
    }

    // The next log-in's record keeps the slots and the item is gone.
    ScriptedZoneClient b;
    ASSERT_EQ(b.Enter(loginPort, "vial", "vial", 1), kFlask) << Out();
    for (const Msg& m : b.Seen())
        if (TypeOf(m) == LSM_CHARACTER_INFO && m.size() >= 16 + sizeof(CharacterRecord) &&
            ScriptedZoneClient::IntAt(m, 16) == kFlask)
            record = ReadCharacterRecord(m.data() + 16);
    EXPECT_EQ(record.byBooster[1][0], 4);
    EXPECT_EQ(record.byBooster[1][1], 0);
    EXPECT_EQ(record.byBooster[0][1], 255) << "3 spent in hundredths is past the byte";
    EXPECT_EQ(record.inventory[21].nItemCode, 0);
}

} // namespace serveritemstest
