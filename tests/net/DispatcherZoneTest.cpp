// The zone server's messages that the dispatcher handles itself.
#include "SessionFixture.h"

#include "EngineLibs/OBJ/GuildSkin.h"
#include "app/ClientApp.h"
#include "app/Logout.h"
#include "fixtures/ChatLines.h"
#include "fixtures/ObservedCalls.h"
#include "platform/GfxDevice.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;
using chattest::TakeChatLines;

// Offsets count from the start of the message, its 8 leading bytes included, so the first body
// field is at 8. The copy works at an unaligned offset too, but nothing checks the range: offset +
// 4 must fit in the message.
void SetInt(Bytes& m, size_t offset, int32_t v) {
    std::memcpy(m.data() + offset, &v, 4);
}

// Copies no terminator. The text ends only because Message() zeroed the body, so writing a shorter
// text over a longer one would leave the old tail behind it.
void SetText(Bytes& m, size_t offset, const std::string& text) {
    std::memcpy(m.data() + offset, text.data(), text.size());
}

// Only the first 8 bytes of the pattern survive, the type among them. A zeroed body means a test
// sets just the fields it is about, and the others read as 0 or as empty text.
Bytes Message(uint16_t type) {
    Bytes m = PatternMessage(type);
    std::fill(m.begin() + 8, m.end(), 0);
    return m;
}

// Compares whole entries, not parts of them. It suits checks where other calls or lines may also
// have been recorded.
bool Contains(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class DispatcherZoneTest : public SessionTest {};

// Each field is first given a value that differs from the one expected afterwards, so a passing
// check shows that the message changed it. The loading step is the exception, with 8 on both
// sides.
TEST_F(DispatcherZoneTest, EnteringTheZone) {
    ListWindows& lists = g_InterfaceManager.m_ListWindows;
    lists.nEntryCount = 3;
    lists.byNameCount = 2;
    lists.names[0].bUsed = 1;
    lists.nRecordCount = 4;
    lists.nRecordSum = 40;
    g_App.m_bWorldStart = 0;
    g_App.m_nGameMode = 5;
    g_App.m_nLoadingStep = 8;
    g_Camera.m_byAutoPathId = 1;
    g_Pc.m_SelectSlotUsed[2] = 1; // a select character goes
    g_InterfaceManager.m_bWaitingReply = 1;
    g_InterfaceManager.m_nScreenMode = 2;
    EXPECT_FALSE(Dispatch(Message(264))) << "ends the dispatch";
    EXPECT_EQ(g_InterfaceManager.m_nScreenMode, 7); // the loading screen
    EXPECT_EQ(lists.nEntryCount, 0);
    EXPECT_EQ(lists.byNameCount, 0);
    EXPECT_EQ(lists.names[0].bUsed, 0);
    EXPECT_EQ(lists.nRecordCount, 0);
    EXPECT_EQ(lists.nRecordSum, 0);
    EXPECT_EQ(g_App.m_bWorldStart, 1);
    EXPECT_EQ(g_App.m_nGameMode, 4);
    EXPECT_EQ(g_Camera.m_byAutoPathId, 255);
    EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 0);
    // The loader has to be finished before its step is read, or the check would depend on timing.
    JoinLoaders();
    EXPECT_EQ(g_App.GetLoadingStep(), 8); // the object loader ran
    const Calls calls = TakeObservedCalls();
    // The slot is given up as a whole: the used flag, the active flag and the state pointer all
    // have to go.
    EXPECT_EQ(g_Pc.m_SelectSlotUsed[2], 0);
    EXPECT_EQ(g_Pc.m_SelectCharacter[2].m_bActive, 0);
    EXPECT_EQ(g_Pc.m_SelectCharacter[2].m_pPcState, nullptr);
}

