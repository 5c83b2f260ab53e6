/*
 * Runs a login server and a zone server for a test client in a single thread, on two loopback
 * listeners. Run loops over waiting, reading clock steps, accepting, then receiving and ticking
 * the connections. Bytes go from Receive through a connection's framer to HandleLogin or
 * HandleZone, which answer through Send; a false result travels back up to Run, which takes the
 * connection out of the helpers and closes it. A login connection goes through account check,
 * server choice and character select, and the selected id left in m_SelectedCharacters is what
 * admits the client's separate zone connection. Open has to succeed before Run is called.
 */
#include "TestServer.h"

#include "CharacterRecords.h"
#include "ServerGroups.h"

#include "net/Md5.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// One row gives a message type, its whole length in bytes and the name for the log. The
// constructor copies the lengths into the size tables the framers work with, so a wrong length
// here would shift the cutting of the messages behind it.
struct KnownType {
    uint16_t wType;
    int32_t nSize;
    const char* pszName;
};

// What the client sends to each server.
constexpr KnownType kLoginTypes[] = {
    {LCP_Account_Check, 100, "LCP_Account_Check"},
    {LCM_GROUPSERV_SELECT, 12, "LCM_GROUPSERV_SELECT"},
    {LCM_CHARACTER_SELECT, 16, "LCM_CHARACTER_SELECT"},
    {LCM_CHARACTER_CREATE, 28, "LCM_CHARACTER_CREATE"},
    {132, 24, "CM_132"},
    {136, 8, "CM_136"},
};
// A new zone message needs a row here as well as a case in HandleZone. A type the framer finds no
// size for makes Receive refuse the connection before the switch sees it.
constexpr KnownType kZoneTypes[] = {
    {CM_LOGINZONE, 12, "CM_LOGINZONE"},
    {CM_CLIENT_SYSTEM_INFO, 180, "ClientSystemInfo"},
    {CM_432, 776, "CM_432"},
    {CM_442, 12, "CM_442"},
    {CM_444, 12, "CM_444"},
    {CM_CHAT_NORMAL, 72, "CM_CHAT_NORMAL"},
    {CM_CHAT_WHISPER, 88, "CM_CHAT_WHISPER"},
    {CM_CHAT_SHOUT, 76, "CM_CHAT_SHOUT"},
    {CM_CHAT_PARTY, 72, "CM_CHAT_PARTY"},
    {CM_CHAT_GUILD, 72, "CM_CHAT_GUILD"},
    {CM_TELEPORTER, 16, "CM_TELEPORTER"},
    {CM_WARP_READY, 8, "CM_WARP_READY"},
    {389, 8, "CM_389"},
    {CM_INFO_REQUEST, 20, "CM_INFO_REQUEST"},
    {CM_INPUT_LOG, 92, "CM_400"},
    {CM_MODE_CHANGE, 12, "CM_MODE_CHANGE"},
    {CM_CHAT_NOTICE, 76, "CM_CHAT_NOTICE"},
    {430, 8, "CM_NORMAL_LOGOUT"},
    {CM_271, 20, "CM_271"},
    {332, 16, "CM_332"},
    {434, 12, "CP_Quest"},
    {364, 20, "CM_364"},
    {401, 8, "CM_401"},
    {413, 20, "CM_413"},
    {CM_CHANGE_NAME, 28, "CM_CHANGE_NAME"},
    {449, 20, "CM_449"},
    {256, 16, "CM_256"},
    {392, 12, "CM_392"},
    {150, 28, "CM_150"},
    {337, 16, "CM_337"},
    {287, 24, "CM_287"},
    {308, 24, "CM_308"},
    {319, 16, "CM_319"},
    {284, 20, "CM_284"},
    {282, 20, "CM_282"},
    {448, 12, "CM_448"},
    {435, 92, "CM_435"},
    {436, 432, "SM_PRIVATESHOP"},
    {352, 156, "CM_352"},
    {353, 24, "CM_353"},
    {445, 16, "CP_Item_Billing"},
    {376, 24, "CM_376"},
    {437, 20, "CM_437"},
    {456, 12, "CM_456"},
    {322, 12, "CM_322"},
    {324, 16, "CM_324"},
    {326, 8, "CM_326"},
    {455, 20, "CM_455"},
    {418, 108, "CM_418"},
    {423, 20, "CM_423"},
    {424, 20, "CM_424"},
    {293, 24, "CM_293"},
    {344, 20, "CM_344"},
    {350, 12, "CM_350"},
    {354, 16, "CM_354"},
    {371, 16, "CM_371"},
    {394, 16, "CM_394"},
    {369, 24, "CM_369"},
    {427, 24, "CM_427"},
    {429, 8, "CM_429"},
    {338, 12, "CM_338"},
    // The requests of the NPC conversation's actions.
    {272, 20, "CM_272"},
    {356, 16, "CM_356"},
    {425, 12, "CM_425"},
    {339, 12, "CM_339"},
    {426, 52, "CM_426"},
    // The NPC shop's purchase.
    {290, 32, "CM_290"},
    // The item windows' requests.
    {280, 28, "CM_280"},
    {379, 28, "CM_379"},
    {299, 20, "CM_299"},
    // The community windows' requests.
    {439, 28, "CM_439"},
    {440, 12, "CM_440"},
    {458, 24, "CM_458"},
    {478, 24, "CM_478"},
    // The mail windows.
    {457, 24, "CM_457"},
    {459, 492, "CM_459"},
    // The character window, the skills and the cash shop.
    {314, 16, "CM_314"},
    {421, 12, "CM_421"},
    {462, 28, "CM_462"},
};

// The names serve the log alone. The table's length is deduced from the argument, so the login and
// the zone table share this linear search.
template <size_t N> const char* NameOf(const KnownType (&types)[N], int type) {
    for (const KnownType& t : types)
        if (t.wType == type)
            return t.pszName;
    // A printable text and not null, because HandleLogin and HandleZone pass the result straight
    // to a %s.
    return "?";
}

// A text field of a received message, cut at the field and terminated.
std::string FieldText(const uint8_t* p, size_t nField) {
    // strnlen stops at the first zero byte or after nField bytes, so a field filled to its last
    // byte without a terminator is taken whole and nothing behind it is read.
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), nField));
}

// Writes four bytes in the host's byte order. memcpy is used because p points into a byte buffer
// that need not be aligned for an int32_t; the caller makes sure that four bytes fit.
void PutInt(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, sizeof(v));
}

// The guilds the server knows: index, name, colour and the version of the
// mark. Guild 7 is the sample characters' own guild; 8 and 9 are worn by
// bots of the zone file (a bot line's "guild <index>").
struct KnownGuild {
    // The key of FindKnownGuild. FillGuildInfo also chooses the notice and the mark's pattern by
    // it.
    int32_t nIndex;
    const char* pszName;
    // Red, green, blue; FillGuildInfo sends it and uses it as the mark's background as well.
    uint8_t colour[3];
    // Sent at offset 152 of the guild record, next to the mark it belongs to.
    int32_t nMarkVersion;
};
// A guild added here gets the centred square of guild 9 as its mark unless FillGuildInfo is given
// a pattern for its index, since the last branch there takes whatever is not 7 or 8.
constexpr KnownGuild kGuilds[] = {
    {7, "은빛칼날", {200, 40, 40}, 2},
    {8, "푸른바다", {40, 80, 220}, 1},
    {9, "초록숲", {40, 190, 60}, 1},
};

// The result points into the constant table and stays valid. Null means the index is not one of
// these guilds; the info request then turns to SendFoundedGuildInfo.
const KnownGuild* FindKnownGuild(int32_t nIndex) {
    for (const KnownGuild& g : kGuilds)
        if (g.nIndex == nIndex)
            return &g;
    return nullptr;
}

// The guild-dungeon list (message 444, 392 bytes): the guild given
// (--dungeon-guild, -1 none) holds the first of the nine dungeons, the
// others are free.
void FillDungeonList(uint8_t (&msg)[392], int32_t nHolder) {
    // The caller's buffer is an uninitialised local, so the gaps between the fields are zero only
    // through this.
    std::memset(msg, 0, sizeof(msg));
    // The type goes out low byte first: 444 is 0x01BC, so the bytes are 188 and 1.
    msg[0] = static_cast<uint8_t>(444 & 0xFF);
    msg[1] = static_cast<uint8_t>(444 >> 8);
    std::memcpy(msg + 9, kDungeonRates, sizeof(kDungeonRates));
    for (int k = 0; k < 9; ++k) {
        // Dungeon 0 gets the holder and the other eight get -1. The nine numbers fill offsets 20
        // to 55, which is why the name can start at 56. A holder of -1 leaves all nine free.
        const int32_t nGuild = k == 0 ? nHolder : -1;
        std::memcpy(msg + 20 + 4 * k, &nGuild, sizeof(nGuild));
    }
    // Eight letters are copied without their terminator; the zeros from the memset end the text.
    // With no holder the name stays empty.
    if (nHolder >= 0)
        std::memcpy(msg + 56, "Fortress", 8);
}

