// The interface's handlers of small server replies, fed through the
// dispatcher as byte fixtures.
#include "SessionFixture.h"
#include "fixtures/ChatLines.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/SkillTable.h"
#include "net/ClientSession.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// Used as the owner id in the replies; kOwnId + 1 then stands for another character.
constexpr int kOwnId = 5000;
constexpr int kPotion = 0x10009D00;   // consumable kind 1
constexpr int kHeldCode = 0x1000A111; // 268476689
constexpr int kHeldSerial = 321;

// Keeps the header and the size that PatternMessage gives this type and zeroes everything from
// byte 8, so a test sets only the fields it is about and the others read as 0.
Bytes Message(uint16_t type) {
    Bytes m = PatternMessage(type);
    std::fill(m.begin() + 8, m.end(), 0);
    return m;
}

// Offsets count from the start of the message, so the first payload field is at 8. The caller must
// stay inside the size of the type, as nothing is checked.
void SetInt(Bytes& m, size_t offset, int32_t v) {
    std::memcpy(m.data() + offset, &v, 4);
}

void SetU16(Bytes& m, size_t offset, uint16_t v) {
    std::memcpy(m.data() + offset, &v, 2);
}

// Has to match the recorded call letter for letter, including the last argument, which is 2 for
// the lines these handlers print.
std::string Chat(const std::string& text) {
    return "CChatManager::AddChatLine(" + text + ",2)";
}

// Feeds single server replies to the dispatcher and reads what they left in the interface manager,
// the own player entry and the horse list, along with the recorded calls and sent packets. Each
// test starts with an item in the hand and marked strings in the text table, so a handler that
// clears the hand or prints a line shows it. All of this is global, so a test must set the fields
// it checks to a different value before it dispatches.
class InterfaceRepliesTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.nJob = 0;
        g_Pc.m_MyCharacter.m_LinkInfo = CharLinkInfo{};
        g_Pc.m_nUnitePartner = -1;
        // Texts that show which entry a handler printed.
        InterfaceStrTable& t = ui.m_InterfaceStrTable;
        // Entry 37 becomes "e37" and so on, so an expected chat line names the entry used and not
        // its wording.
        for (int e : {35, 36, 37, 38, 47, 48, 50, 90})
            std::snprintf(t.szLong1[e], sizeof(t.szLong1[e]), "e%d", e);
        // An item is in the hand from the start, so a reply that must leave it alone can be told
        // from one that clears it.
        Hold(kHeldCode, kHeldSerial);
    }
    void TearDown() override {
        ui.m_InterfaceStrTable = {};
        // Assigning through the base reference replaces only the InterfaceState part of the
        // manager. The pages, equipment groups and booster slots are reset one by one below.
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        for (CInventoryPage& page : ui.m_Inventory)
            page = CInventoryPage();
        for (CEquipGroup& group : ui.m_Equipment)
            group = CEquipGroup();
        ui.m_BoosterSlots = CBoosterSlots();
        g_HorseList.m_nCurrent = -1;
        g_HorseList.m_Horse[0] = HorseInfo();
        g_Pc.m_MyCharacter.m_LinkInfo = CharLinkInfo{};
        g_Pc.m_MyEntry.byPkValue = 0;
        SessionTest::TearDown();
    }
    void Hold(int code, int serial) {
        // The third value is the position and the fourth the durability. None of the values is
        // zero, so HeldCleared cannot be true by accident.
        ui.m_HeldItem.m_Item = {code, serial, 12, 40, 1, 2, 3};
        ui.m_bItemHeld = 1;
    }
    bool HeldCleared() const {
        const ItemRecord& held = ui.m_HeldItem.m_Item;
        // The position is compared with kNoSlot because 0 is a valid slot. Record and flag must
        // both be reset; one without the other does not count as cleared.
        return held.nItemCode == 0 && held.nSerial == 0 && held.nPosition == CItemSlot::kNoSlot &&
               ui.m_bItemHeld == 0;
    }

    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(InterfaceRepliesTest, ServerValues258) {
    // The byte at 8 picks the target: 0 and 1 the two server values, 2 the pk value, 10 the sixth
    // status value, and 3 none of them. Packet 326 goes out for sub 2 with value 30 and a unite
    // partner; 29 with a partner or 30 without one sends nothing.
    struct Case {
        int sub, value, partner;
        int a, b, pk, status6;
        bool sends326;
    };
    const Case cases[] = {
        {0, 77, -1, 77, 0, 0, 0, false}, {1, 88, -1, 0, 88, 0, 0, false}, {2, 29, 9, 0, 0, 29, 0, false},
        {2, 30, -1, 0, 0, 30, 0, false}, {2, 30, 9, 0, 0, 30, 0, true},   {10, 66, -1, 0, 0, 0, 66, false},
        {3, 55, 9, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Zeroed for each row, so a value written to the wrong field shows as something other than
        // the expected 0.
        ui.m_nServerValueA = ui.m_nServerValueB = 0;
        ui.m_StatusValues[5] = 0;
        g_Pc.m_MyEntry.byPkValue = 0;
        g_Pc.m_nUnitePartner = c.partner;
        Bytes m = Message(258);
        m[8] = static_cast<uint8_t>(c.sub);
        SetInt(m, 12, c.value);
        Dispatch(m);
        EXPECT_EQ(ui.m_nServerValueA, c.a) << c.sub;
        EXPECT_EQ(ui.m_nServerValueB, c.b) << c.sub;
        EXPECT_EQ(g_Pc.m_MyEntry.byPkValue, c.pk) << c.sub;
        EXPECT_EQ(ui.m_StatusValues[5], c.status6) << c.sub;
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), c.sends326 ? 1u : 0u) << c.sub << " " << c.value;
        if (c.sends326) {
            EXPECT_EQ(sent[0].size(), 8u);
            // The type is put together low byte first: 0x46 | 0x01 << 8 is 326.
            EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 326);
        }
    }
}