// The same message is sent twice. With byte 28 at 0 it may only show a system message and must
// leave the game mode at 2; with byte 28 at 1 it moves the player to map 12 and clears what
// belonged to the old map.
TEST_F(DispatcherZoneTest, Warp) {
    Bytes m = Message(278);
    SetInt(m, 16, 12);   // map
    SetInt(m, 20, 4321); // arrival cell
    m[24] = 6;           // state byte of the own record
    m[28] = 0;           // refused
    g_App.m_nGameMode = 2;
    EXPECT_FALSE(Dispatch(m));
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::ShowSystemMessage(24)"});
    EXPECT_EQ(g_App.m_nGameMode, 2);

    m[28] = 1;
    g_Map.m_nLoadedMap = -1; // another map is loaded
    g_InterfaceManager.OpenWindow(16);
    // Entry and count are set by hand, so they must agree: one used entry, count 1. The guild skin
    // user and the shop sign below carry the same id, 77.
    g_Pc.m_PcTable[3].nUnique = 77; // a player of the old map
    g_Pc.m_nPcCount = 1;
    g_GuildSkinSlots[5].AddUser(77, 1);
    g_App.m_MiniMap.m_NpcMarks[0] = 1234; // an NPC location of the old map
    g_ChatManager.AddShopSign(77, "shop", "", 0);
    ASSERT_EQ(g_ChatManager.SignCount(), 1);
    // The setup may have recorded calls and chat lines itself; they are dropped here so that the
    // later takes start from the warp.
    TakeObservedCalls();
    TakeChatLines();
    // Name tags in use lose their mark on the warp.
    g_Pc.m_MyEntry.nUnique = 1001;
    // The tags are fetched while a null-backend device is adopted. It is given up again before the
    // dispatch, so the warp itself runs without a device.
    g_App.AdoptDevice(plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600}));
    ASSERT_NE(g_ChatManager.m_NameTags.GetTag(1001, 0x01), nullptr);
    ASSERT_NE(g_ChatManager.m_NpcNameTags.GetTag("Wolf", 1, -1), nullptr);
    g_App.AdoptDevice(nullptr);
    EXPECT_TRUE(Dispatch(m));
    JoinLoaders();
    EXPECT_EQ(g_App.GetLoadingStep(), 20); // the map loader ran
    // The map number comes from offset 16 of the message.
    EXPECT_EQ(g_Map.m_nRequestedMap, 12);
    EXPECT_EQ(g_App.m_nGameMode, 6);
    EXPECT_FALSE(g_InterfaceManager.IsWindowShown(16));
    for (int32_t v : g_InterfaceManager.m_nWarpValues)
        EXPECT_EQ(v, -1);
    TakeObservedCalls();
    EXPECT_EQ(g_ChatManager.SignCount(), 0) << "the old map's shop signs go";
    // Recorded chat lines read "text,type", so this is a line holding a single space, of type 2.
    EXPECT_TRUE(Contains(TakeChatLines(), " ,2"));
    // The warp takes only the mark away and leaves the tag in its table, so Find() still returns
    // it. Clear() then empties both tables for the tests that follow.
    EXPECT_EQ(g_ChatManager.m_NameTags.Find(1001)->byUsed, 0);
    EXPECT_EQ(g_ChatManager.m_NpcNameTags.Find("Wolf", 1)->byUsed, 0);
    g_ChatManager.m_NameTags.Clear();
    g_ChatManager.m_NpcNameTags.Clear();
    EXPECT_EQ(g_App.m_MiniMap.m_NpcMarks[0], 0);
    for (const CGuildSkinSlot& slot : g_GuildSkinSlots)
        EXPECT_FALSE(slot.IsInUse());
    // The arrival reached the own entry through the warp entry; the old map's players are gone.
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, 4321);
    // Current and previous cell both become the arrival cell, so no trace of the cell on the old
    // map is left.
    EXPECT_EQ(g_Pc.m_MyEntry.nPrevCell, 4321);
    // An id of -1 marks a free table entry, and the count drops back to 0 with it.
    EXPECT_EQ(g_Pc.m_PcTable[3].nUnique, -1);
    EXPECT_EQ(g_Pc.m_nPcCount, 0);
}

