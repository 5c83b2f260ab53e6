#pragma once

#include "Accounts.h"
#include "ZoneCommunity.h"
#include "ZoneDrops.h"
#include "ZoneGameData.h"
#include "ZoneHorseRules.h"
#include "ZoneHorses.h"
#include "ZoneItems.h"
#include "ZoneNpcs.h"
#include "ZonePlayers.h"
#include "ZoneQuests.h"
#include "ZoneServices.h"
#include "ZoneTrade.h"

#include "app/ServerSettings.h"
#include "net/MessageFramer.h"
#include "net/StreamCipher.h"
#include "platform/Socket.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The MD5 text (32 lower-case hexadecimal characters) of a password, as the
// second-factor window sends it.
std::string PasswordDigest(const std::string& password);

// The dungeons' tax rates in percent (bytes 9..17 of message 444): the NPC
// shops 8..11 and 24 add them to their prices.
inline constexpr uint8_t kDungeonRates[9] = {10, 5, 15, 20, 0, 0, 0, 0, 8};

// A local login server and zone server on 127.0.0.1 that speak the client's
// framing, cipher and message sizes. Every received message is logged by
// name, one line each; a malformed stream is refused with a log line and a
// closed connection. Single-threaded: Run polls every socket.
class CTestServer {
public:
    struct Options {
        uint16_t wLoginPort = 3100; // 0: a free port
        uint16_t wZonePort = 0;     // 0: a free port
        std::string strRecordPath;  // every received and sent message, one line each
        // With a map (not -1): SM_WARP to the map and cell after the first
        // CM_WARP_READY of each zone login.
        int nWarpMap = -1;
        int nWarpCell = 0;
        bool bOneGroup = false;  // the server list holds its first group alone
        std::string strZonePath; // the zone file's NPCs (none when empty)
        // Not 0: every so many milliseconds after the arrival, message 400
        // asks a zone connection for its input log; the answer's records are logged.
        int nInputLogEveryMs = 0;
        int nLogoutDelayMs = 0; // the logout's answer waits so long (0: at once)
        int nDungeonGuild = -1; // the guild holding the first guild dungeon (-1 none)
        // Not -1: control lines are read from this descriptor: "shout SCOPE
        // TEXT" (UTF-8) sends SM_268 with the scope to every arrived zone
        // connection; "advance <ms>" moves the stepped clock.
        int nClockFd = -1;
        // The timed steps run on a stepped clock that moves only by the
        // "advance" lines; after each line the steps due are run and "clock
        // <ms> ms" (the time since the start) is printed. Else steady time.
        bool bSteppedClock = false;
        // The game folder whose pack gives the prices of items and journeys
        // (empty or without a pack: everything is free).
        std::string strGameDir;
    };

    CTestServer(const CServerSettings& settings, CTestAccounts& accounts);
    ~CTestServer();

    // Opens both listeners; false with a message when one cannot be opened.
    bool Open(const Options& options, std::string& error);
    uint16_t LoginPort() const { return m_wLoginPort; }
    uint16_t ZonePort() const { return m_wZonePort; }

    // Serves until the stop flag is set: waits on the sockets (and the
    // stepped clock's lines) for at most a tick of the timed steps.
    void Run(const std::atomic<bool>& stop);

private:
    struct Connection;