// A guild's record with its 16 x 16 mark (red, green, blue planes): guild 7
// a white cross on red with a gold border, 8 a white diagonal on blue, 9 a
// yellow square on green.
void FillGuildInfo(uint8_t (&msg)[928], const KnownGuild& guild) {
    // HandleZone passes the same static buffer for each request. Without the clearing, the notice
    // of guild 7 would still stand in the record of guild 8 asked for next.
    std::memset(msg, 0, sizeof(msg));
    msg[0] = static_cast<uint8_t>(259 & 0xFF);
    msg[1] = static_cast<uint8_t>(259 >> 8);
    PutInt(msg + 8, guild.nIndex);
    const std::string name = plat::Cp949FromUtf8(guild.pszName);
    // The name field covers offsets 12 to 23. Four Korean syllables take 8 bytes in CP949, so the
    // names of the table leave zeros behind them; a name of 12 bytes or more would fill the field
    // with no terminator.
    std::memcpy(msg + 12, name.data(), std::min<size_t>(name.size(), 12));
    if (guild.nIndex == 7) {
        const std::string notice = plat::Cp949FromUtf8("길드 공지: 토요일 저녁 모임");
        // The limit of 127 keeps offset 151 zero, so the notice is terminated even at full length
        // and cannot run into the number at 152.
        std::memcpy(msg + 24, notice.data(), std::min<size_t>(notice.size(), 127));
    }
    PutInt(msg + 152, guild.nMarkVersion);
    msg[156] = guild.colour[0]; // red, green, blue
    msg[157] = guild.colour[1];
    msg[158] = guild.colour[2];
    // Three planes of 256 bytes from offset 160 end exactly at 928, the size of the message.
    uint8_t* planes = msg + 160;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int i = y * 16 + x;
            uint8_t rgb[3] = {guild.colour[0], guild.colour[1], guild.colour[2]};
            if (guild.nIndex == 7) {
                // The border is tested before the cross, so where the two meet, as at x 7, y 0,
                // the pixel is gold and not white.
                const bool bBorder = x == 0 || y == 0 || x == 15 || y == 15;
                const bool bCross = x == 7 || x == 8 || y == 7 || y == 8;
                rgb[0] = bBorder ? 230 : bCross ? 255 : 180;
                rgb[1] = bBorder ? 180 : bCross ? 255 : 20;
                rgb[2] = bBorder ? 40 : bCross ? 255 : 20;
            } else if (guild.nIndex == 8 ? (x == y || x == y + 1) : (x >= 4 && x < 12 && y >= 4 && y < 12)) {
                // For guild 8 the diagonal is two pixels wide: row 5 sets x 5 and 6, row 15 only x
                // 15. The square of guild 9 covers 4 to 11 both ways, 8 x 8 pixels, and its blue
                // of 0 makes it yellow. Other pixels keep the guild's colour.
                rgb[0] = 255;
                rgb[1] = 255;
                rgb[2] = guild.nIndex == 8 ? 255 : 0;
            }
            // The colours of a pixel lie 256 bytes apart: x 3, y 2 gives i = 35, so its red is at
            // 35, its green at 291 and its blue at 547 of the planes.
            planes[i] = rgb[0];
            planes[256 + i] = rgb[1];
            planes[512 + i] = rgb[2];
        }
    }
}

// The same number stands as a literal in kZoneTypes, which gives the message its size; the two
// have to agree.
constexpr int kCM_NORMAL_LOGOUT = 430;

// The timed steps are looked at every tick; the stepped clock starts at a
// time that is not 0 (0 stands for "not yet" in the zone's records) and
// waits on its lines, looking at the stop flag every so often.
constexpr int kTickMs = 5;
// Run subtracts this start when it prints the clock, so the printed time counts from 0.
constexpr uint64_t kSteppedStartMs = 1000000;
constexpr int kSteppedWaitMs = 100;

// Login-error codes: an unknown account or a wrong password; a second factor asked.
constexpr int kErrorBadLogin = 171;
constexpr int kErrorSecondFactor = 177;

} // namespace

// The state of one accepted socket. A client's login and zone connections are two separate objects
// that do not know each other. m_Connections holds them through unique_ptr, so a reference to one
// stays valid while the vector grows, until Run erases it after closing.
struct CTestServer::Connection {
    // pSizes has to be the size table of the same side as bIsZone, since Receive later picks the
    // handler by bZone and the framer cuts the messages by pSizes.
    Connection(int nId, plat::SocketHandle socket, bool bIsZone, const int32_t* pSizes,
               const CStreamCipher& cipher)
        : id(nId), s(socket), bZone(bIsZone), framer(pSizes, cipher) {}

    // Counted up over both listeners, so it is unique in one server object. The zone helpers keep
    // their state under this number, not under a pointer.
    int id;
    plat::SocketHandle s;
    bool bZone;
    CMessageFramer framer;
    // Send stamps this number into the header and then raises it, so the count starts at 0 on each
    // connection.
    uint32_t dwSendSeq = 0;
    // On a zone connection CM_LOGINZONE sets it. Null means not logged in yet, and the handlers
    // test it before they use the account or the character.
    TestAccount* pAccount = nullptr; // after a good account check
    bool bSecondFactorAsked = false; // the second factor was asked on this connection
    // AcceptAccount sets it and the next server choice clears it, so later requests for the list
    // do not send the storage again.
    bool bStorageDue = false;        // the storage pages follow the next character list
    int nServerGroup = -1;           // the LCM_GROUPSERV_SELECT choice, -1 none
    bool bWarpSent = false;          // the configured warp went out on this zone connection
    // CM_WARP_READY starts it and AskInputLog moves it on.
    uint64_t qwInputLogDue = 0;      // when message 400 asks for the input log next, 0 never
    int32_t nCharacter = 0;          // the zone connection's character
    // Run clears it when a connection ends and erases the object after its loop; lookups in
    // between skip the entry by this flag.
    bool bOpen = true;
};

// Connection is defined in this source file and not in the header, so code that sees just the
// header reads its fields through this and the next two accessors.
int CTestServer::IdOf(const Connection& c) {
    return c.id;
}

int32_t CTestServer::CharacterOf(const Connection& c) {
    return c.nCharacter;
}

TestAccount* CTestServer::AccountOf(const Connection& c) {
    return c.pAccount;
}

// The account test leaves out connections that have not logged in, whose nCharacter is still 0.
// Null means the character is not in the zone. The pointer is good only until Run erases closed
// connections, so keep the character's id and not the pointer.
CTestServer::Connection* CTestServer::ZoneConnectionOf(int32_t nCharacter) {
    for (auto& c : m_Connections)
        if (c->bOpen && c->bZone && c->pAccount != nullptr && c->nCharacter == nCharacter)
            return c.get();
    return nullptr;
}

// The players and the horse rules get a callback that sends by connection number, which keeps them
// free of Connection and the sockets. The callbacks hold this, so the server must stay at its
// address.
CTestServer::CTestServer(const CServerSettings& settings, CTestAccounts& accounts)
    : m_Settings(settings), m_Cipher(settings), m_Accounts(accounts),
      m_ZonePlayers([this](int nConnection, std::vector<uint8_t>& msg, const char* pszName) {
          return SendToConnection(nConnection, msg, pszName);
      }),
      m_HorseRules([this](int nConnection, std::vector<uint8_t>& msg, const char* pszName) {
          return SendToConnection(nConnection, msg, pszName);
      }) {
    // The tables are indexed by message type and must be filled before AcceptFrom hands them to a
    // framer.
    for (const KnownType& t : kLoginTypes)
        m_LoginSizes[t.wType] = t.nSize;
    for (const KnownType& t : kZoneTypes)
        m_ZoneSizes[t.wType] = t.nSize;
}

// Closes whatever Open managed to open, also after an Open that failed halfway. The connections
// still present are closed without the leaving steps of Run, so no partner or party is told.
CTestServer::~CTestServer() {
    for (auto& c : m_Connections)
        plat::CloseSocket(c->s);
    plat::CloseSocket(m_LoginListener);
    plat::CloseSocket(m_ZoneListener);
    if (m_pRecord != nullptr)
        std::fclose(m_pRecord);
}

