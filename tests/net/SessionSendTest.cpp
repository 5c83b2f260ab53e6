/*
 * Checks the messages that g_Session's send methods queue and the changes that a name-change
 * answer makes. A send is called directly, TakeSent hands over what was queued, and the bytes are
 * compared with a message built by hand; answers are built the same way and given to OnNameChange.
 * What the interface was asked to do is read with TakeObservedCalls, which has to be emptied
 * between steps so that one step's calls are not taken for the next one's. The tests share global
 * objects, so those that fill the player and map tables directly must mind what they leave there.
 */
#include "SessionFixture.h"

#include "app/LoginInfo.h"
#include "fixtures/ObservedCalls.h"
#include "net/MessageTypes.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using sessiontest::Bytes;
using sessiontest::Cp;
using sessiontest::IntAt;
using sessiontest::SetWords;
using sessiontest::TakeSent;

// A message as it should leave the client: header type, zero body with the
// given bytes placed at their offsets.
Bytes Expected(uint16_t type, size_t size, const std::vector<std::pair<size_t, std::string>>& fields) {
    // The zero fill supplies text terminators, padding and header bytes 2 to 7, so a stray byte in
    // a sent message shows as a difference. Each field must end within size; the copy does not
    // check it.
    Bytes m(size, 0);
    // Low byte first: type 266 is 0x010A and becomes 0x0A, 0x01.
    m[0] = static_cast<uint8_t>(type);
    m[1] = static_cast<uint8_t>(type >> 8);
    for (const auto& [offset, bytes] : fields)
        std::memcpy(m.data() + offset, bytes.data(), bytes.size());
    return m;
}

