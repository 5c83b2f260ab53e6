// The party, friend and whereabouts requests of the community windows:
// answered as a zone server would, the bots taking every party invitation
// a second later.
#include "TestServer.h"
#include "ZoneCommunity.h"
#include "ZoneMessage.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Added to NpcClockMs() when a bot is invited, so the bot's SM_333 falls due one second after the
// request.
constexpr uint64_t kBotAnswerMs = 1000;
constexpr size_t kFriendLimit = 20;

int32_t CommunityInt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// A 12-byte name field (code page 949), cut at its terminator.
std::string CommunityName(const uint8_t* p) {
    // strnlen stops at 12 bytes, so a name that fills its field without a terminator does not run
    // on into the next field.
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 12));
}

std::string Utf8Name(const std::string& cp949) {
    return plat::Utf8FromCp949(cp949);
}

// Copies at most 11 bytes, so byte 12 of the field is never written here and stays as ZoneMessage
// left it. A 13-byte name loses its last two bytes. The caller must have sized m to hold the
// field.
void PutCommunityName(std::vector<uint8_t>& m, size_t at, const std::string& name) {
    std::memcpy(m.data() + at, name.data(), std::min<size_t>(name.size(), 11));
}

// SM_333: a party member joins (name, id, job, state 100).
std::vector<uint8_t> PartyMemberMsg(const std::string& name, int32_t nId, int nJob) {
    std::vector<uint8_t> m = ZoneMessage(333, 28);
    PutCommunityName(m, 8, name);
    PutZoneInt(m, 20, nId);
    m[24] = static_cast<uint8_t>(nJob);
    m[25] = 100;
    return m;
}

} // namespace

// Moves nMember into the party led by nLeader. Leaving comes first because LeaveParty may erase
// map entries, which would leave the members reference below dangling. If 9 rejoins the party {5,
// 9}, that party ends, 5 is told, and the lines below build {5, 9} anew.
void CTestServer::JoinParty(int32_t nLeader, int32_t nMember) {
    LeaveParty(nMember);
    std::vector<int32_t>& members = m_Parties[nLeader];
    // operator[] has just made an empty list for a new party. The leader goes in first, so the
    // list holds the leader as well as being keyed by it.
    if (members.empty())
        members.push_back(nLeader);
    if (std::find(members.begin(), members.end(), nMember) == members.end())
        members.push_back(nMember);
}

// Takes nMember out of the first party that lists it and tells the members who remain. From {5, 9,
// 12} led by 5, 9 leaving sends code 5 to 5 and 12, while 5 leaving sends code 6 to 9 and 12 and
// drops the party. From {5, 9}, either one leaving ends it.
void CTestServer::LeaveParty(int32_t nMember) {
    for (auto it = m_Parties.begin(); it != m_Parties.end(); ++it) {
        std::vector<int32_t>& members = it->second;
        const auto at = std::find(members.begin(), members.end(), nMember);
        // A party holding just its own leader has nobody to tell. It is passed over here and
        // dropped by the erase after the loop.
        if (at == members.end() || (it->first == nMember && members.size() == 1))
            continue;
        members.erase(at);
        // The leader leaving, or one member left: the party ends.
        const bool bEnds = it->first == nMember || members.size() < 2;
        for (int32_t other : members) {
            // Members without a zone connection are skipped; they stay in the list but get no
            // message.
            Connection* to = ZoneConnectionOf(other);
            if (to == nullptr)
                continue;
            std::vector<uint8_t> m = ZoneMessage(332, 16);
            m[8] = bEnds ? 6 : 5;
            PutZoneInt(m, 12, nMember);
            Log(*to, "party: %d left the party of %d", nMember, it->first);
            Send(*to, m.data(), static_cast<int>(m.size()), "SM_332");
        }
        // The erase waits until the messages are out, since members and it->first belong to this
        // entry. It also invalidates the iterator, so the return must follow before the loop can
        // advance.
        if (bEnds)
            m_Parties.erase(it);
        return;
    }
    m_Parties.erase(nMember);
}