TEST_F(DispatcherZoneTest, ChatLines) {
    // One row describes one message: where the speaker id and the text sit, and which lines the
    // log should gain. An empty list means the message adds no line.
    struct Case {
        uint16_t type;
        int idOffset; // -1: none
        int textOffset;
        int scope; // byte 72 of type 268
        Calls lines;
    };
    // No speaker of these is known here: the lines show, no balloon does.
    const Case cases[] = {
        {266, 8, 12, -1, {}}, // a speaker not known yet is asked for, the line dropped
        {267, -1, 8, -1, {"hello,3"}}, {268, -1, 8, 0, {"hello,6"}},       {268, -1, 8, 1, {"hello,1"}},
        {268, -1, 8, 2, {}},           {269, 8, 12, -1, {"   : hello,4"}}, {270, -1, 8, -1, {"hello,5"}},
    };
    // Lines and balloons left by earlier tests would be counted in the first row, so both are
    // emptied first.
    TakeChatLines();
    g_ChatManager.ClearOverheads();
    for (const Case& c : cases) {
        Bytes m = Message(c.type);
        if (c.idOffset >= 0)
            SetInt(m, static_cast<size_t>(c.idOffset), 77);
        SetText(m, static_cast<size_t>(c.textOffset), "hello");
        if (c.scope >= 0)
            m[72] = static_cast<uint8_t>(c.scope);
        Dispatch(m);
        EXPECT_EQ(TakeChatLines(), c.lines) << c.type;
        EXPECT_EQ(g_ChatManager.BalloonCount(), 0) << c.type;
    }
    // The own line said back shows with its speaker's name.
    const PcTableEntry savedEntry = g_Pc.m_MyEntry;
    // Giving the own entry the id 77 makes the speaker known. The same type 266 message that was
    // dropped in the table above now yields a line and a balloon.
    g_Pc.m_MyEntry.nUnique = 77;
    // Five bytes are the four letters and the terminator.
    std::memcpy(g_Pc.m_MyEntry.szName, "Hero", 5);
    Bytes said = Message(266);
    SetInt(said, 8, 77);
    SetText(said, 12, "hello");
    Dispatch(said);
    // Restored before the checks, because a failing ASSERT leaves the test at once and would
    // otherwise leave the changed entry to later tests.
    g_Pc.m_MyEntry = savedEntry;
    EXPECT_EQ(TakeChatLines(), Calls{"Hero : hello,0"});
    ASSERT_EQ(g_ChatManager.BalloonCount(), 1) << "the own line shows over the own head";
    EXPECT_EQ(g_ChatManager.Balloon(0).nActorId, 77);
    EXPECT_STREQ(g_ChatManager.Balloon(0).szLine1, "hello");
    g_ChatManager.ClearOverheads();
    // A text that fills its field is cut there.
    Bytes full = Message(267);
    // Bytes 8 to 71 are all letters with no terminator among them, so the reader has to stop at
    // the field's end by itself. All 64 letters are expected in the line.
    std::memset(full.data() + 8, 'w', 64);
    Dispatch(full);
    EXPECT_EQ(TakeChatLines(), Calls{std::string(64, 'w') + ",3"});
    // A whisper "name : text" keeps its speaker as the clickable sender.
    Bytes whisper = Message(267);
    SetText(whisper, 8, "Mina : psst");
    Dispatch(whisper);
    // The newest line is at the last index of the log, kLogSize - 1.
    EXPECT_STREQ(g_ChatManager.FullLine(CChatManager::kLogSize - 1).sender, "Mina");
    // A hidden type adds its line but no balloon.
    g_InterfaceManager.m_nChatFilter = 0x3F & ~0x08;
    TakeObservedCalls();
    Bytes guild = Message(270);
    SetText(guild, 8, "guild news");
    Dispatch(guild);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(g_ChatManager.FullLine(CChatManager::kLogSize - 1).type, 5);
    g_InterfaceManager.m_nChatFilter = 0x3F;
    TakeChatLines();
}