TEST_F(InterfaceRepliesTest, HeldItemReplies) {
    // Position 17 is where the item was picked up and so where 281 has to put it back. The booster
    // slot below starts with serial 900, which the held serial must replace.
    ui.m_nHeldFromPosition = 17;
    ui.m_BoosterSlots.slots[0].m_Item = {kPotion, 900, 1000, 0, {}};
    const std::string held = std::to_string(kHeldCode) + "," + std::to_string(kHeldSerial);
    struct Case {
        const char* what;
        uint16_t type;
        std::vector<std::pair<size_t, int32_t>> ints;
        Calls calls;
        bool cleared;
    };
    // The rows run on one interface without a reset, and their placements are checked after the
    // loop. Where they have a payload, 8 holds the character, 12 the item code and, for 283, 20
    // the position.
    const Case cases[] = {
        {"281 own consumable returns the held record",
         281,
         {{8, kOwnId}, {12, kPotion}, {16, 654}},
         {},
         true},
        {"281 for another character", 281, {{8, kOwnId + 1}, {12, kPotion}, {16, 654}}, {}, false},
        {"283 own consumable into its booster slot",
         283,
         {{8, kOwnId}, {12, kPotion}, {16, 0}, {20, 33}},
         {},
         true},
        {"300 the held item was sold", 300, {}, {Chat("e37")}, true},
    };
    for (const Case& c : cases) {
        // Taken in hand again for each row, because the row before may have cleared it.
        Hold(kHeldCode, kHeldSerial);
        ui.m_bWaitingReply = 1;
        Bytes m = Message(c.type);
        for (auto [offset, v] : c.ints)
            SetInt(m, offset, v);
        chattest::TakeCallsAndChatLines();
        Dispatch(m);
        EXPECT_EQ(chattest::TakeCallsAndChatLines(), c.calls) << c.what;
        EXPECT_EQ(HeldCleared(), c.cleared) << c.what;
        // The wait ends in all four rows, even for a reply about another character that leaves the
        // held item alone.
        EXPECT_EQ(ui.m_bWaitingReply, 0) << c.what;
    }
    // The booster slot took the held serial and the position of +20, and
    // its record went into the inventory there; 281 returned the held item
    // to the position it was taken from.
    EXPECT_EQ(ui.m_BoosterSlots.slots[0].m_Item.nSerial, kHeldSerial);
    EXPECT_EQ(ui.m_BoosterSlots.slots[0].m_Item.nPosition, 33);
    EXPECT_EQ(ui.m_Inventory[0].slots[33].m_Item.nItemCode, kPotion);
    // A record in a slot is not enough: the cell must be marked as occupied too, with 1 for taken
    // and -1 for free.
    EXPECT_EQ(ui.m_Inventory[0].cells[33].occupied, 1);
    EXPECT_EQ(ui.m_Inventory[0].slots[17].m_Item.nItemCode, kHeldCode);
    EXPECT_EQ(ui.m_Inventory[0].cells[17].occupied, 1);
}

