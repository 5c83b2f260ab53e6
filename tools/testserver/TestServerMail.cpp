// The mail of the accounts named "service...": twelve
// letters in the mailbox once the character first arrives (460 each: the
// even ones unread, the odd ones read with their days left, the marks of
// what each holds), a letter read
// (CM_457 2 answers 461), its attachment taken (4: once, the item as a
// gain, SM_424) or the letter deleted (3), both answered by 457 with the
// same sub-code, and a letter sent
// (CM_459, answered by 457 sub-code 0).
#include "TestServer.h"

#include "ZoneMessage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr int kLetters = 12;
constexpr int32_t kFirstLetterId = 901;
// Letters 3k + 1 hold an item, 3k + 2 money and 3k + 3 both.
constexpr int32_t kLetterItemCode = 0x10009D00; // the sample's health potion
constexpr int32_t kLetterMoney = 5000;

int32_t MailInt(const uint8_t* pMsg, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, pMsg + at, sizeof(v));
    return v;
}

std::string MailText(const uint8_t* p, size_t nField) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), nField));
}

void PutMailText(std::vector<uint8_t>& m, size_t at, size_t nField, const std::string& text) {
    std::memcpy(m.data() + at, text.data(), std::min(text.size(), nField - 1));
}

std::string LetterSender(int i) {
    return "Sender" + std::to_string(100 + i + 1).substr(1);
}

std::string LetterTitle(int i) {
    return "Letter " + std::to_string(i + 1);
}

} // namespace

bool CTestServer::ArriveForMail(Connection& c) {
    const TestAccount* account = AccountOf(c);
    if (account == nullptr || account->strId.rfind("service", 0) != 0)
        return true;
    auto [it, bNew] = m_Mailboxes.try_emplace(IdOf(c));
    if (!bNew)
        return true;
    for (int i = 0; i < kLetters; ++i) {
        Letter letter;
        letter.nId = kFirstLetterId + i;
        letter.nItemCode = i % 3 != 1 ? kLetterItemCode : 0;
        letter.nMoney = i % 3 != 0 ? kLetterMoney : 0;
        it->second.push_back(letter);
        std::vector<uint8_t> m = ZoneMessage(460, 56);
        PutZoneInt(m, 8, letter.nId);
        PutMailText(m, 12, 12, LetterSender(i));
        PutMailText(m, 24, 24, LetterTitle(i));
        PutZoneInt(m, 48, i % 2);
        // The marks: 1 an item, 2 money, 3 both.
        m[52] = static_cast<uint8_t>(i % 3 + 1);
        m[53] = static_cast<uint8_t>(30 - i);
        if (!Send(c, m.data(), static_cast<int>(m.size()), "SM_460"))
            return false;
    }
    Log(c, "mailbox of %d letters", kLetters);
    return true;
}

bool CTestServer::HandleMail(Connection& c, int nType, const uint8_t* pMsg) {
    std::vector<Letter>& box = m_Mailboxes[IdOf(c)];
    if (nType == 459) {
        Log(c, "CM_459 to %s title %s text %zu bytes item %d serial %d money %d",
            MailText(pMsg + 8, 12).c_str(), MailText(pMsg + 20, 24).c_str(), MailText(pMsg + 44, 431).size(),
            MailInt(pMsg, 480), MailInt(pMsg, 476), MailInt(pMsg, 488));
        // The letter costs its money and the postage: 10000 and 2 % of the
        // money (60000 and 2 % with an item); the client takes the same
        // amount when the answer comes. Money the record lacks refuses it.
        const int64_t money = std::max(MailInt(pMsg, 488), 0);
        const bool bItem = MailInt(pMsg, 480) != 0;
        const double f = 0.02 * static_cast<double>(money);
        const int64_t fee = static_cast<int64_t>(std::trunc(f + (bItem ? 60000 : 10000)));
        const int32_t character = CharacterOf(c);
        std::vector<uint8_t> m = ZoneMessage(457, 16);
        if (money + fee > m_ZoneItems.MoneyOf(character) ||
            !m_ZoneItems.Spend(character, static_cast<uint32_t>(money + fee))) {
            Log(c, "CM_459 refused: the letter costs %lld", static_cast<long long>(money + fee));
            // Sub-code 7: the money is short (system message 9).
            PutZoneInt(m, 8, 7);
            return Send(c, m.data(), static_cast<int>(m.size()), "SM_457");
        }
        Log(c, "CM_459 charges %lld", static_cast<long long>(money + fee));
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_457");
    }
    const int32_t command = MailInt(pMsg, 8);
    const int32_t id = MailInt(pMsg, 12);
    Letter* letter = nullptr;
    int index = 0;
    for (size_t i = 0; i < box.size(); ++i)
        if (box[i].nId == id) {
            letter = &box[i];
            index = static_cast<int>(i);
        }
    Log(c, "CM_457 %d letter %d", command, id);
    if (letter == nullptr)
        return true;
    if (command == 2) {
        std::vector<uint8_t> m = ZoneMessage(461, 464);
        PutZoneInt(m, 8, id);
        PutMailText(m, 12, 12, LetterSender(index));
        PutMailText(m, 24, 24, LetterTitle(index));
        PutMailText(m, 48, 396, "A letter of the test server.");
        PutZoneInt(m, 444, letter->nItemCode);
        PutZoneInt(m, 448, letter->nMoney);
        m[452] = letter->bTaken ? 1 : 0;
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_461");
    }
    if (command != 3 && command != 4)
        return true;
    if (command == 4) {
        // What the letter holds comes to the character once: the item as a
        // gain (SM_424); its money the client adds on the answer below.
        if (!letter->bTaken) {
            letter->bTaken = true;
            CZoneDrops::Drop item;
            item.nCode = letter->nItemCode;
            if (item.nCode != 0 && !TellPickUpGained(c, item))
                return false;
            if (letter->nMoney > 0)
                m_ZoneItems.Earn(CharacterOf(c), static_cast<uint32_t>(letter->nMoney));
        }
    } else {
        box.erase(box.begin() + index);
    }
    std::vector<uint8_t> m = ZoneMessage(457, 16);
    PutZoneInt(m, 8, command);
    PutZoneInt(m, 12, id);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_457");
}
