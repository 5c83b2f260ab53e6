#pragma once

#include "player/CharacterRecord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The other players of the test server's zone: bot players from the zone
// file and the zone connections themselves, each a player for the others.
// A connection learns a player by SM_260 when it comes within 30 cells of
// its character and forgets it by SM_262 beyond 31 cells or when it leaves;
// it hears SM_257 for the moves of the players it knows, SM_393 for their
// head turns and SM_398 for their state changes.
//
// Moves (message 256: +8 the destination, +12 the waypoint): a destination
// inside the map, not blocked and at most 3 cells (in x and in z) from the
// connection's last accepted cell is accepted: SM_257 with the own id, the
// new cell and +16 the waypoint (1 when it is 0), relayed to the others.
// Anything else puts the client back: SM_257 with the last accepted cell
// and +16 0.
//
// Zone file lines read here (the NPC lines are read by CZoneNpcs):
//   map <number> <width in cells>
//   patrol <milliseconds between steps>         (the bots walk at this pace)
//   block <x>,<z> ...                           (cells no move may end on)
//   bot <id> <name> <class> <body> <level> <x>,<z> [riding] [dead] [transparent]
//       [unite <partner id>] [unites] [items <code>,<code>,...] [combatflag] [route <x>,<z> ...]
//   botstep <ms> state|variant|head <id> <value> | reset|leave <id>
//           | strike <id> <target id>|self <damage> [critical]   (SM_345)
//           | npchit <attacker id> <npc kind> <npc id> <damage>    (SM_309; any attacker id)
//           | react <id>|self <kind> <flag>                        (SM_403)
//           | mount <id> <horse kind> <horse id> <x>,<z>   (SM_HORSE_RIDE; the bot takes the horse's cell)
//           | dismount <id> <x>,<z> <new kind> <new id>    (SM_351)
//           | mode <id> 1|15 0|1                           (ModeChange)
//           | unite <host id>|self <joining id>|self       (SM_325)
//           | part <host id>|self <joining id>|self <x>,<z> (SM_327; both then stand there)
//           | link <id> 0|1 <value>                        (SM_456)
//           | say <id> <text ...>                          (SM_266: the bot says the line)
//           | wear <id> <item code> <level 0..255>       (SM_283: the bot wears the item)
//           | takeoff <id> <item code>                   (SM_281: the bot takes it off)
//           | itemoff <id> <item code> <serial>          (SM_422: the item comes off the bot)
//   tameresult <1..6>                                 (every taming is refused with it)
//   friendsearch <0..255>                             (the result of every friend search; 1 unless given)
//   playerhits old358|strikeback ...
// A bot's combatflag sets the byte that hides hit marks and numbers (SM_260
// +161). Message 344 on a player within 2 cells is answered with SM_345
// (critical on every fifth blow of the connection) to every connection that
// knows either player; "playerhits old358" keeps the older SM_358 answer
// without the reach test, "playerhits strikeback" lets a struck bot hit back.
// Names are UTF-8 (code page 949 on the wire). A bot with a route walks it
// in a loop, one point a step; a united bot without a route goes with its
// partner.
class CZonePlayers {
public:
    // A bot the connection knows says a line this often after its arrival
    // (the chat log is not to scroll by itself).
    static constexpr uint64_t kBotChatMs = 60000;

    struct Bot {
        int32_t nUnique = 0;
        std::string strName; // code page 949
        int nJob = 0;
        int nBody = 0;
        int nLevel = 1;
        int nCell = 0;
        bool bRiding = false;
        bool bDead = false;
        bool bTransparent = false;
        int32_t nPartner = -1;
        int32_t nGuild = -1; // guild index, -1 none
        int32_t nItems[6] = {};
        bool bCombatFlag = false;
        bool bUnites = false; // takes every unite request (CM_322) at once
        std::vector<int> route;
        size_t nRouteAt = 0;
        bool bGone = false;
    };
    struct Step {
        int nAtMs = 0;
        std::string strWhat;
        int32_t nUnique = 0;
        int nValue = 0;
        // strike: the target (-1 the connection's character) and the
        // critical flag; npchit: the NPC kind and id; react: the kind.
        int32_t nTarget = 0;
        int32_t nExtra = 0;
        // mount: the horse's kind (nValue) and id; dismount: the cell
        // (nValue), the horse's new kind and id; mode: the mode (nValue)
        // and the flag (nKind).
        int32_t nKind = 0;
        int32_t nOther = 0;
        int nCell = -1;
        std::string strText; // say: the line, code page 949
    };