TEST_F(InterfaceRepliesTest, ShopReplies) {
    struct Case {
        int result;
        Calls calls;
    };
    // Each result empties the hand and ends the wait; only the line differs, and result 2 prints
    // none.
    for (const Case& c :
         {Case{0, {Chat("e35")}}, Case{1, {Chat("e36")}}, Case{3, {Chat("e90")}}, Case{2, {}}}) {
        Hold(kHeldCode, kHeldSerial);
        ui.m_bHeldFromShop = 1;
        ui.m_bWaitingReply = 1;
        Bytes m = Message(292);
        m[8] = static_cast<uint8_t>(c.result);
        chattest::TakeCallsAndChatLines();
        Dispatch(m);
        EXPECT_EQ(chattest::TakeCallsAndChatLines(), c.calls) << c.result;
        EXPECT_TRUE(HeldCleared()) << c.result;
        EXPECT_EQ(ui.m_bHeldFromShop, 0);
        EXPECT_EQ(ui.m_bWaitingReply, 0);
    }

    // 291: the bought item into the inventory at its position.
    struct Buy {
        int position;
        Calls calls;
    };
    // Built with GetName at run time, so the expected line does not depend on whether the item
    // table is loaded.
    const std::string bought = Chat(std::string(CItemSlot::GetName(kHeldCode)) + " e47");
    const Buy buys[] = {
        {50, {bought}},
        {143, {bought}},
        {144, {}},
        {-1, {}},
    };
    for (const Buy& b : buys) {
        // Set again for each row: a position outside the inventory must still end the wait and the
        // purchase.
        ui.m_bHeldFromShop = 1;
        ui.m_bWaitingReply = 1;
        Bytes m = Message(291);
        SetInt(m, 8, kHeldCode);
        SetInt(m, 12, 4444);
        SetInt(m, 20, b.position);
        chattest::TakeCallsAndChatLines();
        Dispatch(m);
        EXPECT_EQ(chattest::TakeCallsAndChatLines(), b.calls) << b.position;
        if (b.position >= 0 && b.position < 144) {
            const CInventoryPage& page = ui.m_Inventory[b.position / 48];
            EXPECT_EQ(page.slots[b.position % 48].m_Item.nSerial, 4444) << b.position;
            EXPECT_EQ(page.flag, 1) << b.position;
            // The inventory also turns to the page that received the item.
            EXPECT_EQ(ui.m_nInventoryPage, b.position / 48) << b.position;
        }
        EXPECT_EQ(ui.m_bHeldFromShop, 0) << b.position;
        EXPECT_EQ(ui.m_bWaitingReply, 0) << b.position;
    }
}