    void AcceptFrom(plat::SocketHandle listener, bool bZone);
    // Waits until a socket or the clock's descriptor has something or the
    // tick is over.
    void WaitForInput();
    // Reads the stepped clock's lines; true when the clock moved.
    bool ReadClockSteps();
    // False when the connection is to be closed.
    bool Receive(Connection& c);
    bool HandleLogin(Connection& c, const uint8_t* pMsg, int nLength);
    bool HandleZone(Connection& c, const uint8_t* pMsg, int nLength);
    bool SendAccountCharacters(Connection& c);
    // The login steps: a good account check (the server
    // list follows), the second-factor window's check, the server list,
    // a new character and a deletion.
    bool AcceptAccount(Connection& c, TestAccount& account, int nVersion);
    bool AnswerSecondFactorCode(Connection& c, TestAccount& account, int32_t nCode, int nVersion);
    bool SendServerGroups(Connection& c);
    bool CreateCharacter(Connection& c, const uint8_t* pMsg);
    bool DeleteCharacter(Connection& c, const uint8_t* pMsg);
    bool SendLoginError(Connection& c, int32_t nCode);
    // The entering character's status after SM_LOGINZONE: SM_318, SM_311,
    // SM_316 (sub-type 0) and SM_317.
    bool SendZoneStatus(Connection& c, const TestCharacter& character);
    // The four storage pages of the account.
    bool SendStorage(Connection& c);
    bool SendWarp(Connection& c, int nMap, int nCell);
    // SendWarp to the open zone connection of that id; false when there is none.
    bool WarpConnection(int nConnection, int nMap, int nCell);
    // Message 400 when the connection's input-log ask is due.
    bool AskInputLog(Connection& c);
    bool Send(Connection& c, void* pMsg, int nLength, const char* pszName);
    void Log(const Connection& c, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));

    CServerSettings m_Settings;
    CStreamCipher m_Cipher;
    CTestAccounts& m_Accounts;
    int32_t m_LoginSizes[CMessageFramer::kTypeCount] = {};
    int32_t m_ZoneSizes[CMessageFramer::kTypeCount] = {};
    plat::SocketHandle m_LoginListener = plat::kInvalidSocket;
    plat::SocketHandle m_ZoneListener = plat::kInvalidSocket;
    uint16_t m_wLoginPort = 0;
    uint16_t m_wZonePort = 0;
    std::vector<std::unique_ptr<Connection>> m_Connections;
    std::FILE* m_pRecord = nullptr;
    int m_nNextConnection = 1;
    int m_nWarpMap = -1;
    int m_nWarpCell = 0;
    bool m_bOneGroup = false;
    int m_nInputLogEveryMs = 0;
    int m_nLogoutDelayMs = 0;
    int m_nDungeonGuild = -1;
    // The zone file's NPCs and a sender of their messages to a connection
    // (TestServerNpcs.cpp).
    CZoneNpcs m_ZoneNpcs;
    CZoneNpcs::Sender NpcSender(Connection& c);
    // The time of the timed steps: steady time, or the stepped clock.
    uint64_t NpcClockMs() const;
    bool m_bSteppedClock = false;
    int m_nClockFd = -1;
    uint64_t m_qwSteppedMs = 0;
    std::string m_ClockLine; // a line of the clock's descriptor read in part
    // The zone's other players: bots and the zone connections
    // (TestServerPlayers.cpp).
    CZonePlayers m_ZonePlayers;
    bool SendToConnection(int nConnection, std::vector<uint8_t>& msg, const char* pszName);
    bool HandlePlayerMessage(int nConnection, int nType, const uint8_t* pMsg);
    // The own character's requests (TestServerAttacks.cpp): 293, 344 and 376
    // hit, 354, 371 and 394 are logged; 287 is logged apart.
    bool HandleAttackMessage(Connection& c, int nConnection, int nType, const uint8_t* pMsg);
    // An archer's attack spends ammunition: SM_417 with its upgrade level and
    // new durability (10 when worn, 60 more a shot, at most 255).
    bool IsArcher(int nConnection);
    bool SpendAmmunition(int nConnection);
    std::map<int, int> m_AmmunitionDurability; // by connection
    bool LogPickUp(Connection& c, const uint8_t* pMsg);
    // Typed chat commands (TestServerChatCommands.cpp): CM_418 logged by its
    // sub-command (sub 1 naming the connection's own character with a
    // position is answered with SM_WARP), the notice line, CM_332 and CM_423.
    // strOwnName: the connection's character's name (code page 949).
    bool HandleChatCommand(Connection& c, const std::string& strOwnName, int nType, const uint8_t* pMsg);
    // The account's horses and the horse requests (TestServerHorses.cpp).
    CZoneHorses m_ZoneHorses;
    bool SendAccountHorses(Connection& c);
    bool HandleHorseRequest(Connection& c, int nType, const uint8_t* pMsg);
    bool OnHorseAction(Connection& c, const uint8_t* pMsg);
    bool OnHorseName(Connection& c, const uint8_t* pMsg);
    bool OnHorseDismiss(Connection& c, const uint8_t* pMsg);
    bool OnHorseItemUse(Connection& c, const uint8_t* pMsg);
    bool OnHorseGear(Connection& c, const uint8_t* pMsg);
    // The answers to the horse requests (ZoneHorseRules.h): the character's
    // horses and inventory at its zone login.
    CZoneHorseRules m_HorseRules;
    void EnterHorseRules(int nConnection, int32_t nCharacter, const CharacterRecord& record);
    static int IdOf(const Connection& c);
    // Items on the ground (TestServerDrops.cpp): the zone file's loot, and
    // the pick-ups (287, and 308 on a live item) of connection nId; bTaken
    // when it was one.
    CZoneDrops m_ZoneDrops;
    bool LoadDrops(const std::string& path, std::string& error);
    bool TakeDrop(Connection& c, int nId, int nType, const uint8_t* pMsg, bool& bTaken);
    // The guild requests (TestServerGuilds.cpp): founding (CM_353), the
    // guild request's sub-operations (CM_352) and mark uploads (CM_432).
    // Founded guilds get indexes from 100 up; a character's guild is the
    // one it founded or joined here, else its account line's.
    struct FoundedGuild {
        int32_t nIndex = 0;
        std::string strName; // code page 949
        uint8_t colour[3] = {};
        std::string strNotice;
    };
    std::vector<FoundedGuild> m_FoundedGuilds;
    std::map<int32_t, int32_t> m_GuildOfCharacter;
    std::map<int32_t, int32_t> m_MarkVersions; // guild -> version after an upload here
    std::map<int32_t, std::vector<uint8_t>> m_MarkPlanes;
    bool HandleGuild(Connection& c, int nType, const uint8_t* pMsg);
    // The community windows' requests (TestServerCommunity.cpp): CM_332
    // party (0 create: SM_333 the own member; 1 invite: a bot joins a second
    // later with SM_333; 2 accept: SM_333 the inviter, then the own member;
    // 5 leave or expel: SM_332 5; 7 new leader: SM_334), CM_439 (21 answers
    // SM_439 0 with the requester), CM_440 (SM_440 with the own place),
    // CM_458 (0 add: SM_458 0 with the name and its job, else 2 unknown or
    // the own name, 3 not on or twenty listed, 4 listed already; 1 delete:
    // SM_458 1) and CM_478 (logged).
    bool HandleCommunity(Connection& c, int nType, const uint8_t* pMsg);
    int32_t GuildOf(const Connection& c) const;
    bool SendFoundedGuildInfo(Connection& c, int32_t nIndex);
    // Sends a copy to every zone connection with a character; false when a
    // send failed.
    bool BroadcastToZone(const std::vector<uint8_t>& msg, const char* pszName,
                         const Connection* pExcept = nullptr);
    bool SendGuildEvent(Connection& c, int32_t nGuild, int32_t nPlayer, const std::string& name,
                        uint8_t byCode);
    // The scenario's party, friend and guild messages (ZoneCommunity.h).
    CZoneCommunity m_ZoneCommunity;
    bool LoadCommunity(const std::string& path, std::string& error);
    // The NPC services (TestServerNpcServices.cpp): service requests and
    // the teleporter answered from the zone file (a journey costs its line's
    // price); the other requests of the conversation's actions logged with
    // their fields.
    CZoneServices m_ZoneServices;
    // The prices of the game folder's item table and journeys.
    CZoneGameData m_GameData;
    bool HandleNpcService(Connection& c, int nType, const uint8_t* pMsg);
    // Characters chosen at the login server that the zone server lets in once.
    std::vector<int32_t> m_SelectedCharacters;
    // Quests, level changes and display options (TestServerQuests.cpp): the
    // quest requests (434) and the options' answer (364); the attacks that
    // may kill a quest's monster (the kinds killed meanwhile are kept); the
    // first arrival asks for the display options and tells of two bots.
    CZoneQuests m_ZoneQuests;
    int m_nQuestAttacker = -1;
    std::vector<int32_t> m_QuestKills;
    bool HandleQuestMessage(Connection& c, int32_t nCharacter, int nType, const uint8_t* pMsg);
    bool HandleAttackForQuests(Connection& c, int nConnection, int32_t nCharacter, int nType,
                               const uint8_t* pMsg);
    bool ArriveForQuests(Connection& c, int nConnection);
    // The items of the run (TestServerItems.cpp): the characters' records
    // and the storage pages come from them; the control lines "itemgone
    // CHARACTER SERIAL" (SM_285), "itemworn CHARACTER SERIAL VALUE" (SM_404)
    // and "equip CHARACTER SERIAL SLOT" (SM_283: +12 code, +16 serial, +20
    // return position, +24 slot, +25 upgrade level) change them and tell the
    // character's zone connection; a line or request about an item the
    // character does not own is refused with a log line.
    CZoneItems m_ZoneItems;
    // True when the line is an item line (handled or refused).
    bool ItemLine(const std::string& line);
    // False (with a log line) when the connection's character owns no item of the serial.
    bool OwnsItem(Connection& c, int32_t nSerial);
    // Requests about items (TestServerItems.cpp): 284 destroys an owned
    // item of the code (SM_285), 448 is logged with its fields.
    bool HandleItemRequest(Connection& c, int nType, const uint8_t* pMsg);
    // Item changes (TestServerItemChanges.cpp): CM_319 of a consumable kind
    // (2, 3, 219, 220) uses the owned item of that serial (SM_285, and
    // SM_404 that takes it from the client's grid); a pick-up (287) gains
    // the drop (SM_424: money as amount kind 100, an item at the first free
    // inventory position); a blow is followed by SM_406 sub-commands 0 and
    // 1; CM_418 sub-command 18 is answered by SM_418 with the zone file's
    // "friendsearch" result.
    bool UseConsumable(Connection& c, const uint8_t* pMsg);
    // True when CM_319 names an inventory item of its consumable kind (a use
    // of that item, not of a booster slot).
    bool HoldsConsumable(Connection& c, const uint8_t* pMsg);
    bool TellPickUpGained(Connection& c, const CZoneDrops::Drop& drop);
    bool SendFightValues(Connection& c);
    bool AnswerFriendSearch(Connection& c);
    std::map<int, int> m_FightBlows; // blows of each connection, at most 10
    // The booster slots: 282 with slot group 2 or 3 puts an owned consumable
    // of a booster kind into slot 0 or 1 (SM_283 with +12 code, +16 serial,
    // +20 the return position 1000; then SM_385 with its kind, none spent);
    // 319 of kind 2 or 3 (or of kind 0 or 1, the quick potion keys) spends
    // one use of slot 0 or 1 (SM_385). The control
    // line "booster CHARACTER K0 S0 K1 S1" sends SM_385 with those bytes.
    bool EquipBooster(Connection& c, int32_t nCode, int32_t nSerial, int nGroup);
    bool UseBooster(Connection& c, int nSlot);
    bool SendBoosterState(Connection& c, const uint8_t (&bytes)[4]);
    bool BoosterLine(const std::string& line);
    // The NPC shop and item hand-overs (TestServerShop.cpp). The control
    // line "shop CHARACTER KIND" sends SM_272 result 0 (the shop of the kind
    // opens). CM_290 buys one item for its shop price (the item table's,
    // with the dungeon rate of shops 8..11 and 24) into the first free
    // inventory position (SM_291), or is refused by SM_292 (0 money short, 1
    // no free position). CM_319 of a kind that is no consumable kind spends
    // one use (the durability byte) of the owned inventory item of its
    // serial (SM_404 with the uses left), the last use takes the item
    // (SM_285, then SM_404 0); an item the character does not own is
    // answered by SM_301. CM_423 with an item code (not the points form)
    // moves the owned inventory item to the zone character of the unique id
    // (SM_285 to the giver, SM_288 sub-type 1 to the receiver), else SM_301.
    bool ShopLine(const std::string& line);
    // Takes the amount (at most what the character has) from the record and
    // tells the client by the lost-amount notice (SM_424, kind 100).
    bool ChargeMoney(Connection& c, uint32_t dwAmount);
    // The repair window's request (CM_337, TestServerRepair.cpp): the item
    // of the serial (inventory or worn), or with -1 the worn items of slots
    // 0..5, mended to their cost level for what the client shows as the
    // cost (SM_336 for each mended item, the charge by SM_424, then SM_337).
    // Refused, changing nothing, by SM_415: 28 the money is short, 29
    // nothing is worn down, 30 the item is not owned or not repairable.
    bool OnRepairRequest(Connection& c, const uint8_t* pMsg);
    bool BuyFromShop(Connection& c, const uint8_t* pMsg);
    bool UseOwnedItem(Connection& c, const uint8_t* pMsg);
    bool IsItemGift(const uint8_t* pMsg) const;
    bool GiveItem(Connection& c, const uint8_t* pMsg);
    static int32_t CharacterOf(const Connection& c);
    static TestAccount* AccountOf(const Connection& c);
    // The account's billing list (TestServerBilling.cpp): CP_Item_Billing 0
    // lists it (one SP_Item_Billing per entry, one with count 0 when empty),
    // 1 takes an entry out, 2 is refused, an unknown entry fails (3).
    bool HandleBilling(Connection& c, const uint8_t* pMsg);
    // A code of window 33 (CM_150, TestServerBilling.cpp): 16 letters or
    // digits are taken once in a run (SM_415 94, which closes the window,
    // then the coupon notice 160); any other text, or a code taken before,
    // is refused with SM_415 90.
    bool OnCodeRequest(Connection& c, const uint8_t* pMsg);
    std::set<std::string> m_TakenCodes;
    // The item service of a zone connection: CM_449 2 puts an item into a
    // free cell (SM_449 7), 3 takes it back (SM_449 8), 5 closes (SM_449 10).
    bool HandleItemService(Connection& c, const uint8_t* pMsg);
    struct ServiceItem {
        int32_t nSerial;
        int32_t nItemCode;
        uint8_t byCell;
    };
    std::map<int, std::vector<ServiceItem>> m_ServiceItems;
    // The character window, skills and cash shop of a zone connection
    // (TestServerBar.cpp). CM_314 spends free stat points (SM_318 with the
    // raised stats and the points left; more than are free is refused),
    // CM_421 raises a skill a level while skill points are left (SM_421 with
    // the level, SM_258 0 with the points left). CM_462 0 sends the goods
    // (message 464: -1, then one record per goods in four categories: id,
    // category, item code, price, label number) and the balance (463); 1
    // the same unless its value is the stamp of the list (the sum of the
    // prices), then the balance alone; 2 buys and 3 gives the goods of an id while the
    // balance covers its price (462 with the sub-command and the id, then
    // 463 with the lowered balance).
    struct BarState {
        bool bMade = false;
        uint16_t wStatus[7] = {};
        int32_t nSkillPoints = 0;
        std::map<int32_t, int> skillLevels;
        int32_t nBalance = 0;
    };
    static constexpr int32_t kStartSkillPoints = 5;
    static constexpr int32_t kStartBalance = 1000;
    BarState& BarStateOf(Connection& c);
    bool SendBarStatus(Connection& c);
    bool HandleBarRequest(Connection& c, int nType, const uint8_t* pMsg);
    std::map<int, BarState> m_BarStates;
    // The zone connection in the world of the character, null when none.
    Connection* ZoneConnectionOf(int32_t nCharacter);
    // Private shops between clients (TestServerPrivateShops.cpp). The
    // owner's opening (SM_PRIVATESHOP as the client sends it, its sale list)
    // is answered by SM_PRIVATESHOP 1 to the owner and 4 to every other zone
    // client. CM_437 0 visits the shop of the unique id (SM__PRIVATESHOPCONNECT
    // 0 with the sale list), 1 buys the entry of the serial from the visited
    // shop (the item moves: SM_285 and SM_404 to the owner, SM_288 sub-type 1 to the
    // buyer; the price moves between the two; SM__PRIVATESHOPCONNECT 1 to
    // the shop's visitors and 2 to the owner), 2 leaves it. The control line
    // "privateshop CHARACTER setup|pause|close" sends SM_PRIVATESHOP 0 to the
    // character, or 2 or 3 about his shop to every zone client (and
    // SM__PRIVATESHOPCONNECT 3 to its visitors first), as the owner's own
    // SM_PRIVATESHOP 2 or 3 does;
    // "privateshop ID open TITLE" opens an empty shop of another player (a
    // bot) with its sign for every zone client (SM_PRIVATESHOP 4).
    struct PrivateShopEntry {
        int32_t nSerial = 0;
        int32_t nItemCode = 0;
        uint32_t dwPrice = 0;
    };
    struct PrivateShop {
        std::string strTitle;
        std::string strMessage;
        PrivateShopEntry entries[30];
    };
    std::map<int32_t, PrivateShop> m_PrivateShops; // open shops by owner
    std::map<int32_t, int32_t> m_ShopVisits;       // visiting character: the visited owner
    bool PrivateShopLine(const std::string& line);
    bool OpenPrivateShop(Connection& c, const uint8_t* pMsg);
    void EndPrivateShop(int32_t nOwner, bool bBackToSetUp);
    bool PrivateShopConnect(Connection& c, const uint8_t* pMsg);
    bool SendPrivateShopContents(Connection& c, int32_t nOwner);
    bool BuyFromPrivateShop(Connection& c, int32_t nSerial);
    // Trade, warehouse and item replies (TestServerTrade.cpp). The control
    // lines send one reply each to the character's zone connection:
    // "trade CHARACTER OP ABOUT [SERIAL CODE VALUES BYTE]" (SM_271),
    // "warehouse CHARACTER RESULT CODE SERIAL PAGE CELL [DURABILITY UPGRADE
    // NIBBLES]" (SM_413), "upgrade CHARACTER RESULT SUB AMOUNT" (a plain
    // SM_426), "upgraded CHARACTER SERIAL CODE VALUE" (a named SM_426) and
    // "itemresult CHARACTER SUB CODE SERIAL COUNT PACKED" (SM_288). The
    // upgrade request (CM_426 kinds 0..3) takes its materials (SM_404 0 each)
    // and is answered by turns: a named SM_426 with the new level, then
    // plain result 1 with sub-codes 1, 2 and 3; the charm request (CM_435)
    // alternately makes its product (SM_288 2 at the first free inventory
    // position) and is refused (SM_288 3 with 201..205 in turn).
    bool TradeLine(const std::string& line);
    bool AnswerUpgrade(Connection& c, const uint8_t* pMsg);
    bool AnswerCharm(Connection& c, const uint8_t* pMsg);
    std::map<int, int> m_UpgradeTurns; // upgrade requests of each connection
    std::map<int, int> m_CharmTurns;   // charm requests of each connection

    // The item windows' requests (TestServerItemWindows.cpp): 282 equips
    // an inventory item into slot group - 1 (SM_283; booster kinds as
    // EquipBooster), 280 takes a worn item to an inventory position
    // (SM_281, code 0 when refused), 379 moves an inventory item (SM_380 1
    // or 0), 299 sells one for what the client's tooltip shows (two fifths
    // of the item table's price for most; SM_300, else SM_301),
    // 413 stores, takes out, moves and opens the storage and moves its
    // money (SM_413 results 0..4), 271 trades between two zone characters
    // (SM_271 ops 0..9; the items change hands with SM_285 and SM_404 to
    // the giver and SM_288 sub-type 1 to the receiver). The control line
    // "tradestart CHARACTER CHARACTER" opens a trade between two arrived
    // characters.
    bool HandleItemWindow(Connection& c, int nType, const uint8_t* pMsg);
    bool TradeStartLine(const std::string& line);
    bool AnswerEquip(Connection& c, const uint8_t* pMsg);
    bool AnswerUnequip(Connection& c, const uint8_t* pMsg);
    bool AnswerMove(Connection& c, const uint8_t* pMsg);
    bool AnswerSell(Connection& c, const uint8_t* pMsg);
    bool AnswerWarehouse(Connection& c, const uint8_t* pMsg);
    // SM_415: the server message that tells the player why a request was refused.
    bool SayRefusal(Connection& c, int32_t nServerMessage);
    bool AnswerTrade(Connection& c, const uint8_t* pMsg);
    // SM_271 of an op about a character (the item or amount, the cell byte)
    // to both sides of its deal, or to one connection.
    void SendTradeReply(int32_t nTo, uint8_t byOp, int32_t nAbout, const PackedItem* pItem, int32_t nAmount,
                        uint8_t byValue);
    bool CompleteTrade(int32_t nCharacter);
    // A zone connection that closes ends its character's trade (the partner
    // gets the cancel) and its pending trade questions.
    void EndTradeOfLeaver(Connection& c);
    CZoneTrade m_ZoneTrade;
    // The parties: the members of each (players and bots), by the leader's
    // id. A member whose zone connection closes leaves: the others still
    // connected get SM_332 5 with his id (6, the party's end, for the last).
    std::map<int32_t, std::vector<int32_t>> m_Parties;
    void JoinParty(int32_t nLeader, int32_t nMember);
    void LeaveParty(int32_t nMember);
    // The mail (TestServerMail.cpp): the letters of each connection.
    struct Letter {
        int32_t nId = 0;
        int32_t nItemCode = 0;
        int32_t nMoney = 0;
        bool bTaken = false;
    };
    bool ArriveForMail(Connection& c);
    // The friends of a character line's "friends=N" (TestServerCommunity.cpp),
    // added once per connection.
    bool ArriveForFriends(Connection& c);
    std::set<int> m_FriendsSent;
    bool HandleMail(Connection& c, int nType, const uint8_t* pMsg);
    std::map<int, std::vector<Letter>> m_Mailboxes;
};