// Works in the order options, data files, listeners, record file, and stops at the first failure
// with the reason in error. What was opened before the failure stays in the members for the
// destructor to close.
bool CTestServer::Open(const Options& options, std::string& error) {
    m_nWarpMap = options.nWarpMap;
    m_bOneGroup = options.bOneGroup;
    m_nInputLogEveryMs = options.nInputLogEveryMs;
    m_nLogoutDelayMs = options.nLogoutDelayMs;
    m_nDungeonGuild = options.nDungeonGuild;
    m_nWarpCell = options.nWarpCell;
    m_nClockFd = options.nClockFd;
    // Stepped time moves only through lines read from the clock descriptor, so without one the
    // option is dropped and the normal clock stays in use.
    m_bSteppedClock = options.bSteppedClock && options.nClockFd != -1;
    m_qwSteppedMs = kSteppedStartMs;
    if (!options.strGameDir.empty()) {
        std::string why;
        // Missing game data is not fatal: the server starts without prices and the reason is
        // printed.
        if (!m_GameData.Load(options.strGameDir, why))
            std::printf("testserver: no prices: %s\n", why.c_str());
    }
    // Every change of a character's money is logged with the new amount.
    m_ZoneItems.m_OnMoneyChanged = [](int32_t nCharacter, uint32_t dwMoney) {
        std::printf("testserver: money of %d is %u\n", nCharacter, dwMoney);
        std::fflush(stdout);
    };
    // The chain stops at the first part that fails to load, so error holds that part's message.
    // Without a zone path none of these loaders is called.
    if (!options.strZonePath.empty() &&
        (!m_ZoneNpcs.Load(options.strZonePath, error) || !m_ZonePlayers.Load(options.strZonePath, error) ||
         !m_ZoneHorses.Load(options.strZonePath, error) || !m_HorseRules.Load(options.strZonePath, error) ||
         !LoadDrops(options.strZonePath, error) || !LoadCommunity(options.strZonePath, error) ||
         !m_ZoneServices.Load(options.strZonePath, error)))
        return false;
    // Both listeners are bound to the loopback address, the same one that LSM_LOGIN_OK later tells
    // the client for the zone.
    uint32_t loopback = 0;
    plat::ParseDottedIPv4("127.0.0.1", &loopback);
    int err = 0;
    m_LoginListener = plat::ListenTcp(loopback, options.wLoginPort, &m_wLoginPort, &err);
    if (m_LoginListener == plat::kInvalidSocket) {
        error =
            "cannot listen on login port " + std::to_string(options.wLoginPort) + ": " + std::strerror(err);
        return false;
    }
    // m_wZonePort is filled by the listen call, and LSM_LOGIN_OK sends that value, not the option.
    m_ZoneListener = plat::ListenTcp(loopback, options.wZonePort, &m_wZonePort, &err);
    if (m_ZoneListener == plat::kInvalidSocket) {
        error = "cannot listen on zone port " + std::to_string(options.wZonePort) + ": " + std::strerror(err);
        return false;
    }
    if (!options.strRecordPath.empty()) {
        // Mode w empties an existing record, so the file covers one run.
        m_pRecord = std::fopen(options.strRecordPath.c_str(), "w");
        if (m_pRecord == nullptr) {
            error = "cannot write " + options.strRecordPath;
            return false;
        }
    }
    return true;
}

// Formats the text once and writes it twice. vsnprintf cuts it at 511 characters, so a long text
// is shortened and does not overrun the buffer.
void CTestServer::Log(const Connection& c, const char* pszFormat, ...) {
    char text[512];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(text, sizeof(text), pszFormat, args);
    va_end(args);
    std::printf("testserver: %s %d %s\n", c.bZone ? "zone" : "login", c.id, text);
    std::fflush(stdout);
    if (m_pRecord != nullptr) {
        // The record leaves out the connection number and the prefix that standard output gets, so
        // its lines do not change with the order in which connections were accepted.
        std::fprintf(m_pRecord, "%s %s\n", c.bZone ? "zone" : "login", text);
        std::fflush(m_pRecord);
    }
}

// One pass waits, reads the clock, accepts, and then serves each open connection with a receive
// followed by its timed work. The stop flag is looked at once a pass, so stopping can take as long
// as the wait and the handlers of one pass.
void CTestServer::Run(const std::atomic<bool>& stop) {
    while (!stop.load()) {
        WaitForInput();
        // Read before the ticks, so the timed work of this pass sees the new time.
        const bool bClockMoved = ReadClockSteps();
        AcceptFrom(m_LoginListener, false);
        AcceptFrom(m_ZoneListener, true);
        for (auto& c : m_Connections) {
            // The chain ends at the first false: a failed receive skips the ticks, and a failed
            // tick skips the ones behind it. Login connections are only received from. Any false
            // leads to the closing steps below.
            if (c->bOpen &&
                (!Receive(*c) || (c->bZone && (!m_ZoneNpcs.Tick(c->id, NpcClockMs(), NpcSender(*c)) ||
                                               !m_ZonePlayers.Tick(c->id, NpcClockMs()) || !AskInputLog(*c) ||
                                               !m_ZoneHorses.Tick(c->id, NpcClockMs(), NpcSender(*c)) ||
                                               !m_HorseRules.Tick(c->id, NpcClockMs()) ||
                                               !m_ZoneDrops.Tick(c->id, NpcClockMs()) ||
                                               !m_ZoneCommunity.Tick(c->id, NpcClockMs()))))) {
                // The helpers' state is kept by connection number, so it has to be dropped here;
                // nothing else removes it when a client goes away.
                m_ZoneNpcs.Forget(c->id);
                m_AmmunitionDurability.erase(c->id);
                m_ZoneHorses.Forget(c->id);
                m_HorseRules.Leave(c->id);
                m_ZoneDrops.Forget(c->id);
                m_ServiceItems.erase(c->id);
                m_ZoneCommunity.Forget(c->id);
                // Done while the connection still counts as open and its character number is
                // known, as the partner has to be told who left.
                if (c->bZone && c->pAccount != nullptr)
                    EndTradeOfLeaver(*c);
                // From here on SendToConnection, BroadcastToZone and ZoneConnectionOf pass over
                // this connection, so messages sent through them while the party and the players
                // are updated reach only the others. The socket is closed after that.
                c->bOpen = false;
                if (c->bZone && c->pAccount != nullptr)
                    LeaveParty(c->nCharacter);
                m_ZonePlayers.Leave(c->id);
                plat::CloseSocket(c->s);
                Log(*c, "closed");
            }
        }
        // Erased after the loop, because removing an entry inside it would invalidate the
        // iteration over m_Connections.
        std::erase_if(m_Connections, [](const std::unique_ptr<Connection>& c) { return !c->bOpen; });
        // Printed after the ticks, so whoever reads this line knows that the connections have had
        // their pass at the new time. After a first "advance 500" it says 500 ms.
        if (bClockMoved) {
            std::printf("testserver: clock %llu ms\n",
                        static_cast<unsigned long long>(m_qwSteppedMs - kSteppedStartMs));
            std::fflush(stdout);
        }
    }
}

// Serves as a sleep that input can cut short. The result of poll is not used, since Run then tries
// the listeners and every open connection anyway. The list is built anew on each pass because
// connections come and go.
void CTestServer::WaitForInput() {
    std::vector<pollfd> fds;
    fds.push_back({m_LoginListener, POLLIN, 0});
    fds.push_back({m_ZoneListener, POLLIN, 0});
    for (const auto& c : m_Connections)
        fds.push_back({c->s, POLLIN, 0});
    // Included so that a clock line ends the wait at once.
    if (m_nClockFd != -1)
        fds.push_back({m_nClockFd, POLLIN, 0});
    // The stepped clock's steps come only with its lines or a message.
    ::poll(fds.data(), fds.size(), m_bSteppedClock ? kSteppedWaitMs : kTickMs);
}