TEST_F(DispatcherZoneTest, Notices) {
    Bytes banner = Message(382);
    // A leading slash sends the text to the banner instead of PostNotice. Only the slash is
    // removed, and the chat line is added either way.
    SetText(banner, 8, "/event tonight");
    Dispatch(banner);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_STREQ(g_InterfaceManager.m_BannerText.szText, "event tonight");
    EXPECT_EQ(TakeChatLines(), Calls{"event tonight,2"});
    Bytes notice = Message(382);
    SetText(notice, 8, "maintenance");
    Dispatch(notice);
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::PostNotice(maintenance,0)"});
    EXPECT_EQ(TakeChatLines(), Calls{"maintenance,2"});

    // Here byte 8 selects the kind and the text starts at 9. The results are taken after both
    // dispatches, so one call and one line in total mean that one of the two kinds shows nothing.
    Bytes kinds = Message(416);
    SetText(kinds, 9, "text");
    kinds[8] = 1;
    Dispatch(kinds);
    kinds[8] = 0;
    Dispatch(kinds);
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::PostNotice(text,0)"});
    EXPECT_EQ(TakeChatLines(), Calls{"text,2"});

    // The name field is the 12 bytes from 8 and the text starts at 20; the two are joined with " :
    // ".
    Bytes shout = Message(420);
    SetText(shout, 8, "gm");
    SetText(shout, 20, "hello all");
    Dispatch(shout);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_STREQ(g_InterfaceManager.m_BannerText.szText, "gm : hello all");
    EXPECT_EQ(TakeChatLines(), Calls{"gm : hello all,2"});
    // Too long for the 64-byte field: its first 63 bytes and a line feed.
    std::memset(shout.data() + 8, 'a', 12);
    // Both fields are now filled to the end, so neither has a terminator of its own to stop at.
    std::memset(shout.data() + 20, 'b', 64);
    Dispatch(shout);
    // 12 letters, 3 for the separator and 48 of the text make 63 bytes; the line feed is the 64th.
    const std::string cut = std::string(12, 'a') + " : " + std::string(48, 'b') + "\n";
    EXPECT_TRUE(TakeObservedCalls().empty());
    // The banner keeps 63 bytes of it.
    EXPECT_EQ(g_InterfaceManager.m_BannerText.szText, cut.substr(0, 63));
    EXPECT_EQ(TakeChatLines(), Calls{cut + ",2"});

    Bytes value = Message(450);
    SetInt(value, 8, -5);
    Dispatch(value);
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::PostNotice(  : -5  ,0)"});
}

// The message carries the new total, not the gain. The line shows the difference, 130 - 100 = 30,
// and the total is stored for the next comparison.
TEST_F(DispatcherZoneTest, PointTotal) {
    g_InterfaceManager.m_nPoints = 100;
    Bytes m = Message(317);
    SetInt(m, 8, 130);
    Dispatch(m);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(TakeChatLines(), Calls{"30  .,2"});
    EXPECT_EQ(g_InterfaceManager.m_nPoints, 130u);
    // The same total again is a difference of 0.
    SetInt(m, 8, 130);
    Dispatch(m);
    EXPECT_TRUE(TakeObservedCalls().empty());
}

TEST_F(DispatcherZoneTest, OwnEquipReplyWearsTheHeldItem) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.ClearInventoryPages();
    // The reply counts as the player's own only if the id at offset 8 equals this one.
    g_Pc.m_MyEntry.nUnique = 4242;
    ItemRecord worn = {};
    // Both items share this code, so the serials 70 and 71 are what tells them apart in the
    // checks.
    worn.nItemCode = 0x10001001;
    worn.nSerial = 70;
    ui.SetEquipItem(worn, 4);
    ItemRecord held = worn;
    held.nSerial = 71;
    held.nPosition = 9;
    ui.PutInventoryItem(held);
    // Lifts the item by hand: copy the slot, free its cell, set the held flag. The slot's own data
    // still shows serial 71, so finding 70 there later proves that the worn item was written into
    // it.
    ui.m_HeldItem = ui.m_Inventory[0].slots[9];
    ui.m_Inventory[0].cells[9] = {};
    ui.m_bItemHeld = 1;
    Bytes m = Message(283);
    SetInt(m, 8, 4242);
    SetInt(m, 12, held.nItemCode);
    SetInt(m, 16, 71);
    SetInt(m, 20, 9); // the worn item goes where the held one was
    // The equipment slot; it matches the slot the worn item was put into above.
    m[24] = 4;
    Dispatch(m);
    EXPECT_EQ(ui.m_Equipment[0].slots[4].m_Item.nSerial, 71);
    EXPECT_EQ(ui.m_Inventory[0].slots[9].m_Item.nSerial, 70);
    EXPECT_EQ(ui.m_Inventory[0].cells[9].occupied, 1);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    TakeObservedCalls();
    ui.ClearInventoryPages();
    g_Pc.m_MyEntry.nUnique = 0;
}