TEST_F(InterfaceRepliesTest, GaugesOf311) {
    // Normally the value at 12 goes to gauge 1 and the one at 16 to gauge 2. If the own character
    // is united with the sender, both go to gauge 1, as current and maximum, and gauge 2 is left
    // alone. That takes a unite byte of exactly 1, a matching partner id and a class that can
    // unite. So 150 and 300 from the partner give 150 of 300 and leave 22 in gauge 2, and a zero
    // leaves the old value standing.
    struct Case {
        const char* what;
        int index, job;
        uint8_t unite;
        int partner, id, a, b;
        int g1cur, g1max, g2cur;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, -1, 7, 150, 90, 150, 0, 90},
        {"a zero keeps the gauge", 0, 0, 0, -1, 7, 0, 90, 11, 0, 90},
        {"united with the sender", 2, 0, 1, 7, 7, 150, 300, 150, 300, 22},
        {"united, zero values keep", 0, 35, 1, 7, 7, 0, 0, 11, 0, 22},
        {"united, another sender", 2, 0, 1, 7, 8, 150, 90, 11, 0, 90},
        {"unite byte 2 is not united", 0, 50, 2, 7, 7, 150, 90, 150, 0, 90},
        {"a class that cannot unite", 0, 1, 1, 7, 7, 150, 90, 150, 0, 90},
    };
    for (const Case& c : cases) {
        g_Pc.m_MyEntry.nIndex = c.index;
        g_Pc.m_MyEntry.nJob = c.job;
        g_Pc.m_MyCharacter.m_LinkInfo.unite = c.unite;
        g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = c.partner;
        // 11, 0 and 22 are not sent by any row as a value to be stored, so finding one of them
        // means that the gauge was not written.
        ui.m_nGauge1Cur = 11;
        ui.m_nGauge1Max = 0;
        ui.m_nGauge2Cur = 22;
        Bytes m = Message(311);
        SetInt(m, 8, c.id);
        SetInt(m, 12, c.a);
        SetInt(m, 16, c.b);
        Dispatch(m);
        EXPECT_EQ(ui.m_nGauge1Cur, c.g1cur) << c.what;
        EXPECT_EQ(ui.m_nGauge1Max, c.g1max) << c.what;
        EXPECT_EQ(ui.m_nGauge2Cur, c.g2cur) << c.what;
    }
}