// Reads what is waiting on the clock descriptor, carries out its complete lines and tells whether
// the time moved. Besides "advance N" the lines can change items, boosters, trades, shops and
// services or send a shout.
bool CTestServer::ReadClockSteps() {
    if (m_nClockFd == -1)
        return false;
    bool bMoved = false;
    for (;;) {
        // A poll with timeout 0 before each read keeps the read from blocking. POLLHUP is let
        // through as well, so that the read can see the end of the input and close the descriptor
        // below.
        pollfd p = {m_nClockFd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0)
            return bMoved;
        char buffer[256];
        const ssize_t n = ::read(m_nClockFd, buffer, sizeof(buffer));
        if (n <= 0) {
            // The writer is gone: the clock stays where it is.
            ::close(m_nClockFd);
            // With -1 the descriptor is left out of later waits and this method returns early.
            // Time that was moved by lines read before the end is still reported.
            m_nClockFd = -1;
            return bMoved;
        }
        // A read can end in the middle of a line. The rest waits here for the next call: "advance
        // 2" followed by "50\n" is carried out once, as 250.
        m_ClockLine.append(buffer, static_cast<size_t>(n));
        for (size_t end = m_ClockLine.find('\n'); end != std::string::npos; end = m_ClockLine.find('\n')) {
            const std::string line = m_ClockLine.substr(0, end);
            // Removed before the line is carried out, so the search in the loop header finds the
            // next line and the loop ends when no newline is left.
            m_ClockLine.erase(0, end + 1);
            unsigned long long ms = 0;
            // sscanf does not count %n in its result, so textAt is tested separately. "shout 2 Hi"
            // gives scope 2 and textAt 8, the index of the H.
            int scope = 0, textAt = 0;
            if (std::sscanf(line.c_str(), "advance %llu", &ms) == 1) {
                // Steps add up within one call: "advance 100" and "advance 50" move the clock by
                // 150 before the ticks run once. To have the ticks see both times, wait for the
                // clock line of the first step before sending the second.
                m_qwSteppedMs += ms;
                bMoved = true;
            } else if (ItemLine(line) || BoosterLine(line) || TradeLine(line) || ShopLine(line) ||
                       TradeStartLine(line) || PrivateShopLine(line) || m_ZoneServices.SetFromLine(line)) {
            } else if (std::sscanf(line.c_str(), "shout %d %n", &scope, &textAt) == 1 && textAt > 0) {
                // A shout of the server: "shout SCOPE TEXT" (UTF-8).
                m_ZonePlayers.ServerShout(scope,
                                          plat::Cp949FromUtf8(line.substr(static_cast<size_t>(textAt))));
                std::printf("testserver: shout %d sent\n", scope);
                std::fflush(stdout);
            } else {
                // Reached when no handler recognised the line. It goes to standard error, and the
                // lines behind it are still carried out.
                std::fprintf(stderr, "testserver: clock line \"%s\" ignored\n", line.c_str());
            }
        }
    }
}

// Takes connections until the listener has none left. An accept error ends the loop in the same
// way, and the next pass tries again.
void CTestServer::AcceptFrom(plat::SocketHandle listener, bool bZone) {
    for (;;) {
        int err = 0;
        plat::SocketHandle s = plat::AcceptTcp(listener, &err);
        if (s == plat::kInvalidSocket)
            return;
        auto c = std::make_unique<Connection>(m_nNextConnection++, s, bZone,
                                              bZone ? m_ZoneSizes : m_LoginSizes, m_Cipher);
        // Logged before the move below, after which c is empty.
        Log(*c, "connected");
        m_Connections.push_back(std::move(c));
    }
}

// Reads once, cuts the bytes into messages and hands each complete one to the handler of its side.
// False means that the connection has to be closed, be it for the peer's end, an error, an unknown
// type or a handler's refusal.
bool CTestServer::Receive(Connection& c) {
    int err = 0;
    const long n = plat::ReceiveSome(c.s, c.framer.ReceiveSpace(),
                                     static_cast<size_t>(c.framer.ReceiveSpaceSize()), &err);
    if (n == -2)
        return true; // nothing waiting
    if (n == 0) {
        Log(c, "peer closed");
        return false;
    }
    if (n < 0) {
        Log(c, "receive error %d", err);
        return false;
    }
    // One read can bring several messages. After a handler has returned false, the rest of them
    // are dropped, so nothing more is handled for a connection about to close.
    bool bKeep = true;
    const bool bFramed = c.framer.Append(static_cast<int>(n), [&](const uint8_t* p, int len) {
        if (bKeep)
            bKeep = c.bZone ? HandleZone(c, p, len) : HandleLogin(c, p, len);
    });
    if (!bFramed) {
        Log(c, "refused: message type %d has no size here", c.framer.BadType());
        return false;
    }
    return bKeep;
}

// Stamps the header and encodes the message in the caller's buffer, which is therefore no longer
// readable afterwards and must not be sent a second time. A caller who needs the message again
// keeps a copy, as BroadcastToZone does.
bool CTestServer::Send(Connection& c, void* pMsg, int nLength, const char* pszName) {
    MsgHeader header;
    std::memcpy(&header, pMsg, sizeof(header));
    header.wReserved = 0;
    // Taken from the receiving connection, and written before the encoding, which covers the
    // finished message.
    header.dwSeq = c.dwSendSeq++;
    std::memcpy(pMsg, &header, sizeof(header));
    Log(c, "send %s", pszName);
    m_Cipher.Encode(pMsg, nLength);
    const uint8_t* p = static_cast<const uint8_t*>(pMsg);
    int left = nLength;
    // A socket may take just part of the message, so p and left move on by what was sent until
    // nothing remains.
    while (left > 0) {
        int err = 0;
        const long n = plat::SendSome(c.s, p, static_cast<size_t>(left), &err);
        if (n > 0) {
            p += n;
            left -= static_cast<int>(n);
        } else if (n == -2) {
            // The socket's buffer is full. The wait holds up the whole server, as there is one
            // thread; each further wait gets the full limit again, so a slow client that keeps
            // reading is not cut off.
            if (plat::WaitForSocket(c.s, true, nullptr, 1000) == 0) {
                Log(c, "send timed out");
                return false;
            }
        } else {
            Log(c, "send error %d", err);
            // Part of the message may already be on its way, so the stream cannot be continued;
            // the false has to reach Run, which closes the connection.
            return false;
        }
    }
    return true;
}

// The sending end of the callbacks given to the players and the horse rules. False means either a
// failed send or that no open zone connection has this number. msg is encoded in place, as in
// Send.
bool CTestServer::SendToConnection(int nConnection, std::vector<uint8_t>& msg, const char* pszName) {
    for (auto& c : m_Connections) {
        if (c->id == nConnection && c->bOpen && c->bZone)
            return Send(*c, msg.data(), static_cast<int>(msg.size()), pszName);
    }
    return false;
}

// Sends to the characters logged into the zone, except pExcept; null leaves nobody out. False says
// that at least one send failed, not which one.
bool CTestServer::BroadcastToZone(const std::vector<uint8_t>& msg, const char* pszName,
                                  const Connection* pExcept) {
    bool bAll = true;
    for (auto& c : m_Connections) {
        if (!c->bOpen || !c->bZone || c->pAccount == nullptr || c.get() == pExcept)
            continue;
        // Each receiver needs a fresh copy, since Send writes the connection's own sequence number
        // into it and encodes it.
        std::vector<uint8_t> copy = msg;
        // Send stands on the left of the &&, so the remaining connections are still served after
        // one has failed.
        bAll = Send(*c, copy.data(), static_cast<int>(copy.size()), pszName) && bAll;
    }
    return bAll;
}

