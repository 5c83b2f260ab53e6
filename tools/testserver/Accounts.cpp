/*
 * Reads a text file of accounts, billing entries and characters into m_Accounts and answers
 * lookups over it. Load takes the file line by line, picks a branch by the first word and hands
 * option words to small readers, which store into the character and return false on bad input.
 * Load turns that false into one message with path and line number and stops there. An account
 * line has to stand before the billing and character lines that name it. The lookups are linear
 * scans that return pointers into the vectors, so a pointer holds only until those vectors change.
 */
#include "Accounts.h"

#include "platform/TextEncoding.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// The optional body, style and guild fields of a character line; false
// when one is given but malformed.
bool ReadOptional(std::istringstream& words, TestCharacter& c) {
    std::string word;
    // A field can be left out only together with those after it, so running out of words is a
    // success at each stage and keeps the defaults: body 0, style 0, guild -1.
    if (!(words >> word))
        return true;
    if (word != "0" && word != "1")
        return false;
    c.nBody = word[0] - '0';
    if (!(words >> word))
        return true;
    try {
        size_t used = 0;
        // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0. The limit 0x7FFF is
        // the 15 bits of the three style fields, and a negative such as -1 wraps to a huge number
        // that fails it.
        const unsigned long style = std::stoul(word, &used, 0);
        if (used != word.size() || style > 0x7FFF)
            return false;
        c.dwStyle = static_cast<uint32_t>(style);
        if (!(words >> word))
            return true;
        const long guild = std::stol(word, &used, 10);
        if (used != word.size() || guild < -1 || guild > 0x7FFFFFFF)
            return false;
        c.nGuild = static_cast<int32_t>(guild);
    } catch (const std::exception&) {
        // stoul and stol throw when a word has no digits or its number doesn't fit; both count as
        // a malformed field.
        return false;
    }
    // Load passes every word it doesn't know to this function, so a surplus word must fail here or
    // it would be dropped silently.
    std::string rest;
    return !(words >> rest);
}

// "heldsword=<serial>": a serial 1..2147483647.
bool ReadHeldSword(const std::string& word, TestCharacter& c) {
    const std::string text = word.substr(std::strlen("heldsword="));
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The pointer test refuses trailing characters, as in "12x". Since 0 means no sword and a
    // valid serial is at least 1, a nonzero field shows that the word was already given.
    if (text.empty() || end == nullptr || *end != '\0' || errno != 0 || v < 1 || v > 0x7FFFFFFF ||
        c.nHeldSwordSerial != 0)
        return false;
    c.nHeldSwordSerial = static_cast<int32_t>(v);
    return true;
}

// "quests=<number>:<state>:<count>,...": one to three accepted quests.
bool ReadStartQuests(const std::string& word, TestCharacter& c) {
    std::istringstream list(word.substr(std::strlen("quests=")));
    std::string item;
    while (std::getline(list, item, ',')) {
        unsigned number = 0, state = 0, count = 0;
        char tail = 0;
        // The %c catches anything after the count: "5:1:2" converts three fields and passes,
        // "5:1:2x" converts four and fails. The size test runs before the push, so a fourth quest
        // is refused.
        if (std::sscanf(item.c_str(), "%u:%u:%u%c", &number, &state, &count, &tail) != 3 || number == 0 ||
            number > 0xFFFF || state > 255 || count > 255 || c.quests.size() >= 3)
            return false;
        c.quests.push_back(
            {static_cast<uint16_t>(number), static_cast<uint8_t>(state), static_cast<uint8_t>(count)});
    }
    // An empty list fails, so after a success the list is never empty. Load relies on this to
    // detect a second quests word.
    return !c.quests.empty();
}

// "potions=<n>": 1..5 recovery boosters.
bool ReadPotions(const std::string& word, TestCharacter& c) {
    const std::string text = word.substr(std::strlen("potions="));
    // Exactly one character is allowed, so "05" fails and the digit converts by plain subtraction.
    if (text.size() != 1 || text[0] < '1' || text[0] > '5' || c.nPotions != 0)
        return false;
    c.nPotions = text[0] - '0';
    return true;
}