    // A message to a connection: its bytes and its name for the log; false
    // when that connection cannot take it.
    using SendTo = std::function<bool(int nConnection, std::vector<uint8_t>& msg, const char* pszName)>;

    explicit CZonePlayers(SendTo sendTo) : m_SendTo(std::move(sendTo)) {}

    // Reads the zone file's lines for players; false with a message naming the line.
    bool Load(const std::string& path, std::string& error);
    int Width() const { return m_nWidth; }

    // A connection's character enters the zone (its record) at a map and
    // cell; a warp moves it. Either starts its knowledge afresh.
    void Enter(int nConnection, const CharacterRecord& record, int nMap, int nCell);
    void SetPosition(int nConnection, int nMap, int nCell);
    // The client arrived (CM_WARP_READY): it learns the players near it and
    // they learn it.
    bool Arrive(int nConnection, uint64_t qwNowMs);
    // The bots' walks and scenario steps that are due.
    bool Tick(int nConnection, uint64_t qwNowMs);
    // Message 256 and message 392 (+8 the head-turn code) of a connection.
    bool Move(int nConnection, int nDestination, int nWaypoint);
    bool HeadTurn(int nConnection, uint8_t byCode);
    // A normal chat line (CM_CHAT_NORMAL, 64 bytes of text): SM_266 with the
    // speaker's id to the speaker and to those who know its character.
    bool Chat(int nConnection, const uint8_t* pText);
    // The other chat lines (ZoneChat.cpp), texts of 64 bytes: a whisper
    // (+72 the target's name) goes as SM_267 "name : text" to the connection
    // whose character has that name; a shout as SM_268 scope 0 to every
    // arrived connection; party and guild lines (SM_269 with the speaker's
    // id, SM_270 "name : text") to the speaker alone, there being no parties.
    bool Whisper(int nConnection, const uint8_t* pText, const uint8_t* pTarget);
    bool Shout(int nConnection, const uint8_t* pText);
    bool GroupChat(int nConnection, int nType, const uint8_t* pText);
    // A bot's line (SM_266 with its id) to the connection.
    bool Say(int nConnection, const Bot& bot, const std::string& strText);
    // A shout of the server (SM_268 with the scope) to every arrived connection.
    void ServerShout(int nScope, const std::string& strText);
    // CM_INFO_REQUEST kind 0: SM_260 of that player when there is one.
    bool Answer(int nConnection, int32_t nUnique);
    // The connection is gone: the others forget its player.
    void Leave(int nConnection);
    // The hits of players (ZoneAttacks.cpp). The cell of the connection's
    // character, -1 before it entered.
    int CellOf(int nConnection) const;
    // Message 344 on a player the attacker knows: SM_345 within 2 cells (see
    // above), or with "playerhits old358" SM_358 (attacker -1 and the
    // character, target kind -1 and the player) to the attacker and to the
    // target's own connection. bHit tells whether it was hit; false when the
    // attacker cannot be sent to.
    bool HitPlayer(int nConnection, int32_t nTarget, int nMotion, int nDamage, bool& bHit);
    // A skill of the connection's character (CM_376, ZoneSkillUse.cpp):
    // SM_377 to it and to those who know it, outcome 1 for the zone's
    // "skillrefused" code, else 0 (bPlayed); a leap moves the character.
    // Nothing for a leap off the map.
    bool UseSkill(int nConnection, int32_t nSkill, int32_t nKindOrCell, int32_t nTarget, bool& bPlayed);
    // Riding and mode switches (ZoneRiding.cpp); each answer also goes to
    // the connections that know the character. A free horse tamed beside
    // the character (nResult 0, or the refusal 1..6 to send): SM_TAMING_HORSE
    // and the character rides it from its cell. Message 354 on the own
    // horse beside it: SM_HORSE_RIDE. CM_350 (+8 the cell): SM_351 when the
    // character rides and the cell is free and beside it, else result 1.
    // A tamed horse that was not named into the horse list is let go when
    // its rider gets down (the client forgets it then): SM_351 gives it its
    // free kind again and nReleased its id (-1 none), to be tamed anew.
    bool Tame(int nConnection, int nResult, int32_t nFreeKind, int32_t nHorse, int nHorseCell);
    bool HasHorse(int nConnection) const;
    // The character enters on its own listed horse (the client seats it on
    // its first horse of the list when that one is not away): it rides from
    // the start, the horse known by the owner's id; getting down leaves the
    // horse standing beside, not free.
    void EnterRiding(int nConnection);
    bool RideOwnHorse(int nConnection, int32_t nKind, int32_t nHorse);
    struct ReleasedHorse {
        int32_t nHorse = -1;
        int32_t nKind = 0;
        int nCell = 0;
    };
    bool Dismount(int nConnection, int nCell, ReleasedHorse& released);
    // CM_MODE_CHANGE: the mode's flag switches and ModeChange goes out;
    // mode 6 only for an operator, mode 3 not within 180 s of a fight
    // against a player.
    bool ModeChange(int nConnection, int nMode, bool bOperator, uint64_t qwNowMs);
    // Uniting (ZoneUnite.cpp). CM_322 on a bot marked unites: SM_325 (the
    // bot the host) to the connection and its watchers; on an unmarked bot
    // the refusal -1, -1. On another connection's character: SM_323 to it,
    // and its CM_324 (+8 1 accept, +12 the asker) answers both with SM_325
    // (it the host) or the refusal. CM_326 parts the pair with SM_327 at the
    // host's cell. CM_456 (+8 kind, +9 value) goes back as SM_456 to the
    // connection and its watchers.
    bool AskUnite(int nConnection, int32_t nTarget);
    bool AnswerUnite(int nConnection, bool bAccept, int32_t nAsker);
    bool LeaveUnite(int nConnection);
    bool LinkMode(int nConnection, uint8_t byKind, uint8_t byValue);
    // A fight between the connection's character and a player.
    void NoteFight(int nConnection, uint64_t qwNowMs);
    // The refusal every taming gets ("tameresult <1..6>"), 0 none.
    int TameResult() const { return m_nTameResult; }
    // The unique id of the connection's character once it arrived, -1 before.
    int32_t OwnUnique(int nConnection) const {
        const auto it = m_Views.find(nConnection);
        return it == m_Views.end() || !it->second.bArrived ? -1 : it->second.record.nUnique;
    }
    // The result of the friend search ("friendsearch <0..255>"), 1 unless given.
    int FriendSearchResult() const { return m_nFriendSearch; }
    // Where the connection's character stands once it arrived.
    bool Where(int nConnection, int& nMap, int& nCell) const {
        const auto it = m_Views.find(nConnection);
        if (it == m_Views.end() || !it->second.bArrived)
            return false;
        nMap = it->second.nMap;
        nCell = it->second.nCell;
        return true;
    }

