// The operator's chat commands: requests to the server, local switches and
// the warp words of "Etc\\GmWarpCommand.dat".
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "net/DbcsText.h"
#include "platform/DiskPath.h"
#include "platform/MessageBox.h"
#include "platform/TextEncoding.h"
#include "player/ChatCommandMessages.h"
#include "player/ChatLineWords.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What an operator command reads before its trailing argument.
enum class OpArgs {
    None,
    Name,      // a name at +9
    First,     // a number at +24
    NpcKind,   // an NPC kind at +24: a number, or an NPC's name
    TextWord,  // one word at +44
    MapFirst,  // a number as the map byte at +28, a second at +24
    KindCount, // a number at +24, a count at +40 (at most 30)
    OwnName,   // the own name at +9
    JobName,   // a job name's index at +24
};

// The argument that follows.
enum class OpThen { None, Position, OnOff, Second, OwnPosition, Home };

struct OperatorRow {
    const char* pszKorean; // null: the English word only
    const char* pszEnglish;
    uint8_t bySub;
    OpArgs args;
    OpThen then;
    int32_t nFixedFirst; // +24 of a command without arguments, 0 none
    uint8_t byFixedMap;  // +28 likewise
};

constexpr OperatorRow kOperatorRows[] = {
    {"/소환", "/Summ", 1, OpArgs::Name, OpThen::Position, 0, 0},
    {"/아이템생성", "/itemcreateww", 2, OpArgs::First, OpThen::Position, 0, 0},
    {"/전체대화가능", "/shouta", 3, OpArgs::TextWord, OpThen::None, 0, 0},
    {"/기본재갈", "/baseclose", 4, OpArgs::Name, OpThen::OnOff, 0, 0},
    {"/귓말재갈", "/whisperclose", 5, OpArgs::Name, OpThen::OnOff, 0, 0},
    {"/전체재갈", "/allclose", 6, OpArgs::Name, OpThen::OnOff, 0, 0},
    {"/길드재갈", "/guildclose", 7, OpArgs::Name, OpThen::OnOff, 0, 0},
    {"/파티재갈", "/partyclose", 8, OpArgs::Name, OpThen::OnOff, 0, 0},
    {"/루보", "/ruvocreatemm", 9, OpArgs::Name, OpThen::Second, 0, 0},
    {"/npc소환", "/npcsumm", 10, OpArgs::NpcKind, OpThen::Position, 0, 0},
    {"/로그아웃", "/logout", 11, OpArgs::Name, OpThen::None, 0, 0},
    {"/정보", "/info", 12, OpArgs::Name, OpThen::None, 0, 0},
    {"/어디", "/where", 13, OpArgs::Name, OpThen::None, 0, 0},
    {"/분리", "/split", 14, OpArgs::Name, OpThen::None, 0, 0},
    {"/npc삭제", "/npcdel", 15, OpArgs::MapFirst, OpThen::None, 0, 0},
    {"/투명", "/invis", 16, OpArgs::None, OpThen::None, 0, 0},
    {"/운영자공지", "/gmnotice", 17, OpArgs::None, OpThen::None, 0, 0},
    {"/이동", "/go", 19, OpArgs::Name, OpThen::None, 0, 0},
    {"/경기준비", "/ready", 20, OpArgs::None, OpThen::None, 0, 0},
    {"/출발", "/start", 15, OpArgs::None, OpThen::None, 351, 100},
    {"/n_npc소환", "/n_npcsumm", 21, OpArgs::KindCount, OpThen::Position, 0, 0},
    {nullptr, "/return", 1, OpArgs::OwnName, OpThen::Home, 0, 0},
    {"/캐릭터경험치", nullptr, 22, OpArgs::None, OpThen::Second, 0, 0},
    {"/펫경험치", nullptr, 23, OpArgs::None, OpThen::Second, 0, 0},
    {"/전직", nullptr, 24, OpArgs::JobName, OpThen::None, 0, 0},
    {nullptr, "/qqq", 10, OpArgs::None, OpThen::OwnPosition, 231, 0},
    {nullptr, "/www", 10, OpArgs::None, OpThen::OwnPosition, 292, 0},
    {nullptr, "/eee", 10, OpArgs::None, OpThen::OwnPosition, 293, 0},
};