// "friends=<1..20>": the friends the server adds at the first arrival.
bool ReadFriends(const std::string& word, TestCharacter& c) {
    int n = 0;
    char end = 0;
    // A count of 0 means not given yet, which makes a second friends word fail.
    if (c.nFriends != 0 || std::sscanf(word.c_str() + std::strlen("friends="), "%d%c", &n, &end) != 1 ||
        n < 1 || n > 20)
        return false;
    c.nFriends = n;
    return true;
}

// "boosters=<kind>:<used>,<kind>:<used>": the two booster slots of the
// record, each a kind byte and a used byte.
bool ReadBoosters(const std::string& word, TestCharacter& c) {
    unsigned kind0 = 0, used0 = 0, kind1 = 0, used1 = 0;
    char end = 0;
    // 9 is the length of "boosters=". Four conversions mean that both pairs are complete and
    // nothing follows them.
    if (std::sscanf(word.c_str() + 9, "%u:%u,%u:%u%c", &kind0, &used0, &kind1, &used1, &end) != 4 ||
        kind0 > 255 || used0 > 255 || kind1 > 255 || used1 > 255)
        return false;
    c.byBooster[0][0] = static_cast<uint8_t>(kind0);
    c.byBooster[0][1] = static_cast<uint8_t>(used0);
    c.byBooster[1][0] = static_cast<uint8_t>(kind1);
    c.byBooster[1][1] = static_cast<uint8_t>(used1);
    // The flag is needed beside the bytes because "boosters=0:0,0:0" is valid and leaves them
    // equal to their defaults.
    c.bBoosterLine = true;
    return true;
}

// "skills=<code>:<level>,...": at most 40 skills, codes 0.. and levels 0..255.
bool ReadSkills(const std::string& word, TestCharacter& c) {
    // 7 is the length of "skills=".
    std::istringstream list(word.substr(7));
    std::string item;
    while (std::getline(list, item, ',')) {
        const size_t colon = item.find(':');
        try {
            size_t usedCode = 0, usedLevel = 0;
            if (colon == std::string::npos)
                return false;
            const long code = std::stol(item.substr(0, colon), &usedCode, 10);
            const long level = std::stol(item.substr(colon + 1), &usedLevel, 10);
            // Both numbers must use up their whole part. For "100:5" the colon is at 3, so
            // usedCode must be 3 and usedLevel 5 - 3 - 1 = 1; "100x:5" stops at 3 with the colon
            // at 4 and fails.
            if (usedCode != colon || usedLevel != item.size() - colon - 1 || code < 0 || code > 0x7FFFFFFF ||
                level < 0 || level > 255 || c.skills.size() >= 40)
                return false;
            c.skills.emplace_back(static_cast<int32_t>(code), static_cast<uint8_t>(level));
        } catch (const std::exception&) {
            return false;
        }
    }
    return !c.skills.empty();
}

// The length of the UTF-8 sequence at text[i], 0 when it is not one.
size_t Utf8Length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    // The lead byte gives the length. 0xC0 and 0xC1 could only begin overlong forms and 0xF5
    // upwards would pass U+10FFFF, so they give 0, as does a stray continuation byte.
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (n == 0 || i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace

std::string EscapedText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, so that a \xNN in the result can't be mistaken for the
        // same characters in the input: a\b becomes a\x5Cb.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t n = c >= 0x80 ? Utf8Length(text, i) : 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            // An escape takes four characters and the terminating zero.
            char esc[8];
            std::snprintf(esc, sizeof(esc), "\\x%02X", c);
            out += esc;
            // Only one byte is passed over, so the bytes after a bad lead byte are each judged
            // afresh.
            ++i;
        }
    }
    return out;
}

namespace {

// The optional code after "second-factor": six digits; false for another word.
bool ReadSecondFactorCode(std::istringstream& words, int32_t& nCode) {
    std::string code;
    if (!(words >> code))
        return true; // the default code
    // Checking for six digits first means that stoi can neither throw nor overflow. Leading zeros
    // are not kept: "000123" is stored as 123.
    if (code.size() != 6 || code.find_first_not_of("0123456789") != std::string::npos)
        return false;
    nCode = std::stoi(code);
    return true;
}

} // namespace

