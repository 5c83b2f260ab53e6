// The chat lines of the zone's players and the server's shouts.
#include "ZoneMessage.h"
#include "ZonePlayers.h"

#include "platform/TextEncoding.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds the chat messages of players, bots and the server and hands them to Send. Player text
// arrives in fixed fields read by ChatField, gets the speaker's name in front unless the message
// carries his unique id, and is cut to the outgoing field by PutChatText. Whisper, Shout and
// GroupChat do nothing and return true before the character's arrival. Their false means that the
// sender's own connection did not take its copy; failures towards other players are ignored.
constexpr size_t kChatText = 64;

// Text of a fixed field, which need not be terminated.
std::string ChatField(const uint8_t* p, size_t n) {
    const char* s = reinterpret_cast<const char*>(p);
    return std::string(s, strnlen(s, n));
}

// Puts at most nField - 1 bytes of the text, cut on a character boundary.
void PutChatText(std::vector<uint8_t>& m, size_t nAt, size_t nField, const std::string& text) {
    size_t n = 0;
    while (n < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        // A byte 0x81..0xFE with another byte behind it counts as the lead of a two-byte CP949
        // character, so the pair is copied whole or not at all. With 62 bytes placed in a 64-byte
        // field, a pair would reach 64 > 63 and is left out.
        const size_t len = c >= 0x81 && c <= 0xFE && n + 1 < text.size() ? 2 : 1;
        if (n + len > nField - 1)
            break;
        n += len;
    }
    std::memcpy(m.data() + nAt, text.data(), n);
}

const char* const kBotLines[] = {
    "좋은 아침입니다!",
    "사냥 같이 하실 분?",
    "오늘 날씨가 좋네요.",
    "말 팝니다. 귓속말 주세요.",
};

} // namespace

std::string CZonePlayers::NameOf(const View& v) const {
    return ChatField(reinterpret_cast<const uint8_t*>(v.record.szName), sizeof(v.record.szName));
}

bool CZonePlayers::Whisper(int nConnection, const uint8_t* pText, const uint8_t* pTarget) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    const std::string target = ChatField(pTarget, 16);
    std::vector<uint8_t> m = ZoneMessage(267, 72);
    PutChatText(m, 8, kChatText, NameOf(it->second) + " : " + ChatField(pText, kChatText));
    // A name that matches nobody is not reported: the sender still gets his copy. A whisper to
    // himself arrives once, since the loop skips his connection.
    for (const auto& [otherId, other] : m_Views)
        if (otherId != nConnection && other.bArrived && !target.empty() && NameOf(other) == target)
            Send(otherId, m, "SM_267");
    // The sender reads his own whisper in his chat, as the one he sent it to does.
    return target.empty() || Send(nConnection, m, "SM_267");
}

bool CZonePlayers::Shout(int nConnection, const uint8_t* pText) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    std::vector<uint8_t> m = ZoneMessage(268, 76);
    PutChatText(m, 8, kChatText, NameOf(it->second) + " : " + ChatField(pText, kChatText));
    m[72] = 0; // the channel
    for (const auto& [otherId, other] : m_Views)
        if (otherId != nConnection && other.bArrived)
            Send(otherId, m, "SM_268");
    return Send(nConnection, m, "SM_268");
}

bool CZonePlayers::GroupChat(int nConnection, int nType, const uint8_t* pText) {
    const auto it = m_Views.find(nConnection);
    if (it == m_Views.end() || !it->second.bArrived)
        return true;
    // Type 269 names the speaker by unique id, with the text at 12; any other type becomes a 270
    // with the name inside an 80-byte text. Both go back to the sender alone.
    if (nType == 269) {
        std::vector<uint8_t> m = ZoneMessage(269, 76);
        PutZoneInt(m, 8, it->second.record.nUnique);
        PutChatText(m, 12, kChatText, ChatField(pText, kChatText));
        return Send(nConnection, m, "SM_269");
    }
    std::vector<uint8_t> m = ZoneMessage(270, 88);
    PutChatText(m, 8, 80, NameOf(it->second) + " : " + ChatField(pText, kChatText));
    return Send(nConnection, m, "SM_270");
}

void CZonePlayers::ServerShout(int nScope, const std::string& strText) {
    std::vector<uint8_t> m = ZoneMessage(268, 76);
    PutChatText(m, 8, kChatText, strText);
    // The scope takes the byte right behind the text field (8 + 64 = 72), where a player's shout
    // puts 0.
    m[72] = static_cast<uint8_t>(nScope);
    for (const auto& [id, v] : m_Views)
        if (v.bArrived)
            Send(id, m, "SM_268");
}

bool CZonePlayers::BotChatter(int nConnection, View& v, uint64_t qwNowMs) {
    if (qwNowMs < v.qwNextBotChatMs)
        return true;
    // The timer moves on even when no bot can speak, so the next try waits a full interval.
    v.qwNextBotChatMs = qwNowMs + kBotChatMs;
    std::vector<const Bot*> speakers;
    for (const Bot& bot : v.bots)
        if (!bot.bGone && !bot.bDead && v.known.count(bot.nUnique) != 0)
            speakers.push_back(&bot);
    if (speakers.empty())
        return true;
    const Bot& bot = *speakers[v.nBotChat % speakers.size()];
    const char* line = kBotLines[v.nBotChat % (sizeof(kBotLines) / sizeof(kBotLines[0]))];
    ++v.nBotChat;
    std::vector<uint8_t> m = ZoneMessage(266, 76);
    PutZoneInt(m, 8, bot.nUnique);
    // Converted before the copy, because PutChatText finds character boundaries by CP949 lead
    // bytes.
    PutChatText(m, 12, kChatText, plat::Cp949FromUtf8(line));
    return Send(nConnection, m, "SM_266");
}

bool CZonePlayers::Say(int nConnection, const Bot& bot, const std::string& strText) {
    std::vector<uint8_t> m = ZoneMessage(266, 76);
    PutZoneInt(m, 8, bot.nUnique);
    PutChatText(m, 12, kChatText, strText);
    return Send(nConnection, m, "SM_266");
}