TEST_F(InterfaceRepliesTest, StatusAndProgress) {
    // 318: the third and fourth values change places.
    Bytes m = Message(318);
    // Seven different numbers, so a swap or a shift by one shows up in the comparison.
    const uint16_t values[7] = {101, 102, 103, 104, 105, 106, 107};
    for (int i = 0; i < 7; ++i)
        SetU16(m, 8 + 2 * i, values[i]);
    SetInt(m, 36, 4000);
    SetInt(m, 44, 5000);
    // The last byte of the block that is copied from offset 8: 63 - 8 = 55, the index checked
    // below.
    m[63] = 0xEE;
    // Something for the message to clear: new base values must not leave an old bonus behind.
    ui.m_nBonusStat[3] = 9;
    for (uint8_t unite : {0, 1}) {
        g_Pc.m_MyCharacter.m_LinkInfo.unite = unite;
        ui.m_nGauge1Max = 1;
        chattest::TakeCallsAndChatLines();
        Dispatch(m);
        EXPECT_TRUE(chattest::TakeCallsAndChatLines().empty());
        const int expected[7] = {101, 102, 104, 103, 105, 106, 107};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(ui.m_StatusValues[i], expected[i]) << i;
        // The raw block keeps the message as it came; only m_StatusValues has the third and fourth
        // values swapped.
        EXPECT_EQ(ui.m_StatusBlock[0], 101);
        EXPECT_EQ(ui.m_StatusBlock[55], 0xEE);
        EXPECT_EQ(ui.m_nBonusStat[3], 0);
        EXPECT_EQ(ui.m_nGauge2Max, 4000);
        // While united the maximum of gauge 1 is not taken from this message, so the 1 set before
        // stays.
        EXPECT_EQ(ui.m_nGauge1Max, unite == 0 ? 5000 : 1) << int(unite);
    }

    // 315 takes its value only with its flag; 316 sets the progress.
    for (auto [flag, expected] : {std::pair{0, 0}, {1, 123}}) {
        ui.m_nServerValueB = 0;
        Bytes v = Message(315);
        // The flag is the byte at 9 and the value the int at 12. With flag 0 the field keeps the 0
        // set just before.
        v[9] = static_cast<uint8_t>(flag);
        SetInt(v, 12, 123);
        Dispatch(v);
        EXPECT_EQ(ui.m_nServerValueB, expected) << flag;
    }
    Bytes p = Message(316);
    // Needs more than 32 bits: it is 78187493530, and cutting it to an int would change both the
    // stored value and the digits. Thirteen digits show it as 0078187493530.
    const int64_t progress = 0x123456789ALL;
    std::memcpy(p.data() + 16, &progress, 8);
    // The amount needed next is not part of the message; the second counter takes it from here.
    ui.m_nProgressNext = 777;
    // The two progress counters roll to the value and to the value needed.
    auto targets = [](const CDigitCounter& counter) {
        std::string digits;
        for (int d : counter.m_Target)
            digits += static_cast<char>('0' + d);
        return digits;
    };
    for (uint8_t sub : {0, 2, 3}) {
        // Progress and both counters are reset on each pass, so no sub value can pass on what the
        // one before it left.
        ui.m_nProgress = 0;
        ui.m_DigitCounters.m_C.Init(13);
        ui.m_DigitCounters.m_D.Init(13);
        p[8] = sub;
        chattest::TakeCallsAndChatLines();
        Dispatch(p);
        EXPECT_EQ(ui.m_nProgress, progress) << int(sub);
        EXPECT_EQ(targets(ui.m_DigitCounters.m_C), "0078187493530") << int(sub);
        EXPECT_EQ(targets(ui.m_DigitCounters.m_D), "0000000000777") << int(sub);
    }
    ui.m_DigitCounters.Release();

    // 317: an equal or lower total prints nothing but is kept.
    ui.m_nPoints = 500;
    // The order matters. 500 equals the stored total, 400 is lower and silent but stored, and 450
    // is then a gain of 50 over 400, not a loss against 500; the line therefore begins with 50.
    for (auto [total, lines] : {std::pair{500u, 0u}, {400u, 0u}, {450u, 1u}}) {
        Bytes t = Message(317);
        SetInt(t, 8, static_cast<int32_t>(total));
        chattest::TakeCallsAndChatLines();
        Dispatch(t);
        const Calls calls = chattest::TakeCallsAndChatLines();
        EXPECT_EQ(calls.size(), lines) << total;
        if (lines == 1) {
            EXPECT_EQ(calls[0], Chat("50 e50 e48."));
        }
        EXPECT_EQ(ui.m_nPoints, total);
    }
}

TEST_F(InterfaceRepliesTest, BoosterReplyRollsTheCountersToTheRemainingCapacity) {
    // Counter A shows slot 0, B slot 1: capacity x (maximum - spent) / maximum.
    ui.m_DigitCounters.m_A.Init(7);
    ui.m_DigitCounters.m_B.Init(7);
    const auto booster = [](uint8_t kind0, uint8_t spent0, uint8_t kind1, uint8_t spent1) {
        Bytes m = Message(385);
        m[8] = kind0;
        m[9] = spent0;
        m[10] = kind1;
        m[11] = spent1;
        Dispatch(m);
    };
    // The maximum is 100 and the capacity 80000 for both kinds: 99 spent leaves 80000 * 1 / 100 =
    // 800, and 1 spent leaves 80000 * 99 / 100 = 79200.
    booster(34, 99, 35, 1);
    EXPECT_EQ(ui.m_DigitCounters.m_A.TargetValue(), 800);
    EXPECT_EQ(ui.m_DigitCounters.m_B.TargetValue(), 79200);
    booster(200, 0, 35, 100); // slot 0 unchanged, slot 1 used up
    EXPECT_EQ(ui.m_DigitCounters.m_A.TargetValue(), 800);
    EXPECT_EQ(ui.m_DigitCounters.m_B.TargetValue(), 0);
    ui.m_DigitCounters.m_A.Init(0);
    ui.m_DigitCounters.m_B.Init(0);
}