    // A bot of the connection's zone that has not left (its name, job and
    // cell), null when none has the id.
    const Bot* FindBotOf(int nConnection, int32_t nUnique);
    const Bot* FindBotNamed(int nConnection, const std::string& strName);

    // The SM_260 of a record or a bot standing on a cell (164 bytes).
    static std::vector<uint8_t> ArrivalOf(const CharacterRecord& record, int nCell);
    // Sends the arrival (SM_260), then the value check of that player
    // (SM_423: unique id, cell, level) that the client answers with CM_424.
    bool SendArrival(int nConnection, std::vector<uint8_t> arrival);
    std::vector<uint8_t> ArrivalOf(const Bot& bot) const;

private:
    struct View {
        int nMap = -1;
        int nCell = 0;
        bool bEntered = false;
        bool bArrived = false;
        CharacterRecord record{};
        uint64_t qwStartMs = 0;
        uint64_t qwNextWalkMs = 0;
        uint64_t qwNextBotChatMs = 0;
        size_t nBotChat = 0; // lines said so far
        size_t nNextStep = 0;
        std::vector<Bot> bots;   // this connection's copy of the zone's bots
        std::set<int32_t> known; // bots and connections' characters it was told about
        // The character's horse: none, ridden or standing at its cell.
        bool bHorse = false;
        bool bMounted = false;
        int32_t nHorseKind = 0;
        int32_t nHorseFreeKind = 0; // the kind it had before it was tamed
        int32_t nHorseId = 0;
        int nHorseCell = 0;
        bool bListedHorse = false; // a horse of the horse list: it stays when its rider gets down
        uint8_t modeFlags[256] = {};
        uint64_t qwLastFightMs = 0;
        bool bFought = false;
        // The unite: the partner's id and whether this character hosts it;
        // the asker of a waiting request (-1 none).
        int32_t nUnitedWith = -1;
        bool bUniteHost = false;
        int32_t nUniteAsker = -1;
    };
    // The connection whose arrived character has the id, -1 none.
    int ConnectionOf(int32_t nUnique) const;
    // Once to both connections and to every one that knows either character.
    bool SendToPair(int nFirst, int nSecond, const std::vector<uint8_t>& msg, const char* pszName);
    // Sends to the connection and to those who know its character.
    bool SendToWatchers(int nConnection, const View& v, std::vector<uint8_t>& msg, const char* pszName);
    static bool IsBeside(int nWidth, int nCellA, int nCellB);
    bool RunRideStep(int nConnection, View& v, Bot& bot, const Step& step);