// Answers one complete message of the login side. True keeps the connection, and an error answer
// such as a wrong password returns true too if it could be sent; false is for steps out of order
// and failed sends.
bool CTestServer::HandleLogin(Connection& c, const uint8_t* pMsg, int /*nLength*/) {
    // The type is two bytes, low byte first: 0x0B and 0x01 give 267.
    const int type = pMsg[0] | pMsg[1] << 8;
    Log(c, "recv %s", NameOf(kLoginTypes, type));
    switch (type) {
    case LCP_Account_Check: {
        AccountCheckMsg check;
        std::memcpy(&check, pMsg, sizeof(check));
        const std::string id =
            FieldText(reinterpret_cast<const uint8_t*>(check.szUserId), sizeof(check.szUserId));
        const std::string password =
            FieldText(reinterpret_cast<const uint8_t*>(check.szPassword), sizeof(check.szPassword));
        const int version = check.nClientVersion;
        const int32_t mark = check.nCheckMark;
        // The id, password, version and mark have been copied out by now; from here on the struct
        // holds zeros.
        std::memset(&check, 0, sizeof(check));
        // Once the second factor was asked, the mark field carries the code and the password field
        // the digest of the password. This has to stand before the test of the mark, which would
        // refuse a code as unknown. A message that does not match goes on to the ordinary check.
        if (c.bSecondFactorAsked) {
            TestAccount* coded = m_Accounts.Find(id);
            if (coded != nullptr && coded->bSecondFactor && password == PasswordDigest(coded->strPassword))
                return AnswerSecondFactorCode(c, *coded, mark, version);
        }
        if (mark != m_Settings.nAccountCheckFirst && mark != m_Settings.nAccountCheckRelogin) {
            Log(c, "refused: the account check carries an unknown mark");
            return false;
        }
        TestAccount* account = m_Accounts.Find(id);
        // An unknown account and a wrong password get the same code, and the connection stays open
        // for another try.
        if (account == nullptr || account->strPassword != password) {
            Log(c, "account %s refused (version %d)", id.c_str(), version);
            uint8_t error[160] = {};
            error[0] = static_cast<uint8_t>(LSM_LOGIN_ERROR);
            PutInt(error + 8, kErrorBadLogin);
            return Send(c, error, sizeof(error), "LSM_LOGIN_ERROR");
        }
        if (account->bSecondFactor && !c.bSecondFactorAsked) {
            // The next account check on this connection can then be read as the answer with the
            // code.
            c.bSecondFactorAsked = true;
            Log(c, "account %s: second factor asked", id.c_str());
            uint8_t error[160] = {};
            error[0] = static_cast<uint8_t>(LSM_LOGIN_ERROR);
            PutInt(error + 8, kErrorSecondFactor);
            return Send(c, error, sizeof(error), "LSM_LOGIN_ERROR");
        }
        return AcceptAccount(c, *account, version);
    }
    case LCM_GROUPSERV_SELECT:
        if (c.pAccount == nullptr) {
            Log(c, "refused: server choice before the account check");
            return false;
        }
        // Kept for LCM_CHARACTER_SELECT, which has to name the same server.
        c.nServerGroup = pMsg[8] | pMsg[9] << 8;
        // The horses first: each select character looks up its horse as
        // its record arrives.
        if (!SendAccountHorses(c) || !SendAccountCharacters(c))
            return false;
        // The storage goes out after the characters, once for each accepted account check. When
        // the client asks for the list again after making a character, it is not repeated.
        if (c.bStorageDue) {
            c.bStorageDue = false;
            return SendStorage(c);
        }
        return true;
    case LCM_CHARACTER_SELECT: {
        int32_t id;
        std::memcpy(&id, pMsg + 8, sizeof(id));
        const TestCharacter* character = nullptr;
        // The lookup also yields the character's owner. An unknown character and one of another
        // account both differ from c.pAccount and are refused alike.
        if (c.pAccount == nullptr || m_Accounts.FindByCharacter(id, &character) != c.pAccount) {
            Log(c, "refused: character %d is not of this account", id);
            return false;
        }
        // The message has one byte for the server, so just the low byte of the choice is compared.
        // A choice still at -1 is refused first.
        if (c.nServerGroup < 0 || pMsg[12] != (c.nServerGroup & 0xFF)) {
            Log(c, "refused: character select for server %d, chosen %d", pMsg[12], c.nServerGroup);
            return false;
        }
        // The link to the zone side: CM_LOGINZONE admits a character only if its id is found in
        // this list.
        m_SelectedCharacters.push_back(id);
        uint8_t ok[32] = {};
        ok[0] = static_cast<uint8_t>(LSM_LOGIN_OK);
        // Nine characters without the terminator; the zeros of the array end the text.
        std::memcpy(ok + 8, "127.0.0.1", 9);
        PutInt(ok + 24, m_wZonePort);
        return Send(c, ok, sizeof(ok), "LSM_LOGIN_OK");
    }
    case LCM_CHARACTER_CREATE:
        return CreateCharacter(c, pMsg);
    case CM_132:
        return DeleteCharacter(c, pMsg);
    default:
        return true;
    }
}

// Sends one message for each character, with the total number in each, or a single message with
// count 0 for an account without characters. c.pAccount must be set.
bool CTestServer::SendAccountCharacters(Connection& c) {
    const auto& characters = c.pAccount->characters;
    static uint8_t info[2664];
    if (characters.empty()) {
        std::memset(info, 0, sizeof(info));
        info[0] = static_cast<uint8_t>(LSM_CHARACTER_INFO);
        return Send(c, info, sizeof(info), "LSM_CHARACTER_INFO");
    }
    for (const TestCharacter& ch : characters) {
        // Needed on each turn, as Send has left the previous message encoded in this buffer.
        std::memset(info, 0, sizeof(info));
        info[0] = static_cast<uint8_t>(LSM_CHARACTER_INFO);
        PutInt(info + 8, static_cast<int32_t>(characters.size()));
        // The base record comes first, then the items and quests write their parts into it; it is
        // copied into the message only when all of them are done.
        CharacterRecord record = BuildCharacterRecord(ch);
        m_ZoneItems.FillRecord(ch, record);
        std::vector<CZoneQuests::StartQuest> start;
        for (const TestCharacter::StartQuest& q : ch.quests)
            start.push_back({q.wNumber, q.byState, q.byCount});
        // Seed has to come before FillRecord, so that the record can show the quests the character
        // starts with.
        m_ZoneQuests.Seed(ch.nId, start);
        m_ZoneQuests.FillRecord(ch.nId, record.byQuest);
        std::memcpy(info + 16, &record, sizeof(record));
        if (!Send(c, info, sizeof(info), "LSM_CHARACTER_INFO"))
            return false;
    }
    return true;
}

// Collects the ids of all characters of the account and asks for their horses in one call, then
// sends the messages in the order given. c.pAccount must be set.
bool CTestServer::SendAccountHorses(Connection& c) {
    std::vector<int32_t> owners;
    for (const TestCharacter& ch : c.pAccount->characters)
        owners.push_back(ch.nId);
    for (std::vector<uint8_t>& m : m_ZoneHorses.LoadMessages(owners))
        if (!Send(c, m.data(), static_cast<int>(m.size()), "LSM_HORSE_LOAD"))
            return false;
    return true;
}

bool CTestServer::SendStorage(Connection& c) {
    // Four pages of 97 entries of 12 bytes (serial, item code, durability,
    // upgrade, nibbles, cell; cell 255 empty), then the stored money.
    constexpr int kEntries = CZoneItems::kStorageEntries, kEntrySize = 12,
                  kMoneyAt = 8 + kEntries * kEntrySize;
    // The pages are copied as raw memory, so the item struct must match the 12 bytes of an entry.
    // 97 entries take 1164 bytes, which puts the money at 1172 and makes the message 1176 bytes
    // long.
    static_assert(sizeof(PackedItem) == kEntrySize);
    const CZoneItems::Storage& storage = m_ZoneItems.StorageOf(*c.pAccount);
    uint8_t page[kMoneyAt + 4];
    for (int p = 0; p < CZoneItems::kStoragePages; ++p) {
        std::memset(page, 0, sizeof(page));
        page[0] = static_cast<uint8_t>(LSM_CHARACTER_STORAGE);
        std::memcpy(page + 8, storage.pages[p], sizeof(storage.pages[p]));
        // The same amount is repeated on each of the pages.
        PutInt(page + kMoneyAt, static_cast<int32_t>(storage.dwMoney));
        if (!Send(c, page, sizeof(page), "LSM_CHARACTER_STORAGE"))
            return false;
    }
    return true;
}