TEST_F(InterfaceRepliesTest, StatRequirementsFollow318) {
    // An item needing Pow 30, Dex 20, Wis 10 and 5 of the fourth stat: the
    // checks read the stats that message 318 brought.
    constexpr int kCode = 0x10001234;
    // A table of one record. The count below has to agree with the array size, and the table is
    // released at the end of the test so that later ones run without it.
    ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(1);
    ui.m_pItemIndex[0].code = kCode;
    ui.m_pItemIndex[0].powRequired = 30;
    ui.m_pItemIndex[0].dexRequired = 20;
    ui.m_pItemIndex[0].wisRequired = 10;
    ui.m_pItemIndex[0].extraRequired = 5;
    ui.m_nItemIndexCount = 1;
    struct Case {
        uint16_t values[4]; // message order: the third and fourth change places
        bool pow, dex, wis, extra;
    };
    // Reaching a requirement exactly is enough, as the second row shows. In the last row the third
    // value, 10, is the fourth stat and meets 5, while the fourth value, 4, is Wis and misses 10.
    const Case cases[] = {
        {{50, 50, 50, 50}, true, true, true, true},
        {{30, 20, 5, 10}, true, true, true, true},
        {{29, 19, 4, 9}, false, false, false, false},
        {{30, 19, 10, 4}, true, false, false, true},
    };
    for (const Case& c : cases) {
        Bytes m = Message(318);
        for (int i = 0; i < 4; ++i)
            SetU16(m, 8 + 2 * i, c.values[i]);
        Dispatch(m);
        SCOPED_TRACE(c.values[0]);
        EXPECT_EQ(CItemSlot::MeetsPow(kCode), c.pow);
        EXPECT_EQ(CItemSlot::MeetsDex(kCode), c.dex);
        EXPECT_EQ(CItemSlot::MeetsWis(kCode), c.wis);
        EXPECT_EQ(CItemSlot::MeetsExtraRequirement(kCode), c.extra);
    }
    ui.ReleaseItemTable();
}

TEST_F(InterfaceRepliesTest, DurabilityOf336) {
    const int serial = 8080;
    struct Case {
        const char* what;
        int where; // 0 inventory, 1 equipment, 2 nowhere
    };
    for (const Case& c : {Case{"inventory", 0}, Case{"equipment", 1}, Case{"unknown serial", 2}}) {
        // Emptied on each pass, so the item stands in one place at most and a find from the row
        // before cannot help.
        for (CInventoryPage& page : ui.m_Inventory)
            page = CInventoryPage();
        ui.m_Equipment[0] = CEquipGroup();
        // A leftover record with the serial in a free cell is not the item.
        ui.m_Inventory[0].slots[3].m_Item = {kHeldCode, serial, 3, 1, {}};
        if (c.where == 0) {
            ui.m_Inventory[2].slots[7].m_Item = {kHeldCode, serial, 103, 1, {}};
            // The mark that turns the record into a real item. Position 103 is page 2, slot 7: 2 *
            // 48 + 7.
            ui.m_Inventory[2].cells[7] = {1, 7};
        } else if (c.where == 1) {
            // Equipment slots get no occupancy mark here; the record alone is found.
            ui.m_Equipment[0].slots[4].m_Item = {kHeldCode, serial, 4, 1, {}};
        } else {
            // The hand now carries the searched serial. In the other rows it holds 321 from the
            // setup.
            Hold(kHeldCode, serial);
        }
        Bytes m = Message(336);
        SetInt(m, 8, serial);
        m[12] = 6;  // fifth field
        m[13] = 77; // durability
        chattest::TakeCallsAndChatLines();
        Dispatch(m);
        const Calls calls = chattest::TakeCallsAndChatLines();
        // The leftover comes first in the inventory, so a search that looked at the serial alone
        // would stop there and change its 1 to 77.
        EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nDurability, 1) << c.what;
        const ItemRecord* item = c.where == 0   ? &ui.m_Inventory[2].slots[7].m_Item
                                 : c.where == 1 ? &ui.m_Equipment[0].slots[4].m_Item
                                                : nullptr;
        if (item != nullptr) {
            EXPECT_EQ(item->nDurability, 77) << c.what;
            EXPECT_EQ(item->nNibbleHigh, 6) << c.what;
            EXPECT_TRUE(calls.empty()) << c.what;
        } else {
            // Not in the containers: the held item of that serial takes the values.
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(ui.m_HeldItem.m_Item.nDurability, 77);
            EXPECT_EQ(ui.m_HeldItem.m_Item.nNibbleHigh, 6);
        }
    }
}