// The own take-off reply: a code puts the held item back where it was
// lifted, code 0 puts it into the equipment slot it is meant for.
TEST_F(DispatcherZoneTest, OwnTakeOffReplyPlacesTheHeldItem) {
    CInterfaceManager& ui = g_InterfaceManager;
    g_Pc.m_MyEntry.nUnique = 4242;
    // Both rounds start from the same lifted item and differ only in the code at offset 12. The
    // containers are cleared each time so that the first result can't pass for the second.
    for (const int32_t code : {0x10001001, 0}) {
        SCOPED_TRACE(code);
        ui.ClearItemContainers();
        ItemRecord held = {};
        held.nItemCode = 0x10001001;
        held.nSerial = 81;
        held.nPosition = 12;
        ui.PutInventoryItem(held);
        ui.m_HeldItem = ui.m_Inventory[0].slots[12];
        // The held item carries its own destination, equipment slot 2, while m_nHeldFromPosition
        // remembers inventory slot 12. The reply's code decides which of the two is used.
        ui.m_HeldItem.m_nTargetSlot = 2;
        ui.m_Inventory[0].cells[12] = {};
        ui.m_bItemHeld = 1;
        ui.m_nHeldFromPosition = 12;
        Bytes m = Message(281);
        SetInt(m, 8, 4242);
        SetInt(m, 12, code);
        Dispatch(m);
        EXPECT_EQ(ui.m_bItemHeld, 0);
        // With the nonzero code cell 12 is occupied again and equipment slot 2 stays empty, serial
        // 0. With code 0 the cell stays free and the slot holds serial 81.
        EXPECT_EQ(ui.m_Inventory[0].cells[12].occupied == 1, code != 0);
        EXPECT_EQ(ui.m_Equipment[0].slots[2].m_Item.nSerial, code != 0 ? 0 : 81);
    }
    TakeObservedCalls();
    ui.ClearItemContainers();
    g_Pc.m_MyEntry.nUnique = 0;
}

TEST_F(DispatcherZoneTest, HeldItemReturnsWhenNothingWasEquipped) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_bItemHeld = 1;
    ui.m_HeldItem.m_Item.nItemCode = 500;
    ui.m_HeldItem.m_Item.nSerial = 9;
    ui.m_bWaitingReply = 1;
    // Starting from an empty inventory makes the count of 1 at the end meaningful.
    ui.ClearInventoryPages();
    // The body is all zero, so the item code is 0: nothing was equipped.
    Dispatch(Message(283));
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_TRUE(ui.InventoryHasItemKey(500, 9));
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 0);
    // An emptied held item has position 1000, not 0, which would be a real inventory slot.
    EXPECT_EQ(ui.m_HeldItem.m_Item.nPosition, 1000);
    EXPECT_EQ(ui.m_bWaitingReply, 0);
    Dispatch(Message(283)); // nothing held: nothing to return
    EXPECT_TRUE(TakeObservedCalls().empty());
    // Still one item: the second reply must not return the held item again.
    EXPECT_EQ(ui.CountInventoryItems(500, false), 1);
    ui.ClearInventoryPages();
}