bool CTestAccounts::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + EscapedText(path);
        return false;
    }
    // The old accounts go only once the file is open, so an unreadable path leaves them in place.
    // An error in a later line leaves the accounts read up to there.
    m_Accounts.clear();
    std::string line;
    // Blank and comment lines are counted too, so the number in a message matches the line in an
    // editor.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        const std::string where = EscapedText(path) + ":" + std::to_string(number) + ": ";
        if (kind == "account") {
            TestAccount account;
            const bool bRead = static_cast<bool>(words >> account.strId >> account.strPassword);
            // The marks in any order: second-factor with its optional code, operator.
            std::vector<std::string> marks;
            for (std::string word; words >> word;)
                marks.push_back(word);
            bool bMarks = true;
            for (size_t k = 0; k < marks.size() && bMarks; ++k) {
                if (marks[k] == "second-factor" && !account.bSecondFactor) {
                    account.bSecondFactor = true;
                    // The word after second-factor is taken as its code unless it is "operator".
                    // In "second-factor 654321 operator" the ++k steps over the code and the loop
                    // goes on with operator; without a code the default stays.
                    if (k + 1 < marks.size() && marks[k + 1] != "operator") {
                        std::istringstream code(marks[++k]);
                        bMarks = ReadSecondFactorCode(code, account.nSecondFactorCode);
                    }
                } else if (marks[k] == "operator" && !account.bOperator) {
                    account.bOperator = true;
                } else {
                    // Unknown words end here, and so does a second operator.
                    bMarks = false;
                }
            }
            if (!bRead || account.strId.size() > 32 || account.strPassword.size() > 32 || !bMarks) {
                error =
                    where +
                    "expected: account <id> <password> [second-factor [<code of 6 digits>]] [operator] (32 "
                    "characters at most)";
                return false;
            }
            if (Find(account.strId) != nullptr) {
                error = where + "account " + EscapedText(account.strId) + " given twice";
                return false;
            }
            m_Accounts.push_back(std::move(account));
        } else if (kind == "billing") {
            std::string owner;
            // The account is looked up again for each line, because adding an account to
            // m_Accounts can move the others in memory.
            TestAccount* account = words >> owner ? Find(owner) : nullptr;
            std::vector<int32_t> codes;
            for (std::string word; words >> word;) {
                char* end = nullptr;
                const long long v = std::strtoll(word.c_str(), &end, 0);
                // strtoll returns its largest value on overflow, which the upper limit refuses.
                // One bad word clears the list, so the check below rejects the whole line.
                if (*end != '\0' || v <= 0 || v > 0x7FFFFFFF) {
                    codes.clear();
                    break;
                }
                codes.push_back(static_cast<int32_t>(v));
            }
            // The limit counts earlier billing lines of the account as well, and it is tested
            // before anything is added, so a line is taken whole or not at all.
            if (account == nullptr || codes.empty() || account->billing.size() + codes.size() > 50) {
                error = where + "expected: billing <account id> <item code> ... (an account given before, 50 "
                                "entries at most)";
                return false;
            }
            // Numbers run on from 5001 within each account: with two entries present the next gets
            // 5003. Different accounts use the same numbers.
            for (int32_t code : codes)
                account->billing.push_back({5001 + static_cast<int32_t>(account->billing.size()), code});
        } else if (kind == "character") {
            std::string owner, name;
            TestCharacter c;
            bool bRead = static_cast<bool>(words >> owner >> c.nId >> name >> c.nJob >> c.nLevel);
            // The skills word may stand anywhere after the level.
            std::string rest, word;
            // Known option words are taken out and the others are kept in order for ReadOptional:
            // "archer 1 friends=3 0x20" leaves "1 0x20 ". A repeated flag word fails because
            // std::exchange returns the value from before, and the first failure ends the loop.
            while (bRead && words >> word) {
                if (word.rfind("skills=", 0) == 0)
                    bRead = c.skills.empty() && ReadSkills(word, c);
                else if (word.rfind("heldsword=", 0) == 0)
                    bRead = ReadHeldSword(word, c);
                else if (word.rfind("potions=", 0) == 0)
                    bRead = ReadPotions(word, c);
                else if (word.rfind("boosters=", 0) == 0)
                    bRead = ReadBoosters(word, c);
                else if (word == "archer")
                    bRead = !c.bArcher && (c.bArcher = true);
                else if (word == "scroll")
                    bRead = !std::exchange(c.bScroll, true);
                else if (word == "shop")
                    bRead = !std::exchange(c.bShopLicence, true);
                else if (word == "letter")
                    bRead = !std::exchange(c.bLetter, true);
                else if (word.rfind("friends=", 0) == 0)
                    bRead = ReadFriends(word, c);
                else if (word == "charm")
                    bRead = !std::exchange(c.bCharmMaterials, true);
                else if (word == "upgrade")
                    bRead = !std::exchange(c.bUpgradeItems, true);
                else if (word == "repair")
                    bRead = !std::exchange(c.bRepairItems, true);
                else if (word.rfind("quests=", 0) == 0)
                    bRead = c.quests.empty() && ReadStartQuests(word, c);
                else
                    rest += word + " ";
            }
            std::istringstream optional(rest);
            if (!bRead || !ReadOptional(optional, c)) {
                error = where +
                        "expected: character <account id> <character id> <name> <job> <level> [<body 0|1> "
                        "[<style> [<guild>]]] [skills=<code>:<level>,... (40 at most)] [heldsword=<serial>] "
                        "[potions=<1..5>] [boosters=<kind>:<used>,<kind>:<used>] [archer] [scroll] [shop] "
                        "[letter] [charm] [upgrade] [repair] [friends=<1..20>] "
                        "[quests=<number>:<state>:<count>,...]";
                return false;
            }
            TestAccount* account = Find(owner);
            if (account == nullptr || account->characters.size() >= 3) {
                error = where + "no account " + EscapedText(owner) + ", or it has three characters already";
                return false;
            }
            // The name is converted before it is measured because the limit counts code page 949
            // bytes. A Hangul syllable takes two there and three in UTF-8, so six syllables just
            // fit in 12.
            c.strName = plat::Cp949FromUtf8(name);
            // The id is checked against the characters of all accounts, since FindByCharacter
            // looks one up by id alone.
            if (c.strName.empty() || c.strName.size() > 12 || FindByCharacter(c.nId) != nullptr) {
                error = where + "the name must have 1 to 12 bytes and the id must be new";
                return false;
            }
            account->characters.push_back(std::move(c));
        } else {
            error = where + "unknown line kind " + EscapedText(kind);
            return false;
        }
    }
    // A file that is empty or holds nothing but comments gets through the loop without an error
    // and is refused here.
    if (m_Accounts.empty()) {
        error = EscapedText(path) + ": no account (expected lines: account <id> <password>)";
        return false;
    }
    return true;
}