TEST_F(InterfaceRepliesTest, SmallResults) {
    struct Case {
        uint16_t type;
        int value;
        Calls calls;
    };
    // 359 shows message 124 only for value 0; the other rows print nothing.
    const Case cases[] = {
        {359, 0, {"CInterfaceManager::ShowSystemMessage(124)"}},
        {359, 1, {}},
        {337, 0, {}},
        {301, 0, {}},
    };
    for (const Case& c : cases) {
        ui.m_bWaitingReply = 1;
        Bytes m = Message(c.type);
        if (m.size() > 8) // 301 is a header alone
            m[8] = static_cast<uint8_t>(c.value);
        chattest::TakeCallsAndChatLines();
        Dispatch(m);
        EXPECT_EQ(chattest::TakeCallsAndChatLines(), c.calls) << c.type;
        // Only 301 is checked for ending the wait; for the other types the flag is not looked at.
        if (c.type == 301) {
            EXPECT_EQ(ui.m_bWaitingReply, 0);
        }
    }
}

TEST_F(InterfaceRepliesTest, HorseItemOf363) {
    // Makes entry 0 of the horse list the current horse, the one whose gear can receive the held
    // item.
    g_HorseList.m_nCurrent = 0;
    struct Case {
        int code, serial, cell;
    };
    const int code = 0x1000D001;
    const Case cases[] = {
        {code, 0, 10},
        {0, 5, 10},
        {code, 5, 200}, // outside the inventory: ignored
        {code, 5, 143},
    };
    // Takes the item in hand anew for each message. The cell is a single byte at 15, so 200
    // arrives as 200 and lies past the last cell, 143.
    const auto send = [&](const Case& c) {
        Hold(kHeldCode, kHeldSerial);
        Bytes m = Message(363);
        SetInt(m, 8, c.code);
        m[12] = 9;
        m[13] = 2;
        m[14] = 0x53;
        m[15] = static_cast<uint8_t>(c.cell);
        SetInt(m, 16, c.serial);
        Dispatch(m);
    };
    for (const Case& c : cases) {
        // The last row is valid in itself; it places nothing here only because the table is
        // missing. The same row is sent again below with the table in place.
        send(c);
        // Without the item table no code has a horse tier: nothing is placed.
        EXPECT_FALSE(HeldCleared()) << c.cell;
        for (const CInventoryPage& page : ui.m_Inventory)
            for (const GridCell& cell : page.cells)
                EXPECT_EQ(cell.occupied, -1);
    }
    // In the table (kind 13, tier 2): the held item goes to the horse's
    // second slot and the new one into the inventory.
    ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(1);
    ui.m_pItemIndex[0].code = code;
    ui.m_nItemIndexCount = 1;
    send(cases[3]);
    EXPECT_TRUE(HeldCleared());
    // The held item is worn and not lost: it leaves the hand for gear slot 1, while the new item
    // goes to cell 143, which is page 2, slot 47.
    EXPECT_EQ(g_HorseList.m_Horse[0].gear[1].m_Item.nItemCode, kHeldCode);
    EXPECT_EQ(ui.m_Inventory[2].cells[47].occupied, 1);
    EXPECT_EQ(ui.m_Inventory[2].slots[47].m_Item.nItemCode, code);
    EXPECT_EQ(ui.m_Inventory[2].slots[47].m_Item.nUpgradeLevel, 2);
    ui.ReleaseItemTable();
    // The worn item, the page and the table are all cleared here, so nothing placed by this test
    // is found by a later one.
    g_HorseList.m_Horse[0].Reset();
    ui.m_Inventory[2] = {};
}

