#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Text from a file as a message shows it: valid UTF-8 and printable ASCII as
// they are, every other byte (and the backslash) as \xNN.
std::string EscapedText(std::string_view text);

// The accounts and characters that the test server knows, read from a small
// text file (see accounts.txt).
struct TestCharacter {
    int32_t nId = 0;
    std::string strName; // code page 949, at most 12 bytes
    int nJob = 0;
    int nLevel = 1;
    int nBody = 0;        // 0 or 1: the body choice within the class
    uint32_t dwStyle = 0; // face bits 0..4, hair style 5..9, hair colour 10..14
    int32_t nGuild = -1;  // -1 none
    // Learned skills: code and level, at most 40.
    std::vector<std::pair<int32_t, uint8_t>> skills;
    // A sword of this serial in equipment position 2 (0 none): two
    // characters given the same serial hold one item twice.
    int32_t nHeldSwordSerial = 0;
    // A bow in the main hand and ammunition (0x10003401) in equipment position 8.
    bool bArcher = false;
    // Recovery boosters (consumable kind 2) from inventory position 20 on.
    int nPotions = 0;
    // The booster slots of the record: kind and used byte each.
    uint8_t byBooster[2][2] = {};
    bool bBoosterLine = false; // the line gave boosters (the start set carries two consumables)
    // "scroll": a usable scroll (0x100D9F19, ten uses) at inventory position 30.
    bool bScroll = false;
    // "shop": the private-shop licence (0x10009F24) at inventory position 7
    // and a second item 3010 at position 5 to put on sale.
    bool bShopLicence = false;
    // "letter": the quest letter to NPC kind 1 (0x10003E03) at inventory position 31.
    bool bLetter = false;
    // "friends=<1..20>": friends the server adds at the first arrival
    // (SM_439 0: Friend10, Friend11, ... with ids 7000 on), which the
    // client keeps in its friend list file.
    int nFriends = 0;
    // "charm": three charm materials (0x10009E0F) at inventory positions 32..34.
    bool bCharmMaterials = false;
    // "upgrade": steel gloves (0x10006200) at inventory position 35 and a
    // shining stone (0x10009F1B) at 36, an item and material for the upgrade window.
    bool bUpgradeItems = false;
    // "repair": two worn-down items for the repair window: a leather helmet
    // (0x10014101, durability 5 of 20) at inventory position 37 and a battle
    // axe (0x10011101, 10 of 100) at 38.
    bool bRepairItems = false;
    // "quests=<number>:<state>:<count>,...": accepted quests held from the
    // server's start (at most three): state 1 in progress, 3 ready.
    struct StartQuest {
        uint16_t wNumber;
        uint8_t byState;
        uint8_t byCount;
    };
    std::vector<StartQuest> quests;
};

struct TestAccount {
    std::string strId;
    std::string strPassword;
    bool bSecondFactor = false;            // the first account check of a connection asks for a second factor
    int32_t nSecondFactorCode = 123456;    // the code the second-factor window sends
    bool bOperator = false;                // may switch operator mode (mode 6) on
    std::vector<TestCharacter> characters; // at most 3
    // Items bought for the account that wait to be taken out (at most 50).
    struct BillingEntry {
        int32_t nAcc;
        int32_t nItemCode;
    };
    std::vector<BillingEntry> billing;
};

class CTestAccounts {
public:
    // Reads the file; false with a message naming the line on an error. A
    // file without an account is an error too.
    bool Load(const std::string& path, std::string& error);

    TestAccount* Find(const std::string& id);
    const std::vector<TestAccount>& All() const { return m_Accounts; }
    // The account that holds the character, null when none does.
    TestAccount* FindByCharacter(int32_t nCharacterId, const TestCharacter** ppCharacter = nullptr);
    // A new character id, above every id in use.
    int32_t NextCharacterId() const;
    // True when a character of any account has the name (code page 949).
    bool IsNameTaken(const std::string& name) const;

private:
    std::vector<TestAccount> m_Accounts;
};