TEST_F(DispatcherZoneTest, InputLogIsSentInTwentyParts) {
    // One hundred records fill the log exactly, so the write position wraps to 0. Each field gets
    // a different function of i, which would show up swapped fields.
    for (int i = 0; i < 100; ++i)
        g_Session.AddInputLog(i, -i, 1000 + i, 50000u + static_cast<uint32_t>(i));
    EXPECT_EQ(g_Session.m_nInputLogPos, 0);
    g_Session.AddInputLog(7, 7, 7, 7); // the oldest record is overwritten
    Dispatch(Message(400));
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 20u);
    // Twenty parts of five records cover the 100. A part is 92 bytes: 12 before the records and 5
    // * 16 for them. Part numbers start at 1.
    for (int part = 1; part <= 20; ++part) {
        const Bytes& m = sent[static_cast<size_t>(part - 1)];
        ASSERT_EQ(m.size(), 92u);
        EXPECT_EQ(m[0] | m[1] << 8, 400);
        EXPECT_EQ(IntAt(m, 8), part);
        for (int r = 0; r < 5; ++r) {
            // Index of the record in the log: part 1 starts at 0 and the last record of part 20 is
            // 5 * 19 + 4 = 99. Records go out by index, not by age, so the overwritten record 0,
            // all sevens, comes first although it is the newest.
            const int i = 5 * (part - 1) + r;
            const size_t at = 12 + 16 * static_cast<size_t>(r);
            EXPECT_EQ(IntAt(m, at), i == 0 ? 7 : i);
            EXPECT_EQ(IntAt(m, at + 4), i == 0 ? 7 : -i);
            EXPECT_EQ(IntAt(m, at + 8), i == 0 ? 7 : 1000 + i);
            EXPECT_EQ(static_cast<uint32_t>(IntAt(m, at + 12)),
                      i == 0 ? 7u : 50000u + static_cast<uint32_t>(i));
        }
    }
}

TEST_F(DispatcherZoneTest, KillClient) {
    // A close message left in the queue by an earlier test would be counted here.
    plat::ResetMessageQueue();
    uint32_t closed = 0;
    // The handler refers to the local counter, so it has to be removed before the test returns.
    plat::SetMessageHandler([&](const plat::Message& msg) -> intptr_t {
        if (msg.msg == plat::kMsgClose)
            ++closed;
        return 0;
    });
    g_LogoutState = 1;
    Dispatch(Message(388));
    EXPECT_EQ(g_LogoutState, 2);
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::ShowSystemMessage(16)"});
    EXPECT_EQ(closed, 0u) << "the close comes after the dispatch";
    // The close was only queued; this is the step that delivers it to the handler.
    plat::DispatchMessages();
    EXPECT_EQ(closed, 1u);
    plat::SetMessageHandler(nullptr);
    g_LogoutState = 0;
}

// The order of the writes matters. Text b starts at 24 and has 24 bytes; a 30-byte text runs on to
// byte 53, and the value and the two bytes written after it replace that excess.
Bytes ListEntry(int32_t id, const std::string& a, const std::string& b) {
    Bytes m = Message(460);
    SetInt(m, 8, id);
    SetText(m, 12, a);
    SetText(m, 24, b);
    SetInt(m, 48, id * 10);
    m[52] = 1;
    m[53] = 2;
    return m;
}

// The sub-code selects the action and the id names the list entry it applies to.
Bytes ListResult(int subCode, int32_t id) {
    Bytes m = Message(457);
    SetInt(m, 8, subCode);
    SetInt(m, 12, id);
    return m;
}