TEST_F(InterfaceRepliesTest, LearnedSkill378) {
    fixtures::LoadSkillTable(fixtures::SkillLine(15) + fixtures::SkillLine(201));
    // A skill of the table is learned at level 1 and listed; a name notice
    // except for the quiet codes; an unknown code changes nothing.
    for (int code : {201, 15, 77}) {
        SCOPED_TRACE(code);
        // Opened on each pass, because the reply closes it even for the unknown code.
        ui.OpenWindow(27);
        Bytes m = Message(378);
        SetInt(m, 8, code);
        chattest::TakeCallsAndChatLines();
        Dispatch(m);
        const Calls calls = chattest::TakeCallsAndChatLines();
        const bool noticed = std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
            // Only the start of the notice is compared, so the words after the skill name are left
            // open.
            return c.rfind("CInterfaceManager::PostNotice(Skill 15", 0) == 0;
        });
        EXPECT_EQ(noticed, code == 15);
        EXPECT_EQ(g_SkillManager.GetSkillLevel(code), code == 77 ? 0 : 1);
        // For 77 this looks at entry 0 again and must still find 201 there, which shows that the
        // list was not touched.
        EXPECT_EQ(g_SkillManager.GetListEntry(code == 15 ? 1 : 0), code == 77 ? 201 : code);
        EXPECT_FALSE(ui.IsWindowShown(27));
    }
    EXPECT_EQ(g_SkillManager.m_nLearnedCount, 2);
    fixtures::ClearSkillTable();
}

TEST_F(InterfaceRepliesTest, NameChange139) {
    struct Case {
        int result, slot;
        std::string name;
        std::string stored; // the slot's 12-byte field afterwards
    };
    const std::string old12 = "OldNameOld12";
    // The slot comes from the interface's selection and not from the message. A short name is
    // filled up with zeros over all 12 bytes, so nothing of the old name remains behind it; a name
    // of 12 bytes fills the field with no terminator.
    const Case cases[] = {
        {0, 1, "Nova", std::string("Nova") + std::string(8, '\0')},
        {0, 1, "TwelveBytes!", "TwelveBytes!"},
        {1, 1, "Nova", old12},
        {0, 3, "Nova", old12}, // no such slot
        {0, -1, "Nova", old12},
    };
    for (const Case& c : cases) {
        for (auto& record : g_Session.m_CharInfo)
            std::memcpy(record + kCharRecordName, old12.data(), 12);
        // A guard just past the field: a terminator written after a 12-byte name would overwrite
        // it.
        g_Session.m_CharInfo[1][kCharRecordName + 12] = 'X'; // the byte after the field stays
        ui.m_nSelectedSlot = c.slot;
        Bytes m = Message(139);
        m[8] = static_cast<uint8_t>(c.result);
        // Copied without a terminator; the zeros that Message left in the payload end a short
        // name.
        std::memcpy(m.data() + 16, c.name.data(), c.name.size());
        Dispatch(m);
        // Built with a length of 12, because reading up to the first zero would hide leftover
        // bytes behind the name.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Session.m_CharInfo[1] + kCharRecordName), 12),
                  c.stored)
            << c.result << " " << c.slot << " " << c.name;
        EXPECT_EQ(g_Session.m_CharInfo[1][kCharRecordName + 12], 'X');
        // The records on both sides of the selected one must keep the old name.
        for (int s : {0, 2})
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(g_Session.m_CharInfo[s] + kCharRecordName), 12),
                old12);
    }
}

TEST_F(InterfaceRepliesTest, ZoneLoginResetsTheChatWindow) {
    // Starts at 0, so the 1 found at the end must have come from the login message.
    ui.m_bShopViewDone = 0;
    Dispatch(Message(264));
    JoinLoaders();
    EXPECT_TRUE(ui.IsWindowShown(4));
    EXPECT_EQ(ui.m_pInterfaceMenu[4].m_Controls[9].m_nPressed, 1);
    EXPECT_EQ(ui.m_bShopViewDone, 1);
}

} // namespace
