// The scenario's party, friend and guild messages.
#include "ZoneCommunity.h"
#include "ZoneFile.h"
#include "ZoneMessage.h"

#include <algorithm>

namespace {

// Turns the zone file's community lines into ready-made messages once, then replays them to each
// connection on its own clock. Load builds the bytes, notes where the character's own id belongs
// and sorts the lines by time. Tick first sends the queued messages that are due, then starts the
// connection's clock when its character has an id and walks the sorted lines with a per-connection
// index. Bind must come before Tick sends anything, since the send callback is called without a
// test.
constexpr int32_t kMaxInt = 0x7FFFFFFF;
constexpr size_t kNameField = 12;
constexpr size_t kGuildRecord = 44;
// The count byte follows the member table: 8 + 50 * 44 = 2208, so the message has room for 50
// records.
constexpr size_t kGuildCountAt = 2208;
// Stands in the count byte in place of a number of members when the line says "none".
constexpr uint8_t kNoGuildCount = 100;

// An id word: "me" (patched in when sent) or a number.
bool ParseCommunityId(const std::string& word, std::vector<uint8_t>& m, size_t at,
                      std::vector<size_t>& ownAt) {
    if (word == "me") {
        // The line is shared by all connections, so just the offset is kept here; Tick writes the
        // id into each connection's copy.
        ownAt.push_back(at);
        return true;
    }
    int32_t id = 0;
    if (!ParseZoneInt(word, -1, kMaxInt, id))
        return false;
    PutZoneInt(m, at, id);
    return true;
}

bool PutCommunityText(std::vector<uint8_t>& m, size_t at, const std::string& text, size_t field) {
    // Text as long as the field is refused too, which leaves at least one byte behind it
    // untouched: a 12-byte name field takes 11 bytes.
    if (text.size() >= field)
        return false;
    std::copy(text.begin(), text.end(), m.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool ParseByte(const std::string& word, std::vector<uint8_t>& m, size_t at) {
    int v = 0;
    if (!ParseZoneInt(word, 0, 255, v))
        return false;
    m[at] = static_cast<uint8_t>(v);
    return true;
}

} // namespace

const std::vector<CZoneCommunity::GuildMember>& CZoneCommunity::SampleGuildMembers() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<GuildMember> members = {
        {"ALDREN", 100, 7101, 1, 1}, {"BRENNA", 90, 7102, 2, 1}, {"CORVIN", 80, 7103, 4, 0},
        {"DALLA", 70, 7104, 5, 1},   {"EMRYS", 0, 7105, 30, 0},
    };
    return members;
}

bool CZoneCommunity::Load(const std::string& path, std::string& error) {
    std::vector<Line> lines;
    const bool bRead =
        ForEachZoneLine(path, error, [&](const std::string& where, const std::vector<std::string>& w) {
            if (w[0] != "community")
                return true;
            Line line;
            // The size test comes first: it guards w[1] and w[2], and keeps the unsigned w.size()
            // - 3 below from wrapping.
            if (w.size() < 3 || !ParseZoneInt(w[1], 0, 3600000, line.nAtMs)) {
                error = where + "community <ms after arrival> <kind> ...";
                return false;
            }
            const std::string& kind = w[2];
            const size_t n = w.size() - 3;
            auto arg = [&](size_t i) -> const std::string& { return w[3 + i]; };
            // Stays false for an unknown kind or a wrong number of words, so those end in the same
            // error as a word that does not parse.
            bool ok = false;
            if (kind == "party333" && n == 4) {
                line.msg = ZoneMessage(333, 28);
                line.strName = "SM_333";
                ok = ParseCommunityId(arg(0), line.msg, 20, line.ownAt) &&
                     PutCommunityText(line.msg, 8, arg(1), kNameField) && ParseByte(arg(2), line.msg, 24) &&
                     ParseByte(arg(3), line.msg, 25);
            } else if (kind == "party334" && n == 2) {
                line.msg = ZoneMessage(334, 16);
                line.strName = "SM_334";
                ok = ParseCommunityId(arg(0), line.msg, 8, line.ownAt) && ParseByte(arg(1), line.msg, 12);
            } else if (kind == "party332" && n == 2) {
                line.msg = ZoneMessage(332, 16);
                line.strName = "SM_332";
                ok = ParseByte(arg(0), line.msg, 8) && ParseCommunityId(arg(1), line.msg, 12, line.ownAt);
            } else if (kind == "friend439" && n == 4) {
                line.msg = ZoneMessage(439, 28);
                line.strName = "SM_439";
                ok = ParseByte(arg(0), line.msg, 24) && PutCommunityText(line.msg, 8, arg(1), kNameField) &&
                     ParseCommunityId(arg(2), line.msg, 20, line.ownAt) && ParseByte(arg(3), line.msg, 25);
            } else if (kind == "friend458" && n == 3) {
                line.msg = ZoneMessage(458, 28);
                line.strName = "SM_458";
                int sub = 0;
                ok = ParseZoneInt(arg(0), 0, kMaxInt, sub) &&
                     PutCommunityText(line.msg, 12, arg(1), kNameField) && ParseByte(arg(2), line.msg, 24);
                // Written even when a word failed; that does no harm, as a line that is not ok is
                // dropped below.
                PutZoneInt(line.msg, 8, sub);
            } else if (kind == "where440" && n == 3) {
                line.msg = ZoneMessage(440, 20);
                line.strName = "SM_440";
                int map = 0, cell = 0;
                ok = ParseByte(arg(0), line.msg, 8) && ParseZoneInt(arg(1), 0, kMaxInt, map) &&
                     ParseZoneInt(arg(2), 0, kMaxInt, cell);
                PutZoneInt(line.msg, 12, map);
                PutZoneInt(line.msg, 16, cell);
            } else if (kind == "guild442" && n == 1) {
                line.msg = ZoneMessage(442, 2212);
                line.strName = "SM_442";
                if (arg(0) == "none") {
                    line.msg[kGuildCountAt] = kNoGuildCount;
                    ok = true;
                } else if (arg(0) == std::to_string(kSampleGuild)) {
                    const auto& members = SampleGuildMembers();
                    for (size_t i = 0; i < members.size(); ++i) {
                        // Records lie back to back behind the 8-byte start: the fifth member (i =
                        // 4) begins at 8 + 4 * 44 = 184.
                        const size_t at = 8 + i * kGuildRecord;
                        PutCommunityText(line.msg, at, members[i].pszName, kNameField);
                        PutZoneInt(line.msg, at + 24, members[i].nGrade);
                        PutZoneInt(line.msg, at + 28, members[i].nUnique);
                        PutZoneInt(line.msg, at + 32, members[i].nJob);
                        PutZoneInt(line.msg, at + 36, members[i].nOnline);
                    }
                    line.msg[kGuildCountAt] = static_cast<uint8_t>(members.size());
                    ok = true;
                }
            } else if (kind == "guild443" && (n == 3 || n == 4)) {
                line.msg = ZoneMessage(443, 36);
                line.strName = "SM_443";
                int guild = 0;
                ok = ParseZoneInt(arg(0), -1, kMaxInt, guild) &&
                     ParseCommunityId(arg(1), line.msg, 12, line.ownAt) && ParseByte(arg(2), line.msg, 32) &&
                     (n == 3 || PutCommunityText(line.msg, 16, arg(3), 16));
                PutZoneInt(line.msg, 8, guild);
            }
            if (!ok) {
                error = where + "community <ms> party333|party334|party332|friend439|friend458|where440|"
                                "guild442|guild443 with its words (see ZoneCommunity.h)";
                return false;
            }
            lines.push_back(std::move(line));
            return true;
        });
    if (!bRead)
        return false;
    // Tick stops at the first line that is not due, so the times must ascend. The stable sort
    // keeps lines of the same millisecond in file order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.nAtMs < b.nAtMs; });
    // Replaced after the whole file was read, so a failed load leaves the former lines in place.
    m_Lines = std::move(lines);
    return true;
}

void CZoneCommunity::Queue(int nConnection, uint64_t qwDueMs, std::vector<uint8_t> msg, const char* pszName) {
    // Appended without sorting, as Tick looks at every entry. The name is kept as a bare pointer
    // and must outlive the wait; a string literal does.
    m_Queued[nConnection].push_back({qwDueMs, std::move(msg), pszName});
}

bool CZoneCommunity::Tick(int nConnection, uint64_t qwNowMs) {
    // Queued messages do not wait for the arrival: they go out even while the connection has no
    // character id.
    if (auto q = m_Queued.find(nConnection); q != m_Queued.end()) {
        // The due ones leave the queue before they are sent.
        std::vector<Queued> due, later;
        for (Queued& m : q->second)
            (m.qwDueMs > qwNowMs ? later : due).push_back(std::move(m));
        q->second = std::move(later);
        // Walks a local list, so a Queue call made during a send cannot disturb the loop.
        for (Queued& m : due)
            if (!m_SendTo(nConnection, m.msg, m.pszName))
                return false;
    }
    const int32_t own = m_OwnId ? m_OwnId(nConnection) : -1;
    View& v = m_Views[nConnection];
    if (own == -1) {
        // Clears the clock and the index, so the next arrival plays the scenario from its first
        // line again.
        v = View{};
        return true;
    }
    if (!v.bArrived) {
        v.bArrived = true;
        v.qwStartMs = qwNowMs;
    }
    for (; v.nNext < m_Lines.size(); ++v.nNext) {
        const Line& line = m_Lines[v.nNext];
        // Due at the exact millisecond too: with a start of 5000 and a line at 2000, it goes out
        // from 7000 on.
        if (v.qwStartMs + static_cast<uint64_t>(line.nAtMs) > qwNowMs)
            break;
        std::vector<uint8_t> m = line.msg;
        for (size_t at : line.ownAt)
            PutZoneInt(m, at, own);
        // A refused send returns before the index moves, so this line is still the next one.
        if (!m_SendTo(nConnection, m, line.strName.c_str()))
            return false;
    }
    return true;
}