// The length is given because the bytes may hold zeros: 300 is 2C 01 00 00, which a C string would
// cut after two bytes.
std::string Int(int32_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// Values above 127 keep their bit pattern in a char, so an answer kind such as 200 arrives as byte
// 0xC8. Byte(0) is a string of one zero byte, not an empty one.
std::string Byte(int v) {
    return std::string(1, static_cast<char>(v));
}

// Compares everything but the sequence number, which the send stamps.
void ExpectMessage(const Bytes& actual, const Bytes& expected, const char* what) {
    // A failed ASSERT leaves only this helper, not the calling test. It has to come first, as the
    // memset below needs at least 8 bytes.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    Bytes a = actual;
    std::memset(a.data() + 4, 0, 4);
    EXPECT_EQ(a, expected) << what;
}

class SessionSendTest : public sessiontest::SessionTest {};

struct SendCase {
    const char* what;
    // Returns int as the chat sends do; the name change returns bool and is turned into 1 or 0 in
    // its lambda.
    std::function<int()> send;
    Bytes expected;
};

// The plain chat messages are an 8-byte header and 64 bytes of text, 72 in all; shout, notice and
// whisper put their extra field behind that, at byte 72. In the filtered case the blank before the
// word and the mark behind it go too: "so cccc!" leaves as "so^^". The name change has its kind at
// 8, the name in bytes 9 to 20 and the id at 24, so a name of twelve bytes has no terminator
// within its field.
TEST_F(SessionSendTest, LayoutOfEverySend) {
    SetWords({"-", "-", "cccc"});
    const SendCase cases[] = {
        {"normal", [] { return g_Session.SendNormalChat("hi there"); }, Expected(266, 72, {{8, "hi there"}})},
        {"party", [] { return g_Session.SendPartyChat("p"); }, Expected(269, 72, {{8, "p"}})},
        {"guild", [] { return g_Session.SendGuildChat("g"); }, Expected(270, 72, {{8, "g"}})},
        {"filtered", [] { return g_Session.SendNormalChat("so cccc!"); }, Expected(266, 72, {{8, "so^^"}})},
        {"shout", [] { return g_Session.SendShoutChat("loud", 1); },
         Expected(268, 76, {{8, "loud"}, {72, Byte(1)}})},
        {"notice", [] { return g_Session.SendNoticeChat("n", 0x12345678); },
         Expected(420, 76, {{8, "n"}, {72, Int(0x12345678)}})},
        {"whisper", [] { return g_Session.SendWhisper("psst", "friend"); },
         Expected(267, 88, {{8, "psst"}, {72, "friend"}})},
        {"teleporter", [] { return g_Session.SendTeleport(1, 2, 300); },
         Expected(273, 16, {{8, Byte(1)}, {9, Byte(2)}, {12, Int(300)}})},
        {"info request",
         [] { return g_Session.SendInfoRequest({.byKindAt8 = 1, .nUniqueIdAt12 = 777, .nValueAt16 = -1}); },
         Expected(391, 20, {{8, Byte(1)}, {12, Int(777)}, {16, Int(-1)}})},
        {"mode change", [] { return g_Session.SendModeChange(5); }, Expected(407, 12, {{8, Byte(5)}})},
        {"name change", [] { return g_Session.SendNameChange("newname", 4, 99) ? 1 : 0; },
         Expected(446, 28, {{8, Byte(4)}, {9, "newname"}, {24, Int(99)}})},
        {"name of twelve bytes", [] { return g_Session.SendNameChange("abcdefghijkl", 0, 1) ? 1 : 0; },
         Expected(446, 28, {{9, "abcdefghijkl"}, {24, Int(1)}})},
    };
    for (const SendCase& c : cases) {
        EXPECT_EQ(c.send(), 1) << c.what;
        const std::vector<Bytes> sent = TakeSent();
        // Exactly one message per send also shows that the previous round's message was taken out
        // of the queue.
        ASSERT_EQ(sent.size(), 1u) << c.what;
        ExpectMessage(sent[0], c.expected, c.what);
    }
}

TEST_F(SessionSendTest, SequenceAndReservedAreStamped) {
    g_Session.SendModeChange(1);
    g_Session.SendModeChange(2);
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    // Only the step between two sends is checked, not the number at which the counting starts.
    EXPECT_EQ(IntAt(sent[1], 4), IntAt(sent[0], 4) + 1);
    // The OR is zero only if both reserved bytes are zero.
    EXPECT_EQ(sent[0][2] | sent[0][3], 0);
}

TEST_F(SessionSendTest, ChatTextIsCutToItsField) {
    g_Session.SendNormalChat(std::string(100, 'x').c_str());
    // 62 letters and a Korean character would need 64 bytes: the character goes.
    g_Session.SendNormalChat((std::string(62, 'y') + Cp("가")).c_str());
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    // Reads up to the first zero byte, so it also checks the terminator: 63 letters fill bytes 8
    // to 70 and byte 71 must be zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0][8])), std::string(63, 'x'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[1][8])), std::string(62, 'y'));
}

// A text that starts with a slash is refused even with a good recipient, and an empty or null
// recipient is refused even with a good text. Each refusal returns 0 and queues nothing.
TEST_F(SessionSendTest, WhispersThatAreNotSent) {
    EXPECT_EQ(g_Session.SendWhisper("/command", "friend"), 0);
    EXPECT_EQ(g_Session.SendWhisper("hello", ""), 0);
    EXPECT_EQ(g_Session.SendWhisper("hello", nullptr), 0);
    EXPECT_TRUE(TakeSent().empty());
}

// A blank or a punctuation mark in the name gives message 143 alone. A filtered word, found
// anywhere in the name, gives 150 first and then 143 as well.
TEST_F(SessionSendTest, NameChangeRefusals) {
    SetWords({"gm", "-", "cccc"});
    struct Refusal {
        const char* name;
        std::vector<std::string> calls;
    };
    const Refusal refusals[] = {
        {"", {"CInterfaceManager::ShowSystemMessage(143)"}},
        {"two words", {"CInterfaceManager::ShowSystemMessage(143)"}},
        {"name!", {"CInterfaceManager::ShowSystemMessage(143)"}},
        {"thegm", {"CInterfaceManager::ShowSystemMessage(150)", "CInterfaceManager::ShowSystemMessage(143)"}},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(g_Session.SendNameChange(r.name, 0, 1)) << r.name;
        EXPECT_EQ(TakeObservedCalls(), r.calls) << r.name;
    }
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 0);

    g_InterfaceManager.OpenWindow(30);
    // Drops whatever opening the window recorded, so that it does not mix with the calls of the
    // send.
    TakeObservedCalls();
    EXPECT_TRUE(g_Session.SendNameChange("hero", 0, 1));
    EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 1);
    EXPECT_FALSE(g_InterfaceManager.IsWindowShown(30));
}