constexpr int kNameChars = 14;
constexpr int kTextChars = 63;
constexpr int kMaxSummonCount = 30;
constexpr int kJobNames = 52; // jobs 0..51 are looked up by name

// The help lines of "/?"; an empty text is an empty line.
constexpr const char* kHelpLines[] = {
    "/투명",
    "/이동",
    "/소환",
    "/루보",
    "/아이템생성",
    "/npc소환",
    "/n_npc소환",
    "/npc삭제",
    "/어디",
    "/분리",
    "/로그아웃",
    "/귀환",
    "",
    "/딩딩",
    "/타일",
    "/상태확인",
    "",
    "/설명준비",
    "/경기준비",
    "/경기방법",
    "/설명취소",
    "/출발",
    "/얀벨리성",
    "/늑대의숲",
    "/고대인의유적지",
    "/죄수의안식처",
    "/밀실요새",
    "/거미동굴",
    "/붉은계곡",
    "/용병캠프",
    "/악령의격투장",
    "/야수의길",
    "/곡창지대",
    "/무너진광산",
    "/시험의동굴",
    "/안개숲",
    "/생명의동굴",
    "/전사들의무덤",
    "/지하감옥",
    "/잊혀진사원",
    "/외침의동굴",
    "/고대인의탑",
    "/불의검",
    "/대지의방패",
    "/바람의활",
    "/물의지팡이",
    "/혼돈의미궁",
    "/저주의미궁",
    "/제니의칼",
    "/제니의방패",
    "/제니의활",
    "/제니의지팡이",
    "/포트리스",
    "/루드의제단",
    "/피의계곡",
    "/서바이벌경기장",
    "/경기장",
    "/그늘숲",
};

bool IsWord(std::string_view word, const char* pszName) {
    return pszName != nullptr && EqualsIgnoringAsciiCase(word, plat::Cp949Literal(pszName));
}

void PutName(OperatorCommandMsg& msg, std::string_view word) {
    const std::string cut = CutWord(word, kNameChars);
    std::memcpy(msg.szName, cut.data(), cut.size());
}

// The own cell: the world position truncated, then divided by 8 toward zero.
void PutOwnPosition(OperatorCommandMsg& msg) {
    const plat::Matrix4 m = g_Pc.GetPcMatrix(-1);
    msg.byMap = static_cast<uint8_t>(g_Map.m_nLoadedMap);
    const auto cell = [](float f) {
        if (!std::isfinite(f) || f >= 2147483648.0f || f < -2147483648.0f)
            return 0;
        return static_cast<int32_t>(static_cast<int32_t>(f) / 8);
    };
    msg.nX = cell(m.m[3][0]);
    msg.nY = cell(m.m[3][2]);
}

// An NPC kind word: a number as it stands; a word that does not begin like a
// number names the NPC (a name nobody has reads as 0, as text does).
int NpcKindNumber(std::string_view word) {
    const char c = word.empty() ? '\0' : word.front();
    if ((c >= '0' && c <= '9') || c == '-' || c == '+')
        return ChatNumber(word);
    return std::max(g_Player_Manager.FindNpcNumberByName(std::string(word).c_str()), 0);
}