// Answers one complete message of the zone side; false closes the connection. Before CM_LOGINZONE
// has set the account, many cases do nothing and return true, so an early message does not end the
// connection.
bool CTestServer::HandleZone(Connection& c, const uint8_t* pMsg, int /*nLength*/) {
    const int type = pMsg[0] | pMsg[1] << 8;
    Log(c, "recv %s", NameOf(kZoneTypes, type));
    // Types 287 and 308 are offered to the drops first. If TakeDrop does not claim the message, it
    // goes on to the switch, where 287 has its own case and 308 falls to the default.
    if (bool bTaken = false; c.pAccount != nullptr && (type == 287 || type == 308)) {
        if (!TakeDrop(c, c.id, type, pMsg, bTaken))
            return false;
        if (bTaken)
            return true;
    }
    switch (type) {
    case CM_LOGINZONE: {
        int32_t id;
        std::memcpy(&id, pMsg + 8, sizeof(id));
        const TestCharacter* character = nullptr;
        TestAccount* account = m_Accounts.FindByCharacter(id, &character);
        if (account == nullptr || character == nullptr) {
            Log(c, "refused: no character %d", id);
            return false;
        }
        // The character must have been selected on a login connection of this server before.
        const auto selected = std::find(m_SelectedCharacters.begin(), m_SelectedCharacters.end(), id);
        if (selected == m_SelectedCharacters.end()) {
            Log(c, "refused: character %d was not selected at the login server", id);
            return false;
        }
        // One selection admits one zone login; a second login needs a new selection.
        m_SelectedCharacters.erase(selected);
        c.pAccount = account;
        c.nCharacter = id;
        Log(c, "character %d enters the zone", id);
        CharacterRecord record = BuildCharacterRecord(*character);
        m_ZoneItems.FillRecord(*character, record);
        const int32_t position = record.nPosition;
        // The position packs map and cell as map * 10000000 + cell: 120045678 is map 12, cell
        // 45678.
        m_ZoneNpcs.SetPosition(c.id, position / 10000000, position % 10000000);
        m_ZoneNpcs.SetCharacter(c.id, id);
        m_ZonePlayers.Enter(c.id, record, position / 10000000, position % 10000000);
        // The client seats the character on its first listed horse unless
        // that one is away (state 2 or more): so does the zone.
        for (const CZoneHorses::Horse& h : m_ZoneHorses.Horses())
            if (h.nOwner == id) {
                // States 20 to 254 count by their remainder: 41 becomes 1 and the character rides,
                // 22 becomes 2 and it does not. 19 and 255 are taken as they are.
                const int state = h.nState >= 20 && h.nState <= 254 ? h.nState % 20 : h.nState;
                if (state <= 1)
                    m_ZonePlayers.EnterRiding(c.id);
                // Only the owner's first horse decides, even if a later one would be at hand.
                break;
            }
        EnterHorseRules(c.id, id, record);
        m_ZoneQuests.Enter(id, character->nLevel);
        uint8_t enter[12] = {};
        enter[0] = static_cast<uint8_t>(SM_LOGINZONE & 0xFF);
        enter[1] = static_cast<uint8_t>(SM_LOGINZONE >> 8);
        // The confirmation goes out first, and the status messages follow only if it could be
        // sent.
        return Send(c, enter, sizeof(enter), "SM_LOGINZONE") && SendZoneStatus(c, *character);
    }
    case CM_CLIENT_SYSTEM_INFO:
        Log(c, "adapter \"%s\"", FieldText(pMsg + 20, 128).c_str());
        return true;
    case CM_WARP_READY:
        if (c.pAccount != nullptr && m_nInputLogEveryMs > 0 && c.qwInputLogDue == 0)
            c.qwInputLogDue = NpcClockMs() + static_cast<uint64_t>(m_nInputLogEveryMs);
        // The NPCs are handled before the other players, then the horses, quests, mail and
        // friends. A failed send anywhere ends the arrival and the connection.
        if (c.pAccount != nullptr && (!m_ZoneNpcs.Arrive(c.id, NpcClockMs(), NpcSender(c)) ||
                                      !m_ZonePlayers.Arrive(c.id, NpcClockMs())))
            return false;
        if (c.pAccount != nullptr) {
            m_ZoneHorses.Arrive(c.id, c.nCharacter, NpcClockMs());
            if (!m_HorseRules.Arrive(c.id, NpcClockMs()))
                return false;
        }
        if (c.pAccount != nullptr && !ArriveForQuests(c, c.id))
            return false;
        if (c.pAccount != nullptr && (!ArriveForMail(c) || !ArriveForFriends(c)))
            return false;
        // The configured warp follows the first arrival of a zone login.
        if (c.pAccount == nullptr || m_nWarpMap < 0 || c.bWarpSent)
            return true;
        // Set before sending. The client reports an arrival again after a warp, and without this
        // mark that arrival would set off the same warp once more.
        c.bWarpSent = true;
        return SendWarp(c, m_nWarpMap, m_nWarpCell);
    case kCM_NORMAL_LOGOUT: {
        // The logout is confirmed (at once, or after the delay asked for);
        // the client closes the connection.
        std::vector<uint8_t> kill(8, 0);
        kill[0] = static_cast<uint8_t>(SM_KILL_CLIENT & 0xFF);
        kill[1] = static_cast<uint8_t>(SM_KILL_CLIENT >> 8);
        // The delayed answer waits in the queue of m_ZoneCommunity, which Run ticks, so the server
        // goes on serving the others meanwhile. With the stepped clock it needs clock lines to
        // fall due.
        if (m_nLogoutDelayMs > 0) {
            Log(c, "logout answered in %d ms", m_nLogoutDelayMs);
            m_ZoneCommunity.Queue(c.id, NpcClockMs() + static_cast<uint64_t>(m_nLogoutDelayMs), kill,
                                  "SM_KILL_CLIENT");
            return true;
        }
        return Send(c, kill.data(), static_cast<int>(kill.size()), "SM_KILL_CLIENT");
    }
    case CM_INFO_REQUEST: {
        // Kind 4 asks for a guild the client does not know, kind 3 for one
        // it knows (with the version of the mark it holds).
        int32_t index;
        std::memcpy(&index, pMsg + 12, sizeof(index));
        const uint8_t kind = pMsg[8];
        Log(c, "info request kind %u for %d", kind, index);
        // Kinds 1 and 2 are answered by the NPCs, kind 0 by the players, 3 and 4 by the guilds.
        // Other kinds get no answer.
        if (c.pAccount != nullptr && (kind == 1 || kind == 2))
            return m_ZoneNpcs.Answer(c.id, index, NpcSender(c));
        if (c.pAccount != nullptr && kind == 0)
            return HandlePlayerMessage(c.id, CM_INFO_REQUEST, pMsg);
        const KnownGuild* guild = FindKnownGuild(index);
        // A guild outside the fixed table may be one founded in the running zone, so it is passed
        // on and not dropped.
        if (c.pAccount != nullptr && (kind == 3 || kind == 4) && guild == nullptr)
            return SendFoundedGuildInfo(c, index);
        if (c.pAccount == nullptr || (kind != 3 && kind != 4) || guild == nullptr)
            return true;
        static uint8_t info[928];
        FillGuildInfo(info, *guild);
        return Send(c, info, sizeof(info), "SM_259");
    }
    case CM_444: {
        if (c.pAccount == nullptr)
            return true;
        uint8_t list[392];
        FillDungeonList(list, m_nDungeonGuild);
        return Send(c, list, sizeof(list), "SM_444");
    }
    case 256: {
        int32_t destination = 0;
        std::memcpy(&destination, pMsg + 8, sizeof(destination));
        Log(c, "move to cell %d", destination);
        return c.pAccount == nullptr || HandlePlayerMessage(c.id, type, pMsg);
    }
    case 266:
    case 267:
    case 268:
    case 269:
    case 270:
    case 392:
        return c.pAccount == nullptr || HandlePlayerMessage(c.id, type, pMsg);
    case CM_INPUT_LOG: {
        // Five records a part: x, y, code, time; empty records are not logged.
        int32_t part = 0;
        std::memcpy(&part, pMsg + 8, sizeof(part));
        for (int r = 0; r < 5; ++r) {
            int32_t rec[4];
            // The records are 16 bytes long from offset 12, so the fifth ends at 92, the size
            // kZoneTypes gives this message.
            std::memcpy(rec, pMsg + 12 + 16 * r, sizeof(rec));
            if (rec[2] != 0)
                Log(c, "input log %d.%d: %d,%d code %d", part, r, rec[0], rec[1], rec[2]);
        }
        return true;
    }
    case CM_MODE_CHANGE:
        Log(c, "mode change %u", pMsg[8]);
        return c.pAccount == nullptr ||
               m_ZonePlayers.ModeChange(c.id, pMsg[8], c.pAccount->bOperator, NpcClockMs());
    case 293:
    case 344:
    case 350:
    case 354:
    case 371:
    case 376:
    case 394:
        if (c.pAccount == nullptr)
            return true;
        if (!HandleAttackForQuests(c, c.id, c.nCharacter, type, pMsg))
            return false;
        // Types 293, 344 and 376 are followed by the fight values; 350, 354, 371 and 394 end after
        // the quest step.
        return (type != 293 && type != 344 && type != 376) || SendFightValues(c);
    case 424: {
        int32_t id, a, b;
        std::memcpy(&id, pMsg + 8, sizeof(id));
        std::memcpy(&a, pMsg + 12, sizeof(a));
        std::memcpy(&b, pMsg + 16, sizeof(b));
        Log(c, "value check answer for %d: %d %d", id, a, b);
        return true;
    }
    case 287:
        return c.pAccount == nullptr || LogPickUp(c, pMsg);
    case 434:
    case 364:
        return c.pAccount == nullptr || HandleQuestMessage(c, c.nCharacter, type, pMsg);
    case 282:
    case 280:
    case 379:
    case 299:
    case 271:
        return c.pAccount == nullptr || HandleItemWindow(c, type, pMsg);
    case 284:
    case 448:
        return c.pAccount == nullptr || HandleItemRequest(c, type, pMsg);
    case 445:
        return c.pAccount == nullptr || HandleBilling(c, pMsg);
    case 449: // kind 0 is the dungeon form of the NPC actions, the rest the item service
        if (c.pAccount != nullptr && pMsg[8] == 0)
            return HandleNpcService(c, type, pMsg);
        return c.pAccount == nullptr || HandleItemService(c, pMsg);
    case 369:
    case 427:
    case 429:
    case 319:
        // Kind 128 learns a skill at the NPC, 282 starts the automatic play.
        if (type == 319 && c.pAccount != nullptr) {
            // Read as full numbers, because 282 does not fit the single byte the booster tests
            // below look at: its low byte is 26.
            int32_t kind = 0, value = 0;
            std::memcpy(&kind, pMsg + 8, sizeof(kind));
            std::memcpy(&value, pMsg + 12, sizeof(value));
            if (kind == 128 || kind == 282) {
                Log(c, "CM_319 kind %d value %d", kind, value);
                return true;
            }
        }
        // Kinds 2 and 3 name an inventory consumable, else a filled booster slot;
        // kinds 0 and 1 (keys 1 and 2, the automatic play) booster slot 0 or 1.
        if (type == 319 && c.pAccount != nullptr && (pMsg[8] == 2 || pMsg[8] == 3) &&
            !HoldsConsumable(c, pMsg) && m_ZoneItems.HasBooster(CharacterOf(c), pMsg[8] - 2))
            return UseBooster(c, pMsg[8] - 2);
        // The upper three bytes must be zero, or a kind such as 256, whose low byte is 0, would be
        // taken for booster slot 0. What no booster claims goes on to HandleHorseRequest.
        if (type == 319 && c.pAccount != nullptr && pMsg[8] <= 1 && pMsg[9] == 0 && pMsg[10] == 0 &&
            pMsg[11] == 0 && m_ZoneItems.HasBooster(CharacterOf(c), pMsg[8]))
            return UseBooster(c, pMsg[8]);
        return c.pAccount == nullptr || HandleHorseRequest(c, type, pMsg);
    case 338:
        return c.pAccount == nullptr || HandleHorseRequest(c, type, pMsg);
    case 150:
        return c.pAccount == nullptr || OnCodeRequest(c, pMsg);
    case 337:
        return c.pAccount == nullptr || OnRepairRequest(c, pMsg);
    case 322:
    case 324:
    case 326:
    case 456: {
        int32_t id = 0;
        std::memcpy(&id, pMsg + (type == 322 ? 8 : 12), sizeof(id));
        if (type == 322 || type == 324)
            Log(c, "unite %s %d%s", type == 322 ? "request to" : "answer to", id,
                type == 324 ? (pMsg[8] == 1 ? " accepted" : " refused") : "");
        else if (type == 326)
            Log(c, "unite ends");
        if (c.pAccount == nullptr)
            return true;
        if (type == 322)
            return m_ZonePlayers.AskUnite(c.id, id);
        if (type == 324)
            return m_ZonePlayers.AnswerUnite(c.id, pMsg[8] == 1, id);
        if (type == 326)
            return m_ZonePlayers.LeaveUnite(c.id);
        return m_ZonePlayers.LinkMode(c.id, pMsg[8], pMsg[9]);
    }
    case 290:
        return c.pAccount == nullptr || BuyFromShop(c, pMsg);
    case 314:
    case 421:
    case 462:
        return c.pAccount == nullptr || HandleBarRequest(c, type, pMsg);
    case 436:
        return c.pAccount == nullptr || OpenPrivateShop(c, pMsg);
    case 437:
        return c.pAccount == nullptr || PrivateShopConnect(c, pMsg);
    case 332:
    case 439:
    case 440:
    case 458:
    case 478:
        return HandleCommunity(c, type, pMsg);
    case 418:
    case 423:
    case CM_CHAT_NOTICE: {
        if (c.pAccount == nullptr)
            return true;
        // Type 423 serves both chat commands and item gifts; the gifts have to be picked out
        // before the text is read as a command.
        if (type == 423 && IsItemGift(pMsg))
            return GiveItem(c, pMsg);
        // The zone connection keeps only the character's id, so the name is looked up in the
        // account. It stays empty if the account no longer holds that character.
        std::string own;
        for (const TestCharacter& ch : c.pAccount->characters)
            if (ch.nId == c.nCharacter)
                own = ch.strName;
        return HandleChatCommand(c, own, type, pMsg);
    }
    case 272:
    case 273:
    case 356:
    case 425:
    case 339:
        return c.pAccount == nullptr || HandleNpcService(c, type, pMsg);
    case 413:
        return c.pAccount == nullptr || HandleItemWindow(c, type, pMsg);
    case 457:
    case 459:
        return c.pAccount == nullptr || HandleMail(c, type, pMsg);
    case 426:
        // Kinds 0..3 come from the upgrade windows, the others from the NPC service.
        if (c.pAccount != nullptr && pMsg[8] <= 3)
            return AnswerUpgrade(c, pMsg);
        return c.pAccount == nullptr || HandleNpcService(c, type, pMsg);
    case 435:
        return c.pAccount == nullptr || AnswerCharm(c, pMsg);
    case 352:
    case 353:
    case CM_432:
        return HandleGuild(c, type, pMsg);
    case 455: {
        // The NPC search: where the NPCs of the kind at +16 stand.
        int32_t kind;
        std::memcpy(&kind, pMsg + 16, sizeof(kind));
        Log(c, "npc search for kind %d", kind);
        return c.pAccount == nullptr || m_ZoneNpcs.Locate(c.id, kind, NpcSender(c));
    }
    default:
        return true;
    }
}

