// The own money during a session: every confirmed change that a server
// reply implies reaches the amount the inventory window draws.
#include "SessionFixture.h"

#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace sessiontest;

constexpr int kOwnId = 5100;
constexpr int kPartnerId = 5200;
constexpr int kSword = 0x10001000;  // class 0, price 1000
constexpr int kPotion = 0x10009D00; // class 1 (charged), price 500

Bytes Reply(uint16_t type) {
    Bytes m = PatternMessage(type);
    std::fill(m.begin() + 8, m.end(), 0);
    return m;
}

void PutInt(Bytes& m, size_t offset, int32_t v) {
    std::memcpy(m.data() + offset, &v, 4);
}

class OwnMoneyTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        g_Pc.m_MyEntry.nUnique = kOwnId;
        ui.ReleaseItemTable();
        ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(2);
        ui.m_pItemIndex[0].code = kSword;
        ui.m_pItemIndex[0].value10 = 1000;
        ui.m_pItemIndex[1].code = kPotion;
        ui.m_pItemIndex[1].value10 = 500;
        ui.m_pItemIndex[1].itemClass = 1;
        ui.m_nItemIndexCount = 2;
        ui.m_Status.dwMoney = 100000;
    }
    void TearDown() override {
        ui.ReleaseItemTable();
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        for (CInventoryPage& page : ui.m_Inventory)
            page = CInventoryPage();
        ui.m_Status = InterfaceStatus{};
        ui.m_nNpcShopId = -1;
        ui.m_nStorageMoney = 0;
        std::memset(ui.m_GuildDungeonRate, 0, sizeof(ui.m_GuildDungeonRate));
        ui.m_ListWindows = ListWindows{};
        SessionTest::TearDown();
    }
    void Hold(const ItemRecord& item) {
        ui.m_HeldItem.m_Item = item;
        ui.m_bItemHeld = 1;
    }
    uint32_t Money() const { return ui.m_Status.dwMoney; }

    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(OwnMoneyTest, ShopPurchaseAndSale) {
    // A purchase costs the shop's price (the guild dungeon's rate in shop 9);
    // a sale brings the item's selling value.
    struct Case {
        int shop, rate, code;
        int64_t price;
    };
    const Case purchases[] = {{1, 0, kSword, 1000}, {9, 10, kSword, 1099}, {1, 0, kPotion, 500}};
    for (const Case& c : purchases) {
        SCOPED_TRACE(c.shop);
        ui.m_Status.dwMoney = 100000;
        ui.m_nNpcShopId = c.shop;
        ui.m_GuildDungeonRate[1] = static_cast<uint8_t>(c.rate);
        Bytes m = Reply(291);
        PutInt(m, 8, c.code);
        PutInt(m, 12, 77);
        PutInt(m, 20, 3);
        Dispatch(m);
        EXPECT_EQ(Money(), 100000 - c.price);
        EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nItemCode, c.code);
    }

    struct Sale {
        ItemRecord item;
        int64_t value;
    };
    const Sale sales[] = {
        {{kSword, 77, 3, 50, 0, 2, 0}, 400}, // price / 5 * 2
        {{kPotion, 78, 4, 3, 0, 0, 0}, 140}, // 200 less a tenth for each of 3 spent uses
        {{kPotion, 79, 5, 40, 0, 0, 0}, 0},  // more uses spent than the value covers
    };
    for (const Sale& s : sales) {
        SCOPED_TRACE(s.item.nSerial);
        ui.m_Status.dwMoney = 100000;
        ui.PutInventoryItem(s.item);
        Hold(s.item);
        Dispatch(Reply(300));
        EXPECT_EQ(Money(), 100000 + s.value);
        EXPECT_EQ(ui.m_bItemHeld, 0);
    }
    // A refused purchase (SM_292) costs nothing.
    ui.m_Status.dwMoney = 100000;
    Bytes refused = Reply(292);
    Dispatch(refused);
    EXPECT_EQ(Money(), 100000u);
}

TEST_F(OwnMoneyTest, TradeWarehouseAndNotices) {
    // A finished trade hands over both offers.
    const auto trade = [](int op, int id, int amount) {
        Bytes m = Reply(271);
        m[8] = static_cast<uint8_t>(op);
        PutInt(m, 12, id);
        PutInt(m, 16, amount);
        Dispatch(m);
    };
    ui.m_nTradePartner = kPartnerId;
    trade(3, kOwnId, 300);
    trade(3, kPartnerId, 5000);
    EXPECT_EQ(Money(), 100000u) << "offers alone move nothing";
    trade(9, kOwnId, 0);
    EXPECT_EQ(Money(), 104700u);

    // The warehouse money: what it gains comes from the purse.
    ui.m_nStorageMoney = 1234;
    const auto stored = [](int sub, int amount) {
        Bytes m = Reply(413);
        PutInt(m, 8, sub);
        PutInt(m, 16, amount);
        m[23] = 3;
        Dispatch(m);
    };
    stored(1, 2234);
    EXPECT_EQ(Money(), 103700u);
    stored(3, 234);
    EXPECT_EQ(Money(), 105700u);
    stored(2, 99999); // another sub-code moves no money
    EXPECT_EQ(Money(), 105700u);
    EXPECT_EQ(ui.m_nStorageMoney, 234);

    // Amount notices: gained and lost, never below 0 or past the u32 range.
    struct Notice {
        uint32_t before;
        int amount;
        uint8_t gained;
        uint32_t after;
    };
    const Notice notices[] = {
        {1000, 5000, 1, 6000},
        {1000, 200, 0, 800},
        {1000, 5000, 0, 0},
        {4294967000u, 1000, 1, 4294967295u},
    };
    for (const Notice& n : notices) {
        ui.m_Status.dwMoney = n.before;
        Bytes m = Reply(424);
        PutInt(m, 8, kOwnId);
        PutInt(m, 12, 100);
        PutInt(m, 16, n.amount);
        m[20] = n.gained;
        Dispatch(m);
        EXPECT_EQ(Money(), n.after) << n.amount;
    }
}

TEST_F(OwnMoneyTest, LettersSentAndTaken) {
    // A letter with 100000 money costs it and a fee of 12000 once the server
    // confirms it; nothing while it is out.
    ui.m_Status.dwMoney = 200000;
    ui.OpenWindow(48);
    ui.m_Service.nMailMoney = 100000;
    ui.m_byMailMode = 0;
    ui.PressControl(48, 3);
    ui.OnControlClick(48, 3);
    ASSERT_EQ(TakeSent().size(), 1u) << "the letter (CM_459)";
    EXPECT_EQ(Money(), 200000u);
    Bytes sent = Reply(457);
    Dispatch(sent);
    EXPECT_EQ(Money(), 88000u);
    Dispatch(sent);
    EXPECT_EQ(Money(), 88000u) << "one letter is paid once";

    // Taking an opened letter's contents brings its money, once.
    Bytes letter = Reply(461);
    PutInt(letter, 8, 7);
    PutInt(letter, 448, 5000);
    Dispatch(letter);
    Bytes taken = Reply(457);
    PutInt(taken, 8, 4);
    PutInt(taken, 12, 7);
    Dispatch(taken);
    EXPECT_EQ(Money(), 93000u);
    Dispatch(taken);
    EXPECT_EQ(Money(), 93000u);
}

} // namespace