// The box must match the kept password in full: a shorter beginning ("secre") and a longer text
// ("secrets") are both refused with message 1.
TEST_F(SessionSendTest, PasswordCheck) {
    std::snprintf(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword), "secret");
    struct Case {
        const char* box;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"", {"CInterfaceManager::ShowSystemMessage(148)"}},
        {"secret", {"CInterfaceManager::ShowSystemMessage(6)"}},
        {"secre", {"CInterfaceManager::ShowSystemMessage(1)"}},
        {"secrets", {"CInterfaceManager::ShowSystemMessage(1)"}},
    };
    for (const Case& c : cases) {
        // Shown again in each round, because a check of a non-empty box closes this window whether
        // the password was right or wrong.
        g_InterfaceManager.m_pInterfaceMenu[18].m_bShown = 1;
        g_InterfaceManager.m_EditBox[1].SetText(c.box);
        g_Session.CheckPassword();
        const std::vector<std::string> calls = TakeObservedCalls();
        EXPECT_EQ(calls, c.calls) << c.box;
        // A password that was checked closes the deletion check.
        EXPECT_EQ(g_InterfaceManager.IsWindowShown(18), c.box[0] == '\0') << c.box;
        // The password must not turn up in the text of a recorded call; the search also finds it
        // inside "secrets".
        for (const std::string& call : calls)
            EXPECT_EQ(call.find("secret"), std::string::npos);
    }
}

// Follows the same pattern as the character names, but with its own numbers: 322 for an empty box,
// 321 for a bad name, and 150 before 321 for a filtered word.
TEST_F(SessionSendTest, GuildNameCheck) {
    SetWords({"gm", "-"});
    struct Case {
        const char* box;
        bool ok;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"", false, {"CInterfaceManager::ShowSystemMessage(322)"}},
        {"my guild", false, {"CInterfaceManager::ShowSystemMessage(321)"}},
        {"gmguild",
         false,
         {"CInterfaceManager::ShowSystemMessage(150)", "CInterfaceManager::ShowSystemMessage(321)"}},
        {"heroes", true, {}},
    };
    for (const Case& c : cases) {
        g_InterfaceManager.m_EditBox[16].SetText(c.box);
        EXPECT_EQ(g_Session.CheckNameInput(), c.ok) << c.box;
        EXPECT_EQ(TakeObservedCalls(), c.calls) << c.box;
    }
}

// The answer has the request's type and layout. The name is cut to 12 bytes so that it ends before
// byte 21 and cannot run towards the id at 24.
Bytes NameChangeAnswer(int kind, const std::string& name, int32_t id) {
    return Expected(446, 28, {{8, Byte(kind)}, {9, name.substr(0, 12)}, {24, Int(id)}});
}

TEST_F(SessionSendTest, NameChangeAnswers) {
    struct Case {
        int kind;
        std::vector<std::string> calls;
    };
    // Id 42 is in none of the tables here, so the kinds that look somebody up must cope with
    // finding nobody. Kinds 20 and 21 share one message, and kind 7 changes nothing that is
    // checked.
    const Case cases[] = {
        {1, {"CInterfaceManager::ShowSystemMessage(4)"}},
        {3, {}},  // player 42 is not in the table
        {10, {}}, // the current horse's name (none here)
        {11, {"CInterfaceManager::ShowSystemMessage(104)"}},
        {13, {}}, // the horse of player 42 (none here)
        {20, {"CInterfaceManager::ShowSystemMessage(71)"}},
        {21, {"CInterfaceManager::ShowSystemMessage(71)"}},
        {30, {"CInterfaceManager::ShowSystemMessage(214)"}},
        {100, {}}, // the friend and party entries of id 42 (none here)
        {101, {}}, // the guild member and party entries of id 42 (none here)
        {200, {}},
        {7, {}},
    };
    for (const Case& c : cases) {
        // Both windows are opened anew in each round, since kind 200 closes them and the next kind
        // must be seen to leave them open.
        g_InterfaceManager.m_pInterfaceMenu[57].m_bShown = g_InterfaceManager.m_pInterfaceMenu[58].m_bShown =
            1;
        g_Session.OnNameChange(NameChangeAnswer(c.kind, "newname", 42).data());
        EXPECT_EQ(TakeObservedCalls(), c.calls) << c.kind;
        EXPECT_EQ(g_InterfaceManager.IsWindowShown(57), c.kind != 200) << c.kind;
        EXPECT_EQ(g_InterfaceManager.IsWindowShown(58), c.kind != 200) << c.kind;
    }
    g_InterfaceManager.CloseWindow(57);
    g_InterfaceManager.CloseWindow(58);

    g_Session.OnNameChange(NameChangeAnswer(201, "keep", 5).data());
    EXPECT_EQ(g_InterfaceManager.m_nNameChangeId, 5);
    EXPECT_STREQ(g_InterfaceManager.m_szNameChange, "keep");
    // Kind 250 does not keep the id from the answer: 7 is sent, 420 is stored.
    g_Session.OnNameChange(NameChangeAnswer(250, "", 7).data());
    EXPECT_EQ(g_InterfaceManager.m_nNameChangeKind, 250);
    EXPECT_EQ(g_InterfaceManager.m_nNameChangeId, 420);
}