// Fills the message from the words after the command word; false when an
// argument is missing or malformed.
bool FillOperatorCommand(const OperatorRow& row, const ChatLineWords& words, OperatorCommandMsg& msg) {
    msg.bySubCommand = row.bySub;
    msg.nFirst = row.nFixedFirst;
    msg.byMap = row.byFixedMap;
    int n = 1; // the next word
    switch (row.args) {
    case OpArgs::None:
        break;
    case OpArgs::Name:
        if (!words.Has(n))
            return false;
        PutName(msg, words.Word(n++));
        break;
    case OpArgs::First:
        if (!words.Has(n))
            return false;
        msg.nFirst = ChatNumber(words.Word(n++));
        break;
    case OpArgs::NpcKind:
        if (!words.Has(n))
            return false;
        msg.nFirst = NpcKindNumber(words.Word(n++));
        break;
    case OpArgs::TextWord: {
        if (!words.Has(n))
            return false;
        const std::string cut = CutWord(words.Word(n++), kTextChars);
        std::memcpy(msg.szText, cut.data(), cut.size());
        break;
    }
    case OpArgs::MapFirst:
        if (!words.Has(n + 1))
            return false;
        msg.byMap = static_cast<uint8_t>(ChatNumber(words.Word(n++)));
        msg.nFirst = ChatNumber(words.Word(n++));
        break;
    case OpArgs::KindCount:
        if (!words.Has(n + 1))
            return false;
        msg.nFirst = NpcKindNumber(words.Word(n++));
        msg.nSecond = ChatNumber(words.Word(n++));
        if (msg.nSecond > kMaxSummonCount || msg.nSecond < 0)
            msg.nSecond = kMaxSummonCount;
        break;
    case OpArgs::OwnName:
        PutName(msg, std::string_view(g_Pc.m_MyEntry.szName, strnlen(g_Pc.m_MyEntry.szName, 12)));
        break;
    case OpArgs::JobName: {
        if (!words.Has(n))
            return false;
        const std::string_view job = words.Word(n++);
        int nIndex = -1;
        for (int i = 0; i < kJobNames && nIndex == -1; ++i) {
            const char* name = g_InterfaceManager.m_szJobNames[i];
            if (name[0] != '\0' && EqualsIgnoringAsciiCase(job, std::string_view(name, strnlen(name, 31))))
                nIndex = i;
        }
        if (nIndex == -1)
            return false;
        msg.nFirst = nIndex;
        break;
    }
    }
    switch (row.then) {
    case OpThen::None:
        return true;
    case OpThen::Position: {
        if (!words.Has(n))
            return false;
        const std::string_view where = words.Word(n);
        if (where == plat::Cp949Literal("여기") || where == "here") {
            PutOwnPosition(msg);
            return true;
        }
        if (!words.Has(n + 2))
            return false;
        msg.byMap = static_cast<uint8_t>(ChatNumber(where));
        msg.nX = ChatNumber(words.Word(n + 1));
        msg.nY = ChatNumber(words.Word(n + 2));
        return true;
    }
    case OpThen::OnOff:
        if (!words.Has(n))
            return false;
        if (EqualsIgnoringAsciiCase(words.Word(n), "on"))
            msg.nFirst = 1;
        else if (EqualsIgnoringAsciiCase(words.Word(n), "off"))
            msg.nFirst = 0;
        else
            return false;
        return true;
    case OpThen::Second:
        if (!words.Has(n))
            return false;
        msg.nSecond = ChatNumber(words.Word(n));
        return true;
    case OpThen::OwnPosition:
        PutOwnPosition(msg);
        return true;
    case OpThen::Home:
        msg.byMap = 0;
        msg.nX = 66;
        msg.nY = 66;
        return true;
    }
    return false;
}

// The local commands; true when the word was one of them.
bool DoLocalOperatorCommand(std::string_view cmd) {
    RaceRules& rules = g_Pc.m_RaceRules;
    if (IsWord(cmd, "/경기방법")) {
        rules.nStartTime = static_cast<int32_t>(g_dwFrameTime);
        rules.nPage = -1;
    } else if (IsWord(cmd, "/설명취소")) {
        rules.nStartTime = -1;
        rules.nPage = -1;
    } else if (IsWord(cmd, "/설명준비")) {
        g_Pc.ReadRaceRules();
    } else if (IsWord(cmd, "/타일")) {
        // The debug display: the occupancy overlay over the terrain.
        g_Pc.m_bDebugDisplay = g_Pc.m_bDebugDisplay == 0 ? 1 : 0;
    } else if (IsWord(cmd, "/딩딩")) {
        // The text boxes keep no replaced window procedure to give back.
    } else if (IsWord(cmd, "/상태확인")) {
        g_Pc.WritePcLog();
        g_Map.WriteNpcLog();
    } else if (IsWord(cmd, "/?")) {
        for (const char* line : kHelpLines)
            g_ChatManager.AddChatLine(plat::Cp949Literal(line).c_str(), 2);
    } else if (IsWord(cmd, "/chatview")) {
        char text[32];
        std::snprintf(text, sizeof(text), "%d/ %d", CChatManager::kLogSize, g_ChatManager.m_nVisibleLines);
        plat::ShowMessageBox(text, "");
        g_ChatManager.ScrollToEnd();
    } else {
        return false;
    }
    return true;
}

} // namespace