// Called on each pass of Run for a zone connection. It returns true when nothing is due, since
// false would close the connection.
bool CTestServer::AskInputLog(Connection& c) {
    if (c.qwInputLogDue == 0 || NpcClockMs() < c.qwInputLogDue)
        return true;
    // Counted from now and not from the missed time: with 1000 ms, a request due at 5000 and seen
    // at 5003 is followed by one at 6003. Late passes therefore do not cause a burst of requests.
    c.qwInputLogDue = NpcClockMs() + static_cast<uint64_t>(m_nInputLogEveryMs);
    uint8_t ask[12] = {static_cast<uint8_t>(CM_INPUT_LOG & 0xFF), static_cast<uint8_t>(CM_INPUT_LOG >> 8)};
    return Send(c, ask, sizeof(ask), "SM_400");
}

// Moves the character in the server's own records and tells the client. The client's CM_WARP_READY
// then runs the arrival steps for the new place.
bool CTestServer::SendWarp(Connection& c, int nMap, int nCell) {
    uint8_t warp[36] = {};
    warp[0] = static_cast<uint8_t>(SM_WARP & 0xFF);
    warp[1] = static_cast<uint8_t>(SM_WARP >> 8);
    PutInt(warp + 16, nMap);
    PutInt(warp + 20, nCell);
    warp[28] = 1; // accepted
    Log(c, "warp to map %d cell %d", nMap, nCell);
    // Both helpers keep their own position and have to be set together, before the client's
    // arrival is handled.
    m_ZoneNpcs.SetPosition(c.id, nMap, nCell);
    m_ZonePlayers.SetPosition(c.id, nMap, nCell);
    return Send(c, warp, sizeof(warp), "SM_WARP");
}

// The way to warp for code that knows just the connection's number. False means that no open zone
// connection has it or that the send failed.
bool CTestServer::WarpConnection(int nConnection, int nMap, int nCell) {
    for (auto& c : m_Connections)
        if (c->id == nConnection && c->bOpen && c->bZone)
            return SendWarp(*c, nMap, nCell);
    return false;
}

// Sends the start values after a zone login as messages 318, 311, 316 and 317, then the bar
// status, and stops at the first failed send.
bool CTestServer::SendZoneStatus(Connection& c, const TestCharacter& character) {
    // Values grow with the level: the seven status values, health and mana.
    const int level = character.nLevel;
    // At level 10 this gives 200 health and 100 mana. Messages 318 and 311 both carry these values
    // and should agree.
    const int32_t health = 100 + 10 * level, mana = 50 + 5 * level;
    const auto typed = [](uint8_t* msg, uint16_t type) {
        msg[0] = static_cast<uint8_t>(type & 0xFF);
        msg[1] = static_cast<uint8_t>(type >> 8);
    };

    uint8_t status[64] = {};
    typed(status, 318);
    for (int i = 0; i < 7; ++i) {
        const uint16_t value = Sm318StatusValue(i, level);
        std::memcpy(status + 8 + 2 * i, &value, sizeof(value));
    }
    // Here mana stands before health, while message 311 below has health first.
    PutInt(status + 36, mana);
    PutInt(status + 44, health);
    if (!Send(c, status, sizeof(status), "SM_318"))
        return false;

    uint8_t gauges[20] = {};
    typed(gauges, 311);
    PutInt(gauges + 8, character.nId);
    PutInt(gauges + 12, health);
    PutInt(gauges + 16, mana);
    if (!Send(c, gauges, sizeof(gauges), "SM_311"))
        return false;

    uint8_t progress[24] = {};
    typed(progress, 316);
    const int64_t experience = StartProgress(level);
    // Eight bytes at offset 16, which fill the message to its end.
    std::memcpy(progress + 16, &experience, sizeof(experience));
    if (!Send(c, progress, sizeof(progress), "SM_316"))
        return false;

    // No points yet: the client shows a line only for a rise.
    uint8_t points[12] = {};
    typed(points, 317);
    return Send(c, points, sizeof(points), "SM_317") && SendBarStatus(c);
}