TEST_F(DispatcherZoneTest, ListEntries) {
    ListWindows& lists = g_InterfaceManager.m_ListWindows;
    for (int i = 0; i < 52; ++i)
        Dispatch(ListEntry(i + 1, "first", std::string(30, 'x')));
    ASSERT_EQ(lists.nEntryCount, 50) << "the 51st entry is refused";
    EXPECT_STREQ(lists.entries[0].szText1, "first");
    // Thirty letters were given, but the field ends after 24, where the value begins.
    EXPECT_EQ(std::strlen(lists.entries[0].szText2), 24u);
    // The value is ten times the id: the last kept entry has id 50, hence 500.
    EXPECT_EQ(lists.entries[49].nValue, 500);
    EXPECT_EQ(lists.entries[49].byValue2, 2);

    // Remove entry 2: later ones move up, the last slot is emptied.
    TakeObservedCalls();
    Dispatch(ListResult(3, 2));
    EXPECT_EQ(lists.nEntryCount, 49);
    // Ids 1, 2, 3 were at indexes 0, 1, 2, so with 2 gone id 3 moves to index 1.
    EXPECT_EQ(lists.entries[1].nId, 3);
    EXPECT_EQ(lists.entries[49].nId, 0);
    EXPECT_EQ(TakeObservedCalls(), (Calls{"CInterfaceManager::ShowSystemMessage(274)"}));
    EXPECT_TRUE(g_InterfaceManager.IsWindowShown(49));
    EXPECT_FALSE(g_InterfaceManager.IsWindowShown(51));
    Dispatch(ListResult(3, 777)); // no such entry
    EXPECT_EQ(lists.nEntryCount, 49);

    // Done flags: sub-code 4 on the first entry, the detail record on any.
    Dispatch(ListResult(4, 1));
    EXPECT_EQ(lists.entries[0].bDone, 1);
    // The detail record finds its entry by id. Id 5 is at index 3 by now, because the removal
    // moved it up from 4.
    Bytes detail = Message(461);
    SetInt(detail, 8, 5);
    detail[452] = 9;
    // Byte 454 holds two values of four bits: 0xA3 is read as high 0xA and low 3.
    detail[454] = 0xA3;
    SetInt(detail, 444, 44);
    Dispatch(detail);
    EXPECT_EQ(lists.entries[3].nId, 5);
    EXPECT_EQ(lists.entries[3].bDone, 1);
    EXPECT_EQ(lists.entries[3].nValue, 1) << "read";
    EXPECT_EQ(lists.entries[3].byValue2, 2) << "the days left the list gave, not 5";
    EXPECT_EQ(lists.byDetail452, 9);
    EXPECT_EQ(lists.byDetailHigh, 0xA);
    EXPECT_EQ(lists.byDetailLow, 3);
    EXPECT_EQ(lists.nDetail444, 44);
    // The message is kept whole, all 464 bytes with the leading ones.
    EXPECT_EQ(std::memcmp(lists.detail, detail.data(), 464), 0);
}

TEST_F(DispatcherZoneTest, ListResultMessages) {
    const std::pair<int, Calls> cases[] = {
        {0, {"CInterfaceManager::ShowSystemMessage(272)"}},
        {1, {"CInterfaceManager::ShowSystemMessage(273)"}},
        {2, {"CInterfaceManager::ShowSystemMessage(98)"}},
        {5, {"CInterfaceManager::ShowSystemMessage(8)"}},
        {6, {"CInterfaceManager::ShowSystemMessage(275)"}},
        {7, {"CInterfaceManager::ShowSystemMessage(9)"}},
        {8, {"CInterfaceManager::ShowSystemMessage(100)"}},
        {9, {"CInterfaceManager::ShowSystemMessage(276)"}},
        {11, {}},
    };
    for (const auto& [sub, calls] : cases) {
        // Shown again for every row, since sub-code 0 closes them and the next rows expect them to
        // be open still.
        for (int w : {48, 50, 52})
            g_InterfaceManager.m_pInterfaceMenu[w].m_bShown = 1;
        EXPECT_TRUE(Dispatch(ListResult(sub, 0))) << sub;
        EXPECT_EQ(TakeObservedCalls(), calls) << sub;
        // Sub-code 0 closes the three mail windows.
        for (int w : {48, 50, 52})
            EXPECT_EQ(g_InterfaceManager.IsWindowShown(w), sub != 0) << sub;
    }
    for (int w : {48, 50, 52})
        g_InterfaceManager.CloseWindow(w);
    g_InterfaceManager.m_ListWindows.bWaitFlag = 1;
    EXPECT_FALSE(Dispatch(ListResult(10, 0))) << "sub-code 10 ends the dispatch";
    EXPECT_EQ(g_InterfaceManager.m_ListWindows.bWaitFlag, 0);

    // Sent once with 0 and once with 1 at offset 8. A single recorded call means that only one of
    // the two values gives a message.
    Bytes m = Message(462);
    Dispatch(m);
    SetInt(m, 8, 1);
    Dispatch(m);
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::ShowSystemMessage(272)"});
    Bytes kept = Message(463);
    SetInt(kept, 8, 31);
    Dispatch(kept);
    EXPECT_EQ(g_InterfaceManager.m_ListWindows.nValue463, 31);
}