bool CPcManager::DoOperatorCommand(const char* pszLine) {
    if (m_bOperatorMode != 1 || pszLine == nullptr)
        return false;
    const ChatLineWords words(pszLine);
    if (!words.Has(0))
        return false;
    const std::string_view cmd = words.Word(0);
    for (const OperatorRow& row : kOperatorRows) {
        if (!IsWord(cmd, row.pszKorean) && !IsWord(cmd, row.pszEnglish))
            continue;
        OperatorCommandMsg msg = {};
        msg.header.wType = CM_418;
        if (!FillOperatorCommand(row, words, msg))
            return false;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        return true;
    }
    if (DoLocalOperatorCommand(cmd))
        return true;
    const int nWarp = FindWarpCommand(std::string(cmd).c_str());
    if (nWarp == -1)
        return false;
    const WarpCommand& warp = m_WarpCommand[nWarp];
    OperatorCommandMsg msg = {};
    msg.header.wType = CM_418;
    msg.bySubCommand = 1;
    PutName(msg, std::string_view(m_MyEntry.szName, strnlen(m_MyEntry.szName, sizeof(m_MyEntry.szName))));
    msg.byMap = static_cast<uint8_t>(warp.wMap);
    msg.nX = warp.wX;
    msg.nY = warp.wY;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
    return true;
}

int CPcManager::FindWarpCommand(const char* pszWord) const {
    if (pszWord == nullptr || pszWord[0] != '/')
        return -1;
    const char* word = pszWord + 1;
    for (int i = 0; i < kWarpCommands; ++i) {
        const WarpCommand& w = m_WarpCommand[i];
        if (w.wMap == 0 || w.wX == 0)
            return -1;
        if (std::strncmp(w.szWord, word, sizeof(w.szWord)) == 0)
            return i;
    }
    return -1;
}

bool CPcManager::ReadRaceRules() {
    // An unset game folder is the current one (never the file system's root).
    char path[160];
    if (g_App.m_szGameDir[0] != '\0')
        std::snprintf(path, sizeof(path), "%s\\racerule.txt", g_App.m_szGameDir);
    else
        std::snprintf(path, sizeof(path), "racerule.txt");
    std::FILE* f = std::fopen(plat::ResolveDiskPath(path).c_str(), "rb");
    if (f == nullptr)
        return false;
    RaceRules& rules = m_RaceRules;
    std::memset(rules.szLine, 0, sizeof(rules.szLine));
    rules.nLines = 0;
    constexpr int kChars = RaceRules::kLineSize - 1;
    // True (and the end taken) when a line feed or CR LF comes next.
    const auto takeLineEnd = [f](int& c) {
        if (c == '\r') {
            const int next = std::fgetc(f);
            if (next != '\n') {
                std::ungetc(next, f);
                return false;
            }
            c = '\n';
        }
        if (c != '\n')
            return false;
        c = std::fgetc(f);
        return true;
    };
    int c = std::fgetc(f);
    while (c != EOF && rules.nLines < RaceRules::kLines) {
        char* line = rules.szLine[rules.nLines++];
        int n = 0;
        bool bEnded = false;
        while (c != EOF && !(bEnded = takeLineEnd(c))) {
            // A full line goes on in the next one; a two-byte character stays whole.
            const bool bLead = IsDbcsLeadByte(static_cast<uint8_t>(c));
            if (n == kChars || (bLead && n == kChars - 1))
                break;
            line[n++] = static_cast<char>(c);
            c = std::fgetc(f);
            if (bLead && c != EOF && c != '\n' && c != '\r') {
                line[n++] = static_cast<char>(c);
                c = std::fgetc(f);
            }
        }
        // A line that ends just where it is full takes its line end with it.
        if (!bEnded && n == kChars)
            takeLineEnd(c);
    }
    std::fclose(f);
    return true;
}