// The login server's answers to the account check with a second factor, the
// server list, and the creation and deletion of characters.

namespace {

// Login-error codes of these steps.
constexpr int32_t kErrorRecreateList = 15; // a character was made: ask for the list again
// Sent for every refused creation, whatever the reason; the reason itself is written to the log
// alone.
constexpr int32_t kErrorNameRefused = 139;
// Answers a deletion whose character is not in the account of this connection.
constexpr int32_t kErrorNotYours = 140;
// Reports a success: the client learns of a finished deletion through the login-error message too.
constexpr int32_t kErrorDeleted = 141;
constexpr int32_t kErrorWrongCode = 178;

void PutLoginInt(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, sizeof(v));
}

// The creatable classes and their body choices.
bool IsCreatableKind(int32_t nKind) {
    // Job, body and a third value take one byte each from the lowest up: 0x0001011E is job 30,
    // body 1, third 1, which is accepted.
    const int job = nKind & 0xFF, body = nKind >> 8 & 0xFF, third = nKind >> 16 & 0xFF;
    // Refuses a value with anything in the highest byte, negative ones included.
    if ((nKind >> 24) != 0)
        return false;
    switch (job) {
    case 0:
        return body <= 1 && third == 0;
    case 30:
        return body <= 1 && third == 1;
    case 4:
        return body == 0 && third == 0;
    default:
        return false;
    }
}

// Hair colour 0..9, hair style 0..5 and face 0..3 in 5-bit fields.
bool IsCreatableStyle(int32_t nStyle) {
    // The first test refuses any bit above the three fields. 0x2483 is colour 9, style 4 and face
    // 3 and passes; 0x2484 has face 4 and does not.
    return (nStyle & ~0x7FFF) == 0 && (nStyle >> 10 & 31) <= 9 && (nStyle >> 5 & 31) <= 5 &&
           (nStyle & 31) <= 3;
}

} // namespace

// Gives the text that HandleLogin compares with the password field once the second factor was
// asked. The digest is copied into the string before the global text buffer is cleared, so the
// order of the two lines matters.
std::string PasswordDigest(const std::string& password) {
    Md5 md5;
    const std::string digest = md5.Digest(password.data(), static_cast<uint32_t>(password.size()));
    std::memset(g_szMd5Text, 0, sizeof(g_szMd5Text));
    return digest;
}

// Returns the result of the send, so a caller that returns it keeps the connection open after the
// error and the client can try again.
bool CTestServer::SendLoginError(Connection& c, int32_t nCode) {
    uint8_t error[160] = {};
    error[0] = static_cast<uint8_t>(LSM_LOGIN_ERROR);
    PutLoginInt(error + 8, nCode);
    return Send(c, error, sizeof(error), "LSM_LOGIN_ERROR");
}

// The common end of the plain login and the one with a code. The account pointer it sets opens the
// server choice and the character requests to this connection, and the server list is the answer
// to the client.
bool CTestServer::AcceptAccount(Connection& c, TestAccount& account, int nVersion) {
    c.pAccount = &account;
    c.bStorageDue = true;
    Log(c, "account %s accepted (version %d)", account.strId.c_str(), nVersion);
    return SendServerGroups(c);
}

// HandleLogin calls this only after the password digest has matched, so just the code is left to
// compare.
bool CTestServer::AnswerSecondFactorCode(Connection& c, TestAccount& account, int32_t nCode, int nVersion) {
    if (nCode != account.nSecondFactorCode) {
        Log(c, "account %s: wrong second-factor code", account.strId.c_str());
        // The next check of this connection asks for the factor again.
        c.bSecondFactorAsked = false;
        return SendLoginError(c, kErrorWrongCode);
    }
    Log(c, "account %s: second-factor code accepted", account.strId.c_str());
    return AcceptAccount(c, account, nVersion);
}

bool CTestServer::SendServerGroups(Connection& c) {
    // With one group only the count at offset 8 changes. The offsets of values and names depend on
    // the number of servers, so nothing has to move, and the other groups' data simply stays in
    // the message.
    std::vector<uint8_t> groups = BuildServerGroupsMessage();
    // One group: the first alone (its rows keep their order on the client).
    if (m_bOneGroup)
        groups[8] = 1;
    return Send(c, groups.data(), static_cast<int>(groups.size()), "LSM_GROUPSERV_INFO");
}

// Checks the request, adds the character to the account and reports the outcome as a login-error
// code. The first check that fails gives the logged reason. Only a creation before the account
// check closes the connection.
bool CTestServer::CreateCharacter(Connection& c, const uint8_t* pMsg) {
    if (c.pAccount == nullptr) {
        Log(c, "refused: character creation before the account check");
        return false;
    }
    CharacterCreateMsg create;
    std::memcpy(&create, pMsg, sizeof(create));
    TestCharacter character;
    // strnlen takes a name that fills its field without a terminator. The bytes are kept as the
    // client sent them, with no conversion.
    character.strName.assign(create.szName, strnlen(create.szName, sizeof(create.szName)));
    const char* pszWhy = nullptr;
    // Tested before the character is added, so an account can reach three characters but not pass
    // that number here.
    if (c.pAccount->characters.size() >= 3)
        pszWhy = "the account has three characters";
    else if (character.strName.empty() || character.strName.find(' ') != std::string::npos)
        pszWhy = "no name";
    else if (m_Accounts.IsNameTaken(character.strName))
        pszWhy = "the name is in use";
    else if (!IsCreatableKind(create.nKindCode) || !IsCreatableStyle(create.nStyle))
        pszWhy = "no such class, body or style";
    if (pszWhy != nullptr) {
        Log(c, "character creation refused: %s", pszWhy);
        return SendLoginError(c, kErrorNameRefused);
    }
    // The id is asked for only after all checks have passed.
    character.nId = m_Accounts.NextCharacterId();
    character.nJob = create.nKindCode & 0xFF;
    // IsCreatableKind has let through bodies 0 and 1 only, so the single bit keeps the whole
    // value.
    character.nBody = create.nKindCode >> 8 & 1;
    character.dwStyle = static_cast<uint32_t>(create.nStyle);
    c.pAccount->characters.push_back(character);
    Log(c, "character %d \"%s\" created (job %d, body %d, style 0x%04X)", character.nId,
        character.strName.c_str(), character.nJob, character.nBody, static_cast<unsigned>(character.dwStyle));
    // The client asks for the list again.
    return SendLoginError(c, kErrorRecreateList);
}

// One message type with several uses, told apart by byKind: 11 is a report that is just logged, 2
// a deletion, and other kinds are logged and ignored.
bool CTestServer::DeleteCharacter(Connection& c, const uint8_t* pMsg) {
    CharacterDeleteMsg request;
    std::memcpy(&request, pMsg, sizeof(request));
    if (c.pAccount == nullptr) {
        Log(c, "refused: character deletion before the account check");
        return false;
    }
    if (request.byKind == 11) {
        // The client's item-serial report: +8 the total, +12 the entries + 1.
        int32_t total;
        std::memcpy(&total, pMsg + 8, sizeof(total));
        Log(c, "CM_132 item serial report total %d entries %u", total, pMsg[12]);
        return true;
    }
    if (request.byKind != 2) {
        Log(c, "CM_132 of kind %d ignored", request.byKind);
        return true;
    }
    auto& characters = c.pAccount->characters;
    // Searched in this account's own list only, so a character of another account cannot be found
    // and gets kErrorNotYours.
    const auto it = std::find_if(characters.begin(), characters.end(),
                                 [&](const TestCharacter& ch) { return ch.nId == request.nCharacterId; });
    if (it == characters.end()) {
        Log(c, "character deletion refused: %d is not of this account", request.nCharacterId);
        return SendLoginError(c, kErrorNotYours);
    }
    characters.erase(it);
    Log(c, "character %d deleted", request.nCharacterId);
    return SendLoginError(c, kErrorDeleted);
}

// Ends a running trade when its character leaves the zone. Run calls it before marking the
// connection closed.
void CTestServer::EndTradeOfLeaver(Connection& c) {
    // Takes the character out of the trade and names the partner; -1 means there was no trade and
    // nobody to tell.
    const int32_t partner = m_ZoneTrade.Leave(c.nCharacter);
    if (partner == -1)
        return;
    // The partner's window closes as for a cancel; the one who left is not told.
    Log(c, "character %d leaves its trade with %d", c.nCharacter, partner);
    SendTradeReply(partner, 5, c.nCharacter, nullptr, 0, 0);
}