    bool IsNear(const View& v, int nCell, int nCells) const;
    bool Send(int nConnection, std::vector<uint8_t> msg, const char* pszName);
    bool RefreshBots(int nConnection, View& v);
    // What v knows of other's character after a change of either.
    void RefreshPair(int nViewer, View& viewer, const View& other);
    bool WalkBot(int nConnection, View& v, Bot& bot);
    // Every kBotChatMs one bot the connection knows says a line (SM_266).
    bool BotChatter(int nConnection, View& v, uint64_t qwNowMs);
    std::string NameOf(const View& v) const;
    bool RunStep(int nConnection, View& v, const Step& step);
    Bot* FindBot(View& v, int32_t nUnique);
    // A blow between two players (SM_345) to every arrived connection on
    // the map that is the attacker's, the target's or knows either.
    bool SendBlow(int nAttackerConnection, int32_t nAttacker, int32_t nTarget, int nMotion, int nDamage,
                  uint8_t byCritical);
    bool RunFightStep(int nConnection, View& v, const Step& step);
    bool RunUniteStep(int nConnection, View& v, const Step& step);
    // A bot's skill use (ZoneSkillUse.cpp): SM_377 to the connection; a
    // leap moves the bot.
    bool RunSkillStep(int nConnection, View& v, const Step& step);
    // The item steps of the bots (ZoneItemSteps.cpp): a "botstep" line's
    // words into a step (false when malformed), and its message.
    static bool IsItemStep(const std::string& word);
    static bool ParseItemStep(const std::vector<std::string>& w, Step& step);
    bool RunItemStep(int nConnection, const Bot& bot, const Step& step);

    SendTo m_SendTo;
    int m_nMap = 1;
    int m_nWidth = 64;
    int m_nWalkMs = 1500;
    int m_nTameResult = 0;
    int m_nRefusedSkill = -1; // "skillrefused <code>": answered with outcome 1
    int m_nFriendSearch = 1;
    std::set<int> m_Blocked;
    std::vector<Bot> m_Bots;
    std::vector<Step> m_Steps;
    std::map<int, View> m_Views;
    bool m_bOldHitAnswer = false;   // playerhits old358
    bool m_bBotsStrikeBack = false; // playerhits strikeback
    std::map<int, int> m_BlowCount; // the blows on players of each connection
};