TEST_F(DispatcherZoneTest, NameTableTakesTwentyNames) {
    ListWindows& lists = g_InterfaceManager.m_ListWindows;
    // One name more than the table holds. The last one is refused rather than written over an
    // older one, so slot 19 keeps name19 and its value 19.
    for (int i = 0; i < 21; ++i) {
        Bytes m = Message(459);
        SetText(m, 8, "name" + std::to_string(i));
        m[20] = static_cast<uint8_t>(i);
        Dispatch(m);
    }
    EXPECT_EQ(lists.byNameCount, 20);
    EXPECT_STREQ(lists.names[19].szName, "name19");
    EXPECT_EQ(lists.names[19].byValue, 19);
    for (const NameTableSlot& slot : lists.names)
        EXPECT_EQ(slot.bUsed, 1);
}

TEST_F(DispatcherZoneTest, ValueRecordsAndWindow84) {
    ListWindows& lists = g_InterfaceManager.m_ListWindows;
    // Five records more than fit; the extra ones must change neither the count nor the sum.
    for (int i = 0; i < ListWindows::kMaxValueRecords + 5; ++i) {
        Bytes m = Message(464);
        for (int v = 0; v < 6; ++v)
            SetInt(m, 8 + 4 * static_cast<size_t>(v), i * 10 + v);
        Dispatch(m);
    }
    EXPECT_EQ(lists.nRecordCount, ListWindows::kMaxValueRecords);
    // Value v of record i is i * 10 + v, so record 2 has 23 at index 3.
    EXPECT_EQ(lists.records[2].nValues[3], 23);
    int sum = 0;
    // The sum runs over the value at index 3 of the stored records, which is why 3 is added to
    // each i * 10.
    for (int i = 0; i < ListWindows::kMaxValueRecords; ++i)
        sum += i * 10 + 3;
    EXPECT_EQ(lists.nRecordSum, sum);
    Bytes clear = Message(464);
    // A first value of -1 is no record but the order to empty the list, sum included.
    SetInt(clear, 8, -1);
    Dispatch(clear);
    EXPECT_EQ(lists.nRecordCount, 0);
    EXPECT_EQ(lists.nRecordSum, 0);

    Bytes w = Message(479);
    // Every field holds its own offset, so each value checked below names the place it was read
    // from: nValues from 12 to 52, nFirst from 56, and nSecond ending at 132.
    for (size_t at = 12; at < 136; at += 4)
        SetInt(w, at, static_cast<int32_t>(at));
    // Only a 1 at offset 8 shows the window; the same data sent with 2 leaves it hidden.
    SetInt(w, 8, 2);
    Dispatch(w);
    EXPECT_EQ(lists.window84.bShown, 0);
    SetInt(w, 8, 1);
    Dispatch(w);
    EXPECT_EQ(lists.window84.bShown, 1);
    EXPECT_EQ(lists.window84.nValues[0], 12);
    EXPECT_EQ(lists.window84.nValues[10], 52);
    EXPECT_EQ(lists.window84.nFirst[0], 56);
    EXPECT_EQ(lists.window84.nSecond[9], 132);
    EXPECT_TRUE(g_InterfaceManager.IsWindowShown(84));
}

} // namespace