// The match is exact, including case. Null means no such account; Load uses that both to refuse a
// duplicate id and to detect an unknown owner.
TestAccount* CTestAccounts::Find(const std::string& id) {
    for (TestAccount& a : m_Accounts)
        if (a.strId == id)
            return &a;
    return nullptr;
}

// Writes *ppCharacter only on a match, so on a null result the caller's pointer keeps its old
// value.
TestAccount* CTestAccounts::FindByCharacter(int32_t nCharacterId, const TestCharacter** ppCharacter) {
    for (TestAccount& a : m_Accounts) {
        for (const TestCharacter& c : a.characters) {
            if (c.nId == nCharacterId) {
                if (ppCharacter != nullptr)
                    *ppCharacter = &c;
                return &a;
            }
        }
    }
    return nullptr;
}

// Starts at 1000 and moves past each id that is not below the current candidate: ids 7 and 1004
// give 1005, and ids all below 1000 give 1000. Nothing is reserved, so calls repeat the same id
// until a character with it is added.
int32_t CTestAccounts::NextCharacterId() const {
    int32_t next = 1000;
    for (const TestAccount& a : m_Accounts)
        for (const TestCharacter& c : a.characters)
            if (c.nId >= next)
                next = c.nId + 1;
    return next;
}

// Compares bytes, so the caller has to pass the name already converted, as Load stores it.
bool CTestAccounts::IsNameTaken(const std::string& name) const {
    for (const TestAccount& a : m_Accounts)
        for (const TestCharacter& c : a.characters)
            if (c.strName == name)
                return true;
    return false;
}