TEST_F(SessionSendTest, NameChangeOfAPlayersHorse) {
    // The own rider on slot 7, player 42 (table entry 4) on slot 9, player 43
    // linked to slot 11 that holds no horse.
    g_Pc.m_MyEntry.nUnique = 555;
    // lkIdx is the slot in m_NpcInfo that the rider is linked to. The rename goes from the
    // answer's id to the player, then through this link to the record, which is renamed only if
    // its race is -3.
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = 7;
    g_Pc.m_PcTable[4].nUnique = 42;
    g_Pc.m_PcCharacter[4].m_LinkInfo.lkIdx = 9;
    g_Pc.m_PcTable[5].nUnique = 43;
    g_Pc.m_PcCharacter[5].m_LinkInfo.lkIdx = 11;
    for (int slot : {7, 9})
        g_Map.m_NpcInfo[slot].race = -3;
    std::memcpy(g_Map.m_NpcInfo[11].name, "keep", 5);
    struct Case {
        int id;
        int slot;
        const char* name;
        std::string expect;
    };
    // The order matters: the last case names an unknown player and expects slot 9 to hold what the
    // first case wrote there.
    const Case cases[] = {
        {42, 9, "twelve_bytes", "twelve_bytes"}, // 12 bytes, a NUL after them
        {555, 7, "mine", "mine"},
        {43, 11, "other", "keep"}, // not a horse
        {44, 9, "absent", "twelve_bytes"},
    };
    for (const Case& c : cases) {
        Bytes answer = NameChangeAnswer(13, c.name, c.id);
        // Byte 21 is the first one behind the name (9 + 12). A handler that looked for a
        // terminator instead of stopping at 12 bytes would take the X into the name.
        answer[21] = 'X';
        g_Session.OnNameChange(answer.data());
        EXPECT_EQ(std::string(g_Map.m_NpcInfo[c.slot].name), c.expect) << c.id;
        EXPECT_EQ(g_Map.m_NpcInfo[c.slot].name[12], '\0');
    }
    EXPECT_TRUE(TakeObservedCalls().empty());
    // Put back by hand, so that a later test finds no horse, link or player id from here.
    for (int slot : {7, 9, 11})
        g_Map.m_NpcInfo[slot] = NpcInfo{};
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = -1;
    g_Pc.m_PcCharacter[4].m_LinkInfo.lkIdx = g_Pc.m_PcCharacter[5].m_LinkInfo.lkIdx = -1;
    g_Pc.m_PcTable[4].nUnique = g_Pc.m_PcTable[5].nUnique = -1;
    g_Pc.m_MyEntry.nUnique = -1;
}

// Kind 0 finds the character by the answer's id and renames both its select record and the own
// player entry. Kind 4 goes by m_nSelectedSlot instead; the id 0 sent with it matches neither
// record.
TEST_F(SessionSendTest, NameChangeOfTheOwnAndTheChosenCharacter) {
    const int32_t myId = 555, otherId = 556;
    g_Pc.m_MyEntry.nUnique = myId;
    std::memcpy(g_Session.m_CharInfo[1], &myId, 4);
    std::memcpy(g_Session.m_CharInfo[2], &otherId, 4);
    // A name of 12 bytes fills the field; the answer's byte 21 is not part of it.
    Bytes answer = NameChangeAnswer(0, "twelve_bytes", myId);
    answer[21] = 'X';
    g_Session.OnNameChange(answer.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Session.m_CharInfo[1] + 4), 12), "twelve_bytes");
    // Slot 2 holds another id, so the first byte of its name, at byte 4 behind the id, must still
    // be zero.
    EXPECT_EQ(g_Session.m_CharInfo[2][4], 0);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(std::string(g_Pc.m_MyEntry.szName, 12), "twelve_bytes");

    g_InterfaceManager.m_nSelectedSlot = 2;
    g_Session.OnNameChange(NameChangeAnswer(4, "chosen", 0).data());
    EXPECT_STREQ(reinterpret_cast<const char*>(g_Session.m_CharInfo[2] + 4), "chosen");
    EXPECT_EQ(TakeObservedCalls(),
              std::vector<std::string>{"CInterfaceManager::PostNotice(" +
                                       Cp("작업완료. 게임시작 버튼을 눌러주세요.") + ",0)"});
    g_InterfaceManager.m_nSelectedSlot = -1; // no chosen record: nothing is written
    g_Session.OnNameChange(NameChangeAnswer(4, "nobody", 0).data());
    EXPECT_STREQ(reinterpret_cast<const char*>(g_Session.m_CharInfo[2] + 4), "chosen");
}

} // namespace