// Answers one community request of the connection's own character. Requests that are unknown or
// need no answer return true, and false comes only from a failed send. Fields are read at fixed
// offsets and no length is passed, so pMsg must hold the whole message for its type.
bool CTestServer::HandleCommunity(Connection& c, int nType, const uint8_t* pMsg) {
    const TestAccount* account = AccountOf(c);
    if (account == nullptr)
        return true;
    const int32_t own = CharacterOf(c);
    std::string ownName;
    int ownJob = 0;
    // If no character of the account matches, the name stays empty and the job 0, and the party
    // messages below carry those values.
    for (const TestCharacter& ch : account->characters)
        if (ch.nId == own) {
            ownName = ch.strName;
            ownJob = ch.nJob;
        }
    auto send = [&](std::vector<uint8_t>& m, const char* pszName) {
        return Send(c, m.data(), static_cast<int>(m.size()), pszName);
    };
    // A name the zone knows: a bot, a character of an account or a member
    // of the sample guild; its id, job and whether it is on.
    auto findName = [&](const std::string& name, int32_t& nId, int& nJob, bool& bOn) {
        // The order decides who owns a shared name: a bot first, then an account's character, then
        // a sample guild member. On false the three outputs are left untouched, so the return
        // value has to be checked before they are used.
        if (const CZonePlayers::Bot* bot = m_ZonePlayers.FindBotNamed(IdOf(c), name)) {
            nId = bot->nUnique;
            nJob = bot->nJob;
            bOn = true;
            return true;
        }
        for (const TestAccount& a : m_Accounts.All())
            for (const TestCharacter& ch : a.characters)
                if (ch.strName == name) {
                    nId = ch.nId;
                    nJob = ch.nJob;
                    bOn = ZoneConnectionOf(ch.nId) != nullptr;
                    return true;
                }
        // The guild names are held in UTF-8 while the request's name is in code page 949, so they
        // are converted before the comparison.
        for (const CZoneCommunity::GuildMember& g : CZoneCommunity::SampleGuildMembers())
            if (plat::Cp949FromUtf8(g.pszName) == name) {
                nId = g.nUnique;
                nJob = g.nJob;
                bOn = g.nOnline == 1;
                return true;
            }
        return false;
    };

    switch (nType) {
    case 332: {
        const uint8_t bySub = pMsg[8];
        const int32_t nTarget = CommunityInt(pMsg + 12);
        Log(c, "party request %u for %d", bySub, nTarget);
        switch (bySub) {
        case 0: {
            std::vector<uint8_t> m = PartyMemberMsg(ownName, own, ownJob);
            return send(m, "SM_333");
        }
        // A bot is looked for first, so an id that belongs to a bot is never passed on to a
        // player. An id that is neither a bot's nor a connected player's gets no answer.
        case 1:
            if (const CZonePlayers::Bot* bot = m_ZonePlayers.FindBotOf(IdOf(c), nTarget)) {
                Log(c, "bot %d takes the party invitation", nTarget);
                // The bot is in m_Parties at once; just the message about it is delayed. Leaving
                // within that second therefore already counts the bot as a member.
                JoinParty(own, nTarget);
                m_ZoneCommunity.Queue(IdOf(c), NpcClockMs() + kBotAnswerMs,
                                      PartyMemberMsg(bot->strName, bot->nUnique, bot->nJob), "SM_333");
            } else if (Connection* to = ZoneConnectionOf(nTarget)) {
                // Another player: the invitation goes to him (SM_332 1 with the inviter).
                std::vector<uint8_t> m = ZoneMessage(332, 16);
                m[8] = 1;
                PutZoneInt(m, 12, own);
                // Nothing is joined yet. The party forms when the invited player sends
                // sub-operation 2 with the inviter's id.
                Log(c, "party invitation passed to %d", nTarget);
                return Send(*to, m.data(), static_cast<int>(m.size()), "SM_332");
            }
            return true;
        case 2: {
            // The inviter leads; the own character joins after it.
            const CZonePlayers::Bot* bot = m_ZonePlayers.FindBotOf(IdOf(c), nTarget);
            // Looked up just when the id is not a bot's, so inviter stays null for bots and the
            // bot branch further down takes over.
            Connection* inviter = bot == nullptr ? ZoneConnectionOf(nTarget) : nullptr;
            if (inviter != nullptr) {
                // Another player invited: both see the other join.
                const TestAccount* other = AccountOf(*inviter);
                // The conditional yields a temporary copy, which the range-for keeps alive for the
                // whole loop. With no account the copy is empty and nothing is sent.
                for (const TestCharacter& ch :
                     other != nullptr ? other->characters : std::vector<TestCharacter>{})
                    if (ch.nId == nTarget) {
                        std::vector<uint8_t> leader = PartyMemberMsg(ch.strName, ch.nId, ch.nJob);
                        std::vector<uint8_t> joined = PartyMemberMsg(ownName, own, ownJob);
                        // The inviter's message gets its own buffer, so nothing done to joined
                        // while sending to c can alter it.
                        std::vector<uint8_t> toInviter = joined;
                        Log(c, "joins the party of %d", nTarget);
                        // The inviter leads. The party is recorded before the sends, so it stands
                        // even if one of them fails.
                        JoinParty(nTarget, own);
                        // The leader is announced before the new member, and a failed send stops
                        // the ones after it.
                        return send(leader, "SM_333") && send(joined, "SM_333") &&
                               Send(*inviter, toInviter.data(), static_cast<int>(toInviter.size()), "SM_333");
                    }
                return true;
            }
            if (bot == nullptr)
                return true;
            JoinParty(bot->nUnique, own);
            std::vector<uint8_t> leader = PartyMemberMsg(bot->strName, bot->nUnique, bot->nJob);
            std::vector<uint8_t> joined = PartyMemberMsg(ownName, own, ownJob);
            return send(leader, "SM_333") && send(joined, "SM_333");
        }
        case 5: {
            std::vector<uint8_t> m = ZoneMessage(332, 16);
            m[8] = 5;
            PutZoneInt(m, 12, nTarget);
            return send(m, "SM_332");
        }
        case 7: {
            // The new leader's state goes round again.
            std::vector<uint8_t> m = ZoneMessage(334, 16);
            PutZoneInt(m, 8, nTarget);
            m[12] = 100;
            return send(m, "SM_334");
        }
        default:
            return true;
        }
    }
    case 439: {
        const std::string name = CommunityName(pMsg + 8);
        const uint8_t bySub = pMsg[20];
        const int32_t nId = CommunityInt(pMsg + 24);
        Log(c, "friend answer %u for \"%s\" %d", bySub, Utf8Name(name).c_str(), nId);
        // Only 21 is answered with an entry for the friend list; other values end with the log
        // line.
        if (bySub != 21)
            return true;
        std::vector<uint8_t> m = ZoneMessage(439, 28);
        PutCommunityName(m, 8, name);
        PutZoneInt(m, 20, nId);
        m[24] = 0;
        m[25] = 1;
        return send(m, "SM_439");
    }
    case 440: {
        const int32_t nId = CommunityInt(pMsg + 8);
        Log(c, "where is %d", nId);
        // Both start at 0, so the answer holds defined values even if Where sets neither.
        int nMap = 0, nCell = 0;
        m_ZonePlayers.Where(IdOf(c), nMap, nCell);
        std::vector<uint8_t> m = ZoneMessage(440, 20);
        m[8] = 1;
        PutZoneInt(m, 12, nMap);
        PutZoneInt(m, 16, nCell);
        return send(m, "SM_440");
    }
    case 458: {
        const int32_t nOperation = CommunityInt(pMsg + 8);
        const std::string name = CommunityName(pMsg + 12);
        Log(c, "friend list %d \"%s\"", nOperation, Utf8Name(name).c_str());
        // A reference to the connection's stored list, so the erase and push_back below last
        // beyond this request.
        std::vector<std::string>& friends = m_ZoneCommunity.FriendNames(IdOf(c));
        const auto listed = std::find(friends.begin(), friends.end(), name);
        std::vector<uint8_t> m = ZoneMessage(458, 28);
        PutCommunityName(m, 12, name);
        if (nOperation == 1) {
            // Removing a name that is not listed gets no answer. A removal that succeeds is
            // answered with 1.
            if (listed == friends.end())
                return true;
            friends.erase(listed);
            PutZoneInt(m, 8, 1);
            return send(m, "SM_458");
        }
        int32_t nId = 0;
        int nJob = 0;
        bool bOn = false;
        // 2 no such name, 3 not on, 4 listed already.
        int32_t nAnswer = 0;
        // The order of the tests picks the code: a friend already listed who has gone off gives 4,
        // not 3. A full list of 20 also answers 3, even if the named player is on. Adding oneself
        // counts as no such name.
        if (!findName(name, nId, nJob, bOn) || nId == own)
            nAnswer = 2;
        else if (listed != friends.end())
            nAnswer = 4;
        else if (!bOn || friends.size() >= kFriendLimit)
            nAnswer = 3;
        PutZoneInt(m, 8, nAnswer);
        if (nAnswer == 0) {
            // push_back may invalidate the iterator listed, so it must not be used after this.
            friends.push_back(name);
            m[24] = static_cast<uint8_t>(nJob);
        }
        return send(m, "SM_458");
    }
    case 478:
        Log(c, "name request %d \"%s\"", CommunityInt(pMsg + 8), Utf8Name(CommunityName(pMsg + 12)).c_str());
        return true;
    default:
        return true;
    }
}

// Sends a character's made-up friends one message at a time. With nFriends 3 they are Friend10 to
// Friend12 with ids 7000 to 7002.
bool CTestServer::ArriveForFriends(Connection& c) {
    const TestCharacter* character = nullptr;
    // The insert comes last on purpose: it marks the connection as served, and must run just for a
    // character who has friends. A second call with the same connection id finds it in the set and
    // sends nothing.
    if (m_Accounts.FindByCharacter(CharacterOf(c), &character) == nullptr || character == nullptr ||
        character->nFriends <= 0 || !m_FriendsSent.insert(IdOf(c)).second)
        return true;
    for (int i = 0; i < character->nFriends; ++i) {
        std::vector<uint8_t> m = ZoneMessage(439, 28);
        PutCommunityName(m, 8, "Friend" + std::to_string(10 + i));
        PutZoneInt(m, 20, 7000 + i);
        m[24] = 0; // added
        m[25] = 1;
        if (!Send(c, m.data(), static_cast<int>(m.size()), "SM_439"))
            return false;
    }
    Log(c, "friend list of %d", character->nFriends);
    return true;
}
